#pragma once
// A keyboard whose waits attend to housekeeping (housekeeping.hpp): the full-screen
// program's terminal, so that an on-call program is reaped when it ends and killed
// at its time limit also while a screen waits for a key (the error screen, a
// notice, a pager call). One keyboard attends to one work; a second wraps the first.
#include <algorithm>
#include <optional>
#include <string>

#include "platform/housekeeping.hpp"
#include "platform/keyboard.hpp"

namespace zv {

class HousekeptKeyboard final : public Keyboard {
public:
    HousekeptKeyboard(Keyboard& keys, Housekeeping& work) : keys_(keys), work_(work) {}

    std::string poll() override {
        std::string k = keys_.poll();
        if (work_.secondsUntilDue() <= 0) work_.attend();
        return k;
    }
    std::string waitKey(double seconds) override {
        std::optional<WakeSource> wake;
        if (const int fd = work_.wakeDescriptor(); fd >= 0) wake.emplace(keys_, fd);
        std::string k = keys_.waitKey(std::min(seconds, std::max(work_.secondsUntilDue(), 0.0)));
        work_.attend();
        return k;
    }
    void addWakeSource(int fd) override { keys_.addWakeSource(fd); }
    void removeWakeSource(int fd) override { keys_.removeWakeSource(fd); }

private:
    Keyboard& keys_;
    Housekeeping& work_;
};

}  // namespace zv

#pragma once
// One program's worth of fakes, in a working folder of its own.
#include <filesystem>
#include <string>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_keyboard.hpp"
#include "fakes/fake_serial.hpp"
#include "fakes/fake_trap.hpp"
#include "platform/posix_files.hpp"
#include "platform/services.hpp"
#include "platform/text_screen.hpp"

namespace zv::test {

// A fresh temporary folder that is the current directory while it lives.
class WorkFolder {
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Whole contents of a file in the folder ("" when missing).
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

struct TestProgram {
    WorkFolder folder;
    FakeClock clock;
    FakeKeyboard keyboard{clock};
    TextScreen screen;
    PosixFiles files;
    FakeSerial serial{clock};
    FakeTrap trap;
    Services sys{screen, keyboard, clock, files, serial, trap};

    // The modem's replies end a wait that has the channel among its wake sources.
    TestProgram() {
        keyboard.inputOn(FakeSerial::ChannelFd, [this] { return serial.nextArrival(); });
    }
};

}  // namespace zv::test

#pragma once
// The machine's clock: local date and time with hundredths, and sleeps that let
// the terminal catch up first.
#include <functional>

#include "platform/clock.hpp"

namespace zv {

class SystemClock : public Clock {
public:
    // beforeSleep runs at the start of every sleep (the program passes the
    // terminal's present, so that the screen is up to date while it waits).
    explicit SystemClock(std::function<void()> beforeSleep = {});
    LocalTime now() override;
    void sleep(double seconds) override;
    double monotonic() override;

private:
    std::function<void()> beforeSleep_;
};

}  // namespace zv

#pragma once
// The world of one story: a working folder of its own, the fake clock at noon on
// 01-15-1990, the in-memory screen, the user at the keyboard and the fake modem on
// COM1. A story hands the program these services with the error trap it wants.
#include <string>
#include <vector>

#include <algorithm>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_modem.hpp"
#include "fakes/settings_file.hpp"
#include "fakes/story_keyboard.hpp"
#include "fakes/test_program.hpp"
#include "platform/files/posix_files.hpp"
#include "platform/services.hpp"
#include "platform/terminal/text_screen.hpp"

namespace zv::test {

struct StoryWorld {
    static constexpr double Noon = 12 * 3600.0;

    // The modem as hayes-sim's --dial, --delay and --cadence have it.
    explicit StoryWorld(const std::string& dialing = "connect", double delay = 5, double cadence = 6)
        : modem(clock, dialing, delay, cadence) {
        user.inputOn(FakeModem::ChannelFd, [this] { return modem.nextArrival(); });
    }

    Services with(ErrorTrap& trap) { return Services{screen, user, clock, files, modem, trap}; }
    // Seconds since the story began.
    double now() const { return clock.elapsed() - Noon; }

    WorkFolder folder;
    StoryClock clock{Noon};
    TextScreen screen;
    StoryKeyboard user{clock, screen};
    PosixFiles files;
    FakeModem modem;
};

}  // namespace zv::test

#pragma once
// One program's worth of fakes, in a working folder of its own.
#include <filesystem>
#include <string>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_keyboard.hpp"
#include "fakes/fake_serial.hpp"
#include "fakes/fake_trap.hpp"
#include "fakes/temp_folder.hpp"
#include "platform/files/posix_files.hpp"
#include "platform/services.hpp"
#include "platform/terminal/text_screen.hpp"

namespace zv::test {

// A fresh temporary folder that is the current directory while it lives.
class WorkFolder : public TempFolder {
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

private:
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

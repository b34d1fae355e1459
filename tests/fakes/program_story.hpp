#pragma once
// The whole full-screen program in a story: the title screen, the main menu and
// whatever the user chooses, on the fake modem and the fake clock, with the
// program's own error screen as its trap. The settings file is in the story's
// working folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/error_screen.hpp"
#include "app/program.hpp"
#include "app/program_state.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/key_texts.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/story.hpp"
#include "platform/terminal/keyboard.hpp"

namespace zv::test {

// The main menu, its title on row 1.
inline Cue mainMenu() {
    return {"the main menu", [](const TextScreen& s) { return s.rowText(1, 70, 77) == "  MAIN  "; }};
}
// The LOG menu with LIST highlighted.
inline Cue logMenu() {
    return {"the LOG menu on LIST",
            [](const TextScreen& s) { return s.rowText(1, 70, 76) == "  LOG  " && s.cell(2, 1).bg == 7; }};
}

struct ProgramStory {
    StoryWorld w;
    ScreenErrorTrap trap{w.screen, w.user};
    Services sys = w.with(trap);
    ProgramState state;
    RecordingSink events;
    FakeProcesses processes;      // the on-call programs started
    FakeProcesses ringProcesses;  // the on-ring programs started
    NotifyOptions options;

    // The settings file VIVARIZ.CFG with the given first entries; the modem as
    // hayes-sim's --dial, --delay and --cadence have it.
    explicit ProgramStory(const std::vector<std::string>& settings, const std::string& dialing = "connect",
                          double delay = 5, double cadence = 6)
        : w(dialing, delay, cadence) {
        w.folder.write("VIVARIZ.CFG", configText(settings));
    }
    // From the title screen to the main menu.
    void toMainMenu() { w.user.on(shows("Press any key to continue...")).press("x"); }
    // QUIT from the main menu, answered YES.
    void quit() { w.user.on(mainMenu()).type("qy"); }

    // Runs the program until it quits; a story that gets stuck, or a program that
    // quits before the story is over, is told.
    ::testing::AssertionResult run() {
        OnCallRunner runner(processes, events, options.onCall, ProgramOutput::Dropped);
        OnCallRunner ringRunner(ringProcesses, events, options.onRing, ProgramOutput::Dropped, CallProgram::OnRing);
        Notifier notifier{events, runner, ringRunner, options};
        try {
            runProgram(sys, state, "", notifier);
        } catch (const StoryStuck& stuck) {
            return ::testing::AssertionFailure() << stuck.what();
        } catch (const FatalFailure& fatal) {
            return ::testing::AssertionFailure() << "fatal: " << fatal.what();
        }
        if (!w.user.done()) return ::testing::AssertionFailure() << "quit while waiting for " << w.user.waitingFor();
        return ::testing::AssertionSuccess();
    }
};

}  // namespace zv::test

#pragma once
// ACTIVATE in a story: the ring monitor on the story's world, with the notifier's
// events recorded and the programs it starts faked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activate/ring_monitor.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/fake_trap.hpp"
#include "fakes/key_texts.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/story.hpp"
#include "settings/derived_settings.hpp"

namespace zv::test {

// Row 1 while ACTIVATE waits for a call, before the ring count,
inline const std::string Waiting = "WAITING FOR INCOMING CALL...CURRENT RING COUNT:";
// and the cue of that row showing a count.
inline Cue waiting(long count) { return rowIs(1, Waiting + " " + std::to_string(count)); }

// ACTIVATE with the settings' first entries, the notifier's events recorded and no
// failure expected (one would end the story: the trap answers NO).
struct ActivateStory {
    StoryWorld w;
    FakeTrap trap;
    Services sys = w.with(trap);
    RecordingSink events;
    FakeProcesses processes;      // the on-call programs started
    FakeProcesses ringProcesses;  // the on-ring programs started
    NotifyOptions options;
    DerivedSettings derived;
    CallList calls;

    ActivateStory(const std::vector<std::string>& entries, const std::string& dialing, double delay = 5,
                  double cadence = 6)
        : w(dialing, delay, cadence) {
        SettingsValues values{};
        for (std::size_t i = 0; i < entries.size(); ++i) values[i + 1] = entries[i];
        derived = deriveSettings(values);
    }
    // Runs ACTIVATE until the user leaves it; a failure or a story that gets stuck is told.
    ::testing::AssertionResult run() {
        OnCallRunner runner(processes, events, options.onCall, ProgramOutput::Dropped);
        OnCallRunner ringRunner(ringProcesses, events, options.onRing, ProgramOutput::Dropped, CallProgram::OnRing);
        Notifier notifier{events, runner, ringRunner, options};
        try {
            ringMonitor(sys, derived, calls, notifier);
        } catch (const BackToMainMenu&) {
            return ::testing::AssertionFailure() << "a failure went to the trap, code " << trap.codes.at(0);
        } catch (const StoryStuck& stuck) {
            return ::testing::AssertionFailure() << stuck.what();
        }
        if (!w.user.done()) return ::testing::AssertionFailure() << "left while waiting for " << w.user.waitingFor();
        return ::testing::AssertionSuccess();
    }
    // The rows 1 the user saw that began with the text, each change once.
    std::vector<std::string> rowsSeen(const std::string& start) const {
        std::vector<std::string> rows;
        for (const auto& s : w.user.seen())
            if (s.row1.starts_with(start) && (rows.empty() || rows.back() != s.row1)) rows.push_back(s.row1);
        return rows;
    }
};

}  // namespace zv::test

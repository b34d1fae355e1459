// The ringing call on its own: which call number the on-ring program is given, and
// when it starts, for the passes a call watch hands it.
#include "notify/ringing_call.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/fake_serial.hpp"
#include "fakes/fake_trap.hpp"
#include "fakes/recording_sink.hpp"
#include "platform/files/posix_files.hpp"

namespace zv {
namespace {

struct RingingRig {
    test::FakeClock clock{12 * 3600.0};
    test::FakeSerial serial{clock};
    test::FakeTrap trap;
    test::RecordingSink events;
    PosixFiles files;
    CallerNames names{files, ""};
    CallWatch watch{ModemLine{serial, trap, clock}, 0x3F8, 2, "COM1:", "ATV0", events, names};
    test::FakeProcesses callProcesses, ringProcesses;
    OnCallRunner onCall{callProcesses, events, "", ProgramOutput::Dropped};
    OnCallRunner onRing{ringProcesses, events, "/usr/local/bin/push", ProgramOutput::Dropped, CallProgram::OnRing};
    NotifyOptions options;
    Notifier notifier{events, onCall, onRing, options};
};

bool has(const ProcessLaunch& launch, const std::string& entry) {
    return std::find(launch.environment.begin(), launch.environment.end(), entry) != launch.environment.end();
}

CallWatch::Pass ringPass(long tally, bool callerKnown, bool finished) {
    CallWatch::Pass pass;
    pass.rang = tally;
    pass.callerKnown = callerKnown;
    if (finished) pass.finished = FinishedCall{};
    return pass;
}

// The program starts once a call, as soon as the caller is known or at the second
// ring, with the number the call is to have: one past the call's that a pass
// finished as it heard the next call's first ring, whose number that call takes.
TEST(RingingCall, TheOnRingProgramHasTheNumberOfTheCallThatRings) {
    struct Case {
        const char* what;
        std::vector<CallWatch::Pass> passes;
        std::vector<std::string> callNumbers;  // of each start, the calls so far being 4
    } cases[] = {
        {"the caller known with the first ring", {ringPass(1, true, false)}, {"ZADOVAZI_CALL_NUMBER=5"}},
        {"the second ring without caller ID",
         {ringPass(1, false, false), ringPass(2, false, false)},
         {"ZADOVAZI_CALL_NUMBER=5"}},
        {"the first ring and its caller in the pass that finished the call before",
         {ringPass(1, true, true)},
         {"ZADOVAZI_CALL_NUMBER=6"}},
        {"the first ring in that pass, the second after it",
         {ringPass(1, false, true), ringPass(2, false, false)},
         {"ZADOVAZI_CALL_NUMBER=6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RingingRig rig;
        RingingCall ringing(rig.notifier);
        long calls = 4;
        for (const CallWatch::Pass& pass : c.passes) {
            ringing.passed(pass, calls + 1);
            if (pass.finished) ++calls;  // the loop records the call
        }
        ASSERT_EQ(rig.ringProcesses.started.size(), c.callNumbers.size());
        for (std::size_t i = 0; i < c.callNumbers.size(); ++i)
            EXPECT_TRUE(has(rig.ringProcesses.started[i], c.callNumbers[i])) << c.callNumbers[i];
    }
}

}  // namespace
}  // namespace zv

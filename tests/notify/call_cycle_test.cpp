// The cycle both front ends run, with a front end of the test's own: which of its
// steps come when, and how the cycle ends. The modem reports its rings, and the
// front end's waits move the fake clock to the watch's next moment.
#include "notify/call_cycle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/fake_serial.hpp"
#include "fakes/fake_trap.hpp"
#include "fakes/recording_sink.hpp"
#include "platform/files/posix_files.hpp"

namespace zv {
namespace {

constexpr double Noon = 12 * 3600.0;

// Says each step it is asked for, and leaves (or stops) as the phase it is told
// begins: its waits end at the time the cycle gives or with the modem's next bytes.
class ScriptedFrontEnd final : public CallFrontEnd {
public:
    ScriptedFrontEnd(test::FakeClock& clock, test::FakeSerial& serial) : clock_(clock), serial_(serial) {}

    int leaveInPhase = 2;         // the first wait of this phase leaves
    Woken leaving = Woken::Stop;  // how
    bool callWaitOver = true;
    std::vector<std::string> steps;

    void phaseComing() override {
        ++phases_;
        steps.push_back("phase " + std::to_string(phases_));
        shown_ = false;
    }
    // What the phase shows first: the call in progress as it begins.
    void waiting(const CallInProgress& call, const std::string&, bool) override {
        if (!std::exchange(shown_, true)) steps.push_back("shows " + std::to_string(call.tally));
    }
    Woken wait(double seconds, const std::vector<int>&) override {
        if (phases_ >= leaveInPhase) return leaving;
        if (++waits_ > 100000) {
            ADD_FAILURE() << "the cycle never got past " << clock_.elapsed() - Noon << ": "
                          << testing::PrintToString(steps);
            return Woken::Stop;
        }
        const double to = std::min(clock_.elapsed() + seconds, std::max(serial_.nextArrival(), clock_.elapsed()));
        clock_.advance(std::max(to - clock_.elapsed(), 0.0));
        return Woken::Timely;
    }
    void recorded(const FinishedCall* call) override {
        steps.push_back(call ? "recorded " + std::to_string(call->rings) + " rings" : "recorded none");
    }
    bool callWait() override {
        steps.push_back("call wait");
        return callWaitOver;
    }
    bool pagerCall() override {
        steps.push_back("pager call");
        return true;
    }

private:
    test::FakeClock& clock_;
    test::FakeSerial& serial_;
    int phases_ = 0;
    bool shown_ = false;
    long waits_ = 0;
};

struct CycleRig {
    test::FakeClock clock{Noon};
    test::FakeSerial serial{clock};
    test::FakeTrap trap;
    test::RecordingSink events;
    PosixFiles files;
    CallerNames names{files, ""};
    test::FakeProcesses callProcesses, ringProcesses;
    OnCallRunner onCall{callProcesses, events, "", ProgramOutput::Dropped};
    OnCallRunner onRing{ringProcesses, events, "", ProgramOutput::Dropped, CallProgram::OnRing};
    NotifyOptions options;
    Notifier notifier{events, onCall, onRing, options};
    CallList calls;
    std::string logFileName;
    CallNotes notes{notifier, files, clock, logFileName, calls.waitingLines};
    ScriptedFrontEnd frontEnd{clock, serial};

    CycleRig() {
        serial.onLine = [this](const std::string& line) {
            if (line.rfind("AT", 0) == 0) serial.reply("0\r", 0.05);
        };
    }
    void ringsAt(std::vector<double> times) {
        for (double t : times) serial.reply("RING\r\n", Noon + t - clock.elapsed());
    }
    void run() {
        CallWatch watch(ModemLine{serial, trap, clock}, 0x3F8, 2, "COM1:", "ATV0", events, names);
        CallCycle(watch, notes, calls, notifier).run(frontEnd);
    }
};

TEST(CallCycle, AFinishedCallIsNotedThenPagedForAndTheNextPhaseBegins) {
    struct Case {
        const char* what;
        bool pager;
        bool callWaitOver;
        std::vector<std::string> steps;
    } cases[] = {
        {"the pager called",
         true,
         true,
         {"phase 1", "shows 0", "recorded 2 rings", "call wait", "pager call", "phase 2", "shows 0"}},
        {"without the pager", false, true, {"phase 1", "shows 0", "recorded 2 rings", "phase 2", "shows 0"}},
        {"the call wait cut short", true, false, {"phase 1", "shows 0", "recorded 2 rings", "call wait"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CycleRig rig;
        rig.options.pager = c.pager;
        rig.frontEnd.callWaitOver = c.callWaitOver;
        rig.ringsAt({10, 14});
        rig.run();
        EXPECT_EQ(rig.frontEnd.steps, c.steps);
        EXPECT_EQ(rig.calls.callCount, 1) << "the call is in the list";
        EXPECT_EQ(rig.events.calls.size(), 1u) << "and told";
    }
}

// A call that rings as the recorded one is over holds the pager call back until the
// line is quiet: the phase after the record waits for it, and one pager call tells
// of both, whether the call that rang on was a call or rings that made none.
TEST(CallCycle, ThePagerWaitsForACallThatRingsOn) {
    struct Case {
        const char* what;
        std::vector<double> rings;
        std::string second;  // how the second phase ends
    } cases[] = {
        // The next call's first ring comes as the quiet window of the one before ends
        // (7 s after its last ring, to the hundredth): in the pass that finishes it.
        {"a second call", {10, 14, 21.01, 25}, "recorded 2 rings"},
        {"a ring that made no call", {10, 14, 21.01}, "recorded none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CycleRig rig;
        rig.frontEnd.leaveInPhase = 3;
        rig.ringsAt(c.rings);
        rig.run();
        EXPECT_EQ(rig.frontEnd.steps,
                  (std::vector<std::string>{"phase 1", "shows 0", "recorded 2 rings", "phase 2", "shows 1", c.second,
                                            "call wait", "pager call", "phase 3", "shows 0"}));
    }
}

}  // namespace
}  // namespace zv

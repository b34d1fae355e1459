#pragma once
// The --on-call program, run once for each finished call, and the --on-ring
// program, run once for each call while it still rings. The call's data go into
// the environment (ZADOVAZI_DATE, ZADOVAZI_TIME, ZADOVAZI_RINGS, ZADOVAZI_NUMBER,
// ZADOVAZI_NAME, ZADOVAZI_LISTED_NAME, ZADOVAZI_CALL_NUMBER, ZADOVAZI_FIRST_RING,
// ZADOVAZI_EVENT, "call" or "ring", and for a finished call ZADOVAZI_ENDED; the first
// ring and the end as "MM-DD-YYYY HH:MM:SS", the end being the moment the call was
// judged over, which DATE and TIME give), as UTF-8; the program is run directly,
// never through a shell, since the name and number come from the phone line and the
// listed name from a file. It is not waited for: poll() collects the programs that
// have ended (killed, with all they started, after 60 s) and tells the event sink.
// As housekeeping, the waits that attend to it wake when a program ends and at its
// time limit, and poll().
#include <string>
#include <vector>

#include "base/housekeeping.hpp"
#include "notify/event_sink.hpp"
#include "platform/processes/processes.hpp"

namespace zv {

// Which of the two programs a runner starts. They differ only in the names they go
// by: ZADOVAZI_EVENT, the error told when one will not start, and the event that
// tells its end (OnCallEndedEvent, OnRingEndedEvent).
enum class CallProgram { OnCall, OnRing };

// Where a program's output goes: to standard error (the watch mode, whose journal
// keeps it) or nowhere (the full-screen program, whose screen it would spoil).
enum class ProgramOutput { Dropped, ToStandardError };

class OnCallRunner final : public Housekeeping {
public:
    static constexpr double TimeLimit = 60;

    // program empty: nothing is ever run.
    // poll() reports every program that `processes` started as this runner's: each
    // runner needs a Processes of its own.
    OnCallRunner(Processes& processes, EventSink& events, std::string program, ProgramOutput output,
                 CallProgram which = CallProgram::OnCall);

    // Starts the program for the call; one that cannot be started is told to the
    // event sink as an error.
    void start(const CallData& call);
    // Reaps the programs that have ended and reports them.
    void poll();
    // True while a program started here runs: poll() then has work within a second.
    bool running() const { return processes_.running() > 0; }

    int wakeDescriptor() override { return processes_.wakeDescriptor(); }
    double secondsUntilDue() override { return processes_.secondsUntilDue(); }
    void attend() override { poll(); }

private:
    Processes& processes_;
    EventSink& events_;
    std::string program_;
    ProgramOutput output_;
    CallProgram which_;
};

// NAME=value entries for the call, as the program receives them.
std::vector<std::string> callEnvironment(const CallData& call, CallProgram which = CallProgram::OnCall);

}  // namespace zv

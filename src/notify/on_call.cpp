#include "notify/on_call.hpp"

#include <utility>

#include "base/cp437.hpp"
#include "base/error_trap.hpp"

namespace zv {

OnCallRunner::OnCallRunner(Processes& processes, EventSink& events, std::string program, ProgramOutput output,
                           CallProgram which)
    : processes_(processes), events_(events), program_(std::move(program)), output_(output), which_(which) {}

std::vector<std::string> callEnvironment(const CallData& call, CallProgram which) {
    // A value is one environment entry whatever it holds: bytes are never split,
    // quoted or read by anything on the way, and cp437ToUtf8 turns control bytes
    // (a line feed, an escape) into their glyphs.
    std::vector<std::string> environment{
        "ZADOVAZI_DATE=" + call.date,
        "ZADOVAZI_TIME=" + call.time,
        "ZADOVAZI_RINGS=" + std::to_string(call.rings),
        "ZADOVAZI_NUMBER=" + cp437ToUtf8(call.number),
        "ZADOVAZI_NAME=" + cp437ToUtf8(call.name),
        "ZADOVAZI_LISTED_NAME=" + cp437ToUtf8(call.listedName),
        "ZADOVAZI_CALL_NUMBER=" + std::to_string(call.callNumber),
        "ZADOVAZI_FIRST_RING=" + call.firstRingDate + " " + call.firstRingTime,
        std::string("ZADOVAZI_EVENT=") + (which == CallProgram::OnRing ? "ring" : "call"),
    };
    // A call still ringing has not ended.
    if (which == CallProgram::OnCall) {
        environment.push_back("ZADOVAZI_ENDED=" + call.date + " " + call.time);
        environment.push_back(std::string("ZADOVAZI_PAGED=") + (call.paged ? "1" : "0"));
        environment.push_back("ZADOVAZI_NOT_PAGED=" + call.notPaged);
        environment.push_back(std::string("ZADOVAZI_HUNG_UP=") + (call.hungUp ? "1" : "0"));
    }
    return environment;
}

void OnCallRunner::start(const CallData& call) {
    if (program_.empty()) return;
    ProcessLaunch launch;
    launch.program = program_;
    launch.environment = callEnvironment(call, which_);
    launch.keepOutput = output_ == ProgramOutput::ToStandardError;
    launch.timeLimit = TimeLimit;
    // A program that will not start is told and the call goes on to the pager: the
    // error trap would hold up (or, answered NO, drop) the pager call for it. The
    // program was found at start-up, so this is rare (no processes left, no memory).
    try {
        processes_.start(launch);
    } catch (const PlatformError& failure) {
        events_.tell(
            ErrorEvent{failure.code(),
                       which_ == CallProgram::OnRing ? "ON-RING PROGRAM NOT STARTED" : "ON-CALL PROGRAM NOT STARTED",
                       failure.what()});
    }
}

void OnCallRunner::poll() {
    // Also with no program left running: the groups they leave are killed in time.
    for (const ProcessEnd& end : processes_.reap()) {
        const ProgramEnd ended{end.program, end.exitStatus, end.signal, end.timedOut};
        if (which_ == CallProgram::OnRing)
            events_.tell(OnRingEndedEvent{ended});
        else
            events_.tell(OnCallEndedEvent{ended});
    }
}

}  // namespace zv

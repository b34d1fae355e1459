#pragma once
// The --on-call program, run once for each finished call. The call's data go into
// its environment (ZADOVAZI_DATE, ZADOVAZI_TIME, ZADOVAZI_RINGS, ZADOVAZI_NUMBER,
// ZADOVAZI_NAME, ZADOVAZI_CALL_NUMBER, and ZADOVAZI_FIRST_RING and ZADOVAZI_ENDED as
// "MM-DD-YYYY HH:MM:SS": when the first ring was heard, and when the call was judged
// over, the moment DATE and TIME give), as UTF-8; the program is run directly, never
// through a shell, since the name and number come from the phone line. It is not
// waited for: poll() collects the programs that have ended (killed after 60 s) and
// tells the event sink.
#include <string>
#include <vector>

#include "notify/event_sink.hpp"
#include "platform/processes.hpp"

namespace zv {

class OnCallRunner {
public:
    static constexpr double TimeLimit = 60;

    // program empty: nothing is ever run. keepOutput: its output goes to standard
    // error (watch mode) instead of being thrown away (the full-screen program).
    OnCallRunner(Processes& processes, EventSink& events, std::string program, bool keepOutput);

    // Starts the program for the call; one that cannot be started is told to the
    // event sink as an error.
    void start(const CallData& call);
    // Reaps the programs that have ended and reports them.
    void poll();
    // True while a program started here runs: poll() then has work within a second.
    bool running() const { return processes_.running() > 0; }

private:
    Processes& processes_;
    EventSink& events_;
    std::string program_;
    bool keepOutput_;
};

// NAME=value entries for the call, as the program receives them.
std::vector<std::string> callEnvironment(const CallData& call);

}  // namespace zv

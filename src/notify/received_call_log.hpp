#pragma once
// Received calls kept in the call log (--log-calls), in the DIALER's columns.
//
// How this works: a call's line is tried at once and never waits for the log.
// While another holds the log's lock (a purge, another copy's append, any program
// that locked the file) the line stays in ReceivedCallLog, in order with the lines
// after it, and the loop tries again every RetryEvery seconds (secondsToNext tells
// its wait how long): the call is listed, told and paged meanwhile as usual, and its
// line goes in once the lock is free. A line that has waited LongWait seconds is
// told once; it is still kept. A line that fails otherwise (a full disk) is not
// tried again: the failure is handed back, and the log holds no part of the line.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "base/error_trap.hpp"
#include "platform/clock/clock.hpp"
#include "platform/files/files.hpp"

namespace zv {

// The caller's name (or "INCOMING CALL"), the number (blank when unknown), the date
// and time of the call's first ring, and "n RINGS" from column 73.
std::string receivedCallLine(const std::string& name, const std::string& number, const LocalTime& firstRing,
                             long rings);

// Whether the settings name no call log (LOG FILE NAME empty or blank), so that no
// received call can be logged.
bool noLogNamed(const std::string& logFileName);

// What row 4 of ACTIVATE says about a call that could not be logged: the failure in
// words, and for a log the settings do not name, what to set.
std::string callNotLoggedText(const std::string& logFileName, const PlatformError& failure);

// What row 4 says while calls wait a long time for a log another program keeps locked.
inline constexpr const char* CallsWaitForLogText = "CALL NOT LOGGED YET: THE LOG IS LOCKED BY ANOTHER PROGRAM";

class ReceivedCallLog {
public:
    // How often a line that waits for the log's lock is tried again.
    static constexpr double RetryEvery = 1;
    // How long a line waits before the wait is told.
    static constexpr double LongWait = 60;
    // secondsToNext when no line waits.
    static constexpr double Never = SecondsPerDay;

    // What a try at the log came to.
    struct Tried {
        std::size_t logged = 0;                // lines that went in
        std::optional<PlatformError> failure;  // why the lines tried were dropped
        bool waitedLong = false;               // the oldest line has just waited LongWait
    };

    // Adds the call's line after those that wait, and tries them all. `now`: the
    // clock's monotonic seconds.
    Tried append(Files& files, const std::string& logFileName, std::string line, double now);
    // Tries the lines that wait, when their time has come.
    Tried retry(Files& files, double now);
    // Seconds until the next try is due (0: now); Never when no line waits.
    double secondsToNext(double now) const;
    std::size_t waiting() const { return lines_.size(); }
    // The lines still waiting, given up (the program ends): each with its log's name.
    std::deque<std::pair<std::string, std::string>> takeWaiting();

private:
    Tried tryAll(Files& files, double now);

    struct Line {
        std::string logFileName;
        std::string text;
        double since;  // when it was first tried
    };
    std::deque<Line> lines_;
    double nextTry_ = 0;
    bool toldLong_ = false;
};

}  // namespace zv

/*
 * Builds the log line for a received call and queues it until the log accepts it. Both append and
 * retry end in tryAll, which works from the front of the queue, so lines leave in the order they
 * came. The queue, the time of the next try and the flag for a long wait already told are shared
 * by all of them; the caller passes in the time and acts on the Tried it gets back.
 */
#include "notify/received_call_log.hpp"

#include <algorithm>
#include <vector>

#include "base/blank_text.hpp"
#include "base/error_messages.hpp"
#include "log/log_line.hpp"

namespace zv {

std::string receivedCallLine(const std::string& name, const std::string& number, const LocalTime& firstRing,
                             long rings) {
    return logLine(name.empty() ? "INCOMING CALL" : name, number, firstRing, std::to_string(rings) + " RINGS");
}

bool noLogNamed(const std::string& logFileName) { return withoutBlanksAround(logFileName).empty(); }

std::string callNotLoggedText(const std::string& logFileName, const PlatformError& failure) {
    if (noLogNamed(logFileName)) return "CALL NOT LOGGED: SET LOG FILE NAME IN SETTINGS";
    return "CALL NOT LOGGED: " + errorMessage(failure.code());
}

ReceivedCallLog::Tried ReceivedCallLog::append(Files& files, const std::string& logFileName, std::string line,
                                               double now) {
    // Taken before the push, which would make the queue look non-empty. A line that finds the
    // queue empty is tried at once, even if an earlier nextTry_ has not yet passed.
    const bool othersWait = !lines_.empty();
    lines_.push_back({logFileName, std::move(line), now});
    // Behind lines that wait, it waits its turn with them: the next try takes it too.
    if (othersWait && now < nextTry_) return {};
    return tryAll(files, now);
}

ReceivedCallLog::Tried ReceivedCallLog::retry(Files& files, double now) {
    if (lines_.empty() || now < nextTry_) return {};
    return tryAll(files, now);
}

double ReceivedCallLog::secondsToNext(double now) const {
    if (lines_.empty()) return Never;
    return std::max(0.0, nextTry_ - now);
}

std::deque<std::pair<std::string, std::string>> ReceivedCallLog::takeWaiting() {
    std::deque<std::pair<std::string, std::string>> given;
    for (Line& line : lines_) given.emplace_back(std::move(line.logFileName), std::move(line.text));
    lines_.clear();
    toldLong_ = false;
    return given;
}

// The lines go in order, each run of lines for one log in one append; the first
// run that must wait stops the try.
ReceivedCallLog::Tried ReceivedCallLog::tryAll(Files& files, double now) {
    Tried tried;
    // With lines for logs A, A, B, the first pass appends two lines to A and the second one line
    // to B.
    while (!lines_.empty()) {
        const std::string logFileName = lines_.front().logFileName;
        std::vector<std::string> run;
        for (const Line& line : lines_) {
            if (line.logFileName != logFileName) break;
            run.push_back(line.text);
        }
        bool done = false;
        try {
            // Raised inside the try, so that an unnamed log drops its run and hands back a failure
            // just as a failed append does.
            if (noLogNamed(logFileName)) raise(err::BadFileName, "no call log named");
            done = files.appendNow(logFileName, run);
        } catch (const PlatformError& failure) {
            // Not tried again: the log holds no part of the lines.
            lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(run.size()));
            toldLong_ = false;
            tried.failure = failure;
            // Runs behind the dropped one stay queued, and tried.logged still counts those that
            // went in before it.
            return tried;
        }
        if (!done) {
            nextTry_ = now + RetryEvery;
            // A front line queued at 100 is told at the first locked try from 160 on, then not
            // again until a run leaves the queue.
            if (!toldLong_ && now - lines_.front().since >= LongWait) tried.waitedLong = toldLong_ = true;
            return tried;
        }
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(run.size()));
        tried.logged += run.size();
        toldLong_ = false;
    }
    return tried;
}

}  // namespace zv

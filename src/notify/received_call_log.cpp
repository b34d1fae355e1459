/*
 * Turns a received call into one log line, appends it, and words a failure for the screen. A
 * failed append comes back as a value, which callNotLoggedText() takes with the same file name; an
 * empty optional means the line was written and the file closed.
 */
#include "notify/received_call_log.hpp"

#include "log/log_line.hpp"
#include "platform/blank_text.hpp"
#include "platform/error_messages.hpp"

namespace zv {

std::string receivedCallLine(const std::string& name, const std::string& number, const LocalTime& firstRing,
                             long rings) {
    return logLine(name.empty() ? "INCOMING CALL" : name, number, firstRing, std::to_string(rings) + " RINGS");
}

bool noLogNamed(const std::string& logFileName) { return withoutBlanksAround(logFileName).empty(); }

std::string callNotLoggedText(const std::string& logFileName, const PlatformError& failure) {
    // A blank name is tested first, since the failure's own words would not point to the settings.
    if (noLogNamed(logFileName)) return "CALL NOT LOGGED: SET LOG FILE NAME IN SETTINGS";
    return "CALL NOT LOGGED: " + errorMessage(failure.code());
}

std::optional<PlatformError> appendReceivedCall(Files& files, const std::string& logFileName,
                                                const std::string& line) {
    // Still 0 in the handler when openAppend threw, so there is nothing to abandon.
    FileHandle out = 0;
    try {
        out = files.openAppend(logFileName);
        files.writeLine(out, line);
        files.close(out);
        return std::nullopt;
    } catch (const PlatformError& failure) {
        // The file was cut back to its text before the append; what is pending is
        // not written later either.
        if (out != 0) files.abandon(out);
        return failure;
    }
}

}  // namespace zv

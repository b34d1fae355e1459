/*
 * Turns an error code into words by searching ErrorTable row by row, with errorWords and
 * reportWords falling back on the default form that errorMessage builds.
 */
#include "base/error_messages.hpp"

#include <cstddef>
#include <iterator>

namespace zv {

namespace {
// Each code has one row: the rows go up by code.
constexpr bool eachCodeOnce() {
    for (std::size_t i = 1; i < std::size(ErrorTable); ++i)
        if (ErrorTable[i - 1].code >= ErrorTable[i].code) return false;
    return true;
}
static_assert(eachCodeOnce());
}  // namespace

std::string errorMessage(int code) {
    for (const ErrorWords& words : ErrorTable)
        if (words.code == code && !words.message.empty()) return std::string(words.message);
    return "ERROR # " + std::to_string(code);
}

std::string errorWords(int code) {
    for (const ErrorWords& words : ErrorTable)
        if (words.code == code) return std::string(words.message.empty() ? words.words : words.message);
    return errorMessage(code);
}

std::string reportWords(int code, const std::string& message) {
    // For code 53, an empty message or "ERROR # 53" becomes FILE NOT FOUND; other text passes
    // through unchanged.
    return message.empty() || message == errorMessage(code) ? errorWords(code) : message;
}

}  // namespace zv

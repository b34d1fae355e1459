#include "base/error_messages.hpp"

#include <cstddef>
#include <iterator>

#include "base/cp437.hpp"
#include "base/error_trap.hpp"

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
    return message.empty() || message == errorMessage(code) ? errorWords(code) : message;
}

std::string failureText(const PlatformError& failure) {
    return cp437ToUtf8(failure.what()) + " (" + errorWords(failure.code()) + ", error " +
           std::to_string(failure.code()) + ")";
}

}  // namespace zv

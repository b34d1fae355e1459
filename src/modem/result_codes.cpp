/*
 * Classifies one modem reply line. The reading strips trailing blanks, sets caller ID aside, then
 * tries numeric codes before words, so the order of the tests decides what an ambiguous line
 * means. One table serves both directions, from result to word and from word to result.
 */
#include "modem/result_codes.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace zv {

namespace {

// Each result with its word, in the order of the enumeration.
constexpr std::array<std::pair<DialResult, std::string_view>, 10> Words{{
    {DialResult::None, ""},
    {DialResult::Ok, "OK"},
    {DialResult::Connect, "CONNECT"},
    {DialResult::Ring, "RING"},
    {DialResult::NoCarrier, "NO CARRIER"},
    {DialResult::Error, "ERROR"},
    {DialResult::NoDialtone, "NO DIALTONE"},
    {DialResult::Busy, "BUSY"},
    {DialResult::NoAnswer, "NO ANSWER"},
    {DialResult::Stopped, "STOPPED"},
}};

}  // namespace

std::string_view resultText(DialResult result) {
    for (const auto& [r, word] : Words)
        if (r == result) return word;
    return "";
}

// '0' gives None here; resultOfLine takes it as OK before it calls this.
DialResult resultForCode(char first) {
    switch (first) {
    case '1': return DialResult::Connect;
    case '2': return DialResult::Ring;
    case '3': return DialResult::NoCarrier;
    case '4': return DialResult::Error;
    case '5': return DialResult::Connect;
    case '6': return DialResult::NoDialtone;
    case '7': return DialResult::Busy;
    default: return DialResult::None;
    }
}

bool callerIdLine(std::string_view line) {
    constexpr std::size_t LongestCode = 3;
    if (line.size() <= LongestCode) return false;
    // Hex letters count, yet no result word is caught: each one longer than three characters holds
    // a letter beyond F, such as the R of RING.
    for (char c : line)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

DialResult resultOfLine(std::string_view line) {
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    // Caller ID must be ruled out before the first digit is read: "5551234" would otherwise be
    // CONNECT by its 5, while "10" is short enough to go on and is CONNECT by its 1.
    if (line.empty() || callerIdLine(line)) return DialResult::None;
    if (line.front() == '0') return DialResult::Ok;
    if (DialResult code = resultForCode(line.front()); code != DialResult::None) return code;
    if (line.starts_with("CONNECT")) return DialResult::Connect;  // CONNECT 1200 and the like
    // The verbose words stand alone; STOPPED is none of the modem's.
    for (const auto& [result, word] : Words)
        if (result != DialResult::None && result != DialResult::Stopped && line == word) return result;
    return DialResult::None;
}

}  // namespace zv

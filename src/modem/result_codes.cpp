/*
 * Maps modem replies to DialResult values and those values back to words, with one table of words
 * serving both directions. A reply line is tried as a numeric code first, then as a word, and
 * falls through to None.
 */
#include "modem/result_codes.hpp"

#include <array>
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

DialResult resultOfLine(std::string_view line) {
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    // A line of blanks alone is empty by now, and front() below needs at least one character.
    if (line.empty()) return DialResult::None;
    // Tested apart because resultForCode gives None for '0', which the next step takes as no
    // numeric code.
    if (line.front() == '0') return DialResult::Ok;
    if (DialResult code = resultForCode(line.front()); code != DialResult::None) return code;
    // The table below matches whole lines only, so "CONNECT 1200" would end as None without this
    // prefix test.
    if (line.starts_with("CONNECT")) return DialResult::Connect;  // CONNECT 1200 and the like
    // The verbose words stand alone; STOPPED is none of the modem's.
    for (const auto& [result, word] : Words)
        if (result != DialResult::None && result != DialResult::Stopped && line == word) return result;
    return DialResult::None;
}

}  // namespace zv

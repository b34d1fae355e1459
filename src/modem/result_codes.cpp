#include "modem/result_codes.hpp"

#include <array>

namespace zv {

std::string resultForCode(char first) {
    switch (first) {
    case '1': return "CONNECT";
    case '2': return "RING";
    case '3': return "NO CARRIER";
    case '4': return "ERROR";
    case '5': return "CONNECT";
    case '6': return "NO DIALTONE";
    case '7': return "BUSY";
    default: return "";
    }
}

std::string resultOfLine(std::string_view line) {
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (line.empty()) return "";
    if (line.front() == '0') return "OK";
    if (std::string word = resultForCode(line.front()); !word.empty()) return word;
    if (line.starts_with("CONNECT")) return "CONNECT";  // CONNECT 1200 and the like
    constexpr std::array<std::string_view, 7> Verbose{"OK",   "RING",        "NO CARRIER", "ERROR",
                                                      "BUSY", "NO DIALTONE", "NO ANSWER"};
    for (std::string_view word : Verbose)
        if (line == word) return std::string(word);
    return "";
}

}  // namespace zv

#pragma once
// The rule by which the files layer splits a DOS text file into lines, written
// plainly, for the targets to check the real reader and its users against.
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.hpp"

namespace zv::fuzz {

// A line ends at CR (an LF right after it belongs to it) and, in the call log's
// mode, also at a lone LF; NUL bytes are dropped; Ctrl-Z ends the file, and NULs
// after the last line make no line of their own.
inline std::vector<std::string> dosLines(std::string_view b, LineEnds ends) {
    constexpr char CtrlZ = 0x1A;
    std::vector<std::string> lines;
    std::size_t i = 0;
    for (;;) {
        while (i < b.size() && b[i] == '\0') ++i;
        if (i == b.size() || b[i] == CtrlZ) return lines;
        std::string line;
        for (; i < b.size(); ++i) {
            const char c = b[i];
            if (c == CtrlZ) break;
            if (c == '\r') {
                i += i + 1 < b.size() && b[i + 1] == '\n' ? 2 : 1;
                break;
            }
            if (c == '\n' && ends == LineEnds::CrOrLf) {
                ++i;
                break;
            }
            if (c != '\0') line += c;
        }
        lines.push_back(line);
    }
}

}  // namespace zv::fuzz

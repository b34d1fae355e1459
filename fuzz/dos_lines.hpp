#pragma once
// The rule by which the files layer splits a DOS text file into lines, written
// plainly, for the targets to check the real reader and its users against.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace zv::fuzz {

// A line ends at CR (an LF right after it belongs to it) and, in the call log's
// mode, also at a lone LF; NUL bytes are dropped; Ctrl-Z ends the file, and NULs
// after the last line make no line of their own.
inline std::vector<std::string> dosLines(std::string_view b, LineEnds ends) {
    constexpr char CtrlZ = 0x1A;
    // The bytes that stop a run of text; taking runs whole keeps long lines quick.
    const std::string_view stops = ends == LineEnds::CrOrLf ? std::string_view("\r\n\0\x1A", 4)
                                                            : std::string_view("\r\0\x1A", 3);
    std::vector<std::string> lines;
    std::size_t i = 0;
    for (;;) {
        while (i < b.size() && b[i] == '\0') ++i;
        if (i == b.size() || b[i] == CtrlZ) return lines;
        std::string line;
        for (;;) {
            const std::size_t stop = std::min(b.find_first_of(stops, i), b.size());
            line.append(b.substr(i, stop - i));
            i = stop;
            if (i == b.size() || b[i] == CtrlZ) break;
            if (b[i] == '\0') {
                ++i;
                continue;
            }
            // A CR, with the LF right after it, or a lone LF.
            i += b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n' ? 2 : 1;
            break;
        }
        lines.push_back(line);
    }
}

}  // namespace zv::fuzz

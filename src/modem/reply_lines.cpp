/*
 * Cuts bursts into lines, keeping the unfinished one between calls.
 */
#include "modem/reply_lines.hpp"

#include <utility>

namespace zv {

std::vector<std::string> ReplyLines::feed(std::string_view burst) {
    std::vector<std::string> ended;
    for (char c : burst) {
        if (c != '\r' && c != '\n') {
            if (partial_.size() < LineLimit) partial_ += c;
            continue;
        }
        // Emptying partial_ here makes the LF after a CR end nothing.
        if (!partial_.empty()) ended.push_back(std::exchange(partial_, {}));
    }
    return ended;
}

}  // namespace zv

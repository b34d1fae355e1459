#pragma once
// Blanks around settings, fields and list entries.
#include <string>
#include <string_view>

namespace zv {

inline std::string withoutTrailingBlanks(std::string_view text) {
    auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

inline std::string withoutBlanksAround(std::string_view text) {
    auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : withoutTrailingBlanks(text.substr(first));
}

// The text cut to the width, or filled up with blanks to it.
inline std::string fitToWidth(std::string_view text, int width) {
    std::string s(text.substr(0, static_cast<std::size_t>(width)));
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}

}  // namespace zv

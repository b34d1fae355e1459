#include "log/date_key.hpp"

namespace zv {

namespace {
// Characters from..from+count-1 of the text (0-based), fewer or none where it is short.
std::string_view part(std::string_view text, std::size_t from, std::size_t count) {
    if (from >= text.size()) return {};
    return text.substr(from, count);
}
}  // namespace

std::string dateKey(std::string_view line) {
    std::string key;
    key.reserve(7);
    key += part(line, 58, 2);  // year, columns 59-60
    key += part(line, 52, 5);  // month, dash and day, columns 53-57
    return key;
}

std::string cutoffKey(std::string_view field) {
    std::string key;
    key.reserve(7);
    key += field.substr(field.size() < 2 ? 0 : field.size() - 2);  // YY
    key += field.substr(0, 5);                                     // MM-DD
    return key;
}

}  // namespace zv

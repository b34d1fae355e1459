/*
 * Pads or cuts name and number to 30 + 22 = 52 columns, so the date starts at 53.
 */
#include "log/log_line.hpp"

#include "base/blank_text.hpp"

namespace zv {

std::string logLine(std::string_view name, std::string_view number, const LocalTime& start, std::string_view last) {
    return fitToWidth(name, LogNameWidth) + fitToWidth(number, LogNumberWidth) + shortDateText(start) + "  " +
           timeText(start) + "  " + std::string(last);
}

}  // namespace zv

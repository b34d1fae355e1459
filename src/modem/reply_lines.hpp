#pragma once
// What a modem sends, cut into its lines, for whoever judges them: the pager call
// and the DIALER's call reading their dial's result, and the modem made ready for
// calls waiting for OK.
//
// How this works: the serial layer hands over whatever has arrived (a burst), which
// may end anywhere: in the middle of the echo of a command at 300 bit/s, between a
// result digit and its carriage return. Each burst is added to the line in progress;
// a carriage return or a line feed ends it, and each line is given once, when its
// end has come. A line begun in one burst and ended in a later one is one line, so
// the digits of an echoed phone number that arrive on their own are never taken for
// a result code, and "1" followed later by "0\r" is the one line "10". A line whose
// end never comes is never given. Empty lines (the LF of a CR LF, the blank lines
// around verbose results) are left out. Only the first LineLimit characters of a
// line are kept: every reply that means something is shorter, and a modem that
// sends without end costs no more memory.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class ReplyLines {
public:
    static constexpr std::size_t LineLimit = 80;

    // Adds a burst; gives the lines it ended, in order, without their line ends.
    std::vector<std::string> feed(std::string_view burst);
    // What has come of the line whose end has not come yet.
    const std::string& pending() const { return partial_; }

private:
    std::string partial_;
};

}  // namespace zv

#include "log/log_list.hpp"

#include <string_view>

namespace zv {

namespace {
constexpr std::size_t LogSkipPiece = 1 << 16;
}  // namespace

int readLogLines(Files& files, ErrorTrap& trap, const std::string& logFileName, LogLines& lines) {
    // A log that has become shorter since the last LIST must not show old lines.
    for (auto& slot : lines) slot.clear();

    int count = 0;
    FileHandle log = trapped(trap, [&] { return files.openInput(logFileName, LineEnds::CrOrLf); });
    // Only the columns a row shows are kept; the rest of a long line is passed over
    // in pieces, so that no line is held whole.
    std::string rest;
    while (count < LogLineSlots && !trapped(trap, [&] { return files.atEnd(log); })) {
        ++count;
        std::string& slot = lines[count];
        bool ended = trapped(trap, [&] { return files.readPart(log, slot, TextScreen::Cols); });
        while (!ended) ended = trapped(trap, [&] { return files.readPart(log, rest, LogSkipPiece); });
    }
    trapped(trap, [&] { files.close(log); });
    return count;
}

void drawLogList(TextScreen& screen, const LogLines& lines) {
    screen.clear();
    screen.locate(1, 1);
    screen.print(LogHeading);
    for (int slot = 1; slot <= LogRowsShown; ++slot) {
        // One line per row: a longer line is cut so that it never pushes the rows
        // below it down. Its bytes go to the cells as they are, control codes included.
        std::string_view line = lines[slot];
        screen.locate(1 + slot, 1);
        screen.print(line.substr(0, TextScreen::Cols));
    }
    // Row 12 stays empty.
    screen.locate(13, 1);
    screen.print(LogReturnPrompt);
}

void listLog(Services& sys, const std::string& logFileName, LogLines& lines) {
    readLogLines(sys.files, sys.trap, logFileName, lines);
    drawLogList(sys.screen, lines);
    sys.screen.showCursor(true);  // behind the prompt, like every wait for any key
    waitForKey(sys.keyboard);     // any key, an extended one counting as one
    sys.screen.clear();
}

}  // namespace zv

/*
 * Converts between the fixed-column lines of the list file and DialerEntry values, and loads and
 * saves the whole list in file order. An entry keeps the line it was read from, so saving writes
 * untouched entries back exactly as they were and builds a new line only for added or edited ones.
 */
#include "dialer/dialer_list.hpp"

#include "platform/ascii_case.hpp"
#include "platform/blank_text.hpp"
#include "platform/open_if_there.hpp"

namespace zv {

namespace {

std::string columns(const std::string& line, std::size_t from, std::size_t width) {
    // substr throws when the start lies past the end, so a line too short to reach the column
    // gives an empty field.
    return from < line.size() ? line.substr(from, width) : std::string();
}

}  // namespace

bool parseDialerLine(const std::string& line, DialerEntry& entry) {
    if (withoutBlanksAround(line).empty()) return false;
    entry.name = withoutBlanksAround(columns(line, 0, DialerNameWidth));
    entry.number = withoutBlanksAround(columns(line, DialerNameWidth, DialerNumberWidth));
    entry.line = line;
    return true;
}

std::string dialerLine(const DialerEntry& entry) {
    if (!entry.line.empty()) return entry.line;
    // The name is padded so that the number starts at the column where parseDialerLine looks for
    // it.
    return fitToWidth(entry.name, DialerNameWidth) + entry.number.substr(0, DialerNumberWidth);
}

std::string dialString(const std::string& typed) {
    // Only dial characters reach the modem: anything else in a hand-edited list
    // (a ";", another AT command) is left out of the dial command.
    static const std::string allowed = "0123456789,WTP*#";
    std::string s;
    for (char c : typed) {
        // Letters are raised first, so "555-12w" becomes "55512W".
        char u = upperCaseLetter(c);
        if (allowed.find(u) != std::string::npos) s += u;
    }
    return s;
}

std::vector<DialerEntry> loadDialerList(Services& sys, const std::string& fileName) {
    Files& files = sys.files;
    // A list that does not exist yet is empty.
    std::optional<FileHandle> opened = openIfThere(files, sys.trap, fileName);
    if (!opened) return {};
    FileHandle in = *opened;
    std::vector<DialerEntry> entries;
    while (!trapped(sys.trap, [&] { return files.atEnd(in); })) {
        std::string line = trapped(sys.trap, [&] { return files.readLine(in); });
        DialerEntry entry;
        // Blank lines are skipped here and so disappear at the next save.
        if (parseDialerLine(line, entry)) entries.push_back(entry);
    }
    trapped(sys.trap, [&] { files.close(in); });
    return entries;
}

void saveDialerList(Services& sys, const std::string& fileName, const std::vector<DialerEntry>& entries) {
    Files& files = sys.files;
    FileHandle out = trapped(sys.trap, [&] { return files.openReplacement(fileName); });
    for (const DialerEntry& entry : entries) trapped(sys.trap, [&] { files.writeLine(out, dialerLine(entry)); });
    // Committed only after the last line is written.
    trapped(sys.trap, [&] { files.commitReplacement(out); });
}

}  // namespace zv

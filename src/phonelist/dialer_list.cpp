#include "phonelist/dialer_list.hpp"

#include "base/ascii_case.hpp"
#include "base/blank_text.hpp"

namespace zv {

namespace {

std::string columns(const std::string& line, std::size_t from, std::size_t width) {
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
    return fitToWidth(entry.name, DialerNameWidth) + entry.number.substr(0, DialerNumberWidth);
}

std::string dialString(const std::string& typed) {
    // Only dial characters reach the modem: anything else in a hand-edited list
    // (a ";", another AT command) is left out of the dial command.
    static const std::string allowed = "0123456789,WTP*#";
    std::string s;
    for (char c : typed) {
        char u = upperCaseLetter(c);
        if (allowed.find(u) != std::string::npos) s += u;
    }
    return s;
}

std::vector<DialerEntry> readDialerList(Files& files, const std::string& fileName) {
    FileHandle in = 0;
    try {
        in = files.openInput(fileName);
    } catch (const PlatformError& failure) {
        // A list that does not exist yet is empty.
        if (failure.code() == err::FileNotFound) return {};
        throw;
    }
    try {
        std::vector<DialerEntry> entries;
        while (!files.atEnd(in)) {
            DialerEntry entry;
            if (parseDialerLine(files.readLine(in), entry)) entries.push_back(entry);
        }
        files.close(in);
        return entries;
    } catch (...) {
        files.abandon(in);
        throw;
    }
}

std::vector<DialerEntry> loadDialerList(Files& files, ErrorTrap& trap, const std::string& fileName) {
    // YES on the error screen reads the list again from its first line.
    return trapped(trap, [&] { return readDialerList(files, fileName); });
}

void saveDialerList(Files& files, ErrorTrap& trap, const std::string& fileName,
                    const std::vector<DialerEntry>& entries) {
    FileHandle out = trapped(trap, [&] { return files.openReplacement(fileName); });
    for (const DialerEntry& entry : entries) trapped(trap, [&] { files.writeLine(out, dialerLine(entry)); });
    trapped(trap, [&] { files.commitReplacement(out); });
}

}  // namespace zv

#pragma once
// The dialing directory (the DIALER FILE NAME setting): a DOS text file, one entry
// a line, the name in columns 1 to 30 and the number in columns 31 to 52. The DIALER
// keeps it; the ring monitor reads it to name the callers it knows.
#include <string>
#include <vector>

#include "base/error_trap.hpp"
#include "platform/files/files.hpp"

namespace zv {

inline constexpr int DialerNameWidth = 30;
inline constexpr int DialerNumberWidth = 22;

struct DialerEntry {
    std::string name;
    std::string number;
    // The line as read from the file; an entry nobody changed is written back
    // exactly as it was. Empty for an entry added or edited in this visit.
    std::string line;
};

// The entry a line holds, or none for a blank line.
bool parseDialerLine(const std::string& line, DialerEntry& entry);
// The line for an entry: name filled to 30 columns, then the number.
std::string dialerLine(const DialerEntry& entry);
// A number kept to the characters of a dial string: digits and , W T P * #.
std::string dialString(const std::string& typed);

// Reads the list; a missing file is an empty list. Any other failure is raised
// (PlatformError), so that a list that is there but cannot be read is never taken
// for an empty one; no file is left open.
std::vector<DialerEntry> readDialerList(Files& files, const std::string& fileName);
// The same through the error trap, whose YES reads it again.
std::vector<DialerEntry> loadDialerList(Files& files, ErrorTrap& trap, const std::string& fileName);
// Replaces the file in one step, so that a failed save leaves the old list.
void saveDialerList(Files& files, ErrorTrap& trap, const std::string& fileName,
                    const std::vector<DialerEntry>& entries);

}  // namespace zv

#pragma once
// LIST: the first lines of the call log on the screen.
#include <array>
#include <string>

#include "platform/services.hpp"

namespace zv {

// The lines LIST has read, slots 1 to 500 (slot 0 is never used).
inline constexpr int LogLineSlots = 500;
using LogLines = std::array<std::string, LogLineSlots + 1>;

// How many log lines the list screen shows, on rows 2 to 11.
inline constexpr int LogRowsShown = 10;

inline constexpr const char* LogHeading = "NAME                PHONE #           DATE       TIME       DURATION";
inline constexpr const char* LogReturnPrompt = "Press any key to return to the menu...";

// Reads the log into slots 1 upwards, emptying every slot first; stops after slot
// 500, since the screen only ever shows the first ten. Returns the number read.
int readLogLines(Files& files, ErrorTrap& trap, const std::string& logFileName, LogLines& lines);

// Clears the screen and draws the heading, slots 1 to 10 on rows 2 to 11 (each cut
// to one row) and the return prompt on row 13.
void drawLogList(TextScreen& screen, const LogLines& lines);

// The whole of LIST: read, draw, wait for any key, clear the screen.
void listLog(Services& sys, const std::string& logFileName, LogLines& lines);

}  // namespace zv

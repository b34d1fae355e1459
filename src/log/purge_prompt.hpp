#pragma once
// PURGE as the LOG menu runs it: ask for the date, then purge the log.
#include <string>

#include "platform/services.hpp"
#include "ui/menu_state.hpp"

namespace zv {

inline constexpr const char* PurgeDateHelp = "REMOVE ALL LOG FILE ENTRIES BEFORE WHAT DATE?";
inline constexpr const char* PurgeWaitMessage = "PURGING LOG FILE, PLEASE WAIT....";
inline constexpr int PurgeDateWidth = 8;

// Asks for the purge date until it is given with Enter, or ESC ends the purge with
// nothing changed. Then removes every entry dated before that date.
void purgeLog(Services& sys, MenuState& menu, const std::string& logFileName);

}  // namespace zv

#pragma once
// Which MenuState result slot each menu keeps its highlighted item in. A menu finds
// its highlight where it left it the last time; menus that share a slot share it.

namespace zv {

namespace menuslot {
inline constexpr int Main = 1;
inline constexpr int Log = 1;  // shared with the main menu
inline constexpr int PurgeDate = 2;
inline constexpr int Settings = 3;
inline constexpr int DialerList = 4;
inline constexpr int DialerEntry = 5;
inline constexpr int Quit = 10;
inline constexpr int DialerRemove = 11;
}  // namespace menuslot

}  // namespace zv

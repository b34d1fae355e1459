#pragma once
// The shared parameters of every MenuBox call, and the item positions.
#include <array>
#include <string>

namespace zv {

namespace style {
inline constexpr int Prompt = 0;
inline constexpr int Bar = 1;
inline constexpr int Form = 2;
}  // namespace style

struct MenuState {
    std::array<std::string, 201> items{};  // MenuItems, 1..MenuCount
    std::array<std::string, 427> help{};   // MenuHelp; 0 is the instruction line
    std::array<int, 427> kind{};           // FieldKind
    std::array<int, 13> result{};          // MenuResult; 0 is EndKey
    int slot = 1;                          // MenuSlot
    std::string title;                     // MenuTitle
    int menuStyle = style::Bar;            // MenuStyle
    int count = 1;                         // MenuCount
    std::array<int, 427> itemRow{};        // ItemRow
    std::array<int, 427> itemCol{};        // ItemCol

    int endKey() const { return result[0]; }
    int current() const { return result[slot]; }
};

}  // namespace zv

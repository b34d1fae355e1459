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

// What an item is: a menu item, or one of the input fields the field editor changes.
namespace fieldkind {
inline constexpr int Menu = 0;  // a menu item, not a field
inline constexpr int Text = 1;
inline constexpr int Number = 2;
inline constexpr int DateDash = 3;   // shown and stored as MM-DD-YY
inline constexpr int DateSlash = 4;  // stored as MM/DD/YY
inline constexpr int Choice = 5;
}  // namespace fieldkind

struct MenuState {
    std::array<std::string, 201> items{};  // MenuItems, 1..MenuCount
    std::array<std::string, 427> help{};   // MenuHelp; 0 is the instruction line
    std::array<int, 427> kind{};           // FieldKind: a fieldkind:: value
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

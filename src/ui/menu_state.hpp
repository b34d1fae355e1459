#pragma once
// The shared parameters of every MenuBox call, and the item positions.
#include <array>
#include <cstddef>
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
    // The sizes of the tables: the items' texts (1 to 200; 0 is unused), their help
    // lines, kinds and positions (0 to 426), and the results (0 and slots 1 to 12).
    static constexpr std::size_t ItemTableSize = 201;
    static constexpr std::size_t DetailTableSize = 427;
    static constexpr std::size_t ResultTableSize = 13;

    std::array<std::string, ItemTableSize> items{};   // MenuItems, 1..MenuCount
    std::array<std::string, DetailTableSize> help{};  // MenuHelp; 0 is the instruction line
    std::array<int, DetailTableSize> kind{};          // FieldKind: a fieldkind:: value
    std::array<int, ResultTableSize> result{};        // MenuResult; 0 is EndKey
    int slot = 1;                                     // MenuSlot
    std::string title;                                // MenuTitle
    int menuStyle = style::Bar;                       // MenuStyle
    int count = 1;                                    // MenuCount
    std::array<int, DetailTableSize> itemRow{};       // ItemRow
    std::array<int, DetailTableSize> itemCol{};       // ItemCol

    int endKey() const { return result[0]; }
    int current() const { return result[slot]; }
};

}  // namespace zv

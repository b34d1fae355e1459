#pragma once
// The colour roles of the program's screens, foreground on background, so a screen
// names what it draws (a title, a highlighted item) rather than two numbers.

namespace zv {

namespace colour {

struct Role {
    int fg;  // 0..15, 16 added for blink
    int bg;  // 0..15
};

inline constexpr Role Normal{7, 0};         // ordinary text
inline constexpr Role Item{10, 0};          // menu items and the instruction line
inline constexpr Role Highlight{0, 7};      // the highlighted item, a field being edited, status lines
inline constexpr Role Title{0, 15};         // menu titles
inline constexpr Role Redial{11, 0};        // the redial line
inline constexpr Role PurgeMessage{30, 0};  // blinking yellow, while the call log is purged

}  // namespace colour

}  // namespace zv

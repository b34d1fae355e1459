#pragma once
// Code page 437, the character set of every text inside the program, and its
// Unicode glyphs for drawing on a terminal. Control bytes have graphic glyphs
// (0x1B is an arrow, never an escape), so program text can be drawn byte for byte.
#include <string>
#include <string_view>

namespace zv {

// The bytes of the glyphs the screens frame their texts with: a help or error line
// between » and «, and the rules of ═ under a menu's top rows and in the title
// screen's box.
namespace glyph {
inline constexpr char OpenMark = '\xAF';    // »
inline constexpr char CloseMark = '\xAE';   // «
inline constexpr char DoubleRule = '\xCD';  // ═
}  // namespace glyph

// The glyph a screen cell holding this byte shows (0x00 shows as a blank).
char32_t cp437ToUnicode(unsigned char byte);

// The byte that shows this glyph, for the upper half of the code page (0x80 to 0xFF)
// only, so that no typed character can turn into a control key. -1 when none.
int unicodeToCp437High(char32_t codePoint);

// One code point as UTF-8.
std::string utf8Encode(char32_t codePoint);

// A text of CP437 bytes as UTF-8, every byte drawn as its glyph (for output on
// the normal terminal screen after full-screen mode has ended). Control bytes
// become glyphs too, line feeds included: write the line breaks outside it.
std::string cp437ToUtf8(std::string_view bytes);

// The ASCII character most like the glyph of this byte ("+" for a box corner, the
// letter for an accented one), for terminals of another character set than UTF-8.
char cp437ToAscii(unsigned char byte);
// Whether the current locale's character set (LC_CTYPE) is UTF-8.
bool localeIsUtf8();
// Like cp437ToUtf8 in a UTF-8 locale; in any other, the nearest ASCII, so that no
// byte of 0x80-0x9F (control codes on an 8-bit terminal) goes out.
std::string cp437ToLocaleText(std::string_view bytes);

}  // namespace zv

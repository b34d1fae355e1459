#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.hpp"

namespace zv::test {
namespace {

using FieldEditorTest = MenuFixture;

// Help texts that double as choice lists: the words after the colon are the choices. Rings has no
// closing blank, so its last word ends with the text.
const std::string Port = "Select the communications port: 1 2 3 4 ";
const std::string Rings = "select number of rings before call: 1 2 3 4 5 6";
const std::string PhoneType = "Select: Tone Pulse ";

std::string blanks(int n) { return std::string(n, ' '); }
std::string ext(int scan) { return key::extended(scan); }

TEST(DateFormat, SixTypedCharactersWithSeparators) {
    struct Case {
        std::string typed, dash, slash;
    };
    const std::vector<Case> cases = {
        {"063089", "06-30-89", "06/30/89"}, {"06", "06-  -  ", "06/  /  "},
        {"", "  -  -  ", "  /  /  "},       {"0630891", "06-30-89", "06/30/89"},  // beyond the sixth: not shown
        {"1 .", "1 -. -  ", "1 /. /  "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDateDash(c.typed), c.dash) << c.typed;
        EXPECT_EQ(formatDateSlash(c.typed), c.slash) << c.typed;
    }
}

// A text without a colon, or with nothing after it, gives no choices, and the list stops at 15:
// the last case offers 17 words.
TEST(ChoiceList, WordsAfterTheColon) {
    using V = std::vector<std::string>;
    EXPECT_EQ(choiceList(Port), (V{"1", "2", "3", "4"}));
    EXPECT_EQ(choiceList(Rings), (V{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(choiceList(PhoneType), (V{"Tone", "Pulse"}));
    EXPECT_EQ(choiceList("Pick:  A  B"), (V{"A", "B"}));  // no empty choices
    EXPECT_TRUE(choiceList("no list here").empty());
    EXPECT_TRUE(choiceList("Ends:").empty());
    EXPECT_EQ(choiceList("n: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17").size(), 15u);
}

TEST(DateDigitCheck, MonthAndDayDigits) {
    struct Case {
        std::string typed;
        char digit;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"", '1', false},    {"", '2', true},      {"", '.', false},      {"1", '2', false},   {"1", '3', true},
        {"0", '9', false},   {"02", '3', false},   {"02", '4', true},     {"023", '1', false}, {"023", '2', true},
        {"022", '9', false}, {"0231", '9', false}, {"12319", '9', false},  // the year is not checked
        {"1 ", '9', true},                                                 // day tens digit
        {"02.", '5', false},                                               // "." counts as 0
    };
    for (const Case& c : cases) EXPECT_EQ(dateDigitRefused(c.typed, c.digit), c.refused) << c.typed << c.digit;
}

// Keys typed on one field just after it became current; then ESC.
struct TypingCase {
    const char* name;
    // 1 is text, 2 a number, 3 a date with dashes and 4 one with slashes.
    int kind;
    std::string value;
    std::vector<std::string> keys;
    std::string stored;
    unsigned beeps;
};

// A full field beeps once, a date digit out of range twice, and a character that the kind does not
// take is dropped in silence. A dash date takes eight characters but shows six, so the ninth is
// the one that beeps.
TEST_F(FieldEditorTest, TypedKeysAreStoredAtTheFieldWidth) {
    const std::vector<TypingCase> cases = {
        {"text upper-cased", 1, blanks(25), {"a", "b", "c"}, "ABC" + blanks(22), 0},
        {"first key replaces", 1, "ATV0" + blanks(21), {"x"}, "X" + blanks(24), 0},
        {"no typing keeps", 1, "ATV0" + blanks(21), {}, "ATV0" + blanks(21), 0},
        {"full field beeps", 1, " ", {"a", "b"}, "A", 1},
        {"backslash accepted", 1, "XYZ", {"\\"}, "\\  ", 0},
        {"] ^ _ { refused", 1, "XYZ", {"]", "^", "_", "{", "~", "\x01"}, "XYZ", 0},
        {"all of 33..92", 1, blanks(4), {"!", "@", "[", "0"}, "!@[0", 0},
        {"number right-aligned", 2, blanks(3), {"9", "0"}, " 90", 0},
        {"number refuses letters", 2, "  7", {"a", "Z", "-", "+"}, "  7", 0},
        {"number dot and space", 2, blanks(5), {"1", ".", "5", " ", "2"}, "1.5 2", 0},
        {"number full", 2, blanks(3), {"1", "2", "3", "4"}, "123", 1},
        {"spaces past the width", 1, "AB", {" ", " ", " "}, "  ", 0},
        {"then a character beeps", 1, "AB", {" ", " ", " ", "x"}, "  ", 1},
        {"date 13 refused", 3, blanks(8), {"1", "3"}, "1 -  -  ", 2},
        {"date day 32 refused", 3, blanks(8), {"0", "2", "3", "2"}, "02-3 -  ", 2},
        {"date whole", 3, blanks(8), {"0", "2", "3", "0", "8", "9"}, "02-30-89", 0},
        {"date 7th and 8th hidden", 3, blanks(8), {"0", "2", "3", "0", "8", "9", "1", "2"}, "02-30-89", 0},
        {"date 9th beeps", 3, blanks(8), {"0", "2", "3", "0", "8", "9", "1", "2", "3"}, "02-30-89", 1},
        {"date refuses letters", 3, "03-15-90", {"a", "/", "-"}, "03-15-90", 0},
        {"slash date", 4, blanks(8), {"0", "6", "3", "0", "8", "9"}, "06/30/89", 0},
        {"slash date no digit check", 4, blanks(8), {"9", "9"}, "99/  /  ", 0},
        {"backspace", 1, blanks(4), {"a", "b", Backspace, "c"}, "AC  ", 0},
        {"backspace clears text", 1, "ATV0", {Backspace}, blanks(4), 0},
        {"backspace clears number", 2, " 90", {Backspace}, blanks(3), 0},
        {"backspace on date", 3, "03-15-90", {Backspace}, "  -  -  ", 0},
        {"backspace in a date", 3, blanks(8), {"1", "2", "3", Backspace, Backspace, "0"}, "10-  -  ", 0},
    };
    for (const TypingCase& c : cases) {
        // The menu is shared by all cases, so what the case before left in it must go before
        // oneField.
        MenuState fresh;
        menu = fresh;
        oneField(c.kind, c.value);
        for (const auto& k : c.keys) keys.press(k);
        keys.press(Esc);
        const unsigned before = screen.beeps();
        run();
        EXPECT_EQ(menu.items[1], c.stored) << c.name;
        EXPECT_EQ(screen.beeps() - before, c.beeps) << c.name;
        EXPECT_EQ(menu.endKey(), 27) << c.name;
    }
}

TEST_F(FieldEditorTest, TextShowsTypedCharactersWithArrow) {
    oneField(fieldkind::Text, blanks(25));
    keys.type("abc");
    keys.press(Esc);
    run();
    // The screen as it was when Esc was about to be read, with the field still current: three
    // letters, the arrow and 21 blanks fill the 25 columns.
    const TextScreen& seen = beforeLastKey();
    EXPECT_EQ(seen.rowText(10, 40, 64), "ABC\x11" + blanks(21));
    EXPECT_TRUE(coloured(seen, 10, 40, 25, 0, 7));
    // Once left, the stored value is shown, without the arrow.
    EXPECT_EQ(text(10, 40, 25), "ABC" + blanks(22));
}

TEST_F(FieldEditorTest, NumberShowsTypedLeftAlignedWhileTyping) {
    oneField(fieldkind::Number, blanks(3));
    keys.type("90");
    keys.press(Esc);
    run();
    // While typing, the number stands at the left with the arrow behind it; it moves to the right
    // edge when stored.
    EXPECT_EQ(beforeLastKey().rowText(10, 40, 42), "90\x11");
    EXPECT_EQ(menu.items[1], " 90");
    EXPECT_EQ(text(10, 40, 3), " 90");
}

TEST_F(FieldEditorTest, DateShowsTheFormattedDateWithoutArrow) {
    oneField(fieldkind::DateDash, blanks(8));
    keys.type("0230891");
    keys.press(Esc);
    run();
    const TextScreen& seen = beforeLastKey();
    // Eight columns of date and one beyond, which must be blank: no arrow follows, and the seventh
    // typed character does not show.
    EXPECT_EQ(seen.rowText(10, 40, 48), "02-30-89 ");
    EXPECT_TRUE(coloured(seen, 10, 40, 8, 0, 7));
}

TEST_F(FieldEditorTest, SlashDateShowsTypedTextWhileTyping) {
    oneField(fieldkind::DateSlash, blanks(8));
    keys.type("0630");
    keys.press(Esc);
    run();
    // Unlike the dash date, the slashes come in when the value is stored; until then the raw
    // characters and the arrow are seen.
    EXPECT_EQ(beforeLastKey().rowText(10, 40, 47), "0630\x11   ");
    EXPECT_EQ(menu.items[1], "06/30/  ");
}

// Keys on a choice field just after it became current; then ESC.
struct ChoiceCase {
    std::string description;
    std::string value;
    std::vector<std::string> keys;
    std::string stored;
    unsigned beeps;
};

// Right and Left stop at the ends of the list, while a typed letter searches round it. A second
// typed choice on the same field beeps once but is still taken. In the last case T names both Tone
// and Tab; Tab counts as current, so Right goes on to Pulse.
TEST_F(FieldEditorTest, ChoiceFieldKeys) {
    const std::vector<ChoiceCase> cases = {
        {Port, "2", {ext(key::Right)}, "3", 0},
        {Port, "4", {ext(key::Right)}, "4", 0},
        {Port, "1", {ext(key::Left)}, "1", 0},
        {Port, "3", {ext(key::Left)}, "2", 0},
        {Port, "2", {ext(key::F10)}, "3", 0},
        {Port, "2", {ext(key::F9)}, "1", 0},
        {Port, "1", {ext(key::Right), ext(key::Right), ext(key::Right), ext(key::Right)}, "4", 0},
        {Port, "2", {"4"}, "4", 0},
        {Port, "2", {"9"}, "2", 0},
        {Port, "2", {"2"}, "2", 0},
        {Port, "2", {"3", "4"}, "4", 1},
        {Port, "2", {ext(key::Home - 1)}, "2", 0},  // an extended key that means nothing here
        {Port, " ", {}, "1", 0},
        {Port, "7", {}, "1", 0},
        {Rings, "1", {"6"}, "6", 0},
        {Rings, "3", {ext(key::Right), ext(key::Right), ext(key::Right), ext(key::Right)}, "6", 0},
        {PhoneType, "T", {"p"}, "P", 0},
        {PhoneType, "P", {"t"}, "T", 0},
        {PhoneType, "P", {"p"}, "P", 0},
        {PhoneType, " ", {}, "T", 0},
        {PhoneType, "T", {ext(key::Right)}, "P", 0},
        // The search goes round the other choices from the one after the current.
        {"Pick: Aa Ab Ac B", "Ab", {"a"}, "Ac", 0},
        {"Pick: Aa Ab Ac B", "Ac", {"a"}, "Aa", 0},
        {"Pick: Aa Ab Ac B", "B ", {"a"}, "Aa", 0},
        // The current choice is the last one the value names.
        {"Pick: Tone Tab Pulse", "T", {ext(key::Right)}, "P", 0},
    };
    for (const ChoiceCase& c : cases) {
        MenuState fresh;
        menu = fresh;
        oneField(fieldkind::Choice, c.value, c.description);
        for (const auto& k : c.keys) keys.press(k);
        keys.press(Esc);
        const unsigned before = screen.beeps();
        run();
        const std::string label = c.description + "|" + c.value + "|" + std::to_string(c.keys.size());
        EXPECT_EQ(menu.items[1], c.stored) << label;
        EXPECT_EQ(screen.beeps() - before, c.beeps) << label;
    }
}

TEST_F(FieldEditorTest, ChoiceThenAnotherInTurn) {
    oneField(fieldkind::Choice, "2", Port);
    keys.type("3");
    keys.type("4");
    keys.press(Esc);
    run();
    // One screen for each key read: before 3, before 4 and before Esc.
    ASSERT_EQ(tapped.seen.size(), 3u);
    EXPECT_EQ(tapped.seen[1].rowText(10, 40, 40), "3");
    EXPECT_EQ(tapped.seen[2].rowText(10, 40, 40), "4");
    EXPECT_EQ(screen.beeps(), 1u);
}

TEST_F(FieldEditorTest, ChosenWordIsHighlightedInTheDescription) {
    oneField(fieldkind::Choice, "T", PhoneType);
    keys.type("p");
    keys.press(Esc);
    run();
    ASSERT_EQ(tapped.seen.size(), 2u);
    const TextScreen& first = tapped.seen[0];
    EXPECT_EQ(first.rowText(1, 1, 23), "\xAF Select: Tone Pulse  \xAE");
    EXPECT_TRUE(coloured(first, 1, 11, 1, 0, 7));  // the T of Tone
    EXPECT_TRUE(coloured(first, 1, 12, 3, 7, 0));
    EXPECT_TRUE(coloured(first, 1, 16, 1, 7, 0));
    EXPECT_TRUE(coloured(first, 10, 40, 1, 0, 7));
    const TextScreen& second = tapped.seen[1];
    EXPECT_EQ(second.rowText(1, 1, 23), "\xAF Select: Tone Pulse  \xAE");
    EXPECT_TRUE(coloured(second, 1, 11, 1, 7, 0));
    EXPECT_TRUE(coloured(second, 1, 16, 1, 0, 7));  // the P of Pulse
    EXPECT_EQ(second.rowText(10, 40, 40), "P");
    EXPECT_EQ(menu.items[1], "P");
}

// P also begins Pick and Port, so a search from the start of the text would highlight the wrong
// letter.
TEST_F(FieldEditorTest, HighlightIsSearchedFromTheChoiceList) {
    oneField(fieldkind::Choice, "P", "Pick Port: Q P ");
    keys.press(Esc);
    run();
    // "Pick Port: Q P " is printed from column 3; its P choice is character 14.
    EXPECT_TRUE(coloured(beforeLastKey(), 1, 3, 1, 7, 0));
    EXPECT_TRUE(coloured(beforeLastKey(), 1, 16, 1, 0, 7));
}

TEST_F(FieldEditorTest, ChoiceWiderThanOneCharacter) {
    oneField(fieldkind::Choice, "Pulse", PhoneType);
    keys.pressExtended(key::Left);
    keys.press(Esc);
    run();
    EXPECT_EQ(menu.items[1], "Tone ");
    // Just the four letters of Tone are highlighted; the stored blank that pads the field to five
    // is not.
    EXPECT_TRUE(coloured(beforeLastKey(), 1, 11, 4, 0, 7));
    EXPECT_TRUE(coloured(beforeLastKey(), 1, 15, 1, 7, 0));
}

// Down makes field 2 current, which fills it with its first choice; field 3 is never reached and
// keeps its blank.
TEST_F(FieldEditorTest, BlankChoiceBecomesFirstOnlyWhenCurrent) {
    form({{fieldkind::Text, "A"}, {fieldkind::Choice, " "}, {fieldkind::Choice, " "}});
    menu.help[2] = Port;
    menu.help[3] = PhoneType;
    keys.pressExtended(key::Down);
    keys.press(Esc);
    run();
    EXPECT_EQ(menu.items[2], "1");
    EXPECT_EQ(menu.items[3], " ");
}

TEST_F(FieldEditorTest, LeftRightOnAChoiceOfAFormChangeTheChoiceNotTheField) {
    form({{fieldkind::Choice, "1"}, {fieldkind::Choice, "1"}});
    menu.help[1] = Rings;
    menu.help[2] = Port;
    keys.pressExtended(key::Right);
    keys.pressExtended(key::Right);
    keys.press(Enter);  // next field
    keys.pressExtended(key::Right);
    keys.press(Esc);
    run();
    EXPECT_EQ(menu.items[1], "3");
    EXPECT_EQ(menu.items[2], "2");
    EXPECT_EQ(menu.current(), 2);
}

TEST_F(FieldEditorTest, TypedDigitOnAWideChoiceSelectsIt) {
    oneField(fieldkind::Choice, "1  ", Rings);
    keys.type("5");
    keys.press(Esc);
    run();
    // The digit is held back by the typed-key rules; the next choice step finds it.
    EXPECT_EQ(menu.items[1], "5  ");
    EXPECT_EQ(beforeLastKey().rowText(10, 40, 42), "5  ");
}

}  // namespace
}  // namespace zv::test

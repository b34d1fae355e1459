/*
 * Plays key strokes into the settings form and checks what it leaves behind: the screen, the
 * caller's values, the saved file and the menu state. The keys are queued before the form starts,
 * and each sequence ends with Esc, which makes the form save and return. Field positions and
 * labels come from a table kept in this test. Some checks pass the edited values on to
 * deriveSettings, to show that the form's text and the derived numbers agree.
 */
#include "settings/settings_form.hpp"

#include <gtest/gtest.h>

#include "fakes/settings_file.hpp"
#include "fakes/test_program.hpp"
#include "settings/config_file.hpp"
#include "settings/derived_settings.hpp"

namespace zv {
namespace {

using test::TestProgram;

const std::string Esc = "\x1b";
const std::string Down = key::extended(key::Down);
const std::string Up = key::extended(key::Up);

// The form as the user sees it, written out on its own so that a wrong row or label
// in the program's field table cannot also be the expectation.
struct ExpectedField {
    // Rows and columns count from 1, and a label ends right before its field: the 15 characters of
    // "COMM PORT [1]: " fill columns 25 to 39, and the field starts at 40.
    int row;
    int labelColumn;
    int fieldColumn;
    int width;
    const char* label;
};
// In the order of the setting numbers: ExpectedFields[n - 1] belongs to entry n, which the width
// test relies on.
const ExpectedField ExpectedFields[] = {
    {6, 25, 40, 1, "COMM PORT [1]: "},
    {8, 11, 40, 25, "MODEM INITIALIZATION [ATV0]: "},
    {10, 24, 40, 1, "RING COUNT [1]: "},
    {12, 11, 40, 3, "NOTIFICATION CALL WAIT [90]: "},
    {14, 24, 40, 1, "PHONE TYPE [T]: "},
    {16, 25, 40, 15, "PAGER PHONE #: "},
    {18, 10, 40, 25, "LOG FILE NAME [ZADOVAZI.LOG]: "},
    {20, 7, 40, 25, "DIALER FILE NAME [ZADOVAZI.DIR]: "},
};

struct SettingsFormTest : ::testing::Test {
    TestProgram p;
    MenuState menu;
    SettingsValues values{};

    // Queues all keys first, because settingsForm returns only when it is done. An exception from
    // a failed save passes through to the test.
    void run(const std::vector<std::string>& keys) {
        for (const auto& k : keys) p.keyboard.press(k);
        settingsForm(p.sys, menu, values, "VIVARIZ.CFG");
    }
    std::string saved() { return p.folder.read("VIVARIZ.CFG"); }
    static std::string file(const SettingsValues& v) { return test::configTextOf(v); }
};

TEST_F(SettingsFormTest, DrawsTheFieldTable) {
    values[Setting::InitString] = "ATV0";
    run({Esc});
    EXPECT_EQ(p.screen.rowText(4, 54, 77), "<<HARDWARE INFORMATION>>");
    for (const ExpectedField& f : ExpectedFields)
        EXPECT_EQ(p.screen.rowText(f.row, f.labelColumn, f.fieldColumn - 1), f.label) << "label of row " << f.row;
    // The field is 25 wide, columns 40 to 64: four characters of text and 21 blanks.
    EXPECT_EQ(p.screen.rowText(8, 40, 64), "ATV0" + std::string(21, ' '));
    EXPECT_EQ(p.screen.rowText(2, 1, 62), "Press the arrow keys to move the cursor. Press [ESC] when done");
    EXPECT_EQ(p.screen.rowText(1, 70, 77), "SETTINGS");
}

// Down makes the field in row 8 current and Esc leaves it so. That field stays in colour 7 while
// the others are in colour 10.
TEST_F(SettingsFormTest, LabelsInGreyFieldsInGreenAndTheLastCurrentFieldInGrey) {
    run({Down, Esc});
    // True if each cell from one column to the other, both included, has the two colours.
    auto colours = [&](int row, int from, int to, int fg, int bg) {
        for (int c = from; c <= to; ++c)
            if (p.screen.cell(row, c).fg != fg || p.screen.cell(row, c).bg != bg) return false;
        return true;
    };
    EXPECT_TRUE(colours(4, 54, 77, 7, 0));
    for (const ExpectedField& f : ExpectedFields) {
        EXPECT_TRUE(colours(f.row, f.labelColumn, f.fieldColumn - 1, 7, 0)) << "label of row " << f.row;
        const int fg = f.row == 8 ? 7 : 10;  // MODEM INITIALIZATION was current at the end
        EXPECT_TRUE(colours(f.row, f.fieldColumn, f.fieldColumn + f.width - 1, fg, 0)) << "field of row " << f.row;
    }
    EXPECT_TRUE(colours(2, 1, 62, 10, 0));
    // The menu remembers the current field by its number from 1, here the second.
    EXPECT_EQ(menu.result[3], 2);
}

// Leaving the form rewrites the fields that were never edited too: 30 characters become 25, and
// blanks at the end go. The empty port becomes "1" although no key chose it.
TEST_F(SettingsFormTest, EscAtOnceSavesFieldsCutToWidthAndAPortOfOne) {
    values[Setting::InitString] = std::string(30, 'A');
    values[Setting::RingCount] = "2";
    values[Setting::LogFileName] = "CALLS.LOG   ";
    // The blank at the end would show it if the form also trimmed entries that it has no field
    // for.
    for (int n = 9; n <= 20; ++n) values[n] = "line " + std::to_string(n) + " ";
    SettingsValues before = values;
    run({Esc});
    EXPECT_EQ(values[Setting::ComPort], "1");  // the form starts on the port choice
    EXPECT_EQ(values[Setting::InitString], std::string(25, 'A'));
    EXPECT_EQ(values[Setting::RingCount], "2");
    EXPECT_EQ(values[Setting::LogFileName], "CALLS.LOG");
    for (int n = 9; n <= 20; ++n) EXPECT_EQ(values[n], before[n]);
    EXPECT_EQ(saved(), file(values));
}

TEST_F(SettingsFormTest, EveryFieldCutsItsSettingToTheFieldWidth) {
    // Five characters more than each field holds; the choice fields begin with a choice.
    const char* longer[] = {"3abcde", "", "4abcde", "12345678", "Pabcde", "", "", ""};
    for (int n = 1; n <= 8; ++n) {
        const ExpectedField& f = ExpectedFields[n - 1];
        // An empty string in the list asks for a text built from the width: entry 2 gets 30 times
        // 'C', of which 25 may remain.
        values[n] = *longer[n - 1] ? longer[n - 1]
                                   : std::string(static_cast<std::size_t>(f.width) + 5, static_cast<char>('A' + n));
    }
    run({Esc});
    for (int n = 1; n <= 8; ++n) {
        const ExpectedField& f = ExpectedFields[n - 1];
        // Reads one column beyond the field, which has to be blank; a text drawn too long would
        // show there.
        const std::string shown = p.screen.rowText(f.row, f.fieldColumn, f.fieldColumn + f.width);
        EXPECT_EQ(values[n].size(), static_cast<std::size_t>(f.width)) << f.label;
        EXPECT_EQ(shown, values[n] + " ") << f.label << ": the field is drawn at its width";
    }
}

// The typed characters show where the cursor stood: "X" ends up in the last field and "3" in the
// first.
TEST_F(SettingsFormTest, UpAndDownWrapPastTheHeading) {
    // Up from COMM PORT lands on DIALER FILE NAME; Down from there on COMM PORT.
    run({Up, "X", Down, "3", Esc});
    EXPECT_EQ(values[Setting::DialerFileName], "X");
    EXPECT_EQ(values[Setting::ComPort], "3");
    EXPECT_EQ(menu.result[3], 1);
}

TEST_F(SettingsFormTest, EndingKeysOtherThanEscKeepTheSameField) {
    for (int scan : {key::Home, key::End, key::PgUp, key::PgDn, key::Ins, key::Del, key::F1, key::F8}) {
        // Cleared for each key, so that the "ATZ" of the round before cannot pass for this one's.
        values = SettingsValues{};
        menu = MenuState{};
        // The key comes in the middle of the second field. Had it moved the cursor, the letters
        // after it would land in another entry and the remembered field would not be 2.
        run({Down, key::extended(scan), "A", "T", "Z", Esc});
        EXPECT_EQ(values[Setting::InitString], "ATZ") << "scan " << scan;
        EXPECT_EQ(menu.result[3], 2) << "scan " << scan;
    }
}

// Enter goes on to the next field. Letters are typed small and stored as capitals, and "90" is set
// to the right in its three columns, which gives " 90".
TEST_F(SettingsFormTest, EveryFieldTypedIsSavedAsTwentyLines) {
    // Port 2, init ATV0, rings 3, wait 90, Pulse, pager, log and dialer files.
    run({"2", "\r", "a", "t", "v", "0", "\r", "3", "\r", "9", "0", "\r", "p", "\r", "5", "5", "5", "1", "2", "3",
         "4", "\r", "c", "a", "l", "l", "s",  ".", "l",  "o", "g", "\r", "m", "y",  ".", "d", "i", "r", Esc});
    const SettingsValues expected = test::settingsWith({{Setting::ComPort, "2"},
                                                        {Setting::InitString, "ATV0"},
                                                        {Setting::RingCount, "3"},
                                                        {Setting::CallWait, " 90"},
                                                        {Setting::PhoneType, "P"},
                                                        {Setting::PagerNumber, "5551234"},
                                                        {Setting::LogFileName, "CALLS.LOG"},
                                                        {Setting::DialerFileName, "MY.DIR"}});
    EXPECT_EQ(values, expected);
    EXPECT_EQ(saved(), file(expected));
    // "P" is not "T", hence ATDP, and the blank before 90 does not change the number.
    EXPECT_EQ(deriveSettings(values).dialCommand, "ATDP5551234");
    EXPECT_EQ(deriveSettings(values).callWait, 90);
}

TEST_F(SettingsFormTest, AFailedSaveKeepsTheEditedValues) {
    // A directory under the file's name makes the save fail, whatever user runs the test.
    std::filesystem::create_directory("VIVARIZ.CFG");
    EXPECT_THROW(run({Down, "A", "T", Esc}), BackToMainMenu);
    EXPECT_EQ(p.trap.codes, std::vector<int>{75});
    // The edits reach the caller's values before the save is tried, so the exception does not lose
    // them.
    EXPECT_EQ(values[Setting::InitString], "AT");
}

}  // namespace
}  // namespace zv

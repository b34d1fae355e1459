#include "settings/settings_form.hpp"

#include <gtest/gtest.h>

#include "fakes/test_program.hpp"
#include "settings/config_file.hpp"
#include "settings/derived_settings.hpp"
#include "settings/field_table.hpp"

namespace zv {
namespace {

using test::TestProgram;

const std::string Esc = "\x1b";
const std::string Down = key::extended(key::Down);
const std::string Up = key::extended(key::Up);

struct SettingsFormTest : ::testing::Test {
    TestProgram p;
    MenuState menu;
    SettingsValues values{};

    void run(const std::vector<std::string>& keys) {
        for (const auto& k : keys) p.keyboard.press(k);
        settingsForm(p.sys, menu, values, "VIVARIZ.CFG");
    }
    std::string saved() { return p.folder.read("VIVARIZ.CFG"); }
    static std::string file(const SettingsValues& v) {
        std::string s;
        for (int n = 1; n <= 20; ++n) s += v[n] + "\r\n";
        return s;
    }
};

TEST_F(SettingsFormTest, DrawsTheFieldTable) {
    values[2] = "ATV0";
    run({Esc});
    EXPECT_EQ(p.screen.rowText(4, 54, 77), "<<HARDWARE INFORMATION>>");
    for (std::size_t r = 1; r < FieldTable.size(); ++r) {
        const FieldDef& f = FieldTable[r];
        const int start = f.column - static_cast<int>(f.prompt.size());
        EXPECT_EQ(p.screen.rowText(f.row, start, f.column - 1), f.prompt) << "label of row " << f.row;
    }
    EXPECT_EQ(p.screen.rowText(8, 40, 64), "ATV0" + std::string(21, ' '));
    EXPECT_EQ(p.screen.rowText(2, 1, 62), "Press the arrow keys to move the cursor. Press [ESC] when done");
    EXPECT_EQ(p.screen.rowText(1, 70, 77), "SETTINGS");
}

TEST_F(SettingsFormTest, LabelsInGreyFieldsInGreenAndTheLastCurrentFieldInGrey) {
    run({Down, Esc});
    auto colours = [&](int row, int from, int to, int fg, int bg) {
        for (int c = from; c <= to; ++c)
            if (p.screen.cell(row, c).fg != fg || p.screen.cell(row, c).bg != bg) return false;
        return true;
    };
    EXPECT_TRUE(colours(4, 54, 77, 7, 0));
    for (std::size_t r = 1; r < FieldTable.size(); ++r) {
        const FieldDef& f = FieldTable[r];
        const int start = f.column - static_cast<int>(f.prompt.size());
        EXPECT_TRUE(colours(f.row, start, f.column - 1, 7, 0)) << "label of row " << f.row;
        const int fg = f.row == 8 ? 7 : 10;  // MODEM INITIALIZATION was current at the end
        EXPECT_TRUE(colours(f.row, f.column, f.column + f.width - 1, fg, 0)) << "field of row " << f.row;
    }
    EXPECT_TRUE(colours(2, 1, 62, 10, 0));
    EXPECT_EQ(menu.result[3], 2);
}

TEST_F(SettingsFormTest, EscAtOnceSavesFieldsCutToWidthAndAPortOfOne) {
    values[2] = std::string(30, 'A');
    values[3] = "2";
    values[7] = "CALLS.LOG   ";
    for (int n = 9; n <= 20; ++n) values[n] = "line " + std::to_string(n) + " ";
    SettingsValues before = values;
    run({Esc});
    EXPECT_EQ(values[1], "1");  // the form starts on the port choice
    EXPECT_EQ(values[2], std::string(25, 'A'));
    EXPECT_EQ(values[3], "2");
    EXPECT_EQ(values[7], "CALLS.LOG");
    for (int n = 9; n <= 20; ++n) EXPECT_EQ(values[n], before[n]);
    EXPECT_EQ(saved(), file(values));
}

TEST_F(SettingsFormTest, UpAndDownWrapPastTheHeading) {
    // Up from COMM PORT lands on DIALER FILE NAME; Down from there on COMM PORT.
    run({Up, "X", Down, "3", Esc});
    EXPECT_EQ(values[8], "X");
    EXPECT_EQ(values[1], "3");
    EXPECT_EQ(menu.result[3], 1);
}

TEST_F(SettingsFormTest, EndingKeysOtherThanEscKeepTheSameField) {
    for (int scan : {key::Home, key::End, key::PgUp, key::PgDn, key::Ins, key::Del, key::F1, key::F8}) {
        values = SettingsValues{};
        menu = MenuState{};
        run({Down, key::extended(scan), "A", "T", "Z", Esc});
        EXPECT_EQ(values[2], "ATZ") << "scan " << scan;
        EXPECT_EQ(menu.result[3], 2) << "scan " << scan;
    }
}

TEST_F(SettingsFormTest, EveryFieldTypedIsSavedAsTwentyLines) {
    // Port 2, init ATV0, rings 3, wait 90, Pulse, pager, log and dialer files.
    run({"2", "\r", "a", "t", "v", "0", "\r", "3", "\r", "9", "0", "\r", "p", "\r", "5", "5", "5", "1", "2", "3", "4",
         "\r", "c", "a", "l", "l", "s", ".", "l", "o", "g", "\r", "m", "y", ".", "d", "i", "r", Esc});
    SettingsValues expected{};
    expected[1] = "2";
    expected[2] = "ATV0";
    expected[3] = "3";
    expected[4] = " 90";
    expected[5] = "P";
    expected[6] = "5551234";
    expected[7] = "CALLS.LOG";
    expected[8] = "MY.DIR";
    EXPECT_EQ(values, expected);
    EXPECT_EQ(saved(), file(expected));
    EXPECT_EQ(deriveSettings(values).dialCommand, "ATDP5551234");
    EXPECT_EQ(deriveSettings(values).callWait, 90);
}

TEST_F(SettingsFormTest, AFailedSaveKeepsTheEditedValues) {
    std::filesystem::create_directory("VIVARIZ.CFG");
    EXPECT_THROW(run({Down, "A", "T", Esc}), BackToMainMenu);
    EXPECT_EQ(p.trap.codes, std::vector<int>{75});
    EXPECT_EQ(values[2], "AT");
}

}  // namespace
}  // namespace zv

#include "dialer/dialer.hpp"

#include <gtest/gtest.h>

#include "fakes/test_program.hpp"

namespace zv {
namespace {

using test::TestProgram;

const std::string Esc = "\x1b";
const std::string Enter = "\r";

std::string entryLine(const std::string& name, const std::string& number) {
    std::string s = name;
    s.resize(30, ' ');
    return s + number;
}

struct DialerMenuTest : ::testing::Test {
    TestProgram p;
    MenuState menu;
    SettingsValues values{};
    DerivedSettings derived;

    void SetUp() override { values[8] = "FRIENDS.DIR"; }
    void run(const std::vector<std::string>& keys) {
        for (const auto& k : keys) p.keyboard.press(k);
        dialer(p.sys, menu, values, derived);
    }
    void typeText(std::vector<std::string>& keys, const std::string& text) {
        for (char c : text) keys.push_back(std::string(1, c));
    }
};

TEST_F(DialerMenuTest, AnEmptyDialerFileNameShowsTheNotice) {
    values[8] = "   ";
    run({"x"});
    EXPECT_EQ(p.screen.rowText(1, 1, 61), "Select SETTINGS on the main menu and enter a DIALER FILE NAME");
    EXPECT_EQ(p.screen.rowText(3, 1, 38), "Press any key to return to the menu...");
}

TEST_F(DialerMenuTest, InsAddsAnEntryThatIsSavedAndListed) {
    std::vector<std::string> keys{key::extended(key::Ins)};
    typeText(keys, "mom");
    keys.push_back(Enter);
    typeText(keys, "555-1234");
    keys.push_back(Esc);
    keys.push_back(Esc);
    run(keys);
    EXPECT_EQ(p.folder.read("FRIENDS.DIR"), entryLine("MOM", "5551234") + "\r\n") << "only dial characters are kept";
    EXPECT_EQ(p.screen.rowText(5, 1, 39), entryLine("MOM", " 5551234 ").substr(0, 39));
    EXPECT_EQ(p.screen.rowText(2, 1, 52), "ENTER DIAL  INS ADD  F2 EDIT  DEL REMOVE  ESC RETURN");
    EXPECT_EQ(p.screen.rowText(1, 70, 75), "DIALER");
}

TEST_F(DialerMenuTest, AnAddWithABlankNameSavesNothing) {
    run({key::extended(key::Ins), Esc, Esc});
    EXPECT_FALSE(std::filesystem::exists("FRIENDS.DIR"));
}

TEST_F(DialerMenuTest, F2EditsAndDelRemovesAfterYes) {
    p.folder.write("FRIENDS.DIR", entryLine("MOM", "5551234") + "\r\n" + entryLine("BOB", "5559876") + "\r\n");
    std::vector<std::string> keys{key::extended(key::Down), key::extended(key::F2)};
    typeText(keys, "robert");
    keys.push_back(Esc);
    // Del on ROBERT: ESC and NO keep it.
    keys.insert(keys.end(), {key::extended(key::Del), Esc, key::extended(key::Del), Enter, Esc});
    run(keys);
    EXPECT_EQ(p.folder.read("FRIENDS.DIR"), entryLine("MOM", "5551234") + "\r\n" + entryLine("ROBERT", "5559876") + "\r\n");

    // YES removes it.
    run({key::extended(key::Down), key::extended(key::Del), key::extended(key::Right), Enter, Esc});
    EXPECT_EQ(p.folder.read("FRIENDS.DIR"), entryLine("MOM", "5551234") + "\r\n");
}

TEST_F(DialerMenuTest, PgDnAndPgUpShowTwentyEntriesAPage) {
    std::string file;
    for (int i = 1; i <= 25; ++i) file += entryLine("NAME" + std::to_string(i), std::to_string(5550000 + i)) + "\r\n";
    p.folder.write("FRIENDS.DIR", file);
    p.keyboard.setIdleLimit(5);
    p.keyboard.press(key::extended(key::PgDn));
    EXPECT_THROW(dialer(p.sys, menu, values, derived), test::ScriptExhausted);
    EXPECT_EQ(p.screen.rowText(5, 1, 6), "NAME21");
    EXPECT_EQ(p.screen.rowText(9, 1, 6), "NAME25");
    EXPECT_EQ(p.screen.rowText(10, 1, 6), "      ");

    p.keyboard.press(key::extended(key::PgDn));  // no page after the last
    p.keyboard.press(key::extended(key::PgUp));
    EXPECT_THROW(dialer(p.sys, menu, values, derived), test::ScriptExhausted);
    EXPECT_EQ(p.screen.rowText(5, 1, 6), "NAME1 ");
    EXPECT_EQ(p.screen.rowText(24, 1, 6), "NAME20");
}

TEST_F(DialerMenuTest, LeavingClosesTheModemChannel) {
    p.serial.openChannel("COM1:");
    run({Esc});
    EXPECT_FALSE(p.serial.channelOpen());
}

}  // namespace
}  // namespace zv

/*
 * Drives callLog with scripted keys and checks the screens it drew, the log left on disk and the
 * menu state handed back. A test queues its keys and writes its files first, then calls run(),
 * which returns or throws once the script is used up. ScreenAtKeys stands between the program and
 * the fake keyboard, so shot(i) is the screen as key i, counted from 0, was taken. What was drawn
 * after the last key is found in t.screen instead.
 */
#include "log/call_log.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/test_program.hpp"
#include "log/log_list.hpp"
#include "log/purge_prompt.hpp"
#include "log_text.hpp"

namespace zv::test {
namespace {

// The scripted keyboard, keeping a copy of the screen as it was when each key was taken.
struct ScreenAtKeys : Keyboard {
    FakeKeyboard& keys;
    const TextScreen& screen;
    std::vector<TextScreen> shots;
    ScreenAtKeys(FakeKeyboard& k, const TextScreen& s) : keys(k), screen(s) {}
    // An empty poll means no key was ready. Skipping it keeps the shots in step with the keys, one
    // each, however often the program polls while it waits.
    std::string poll() override {
        std::string k = keys.poll();
        if (!k.empty()) shots.push_back(screen);
        return k;
    }
};

const std::string Blank80(80, ' ');
// Pads or cuts to exactly 80 columns, so that comparing a whole row also catches leftovers to the
// right of the text.
std::string padded(const std::string& text) { return (text + Blank80).substr(0, 80); }
// Black on light grey, the reverse of the normal 7 on 0, marks the highlighted item or field.
bool lit(const TextScreen& s, int row, int col) { return s.cell(row, col).fg == 0 && s.cell(row, col).bg == 7; }

const std::string L89 = logEntry("OLD YEAR", "12-31-89");
const std::string L90 = logEntry("ON THE DAY", "03-15-90");
const std::string L00 = logEntry("YEAR 00", "01-01-00");
const std::string L91 = logEntry("NEXT YEAR", "01-01-91");
// Against a cutoff of 03-15-90 (key 9003-15) only L90 and L91 stay: L89 gives 8912-31, L00 gives
// 0001-01 and SHORT gives an empty key, all of which sort lower.
const std::string Example = dosText({L89, L90, "SHORT", L00, L91});

struct CallLogMenu : ::testing::Test {
    TestProgram t;
    ScreenAtKeys keys{t.keyboard, t.screen};
    // The same services as t.sys except for the keyboard, which is the recording one. It holds a
    // reference to keys, so keys has to be declared before it.
    Services sys{t.screen, keys, t.clock, t.files, t.serial, t.trap};
    MenuState menu;

    CallLogMenu() {
        // A menu that waits for a key beyond the script then ends in an exception rather than
        // hanging the test.
        t.keyboard.setIdleLimit(50);
        // What the main menu left when LOG was chosen.
        menu.result[1] = 3;
        menu.title = "  MAIN  ";
    }
    void run(const std::string& log = "CALLS.LOG") { callLog(sys, menu, log); }
    // at() throws when fewer keys were taken than the test expects, instead of reading past the
    // end.
    const TextScreen& shot(std::size_t i) { return keys.shots.at(i); }
};

TEST_F(CallLogMenu, ShowsTheLogMenuWithListHighlighted) {
    t.keyboard.press("\x1B");
    run();
    const TextScreen& s = shot(0);
    EXPECT_EQ(s.rowText(1, 70, 76), "  LOG  ");
    EXPECT_EQ(s.rowText(2, 1, 11), "LIST  PURGE");
    EXPECT_TRUE(lit(s, 2, 1));
    EXPECT_FALSE(lit(s, 2, 7));
    EXPECT_EQ(s.rowText(1, 1, 28), "\xAF LIST DATA FILE TO SCREEN \xAE");
    EXPECT_EQ(menu.result[1], 1);  // the main menu reopens on item 1
    EXPECT_TRUE(t.keyboard.empty());
}

TEST_F(CallLogMenu, EscAfterMovingToPurgeLeavesTwoInTheMainMenuSlot) {
    t.keyboard.pressExtended(key::Right);
    t.keyboard.press("\x1B");
    run();
    EXPECT_EQ(shot(1).rowText(1, 1, 31), "\xAF PURGE ENTRIES FROM LOG FILE \xAE");
    EXPECT_EQ(menu.result[1], 2);
    EXPECT_EQ(menu.slot, 1);
}

TEST_F(CallLogMenu, OtherEndingKeysShowTheMenuAgain) {
    // None of these keys chooses an item or leaves the menu, so it is drawn anew after each: three
    // shots, and a fourth for Esc.
    for (int k : {key::Home, key::F1, key::Del}) t.keyboard.pressExtended(k);
    t.keyboard.press("\x1B");
    run();
    EXPECT_EQ(keys.shots.size(), 4u);
    EXPECT_TRUE(t.keyboard.empty());
    EXPECT_TRUE(lit(shot(3), 2, 1));
}

TEST_F(CallLogMenu, ListShowsTheFirstTenLinesThenTheLogMenuAgainOnList) {
    std::string text;
    for (int i = 1; i <= 12; ++i) text += logEntry("CALLER " + std::to_string(i), "03-15-90") + "\r\n";
    t.folder.write("CALLS.LOG", text);
    t.keyboard.pressExtended(key::Right);  // PURGE highlighted...
    t.keyboard.type("l");                  // ...then LIST chosen by its letter
    t.keyboard.type("x");                  // any key ends the list
    t.keyboard.press("\x1B");
    run();
    ASSERT_EQ(keys.shots.size(), 4u);
    // Shots 0 and 1 are the menu at Right and at "l". Shot 2 is the list as "x" was taken, and
    // shot 3 the menu at Esc.
    const TextScreen& list = shot(2);
    EXPECT_EQ(list.rowText(1), padded(LogHeading));
    // Row 2 holds caller 1 and row 11 caller 10. Callers 11 and 12 are in the file but must not
    // reach the screen, hence the blank row 12.
    for (int row = 2; row <= 11; ++row)
        EXPECT_EQ(list.rowText(row), padded(logEntry("CALLER " + std::to_string(row - 1), "03-15-90"))) << row;
    EXPECT_EQ(list.rowText(12), Blank80);
    EXPECT_EQ(list.rowText(13), padded(LogReturnPrompt));
    const TextScreen& again = shot(3);
    EXPECT_EQ(again.rowText(2, 1, 11), "LIST  PURGE");
    EXPECT_TRUE(lit(again, 2, 1));
    EXPECT_EQ(again.rowText(4), Blank80);  // the list was cleared away
    EXPECT_EQ(menu.result[1], 1);
}

TEST_F(CallLogMenu, ListOfAMissingLogAndNoGoesBackToTheMainMenu) {
    t.keyboard.type("L");
    t.trap.answer(false);
    // The trap's NO leaves callLog by an exception, past the LOG menu, so no Esc is scripted.
    EXPECT_THROW(run(), BackToMainMenu);
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::FileNotFound});
}

TEST_F(CallLogMenu, PurgeAsksForTheDateAtTheLogMenusFirstItem) {
    t.folder.write("CALLS.LOG", Example);
    // P, six digits and Enter make eight keys, so the last shot is number 7. The dashes are not
    // typed; the field supplies them.
    t.keyboard.type("P031590\r");
    run();
    ASSERT_EQ(keys.shots.size(), 8u);
    const TextScreen& prompt = shot(7);  // as Enter was pressed
    EXPECT_EQ(prompt.rowText(1, 1, 49), "\xAF REMOVE ALL LOG FILE ENTRIES BEFORE WHAT DATE? \xAE");
    EXPECT_EQ(prompt.rowText(1, 70, 76), "  LOG  ");
    EXPECT_EQ(prompt.rowText(2, 1, 8), "03-15-90");
    EXPECT_TRUE(lit(prompt, 2, 1));

    EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L90, L91}));
    EXPECT_FALSE(std::filesystem::exists("TEMP.LOG"));
    // Read from t.screen because the message is drawn after Enter, the last key, and so is in no
    // shot.
    EXPECT_EQ(t.screen.rowText(5, 1, 33), PurgeWaitMessage);
    EXPECT_EQ(t.screen.cell(5, 1).fg, 30);
    EXPECT_EQ(t.screen.cell(5, 1).bg, 0);
    EXPECT_EQ(t.screen.foreground(), 7);
    EXPECT_EQ(t.screen.background(), 0);
    EXPECT_EQ(t.screen.rowText(3), std::string(80, '\xCD'));  // the menu is not cleared
    // Back to the main menu, whose highlight starts on item 2, where the LOG menu was.
    EXPECT_EQ(menu.result[1], 2);
    EXPECT_TRUE(t.keyboard.empty());
}

TEST_F(CallLogMenu, PurgeDateWithoutYearRemovesOnlyUndatedLines) {
    t.folder.write("CALLS.LOG", Example);
    // The missing year leaves blanks at the front of the cutoff key. A blank sorts below a digit,
    // so each dated line is kept, and only SHORT, with its empty key, goes.
    t.keyboard.type("P0315\r");
    run();
    EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L89, L90, L00, L91}));
}

TEST_F(CallLogMenu, EscAtThePurgePromptChangesNothingAndReturns) {
    t.folder.write("CALLS.LOG", Example);
    t.keyboard.type("P0315\x1B");
    run();  // a LOG menu shown again would wait for a key and run out of script
    EXPECT_EQ(t.folder.read("CALLS.LOG"), Example);
    EXPECT_FALSE(std::filesystem::exists("TEMP.LOG"));
    EXPECT_EQ(t.screen.rowText(5), Blank80);
    EXPECT_EQ(menu.result[1], 2);
    EXPECT_TRUE(t.keyboard.empty());
}

TEST_F(CallLogMenu, EnterOnABlankFieldAsksAgain) {
    t.folder.write("CALLS.LOG", Example);
    t.keyboard.type("P\r\r031590\r");
    run();
    // P, two Enters, six digits and a last Enter. Shot 2 shows the prompt after the first blank
    // Enter and shot 3 the one after the second.
    ASSERT_EQ(keys.shots.size(), 10u);
    // Each new prompt starts on a blank field, with its description.
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(shot(i).rowText(2, 1, 8), std::string(8, ' ')) << i;
        EXPECT_EQ(shot(i).rowText(1, 1, 49), "\xAF REMOVE ALL LOG FILE ENTRIES BEFORE WHAT DATE? \xAE") << i;
    }
    EXPECT_EQ(shot(3).rowText(5), Blank80);  // nothing purged yet
    EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({L90, L91}));
}

TEST_F(CallLogMenu, PurgeOfAMissingLogWritesNothing) {
    t.keyboard.type("P031590\r");
    t.trap.answer(false);
    EXPECT_THROW(run(), BackToMainMenu);
    EXPECT_EQ(t.trap.codes, std::vector<int>{err::FileNotFound});
    EXPECT_FALSE(std::filesystem::exists("TEMP.LOG"));
}

TEST_F(CallLogMenu, PurgeOfALogInAnotherDirectory) {
    std::filesystem::create_directory("logs");
    t.folder.write("logs/calls.log", Example);
    t.keyboard.type("P031590\r");
    run("logs/calls.log");
    EXPECT_EQ(t.folder.read("logs/calls.log"), dosText({L90, L91}));
    // The temporary file is made beside the log, so both folders are checked for one left behind.
    EXPECT_FALSE(std::filesystem::exists("logs/TEMP.LOG"));
    EXPECT_FALSE(std::filesystem::exists("TEMP.LOG"));
}

}  // namespace
}  // namespace zv::test

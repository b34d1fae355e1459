#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.hpp"

namespace zv::test {
namespace {

using MenuBoxTest = MenuFixture;

// Gives an extended key as a string, so that it can stand in one list with plain keys such as
// Enter.
std::string ext(int scan) { return key::extended(scan); }

TEST_F(MenuBoxTest, DrawsTheFrameOverTopRowsOnly) {
    // With every cell of rows 1 to 24 set to x, a cell that the call leaves alone can be told from
    // one it blanks.
    for (int r = 1; r <= 24; ++r) {
        screen.locate(r, 1);
        screen.print(std::string(80, 'x'));
    }
    oneField(fieldkind::Text, "ATV0");
    menu.help[0] = "Press [ESC] when done";
    keys.press(Esc);
    run();

    // The framed description takes 11 columns and 55 blanks fill up to column 66, so a short
    // description leaves nothing of a longer one behind.
    EXPECT_EQ(text(1, 1, 66), "\xAF Type it \xAE" + std::string(55, ' '));
    EXPECT_TRUE(coloured(1, 1, 66, 7, 0));
    // The title covers just its own 8 columns, 70 to 77; the x on both sides must survive.
    EXPECT_EQ(text(1, 67, 3), "xxx");
    EXPECT_EQ(text(1, 70, 8), "SETTINGS");
    EXPECT_TRUE(coloured(1, 70, 8, 0, 7));  // background 15 shows as 7
    EXPECT_EQ(text(1, 78, 3), "xxx");
    EXPECT_EQ(text(2, 1, 66), "Press [ESC] when done" + std::string(45, ' '));
    EXPECT_TRUE(coloured(2, 1, 21, 10, 0));
    EXPECT_EQ(text(2, 67, 14), std::string(14, 'x'));
    EXPECT_EQ(text(3, 1, 80), std::string(80, '\xCD'));
    EXPECT_TRUE(coloured(3, 1, 80, 7, 0));
    // Below the rule only the field's own cells change: 39 untouched, 4 of the field and 37
    // untouched make up the 80 columns.
    EXPECT_EQ(text(9, 1, 80), std::string(80, 'x'));
    EXPECT_EQ(text(10, 1, 39), std::string(39, 'x'));
    EXPECT_EQ(text(10, 40, 4), "ATV0");
    EXPECT_EQ(text(10, 44, 37), std::string(37, 'x'));
}

TEST_F(MenuBoxTest, DateAtRow25IsRewrittenWhileWaiting) {
    // Half a second before midnight on the last day of the year, so day, month and year all change
    // during the wait.
    FakeClock lateClock(86399.5, 1989, 12, 31);
    FakeKeyboard lateKeys(lateClock);
    mainMenu();
    lateKeys.at(2.0, Esc);  // pressed two seconds later, in the new year
    // Called directly because run would pass the fixture's own keyboard and clock.
    menuBox(menu, screen, lateKeys, lateClock);
    EXPECT_EQ(text(25, 70, 8), "01-01-90");
    EXPECT_TRUE(coloured(25, 70, 8, 7, 0));
    // One wait up to just past midnight, one up to the key: no wake-up every 10 ms.
    EXPECT_EQ(lateKeys.waits(), 2);
}

TEST_F(MenuBoxTest, WaitsForTheNextKeyAtMostAMinuteAndShowsTheDateFirst) {
    mainMenu();
    keys.at(600.0, Esc);  // ten minutes of rest
    run();
    // The tap copies the screen only when a key is returned, so waits that time out add nothing
    // and the single entry belongs to Esc.
    ASSERT_EQ(tapped.seen.size(), 1u);
    EXPECT_EQ(tapped.seen[0].rowText(25, 70, 77), "01-15-90") << "the date is up before the first wait";
    // 600 seconds in waits of 60 make 10, the key arriving as the tenth one ends.
    EXPECT_EQ(keys.waits(), 10) << "a wait lasts until the date can change, a minute at most";
    EXPECT_DOUBLE_EQ(keys.lastLimit(), 60.0);
    EXPECT_EQ(keys.polls(), keys.waits()) << "no polling between the waits";
}

TEST_F(MenuBoxTest, DateShownBeforeTheFirstKey) {
    mainMenu();
    keys.press(Esc);
    run();
    EXPECT_EQ(text(25, 70, 8), "01-15-90");
}

TEST_F(MenuBoxTest, BarPlacesItemsTwoBlanksApartOnRow2) {
    mainMenu();
    keys.press(Esc);
    run();
    // Each column is the previous one plus that item's length plus 2: 1 + 8 + 2 = 11, 11 + 6 + 2 =
    // 19, 19 + 3 + 2 = 24, 24 + 8 + 2 = 34. Entry 0 is a filler.
    const int cols[] = {0, 1, 11, 19, 24, 34};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(menu.itemRow[i], 2) << i;
        EXPECT_EQ(menu.itemCol[i], cols[i]) << i;
        EXPECT_EQ(text(2, cols[i], static_cast<int>(menu.items[i].size())), menu.items[i]) << i;
    }
}

TEST_F(MenuBoxTest, BarTreatsEveryItemAsAMenuItem) {
    mainMenu();
    menu.kind[2] = fieldkind::Text;  // left over from an earlier form
    keys.type("d");
    run();
    // A text field would have taken the d as input and waited for more; here it picks DIALER and
    // ends the call.
    EXPECT_EQ(menu.endKey(), 13);
    EXPECT_EQ(menu.result[1], 2);
    EXPECT_EQ(menu.items[2], "DIALER");
}

TEST_F(MenuBoxTest, StartsOnTheItemInTheSlot) {
    struct Case {
        int slotValue, expected;
    };
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{5, 5}}) {
        MenuState fresh;
        menu = fresh;
        mainMenu(c.slotValue);
        keys.press(Esc);
        run();
        EXPECT_EQ(menu.result[1], c.expected) << c.slotValue;
        EXPECT_EQ(menu.endKey(), 27);
        const auto& seen = beforeLastKey();
        EXPECT_TRUE(coloured(seen, 2, menu.itemCol[c.expected], 3, 0, 7)) << c.slotValue;
    }
}

TEST_F(MenuBoxTest, BarMovesWithLeftRightAndWraps) {
    struct Case {
        int start;
        std::vector<std::string> keys;
        int expected;
    };
    const std::vector<Case> cases = {
        {1, {ext(key::Right)}, 2},
        {5, {ext(key::Right)}, 1},
        {1, {ext(key::Left)}, 5},
        {3, {ext(key::Left), ext(key::Left)}, 1},
        {1, {ext(key::F10), ext(key::F10)}, 3},
        {2, {ext(key::F9)}, 1},
        {2, {ext(key::Up), ext(key::Down)}, 2},  // Up and Down mean nothing on a bar
        {2, {Backspace, "z", " "}, 2},           // nor a key that begins no item
    };
    for (const Case& c : cases) {
        MenuState fresh;
        menu = fresh;
        mainMenu(c.start);
        for (const auto& k : c.keys) keys.press(k);
        keys.press(Esc);
        run();
        EXPECT_EQ(menu.result[1], c.expected) << c.start << " " << c.keys.size();
        EXPECT_EQ(menu.endKey(), 27);
    }
}

TEST_F(MenuBoxTest, HighlightFollowsTheCurrentItemWithItsDescription) {
    mainMenu();
    keys.pressExtended(key::Right);
    keys.press(Esc);
    run();
    const TextScreen& seen = beforeLastKey();
    EXPECT_TRUE(coloured(seen, 2, 1, 8, 10, 0));  // ACTIVATE no longer highlighted
    EXPECT_TRUE(coloured(seen, 2, 11, 6, 0, 7));  // DIALER is
    EXPECT_EQ(seen.rowText(1, 1, 66), "\xAF About DIALER \xAE" + std::string(50, ' '));
}

TEST_F(MenuBoxTest, EndDrawsCurrentItemInGreyAndTheOthersGreen) {
    mainMenu();
    keys.pressExtended(key::Right);
    keys.press(Esc);
    run();
    EXPECT_TRUE(coloured(2, 1, 8, 10, 0));
    EXPECT_TRUE(coloured(2, 11, 6, 7, 0));
    EXPECT_TRUE(coloured(2, 19, 3, 10, 0));
    EXPECT_TRUE(coloured(2, 24, 8, 10, 0));
    EXPECT_TRUE(coloured(2, 34, 4, 10, 0));
    // The drawing colours are back at 7 on 0, so what the caller prints next does not come out in
    // green.
    EXPECT_EQ(screen.foreground(), 7);
    EXPECT_EQ(screen.background(), 0);
}

TEST_F(MenuBoxTest, FirstLetterChoosesLikeEnter) {
    mainMenu();
    keys.type("l");
    run();
    EXPECT_EQ(menu.endKey(), 13);
    EXPECT_EQ(menu.result[1], 3);
    EXPECT_TRUE(coloured(2, 19, 3, 7, 0));
    // The letter moves the current item before the call ends, so the description on row 1 must
    // already be that of LOG.
    EXPECT_EQ(text(1, 1, 14), "\xAF About LOG \xAE ");
}

TEST_F(MenuBoxTest, FirstLetterTakesTheFirstItemWithThatLetter) {
    mainMenu();
    // Items 3 and 4 now both begin with L, and the lower number must win.
    menu.items[4] = "LIST";
    keys.type("l");
    run();
    EXPECT_EQ(menu.result[1], 3);
}

TEST_F(MenuBoxTest, EnterAndEscOnABar) {
    mainMenu(4);
    keys.press(Enter);
    run();
    EXPECT_EQ(menu.endKey(), 13);
    EXPECT_EQ(menu.result[1], 4);

    // The second call reuses the same state; mainMenu puts back the help that the first call
    // cleared and overwrites its result.
    mainMenu(2);
    keys.pressExtended(key::Right);
    keys.press(Esc);
    run();
    EXPECT_EQ(menu.endKey(), 27);
    EXPECT_EQ(menu.result[1], 3);  // ESC still stores the current item
}

TEST_F(MenuBoxTest, NavigationAndFunctionKeysEndTheCall) {
    const std::vector<int> anyStyle = {71, 79, 73, 81, 82, 83, 59, 60, 61, 62, 64, 66};
    // The loop variable has the same name as the namespace. This compiles because a name before ::
    // is looked up only among namespaces, types and templates.
    for (int style : {style::Bar, style::Form}) {
        std::vector<int> enders = anyStyle;
        if (style == style::Bar) {
            enders.push_back(63);  // F5 and F7 end a bar...
            enders.push_back(65);
        }
        for (int scan : enders) {
            MenuState fresh;
            menu = fresh;
            if (style == style::Bar)
                mainMenu(2);
            else
                form({{1, "A  "}, {2, "  1"}, {1, "B  "}}, 2);
            keys.pressExtended(scan);
            run();
            EXPECT_EQ(menu.endKey(), scan) << style << " " << scan;
            // An ending key is reported as it is and does not move the current item first.
            EXPECT_EQ(menu.current(), 2) << style << " " << scan;
            EXPECT_TRUE(keys.empty());
        }
    }
}

TEST_F(MenuBoxTest, FormMovesWithUpDownF5F7AndWraps) {
    struct Case {
        int start;
        std::vector<std::string> keys;
        int expected;
    };
    const std::vector<Case> cases = {
        {1, {ext(key::Down)}, 2}, {3, {ext(key::Down)}, 1},
        {1, {ext(key::Up)}, 3},   {1, {ext(key::F7), ext(key::F7)}, 3},       // ...but move on a form
        {2, {ext(key::F5)}, 1},   {2, {ext(key::Left), ext(key::Right)}, 2},  // no movement on a text field
        {1, {Enter}, 2},                                                      // Enter acts as Down on a field
        {3, {Enter}, 1},          {1, {ext(104)}, 3},                         // Alt+F1 upper-cases to the code of Up
    };
    for (const Case& c : cases) {
        MenuState fresh;
        menu = fresh;
        form({{1, "A  "}, {2, "  1"}, {1, "B  "}}, c.start);
        for (const auto& k : c.keys) keys.press(k);
        keys.press(Esc);
        run();
        EXPECT_EQ(menu.current(), c.expected) << c.start << " " << c.keys.size();
        EXPECT_EQ(menu.endKey(), 27);
    }
}

TEST_F(MenuBoxTest, CtrlLeftEndsLikeDel) {
    for (int style : {style::Bar, style::Form}) {
        MenuState fresh;
        menu = fresh;
        if (style == style::Bar)
            mainMenu();
        else
            form({{1, "A  "}});
        // 115 is the code of a small s; upper-cased it becomes 83, the code of Del, just as 104
        // becomes Up.
        keys.pressExtended(115);
        run();
        EXPECT_EQ(menu.endKey(), key::Del) << style;
    }
}

TEST_F(MenuBoxTest, EnterOnAMenuItemOfAFormEndsTheCall) {
    // Kind 0 makes OK a menu item inside the form, where Enter chooses instead of moving down.
    form({{1, "A  "}, {0, "OK"}}, 1);
    keys.press(Enter);  // field 1 -> item 2
    keys.press(Enter);  // chooses item 2
    run();
    EXPECT_EQ(menu.endKey(), 13);
    EXPECT_EQ(menu.current(), 2);
}

TEST_F(MenuBoxTest, LeftFieldShowsItsEditedValueUnhighlighted) {
    form({{1, "ATV0 "}, {1, "X    "}});
    keys.type("ab");
    keys.pressExtended(key::Down);
    keys.press(Esc);
    run();
    const TextScreen& seen = beforeLastKey();
    // The first typed letter replaces the old value, letters are upper-cased and blanks pad to the
    // field's width of 5: ab over ATV0 gives AB and three blanks.
    EXPECT_EQ(seen.rowText(10, 40, 44), "AB   ");
    EXPECT_TRUE(coloured(seen, 10, 40, 5, 10, 0));
    EXPECT_TRUE(coloured(seen, 12, 40, 5, 0, 7));
    EXPECT_EQ(menu.items[1], "AB   ");
    EXPECT_EQ(text(12, 40, 5), "X    ");
    // The field that is current at the end turns from the highlight to 7 on 0, while one that was
    // left is in 10.
    EXPECT_TRUE(coloured(12, 40, 5, 7, 0));
}

TEST_F(MenuBoxTest, SingleFieldFormReentersTheFieldOnDown) {
    oneField(fieldkind::Text, "ATV0");
    keys.type("a");
    // With one field Down wraps to the same field. It still counts as leaving and entering, so the
    // b replaces the A instead of following it.
    keys.pressExtended(key::Down);
    keys.type("b");
    keys.press(Esc);
    run();
    EXPECT_EQ(menu.items[1], "B   ");  // typing started afresh
    EXPECT_EQ(menu.current(), 1);
}

TEST_F(MenuBoxTest, HelpAndKindsAreClearedAfterEveryCall) {
    mainMenu();
    keys.press(Esc);
    run();
    expectHelpAndKindsCleared();

    form({{1, "A  "}, {5, " "}, {3, "        "}});
    menu.help[2] = "Select: Tone Pulse ";
    // Entry 426 lies far beyond the count of 3, so clearing only the entries in use would fail
    // here.
    menu.help[426] = "far end";
    menu.kind[426] = 2;
    keys.pressExtended(key::Home);
    run();
    expectHelpAndKindsCleared();
}

TEST_F(MenuBoxTest, FormEndingKeyKeepsFieldValues) {
    form({{1, "ATV0 "}});
    keys.type("x");
    keys.pressExtended(key::PgDn);
    run();
    EXPECT_EQ(menu.endKey(), key::PgDn);
    EXPECT_EQ(menu.items[1], "X    ");
}

// The purge prompt after the LOG bar: no positions of its own, so its field
// stands where the bar put its first item; arrows are typed keys, refused by a date.
TEST_F(MenuBoxTest, PromptTakesEveryKeyAsTyped) {
    menu.items[1] = "LIST";
    menu.items[2] = "PURGE";
    menu.help[1] = "LIST DATA FILE TO SCREEN";
    menu.help[2] = "PURGE ENTRIES FROM LOG FILE";
    menu.count = 2;
    menu.slot = 1;
    menu.result[1] = 1;
    menu.menuStyle = style::Bar;
    menu.title = "  LOG  ";
    keys.type("p");
    run();
    ASSERT_EQ(menu.result[1], 2);

    menu.items[1] = std::string(8, ' ');
    menu.help[1] = "REMOVE ALL LOG FILE ENTRIES BEFORE WHAT DATE?";
    menu.kind[1] = fieldkind::DateDash;
    menu.slot = 2;
    menu.result[2] = 1;
    menu.menuStyle = style::Prompt;
    menu.count = 1;
    for (int scan : {key::Up, key::Down, key::Left, key::Right, key::Home, key::F1, key::Del}) keys.pressExtended(scan);
    keys.type("031590");
    keys.press(Enter);
    const unsigned beepsBefore = screen.beeps();
    run();
    EXPECT_EQ(menu.endKey(), 13);
    EXPECT_EQ(menu.result[2], 1);
    EXPECT_EQ(menu.items[1], "03-15-90");
    EXPECT_EQ(screen.beeps(), beepsBefore);
    EXPECT_EQ(text(2, 1, 8), "03-15-90");
    EXPECT_TRUE(coloured(2, 1, 8, 7, 0));
    EXPECT_EQ(text(1, 70, 7), "  LOG  ");
    expectHelpAndKindsCleared();
}

TEST_F(MenuBoxTest, PromptEndsWithEsc) {
    oneField(fieldkind::DateDash, std::string(8, ' '));
    // Set after oneField, which goes through form and would put the style back to Form.
    menu.menuStyle = style::Prompt;
    keys.type("1");
    keys.press(Esc);
    run();
    EXPECT_EQ(menu.endKey(), 27);
    // Esc keeps the unfinished date: one digit, with the dashes in their places.
    EXPECT_EQ(menu.items[1], "1 -  -  ");
}

}  // namespace
}  // namespace zv::test

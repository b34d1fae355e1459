/*
 * Drives the dialer's entry list from scripted key presses and checks what is left on the screen
 * and in the entry file. The keys are queued first, then the dialer runs on them until an ESC
 * leaves it or the script runs out. File contents are compared as whole lines built by the same
 * helper, so column widths and line ends count too. Where the highlight rests is mostly found
 * indirectly, by editing the entry under it and looking at which name changed in the file.
 */
#include "dialer/dialer.hpp"

#include <gtest/gtest.h>

#include "base/blank_text.hpp"
#include "fakes/test_program.hpp"
#include "ui/menu_slots.hpp"

namespace zv {
namespace {

using test::TestProgram;

const std::string Esc = "\x1b";
const std::string Enter = "\r";

// One line of the entry file without its CR LF: the name in exactly 30 columns, then the number.
// The resize pads a short name and would cut a longer one, so the number starts at column 31
// either way.
std::string entryLine(const std::string& name, const std::string& number) {
    std::string s = name;
    s.resize(30, ' ');
    return s + number;
}

// A test may call run more than once: the folder and the menu state carry over from one call to
// the next.
struct DialerMenuTest : ::testing::Test {
    TestProgram p;
    MenuState menu;
    SettingsValues values{};
    DerivedSettings derived;

    void SetUp() override { values[Setting::DialerFileName] = "FRIENDS.DIR"; }
    // The keys must include the ESC that leaves the list, since dialer is called only after all of
    // them are queued and has to return by itself.
    void run(const std::vector<std::string>& keys) {
        for (const auto& k : keys) p.keyboard.press(k);
        dialer(p.sys, menu, values, derived);
    }
    // Adds one key press per character, as a typist would give them, behind the keys already in
    // the list.
    void typeText(std::vector<std::string>& keys, const std::string& text) {
        for (char c : text) keys.push_back(std::string(1, c));
    }
};

// A name of blanks only counts as empty. The single key answers the notice, and the dialer then
// returns without an ESC.
TEST_F(DialerMenuTest, AnEmptyDialerFileNameShowsTheNotice) {
    values[Setting::DialerFileName] = "   ";
    run({"x"});
    EXPECT_EQ(p.screen.rowText(1, 1, 61), "Select SETTINGS on the main menu and enter a DIALER FILE NAME");
    EXPECT_EQ(p.screen.rowText(3, 1, 38), "Press any key to return to the menu...");
}

// The first ESC ends the entry form and saves, the second leaves the list. The typed name is
// stored in capitals and the dash of the number is dropped.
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

// The first ESC closes the form with its name still blank, the second leaves the list; not even an
// empty file may be created.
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
    // Both DEL attempts have left the entry alone: ESC backs out of the question, and Enter alone
    // takes NO, which is preselected.
    EXPECT_EQ(p.folder.read("FRIENDS.DIR"),
              entryLine("MOM", "5551234") + "\r\n" + entryLine("ROBERT", "5559876") + "\r\n");

    // YES removes it.
    run({key::extended(key::Down), key::extended(key::Del), key::extended(key::Right), Enter, Esc});
    EXPECT_EQ(p.folder.read("FRIENDS.DIR"), entryLine("MOM", "5551234") + "\r\n");
}

// The list occupies rows 5 to 24, so entry 21 opens the second page on row 5, entry 25 is on row 9
// and row 10 must be blank.
TEST_F(DialerMenuTest, PgDnAndPgUpShowTwentyEntriesAPage) {
    std::string file;
    for (int i = 1; i <= 25; ++i) file += entryLine("NAME" + std::to_string(i), std::to_string(5550000 + i)) + "\r\n";
    p.folder.write("FRIENDS.DIR", file);
    p.keyboard.setIdleLimit(5);
    p.keyboard.press(key::extended(key::PgDn));
    // No ESC is queued, so the dialer ends by this exception with the page still drawn.
    EXPECT_THROW(dialer(p.sys, menu, values, derived), test::ScriptExhausted);
    EXPECT_EQ(p.screen.rowText(5, 1, 6), "NAME21");
    EXPECT_EQ(p.screen.rowText(9, 1, 6), "NAME25");
    EXPECT_EQ(p.screen.rowText(10, 1, 6), "      ");

    p.keyboard.press(key::extended(key::PgDn));  // no page after the last
    p.keyboard.press(key::extended(key::PgUp));
    EXPECT_THROW(dialer(p.sys, menu, values, derived), test::ScriptExhausted);
    // The blank after the 1 tells NAME1 from NAME10 to NAME19.
    EXPECT_EQ(p.screen.rowText(5, 1, 6), "NAME1 ");
    EXPECT_EQ(p.screen.rowText(24, 1, 6), "NAME20");
}

// A list that fills its pages exactly (20, 40 entries): PgDn on the last page
// keeps it on the screen, with no empty page after it.
TEST_F(DialerMenuTest, PgDnOnTheLastFullPageKeepsIt) {
    for (const int entries : {20, 40}) {
        SCOPED_TRACE(entries);
        TestProgram fresh;
        std::string file;
        for (int i = 1; i <= entries; ++i) file += entryLine("NAME" + std::to_string(i), "5550000") + "\r\n";
        fresh.folder.write("FRIENDS.DIR", file);
        fresh.keyboard.setIdleLimit(5);
        // One press more than the list has pages: 2 for 20 entries, 3 for 40, so the last presses
        // have nowhere to go.
        for (int i = 0; i < entries / 20 + 1; ++i) fresh.keyboard.press(key::extended(key::PgDn));
        MenuState freshMenu;
        EXPECT_THROW(dialer(fresh.sys, freshMenu, values, derived), test::ScriptExhausted);
        EXPECT_EQ(fresh.screen.rowText(5, 1, 8), fitToWidth("NAME" + std::to_string(entries - 19), 8));
        EXPECT_EQ(fresh.screen.rowText(24, 1, 8), fitToWidth("NAME" + std::to_string(entries), 8));
        // The menu result counts places on the page, not in the list: entry 21 of 40 is place 1.
        EXPECT_EQ(freshMenu.result[menuslot::DialerList], 1) << "the highlight on the page's first entry";
    }
}

// After INS the highlight rests on the new entry; after DEL on an entry that still
// exists. F2 then edits the entry the highlight was left on, so each case renames it
// to X and the file shows which one that was.
TEST_F(DialerMenuTest, F2EditsTheEntryTheHighlightIsLeftOn) {
    const std::string Del = key::extended(key::Del), Ins = key::extended(key::Ins);
    const std::string Down = key::extended(key::Down), PgDn = key::extended(key::PgDn);
    const std::string PgUp = key::extended(key::PgUp);
    // The question opens on NO, so Right moves to YES, and an Enter must follow to confirm it.
    const std::string Yes = key::extended(key::Right);
    struct Case {
        const char* what;
        int entries;
        std::vector<std::string> keys;  // before F2
        std::vector<std::string> expected;
    };
    // A1 to An, with entry x renamed to X.
    auto renamed = [](int n, int x) {
        std::vector<std::string> names;
        for (int i = 1; i <= n; ++i) names.push_back(i == x ? "X" : "A" + std::to_string(i));
        return names;
    };
    // Deletions shift the numbering: with three entries, deleting A1 puts A2 in first place, so
    // the rename gives X, A3. With 21, deleting A21 empties the second page and the highlight must
    // land on A20.
    const std::vector<Case> cases{
        {"INS leaves the highlight on the new entry", 3, {Ins, "n", "e", "w", Esc}, {"A1", "A2", "A3", "X"}},
        {"DEL of the last entry moves up to the one before", 3, {Down, Down, Del, Yes, Enter}, {"A1", "X"}},
        {"DEL of the first entry stays on the first place", 3, {Del, Yes, Enter}, {"X", "A3"}},
        {"DEL of the middle entry stays on its place", 3, {Down, Del, Yes, Enter}, {"A1", "X"}},
        {"DEL of the only entry on the last page of 21 goes back to entry 20",
         21,
         {PgDn, Del, Yes, Enter},
         {"A1",  "A2",  "A3",  "A4",  "A5",  "A6",  "A7",  "A8",  "A9",  "A10",
          "A11", "A12", "A13", "A14", "A15", "A16", "A17", "A18", "A19", "X"}},
        // A list that fills its pages exactly has no empty page after them.
        {"PgDn on a list of exactly 20 stays on its one page", 20, {PgDn}, renamed(20, 1)},
        {"PgDn past the second page of exactly 40 stays on it", 40, {PgDn, PgDn}, renamed(40, 21)},
        {"PgDn past the second page of 40, then Down, moves within it", 40, {PgDn, PgDn, Down}, renamed(40, 22)},
        // PgUp from inside a page goes to the first entry of the page before.
        {"PgUp from inside the second page of 25", 25, {PgDn, Down, Down, PgUp}, renamed(25, 1)},
        {"PgUp from inside the second page of 25, then Down", 25, {PgDn, Down, Down, PgUp, Down}, renamed(25, 2)},
        {"PgUp from inside the third page of 45", 45, {PgDn, PgDn, Down, PgUp}, renamed(45, 21)},
        {"PgUp on the first page", 25, {Down, Down, PgUp}, renamed(25, 1)},
        // F2 edits a list of one entry too, and an empty list has nothing to edit.
        {"F2 on the only entry", 1, {}, {"X"}},
        {"F2 on an empty list", 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgram fresh;
        std::string file;
        for (int i = 1; i <= c.entries; ++i)
            file += entryLine("A" + std::to_string(i), "555000" + std::to_string(i % 10)) + "\r\n";
        fresh.folder.write("FRIENDS.DIR", file);
        for (const auto& k : c.keys) fresh.keyboard.press(k);
        // The x replaces the whole old name rather than its first letter, the first ESC saves the
        // edit and the second leaves the list.
        for (const auto& k : {key::extended(key::F2), std::string("x"), Esc, Esc}) fresh.keyboard.press(k);
        MenuState freshMenu;
        dialer(fresh.sys, freshMenu, values, derived);

        std::vector<std::string> names;
        const std::string saved = fresh.folder.read("FRIENDS.DIR");
        // Takes the name column of each saved line, at most 30 characters, so the number never
        // gets into the comparison. Each line must end in CR LF, as the next one is taken to start
        // two characters after the end found.
        for (std::size_t at = 0; at < saved.size();) {
            const std::size_t end = saved.find("\r\n", at);
            names.push_back(withoutBlanksAround(saved.substr(at, std::min<std::size_t>(30, end - at))));
            at = end + 2;
        }
        EXPECT_EQ(names, c.expected);
    }
}

// The channel is opened before the dialer starts and nothing is dialled, so leaving the list by
// ESC must be enough to close it.
TEST_F(DialerMenuTest, LeavingClosesTheModemChannel) {
    p.serial.openChannel("COM1:");
    run({Esc});
    EXPECT_FALSE(p.serial.channelOpen());
}

}  // namespace
}  // namespace zv

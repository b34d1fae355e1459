#include "app/program.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "app/screens.hpp"
#include "fakes/fake_clock.hpp"
#include "fakes/settings_file.hpp"
#include "fakes/silent_program.hpp"
#include "fakes/test_program.hpp"
#include "platform/files/posix_files.hpp"

namespace zv {
namespace {

using test::ScriptExhausted;
using test::TestProgram;

const std::string Esc = "\x1b";
const std::string Enter = "\r";
const std::string Right = key::extended(key::Right);

struct ProgramTest : ::testing::Test {
    TestProgram p;
    ProgramState state;

    // Runs the program until it quits (true) or the keys run out (false).
    bool run(const std::vector<std::string>& keys, const std::string& commandLine = "") {
        for (const auto& k : keys) p.keyboard.press(k);
        p.keyboard.setIdleLimit(50);
        // Only the exhausted script counts as an expected end. Any other exception passes through
        // and fails the test, so a crash is not mistaken for a program waiting for keys.
        try {
            runProgram(p.sys, state, commandLine);
            return true;
        } catch (const ScriptExhausted&) {
            return false;
        }
    }
    const Cell& cell(int r, int c) { return p.screen.cell(r, c); }
};

TEST_F(ProgramTest, StartsWithTheTitleScreenAndAnEmptyConfiguration) {
    EXPECT_FALSE(run({}));
    EXPECT_TRUE(std::filesystem::exists("VIVARIZ.CFG"));
    EXPECT_EQ(p.folder.read("VIVARIZ.CFG"), "");
    EXPECT_EQ(p.screen.rowText(1, 1, 45), "\xC9" + std::string(43, '\xCD') + "\xBB");
    EXPECT_EQ(p.screen.rowText(2, 1, 45), "\xBA ZADOVAZI!: PHONE CALL NOTIFICATION SYSTEM \xBA");
    const std::string line14 = "   the modem to call your pager.   ZADOVAZI! automatically resets itelf after";
    // Reads one column more than the text is long and expects a blank there, so extra characters
    // at the end of the line are noticed.
    EXPECT_EQ(p.screen.rowText(14, 1, static_cast<int>(line14.size()) + 1), line14 + " ");
    EXPECT_EQ(p.screen.rowText(18, 1, 28), "Press any key to continue...");
    // The prompt fills columns 1 to 28 of row 18, so the cursor has to wait directly behind it in
    // column 29.
    EXPECT_EQ(p.screen.row(), 18);
    EXPECT_EQ(p.screen.col(), 29);
}

TEST_F(ProgramTest, MainMenuAfterAKey) {
    EXPECT_FALSE(run({"x"}));
    EXPECT_EQ(p.screen.rowText(2, 1, 38), "ACTIVATE  DIALER  LOG  SETTINGS  QUIT ");
    EXPECT_EQ(cell(2, 1).fg, 0);
    EXPECT_EQ(cell(2, 1).bg, 7);
    // These are the first columns of the other items. Each follows from the item before by its
    // length and two blanks: 1+8+2 is 11, 11+6+2 is 19, 19+3+2 is 24 and 24+8+2 is 34.
    for (int col : {11, 19, 24, 34}) {
        EXPECT_EQ(cell(2, col).fg, 10) << col;
        EXPECT_EQ(cell(2, col).bg, 0) << col;
    }
    EXPECT_EQ(p.screen.rowText(1, 70, 77), "  MAIN  ");
    EXPECT_EQ(cell(1, 70).fg, 0);
    EXPECT_EQ(cell(1, 70).bg, 7);
    EXPECT_EQ(p.screen.rowText(3), std::string(80, '\xCD'));
    EXPECT_EQ(p.screen.rowText(1, 1, 41), "\xAF ACTIVATE the CALL NOTIFICATION SYSTEM \xAE");
    EXPECT_EQ(p.screen.rowText(25, 70, 77), shortDateText(p.clock.now()));
    EXPECT_EQ(p.screen.rowText(5), std::string(80, ' '));
}

TEST_F(ProgramTest, EscRedrawsTheMenuOnTheSameItem) {
    EXPECT_FALSE(run({"x", Right, Right, Esc}));
    EXPECT_EQ(cell(2, 19).bg, 7);
    // Two steps right from item 1 reach item 3, LOG, which starts at column 19. ESC keeps that
    // number in slot 1, and the redrawn menu opens on it.
    EXPECT_EQ(state.menu.result[1], 3);
    EXPECT_EQ(state.derived.comDevice, "") << "nothing is recomputed without Enter";
}

TEST_F(ProgramTest, QuitAsksAgainAfterEsc) {
    EXPECT_FALSE(run({"x", "q", Esc}));
    EXPECT_EQ(p.screen.rowText(2, 1, 7), "NO  YES");
    EXPECT_EQ(cell(2, 1).bg, 7) << "NO is highlighted again";
    EXPECT_EQ(p.screen.rowText(1, 70, 76), "  QUIT ");
}

TEST_F(ProgramTest, QuitYesEndsWithTheExitBanner) {
    // The question opens on NO, so Right is needed before Enter. A quit by Enter alone goes back
    // to the menu, as the next test shows.
    EXPECT_TRUE(run({"x", "Q", Right, Enter}));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p.screen.rowText(static_cast<int>(i) + 1, 1, 45), exitBanner()[i]);
    EXPECT_EQ(p.screen.rowText(2, 1, 45), "\xBA ZADOVAZI: PHONE CALL NOTIFICATION SYSTEM  \xBA");
}

TEST_F(ProgramTest, QuitWithNoGoesBackToTheMainMenu) {
    EXPECT_FALSE(run({"x", "q", Enter}));
    EXPECT_EQ(p.screen.rowText(1, 70, 77), "  MAIN  ");
    // QUIT is the fifth item. Slot 1 still holds 5 after the question, so the answer NO has not
    // overwritten the main menu's position.
    EXPECT_EQ(state.menu.result[1], 5);
}

TEST_F(ProgramTest, QuitAnswersByTheFirstLetterOfYesOrNo) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        bool quits;
    } cases[] = {
        {"y chooses YES", {"x", "q", "y"}, true},
        {"n chooses NO", {"x", "q", "n"}, false},
        {"a letter of neither asks on", {"x", "q", "z", Right, Enter}, true},
    };
    for (const Case& c : cases) {
        // Each case gets its own program and state; with the fixture's, the menu position and
        // leftover keys of one case would steer the next.
        TestProgram fresh;
        ProgramState s;
        for (const auto& k : c.keys) fresh.keyboard.press(k);
        fresh.keyboard.setIdleLimit(50);
        bool quit = true;
        try {
            runProgram(fresh.sys, s, "");
        } catch (const ScriptExhausted&) {
            quit = false;
        }
        EXPECT_EQ(quit, c.quits) << c.name;
        if (!c.quits) {
            EXPECT_EQ(fresh.screen.rowText(1, 70, 77), "  MAIN  ") << c.name;
        }
    }
}

// The LOG menu shares slot 1: ESC with PURGE current leaves 2 there, so DIALER.
TEST_F(ProgramTest, AfterLogTheMainMenuOpensOnTheItemTheLogMenuLeft) {
    EXPECT_FALSE(run({"x", "l", Right, Esc}));
    EXPECT_EQ(state.menu.result[1], 2);
    EXPECT_EQ(p.screen.rowText(1, 70, 77), "  MAIN  ");
    EXPECT_EQ(cell(2, 11).bg, 7);
    EXPECT_EQ(cell(2, 19).bg, 0);
    EXPECT_EQ(p.screen.rowText(1, 1, 36), "\xAF Use the modem to dial your phone \xAE");
}

TEST_F(ProgramTest, AConfigurationInAMissingFolderShowsTheErrorScreenAndNoReachesTheMainMenu) {
    // The trap of a real program: NO is what the fake answers by default.
    EXPECT_FALSE(run({}, "/NODIR/X"));
    // The new configuration file cannot be made in a folder that does not exist, which is error
    // 76, PATH NOT FOUND. The code appears once, so NO does not lead to a second attempt.
    EXPECT_EQ(p.trap.codes, std::vector<int>{76});
    EXPECT_EQ(p.screen.rowText(1, 70, 77), "  MAIN  ") << "the title screen is skipped";
    EXPECT_EQ(state.configBaseName, "NODIR/X");
}

// A modem that fails during the pager call (unplugged, switched off) and NO in the
// error trap: the channel is given up, so that the next use opens the device anew
// and no dead descriptor holds the port.
TEST_F(ProgramTest, NoAfterAModemFailureReleasesTheChannel) {
    const std::string config = test::configText({"1", "ATE0V0", "1", "2", "T", "5551234", "CALLS.LOG"});
    for (int code : {err::DeviceIoError, err::DeviceTimeout}) {
        SCOPED_TRACE(code);
        TestProgram q;
        q.folder.write("VIVARIZ.CFG", config);
        q.keyboard.type("xar");  // past the title, ACTIVATE, a ring
        q.keyboard.setIdleLimit(5000);
        q.serial.failWrite = code;  // the first line the pager call sends
        ProgramState s;
        EXPECT_THROW(runProgram(q.sys, s, ""), ScriptExhausted);
        EXPECT_EQ(q.trap.codes, std::vector<int>{code});
        EXPECT_EQ(q.serial.opened, std::vector<std::string>{"COM1:"});
        EXPECT_FALSE(q.serial.channelOpen());
        EXPECT_EQ(q.serial.closes, 1);
        EXPECT_EQ(q.screen.rowText(1, 70, 77), "  MAIN  ");
    }
}

// A failure while the error screen showed: the screen is cleared and names it, and
// the program waits for a key; a keyboard that has failed too ends the wait.
TEST(FatalScreen, NamesTheFailureAndWaitsForAKeyIfThereCanBeOne) {
    struct FailedKeyboard final : Keyboard {
        // The test has no handler around fatalScreen, so an exception from this keyboard that got
        // out of it would fail the test.
        std::string poll() override { throw std::runtime_error("the terminal is gone"); }
    };
    for (const bool keyboardWorks : {true, false}) {
        SCOPED_TRACE(keyboardWorks);
        TestProgram p;
        p.screen.locate(5, 1);
        p.screen.print("WHAT WAS THERE");
        // The key is queued in both rounds. In the round with the failed keyboard nobody reads it,
        // so it must still be there at the end.
        p.keyboard.press("x");
        FailedKeyboard failed;
        // The cast gives both branches the common type Keyboard; without it the conditional would
        // join two classes of which neither converts to the other.
        Keyboard& keys = keyboardWorks ? static_cast<Keyboard&>(p.keyboard) : failed;
        fatalScreen(p.screen, keys, "THE DISK IS FULL");
        EXPECT_EQ(p.screen.rowText(1, 1, 38), "ZADOVAZI has to stop: THE DISK IS FULL");
        EXPECT_EQ(p.screen.rowText(2), std::string(80, ' '));
        EXPECT_EQ(p.screen.rowText(3, 1, 35), "Press any key to end the program...");
        EXPECT_EQ(p.screen.rowText(5), std::string(80, ' ')) << "the screen before is cleared";
        EXPECT_EQ(p.keyboard.empty(), keyboardWorks) << "the key is taken";
    }
}

TEST_F(ProgramTest, TheNextSelectionUsesTheSettingsSaved) {
    // SETTINGS: Pulse on the phone type field, then ESC; then LOG on a missing log.
    std::vector<std::string> keys{"x", "s"};
    for (int i = 0; i < 4; ++i) keys.push_back(key::extended(key::Down));
    keys.insert(keys.end(), {"p", Esc, "l"});
    EXPECT_FALSE(run(keys));
    EXPECT_EQ(state.settings[Setting::PhoneType], "P");
    EXPECT_EQ(state.derived.dialCommand, "ATDP");
    EXPECT_EQ(state.derived.comDevice, "COM1:");
    EXPECT_EQ(p.folder.read("VIVARIZ.CFG").substr(0, 3), "1\r\n");
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// QUIT while a received call's line still waits for a log another program keeps
// locked: one last try, and a line for standard error when it still cannot go in.
TEST(CallsNotLogged, AreTriedOnceMoreAndToldWhenTheLogStaysLocked) {
    test::WorkFolder folder;
    folder.write("CALLS.LOG", "OLD\r\n");
    PosixFiles files;
    test::FakeClock clock{12 * 3600.0};
    ReceivedCallLog waiting;
    int other = ::open("CALLS.LOG", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    waiting.append(files, "CALLS.LOG", "MOM                           5551234   ", clock.monotonic());
    ASSERT_EQ(waiting.waiting(), 1u);
    EXPECT_EQ(callsNotLogged(files, clock, waiting),
              (std::vector<std::string>{"a received call was not logged: CALLS.LOG is locked by another program: MOM" +
                                        std::string(27, ' ') + "5551234"}));
    EXPECT_EQ(waiting.waiting(), 0u);

    // The lock let go by the time of QUIT: the last try puts the line in.
    waiting.append(files, "CALLS.LOG", "DAD", clock.monotonic());
    ::flock(other, LOCK_UN);
    EXPECT_TRUE(callsNotLogged(files, clock, waiting).empty());
    EXPECT_EQ(folder.read("CALLS.LOG"), "OLD\r\nDAD\r\n");
    ::close(other);
    EXPECT_TRUE(callsNotLogged(files, clock, waiting).empty()) << "nothing waits";

    // A line whose last try fails for another reason (the log's folder gone by
    // QUIT) is named with that reason.
    folder.write("LOGS/CALLS.LOG", "OLD\r\n");
    other = ::open("LOGS/CALLS.LOG", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    waiting.append(files, "LOGS/CALLS.LOG", "WAITS", clock.monotonic());
    ASSERT_EQ(waiting.waiting(), 1u);
    ::close(other);
    std::filesystem::remove_all("LOGS");
    const std::vector<std::string> told = callsNotLogged(files, clock, waiting);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].starts_with("a received call was not logged: LOGS/CALLS.LOG")) << told[0];
    EXPECT_TRUE(told[0].ends_with(": WAITS")) << told[0];
}

}  // namespace
}  // namespace zv

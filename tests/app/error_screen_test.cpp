/*
 * Exercises the question asked after a failed operation: errorScreen draws the message for an
 * error code and takes keys until YES (0) or NO (1) is chosen, and trapped runs an operation under
 * a trap that asks it. YES runs the operation again, while NO unwinds by throwing BackToMainMenu.
 * An error raised while the question is up becomes FatalFailure. Keys are queued before the call
 * that reads them.
 */
#include "app/error_screen.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_keyboard.hpp"
#include "fakes/fake_trap.hpp"

namespace zv {
namespace {

using test::FakeClock;
using test::FakeKeyboard;

struct ErrorScreenTest : ::testing::Test {
    FakeClock clock;
    FakeKeyboard keyboard{clock};
    TextScreen screen;

    int answerFor(const std::vector<std::string>& keys, int code = 53) {
        for (const auto& k : keys) keyboard.press(k);
        // Neither YES (0) nor NO (1), so a call that sets no answer fails the comparison.
        int answer = -1;
        errorScreen(screen, keyboard, code, answer);
        return answer;
    }
};

const std::string Enter = "\r";
const std::string Right = key::extended(key::Right);
const std::string Left = key::extended(key::Left);

// Y and N answer at once whatever is highlighted, while Enter takes the highlighted choice. Left
// and Right both switch it, so Right, Right, Enter ends on YES again. Capital K and M equal the PC
// scan codes of Left and Right, which the lower-case letters do not.
TEST_F(ErrorScreenTest, KeysAnswerYesOrNo) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        int answer;
    } cases[] = {
        {"Enter at once", {Enter}, 0},
        {"Right, Enter", {Right, Enter}, 1},
        {"Right, Right, Enter", {Right, Right, Enter}, 0},
        {"Left switches like Right", {Left, Enter}, 1},
        {"N with YES highlighted", {"N"}, 1},
        {"n", {"n"}, 1},
        {"Y with NO highlighted", {Right, "Y"}, 0},
        {"y", {Right, "y"}, 0},
        {"capital K switches", {"K", Enter}, 1},
        {"capital M switches", {"M", Enter}, 1},
        {"k, m, ESC, digits and F1 change nothing", {"k", "m", "\x1b", "7", key::extended(key::F1), Enter}, 0},
    };
    for (const Case& c : cases) {
        // A new screen keeps one case's rows from the next; the keyboard is shared, so a leftover
        // key would answer the next question.
        TextScreen fresh;
        screen = fresh;
        EXPECT_EQ(answerFor(c.keys), c.answer) << c.name;
        EXPECT_TRUE(keyboard.empty()) << c.name << ": every key is taken";
    }
}

TEST_F(ErrorScreenTest, DrawsTheMessageAndTheHighlightedChoice) {
    // Stop inside the key wait to look at the rows while the question is up.
    keyboard.setIdleLimit(5);
    int answer = -1;
    // The exception leaves the question standing; an answer would have blanked both rows.
    EXPECT_THROW(errorScreen(screen, keyboard, 53, answer), test::ScriptExhausted);
    EXPECT_EQ(screen.rowText(1, 1, 30), "\xAF ERROR # 53: TRY AGAIN? \xAE" + std::string(4, ' '));
    EXPECT_EQ(screen.rowText(2, 1, 7), "YES  NO");
    // YES starts in column 1 and NO in column 6; the highlighted one is black (0) on white (7).
    EXPECT_EQ(screen.cell(2, 1).bg, 7);
    EXPECT_EQ(screen.cell(2, 1).fg, 0);
    EXPECT_EQ(screen.cell(2, 6).bg, 0);
    EXPECT_EQ(screen.beeps(), 1u);

    keyboard.press(Right);
    keyboard.setIdleLimit(5);
    TextScreen again;
    screen = again;
    EXPECT_THROW(errorScreen(screen, keyboard, 61, answer), test::ScriptExhausted);
    EXPECT_EQ(screen.rowText(1, 1, 32), "\xAF THE DISK IS FULL: TRY AGAIN? \xAE");
    EXPECT_EQ(screen.cell(2, 1).bg, 0);
    EXPECT_EQ(screen.cell(2, 6).bg, 7);
    EXPECT_EQ(screen.cell(2, 6).fg, 0);
}

TEST_F(ErrorScreenTest, ClearsRowsOneAndTwoUpToColumnSeventyOnly) {
    // Text reaching column 80 shows where clearing stops: columns 71 to 80 must survive.
    for (int row = 1; row <= 2; ++row) {
        screen.locate(row, 1);
        screen.print(std::string(80, 'x'));
    }
    answerFor({Enter});
    EXPECT_EQ(screen.rowText(1, 1, 70), std::string(70, ' '));
    EXPECT_EQ(screen.rowText(2, 1, 70), std::string(70, ' '));
    EXPECT_EQ(screen.rowText(1, 71, 80), std::string(10, 'x'));
    EXPECT_EQ(screen.rowText(2, 71, 80), std::string(10, 'x'));
    EXPECT_EQ(screen.foreground(), 7);
    EXPECT_EQ(screen.background(), 0);
}

TEST(ErrorMessage, OwnTextsAndTheDefaultForm) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {7, "OUT OF MEMORY"},
        {24, "PRINTER TIMEOUT"},
        {25, "PRINTER NOT READY"},
        {27, "PRINTER OUT OF PAPER"},
        {52, "PRINTER UNDEFINED"},
        {57, "PRINTER I/O ERROR"},
        {61, "THE DISK IS FULL"},
        {68, "DEVICE UNAVAILABLE"},
        {70, "PERMISSION DENIED"},
        {71, "DISK NOT READY"},
        {72, "DISK MEDIA ERROR"},
        {73, "DOS FEATURE UNAVAILABLE"},
        {75, "PATH/FILE ACCESS ERROR"},
        {76, "PATH NOT FOUND"},
        {53, "ERROR # 53"},
        {58, "ERROR # 58"},
        {5, "ERROR # 5"},
        {999, "ERROR # 999"},
    };
    // Codes without a text of their own fall back to the number, as 999 gives ERROR # 999.
    for (const Case& c : cases) EXPECT_EQ(errorMessage(c.code), c.text);
}

TEST(ScreenErrorTrap, YesReturnsNoUnwindsAndAFailureOnTheErrorScreenIsFatal) {
    FakeClock clock;
    FakeKeyboard keyboard{clock};
    TextScreen screen;
    ScreenErrorTrap trap(screen, keyboard);

    // YES: the operation runs again and its second result counts.
    int runs = 0;
    keyboard.press("y");
    int result = trapped(trap, [&] {
        if (++runs == 1) raise(53, "missing");
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(runs, 2);

    // NO: nothing after the failed operation runs.
    keyboard.press("n");
    bool after = false;
    // The comma expression sets after only if trapped returns, so the flag stays false when the
    // exception passes through.
    EXPECT_THROW((trapped(trap, [&] { raise(53, "missing"); }), after = true), BackToMainMenu);
    EXPECT_FALSE(after);

    // Running out of memory goes to the trap as error 7, and YES tries again.
    test::FakeTrap memoryTrap;
    memoryTrap.answer(true);
    runs = 0;
    EXPECT_EQ(trapped(memoryTrap,
                      [&] {
                          // The count restarted at 0, so only the first run throws and codes ends
                          // with a single 7.
                          if (++runs == 1) throw std::bad_alloc();
                          return 42;
                      }),
              42);
    EXPECT_EQ(memoryTrap.codes, std::vector<int>{7});

    // A keyboard that fails while the question is up ends the program.
    struct BrokenKeyboard : Keyboard {
        // Raising 57 from the key wait ends in FatalFailure rather than a second question, which
        // would need this same keyboard.
        std::string poll() override { raise(57, "keyboard gone"); }
    } broken;
    ScreenErrorTrap brokenTrap(screen, broken);
    EXPECT_THROW(trapped(brokenTrap, [&] { raise(61, "disk full"); }), FatalFailure);
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

TEST(ScreenErrorTrap, BringsTheTerminalUpToDateBeforeEveryRunOfAnOperation) {
    FakeClock clock;
    FakeKeyboard keyboard{clock};
    TextScreen screen;
    std::vector<std::string> events;
    ScreenErrorTrap trap(screen, keyboard, [&] { events.push_back("present"); });
    keyboard.press("y");
    int runs = 0;
    trapped(trap, [&] {
        events.push_back("run");
        if (++runs == 1) raise(53, "missing");
    });
    // The run repeated after YES gets its own present, so one failure gives two pairs.
    EXPECT_EQ(events, (std::vector<std::string>{"present", "run", "present", "run"}));
}

}  // namespace
}  // namespace zv

// Every prompt that waits for any key shows the terminal's cursor behind it, where
// the key is awaited, although the menu before it had hidden the cursor.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "activate/screen_pager_console.hpp"
#include "app/screens.hpp"
#include "dialer/dialer_call.hpp"
#include "fakes/test_program.hpp"
#include "log/log_list.hpp"
#include "notify/modem_dialer.hpp"
#include "ui/port_check.hpp"

namespace zv {
namespace {

using test::TestProgram;

// A modem that answers AT commands with OK and the dial with the given result.
void modemAnswering(TestProgram& p, const std::string& dialResult) {
    p.serial.onLine = [&p, dialResult](const std::string& line) {
        if (line.rfind("ATD", 0) == 0)
            p.serial.reply(dialResult, 2.0);
        else if (line.rfind("AT", 0) == 0)
            p.serial.reply("0\r", 0.2);
    };
}

DerivedSettings dialerSettings() {
    DerivedSettings d;
    d.comPort = 1;
    d.comDevice = "COM1:";
    d.initString = "ATE0V0";
    d.dialPrefix = "ATDT";
    d.logFileName = "CALLS.LOG";
    return d;
}

void pagerCall(TestProgram& p, const std::string& result) {
    modemAnswering(p, result);
    std::string dialCommand = "ATDT5551234";
    modemDialer(p.sys, "COM1:", "ATE0V0", dialCommand);
}

void dialerCall(TestProgram& p, const std::string& result) {
    modemAnswering(p, result);
    placeCall(p.sys, dialerSettings(), DialerEntry{"MOM", "5551234", ""});
}

struct Prompt {
    const char* name;
    std::string text;
    std::function<void(TestProgram&)> run;  // with keys far enough apart to reach the prompt
};

void PrintTo(const Prompt& prompt, std::ostream* os) { *os << prompt.name; }

const Prompt prompts[] = {
    {"TitleScreen", "Press any key to continue...", [](TestProgram& p) { titleScreen(p.sys); }},
    {"PortNotice", "Press any key to return to the menu...", [](TestProgram& p) { checkedPortBase(p.sys, 0); }},
    {"NoDialtone", "Press any key to continue...", [](TestProgram& p) { pagerCall(p, "6\r"); }},
    {"DialerPickUp", "PICK UP THE PHONE, THEN PRESS ANY KEY", [](TestProgram& p) { dialerCall(p, "0\r"); }},
    {"DialerCallTimer", "PRESS ANY KEY WHEN THE CALL IS OVER", [](TestProgram& p) { dialerCall(p, "0\r"); }},
    {"DialerNotPlaced", "Press any key to continue...", [](TestProgram& p) { dialerCall(p, "7\r"); }},
    {"FatalFailure", "Press any key to end the program...",
     [](TestProgram& p) { fatalScreen(p.screen, p.keyboard, "THE DISK IS FULL"); }},
    {"LogList", "Press any key to return to the menu...",
     [](TestProgram& p) {
         p.folder.write("CALLS.LOG", "A CALL\r\n");
         LogLines lines;
         listLog(p.sys, "CALLS.LOG", lines);
     }},
};

class AnyKeyPrompt : public ::testing::TestWithParam<Prompt> {};

TEST_P(AnyKeyPrompt, ShowsTheCursorBehindThePrompt) {
    const Prompt& prompt = GetParam();
    TestProgram p;
    p.screen.showCursor(false);                           // as the menu that chose the function leaves it
    for (int i = 1; i <= 4; ++i) p.keyboard.at(60, "x");  // a key a minute, each ending one prompt

    // The first wait with the prompt on the screen is the prompt's.
    bool seen = false, cursorShown = false;
    int promptRow = 0, promptEnd = 0, cursorRow = 0, cursorCol = 0;
    p.keyboard.onWait = [&](double) {
        for (int r = 1; r <= TextScreen::Rows && !seen; ++r) {
            const std::string row = p.screen.rowText(r);
            const auto at = row.find(prompt.text);
            if (at == std::string::npos) continue;
            seen = true;
            promptRow = r;
            promptEnd = static_cast<int>(at + prompt.text.size());  // its last column
            cursorShown = p.screen.cursorShown();
            cursorRow = p.screen.row();
            cursorCol = p.screen.col();
        }
    };
    prompt.run(p);

    ASSERT_TRUE(seen) << "the prompt was waited behind";
    EXPECT_TRUE(cursorShown);
    // Right after the prompt's text, or at the start of the next row when the prompt ended its line.
    const bool behind =
        (cursorRow == promptRow && cursorCol == promptEnd + 1) || (cursorRow == promptRow + 1 && cursorCol == 1);
    EXPECT_TRUE(behind) << "prompt on row " << promptRow << " to column " << promptEnd << ", cursor at " << cursorRow
                        << "," << cursorCol;
}

INSTANTIATE_TEST_SUITE_P(Screens, AnyKeyPrompt, ::testing::ValuesIn(prompts),
                         [](const ::testing::TestParamInfo<Prompt>& testCase) {
                             return std::string(testCase.param.name);
                         });

}  // namespace
}  // namespace zv

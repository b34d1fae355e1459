// The shortest walk through the program: title screen, main menu, QUIT, YES.
// An example of the harness for the program's own end-to-end tests.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace zv::e2e {
namespace {

TEST(Smoke, TitleThenMainMenuThenQuit) {
    E2E s;
    ASSERT_TRUE(s.waitForText(2, 3, "ZADOVAZI!: PHONE CALL NOTIFICATION SYSTEM"));
    ASSERT_TRUE(s.waitForText("Press any key to continue..."));
    EXPECT_EQ(s.cell(1, 1).glyph, "╔");

    s.type(" ");
    ASSERT_TRUE(s.waitForText(2, 1, "ACTIVATE"));

    s.type("Q");
    ASSERT_TRUE(s.waitForText("Are you sure you want to leave the program?"));
    s.key(VTERM_KEY_RIGHT);
    s.enter();

    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_FALSE(s.altScreen()) << "the terminal is left in full-screen mode";
    EXPECT_NE(s.normalScreenText().find("ZADOVAZI: PHONE CALL NOTIFICATION SYSTEM"), std::string::npos)
        << s.normalScreenOutput();
}

}  // namespace
}  // namespace zv::e2e

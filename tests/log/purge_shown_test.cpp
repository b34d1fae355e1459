// The purge's wait message is on the terminal before the purge's first file
// operation, which on a long log takes seconds.
#include <gtest/gtest.h>

#include "fakes/test_program.hpp"
#include "log/purge_prompt.hpp"
#include "log_text.hpp"

namespace zv::test {
namespace {

TEST(PurgeShown, TheWaitMessageIsUpBeforeTheFirstFileOperation) {
    TestProgram t;
    t.folder.write("CALLS.LOG", dosText({logEntry("OLD YEAR", "12-31-89"), logEntry("ON THE DAY", "03-15-90")}));
    std::vector<std::string> row5AtOperations;
    t.trap.beforeEach = [&] { row5AtOperations.push_back(t.screen.rowText(5, 1, 33)); };
    MenuState menu;
    t.keyboard.type("031590\r");
    purgeLog(t.sys, menu, "CALLS.LOG");
    ASSERT_FALSE(row5AtOperations.empty());
    EXPECT_EQ(row5AtOperations.front(), PurgeWaitMessage);
    EXPECT_EQ(t.folder.read("CALLS.LOG"), dosText({logEntry("ON THE DAY", "03-15-90")}));
}

}  // namespace
}  // namespace zv::test

/*
 * Checks how the command line becomes a configuration file name: the arguments are joined into one
 * text, a base name is taken from it and .CFG is added.
 */
#include "app/base_name.hpp"

#include <gtest/gtest.h>

#include "settings/config_file.hpp"

namespace zv {
namespace {

// Text up to the first slash is dropped, so X/Y/Z gives Y/Z.CFG; a carriage return ends the name,
// but a trailing blank stays in it.
TEST(BaseName, CommandLineNamesTheConfigurationFile) {
    struct Case {
        const char* commandLine;
        const char* file;
    } cases[] = {
        {"", "VIVARIZ.CFG"},
        {"/", "VIVARIZ.CFG"},
        {"/code", "VIVARIZ.CFG"},
        {"/CODE", "VIVARIZ.CFG"},
        {"/home", "HOME.CFG"},
        {"OFFICE", "OFFICE.CFG"},
        {"X/Y/Z", "Y/Z.CFG"},
        {"   /home", "HOME.CFG"},
        {"/home\rjunk", "HOME.CFG"},
        {"code", "VIVARIZ.CFG"},
        {"/my office ", "MY OFFICE .CFG"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(configFileName(configBaseName(c.commandLine)), c.file) << "command line: " << c.commandLine;
}

TEST(BaseName, ArgumentsAreJoinedWithBlanks) {
    char prog[] = "zadovazi", a[] = "/my", b[] = "office";
    char* argv[] = {prog, a, b};
    EXPECT_EQ(commandLineText(3, argv), "/my office");
    EXPECT_EQ(commandLineText(1, argv), "");
}

}  // namespace
}  // namespace zv

/*
 * Runs parseOptions over a table of command lines and environments and compares the action and the
 * options with what each row expects. A row passes its environment through a lookup function, so
 * the real environment of the test run plays no part in the lookups. A last test looks for option
 * and variable names in the usage text.
 */
#include "app/options.hpp"

#include <gtest/gtest.h>

#include <map>

namespace zv {
namespace {

using Action = ParsedOptions::Action;

// The defaults describe a plain run without arguments, so a row names only what differs from that.
// The expected options are compared for Run alone, and the message part for Refused alone.
struct OptionCase {
    const char* name = "";
    std::vector<std::string> args = {};
    std::map<std::string, std::string> env = {};
    Action action = Action::Run;
    // For Run:
    bool watch = false;
    bool logCalls = false;
    // The pager is on unless something turns it off, unlike the other two switches, which start
    // off.
    bool pager = true;
    std::string onCall = "";
    std::string onRing = "";
    std::string baseNameText = "";
    // For Refused: a part of the message.
    std::string says = "";
};

// Designated initializers have to follow the order in which the fields are declared, so a new
// field's place in the struct decides its place in the rows. Sources are weighed option by option:
// in the row where the command line gives --on-ring, /bin/mine replaces the variable's
// /bin/theirs, while --on-call still comes from the environment as /bin/c.
const OptionCase Cases[] = {
    {.name = "nothing", .args = {}, .action = Action::Run},
    {.name = "base name alone, as before", .args = {"/home"}, .action = Action::Run, .baseNameText = "/home"},
    {.name = "words joined by blanks", .args = {"X/Y", "Z"}, .action = Action::Run, .baseNameText = "X/Y Z"},
    {.name = "help", .args = {"--help"}, .action = Action::Help},
    {.name = "help after a base name", .args = {"/home", "--help"}, .action = Action::Help},
    {.name = "version", .args = {"--version"}, .action = Action::Version},
    {.name = "unknown option", .args = {"--frobnicate"}, .action = Action::Refused, .says = "'--frobnicate'"},
    {.name = "unknown option beside a base name", .args = {"/home", "--nope"}, .action = Action::Refused,
     .says = "'--nope'"},
    {.name = "single-dash option", .args = {"-x"}, .action = Action::Refused, .says = "'-x'"},
    {.name = "on-call without its program", .args = {"--on-call"}, .action = Action::Refused,
     .says = "'--on-call' needs a value"},
    {.name = "options mixed with the base name",
     .args = {"--watch", "/HOME", "--on-call", "/usr/bin/notify", "--log-calls"},
     .action = Action::Run, .watch = true, .logCalls = true, .onCall = "/usr/bin/notify", .baseNameText = "/HOME"},
    {.name = "on-call with =", .args = {"--on-call=/bin/x", "OFFICE"}, .action = Action::Run, .onCall = "/bin/x",
     .baseNameText = "OFFICE"},
    {.name = "on-ring beside on-call", .args = {"--on-ring", "/bin/push", "--on-call=/bin/page", "/HOME"},
     .action = Action::Run, .onCall = "/bin/page", .onRing = "/bin/push", .baseNameText = "/HOME"},
    {.name = "on-ring without its program", .args = {"--on-ring"}, .action = Action::Refused,
     .says = "'--on-ring' needs a value"},
    {.name = "on-ring from the environment, the command line winning",
     .args = {"--on-ring", "/bin/mine"}, .env = {{"ZADOVAZI_ON_RING", "/bin/theirs"}, {"ZADOVAZI_ON_CALL", "/bin/c"}},
     .action = Action::Run, .onCall = "/bin/c", .onRing = "/bin/mine"},
    {.name = "on-ring from the environment alone", .env = {{"ZADOVAZI_ON_RING", "/bin/push"}},
     .action = Action::Run, .onRing = "/bin/push"},
    {.name = "no pager", .args = {"--no-pager"}, .action = Action::Run, .pager = false},
    {.name = "the last of pager and no-pager wins", .args = {"--no-pager", "--pager"}, .action = Action::Run},
    {.name = "after -- everything is base-name text", .args = {"--", "--watch"}, .action = Action::Run,
     .baseNameText = "--watch"},
    {.name = "environment",
     .env = {{"ZADOVAZI_WATCH", "1"}, {"ZADOVAZI_LOG_CALLS", "1"}, {"ZADOVAZI_ON_CALL", "/bin/page"},
             {"ZADOVAZI_PAGER", "0"}},
     .action = Action::Run, .watch = true, .logCalls = true, .pager = false, .onCall = "/bin/page"},
    {.name = "the command line wins over the environment", .args = {"--pager", "--on-call", "/bin/mine"},
     .env = {{"ZADOVAZI_PAGER", "0"}, {"ZADOVAZI_ON_CALL", "/bin/theirs"}}, .action = Action::Run,
     .onCall = "/bin/mine"},
    {.name = "an empty variable keeps the default", .env = {{"ZADOVAZI_LOG_CALLS", ""}}, .action = Action::Run},
    {.name = "a switch variable that is not 1 or 0", .env = {{"ZADOVAZI_LOG_CALLS", "maybe"}},
     .action = Action::Refused, .says = "ZADOVAZI_LOG_CALLS"},
};

TEST(Options, ParsedFromOneTable) {
    for (const OptionCase& c : Cases) {
        SCOPED_TRACE(c.name);
        // An unset variable gives a null pointer and a variable set to nothing gives an empty
        // string, and the table covers both. The pointer refers to the text in the static table,
        // so it stays valid after the lookup returns.
        const EnvLookup env = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        const ParsedOptions parsed = parseOptions(c.args, env);
        EXPECT_EQ(parsed.action, c.action);
        // A refusal has to name what it refuses, such as '--nope', and to fit on one line. Only
        // that part is compared, so the rest of the wording can change.
        if (c.action == Action::Refused) {
            EXPECT_NE(parsed.message.find(c.says), std::string::npos) << parsed.message;
            EXPECT_EQ(parsed.message.find('\n'), std::string::npos);
        }
        // For help, version and a refusal the options are left uncompared, since the table states
        // no expectation for them.
        if (c.action != Action::Run) continue;
        EXPECT_EQ(parsed.options.watch, c.watch);
        EXPECT_EQ(parsed.options.notify.logCalls, c.logCalls);
        EXPECT_EQ(parsed.options.notify.pager, c.pager);
        EXPECT_EQ(parsed.options.notify.onCall, c.onCall);
        EXPECT_EQ(parsed.options.notify.onRing, c.onRing);
        // What no option has claimed is joined with blanks. Of --watch /HOME --on-call
        // /usr/bin/notify --log-calls only /HOME remains, because the path after --on-call is that
        // option's value.
        EXPECT_EQ(parsed.options.baseNameText, c.baseNameText);
    }
}

TEST(Options, UsageNamesEveryOptionAndVariable) {
    // The list is kept by hand, so a new option or variable has to be added here as well. --pager
    // does not occur inside --no-pager, so each needs its own mention.
    const std::string usage = usageText();
    for (const char* word : {"--watch", "--on-call", "--pager", "--no-pager", "--log-calls", "--help", "--version",
                             "ZADOVAZI_ON_CALL", "ZADOVAZI_LOG_CALLS", "ZADOVAZI_PAGER", "ZADOVAZI_WATCH",
                             "ZADOVAZI_COM1", "VIVARIZ.CFG", "ZADOVAZI_NAME", "--on-ring",
                             "ZADOVAZI_ON_RING", "ZADOVAZI_LISTED_NAME", "ZADOVAZI_EVENT"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace zv

/*
 * Checks how the command line and the environment are turned into options, and how a bad
 * combination or value is refused. Most of it is one table: each row gives arguments and variables
 * with the expected outcome, and a single loop runs parseOptions on the row and compares the
 * result field by field. The remaining tests cover the calendar check for purge dates, the full
 * wording of two refusals and the words the usage text has to contain.
 */
#include "app/options.hpp"

#include <gtest/gtest.h>

#include <map>

namespace zv {
namespace {

using Action = ParsedOptions::Action;

// One row of the table. The defaults describe a plain run with nothing asked for, so a row names
// only what differs from that. Designated initializers must follow the order of declaration, so
// moving a field here means reordering the rows that use it.
struct OptionCase {
    const char* name = "";
    std::vector<std::string> args = {};
    std::map<std::string, std::string> env = {};
    Action action = Action::Run;
    // For Run:
    bool watch = false;
    bool logCalls = false;
    // Paging is on unless it is switched off, so this is the one switch whose default is true.
    bool pager = true;
    std::string onCall = "";
    std::string onRing = "";
    std::string baseNameText = "";
    // A purge: its date, or its age in days (-1: none asked for).
    std::string purgeBefore = "";
    // An age of 0 days is a valid request, so 0 cannot stand for "none".
    long purgeDays = -1;
    // For Refused: a part of the message.
    std::string says = "";
};

// The rows also fix who wins. An option on the command line beats a variable, even a different
// one: --purge-before leaves ZADOVAZI_PURGE_OLDER_THAN without effect, and --watch overrides a
// purge set in the environment. Watch and purge are refused only when both come from the same
// source, be it the command line or the environment. An age is accepted from 0 to 36500, so 36501
// is the first one refused.
const OptionCase Cases[] = {
    {.name = "nothing", .args = {}, .action = Action::Run},
    {.name = "base name alone, as before", .args = {"/home"}, .action = Action::Run, .baseNameText = "/home"},
    {.name = "words joined by blanks", .args = {"X/Y", "Z"}, .action = Action::Run, .baseNameText = "X/Y Z"},
    {.name = "help", .args = {"--help"}, .action = Action::Help},
    {.name = "help after a base name", .args = {"/home", "--help"}, .action = Action::Help},
    {.name = "version", .args = {"--version"}, .action = Action::Version},
    {.name = "unknown option", .args = {"--frobnicate"}, .action = Action::Refused, .says = "'--frobnicate'"},
    {.name = "unknown option beside a base name",
     .args = {"/home", "--nope"},
     .action = Action::Refused,
     .says = "'--nope'"},
    {.name = "single-dash option", .args = {"-x"}, .action = Action::Refused, .says = "'-x'"},
    {.name = "on-call without its program",
     .args = {"--on-call"},
     .action = Action::Refused,
     .says = "'--on-call' needs a value"},
    {.name = "options mixed with the base name",
     .args = {"--watch", "/HOME", "--on-call", "/usr/bin/notify", "--log-calls"},
     .action = Action::Run,
     .watch = true,
     .logCalls = true,
     .onCall = "/usr/bin/notify",
     .baseNameText = "/HOME"},
    {.name = "on-call with =",
     .args = {"--on-call=/bin/x", "OFFICE"},
     .action = Action::Run,
     .onCall = "/bin/x",
     .baseNameText = "OFFICE"},
    {.name = "on-ring beside on-call",
     .args = {"--on-ring", "/bin/push", "--on-call=/bin/page", "/HOME"},
     .action = Action::Run,
     .onCall = "/bin/page",
     .onRing = "/bin/push",
     .baseNameText = "/HOME"},
    {.name = "on-ring without its program",
     .args = {"--on-ring"},
     .action = Action::Refused,
     .says = "'--on-ring' needs a value"},
    {.name = "on-ring from the environment, the command line winning",
     .args = {"--on-ring", "/bin/mine"},
     .env = {{"ZADOVAZI_ON_RING", "/bin/theirs"}, {"ZADOVAZI_ON_CALL", "/bin/c"}},
     .action = Action::Run,
     .onCall = "/bin/c",
     .onRing = "/bin/mine"},
    {.name = "on-ring from the environment alone",
     .env = {{"ZADOVAZI_ON_RING", "/bin/push"}},
     .action = Action::Run,
     .onRing = "/bin/push"},
    {.name = "no pager", .args = {"--no-pager"}, .action = Action::Run, .pager = false},
    {.name = "the last of pager and no-pager wins", .args = {"--no-pager", "--pager"}, .action = Action::Run},
    {.name = "after -- everything is base-name text",
     .args = {"--", "--watch"},
     .action = Action::Run,
     .baseNameText = "--watch"},
    {.name = "environment",
     .env = {{"ZADOVAZI_WATCH", "1"},
             {"ZADOVAZI_LOG_CALLS", "1"},
             {"ZADOVAZI_ON_CALL", "/bin/page"},
             {"ZADOVAZI_PAGER", "0"}},
     .action = Action::Run,
     .watch = true,
     .logCalls = true,
     .pager = false,
     .onCall = "/bin/page"},
    {.name = "the command line wins over the environment",
     .args = {"--pager", "--on-call", "/bin/mine"},
     .env = {{"ZADOVAZI_PAGER", "0"}, {"ZADOVAZI_ON_CALL", "/bin/theirs"}},
     .action = Action::Run,
     .onCall = "/bin/mine"},
    {.name = "an empty variable keeps the default", .env = {{"ZADOVAZI_LOG_CALLS", ""}}, .action = Action::Run},
    {.name = "-h and -V", .args = {"-h"}, .action = Action::Help},
    {.name = "-V", .args = {"-V"}, .action = Action::Version},
    {.name = "purge before a date",
     .args = {"--purge-before", "03-15-90"},
     .action = Action::Run,
     .purgeBefore = "03-15-90"},
    {.name = "purge before a date with =",
     .args = {"--purge-before=02-29-96", "/HOME"},
     .action = Action::Run,
     .baseNameText = "/HOME",
     .purgeBefore = "02-29-96"},
    {.name = "purge older than", .args = {"--purge-older-than=365"}, .action = Action::Run, .purgeDays = 365},
    {.name = "purge older than 0 days", .args = {"--purge-older-than", "0"}, .action = Action::Run, .purgeDays = 0},
    {.name = "purge from the environment",
     .env = {{"ZADOVAZI_PURGE_OLDER_THAN", "30"}},
     .action = Action::Run,
     .purgeDays = 30},
    {.name = "purge date from the environment",
     .env = {{"ZADOVAZI_PURGE_BEFORE", "12-31-99"}},
     .action = Action::Run,
     .purgeBefore = "12-31-99"},
    {.name = "the command line's purge wins",
     .args = {"--purge-before", "01-01-90"},
     .env = {{"ZADOVAZI_PURGE_OLDER_THAN", "30"}},
     .action = Action::Run,
     .purgeBefore = "01-01-90"},
    {.name = "--watch wins over a purge in the environment",
     .args = {"--watch"},
     .env = {{"ZADOVAZI_PURGE_OLDER_THAN", "30"}},
     .action = Action::Run,
     .watch = true},
    {.name = "a purge wins over watch in the environment",
     .args = {"--purge-older-than", "30"},
     .env = {{"ZADOVAZI_WATCH", "1"}},
     .action = Action::Run,
     .purgeDays = 30},
    {.name = "watch and purge on the command line",
     .args = {"--watch", "--purge-older-than", "30"},
     .action = Action::Refused,
     .says = "do not go together"},
    {.name = "watch and purge in the environment",
     .env = {{"ZADOVAZI_WATCH", "1"}, {"ZADOVAZI_PURGE_BEFORE", "01-01-90"}},
     .action = Action::Refused,
     .says = "do not go together"},
    {.name = "purge without its date",
     .args = {"--purge-before"},
     .action = Action::Refused,
     .says = "'--purge-before' needs a value"},
    {.name = "a purge age that is no number",
     .args = {"--purge-older-than", "1y"},
     .action = Action::Refused,
     .says = "option '--purge-older-than' takes a number of days from 0 to 36500, not '1y'"},
    {.name = "a purge age too long",
     .args = {"--purge-older-than=36501"},
     .action = Action::Refused,
     .says = "not '36501'"},
    {.name = "a negative purge age", .args = {"--purge-older-than=-5"}, .action = Action::Refused, .says = "not '-5'"},
    {.name = "a bad purge date in the environment",
     .env = {{"ZADOVAZI_PURGE_BEFORE", "1-1-90"}},
     .action = Action::Refused,
     .says = "ZADOVAZI_PURGE_BEFORE takes a date MM-DD-YY, not '1-1-90'"},
    {.name = "a switch variable that is not 1 or 0",
     .env = {{"ZADOVAZI_LOG_CALLS", "maybe"}},
     .action = Action::Refused,
     .says = "ZADOVAZI_LOG_CALLS"},
};

// Each row is parsed independently, and the trace puts its name into the failure message, since
// the line number is the same for all rows.
TEST(Options, ParsedFromOneTable) {
    for (const OptionCase& c : Cases) {
        SCOPED_TRACE(c.name);
        // The lookup answers from the row alone, so variables set where the tests run cannot
        // change a result. An unset variable gives a null pointer, which is different from one set
        // to an empty text. The pointer returned leads into the row's own map, which outlives the
        // parse.
        const EnvLookup env = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        const ParsedOptions parsed = parseOptions(c.args, env);
        EXPECT_EQ(parsed.action, c.action);
        if (c.action == Action::Refused) {
            // Only a part of the message is compared, so a row can name the option or value that
            // matters without repeating the full sentence.
            EXPECT_NE(parsed.message.find(c.says), std::string::npos) << parsed.message;
            EXPECT_EQ(parsed.message.find('\n'), std::string::npos);
        }
        // Help, version and refusal end here: for them the table says nothing about the options,
        // so those are not compared.
        if (c.action != Action::Run) continue;
        EXPECT_EQ(parsed.options.watch, c.watch);
        EXPECT_EQ(parsed.options.notify.logCalls, c.logCalls);
        EXPECT_EQ(parsed.options.notify.pager, c.pager);
        EXPECT_EQ(parsed.options.notify.onCall, c.onCall);
        EXPECT_EQ(parsed.options.notify.onRing, c.onRing);
        EXPECT_EQ(parsed.options.baseNameText, c.baseNameText);
        // A purge is expected if the row has a date or an age of at least 0. Thus purgeDays = 0
        // requires one, while the default -1 without a date requires that there is none.
        EXPECT_EQ(parsed.options.purge.has_value(), !c.purgeBefore.empty() || c.purgeDays >= 0);
        // A failed EXPECT does not stop the test, so this also keeps the lines below from reading
        // an empty optional.
        if (!parsed.options.purge) continue;
        // Both fields are compared for either kind of purge: one by date must leave the age at -1,
        // and one by age must leave the date empty.
        EXPECT_EQ(parsed.options.purge->before, c.purgeBefore);
        EXPECT_EQ(parsed.options.purge->olderThanDays, c.purgeDays);
    }
}

// The purge's date as the PURGE prompt takes it, and only a day the calendar has.
TEST(Options, APurgeDateIsAWholeDateOfTheCalendar) {
    // 02-29-00 is accepted, so the year 00 has to count as a leap year, as 2000 was and 1900 was
    // not.
    for (const char* good : {"01-01-00", "12-31-99", "02-29-00", "02-29-96", "04-30-26", "03-15-90"})
        EXPECT_TRUE(validPurgeDate(good)) << good;
    // These fail by shape, by range or by calendar: 04-31 and 02-30 never exist, and 02-29-97
    // falls in a common year. The colon follows 9 in ASCII, so the last three catch a digit test
    // whose upper bound is one too high.
    for (const char* bad : {"",         "1-1-90",   "01-01-1990", "13-01-90", "00-10-90", "01-00-90", "01-32-90",
                            "04-31-90", "02-30-96", "02-29-97",   "01/01/90", "0a-01-90", "01-01-9 ", " 1-01-90",
                            "x1-01-90", "01-x1-90", "01-01-x0",   "0:-01-90", "01-0:-90", "01-01-9:"})
        EXPECT_FALSE(validPurgeDate(bad)) << bad;
}

// zadovazi and hayes-sim refuse alike: the option as written, what it lacks or
// takes, and where to read more.
TEST(Options, RefusalsAreWordedAsTheSimulatorWordsThem) {
    // No variable is set, so the refusals come from the arguments alone.
    const EnvLookup none = [](const char*) -> const char* { return nullptr; };
    // Here the whole message is compared, unlike in the table, so the quotes and the hint at the
    // end are fixed as well.
    EXPECT_EQ(parseOptions({"--bogus"}, none).message, "unknown option '--bogus' (see --help)");
    EXPECT_EQ(parseOptions({"--on-call"}, none).message, "option '--on-call' needs a value (see --help)");
}

// The list is kept by hand: a new option or variable is checked only once it has been added here.
TEST(Options, UsageNamesEveryOptionAndVariable) {
    const std::string usage = usageText();
    // Each word is looked for as a plain substring. That is why -h has its comma: without it, the
    // search would already succeed inside --help.
    for (const char* word : {"--watch",
                             "--on-call",
                             "--pager",
                             "--no-pager",
                             "--log-calls",
                             "--help",
                             "--version",
                             "ZADOVAZI_ON_CALL",
                             "ZADOVAZI_LOG_CALLS",
                             "ZADOVAZI_PAGER",
                             "ZADOVAZI_WATCH",
                             "ZADOVAZI_COM1",
                             "VIVARIZ.CFG",
                             "ZADOVAZI_NAME",
                             "--on-ring",
                             "ZADOVAZI_ON_RING",
                             "ZADOVAZI_LISTED_NAME",
                             "ZADOVAZI_EVENT",
                             "-h,",
                             "-V,",
                             "--purge-before",
                             "--purge-older-than",
                             "ZADOVAZI_PURGE_BEFORE",
                             "ZADOVAZI_PURGE_OLDER_THAN",
                             "78"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace zv

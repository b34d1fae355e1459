// The simulator's command line: each option with its value as the next argument or
// after "=", and the refusals a user meets.
#include "sim_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hayes {
namespace {

// Holds what parseOptions returns and what it fills in, so that a test can check a command line in
// one expression.
struct Parsed {
    bool ok = false;
    SimOptions options;
    std::string error;
};

// Takes the arguments by value, because argv needs pointers to writable characters. The program
// name goes in before the pointers are taken: a later insert would move the strings and leave the
// pointers dangling. The closing null pointer is not part of the count, as with the argv of main.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "hayes-sim");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Parsed p;
    p.ok = parseOptions(static_cast<int>(args.size()), argv.data(), p.options, p.error);
    return p;
}

// "busy@2" for each dial outcome: what it answers and after how long.
std::vector<std::string> dialTexts(const SimOptions& o) {
    std::vector<std::string> texts;
    for (const DialOutcome& d : o.dials) {
        const std::string what = d.kind == DialOutcome::Kind::Silent       ? "silent"
                                 : d.kind == DialOutcome::Kind::HangUpExit ? "hangup-exit"
                                                                           : resultWord(d.code);
        // std::to_string writes six decimals, so 2 becomes "2.000000" and is cut to "2.0". The cut
        // does not round, and it suits delays below 10 seconds.
        texts.push_back(what + "@" + std::to_string(d.delay).substr(0, 3));
    }
    return texts;
}

TEST(SimOptions, AValueComesAsTheNextArgumentOrAfterAnEqualsSign) {
    // The same options in both spellings, so that one set of expectations serves for the two.
    const std::vector<std::vector<std::string>> spellings{
        {"--delay", "2", "--dial", "busy,connect@1", "--cadence", "4", "--link", "/tmp/m", "--transcript", "/tmp/t",
         "--control", "/tmp/c", "--call", "10:3:5551234:JOHN DOE", "--call", "5:1"},
        {"--delay=2", "--dial=busy,connect@1", "--cadence=4", "--link=/tmp/m", "--transcript=/tmp/t",
         "--control=/tmp/c", "--call=10:3:5551234:JOHN DOE", "--call=5:1"},
    };
    for (const auto& args : spellings) {
        SCOPED_TRACE(args.front());
        const Parsed p = parse(args);
        ASSERT_TRUE(p.ok) << p.error;
        // BUSY has no time of its own and takes the 2 seconds of --delay, while connect@1 keeps
        // its own.
        EXPECT_EQ(dialTexts(p.options), (std::vector<std::string>{"BUSY@2.0", "CONNECT@1.0"}));
        EXPECT_EQ(p.options.cadence, 4);
        EXPECT_EQ(p.options.link, "/tmp/m");
        EXPECT_EQ(p.options.transcript, "/tmp/t");
        EXPECT_EQ(p.options.control, "/tmp/c");
        // Ends the test on a wrong count, since the next checks index both calls.
        ASSERT_EQ(p.options.calls.size(), 2u);
        // The call after 10 seconds comes first on the command line, yet the one after 5 has to
        // lead the schedule. That one gives just its time and rings, so the name is looked for in
        // the second.
        EXPECT_EQ(p.options.calls[0].after, 5) << "the schedule is in time order";
        EXPECT_EQ(p.options.calls[1].name, "JOHN DOE");
        EXPECT_FALSE(p.options.help);
        EXPECT_FALSE(p.options.version);
    }
}

TEST(SimOptions, HelpVersionAndTheDefaults) {
    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_TRUE(parse({"-h"}).options.help);
    EXPECT_TRUE(parse({"--version"}).options.version);
    EXPECT_TRUE(parse({"-V"}).options.version);
    // rfind from position 0 can match only at the start, so this asks for the beginning of the
    // text and leaves the rest of the version open.
    EXPECT_EQ(versionText().rfind("hayes-sim 1.", 0), 0u) << versionText();
    const Parsed p = parse({});
    ASSERT_TRUE(p.ok);
    // Without --dial there is one outcome, a connection, and without --delay it comes after 5
    // seconds.
    EXPECT_EQ(dialTexts(p.options), (std::vector<std::string>{"CONNECT@5.0"}));
    EXPECT_EQ(p.options.cadence, 6);
    EXPECT_TRUE(p.options.calls.empty());
}

// The limits differ: a delay may be 0, a cadence may not. In the case with "-1" as an argument of
// its own, the dash does not make it an option; it is taken as the value of --delay and refused
// for its range.
TEST(SimOptions, ABadCommandLineIsRefusedWithItsReason) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        // The same words as zadovazi's refusals (tests/app/options_test.cpp).
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--delay"}, "option '--delay' needs a value"},
        {{"--link"}, "option '--link' needs a value"},
        {{"--delay=soon"}, "option '--delay' takes seconds from 0 to 86400, not 'soon'"},
        {{"--delay", "-1"}, "option '--delay' takes seconds from 0 to 86400, not '-1'"},
        {{"--cadence=0"}, "option '--cadence' takes seconds above 0, not '0'"},
        {{"--dial=ringing"}, "option '--dial' takes outcomes such as connect or busy@0.5, not 'ringing'"},
        {{"--call=x"}, "option '--call' takes AFTER:RINGS[:NUMBER[:NAME]], not 'x'"},
        {{"/tmp/zmodem"}, "unexpected argument '/tmp/zmodem'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok);
        if (!c.error.empty()) {
            EXPECT_EQ(p.error, c.error);
        }
        // Checked apart from the exact text, so a refusal without a reason fails as well.
        EXPECT_FALSE(p.error.empty());
    }
}

}  // namespace
}  // namespace hayes

namespace hayes {
namespace {

// --personality names the family; an unknown one is refused with the names there
// are, and --help lists every family.
TEST(SimOptions, APersonalityIsChosenByNameAndTheHelpListsThemAll) {
    // Without the option the family is the standard one, so there is a personality to point to
    // even on an empty command line.
    EXPECT_EQ(parse({}).options.personality->name, "standard");
    EXPECT_EQ(parse({"--personality", "gsm"}).options.personality->name, "gsm");
    EXPECT_EQ(parse({"--personality=zyxel"}).options.personality->name, "zyxel");
    const Parsed bad = parse({"--personality", "hayes"});
    EXPECT_FALSE(bad.ok);
    // The message lists the names in a fixed order, so a family that is added, renamed or moved
    // changes this text.
    EXPECT_EQ(bad.error, "option '--personality' takes one of standard, rockwell, usr, zyxel, elsa, gsm, not 'hayes'");
    EXPECT_FALSE(parse({"--personality"}).ok);
    const std::string help = usage();
    // Looks for each name at the start of a line of its own, after four blanks and with a blank
    // behind it. A name that merely occurs elsewhere in the help, or as part of a longer word,
    // does not count.
    for (const Personality& p : personalities())
        EXPECT_NE(help.find("\n    " + std::string(p.name) + " "), std::string::npos) << p.name << "\n" << help;
    EXPECT_NE(help.find("--personality FAMILY"), std::string::npos);
}

}  // namespace
}  // namespace hayes

// --probe: the option and its variable; the probe on the configured port, told
// line by line with the modem's text drawn safely; the refusals, each with the
// device's path and the reason.
#include "app/probe_mode.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "fakes/fake_modem.hpp"
#include "fakes/fake_serial.hpp"
#include "fakes/story.hpp"
#include "fakes/test_program.hpp"
#include "platform/files/posix_files.hpp"

namespace zv::test {
namespace {

TEST(ProbeOption, IsAnOptionAndAVariableTheCommandLineWinning) {
    const std::map<std::string, std::string> none, on{{"ZADOVAZI_PROBE", "1"}}, off{{"ZADOVAZI_PROBE", "0"}},
        bad{{"ZADOVAZI_PROBE", "maybe"}};
    // The returned pointer points into the caller's map, so the map has to outlive the parse; the
    // named maps above do. An absent name yields nullptr, as an unset variable would.
    auto parse = [](const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
        return parseOptions(args, [&](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
    };
    EXPECT_FALSE(parse({}, none).options.probe);
    EXPECT_TRUE(parse({"--probe", "/HOME"}, none).options.probe);
    // The option takes no value: the word after it is still read as the configuration's base name.
    EXPECT_EQ(parse({"--probe", "/HOME"}, none).options.baseNameText, "/HOME");
    EXPECT_TRUE(parse({}, on).options.probe);
    // The variable says 0 and the option still turns the probe on, which is the precedence the
    // test is named for.
    EXPECT_TRUE(parse({"--probe"}, off).options.probe);
    // A value such as "maybe" is refused outright, not quietly read as off.
    EXPECT_EQ(parse({}, bad).action, ParsedOptions::Action::Refused);
    EXPECT_NE(usageText().find("--probe"), std::string::npos);
    EXPECT_NE(usageText().find("ZADOVAZI_PROBE=1"), std::string::npos);
}

// One probe run with its own folder, clock and output. The serial fake must be built on this same
// clock, so that the time it spends and the time the probe measures are one.
struct ProbeRun {
    WorkFolder folder;
    FakeClock clock{StoryWorld::Noon};
    PosixFiles files;
    std::ostringstream out, errors;

    void settings(const std::vector<std::string>& entries) { folder.write("VIVARIZ.CFG", configText(entries)); }
    // Arguments go through the real option parser, but every variable reads as unset, so the
    // environment of the machine running the tests cannot change a result.
    int run(Serial& serial, const std::vector<std::string>& args = {}) {
        ProbeServices probe{files, serial, clock, out, errors};
        return runProbe(probe, parseOptions(args, [](const char*) -> const char* { return nullptr; }).options);
    }
};

TEST(ProbeMode, ProbesTheConfiguredPortAndEndsWithTheStringForTheSettings) {
    ProbeRun p;
    // The entries are in the settings' order: port 1, then the initialization string. The file is
    // HOME.CFG although the argument is "/home".
    p.folder.write("HOME.CFG", configText({"1", "ATE0V0", "2"}));
    FakeModem modem(p.clock);
    modem.playFamily("usr");
    EXPECT_EQ(p.run(modem, {"/home"}), 0) << p.errors.str();
    const std::string out = p.out.str();
    EXPECT_TRUE(out.starts_with("PORT: COM1\n")) << out;
    EXPECT_NE(out.find("\nATI0: 5601\n"), std::string::npos) << out;
    // One search across the line break also proves that the two lines are adjacent: ATE0V0 as
    // configured, then the same string with #CID=1 added.
    EXPECT_NE(out.find("\nIN THE SETTINGS NOW: ATE0V0\nMODEM INITIALIZATION: ATE0V0#CID=1\n"), std::string::npos)
        << out;
    EXPECT_TRUE(out.ends_with("MODEM INITIALIZATION: ATE0V0#CID=1\n")) << out;
    EXPECT_EQ(p.errors.str(), "");
    // Probing must not dial.
    EXPECT_EQ(modem.heard.find("ATD"), std::string::npos);
}

// What the modem says is drawn as glyphs: an escape sequence in its answer never
// reaches the terminal as one.
TEST(ProbeMode, TheModemsAnswersNeverReachTheTerminalAsControlSequences) {
    ProbeRun p;
    p.settings({"2", "ATE0V0"});
    FakeSerial serial(p.clock);
    serial.onLine = [&](const std::string& line) {
        // The literal is split after \x9b because a hex escape takes every hex digit that follows,
        // and the 3 and 1 of "31m" would be swallowed. All other commands get a plain OK, so the
        // probe can finish.
        if (line == "ATI3")
            serial.reply(
                "\x1b]0;owned\x07\x1b[2J\x9b"
                "31mMODEM\r\nOK\r\n");
        else
            serial.reply("OK\r\n");
    };
    EXPECT_EQ(p.run(serial), 0) << p.errors.str();
    const std::string out = p.out.str();
    // The printable part of the answer must survive, so dropping the whole answer would not pass.
    EXPECT_NE(out.find("MODEM"), std::string::npos) << out;
    for (char c : out) {
        // Where char is signed, a UTF-8 byte such as 0xE2 would compare as -30 and look like a
        // control byte.
        const unsigned char b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b == '\n' || b >= 0x20) << "control byte " << int(b) << " in " << out;
        EXPECT_NE(b, 0x7F);
    }
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    // U+009B is encoded as C2 9B, and both bytes pass the loop's range check, so it needs a search
    // of its own.
    EXPECT_EQ(out.find("\xc2\x9b"), std::string::npos) << "no C1 control in UTF-8 either";
}

TEST(ProbeMode, RefusesWithThePathAndTheReason) {
    struct Case {
        const char* what;
        std::vector<std::string> settings;  // none: no configuration file
        bool silent = true;
        std::string says;
        bool deviceMissing = false;  // COM1's device cannot be opened, for the fake's reason
    } cases[] = {
        {"no configuration file",
         {},
         true,
         "zadovazi: there is no configuration file VIVARIZ.CFG in this folder: choose the COMM PORT in SETTINGS "
         "first\n"},
        {"no port in the settings",
         {"", "ATE0V0"},
         true,
         "zadovazi: COM0 is not available: set COMM PORT to 1-4 in the settings and point ZADOVAZI_COMn at the "
         "modem's device\n"},
        {"a port whose device cannot be opened",
         {"1", "ATE0V0"},
         true,
         "zadovazi: COM1 (/dev/ttyS0) is not available: in use by another program: set COMM PORT to 1-4 in the "
         "settings and point ZADOVAZI_COMn at the modem's device\n",
         true},
        {"a modem that says nothing",
         {"1", "ATE0V0"},
         true,
         "zadovazi: /dev/ttyS0: the modem gave no answer to AT in 4 seconds (is it on, cabled, and set to this "
         "port?)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeRun p;
        // An empty list writes no file at all, unlike a list whose first entry is blank, which
        // gives a file with no port and the COM0 message.
        if (!c.settings.empty()) p.settings(c.settings);
        // No onLine handler is set, so nothing replies; the last case relies on this to run into
        // the 4 second limit.
        FakeSerial serial(p.clock);
        if (c.deviceMissing) {
            serial.present[1] = false;
            serial.failLines = err::DeviceIoError;
        }
        // The clock starts at the story's noon, so the limit is on the difference, in the fake
        // clock's seconds.
        const double start = p.clock.monotonic();
        EXPECT_EQ(p.run(serial), 1);
        EXPECT_EQ(p.errors.str(), c.says);
        EXPECT_LT(p.clock.monotonic() - start, 10);
        // A refused run may have printed something already, but never a string to copy into the
        // settings.
        EXPECT_EQ(p.out.str().find("MODEM INITIALIZATION"), std::string::npos);
    }
}

}  // namespace
}  // namespace zv::test

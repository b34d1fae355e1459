// The built program without a terminal: --help and --version, refused options, and
// --watch on the simulated modem, ended by SIGTERM, its events JSON lines on
// standard output. (A call's story in the watch mode runs in-process on the fake
// modem: tests/app/watch_story_test.cpp.)
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/app_steps.hpp"

namespace zv::e2e {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for the programs a test starts, and puts it back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Files in the folder besides the ones a test made.
std::vector<std::string> filesIn(const WorkingFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WatchE2E, HelpVersionAndRefusedOptionsNeedNoTerminalAndMakeNoFile) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{"--help"}, 0, "--on-call PROGRAM"},
        {{"--version"}, 0, "zadovazi 1."},
        {{"--help", "/HOME"}, 0, "Usage: zadovazi"},
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"/HOME", "--on-call"}, 2, "needs a value"},
        {{"--on-call", "/nonexistent/page-me", "--watch"}, 2, "not an executable file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        WorkingFolder folder;
        BackgroundProgram program(ZADOVAZI_BINARY, c.args, folder.path());
        EXPECT_EQ(program.waitExit(5s), c.status);
        EXPECT_NE(program.output().find(c.says), std::string::npos) << program.output();
        EXPECT_TRUE(filesIn(folder).empty()) << "no configuration file named after an option";
    }
}

TEST(WatchE2E, AnUnavailablePortEndsAtOnceWithAMessage) {
    WorkingFolder folder;
    folder.write("VIVARIZ.CFG", configText({"1", "ATV0", "1", "2", "T", "5551234", "CALLS.LOG"}));
    ScopedEnv com1("ZADOVAZI_COM1", "/nonexistent/com1");
    BackgroundProgram program(ZADOVAZI_BINARY, {"--watch"}, folder.path());
    EXPECT_EQ(program.waitExit(5s), 1);
    EXPECT_NE(program.output().find("zadovazi: COM port 1 is not available"), std::string::npos) << program.output();
    EXPECT_EQ(program.output().find("\"event\""), std::string::npos) << "no event before the port is held";
}

TEST(WatchE2E, AConfigurationThatCannotBeReadEndsAtOnceWithAMessage) {
    WorkingFolder folder;
    std::filesystem::create_directory(folder / "HOME.CFG");
    BackgroundProgram program(ZADOVAZI_BINARY, {"--watch", "/home"}, folder.path());
    EXPECT_EQ(program.waitExit(5s), 1);
    EXPECT_NE(program.output().find("cannot read the configuration file HOME.CFG"), std::string::npos)
        << program.output();
}

TEST(WatchE2E, ReadyOnTheSimulatedModemThenSigtermStopsWithStatusZero) {
    WorkingFolder folder;
    folder.write("VIVARIZ.CFG", configText({"1", "ATV0", "1", "2", "T", "5551234", "CALLS.LOG"}));
    BackgroundProgram sim(HAYES_SIM_BINARY, {"--link", (folder / "modem").string()}, folder.path());
    ASSERT_TRUE(sim.waitForOutput("/dev/pts/"));
    ScopedEnv com1("ZADOVAZI_COM1", (folder / "modem").string());
    BackgroundProgram program(ZADOVAZI_BINARY, {"--watch", "--log-calls"}, folder.path());
    ASSERT_TRUE(program.waitForOutput("{\"event\":\"ready\",\"device\":\"COM1:\"}\n", 5s)) << program.output();
    // The stop is taken once the modem is ready for calls (some 6 seconds).
    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.waitExit(12s), 0);
    // Every line is one JSON object: ready, then stopped.
    std::vector<std::string> events;
    std::istringstream lines(program.output());
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(nlohmann::json::accept(line)) << line;
        events.push_back(nlohmann::json::parse(line)["event"]);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"ready", "stopped"}));
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"VIVARIZ.CFG", "modem"}));
}

}  // namespace
}  // namespace zv::e2e

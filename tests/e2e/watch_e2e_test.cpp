// The built program without a terminal: --help and --version, refused options, and
// --watch on the simulated modem, ended by SIGTERM.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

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
    // Ready means the modem is ready for calls: the stop is taken at once.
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

// An incoming call with caller ID on the simulated modem, placed as soon as `ready`
// is told: ring, caller (while it still rings), call (with the caller and both of
// its times) and pager events in order, a line in the call log, and the on-call
// program run with the call in its environment.
TEST(WatchE2E, AnIncomingCallWithCallerIdIsToldLoggedPagedAndHandedToTheOnCallProgram) {
    WorkingFolder folder;
    folder.write("VIVARIZ.CFG", configText({"1", "ATE0V0+VCID=1", "2", "1", "T", "5551234", "CALLS.LOG"}));
    const std::string script = (folder / "on-call.sh").string();
    folder.write("on-call.sh", "#!/bin/sh\nenv | grep '^ZADOVAZI_' | sort > '" + (folder / "on-call.env").string() +
                                   ".new' && mv '" + (folder / "on-call.env").string() + ".new' '" +
                                   (folder / "on-call.env").string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    BackgroundProgram sim(HAYES_SIM_BINARY,
                          {"--link", (folder / "modem").string(), "--dial", "connect", "--delay", "1", "--cadence",
                           "3.6", "--control", (folder / "control").string(), "--transcript", (folder / "modem.log").string()},
                          folder.path());
    ASSERT_TRUE(sim.waitForOutput("/dev/pts/"));
    ScopedEnv com1("ZADOVAZI_COM1", (folder / "modem").string());
    ScopedEnv lock("ZADOVAZI_LOCK_DIR", folder.path().string());
    BackgroundProgram program(ZADOVAZI_BINARY, {"--watch", "--log-calls", "--on-call", script}, folder.path());
    ASSERT_TRUE(program.waitForOutput("{\"event\":\"ready\",\"device\":\"COM1:\"}\n", 5s)) << program.output();
    EXPECT_NE(folder.read("modem.log").find("ATS0=0"), std::string::npos) << "ready once the modem is";
    {
        const std::string fifo = (folder / "control").string();
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(w, 0);
        const std::string line = "call 3 5551234 JOHN DOE\n";
        ASSERT_EQ(::write(w, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        ::close(w);
    }
    ASSERT_TRUE(program.waitForOutput("\"event\":\"pager\"", 40s)) << program.output();
    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.waitExit(12s), 0);

    std::vector<std::string> events;
    nlohmann::json call, caller;
    std::istringstream lines(program.output());
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(nlohmann::json::accept(line)) << line;
        const nlohmann::json e = nlohmann::json::parse(line);
        if (e["event"] == "on-call") continue;  // whenever the program ends
        events.push_back(e["event"]);
        if (e["event"] == "call") call = e;
        if (e["event"] == "caller") caller = e;
    }
    EXPECT_EQ(events,
              (std::vector<std::string>{"ready", "ring", "caller", "ring", "ring", "call", "pager", "stopped"}))
        << program.output();
    EXPECT_EQ(caller["number"], "5551234");
    EXPECT_EQ(caller["name"], "JOHN DOE");
    EXPECT_EQ(call["number"], "5551234");
    EXPECT_EQ(call["name"], "JOHN DOE");
    EXPECT_EQ(call["rings"], 3);
    // The first ring some 14 s before the end, which is the call's date and time.
    const std::string ended = call["date"].get<std::string>() + " " + call["time"].get<std::string>();
    EXPECT_EQ(call["ended"], ended);
    EXPECT_NE(call["first_ring"], ended);

    const std::string log = folder.read("CALLS.LOG");
    ASSERT_EQ(log.size(), 81u) << log;
    EXPECT_EQ(log.substr(0, 52), "JOHN DOE                      5551234               ");
    EXPECT_EQ(log.substr(70), "  3 RINGS\r\n");

    const std::string env = folder.read("on-call.env");
    for (const std::string& want : std::vector<std::string>{"ZADOVAZI_NUMBER=5551234\n", "ZADOVAZI_NAME=JOHN DOE\n", "ZADOVAZI_RINGS=3\n",
                                   "ZADOVAZI_CALL_NUMBER=1\n", "ZADOVAZI_DATE=" + call["date"].get<std::string>() + "\n",
                                   "ZADOVAZI_ENDED=" + ended + "\n",
                                   "ZADOVAZI_FIRST_RING=" + call["first_ring"].get<std::string>() + "\n"})
        EXPECT_NE(env.find(want), std::string::npos) << want << " in " << env;
}

}  // namespace
}  // namespace zv::e2e

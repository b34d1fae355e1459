// The built program without a terminal: --help and --version, refused options, and
// --watch on the simulated modem, ended by SIGTERM, its events JSON lines on
// standard output. (A call's story in the watch mode runs in-process on the fake
// modem: tests/app/watch_story_test.cpp.)
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "e2e/app_steps.hpp"

namespace zv::e2e {
namespace {

using namespace std::chrono_literals;

// Files in the folder besides the ones a test made.
std::vector<std::string> filesIn(const WorkingFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// True when the text is UTF-8 whose only control character is the line feed: it can
// be shown on a terminal without any byte acting on it.
bool onlyGlyphs(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char more = static_cast<unsigned char>(text[i + k]);
            if ((more & 0xC0) != 0x80) return false;
            c = (c << 6) | (more & 0x3F);
        }
        if ((c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F)) return false;
        i += length;
    }
    return true;
}

TEST(WatchE2E, HelpVersionAndRefusedOptionsNeedNoTerminalAndMakeNoFile) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // An argument's control bytes are drawn as their glyphs, never sent raw.
    const Case cases[] = {
        {{"--help"}, 0, "--on-call PROGRAM"},
        {{"--version"}, 0, "zadovazi 1."},
        {{"--help", "/HOME"}, 0, "Usage: zadovazi"},
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"/HOME", "--on-call"}, 2, "needs a value"},
        {{"--on-call", "/nonexistent/page-me", "--watch"},
         2,
         "zadovazi: --on-call program '/nonexistent/page-me' is not an executable file"},
        {{"--on-call", "/nonexistent/page-me"}, 2, "zadovazi: --on-call program '/nonexistent/page-me'"},
        {{"--bogus\x1b]0;owned\x07\x9b"
          "2J"},
         2,
         "unknown option '--bogus\u2190]0;owned\u2022\u00a2"
         "2J'"},
        {{"--on-call",
          "/nonexistent/\x1b[2J\x9b"
          "1m",
          "--watch"},
         2,
         "'/nonexistent/\u2190[2J\u00a2"
         "1m' is not"},
    };
    const ScopedEnv utf8("LC_ALL", "C.UTF-8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        WorkingFolder folder;
        BackgroundProgram program(ZADOVAZI_BINARY, c.args, folder.path());
        EXPECT_EQ(program.waitExit(5s), c.status);
        EXPECT_NE(program.output().find(c.says), std::string::npos) << program.output();
        EXPECT_TRUE(onlyGlyphs(program.output())) << testing::PrintToString(program.output());
        EXPECT_TRUE(filesIn(folder).empty()) << "no configuration file named after an option";
    }
}

// A start that cannot work ends at once: one line on standard error, at the
// journal's error level, and nothing on standard output, which carries events only.
// The man page's example on the simulator, in an empty folder, is the first case.
TEST(WatchE2E, AStartThatCannotWorkEndsAtOnceWithOneErrorLine) {
    struct Case {
        const char* what;
        std::vector<std::string> config;  // none: no configuration file
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {"an empty folder", {}, {"--watch"}, "zadovazi: there is no configuration file VIVARIZ.CFG in this folder"},
        {"a port that is not there",
         {"1", "ATV0", "1", "2", "T", "5551234", "CALLS.LOG"},
         {"--watch"},
         "zadovazi: COM port 1 (/nonexistent/com1): No such file or directory (DEVICE UNAVAILABLE, error 68)"},
        {"a call log without a name",
         {"1", "ATV0", "1", "2", "T", "5551234", ""},
         {"--watch", "--log-calls"},
         "zadovazi: --log-calls (ZADOVAZI_LOG_CALLS=1) needs a call log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkingFolder folder;
        if (!c.config.empty()) folder.write("VIVARIZ.CFG", configText(c.config));
        ScopedEnv com1("ZADOVAZI_COM1", "/nonexistent/com1");
        const test::TempFolder errors("zv-e2e-errors-");
        BackgroundProgram program(ZADOVAZI_BINARY, c.args, folder.path(), errors / "stderr");
        EXPECT_EQ(program.waitExit(5s), 78) << "the settings refuse it: a service manager does not start it again";
        EXPECT_EQ(program.output(), "") << "standard output carries events only";
        const std::string said = errors.read("stderr");
        EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(filesIn(folder),
                  c.config.empty() ? std::vector<std::string>{} : std::vector<std::string>{"VIVARIZ.CFG"})
            << "no file is made";
    }
}

TEST(WatchE2E, AConfigurationThatCannotBeReadEndsAtOnceWithAMessage) {
    WorkingFolder folder;
    std::filesystem::create_directory(folder / "HOME.CFG");
    BackgroundProgram program(ZADOVAZI_BINARY, {"--watch", "/home"}, folder.path());
    EXPECT_EQ(program.waitExit(5s), 78);
    EXPECT_NE(program.output().find("cannot read the configuration file HOME.CFG"), std::string::npos)
        << program.output();
}

// In a lock folder that takes no file the port is used all the same, told once as
// a warning (on standard error at the journal's warning level too); ready names
// the device the port stands for.
TEST(WatchE2E, ReadyOnTheSimulatedModemThenSigtermStopsWithStatusZero) {
    WorkingFolder folder;
    folder.write("VIVARIZ.CFG", configText({"1", "ATV0", "1", "2", "T", "5551234", "CALLS.LOG"}));
    BackgroundProgram sim(HAYES_SIM_BINARY, {"--link", (folder / "modem").string()}, folder.path());
    ASSERT_TRUE(sim.waitForOutput("/dev/pts/"));
    const std::string modem = (folder / "modem").string();
    ScopedEnv com1("ZADOVAZI_COM1", modem);
    ScopedEnv lock("ZADOVAZI_LOCK_DIR", "/nonexistent/zadovazi-e2e/lock");
    const test::TempFolder errors("zv-e2e-errors-");
    // Standard error is the journal, as systemd names it: the lines carry priorities.
    errors.write("stderr", "");
    struct stat journal {};
    ASSERT_EQ(::stat((errors / "stderr").c_str(), &journal), 0);
    ScopedEnv stream("JOURNAL_STREAM", std::to_string(journal.st_dev) + ":" + std::to_string(journal.st_ino));
    BackgroundProgram program(ZADOVAZI_BINARY, {"--watch", "--log-calls"}, folder.path(), errors / "stderr");
    ASSERT_TRUE(program.waitForOutput("{\"event\":\"ready\",\"device\":\"COM1:\",\"path\":\"" + modem + "\"}\n", 5s))
        << program.output();
    // Ready means the modem is ready for calls: the stop is taken at once.
    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.waitExit(12s), 0);
    // Every line is one JSON object: the warning, ready, then stopped.
    std::vector<std::string> events;
    std::istringstream lines(program.output());
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(nlohmann::json::accept(line)) << line;
        events.push_back(nlohmann::json::parse(line)["event"]);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"warning", "ready", "stopped"}));
    EXPECT_EQ(errors.read("stderr"), "<4>NO LOCK FILE: COM1 (" + modem +
                                         ") is used without a UUCP lock file, /nonexistent/zadovazi-e2e/lock: No such "
                                         "file or directory; it is still held exclusively\n");
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"VIVARIZ.CFG", "modem"}));
}

// However a watch run ends, by a stop request (TERM, INT) or by a signal that ends
// the program (HUP, a closed standard output's PIPE, QUIT), no lock file is left to
// keep the port from the next program. The runs go side by side, to be quick.
TEST(WatchE2E, NoWayOutLeavesALockFile) {
    struct Case {
        int signal;
        int status;
    };
    const Case cases[] = {
        {SIGTERM, 0}, {SIGINT, 0}, {SIGHUP, 128 + SIGHUP}, {SIGPIPE, 128 + SIGPIPE}, {SIGQUIT, 128 + SIGQUIT}};
    struct Run {
        std::unique_ptr<WorkingFolder> folder = std::make_unique<WorkingFolder>();
        std::unique_ptr<BackgroundProgram> sim, program;
    };
    std::vector<Run> runs(std::size(cases));
    auto locksIn = [](const WorkingFolder& folder) {
        std::vector<std::string> locks;
        for (const std::string& name : filesIn(folder))
            if (name.rfind("LCK..", 0) == 0 || name.rfind("LTMP.", 0) == 0) locks.push_back(name);
        return locks;
    };
    for (Run& run : runs) {
        WorkingFolder& folder = *run.folder;
        folder.write("VIVARIZ.CFG", configText({"1", "ATE0V0", "1", "2", "T", "5551234", "CALLS.LOG"}));
        run.sim = std::make_unique<BackgroundProgram>(
            HAYES_SIM_BINARY, std::vector<std::string>{"--link", (folder / "modem").string()}, folder.path());
        ASSERT_TRUE(run.sim->waitForOutput("/dev/pts/"));
        const ScopedEnv com1("ZADOVAZI_COM1", (folder / "modem").string());
        const ScopedEnv lock("ZADOVAZI_LOCK_DIR", folder.path().string());
        run.program =
            std::make_unique<BackgroundProgram>(ZADOVAZI_BINARY, std::vector<std::string>{"--watch"}, folder.path());
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(strsignal(cases[i].signal));
        Run& run = runs[i];
        ASSERT_TRUE(run.program->waitForOutput("\"event\":\"ready\"", 10s)) << run.program->output();
        EXPECT_FALSE(locksIn(*run.folder).empty()) << "the port is locked while watched";
        ::kill(run.program->pid(), cases[i].signal);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(strsignal(cases[i].signal));
        EXPECT_EQ(runs[i].program->waitExit(15s), cases[i].status);
        EXPECT_EQ(locksIn(*runs[i].folder), std::vector<std::string>{});
    }
}

// The process is there and not a zombie.
bool processRuns(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// However a watch run ends, the on-ring program ends with it: its group, and what
// left the group with setsid. The program here starts both and then waits.
TEST(WatchE2E, NoWayOutLeavesAnOnRingProgramRunning) {
    const int signals[] = {SIGTERM, SIGHUP, SIGPIPE};
    struct Run {
        std::unique_ptr<WorkingFolder> folder = std::make_unique<WorkingFolder>();
        std::unique_ptr<BackgroundProgram> sim, program;
    };
    std::vector<Run> runs(std::size(signals));
    for (Run& run : runs) {
        WorkingFolder& folder = *run.folder;
        folder.write("VIVARIZ.CFG", configText({"1", "ATE0V0", "1", "2", "T", "5551234", "CALLS.LOG"}));
        folder.write("announce.sh",
                     "#!/bin/sh\nsleep 1000 &\nin_group=$!\nsetsid sleep 1000 &\n"
                     "echo $$ $in_group $! > pids.tmp\nmv pids.tmp pids\nexec sleep 1000\n");
        ::chmod((folder / "announce.sh").c_str(), 0755);
        run.sim = std::make_unique<BackgroundProgram>(
            HAYES_SIM_BINARY,
            std::vector<std::string>{"--link", (folder / "modem").string(), "--control", (folder / "control").string(),
                                     "--cadence", "2"},
            folder.path());
        ASSERT_TRUE(run.sim->waitForOutput("/dev/pts/"));
        const ScopedEnv com1("ZADOVAZI_COM1", (folder / "modem").string());
        const ScopedEnv lock("ZADOVAZI_LOCK_DIR", folder.path().string());
        run.program = std::make_unique<BackgroundProgram>(
            ZADOVAZI_BINARY, std::vector<std::string>{"--watch", "--no-pager", "--on-ring", "./announce.sh"},
            folder.path());
    }
    // A call as soon as each is ready, its rings 2 s apart: the on-ring program
    // starts at the second.
    for (Run& run : runs) {
        ASSERT_TRUE(run.program->waitForOutput("\"event\":\"ready\"", 10s)) << run.program->output();
        std::ofstream(*run.folder / "control") << "call 3 5551234 JOHN DOE\n";
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(strsignal(signals[i]));
        Run& run = runs[i];
        for (int wait = 0; wait < 1000 && !run.folder->exists("pids"); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(run.folder->exists("pids")) << run.program->output();
        ::kill(run.program->pid(), signals[i]);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(strsignal(signals[i]));
        runs[i].program->waitExit(15s);
        std::istringstream in(runs[i].folder->read("pids"));
        for (pid_t pid; in >> pid;) {
            bool ended = false;
            for (int wait = 0; wait < 1000 && !(ended = !processRuns(pid)); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(ended) << "process " << pid << " outlives the watch run";
            if (!ended) ::kill(pid, SIGKILL);
        }
    }
}

}  // namespace
}  // namespace zv::e2e

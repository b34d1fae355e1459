// --probe as a user runs it: the built program on hayes-sim playing a modem
// family, the port locked while it is probed and given back; a port another
// program holds locked is refused with the path and the reason.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/app_steps.hpp"

namespace zv::e2e {
namespace {

using namespace std::chrono_literals;

// Runs the built program with --probe against a simulated modem and judges it by its exit status,
// its output and the lock files around it. Both tests point COM1 at the simulator's link and put
// the lock folder in the working folder, where locksIn can list the LCK.. names. The order
// matters: configuration, simulator and environment must be ready before the probe starts, since
// it takes its environment at that moment.
std::vector<std::string> locksIn(const WorkingFolder& folder) {
    std::vector<std::string> locks;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename().string().starts_with("LCK..")) locks.push_back(entry.path().filename().string());
    return locks;
}

TEST(ProbeE2E, FindsTheStringForAZyxelAndGivesThePortBack) {
    WorkingFolder folder;
    folder.write("VIVARIZ.CFG", configText({"1", "ATE0V0", "2"}));
    const std::string modem = (folder / "modem").string();
    BackgroundProgram sim(HAYES_SIM_BINARY,
                          {"--link", modem, "--personality", "zyxel", "--transcript", (folder / "sim.log").string()},
                          folder.path());
    // The simulator names its pseudo-terminal once it has one; a probe started earlier might find
    // no device behind the link.
    ASSERT_TRUE(sim.waitForOutput("/dev/pts/"));
    ScopedEnv com1("ZADOVAZI_COM1", modem);
    ScopedEnv lock("ZADOVAZI_LOCK_DIR", folder.path().string());
    BackgroundProgram probe(ZADOVAZI_BINARY, {"--probe"}, folder.path());
    EXPECT_EQ(probe.waitExit(10s), 0) << probe.output();
    const std::string out = probe.output();
    EXPECT_TRUE(out.starts_with("PORT: COM1 (" + modem + ")\n")) << out;
    EXPECT_NE(out.find("\nATI0: 28642\n"), std::string::npos) << out;
    // The answer must be the last line: the configured ATE0V0 with S40.2=1, found for this modem
    // family, added to it.
    EXPECT_TRUE(out.ends_with("\nMODEM INITIALIZATION: ATE0V0S40.2=1\n")) << out;
    EXPECT_NE(out.find("\nMODEM LINES: none on this device"), std::string::npos) << "a pty has no modem lines";
    EXPECT_TRUE(locksIn(folder).empty()) << "the lock files go with the port";
    // The transcript is the modem's side of the talk, so it shows what was really sent. It writes
    // a carriage return as a backslash and an r, hence the doubled backslash in the search for
    // ATZ.
    std::ifstream transcript(folder / "sim.log");
    const std::string heard((std::istreambuf_iterator<char>(transcript)), std::istreambuf_iterator<char>());
    EXPECT_EQ(heard.find("< ATD"), std::string::npos) << "never dials";
    EXPECT_NE(heard.find("< ATZ\\r"), std::string::npos) << heard;
}

TEST(ProbeE2E, APortAnotherProgramHoldsIsRefusedWithThePathAndTheReason) {
    WorkingFolder folder;
    folder.write("VIVARIZ.CFG", configText({"1", "ATE0V0", "2"}));
    const std::string modem = (folder / "modem").string();
    BackgroundProgram sim(HAYES_SIM_BINARY, {"--link", modem}, folder.path());
    ASSERT_TRUE(sim.waitForOutput("/dev/pts/"));
    // This test's own process holds the port, as another serial program would.
    char pid[16];
    // The lock text is the process number right-aligned in ten places and a line feed: 4242
    // becomes six spaces, "4242" and the line feed. The process named must be alive for the lock
    // to count as held, and this one lives as long as the test.
    std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
    folder.write("LCK..modem", pid);
    ScopedEnv com1("ZADOVAZI_COM1", modem);
    ScopedEnv lock("ZADOVAZI_LOCK_DIR", folder.path().string());
    BackgroundProgram probe(ZADOVAZI_BINARY, {"--probe"}, folder.path());
    EXPECT_EQ(probe.waitExit(10s), 1) << probe.output();
    const std::string out = probe.output();
    EXPECT_NE(out.find("zadovazi: " + modem + ": DEVICE UNAVAILABLE"), std::string::npos) << out;
    EXPECT_NE(out.find("LCK..modem"), std::string::npos) << out;
    EXPECT_EQ(out.find("MODEM INITIALIZATION"), std::string::npos) << out;
    // Comparing the whole list shows both that the foreign lock was not removed and that the probe
    // left none of its own beside it.
    EXPECT_EQ(locksIn(folder), std::vector<std::string>{"LCK..modem"}) << "the other program's lock stays";
}

}  // namespace
}  // namespace zv::e2e

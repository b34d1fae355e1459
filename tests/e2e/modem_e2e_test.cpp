// The built program against the simulated Hayes modem on a pseudo-terminal, for what
// only a real process shows: ACTIVATE on the real serial layer, the lock files it
// holds and leaves, another program's lock refusing the port.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "e2e/app_steps.hpp"

namespace zv::e2e {
namespace {

using namespace std::chrono_literals;

// ACTIVATE shows the waiting rows once the modem channel is open and makes the
// modem ready for calls (ATZ0, the initialization string, ATS0=0) meanwhile, as
// long as the modem takes to answer (at most some 6 seconds).
constexpr auto ReadyForCalls = 12s;

// The program, started with COM1 pointing at a simulated modem in its folder.
struct ModemSession {
    ModemSession(const std::string& configText, std::vector<std::string> simArgs) : s(prepare(configText)) {
        simArgs.insert(simArgs.end(), {"--link", (s.folder() / "modem").string(), "--transcript",
                                       (s.folder() / "modem.log").string()});
        sim.emplace(HAYES_SIM_BINARY, simArgs, s.folder().path());
        EXPECT_TRUE(sim->waitForOutput("/dev/pts/"));
        std::filesystem::create_directory(s.folder().path() / "lock");
        s.start();
    }
    static constexpr const char* Waiting = "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0";
    static Launch prepare(const std::string& configText) {
        Launch l;
        l.start = false;
        l.files["VIVARIZ.CFG"] = configText;
        l.env["ZADOVAZI_COM1"] = "modem";
        l.env["ZADOVAZI_LOCK_DIR"] = "lock";  // in the program's working folder
        return l;
    }
    E2E s;
    std::optional<BackgroundProgram> sim;
};

// Places a call on the simulator through its control FIFO.
::testing::AssertionResult placeCall(const WorkingFolder& folder, const std::string& line) {
    const std::string fifo = (folder / "control").string();
    const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (w < 0) return ::testing::AssertionFailure() << "no control FIFO";
    const std::string text = line + "\n";
    const bool written = ::write(w, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(w);
    return written ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "write failed";
}

// The program on its real serial layer and a real pseudo-terminal: the modem is made
// ready for calls, a RING it sends is counted, and ESC leaves. (The rest of a call's
// story, the countdown, the pager call and the list, runs in-process on the fake
// modem, where its seconds cost nothing; the pager call's bytes through the real
// serial layer are the dialer's tests on the simulator.)
TEST(ModemE2E, ActivateMakesTheModemReadyCountsTheRingItSendsAndEscLeaves) {
    ModemSession m(configText({"1", "ATV0", "1", "2", "T", "5551234", "CALLS.LOG"}), {"--control", "control"});
    E2E& s = m.s;
    toMainMenu(s);
    s.type("a");
    ASSERT_TRUE(s.waitForText(5, 1, "   CALLS RECEIVED:"));
    ASSERT_TRUE(s.waitForText(1, 1, ModemSession::Waiting, ReadyForCalls)) << s.screenText();
    // The call comes once the modem is ready for calls, so that its RING is a number.
    ASSERT_TRUE(s.waitUntil([&] { return s.folder().read("modem.log").find("> ATS0=0") != std::string::npos; },
                            "the modem answered ATS0=0"));
    ASSERT_TRUE(placeCall(s.folder(), "call 1"));
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 1", 6s)) << s.screenText();
    for (int i = 0; i < 5; ++i) s.escape();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));

    // Every byte the modem received, as the transcript writes them: the reset, the
    // initialization string and S0=0, each line ended by one carriage return and the
    // first two by a second one.
    const std::string transcript = s.folder().read("modem.log");
    std::string received;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 13 && line.compare(10, 3, " < ") == 0) received += line.substr(13);
    EXPECT_EQ(received, R"(ATZ0\r\rATV0\r\rATS0=0\r)") << transcript;
    EXPECT_NE(transcript.find(" > 2\\r"), std::string::npos) << "the RING, a numeric code after V0: " << transcript;
}

std::string hdbLock(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

TEST(ModemE2E, AMinicomStyleLockOfALiveProgramMakesActivateAndDialerReport68) {
    ModemSession m(configText({"1", "ATE0V0", "1", "2", "T", "5551234", "CALLS.LOG", "FRIENDS.DIR"}), {"--delay", "1"});
    E2E& s = m.s;
    s.folder().write("FRIENDS.DIR", "MOM\r\n5551234\r\n");
    s.folder().write("lock/LCK..modem", hdbLock(m.sim->pid()));  // a live process holds it
    toMainMenu(s);
    s.type("a");
    ASSERT_TRUE(s.waitForText(1, 1, "» DEVICE UNAVAILABLE: TRY AGAIN? «")) << s.screenText();
    s.type("n");
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    s.type("d");
    ASSERT_TRUE(s.waitForText(2, 1, "ENTER DIAL"));
    s.enter();
    ASSERT_TRUE(s.waitForText(1, 1, "» DEVICE UNAVAILABLE: TRY AGAIN? «")) << s.screenText();
    s.type("n");
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    EXPECT_EQ(s.folder().read("lock/LCK..modem"), hdbLock(m.sim->pid())) << "another program's lock stays";
    EXPECT_EQ(s.folder().read("modem.log").find("ATZ0"), std::string::npos) << "nothing reached the modem";
}

// The program's own lock files, as another program sees them while it watches.
std::vector<std::string> lockFiles(E2E& s) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(s.folder().path() / "lock"))
        names.push_back(s.folder().read("lock/" + entry.path().filename().string()));
    return names;
}

// How the program ends while ACTIVATE watches the port: QUIT, or SIGTERM.
enum class Ending { Quit, Sigterm };

class LockFilesE2E : public ::testing::TestWithParam<Ending> {};

TEST_P(LockFilesE2E, WhileActivateWatchesOurLockFilesExistAndAreGoneAtTheEnd) {
    ModemSession m(configText({"1", "ATE0V0", "1", "2", "T", "5551234", "CALLS.LOG"}), {"--delay", "1"});
    E2E& s = m.s;
    toMainMenu(s);
    s.type("a");
    ASSERT_TRUE(s.waitForText(1, 1, ModemSession::Waiting, ReadyForCalls));
    const std::vector<std::string> held = lockFiles(s);
    ASSERT_EQ(held.size(), 2u) << "LCK..modem and the device's own";
    for (const std::string& text : held) EXPECT_EQ(text, hdbLock(s.pid()));
    if (GetParam() == Ending::Sigterm) {
        s.signal(SIGTERM);
        s.waitExit();
    } else {
        for (int i = 0; i < 5; ++i) s.escape();
        ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
        s.type("q");
        s.type("y");
        s.waitExit();
    }
    EXPECT_TRUE(lockFiles(s).empty());
}

INSTANTIATE_TEST_SUITE_P(ModemE2E, LockFilesE2E, ::testing::Values(Ending::Quit, Ending::Sigterm),
                         [](const ::testing::TestParamInfo<Ending>& testCase) {
                             return testCase.param == Ending::Quit ? "AfterQuit" : "AfterSigterm";
                         });

}  // namespace
}  // namespace zv::e2e

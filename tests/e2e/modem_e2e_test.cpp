// ACTIVATE and DIALER against the simulated Hayes modem on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "e2e/app_steps.hpp"

namespace zv::e2e {
namespace {

using namespace std::chrono_literals;

// ACTIVATE shows the waiting rows once the modem channel is open, and makes the
// modem ready for calls (ATZ0, the initialization string, ATS0=0) meanwhile: as
// long as the modem takes to answer, at most some 6 seconds.
constexpr auto ReadyForCalls = 12s;

// Waits until the file holds the text `times` times, as a transcript does once the
// simulator has taken the bytes.
bool fileHolds(const WorkingFolder& folder, const std::string& name, const std::string& text, int times = 1,
               std::chrono::milliseconds within = 10s) {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
        const std::string content = folder.read(name);
        int found = 0;
        for (auto at = content.find(text); at != std::string::npos; at = content.find(text, at + 1)) ++found;
        if (found >= times) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(50ms);
    }
}

// The program, started with COM1 pointing at a simulated modem in its folder.
struct ModemSession {
    ModemSession(const std::string& configText, std::vector<std::string> simArgs,
                 const std::map<std::string, std::string>& env = {})
        : s(prepare(configText, env)) {
        startSim(simArgs, "modem.log");
        std::filesystem::create_directory(s.folder().path() / "lock");
        s.start();
    }
    // Starts a simulator on the link, writing its transcript to the named file.
    void startSim(std::vector<std::string> simArgs, const std::string& transcript) {
        simArgs.insert(simArgs.end(), {"--link", (s.folder() / "modem").string(), "--transcript",
                                       (s.folder() / transcript).string()});
        sim.emplace(HAYES_SIM_BINARY, simArgs, s.folder().path());
        EXPECT_TRUE(sim->waitForOutput("/dev/pts/"));
    }
    // The simulator is gone at once, as an unplugged modem is; its link stays.
    void unplug() {
        ::kill(sim->pid(), SIGKILL);
        sim->waitExit();
    }
    // Rings once with the R key and waits until the pager call is over and the list is back.
    ::testing::AssertionResult ringAndPage() {
        s.type("r");
        if (!s.waitForText(1, 1, "CALLING PAGER NUMBER...ATDT5551234", 20s)) return ::testing::AssertionFailure() << "no pager call";
        return s.waitForText(5, 1, "   CALLS RECEIVED:", 40s);
    }
    // From the main menu into ACTIVATE, through one ring and its pager call, and
    // back to waiting.
    ::testing::AssertionResult activateAndPageOnce() {
        toMainMenu(s);
        s.type("a");
        if (!s.waitForText(1, 1, Waiting, ReadyForCalls)) return ::testing::AssertionFailure() << "not waiting";
        if (auto paged = ringAndPage(); !paged) return paged;
        return s.waitForText(1, 1, Waiting, ReadyForCalls);
    }
    static constexpr const char* Waiting = "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0";
    static Launch prepare(const std::string& configText, const std::map<std::string, std::string>& env) {
        Launch l;
        l.env = env;
        l.start = false;
        l.files["VIVARIZ.CFG"] = configText;
        l.env["ZADOVAZI_COM1"] = "modem";
        l.env["ZADOVAZI_LOCK_DIR"] = "lock";  // in the program's working folder
        return l;
    }
    E2E s;
    std::optional<BackgroundProgram> sim;
};

TEST(ModemE2E, ActivateCountsARingCallsThePagerAndListsTheCall) {
    ModemSession m(configText({"1", "ATV0", "1", "2", "T", "5551234", "CALLS.LOG"}), {"--dial", "connect", "--delay", "4"});
    E2E& s = m.s;
    toMainMenu(s);
    s.type("a");
    ASSERT_TRUE(s.waitForText(5, 1, "   CALLS RECEIVED:"));
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0", ReadyForCalls));
    s.type("r");
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 1", 6s));
    ASSERT_TRUE(s.waitForText(1, 1, "CALLING PAGER IN", 10s));
    ASSERT_TRUE(s.waitForText(1, 1, "CALLING PAGER NUMBER...ATDT5551234", 5s));
    // The list comes back with the call once the modem has answered CONNECT.
    ASSERT_TRUE(s.waitForText(5, 1, "   CALLS RECEIVED:", 40s)) << s.screenText();
    ASSERT_TRUE(s.waitForText(6, 1, " 1  "));
    EXPECT_NE(s.text(6, 5, 40).find("   1 Rings"), std::string::npos) << s.row(6);
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0", ReadyForCalls));
    ASSERT_TRUE(fileHolds(s.folder(), "modem.log", "< ATS0=0", 2)) << s.folder().read("modem.log");

    const std::string transcript = s.folder().read("modem.log");
    const auto at = [&](const std::string& text) { return transcript.find(text); };
    ASSERT_NE(at("ATZ0"), std::string::npos) << transcript;
    EXPECT_LT(at("ATZ0"), at("ATV0")) << transcript;
    EXPECT_LT(at("ATV0"), at("ATDT5551234")) << transcript;
    // Every byte the modem received, as the transcript writes them: made ready for
    // calls (the reset, the initialization string and S0=0), then the pager call (the
    // reset, the initialization string, the empty line and the dial command, each line
    // ended by one carriage return and the first three by a second one), then made
    // ready again.
    std::string received;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 13 && line.compare(10, 3, " < ") == 0) received += line.substr(13);
    const std::string ready = R"(ATZ0\r\rATV0\r\rATS0=0\r)";
    EXPECT_EQ(received, ready + R"(ATZ0\r\rATV0\r\r\r\rATDT5551234\r)" + ready) << transcript;

    // Holding ESC goes back; a second ACTIVATE finds the port our own channel holds.
    for (int i = 0; i < 5; ++i) s.escape();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    s.type("a");
    ASSERT_TRUE(s.waitForText(5, 1, "   CALLS RECEIVED:"));
    ASSERT_TRUE(s.waitForText(6, 1, " 1  "));
    EXPECT_FALSE(s.find("not available").has_value()) << s.screenText();
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0", ReadyForCalls));
    for (int i = 0; i < 5; ++i) s.escape();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
}

TEST(ModemE2E, DialerCallsMomAndTheCallShowsInTheLogAndPurgesAway) {
    ModemSession m(configText({"1", "ATE0V0", "1", "2", "T", "5551234", "CALLS.LOG", "FRIENDS.DIR"}),
                   {"--delay", "1"});
    E2E& s = m.s;
    toMainMenu(s);
    s.type("d");
    ASSERT_TRUE(s.waitForText(2, 1, "ENTER DIAL  INS ADD  F2 EDIT  DEL REMOVE  ESC RETURN"));
    s.key(VTERM_KEY_INS);
    ASSERT_TRUE(s.waitForText(6, 12, "NAME:"));
    s.type("mom");
    s.enter();
    s.type("5551234");
    s.escape();
    ASSERT_TRUE(s.waitForText(5, 1, "MOM"));
    s.enter();
    ASSERT_TRUE(s.waitForText("PICK UP THE PHONE, THEN PRESS ANY KEY", 30s)) << s.screenText();
    s.type(" ");
    ASSERT_TRUE(s.waitForText("CALL IN PROGRESS"));
    s.type(" ");
    ASSERT_TRUE(s.waitForText(2, 1, "ENTER DIAL"));
    s.escape();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    EXPECT_NE(s.folder().read("modem.log").find("ATDT5551234;"), std::string::npos);
    EXPECT_NE(s.folder().read("modem.log").find("ATH0"), std::string::npos);

    const std::string line = s.folder().read("CALLS.LOG");
    ASSERT_GE(line.size(), 77u) << line;
    EXPECT_EQ(line.substr(0, 3), "MOM");
    EXPECT_EQ(line.substr(30, 7), "5551234");

    // LOG LIST shows it ...
    s.type("l");
    ASSERT_TRUE(s.waitForText(1, 70, "  LOG  "));
    s.enter();
    ASSERT_TRUE(s.waitForText(13, 1, "Press any key to return to the menu..."));
    EXPECT_EQ(s.text(2, 1, 3), "MOM");
    EXPECT_EQ(s.text(2, 53, 8), line.substr(52, 8));
    s.type(" ");
    ASSERT_TRUE(s.waitUntil([&] { return s.text(1, 70, 7) == "  LOG  " && s.cell(2, 1).bg == 7; }, "LOG menu"));
    // ... and PURGE with a later date (the first day of a later year) removes it.
    s.key(VTERM_KEY_RIGHT);
    s.enter();
    ASSERT_TRUE(s.waitForText(1, 1, "» REMOVE ALL LOG FILE ENTRIES BEFORE WHAT DATE?"));
    const int year = std::stoi(line.substr(58, 2));
    s.type("0101" + std::to_string((year + 1) % 100 + 100).substr(1));
    s.enter();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    EXPECT_EQ(s.folder().read("CALLS.LOG"), "");
}

const std::string PagerConfig = configText({"1", "ATE0V0", "1", "2", "T", "5551234", "CALLS.LOG"});

TEST(ModemE2E, AfterAConnectTheModemIsBackOnTheHookAndTheNextRingCounts) {
    ModemSession m(PagerConfig, {"--dial", "connect", "--delay", "1"});
    E2E& s = m.s;
    ASSERT_TRUE(m.activateAndPageOnce()) << s.screenText();
    const std::string transcript = s.folder().read("modem.log");
    const auto connect = transcript.find("> 1\\r");
    ASSERT_NE(connect, std::string::npos) << transcript;
    EXPECT_NE(transcript.find("! DTR dropped: on hook", connect), std::string::npos) << transcript;
    s.type("r");
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 1", 6s)) << s.screenText();
}

TEST(ModemE2E, AModemThatVanishesAndComesBackIsUsedAgainAfterYes) {
    ModemSession m(PagerConfig, {"--dial", "connect", "--delay", "1"});
    E2E& s = m.s;
    // Unplugged while waiting, once the modem is ready for calls again.
    ASSERT_TRUE(m.activateAndPageOnce()) << s.screenText();
    m.unplug();
    ASSERT_TRUE(s.waitForText(1, 1, "» PRINTER I/O ERROR: TRY AGAIN? «", 10s)) << s.screenText();
    m.startSim({"--dial", "connect", "--delay", "1"}, "modem2.log");  // plugged back in
    s.type("y");
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0", 10s)) << s.screenText();
    ASSERT_TRUE(m.ringAndPage()) << s.screenText();
    EXPECT_NE(s.folder().read("modem2.log").find("ATDT5551234"), std::string::npos) << s.folder().read("modem2.log");
    EXPECT_FALSE(s.find("TRY AGAIN").has_value()) << s.screenText();
}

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

// Rings 3.6 s apart, a little more than the longest settling wait, so that each counts.
const std::vector<std::string> IncomingCallSim{"--dial", "connect", "--delay", "1", "--cadence", "3.6", "--control",
                                               "control"};
// Caller ID on, ring count 2, call wait 1.
const std::string CallerIdConfig = configText({"1", "ATE0V0+VCID=1", "2", "1", "T", "5551234", "CALLS.LOG"});
const std::string KeptLine = "MOM                           5551234               01-01-00  10:00:00  01:02\r\n";

// A call of 3 rings with caller ID: listed with the caller, the pager called. Waits
// until the list is back with it.
void incomingCallListed(ModemSession& m) {
    E2E& s = m.s;
    toMainMenu(s);
    s.type("a");
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0", ReadyForCalls));
    ASSERT_TRUE(placeCall(s.folder(), "call 3 5551234 JOHN DOE"));
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 3", 15s)) << s.screenText();
    ASSERT_TRUE(s.waitForText(1, 1, "CALLING PAGER NUMBER...ATDT5551234", 15s)) << s.screenText();
    ASSERT_TRUE(s.waitForText(6, 1, " 1  ", 20s)) << s.screenText();
    EXPECT_NE(s.row(6).find("   3 Rings  5551234  JOHN DOE"), std::string::npos) << s.row(6);
}

TEST(ModemE2E, AnIncomingCallWithCallerIdIsListedPagedAndWithLogCallsLoggedListedAndPurged) {
    ModemSession m(CallerIdConfig, IncomingCallSim, {{"ZADOVAZI_LOG_CALLS", "1"}});
    E2E& s = m.s;
    s.folder().write("CALLS.LOG", KeptLine);
    incomingCallListed(m);
    const std::string log = s.folder().read("CALLS.LOG");
    ASSERT_TRUE(log.starts_with(KeptLine)) << log;
    const std::string line = log.substr(KeptLine.size());
    ASSERT_EQ(line.size(), 81u) << line;
    EXPECT_EQ(line.substr(0, 52), "JOHN DOE                      5551234               ");
    EXPECT_EQ(line.substr(70), "  3 RINGS\r\n");

    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0", ReadyForCalls));
    for (int i = 0; i < 5; ++i) s.escape();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    // LOG LIST shows it after the DIALER's line ...
    s.type("l");
    ASSERT_TRUE(s.waitForText(1, 70, "  LOG  "));
    s.enter();
    ASSERT_TRUE(s.waitForText(13, 1, "Press any key to return to the menu..."));
    EXPECT_EQ(s.text(3, 1, 8), "JOHN DOE") << s.screenText();
    EXPECT_EQ(s.text(3, 53, 8), line.substr(52, 8));
    s.type(" ");
    ASSERT_TRUE(s.waitUntil([&] { return s.text(1, 70, 7) == "  LOG  " && s.cell(2, 1).bg == 7; }, "LOG menu"));
    s.escape();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    // ... and PURGE reads its date: before its own date it stays (the older line
    // goes), before the first day of the next year it goes too.
    const std::string date = line.substr(52, 8);  // MM-DD-YY
    const int year = std::stoi(date.substr(6, 2));
    const std::string nextYear = "0101" + std::to_string((year + 1) % 100 + 100).substr(1);
    for (const std::string& before : {date.substr(0, 2) + date.substr(3, 2) + date.substr(6, 2), nextYear}) {
        s.type("l");
        ASSERT_TRUE(s.waitUntil([&] { return s.text(1, 70, 7) == "  LOG  " && s.cell(2, 1).bg == 7; }, "LOG menu"));
        s.key(VTERM_KEY_RIGHT);
        s.enter();
        ASSERT_TRUE(s.waitForText(1, 1, "» REMOVE ALL LOG FILE ENTRIES BEFORE WHAT DATE?"));
        s.type(before);
        s.enter();
        ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
        EXPECT_EQ(s.folder().read("CALLS.LOG"), before == nextYear ? "" : line) << before;
    }
}

TEST(ModemE2E, WithoutLogCallsAnIncomingCallLeavesTheLogAsItWas) {
    ModemSession m(CallerIdConfig, IncomingCallSim);
    E2E& s = m.s;
    s.folder().write("CALLS.LOG", KeptLine);
    incomingCallListed(m);
    EXPECT_EQ(s.folder().read("CALLS.LOG"), KeptLine);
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

TEST(ModemE2E, WhileActivateWatchesOurLockFilesExistAndAreGoneAfterQuitOrSigterm) {
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "QUIT");
        ModemSession m(PagerConfig, {"--delay", "1"});
        E2E& s = m.s;
        toMainMenu(s);
        s.type("a");
        ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0", ReadyForCalls));
        const std::vector<std::string> held = lockFiles(s);
        ASSERT_EQ(held.size(), 2u) << "LCK..modem and the device's own";
        for (const std::string& text : held) EXPECT_EQ(text, hdbLock(s.pid()));
        if (bySignal) {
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
}

}  // namespace
}  // namespace zv::e2e

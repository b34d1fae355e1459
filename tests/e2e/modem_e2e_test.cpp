// ACTIVATE and DIALER against the simulated Hayes modem on a pseudo-terminal.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <sstream>

#include "e2e/app_steps.hpp"

namespace zv::e2e {
namespace {

using namespace std::chrono_literals;

// The program, started with COM1 pointing at a simulated modem in its folder.
struct ModemSession {
    explicit ModemSession(const std::string& configText, std::vector<std::string> simArgs) : s(prepare(configText)) {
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

TEST(ModemE2E, ActivateCountsARingCallsThePagerAndListsTheCall) {
    ModemSession m(configText({"1", "ATV0", "1", "2", "T", "5551234", "CALLS.LOG"}), {"--dial", "connect", "--delay", "4"});
    E2E& s = m.s;
    toMainMenu(s);
    s.type("a");
    ASSERT_TRUE(s.waitForText(5, 1, "   CALLS RECEIVED:"));
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0"));
    s.type("r");
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 1", 6s));
    ASSERT_TRUE(s.waitForText(1, 1, "CALLING PAGER IN", 10s));
    ASSERT_TRUE(s.waitForText(1, 1, "CALLING PAGER NUMBER...ATDT5551234", 5s));
    // The list comes back with the call once the modem has answered CONNECT.
    ASSERT_TRUE(s.waitForText(5, 1, "   CALLS RECEIVED:", 40s)) << s.screenText();
    ASSERT_TRUE(s.waitForText(6, 1, " 1  "));
    EXPECT_NE(s.text(6, 5, 40).find("   1 Rings"), std::string::npos) << s.row(6);

    const std::string transcript = s.folder().read("modem.log");
    const auto at = [&](const std::string& text) { return transcript.find(text); };
    ASSERT_NE(at("ATZ0"), std::string::npos) << transcript;
    EXPECT_LT(at("ATZ0"), at("ATV0")) << transcript;
    EXPECT_LT(at("ATV0"), at("ATDT5551234")) << transcript;
    // Every byte the modem received, as the transcript writes them: the reset, the
    // initialisation string, the empty line and the dial command, each line ended by
    // one carriage return and the first three by a second one.
    std::string received;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 13 && line.compare(10, 3, " < ") == 0) received += line.substr(13);
    EXPECT_EQ(received, R"(ATZ0\r\rATV0\r\r\r\rATDT5551234\r)") << transcript;

    // Holding ESC goes back; a second ACTIVATE finds the port our own channel holds.
    for (int i = 0; i < 5; ++i) s.escape();
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
    s.type("a");
    ASSERT_TRUE(s.waitForText(5, 1, "   CALLS RECEIVED:"));
    ASSERT_TRUE(s.waitForText(6, 1, " 1  "));
    EXPECT_FALSE(s.find("not available").has_value()) << s.screenText();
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
    toMainMenu(s);
    s.type("a");
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0"));
    ASSERT_TRUE(m.ringAndPage()) << s.screenText();
    const std::string transcript = s.folder().read("modem.log");
    const auto connect = transcript.find("> 1\\r");
    ASSERT_NE(connect, std::string::npos) << transcript;
    EXPECT_NE(transcript.find("! DTR dropped: on hook", connect), std::string::npos) << transcript;
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0"));
    s.type("r");
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 1", 6s)) << s.screenText();
}

TEST(ModemE2E, AModemThatVanishesAndComesBackIsUsedAgainAfterYes) {
    ModemSession m(PagerConfig, {"--dial", "connect", "--delay", "1"});
    E2E& s = m.s;
    toMainMenu(s);
    s.type("a");
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0"));
    ASSERT_TRUE(m.ringAndPage()) << s.screenText();
    m.unplug();
    ASSERT_TRUE(s.waitForText(1, 1, "» PRINTER I/O ERROR: TRY AGAIN? «", 10s)) << s.screenText();
    m.startSim({"--dial", "connect", "--delay", "1"}, "modem2.log");  // plugged back in
    s.type("y");
    ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0", 10s)) << s.screenText();
    ASSERT_TRUE(m.ringAndPage()) << s.screenText();
    EXPECT_NE(s.folder().read("modem2.log").find("ATDT5551234"), std::string::npos) << s.folder().read("modem2.log");
    EXPECT_FALSE(s.find("TRY AGAIN").has_value()) << s.screenText();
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
        ASSERT_TRUE(s.waitForText(1, 1, "WAITING FOR INCOMING CALL...CURRENT RING COUNT: 0"));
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

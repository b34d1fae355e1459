// ACTIVATE and DIALER against the simulated Hayes modem on a pseudo-terminal.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/app_steps.hpp"

namespace zv::e2e {
namespace {

using namespace std::chrono_literals;

// The program, started with COM1 pointing at a simulated modem in its folder.
struct ModemSession {
    explicit ModemSession(const std::string& configText, std::vector<std::string> simArgs) : s(prepare(configText)) {
        simArgs.insert(simArgs.end(), {"--link", (s.folder() / "modem").string(), "--transcript",
                                       (s.folder() / "modem.log").string()});
        sim.emplace(HAYES_SIM_BINARY, simArgs, s.folder().path());
        EXPECT_TRUE(sim->waitForOutput("/dev/pts/"));
        s.start();
    }
    static Launch prepare(const std::string& configText) {
        Launch l;
        l.start = false;
        l.files["VIVARIZ.CFG"] = configText;
        l.env["ZADOVAZI_COM1"] = "modem";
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

}  // namespace
}  // namespace zv::e2e

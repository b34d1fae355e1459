// Fuzz target: the DIALER's call, with a modem that answers each line the program
// sends with replies taken from the input (see fuzz_modem.hpp) and a user who
// presses a key now and then (never Ctrl-C). Checks that the call ends in one of
// its outcomes within a bounded time on the fake clock: placed, with exactly one
// call-log line for the entry; or not placed, with a result word (or the words
// for a modem that gave none in time) on the screen and no log line. Either way the modem is told to hang up last.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/blank_text.hpp"
#include "dialer/dialer_call.hpp"
#include "fakes/fake_keyboard.hpp"
#include "fuzz_modem.hpp"
#include "fuzz_support.hpp"
#include "modem/modem_session.hpp"
#include "modem/modem_timing.hpp"

namespace {

[[noreturn]] void fail(const char* what) { zv::fuzz::fail("dialer_call_fuzz", what); }

constexpr std::string_view NotPlaced = "THE CALL WAS NOT PLACED: ";
constexpr std::string_view PickUp = "PICK UP THE PHONE";

// The last row on the screen that starts with the notice of a call not placed or
// the request to pick up ("" for none). Rows the modem's echo filled come before
// it: nothing the modem says is shown after the dial's result.
std::string outcomeRow(const zv::TextScreen& screen) {
    for (int row = zv::TextScreen::Rows; row >= 1; --row) {
        const std::string text = zv::withoutTrailingBlanks(screen.rowText(row));
        if (text.starts_with(NotPlaced) || text.starts_with(PickUp)) return text;
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    zv::fuzz::Program p;
    zv::fuzz::ScriptedModem modem(p, bytes);
    zv::fuzz::keyEverySecond(p, 1000);
    const std::string log = zv::fuzz::privateFolder() + "CALLS.LOG";
    std::remove(log.c_str());

    zv::DerivedSettings derived;
    derived.comPort = 1;
    derived.comDevice = "COM1:";
    derived.initString = "ATV0";
    derived.dialPrefix = "ATDT";
    derived.logFileName = log;
    const zv::DialerEntry entry{"ANNA", "555-1234", ""};
    const double start = p.clock.elapsed();
    bool placed = false;
    try {
        placed = zv::placeCall(p.sys, derived, entry);
    } catch (const zv::test::ScriptExhausted&) {
        fail("the call never ended");
    }

    // The preparation's reply waits and settling, the time for the dial's result, a
    // key for each of the three waits, and every byte echoed at its pace (a little
    // more for the clock's steps).
    using namespace zv::modem_timing;
    const double limit =
        2 * ReplyWait + CommandSettle + DialLimit + 3 + 1 + 1.2 * ReplyPace * static_cast<double>(size);
    if (p.clock.elapsed() - start > limit) fail("the call took longer than it may");
    if (modem.lines.empty() || modem.lines.back() != "ATH0") fail("the modem was not told to hang up last");

    const std::string outcome = outcomeRow(p.screen);
    const std::string logged = zv::fuzz::readFile(log);
    if (placed) {
        const std::string head =
            zv::fitToWidth(entry.name, zv::DialerNameWidth) + zv::fitToWidth(entry.number, zv::DialerNumberWidth);
        if (!outcome.starts_with(PickUp)) fail("a placed call without the request to pick up");
        if (logged.rfind(head, 0) != 0 || logged.find("\r\n") != logged.size() - 2)
            fail("a placed call without exactly one log line for the entry");
    } else {
        const std::string word = outcome.starts_with(NotPlaced) ? outcome.substr(NotPlaced.size()) : "";
        if (word != "NO CARRIER" && word != "ERROR" && word != "NO DIALTONE" && word != "BUSY" && word != "NO ANSWER" &&
            word != zv::noAnswerText())
            fail("a call not placed without a result word, or the modem's silence");
        if (!logged.empty()) fail("a call not placed was logged");
    }
    return 0;
}

// Fuzz target: the pager call's dialing, with a modem that answers each line the
// program sends with replies taken from the input (see fuzz_modem.hpp) and a user
// who presses a key now and then. Checks that the call always ends with one of the
// result words after one to ten dials, within a bounded time on the fake clock
// (each dial decided within 90 seconds and followed by at most the 30 s busy wait,
// plus the paced echo of every reply byte), and that the modem channel is left open except
// after a dial no result decided, which ends in NO CARRIER.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "activate/screen_pager_console.hpp"
#include "fakes/fake_keyboard.hpp"
#include "fuzz_modem.hpp"
#include "fuzz_support.hpp"
#include "modem/modem_timing.hpp"
#include "notify/modem_dialer.hpp"

namespace {

[[noreturn]] void fail(const char* what) { zv::fuzz::fail("modem_dialer_fuzz", what); }

bool resultWord(const std::string& s) {
    return s == "CONNECT" || s == "NO CARRIER" || s == "ERROR" || s == "NO DIALTONE" || s == "BUSY";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    zv::fuzz::Program p;
    zv::fuzz::ScriptedModem modem(p, bytes);
    zv::fuzz::keyEverySecond(p, 2000);
    const double start = p.clock.elapsed();

    const std::string dial = "ATDT5551234";
    std::string dialCommand;  // the result's word
    try {
        dialCommand = std::string(zv::resultText(zv::modemDialer(p.sys, "COM1:", "ATV0", dial)));
    } catch (const zv::test::ScriptExhausted&) {
        fail("the pager call never ended");
    }
    if (!resultWord(dialCommand)) fail("the call did not end with a result word");
    std::size_t dials = 0;
    for (const std::string& line : modem.lines) dials += line == dial;
    if (dials < 1 || dials > 10) fail("not one to ten dials");
    // Each dial: the empty line's reply wait, the settling, the time for its result,
    // a NO DIALTONE notice's key and the busy wait; then the preparation, the line
    // freed and every byte echoed at its pace (a little more for the clock's steps).
    using namespace zv::modem_timing;
    const double perDial = ReplyWait + CommandSettle + DialLimit + 1 + RedialWait;
    const double limit = static_cast<double>(dials) * perDial + 2 * ReplyWait + CommandSettle + HangUpPulse + 1 +
                         1.2 * ReplyPace * static_cast<double>(size);
    if (p.clock.elapsed() - start > limit) fail("the call took longer than its dials may");
    if (p.serial.channelOpen() && p.serial.lineDrops.empty()) fail("the phone line was not freed at the end");
    if (!p.serial.channelOpen() && dialCommand != "NO CARRIER") fail("the channel closed after a decided dial");
    return 0;
}

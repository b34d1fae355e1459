#pragma once
// Where the ring monitor hears a ring, besides the R key: the ring indicator bit of
// the status word, the driver's count of ring-indicator changes, and the modem's own
// RING result codes on the modem channel (with the caller ID that comes between the
// rings).
//
// How this works: each waiting pass calls look(), which says whether any of the
// three shows a ring that has not been counted. The ring indicator counts when it
// comes on; a line that stays on is one ring, however long. The counter counts
// when it has moved since the last look. After the ring's settling wait, absorb()
// takes in what the ring left behind meanwhile (the RING code that goes with an RI
// pulse, the counter's moves for its edges, the line's level), so that a modem that
// reports a ring in two ways counts it once. Every serial operation goes through the
// error trap; when the trap had the operation run again (YES, or a returned modem in
// watch mode), the modem channel may have been opened anew and reopened() says so
// once, so the modem can be prepared again.
#include <cstdint>
#include <optional>

#include "modem/unsolicited.hpp"
#include "platform/serial/line_watch.hpp"
#include "platform/services.hpp"

namespace zv {

class RingSources {
public:
    RingSources(Services& sys, std::uint16_t uartBase);

    // A waiting phase begins: the counter's present reading is no ring, and what the
    // modem reported before (while the pager was called) is none either.
    void begin();
    // While armed, the keyboard's waits end when the modem sends something or the
    // ring indicator changes, so the waiting pass can block between them. Disarmed
    // before the channel is closed (the pager call, making the modem ready again).
    void arm();
    void disarm();
    // True when a source shows a new ring.
    bool look();
    // After the settling wait: what arrived meanwhile belongs to the ring just counted.
    void absorb();
    // The caller ID reported for the call in progress, taken (the next call's starts empty).
    CallerId takeCaller() { return modem_.takeCaller(); }
    // Forgets what the modem sent before it was prepared again.
    void modemPrepared() { modem_.dropPartialLine(); }
    // True once after a serial operation of these sources was run again by the error trap.
    bool reopened();

private:
    // The program's error trap, noting when it had an operation run again.
    class NotingTrap final : public ErrorTrap {
    public:
        explicit NotingTrap(ErrorTrap& inner) : inner_(inner) {}
        void handle(const PlatformError& failure) override {
            inner_.handle(failure);
            retried = true;
        }
        void recovered() override { inner_.recovered(); }
        void beforeOperation() override { inner_.beforeOperation(); }
        bool retried = false;

    private:
        ErrorTrap& inner_;
    };

    bool ringIndicator();
    long ringEvents();
    int modemRings();

    NotingTrap trap_;
    Services sys_;
    // Declared in this order so that the wake sources go before the watch whose
    // descriptor one of them is.
    std::optional<LineWatch> lineWatch_;
    std::optional<WakeSource> lineWake_;
    std::optional<WakeSource> modemWake_;
    std::uint16_t uartBase_;
    UnsolicitedParser modem_;
    bool indicatorOn_ = false;  // the level at the last sample
    long events_ = 0;           // the counter at the last look
};

}  // namespace zv

#pragma once
// Where a ring is heard, besides the R key: the ring indicator bit of the status
// word, the driver's count of ring-indicator changes, and the modem's own RING
// result codes on the modem channel (with the caller ID that comes between the
// rings).
//
// How this works: each pass of a waiting loop calls look(), which says whether any
// of the three shows a ring that has not been seen, and hands on what the modem sent
// (its bytes, for the result codes of the modem's preparation, and what the parser
// made of them), and says where each ring was heard: on the line, or in the modem's
// reports. The ring indicator counts when it comes on; a line that stays on is one
// ring, however long. The counter counts when it has moved since the last look. Each
// ring the modem reports is one ring, however close behind the one before (the call
// detector settles only a ring on the line, which is a level that lasts). A modem
// that reports one ring in both ways shows it twice within moments; the call
// detector hears the second as the first (see call_detector.hpp). Every
// serial operation goes through the error trap; when the trap had the operation run
// again (YES, or a returned modem in watch mode), the modem channel may have been
// opened anew and reopened() says so once, so the modem can be prepared again.
//
// While armed, wakeFds() are the descriptors whose input means there is something
// to look at: the modem channel, and the ring indicator's watch where the device has
// modem lines. A waiting loop adds them to its wait.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error_trap.hpp"
#include "modem/unsolicited.hpp"
#include "platform/serial/pc_serial_ports.hpp"
#include "platform/serial/serial.hpp"

namespace zv {

class RingSources {
public:
    RingSources(Serial& serial, ErrorTrap& trap, std::uint16_t uartBase);

    // A waiting phase begins: the counter's present reading is no ring, and what the
    // modem reported before (while the pager was called) is none either.
    void begin();
    // The ring indicator's watch is started on the open channel, or stopped before
    // the channel is closed (the pager call, making the modem ready again).
    void arm();
    void disarm();
    std::vector<int> wakeFds() const;

    // What a look found.
    struct Heard {
        bool lineRing = false;                  // the ring indicator came on, or its counter moved
        int reportedRings = 0;                  // the rings the modem reported, each one ring
        std::string bytes;                      // what the modem sent since the last look
        std::vector<UnsolicitedEvent> reports;  // the rings and caller ID fields in them, in order
    };
    Heard look();

    // The caller ID reported for the call in progress so far, and taking it (the next
    // call's starts empty).
    const CallerId& caller() const { return modem_.caller(); }
    CallerId takeCaller() { return modem_.takeCaller(); }
    // The caller ID of the call in progress can grow no more.
    bool callerComplete() const { return modem_.callerComplete(); }
    // Forgets a partly received line, as after the channel was opened anew.
    void channelOpened() { modem_.dropPartialLine(); }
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

    Serial& serial_;
    PcSerialPorts ports_;
    NotingTrap trap_;
    std::unique_ptr<LineChangeWatch> ringWatch_;
    std::uint16_t uartBase_;
    int port_;  // the COM port at that base, whose driver counts the ring indicator's changes
    UnsolicitedParser modem_;
    bool indicatorOn_ = false;  // the level at the last sample
    long events_ = 0;           // the counter at the last look
};

}  // namespace zv

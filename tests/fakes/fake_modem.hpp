#pragma once
// A Hayes modem on the fake serial layer, for stories that run on the fake clock.
//
// How this works: what the program writes on the modem channel goes to the
// simulator's modem (tools/hayes-sim's HayesModem, which holds no time and does no
// I/O), and what that modem answers arrives on the channel at the fake clock's
// present time. Its timed output (a dial's result after the dial's delay, the rings
// and the caller ID of incoming calls at their cadence) arrives when the clock
// reaches it: every operation first brings the modem up to the clock's time, so
// that each report is made as the modem stands at its moment (numeric or verbose,
// caller ID on or off). nextArrival() tells a fake keyboard when the channel's
// descriptor is next readable, so that a wait which watches the modem ends then,
// and seconds of a story cost microseconds.
//
// The channel keeps the real serial layer's contract: a closed channel is error
// 52, taking past what arrived 62; a modem that vanishes gives 57 and its channel
// is given up, the next operation opening the device again by its name (still 57
// while it is gone); opening a device that is not there is 68. Closing the channel
// and dropping the line drop DTR, which puts the modem back on the hook.
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fakes/arriving_bytes.hpp"
#include "fakes/fake_clock.hpp"
#include "hayes_modem.hpp"
#include "incoming_calls.hpp"
#include "platform/serial/serial.hpp"

namespace zv::test {

class FakeModem : public Serial {
public:
    // The open channel's made-up descriptor, for a keyboard's wake sources.
    static constexpr int ChannelFd = 1001;
    // How long the ring indicator stays on for each ring, when the modem has one.
    static constexpr double RingIndicatorOn = 2;

    // The modem on COM`port` (1..4); `dialing` is what each ATD leads to, as
    // hayes-sim's --dial takes it ("busy@0.5,connect", "silent", "hangup-exit"),
    // each after `delay` seconds unless it names its own; `cadence` is the seconds
    // from one ring to the next.
    explicit FakeModem(FakeClock& clock, const std::string& dialing = "connect", double delay = 5, double cadence = 6,
                       int port = 1);

    // An incoming call `after` seconds from now (or once the call before it has
    // finished ringing), ringing `rings` times, with caller ID when a number or a
    // name is given.
    void call(double after, int rings, const std::string& number = "", const std::string& name = "");
    // The modem is gone at once, as an unplugged one is.
    void unplug();
    // It is back, freshly powered on: echo and result words as after a reset, its
    // dial outcomes from the first again (or the ones given).
    void plugIn();
    void plugIn(const std::string& dialing, double delay = 5);
    // From now on the modem is one of hayes-sim's --personality families
    // ("rockwell", "gsm", ...), freshly powered on; "standard" is today's modem.
    void playFamily(const std::string& personality);
    // The ring indicator comes on with each ring (a modem on a real serial port); a
    // pseudo-terminal's simulator has none, which is the default.
    bool ringIndicator = false;

    // Every byte the modem received, in order; every byte it sent (whether the
    // program read it or not).
    std::string heard;
    std::string said;
    // When each of these happened (fake clock seconds), in order: a line the modem
    // received (without its carriage return), "DTR dropped", "unplugged",
    // "plugged in".
    struct Note {
        double at;
        std::string what;
    };
    std::vector<Note> notes;
    // When the first note that begins with the text came; -1 when none did.
    double firstNote(const std::string& start, double after = -1e18) const;
    // When the modem reported each ring (fake clock seconds), whether the channel
    // was open or not.
    const std::vector<double>& ringTimes() const { return rings_; }
    // How many times the channel was opened.
    int opens = 0;
    // Called with every line the program writes (without its CR), once the modem
    // has heard it: what the world does then (a call rings in, the modem is
    // unplugged) happens at that moment.
    std::function<void(const std::string&)> onLine;

    // When the channel's descriptor is next readable: the first byte not yet taken
    // in, or the moment the modem vanished (fake clock seconds; infinity when
    // nothing is on its way).
    double nextArrival() const;

    bool portAvailable(int port) override;
    ModemLines modemLines(int port) override;
    // A modem on a real serial port (ringIndicator) has modem lines; the
    // simulator's pseudo-terminal has none.
    bool carriesModemLines(int port) override { return port == port_ && ringIndicator; }
    bool channelOpen() const override { return open_; }
    int channelFd() const override { return open_ ? ChannelFd : -1; }
    void openChannel(const std::string& device) override;
    void writeLine(const std::string& text) override;
    int received() override;
    char take() override;
    void closeChannel() override;
    void hangUp(double seconds) override;

private:
    void catchUp();
    void send(double at, const std::string& bytes);
    void dtrDropped();
    void reopenIfLost();
    [[noreturn]] void vanished();
    void usable();
    std::string deviceName() const { return "COM" + std::to_string(port_) + ":"; }

    FakeClock& clock_;
    int port_;
    double cadence_;
    std::vector<hayes::DialOutcome> dials_;
    const hayes::Personality* personality_ = &hayes::standardPersonality();
    hayes::HayesModem modem_;
    hayes::IncomingCalls calls_;
    bool plugged_ = true;
    double unpluggedAt_ = 0;
    bool open_ = false;
    bool lost_ = false;          // the channel was given up when the modem vanished
    std::string line_;           // what the modem has received of the line in progress
    ArrivingBytes input_;        // sent, on its way or taken in
    std::vector<double> rings_;  // when the modem reported each ring
};

}  // namespace zv::test

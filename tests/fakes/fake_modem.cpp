#include "fakes/fake_modem.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "base/error_trap.hpp"
#include "platform/serial/serial_port_table.hpp"
#include "sim_options.hpp"

namespace zv::test {

namespace {

// The dial outcomes as hayes-sim reads them from its command line.
std::vector<hayes::DialOutcome> dialOutcomes(const std::string& dialing, double delay) {
    std::string delayText = std::to_string(delay);
    std::string program = "hayes-sim", dial = "--dial", delayOption = "--delay", list = dialing;
    char* argv[] = {program.data(), dial.data(), list.data(), delayOption.data(), delayText.data()};
    hayes::SimOptions options;
    std::string error;
    if (!hayes::parseOptions(5, argv, options, error)) throw std::invalid_argument(error);
    return options.dials;
}

// The wall-clock time whose local reading is the fake clock's: the caller ID's date and time.
std::time_t wallTime(FakeClock& clock) {
    const LocalTime t = clock.now();
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

FakeModem::FakeModem(FakeClock& clock, const std::string& dialing, double delay, double cadence, int port)
    : clock_(clock),
      port_(port),
      cadence_(cadence),
      dials_(dialOutcomes(dialing, delay)),
      modem_(dials_),
      calls_(cadence) {}

void FakeModem::call(double after, int rings, const std::string& number, const std::string& name) {
    hayes::IncomingCall call;
    call.rings = rings;
    call.number = number;
    call.name = name;
    calls_.place(call, clock_.elapsed() + after);
}

void FakeModem::unplug() {
    catchUp();
    plugged_ = false;
    unpluggedAt_ = clock_.elapsed();
    notes.push_back({clock_.elapsed(), "unplugged"});
}

void FakeModem::plugIn() {
    catchUp();
    modem_ = hayes::HayesModem(dials_, *personality_);
    line_.clear();
    plugged_ = true;
    notes.push_back({clock_.elapsed(), "plugged in"});
}

void FakeModem::playFamily(const std::string& personality) {
    personality_ = hayes::findPersonality(personality);
    if (!personality_) throw std::invalid_argument("no such personality: " + personality);
    catchUp();
    modem_ = hayes::HayesModem(dials_, *personality_);
    line_.clear();
}

void FakeModem::plugIn(const std::string& dialing, double delay) {
    dials_ = dialOutcomes(dialing, delay);
    plugIn();
}

double FakeModem::firstNote(const std::string& start, double after) const {
    for (const Note& n : notes)
        if (n.at >= after && n.what.starts_with(start)) return n.at;
    return -1;
}

double FakeModem::nextArrival() const {
    if (!open_) return std::numeric_limits<double>::infinity();
    // The open channel of a modem that is gone is hung up, which a wait finds at once.
    if (!plugged_) return unpluggedAt_;
    return std::min({modem_.nextDue(), calls_.nextDue(), input_.nextArrival()});
}

// Everything the modem had to send by now, sent at its own moment, in time order.
void FakeModem::catchUp() {
    const double now = clock_.elapsed();
    for (;;) {
        const double dialAt = modem_.nextDue(), callAt = calls_.nextDue();
        const double at = std::min(dialAt, callAt);
        if (!(at <= now + 1e-9)) break;
        if (dialAt <= callAt) {
            send(at, modem_.due(at));
        } else {
            int rings = 0;
            const std::string report = calls_.due(at, modem_, wallTime(clock_), &rings);
            if (rings > 0) rings_.push_back(at);
            send(at, report);
        }
    }
}

// What the modem sends reaches the program only while the channel is open: a real
// port's buffer is flushed when it is opened again.
void FakeModem::send(double at, const std::string& bytes) {
    if (bytes.empty() || !plugged_) return;
    said += bytes;
    if (open_) input_.arriveAt(at, bytes);
}

// DTR dropped: the modem hangs up and goes back on the hook.
void FakeModem::dtrDropped() {
    modem_.dtrDropped();
    notes.push_back({clock_.elapsed(), "DTR dropped"});
}

// The channel a vanished modem left is opened again by the device's name.
void FakeModem::reopenIfLost() {
    if (!lost_) return;
    if (!plugged_) vanished();
    lost_ = false;
    openChannel(deviceName());
}

void FakeModem::vanished() {
    if (open_) {
        open_ = false;
        lost_ = true;
        input_.clear();
    }
    raise(err::DeviceIoError, deviceName() + " input/output error");
}

// Before an operation on the open channel: the modem has its say up to now, and a
// modem that is gone fails the operation.
void FakeModem::usable() {
    catchUp();
    reopenIfLost();
    if (!open_) raise(err::BadFileNumber, "the modem channel is not open");
    if (!plugged_) vanished();
}

bool FakeModem::portAvailable(int port) { return port == port_ && (plugged_ || open_); }

ModemLines FakeModem::modemLines(int port) {
    if (port != port_) raise(err::DeviceUnavailable, "COM" + std::to_string(port) + ": no modem there");
    catchUp();
    if (!plugged_) vanished();
    const double now = clock_.elapsed();
    ModemLines lines = NoModemLines;
    if (ringIndicator)
        for (double at : rings_) lines.ringIndicator = lines.ringIndicator || (now >= at && now < at + RingIndicatorOn);
    return lines;
}

void FakeModem::openChannel(const std::string& device) {
    catchUp();
    closeChannel();
    if (comPortOfDeviceName(device) != port_) raise(err::DeviceUnavailable, device + ": no such device");
    if (!plugged_) raise(err::DeviceUnavailable, device + ": no such file or directory");
    open_ = true;
    ++opens;
}

void FakeModem::writeLine(const std::string& text) {
    usable();
    const double now = clock_.elapsed();
    const std::string bytes = text + "\r";
    heard += bytes;
    for (char c : bytes) {
        if (c != '\r') {
            line_ += c;
            continue;
        }
        notes.push_back({now, line_});
        line_.clear();
    }
    send(now, modem_.receive(bytes, now));
    // A dial that makes the line vanish: the modem is gone from now on.
    if (modem_.hungUp()) {
        plugged_ = false;
        unpluggedAt_ = now;
        notes.push_back({now, "unplugged"});
    }
    if (onLine) onLine(text);
}

int FakeModem::received() {
    usable();
    return input_.takeIn(clock_.elapsed());
}

char FakeModem::take() {
    if (!open_) raise(err::BadFileNumber, "the modem channel is not open");
    if (!input_.waiting()) raise(err::InputPastEnd, "nothing received");
    return input_.take();
}

void FakeModem::closeChannel() {
    catchUp();
    lost_ = false;
    if (!open_) return;
    open_ = false;
    input_.clear();
    if (plugged_) dtrDropped();
}

void FakeModem::hangUp(double seconds) {
    usable();
    dtrDropped();
    // DTR stays low for that long on the program's clock, as the real layer sleeps it.
    clock_.advance(seconds);
}

}  // namespace zv::test

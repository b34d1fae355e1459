#pragma once
#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error_trap.hpp"
#include "fakes/arriving_bytes.hpp"
#include "fakes/fake_clock.hpp"
#include "platform/serial/pc_serial_ports.hpp"
#include "platform/serial/serial.hpp"

namespace zv::test {

// A scripted serial layer: which ports exist, when the ring indicator is on, and a
// modem that answers each line the program sends. The ports show themselves under
// the PC's base addresses (statusReads names each reading's port by its base).
class FakeSerial : public Serial {
public:
    explicit FakeSerial(FakeClock& clock) : clock_(clock) {}

    // The open channel's made-up descriptor, for a keyboard's wake sources.
    static constexpr int ChannelFd = 1000;
    // The made-up descriptor of a watch on the channel's ring indicator.
    static constexpr int RingWatchFd = 1002;

    static constexpr std::array<std::uint16_t, 5> Bases = ComBases;

    // Ports 1..4 that exist (all by default).
    std::array<bool, 5> present{false, true, true, true, true};
    // Ring indicator on from..to (fake clock seconds).
    std::vector<std::pair<double, double>> ringOn;
    // When the driver counted a change of the ring indicator (fake clock seconds);
    // ringIndicatorChanges() gives how many have come.
    std::vector<double> ringPulses;
    // The channel's device has modem lines, so its ring indicator can be watched.
    bool watchableRingLine = false;
    // Watches of the ring indicator that are alive, and how often one was acknowledged.
    int ringWatches = 0;
    int ringWatchAcknowledgements = 0;
    // Called with every line the program writes (without its CR).
    std::function<void(const std::string&)> onLine;
    // Every byte written, CRs included.
    std::string sent;
    std::vector<std::string> opened;
    std::vector<std::uint16_t> statusReads;
    // The port of each reading of the ring indicator's change count.
    std::vector<int> changeCountReads;
    int closes = 0;
    // Error code raised by the next openChannel (0 = none).
    int failOpen = 0;
    // Error code raised by the next writeLine (0 = none).
    int failWrite = 0;
    // Error code raised by the next modemLines() (0 = none).
    int failLines = 0;
    // Error code raised by the next received() and the next take() (0 = none).
    int failReceived = 0;
    int failTake = 0;
    // What unlockedReason() says: why no lock file was written ("" for none needed).
    std::string unlocked;
    // When each hang-up came (fake clock seconds), and how long DTR stayed low.
    std::vector<std::pair<double, double>> lineDrops;
    // Called at each hang-up, as the modem hangs up.
    std::function<void()> onDrop;

    // Bytes that arrive the given number of seconds from now (after those that
    // arrive at the same moment or sooner, whenever they were scripted).
    void reply(const std::string& bytes, double delay = 0.1) { input_.arriveAt(clock_.elapsed() + delay, bytes); }

    // When the channel's descriptor is next readable: when the first reply not yet
    // taken in arrives (fake clock seconds; infinity when none is on its way).
    double nextArrival() const { return input_.nextArrival(); }

    std::string portPath(int port) const override { return "/dev/ttyS" + std::to_string(port - 1); }
    std::string unlockedReason(int) const override { return unlocked; }

    bool portAvailable(int port) override { return port >= 1 && port <= 4 && present[port]; }
    ModemLines modemLines(int port) override {
        statusReads.push_back(comBaseOf(port));
        if (failLines) raise(std::exchange(failLines, 0), "COM" + std::to_string(port) + ": in use by another program");
        ModemLines lines = NoModemLines;
        for (auto [from, to] : ringOn)
            if (clock_.elapsed() >= from && clock_.elapsed() < to) lines.ringIndicator = true;
        return lines;
    }
    long ringIndicatorChanges(int port) override {
        changeCountReads.push_back(port);
        long n = 0;
        for (double t : ringPulses)
            if (t <= clock_.elapsed()) ++n;
        return n;
    }
    bool channelOpen() const override { return open_; }
    int channelFd() const override { return open_ ? ChannelFd : -1; }
    std::unique_ptr<LineChangeWatch> watchRingIndicator() override {
        if (!open_ || !watchableRingLine) return nullptr;
        return std::make_unique<RingWatch>(*this);
    }
    void openChannel(const std::string& device) override {
        if (failOpen) {
            int code = failOpen;
            failOpen = 0;
            raise(code, device + ": open failed");
        }
        opened.push_back(device);
        open_ = true;
    }
    void writeLine(const std::string& text) override {
        if (!open_) raise(err::BadFileNumber, "channel not open");
        if (failWrite) raise(std::exchange(failWrite, 0), "write failed");
        sent += text + "\r";
        if (onLine) onLine(text);
    }
    // As the real layer: a closed channel is error 52, taking past what arrived 62.
    int received() override {
        if (!open_) raise(err::BadFileNumber, "channel not open");
        if (failReceived) raise(std::exchange(failReceived, 0), "receive failed");
        return input_.takeIn(clock_.elapsed());
    }
    char take() override {
        if (!open_) raise(err::BadFileNumber, "channel not open");
        if (failTake) raise(std::exchange(failTake, 0), "receive failed");
        if (!input_.waiting()) raise(err::InputPastEnd, "nothing received");
        return input_.take();
    }
    void hangUp(double seconds) override {
        if (!open_) raise(err::BadFileNumber, "channel not open");
        lineDrops.emplace_back(clock_.elapsed(), seconds);
        if (onDrop) onDrop();
    }
    void closeChannel() override {
        if (open_) ++closes;
        open_ = false;
        input_.clearTakenIn();
    }

private:
    class RingWatch final : public LineChangeWatch {
    public:
        explicit RingWatch(FakeSerial& serial) : serial_(serial) { ++serial_.ringWatches; }
        ~RingWatch() override { --serial_.ringWatches; }
        int wakeFd() const override { return RingWatchFd; }
        bool acknowledge() override {
            ++serial_.ringWatchAcknowledgements;
            return false;
        }

    private:
        FakeSerial& serial_;
    };

    FakeClock& clock_;
    bool open_ = false;
    ArrivingBytes input_;
};

}  // namespace zv::test

#pragma once
// Wakes a waiting loop when a serial port's status lines change (the ring
// indicator), so that the loop can block instead of sampling them.
//
// A thread waits for the change with TIOCMIWAIT where the driver has it (8250
// UARTs, cdc-acm): the process then wakes only when the line moves. Where the
// driver lacks it (a pseudo-terminal, some USB adapters), the thread samples the
// lines at 20 Hz and wakes the loop only when they differ from the last sample.
// Either way the loop adds wakeFd() to the keyboard's wake sources:
//
//   LineWatch ring(channelFd, TIOCM_RNG);
//   WakeSource wake(sys.keyboard, ring.wakeFd());
//   for (;;) {
//       ... look at the ring line as the loop does ...
//       std::string k = sys.keyboard.waitKey(secondsLeft(sys.clock, start, window));
//       ring.acknowledge();
//   }
#include <pthread.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/serial/serial.hpp"

namespace zv {

class LineWatch final : public LineChangeWatch {
public:
    // Reads the status lines (TIOCM_* bits), for sampling; called from the thread.
    using Sampler = std::function<int()>;
    // Watches the lines in `mask` (TIOCM_RNG, ...) of the open device fd, which
    // must stay open while the watch lives. `sample` replaces TIOCMGET when sampling.
    LineWatch(int fd, int mask, Sampler sample = {});
    ~LineWatch() override;  // stops the thread
    LineWatch(const LineWatch&) = delete;
    LineWatch& operator=(const LineWatch&) = delete;

    // Readable (POLLIN) once the lines have changed, until acknowledge().
    int wakeFd() const override { return wake_; }
    // Takes the notice of the changes seen so far; true when there was one.
    bool acknowledge() override;
    // True once the thread has found TIOCMIWAIT missing and samples instead.
    bool sampling() const { return sampling_.load(); }

    static constexpr double SamplingInterval = 0.05;

private:
    void run();
    void waitForChanges();
    void sampleForChanges();
    void notify();

    int fd_;
    int mask_;
    Sampler sample_;
    int wake_ = -1;  // eventfd the loop waits on
    int stop_ = -1;  // eventfd that ends the sampling thread
    std::atomic<bool> stopping_{false};
    std::atomic<bool> sampling_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace zv

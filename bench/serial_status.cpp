// The ring monitor's sample: the UART status word (the modem lines under it) on a
// port mapped to a pseudo-terminal.
//
// Side by side in one run:
//   - the status word through the status line the serial layer keeps open (what the
//     ring monitor's waiting phase does every pass), and through the open modem
//     channel (after a pager call);
//   - opening, reading and closing the device for every sample, the design the
//     layer does not use.
// Usage: bench_serial_status [samples]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/serial/pc_serial_ports.hpp"
#include "platform/serial/posix_serial.hpp"

namespace {

using Steady = std::chrono::steady_clock;

double microsecondsPer(Steady::time_point start, long samples) {
    return std::chrono::duration<double, std::micro>(Steady::now() - start).count() / static_cast<double>(samples);
}

}  // namespace

int main(int argc, char** argv) {
    const long samples = argc > 1 ? std::atol(argv[1]) : 200000;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("bench_serial_status: pty");
        return 1;
    }
    const std::string slave = ::ptsname(master);
    int hold = ::open(slave.c_str(), O_RDWR | O_NOCTTY);  // the line stays up between opens

    zv::PosixSerial serial([&](const char* name) -> const char* {
        if (std::string(name) == "ZADOVAZI_LOCK_DIR") return "/nonexistent/lock";
        return std::string(name) == "ZADOVAZI_COM1" ? slave.c_str() : nullptr;
    });
    zv::PcSerialPorts ports(serial);
    const std::uint16_t base = ports.comBaseAddress(1);
    if (base == 0) {
        std::fprintf(stderr, "bench_serial_status: %s is not usable\n", slave.c_str());
        return 1;
    }

    unsigned sink = 0;
    auto start = Steady::now();
    for (long i = 0; i < samples; ++i) sink += ports.readUartStatus(base);
    const double kept = microsecondsPer(start, samples);

    serial.openChannel("COM1:");
    start = Steady::now();
    for (long i = 0; i < samples; ++i) sink += ports.readUartStatus(base);
    const double channel = microsecondsPer(start, samples);
    serial.closeChannel();

    start = Steady::now();
    for (long i = 0; i < samples; ++i) {
        int fd = ::open(slave.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        int bits = 0;
        ::ioctl(fd, TIOCMGET, &bits);
        ::close(fd);
        sink += static_cast<unsigned>(bits);
    }
    const double reopened = microsecondsPer(start, samples);

    std::printf("The UART status word on a pty, %ld samples each (checksum %u)\n", samples, sink);
    std::printf("  kept-open status line : %8.2f us a sample (%10.0f samples/s)\n", kept, 1e6 / kept);
    std::printf("  through the channel   : %8.2f us a sample (%10.0f samples/s)\n", channel, 1e6 / channel);
    std::printf("  open+read+close       : %8.2f us a sample (%10.0f samples/s)\n", reopened, 1e6 / reopened);
    ::close(hold);
    ::close(master);
    return 0;
}

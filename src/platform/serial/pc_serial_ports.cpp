/*
 * Translates between port numbers, PC base addresses and modem lines, holding no state but the
 * serial layer, which it asks only for ports 1 to 4.
 */
#include "platform/serial/pc_serial_ports.hpp"

namespace zv {

namespace {
constexpr std::uint16_t LineStatusIdle = 0x60;  // THR empty, transmitter empty
// Every bit but 15 is set, so the ring indicator bit tests as 1 here too.
constexpr std::uint16_t NoPortStatus = 0x7FFF;
}  // namespace

std::uint16_t comBaseOf(int port) { return port >= 1 && port <= 4 ? ComBases[port] : 0; }

int comPortOf(std::uint16_t base) {
    for (int port = 1; port <= 4; ++port)
        if (ComBases[port] == base) return port;
    return 0;
}

std::uint16_t modemStatusWord(const ModemLines& lines) {
    std::uint16_t msr = 0;
    if (lines.clearToSend) msr |= 0x10;
    if (lines.dataSetReady) msr |= 0x20;
    if (lines.ringIndicator) msr |= 1u << RingIndicatorBit;
    if (lines.carrierDetect) msr |= 0x80;
    // CTS with RI gives 10h | 40h = 50h, so the word is 6050h.
    return static_cast<std::uint16_t>(LineStatusIdle << 8 | msr);
}

std::uint16_t PcSerialPorts::comBaseAddress(int port) {
    const std::uint16_t base = comBaseOf(port);
    // Not a mere query: PosixSerial may give up its watched status line here.
    if (base == 0 || !serial_.portAvailable(port)) return 0;
    return base;
}

std::uint16_t PcSerialPorts::readUartStatus(std::uint16_t base) {
    const int port = comPortOf(base);
    if (port == 0) return NoPortStatus;
    // Errors the serial layer raises pass through, not turned into 7FFFh.
    return modemStatusWord(serial_.modemLines(port));
}

}  // namespace zv

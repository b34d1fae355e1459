#pragma once
// The serial ports as a PC shows them to the ring monitor: the table of port base
// addresses (3F8h, 2F8h, 3E8h, 2E8h for COM1 to COM4, 0 for a port that is not
// there) and the UART status word read at a base address (the line status register
// in the high byte, the modem status register in the low byte, whose bit 6 is the
// ring indicator). Both are read off the serial layer's ports and modem lines; the
// line status is always that of an idle transmitter, as nothing else of it is kept.
#include <array>
#include <cstdint>

#include "platform/serial/serial.hpp"

namespace zv {

// The base addresses of COM1 to COM4 as on a PC, by port number (element 0 unused).
inline constexpr std::array<std::uint16_t, 5> ComBases{0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};

// The base address the table gives COMn, as on a PC (0 outside 1..4).
std::uint16_t comBaseOf(int port);
// The port a base address belongs to (0 for none).
int comPortOf(std::uint16_t base);

// The bit of the status word (of its modem status register) that is the ring
// indicator: 40h.
inline constexpr int RingIndicatorBit = 6;

// The status word for the given modem lines: CTS 10h, DSR 20h, RI 40h, DCD 80h,
// with an idle line status (60h) in the high byte.
std::uint16_t modemStatusWord(const ModemLines& lines);

class PcSerialPorts {
public:
    explicit PcSerialPorts(Serial& serial) : serial_(serial) {}

    // COMn's base address; 0 when the port cannot be used or n is outside 1..4
    // (which asks the serial layer nothing).
    std::uint16_t comBaseAddress(int port);
    // The status word of the UART at the base address. A base of 0, or one that is
    // no port's, gives 7FFFh and touches nothing.
    std::uint16_t readUartStatus(std::uint16_t base);

private:
    Serial& serial_;
};

// True when bit n of the word is 1; any n of 15 or more tests the top bit.
inline bool testBit(std::uint16_t word, int n) {
    if (n > 15) n = 15;
    if (n < 0) return false;
    return (word >> n) & 1u;
}

}  // namespace zv

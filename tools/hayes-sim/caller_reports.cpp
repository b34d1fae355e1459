/*
 * Turns a call's number, name and time into the caller ID texts a modem gives: tagged lines or a
 * hex packet, spelled-out lines, or a +CLIP line. A number or name of "O" or "P" stands for the
 * reason it is absent, and an empty one is mostly left out. The functions share no state.
 */
#include "caller_reports.hpp"

#include <cstdio>

namespace hayes {

namespace {

// MMDD and HHMM of the local time.
std::string stamp(std::time_t wall, const char* format) {
    std::tm t{};
    localtime_r(&wall, &t);
    char buf[16];
    // The buffer holds 15 characters and the terminator; the longest format used here gives 11.
    std::strftime(buf, sizeof buf, format, &t);
    return buf;
}

// The MDMF packet: date and time, number, name, checksum; as hex digits.
std::string mdmfHex(const std::string& number, const std::string& name, std::time_t wall) {
    std::string data;
    auto parameter = [&](char type, const std::string& value) {
        if (value.empty()) return;
        // The cut keeps each length in one byte, and the whole too: at most 10 + 82 + 82 = 174.
        std::string v = value.substr(0, 80);
        data += type;
        data += static_cast<char>(v.size());
        data += v;
    };
    parameter(0x01, stamp(wall, "%m%d%H%M"));
    if (number == "O" || number == "P")
        parameter(0x04, number);
    else
        parameter(0x02, number);
    if (name == "O" || name == "P")
        parameter(0x08, name);
    else
        parameter(0x07, name);
    std::string packet = std::string(1, '\x80') + static_cast<char>(data.size()) + data;
    unsigned sum = 0;
    for (unsigned char c : packet) sum += c;
    // Makes all bytes add up to 0 modulo 256: a sum of 0x1F3 gives 0x0D.
    packet += static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF);
    std::string hex;
    // Unsigned, as a negative char would print as FFFFFF80 and be cut to "FF".
    for (unsigned char c : packet) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02X", c);
        hex += buf;
    }
    return hex;
}

}  // namespace

std::string callerIdReport(int mode, const std::string& number, const std::string& name, std::time_t wall) {
    if (mode == 2) return "\r\n" + mdmfHex(number, name, wall) + "\r\n";
    // Any mode but 1 and 2 reports nothing.
    if (mode != 1) return "";
    std::string block = "\r\nDATE = " + stamp(wall, "%m%d") + "\r\nTIME = " + stamp(wall, "%H%M") + "\r\n";
    if (!number.empty()) block += "NMBR = " + number + "\r\n";
    if (!name.empty()) block += "NAME = " + name + "\r\n";
    return block;
}

std::string callerLines(const std::string& number, const std::string& name, std::time_t wall) {
    std::string lines = "TIME: " + stamp(wall, "%m-%d %H:%M") + "\r\n";
    auto field = [&](const char* what, const std::string& value) {
        if (value.empty()) return;
        if (value == "O" || value == "P")
            lines += std::string("REASON FOR NO CALLER ") + what + ": " + value + "\r\n";
        else
            lines += std::string("CALLER ") + what + ": " + value + "\r\n";
    };
    field("NUMBER", number);
    field("NAME", name);
    return lines;
}

std::string clipText(const std::string& number) {
    if (number == "P") return "+CLIP: \"\",128,,,,1";
    if (number == "O") return "+CLIP: \"\",128,,,,2";
    // 145 marks an international number, with its "+"; an empty number still gets a line, with
    // 129.
    return "+CLIP: \"" + number + "\"," + (number.starts_with("+") ? "145" : "129") + ",,,,0";
}

}  // namespace hayes

#pragma once
// Caller ID as the phone line carries it, and the packets of unformatted caller ID.
//
// The packets are Bellcore/Telcordia's (GR-30-CORE): the single data message
// format (SDMF) and the multiple data message format (MDMF) of the calling number
// delivery messages. Where this reading differs from them:
//   - a packet whose length byte or checksum is wrong is not thrown away: what
//     arrived is read as far as its parameters fit (see below);
//   - only the call messages (04h SDMF, 80h MDMF) are read; others, such as
//     message waiting, give no fields;
//   - of the MDMF parameters only the date and time (01h), the number (02h), the
//     name (07h) and the reasons for an absent number or name (04h, 08h) are
//     taken; a date and time shorter than 8 digits is skipped;
//   - the texts are made safe to show (callerText): bytes outside printable ASCII
//     dropped, "O" and "P" spelled out, and cut to the program's limits.
//
// How this works: a modem set to unformatted caller ID passes on the packet the
// exchange sent between the first and second ring, as one line of hex digits. An
// MDMF packet (type 80h) is a length byte, then parameters (type, length, bytes), then
// a checksum byte that makes the sum of all bytes 0 modulo 256; an SDMF packet (type
// 04h) is a length byte, the date and time as 8 digits MMDDHHMM, the number, and
// the checksum. When the length byte and the checksum agree, the packet is read to
// its length; otherwise (manuals print examples with a wrong length or without the
// checksum, and a line may be cut short) everything after the length byte is the
// data and only the parameters that fit inside it are taken. Nothing is ever read
// past the bytes that arrived.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// Longest number and name kept; longer texts are cut.
inline constexpr std::size_t CallerNumberLimit = 22;
inline constexpr std::size_t CallerNameLimit = 30;
// Date (MMDD) and time (HHMM) as the modem sent them, cut to this length.
inline constexpr std::size_t CallerStampLimit = 8;

// The caller of one call, as far as it was reported. Every text holds printable
// ASCII only; "O" and "P" as number or name arrive as "OUT OF AREA" and "PRIVATE".
struct CallerId {
    std::string number;
    std::string name;
    std::string date;
    std::string time;

    bool empty() const { return number.empty() && name.empty() && date.empty() && time.empty(); }
    bool operator==(const CallerId&) const = default;
};

enum class CallerField { Number, Name, Date, Time };

// One field of caller ID, its text already made safe (see callerText).
struct CallerFieldValue {
    CallerField field;
    std::string text;
    // A number to dial back, sent instead of the caller's number: it fills the
    // field only where no number came.
    bool standIn = false;
    bool operator==(const CallerFieldValue&) const = default;
};

// The text of a field as it may be shown and stored: bytes outside printable ASCII
// dropped, blanks at both ends removed, "O"/"P" spelled out for number and name, cut
// to the field's limit.
std::string callerText(CallerField field, std::string_view raw);

// Sets the field of the caller to the text.
void setCallerField(CallerId& caller, const CallerFieldValue& value);

// Bytes from a line of hex digits; false when the line is not an even number of hex
// digits.
bool hexBytes(std::string_view hex, std::vector<std::uint8_t>& bytes);

// The bytes are an MDMF or SDMF packet whose length byte holds (see above): all of
// it arrived, so no more of this caller can follow.
bool callerPacketWhole(const std::vector<std::uint8_t>& bytes);

// The fields of an MDMF or SDMF packet, in the packet's order; empty when the bytes
// are no such packet.
std::vector<CallerFieldValue> decodeCallerPacket(const std::vector<std::uint8_t>& bytes);

// The fields of a bare run of MDMF parameters (type, length, bytes ...), as formatted
// modems pass on parameters they do not know; stops at the first that does not fit.
std::vector<CallerFieldValue> decodeCallerParameters(const std::uint8_t* data, std::size_t size);

}  // namespace zv

#include "modem/caller_id_packet.hpp"

#include <numeric>

#include "base/blank_text.hpp"

namespace zv {

namespace {

constexpr std::uint8_t MdmfType = 0x80;
constexpr std::uint8_t SdmfType = 0x04;

// MDMF parameter types.
constexpr std::uint8_t ParamDateTime = 0x01;
constexpr std::uint8_t ParamNumber = 0x02;
constexpr std::uint8_t ParamDialableNumber = 0x03;
constexpr std::uint8_t ParamNoNumberReason = 0x04;
constexpr std::uint8_t ParamName = 0x07;
constexpr std::uint8_t ParamNoNameReason = 0x08;

constexpr std::size_t StampDigits = 8;  // MMDDHHMM

std::size_t limitOf(CallerField field) {
    switch (field) {
    case CallerField::Number: return CallerNumberLimit;
    case CallerField::Name: return CallerNameLimit;
    case CallerField::Date:
    case CallerField::Time: return CallerStampLimit;
    }
    return 0;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Date and time MMDDHHMM as the two fields.
void addStamp(std::string_view stamp, std::vector<CallerFieldValue>& out) {
    // Only the first 8 characters count: "01021530" gives date "0102" and time "1530".
    out.push_back({CallerField::Date, callerText(CallerField::Date, stamp.substr(0, 4))});
    out.push_back({CallerField::Time, callerText(CallerField::Time, stamp.substr(4, 4))});
}

// The length byte holds: the length and the checksum agree, or the length accounts
// for every byte but the last (a packet whose checksum alone is wrong).
bool lengthHolds(const std::vector<std::uint8_t>& bytes) {
    const std::size_t declared = bytes[1];
    const std::size_t available = bytes.size() - 2;
    if (declared + 1 > available) return false;
    if (declared + 1 == available) return true;
    const unsigned sum = std::accumulate(bytes.begin(), bytes.begin() + static_cast<long>(declared) + 3, 0u);
    return (sum & 0xFF) == 0;
}

// How much of the packet after the length byte is its data: the length where it
// holds, otherwise all that arrived.
std::size_t dataSize(const std::vector<std::uint8_t>& bytes) {
    return lengthHolds(bytes) ? bytes[1] : bytes.size() - 2;
}

std::vector<CallerFieldValue> decodeSdmf(const std::uint8_t* data, std::size_t size) {
    std::vector<CallerFieldValue> out;
    // Also keeps size - StampDigits below from wrapping.
    if (size < StampDigits) return out;
    addStamp(asText(data, StampDigits), out);
    std::string number = callerText(CallerField::Number, asText(data + StampDigits, size - StampDigits));
    // A number without printable text adds no field here, whereas decodeCallerParameters adds an
    // empty one.
    if (!number.empty()) out.push_back({CallerField::Number, number});
    return out;
}

}  // namespace

std::string callerText(CallerField field, std::string_view raw) {
    std::string text;
    for (char c : raw)
        if (c >= 0x20 && c < 0x7F) text += c;
    text = withoutBlanksAround(text);
    if (field == CallerField::Number || field == CallerField::Name) {
        if (text == "O")
            text = "OUT OF AREA";
        else if (text == "P")
            text = "PRIVATE";
    }
    if (text.size() > limitOf(field)) text.resize(limitOf(field));
    return text;
}

void setCallerField(CallerId& caller, const CallerFieldValue& value) {
    switch (value.field) {
    case CallerField::Number: caller.number = value.text; break;
    case CallerField::Name: caller.name = value.text; break;
    case CallerField::Date: caller.date = value.text; break;
    case CallerField::Time: caller.time = value.text; break;
    }
}

bool hexBytes(std::string_view hex, std::vector<std::uint8_t>& bytes) {
    // After a bad digit the bytes decoded before it stay in the vector, so its contents count only
    // when the result is true.
    bytes.clear();
    if (hex.empty() || hex.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

bool callerPacketWhole(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 3 && (bytes[0] == MdmfType || bytes[0] == SdmfType) && lengthHolds(bytes);
}

std::vector<CallerFieldValue> decodeCallerPacket(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 3) return {};
    const std::uint8_t* data = bytes.data() + 2;
    const std::size_t size = dataSize(bytes);
    if (bytes[0] == MdmfType) return decodeCallerParameters(data, size);
    if (bytes[0] == SdmfType) return decodeSdmf(data, size);
    return {};
}

std::vector<CallerFieldValue> decodeCallerParameters(const std::uint8_t* data, std::size_t size) {
    std::vector<CallerFieldValue> out;
    std::string dialable;
    bool numbered = false;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t type = data[at];
        const std::size_t length = data[at + 1];
        if (length > size - at - 2) break;  // does not fit: the data ends here
        const std::string_view value = asText(data + at + 2, length);
        switch (type) {
        case ParamDateTime:
            if (length >= StampDigits) addStamp(value, out);
            break;
        case ParamNumber:
        case ParamNoNumberReason:
            out.push_back({CallerField::Number, callerText(CallerField::Number, value)});
            numbered = true;
            break;
        case ParamDialableNumber: dialable = callerText(CallerField::Number, value); break;
        case ParamName:
        case ParamNoNameReason: out.push_back({CallerField::Name, callerText(CallerField::Name, value)}); break;
        default: break;  // call type, redirection and the like: not shown
        }
        at += 2 + length;
    }
    // Some exchanges send only the number to dial back: it stands for the caller's
    // number where none came, and gives way to one that a modem reports beside it.
    if (!numbered && !dialable.empty()) out.push_back({CallerField::Number, dialable, true});
    return out;
}

}  // namespace zv

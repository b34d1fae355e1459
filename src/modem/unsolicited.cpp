#include "modem/unsolicited.hpp"

#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

namespace zv {

namespace {

constexpr std::size_t PacketMinimum = 3;  // type, length, one more byte

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// "2", "RING", or "RING" with one letter or digit for distinctive ringing ("RING A",
// "RING1"); the suffix, or nothing when the line is no ring. Longer words such as
// RINGING and RINGBACK are the modem's reports of its own outgoing calls.
std::optional<std::string> ringOf(std::string_view line) {
    if (line == "2") return std::string();
    const std::string u = upper(line);
    if (u.compare(0, 4, "RING") != 0) return std::nullopt;
    const std::string_view rest = trimmed(std::string_view(u).substr(4));
    if (rest.empty()) return std::string();
    if (rest.size() == 1 && isAlnum(rest[0])) return std::string(rest);
    return std::nullopt;
}

// The fields of a line of hex digits that is a caller ID packet; none otherwise.
std::vector<CallerFieldValue> packetFields(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    if (!hexBytes(hex, bytes) || bytes.size() < PacketMinimum) return {};
    return decodeCallerPacket(bytes);
}

// The hex after MESG: a whole packet, or the parameters a formatted modem did not
// turn into words.
std::vector<CallerFieldValue> messageFields(std::string_view hex) {
    std::vector<CallerFieldValue> fields = packetFields(hex);
    std::vector<std::uint8_t> bytes;
    if (fields.empty() && hexBytes(hex, bytes)) fields = decodeCallerParameters(bytes.data(), bytes.size());
    return fields;
}

// "KEY = VALUE" with a key of caller ID: its fields (MESG may give several).
std::vector<CallerFieldValue> namedFields(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    const std::string key = upper(trimmed(line.substr(0, eq)));
    const std::string_view value = line.substr(eq + 1);
    if (key == "NMBR") return {{CallerField::Number, callerText(CallerField::Number, value)}};
    if (key == "NAME") return {{CallerField::Name, callerText(CallerField::Name, value)}};
    if (key == "DATE") return {{CallerField::Date, callerText(CallerField::Date, value)}};
    if (key == "TIME") return {{CallerField::Time, callerText(CallerField::Time, value)}};
    if (key == "MESG") return messageFields(trimmed(value));
    return {};
}

}  // namespace

std::vector<UnsolicitedEvent> UnsolicitedParser::feed(std::string_view bytes) {
    std::vector<UnsolicitedEvent> events;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            endLine(events);
        } else if (line_.size() < LineLimit) {
            line_ += c;
        } else {
            overlong_ = true;
        }
    }
    return events;
}

void UnsolicitedParser::endLine(std::vector<UnsolicitedEvent>& events) {
    const std::string line = std::exchange(line_, {});
    if (std::exchange(overlong_, false)) return;  // no report is this long: noise
    const std::string_view text = trimmed(line);
    if (text.empty()) return;
    if (auto suffix = ringOf(text)) {
        ++rings_;
        if (!caller_.empty()) ringAfterCaller_ = true;
        UnsolicitedEvent ring;
        ring.ringSuffix = *suffix;
        events.push_back(ring);
        return;
    }
    std::vector<CallerFieldValue> fields = namedFields(text);
    if (fields.empty()) fields = packetFields(text);
    addCaller(fields, events);
}

void UnsolicitedParser::addCaller(const std::vector<CallerFieldValue>& fields, std::vector<UnsolicitedEvent>& events) {
    bool begins = false;
    if (!fields.empty() && std::exchange(ringAfterCaller_, false)) {
        caller_ = {};  // the next call's caller
        begins = true;
    }
    for (const CallerFieldValue& f : fields) {
        setCallerField(caller_, f);
        UnsolicitedEvent e;
        e.kind = UnsolicitedEvent::Kind::Caller;
        e.caller = f;
        e.beginsCaller = std::exchange(begins, false);
        events.push_back(e);
    }
}

int UnsolicitedParser::takeRings() { return std::exchange(rings_, 0); }

CallerId UnsolicitedParser::takeCaller() {
    ringAfterCaller_ = false;
    callerComplete_ = false;
    return std::exchange(caller_, {});
}

void UnsolicitedParser::dropPartialLine() {
    line_.clear();
    overlong_ = false;
}

}  // namespace zv

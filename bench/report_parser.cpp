// bench_report_parser: the report parser's cost on a noisy stream from the modem.
//
//   bench_report_parser [lines] [rounds]      (default 1000000 lines, 5 rounds)
//
// Makes a stream of that many lines as a modem line with trouble might send them:
// rings in words and numbers, result codes and echoed commands, caller ID in the
// words of every family (tagged blocks, ZyXEL's lines, RING;CALLER, +CLIP, packets
// in hex), lines of random bytes, and now and then a line too long to keep; ended by
// CR, LF or CR LF. It feeds the stream, in pieces of 4096 bytes as the channel reads
// them, to the report parser and, beside it in the same run, to the parser as it was
// before it knew the other families (kept below as the reference), taking the rings
// after every piece and the caller now and then, as the ring monitor does. Best of
// the rounds each.
// Target: the parser costs at most 1.1 times the reference.
// Exit status 0 when the target is met, 1 when it is missed.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/blank_text.hpp"
#include "modem/unsolicited.hpp"

// The parser as it was, with the packet reading it used, under other names.
namespace reference {

using zv::withoutBlanksAround;

inline constexpr std::size_t CallerNumberLimit = 22;
inline constexpr std::size_t CallerNameLimit = 30;
inline constexpr std::size_t CallerStampLimit = 8;

struct CallerId {
    std::string number;
    std::string name;
    std::string date;
    std::string time;
    bool empty() const { return number.empty() && name.empty() && date.empty() && time.empty(); }
};

enum class CallerField { Number, Name, Date, Time };

struct CallerFieldValue {
    CallerField field;
    std::string text;
};

struct ReferenceEvent {
    enum class Kind { Ring, Caller };
    Kind kind = Kind::Ring;
    std::string ringSuffix;
    CallerFieldValue caller{CallerField::Number, {}};
    bool beginsCaller = false;
};

class ReferenceParser {
public:
    static constexpr std::size_t LineLimit = 600;
    std::vector<ReferenceEvent> feed(std::string_view bytes);
    int takeRings();
    CallerId takeCaller();
    void dropPartialLine();

private:
    void endLine(std::vector<ReferenceEvent>& events);
    void addCaller(const std::vector<CallerFieldValue>& fields, std::vector<ReferenceEvent>& events);

    std::string line_;
    bool overlong_ = false;
    int rings_ = 0;
    CallerId caller_;
    bool ringAfterCaller_ = false;
    bool callerComplete_ = false;
};

namespace packet {

std::string callerText(CallerField field, std::string_view raw);
void setCallerField(CallerId& caller, const CallerFieldValue& value);
bool hexBytes(std::string_view hex, std::vector<std::uint8_t>& bytes);
std::vector<CallerFieldValue> decodeCallerPacket(const std::vector<std::uint8_t>& bytes);
std::vector<CallerFieldValue> decodeCallerParameters(const std::uint8_t* data, std::size_t size);

namespace {

constexpr std::uint8_t MdmfType = 0x80;
constexpr std::uint8_t SdmfType = 0x04;

// MDMF parameter types.
constexpr std::uint8_t ParamDateTime = 0x01;
constexpr std::uint8_t ParamNumber = 0x02;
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
    out.push_back({CallerField::Date, callerText(CallerField::Date, stamp.substr(0, 4))});
    out.push_back({CallerField::Time, callerText(CallerField::Time, stamp.substr(4, 4))});
}

// How much of the packet after the length byte is its data: the length when the
// length and the checksum agree, or when the length accounts for every byte but
// the last (a packet whose checksum alone is wrong); otherwise all that arrived.
std::size_t dataSize(const std::vector<std::uint8_t>& bytes) {
    const std::size_t declared = bytes[1];
    const std::size_t available = bytes.size() - 2;
    if (declared + 1 <= available) {
        const unsigned sum = std::accumulate(bytes.begin(), bytes.begin() + static_cast<long>(declared) + 3, 0u);
        if ((sum & 0xFF) == 0 || declared + 1 == available) return declared;
    }
    return available;
}

std::vector<CallerFieldValue> decodeSdmf(const std::uint8_t* data, std::size_t size) {
    std::vector<CallerFieldValue> out;
    if (size < StampDigits) return out;
    addStamp(asText(data, StampDigits), out);
    std::string number = callerText(CallerField::Number, asText(data + StampDigits, size - StampDigits));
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
    bytes.clear();
    if (hex.empty() || hex.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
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
        case ParamNoNumberReason: out.push_back({CallerField::Number, callerText(CallerField::Number, value)}); break;
        case ParamName:
        case ParamNoNameReason: out.push_back({CallerField::Name, callerText(CallerField::Name, value)}); break;
        default: break;  // call type, dialable number and the like: not shown
        }
        at += 2 + length;
    }
    return out;
}

}  // namespace packet

using packet::callerText;
using packet::decodeCallerPacket;
using packet::decodeCallerParameters;
using packet::hexBytes;
using packet::setCallerField;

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

std::vector<ReferenceEvent> ReferenceParser::feed(std::string_view bytes) {
    std::vector<ReferenceEvent> events;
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

void ReferenceParser::endLine(std::vector<ReferenceEvent>& events) {
    const std::string line = std::exchange(line_, {});
    if (std::exchange(overlong_, false)) return;  // no report is this long: noise
    const std::string_view text = trimmed(line);
    if (text.empty()) return;
    if (auto suffix = ringOf(text)) {
        ++rings_;
        if (!caller_.empty()) ringAfterCaller_ = true;
        ReferenceEvent ring;
        ring.ringSuffix = *suffix;
        events.push_back(ring);
        return;
    }
    std::vector<CallerFieldValue> fields = namedFields(text);
    if (fields.empty()) fields = packetFields(text);
    addCaller(fields, events);
}

void ReferenceParser::addCaller(const std::vector<CallerFieldValue>& fields, std::vector<ReferenceEvent>& events) {
    bool begins = false;
    if (!fields.empty() && std::exchange(ringAfterCaller_, false)) {
        caller_ = {};  // the next call's caller
        begins = true;
    }
    for (const CallerFieldValue& f : fields) {
        setCallerField(caller_, f);
        ReferenceEvent e;
        e.kind = ReferenceEvent::Kind::Caller;
        e.caller = f;
        e.beginsCaller = std::exchange(begins, false);
        events.push_back(e);
    }
}

int ReferenceParser::takeRings() { return std::exchange(rings_, 0); }

CallerId ReferenceParser::takeCaller() {
    ringAfterCaller_ = false;
    callerComplete_ = false;
    return std::exchange(caller_, {});
}

void ReferenceParser::dropPartialLine() {
    line_.clear();
    overlong_ = false;
}

}  // namespace reference

namespace {

// The lines of a modem with every family's reports and a noisy line.
std::string noisyStream(long lines) {
    static const char* const reports[] = {
        "RING",
        "2",
        "RING A",
        "OK",
        "0",
        "CONNECT 2400",
        "NO CARRIER",
        "3",
        "ATS0=0",
        "ATE0V0+VCID=1",
        "RINGING",
        "10",
        // tagged blocks (Rockwell, Conexant)
        "DATE = 0321",
        "TIME = 0904",
        "NMBR = 5551234",
        "NAME = JOHN DOE",
        "DDN_NMBR= 8005551212",
        "MESG = 030735353531323132",
        "NMBR=P",
        "NBR=5551234",
        // ZyXEL
        "TIME: 03-21 09:04",
        "CALLER NUMBER: 5551234",
        "CALLER NAME: JOHN DOE",
        "REASON FOR NO CALLER NAME: P",
        // ISDN
        "RING;08912345;08765",
        "FM:08912345 TO:08765",
        "08912345",
        // GSM
        "+CRING: VOICE",
        "+CLIP: \"0123456789\",129,,,,0",
        "+CLIP: \"+441632960123\",145,,,\"JOHN DOE\",0",
        // others
        "CALLER'S NUMBER: 5551234",
        "CallerID: 5551234",
        // packets
        "801D0108313232333137353202073535353132333407084A4F484E20444F451B",
        "040F303330343132333035353531323334F7",
    };
    static const char* const ends[] = {"\r\n", "\r", "\n"};
    std::mt19937 random(28);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<std::size_t> report(0, std::size(reports) - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(1, 80);
    std::string stream;
    for (long i = 0; i < lines; ++i) {
        const int kind = pick(random);
        if (kind < 60) {
            stream += reports[report(random)];
        } else if (kind < 99) {  // noise: random bytes, no line end among them
            for (int n = length(random); n > 0; --n) {
                char c = static_cast<char>(byte(random));
                stream += c == '\r' || c == '\n' ? 'x' : c;
            }
        } else {  // a line too long to keep
            stream.append(zv::UnsolicitedParser::LineLimit + 100, 'R');
        }
        stream += ends[i % 3];
    }
    return stream;
}

struct Run {
    double seconds;
    long events;
};

template <typename Parser>
Run parse(const std::string& stream) {
    Parser parser;
    long events = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < stream.size(); at += 4096) {
        events += static_cast<long>(parser.feed(std::string_view(stream).substr(at, 4096)).size());
        if (parser.takeRings() > 0 && (at / 4096) % 8 == 0) parser.takeCaller();
    }
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), events};
}

}  // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string stream = noisyStream(lines);
    Run subject{1e9, 0}, before{1e9, 0};
    for (int round = 0; round < rounds; ++round) {  // in turns, so that neither has the quieter machine
        const Run s = parse<zv::UnsolicitedParser>(stream);
        const Run r = parse<reference::ReferenceParser>(stream);
        if (s.seconds < subject.seconds) subject = s;
        if (r.seconds < before.seconds) before = r;
    }
    const double ratio = subject.seconds / (before.seconds > 0 ? before.seconds : 1e-9);
    std::printf(
        "%ld lines (%.1f MB), best of %d: report parser %.3f s (%ld events), before %.3f s (%ld events): ratio %.2f\n",
        lines, static_cast<double>(stream.size()) / (1024 * 1024), rounds, subject.seconds, subject.events,
        before.seconds, before.events, ratio);
    std::printf("target: ratio <= 1.1: %s\n", ratio <= 1.1 ? "met" : "MISSED");
    return ratio <= 1.1 ? 0 : 1;
}

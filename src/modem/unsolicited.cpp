#include "modem/unsolicited.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "modem/caller_id_forms.hpp"

namespace zv {

namespace {

constexpr std::size_t PacketMinimum = 3;  // type, length, one more byte
// Numeric result codes have at most three digits; a caller's number has more.
constexpr std::size_t DigitsNumberMinimum = 4;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

char upperOf(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isAlnum(char c) { return isDigit(c) || (upperOf(c) >= 'A' && upperOf(c) <= 'Z'); }

template <typename Test>
bool allOf(std::string_view s, Test test) {
    for (char c : s)
        if (!test(c)) return false;
    return true;
}

// The text begins with the word, in any case.
bool beginsWith(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (upperOf(text[i]) != word[i]) return false;
    return true;
}

// A ring report: "2", "RING" with one letter or digit for distinctive ringing
// ("RING A", "RING1"), or "RING;CALLER" and "RING;CALLER;CALLED" (ISDN). Longer
// words such as RINGING and RINGBACK are the modem's reports of its own outgoing
// calls.
struct RingReport {
    char suffix = 0;          // the distinctive ring, upper case; 0 for none
    std::string_view caller;  // RING;CALLER's number, as sent
};

std::optional<RingReport> ringOf(std::string_view line) {
    if (line == "2") return RingReport{};
    if (!beginsWith(line, "RING")) return std::nullopt;
    std::string_view rest = line.substr(4);
    if (!rest.empty() && rest.front() == ';') {
        rest.remove_prefix(1);
        return RingReport{0, rest.substr(0, rest.find(';'))};
    }
    rest = trimmed(rest);
    if (rest.empty()) return RingReport{};
    if (rest.size() == 1 && isAlnum(rest[0])) return RingReport{upperOf(rest[0]), {}};
    return std::nullopt;
}

// The fields of a line of hex digits that is a caller ID packet; none otherwise.
std::vector<CallerFieldValue> packetFields(std::string_view hex, bool& whole) {
    std::vector<std::uint8_t> bytes;
    if (!hexBytes(hex, bytes) || bytes.size() < PacketMinimum) return {};
    std::vector<CallerFieldValue> fields = decodeCallerPacket(bytes);
    whole = !fields.empty() && callerPacketWhole(bytes);
    return fields;
}

// The hex after MESG: a whole packet, or the parameters a formatted modem did not
// turn into words.
std::vector<CallerFieldValue> messageFields(std::string_view hex, bool& whole) {
    std::vector<CallerFieldValue> fields = packetFields(hex, whole);
    std::vector<std::uint8_t> bytes;
    if (fields.empty() && hexBytes(hex, bytes)) fields = decodeCallerParameters(bytes.data(), bytes.size());
    return fields;
}

// "MM-DD hh:mm" (ZyXEL): the date and the time from its digits; the time alone
// when only four came.
std::vector<CallerFieldValue> stampFields(std::string_view value) {
    std::string digits;
    for (char c : value)
        if (isDigit(c)) digits += c;
    if (digits.size() == 4) return {{CallerField::Time, digits}};
    if (digits.size() < 8) return {};
    return {{CallerField::Date, digits.substr(0, 4)}, {CallerField::Time, digits.substr(4, 4)}};
}

// The items of a +CLIP line: "quoted" texts (which may hold commas) or bare ones,
// between commas.
std::vector<std::string_view> clipItems(std::string_view value) {
    std::vector<std::string_view> items;
    std::size_t at = 0;
    while (at <= value.size()) {
        while (at < value.size() && value[at] == ' ') ++at;
        std::size_t end = 0;
        if (at < value.size() && value[at] == '"') {
            const std::size_t close = value.find('"', at + 1);
            const std::size_t stop = close == std::string_view::npos ? value.size() : close;
            items.push_back(value.substr(at + 1, stop - at - 1));
            end = value.find(',', stop);
        } else {
            end = value.find(',', at);
            items.push_back(trimmed(value.substr(at, end == std::string_view::npos ? end : end - at)));
        }
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return items;
}

// +CLIP: "NUMBER",TYPE,SUBADDRESS,SATYPE,"NAME",VALIDITY. Without a number, the
// validity says why: 1 withheld (private), 2 not available (out of area). The
// number is always quoted: "+CLIP: 1,1" is the answer to AT+CLIP?, no caller.
std::vector<CallerFieldValue> clipFields(std::string_view value) {
    value = trimmed(value);
    if (value.empty() || value.front() != '"') return {};
    const std::vector<std::string_view> items = clipItems(value);
    std::vector<CallerFieldValue> fields;
    std::string_view number = items.empty() ? std::string_view() : items[0];
    if (trimmed(number).empty() && items.size() > 5) {
        const std::string_view validity = trimmed(items[5]);
        if (validity == "1") number = "P";
        if (validity == "2") number = "O";
    }
    fields.push_back({CallerField::Number, callerText(CallerField::Number, number)});
    if (items.size() > 4) fields.push_back({CallerField::Name, callerText(CallerField::Name, items[4])});
    return fields;
}

// FM:CALLER TO:CALLED: the caller, before " TO:".
std::string_view fromOf(std::string_view value) {
    for (std::size_t at = 0; at + 3 <= value.size(); ++at)
        if (beginsWith(value.substr(at), "TO:") && (at == 0 || value[at - 1] == ' ')) return value.substr(0, at);
    return value;
}

// The fields a row of the table reads from its value.
std::vector<CallerFieldValue> formFields(const CallerIdForm& form, std::string_view value, bool& whole) {
    switch (form.read) {
    case CallerRead::Number: return {{CallerField::Number, callerText(CallerField::Number, value)}};
    case CallerRead::StandIn: return {{CallerField::Number, callerText(CallerField::Number, value), true}};
    case CallerRead::Name: return {{CallerField::Name, callerText(CallerField::Name, value)}};
    case CallerRead::Date: return {{CallerField::Date, callerText(CallerField::Date, value)}};
    case CallerRead::Time: return {{CallerField::Time, callerText(CallerField::Time, value)}};
    case CallerRead::Stamp: return stampFields(value);
    case CallerRead::Message: return messageFields(trimmed(value), whole);
    case CallerRead::Clip: return clipFields(value);
    case CallerRead::FromTo: return {{CallerField::Number, callerText(CallerField::Number, fromOf(value))}};
    case CallerRead::Ring: break;
    }
    return {};
}

// The caller's text for the field (CallerId or const CallerId).
template <typename Caller>
auto& fieldOf(Caller& caller, CallerField field) {
    switch (field) {
    case CallerField::Number: return caller.number;
    case CallerField::Name: return caller.name;
    case CallerField::Date: return caller.date;
    case CallerField::Time: break;
    }
    return caller.time;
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
    // No report is as long as an overlong line: noise, dropped whole.
    if (!std::exchange(overlong_, false)) {
        const std::string_view text = trimmed(line_);
        if (!text.empty()) readLine(text, events);
    }
    line_.clear();  // keeps its room, for the next line
}

void UnsolicitedParser::readLine(std::string_view text, std::vector<UnsolicitedEvent>& events) {
    if (const std::optional<RingReport> report = ringOf(text)) {
        ring(report->suffix ? std::string_view(&report->suffix, 1) : std::string_view(), events);
        if (!report->caller.empty())
            addCaller({{{CallerField::Number, callerText(CallerField::Number, report->caller)}}, true, true}, events);
        return;
    }
    std::string_view value;
    if (const CallerIdForm* form = callerIdForm(text, value)) {
        if (form->read == CallerRead::Ring) return ring({}, events);
        CallerLine line{{}, form->wholeCaller, form->repeatsEachRing};
        line.fields = formFields(*form, value, line.whole);
        return addCaller(std::move(line), events);
    }
    if (allOf(text, isHex)) {
        CallerLine line;
        line.fields = packetFields(text, line.whole);
        if (!line.fields.empty()) return addCaller(std::move(line), events);
    }
    if (text.size() >= DigitsNumberMinimum && allOf(text, isDigit) &&
        text.find_first_not_of('0') != std::string_view::npos)
        addCaller({{{CallerField::Number, callerText(CallerField::Number, text)}}, true, true}, events);
}

void UnsolicitedParser::ring(std::string_view suffix, std::vector<UnsolicitedEvent>& events) {
    ++rings_;
    if (!caller_.empty()) ringAfterCaller_ = true;
    UnsolicitedEvent ring;
    ring.ringSuffix = suffix;
    events.push_back(std::move(ring));
}

void UnsolicitedParser::addCaller(CallerLine line, std::vector<UnsolicitedEvent>& events) {
    std::erase_if(line.fields, [](const CallerFieldValue& f) { return f.text.empty(); });  // tells nothing
    if (line.fields.empty()) return;
    bool begins = false;
    // After a ring that followed the caller's fields, fields are the next call's,
    // unless they are the same call's again after its every ring.
    if (std::exchange(ringAfterCaller_, false) && !(line.repeats && holds(line.fields))) {
        caller_ = {};
        callerComplete_ = false;
        begins = true;
    }
    for (CallerFieldValue& f : line.fields) {
        std::string& held = fieldOf(caller_, f.field);
        if (held == f.text || (f.standIn && !held.empty())) continue;
        held = f.text;
        UnsolicitedEvent e;
        e.kind = UnsolicitedEvent::Kind::Caller;
        e.caller = std::move(f);
        e.beginsCaller = std::exchange(begins, false);
        events.push_back(std::move(e));
    }
    if (line.whole || (!caller_.number.empty() && !caller_.name.empty())) callerComplete_ = true;
}

bool UnsolicitedParser::holds(const std::vector<CallerFieldValue>& fields) const {
    for (const CallerFieldValue& f : fields)
        if (fieldOf(caller_, f.field) != f.text) return false;
    return true;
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

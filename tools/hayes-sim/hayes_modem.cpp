/*
 * Interprets AT command lines byte by byte and builds the modem's answers. receive() gathers
 * characters into line_ and passes each finished line to runLine(), which changes the echo,
 * format, setting and register state or starts a dial. A dial's result is not returned at once:
 * dial() notes the code and its time, and due() hands it out when that time comes, unless a
 * received byte or a DTR drop ends the dial first. The ring and caller reports read the same
 * state, so their form depends on the commands run before them.
 */
#include "hayes_modem.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "caller_reports.hpp"

namespace hayes {

namespace {
constexpr std::size_t LineLimit = 255;  // a modem's command buffer

// Reads the decimal number at i and leaves i just behind it. Without digits it gives 0 and i stays
// where it was, which is how a plain ATE means ATE0; a caller that must tell the two apart
// compares i before and after, as extendedCommand() does.
int digitsAt(const std::string& s, std::size_t& i) {
    int v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
    return v;
}
}  // namespace

std::string resultWord(int code) {
    switch (code) {
    case 0: return "OK";
    case 1: return "CONNECT";
    case 2: return "RING";
    case 3: return "NO CARRIER";
    case 4: return "ERROR";
    case 5: return "CONNECT 1200";
    case 6: return "NO DIALTONE";
    case 7: return "BUSY";
    case 8: return "NO ANSWER";
    case 10: return "CONNECT 2400";
    default: return "CODE " + std::to_string(code);
    }
}

HayesModem::HayesModem(std::vector<DialOutcome> dials, const Personality& personality)
    : dials_(std::move(dials)), personality_(&personality) {
    // dial() indexes the list with size() - 1, so it must hold at least one outcome; the default
    // one is CONNECT after 5 seconds.
    if (dials_.empty()) dials_.push_back(DialOutcome{});
}

// The position in the dial script is kept, so the outcomes go on in order after an ATZ.
void HayesModem::reset() {
    echo_ = true;
    verbose_ = true;
    quiet_ = false;
    settings_ = {};
    registers_.clear();
}

// Three sources are asked in turn: the CallerId setting if it is not 0, then the family's register
// if it has one, then the CallingLine setting. A register never set counts as 0. With bit 2 and on
// = 1, a register value of 4 gives (4 >> 2) & 1 = 1, so caller ID is on.
int HayesModem::callerIdMode() const {
    if (const int mode = settings_[static_cast<int>(Setting::CallerId)]) return mode;
    const CallerIdRegister& r = personality_->callerIdRegister;
    if (r.number >= 0) {
        const auto at = registers_.find(r.number);
        const int value = at == registers_.end() ? 0 : at->second;
        if ((r.bit < 0 ? value : (value >> r.bit) & 1) == r.on) return 1;
    }
    return settings_[static_cast<int>(Setting::CallingLine)];
}

std::string HayesModem::textLine(const std::string& text) const {
    return verbose_ ? "\r\n" + text + "\r\n" : text + "\r\n";
}

std::string HayesModem::ringReport(const std::string& number) const {
    const bool callerId = callerIdMode() != 0 && !number.empty();
    switch (personality_->callerForm) {
    case CallerForm::TaggedBlock:
    case CallerForm::CallerLines: break;
    case CallerForm::RingLine:
        // The adapter has the numbers from the call's set-up; a withheld or unknown
        // one is a plain ring.
        if (callerId && number != "O" && number != "P")
            return quiet_ ? "" : textLine("RING;" + number + ";" + std::string(personality_->calledNumber));
        break;
    case CallerForm::ClipLine: {
        const bool cring = settings_[static_cast<int>(Setting::RingReport)] != 0;
        // +CRING: VOICE takes the place of RING here, and the +CLIP line follows either of them;
        // after ATQ1 all three are left out.
        std::string ring = cring ? (quiet_ ? "" : textLine("+CRING: VOICE")) : result(2);
        if (callerId && !quiet_) ring += textLine(clipText(number));
        return ring;
    }
    }
    return result(2);
}

std::string HayesModem::callerReport(const std::string& number, const std::string& name, std::time_t wall) const {
    switch (personality_->callerForm) {
    case CallerForm::TaggedBlock: return callerIdReport(callerIdMode(), number, name, wall);
    case CallerForm::CallerLines: return callerIdMode() ? "\r\n" + callerLines(number, name, wall) : "";
    case CallerForm::RingLine:
    case CallerForm::ClipLine: break;
    }
    return "";
}

// Code 7 is sent as BUSY with CR LF on both sides in the verbose form, and as "7" with a lone CR
// in the numeric one.
std::string HayesModem::result(int code) const {
    if (quiet_) return "";
    if (verbose_) return "\r\n" + resultWord(code) + "\r\n";
    return std::to_string(code) + "\r";
}

std::string HayesModem::receive(std::string_view bytes, double now) {
    std::string out;
    for (char c : bytes) {
        if (hungUp_) break;
        if (dialing_) {
            // Any character while dialing aborts the call, as on a real modem.
            dialing_ = false;
            out += result(3);
            continue;
        }
        // The echo goes out before the line is run, so a command comes back ahead of its answer,
        // and ATE0 is itself still echoed in full.
        if (echo_) out += c;
        if (c == '\r') {
            std::string line = std::exchange(line_, {});
            out += runLine(line, now);
        } else if (c == '\b' || c == 0x7F) {
            if (!line_.empty()) line_.pop_back();
        } else if (c != '\n' && line_.size() < LineLimit) {
            // Characters beyond the limit are left out of the line, but the CR still runs what was
            // kept.
            line_ += c;
        }
    }
    return out;
}

// Clearing dialing_ makes sure a result is sent once. For a dial at 10 with a delay of 5, calls
// before 15 return nothing and the first one from 15 on returns the code.
std::string HayesModem::due(double now) {
    if (!dialing_ || now < resultAt_) return "";
    dialing_ = false;
    return result(resultCode_);
}

// One command line. Lines that do not start with AT are ignored, as a modem
// ignores everything until it sees the attention characters.
std::string HayesModem::runLine(const std::string& line, double now) {
    std::string s;
    for (char c : line)
        if (c != ' ') s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s.size() < 2 || s.compare(0, 2, "AT") != 0) return "";

    std::string info;
    std::size_t i = 2;
    // Commands take effect one by one from left to right, and an error does not undo the ones
    // before it: "ATE0!" answers ERROR and leaves the echo off. The information texts gathered so
    // far are dropped with an ERROR.
    while (i < s.size()) {
        char c = s[i++];
        switch (c) {
        case 'E': echo_ = digitsAt(s, i) != 0; break;
        case 'V': verbose_ = digitsAt(s, i) != 0; break;
        case 'Q': quiet_ = digitsAt(s, i) != 0; break;
        case 'Z': reset(); return result(0);  // the rest of the line is not looked at
        // Everything after D is the number, so no further command can follow it, and no OK is
        // added because the result comes later through due().
        case 'D': return dial(s.substr(i), now);
        case 'S': {
            const int number = digitsAt(s, i);
            int bit = -1;
            // "S40.2=1" is read as register 40, bit 2, value 1. Bits run from 0 to 7, as a
            // register holds one byte.
            if (personality_->bitRegisters && i < s.size() && s[i] == '.') {
                ++i;
                bit = digitsAt(s, i);
                if (bit > 7) return result(4);
            }
            if (i < s.size() && s[i] == '=') {
                ++i;
                const int value = digitsAt(s, i);
                if (bit >= 0 && value > 1) return result(4);
                setRegister(number, bit, value);
            } else if (i < s.size() && s[i] == '?') {
                ++i;
                char value[8];
                // A register never set reads as 000, and count() is asked first so that reading it
                // does not create an entry.
                std::snprintf(value, sizeof value, "%03d", registers_.count(number) ? registers_[number] : 0);
                info += verbose_ ? "\r\n" + std::string(value) + "\r\n" : std::string(value) + "\r";
            }
            break;
        }
        case 'I':
            if (!identity("I" + std::to_string(digitsAt(s, i)), info)) return result(4);
            break;
        case ';': break;  // ends an extended command, as V.250 has it
        case '&':
            if (i < s.size()) ++i;
            digitsAt(s, i);
            break;
        case '+':
        case '#':
        case '%':
        case '*': {
            std::string name(1, c);
            while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) name += s[i++];
            if (!extendedCommand(s, i, name, info)) return result(4);
            break;
        }
        default:
            if (!std::isalpha(static_cast<unsigned char>(c))) return result(4);
            digitsAt(s, i);  // H0, M1, L2, X4 and the like are taken as given
            break;
        }
    }
    return info + result(0);
}

// The family's identity answer to ATIn, +GMI, +GMM or +GMR, added to info. A
// modem without identity answers takes every ATIn with OK alone; otherwise a
// command the family does not answer is an ERROR.
bool HayesModem::identity(const std::string& command, std::string& info) const {
    const auto& answers = personality_->identity;
    if (answers.empty()) return command.starts_with("I");
    for (const IdentityAnswer& a : answers) {
        if (a.command != command) continue;
        std::string_view lines = a.lines;
        // The <= lets an empty text still give one empty line. For "A\nB" from goes 0, 2, 4, and
        // the loop ends as 4 is past the length of 3.
        for (std::size_t from = 0; from <= lines.size();) {
            std::size_t end = lines.find('\n', from);
            if (end == std::string_view::npos) end = lines.size();
            info += verbose_ ? "\r\n" + std::string(lines.substr(from, end - from)) + "\r\n"
                             : std::string(lines.substr(from, end - from)) + "\r";
            from = end + 1;
        }
        return true;
    }
    return false;
}

// An extended command (its name, "+VCID", read up to i): one of the family's
// identity commands, or one of its settings, where =n sets it, ? adds the setting
// to info and =? the choices. False for anything else, which is an ERROR.
bool HayesModem::extendedCommand(const std::string& s, std::size_t& i, const std::string& name, std::string& info) {
    const bool bare = i >= s.size() || s[i] == ';';
    if (bare && identity(name, info)) return true;
    const auto& rows = personality_->settings;
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const ExtendedSetting& r) { return r.command == name; });
    if (row == rows.end()) return false;
    int& value = settings_[static_cast<int>(row->setting)];
    auto answer = [&](const std::string& text) {
        info += verbose_ ? "\r\n" + text + "\r\n" : text + "\r";
        return true;
    };
    // This must come before the test for a plain "=", which would take "=?" for a setting without
    // a number and fail.
    if (s.compare(i, 2, "=?") == 0) {
        i += 2;
        return answer("(0-" + std::to_string(row->highest) + ")");
    }
    if (i < s.size() && s[i] == '?') {
        ++i;
        return answer(std::to_string(value));
    }
    if (i >= s.size() || s[i] != '=') return false;
    const std::size_t from = ++i;
    const int mode = digitsAt(s, i);
    // i still at from means no digit was read, so "=" alone is refused rather than taken as 0. A
    // refused value leaves the setting as it was.
    if (i == from || mode > row->highest) return false;
    value = mode;
    return true;
}

// Without a bit only the low byte is kept, so 300 is stored as 44. With one, the other bits stay:
// setting bit 2 of a new register gives 4, and clearing it gives 0 again.
void HayesModem::setRegister(int number, int bit, int value) {
    int& r = registers_[number];
    if (bit < 0)
        r = value & 0xFF;
    else
        r = value ? r | (1 << bit) : r & ~(1 << bit);
}

std::string HayesModem::dial(const std::string& number, double now) {
    std::string n = number;
    while (!n.empty() && n.back() == ' ') n.pop_back();
    // With two outcomes, the first dial uses index 0 and the second and later ones index 1.
    const DialOutcome& o = dials_[std::min(nextDial_, dials_.size() - 1)];
    if (!n.empty() && n.back() == ';') {
        // Dials and goes back to command mode: OK, the scripted outcome is kept.
        dialing_ = true;
        resultAt_ = now + o.delay;
        resultCode_ = 0;
        return "";
    }
    ++nextDial_;
    switch (o.kind) {
    case DialOutcome::Kind::HangUpExit: hungUp_ = true; return "";
    case DialOutcome::Kind::Silent:
        dialing_ = true;
        // An infinite time is never reached by due(), so only a received byte or a DTR drop ends
        // this dial.
        resultAt_ = std::numeric_limits<double>::infinity();
        return "";
    case DialOutcome::Kind::Code:
        dialing_ = true;
        resultAt_ = now + o.delay;
        resultCode_ = o.code;
        return "";
    }
    return "";
}

}  // namespace hayes

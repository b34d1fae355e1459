#include "hayes_modem.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace hayes {

namespace {
constexpr std::size_t LineLimit = 255;  // a modem's command buffer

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

HayesModem::HayesModem(std::vector<DialOutcome> dials) : dials_(std::move(dials)) {
    if (dials_.empty()) dials_.push_back(DialOutcome{});
}

void HayesModem::reset() {
    echo_ = true;
    verbose_ = true;
    quiet_ = false;
    callerId_ = 0;
}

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
        if (echo_) out += c;
        if (c == '\r') {
            std::string line = std::exchange(line_, {});
            out += runLine(line, now);
        } else if (c == '\b' || c == 0x7F) {
            if (!line_.empty()) line_.pop_back();
        } else if (c != '\n' && line_.size() < LineLimit) {
            line_ += c;
        }
    }
    return out;
}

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
    while (i < s.size()) {
        char c = s[i++];
        switch (c) {
        case 'E': echo_ = digitsAt(s, i) != 0; break;
        case 'V': verbose_ = digitsAt(s, i) != 0; break;
        case 'Q': quiet_ = digitsAt(s, i) != 0; break;
        case 'Z':
            reset();
            return result(0);  // the rest of the line is not looked at
        case 'D': return dial(s.substr(i), now);
        case 'S':
            digitsAt(s, i);
            if (i < s.size() && s[i] == '=') {
                ++i;
                digitsAt(s, i);
            } else if (i < s.size() && s[i] == '?') {
                ++i;
                info += verbose_ ? "\r\n000\r\n" : "000\r";
            }
            break;
        case '&':
            if (i < s.size()) ++i;
            digitsAt(s, i);
            break;
        case '+':
        case '#':
            if (!callerIdCommand(s, i, c == '+' ? "VCID" : "CID", info)) return result(4);
            break;
        default:
            if (!std::isalpha(static_cast<unsigned char>(c))) return result(4);
            digitsAt(s, i);  // H0, M1, L2, X4 and the like are taken as given
            break;
        }
    }
    return info + result(0);
}

// +VCID or #CID (the name at i): =n sets caller ID (0, 1 or 2), ? adds the setting
// to info, =? the choices. False for anything else, which is an ERROR.
bool HayesModem::callerIdCommand(const std::string& s, std::size_t& i, const std::string& name, std::string& info) {
    if (s.compare(i, name.size(), name) != 0) return false;
    i += name.size();
    auto answer = [&](const std::string& text) {
        info += verbose_ ? "\r\n" + text + "\r\n" : text + "\r";
        return true;
    };
    if (s.compare(i, 2, "=?") == 0) {
        i += 2;
        return answer("(0-2)");
    }
    if (i < s.size() && s[i] == '?') {
        ++i;
        return answer(std::to_string(callerId_));
    }
    if (i >= s.size() || s[i] != '=') return false;
    const std::size_t from = ++i;
    const int mode = digitsAt(s, i);
    if (i == from || mode > 2) return false;
    callerId_ = mode;
    return true;
}

std::string HayesModem::dial(const std::string& number, double now) {
    std::string n = number;
    while (!n.empty() && n.back() == ' ') n.pop_back();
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

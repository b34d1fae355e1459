#include "modem/modem_preparation.hpp"

#include <algorithm>
#include <utility>

#include "modem/modem_timing.hpp"
#include "platform/clock.hpp"

namespace zv {

namespace {

// Longest reply line kept: a result code is one word.
constexpr std::size_t LineLimit = 80;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// OK or ERROR, with result numbers or words. A line that only begins with a digit
// (a caller ID packet in hex, "04..." for SDMF) is none.
bool endsACommand(std::string_view line) { return line == "0" || line == "OK" || line == "4" || line == "ERROR"; }

}  // namespace

std::string ModemPreparation::line(int step) const {
    switch (step) {
    case 0: return "ATZ0\r";  // the modem receives ATZ0 and two carriage returns
    case 1: return initString_ + "\r";
    default: return "ATS0=0";
    }
}

double ModemPreparation::limit(int step) {
    using namespace modem_timing;
    return step == 1 ? CommandSettle + ReplyWait : ReplyWait;
}

std::optional<std::string> ModemPreparation::next(double dayClock) {
    if (done()) return std::nullopt;
    if (step_ >= 0 && !answered_ && secondsSince(sentAt_, dayClock) < limit(step_)) return std::nullopt;
    if (++step_ >= Steps) return std::nullopt;
    sentAt_ = clockStamp(dayClock);
    answered_ = false;
    partial_.clear();
    return line(step_);
}

void ModemPreparation::received(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\r' || c == '\n')
            endLine();
        else if (partial_.size() < LineLimit)
            partial_ += c;
    }
}

void ModemPreparation::endLine() {
    const std::string text = std::exchange(partial_, {});
    if (step_ >= 0 && !done() && endsACommand(trimmed(text))) answered_ = true;
}

double ModemPreparation::secondsToNext(double dayClock) const {
    if (done()) return Never;
    if (step_ < 0 || answered_) return 0;
    return std::max(0.0, limit(step_) - secondsSince(sentAt_, dayClock));
}

}  // namespace zv

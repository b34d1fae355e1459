#include "modem/modem_preparation.hpp"

#include <algorithm>
#include <utility>

#include "modem/modem_timing.hpp"
#include "platform/clock/clock.hpp"

namespace zv {

namespace {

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
    lines_ = ReplyLines();
    return line(step_);
}

void ModemPreparation::received(std::string_view bytes) {
    for (const std::string& text : lines_.feed(bytes))
        if (step_ >= 0 && !done() && endsACommand(trimmed(text))) answered_ = true;
}

double ModemPreparation::secondsToNext(double dayClock) const {
    if (done()) return Never;
    if (step_ < 0 || answered_) return 0;
    return std::max(0.0, limit(step_) - secondsSince(sentAt_, dayClock));
}

}  // namespace zv

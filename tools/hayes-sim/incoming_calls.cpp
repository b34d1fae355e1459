/*
 * Turns call descriptions into a queue of timed rings and caller reports. parseCall() and
 * parseControlLine() fill an IncomingCall, place() spreads it over pending_, and due() takes out
 * what has come due and lets the modem word it. lineFreeAt_ carries the end of one call over to
 * the next, so a call placed during another waits its turn.
 */
#include "incoming_calls.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace hayes {

namespace {

constexpr int MostRings = 100;

bool parseRings(const std::string& text, int& rings) {
    // Three digits at most keep the value well within what atoi can hold; 0 and 101 pass here and
    // fail the range check below.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    rings = std::atoi(text.c_str());
    return rings >= 1 && rings <= MostRings;
}

}  // namespace

bool parseCall(const std::string& text, IncomingCall& call, std::string& error) {
    std::string fields[3];
    std::size_t at = 0;
    // For "5:2:123:A:B" the fields become 5, 2 and 123, and at is left on "A:B", the name with its
    // own colon. With fewer colons at ends as npos and there is no name.
    for (int i = 0; i < 3 && at != std::string::npos; ++i) {
        std::size_t colon = text.find(':', at);
        fields[i] = text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        at = colon == std::string::npos ? colon : colon + 1;
    }
    call = IncomingCall{};
    char* end = nullptr;
    call.after = std::strtod(fields[0].c_str(), &end);
    if (fields[0].empty() || *end != '\0' || call.after < 0 || call.after > 86400 ||
        !parseRings(fields[1], call.rings)) {
        error = "option '--call' takes AFTER:RINGS[:NUMBER[:NAME]], not '" + text + "'";
        return false;
    }
    call.number = fields[2];
    if (at != std::string::npos) call.name = text.substr(at);
    return true;
}

bool parseControlLine(const std::string& line, IncomingCall& call, std::string& error) {
    std::istringstream words(line);
    std::string command, rings;
    words >> command >> rings;
    call = IncomingCall{};
    if (command != "call" || !parseRings(rings, call.rings)) {
        error = "unknown control line (call RINGS [NUMBER [NAME]]): " + line;
        return false;
    }
    words >> call.number;
    std::getline(words >> std::ws, call.name);
    return true;
}

void IncomingCalls::place(const IncomingCall& call, double now) {
    const double start = std::max(now, lineFreeAt_);
    // Each ring knows its caller too: some families report it with every ring.
    for (int i = 0; i < call.rings; ++i) pending_.push_back({start + i * cadence_, true, call.number, call.name});
    if (!call.number.empty() || !call.name.empty()) {
        // Between the first and the second ring, as the exchange sends it.
        Report callerId{start + cadence_ / 2, false, call.number, call.name};
        // due() looks only at the front of the queue, so time order must hold. With rings at 0 and
        // 6, the caller ID at 3 is inserted between them.
        auto before = std::upper_bound(pending_.begin(), pending_.end(), callerId.at,
                                       [](double at, const Report& r) { return at < r.at; });
        pending_.insert(before, callerId);
    }
    // Three rings 6 seconds apart from time 0 end with the one at 12, so the next call starts at
    // 20.5 at the earliest.
    lineFreeAt_ = start + (call.rings - 1) * cadence_ + CallGap;
}

std::string IncomingCalls::due(double now, const HayesModem& modem, std::time_t wall, int* rings) {
    std::string out;
    while (!pending_.empty() && pending_.front().at <= now) {
        const Report r = pending_.front();
        pending_.pop_front();
        if (r.ring && rings) ++*rings;
        // The text is made only now, so commands run since the call was placed still shape it.
        out += r.ring ? modem.ringReport(r.number) : modem.callerReport(r.number, r.name, wall);
    }
    return out;
}

}  // namespace hayes

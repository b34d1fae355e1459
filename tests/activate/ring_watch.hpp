#pragma once
// A keyboard for driving the ring monitor through time: scripted keys from a
// FakeKeyboard, keys held down over intervals, ESC held once a condition is met, and
// a record of what the top rows showed at each key read. Times are seconds from the
// watch's origin (the fake clock's reading when the test began).
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_keyboard.hpp"
#include "fakes/rows_seen.hpp"
#include "platform/terminal/keyboard.hpp"
#include "platform/terminal/text_screen.hpp"

namespace zv::test {

inline std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

inline bool sameCells(const TextScreen& a, const TextScreen& b) {
    for (int r = 1; r <= TextScreen::Rows; ++r)
        for (int c = 1; c <= TextScreen::Cols; ++c)
            if (!(a.cell(r, c) == b.cell(r, c))) return false;
    return true;
}

inline const std::string WaitingRow = "WAITING FOR INCOMING CALL...CURRENT RING COUNT:";

class RingWatch : public Keyboard {
public:
    RingWatch(FakeClock& clock, FakeKeyboard& scripted, const TextScreen& screen)
        : clock_(clock), scripted_(scripted), screen_(screen), origin_(clock.elapsed()) {}

    // Times count from the clock's present reading, or from that many seconds later.
    void restartOrigin(double ahead = 0) { origin_ = clock_.elapsed() + ahead; }
    double now() const { return clock_.elapsed() - origin_; }

    // The key is returned by every read from `from` to `to`; like a key's auto-repeat,
    // each of these reads takes 10 ms.
    void hold(std::string keyText, double from, double to) { holds_.push_back({std::move(keyText), from, to}); }
    // ESC is held from the first read at which the condition is true.
    void escWhen(std::function<bool(const TextScreen&, double)> condition) { escWhen_ = std::move(condition); }
    // ESC is held from the first read at or after `at` while the waiting rows are up.
    void escWhenWaitingAfter(double at) {
        escWhen([at](const TextScreen& s, double t) { return t >= at && s.rowText(1).starts_with(WaitingRow); });
    }
    // Lets go of every key; the scripted keys remain.
    void release() {
        holds_.clear();
        escWhen_ = nullptr;
        escHeld_ = false;
    }
    // A copy of the screen taken at the first read at which the condition is true.
    std::size_t snapshotWhen(std::function<bool(const TextScreen&)> condition) {
        snapshots_.push_back({std::move(condition), std::nullopt});
        return snapshots_.size() - 1;
    }
    const TextScreen* snapshot(std::size_t i) const { return snapshots_[i].screen ? &*snapshots_[i].screen : nullptr; }
    // Counts the reads, from `from` on, at which some cell differs from the previous read.
    void countChangedScreens(double from) { cellsFrom_ = from; }
    long changedScreens() const { return changedScreens_; }
    // Ends a test that went wrong: any read after this time throws ScriptExhausted.
    void setDeadline(double at) { deadline_ = at; }

    std::string poll() override {
        const double t = now();
        if (t > deadline_) throw ScriptExhausted();
        look(t);
        if (escHeld_ || (escWhen_ && escWhen_(screen_, t))) {
            escHeld_ = true;
            clock_.advance(0.01);
            return "\x1b";
        }
        for (const Hold& h : holds_)
            if (t >= h.from && t < h.to) {
                clock_.advance(0.01);
                return h.key;
            }
        return scripted_.poll();
    }

    // Rows 1 and 2 (trailing spaces removed) at each read, as first seen so.
    const std::vector<Sighting>& seen() const { return seen_.all(); }
    // The first moment at or after `after` at which row 1 began with the text; -1 when never.
    double firstSeen(const std::string& row1Start, double after = -1e9) const {
        return seen_.firstSeen(row1Start, after);
    }
    // The last read before `before` at which row 1 began with the text; -1 when never.
    double lastSeenBefore(const std::string& row1Start, double before) const {
        return seen_.lastSeenBefore(row1Start, before);
    }
    // The ring counts the waiting rows showed, in order, each change once.
    std::vector<long> ringCounts() const {
        std::vector<long> counts;
        for (const Sighting& s : seen_.all())
            if (s.row1.starts_with(WaitingRow)) {
                const long n = std::stol(s.row1.substr(WaitingRow.size()));
                if (counts.empty() || counts.back() != n) counts.push_back(n);
            }
        return counts;
    }
    // The moments at which the waiting rows first showed each count of ringCounts().
    std::vector<double> ringCountTimes() const {
        std::vector<double> times;
        long last = -1;
        for (const Sighting& s : seen_.all())
            if (s.row1.starts_with(WaitingRow)) {
                const long n = std::stol(s.row1.substr(WaitingRow.size()));
                if (times.empty() || n != last) times.push_back(s.at);
                last = n;
            }
        return times;
    }

private:
    struct Hold {
        std::string key;
        double from, to;
    };
    struct Snapshot {
        std::function<bool(const TextScreen&)> condition;
        std::optional<TextScreen> screen;
    };

    void look(double t) {
        seen_.note(t, trimmed(screen_.rowText(1)), trimmed(screen_.rowText(2)));
        for (Snapshot& s : snapshots_)
            if (!s.screen && s.condition(screen_)) s.screen = screen_;
        if (cellsFrom_ && t >= *cellsFrom_) {
            if (previous_ && !sameCells(*previous_, screen_)) ++changedScreens_;
            previous_ = screen_;
        }
    }

    FakeClock& clock_;
    FakeKeyboard& scripted_;
    const TextScreen& screen_;
    double origin_;
    std::vector<Hold> holds_;
    std::function<bool(const TextScreen&, double)> escWhen_;
    bool escHeld_ = false;
    std::vector<Snapshot> snapshots_;
    RowsSeen seen_;
    std::optional<double> cellsFrom_;
    std::optional<TextScreen> previous_;
    long changedScreens_ = 0;
    double deadline_ = 3600;
};

}  // namespace zv::test

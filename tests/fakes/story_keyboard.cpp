#include "fakes/story_keyboard.hpp"

#include <algorithm>
#include <limits>

#include "base/cp437.hpp"

namespace zv::test {

namespace {
constexpr double StoryLimit = 3600;  // an hour of the story's time
constexpr double PollStep = 0.01;
// Waits in a row that let no time pass: the program is reading nothing that is there.
constexpr long StillWaitsLimit = 100000;
}  // namespace

std::string rowUtf8(const TextScreen& screen, int row) {
    std::string text = screen.rowText(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return cp437ToUtf8(text);
}

std::string screenText(const TextScreen& screen) {
    std::string text;
    for (int r = 1; r <= TextScreen::Rows; ++r) text += rowUtf8(screen, r) + "\n";
    return text;
}

// Rows are joined by line feeds, so a text that runs over the end of a row is found only if it
// contains the line feed itself.
Cue shows(const std::string& text) {
    return {"the screen showing \"" + text + "\"",
            [text](const TextScreen& s) { return screenText(s).find(text) != std::string::npos; }};
}

Cue rowShows(int row, const std::string& start) {
    return {"row " + std::to_string(row) + " beginning \"" + start + "\"",
            [row, start](const TextScreen& s) { return rowUtf8(s, row).starts_with(start); }};
}

Cue rowIs(int row, const std::string& text) {
    return {"row " + std::to_string(row) + " being \"" + text + "\"",
            [row, text](const TextScreen& s) { return rowUtf8(s, row) == text; }};
}

Cue atOnce() {
    return {"the first read", [](const TextScreen&) { return true; }};
}

StoryKeyboard::StoryKeyboard(FakeClock& clock, const TextScreen& screen)
    : clock_(clock), screen_(screen), limitAt_(clock.elapsed() + StoryLimit) {}

StoryKeyboard::Step& StoryKeyboard::on(Cue cue) {
    // A deque's push_back leaves references to its elements valid, so a caller may go on chaining
    // on this step until it is taken.
    steps_.push_back(Step(std::move(cue)));
    return steps_.back();
}

std::string StoryKeyboard::waitingFor() const {
    if (!keys_.empty()) return "the program to read the keys typed";
    return steps_.empty() ? "" : steps_.front().cue_.what;
}

void StoryKeyboard::addWakeSource(int fd) { sources_.add(fd); }

void StoryKeyboard::removeWakeSource(int fd) { sources_.remove(fd); }

// Rows 1 and 2 as the user sees them during this read.
void StoryKeyboard::look() {
    if (!seen_.empty() && screen_.revision() == lookedAt_) {
        seen_.still(clock_.elapsed());
        return;
    }
    lookedAt_ = screen_.revision();
    seen_.note(clock_.elapsed(), rowUtf8(screen_, 1), rowUtf8(screen_, 2));
}

// The steps whose time has come, in order; a step waits until the keys before it were read.
void StoryKeyboard::takeSteps() {
    while (keys_.empty() && !steps_.empty()) {
        Step& step = steps_.front();
        // Once seen, a cue is not checked again: the step falls due after its delay even if the
        // screen has changed meanwhile.
        if (step.seenAt_ < 0) {
            // A cue is a matter of the screen alone: one that was not shown is not
            // looked for again until the screen has changed.
            if (step.checked_ && step.checkedAt_ == screen_.revision()) return;
            step.checked_ = true;
            step.checkedAt_ = screen_.revision();
            if (!step.cue_.shown(screen_)) return;
            step.seenAt_ = clock_.elapsed();
        }
        // The tolerance absorbs rounding when a wait advanced the clock exactly to the due moment.
        if (clock_.elapsed() + 1e-9 < step.seenAt_ + step.delay_) return;
        // Taken off the queue before its actions run, so an action may itself add steps.
        Step taken = std::move(step);
        steps_.pop_front();
        for (auto& action : taken.actions_) action();
        keys_.insert(keys_.end(), taken.keys_.begin(), taken.keys_.end());
    }
}

// Seconds until a wake source's input or the end of a step's delay.
double StoryKeyboard::untilNextEvent() const {
    double first = sources_.secondsToInput(clock_.elapsed());
    if (keys_.empty() && !steps_.empty() && steps_.front().seenAt_ >= 0)
        first = std::min(first, steps_.front().seenAt_ + steps_.front().delay_ - clock_.elapsed());
    return std::max(first, 0.0);
}

std::string StoryKeyboard::nextKey() {
    std::string k = keys_.front();
    keys_.pop_front();
    return k;
}

void StoryKeyboard::checkLimit() {
    if (clock_.elapsed() < limitAt_) return;
    throw StoryStuck("the story is stuck waiting for " + waitingFor() + "; the screen:\n" + screenText(screen_));
}

std::string StoryKeyboard::poll() {
    look();
    takeSteps();
    if (!keys_.empty()) return nextKey();
    clock_.advance(PollStep);
    checkLimit();
    return "";
}

std::string StoryKeyboard::waitKey(double seconds) {
    ++waits_;
    look();
    takeSteps();
    if (!keys_.empty()) return nextKey();
    // With 10 s asked for, modem input due in 2 s and the limit 3000 s off, the clock moves 2 s.
    const double step = std::max(0.0, std::min({seconds, untilNextEvent(), limitAt_ - clock_.elapsed()}));
    clock_.advance(step);
    // Unread input on a wake source makes the step 0; any wait that moves the clock resets the
    // count.
    stillWaits_ = step > 0 ? 0 : stillWaits_ + 1;
    if (stillWaits_ > StillWaitsLimit)
        throw StoryStuck("the program waits again and again without time passing, waiting for " + waitingFor() +
                         "; the screen:\n" + screenText(screen_));
    checkLimit();
    // A delay that ended during this wait yields its key now, not at the next read.
    takeSteps();
    return keys_.empty() ? "" : nextKey();
}

}  // namespace zv::test

#pragma once
// The user of a story on the fake clock: steps taken in order, each when the screen
// shows what a user would wait for ("WAITING FOR INCOMING CALL", "TRY AGAIN?"),
// perhaps some seconds later, pressing keys or doing something to the world (a
// call placed, the modem unplugged).
//
// How this works: the program looks at its keyboard whenever it waits, and it has
// drawn what the user sees by then; so each read first takes the steps whose cue
// the screen shows. A wait then answers at once: the clock moves to the wait's
// limit, or sooner to the next input of a wake source (the modem) or the moment a
// step's delay is over. A poll without a key moves the clock 10 ms. A story whose
// next step has not come within its time limit is stuck: StoryStuck names the step
// and holds the screen, which ends the test without it hanging.
//
// Screen texts are compared as UTF-8 ("» ... «"), the cells' glyphs converted.
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_clock.hpp"
#include "fakes/rows_seen.hpp"
#include "fakes/wake_sources.hpp"
#include "platform/terminal/keyboard.hpp"
#include "platform/terminal/text_screen.hpp"

namespace zv::test {

struct StoryStuck : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a step waits for.
struct Cue {
    std::string what;
    std::function<bool(const TextScreen&)> shown;
};
// The text somewhere on the screen.
Cue shows(const std::string& text);
// The row begins with the text.
Cue rowShows(int row, const std::string& start);
// The row is the text, trailing blanks aside.
Cue rowIs(int row, const std::string& text);
// At the first read.
Cue atOnce();

// The screen as UTF-8 text, one row a line without trailing blanks.
std::string screenText(const TextScreen& screen);
// One row as UTF-8, trailing blanks removed.
std::string rowUtf8(const TextScreen& screen, int row);

class StoryKeyboard : public Keyboard {
public:
    class Step {
    public:
        // Taken this many seconds after the cue was first seen.
        Step& after(double seconds) {
            delay_ = seconds;
            return *this;
        }
        // Key texts, each read once, in order.
        Step& press(const std::string& keyText) {
            keys_.push_back(keyText);
            return *this;
        }
        // Each character one key.
        Step& type(const std::string& keys) {
            for (char c : keys) keys_.push_back(std::string(1, c));
            return *this;
        }
        // Done as the step is taken, before its keys.
        Step& then(std::function<void()> action) {
            actions_.push_back(std::move(action));
            return *this;
        }

    private:
        friend class StoryKeyboard;
        explicit Step(Cue cue) : cue_(std::move(cue)) {}
        Cue cue_;
        double delay_ = 0;
        std::vector<std::string> keys_;
        std::vector<std::function<void()>> actions_;
        double seenAt_ = -1;
        bool checked_ = false;
        unsigned long checkedAt_ = 0;  // the screen's revision when the cue was last looked for
    };

    // Rows 1 and 2 from the moment they were first seen so at a read.
    using Sighting = test::Sighting;

    StoryKeyboard(FakeClock& clock, const TextScreen& screen);

    // The next step: taken once the steps before it were taken and their keys read.
    Step& on(Cue cue);
    // A wait that has `fd` among its wake sources ends when `nextInputAt` says (fake
    // clock seconds), or at once when that time has passed, as poll() does while
    // input is unread.
    void inputOn(int fd, std::function<double()> nextInputAt) { sources_.inputOn(fd, std::move(nextInputAt)); }
    // The story is stuck once it has run this long (fake seconds from its start).
    void setLimit(double seconds) { limitAt_ = clock_.elapsed() + seconds; }

    // Every step taken and every key read.
    bool done() const { return steps_.empty() && keys_.empty(); }
    // The step the story waits for, "" when done.
    std::string waitingFor() const;
    const std::vector<Sighting>& seen() const { return seen_.all(); }
    // The first moment, at or after `after`, at which row 1 began with the text; -1 when never.
    double firstSeen(const std::string& row1Start, double after = -1e18) const {
        return seen_.firstSeen(row1Start, after);
    }
    long waits() const { return waits_; }

    std::string poll() override;
    std::string waitKey(double seconds) override;
    void addWakeSource(int fd) override;
    void removeWakeSource(int fd) override;

private:
    void look();
    void takeSteps();
    double untilNextEvent() const;
    std::string nextKey();
    void checkLimit();

    FakeClock& clock_;
    const TextScreen& screen_;
    std::deque<Step> steps_;
    std::deque<std::string> keys_;
    FakeWakeSources sources_;
    RowsSeen seen_;
    double limitAt_;
    long waits_ = 0;
    long stillWaits_ = 0;
    unsigned long lookedAt_ = 0;  // the screen's revision at the last look
};

}  // namespace zv::test

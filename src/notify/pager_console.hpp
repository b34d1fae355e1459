#pragma once
// Where a pager call shows what it does, and what may cut it short.
//
// Each front end has its own: ACTIVATE's is the screen and the keyboard
// (activate/screen_pager_console.hpp), the watch mode's shows nothing and ends the
// call on a stop request (watch/watch_services.hpp).
#include <cstdint>
#include <string>
#include <string_view>

#include "modem/modem_session.hpp"
#include "modem/result_codes.hpp"
#include "platform/clock/clock.hpp"

namespace zv {

class PagerConsole : public ReplyEcho {
public:
    // write() (ReplyEcho): the echo channel, for what the modem answers a command.
    // A burst of modem output read while the dial's result is awaited.
    virtual void burst(std::string_view bytes) = 0;
    // NO DIALTONE: the error line, and the wait for a key where someone may press one.
    virtual void noDialtone() = 0;
    // No result code decided the dial in its time (noAnswerText()).
    virtual void noAnswer() = 0;
    // The busy wait: its line begins on the cursor's row, is rewritten with each
    // count, and ends.
    virtual void redialBegins() = 0;
    virtual void redialLine(long secondsLeft, int triesLeft) = 0;
    virtual void redialEnds() = 0;
    // What a wait is given for the modem: its channel's descriptor, whose input ends
    // the wait, or one of these.
    static constexpr int NoModem = -1;  // only a key, a stop request or the time ends it
    static constexpr int NoKeys = -2;   // one of the call's own pauses: no key is read,
                                        // keys typed meanwhile are left for the waits
                                        // that read them; a stop request may end it
    // Waits up to `seconds`, or until the modem's input when modemFd is a descriptor.
    // Gives the result of a call cut short during the wait, or None.
    virtual DialResult wait(double seconds, int modemFd) = 0;

    // The call's own pauses (the replies' waits, the settling after a command), made
    // of waits that read no key (ReplyEcho): false once one cut the call short, whose
    // result cutShort() then gives.
    bool pause(Clock& clock, std::int32_t stamp, double seconds) override;
    DialResult cutShort() const { return cut_; }

private:
    DialResult cut_ = DialResult::None;
};

}  // namespace zv

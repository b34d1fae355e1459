#pragma once
// The signals that end the program, and a handler put in front of what they did
// before: the lock files' removal and the end of the programs started for a call
// each do their part, then hand the signal on (to the terminal's restore, then the
// default action, which ends us by it).
#include <signal.h>

#include <cstddef>
#include <iterator>

namespace zv {

// Every signal whose default action ends the program: a closed standard output
// (SIGPIPE) ends a watch run as surely as a SIGTERM does.
inline constexpr int EndingSignals[] = {SIGTERM, SIGHUP,  SIGINT, SIGQUIT, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                                        SIGILL,  SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2};

class EndingSignalChain {
public:
    // Once, in front of what is there; a signal the parent set to be ignored
    // (nohup) stays ignored. Called with the signals blocked.
    void install(void (*handler)(int)) noexcept {
        if (installed_) return;
        installed_ = true;
        for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
            ::sigaction(EndingSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler == SIG_IGN) continue;
            struct sigaction sa {};
            sa.sa_handler = handler;
            sigemptyset(&sa.sa_mask);
            ::sigaction(EndingSignals[i], &sa, nullptr);
        }
    }

    // From the handler, its part done: the action before it back in place, and the
    // signal raised again for it.
    void handOn(int sig) const noexcept {
        for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
            if (EndingSignals[i] == sig) ::sigaction(sig, &previous_[i], nullptr);
        ::raise(sig);
    }

private:
    struct sigaction previous_[std::size(EndingSignals)] = {};
    bool installed_ = false;
};

}  // namespace zv

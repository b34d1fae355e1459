#pragma once
// Every signal held off while it lives: a signal handler that reads a table (the
// lock files held, the programs running) never sees it half changed.
#include <pthread.h>
#include <signal.h>

namespace zv {

class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t old_{};
};

}  // namespace zv

#pragma once
// Failures of file, device and memory operations, and the one trap that handles them.
//
// Platform calls never return an error value: they raise PlatformError with the
// program's error code. Callers run fallible operations through trapped(), which
// hands a failure to the ErrorTrap. The trap either returns (YES: run the operation
// again from its beginning) or throws BackToMainMenu (NO: abandon everything up to
// the main menu loop).
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "base/error_codes.hpp"

namespace zv {

class PlatformError : public std::exception {
public:
    PlatformError(int code, std::string detail) : code_(code), detail_(std::move(detail)) {}
    int code() const noexcept { return code_; }
    const char* what() const noexcept override { return detail_.c_str(); }

private:
    int code_;
    std::string detail_;
};

[[noreturn]] inline void raise(int code, std::string detail) { throw PlatformError(code, std::move(detail)); }

// Thrown by the trap when the user answers NO; caught only by the main menu loop.
struct BackToMainMenu {};

// Thrown when a failure happens while the error screen itself is showing.
class FatalFailure : public std::exception {
public:
    explicit FatalFailure(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

class ErrorTrap {
public:
    virtual ~ErrorTrap() = default;
    // Shows the failure and asks TRY AGAIN?. Returns for YES; throws BackToMainMenu for NO.
    virtual void handle(const PlatformError& failure) = 0;
    // The operation that failed has now gone through (a trap that reported the
    // failure somewhere says so there).
    virtual void recovered() {}
    // Runs before every trapped operation, which may block or take long (a file,
    // a serial open, a wait for the modem): the program brings the terminal up to
    // date here, so that what it printed last is on screen meanwhile.
    virtual void beforeOperation() {}
};

// A trap with nobody to answer TRY AGAIN?: every failure is handed back at once, to
// end what was running (a start-up, a purge from the command line, the probe).
class FailAtOnce final : public ErrorTrap {
public:
    void handle(const PlatformError& failure) override { throw failure; }
};

// Tells the trap when an operation that failed before goes through on a retry.
class RecoveryNotice {
public:
    RecoveryNotice(ErrorTrap& trap, bool failedBefore)
        : trap_(trap), failedBefore_(failedBefore), exceptions_(std::uncaught_exceptions()) {}
    ~RecoveryNotice() {
        if (failedBefore_ && std::uncaught_exceptions() == exceptions_) trap_.recovered();
    }
    RecoveryNotice(const RecoveryNotice&) = delete;
    RecoveryNotice& operator=(const RecoveryNotice&) = delete;

private:
    ErrorTrap& trap_;
    bool failedBefore_;
    int exceptions_;
};

// Runs op; each failure goes to the trap, and YES runs op again from its beginning.
template <class Op>
decltype(auto) trapped(ErrorTrap& trap, Op&& op) {
    for (bool failed = false;; failed = true) {
        try {
            trap.beforeOperation();
            const RecoveryNotice notice(trap, failed);
            return op();
        } catch (const PlatformError& failure) {
            trap.handle(failure);
        } catch (const std::bad_alloc&) {
            trap.handle(PlatformError(err::OutOfMemory, "out of memory"));
        }
    }
}

}  // namespace zv

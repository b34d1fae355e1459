/*
 * Collects the stream's characters in pending_ and writes them to the descriptor only when the
 * stream is flushed. The first failed write leaves its errno in error_, and from then on output is
 * refused without another write. SIGPIPE is blocked for the calling thread while the bytes go out.
 */
#include "app/descriptor_output.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace zv {
namespace {

// Holds SIGPIPE back while it lives; a SIGPIPE that the write raised (and only
// that one: not one that was already waiting) is taken away before it ends.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        waiting_ = sigismember(&pending, SIGPIPE) == 1;
    }
    // Must run before the destructor restores the old mask, or the pending SIGPIPE could be
    // delivered then. The zero timeout makes sigtimedwait poll, not block.
    void wroteIntoBrokenPipe() {
        if (waiting_) return;
        const timespec none{};
        while (::sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    ~PipeSignalHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_{};
    sigset_t old_{};
    bool waiting_ = false;
};

}  // namespace

bool DescriptorOutput::writeAll(const char* bytes, std::size_t count) {
    if (error_ != 0) return false;
    PipeSignalHeld held;
    while (count > 0) {
        const ssize_t n = ::write(fd_, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in and the loop cannot spin.
            error_ = n < 0 ? errno : EIO;
            if (error_ == EPIPE) held.wroteIntoBrokenPipe();
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (error_ != 0) return traits_type::eof();
    pending_ += traits_type::to_char_type(c);
    return c;
}

std::streamsize DescriptorOutput::xsputn(const char* bytes, std::streamsize count) {
    if (error_ != 0) return 0;
    pending_.append(bytes, static_cast<std::size_t>(count));
    return count;
}

int DescriptorOutput::sync() {
    const bool written = writeAll(pending_.data(), pending_.size());
    // Cleared after a failure too, so a partly written text is not sent twice.
    pending_.clear();
    return written ? 0 : -1;
}

}  // namespace zv

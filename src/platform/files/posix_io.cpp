/*
 * Wraps system calls so that callers see either a finished result or an error. Opening, name
 * checks and reading raise theirs through the program's error codes, while writeAll and
 * flushToDisk hand back the errno, so that a caller can first undo a partial write. The lock
 * belongs to the open descriptor, and lockFile polls for it rather than blocking.
 */
#include "platform/files/posix_io.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>

#include "base/error_trap.hpp"
#include "platform/files/posix_files.hpp"

namespace zv::posix {

void fail(int e, const std::string& name) { raise(errorCodeFor(e, name), name + ": " + std::strerror(e)); }

void checkName(const std::string& name) {
    // An embedded NUL would cut the name short at c_str() and reach a different file.
    if (name.empty() || name.size() >= PATH_MAX || name.find('\0') != std::string::npos)
        raise(err::BadFileName, "bad file name");
}

int openFd(const std::string& name, int flags) {
    checkName(name);
    int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) fail(errno, name);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, since close may overwrite errno.
        int e = errno;
        ::close(fd);
        fail(e, name);
    }
    // Checked on the descriptor, not the name, so the file tested is the one opened.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        raise(err::PathFileAccessError, name + (S_ISDIR(st.st_mode) ? ": is a directory" : ": not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int writeAll(int fd, std::string_view bytes, off_t at) {
    while (!bytes.empty()) {
        const ssize_t n =
            at < 0 ? ::write(fd, bytes.data(), bytes.size()) : ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        // A negative `at` stays negative, leaving the descriptor's own offset to advance.
        if (at >= 0) at += n;
    }
    return 0;
}

std::size_t readAt(int fd, const std::string& name, char* into, std::size_t bytes, off_t at) {
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, into + done, bytes - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno, name);
        // End of file: the caller gets the short count, not an error.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

int flushToDisk(int fd) {
    if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
    return errno;
}

bool lockFile(int fd, double waitSeconds) {
    constexpr std::chrono::milliseconds Retry{10};
    const timespec retry{0, std::chrono::nanoseconds(Retry).count()};
    for (double waited = 0;; waited += std::chrono::duration<double>(Retry).count()) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return true;
        // Tested after the try, so 0 still tries once; 0.025 gives four tries, at about 0, 10, 20
        // and 30 ms.
        if (waited >= waitSeconds) return false;
        ::nanosleep(&retry, nullptr);
    }
}

void unlockFile(int fd) { ::flock(fd, LOCK_UN); }

}  // namespace zv::posix

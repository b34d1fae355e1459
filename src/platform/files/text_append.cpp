#include "platform/files/text_append.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/error_trap.hpp"
#include "platform/files/files.hpp"
#include "platform/files/posix_files.hpp"
#include "platform/files/posix_io.hpp"

namespace zv::posix {

namespace {
constexpr char CtrlZ = 0x1A;
// The copy of a file put beside it passes through a buffer of this size.
constexpr std::size_t CopyBlock = 1 << 20;
// A name that keeps being given to other files while the lines wait is given up on.
constexpr int MostReopens = 8;

// A save's temporary file is ".NAME.zadovazi-" and six letters or digits beside
// the file it replaces: a name only this program makes.
constexpr std::string_view SaveMark = ".zadovazi-";

// Removes the temporary files of saves that never ended (the program was killed
// half-way): this user's regular files of the pattern whose lock nobody holds,
// as a running save holds its own. Anything else of that name is left alone.
void removeAbandonedSaves(const std::string& dir, const std::string& base) {
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    DIR* listing = ::fdopendir(dfd);
    if (!listing) {
        ::close(dfd);
        return;
    }
    const std::string prefix = "." + base + std::string(SaveMark);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            continue;
        struct stat st {};
        if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(dfd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dfd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Unchanged since `before`: the same size and times (a writer that does not take
// the lock, an editor writing in place, would change them).
bool unchanged(const struct stat& before, const struct stat& now) {
    return sameFile(before, now) && before.st_size == now.st_size && before.st_mtim.tv_sec == now.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == now.st_mtim.tv_nsec && before.st_ctim.tv_sec == now.st_ctim.tv_sec &&
           before.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
}

// Whether the name still reaches the open file (false when nothing is there now).
bool stillAtName(const std::string& name, const struct stat& opened) {
    struct stat named {};
    if (::stat(name.c_str(), &named) != 0) {
        if (errno == ENOENT) return false;
        fail(errno, name);
    }
    return sameFile(named, opened);
}

// Where the first Ctrl-Z stands (size: none).
off_t firstCtrlZ(int fd, const std::string& name, off_t size) {
    std::vector<char> block(static_cast<std::size_t>(std::min<off_t>(size, static_cast<off_t>(CopyBlock))));
    for (off_t from = 0; from < size;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<off_t>(size - from, static_cast<off_t>(block.size())));
        const std::size_t n = readAt(fd, name, block.data(), want, from);
        if (n == 0) break;  // shorter than it said
        if (const void* hit = std::memchr(block.data(), CtrlZ, n))
            return from + (static_cast<const char*>(hit) - block.data());
        from += static_cast<off_t>(n);
    }
    return size;
}

// Whether the text up to `end` ends inside a line: its last byte that is not a
// NUL (NULs are no text) is no line end. An empty text needs none.
bool needsLineEnd(int fd, const std::string& name, off_t end) {
    char tail[512];
    while (end > 0) {
        const off_t from = end > static_cast<off_t>(sizeof tail) ? end - static_cast<off_t>(sizeof tail) : 0;
        const std::size_t n = readAt(fd, name, tail, static_cast<std::size_t>(end - from), from);
        if (static_cast<off_t>(n) < end - from) return false;  // shorter than it said: leave it be
        for (std::size_t i = n; i-- > 0;)
            if (tail[i] != '\0') return tail[i] != '\r' && tail[i] != '\n';
        end = from;
    }
    return false;
}

// The lines at the very end of the file; a failure cuts it back to `size`.
void appendAtEnd(int fd, const std::string& name, off_t size, std::string_view bytes, bool atPlace) {
    int e = writeAll(fd, bytes, atPlace ? -1 : size);
    if (e == 0) e = flushToDisk(fd);
    if (e == 0) return;
    (void)!::ftruncate(fd, size);
    (void)flushToDisk(fd);
    fail(e, name);
}

// The file beside, removed unless it has taken the old file's place.
class Replacement {
public:
    explicit Replacement(const std::string& target) : beside_(makeFileBeside(target)) {}
    ~Replacement() {
        if (!renamed_) ::unlink(beside_.name.c_str());
        ::close(beside_.fd);
    }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    void write(std::string_view bytes) {
        if (const int e = writeAll(beside_.fd, bytes)) fail(e, beside_.name);
    }
    // Bytes `from` to `to` of the open file `fd`, a block at a time.
    void copy(int fd, const std::string& name, off_t from, off_t to, std::vector<char>& buffer) {
        while (from < to) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<off_t>(to - from, static_cast<off_t>(buffer.size())));
            const std::size_t n = readAt(fd, name, buffer.data(), want, from);
            if (n == 0) raise(err::PathFileAccessError, name + ": shorter than it was a moment ago");
            write(std::string_view(buffer.data(), n));
            from += static_cast<off_t>(n);
        }
    }
    // Flushed, with the owner (where this process may give it) and permissions of `old`.
    void finish(const struct stat& old) {
        if (const int e = flushToDisk(beside_.fd)) fail(e, beside_.name);
        // Owner and group first: changing them may clear the set-id bits.
        if (::fchown(beside_.fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) fail(errno, beside_.name);
        if (::fchmod(beside_.fd, old.st_mode & 07777) != 0) fail(errno, beside_.name);
    }
    void putInPlaceOf(const std::string& target) {
        if (::rename(beside_.name.c_str(), target.c_str()) != 0) fail(errno, target);
        renamed_ = true;
        // Make the new name itself durable.
        const std::string dir = directoryOf(target);
        const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }

private:
    FileBeside beside_;
    bool renamed_ = false;
};

// The whole file anew beside it, `insert` at `at`, renamed over it. False, with
// the file left as it is, when it changed while it was copied or is no longer at
// its name: the append goes round again.
bool insertByReplacing(int fd, const std::string& name, const struct stat& st, off_t at, std::string_view insert) {
    const std::string target = linkTarget(name);
    Replacement replacement(target);
    std::vector<char> buffer(static_cast<std::size_t>(std::min<off_t>(st.st_size, static_cast<off_t>(CopyBlock))));
    replacement.copy(fd, name, 0, at, buffer);
    replacement.write(insert);
    replacement.copy(fd, name, at, st.st_size, buffer);
    replacement.finish(st);
    struct stat now {};
    if (::fstat(fd, &now) != 0) fail(errno, name);
    if (!unchanged(st, now) || !stillAtName(name, st)) return false;
    replacement.putInPlaceOf(target);
    return true;
}

// Puts the lines at the end of the locked file's text. False when it must be
// done again (the file changed meanwhile).
bool appendToText(int fd, const std::string& name, bool readable, const struct stat& st, std::string_view lines) {
    if (!readable) {
        appendAtEnd(fd, name, st.st_size, lines, true);
        return true;
    }
    // A Ctrl-Z ends the text for every reader: the lines go just before the first
    // one, and it and all after it follow them unchanged.
    const off_t textEnd = firstCtrlZ(fd, name, st.st_size);
    std::string insert;
    if (needsLineEnd(fd, name, textEnd)) insert = "\r\n";
    insert += lines;
    if (textEnd == st.st_size) {
        appendAtEnd(fd, name, st.st_size, insert, false);
        return true;
    }
    return insertByReplacing(fd, name, st, textEnd, insert);
}

// Holds the file's lock until it goes out of scope.
class Unlocks {
public:
    explicit Unlocks(int fd) : fd_(fd) {}
    ~Unlocks() { unlockFile(fd_); }
    Unlocks(const Unlocks&) = delete;
    Unlocks& operator=(const Unlocks&) = delete;

private:
    int fd_;
};
}  // namespace

Appended appendLines(int& fd, const std::string& name, bool readable, std::string_view lines, double lockWait) {
    for (int reopened = 0;; ++reopened) {
        if (!lockFile(fd, lockWait)) return Appended::Locked;
        {
            const Unlocks unlocks(fd);
            struct stat st {};
            if (::fstat(fd, &st) != 0) fail(errno, name);
            // A purge puts the purged log in this one's place while it holds the lock;
            // an editor or a rotation may put another file there at any time. The lines
            // go to the file that has the name now.
            if (stillAtName(name, st) && appendToText(fd, name, readable, st, lines)) return Appended::Done;
        }
        if (reopened == MostReopens)
            raise(err::PathFileAccessError, name + ": replaced again and again while appending");
        const int fresh = openFd(name, readable ? O_RDWR | O_CREAT : O_WRONLY | O_CREAT | O_APPEND);
        ::close(fd);
        fd = fresh;
    }
}

FileBeside makeFileBeside(const std::string& target) {
    const std::string dir = directoryOf(target);
    const std::string base = target.substr(dir.size());
    removeAbandonedSaves(dir, base);
    const std::string pattern = dir + "." + base + std::string(SaveMark) + "XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        raise(errorCodeFor(e, target), target + ": no new file can be made beside it (" + std::strerror(e) + ")");
    }
    // Locked while the save runs: only a save whose program is gone is unlocked.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return {fd, path.data()};
}

}  // namespace zv::posix

#include "platform/files/posix_files.hpp"

#include <dirent.h>
#include <fcntl.h>  // sync_file_range wants _GNU_SOURCE, which g++ defines
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

#include "base/error_trap.hpp"

namespace zv {

namespace {
// Large blocks: reading and writing the call log goes at the disk's pace.
constexpr std::size_t ReadBlock = 1 << 18;
constexpr std::size_t WriteBlock = 1 << 20;
// A text at least this long is written as it is, not copied into the write buffer first.
constexpr std::size_t WriteThrough = 1 << 16;
constexpr char CtrlZ = 0x1A;

bool directoryExists(const std::string& dir) {
    struct stat st{};
    return ::stat(dir.empty() ? "." : dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void fail(int e, const std::string& name) {
    raise(errorCodeFor(e, name), name + ": " + std::strerror(e));
}

// Takes the file's exclusive flock. Another copy of the program holds it for as long
// as an append or a purge takes; one that does not come within ten seconds (a file
// system without flocks, another program holding it for good) is gone without.
void takeFileLock(int fd) {
    const timespec tenMs{0, 10'000'000};
    for (int tries = 0; tries < 1000 && ::flock(fd, LOCK_EX | LOCK_NB) != 0; ++tries) {
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        ::nanosleep(&tenMs, nullptr);
    }
}

// The file's exclusive flock, held while it lives.
class FileLock {
public:
    explicit FileLock(int fd) : fd_(fd) { takeFileLock(fd); }
    ~FileLock() { ::flock(fd_, LOCK_UN); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

void checkName(const std::string& name) {
    if (name.empty() || name.size() >= PATH_MAX || name.find('\0') != std::string::npos)
        raise(err::BadFileName, "bad file name");
}
}  // namespace

std::string directoryOf(const std::string& name) {
    auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

int errorCodeFor(int e, const std::string& name) {
    switch (e) {
    case ENOENT: return directoryExists(directoryOf(name)) ? err::FileNotFound : err::PathNotFound;
    case ENOTDIR: return err::PathNotFound;
    case EISDIR: return err::PathFileAccessError;
    case EACCES: case EPERM: case EROFS: case ETXTBSY: return err::PermissionDenied;
    case ENOSPC: case EDQUOT: case EFBIG: return err::DiskFull;
    case EMFILE: case ENFILE: return err::TooManyFiles;
    case EIO: return err::DiskMediaError;
    case ENOMEM: return err::OutOfMemory;
    case ENAMETOOLONG: case EINVAL: return err::BadFileName;
    default: return err::PathFileAccessError;
    }
}

static int openFd(const std::string& name, int flags);

struct PosixFiles::Open {
    enum class Mode { Read, Write, Append, Replace } mode;
    std::string name;
    int fd = -1;
    // reading
    LineEnds ends = LineEnds::Cr;
    std::vector<char> in;
    std::size_t pos = 0, len = 0;
    bool eof = false;
    bool midLine = false;
    // Where each byte that stops a line's text (CR, LF, NUL, Ctrl-Z) next occurs in
    // the buffer (len: nowhere), so that every byte is scanned once per kind.
    static constexpr char Stops[4] = {'\r', '\n', '\0', CtrlZ};
    std::size_t nextStop[4] = {};
    bool stopKnown[4] = {};
    // writing
    std::string out;
    bool written = false;
    off_t writtenBytes = 0;
    // appending: whether the file could be opened for reading too (see openAppend)
    bool readable = true;
    // replacing
    std::string target;
    bool closed = false;

    ~Open() {
        if (fd >= 0) ::close(fd);
    }

    bool fill() {  // true when at least one byte is buffered
        if (pos < len) return true;
        if (eof) return false;
        if (in.empty()) in.resize(ReadBlock);
        for (;;) {
            ssize_t n = ::read(fd, in.data(), in.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno, name);
            pos = 0;
            len = static_cast<std::size_t>(n);
            for (bool& known : stopKnown) known = false;
            if (n == 0) eof = true;
            return n > 0;
        }
    }

    // The first byte at or after pos that stops the text of a line (len for none).
    std::size_t stop() {
        std::size_t first = len;
        for (int k = 0; k < 4; ++k) {
            if (Stops[k] == '\n' && ends == LineEnds::Cr) continue;  // a lone LF is text there
            if (!stopKnown[k] || nextStop[k] < pos) {
                const void* hit = std::memchr(in.data() + pos, Stops[k], len - pos);
                nextStop[k] = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - in.data()) : len;
                stopKnown[k] = true;
            }
            first = std::min(first, nextStop[k]);
        }
        return first;
    }

    // NUL bytes are no text, so NULs after the last line (a file padded out with
    // them) do not make one more, empty line.
    bool atEnd() {
        while (fill()) {
            if (in[pos] != '\0') return in[pos] == CtrlZ;
            ++pos;
        }
        return true;
    }

    bool readPart(std::string& part, std::size_t most) {
        if (!midLine && atEnd()) raise(err::InputPastEnd, name + ": input past end of file");
        part.clear();
        midLine = true;
        while (fill()) {
            const std::size_t end = stop();
            if (pos < end) {
                if (part.size() >= most) return false;  // the rest of the line waits
                const std::size_t take = std::min(end - pos, most - part.size());
                part.append(in.data() + pos, take);
                pos += take;
                continue;
            }
            const char c = in[pos];
            if (c == '\0') {
                ++pos;
                continue;
            }
            midLine = false;
            if (c == CtrlZ) return true;  // stays unread: the file ends here
            ++pos;                        // the CR or lone LF
            if (c == '\r' && fill() && in[pos] == '\n') ++pos;
            return true;
        }
        midLine = false;
        return true;
    }

    void add(std::string_view text, std::string_view lineEnd) {
        // Flush before adding, so that a retried write adds its text only once. An
        // append holds its lines until close, so that they reach the file whole.
        if (mode != Mode::Append && out.size() + text.size() + lineEnd.size() > WriteBlock) flush();
        out += text;
        out += lineEnd;
    }

    void flush() {
        if (mode == Mode::Append) return flushAppend();
        while (!out.empty()) {
            ssize_t n = ::write(fd, out.data(), out.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno, name);
            out.erase(0, static_cast<std::size_t>(n));
            written = true;
            // The disk starts on each block while the next one is made, so that the
            // flush at close has little left to wait for.
            ::sync_file_range(fd, writtenBytes, n, SYNC_FILE_RANGE_WRITE);
            writtenBytes += n;
        }
    }

    // Everything appended goes in, or the file is left byte for byte as it was and
    // the lines stay here for the operation to be run again.
    void flushAppend() {
        if (out.empty()) return;
        // Another copy of the program (the watch mode, the DIALER) may append to the
        // same log meanwhile, or purge it: one at a time, each looking at the file anew.
        for (int reopened = 0;; ++reopened) {
            {
                const FileLock locked(fd);
                struct stat st{};
                if (::fstat(fd, &st) != 0) fail(errno, name);
                // A purge puts the purged log in this one's place while it holds the
                // lock: the lines go to the file that has the name now.
                struct stat named{};
                const bool replaced = reopened < 3 && ::stat(name.c_str(), &named) == 0 &&
                                      (named.st_dev != st.st_dev || named.st_ino != st.st_ino);
                if (!replaced) return appendToText(st.st_size);
            }
            reopen();
        }
    }

    void reopen() {
        const int fresh = openFd(name, readable ? O_RDWR : O_WRONLY | O_APPEND);
        ::close(fd);
        fd = fresh;
    }

    void appendToText(off_t size) {
        if (!readable) return appendAt(size, out, {});
        // A Ctrl-Z ends the text for every reader: the lines go just before the
        // first one, and it and all after it follow them unchanged.
        const off_t textEnd = firstCtrlZ(size);
        std::string insert;
        if (needsLineEnd(textEnd)) insert = "\r\n";
        insert += out;
        appendAt(textEnd, insert, readRange(textEnd, size));
    }

    // Puts `insert` at `at`, moving `tail` (the bytes from `at` to the end) after
    // it. The file first grows at its end, which is all a full disk can refuse,
    // while its bytes are still in place; then the tail and the insert are written
    // over what was there. A failure puts the file back as it was.
    void appendAt(off_t at, const std::string& insert, const std::string& tail) {
        const off_t size = at + static_cast<off_t>(tail.size());
        const std::string moved = insert + tail;
        const std::string_view growth = std::string_view(moved).substr(tail.size());
        if (int e = writeAt(size, growth)) restore(e, size, at, {});
        if (int e = writeAt(at, std::string_view(moved).substr(0, tail.size()))) restore(e, size, at, tail);
        if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) restore(errno, size, at, tail);
        out.clear();
    }

    // A long text goes to the file from where it lies, after what was pending. A
    // write that fails part way is cut back, so that the operation run again adds
    // the text once.
    void writeThrough(std::string_view text) {
        flush();
        const off_t from = writtenBytes;
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int e = errno;
                if (::ftruncate(fd, from) == 0 && ::lseek(fd, from, SEEK_SET) == from) writtenBytes = from;
                fail(e, name);
            }
            written = true;
            ::sync_file_range(fd, writtenBytes, n, SYNC_FILE_RANGE_WRITE);
            writtenBytes += n;
            done += static_cast<std::size_t>(n);
        }
    }

    // 0, or the errno of a write that failed.
    int writeAt(off_t at, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = readable ? ::pwrite(fd, bytes.data(), bytes.size(), at) : ::write(fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            bytes.remove_prefix(static_cast<std::size_t>(n));
            at += n;
        }
        return 0;
    }

    [[noreturn]] void restore(int e, off_t size, off_t at, const std::string& tail) {
        if (!tail.empty()) (void)writeAt(at, tail);
        (void)!::ftruncate(fd, size);
        fail(e, name);
    }

    // Where the first Ctrl-Z stands (size: none).
    off_t firstCtrlZ(off_t size) {
        std::vector<char> block(std::min<off_t>(size, static_cast<off_t>(ReadBlock)));
        for (off_t from = 0; from < size;) {
            const ssize_t n = ::pread(fd, block.data(), std::min<off_t>(size - from, static_cast<off_t>(block.size())), from);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno, name);
            if (n == 0) break;  // shorter than it said
            if (const void* hit = std::memchr(block.data(), CtrlZ, static_cast<std::size_t>(n)))
                return from + (static_cast<const char*>(hit) - block.data());
            from += n;
        }
        return size;
    }

    // Whether the text up to `end` ends inside a line: its last byte that is not a
    // NUL (NULs are no text) is no line end. An empty text needs none.
    bool needsLineEnd(off_t end) {
        char tail[512];
        while (end > 0) {
            const off_t from = end > static_cast<off_t>(sizeof tail) ? end - static_cast<off_t>(sizeof tail) : 0;
            const ssize_t n = ::pread(fd, tail, static_cast<std::size_t>(end - from), from);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno, name);
            if (n < end - from) return false;  // shorter than it said: leave it be
            for (ssize_t i = n - 1; i >= 0; --i)
                if (tail[i] != '\0') return tail[i] != '\r' && tail[i] != '\n';
            end = from;
        }
        return false;
    }

    std::string readRange(off_t from, off_t to) {
        std::string bytes(static_cast<std::size_t>(to - from), '\0');
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, from + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno, name);
            if (n == 0) {
                bytes.resize(done);  // shorter than it said
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        return bytes;
    }

    void sync() {
        flush();
        if (mode == Mode::Append) return;  // synced as it was written
        if (written && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) fail(errno, name);
    }
};

PosixFiles::PosixFiles() = default;
PosixFiles::~PosixFiles() {
    // Leaving without committing a replacement must not leave its temporary file.
    for (auto& [h, f] : open_)
        if (f->mode == Open::Mode::Replace) ::unlink(f->name.c_str());
}

FileHandle PosixFiles::add(std::unique_ptr<Open> f) {
    FileHandle h = next_++;
    open_[h] = std::move(f);
    return h;
}

PosixFiles::Open& PosixFiles::get(FileHandle h) {
    // A handle is never used again once closed, so the last one found stays valid
    // until its file is closed (every close forgets it).
    if (h == lastHandle_ && lastOpen_) return *lastOpen_;
    auto it = open_.find(h);
    if (it == open_.end()) raise(err::BadFileNumber, "bad file number");
    lastHandle_ = h;
    lastOpen_ = it->second.get();
    return *it->second;
}

void PosixFiles::forget(FileHandle h) {
    if (h == lastHandle_) lastOpen_ = nullptr;
    open_.erase(h);
}

// Opens without waiting (a FIFO would block until someone writes to it) and
// refuses anything but a regular file.
static int openFd(const std::string& name, int flags) {
    checkName(name);
    int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) fail(errno, name);
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        fail(e, name);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        raise(err::PathFileAccessError, name + (S_ISDIR(st.st_mode) ? ": is a directory" : ": not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The bookkeeping of a file opened by name, before what its mode adds.
static std::unique_ptr<PosixFiles::Open> openByName(PosixFiles::Open::Mode mode, const std::string& name, int flags) {
    auto f = std::make_unique<PosixFiles::Open>();
    f->mode = mode;
    f->name = name;
    f->fd = openFd(name, flags);
    return f;
}

FileHandle PosixFiles::openInput(const std::string& name, LineEnds ends) {
    auto f = openByName(Open::Mode::Read, name, O_RDONLY);
    f->ends = ends;
    ::posix_fadvise(f->fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // read ahead far: it is read once, in order
    return add(std::move(f));
}

FileHandle PosixFiles::openOutput(const std::string& name) {
    return add(openByName(Open::Mode::Write, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW));
}

FileHandle PosixFiles::openAppend(const std::string& name) {
    // Read and write, to find where the text ends; a log this user may only write
    // (mode 200) is opened for writing alone and appended to at its very end.
    try {
        return add(openByName(Open::Mode::Append, name, O_RDWR | O_CREAT));
    } catch (const PlatformError& failure) {
        if (failure.code() != err::PermissionDenied) throw;
    }
    auto f = openByName(Open::Mode::Append, name, O_WRONLY | O_CREAT | O_APPEND);
    f->readable = false;
    return add(std::move(f));
}

std::string PosixFiles::readLine(FileHandle h) {
    Open& f = get(h);
    if (f.mode != Open::Mode::Read) raise(err::BadFileMode, "bad file mode");
    std::string line;
    f.readPart(line, std::string::npos);
    return line;
}

bool PosixFiles::readPart(FileHandle h, std::string& part, std::size_t most) {
    Open& f = get(h);
    if (f.mode != Open::Mode::Read) raise(err::BadFileMode, "bad file mode");
    return f.readPart(part, most);
}

bool PosixFiles::atEnd(FileHandle h) {
    Open& f = get(h);
    if (f.mode != Open::Mode::Read) raise(err::BadFileMode, "bad file mode");
    return f.atEnd();
}

void PosixFiles::writeLine(FileHandle h, const std::string& text) {
    Open& f = get(h);
    if (f.mode == Open::Mode::Read || f.closed) raise(err::BadFileMode, "bad file mode");
    f.add(text, "\r\n");
}

void PosixFiles::write(FileHandle h, std::string_view text) {
    Open& f = get(h);
    if (f.mode == Open::Mode::Read || f.closed) raise(err::BadFileMode, "bad file mode");
    if (f.mode == Open::Mode::Write && text.size() >= WriteThrough) return f.writeThrough(text);
    f.add(text, {});
}

void PosixFiles::close(FileHandle h) {
    Open& f = get(h);
    if (f.mode == Open::Mode::Replace) {
        // Closing without commit abandons the replacement.
        ::unlink(f.name.c_str());
        forget(h);
        return;
    }
    if (f.mode != Open::Mode::Read) f.sync();
    forget(h);
}

void PosixFiles::abandon(FileHandle h) {
    auto it = open_.find(h);
    if (it == open_.end()) return;
    if (it->second->mode == Open::Mode::Replace) ::unlink(it->second->name.c_str());
    forget(h);
}

void PosixFiles::closeAll() {
    std::vector<FileHandle> handles;
    for (auto& [h, f] : open_) handles.push_back(h);
    for (FileHandle h : handles) {
        Open& f = *open_[h];
        if (f.mode == Open::Mode::Write || f.mode == Open::Mode::Append) {
            try {
                f.flush();
            } catch (const PlatformError&) {
                // Closing everything after a failure keeps what could be written.
            }
        }
        if (f.mode == Open::Mode::Replace) ::unlink(f.name.c_str());
        forget(h);
    }
}

void PosixFiles::remove(const std::string& name) {
    checkName(name);
    if (::unlink(name.c_str()) != 0) fail(errno, name);
}

void PosixFiles::rename(const std::string& from, const std::string& to) {
    checkName(from);
    checkName(to);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        int e = errno;
        // ENOENT means a missing old file or a missing directory in the new name.
        struct stat st{};
        bool fromMissing = ::lstat(from.c_str(), &st) != 0;
        fail(e, e == ENOENT && fromMissing ? from : to);
    }
}

std::optional<FileStamp> PosixFiles::stamp(const std::string& name) {
    checkName(name);
    struct stat st{};
    if (::stat(name.c_str(), &st) != 0) {
        const int e = errno;
        if (errorCodeFor(e, name) == err::FileNotFound) return std::nullopt;
        fail(e, name);
    }
    auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    return FileStamp{nanoseconds(st.st_mtim), nanoseconds(st.st_ctim), std::int64_t{st.st_size},
                     std::uint64_t{st.st_dev}, std::uint64_t{st.st_ino}};
}

std::string linkTarget(const std::string& linkName) {
    checkName(linkName);
    std::string name = linkName;
    for (int hops = 0; hops < 40; ++hops) {
        char buf[PATH_MAX];
        ssize_t n = ::readlink(name.c_str(), buf, sizeof buf - 1);
        if (n < 0) return name;
        std::string target(buf, static_cast<std::size_t>(n));
        name = target.front() == '/' ? target : directoryOf(name) + target;
    }
    raise(err::PathFileAccessError, name + ": too many symbolic links");
}

namespace {
// Only a regular file is ever replaced: a link to a device, FIFO or directory
// would otherwise become a plain file. False when nothing is there yet.
bool replaceableFile(const std::string& target, const std::string& name, struct stat& st) {
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;
        fail(errno, target);
    }
    if (S_ISDIR(st.st_mode)) raise(err::PathFileAccessError, name + ": is a directory");
    if (!S_ISREG(st.st_mode)) raise(err::PathFileAccessError, name + ": not a regular file");
    return true;
}
}  // namespace

namespace {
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
        struct stat st{};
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
}  // namespace

FileHandle PosixFiles::openReplacement(const std::string& name) {
    checkName(name);
    auto f = std::make_unique<Open>();
    f->mode = Open::Mode::Replace;
    f->target = linkTarget(name);
    struct stat st{};
    // The rename would replace a write-protected file as readily as any other:
    // what the user could not change in place stays as it is.
    if (replaceableFile(f->target, name, st) && ::faccessat(AT_FDCWD, f->target.c_str(), W_OK, AT_EACCESS) != 0)
        fail(errno, f->target);
    std::string dir = directoryOf(f->target);
    std::string base = f->target.substr(dir.size());
    removeAbandonedSaves(dir, base);
    std::string pattern = dir + "." + base + std::string(SaveMark) + "XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) fail(errno, f->target);
    // Locked while the save runs: only a save whose program is gone is unlocked.
    ::flock(fd, LOCK_EX | LOCK_NB);
    f->fd = fd;
    f->name = path.data();
    return add(std::move(f));
}

void PosixFiles::commitReplacement(FileHandle h) {
    Open& f = get(h);
    if (f.mode != Open::Mode::Replace) raise(err::BadFileMode, "bad file mode");
    struct stat st{};
    const bool replacing = replaceableFile(f.target, f.target, st);
    if (!f.closed) {
        f.written = true;
        f.sync();
        mode_t mode;
        if (replacing) {
            // Owner and group first: changing them may clear the set-id bits.
            // Only a privileged process may give a file away; others keep their own.
            if (::fchown(f.fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) fail(errno, f.name);
            mode = st.st_mode & 07777;
        } else {
            mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(f.fd, mode) != 0) fail(errno, f.name);
        // It stays open, and so locked, until it has its new name: another save
        // meanwhile must not take it for one a killed program left.
        f.closed = true;
    }
    if (::rename(f.name.c_str(), f.target.c_str()) != 0) {
        int e = errno;
        fail(e, f.target);
    }
    // Make the new name itself durable.
    std::string dir = directoryOf(f.target);
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    forget(h);
}

// What PURGE needs beyond lines: its scan reads the log's bytes where they lie,
// and its temporary file is made anew and given the log's owner and mode on the
// open file, so that nothing at TEMP.LOG's name is ever followed or given away.

std::string_view PosixFiles::readBlock(FileHandle h) {
    Open& f = get(h);
    if (f.mode != Open::Mode::Read) raise(err::BadFileMode, "bad file mode");
    if (!f.fill()) return {};
    const std::string_view block(f.in.data() + f.pos, f.len - f.pos);
    f.pos = f.len;
    return block;
}

std::optional<FileHandle> PosixFiles::createNew(const std::string& name) {
    checkName(name);
    // O_EXCL: a name taken by anything, a dangling link too, is never opened.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return std::nullopt;
        fail(errno, name);
    }
    auto f = std::make_unique<Open>();
    f->mode = Open::Mode::Write;
    f->name = name;
    f->fd = fd;
    return add(std::move(f));
}

void PosixFiles::holdOffAppends(FileHandle h) { takeFileLock(get(h).fd); }

void PosixFiles::keepOwnerAndMode(FileHandle from, FileHandle to) {
    const Open& source = get(from);
    struct stat st{};
    if (::fstat(source.fd, &st) != 0) fail(errno, source.name);
    const Open& target = get(to);
    // Owner and group first: changing them may clear the set-id bits.
    if (::fchown(target.fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) fail(errno, target.name);
    if (::fchmod(target.fd, st.st_mode & 07777) != 0) fail(errno, target.name);
}

namespace {
FileStatus statusFrom(const struct stat& st) {
    FileStatus s;
    s.holds = S_ISREG(st.st_mode)   ? FileStatus::Holds::RegularFile
              : S_ISLNK(st.st_mode) ? FileStatus::Holds::Link
                                    : FileStatus::Holds::SomethingElse;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    return s;
}
}  // namespace

FileStatus PosixFiles::statusOf(FileHandle h) {
    const Open& f = get(h);
    struct stat st{};
    if (::fstat(f.fd, &st) != 0) fail(errno, f.name);
    return statusFrom(st);
}

FileStatus PosixFiles::statusAt(const std::string& name) {
    checkName(name);
    struct stat st{};
    if (::lstat(name.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        fail(errno, name);
    }
    return statusFrom(st);
}

}  // namespace zv

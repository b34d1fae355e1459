#include "platform/files/posix_files.hpp"

#include <fcntl.h>  // sync_file_range wants _GNU_SOURCE, which g++ defines
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/error_trap.hpp"
#include "platform/files/posix_io.hpp"
#include "platform/files/text_append.hpp"

namespace zv {

namespace {
// Large blocks: reading and writing the call log goes at the disk's pace.
constexpr std::size_t ReadBlock = 1 << 18;
constexpr std::size_t WriteBlock = 1 << 20;
// A text at least this long is written as it is, not copied into the write buffer first.
constexpr std::size_t WriteThrough = 1 << 16;
constexpr char CtrlZ = 0x1A;

bool directoryExists(const std::string& dir) {
    struct stat st {};
    return ::stat(dir.empty() ? "." : dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

using posix::checkName;
using posix::fail;
using posix::openFd;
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
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return err::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return err::DiskFull;
    case EMFILE:
    case ENFILE: return err::TooManyFiles;
    case EIO: return err::DiskMediaError;
    case ENOMEM: return err::OutOfMemory;
    case ENAMETOOLONG:
    case EINVAL: return err::BadFileName;
    default: return err::PathFileAccessError;
    }
}

struct PosixFiles::Open {
    enum class Mode { Read, Write, Append, Replace } mode = Mode::Read;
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
    // appending: whether the file could be opened for reading too (see openAppend),
    // and how long close waits for the file's lock
    bool readable = true;
    double lockWait = 0;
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
        if (mode == Mode::Append) return flushAppend(lockWait);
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
    // the lines stay here for the operation to be run again. Another copy of the
    // program (the watch mode, the DIALER) may append to the same log meanwhile, or
    // purge it: one at a time, each looking at the file anew once it has it.
    void flushAppend(double wait) {
        if (out.empty()) return;
        if (posix::appendLines(fd, name, readable, out, wait) == posix::Appended::Locked)
            raise(err::PermissionDenied, name + ": locked by another program");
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

    void sync() {
        flush();
        if (mode == Mode::Append) return;  // synced as it was written
        if (written && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) fail(errno, name);
    }
};

PosixFiles::PosixFiles(double appendLockWait) : appendLockWait_(appendLockWait) {}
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
    std::unique_ptr<Open> f;
    try {
        f = openByName(Open::Mode::Append, name, O_RDWR | O_CREAT);
    } catch (const PlatformError& failure) {
        if (failure.code() != err::PermissionDenied) throw;
        f = openByName(Open::Mode::Append, name, O_WRONLY | O_CREAT | O_APPEND);
        f->readable = false;
    }
    f->lockWait = appendLockWait_;
    return add(std::move(f));
}

bool PosixFiles::appendNow(const std::string& name, const std::vector<std::string>& lines) {
    const FileHandle h = openAppend(name);
    Open& f = get(h);
    for (const std::string& line : lines) f.add(line, "\r\n");
    try {
        const bool done = posix::appendLines(f.fd, f.name, f.readable, f.out, 0) == posix::Appended::Done;
        forget(h);
        return done;
    } catch (...) {
        forget(h);
        throw;
    }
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
                // Lines an append still holds go in if the log is free now: closing
                // everything never waits for another program.
                if (f.mode == Open::Mode::Append)
                    f.flushAppend(0);
                else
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
        struct stat st {};
        bool fromMissing = ::lstat(from.c_str(), &st) != 0;
        fail(e, e == ENOENT && fromMissing ? from : to);
    }
}

namespace {
FileStamp stampFrom(const struct stat& st) {
    auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    return FileStamp{nanoseconds(st.st_mtim), nanoseconds(st.st_ctim), std::int64_t{st.st_size},
                     std::uint64_t{st.st_dev}, std::uint64_t{st.st_ino}};
}
}  // namespace

std::optional<FileStamp> PosixFiles::stamp(const std::string& name) {
    checkName(name);
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        const int e = errno;
        if (errorCodeFor(e, name) == err::FileNotFound) return std::nullopt;
        fail(e, name);
    }
    return stampFrom(st);
}

FileStamp PosixFiles::stampOf(FileHandle h) {
    const Open& f = get(h);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) fail(errno, f.name);
    return stampFrom(st);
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

FileHandle PosixFiles::openReplacement(const std::string& name) {
    checkName(name);
    auto f = std::make_unique<Open>();
    f->mode = Open::Mode::Replace;
    f->target = linkTarget(name);
    struct stat st {};
    // The rename would replace a write-protected file as readily as any other:
    // what the user could not change in place stays as it is.
    if (replaceableFile(f->target, name, st) && ::faccessat(AT_FDCWD, f->target.c_str(), W_OK, AT_EACCESS) != 0)
        fail(errno, f->target);
    const posix::FileBeside beside = posix::makeFileBeside(f->target);
    f->fd = beside.fd;
    f->name = beside.name;
    return add(std::move(f));
}

void PosixFiles::commitReplacement(FileHandle h) {
    Open& f = get(h);
    if (f.mode != Open::Mode::Replace) raise(err::BadFileMode, "bad file mode");
    struct stat st {};
    const bool replacing = replaceableFile(f.target, f.target, st);
    if (!f.closed) {
        f.written = true;
        f.sync();
        mode_t mode = 0;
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

bool PosixFiles::lockForChange(FileHandle h, double waitSeconds) { return posix::lockFile(get(h).fd, waitSeconds); }

void PosixFiles::keepOwnerAndMode(FileHandle from, FileHandle to) {
    const Open& source = get(from);
    struct stat st {};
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
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) fail(errno, f.name);
    return statusFrom(st);
}

FileStatus PosixFiles::statusAt(const std::string& name) {
    checkName(name);
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        fail(errno, name);
    }
    return statusFrom(st);
}

}  // namespace zv

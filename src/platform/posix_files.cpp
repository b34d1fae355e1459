/*
 * Keeps a table of open files by handle, each with its own descriptor and buffer, and turns failed
 * system calls into the program's error codes. Opening builds an Open record that add() files
 * under a new number; later calls find it through get(), and reading and writing check its mode
 * first. Input comes in blocks through fill(), while written lines gather in memory until flush(),
 * so a caller can count on them being in the file only after close() succeeds. A replacement is
 * written to a temporary file that takes its target's name in commitReplacement(); closing it any
 * other way deletes the temporary.
 */
#include "platform/posix_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/error_trap.hpp"

namespace zv {

namespace {
constexpr std::size_t BufferSize = 1 << 16;
constexpr char CtrlZ = 0x1A;

bool directoryExists(const std::string& dir) {
    struct stat st{};
    return ::stat(dir.empty() ? "." : dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void fail(int e, const std::string& name) {
    raise(errorCodeFor(e, name), name + ": " + std::strerror(e));
}

// Runs before a name reaches a system call: an embedded NUL would cut the name short in c_str(),
// so another file would be touched. PATH_MAX counts the terminating NUL, hence >=.
void checkName(const std::string& name) {
    if (name.empty() || name.size() >= PATH_MAX || name.find('\0') != std::string::npos)
        raise(err::BadFileName, "bad file name");
}
}  // namespace

// Keeps the trailing slash, so that directory + base gives the name back: "a/b.txt" gives "a/",
// "/x" gives "/", and a bare "x" gives "", which callers turn into "." for system calls.
std::string directoryOf(const std::string& name) {
    auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

int errorCodeFor(int e, const std::string& name) {
    switch (e) {
    // ENOENT does not say which part is missing, so the directory is looked up: for "logs/a.txt"
    // the error is FileNotFound when "logs/" exists and PathNotFound when it does not.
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

struct PosixFiles::Open {
    enum class Mode { Read, Write, Replace } mode;
    std::string name;
    int fd = -1;
    // reading
    std::vector<char> in;
    std::size_t pos = 0, len = 0;
    bool eof = false;
    // writing
    std::string out;
    bool written = false;
    // replacing
    std::string target;
    bool closed = false;

    // Closes the descriptor only; text still in out is dropped, which is why close() and
    // closeAll() write it out before they erase the entry.
    ~Open() {
        if (fd >= 0) ::close(fd);
    }

    bool fill() {  // true when at least one byte is buffered
        // Unread bytes are in[pos] up to in[len - 1]. A new block is read only once they are used
        // up, since it overwrites the buffer from the start.
        if (pos < len) return true;
        if (eof) return false;
        if (in.empty()) in.resize(BufferSize);
        for (;;) {
            ssize_t n = ::read(fd, in.data(), in.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno, name);
            pos = 0;
            len = static_cast<std::size_t>(n);
            if (n == 0) eof = true;
            return n > 0;
        }
    }

    // NUL bytes are no text, so NULs after the last line (a file padded out with
    // them) do not make one more, empty line.
    bool atEnd() {
        while (fill()) {
            // Ctrl+Z ends the text even when bytes follow it. It is not consumed, so asking again
            // gives the same answer.
            if (in[pos] != '\0') return in[pos] == CtrlZ;
            ++pos;
        }
        return true;
    }

    void flush() {
        while (!out.empty()) {
            ssize_t n = ::write(fd, out.data(), out.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno, name);
            // A write may take only part of the text. Dropping just that part means that after a
            // failure out holds exactly what is still unwritten, and a later flush() goes on from
            // there.
            out.erase(0, static_cast<std::size_t>(n));
            written = true;
        }
    }

    void sync() {
        flush();
        // EINVAL and EROFS come from descriptors that cannot be synced, such as a pipe, and do not
        // count as failures.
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
    // Numbers count up instead of being reused, so a handle kept after its file was closed is not
    // found by get() and cannot reach a newer file.
    FileHandle h = next_++;
    open_[h] = std::move(f);
    return h;
}

PosixFiles::Open& PosixFiles::get(FileHandle h) {
    auto it = open_.find(h);
    if (it == open_.end()) raise(err::BadFileNumber, "bad file number");
    return *it->second;
}

static int openFd(const std::string& name, int flags) {
    checkName(name);
    int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) fail(errno, name);
    struct stat st{};
    // Opening a directory for reading succeeds on POSIX, so it has to be refused here, before a
    // read fails on it.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        raise(err::PathFileAccessError, name + ": is a directory");
    }
    return fd;
}

FileHandle PosixFiles::openInput(const std::string& name) {
    auto f = std::make_unique<Open>();
    f->mode = Open::Mode::Read;
    f->name = name;
    f->fd = openFd(name, O_RDONLY);
    return add(std::move(f));
}

FileHandle PosixFiles::openOutput(const std::string& name) {
    auto f = std::make_unique<Open>();
    f->mode = Open::Mode::Write;
    f->name = name;
    f->fd = openFd(name, O_WRONLY | O_CREAT | O_TRUNC);
    return add(std::move(f));
}

FileHandle PosixFiles::openAppend(const std::string& name) {
    auto f = std::make_unique<Open>();
    f->mode = Open::Mode::Write;
    f->name = name;
    f->fd = openFd(name, O_WRONLY | O_CREAT | O_APPEND);
    return add(std::move(f));
}

std::string PosixFiles::readLine(FileHandle h) {
    Open& f = get(h);
    if (f.mode != Open::Mode::Read) raise(err::BadFileMode, "bad file mode");
    if (f.atEnd()) raise(err::InputPastEnd, f.name + ": input past end of file");
    std::string line;
    // Each pass copies the run up to the next special byte. NULs inside a line are skipped, and a
    // line may span several blocks. LF alone does not end a line: "a\nb\r\n" is one line holding
    // the LF.
    while (f.fill()) {
        char* start = f.in.data() + f.pos;
        char* stop = start + (f.len - f.pos);
        char* p = start;
        while (p != stop && *p != '\r' && *p != CtrlZ && *p != '\0') ++p;
        line.append(start, p);
        f.pos += static_cast<std::size_t>(p - start);
        if (p == stop) continue;
        if (*p == '\0') {
            ++f.pos;
            continue;
        }
        if (*p == CtrlZ) return line;  // stays unread: the file ends here
        ++f.pos;                       // the CR
        // The CR may be the last byte of a block, so fill() fetches the next one before the LF is
        // looked for; otherwise that LF would start the next line.
        if (f.fill() && f.in[f.pos] == '\n') ++f.pos;
        return line;
    }
    // The file ended without a CR: what was gathered is the last line.
    return line;
}

bool PosixFiles::atEnd(FileHandle h) {
    Open& f = get(h);
    if (f.mode != Open::Mode::Read) raise(err::BadFileMode, "bad file mode");
    return f.atEnd();
}

void PosixFiles::writeLine(FileHandle h, const std::string& text) {
    Open& f = get(h);
    if (f.mode == Open::Mode::Read || f.closed) raise(err::BadFileMode, "bad file mode");
    // Flush before adding, so that a retried write adds its line only once.
    if (f.out.size() + text.size() + 2 > BufferSize) f.flush();
    f.out += text;
    f.out += "\r\n";
}

void PosixFiles::close(FileHandle h) {
    Open& f = get(h);
    if (f.mode == Open::Mode::Replace) {
        // Closing without commit abandons the replacement.
        ::unlink(f.name.c_str());
        open_.erase(h);
        return;
    }
    // When this throws, the entry stays in the table with its unwritten text, so the caller can
    // try close() again.
    if (f.mode == Open::Mode::Write) f.sync();
    open_.erase(h);
}

void PosixFiles::closeAll() {
    // The handles are copied first because erasing entries while iterating over the map would
    // invalidate the iterator.
    std::vector<FileHandle> handles;
    for (auto& [h, f] : open_) handles.push_back(h);
    for (FileHandle h : handles) {
        Open& f = *open_[h];
        if (f.mode == Open::Mode::Write) {
            try {
                f.flush();
            } catch (const PlatformError&) {
                // Closing everything after a failure keeps what could be written.
            }
        }
        if (f.mode == Open::Mode::Replace) ::unlink(f.name.c_str());
        open_.erase(h);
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
        // lstat() looks at the link itself, so a dangling link under the old name counts as
        // present. It may change errno, which is why e was saved before.
        bool fromMissing = ::lstat(from.c_str(), &st) != 0;
        fail(e, e == ENOENT && fromMissing ? from : to);
    }
}

// Follows symbolic links to the file finally named (which need not exist yet).
static std::string resolveLinks(std::string name) {
    // A relative link counts from the directory holding it: "a/l" pointing to "b" becomes "a/b".
    // The limit ends a loop of links.
    for (int hops = 0; hops < 40; ++hops) {
        char buf[PATH_MAX];
        ssize_t n = ::readlink(name.c_str(), buf, sizeof buf - 1);
        // Not a link, or nothing there yet: this is the final name.
        if (n < 0) return name;
        std::string target(buf, static_cast<std::size_t>(n));
        name = target.front() == '/' ? target : directoryOf(name) + target;
    }
    raise(err::PathFileAccessError, name + ": too many symbolic links");
}

FileHandle PosixFiles::openReplacement(const std::string& name) {
    checkName(name);
    auto f = std::make_unique<Open>();
    f->mode = Open::Mode::Replace;
    f->target = resolveLinks(name);
    struct stat st{};
    if (::stat(f->target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        raise(err::PathFileAccessError, name + ": is a directory");
    std::string dir = directoryOf(f->target);
    std::string base = f->target.substr(dir.size());
    // The temporary sits in the target's own directory because rename() cannot cross file systems.
    std::string pattern = dir + "." + base + ".XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) fail(errno, f->target);
    f->fd = fd;
    f->name = path.data();
    return add(std::move(f));
}

void PosixFiles::commitReplacement(FileHandle h) {
    Open& f = get(h);
    if (f.mode != Open::Mode::Replace) raise(err::BadFileMode, "bad file mode");
    if (!f.closed) {
        // Forces the fsync even when nothing was written, so an empty replacement is synced too.
        // The contents must be on disk before the rename makes them visible under the target's
        // name.
        f.written = true;
        f.sync();
        struct stat st{};
        mode_t mode;
        if (::stat(f.target.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            // The mask can only be read by setting it, so it is put back at once. With a mask of
            // 022 a new target gets 0644; without this it would keep the 0600 of mkostemp().
            mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(f.fd, mode) != 0) fail(errno, f.name);
        if (::close(f.fd) != 0) fail(errno, f.name);
        f.fd = -1;
        f.closed = true;
    }
    // On failure the entry stays with closed set, so a repeated commit goes straight to the
    // rename, and close() still deletes the temporary.
    if (::rename(f.name.c_str(), f.target.c_str()) != 0) {
        int e = errno;
        fail(e, f.target);
    }
    // Make the new name itself durable.
    std::string dir = directoryOf(f.target);
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The replacement is already in place, so failing to open the directory is not reported.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    open_.erase(h);
}

}  // namespace zv

#include "platform/processes/process_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace zv {
namespace {

// Digits only: a pid; anything else gives 0.
pid_t pidOfName(const char* name) noexcept {
    pid_t pid = 0;
    if (!*name) return 0;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
        pid = pid * 10 + (*c - '0');
    }
    return pid;
}

// Reads a whole number from text, moving past it; false when none is there.
bool readNumber(const char*& p, const char* end, long& value) noexcept {
    while (p < end && *p == ' ') ++p;
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    if (negative) value = -value;
    return p > digits;
}

// "<root>/<pid>/stat" into the buffer.
void statPath(char* out, std::size_t size, const char* root, const char* pidName) noexcept {
    std::size_t n = 0;
    for (const char* parts[] = {root, "/", pidName, "/stat"}; const char* part : parts)
        for (; *part && n + 1 < size; ++part) out[n++] = *part;
    out[n] = '\0';
}

// The state, parent and group from a stat line: "pid (name) S ppid pgrp ...". The
// name may hold anything, a ")" too: the fields follow the last ")".
bool parseStat(const char* text, std::size_t length, ProcessEntry& entry) noexcept {
    const char* end = text + length;
    const char* close = nullptr;
    for (const char* p = text; p < end; ++p)
        if (*p == ')') close = p;
    if (!close || close + 3 >= end) return false;
    const char* p = close + 2;
    entry.state = *p++;
    long parent = 0, group = 0;
    if (!readNumber(p, end, parent) || !readNumber(p, end, group)) return false;
    entry.parent = static_cast<pid_t>(parent);
    entry.group = static_cast<pid_t>(group);
    return true;
}

}  // namespace

void ProcessSnapshot::take(const char* procRoot) noexcept {
    size_ = 0;
    const int dir = ::open(procRoot, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    alignas(dirent64) char buffer[8192];
    for (;;) {
        const ssize_t got = ::getdents64(dir, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
            at += d->d_reclen;
            const pid_t pid = pidOfName(d->d_name);
            if (pid <= 0 || size_ == Capacity) continue;
            char path[128];
            statPath(path, sizeof path, procRoot, d->d_name);
            const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;  // ended meanwhile
            char text[512];
            const ssize_t n = ::read(fd, text, sizeof text);
            ::close(fd);
            ProcessEntry entry;
            entry.pid = pid;
            if (n > 0 && parseStat(text, static_cast<std::size_t>(n), entry)) entries_[size_++] = entry;
        }
    }
    ::close(dir);
    // /proc lists by rising pid; the search below counts on it, so a listing in
    // another order is put in order (insertion: it is almost sorted).
    for (std::size_t i = 1; i < size_; ++i)
        for (std::size_t j = i; j > 0 && entries_[j - 1].pid > entries_[j].pid; --j) {
            const ProcessEntry swap = entries_[j];
            entries_[j] = entries_[j - 1];
            entries_[j - 1] = swap;
        }
}

const ProcessEntry* ProcessSnapshot::find(pid_t pid) const noexcept {
    std::size_t low = 0, high = size_;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (entries_[mid].pid == pid) return &entries_[mid];
        if (entries_[mid].pid < pid)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

bool ProcessSnapshot::descendsFrom(const ProcessEntry& entry, pid_t rootGroup) const noexcept {
    const ProcessEntry* at = &entry;
    // A chain of parents is at most as long as there are processes: a loop (a pid
    // reused between two reads) ends there.
    for (std::size_t steps = 0; at && steps <= size_; ++steps) {
        if (at->pid == rootGroup || at->group == rootGroup) return true;
        if (at->parent <= 1) return false;
        at = find(at->parent);
    }
    return false;
}

bool ProcessSnapshot::hasAncestor(const ProcessEntry& entry, pid_t ancestor) const noexcept {
    const ProcessEntry* at = &entry;
    for (std::size_t steps = 0; at && steps <= size_; ++steps) {
        if (at->parent == ancestor) return true;
        if (at->parent <= 1) return false;
        at = find(at->parent);
    }
    return false;
}

void killTree(const ProcessSnapshot& snapshot, pid_t group, bool ourGroup) noexcept {
    if (group <= 1) return;
    const pid_t self = ::getpid();
    // The group first: its members start nothing more meanwhile. Only while one of
    // its members is ours, so that a group id the system has given to others since
    // is left alone.
    bool groupIsOurs = false;
    for (std::size_t i = 0; ourGroup && !groupIsOurs && i < snapshot.size(); ++i)
        groupIsOurs = snapshot[i].group == group && snapshot.hasAncestor(snapshot[i], self);
    if (groupIsOurs && group != ::getpgrp()) ::kill(-group, SIGKILL);
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        const ProcessEntry& entry = snapshot[i];
        if (entry.state == 'Z' || entry.pid <= 1 || entry.pid == self) continue;
        if (snapshot.descendsFrom(entry, group) && snapshot.hasAncestor(entry, self)) ::kill(entry.pid, SIGKILL);
    }
}

}  // namespace zv

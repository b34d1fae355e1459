#pragma once
// The processes that descend from the programs we start, as /proc shows them, and
// the way they are ended.
//
// How this works: a program run in a group of its own takes along, when its group
// is killed, whatever it started in that group; what left the group (setsid, a
// daemon) is found by its parents instead: a snapshot of /proc lists every
// process with its parent and group, and a tree is every process whose chain of
// parents reaches a member of the group. Everything here is async-signal-safe
// (open, read, getdents64, kill; fixed storage, no allocation), so that a signal
// handler that ends the program can end the trees too.
#include <sys/types.h>

#include <cstddef>

namespace zv {

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = 0;  // as /proc says: 'Z' for a zombie
};

// The processes of the system, as one look at <procRoot> saw them, by rising pid.
class ProcessSnapshot {
public:
    static constexpr std::size_t Capacity = 4096;

    // Takes the look; a /proc that cannot be read gives an empty snapshot.
    void take(const char* procRoot = "/proc") noexcept;
    std::size_t size() const { return size_; }
    const ProcessEntry& operator[](std::size_t i) const { return entries_[i]; }
    // The entry of the pid, or none.
    const ProcessEntry* find(pid_t pid) const noexcept;
    // True when the entry's chain of parents (itself included) reaches a process
    // that is the root or a member of the root's group.
    bool descendsFrom(const ProcessEntry& entry, pid_t rootGroup) const noexcept;
    // True when the process of that pid is among the entry's parents, however far up.
    bool hasAncestor(const ProcessEntry& entry, pid_t ancestor) const noexcept;

private:
    ProcessEntry entries_[Capacity];
    std::size_t size_ = 0;
};

// SIGKILL to every process of the snapshot that descends from the group (left the
// group with setsid, started by one that did), zombies aside, and to the group as
// a whole when it is one we started (`ourGroup`). Only ever a descendant of this
// process: whatever the group is said to be, nothing else on the machine is hit.
void killTree(const ProcessSnapshot& snapshot, pid_t group, bool ourGroup) noexcept;

}  // namespace zv

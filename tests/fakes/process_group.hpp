#pragma once
// Whether the processes of a process group still run, read from /proc.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace zv::test {

// A /proc entry read with plain reads: a process that ends while it is read fails
// the read (ESRCH), and a stream would throw for it; such an entry reads as empty.
inline std::string procText(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buf[512];
    ssize_t n = 0;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return n < 0 ? std::string() : text;
}

// Processes of the group that are not dead (zombies waiting for whoever reaps them
// count as gone).
inline int liveMembers(pid_t group) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;  // not a process
        const std::string stat = procText(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0, pgrp = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &pgrp) != 3) continue;
        if (pgrp == group && state != 'Z' && state != 'X') ++n;
    }
    return n;
}

// A killed group takes the kernel a moment to end, longer on a loaded machine:
// looks for up to ten seconds.
inline bool groupGone(pid_t group) {
    for (int i = 0; i < 1000; ++i) {
        if (liveMembers(group) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace zv::test

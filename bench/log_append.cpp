// A received call's append to a call log whose text ends in a Ctrl-Z with a large
// tail after it, which the append writes anew beside the log and renames over it.
//
// Writes a log of 1,000 lines, a Ctrl-Z and a tail of [tail MB] megabytes into a
// temporary folder, then, side by side in one run, best of [rounds]:
//   - the append of one line through the files layer, in a process of its own;
//   - cp of the log to a new file, run directly (no shell), then fsync of the copy:
//     the disk's own pace for the same bytes, and the memory of a plain copy.
// Everything is synced before each contender. Prints the time and the peak memory
// (RSS, from wait4) of each and their ratios, and checks that the line stands before
// the Ctrl-Z with the tail unchanged behind it.
//
// Usage: bench_log_append [tail MB] [rounds]
// Targets: peak RSS < 16 MB whatever the tail, time / (cp + fsync) <= 2. Exit status
// 0 when both are met, 2 when one is missed, 1 when the run failed.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/files/posix_files.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void giveUp(const std::string& why) {
    std::cerr << "bench_log_append: " << why << "\n";
    std::exit(1);
}

struct Run {
    double seconds = 0;
    double peakMb = 0;
};

// Runs `child` in a process of its own: its time and peak RSS.
template <class Child>
Run measured(Child child) {
    ::sync();
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) giveUp("fork failed");
    if (pid == 0) ::_exit(child());
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) giveUp("wait4 failed");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) giveUp("a contender failed");
    return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

const std::string Line = "A CALL                        5551234               01-15-90  12:00:10  3 RINGS";

}  // namespace

int main(int argc, char** argv) {
    const long tailMb = argc > 1 ? std::atol(argv[1]) : 256;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    char pattern[] = "/tmp/bench_log_append.XXXXXX";
    if (!::mkdtemp(pattern)) giveUp("no temporary folder");
    const fs::path dir = pattern;
    const fs::path log = dir / "CALLS.LOG";
    std::string head;
    for (int i = 0; i < 1000; ++i) head += "OLD CALL " + std::to_string(i) + std::string(62, ' ') + "\r\n";
    const std::string tailBlock(1 << 20, 'T');

    Run best{1e9, 0}, bestCp{1e9, 0};
    for (int round = 0; round < rounds; ++round) {
        {
            std::ofstream out(log, std::ios::binary | std::ios::trunc);
            out << head << '\x1A';
            for (long mb = 0; mb < tailMb; ++mb) out << tailBlock;
            if (!out) giveUp("cannot write the log");
        }
        const Run copy = measured([&] {
            const pid_t cp = ::fork();
            if (cp == 0) {
                ::execlp("cp", "cp", log.c_str(), (dir / "COPY.LOG").c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(cp, &status, 0);
            const int fd = ::open((dir / "COPY.LOG").c_str(), O_RDONLY);
            const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && fd >= 0 && ::fsync(fd) == 0;
            return ok ? 0 : 1;
        });
        fs::remove(dir / "COPY.LOG");
        const Run append = measured([&] {
            zv::PosixFiles files;
            return files.appendNow(log.string(), {Line}) ? 0 : 1;
        });
        if (append.seconds < best.seconds) best.seconds = append.seconds;
        best.peakMb = std::max(best.peakMb, append.peakMb);
        if (copy.seconds < bestCp.seconds) bestCp.seconds = copy.seconds;
        bestCp.peakMb = std::max(bestCp.peakMb, copy.peakMb);

        std::ifstream in(log, std::ios::binary);
        std::string start(head.size() + Line.size() + 3, '\0');
        in.read(start.data(), static_cast<std::streamsize>(start.size()));
        if (start != head + Line + "\r\n\x1A" ||
            fs::file_size(log) != head.size() + Line.size() + 3 + static_cast<std::uintmax_t>(tailMb) * (1 << 20))
            giveUp("the appended log is not what it should be");
    }
    fs::remove_all(dir);

    std::printf("tail of %ld MB after a Ctrl-Z, best of %d:\n", tailMb, rounds);
    std::printf("  append     %.3f s, peak RSS %.1f MB\n", best.seconds, best.peakMb);
    std::printf("  cp + fsync %.3f s, peak RSS %.1f MB\n", bestCp.seconds, bestCp.peakMb);
    std::printf("  append / cp: time %.2f, peak RSS %.2f\n", best.seconds / bestCp.seconds,
                best.peakMb / bestCp.peakMb);
    const bool met = best.peakMb < 16 && best.seconds / bestCp.seconds <= 2;
    std::printf("%s\n", met ? "targets met" : "a target was missed");
    return met ? 0 : 2;
}

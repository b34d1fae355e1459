// PURGE and LIST on a large call log.
//
// Writes a log of 1,000,000 lines (about 80 MB, dates over eight years) into a
// temporary folder, then, side by side in one run:
//   - PURGE's file work (purgeLogFile on the real file system, TEMP.LOG flushed to
//     disk and renamed over the log), against
//   - mawk doing the same filter (DateKey >= CutoffKey) into a file, and
//   - cp of the log over a copy of it, then sync of the copy: the disk's own pace;
//   - LIST's first screen: reading the log into LogLines and drawing it.
// Then the peak memory (RSS) of PURGE and of LIST, each in a process of its own, on
// a log of 5,000,000 lines and on a 400 MB log that is one line without line end.
// Usage: bench_purge [lines] [rounds] [big lines] [one-line MB]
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
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "log/date_key.hpp"
#include "log/log_list.hpp"
#include "log/log_purge.hpp"
#include "platform/files/posix_files.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct AbortTrap : zv::ErrorTrap {
    void handle(const zv::PlatformError& failure) override {
        std::cerr << "bench_purge: error " << failure.code() << ": " << failure.what() << "\n";
        std::exit(1);
    }
};

std::string two(int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); }

// One log line as the outside dialer writes it: name, phone, date in columns 53-60, time, duration.
std::string logLine(std::mt19937& rng, int year) {
    static const char* names[] = {"SMITH JOHN", "NGUYEN THI", "O'BRIEN PAT", "KOWALSKI ANNA", "GARCIA LUIS"};
    std::string s = names[rng() % 5];
    s.resize(20, ' ');
    s += "(555) " + std::to_string(100 + rng() % 900) + "-" + std::to_string(1000 + rng() % 9000);
    s.resize(52, ' ');
    s += two(1 + static_cast<int>(rng() % 12)) + "-" + two(1 + static_cast<int>(rng() % 28)) + "-" + two(year % 100);
    s += "   " + two(static_cast<int>(rng() % 24)) + ":" + two(static_cast<int>(rng() % 60)) + ":" +
         two(static_cast<int>(rng() % 60));
    s += "   " + two(static_cast<int>(rng() % 60)) + ":" + two(static_cast<int>(rng() % 60));
    return s;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A log of `lines` lines, dates from 1988 to 1995 in the order the calls came in,
// written out a block at a time.
void writeLog(const fs::path& file, long lines) {
    std::mt19937 rng(1990);
    std::ofstream out(file, std::ios::binary);
    std::string text;
    for (long i = 0; i < lines; ++i) {
        text += logLine(rng, 1988 + static_cast<int>(i * 8 / lines)) + "\r\n";
        if (text.size() > (1 << 20)) {
            out << text;
            text.clear();
        }
    }
    out << text;
}

// One entry followed by `megabytes` MB more of its text, and no line end at all.
void writeOneLineLog(const fs::path& file, long megabytes) {
    std::mt19937 rng(1995);
    std::ofstream out(file, std::ios::binary);
    out << logLine(rng, 1995);
    const std::string block(1 << 20, 'x');
    for (long i = 0; i < megabytes; ++i) out << block;
}

// In a process of its own: "purge LOG CUTOFF" or "list LOG".
int child(int argc, char** argv) {
    AbortTrap trap;
    zv::PosixFiles files;
    const std::string what = argv[2];
    if (what == "purge" && argc > 4) {
        zv::purgeLogFile(files, trap, argv[3], argv[4]);
        return 0;
    }
    if (what == "list" && argc > 3) {
        auto logLines = std::make_unique<zv::LogLines>();
        zv::TextScreen screen;
        zv::readLogLines(files, trap, argv[3], *logLines);
        zv::drawLogList(screen, *logLines);
        return 0;
    }
    return 1;
}

// The peak resident memory, in MB, of this program run as a child with these arguments.
double peakMegabytes(std::vector<std::string> args) {
    args.insert(args.begin(), {"bench_purge", "--child"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "bench_purge: the child " << args[2] << " failed\n";
        std::exit(1);
    }
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--child") return child(argc, argv);
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const long bigLines = argc > 3 ? std::atol(argv[3]) : 5000000;
    const long oneLineMegabytes = argc > 4 ? std::atol(argv[4]) : 400;

    std::string pattern = (fs::temp_directory_path() / "bench-purge-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = buf.data();
    const fs::path original = dir / "ORIGINAL.LOG";
    const fs::path log = dir / "CALLS.LOG";
    const fs::path awkOut = dir / "AWK.LOG";
    const fs::path awkScript = dir / "purge.awk";
    const fs::path copy = dir / "COPY.LOG";

    writeLog(original, lines);
    const std::string cutoffDate = "07-01-92";
    const std::string cutoff = zv::cutoffKey(cutoffDate);
    {
        // The same filter: lines end in CR LF, so the record separator is CR LF and
        // the CR is never part of a field; byte order comparison.
        std::ofstream(awkScript) << "BEGIN { RS = \"\\r\\n\"; ORS = \"\\r\\n\" }\n"
                                    "(substr($0, 59, 2) substr($0, 53, 5)) >= cutoff\n";
    }
    const std::string awkCommand = "LC_ALL=C mawk -v cutoff='" + cutoff + "' -f '" + awkScript.string() + "' '" +
                                   original.string() + "' > '" + awkOut.string() + "'";

    std::cout << "log: " << lines << " lines, " << fs::file_size(original) / 1e6 << " MB, purge date " << cutoffDate
              << " (cutoff key \"" << cutoff << "\")\n";

    AbortTrap trap;
    const std::string copyCommand = "cp '" + original.string() + "' '" + copy.string() + "' && sync '" + copy.string() + "'";
    std::vector<double> purgeTimes, awkTimes, copyTimes, listTimes;
    fs::copy_file(original, copy);
    fs::copy_file(original, awkOut);
    zv::PurgeCount count;
    for (int r = 0; r < rounds; ++r) {
        fs::copy_file(original, log, fs::copy_options::overwrite_existing);
        ::sync();  // neither run pays for the other's or the copy's writing
        {
            zv::PosixFiles files;
            auto t0 = Clock::now();
            count = zv::purgeLogFile(files, trap, log.string(), cutoff);
            purgeTimes.push_back(seconds(t0, Clock::now()));
        }
        ::sync();
        {
            auto t0 = Clock::now();
            if (std::system(awkCommand.c_str()) != 0) {
                std::cerr << "bench_purge: awk failed\n";
                return 1;
            }
            awkTimes.push_back(seconds(t0, Clock::now()));
        }
        ::sync();
        {
            // cp empties the copy of the round before, as the purge replaces the log
            // and mawk's redirection empties its output: each pays for freeing the old file.
            auto t0 = Clock::now();
            if (std::system(copyCommand.c_str()) != 0) {
                std::cerr << "bench_purge: cp failed\n";
                return 1;
            }
            copyTimes.push_back(seconds(t0, Clock::now()));
        }
        std::cout << "round " << r + 1 << ": purge " << purgeTimes.back() << " s, mawk " << awkTimes.back()
                  << " s, cp + sync " << copyTimes.back() << " s\n";
    }
    if (readAll(log) != readAll(awkOut)) {
        std::cerr << "bench_purge: the purged log and awk's output differ\n";
        return 1;
    }

    // LIST's first screen on the full log.
    fs::copy_file(original, log, fs::copy_options::overwrite_existing);
    auto logLines = std::make_unique<zv::LogLines>();
    int read = 0;
    for (int r = 0; r < std::max(rounds, 5); ++r) {
        zv::PosixFiles files;
        zv::TextScreen screen;
        auto t0 = Clock::now();
        read = zv::readLogLines(files, trap, log.string(), *logLines);
        zv::drawLogList(screen, *logLines);
        listTimes.push_back(seconds(t0, Clock::now()));
    }

    // For comparison: only reading every line, as a LIST that read to the end would.
    std::vector<double> readTimes;
    for (int r = 0; r < rounds; ++r) {
        zv::PosixFiles files;
        auto t0 = Clock::now();
        zv::FileHandle h = files.openInput(log.string());
        long n = 0;
        while (!files.atEnd(h)) n += static_cast<long>(files.readLine(h).size() > 0);
        files.close(h);
        readTimes.push_back(seconds(t0, Clock::now()));
        if (n < 0) return 1;
    }

    const double toAwk = median(purgeTimes) / median(awkTimes);
    const double toCopy = median(purgeTimes) / median(copyTimes);
    std::cout << "purge kept " << count.kept << " of " << count.read << " lines (output identical to mawk's)\n";
    std::cout << "PURGE (median of " << rounds << "): " << median(purgeTimes) << " s; mawk: " << median(awkTimes)
              << " s; cp + sync: " << median(copyTimes) << " s\n";
    std::cout << "PURGE / mawk: " << toAwk << " (target <= 0.6); PURGE / (cp + sync): " << toCopy
              << " (target <= 1.5)\n";
    std::cout << "LIST first screen (median): " << median(listTimes) * 1000 << " ms (" << read << " lines read)\n";
    std::cout << "reading all " << lines << " lines without storing (median): " << median(readTimes) << " s\n";
    fs::remove(original);
    fs::remove(log);
    fs::remove(awkOut);
    fs::remove(copy);

    // Peak memory on the big logs, PURGE keeping everything (the whole text passes through).
    const std::string keepAll = zv::cutoffKey("01-01-88");
    double worst = 0;
    auto report = [&](const char* what, const fs::path& file) {
        const double purgeMb = peakMegabytes({"purge", file.string(), keepAll});
        const double listMb = peakMegabytes({"list", file.string()});
        worst = std::max({worst, purgeMb, listMb});
        std::cout << what << " (" << fs::file_size(file) / 1e6 << " MB): peak RSS PURGE " << purgeMb << " MB, LIST "
                  << listMb << " MB (target < 8)\n";
    };
    const fs::path big = dir / "BIG.LOG";
    writeLog(big, bigLines);
    report((std::to_string(bigLines) + "-line log").c_str(), big);
    fs::remove(big);
    writeOneLineLog(big, oneLineMegabytes);
    report("one-line log", big);

    fs::remove_all(dir);
    return toAwk <= 0.6 && toCopy <= 1.5 && worst < 8 && median(listTimes) < 0.2 ? 0 : 2;
}

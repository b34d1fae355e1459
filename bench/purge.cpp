// PURGE and LIST on a large call log.
//
// Writes call logs of 1,000,000 and 5,000,000 lines (81 bytes each with CR LF, in
// date order over nine years) into a temporary folder and purges them with a date
// that drops the oldest 2% of the lines, side by side in one run, best of five:
//   - PURGE as a user runs it: the built program on an 80x25 pseudo-terminal, timed
//     from the Enter that ends the purge date to the last byte of the main menu's
//     redraw (TEMP.LOG flushed to disk and renamed over the log on the way);
//   - cp of the log to a new file, run directly (no shell), then fsync of the copy:
//     the disk's own pace;
//   - mawk doing the same filter (DateKey >= CutoffKey) into a new file, run
//     directly, then fsync of its output (skipped with a note when mawk is missing).
// Before each contender everything is synced, so none pays for another's writing.
// Then LIST's first screen (reading the log into LogLines and drawing it), and the
// peak memory (RSS) of PURGE's file work and of LIST, each in a process of its own,
// on the 5,000,000-line log and on a 400 MB log that is one line without line end.
//
// Usage: bench_purge [lines] [rounds] [big lines] [one-line MB] [program]
// Targets: PURGE / (cp + fsync) <= 1.5 and PURGE / (mawk + fsync) <= 0.6 at both
// sizes, LIST's first screen < 0.2 s, peak RSS < 8 MB. Exit status 0 when every
// target is met, 2 when one is missed, 1 when the run failed.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "log/date_key.hpp"
#include "log/log_list.hpp"
#include "log/log_purge.hpp"
#include "platform/files/posix_files.hpp"
#include "pty_bench.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct AbortTrap : zv::ErrorTrap {
    void handle(const zv::PlatformError& failure) override {
        std::cerr << "bench_purge: error " << failure.code() << ": " << failure.what() << "\n";
        std::exit(1);
    }
};

[[noreturn]] void giveUp(const std::string& why) {
    std::cerr << "bench_purge: " << why << "\n";
    std::exit(1);
}

std::string two(int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); }

// A day counted from 01-01-87 as MM-DD-YY (every month of 28 days, which keeps the
// dates in order and valid).
std::string dateOfDay(long day) {
    const long year = 87 + day / (12 * 28), month = 1 + day / 28 % 12, dayOfMonth = 1 + day % 28;
    return two(static_cast<int>(month)) + "-" + two(static_cast<int>(dayOfMonth)) + "-" + two(static_cast<int>(year));
}
constexpr long DaysLogged = 9 * 12 * 28;  // nine years

// The day of line i of n: in the order the calls came in.
long dayOfLine(long i, long n) { return i * DaysLogged / n; }

// One log line as the outside dialer writes it: name, phone, date in columns 53-60,
// time, duration; 79 characters.
std::string logLine(std::mt19937& rng, const std::string& date) {
    static const char* names[] = {"SMITH JOHN", "NGUYEN THI", "O'BRIEN PAT", "KOWALSKI ANNA", "GARCIA LUIS"};
    std::string s = names[rng() % 5];
    s.resize(20, ' ');
    s += "(555) " + std::to_string(100 + rng() % 900) + "-" + std::to_string(1000 + rng() % 9000);
    s.resize(52, ' ');
    s += date;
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

double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// A log of `lines` lines in date order, written out a block at a time. Returns the
// purge date that drops the oldest 2% of them.
std::string writeLog(const fs::path& file, long lines) {
    std::mt19937 rng(1990);
    std::ofstream out(file, std::ios::binary);
    std::string text;
    for (long i = 0; i < lines; ++i) {
        text += logLine(rng, dateOfDay(dayOfLine(i, lines))) + "\r\n";
        if (text.size() > (1 << 20)) {
            out << text;
            text.clear();
        }
    }
    out << text;
    return dateOfDay(dayOfLine(lines / 50, lines) + 1);
}

// One entry followed by `megabytes` MB more of its text, and no line end at all.
void writeOneLineLog(const fs::path& file, long megabytes) {
    std::mt19937 rng(1995);
    std::ofstream out(file, std::ios::binary);
    out << logLine(rng, "06-15-95");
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
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        giveUp("the child " + args[2] + " failed");
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The full path of a program found on PATH, if there is one.
std::optional<std::string> onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

void syncFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) giveUp("could not flush " + file.string() + ": " + std::strerror(errno));
    ::close(fd);
}

// Runs a program directly (no shell), its standard output into a new file when one
// is named, then flushes `result` to disk. Returns the seconds it all took.
double runThenSync(const std::vector<std::string>& command, const fs::path& result, bool outputToResult) {
    std::vector<char*> argv;
    for (const std::string& s : command) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (outputToResult) {
            const int fd = ::open(result.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        giveUp(command[0] + " failed (" + bench::statusText(status) + ")");
    syncFile(result);
    return seconds(t0, Clock::now());
}

// The program on an 80x25 pseudo-terminal in the folder, COM1 to COM4 mapped to
// devices that do not exist.
bench::Child startProgram(const std::string& program, const fs::path& folder) {
    return bench::onPty([&] {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("TERM", "xterm-256color", 1);
        bench::portsAbsent(folder);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    });
}

// Waits until the program's output from `from` on holds `text`; `last` is when
// the last byte came.
void waitFor(bench::Child& c, std::size_t from, const std::string& text, Clock::time_point* last = nullptr) {
    const auto limit = Clock::now() + std::chrono::seconds(120);
    while (c.output.find(text, from) == std::string::npos) {
        if (Clock::now() > limit || !bench::stillRunning(c)) giveUp("the program did not show \"" + text + "\"");
        bench::drain(c, 5, 1000, last);
    }
}

// From the main menu: LOG, PURGE, the date; then times the Enter that starts the
// purge until the last byte of the main menu drawn again.
double purgeOnScreen(bench::Child& c, const std::string& date) {
    bench::writeKey(c, "l");
    bench::settle(c);
    bench::writeKey(c, "p");
    bench::settle(c);
    std::string digits;
    for (char ch : date)
        if (ch != '-') digits += ch;
    bench::writeKey(c, digits);
    bench::settle(c);
    const std::size_t from = c.output.size();
    const auto sent = Clock::now();
    bench::writeKey(c, "\r");
    Clock::time_point last{};
    waitFor(c, from, "PURGING", &last);
    const std::size_t purging = c.output.find("PURGING", from);
    waitFor(c, purging, "ACTIVATE", &last);
    bench::drain(c, 50, 2000, &last);  // the rest of the redraw
    return seconds(sent, last);
}

struct SizeResult {
    long lines = 0;
    double megabytes = 0;
    double purge = 0, copy = 0, awk = 0;  // best of the rounds
    bool awkRan = false;
};

// The three contenders on one log, best of `rounds`; the purged log must be mawk's output.
SizeResult timeSize(bench::Child& program, const fs::path& dir, long lines, int rounds, const std::string& cp,
                    const std::optional<std::string>& mawk) {
    const fs::path original = dir / "ORIGINAL.LOG", log = dir / "CALLS.LOG";
    const fs::path copy = dir / "COPY.LOG", awkOut = dir / "AWK.LOG", awkScript = dir / "purge.awk";
    const std::string date = writeLog(original, lines);
    const std::string cutoff = zv::cutoffKey(date);
    // The same filter: lines end in CR LF, so the record separator is CR LF and the
    // CR is never part of a field; byte order comparison.
    std::ofstream(awkScript) << "BEGIN { RS = \"\\r\\n\"; ORS = \"\\r\\n\" }\n"
                                "(substr($0, 59, 2) substr($0, 53, 5)) >= cutoff\n";
    SizeResult result;
    result.lines = lines;
    result.megabytes = static_cast<double>(fs::file_size(original)) / 1e6;
    result.awkRan = mawk.has_value();
    std::cout << lines << " lines (" << result.megabytes << " MB), purge date " << date << ":\n";
    std::vector<double> purgeTimes, copyTimes, awkTimes;
    for (int r = 0; r < rounds; ++r) {
        fs::copy_file(original, log, fs::copy_options::overwrite_existing);
        fs::remove(copy);
        fs::remove(awkOut);
        ::sync();
        purgeTimes.push_back(purgeOnScreen(program, date));
        ::sync();
        copyTimes.push_back(runThenSync({cp, original.string(), copy.string()}, copy, false));
        std::cout << "  round " << r + 1 << ": PURGE " << purgeTimes.back() << " s, cp + fsync " << copyTimes.back()
                  << " s";
        if (mawk) {
            ::sync();
            awkTimes.push_back(runThenSync(
                {*mawk, "-v", "cutoff=" + cutoff, "-f", awkScript.string(), original.string()}, awkOut, true));
            std::cout << ", mawk + fsync " << awkTimes.back() << " s";
        }
        std::cout << "\n";
    }
    if (mawk && readAll(log) != readAll(awkOut)) giveUp("the purged log and mawk's output differ");
    if (readAll(copy) != readAll(original)) giveUp("cp's copy is not the log");
    result.purge = best(purgeTimes);
    result.copy = best(copyTimes);
    if (mawk) result.awk = best(awkTimes);
    fs::remove(log);
    fs::remove(copy);
    fs::remove(awkOut);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--child") return child(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const long bigLines = argc > 3 ? std::atol(argv[3]) : 5000000;
    const long oneLineMegabytes = argc > 4 ? std::atol(argv[4]) : 400;
    const std::string program = fs::absolute(argc > 5 ? argv[5] : ZADOVAZI_BINARY).string();
    if (lines < 50 || rounds < 1 || bigLines < 50 || oneLineMegabytes < 1)
        giveUp("usage: bench_purge [lines] [rounds] [big lines] [one-line MB] [program]");

    std::string pattern = (fs::temp_directory_path() / "bench-purge-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) giveUp(std::string("mkdtemp: ") + std::strerror(errno));
    const fs::path dir = buf.data();
    bench::writeSettings(dir, {"1", "ATE0V0", "2", "10", "T", "5551234", "CALLS.LOG", "DIALER.DAT"});
    // mawk's environment: byte order comparison.
    ::setenv("LC_ALL", "C", 1);
    const std::optional<std::string> cp = onPath("cp"), mawk = onPath("mawk");
    if (!cp) giveUp("cp is not on PATH");
    if (!mawk) std::cout << "mawk is not installed: its reference is left out (apt-get install mawk)\n";

    std::cout << "program: " << program << ", on an 80x25 pseudo-terminal in " << dir.string() << "; best of " << rounds
              << "\n";
    bench::Child screen = startProgram(program, dir);
    waitFor(screen, 0, "Press any key");
    bench::settle(screen);
    bench::writeKey(screen, " ");
    waitFor(screen, 0, "ACTIVATE");
    bench::settle(screen);

    std::vector<SizeResult> sizes;
    for (long n : {lines, bigLines}) sizes.push_back(timeSize(screen, dir, n, rounds, *cp, mawk));
    ::kill(screen.pid, SIGTERM);
    ::waitpid(screen.pid, nullptr, 0);
    ::close(screen.master);

    // LIST's first screen on the first log.
    AbortTrap trap;
    const fs::path log = dir / "CALLS.LOG";
    writeLog(log, lines);
    auto logLines = std::make_unique<zv::LogLines>();
    std::vector<double> listTimes;
    int read = 0;
    for (int r = 0; r < std::max(rounds, 5); ++r) {
        zv::PosixFiles files;
        zv::TextScreen text;
        auto t0 = Clock::now();
        read = zv::readLogLines(files, trap, log.string(), *logLines);
        zv::drawLogList(text, *logLines);
        listTimes.push_back(seconds(t0, Clock::now()));
    }
    fs::remove(log);

    bool timesMet = true;
    std::cout
        << "\n| lines | PURGE | cp + fsync | mawk + fsync | PURGE / cp | PURGE / mawk |\n|---|---|---|---|---|---|\n";
    for (const SizeResult& s : sizes) {
        const double toCopy = s.purge / s.copy;
        const double toAwk = s.awkRan ? s.purge / s.awk : 0;
        timesMet = timesMet && toCopy <= 1.5 && (!s.awkRan || toAwk <= 0.6);
        std::printf("| %ld (%.0f MB) | %.3f s | %.3f s | ", s.lines, s.megabytes, s.purge, s.copy);
        if (s.awkRan)
            std::printf("%.3f s | %.2f | %.2f |\n", s.awk, toCopy, toAwk);
        else
            std::printf("- | %.2f | - |\n", toCopy);
    }
    std::cout << "targets: PURGE / (cp + fsync) <= 1.5, PURGE / (mawk + fsync) <= 0.6: "
              << (timesMet ? "met" : "MISSED") << "\n";
    std::cout << "LIST first screen (median): " << median(listTimes) * 1000 << " ms (" << read << " lines read)\n";

    // Peak memory on the big logs, PURGE keeping everything (the whole text passes through).
    const std::string keepAll = zv::cutoffKey("01-01-87");
    double worst = 0;
    auto report = [&](const char* what, const fs::path& file) {
        const double purgeMb = peakMegabytes({"purge", file.string(), keepAll});
        const double listMb = peakMegabytes({"list", file.string()});
        worst = std::max({worst, purgeMb, listMb});
        std::cout << what << " (" << static_cast<double>(fs::file_size(file)) / 1e6 << " MB): peak RSS PURGE "
                  << purgeMb << " MB, LIST " << listMb << " MB (target < 8)\n";
    };
    const fs::path big = dir / "BIG.LOG";
    writeLog(big, bigLines);
    report((std::to_string(bigLines) + "-line log").c_str(), big);
    fs::remove(big);
    writeOneLineLog(big, oneLineMegabytes);
    report("one-line log", big);

    fs::remove_all(dir);
    return timesMet && worst < 8 && median(listTimes) < 0.2 ? 0 : 2;
}

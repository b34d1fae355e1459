// bench_screen_drawing: what drawing a whole changed screen costs the terminal
// backend on an 8-bit terminal, where box, block and arrow glyphs go out as the
// terminal's own line-drawing characters, beside a UTF-8 terminal, where every
// glyph is sent as its character.
//
//   bench_screen_drawing [frames] [rounds]     (default 2000 frames, best of 5 rounds)
//
// A child process on an 80x25 pseudo-terminal (TERM=xterm) starts the real
// terminal backend in the "C" locale or in C.UTF-8 and draws `frames` screens in
// which every cell changes, the 256 code page 437 glyphs over and over; the parent
// reads everything written. The child's CPU time over the frames (the drawing and
// the writes to the terminal) is the measure, the best of the rounds, the two
// locales taken in turn.
// Target: an 8-bit frame costs at most twice a UTF-8 one.
// Exit status 0 when the target is met, 1 when it is missed, 2 when a run failed.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal/terminal.hpp"
#include "platform/terminal/text_screen.hpp"
#include "pty_bench.hpp"

namespace {

double processCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Every cell of frame `n` holds another glyph than in frame n - 1; the last row
// leaves out its last cell, which would scroll the screen.
void fillFrame(zv::TextScreen& screen, int n) {
    for (int row = 1; row <= zv::TextScreen::Rows; ++row) {
        std::string text;
        const int cols = row == zv::TextScreen::Rows ? zv::TextScreen::Cols - 1 : zv::TextScreen::Cols;
        for (int col = 0; col < cols; ++col)
            text += static_cast<char>(((row - 1) * zv::TextScreen::Cols + col + n) & 0xFF);
        screen.locate(row, 1);
        screen.print(text);
    }
}

struct Run {
    double cpuSeconds = -1;  // the child's, over the frames; below 0 when the run failed
    std::size_t bytes = 0;   // what reached the terminal, start-up included
};

Run drawFrames(const char* locale, int frames) {
    int result[2];
    if (::pipe(result) != 0) return {};
    bench::Child c = bench::onPty([&] {
        ::close(result[0]);
        ::setenv("TERM", "xterm", 1);
        ::setenv("LC_ALL", locale, 1);
        zv::TextScreen screen;
        double cpu = 0;
        {
            zv::Terminal terminal(screen);
            fillFrame(screen, 0);
            terminal.present();
            const double start = processCpuSeconds();
            for (int n = 1; n <= frames; ++n) {
                fillFrame(screen, n);
                terminal.present();
            }
            cpu = processCpuSeconds() - start;
        }
        const std::string text = std::to_string(cpu) + "\n";
        (void)!::write(result[1], text.data(), text.size());
        ::_exit(0);
    });
    ::close(result[1]);
    // The child blocks once the terminal's buffer is full: read until it has ended.
    while (bench::stillRunning(c)) bench::drain(c, 20, 200);
    bench::drain(c, 20, 200);
    ::close(c.master);
    char buf[64] = {};
    const ssize_t got = ::read(result[0], buf, sizeof buf - 1);
    ::close(result[0]);
    Run run;
    run.bytes = c.output.size();
    if (got > 0 && WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0) run.cpuSeconds = std::atof(buf);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    Run eightBit, utf8;
    for (int i = 0; i < rounds; ++i) {
        for (auto [locale, best] : {std::pair{"C", &eightBit}, std::pair{"C.UTF-8", &utf8}}) {
            const Run run = drawFrames(locale, frames);
            if (run.cpuSeconds < 0) {
                std::fprintf(stderr, "the drawing in the %s locale failed\n", locale);
                return 2;
            }
            if (best->cpuSeconds < 0 || run.cpuSeconds < best->cpuSeconds) *best = run;
        }
    }
    const double perFrame8 = eightBit.cpuSeconds / frames * 1e6, perFrameUtf8 = utf8.cpuSeconds / frames * 1e6;
    const double ratio = perFrame8 / (perFrameUtf8 > 0 ? perFrameUtf8 : 1e-9);
    std::printf(
        "%d frames of 80x25 changed cells, best of %d: 8-bit %.1f us a frame (%zu bytes), "
        "UTF-8 %.1f us a frame (%zu bytes): ratio %.2f\n",
        frames, rounds, perFrame8, eightBit.bytes, perFrameUtf8, utf8.bytes, ratio);
    std::printf("target: ratio <= 2: %s\n", ratio <= 2 ? "met" : "MISSED");
    return ratio <= 2 ? 0 : 1;
}

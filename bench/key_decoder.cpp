// bench_key_decoder: the key decoder's cost on a flood of input.
//
//   bench_key_decoder [megabytes]      (default 8)
//
// Decodes an unfinished "ESC [" followed by that many megabytes of digits (a stuck
// paste, line noise) and, beside it, as many plain letters, each fed in pieces of
// 4096 bytes as the terminal reads them with the keys taken after every piece.
// Target: the flood costs at most 3 times the letters (decoding is linear).
// Exit status 0 when the target is met, 1 when it is missed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal/key_decoder.hpp"

namespace {

struct Run {
    double seconds;
    long keys;
};

Run decode(const std::string& input) {
    zv::KeyDecoder d;
    const zv::KeyDecoder::Time t0{};
    long keys = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < input.size(); at += 4096) {
        d.feed(std::string_view(input).substr(at, 4096), t0);
        while (!d.next(t0).empty()) ++keys;
    }
    while (!d.next(t0 + std::chrono::seconds(1)).empty()) ++keys;
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), keys};
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 8;
    const auto size = static_cast<std::size_t>(megabytes * 1024 * 1024);
    const Run flood = decode("\x1b[" + std::string(size, '7'));
    const Run letters = decode(std::string(size, 'x'));
    const double ratio = flood.seconds / (letters.seconds > 0 ? letters.seconds : 1e-9);
    std::printf("%.1f MB: unfinished sequence %.3f s (%ld keys), plain letters %.3f s (%ld keys): ratio %.2f\n",
                megabytes, flood.seconds, flood.keys, letters.seconds, letters.keys, ratio);
    std::printf("target: ratio <= 3: %s\n", ratio <= 3 ? "met" : "MISSED");
    return ratio <= 3 ? 0 : 1;
}

#pragma once
// What the fuzz targets share: failing loudly, a private folder for their files,
// and the program's services with fakes around the real files layer.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "base/error_trap.hpp"
#include "fakes/fake_clock.hpp"
#include "fakes/fake_keyboard.hpp"
#include "fakes/fake_serial.hpp"
#include "platform/files/posix_files.hpp"
#include "platform/services.hpp"
#include "platform/terminal/text_screen.hpp"

namespace zv::fuzz {

[[noreturn]] inline void fail(const char* target, const char* what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

// A folder of this process's own, made at first use and removed at exit; the
// name returned ends in a slash.
inline const std::string& privateFolder() {
    struct Folder {
        std::string path;
        Folder() {
            char pattern[] = "/tmp/zadovazi-fuzz-XXXXXX";
            if (!::mkdtemp(pattern)) fail("fuzz", "cannot make a temporary folder");
            path = std::string(pattern) + "/";
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline void writeFile(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) fail("fuzz", "cannot write a file in the temporary folder");
}

inline std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Any file failure is a fault here: the targets work on files they made themselves.
class FailingTrap : public ErrorTrap {
public:
    void handle(const PlatformError& failure) override { fail("fuzz: file failure", failure.what()); }
};

// The program's services: real files, fakes for the rest.
struct Program {
    test::FakeClock clock;
    test::FakeKeyboard keyboard{clock};
    TextScreen screen;
    PosixFiles files;
    test::FakeSerial serial{clock};
    FailingTrap trap;
    Services sys{screen, keyboard, clock, files, serial, trap};
};

// Piece sizes from 1 to `most` from a small generator seeded by `seed`, so that a
// target can feed the same bytes split in several ways.
class Pieces {
public:
    Pieces(unsigned seed, std::size_t most) : state_(seed), most_(most) {}
    std::size_t next() {
        state_ = state_ * 1103515245u + 12345u;
        return 1 + (state_ >> 16) % most_;
    }

private:
    unsigned state_;
    std::size_t most_;
};

}  // namespace zv::fuzz

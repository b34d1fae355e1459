// Fuzz target: DOS text files of any bytes, read line by line by the files layer.
// Checks readLine and readPart in both line-end modes against a small model of the
// rule: a line ends at CR (an LF right after it belongs to it) and, for the call
// log, also at a lone LF; NUL bytes are dropped; Ctrl-Z ends the file, and NULs
// after the last line make no line of their own. The file is read once as given
// and once repeated past the reader's block, so that lines, line ends and Ctrl-Z
// straddle the block's seam; reading past the end is refused with error 62.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/posix_files.hpp"

namespace {

using Lines = std::vector<std::string>;

[[noreturn]] void fail(const char* what) { zv::fuzz::fail("line_reader_fuzz", what); }

// The bytes the files layer reads from the disk at a time.
constexpr std::size_t ReadBlock = 1 << 18;
constexpr char CtrlZ = 0x1A;

Lines model(std::string_view b, zv::LineEnds ends) {
    Lines lines;
    std::size_t i = 0;
    for (;;) {
        while (i < b.size() && b[i] == '\0') ++i;
        if (i == b.size() || b[i] == CtrlZ) return lines;
        std::string line;
        for (; i < b.size(); ++i) {
            const char c = b[i];
            if (c == CtrlZ) break;
            if (c == '\r') {
                i += i + 1 < b.size() && b[i + 1] == '\n' ? 2 : 1;
                break;
            }
            if (c == '\n' && ends == zv::LineEnds::CrOrLf) {
                ++i;
                break;
            }
            if (c != '\0') line += c;
        }
        lines.push_back(line);
    }
}

void expectPastEnd(zv::PosixFiles& files, zv::FileHandle h) {
    try {
        files.readLine(h);
    } catch (const zv::PlatformError& e) {
        if (e.code() == zv::err::InputPastEnd) return;
        fail("reading past the end raised another error than 62");
    }
    fail("reading past the end gave a line");
}

Lines byLines(zv::PosixFiles& files, const std::string& name, zv::LineEnds ends) {
    const zv::FileHandle h = files.openInput(name, ends);
    Lines lines;
    while (!files.atEnd(h)) lines.push_back(files.readLine(h));
    expectPastEnd(files, h);
    files.close(h);
    return lines;
}

// Lines taken in pieces of at most 1 to 70 characters, the limit changing.
Lines byParts(zv::PosixFiles& files, const std::string& name, zv::LineEnds ends, unsigned seed) {
    const zv::FileHandle h = files.openInput(name, ends);
    zv::fuzz::Pieces most(seed, 70);
    Lines lines;
    std::string part;
    while (!files.atEnd(h)) {
        std::string line;
        for (bool ended = false; !ended;) {
            const std::size_t limit = most.next();
            ended = files.readPart(h, part, limit);
            if (part.size() > limit) fail("a part longer than asked");
            if (!ended && part.size() != limit) fail("a part short of the limit while the line goes on");
            line += part;
        }
        lines.push_back(line);
    }
    expectPastEnd(files, h);
    files.close(h);
    return lines;
}

void check(zv::PosixFiles& files, const std::string& name, std::string_view bytes, unsigned seed) {
    zv::fuzz::writeFile(name, bytes);
    for (zv::LineEnds ends : {zv::LineEnds::Cr, zv::LineEnds::CrOrLf}) {
        const Lines expected = model(bytes, ends);
        if (byLines(files, name, ends) != expected) fail("readLine differs from the rule");
        if (byParts(files, name, ends, seed) != expected) fail("readPart differs from the rule");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string name = zv::fuzz::privateFolder() + "LINES.TXT";
    zv::PosixFiles files;
    check(files, name, bytes, 1);
    if (bytes.empty()) return 0;
    std::string repeated;
    while (repeated.size() < ReadBlock + bytes.size()) repeated += bytes;
    check(files, name, repeated, static_cast<unsigned>(size));
    return 0;
}

// Fuzz target: DOS text files of any bytes, read line by line by the files layer.
// Checks readLine and readPart in both line-end modes against a plain model of the
// rule (dos_lines.hpp), and that a part is never longer than asked. The file is
// read once as given and once behind a long line that puts the reader's block's
// end inside it, so that lines, line ends and Ctrl-Z straddle the seam; reading
// past the end is refused with error 62.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos_lines.hpp"
#include "fuzz_support.hpp"
#include "platform/files/posix_files.hpp"

namespace {

using Lines = std::vector<std::string>;

[[noreturn]] void fail(const char* what) { zv::fuzz::fail("line_reader_fuzz", what); }

// The bytes the files layer reads from the disk at a time.
constexpr std::size_t ReadBlock = 1 << 18;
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

// The bytes, after a first line of their own when `first` is not empty.
void check(zv::PosixFiles& files, const std::string& name, const std::string& first, std::string_view bytes,
           unsigned seed) {
    zv::fuzz::writeFile(name, first.empty() ? std::string(bytes) : first + "\r\n" + std::string(bytes));
    for (zv::LineEnds ends : {zv::LineEnds::Cr, zv::LineEnds::CrOrLf}) {
        Lines expected;
        if (!first.empty()) expected.push_back(first);
        for (std::string& line : zv::fuzz::dosLines(bytes, ends)) expected.push_back(std::move(line));
        if (byLines(files, name, ends) != expected) fail("readLine differs from the rule");
        if (byParts(files, name, ends, seed) != expected) fail("readPart differs from the rule");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string name = zv::fuzz::privateFolder() + "LINES.TXT";
    zv::PosixFiles files;
    check(files, name, {}, bytes, 1);
    if (bytes.empty()) return 0;
    // After a long first line, the reader's block ends at a place in the input that
    // its first byte chooses.
    const std::size_t seam = static_cast<unsigned char>(bytes[0]) % bytes.size();
    check(files, name, std::string(ReadBlock - seam - 2, 'x'), bytes, static_cast<unsigned>(size));
    return 0;
}

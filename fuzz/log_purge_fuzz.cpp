// Fuzz target: PURGE over a call log of any bytes. The first 8 bytes are the typed
// date (MM-DD-YY), the rest the log. Checks the date keys and the purge against a
// plain model of the rule: a line's key is its columns 59-60 then 53-57 (fewer
// where it is short), the cutoff's its last two characters then its first five;
// a line survives when its key is not less than the cutoff's as text. The lines are
// the ones a reader sees, up to the first Ctrl-Z. The purged log holds exactly the
// surviving lines, their bytes and order kept, each with CR LF, followed by
// everything from the first Ctrl-Z on, unchanged; the counts say how many were read
// and kept. The scan gives the same bytes when the log comes in blocks of any
// sizes, and the same log with its first line made longer than 64 KB checks a long
// line through the real files layer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos_lines.hpp"
#include "fuzz_support.hpp"
#include "log/date_key.hpp"
#include "log/log_purge.hpp"
#include "log/purge_scan.hpp"

namespace {

[[noreturn]] void fail(const char* what) { zv::fuzz::fail("log_purge_fuzz", what); }

// Columns `from` to `to` (1-based), as far as the text reaches.
std::string columns(std::string_view text, std::size_t from, std::size_t to) {
    std::string s;
    for (std::size_t c = from; c <= to && c <= text.size(); ++c) s += text[c - 1];
    return s;
}

std::string lineKey(std::string_view line) { return columns(line, 59, 60) + columns(line, 53, 57); }

std::string typedKey(std::string_view field) {
    const std::size_t n = field.size();
    return columns(field, n < 2 ? 1 : n - 1, n) + columns(field, 1, 5);
}

// Byte by byte as unsigned codes; a key that is the start of the other is the smaller.
bool notBefore(const std::string& a, const std::string& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[i]);
    return a.size() >= b.size();
}

// The scan fed the log in blocks of 1 to `most` bytes.
std::string scannedInBlocks(std::string_view log, const std::string& cutoff, unsigned seed, std::size_t most,
                            zv::PurgeCount& count) {
    std::string out;
    zv::PurgeScan scan(cutoff, [&](std::string_view run) { out += run; });
    zv::fuzz::Pieces pieces(seed, most);
    for (std::size_t at = 0; at < log.size();) {
        const std::string block(log.substr(at, pieces.next()));  // a buffer of its own, as a read fills
        scan.feed(block);
        at += block.size();
    }
    scan.finish();
    count = scan.count();
    return out;
}

void checkPurge(zv::fuzz::Program& p, std::string_view field, std::string_view log) {
    const std::string name = zv::fuzz::privateFolder() + "CALLS.LOG";
    zv::fuzz::writeFile(name, log);
    const std::string cutoff = zv::cutoffKey(field);
    if (cutoff != typedKey(field)) fail("the cutoff key is not the rule's");

    std::string expected;
    long kept = 0, read = 0;
    for (const std::string& line : zv::fuzz::dosLines(log, zv::LineEnds::CrOrLf)) {
        ++read;
        const std::string key = lineKey(line);
        if (zv::dateKey(line) != key) fail("a line's date key is not the rule's");
        if (zv::keptByPurge(key, cutoff) != notBefore(key, cutoff)) fail("the comparison is not the rule's");
        if (notBefore(key, cutoff)) {
            expected += line + "\r\n";
            ++kept;
        }
    }
    // What a reader does not see, from the first Ctrl-Z on, stays.
    const std::size_t endOfText = log.find('\x1A');
    if (endOfText != std::string_view::npos) expected += log.substr(endOfText);

    const zv::PurgeCount count = zv::purgeLogFile(p.files, p.trap, name, cutoff);
    if (zv::fuzz::readFile(name) != expected) fail("the purged log is not the surviving lines and the rest");
    if (count.read != read || count.kept != kept) fail("the purge miscounted its lines");

    if (log.size() > 4096) return;
    for (std::size_t most : {1u, 2u, 3u, 5u, 17u, 64u}) {
        zv::PurgeCount inBlocks;
        if (scannedInBlocks(log, cutoff, static_cast<unsigned>(log.size() * 31 + most), most, inBlocks) != expected)
            fail("the scan in blocks does not give the surviving lines and the rest");
        if (inBlocks.read != read || inBlocks.kept != kept) fail("the scan in blocks miscounted its lines");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view field = bytes.substr(0, 8);
    const std::string_view log = bytes.substr(field.size());
    zv::fuzz::Program p;
    checkPurge(p, field, log);

    const std::size_t firstEnd = log.find_first_of(std::string_view("\r\n\x1A", 3));
    const std::string_view first = log.substr(0, firstEnd);
    if (first.empty()) return 0;
    std::string longFirst;
    while (longFirst.size() <= (1u << 16)) longFirst += first;
    checkPurge(p, field, longFirst + std::string(log.substr(first.size())));
    return 0;
}

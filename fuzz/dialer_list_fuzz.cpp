// Fuzz target: a dialing directory of any bytes, loaded, saved and loaded again.
// Checks that every line that is not blank is one entry, in order, its name and
// number the blank-trimmed columns 1-30 and 31-52; that saving writes each entry
// nobody changed back byte for byte with CR LF, so the reload gives the same
// entries; and that entries as an edit makes them (name and dial string, no line
// kept) come back with the same name and number beside them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos_lines.hpp"
#include "fuzz_support.hpp"
#include "phonelist/dialer_list.hpp"

namespace {

[[noreturn]] void fail(const char* what) { zv::fuzz::fail("dialer_list_fuzz", what); }

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

std::string trimmedColumns(const std::string& line, std::size_t from, std::size_t width) {
    if (from >= line.size()) return {};
    const std::string s = line.substr(from, width);
    const std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool same(const zv::DialerEntry& a, const zv::DialerEntry& b) {
    return a.name == b.name && a.number == b.number && a.line == b.line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string name = zv::fuzz::privateFolder() + "FUZZ.DIR";
    zv::fuzz::writeFile(name, bytes);
    zv::fuzz::Program p;

    const std::vector<zv::DialerEntry> first = zv::loadDialerList(p.sys.files, p.sys.trap, name);
    std::vector<std::string> lines;
    for (const std::string& line : zv::fuzz::dosLines(bytes, zv::LineEnds::Cr))
        if (!blank(line)) lines.push_back(line);
    if (first.size() != lines.size()) fail("not one entry for each line that is not blank");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const zv::DialerEntry& e = first[i];
        if (e.line != lines[i]) fail("an entry does not keep its line");
        if (e.name != trimmedColumns(lines[i], 0, zv::DialerNameWidth) ||
            e.number != trimmedColumns(lines[i], zv::DialerNameWidth, zv::DialerNumberWidth))
            fail("an entry's name or number is not its columns");
    }

    zv::saveDialerList(p.sys.files, p.sys.trap, name, first);
    std::string expected;
    for (const std::string& line : lines) expected += line + "\r\n";
    if (zv::fuzz::readFile(name) != expected) fail("the saved list does not keep the lines byte for byte");
    const std::vector<zv::DialerEntry> second = zv::loadDialerList(p.sys.files, p.sys.trap, name);
    if (second.size() != first.size()) fail("the reload has another number of entries");
    for (std::size_t i = 0; i < first.size(); ++i)
        if (!same(first[i], second[i])) fail("an entry changed on the way through the file");

    // Each entry followed by an edited copy of it, as the DIALER makes one.
    std::vector<zv::DialerEntry> mixed;
    for (const zv::DialerEntry& e : first) {
        mixed.push_back(e);
        zv::DialerEntry edited{e.name, zv::dialString(e.number), ""};
        if (!edited.name.empty() || !edited.number.empty()) mixed.push_back(edited);
    }
    zv::saveDialerList(p.sys.files, p.sys.trap, name, mixed);
    const std::vector<zv::DialerEntry> third = zv::loadDialerList(p.sys.files, p.sys.trap, name);
    if (third.size() != mixed.size()) fail("edited entries lost or added on the way through the file");
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        if (third[i].name != mixed[i].name || third[i].number != mixed[i].number)
            fail("an edited entry's name or number changed on the way through the file");
        if (!mixed[i].line.empty() && third[i].line != mixed[i].line) fail("an untouched line changed beside edits");
    }
    return 0;
}

// Fuzz target: a block list of any bytes, read through the files layer, and the
// callers it blocks. Checks that the list holds at most one entry for each line, in
// order (a UTF-8 byte-order mark before the first line left out), the file closed
// again and a missing file blocking nobody; that a blank line or a comment gives no
// entry, and neither what follows "#" nor blanks around an entry change it; that
// PRIVATE, OUT OF AREA and UNKNOWN are entries in any case and with any blanks
// between their words; that a line whose first word is a number with digits is a
// number entry keeping that number's digits first, and one whose first word is
// neither a number nor one of the words is no entry; that a number entry's digits
// and its name's are all the digits of its line, in order, the number written with
// dial digits, + ( ) . - and blanks only, the name without blanks around it, with no
// byte the files layer ends a line at or drops, and not beginning with a word the
// number would have taken; that the number as bare digits, or the line's letters in
// the other case, give the same entry (the name's letters changed alike); and that
// each caller (every line, the entries' numbers longer and shorter, no caller ID,
// the words) is blocked by the entry the plain rule names: the first of its word's
// kind, else the number entry sharing the longest end of at least 7 digits with it,
// the first of equals.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos_lines.hpp"
#include "fakes/open_descriptors.hpp"
#include "fuzz_support.hpp"
#include "phonelist/block_list.hpp"
#include "phonelist/number_match.hpp"

namespace {

[[noreturn]] void fail(const char* what) { zv::fuzz::fail("block_list_fuzz", what); }

using Kind = zv::BlockEntry::Kind;

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// So many lines and entries at most are tried as callers, to keep each input quick.
constexpr std::size_t MostCallersOfAKind = 16;

bool blank(char c) { return c == ' ' || c == '\t'; }

bool numberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '(' || c == ')' || c == '.' || c == '-';
}

std::string trimmed(std::string_view s) {
    std::size_t from = 0, to = s.size();
    while (from < to && blank(s[from])) ++from;
    while (to > from && blank(s[to - 1])) --to;
    return std::string(s.substr(from, to - from));
}

std::string digitsOf(std::string_view s) {
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

std::vector<std::string> wordsOf(std::string_view s) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < s.size();) {
        if (blank(s[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < s.size() && !blank(s[end])) ++end;
        words.emplace_back(s.substr(i, end - i));
        i = end;
    }
    return words;
}

bool isNumber(std::string_view word) {
    for (char c : word)
        if (!numberCharacter(c)) return false;
    return !word.empty();
}

std::string swappedCase(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string upperCase(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The word a caller ID gives in place of a number, or an entry names: its words in
// upper case, whatever blanks stand between them.
std::optional<Kind> wordKind(std::string_view s) {
    std::string words;
    for (const std::string& w : wordsOf(s)) words += (words.empty() ? "" : " ") + upperCase(w);
    if (words == "PRIVATE") return Kind::Private;
    if (words == "OUT OF AREA") return Kind::OutOfArea;
    if (words == "UNKNOWN") return Kind::Unknown;
    return std::nullopt;
}

void checkLine(const std::string& line) {
    const std::optional<zv::BlockEntry> got = zv::parseBlockLine(line);
    const std::string body = line.substr(0, line.find('#'));
    const std::string text = trimmed(body);
    if (text.empty()) {
        if (got) fail("a blank line or a comment gave an entry");
        return;
    }
    if (zv::parseBlockLine(body) != got) fail("what follows # changed the entry");
    if (zv::parseBlockLine(" \t" + body + "\t  ") != got) fail("blanks around an entry counted");

    if (const auto kind = wordKind(text)) {
        if (!got || got->kind != *kind || !got->digits.empty() || !got->name.empty())
            fail("a caller ID word is not its entry");
        if (zv::parseBlockLine(swappedCase(line)) != got) fail("a caller ID word in the other case is another entry");
        return;
    }
    const std::string firstWord = wordsOf(text).front();
    if (!isNumber(firstWord)) {
        if (got) fail("a line whose first word is no number gave an entry");
        return;
    }
    if (!digitsOf(firstWord).empty() && !got) fail("a number with digits and maybe a name gave no entry");
    if (!got) return;

    const zv::BlockEntry& e = *got;
    if (e.kind != Kind::Number) fail("a number gave a word's entry");
    if (e.digits.empty()) fail("a number entry without digits");
    if (!e.digits.starts_with(digitsOf(firstWord))) fail("a number entry lost its first word's digits");
    if (e.digits + digitsOf(e.name) != digitsOf(text)) fail("the digits of an entry and its name are not its line's");
    if (trimmed(e.name) != e.name) fail("a name has blanks around it");
    if (!text.ends_with(e.name)) fail("a name is not the end of its line");
    const std::string number = text.substr(0, text.size() - e.name.size());
    for (char c : number)
        if (!numberCharacter(c) && !blank(c)) fail("a number entry's number holds what is no number");
    if (!e.name.empty()) {
        if (!blank(number.back())) fail("a name does not follow its number after a blank");
        if (isNumber(wordsOf(e.name).front())) fail("a name begins with a word that belongs to the number");
    }
    const zv::BlockEntry bare{Kind::Number, e.digits, e.name};
    if (zv::parseBlockLine(e.name.empty() ? e.digits : e.digits + " " + e.name) != bare)
        fail("the number written as bare digits is another entry");
    const zv::BlockEntry swapped{Kind::Number, e.digits, swappedCase(e.name)};
    if (zv::parseBlockLine(swappedCase(line)) != swapped) fail("letters in the other case changed more than the name");
}

// The entry that blocks the caller, by the plain rule.
std::optional<std::size_t> plainBlockingEntry(std::string_view number, const std::vector<zv::BlockEntry>& entries) {
    std::optional<Kind> wanted;
    if (trimmed(number).empty())
        wanted = Kind::Unknown;
    else if (const auto kind = wordKind(number); kind && *kind != Kind::Unknown)
        wanted = kind;
    if (wanted) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].kind == *wanted) return i;
        return std::nullopt;
    }
    const std::string caller = digitsOf(number);
    std::optional<std::size_t> best;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind != Kind::Number) continue;
        const std::string& entry = entries[i].digits;
        const std::string& shorter = entry.size() < caller.size() ? entry : caller;
        const std::string& longer = entry.size() < caller.size() ? caller : entry;
        if (shorter.size() >= zv::LeastMatchingDigits && longer.ends_with(shorter) && shorter.size() > bestLength) {
            best = i;
            bestLength = shorter.size();
        }
    }
    return best;
}

void checkCaller(std::string_view number, const std::vector<zv::BlockEntry>& entries) {
    if (zv::blockingEntry(number, entries) != plainBlockingEntry(number, entries))
        fail("a caller is blocked by another entry than the rule's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string name = zv::fuzz::privateFolder() + "BLOCK.TXT";
    zv::fuzz::Program p;
    if (!zv::readBlockList(p.sys.files, name + ".MISSING").empty()) fail("a missing file blocks someone");
    zv::fuzz::writeFile(name, bytes);

    const long open = zv::test::openDescriptors();
    const std::vector<zv::BlockEntry> entries = zv::readBlockList(p.sys.files, name);
    if (zv::test::openDescriptors() != open) fail("the file was left open");

    std::vector<std::string> lines = zv::fuzz::dosLines(bytes, zv::LineEnds::CrOrLf);
    if (!lines.empty() && lines[0].starts_with(ByteOrderMark)) lines[0].erase(0, ByteOrderMark.size());
    std::vector<zv::BlockEntry> expected;
    for (const std::string& line : lines) {
        checkLine(line);
        if (auto entry = zv::parseBlockLine(line)) expected.push_back(*entry);
    }
    if (entries != expected) fail("the list is not its lines' entries in order");
    checkLine(std::string(bytes));
    for (const zv::BlockEntry& e : entries)
        if (e.name.find_first_of(std::string_view("\0\r\n\x1A", 4)) != std::string::npos)
            fail("a name holds a byte that ends a line or is dropped");

    for (std::size_t i = 0; i < lines.size() && i < MostCallersOfAKind; ++i) checkCaller(lines[i], entries);
    for (const std::string_view word : {"", " ", "\t", "PRIVATE", "private", "Out  Of\tArea", "UNKNOWN"})
        checkCaller(word, entries);
    for (std::size_t i = 0; i < entries.size() && i < MostCallersOfAKind; ++i) {
        const std::string& digits = entries[i].digits;
        checkCaller(digits, entries);
        checkCaller("1" + digits, entries);
        for (const std::size_t keep : {zv::LeastMatchingDigits, zv::LeastMatchingDigits - 1})
            if (digits.size() > keep) checkCaller(digits.substr(digits.size() - keep), entries);
    }
    return 0;
}

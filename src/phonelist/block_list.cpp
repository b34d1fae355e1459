#include "phonelist/block_list.hpp"

#include "base/ascii_case.hpp"
#include "base/blank_text.hpp"
#include "phonelist/number_match.hpp"

namespace zv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Tabs count as blanks around an entry too, so none is left at a name's end.
std::string_view withoutBlanksOrTabsAround(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The words a caller ID gives in place of a number, and the entries naming them.
struct NumberWord {
    std::string_view word;
    BlockEntry::Kind kind;
};
constexpr NumberWord NumberWords[] = {
    {"PRIVATE", BlockEntry::Kind::Private},
    {"OUT OF AREA", BlockEntry::Kind::OutOfArea},
    {"UNKNOWN", BlockEntry::Kind::Unknown},
};

std::string upperCase(std::string_view text) {
    std::string u;
    for (char c : text) u += upperCaseLetter(c);
    return u;
}

// Blanks inside the words of a caller ID word ("OUT  OF AREA") count as one.
std::string wordsOf(std::string_view text) {
    std::string words;
    bool blank = false;
    for (char c : withoutBlanksAround(std::string(text))) {
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !words.empty()) words += ' ';
        blank = false;
        words += c;
    }
    return upperCase(words);
}

std::optional<BlockEntry::Kind> wordKind(std::string_view text) {
    const std::string words = wordsOf(text);
    for (const NumberWord& w : NumberWords)
        if (words == w.word) return w.kind;
    return std::nullopt;
}

bool isNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '(' || c == ')' || c == '.';
}

}  // namespace

std::optional<BlockEntry> parseBlockLine(std::string_view line) {
    const std::string text(withoutBlanksOrTabsAround(line.substr(0, line.find('#'))));
    if (text.empty()) return std::nullopt;
    if (const auto kind = wordKind(text)) return BlockEntry{*kind, {}, {}};
    // The number may be written in groups ("+1 (800) 555-0199"); the name begins at
    // the first word that is not one of them, after a blank: "8005550199 2ND LINE"
    // has a name, "555BAD" is no number.
    std::size_t end = 0;
    while (end < text.size() && (isNumberCharacter(text[end]) || isBlank(text[end]))) ++end;
    if (end < text.size())
        while (end > 0 && !isBlank(text[end - 1])) --end;
    BlockEntry entry{BlockEntry::Kind::Number, dialDigits(text.substr(0, end)), withoutBlanksAround(text.substr(end))};
    if (entry.digits.empty()) return std::nullopt;
    return entry;
}

std::vector<BlockEntry> readBlockList(Files& files, const std::string& fileName) {
    FileHandle in = 0;
    try {
        in = files.openInput(fileName, LineEnds::CrOrLf);
    } catch (const PlatformError& failure) {
        if (failure.code() == err::FileNotFound) return {};
        throw;
    }
    try {
        std::vector<BlockEntry> entries;
        for (bool first = true; !files.atEnd(in); first = false) {
            std::string line = files.readLine(in);
            // An editor that saves in UTF-8 may open the file with a byte-order mark.
            if (first && line.starts_with(ByteOrderMark)) line.erase(0, ByteOrderMark.size());
            if (auto entry = parseBlockLine(line)) entries.push_back(std::move(*entry));
        }
        files.close(in);
        return entries;
    } catch (...) {
        files.abandon(in);
        throw;
    }
}

std::optional<std::size_t> blockingEntry(std::string_view number, const std::vector<BlockEntry>& entries) {
    const std::string words = wordsOf(number);
    BlockEntry::Kind callerKind = BlockEntry::Kind::Number;
    if (words.empty()) {
        callerKind = BlockEntry::Kind::Unknown;
    } else if (const auto kind = wordKind(words); kind && *kind != BlockEntry::Kind::Unknown) {
        callerKind = *kind;
    }
    const std::string digits = dialDigits(number);
    std::optional<std::size_t> best;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const BlockEntry& entry = entries[i];
        if (entry.kind != BlockEntry::Kind::Number) {
            if (entry.kind == callerKind) return i;
            continue;
        }
        if (callerKind != BlockEntry::Kind::Number) continue;
        const std::size_t length = matchingDigits(digits, entry.digits);
        if (length > bestLength) {
            best = i;
            bestLength = length;
        }
    }
    return best;
}

}  // namespace zv

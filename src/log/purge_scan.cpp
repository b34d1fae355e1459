#include "log/purge_scan.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

namespace {
constexpr char CtrlZ = 0x1A;
constexpr std::string_view CrLf = "\r\n";

constexpr bool stopsText(char c) { return c == '\r' || c == '\n' || c == CtrlZ || c == '\0'; }

// The first byte at or after `from` that stops a line's text (`size` for none),
// looked for in one pass. Where the processor can, sixteen bytes at a time are
// tested for a code up to Ctrl-Z's (a tab or another control code found so is
// passed over).
inline std::size_t firstStop(const char* bytes, std::size_t from, std::size_t size) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i highestStop = _mm_set1_epi8(CtrlZ);
    while (i + 16 <= size) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, highestStop), v));
        if (low == 0) {
            i += 16;
            continue;
        }
        i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(low)));
        if (stopsText(bytes[i])) return i;
        ++i;
    }
#endif
    while (i < size && !stopsText(bytes[i])) ++i;
    return i;
}
}  // namespace

PurgeScan::PurgeScan(std::string cutoff, Output output) : cutoff_(std::move(cutoff)), output_(std::move(output)) {}

void PurgeScan::feed(std::string_view block) {
    if (block.empty()) return;
    block_ = block;
    run_ = 0;
    stop_ = 0;
    std::size_t p = 0;
    if (std::exchange(skipLf_, false) && block_[0] == '\n') p = run_ = 1;  // the CR's LF: the line end is written
    stop_ = firstStop(block_.data(), p, block_.size());
    while (p < block_.size()) {
        if (at_ == At::LineStart) p = passPlainLines(p);
        if (p == block_.size()) break;
        switch (at_) {
        case At::LineStart: p = lineStart(p); break;
        case At::InLine: p = inLine(p); break;
        case At::Tail: p = block_.size(); break;  // handed on as it stands
        }
    }
    handOn(block_.size());
    block_ = {};
}

void PurgeScan::finish() {
    if (at_ != At::InLine) return;
    // The last line has no line end: it gets its CR LF like every line kept.
    if (!decided_) {
        decide(dateColumns_);
        if (keep_) output_(dateColumns_);
    }
    if (keep_) output_(CrLf);
    at_ = At::LineStart;
}

// Lines as most logs hold them, one after the other from p: each begins with its
// text, holds no NUL and ends in CR LF within the block. Each is decided where it
// lies; a kept one stays in the run. Returns where the first other line begins.
std::size_t PurgeScan::passPlainLines(std::size_t p) {
    const char* const bytes = block_.data();
    const std::size_t n = block_.size();
    while (p < n && bytes[p] != '\0' && bytes[p] != CtrlZ) {
        const std::size_t end = firstStop(bytes, p, n);
        if (end + 1 >= n || bytes[end] != '\r' || bytes[end + 1] != '\n') break;
        ++count_.read;
        if (cutoff_.keeps(std::string_view(bytes + p, std::min(end - p, DateKeyColumns)))) {
            ++count_.kept;
        } else {
            handOn(p);
            run_ = end + 2;
        }
        p = end + 2;
    }
    return p;
}

// Where a line would begin: NULs there are no text, and a Ctrl-Z ends the text.
std::size_t PurgeScan::lineStart(std::size_t p) {
    if (block_[p] == '\0') {
        handOn(p);
        while (p < block_.size() && block_[p] == '\0') ++p;
        run_ = p;
        return p;
    }
    if (block_[p] == CtrlZ) {
        at_ = At::Tail;  // the bytes before it that are handed on and the tail make one run
        return p;
    }
    ++count_.read;
    at_ = At::InLine;
    decided_ = false;
    dateColumns_.clear();
    return p;
}

std::size_t PurgeScan::inLine(std::size_t p) {
    const std::size_t n = block_.size();
    std::size_t stop = nextStop(p);
    if (!decided_) {
        if (dateColumns_.empty() && (stop - p >= DateKeyColumns || (stop < n && block_[stop] != '\0'))) {
            // The date columns stand whole in the block: the line is decided where it lies.
            decide(block_.substr(p, std::min(stop - p, DateKeyColumns)));
            if (!keep_) handOn(p);
        } else {
            // A NUL or the block's end cuts the date columns: their text is gathered first.
            handOn(p);
            const std::size_t take = std::min(stop - p, DateKeyColumns - dateColumns_.size());
            dateColumns_.append(block_.substr(p, take));
            run_ = p += take;
            if (dateColumns_.size() < DateKeyColumns) {
                if (p == n) return p;                        // the next block goes on with the line
                if (block_[p] == '\0') return run_ = p + 1;  // a NUL is no text
                // Otherwise the line ends here, shorter than its date columns.
            }
            decide(dateColumns_);
            if (keep_) output_(dateColumns_);
        }
    }
    // The rest of the line's text. Kept, it stays in the run but for its NULs.
    for (; stop < n && block_[stop] == '\0'; stop = nextStop(p)) {
        if (keep_) handOn(stop);
        p = stop + 1;
        if (keep_) run_ = p;
    }
    if (stop == n) {  // the line goes on in the next block
        if (!keep_) run_ = n;
        return n;
    }
    return lineEnd(stop);
}

// The byte at `end` ends the line: CR (with an LF right after it), a lone LF, or a Ctrl-Z.
std::size_t PurgeScan::lineEnd(std::size_t end) {
    at_ = At::LineStart;
    if (block_[end] == CtrlZ) {
        // The text ends here: the line gets its CR LF, then the Ctrl-Z and what
        // follows go on unchanged.
        if (keep_) {
            handOn(end);
            output_(CrLf);
        }
        run_ = end;
        at_ = At::Tail;
        return end;
    }
    std::size_t after = end + 1;
    bool crLf = false;
    if (block_[end] == '\r') {
        if (after == block_.size()) {
            skipLf_ = true;  // its LF, if any, begins the next block
        } else if (block_[after] == '\n') {
            crLf = true;
            ++after;
        }
    }
    if (!keep_) {
        run_ = after;
    } else if (!crLf) {
        // A lone CR or LF (or a CR whose LF is in the next block) is written as CR LF.
        handOn(end);
        output_(CrLf);
        run_ = after;
    }
    return after;
}

void PurgeScan::decide(std::string_view dateColumns) {
    decided_ = true;
    keep_ = cutoff_.keeps(dateColumns);
    if (keep_) ++count_.kept;
}

// The next byte at or after p that stops a line's text (the block's size: none).
std::size_t PurgeScan::nextStop(std::size_t p) {
    if (stop_ < p) stop_ = firstStop(block_.data(), p, block_.size());
    return stop_;
}

// Hands on the block's bytes from where the run begins up to `to`.
void PurgeScan::handOn(std::size_t to) {
    if (to > run_) output_(block_.substr(run_, to - run_));
    run_ = to;
}

}  // namespace zv

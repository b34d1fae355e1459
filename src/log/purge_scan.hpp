#pragma once
// PURGE's pass over the call log's bytes.
//
// The log comes in blocks as they were read. Each line's end and date key are
// found where the line lies in its block, and the kept lines are handed on as runs
// of the block: most of a log in date order is one run a block, never a copy per
// line. Only what the block's bytes cannot give as they are is written apart: the
// CR LF of a line that ended otherwise (a lone CR or LF, a Ctrl-Z, the end of the
// file), and the date columns of a line that a block's end or a NUL cut before
// its date was known (at most 60 characters held).
//
// The lines are the ones a reader of the log sees (the files layer's rule in the
// call log's mode): a line ends at CR, CR LF or a lone LF; NUL bytes are no text;
// NULs after the last line make no line; the first Ctrl-Z ends the text. A line
// is kept when its date key is not less than the cutoff key, written unchanged
// with CR LF. Everything from the first Ctrl-Z on (the Ctrl-Z and what stands
// after it) is no line a reader sees; it is handed on unchanged after the kept
// lines, so that a purge never drops text silently.
#include <functional>
#include <string>
#include <string_view>

#include "log/date_key.hpp"

namespace zv {

struct PurgeCount {
    long read = 0;  // lines of the log
    long kept = 0;  // lines written to the new log
};

class PurgeScan {
public:
    // Receives the purged log's bytes in order.
    using Output = std::function<void(std::string_view)>;

    PurgeScan(std::string cutoff, Output output);
    // The next bytes of the log; what is handed on from them is handed on before
    // this returns, so the block may be reused afterwards.
    void feed(std::string_view block);
    // The log has ended.
    void finish();
    const PurgeCount& count() const { return count_; }

private:
    enum class At { LineStart, InLine, Tail };
    std::size_t passPlainLines(std::size_t p);
    std::size_t lineStart(std::size_t p);
    std::size_t inLine(std::size_t p);
    std::size_t lineEnd(std::size_t end);
    void decide(std::string_view dateColumns);
    std::size_t nextStop(std::size_t p);
    void handOn(std::size_t to);

    PurgeCutoff cutoff_;
    Output output_;
    PurgeCount count_;
    At at_ = At::LineStart;
    bool skipLf_ = false;      // a CR ended the last block: an LF first in this one is its line end
    bool decided_ = false;     // the current line's date key is known...
    bool keep_ = false;        // ...and says it stays
    std::string dateColumns_;  // the current line's text while its date is not known yet

    // The block being scanned, where the bytes to hand on as they are begin (they
    // end where the scan is), and the next byte in it that stops a line's text
    // (CR, LF, Ctrl-Z or NUL; the block's size: none), as last found.
    std::string_view block_;
    std::size_t run_ = 0;
    std::size_t stop_ = 0;
};

}  // namespace zv

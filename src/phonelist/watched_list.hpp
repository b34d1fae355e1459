#pragma once
// A list file that other programs may change while we run (the DIALER list, the
// block list), kept up to date with the file at little cost.
//
// How this works: each refresh() first asks the files service for the file's
// stamp, which reads nothing; the file is read again only when the stamp differs
// from the one it had when it was last read. The stamp taken before the reading is
// kept, so that a file written while it was read (half old, half new) is read again
// at the next refresh. A missing file is an empty list and no failure. A file that
// cannot be read is an empty list too: the refresh that first meets the failure
// hands it back, once; every later refresh tries the file again, and the one that
// reads it again says so.
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error_trap.hpp"
#include "platform/files/files.hpp"

namespace zv {

template <class Entry>
class WatchedList {
public:
    using Reader = std::vector<Entry> (*)(Files&, const std::string&);

    // fileName: empty for no list at all.
    WatchedList(Files& files, std::string fileName, Reader read)
        : files_(files), fileName_(std::move(fileName)), read_(read) {}

    struct Refresh {
        // The file could not be read: set by the refresh that met the failure first.
        std::optional<PlatformError> failure;
        // The file was read again after a failure.
        bool recovered = false;
    };
    Refresh refresh() {
        Refresh result;
        if (fileName_.empty()) return result;
        try {
            const std::optional<FileStamp> before = files_.stamp(fileName_);
            if (!failing_ && before == readStamp_) return result;
            entries_ = before ? read_(files_, fileName_) : std::vector<Entry>{};
            readStamp_ = before;
            if (std::exchange(failing_, false)) result.recovered = true;
            return result;
        } catch (const PlatformError& failure) {
            if (!failing_) result.failure = failure;
        } catch (const std::bad_alloc&) {
            if (!failing_) result.failure.emplace(err::OutOfMemory, fileName_ + ": out of memory");
        }
        entries_.clear();
        failing_ = true;
        return result;
    }

    const std::vector<Entry>& entries() const { return entries_; }
    const std::string& fileName() const { return fileName_; }

private:
    Files& files_;
    std::string fileName_;
    Reader read_;
    std::vector<Entry> entries_;
    // The stamp the file had when entries_ were read from it; none: there was no
    // file (as at the start, with no entries). Not used while failing_.
    std::optional<FileStamp> readStamp_;
    bool failing_ = false;  // the last look at the file failed
};

}  // namespace zv

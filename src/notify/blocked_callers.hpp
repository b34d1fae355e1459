#pragma once
// The block list (--block FILE), asked about each caller as it becomes known.
//
// How this works: the file is a WatchedList (see phonelist/watched_list.hpp), read
// again when it changed, like the DIALER list. A file that cannot be read blocks
// nobody: pages go on as without it, and the check that first meets the failure
// hands it back once, to be told (an error event in the watch mode); the check that
// reads it again says so. No block list (no option) blocks nobody and reads nothing.
#include <optional>
#include <string>

#include "base/error_trap.hpp"
#include "notify/event_sink.hpp"
#include "phonelist/block_list.hpp"
#include "phonelist/watched_list.hpp"
#include "platform/files/files.hpp"

namespace zv {

struct BlockVerdict {
    bool blocked = false;
    // The blocking entry's name (a number entry's text after the number), if any.
    std::string name;
    std::optional<PlatformError> failure;
    bool recovered = false;
};

class BlockedCallers {
public:
    // fileName: empty for no block list.
    BlockedCallers(Files& files, std::string fileName) : list_(files, std::move(fileName), readBlockList) {}

    // Whether the caller is blocked. number: the caller ID's number, empty when the
    // call brought no caller ID (see blockingEntry).
    BlockVerdict check(const std::string& number);

private:
    WatchedList<BlockEntry> list_;
};

// Tells the event sink what a check met: an error event for a block list that could
// not be read, a recovered event when it is read again.
void tellBlockVerdict(EventSink& events, const BlockVerdict& verdict);

}  // namespace zv

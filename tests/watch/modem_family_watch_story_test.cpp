// Stories of a new user with each modem family hayes-sim plays, in the watch mode:
// zadovazi --probe prints the initialization string, the user puts it in the
// settings, and --watch tells each ring of a call as it is heard, its caller while
// it rings, and the call, whatever the family's words for rings and callers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/probe_mode.hpp"
#include "app/watch_command.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/modem_families.hpp"
#include "fakes/story.hpp"
#include "fakes/watch_story.hpp"
#include "watch/watch_services.hpp"

namespace zv {
namespace {

using namespace zv::test;
using Lines = std::vector<std::string>;

// The watch mode on COM1 with ring count 2 and call wait 1 once the probe has
// found the string; the modem of the family rings 3.6 s apart and answers a dial
// with CONNECT after a second.
struct FamilyWatch : WatchStoryRig {
    // zadovazi --probe with COMM PORT 1 and no string yet: the last line it prints.
    std::string probe() {
        folder.write("VIVARIZ.CFG", configText({"1", "", "2", "1", "T", "5551234"}));
        std::ostringstream out;
        ProbeServices services{files, modem, clock, out, errors};
        if (runProbe(services, options) != 0) return "probe failed: " + errors.str();
        std::string last;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) last = line;
        return last;
    }
};

TEST(ModemFamilyStory, TheProbesStringCountsTheRingsAndNamesTheCallerInTheWatchMode) {
    for (const ModemFamily& f : ModemFamilies) {
        SCOPED_TRACE(f.personality);
        FamilyWatch s;
        s.modem.playFamily(f.personality);
        const std::string found = s.probe();
        ASSERT_EQ(found, "MODEM INITIALIZATION: " + f.init);
        s.folder.write("VIVARIZ.CFG", configText({"1", f.init, "2", "1", "T", "5551234"}));
        s.events.told = [&](const std::string& event) {
            if (event == "ready COM1:") s.stop.in(10, [&] { s.modem.call(0, 3, "5551234", "JOHN DOE"); });
            if (event.starts_with("pager ")) s.stop.asked = true;
        };
        EXPECT_EQ(runWatch(s.watch, s.state, s.options), 0) << s.errors.str();
        EXPECT_EQ(s.events.lines,
                  (Lines{"ready COM1:", "ring 1", f.caller, "ring 2", "ring 3", "call 3", "pager CONNECT", "stopped"}));
        // The caller is told while it still rings.
        EXPECT_LT(s.events.timeOf("caller"), s.events.timeOf("ring 2"));
        ASSERT_EQ(s.events.calls.size(), 1u);
        EXPECT_EQ(s.events.calls[0].number, "5551234");
        EXPECT_EQ(s.events.calls[0].name, f.name);
        EXPECT_EQ(s.events.calls[0].rings, 3);
    }
}

}  // namespace
}  // namespace zv

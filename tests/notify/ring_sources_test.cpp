// The ring sources on their own: which ports they read, and the watch on the ring
// indicator that wakes a waiting loop, kept only while armed on a channel whose
// device has modem lines.
#include "notify/ring_sources.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_serial.hpp"
#include "fakes/fake_trap.hpp"

namespace zv {
namespace {

using test::FakeSerial;

// The clock is declared first because the serial fake is built on a reference to it, and members
// are initialised in declaration order. Each test or case makes its own rig, so the fake's
// counters start afresh.
struct RingSourcesRig {
    test::FakeClock clock;
    FakeSerial serial{clock};
    test::FakeTrap trap;
};

TEST(RingSources, ArmedOnAChannelWithModemLinesTheRingIndicatorsWatchWakesTheWait) {
    RingSourcesRig rig;
    rig.serial.watchableRingLine = true;
    rig.serial.openChannel("COM1:");
    RingSources sources(rig.serial, rig.trap, 0x3F8);
    EXPECT_EQ(sources.wakeFds(), std::vector<int>{FakeSerial::ChannelFd}) << "not armed yet";

    sources.arm();
    sources.arm();
    EXPECT_EQ(rig.serial.ringWatches, 1) << "arming again keeps the one watch";
    EXPECT_EQ(sources.wakeFds(), (std::vector<int>{FakeSerial::ChannelFd, FakeSerial::RingWatchFd}));

    sources.look();
    sources.look();
    EXPECT_EQ(rig.serial.ringWatchAcknowledgements, 2) << "each look takes the watch's notice";

    sources.disarm();
    EXPECT_EQ(rig.serial.ringWatches, 0) << "the watch ends before the channel is closed";
    EXPECT_EQ(sources.wakeFds(), std::vector<int>{FakeSerial::ChannelFd});
    // Once disarmed, a look has no watch to acknowledge, so the count stays at the 2 reached while
    // armed.
    sources.look();
    EXPECT_EQ(rig.serial.ringWatchAcknowledgements, 2);
}

TEST(RingSources, WithoutModemLinesOrAnOpenChannelThereIsNoWatch) {
    struct Case {
        const char* what;
        bool watchable;
        bool open;
        std::vector<int> wakeFds;
    } cases[] = {
        {"a pty's channel", false, true, {FakeSerial::ChannelFd}},
        {"no channel", true, false, {}},
    };
    for (const Case& c : cases) {
        RingSourcesRig rig;
        rig.serial.watchableRingLine = c.watchable;
        if (c.open) rig.serial.openChannel("COM1:");
        RingSources sources(rig.serial, rig.trap, 0x3F8);
        sources.arm();
        EXPECT_EQ(rig.serial.ringWatches, 0) << c.what;
        EXPECT_EQ(sources.wakeFds(), c.wakeFds) << c.what;
    }
}

TEST(RingSources, TheLinesAndTheChangeCountAreThoseOfThePortAtTheBase) {
    RingSourcesRig rig;
    RingSources sources(rig.serial, rig.trap, 0x2E8);
    sources.begin();
    sources.look();
    // One begin and one look read the status once, at the base address itself, but the change
    // count twice, by port number: 0x2E8 is the standard base of COM4, hence 4.
    EXPECT_EQ(rig.serial.statusReads, std::vector<std::uint16_t>{0x2E8});
    EXPECT_EQ(rig.serial.changeCountReads, (std::vector<int>{4, 4}));
}

// A change counted before the waiting began is none; two counted between two looks
// are one ring.
TEST(RingSources, EachChangeTheDriverCountsIsOneRing) {
    RingSourcesRig rig;
    const double start = rig.clock.elapsed();
    rig.serial.ringPulses = {start - 5, start + 1, start + 3, start + 3};
    RingSources sources(rig.serial, rig.trap, 0x3F8);
    sources.begin();
    std::vector<bool> rings;
    for (double t : {0.5, 1.5, 2.0, 3.5, 4.0}) {
        rig.clock.advance(start + t - rig.clock.elapsed());
        rings.push_back(sources.look().lineRing);
    }
    EXPECT_EQ(rings, (std::vector<bool>{false, true, false, true, false}));
}

// A look says where it heard a ring: each RING the modem reported, however close
// together, and the line's ring indicator coming on, apart.
TEST(RingSources, ALookSaysWhetherTheModemReportedRingsOrTheLineShowedOne) {
    RingSourcesRig rig;
    rig.serial.openChannel("COM1:");
    const double start = rig.clock.elapsed();
    rig.serial.ringOn = {{start + 2, start + 4}};
    RingSources sources(rig.serial, rig.trap, 0x3F8);
    sources.begin();
    rig.serial.reply("RING\r\n2\r", 0.5);
    rig.clock.advance(1);
    const RingSources::Heard reported = sources.look();
    EXPECT_EQ(reported.reportedRings, 2);
    EXPECT_FALSE(reported.lineRing);
    rig.clock.advance(2);
    const RingSources::Heard onTheLine = sources.look();
    EXPECT_EQ(onTheLine.reportedRings, 0);
    EXPECT_TRUE(onTheLine.lineRing);
}

}  // namespace
}  // namespace zv

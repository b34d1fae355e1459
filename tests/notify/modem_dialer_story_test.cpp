// Stories of the pager call on the fake modem (the simulator's Hayes modem on the
// fake clock): an incoming call that rings while the pager is dialled, caller ID
// before a busy answer, and the modem unplugged and back while the call is under way.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "activate/screen_pager_console.hpp"
#include "fakes/fake_trap.hpp"
#include "fakes/story.hpp"
#include "notify/modem_dialer.hpp"

namespace zv {
namespace {

using namespace zv::test;

struct PagerCallStory {
    std::unique_ptr<StoryWorld> world;
    FakeTrap trap;
    std::unique_ptr<Services> sys;

    explicit PagerCallStory(const std::string& dialing, double delay = 5, double cadence = 6)
        : world(std::make_unique<StoryWorld>(dialing, delay, cadence)),
          sys(std::make_unique<Services>(world->with(trap))) {
        world->user.setLimit(1000);
    }
    FakeModem& modem() { return world->modem; }
    // The result's word.
    std::string call(const std::string& init) {
        world->screen.locate(3, 1);
        return std::string(resultText(modemDialer(*sys, "COM1:", init, "ATDT5551234")));
    }
    bool screenShows(const std::string& text) const {
        return screenText(world->screen).find(text) != std::string::npos;
    }
};

// An incoming call rings a second after the dial and the modem says RING; the
// pager's CONNECT follows a second later, so both are in the burst the dialer reads
// when the dial's settling is over.
TEST(PagerCallStory, ARingWithinThreeSecondsOfTheDialAndThenConnect) {
    PagerCallStory s("connect", 2);
    s.modem().onLine = [&](const std::string& line) {
        if (line.starts_with("ATD")) s.modem().call(1, 3);
    };
    EXPECT_EQ(s.call("ATE0V0"), "CONNECT");
    const double dialled = s.modem().firstNote("ATDT5551234");
    ASSERT_GT(dialled, 0);
    ASSERT_FALSE(s.modem().ringTimes().empty());
    EXPECT_LT(s.modem().ringTimes().front(), dialled + 3) << "the ring came while the dial settled";
    EXPECT_LT(s.modem().firstNote("DTR dropped", dialled), dialled + 4) << "the CONNECT ended the call at once";
    EXPECT_TRUE(s.trap.codes.empty());
}

// A call with caller ID rings in while the pager is dialled; the pager's number is
// busy. The RING, the caller ID block and the BUSY come in one burst: the busy
// number is redialled after the wait and answers.
TEST(PagerCallStory, CallerIdThenBusyIsRedialled) {
    PagerCallStory s("busy@2,connect", 5, 2);
    bool rung = false;
    s.modem().onLine = [&](const std::string& line) {
        if (!line.starts_with("ATD") || std::exchange(rung, true)) return;
        s.modem().call(0.2, 2, "5559876", "MOM");
    };
    EXPECT_EQ(s.call("ATE0V0+VCID=1"), "CONNECT");
    const FakeModem& modem = s.modem();
    const double dialled = modem.firstNote("ATDT5551234");
    EXPECT_TRUE(s.screenShows("NMBR = 5559876")) << "the caller ID block is shown with the rest";
    // The busy handling's one carriage return came as soon as the dialer looked.
    EXPECT_LT(modem.firstNote("", dialled + 0.01), dialled + 4);
    EXPECT_EQ(modem.heard, "ATZ0\r\rATE0V0+VCID=1\r\r\r\rATDT5551234\r\r\r\rATDT5551234\r");
    const double redialled = modem.firstNote("ATDT5551234", dialled + 1);
    EXPECT_GE(redialled - dialled, 30) << "after the redial wait";
    EXPECT_LT(redialled - dialled, 36);
}

// The modem is unplugged as it has heard a line, and plugged in again while the
// error screen asks TRY AGAIN?; YES opens its device anew. Whatever it had heard
// before, the modem that came back is reset and initialized before it is dialled.
TEST(PagerCallStory, TheModemGoneAndBackIsPreparedAgainBeforeTheDial) {
    for (const std::string gone : {"ATZ0", "ATE0V0", "ATDT5551234"}) {
        SCOPED_TRACE("unplugged after " + gone);
        PagerCallStory s("connect", 5);
        bool unplugged = false;
        std::size_t heardBefore = 0;  // what the modem had heard when it came back
        s.modem().onLine = [&](const std::string& line) {
            if (!line.starts_with(gone) || unplugged) return;
            s.modem().unplug();
            unplugged = true;
        };
        s.trap.answer(true);
        s.trap.beforeEach = [&] {
            if (s.trap.codes.empty() || s.modem().firstNote("plugged in") >= 0) return;
            s.modem().plugIn();
            heardBefore = s.modem().heard.size();
        };
        EXPECT_EQ(s.call("ATE0V0"), "CONNECT");
        EXPECT_EQ(s.trap.codes, std::vector<int>{err::DeviceIoError});
        ASSERT_GT(s.modem().firstNote("plugged in"), 0);
        EXPECT_EQ(s.modem().heard.substr(heardBefore), "ATZ0\r\rATE0V0\r\r\r\rATDT5551234\r");
        EXPECT_EQ(s.modem().opens, 2) << "the device opened anew once, by the serial layer";
    }
}

}  // namespace
}  // namespace zv

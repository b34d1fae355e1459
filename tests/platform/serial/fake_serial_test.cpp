// The fake serial layer keeps the real layer's contract, so that a program fault
// that would raise an error on the real modem channel raises it under test too.
#include "fakes/fake_serial.hpp"

#include <gtest/gtest.h>

#include "base/error_trap.hpp"
#include "fakes/code_of.hpp"
#include "fakes/fake_clock.hpp"

namespace zv {
namespace {

using test::FakeClock;
using test::FakeSerial;

using test::codeOf;

TEST(FakeSerial, TakingWithNothingReceivedIsInputPastEnd) {
    FakeClock clock;
    FakeSerial serial(clock);
    serial.openChannel("COM1:");
    ASSERT_EQ(serial.received(), 0);
    EXPECT_EQ(codeOf([&] { serial.take(); }), err::InputPastEnd);

    serial.reply("A", 0);
    ASSERT_EQ(serial.received(), 1);
    EXPECT_EQ(serial.take(), 'A');
    EXPECT_EQ(codeOf([&] { serial.take(); }), err::InputPastEnd);
}

// Replies scripted out of their order of time still arrive in it, each when the
// clock reaches it; those at one moment in the order they were scripted. Closing
// the channel drops what was taken in, not what is still on its way.
TEST(FakeSerial, RepliesArriveInTheirOrderOfTime) {
    FakeClock clock(0);
    FakeSerial serial(clock);
    serial.openChannel("COM1:");
    serial.reply("C", 2);
    serial.reply("A", 1);
    serial.reply("B", 1);
    serial.reply("D", 3);
    EXPECT_EQ(serial.nextArrival(), 1);
    EXPECT_EQ(serial.received(), 0);
    clock.advance(2);
    ASSERT_EQ(serial.received(), 3);
    const std::string taken{serial.take(), serial.take(), serial.take()};  // read in order, left to right
    EXPECT_EQ(taken, "ABC");
    EXPECT_EQ(serial.nextArrival(), 3);
    serial.reply("x", 0);
    EXPECT_EQ(serial.received(), 1);
    serial.closeChannel();
    serial.openChannel("COM1:");
    EXPECT_EQ(serial.received(), 0) << "what was taken in is gone with the channel";
    clock.advance(1);
    ASSERT_EQ(serial.received(), 1);
    EXPECT_EQ(serial.take(), 'D');
}

TEST(FakeSerial, AClosedChannelIsBadFileNumber) {
    FakeClock clock;
    FakeSerial serial(clock);
    EXPECT_EQ(codeOf([&] { serial.received(); }), err::BadFileNumber);
    EXPECT_EQ(codeOf([&] { serial.take(); }), err::BadFileNumber);
    serial.openChannel("COM1:");
    serial.reply("A", 0);
    ASSERT_EQ(serial.received(), 1);
    serial.closeChannel();
    EXPECT_EQ(codeOf([&] { serial.take(); }), err::BadFileNumber);
}

TEST(FakeSerial, ReceivedAndTakeFailOnceOnRequest) {
    FakeClock clock;
    FakeSerial serial(clock);
    serial.openChannel("COM1:");
    serial.reply("AB", 0);
    serial.failReceived = err::DeviceIoError;
    EXPECT_EQ(codeOf([&] { serial.received(); }), err::DeviceIoError);
    EXPECT_EQ(serial.received(), 2);

    serial.failTake = err::DeviceIoError;
    EXPECT_EQ(codeOf([&] { serial.take(); }), err::DeviceIoError);
    EXPECT_EQ(serial.take(), 'A');
    EXPECT_EQ(serial.take(), 'B');
}

}  // namespace
}  // namespace zv

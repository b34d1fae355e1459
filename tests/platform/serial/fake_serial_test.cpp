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

// What a modem says unasked, as different modems say it, against the rings counted
// and the caller recorded.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modem/unsolicited.hpp"

namespace zv {
namespace {

using namespace std::string_literals;

// Every row gives one byte string and the ring count and caller that must stand once a fresh
// parser has read it. The first two tests walk this table, one feeding each row whole and the
// other cutting it into pieces and comparing with the whole feed. The later tests feed one parser
// several times, or one built line, to check what it keeps between calls: rings and caller until
// they are taken, and an unfinished line until its end comes or it is dropped.
struct Case {
    const char* what;
    // A std::string carries its own length, so rows written with the s suffix can hold NUL bytes
    // that a plain literal would end at.
    std::string bytes;
    int rings;
    // What is left after the last byte: a row with two calls names just the second, and {} expects
    // all four fields empty.
    CallerId caller;  // number, name, date, time
};

// MDMF: date/time 12231752, number 5551234, name JOHN DOE, length and checksum right.
const std::string Mdmf = "801D0108313232333137353202073535353132333407084A4F484E20444F451B";

// The literal "555\x00" "1234" is split because a hex escape takes in every hex digit after it. In
// the SDMF rows the first eight data characters are date and time and the rest is the number, so
// the packet cut short after 030412305 still gives 0304, 1230 and "5".
const std::vector<Case> cases{
    {"verbose rings", "\r\nRING\r\n\r\nRING\r\n", 2, {}},
    {"numeric rings", "2\r2\r2\r", 3, {}},
    {"lone line feeds and LF CR", "RING\nRING\n\rRING\n\r", 3, {}},
    {"distinctive ring suffixes", "\r\nRING A\r\n\r\nRING 1\r\nRINGB\r\n", 3, {}},
    {"other result codes and echo are no rings", "ATS0=0\r\r\nOK\r\n0\r\r\nCONNECT 2400\r\n10\r22\r\nRINGING\r\nRINGBACK\r\nNO CARRIER\r\n3\r", 0, {}},
    {"a ring not yet ended by CR or LF is not counted", "\r\nRING\r\n\r\nRING", 1, {}},
    {"blank and tab around the code", "  RING \t\r\n 2 \r", 2, {}},
    {"common layout between rings",
     "\r\nRING\r\n\r\nDATE = 1223\r\nTIME = 1752\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n\r\nRING\r\n", 2,
     {"5551234", "JOHN DOE", "1223", "1752"}},
    {"no blanks around =, other order, lower case keys",
     "RING\r\nNMBR=5551234\r\nname=JOHN DOE\r\nTIME=1752\r\nDATE=1223\r\nRING\r\n", 2,
     {"5551234", "JOHN DOE", "1223", "1752"}},
    {"unknown fields and blank lines between",
     "RING\r\n\r\nDATE = 1223\r\n\r\nDDN_NMBR = 8005550000\r\nTIME = 1752\r\nCALL_TYPE = VOICE\r\n\r\nNMBR = 5551234\r\n"
     "MESG = 060101\r\nNAME = JOHN DOE\r\n",
     1, {"5551234", "JOHN DOE", "1223", "1752"}},
    {"private and out of area", "RING\r\nNMBR = P\r\nNAME = O\r\n", 1, {"PRIVATE", "OUT OF AREA", "", ""}},
    {"reasons for no number and name after MESG", "RING\r\nDATE = 1223\r\nMESG = 04014F08015027\r\n", 1,
     {"OUT OF AREA", "PRIVATE", "1223", ""}},
    {"a control byte inside a name", "NAME = JOHN\x1B[2J\x07 DOE\x9B\r\nNMBR = 555\x00" "1234\r\n"s, 0,
     {"5551234", "JOHN[2J DOE", "", ""}},
    {"an over-long name and number are cut",
     "NAME = ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r\nNMBR = 12345678901234567890123456789\r\n", 0,
     {"1234567890123456789012", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "", ""}},
    {"a later field replaces the same earlier one", "NMBR = 111\r\nNMBR = 5551234\r\n", 0, {"5551234", "", "", ""}},
    {"fields after the ring that followed a caller are the next call's",
     "RING\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\nRING\r\nRING\r\nNMBR = 5559999\r\n", 3,
     {"5559999", "", "", ""}},
    {"and so are fields sent before the next call's first ring",
     "NMBR = 5551234\r\nNAME = JOHN DOE\r\nRING\r\nRING\r\nNMBR = 5559999\r\nRING\r\n", 3,
     {"5559999", "", "", ""}},
    {"a ring before any field leaves the fields after it together",
     "RING\r\nNMBR = 5551234\r\nRING\r\n", 2, {"5551234", "", "", ""}},
    {"MDMF packet", "RING\r\n" + Mdmf + "\r\nRING\r\n", 2, {"5551234", "JOHN DOE", "1223", "1752"}},
    {"MDMF packet after MESG", "MESG = " + Mdmf + "\r\n", 0, {"5551234", "JOHN DOE", "1223", "1752"}},
    {"MDMF packet with a bad checksum is still read to its length",
     "801D0108313232333137353202073535353132333407084A4F484E20444F4500\r\n", 0,
     {"5551234", "JOHN DOE", "1223", "1752"}},
    {"MDMF with a wrong length and no checksum, as manuals print it",
     "801E01083130313532303338020A37303835353530303031070C552E532E524F424F54494353\r\n", 0,
     {"7085550001", "U.S.ROBOTICS", "1015", "2038"}},
    {"MDMF cut short keeps the parameters that fit", "801D0108313232333137353202073535353132333407084A4F48\r\n", 0,
     {"5551234", "", "1223", "1752"}},
    {"MDMF with private and out of area", "80100108303130323033303404015008014F30\r\n", 0,
     {"PRIVATE", "OUT OF AREA", "0102", "0304"}},
    {"SDMF packet", "040F303330343132333035353531323334F7\r\n", 0, {"5551234", "", "0304", "1230"}},
    {"SDMF with a bad checksum leaves the checksum out of the number", "040F30333034313233303535353132333400\r\n", 0,
     {"5551234", "", "0304", "1230"}},
    {"SDMF cut short", "040F303330343132333035\r\n", 0, {"5", "", "0304", "1230"}},
    {"SDMF too short for its date", "040F3033303431\r\n", 0, {}},
    {"a control byte inside an MDMF name", "800907074A4F1B48084E0F1B\r\n", 0, {"", "JOHN", "", ""}},
    {"hex that is no packet, odd hex and junk",
     "0000\r\n81020000\r\nABC\r\n\x01\x02\xFF\xFE\r\n=\r\n = \r\nNAME\r\nNMBR\r\n"s, 0, {}},
};

// Counts from the events alone, so the result can be held against the parser's own rings().
int ringsOf(const std::vector<UnsolicitedEvent>& events) {
    int n = 0;
    for (const auto& e : events) n += e.kind == UnsolicitedEvent::Kind::Ring;
    return n;
}

TEST(UnsolicitedParser, CountsRingsAndCollectsTheCallerAsModemsReportThem) {
    for (const Case& c : cases) {
        // A new parser for each row, since a row may end in an unfinished line, such as the bare
        // RING, that would run into the next row's bytes.
        UnsolicitedParser parser;
        const auto events = parser.feed(c.bytes);
        EXPECT_EQ(parser.rings(), c.rings) << c.what;
        EXPECT_EQ(ringsOf(events), c.rings) << c.what;
        EXPECT_EQ(parser.caller(), c.caller)
            << c.what << ": got [" << parser.caller().number << "] [" << parser.caller().name << "] ["
            << parser.caller().date << "] [" << parser.caller().time << "]";
    }
}

// A cut may fall between CR and LF or inside a hex packet. The events of the single feed are the
// reference here; whether they are right is the table test's matter.
TEST(UnsolicitedParser, GivesTheSameEventsHoweverTheBytesAreSplit) {
    // The fixed seed repeats the same random sequence on each run, and one generator for all rows
    // gives each round its own cuts.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        UnsolicitedParser whole;
        const auto want = whole.feed(c.bytes);

        UnsolicitedParser byByte;
        std::vector<UnsolicitedEvent> got;
        // Building the string with a length of one passes a NUL byte on too.
        for (char b : c.bytes)
            for (auto& e : byByte.feed(std::string(1, b))) got.push_back(e);
        EXPECT_EQ(got, want) << c.what << " byte by byte";
        EXPECT_EQ(byByte.caller(), whole.caller()) << c.what;

        for (int round = 0; round < 5; ++round) {
            UnsolicitedParser bursts;
            // The vector still holds the events of the previous pass, which would otherwise be
            // compared as well.
            got.clear();
            // The last burst may reach past the end: with 10 bytes and at = 8, a burst of 9 is
            // clipped by substr to 2 and at becomes 17, which ends the loop. The loop condition
            // keeps at inside the string, as substr needs.
            for (std::size_t at = 0; at < c.bytes.size();) {
                std::size_t n = std::uniform_int_distribution<std::size_t>(1, 9)(random);
                for (auto& e : bursts.feed(std::string_view(c.bytes).substr(at, n))) got.push_back(e);
                at += n;
            }
            EXPECT_EQ(got, want) << c.what << " in bursts";
        }
    }
}

TEST(UnsolicitedParser, ReportsEventsInTheOrderTheLinesCame) {
    UnsolicitedParser parser;
    const auto events = parser.feed("RING A\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n2\r");
    // Stops the test here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, UnsolicitedEvent::Kind::Ring);
    EXPECT_EQ(events[0].ringSuffix, "A");
    EXPECT_EQ(events[1].kind, UnsolicitedEvent::Kind::Caller);
    // The outer parentheses keep the comma within the braces from splitting the macro's arguments.
    EXPECT_EQ(events[1].caller, (CallerFieldValue{CallerField::Number, "5551234"}));
    EXPECT_EQ(events[2].caller, (CallerFieldValue{CallerField::Name, "JOHN DOE"}));
    EXPECT_EQ(events[3].kind, UnsolicitedEvent::Kind::Ring);
    // A numeric ring has no suffix, and the A of the first ring must not carry over to it.
    EXPECT_EQ(events[3].ringSuffix, "");
}

// Rings and caller are taken separately: the caller is still there after takeRings() has set the
// count to zero.
TEST(UnsolicitedParser, TakingRingsAndTheCallerStartsThemAfresh) {
    UnsolicitedParser parser;
    parser.feed("RING\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\nRING\r\n");
    EXPECT_EQ(parser.takeRings(), 2);
    EXPECT_EQ(parser.rings(), 0);
    EXPECT_EQ(parser.takeRings(), 0);
    EXPECT_EQ(parser.takeCaller(), (CallerId{"5551234", "JOHN DOE", "", ""}));
    EXPECT_TRUE(parser.caller().empty());

    parser.feed("RING\r\nNMBR = 5559876\r\n");
    EXPECT_EQ(parser.takeRings(), 1);
    EXPECT_EQ(parser.caller(), (CallerId{"5559876", "", "", ""})) << "no name is left over from the last call";
}

TEST(UnsolicitedParser, ALineWithoutEndNeverGrowsTheBufferAndIsThrownAway) {
    UnsolicitedParser parser;
    std::string noise(UnsolicitedParser::LineLimit * 50, 'R');
    // No CR or LF comes in these bytes, so no line is complete yet.
    parser.feed(noise);
    parser.feed("RING\r\n");  // the end of the over-long line, not a ring of its own
    EXPECT_EQ(parser.rings(), 0);
    parser.feed("RING\r\n");
    EXPECT_EQ(parser.rings(), 1) << "the line after it is read again";
}

TEST(UnsolicitedParser, ALongestPacketStillFits) {
    // 255 data bytes: a name parameter of 253 bytes, cut to the name's length.
    std::string hex = "80FF07FD";
    // The checksum covers the type and length bytes too, so the sum starts with the four header
    // bytes.
    unsigned sum = 0x80 + 0xFF + 0x07 + 0xFD;
    for (int i = 0; i < 253; ++i) {
        hex += "41";
        sum += 0x41;
    }
    char checksum[3];
    // The checksum brings the sum of all bytes to a multiple of 256. Here the sum is 17088, whose
    // low byte is C0, so 40 is appended. The outer mask turns 0x100 into 00 when the low byte is
    // already zero.
    std::snprintf(checksum, sizeof checksum, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    hex += checksum;
    // The packet is 4 + 253 + 1 = 258 bytes, or 516 hex characters, and a line over the limit
    // would be thrown away.
    ASSERT_LE(hex.size(), UnsolicitedParser::LineLimit);
    UnsolicitedParser parser;
    parser.feed(hex + "\r\n");
    EXPECT_EQ(parser.caller().name, std::string(CallerNameLimit, 'A'));
}

// Without the drop the two feeds would join into "NAME = JOHNRING", giving a caller name and no
// ring; the two expectations rule out both.
TEST(UnsolicitedParser, DroppingAPartialLineForgetsIt) {
    UnsolicitedParser parser;
    parser.feed("NAME = JOHN");
    parser.dropPartialLine();
    parser.feed("RING\r\n");
    EXPECT_EQ(parser.rings(), 1);
    EXPECT_TRUE(parser.caller().empty());
}

}  // namespace
}  // namespace zv

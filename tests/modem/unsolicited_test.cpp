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

// One row of the table that two tests below run through, each with a fresh parser: what is fed,
// and the state expected once the last byte is in. A new row is therefore checked both in one
// piece and cut into bursts.
struct Case {
    const char* what;
    // A std::string and not a C string, because some rows hold a zero byte. Such a row needs the s
    // suffix on its literal, or the text would end at that byte; with it, 555, a zero byte and
    // 1234 reach the parser whole.
    std::string bytes;
    // Expected both of the parser's own counter and of the number of Ring events it returns.
    int rings;
    // The caller left standing at the end of the bytes. Where a row holds two calls this is the
    // later one: 5551234 with JOHN DOE, two rings, then 5559999 leaves 5559999 and an empty name.
    // Empty braces mean that all four fields are empty.
    CallerId caller;  // number, name, date, time
    // In tagged lines this takes a number and a name, where a reason such as P or O counts as
    // either; date and time do not matter. A number from RING;CALLER, FM: or +CLIP completes the
    // caller alone, since no name line follows in those forms.
    bool complete;    // nothing more of the caller can come
};

// MDMF: date/time 12231752, number 5551234, name JOHN DOE, length and checksum right.
const std::string Mdmf = "801D0108313232333137353202073535353132333407084A4F484E20444F451B";

// What each family sends, as its manuals and users' logs show it.
const std::vector<Case> cases{
    // Rings in words and numbers.
    {"verbose rings", "\r\nRING\r\n\r\nRING\r\n", 2, {}, false},
    {"numeric rings", "2\r2\r2\r", 3, {}, false},
    {"lone line feeds and LF CR", "RING\nRING\n\rRING\n\r", 3, {}, false},
    {"distinctive ring suffixes", "\r\nRING A\r\n\r\nRING 1\r\nRINGB\r\n", 3, {}, false},
    {"other result codes and echo are no rings",
     "ATS0=0\r\r\nOK\r\n0\r\r\nCONNECT 2400\r\n10\r22\r\nRINGING\r\nRINGBACK\r\nNO CARRIER\r\n3\r",
     0,
     {},
     false},
    {"words that only look like a ring", "RING?\r\nRING-\r\nKING\r\nBRING\r\n+CRINGE: VOICE\r\n", 0, {}, false},
    {"a ring not yet ended by CR or LF is not counted", "\r\nRING\r\n\r\nRING", 1, {}, false},
    {"blank and tab around the code", "  RING \t\r\n 2 \r", 2, {}, false},

    // Rockwell and Conexant (AT+VCID=1, AT#CID=1): tagged lines.
    {"common layout between rings",
     "\r\nRING\r\n\r\nDATE = 1223\r\nTIME = 1752\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n\r\nRING\r\n",
     2,
     {"5551234", "JOHN DOE", "1223", "1752"},
     true},
    {"no blanks around =, other order, lower case keys",
     "RING\r\nNMBR=5551234\r\nname=JOHN DOE\r\nTIME=1752\r\nDATE=1223\r\nRING\r\n",
     2,
     {"5551234", "JOHN DOE", "1223", "1752"},
     true},
    {"tagged lines ended by LF alone",
     "RING\nDATE=0321\nTIME=0904\nNMBR=5551234\nNAME=JOHN DOE\nRING\n",
     2,
     {"5551234", "JOHN DOE", "0321", "0904"},
     true},
    {"tagged lines ended by CR alone",
     "RING\rDATE = 0321\rTIME = 0904\rNMBR = 5551234\rNAME = JOHN DOE\rRING\r",
     2,
     {"5551234", "JOHN DOE", "0321", "0904"},
     true},
    {"a line without a name may still grow",
     "RING\r\nDATE = 0321\r\nTIME = 0904\r\nNMBR = 5551234\r\nRING\r\n",
     2,
     {"5551234", "", "0321", "0904"},
     false},
    {"unknown fields and blank lines between",
     "RING\r\n\r\nDATE = 1223\r\n\r\nDDN_NMBR = 8005550000\r\nTIME = 1752\r\nCALL_TYPE = VOICE\r\n\r\nNMBR = "
     "5551234\r\n"
     "MESG = 060101\r\nNAME = JOHN DOE\r\n",
     1,
     {"5551234", "JOHN DOE", "1223", "1752"},
     true},
    {"DDN_NMBR instead of NMBR (Conexant)",
     "RING\r\n\r\nDATE = 0321\r\nTIME = 0904\r\nDDN_NMBR= 8005551212\r\nNAME = ACME CORP\r\n\r\nRING\r\n",
     2,
     {"8005551212", "ACME CORP", "0321", "0904"},
     true},
    {"NMBR before DDN_NMBR stays the number",
     "NMBR = 5551234\r\nDDN_NMBR= 18005551234\r\n",
     0,
     {"5551234", "", "", ""},
     false},
    {"private and out of area", "RING\r\nNMBR = P\r\nNAME = O\r\n", 1, {"PRIVATE", "OUT OF AREA", "", ""}, true},
    {"reasons for no number and name after MESG",
     "RING\r\nDATE = 1223\r\nMESG = 04014F08015027\r\n",
     1,
     {"OUT OF AREA", "PRIVATE", "1223", ""},
     true},
    {"a dialable number after MESG (as some Canadian exchanges send it)",
     "RING\r\nDATE = 0321\r\nMESG = 030735353531323132\r\n",
     1,
     {"5551212", "", "0321", ""},
     false},
    {"a control byte inside a name",
     "NAME = JOHN\x1B[2J\x07 DOE\x9B\r\nNMBR = 555\x00"
     "1234\r\n"s,
     0,
     {"5551234", "JOHN[2J DOE", "", ""},
     true},
    {"an over-long name and number are cut",
     "NAME = ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r\nNMBR = 12345678901234567890123456789\r\n",
     0,
     {"1234567890123456789012", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "", ""},
     true},
    {"a later field replaces the same earlier one",
     "NMBR = 111\r\nNMBR = 5551234\r\n",
     0,
     {"5551234", "", "", ""},
     false},

    // NBR= and the single-line numbers of other families.
    {"NBR= among the tags",
     "RING\r\nDATE=0321\r\nTIME=0904\r\nNBR=5551234\r\nRING\r\n",
     2,
     {"5551234", "", "0321", "0904"},
     false},
    {"CALLER'S NUMBER:", "RING\r\nCALLER'S NUMBER: 5551234\r\nRING\r\n", 2, {"5551234", "", "", ""}, true},
    {"CallerID: (USR, some firmware)", "RING\r\nCallerID: 5551234\r\nRING\r\n", 2, {"5551234", "", "", ""}, true},

    // ZyXEL analogue modems (ATS40.2=1).
    {"ZyXEL, a line without names",
     "RING\r\nTIME: 03-21 09:04\r\nCALLER NUMBER: 5551234\r\nRING\r\n",
     2,
     {"5551234", "", "0321", "0904"},
     false},
    {"ZyXEL, a line with names",
     "RING\r\nTIME: 03-21 09:04\r\nCALLER NUMBER: 5551234\r\nCALLER NAME: JOHN DOE\r\nRING\r\n",
     2,
     {"5551234", "JOHN DOE", "0321", "0904"},
     true},
    {"ZyXEL, private number and name",
     "RING\r\nTIME: 03-21 09:04\r\nREASON FOR NO CALLER NUMBER: P\r\nREASON FOR NO CALLER NAME: P\r\nRING\r\n",
     2,
     {"PRIVATE", "PRIVATE", "0321", "0904"},
     true},
    {"ZyXEL, out of area, the name's reason alone completes it",
     "RING\nCALLER NUMBER: 5551234\nREASON FOR NO CALLER NAME: O\nRING\n",
     2,
     {"5551234", "OUT OF AREA", "", ""},
     true},
    {"ZyXEL words in other case and blanks",
     "caller  number : 5551234\rCaller Name:JOHN DOE\r",
     0,
     {"5551234", "JOHN DOE", "", ""},
     true},

    // ISDN terminal adapters.
    {"RING;CALLER;CALLED after every ring (ELSA)",
     "\r\nRING;08912345;08765\r\n\r\nRING;08912345;08765\r\n",
     2,
     {"08912345", "", "", ""},
     true},
    {"RING;CALLER", "RING;08912345\r\nRING;08912345\r\nRING;08912345\r\n", 3, {"08912345", "", "", ""}, true},
    {"RING;;CALLED: no caller, and ours is not it", "RING;;08765\r\n", 1, {}, false},
    {"a line of digits alone after the ring",
     "RING\r\n08912345\r\nRING\r\n08912345\r\n",
     2,
     {"08912345", "", "", ""},
     true},
    {"FM:CALLER TO:CALLED (ZyXEL ISDN)",
     "RING\r\nFM:08912345 TO:08765\r\nRING\r\nFM:08912345 TO:08765\r\n",
     2,
     {"08912345", "", "", ""},
     true},
    {"FM:CALLER alone", "RING\nFM:08912345\n", 1, {"08912345", "", "", ""}, true},

    // GSM and 3G modules (AT+CLIP=1, AT+CRC=1).
    {"+CLIP after every RING",
     "\r\nRING\r\n\r\n+CLIP: \"0123456789\",129,,,,0\r\n\r\nRING\r\n\r\n+CLIP: \"0123456789\",129,,,,0\r\n",
     2,
     {"0123456789", "", "", ""},
     true},
    {"+CRING: VOICE and +CLIP with a name",
     "\r\n+CRING: VOICE\r\n\r\n+CLIP: \"+441632960123\",145,,,\"JOHN, DOE\",0\r\n\r\n+CRING: VOICE\r\n",
     2,
     {"+441632960123", "JOHN, DOE", "", ""},
     true},
    {"+CLIP of four items", "RING\r\n+CLIP: \"0123456789\",129,,\r\n", 1, {"0123456789", "", "", ""}, true},
    {"+CLIP of two items", "RING\r\n+CLIP: \"0123456789\",129\r\n", 1, {"0123456789", "", "", ""}, true},
    {"+CLIP withheld", "+CRING: VOICE\r\n+CLIP: \"\",128,,,,1\r\n", 1, {"PRIVATE", "", "", ""}, true},
    {"+CLIP not available", "+CRING: VOICE\r\n+CLIP: \"\",128,,,,2\r\n", 1, {"OUT OF AREA", "", "", ""}, true},
    {"+CRING of every type is a ring", "+CRING: FAX\r\n+CRING: REL ASYNC\r\n+cring: voice\r\n", 3, {}, false},
    {"answers to +CLIP and +CRC queries are no caller", "+CLIP: 1,1\r\nOK\r\n+CRC: 1\r\nOK\r\n", 0, {}, false},

    // Caller ID before the first ring (the UK, parts of Canada).
    {"caller ID before the first ring is that call's",
     "DATE = 0321\r\nTIME = 0904\r\nNMBR = 01632960123\r\nNAME = JOHN DOE\r\nRING\r\nRING\r\n",
     2,
     {"01632960123", "JOHN DOE", "0321", "0904"},
     true},
    {"fields after the ring that followed a caller are the next call's",
     "RING\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\nRING\r\nRING\r\nNMBR = 5559999\r\n",
     3,
     {"5559999", "", "", ""},
     false},
    {"and so are fields sent before the next call's first ring",
     "NMBR = 5551234\r\nNAME = JOHN DOE\r\nRING\r\nRING\r\nNMBR = 5559999\r\nRING\r\n",
     3,
     {"5559999", "", "", ""},
     false},
    {"a ring before any field leaves the fields after it together",
     "RING\r\nNMBR = 5551234\r\nRING\r\n",
     2,
     {"5551234", "", "", ""},
     false},
    {"another number after a ring is another call's, also in the forms repeated after every ring",
     "+CRING: VOICE\r\n+CLIP: \"0123456789\",129\r\n+CRING: VOICE\r\n+CLIP: \"0987654321\",129\r\n",
     2,
     {"0987654321", "", "", ""},
     true},

    // Packets in hex (AT+VCID=2).
    {"MDMF packet", "RING\r\n" + Mdmf + "\r\nRING\r\n", 2, {"5551234", "JOHN DOE", "1223", "1752"}, true},
    {"MDMF packet after MESG", "MESG = " + Mdmf + "\r\n", 0, {"5551234", "JOHN DOE", "1223", "1752"}, true},
    {"MDMF packet with a bad checksum is still read to its length",
     "801D0108313232333137353202073535353132333407084A4F484E20444F4500\r\n",
     0,
     {"5551234", "JOHN DOE", "1223", "1752"},
     true},
    {"MDMF with a wrong length and no checksum, as manuals print it",
     "801E01083130313532303338020A37303835353530303031070C552E532E524F424F54494353\r\n",
     0,
     {"7085550001", "U.S.ROBOTICS", "1015", "2038"},
     true},
    {"MDMF cut short keeps the parameters that fit",
     "801D0108313232333137353202073535353132333407084A4F48\r\n",
     0,
     {"5551234", "", "1223", "1752"},
     false},
    {"MDMF with private and out of area",
     "80100108303130323033303404015008014F30\r\n",
     0,
     {"PRIVATE", "OUT OF AREA", "0102", "0304"},
     true},
    {"MDMF with only a dialable number gives that number",
     "800903073535353132313208\r\n",
     0,
     {"5551212", "", "", ""},
     true},
    {"MDMF with a number and a dialable number gives the number",
     "8015020735353531323334030A38303035353530303030F5\r\n",
     0,
     {"5551234", "", "", ""},
     true},
    {"SDMF packet", "040F303330343132333035353531323334F7\r\n", 0, {"5551234", "", "0304", "1230"}, true},
    {"SDMF with a bad checksum leaves the checksum out of the number",
     "040F30333034313233303535353132333400\r\n",
     0,
     {"5551234", "", "0304", "1230"},
     true},
    {"SDMF whose bad checksum is a printable letter leaves it out of the number",
     "040F30333034313233303535353132333441\r\n",
     0,
     {"5551234", "", "0304", "1230"},
     true},
    {"SDMF whose bad checksum is a digit leaves it out of the number",
     "040F30333034313233303535353132333435\r\n",
     0,
     {"5551234", "", "0304", "1230"},
     true},
    {"SDMF cut short", "040F303330343132333035\r\n", 0, {"5", "", "0304", "1230"}, false},
    {"SDMF too short for its date", "040F3033303431\r\n", 0, {}, false},
    {"a control byte inside an MDMF name", "800907074A4F1B48084E0F1B\r\n", 0, {"", "JOHN", "", ""}, true},

    // Lines that are none of the forms.
    {"hex that is no packet, odd hex and junk",
     "0000\r\n8102000A\r\nABC\r\n\x01\x02\xFF\xFE\r\n=\r\n = \r\nNAME\r\nNMBR\r\n"s,
     0,
     {},
     false},
    {"words of no form, short digits and three-digit result codes",
     "CALLED NUMBER: 08765\r\nDiverting number: 5551234\r\nNUMBER: 5551234\r\nTIME IS 1752\r\nCONNECT 33600\r\n"
     "123\r\n155\r\n0000000\r\nRING;\r\n:\r\n+CLIP\r\n"s,
     1,
     {},
     false},
};

// Counts the Ring events by adding each comparison as 0 or 1. Set beside the parser's own count,
// it shows up a ring that was counted without an event, or the reverse.
int ringsOf(const std::vector<UnsolicitedEvent>& events) {
    int n = 0;
    for (const auto& e : events) n += e.kind == UnsolicitedEvent::Kind::Ring;
    return n;
}

// Each row gets its own parser, so no ring, caller or unfinished line passes from one row to the
// next. The checks are EXPECTs that name the row, so a failing row does not hide the ones after
// it.
TEST(UnsolicitedParser, CountsRingsAndCollectsTheCallerAsModemsReportThem) {
    for (const Case& c : cases) {
        UnsolicitedParser parser;
        // The whole row goes in with one call, so the returned events cover every line that ended.
        // An unfinished last line gives none: the row ending in RING without CR or LF expects one
        // ring, not two.
        const auto events = parser.feed(c.bytes);
        EXPECT_EQ(parser.rings(), c.rings) << c.what;
        EXPECT_EQ(ringsOf(events), c.rings) << c.what;
        // The brackets in the message make an empty field, or a blank left at the end of one,
        // visible.
        EXPECT_EQ(parser.caller(), c.caller)
            << c.what << ": got [" << parser.caller().number << "] [" << parser.caller().name << "] ["
            << parser.caller().date << "] [" << parser.caller().time << "]";
        EXPECT_EQ(parser.callerComplete(), c.complete) << c.what;
    }
}

// The parser is compared with itself here: the events of one undivided feed are the measure, and
// whether they are right is left to the test above. What is held to is that an unfinished line is
// kept between calls, and that a CR and its LF arriving apart add nothing.
TEST(UnsolicitedParser, GivesTheSameEventsHoweverTheBytesAreSplit) {
    // The fixed seed makes the cuts the same on every run with one standard library; the
    // distribution's results may differ in another. One generator serves all rows, so a row added
    // in the middle changes the cuts of the rows after it.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        UnsolicitedParser whole;
        const auto want = whole.feed(c.bytes);

        // The finest cut there is, which puts a boundary at every place in every line, inside
        // keywords, numbers and hex pairs alike.
        UnsolicitedParser byByte;
        std::vector<UnsolicitedEvent> got;
        // Each feed returns just the events of the lines it ended, so they are gathered over all
        // calls before comparing. The one-character string is built from a count and a byte, which
        // passes a zero byte on like any other.
        for (char b : c.bytes)
            for (auto& e : byByte.feed(std::string(1, b))) got.push_back(e);
        EXPECT_EQ(got, want) << c.what << " byte by byte";
        // Equal events could still leave different state behind, so the collected caller is
        // compared too.
        EXPECT_EQ(byByte.caller(), whole.caller()) << c.what;

        // Several cuts per row, each starting with a new parser and an emptied list; what is left
        // from the round before would otherwise be counted again.
        for (int round = 0; round < 5; ++round) {
            UnsolicitedParser bursts;
            got.clear();
            for (std::size_t at = 0; at < c.bytes.size();) {
                // Bursts of 1 to 9 bytes, so that one may hold part of a line, or the end of one
                // and the start of the next.
                std::size_t n = std::uniform_int_distribution<std::size_t>(1, 9)(random);
                // The last burst may ask for more than is left, which substr cuts to what there
                // is: with 20 bytes, at 18 and n 9, it gives 2 bytes. Then at becomes 27 and the
                // loop ends, so substr never gets a start beyond the end, for which it would
                // throw.
                for (auto& e : bursts.feed(std::string_view(c.bytes).substr(at, n))) got.push_back(e);
                at += n;
            }
            EXPECT_EQ(got, want) << c.what << " in bursts";
        }
    }
}

// Four lines of different kinds give four events in one list, so rings and caller fields keep
// their places relative to each other.
TEST(UnsolicitedParser, ReportsEventsInTheOrderTheLinesCame) {
    UnsolicitedParser parser;
    const auto events = parser.feed("RING A\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\n2\r");
    // An ASSERT, because the lines below index the events and must not run on a shorter list.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, UnsolicitedEvent::Kind::Ring);
    // The letter after RING is handed over apart from the kind, so a distinctive ring is still a
    // ring like the others.
    EXPECT_EQ(events[0].ringSuffix, "A");
    EXPECT_EQ(events[1].kind, UnsolicitedEvent::Kind::Caller);
    EXPECT_EQ(events[1].caller, (CallerFieldValue{CallerField::Number, "5551234"}));
    EXPECT_EQ(events[2].caller, (CallerFieldValue{CallerField::Name, "JOHN DOE"}));
    EXPECT_EQ(events[3].kind, UnsolicitedEvent::Kind::Ring);
    // The numeric code 2 gives the same kind of event as RING, with an empty suffix.
    EXPECT_EQ(events[3].ringSuffix, "");
}

// RING;CALLER is the ring first, then its caller (whose first ring it is); a
// distinctive ring's letter is shown in upper case.
TEST(UnsolicitedParser, ARingWithTheCallersNumberIsTheRingAndThenTheCaller) {
    UnsolicitedParser parser;
    // Three lines, four events: the first and last give a ring each, the middle one a ring and a
    // caller.
    const auto events = parser.feed("ring z\r\nRING;08912345;08765\r\n+CRING: VOICE\r\n");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, UnsolicitedEvent::Kind::Ring);
    EXPECT_EQ(events[0].ringSuffix, "Z");
    EXPECT_EQ(events[1].kind, UnsolicitedEvent::Kind::Ring);
    // What follows a semicolon is the caller's number and not a suffix, so the suffix stays empty.
    EXPECT_EQ(events[1].ringSuffix, "");
    EXPECT_EQ(events[2].kind, UnsolicitedEvent::Kind::Caller);
    // The first number is reported; 08765, the number called, appears in no event.
    EXPECT_EQ(events[2].caller, (CallerFieldValue{CallerField::Number, "08912345"}));
    EXPECT_EQ(events[3].kind, UnsolicitedEvent::Kind::Ring);
    // The caller event adds nothing to the count, so four events make three rings.
    EXPECT_EQ(parser.rings(), 3);
}

// Which caller fields begin a new caller: the ones after a ring that followed
// earlier fields, except the same number again in a form sent after every ring.
TEST(UnsolicitedParser, ACallerBeginsAfterARingExceptForTheSameCallsRepeatedLine) {
    // Bytes for a fresh parser and the caller events expected from them, in order. Rings are left
    // out of the list, so a row says only which fields were reported and which of them opened a
    // new caller.
    struct BeginsCase {
        const char* what;
        std::string bytes;
        // The flag is false for the first field of every row, as there is no earlier caller to
        // replace. Within a later block it is true for the first field alone: 5559999 has it and
        // the JANE ROE after it does not.
        std::vector<std::pair<std::string, bool>> callers;  // each caller event: text, begins a caller
    };
    // Repeated in the rows below as a modem repeats it after each ring. A repetition with the same
    // number gives no second event, which is why three of these lines stand against a single
    // entry.
    const std::string clip = "+CLIP: \"0123456789\",129,,,,0\r\n";
    // The rows set two kinds of form against each other. A number repeated by +CLIP, RING;CALLER,
    // FM: or bare digits after a ring is still the same call, while NMBR after a ring begins a new
    // caller even when the number is the same, because that block comes once per call.
    const std::vector<BeginsCase> table{
        {"+CLIP after every ring of one call",
         "RING\r\n" + clip + "RING\r\n" + clip + "RING\r\n" + clip,
         {{"0123456789", false}}},
        {"+CLIP of another number after a ring",
         "RING\r\n" + clip + "RING\r\n+CLIP: \"0987654321\",129,,,,0\r\n",
         {{"0123456789", false}, {"0987654321", true}}},
        {"RING;CALLER;CALLED with every ring",
         "RING;08912345;08765\r\nRING;08912345;08765\r\nRING;08912345;08765\r\n",
         {{"08912345", false}}},
        {"RING;CALLER of another number",
         "RING;08912345\r\nRING;08954321\r\n",
         {{"08912345", false}, {"08954321", true}}},
        {"digits alone after every ring", "RING\r\n08912345\r\nRING\r\n08912345\r\n", {{"08912345", false}}},
        {"FM: after every ring",
         "RING\r\nFM:08912345 TO:08765\r\nRING\r\nFM:08912345 TO:08765\r\n",
         {{"08912345", false}}},
        {"a block after a ring is the next call's",
         "RING\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\nRING\r\nRING\r\nNMBR = 5559999\r\nNAME = JANE ROE\r\n",
         {{"5551234", false}, {"JOHN DOE", false}, {"5559999", true}, {"JANE ROE", false}}},
        {"the same block after a ring is the same caller calling again",
         "NMBR = 5551234\r\nRING\r\nNMBR = 5551234\r\n",
         {{"5551234", false}, {"5551234", true}}},
        {"caller ID before the first ring stays with the rings after it",
         "NMBR = 5551234\r\nNAME = JOHN DOE\r\nRING\r\nRING\r\n",
         {{"5551234", false}, {"JOHN DOE", false}}},
    };
    for (const BeginsCase& c : table) {
        UnsolicitedParser parser;
        std::vector<std::pair<std::string, bool>> got;
        // Both kinds of event are checked: a caller's text and flag are collected for the
        // comparison, and a ring must have the flag unset.
        for (const UnsolicitedEvent& e : parser.feed(c.bytes))
            if (e.kind == UnsolicitedEvent::Kind::Caller)
                got.emplace_back(e.caller.text, e.beginsCaller);
            else
                EXPECT_FALSE(e.beginsCaller) << c.what << ": a ring begins no caller";
        // Comparing the whole list also fixes its length, so a repeated line that was reported
        // twice would fail here even with the right text and flag.
        EXPECT_EQ(got, c.callers) << c.what;
    }
}

// Follows one parser through two calls and checks after each line whether more of the caller may
// still come.
TEST(UnsolicitedParser, ABlockIsCompleteOnceItsNumberAndNameCameAndANewCallerBeginsIncomplete) {
    UnsolicitedParser parser;
    // The steps build on each other, so their order matters. The name comes before the number
    // here, and it is the second of the two, whichever that is, that completes the caller. The
    // rings after it leave it complete; the next NMBR starts a new caller, which has no name yet
    // and so is incomplete again.
    const std::vector<std::pair<std::string, bool>> steps{
        {"RING\r\n", false},
        {"DATE = 0321\r\n", false},
        {"TIME = 0904\r\n", false},
        {"NAME = JOHN DOE\r\n", false},
        {"NMBR = 5551234\r\n", true},
        {"RING\r\n", true},
        {"RING\r\n", true},
        {"NMBR = 5559999\r\n", false},  // the next call's
        {"REASON FOR NO CALLER NAME: P\r\n", true},
    };
    for (const auto& [line, complete] : steps) {
        parser.feed(line);
        EXPECT_EQ(parser.callerComplete(), complete) << "after " << line;
    }
    // Taking the caller must clear the completeness with it, or the next call would look finished
    // before its first field came.
    parser.takeCaller();
    EXPECT_FALSE(parser.callerComplete()) << "the next call's caller starts incomplete";
    parser.feed("+CLIP: \"0123456789\",129\r\n");
    EXPECT_TRUE(parser.callerComplete()) << "+CLIP is all there is";
}

// Rings and caller are taken separately: taking the count leaves the caller in place, and each
// starts empty again after its own take.
TEST(UnsolicitedParser, TakingRingsAndTheCallerStartsThemAfresh) {
    UnsolicitedParser parser;
    parser.feed("RING\r\nNMBR = 5551234\r\nNAME = JOHN DOE\r\nRING\r\n");
    // Two, as the rings before and after the caller's fields both count towards the same total.
    EXPECT_EQ(parser.takeRings(), 2);
    EXPECT_EQ(parser.rings(), 0);
    EXPECT_EQ(parser.takeRings(), 0);
    EXPECT_EQ(parser.takeCaller(), (CallerId{"5551234", "JOHN DOE", "", ""}));
    EXPECT_TRUE(parser.caller().empty());

    // The same parser goes on with a second call. Its count starts from zero, giving 1 and not 3,
    // and since it sends no name, a JOHN DOE kept from the first call would show in the check
    // below.
    parser.feed("RING\r\nNMBR = 5559876\r\n");
    EXPECT_EQ(parser.takeRings(), 1);
    EXPECT_EQ(parser.caller(), (CallerId{"5559876", "", "", ""})) << "no name is left over from the last call";
}

// A line longer than the limit is ignored up to its end, and reading resumes with the line after
// it.
TEST(UnsolicitedParser, ALineWithoutEndNeverGrowsTheBufferAndIsThrownAway) {
    UnsolicitedParser parser;
    // Fifty times the limit and no line end, so the parser is far past the limit before anything
    // could close the line.
    std::string noise(UnsolicitedParser::LineLimit * 50, 'R');
    parser.feed(noise);
    // Were the text past the limit dropped and a new line begun in the middle, these four letters
    // could be taken for a ring.
    parser.feed("RING\r\n");  // the end of the over-long line, not a ring of its own
    EXPECT_EQ(parser.rings(), 0);
    parser.feed("RING\r\n");
    EXPECT_EQ(parser.rings(), 1) << "the line after it is read again";
}

// The longest packet its one-byte length can announce must fit within the line limit and be read,
// although its name is far longer than what is kept of it.
TEST(UnsolicitedParser, ALongestPacketStillFits) {
    // 255 data bytes: a name parameter of 253 bytes, cut to the name's length.
    std::string hex = "80FF07FD";
    // The running sum starts with the four bytes already in the text, 643 in all; each byte
    // appended below must be added here too, or the checksum will not match.
    unsigned sum = 0x80 + 0xFF + 0x07 + 0xFD;
    for (int i = 0; i < 253; ++i) {
        hex += "41";
        sum += 0x41;
    }
    // Two hex digits and the closing zero.
    char checksum[3];
    // The checksum brings the sum of all bytes to a multiple of 256. Here 643 + 253 * 65 = 17088,
    // whose low byte is C0, so it is 40. The outer mask is for a low byte of 0, where 0x100 would
    // otherwise be printed as three digits and cut to two.
    std::snprintf(checksum, sizeof checksum, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    hex += checksum;
    // The text is 8 + 506 + 2 = 516 characters, so a limit below that stops the test here with the
    // cause, before the name check could fail for a less plain reason.
    ASSERT_LE(hex.size(), UnsolicitedParser::LineLimit);
    UnsolicitedParser parser;
    parser.feed(hex + "\r\n");
    // The name is cut to its limit and the packet is not refused for being longer.
    EXPECT_EQ(parser.caller().name, std::string(CallerNameLimit, 'A'));
}

// Without the drop the two pieces would join into one line, NAME = JOHNRING, which gives a name
// and no ring. The two checks at the end rule out both.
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

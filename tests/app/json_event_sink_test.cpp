/*
 * Checks the text a JsonEventSink writes for the events told to it, and the status lines a
 * ServiceStatusSink derives from the same events. Most tests give the sink two in-memory streams,
 * one for the JSON lines and one for the journal text, tell it events and compare what the streams
 * then hold, so wording and line breaks are part of what is fixed here. Where the fields matter
 * but not their order, the output goes through lines() and is compared as parsed JSON; where order
 * matters, the raw text is compared. The status tests place the sink between a manager that
 * records status text and a recording sink that shows which events were passed on.
 */
#include "app/json_event_sink.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/service_status_sink.hpp"
#include "base/cp437.hpp"
#include "fakes/recording_sink.hpp"

namespace zv {
namespace {

using Json = nlohmann::json;

// Every line of the output, parsed; a line that is not valid JSON fails the test.
std::vector<Json> lines(const std::string& out) {
    std::vector<Json> parsed;
    std::istringstream in(out);
    // The newline that ends the last line adds no empty entry, so the size of the result is the
    // number of lines written. An empty line in the middle would be kept and would fail the check
    // below.
    for (std::string line; std::getline(in, line);) {
        // An ASSERT_ macro returns without a value and so cannot stand in a function that returns
        // a vector. A bad line is therefore recorded as a failure and the loop goes on.
        EXPECT_TRUE(Json::accept(line)) << line;
        // With the last argument false the parser does not throw: a bad line becomes a discarded
        // value that keeps its place, so the indexes of the lines after it stay right.
        parsed.push_back(Json::parse(line, nullptr, false));
    }
    return parsed;
}

TEST(JsonEventSink, EachEventIsOneObjectOnALine) {
    std::ostringstream out, journal;
    JsonEventSink sink(out, journal);
    sink.tell(ReadyEvent{"COM1:", "/dev/ttyUSB0"});
    sink.tell(RingEvent{2});
    // The byte 0x81 is ü in code page 437 and must come out as U+00FC. The hex escape ends at the
    // L because that is no hex digit; a letter from A to F there would be swallowed into it.
    sink.tell(CallerEvent{"5551234", "M\x81LLER", ""});
    sink.tell(CallerEvent{"17085551234", "WIRELESS CALLER", "Mom \x81"});
    // A call that crosses midnight: first_ring is joined from the 15th at 23:59:51 and ended from
    // the 16th at 00:00:05, so each must use its own date. The listed name is not set here, yet
    // its key is still expected, with an empty text.
    sink.tell(CallEvent{CallData{.date = "01-16-1990",
                                 .time = "00:00:05",
                                 .firstRingDate = "01-15-1990",
                                 .firstRingTime = "23:59:51",
                                 .rings = 3,
                                 .number = "5551234",
                                 .name = "SMITH JOHN",
                                 .callNumber = 1}});
    sink.tell(CallEvent{CallData{.date = "01-15-1990",
                                 .time = "14:23:05",
                                 .firstRingDate = "01-15-1990",
                                 .firstRingTime = "14:22:50",
                                 .rings = 2,
                                 .number = "17085551234",
                                 .name = "WIRELESS CALLER",
                                 .callNumber = 2,
                                 .listedName = "Mom \x81"}});
    // The not_paged key is expected for this call alone, the one with paged false; the two calls
    // before it must not have the key at all. The name left out here still appears as an empty
    // text.
    sink.tell(CallEvent{CallData{.date = "01-15-1990",
                                 .time = "14:24:05",
                                 .firstRingDate = "01-15-1990",
                                 .firstRingTime = "14:24:00",
                                 .rings = 1,
                                 .number = "8005550199",
                                 .callNumber = 3,
                                 .paged = false,
                                 .notPaged = "blocked",
                                 .hungUp = true}});
    sink.tell(PagerEvent{DialResult::Connect});
    sink.tell(PagerEvent{DialResult::Stopped});
    // The fields after the program are the exit status, the signal and whether the time ran out.
    // {4, 0, false} gives only "status":4, while {-1, 9, true} gives "signal":9 and
    // "timed_out":true and no status, so the -1 never shows in the output.
    sink.tell(OnCallEndedEvent{{"/bin/page", 4, 0, false}});
    sink.tell(OnCallEndedEvent{{"/bin/page", -1, 9, true}});
    sink.tell(OnRingEndedEvent{{"/bin/push", 0, 0, false}});
    sink.tell(OnRingEndedEvent{{"/bin/push", -1, 9, true}});
    // This event and the two after it are the ones expected in the journal as well, at the
    // priorities 3, 4 and 5. The others told in this test must leave no journal text.
    sink.tell(ErrorEvent{68, "DEVICE UNAVAILABLE", "COM1: gone"});
    sink.tell(WarningEvent{"NO LOCK FILE", "/run/lock: Permission denied"});
    sink.tell(RecoveredEvent{});
    sink.tell(StoppedEvent{});
    const std::vector<Json> got = lines(out.str());
    // The JSON library turns a braced list into an object when its entries are all pairs that
    // begin with a string. So {{"event", "recovered"}} is an object with one key and not an array
    // inside an array.
    const std::vector<Json> want = {
        {{"event", "ready"}, {"device", "COM1:"}, {"path", "/dev/ttyUSB0"}},
        {{"event", "ring"}, {"rings", 2}},
        {{"event", "caller"}, {"number", "5551234"}, {"name", "M\u00fcLLER"}, {"listed_name", ""}},
        {{"event", "caller"}, {"number", "17085551234"}, {"name", "WIRELESS CALLER"}, {"listed_name", "Mom \u00fc"}},
        {{"event", "call"},
         {"date", "01-16-1990"},
         {"time", "00:00:05"},
         {"rings", 3},
         {"number", "5551234"},
         {"name", "SMITH JOHN"},
         {"listed_name", ""},
         {"call", 1},
         {"first_ring", "01-15-1990 23:59:51"},
         {"ended", "01-16-1990 00:00:05"},
         {"paged", true},
         {"hung_up", false}},
        {{"event", "call"},
         {"date", "01-15-1990"},
         {"time", "14:23:05"},
         {"rings", 2},
         {"number", "17085551234"},
         {"name", "WIRELESS CALLER"},
         {"listed_name", "Mom \u00fc"},
         {"call", 2},
         {"first_ring", "01-15-1990 14:22:50"},
         {"ended", "01-15-1990 14:23:05"},
         {"paged", true},
         {"hung_up", false}},
        {{"event", "call"},
         {"date", "01-15-1990"},
         {"time", "14:24:05"},
         {"rings", 1},
         {"number", "8005550199"},
         {"name", ""},
         {"listed_name", ""},
         {"call", 3},
         {"first_ring", "01-15-1990 14:24:00"},
         {"ended", "01-15-1990 14:24:05"},
         {"paged", false},
         {"not_paged", "blocked"},
         {"hung_up", true}},
        {{"event", "pager"}, {"result", "CONNECT"}},
        {{"event", "pager"}, {"result", "STOPPED"}},
        {{"event", "on-call"}, {"program", "/bin/page"}, {"status", 4}},
        {{"event", "on-call"}, {"program", "/bin/page"}, {"signal", 9}, {"timed_out", true}},
        {{"event", "on-ring"}, {"program", "/bin/push"}, {"status", 0}},
        {{"event", "on-ring"}, {"program", "/bin/push"}, {"signal", 9}, {"timed_out", true}},
        {{"event", "error"}, {"code", 68}, {"message", "DEVICE UNAVAILABLE"}, {"detail", "COM1: gone"}},
        {{"event", "warning"}, {"message", "NO LOCK FILE"}, {"detail", "/run/lock: Permission denied"}},
        {{"event", "recovered"}},
        {{"event", "stopped"}},
    };
    // Objects of this JSON type keep their keys sorted, so the comparison cannot see the order in
    // which the fields were written. A missing or additional key does fail it.
    EXPECT_EQ(got, want);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(out.str().rfind("{\"event\":\"ready\"", 0), 0u) << "the event name comes first";
    // What journald files by level, one line each: error, warning, notice.
    EXPECT_EQ(journal.str(),
              "<3>DEVICE UNAVAILABLE (error 68): COM1: gone\n"
              "<4>NO LOCK FILE: /run/lock: Permission denied\n"
              "<5>recovered: working again\n");
}

// A detail from outside (a file name from the settings, a modem's reply) reaches
// the journal as its glyphs on one line: no line break or escape sequence of its own.
TEST(JsonEventSink, AJournalLineIsOneLineOfGlyphs) {
    std::ostringstream out, journal;
    JsonEventSink sink(out, journal);
    // If the line break were passed through, the text after it would start a journal line of its
    // own with the priority <0>. The escape sequence would clear the screen of a terminal showing
    // the journal, and the last byte is a code page 437 letter.
    sink.tell(ErrorEvent{75, "PATH/FILE ACCESS ERROR", "C:\\LOG\n<0>\x1b[2J\x9A"});
    const std::string line = journal.str();
    // The expected text is made with the same converter, so this shows only that the detail goes
    // through it. The two checks below hold whatever the converter does: the one newline is the
    // line's own end, and no escape byte is left.
    EXPECT_EQ(line, "<3>PATH/FILE ACCESS ERROR (error 75): " + cp437ToUtf8("C:\\LOG\n<0>\x1b[2J\x9A") + "\n");
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
}

// A code whose screen shows the default form is reported in the table's words,
// never as a bare number; a code with a message of its own keeps it.
TEST(JsonEventSink, AnErrorCarriesTheTablesWordsAndTheCause) {
    // The message is what the event carries, the words are what both outputs must show. Code 53
    // with "ERROR # 53" becomes FILE NOT FOUND, code 68 keeps the message it came with, and 99 is
    // expected to stay in its default form.
    struct Case {
        int code;
        std::string message, words;
    } cases[] = {
        {53, "ERROR # 53", "FILE NOT FOUND"},
        {69, "ERROR # 69", "COMMUNICATION BUFFER OVERFLOW"},
        {62, "ERROR # 62", "INPUT PAST END OF FILE"},
        {68, "DEVICE UNAVAILABLE", "DEVICE UNAVAILABLE"},
        {0, "ON-CALL PROGRAM NOT STARTED", "ON-CALL PROGRAM NOT STARTED"},
        {99, "ERROR # 99", "ERROR # 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::ostringstream out, journal;
        JsonEventSink sink(out, journal);
        sink.tell(ErrorEvent{c.code, c.message, "CALLS.LOG: No such file or directory"});
        const std::vector<Json> got = lines(out.str());
        // This stops the test when the count is wrong, because got[0] is read next and indexing an
        // empty vector is undefined.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]["message"], c.words);
        EXPECT_EQ(journal.str(),
                  "<3>" + c.words + " (error " + std::to_string(c.code) + "): CALLS.LOG: No such file or directory\n");
    }
}

// On a terminal or in a file the lines carry no priorities.
TEST(JsonEventSink, PrioritiesOnlyForTheJournal) {
    std::ostringstream out, journal;
    // The third argument turns the priorities off. The tests that leave it out expect them, so
    // they are on by default; the words after the prefix are the same either way.
    JsonEventSink sink(out, journal, false);
    sink.tell(ErrorEvent{68, "DEVICE UNAVAILABLE", "COM1: gone"});
    sink.tell(WarningEvent{"NO LOCK FILE", "/run/lock: Permission denied"});
    sink.tell(RecoveredEvent{});
    EXPECT_EQ(journal.str(),
              "DEVICE UNAVAILABLE (error 68): COM1: gone\n"
              "NO LOCK FILE: /run/lock: Permission denied\n"
              "recovered: working again\n");
}

// A script may read a line as text: each event's fields come in the same order, the
// event's name first, and the texts as UTF-8 without escapes of their own.
TEST(JsonEventSink, EachLineHasItsFieldsInTheirOrder) {
    const struct Case {
        Event event;
        const char* line;
    } cases[] = {
        {ReadyEvent{"COM1:", "/dev/ttyUSB0"}, R"({"event":"ready","device":"COM1:","path":"/dev/ttyUSB0"})"},
        {CallerEvent{"5551234", "M\x81LLER", "MOM"},
         "{\"event\":\"caller\",\"number\":\"5551234\",\"name\":\"M\u00fcLLER\",\"listed_name\":\"MOM\"}"},
        {CallEvent{CallData{.date = "01-16-1990",
                            .time = "00:00:05",
                            .firstRingDate = "01-15-1990",
                            .firstRingTime = "23:59:51",
                            .rings = 3,
                            .number = "5551234",
                            .callNumber = 1,
                            .paged = false,
                            .notPaged = "blocked",
                            .hungUp = true}},
         R"({"event":"call","date":"01-16-1990","time":"00:00:05","rings":3,"number":"5551234","name":"",)"
         R"("listed_name":"","call":1,"first_ring":"01-15-1990 23:59:51","ended":"01-16-1990 00:00:05",)"
         R"("paged":false,"not_paged":"blocked","hung_up":true})"},
        {OnRingEndedEvent{{"/bin/push", -1, 9, true}},
         R"({"event":"on-ring","program":"/bin/push","signal":9,"timed_out":true})"},
        {ErrorEvent{53, "ERROR # 53", "PHONES.DAT"},
         R"({"event":"error","code":53,"message":"FILE NOT FOUND","detail":"PHONES.DAT"})"},
        {WarningEvent{"NO LOCK FILE", "COM1"}, R"({"event":"warning","message":"NO LOCK FILE","detail":"COM1"})"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, journal;
        JsonEventSink sink(out, journal);
        sink.tell(c.event);
        // The raw text is compared, so a changed field order, an added blank or a second newline
        // fails here even though the JSON would parse to the same object.
        EXPECT_EQ(out.str(), std::string(c.line) + "\n");
    }
}

// A stream's buffer that shows only what a flush pushed out, as the reader of a pipe
// or the journal sees it.
struct FollowedBuffer final : std::stringbuf {
    // Flushing a stream ends up here, and plain writing to a string buffer does not. The whole
    // text so far is copied, not only the new part; returning 0 reports success, where -1 would
    // set the stream's badbit.
    int sync() override {
        seen = str();
        return 0;
    }
    std::string seen;
};

// Whoever follows the events sees each line as it is told, not when a buffer fills.
TEST(JsonEventSink, EachLineReachesItsFollowerAtOnce) {
    // A stream made from a buffer's address does not own the buffer, so the buffers are declared
    // first and outlive the streams and the sink that write to them.
    FollowedBuffer outBuffer, journalBuffer;
    std::ostream out(&outBuffer), journal(&journalBuffer);
    JsonEventSink sink(out, journal);
    sink.tell(RingEvent{1});
    // The test itself never flushes, so text can be seen here only if the sink flushed while the
    // event was being told.
    EXPECT_EQ(outBuffer.seen, "{\"event\":\"ring\",\"rings\":1}\n");
    sink.tell(WarningEvent{"NO LOCK FILE", "COM1"});
    EXPECT_EQ(journalBuffer.seen, "<4>NO LOCK FILE: COM1\n");
}

// Events that cannot be written are told once, with the reason, and the sink goes
// on: the errors still reach the journal.
TEST(JsonEventSink, AnOutputThatCannotBeWrittenIsToldOnce) {
    std::ostringstream out, journal;
    // A stream with badbit set refuses all output, so every event told below is lost on this side
    // from the first one on.
    out.setstate(std::ios::badbit);
    // The last argument supplies the reason, which is expected in parentheses in the message.
    JsonEventSink sink(out, journal, true, [] { return std::string("Broken pipe"); });
    sink.tell(RingEvent{1});
    sink.tell(RingEvent{2});
    sink.tell(CallEvent{CallData{.date = "01-15-1990", .time = "14:23:05", .rings = 2, .callNumber = 1}});
    // The error's JSON line is lost like the three events before it, but its journal line must
    // still come. Four failed writes thus give two journal lines: one about the output and one for
    // the error itself.
    sink.tell(ErrorEvent{61, "THE DISK IS FULL", "CALLS.LOG: No space left on device"});
    EXPECT_EQ(journal.str(),
              "<3>standard output: the events cannot be written there (Broken pipe); calls are still logged, "
              "handed to the on-call program and paged\n"
              "<3>THE DISK IS FULL (error 61): CALLS.LOG: No space left on device\n");
}

// A caller name is bytes from the phone line, a listed name bytes from a file: quotes, backslashes, control bytes,
// CP437 letters and bytes that are no UTF-8 at all still give one valid line.
TEST(JsonEventSink, HostileCallerNamesStayValidJsonAndUtf8) {
    // The name with a NUL is built with its length, 3 + 1 + 4 = 8, because a plain literal would
    // end at the NUL. The last name tries to close the object and add a "stopped" event on a line
    // of its own; it must stay text inside one field.
    const std::string names[] = {
        "\"quoted\" \\back\\slash",     std::string("nul\0byte", 8), "line\nfeed\r\x1b[2J\x07",
        "M\x81LLER \x9A\xE1",            // ü Ü ß in code page 437
        "\xFF\xFE\xC0\x80\xED\xA0\x80",  // invalid as UTF-8
        "}\n{\"event\":\"stopped\"}",
    };
    for (const std::string& name : names) {
        std::ostringstream out, journal;
        JsonEventSink sink(out, journal);
        sink.tell(CallEvent{CallData{.date = "01-15-1990",
                                     .time = "14:22:05",
                                     .rings = 1,
                                     .number = name,
                                     .name = name,
                                     .callNumber = 1,
                                     .listedName = name}});
        // An on-call program's path is outside bytes too, drawn like the others.
        sink.tell(OnCallEndedEvent{{name, 0, 0, false}});
        sink.tell(CallerEvent{name, name, name});
        // Parsing undoes the JSON escapes, so the fields below are compared with the converted
        // text itself. The order is that of the telling: the call is 0, the on-call program 1 and
        // the caller 2.
        const std::vector<Json> got = lines(out.str());
        ASSERT_EQ(got.size(), 3u) << "one line each, whatever the name holds";
        EXPECT_EQ(got[2]["name"], cp437ToUtf8(name));
        EXPECT_EQ(got[2]["number"], cp437ToUtf8(name));
        EXPECT_EQ(got[2]["listed_name"], cp437ToUtf8(name));
        EXPECT_EQ(got[0]["name"], cp437ToUtf8(name));
        EXPECT_EQ(got[0]["listed_name"], cp437ToUtf8(name));
        EXPECT_EQ(got[0]["number"], cp437ToUtf8(name));
        EXPECT_EQ(got[0]["event"], "call");
        EXPECT_EQ(got[1]["program"], cp437ToUtf8(name));
        EXPECT_EQ(journal.str(), "") << "a call is no error";
    }
}

// A ServiceManager that keeps the status texts in the order they were set. The other three calls
// are dropped, so a test using it cannot tell whether they were made.
struct StatusLines final : ServiceManager {
    void ready() override {}
    void alive() override {}
    void stopping() override {}
    void status(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// The service manager's status line follows the watch mode: waiting on which port,
// the failure being retried, waiting again, stopped; every event still goes on.
TEST(ServiceStatusSink, TheStatusLineFollowsTheEventsAndEveryEventGoesOn) {
    StatusLines manager;
    test::RecordingSink next;
    ServiceStatusSink sink(next, manager);
    sink.tell(ReadyEvent{"COM1:", "/dev/ttyUSB0"});
    sink.tell(RingEvent{1});
    sink.tell(CallerEvent{"5551234", "", "MOM"});
    sink.tell(CallEvent{CallData{.date = "01-15-1990", .time = "14:22:05", .rings = 1, .callNumber = 1}});
    // The error replaces the waiting line. The pager, program and warning events that follow must
    // leave it standing, since the failure lasts until the recovery.
    sink.tell(ErrorEvent{68, "DEVICE UNAVAILABLE", "/dev/ttyUSB0: No such device"});
    sink.tell(PagerEvent{DialResult::Connect});
    sink.tell(OnCallEndedEvent{{"/bin/page", 0, 0, false}});
    sink.tell(OnRingEndedEvent{{"/bin/push", 0, 0, false}});
    sink.tell(WarningEvent{"NO LOCK FILE", "x"});
    // A RecoveredEvent carries no port, so the sink has to remember the device and path from the
    // ReadyEvent to show the same waiting line again.
    sink.tell(RecoveredEvent{});
    sink.tell(StoppedEvent{});
    // Eleven events give four status lines: ready, error, recovered and stopped. The next sink,
    // checked below, must have received all eleven in order.
    EXPECT_EQ(manager.lines, (std::vector<std::string>{"Waiting for calls on COM1: (/dev/ttyUSB0)",
                                                       "DEVICE UNAVAILABLE (error 68): /dev/ttyUSB0: No such device",
                                                       "Waiting for calls on COM1: (/dev/ttyUSB0)", "Stopped"}));
    EXPECT_EQ(next.lines, (std::vector<std::string>{"ready COM1:", "ring 1", "caller 5551234  = MOM", "call 1",
                                                    "error 68", "pager CONNECT", "on-call 0", "on-ring 0",
                                                    "warning NO LOCK FILE", "recovered", "stopped"}));
    // The recorded "ready" line holds only the device, so the path is checked separately.
    EXPECT_EQ(next.readyPath, "/dev/ttyUSB0");
}

// A serial failure names its COM port beside the device, in the event and the
// status line alike.
TEST(ServiceStatusSink, ASerialFailureNamesItsComPort) {
    // Maps a port number to its device path for ports 1 and 2; an empty text means that the port
    // has no known path.
    const PortPathOf paths = [](int port) {
        return port == 2 ? std::string("/dev/ttyUSB0") : port == 1 ? std::string("/dev/ttyS0") : "";
    };
    // A detail is rewritten only if it starts with a known device path or COM and a number, and
    // the text from the colon on is kept. "COM2: no such port" gains the path of port 2, while
    // COM3 has none and gets no parentheses. "/dev/ttyUSB0x" only begins like a known path and
    // stays as it is.
    struct Case {
        std::string detail, named;
    } cases[] = {
        {"/dev/ttyUSB0: Input/output error", "COM port 2 (/dev/ttyUSB0): Input/output error"},
        {"COM2: no such port", "COM port 2 (/dev/ttyUSB0): no such port"},
        {"COM3: no such port", "COM port 3: no such port"},
        {"/dev/ttyS0: Permission denied", "COM port 1 (/dev/ttyS0): Permission denied"},
        {"COM4: gone", "COM port 4: gone"},
        {"/dev/ttyUSB0x: gone", "/dev/ttyUSB0x: gone"},
        {"call not logged: CALLS.LOG: No space left on device", "call not logged: CALLS.LOG: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        EXPECT_EQ(withComPort(c.detail, paths), c.named);
    }
    // Without a lookup the detail is returned unchanged, even though COM2 could be named without a
    // path, as COM3 is above.
    EXPECT_EQ(withComPort("COM2: no such port", {}), "COM2: no such port");

    StatusLines manager;
    test::RecordingSink next;
    ServiceStatusSink sink(next, manager, paths);
    // No ReadyEvent has been told here, so an error must reach the status line even before the
    // sink knows of a port to wait on.
    sink.tell(ErrorEvent{57, "PRINTER I/O ERROR", "/dev/ttyUSB0: Input/output error"});
    // The default form "ERROR # 53" is replaced by the table's words in the status line too. The
    // detail begins with no port, so the lookup must leave it alone.
    sink.tell(ErrorEvent{53, "ERROR # 53", "dialer list not read: PHONES.DAT: No such file or directory"});
    EXPECT_EQ(manager.lines,
              (std::vector<std::string>{"PRINTER I/O ERROR (error 57): COM port 2 (/dev/ttyUSB0): Input/output error",
                                        "FILE NOT FOUND (error 53): dialer list not read: PHONES.DAT: No such file or "
                                        "directory"}));
}

}  // namespace
}  // namespace zv

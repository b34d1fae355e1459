#include "app/json_event_sink.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/cp437.hpp"

namespace zv {
namespace {

using Json = nlohmann::json;

// Every line of the output, parsed; a line that is not valid JSON fails the test.
std::vector<Json> lines(const std::string& out) {
    std::vector<Json> parsed;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(Json::accept(line)) << line;
        parsed.push_back(Json::parse(line, nullptr, false));
    }
    return parsed;
}

TEST(JsonEventSink, EachEventIsOneObjectOnALine) {
    std::ostringstream out;
    JsonEventSink sink(out);
    sink.ready("COM1:");
    sink.ring(2);
    sink.caller("5551234", "M\x81LLER");
    sink.call(CallData{.date = "01-16-1990", .time = "00:00:05", .firstRingDate = "01-15-1990",
                       .firstRingTime = "23:59:51", .rings = 3, .number = "5551234", .name = "SMITH JOHN",
                       .callNumber = 1});
    sink.pager("CONNECT");
    sink.pager("STOPPED");
    sink.onCallEnded("/bin/page", 4, 0, false);
    sink.onCallEnded("/bin/page", -1, 9, true);
    sink.error(68, "DEVICE UNAVAILABLE", "COM1: gone");
    sink.recovered();
    sink.stopped();
    const std::vector<Json> got = lines(out.str());
    const std::vector<Json> want = {
        {{"event", "ready"}, {"device", "COM1:"}},
        {{"event", "ring"}, {"rings", 2}},
        {{"event", "caller"}, {"number", "5551234"}, {"name", "M\u00fcLLER"}},
        {{"event", "call"}, {"date", "01-16-1990"}, {"time", "00:00:05"}, {"rings", 3}, {"number", "5551234"},
         {"name", "SMITH JOHN"}, {"call", 1}, {"first_ring", "01-15-1990 23:59:51"}, {"ended", "01-16-1990 00:00:05"}},
        {{"event", "pager"}, {"result", "CONNECT"}},
        {{"event", "pager"}, {"result", "STOPPED"}},
        {{"event", "on-call"}, {"program", "/bin/page"}, {"status", 4}},
        {{"event", "on-call"}, {"program", "/bin/page"}, {"signal", 9}, {"timed_out", true}},
        {{"event", "error"}, {"code", 68}, {"message", "DEVICE UNAVAILABLE"}, {"detail", "COM1: gone"}},
        {{"event", "recovered"}},
        {{"event", "stopped"}},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(out.str().rfind("{\"event\":\"ready\"", 0), 0u) << "the event name comes first";
}

// A caller name is bytes from the phone line: quotes, backslashes, control bytes,
// CP437 letters and bytes that are no UTF-8 at all still give one valid line.
TEST(JsonEventSink, HostileCallerNamesStayValidJsonAndUtf8) {
    const std::string names[] = {
        "\"quoted\" \\back\\slash",
        std::string("nul\0byte", 8),
        "line\nfeed\r\x1b[2J\x07",
        "M\x81LLER \x9A\xE1",  // ü Ü ß in code page 437
        "\xFF\xFE\xC0\x80\xED\xA0\x80",  // invalid as UTF-8
        "}\n{\"event\":\"stopped\"}",
    };
    for (const std::string& name : names) {
        std::ostringstream out;
        JsonEventSink sink(out);
        sink.call(CallData{.date = "01-15-1990", .time = "14:22:05", .rings = 1, .number = name, .name = name,
                           .callNumber = 1});
        const std::vector<Json> got = lines(out.str());
        ASSERT_EQ(got.size(), 1u) << "one line, whatever the name holds";
        EXPECT_EQ(got[0]["name"], cp437ToUtf8(name));
        EXPECT_EQ(got[0]["number"], cp437ToUtf8(name));
        EXPECT_EQ(got[0]["event"], "call");
    }
}

}  // namespace
}  // namespace zv

// Making the modem ready for calls: each command ends on its result code, or after
// the pager call's pause when the modem says nothing.
#include "modem/modem_preparation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace zv {
namespace {

constexpr double Noon = 12 * 3600.0;

// A modem that answers each line it receives with the scripted bytes after a delay
// (the last answer repeats; "" is silence).
struct Answer {
    double after;
    std::string bytes;
};

struct Sent {
    double at;  // seconds from the start
    std::string line;
};

// Runs the preparation from noon as its owner does, waiting until the modem's next
// bytes or the moment secondsToNext() names, on a clock of hundredths. Gives what was
// sent, and when it was done.
std::pair<std::vector<Sent>, double> prepare(const std::string& init, const std::vector<Answer>& answers,
                                             double start = Noon) {
    ModemPreparation prep(init);
    std::vector<Sent> sent;
    std::vector<std::pair<double, std::string>> arriving;
    double now = start;
    for (int guard = 0; guard < 1000; ++guard) {
        const double reading = std::fmod(now, 86400.0);
        for (auto it = arriving.begin(); it != arriving.end();)
            if (it->first <= now + 1e-9) {
                prep.received(it->second);
                it = arriving.erase(it);
            } else {
                ++it;
            }
        if (auto line = prep.next(reading)) {
            const Answer& a = answers[std::min(sent.size(), answers.size() - 1)];
            sent.push_back({now - start, *line});
            if (!a.bytes.empty()) arriving.emplace_back(now + a.after, a.bytes);
            continue;
        }
        if (prep.done()) return {sent, now - start};
        double to = now + prep.secondsToNext(reading);
        for (const auto& a : arriving) to = std::min(to, a.first);
        now = std::ceil(to * 100 - 1e-6) / 100;
    }
    ADD_FAILURE() << "the preparation never ended";
    return {sent, -1};
}

TEST(ModemPreparation, EachCommandEndsOnItsResultCodeOrAfterItsPause) {
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        std::vector<double> sentAt;  // ATZ0, the initialization string, ATS0=0
        double doneAt;
    } cases[] = {
        {"numeric OK", {{0.05, "0\r"}}, {0, 0.05, 0.1}, 0.15},
        {"verbose OK", {{0.05, "\r\nOK\r\n"}}, {0, 0.05, 0.1}, 0.15},
        {"an answer with blanks around it", {{0.05, "\r\n OK \r\n"}}, {0, 0.05, 0.1}, 0.15},
        {"the echo of each command first",
         {{0.02, "ATZ0\r\r\n0\r"}, {0.02, "ATE0V0\r\r0\r"}, {0.02, "0\r"}},
         {0, 0.02, 0.04},
         0.06},
        {"ERROR ends a command too", {{0.05, "\r\nERROR\r\n"}}, {0, 0.05, 0.1}, 0.15},
        {"numeric ERROR", {{0.05, "4\r"}}, {0, 0.05, 0.1}, 0.15},
        {"an answer split over two bursts", {{0.05, "\r\nO"}, {0.05, "\r\nOK\r\n"}}, {0, 1, 1.05}, 1.1},
        {"a silent modem: the pager call's pauses", {{0, ""}}, {0, 1, 5}, 6},
        {"a reset that says nothing, then answers", {{0, ""}, {0.1, "0\r"}}, {0, 1, 1.1}, 1.2},
        // Only the reset answers; the rest wait their full pauses, from the stamps
        // of their sending (noon, then 12:00:04).
        {"a RING or a caller ID packet is no answer",
         {{0.05, "0\r"}, {0.1, "2\r04123031323334\r\nRING\r\n"}},
         {0, 0.05, 4},
         5},
        {"an answer that is only the echo", {{0.05, "ATZ0\r"}}, {0, 1, 5}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [sent, doneAt] = prepare("ATE0V0", c.answers);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0].line, "ATZ0\r");
        EXPECT_EQ(sent[1].line, "ATE0V0\r");
        EXPECT_EQ(sent[2].line, "ATS0=0");
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(sent[i].at, c.sentAt[i], 1e-6) << sent[i].line;
        EXPECT_NEAR(doneAt, c.doneAt, 1e-6);
    }
}

// A pause is measured from its command's stamp, the nearest whole second, and ends
// also across midnight.
TEST(ModemPreparation, PausesRunFromTheStampAndAcrossMidnight) {
    struct Case {
        double start;
        double doneAt;
    } cases[] = {
        {Noon + 0.4, 5.6},  // stamped at noon: 1 s, then 4 s and 1 s from whole seconds
        {Noon + 0.6, 6.4},  // stamped a second later
        {86399.0, 6},
        {86397.7, 6.3},
    };
    for (const Case& c : cases) {
        const auto [sent, doneAt] = prepare("ATV0", {{0, ""}}, c.start);
        EXPECT_NEAR(doneAt, c.doneAt, 1e-6) << "from " << c.start;
    }
}

TEST(ModemPreparation, AnOkBeforeAnyCommandOrAfterTheLastIsNoAnswer) {
    ModemPreparation prep("ATV0");
    prep.received("0\r");
    EXPECT_EQ(prep.next(Noon), "ATZ0\r");
    EXPECT_FALSE(prep.next(Noon + 0.5)) << "the OK before ATZ0 went out does not end it";
    EXPECT_NEAR(prep.secondsToNext(Noon + 0.5), 0.5, 1e-9);
}

}  // namespace
}  // namespace zv

#pragma once
// A modem that answers with the fuzz bytes: each line the program sends is answered
// by the next reply of the input, which is a delay byte (half seconds), a length
// byte and that many bytes. When the input runs out the modem stays silent.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"

namespace zv::fuzz {

class ScriptedModem {
public:
    ScriptedModem(Program& p, std::string_view input) : serial_(p.serial), input_(input) {
        p.serial.onLine = [this](const std::string& line) {
            lines.push_back(line);
            answer();
        };
    }
    ScriptedModem(const ScriptedModem&) = delete;
    ScriptedModem& operator=(const ScriptedModem&) = delete;

    // Every line the program sent, without its CR.
    std::vector<std::string> lines;

private:
    void answer() {
        if (input_.size() < 2) return;
        const double delay = static_cast<unsigned char>(input_[0]) * 0.5;
        const std::size_t length = static_cast<unsigned char>(input_[1]);
        const std::string_view reply = input_.substr(2, length);
        input_.remove_prefix(2 + reply.size());
        serial_.reply(std::string(reply), delay);
    }

    test::FakeSerial& serial_;
    std::string_view input_;
};

// A user who presses a key (never Ctrl-C) every second for the given time; after
// that the keyboard throws test::ScriptExhausted at the next key wait.
inline void keyEverySecond(Program& p, int seconds) {
    for (int s = 1; s <= seconds; ++s) p.keyboard.at(s, "x");
    p.keyboard.setIdleLimit(200);
}

}  // namespace zv::fuzz

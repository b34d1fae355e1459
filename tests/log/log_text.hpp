#pragma once
// Call-log lines for the tests: free text in columns 1-52, the date MM-DD-YY in
// columns 53-60, then more free text.
#include <string>

namespace zv::test {

inline std::string logEntry(const std::string& name, const std::string& date,
                            const std::string& rest = "  10:15:00   00:02:30") {
    std::string front = name + "  555-0100";
    front.resize(52, ' ');
    return front + date + rest;
}

// The lines as a DOS text file.
inline std::string dosText(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

}  // namespace zv::test

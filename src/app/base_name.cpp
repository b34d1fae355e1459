#include "app/base_name.hpp"

#include "base/ascii_case.hpp"

namespace zv {

std::string configBaseName(const std::string& commandLine) {
    // Leading blanks go, letters become capitals, the text ends at CR or NUL.
    std::string text;
    for (char c : commandLine) {
        if (c == '\r' || c == '\0') break;
        if (text.empty() && (c == ' ' || c == '\t')) continue;
        text += upperCaseLetter(c);
    }
    // Everything after the first slash.
    auto slash = text.find('/');
    std::string base = slash == std::string::npos ? text : text.substr(slash + 1);
    // The default name.
    if (base.empty() || base == "CODE") base = "VIVARIZ";
    return base;
}

std::string commandLineText(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

}  // namespace zv

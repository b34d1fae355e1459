#pragma once
// Names of parameterised tests, made from each case's description, so that a test's
// name says what it checks and stays the same from build to build.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace zv::test {

// Letters and digits as they are, every run of anything else one underscore:
// "CR, LF after it" gives "CR_LF_after_it".
inline std::string testNameOf(std::string_view what) {
    std::string name;
    bool gap = false;
    for (unsigned char c : what) {
        if (std::isalnum(c)) {
            if (gap && !name.empty()) name += '_';
            name += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? "unnamed" : name;
}

// The name generator of a table whose cases describe themselves in `what`.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return testNameOf(info.param.what);
}

}  // namespace zv::test

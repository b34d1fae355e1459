#pragma once
// Steps every end-to-end test of the program takes on its way in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "e2e/harness.hpp"
#include "fakes/settings_file.hpp"

namespace zv::e2e {

// From the title screen past its key wait to the main menu.
inline void toMainMenu(E2E& s) {
    ASSERT_TRUE(s.waitForText(18, 1, "Press any key to continue..."));
    s.type("x");
    ASSERT_TRUE(s.waitForText(1, 70, "  MAIN  "));
}

using test::configText;

// Sets an environment variable for the programs a test starts, and puts it back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace zv::e2e

#pragma once
// The full-screen program run with a notifier that tells nothing and runs nothing
// (the pager is still called), for tests that look only at the screens and files.
#include <string>

#include "app/program.hpp"
#include "notify/notifier.hpp"

namespace zv {

inline void runProgram(Services& sys, ProgramState& state, const std::string& commandLine) {
    SilentNotifier silent;
    runProgram(sys, state, commandLine, silent.get());
}

}  // namespace zv

#pragma once
#include <string>

#include "app/program_state.hpp"
#include "notify/notifier.hpp"
#include "platform/services.hpp"

namespace zv {

// Start-up and the main menu loop; returns when QUIT is confirmed, with every file
// and device closed and the exit banner on the screen.
// ACTIVATE runs the ring monitor with the notifier (the on-call program, --no-pager).
void runProgram(Services& sys, ProgramState& state, const std::string& commandLine, Notifier& notifier);
void runProgram(Services& sys, ProgramState& state, const std::string& commandLine);

// One main menu pass; true when the user confirmed QUIT.
bool mainMenuPass(Services& sys, ProgramState& state, Notifier& notifier);
bool mainMenuPass(Services& sys, ProgramState& state);

}  // namespace zv

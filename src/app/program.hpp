#pragma once
#include <string>

#include "app/program_state.hpp"
#include "platform/services.hpp"

namespace zv {

// Start-up and the main menu loop; returns when QUIT is confirmed, with every file
// and device closed and the exit banner on the screen.
void runProgram(Services& sys, ProgramState& state, const std::string& commandLine);

// One main menu pass; true when the user confirmed QUIT.
bool mainMenuPass(Services& sys, ProgramState& state);

}  // namespace zv

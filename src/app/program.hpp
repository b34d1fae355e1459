#pragma once
// The full-screen program: start-up, the main menu loop and the exit banner.
//
// How this works: start-up loads the settings file and shows the title screen;
// each main menu pass draws the menu, derives the settings from their texts and
// runs the chosen function to its end. NO on the error screen unwinds to the loop,
// which closes every file and device and starts its next pass.
#include <string>
#include <vector>

#include "app/program_state.hpp"
#include "notify/notifier.hpp"
#include "platform/services.hpp"

namespace zv {

// Start-up and the main menu loop; returns when QUIT is confirmed, with every file
// and device closed and the exit banner on the screen.
// ACTIVATE runs the ring monitor with the notifier (the on-call program, --no-pager).
void runProgram(Services& sys, ProgramState& state, const std::string& commandLine, Notifier& notifier);

// The received calls whose lines still wait for a log another program holds
// locked, as the program ends: one last try each, and a line for standard error for
// each that still could not go in, so that no call is dropped without a word.
std::vector<std::string> callsNotLogged(Files& files, Clock& clock, ReceivedCallLog& waiting);

// One main menu pass; true when the user confirmed QUIT.
bool mainMenuPass(Services& sys, ProgramState& state, Notifier& notifier);

}  // namespace zv

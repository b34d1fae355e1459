#pragma once
// The settings file's base name, taken from the command line.
#include <string>

namespace zv {

// The configuration base name from the command-line text: everything after the
// first "/", or the whole text; empty or CODE gives VIVARIZ.
std::string configBaseName(const std::string& commandLine);

// The command-line text as the program receives it: the arguments joined by blanks.
std::string commandLineText(int argc, char** argv);

}  // namespace zv

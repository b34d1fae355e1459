#pragma once
// The simulator's command line.
#include <string>
#include <vector>

#include "hayes_modem.hpp"

namespace hayes {

struct SimOptions {
    std::vector<DialOutcome> dials;
    std::string link;        // a symbolic link to make to the pseudo-terminal
    std::string transcript;  // a file for the time-stamped bytes
    bool help = false;
};

extern const char* const Usage;

// Reads the arguments; a bad one gives false and a message in error.
bool parseOptions(int argc, char** argv, SimOptions& options, std::string& error);

}  // namespace hayes

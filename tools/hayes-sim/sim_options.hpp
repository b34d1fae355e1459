#pragma once
// The simulator's command line.
#include <string>
#include <vector>

#include "hayes_modem.hpp"
#include "incoming_calls.hpp"

namespace hayes {

struct SimOptions {
    std::vector<DialOutcome> dials;
    std::string link;                                         // a symbolic link to make to the pseudo-terminal
    std::string transcript;                                   // a file for the time-stamped bytes
    std::vector<IncomingCall> calls;                          // the --call schedule
    double cadence = 6;                                       // seconds from one ring to the next
    std::string control;                                      // a FIFO that takes "call ..." lines
    const Personality* personality = &standardPersonality();  // the family it plays
    bool help = false;
    bool version = false;
};

// The --help text, the personalities listed.
std::string usage();
// "hayes-sim <version>" and a line break.
std::string versionText();

// Reads the arguments (argv[0] is the program's name); a bad one gives false and a
// message in error. Options take their value as the next argument or after "=".
bool parseOptions(int argc, char** argv, SimOptions& options, std::string& error);

}  // namespace hayes

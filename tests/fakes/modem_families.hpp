#pragma once
// The modem families the simulator plays (hayes-sim's --personality), as the
// stories of both front ends meet them: the initialization string the probe finds
// for each, and what a call from 5551234, JOHN DOE, becomes.
#include <string>
#include <vector>

namespace zv::test {

struct ModemFamily {
    std::string personality;
    std::string init;    // what the probe finds
    std::string caller;  // the caller event of a call from 5551234, JOHN DOE
    std::string name;    // the name the call carries ("" when the line gives the number alone)
};

inline const std::vector<ModemFamily> ModemFamilies{
    {"standard", "ATE0V0+VCID=1", "caller 5551234 JOHN DOE", "JOHN DOE"},
    {"rockwell", "ATE0V0+VCID=1", "caller 5551234 JOHN DOE", "JOHN DOE"},
    {"usr", "ATE0V0#CID=1", "caller 5551234 JOHN DOE", "JOHN DOE"},
    {"zyxel", "ATE0V0S40.2=1", "caller 5551234 JOHN DOE", "JOHN DOE"},
    // An ISDN line and a GSM network give the number alone.
    {"elsa", "ATE0V0S153=6", "caller 5551234 ", ""},
    {"gsm", "ATE0V0+CRC=1;+CLIP=1", "caller 5551234 ", ""},
};

}  // namespace zv::test

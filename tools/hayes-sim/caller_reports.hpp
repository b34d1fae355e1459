#pragma once
// The caller of a call as each modem family reports it. Pure code.
#include <ctime>
#include <string>

namespace hayes {

// The caller ID of a call as the modem sends it in the mode set with AT+VCID or
// AT#CID: 1 the NAME = ... block, 2 the MDMF packet in hex; nothing for 0.
std::string callerIdReport(int mode, const std::string& number, const std::string& name, std::time_t wall);

// The ZyXEL lines: TIME: MM-DD HH:MM, CALLER NUMBER: and CALLER NAME:, or REASON
// FOR NO CALLER NUMBER: / NAME: with O (out of area) or P (private). Each line
// ends with CR LF.
std::string callerLines(const std::string& number, const std::string& name, std::time_t wall);

// A GSM module's calling line: +CLIP: "NUMBER",TYPE,,,,VALIDITY, type 145 for a
// number with its "+", 129 otherwise; a withheld (P) or unknown (O) number is
// empty with validity 1 or 2.
std::string clipText(const std::string& number);

}  // namespace hayes

#pragma once
// The modem families the simulator can play (--personality): how each names
// itself, which command switches its caller ID on, and how it reports a ring and
// the caller. One row a family; the modem (hayes_modem.cpp) reads its row and has
// no family of its own.
//
// How this works: a command the modem does not find in its row is an ERROR, as on
// a modem of that family, so a program that tries the caller ID commands of every
// family in turn is told which one this modem knows.
#include <string>
#include <string_view>
#include <vector>

namespace hayes {

// What an extended command of the row sets with =n.
enum class Setting {
    CallerId,     // 0 off, 1 formatted, 2 unformatted (+VCID, #CID)
    RingReport,   // 1: a ring is reported as +CRING: VOICE (+CRC)
    CallingLine,  // 1: +CLIP: "NUMBER",TYPE,,,,VALIDITY after every ring (+CLIP)
};
inline constexpr int SettingCount = 3;

// How the caller of a call is reported.
enum class CallerForm {
    TaggedBlock,  // DATE = , TIME = , NMBR = , NAME =  (or the packet in hex) between the first rings
    CallerLines,  // TIME: , CALLER NUMBER: , CALLER NAME:  (REASON FOR NO CALLER ...) between the first rings
    RingLine,     // the ring itself carries the numbers: RING;CALLER;CALLED
    ClipLine,     // +CLIP: after every ring
};

struct ExtendedSetting {
    std::string_view command;  // "+VCID", "#CID", "+CRC", "+CLIP"
    Setting setting;
    int highest;  // =0 to =highest are taken
};

// An S register that switches caller ID on: register `number` (bit `bit` of it with
// the Sn.b=v syntax, or the whole register for bit -1) holding `on`.
struct CallerIdRegister {
    int number = -1;  // -1: none
    int bit = -1;
    int on = 1;
};

struct IdentityAnswer {
    std::string_view command;  // "I0", "I3", "+GMI", "+GMM", "+GMR"
    std::string_view lines;    // the information text, lines separated by "\n"
};

struct Personality {
    std::string_view name;     // as --personality takes it
    std::string_view summary;  // for --help
    std::vector<IdentityAnswer> identity;
    std::vector<ExtendedSetting> settings;
    CallerIdRegister callerIdRegister;
    bool bitRegisters = false;  // Sn.b=v sets one bit of a register
    CallerForm callerForm = CallerForm::TaggedBlock;
    std::string_view calledNumber;  // RingLine: the number the call was made to
};

// Every family, today's modem ("standard") first.
const std::vector<Personality>& personalities();
// The row of that name, or nullptr.
const Personality* findPersonality(std::string_view name);
// Today's modem: caller ID with AT+VCID or AT#CID, no identity.
const Personality& standardPersonality();
// "rockwell, usr, ..." for messages and the help.
std::string personalityNames();

}  // namespace hayes

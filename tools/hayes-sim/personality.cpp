/*
 * Holds one table of modem families and the lookups over it. The table is built on the first call
 * of personalities() and then stays unchanged until the program exits, so the references and
 * pointers handed out may be kept. A family is plain data: a new row is enough for the search and
 * the list of names to pick it up.
 */
#include "personality.hpp"

namespace hayes {

namespace {

// Vcid and Cid name the same Setting, so a row that lists both has two commands for one value. The
// highest value 2 admits =0, =1 and =2.
const ExtendedSetting Vcid{"+VCID", Setting::CallerId, 2};
const ExtendedSetting Cid{"#CID", Setting::CallerId, 2};

}  // namespace

// Keep "standard" first, because standardPersonality() takes its row by position, not by name. The
// initializers have to follow the member order of Personality. The text members are string_views,
// so they need storage that outlives the table, as string literals have. An empty callerIdRegister
// gets number -1: no register switches caller ID.
const std::vector<Personality>& personalities() {
    static const std::vector<Personality> rows{
        {
            .name = "standard",
            .summary = "today's modem (the default): caller ID with AT+VCID=n or\n"
                       "AT#CID=n, RING and the DATE/TIME/NMBR/NAME block",
            .identity = {},
            .settings = {Vcid, Cid},
            .callerIdRegister = {},
            .bitRegisters = false,
            .callerForm = CallerForm::TaggedBlock,
            .calledNumber = "",
        },
        {
            .name = "rockwell",
            .summary = "a Rockwell chip: AT+VCID=n or AT#CID=n, RING and the\n"
                       "DATE = / TIME = / NMBR = / NAME = block",
            .identity = {{"I0", "56000"},
                         {"I3", "V2.210-V90_2M_DLP"},
                         {"+GMI", "ROCKWELL"},
                         {"+GMM", "V90"},
                         {"+GMR", "V2.210"}},
            .settings = {Vcid, Cid},
            .callerIdRegister = {},
            .bitRegisters = false,
            .callerForm = CallerForm::TaggedBlock,
            .calledNumber = "",
        },
        {
            .name = "usr",
            .summary = "an external 56K voice modem: AT#CID=n only, RING and the\n"
                       "same block",
            .identity = {{"I0", "5601"},
                         {"I3", "56K VOICE FAXMODEM EXT V1.2.23"},
                         {"+GMI", "USR"},
                         {"+GMM", "56K VOICE EXT"},
                         {"+GMR", "1.2.23"}},
            .settings = {Cid},
            .callerIdRegister = {},
            .bitRegisters = false,
            .callerForm = CallerForm::TaggedBlock,
            .calledNumber = "",
        },
        {
            .name = "zyxel",
            .summary = "a ZyXEL box: ATS40.2=1 (bit 2 of S40), RING, then\n"
                       "TIME: MM-DD HH:MM, CALLER NUMBER: and CALLER NAME:\n"
                       "(REASON FOR NO CALLER ...: O or P); no +GMI, +GMM, +GMR",
            .identity = {{"I0", "28642"}, {"I3", "V 1.20"}},
            .settings = {},
            .callerIdRegister = {.number = 40, .bit = 2, .on = 1},
            .bitRegisters = true,
            .callerForm = CallerForm::CallerLines,
            .calledNumber = "",
        },
        {
            .name = "elsa",
            .summary = "an ISDN terminal adapter: ATS153=6, a ring that carries\n"
                       "the numbers, RING;CALLER;CALLED (also after V0)",
            .identity = {{"I0", "ISDN TA"},
                         {"I3", "ISDN TA V.34 V1.50"},
                         {"+GMI", "ELSA"},
                         {"+GMM", "ISDN TA V.34"},
                         {"+GMR", "1.50"}},
            .settings = {},
            .callerIdRegister = {.number = 153, .bit = -1, .on = 6},
            .bitRegisters = false,
            .callerForm = CallerForm::RingLine,
            .calledNumber = "4711",
        },
        {
            .name = "gsm",
            .summary = "a GSM or 3G module: AT+CRC=1 makes a ring +CRING: VOICE,\n"
                       "AT+CLIP=1 sends +CLIP: \"NUMBER\",129,,,,0 after every\n"
                       "ring; no ATI3",
            .identity = {{"I0", "GSM\nGSM VOICE MODULE\nREVISION 01.000"},
                         {"+GMI", "GSM"},
                         {"+GMM", "GSM VOICE MODULE"},
                         {"+GMR", "REVISION 01.000"}},
            .settings = {{"+CRC", Setting::RingReport, 1}, {"+CLIP", Setting::CallingLine, 1}},
            .callerIdRegister = {},
            .bitRegisters = false,
            .callerForm = CallerForm::ClipLine,
            .calledNumber = "",
        },
    };
    return rows;
}

// Compares whole names, case included: "usr" finds its row, while "USR" and "us" give nullptr.
const Personality* findPersonality(std::string_view name) {
    // p has to be a reference because its address is returned; the address of a copy would be dead
    // after the loop.
    for (const Personality& p : personalities())
        if (p.name == name) return &p;
    return nullptr;
}

// front() needs a table with at least one row.
const Personality& standardPersonality() { return personalities().front(); }

std::string personalityNames() {
    std::string names;
    for (const Personality& p : personalities()) {
        // The separator goes before each name but the first, so none trails: "standard, rockwell,
        // usr, zyxel, elsa, gsm".
        if (!names.empty()) names += ", ";
        names += p.name;
    }
    return names;
}

}  // namespace hayes

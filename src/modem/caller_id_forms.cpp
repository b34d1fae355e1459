#include "modem/caller_id_forms.hpp"

#include <array>

namespace zv {

namespace {

using R = CallerRead;

// clang-format off
constexpr std::array forms{
    //           family                       key                            sep  read        whole  repeats
    // Rockwell and Conexant chips and most others (AT+VCID=1, AT#CID=1), with or
    // without blanks around "=".
    CallerIdForm{"Rockwell/Conexant",         "DATE",                        '=', R::Date,    false, false},
    CallerIdForm{"Rockwell/Conexant",         "TIME",                        '=', R::Time,    false, false},
    CallerIdForm{"Rockwell/Conexant",         "NMBR",                        '=', R::Number,  false, false},
    CallerIdForm{"Rockwell/Conexant",         "NAME",                        '=', R::Name,    false, false},
    CallerIdForm{"Rockwell/Conexant",         "MESG",                        '=', R::Message, false, false},
    // Some Rockwell and Conexant chips send the dialable number instead of NMBR.
    CallerIdForm{"Rockwell/Conexant",         "DDN_NMBR",                    '=', R::StandIn, false, false},
    // Other modems: NBR= among the tags above.
    CallerIdForm{"other",                     "NBR",                         '=', R::Number,  false, false},
    // ZyXEL analogue modems (ATS40.2=1): TIME: MM-DD hh:mm, then the number and,
    // on a line with names, the name; O or P for a reason.
    CallerIdForm{"ZyXEL",                     "TIME",                        ':', R::Stamp,   false, false},
    CallerIdForm{"ZyXEL",                     "CALLER NUMBER",               ':', R::Number,  false, false},
    CallerIdForm{"ZyXEL",                     "CALLER NAME",                 ':', R::Name,    false, false},
    CallerIdForm{"ZyXEL",                     "REASON FOR NO CALLER NUMBER", ':', R::Number,  false, false},
    CallerIdForm{"ZyXEL",                     "REASON FOR NO CALLER NAME",   ':', R::Name,    false, false},
    // ZyXEL ISDN terminal adapters: FM:CALLER TO:CALLED with every ring.
    CallerIdForm{"ZyXEL ISDN",                "FM",                          ':', R::FromTo,  true,  true},
    // GSM and 3G modules (AT+CLIP=1, AT+CRC=1): +CRING: VOICE is the ring, and
    // +CLIP follows every ring.
    CallerIdForm{"GSM/3G",                    "+CRING",                      ':', R::Ring,    false, false},
    CallerIdForm{"GSM/3G",                    "+CLIP",                       ':', R::Clip,    true,  true},
    // Single-line numbers of other families.
    CallerIdForm{"other",                     "CALLER'S NUMBER",             ':', R::Number,  true,  false},
    CallerIdForm{"USR (some firmware)",       "CALLERID",                    ':', R::Number,  true,  false},
};
// clang-format on

constexpr char upperOf(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The line's key (its blanks at both ends already gone) is the row's key.
bool sameKey(std::string_view lineKey, std::string_view rowKey) {
    std::size_t at = 0;
    for (char want : rowKey) {
        if (at >= lineKey.size()) return false;
        if (want == ' ') {
            if (!isBlank(lineKey[at])) return false;
            while (at < lineKey.size() && isBlank(lineKey[at])) ++at;
        } else if (upperOf(lineKey[at++]) != want) {
            return false;
        }
    }
    return at == lineKey.size();
}

}  // namespace

const CallerIdForm* callerIdForm(std::string_view line, std::string_view& value) {
    const std::size_t separator = line.find_first_of("=:");
    if (separator == std::string_view::npos) return nullptr;
    std::string_view key = line.substr(0, separator);
    while (!key.empty() && isBlank(key.front())) key.remove_prefix(1);
    while (!key.empty() && isBlank(key.back())) key.remove_suffix(1);
    if (key.empty()) return nullptr;
    const char first = upperOf(key.front());
    for (const CallerIdForm& form : forms) {
        if (form.separator != line[separator] || form.key.front() != first) continue;
        if (!sameKey(key, form.key)) continue;
        value = line.substr(separator + 1);
        return &form;
    }
    return nullptr;
}

}  // namespace zv

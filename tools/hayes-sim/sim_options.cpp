/*
 * Turns the command line into a SimOptions and builds the help and version texts. parseOptions()
 * first scans all the arguments, keeping the dial list as raw text, and only then splits that
 * list, so that --delay counts wherever it stands. The first problem found ends the parse with
 * false and a message, and may leave the options half filled. Nothing is printed here: -h and -V
 * only set flags for the caller.
 */
#include "sim_options.hpp"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

namespace hayes {

namespace {
// usage() looks for the line starting "Echo is on" in this text to place the list of families, so
// a change to those words has to be made in its marker too.
const char* const UsageHead =
    "usage: hayes-sim [--dial LIST] [--delay SECONDS] [--link PATH] [--transcript FILE]\n"
    "                 [--call AFTER:RINGS[:NUMBER[:NAME]]]... [--cadence SECONDS]\n"
    "                 [--control FIFO] [--personality FAMILY]\n"
    "       hayes-sim -h | --help | -V | --version\n"
    "\n"
    "A Hayes-compatible modem on a pseudo-terminal. The first line of output is the\n"
    "pseudo-terminal's path; point a COM port at it (ZADOVAZI_COM1=PATH).\n"
    "\n"
    "  --dial LIST        what each ATD leads to, comma separated, in order; the last\n"
    "                     one repeats. Outcomes: connect, connect1200, connect2400,\n"
    "                     busy, nodialtone, nocarrier, noanswer, error, ring,\n"
    "                     silent (never answers), hangup-exit (the line vanishes and\n"
    "                     the simulator ends), or a result code number. Each may\n"
    "                     carry its own delay: busy@0.5. Default: connect.\n"
    "  --delay SECONDS    seconds from a dial command to its result (default 5)\n"
    "  --link PATH        also make PATH a symbolic link to the pseudo-terminal\n"
    "                     (removed again at exit)\n"
    "  --transcript FILE  every byte received (<) and sent (>), with time stamps\n"
    "\n"
    "Incoming calls:\n"
    "  --call AFTER:RINGS[:NUMBER[:NAME]]\n"
    "                     a call AFTER seconds from the start, ringing RINGS times\n"
    "                     (1 to 100), from NUMBER and NAME (O: out of area, P:\n"
    "                     private; none: no caller ID). May be given again.\n"
    "                     Example: --call '10:3:5551234:JOHN DOE'; a caller kept in\n"
    "                     ZADOVAZI's DIALER list as MOM 555-1234, calling from afar:\n"
    "                     --call '10:3:17085551234:WIRELESS CALLER'\n"
    "  --cadence SECONDS  seconds from one ring to the next (default 6)\n"
    "  --control FIFO     makes FIFO (if missing) and reads lines from it; a line\n"
    "                     \"call RINGS [NUMBER [NAME]]\" places a call at once:\n"
    "                     echo call 3 5551234 JOHN DOE > FIFO\n"
    "                     echo call 3 17085551234 WIRELESS CALLER > FIFO\n"
    "A call rings RING (2 after V0). With caller ID on (AT+VCID=1 or AT#CID=1) the\n"
    "lines DATE = MMDD, TIME = HHMM, NMBR = ..., NAME = ... come between the first\n"
    "and the second ring; AT+VCID=2 or AT#CID=2 sends the MDMF packet as hex\n"
    "instead. Reset (ATZ) switches caller ID off. A call placed while another rings\n"
    "waits until 8.5 seconds after that one's last ring.\n"
    "\n"
    "Echo is on and result codes are words after reset; E0/E1 and V0/V1 switch them.\n"
    "With echo on, keep the delay above 3 seconds, so that a dial command's echo and\n"
    "its result reach the program apart.\n"
    "Ends on SIGTERM or SIGINT (Ctrl-C).\n"
    "\n"
    "Every option takes its value as the next argument or after \"=\" (--delay=2).\n"
    "man hayes-sim has the whole story.\n";
}  // namespace

std::string usage() {
    std::string text = UsageHead;
    // The marker begins with the line break of the blank line above "Echo is on". That blank line
    // thus ends up below the inserted families, and the one that opens families separates them
    // from the text before.
    const std::string marker = "\nEcho is on";
    std::string families =
        "\n"
        "Modem families:\n"
        "  --personality FAMILY\n"
        "                     answers ATI0, ATI3, AT+GMI, AT+GMM and AT+GMR like the\n"
        "                     family, takes only its caller ID command (the others\n"
        "                     are an ERROR) and reports rings and callers its way:\n";
    for (const Personality& p : personalities()) {
        std::string summary(p.summary);
        std::string indented;
        // Splits the summary at its line breaks. The last line has no break, so end becomes the
        // size and from ends one past it, which stops the loop: "a\nb" gives from 0, 2 and then 4,
        // with size 3.
        for (std::size_t from = 0; from <= summary.size();) {
            std::size_t end = summary.find('\n', from);
            if (end == std::string::npos) end = summary.size();
            // The first line follows the name and needs no indent; later ones are indented to the
            // same column, 4 spaces plus the 10 of the name field.
            indented += (from == 0 ? "" : "              ") + summary.substr(from, end - from) + "\n";
            from = end + 1;
        }
        std::string name(p.name);
        // Pads the name to 10 columns: "usr" gets 7 spaces, "standard" 2. A name of 10 or more
        // gets one space, since the unsigned subtraction would otherwise give 0 or wrap to a huge
        // count.
        families += "    " + name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') + indented;
    }
    text.insert(text.find(marker), families);
    return text;
}

namespace {

// Takes a number that fills the whole text, so "2.5" passes and "5s" does not; below 0 or above
// 86400 (one day) is refused. out is written only on success, so a default in it survives a
// failure.
bool parseSeconds(const std::string& text, double& out) {
    // strtod would read an empty text as 0 and stop at its end, which the check below would
    // accept.
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || v < 0 || v > 86400) return false;
    out = v;
    return true;
}

bool parseOutcome(std::string item, DialOutcome& o, bool& ownDelay, std::string& error) {
    static const std::map<std::string, int> codes{
        {"ok", 0},          {"connect", 1},    {"ring", 2}, {"nocarrier", 3}, {"error", 4},
        {"connect1200", 5}, {"nodialtone", 6}, {"busy", 7}, {"noanswer", 8},  {"connect2400", 10}};
    ownDelay = false;
    auto at = item.find('@');
    if (at != std::string::npos) {
        // Parsed before the item is cut, so the message can quote it whole. A second '@' lands in
        // the delay text and is refused there.
        if (!parseSeconds(item.substr(at + 1), o.delay)) {
            error = "option '--dial' takes a delay in seconds after '@', not '" + item + "'";
            return false;
        }
        ownDelay = true;
        item.erase(at);
    }
    // The cast matters: std::tolower is undefined for the negative values a plain char can have.
    for (auto& c : item) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (item == "silent") {
        o.kind = DialOutcome::Kind::Silent;
    } else if (item == "hangup-exit") {
        o.kind = DialOutcome::Kind::HangUpExit;
    } else if (auto it = codes.find(item); it != codes.end()) {
        o.code = it->second;
    } else if (!item.empty() && item.size() < 4 && item.find_first_not_of("0123456789") == std::string::npos) {
        // At most three digits get here, so the code is 0 to 999 and atoi cannot overflow. "7"
        // means the same as "busy".
        o.code = std::atoi(item.c_str());
    } else {
        error = "option '--dial' takes outcomes such as connect or busy@0.5, not '" + item + "'";
        return false;
    }
    return true;
}

}  // namespace

// Adds to options.dials and options.calls without clearing them, so pass a fresh SimOptions. Use
// the options only after true.
bool parseOptions(int argc, char** argv, SimOptions& options, std::string& error) {
    // Starting at 1000 keeps these ids clear of the character codes 'h', 'V', ':' and '?' that
    // getopt_long also returns, and lets the test on optopt below tell short options from long
    // ones.
    enum Id : int { Dial = 1000, Delay, Link, TranscriptFile, Call, Cadence, Control, PersonalityName };
    // The row of zeros ends the table for getopt_long. It also accepts unambiguous abbreviations,
    // such as --de for --delay, so a new name can make a short form ambiguous.
    static constexpr option Long[] = {
        {"dial", required_argument, nullptr, Dial},
        {"delay", required_argument, nullptr, Delay},
        {"link", required_argument, nullptr, Link},
        {"transcript", required_argument, nullptr, TranscriptFile},
        {"call", required_argument, nullptr, Call},
        {"cadence", required_argument, nullptr, Cadence},
        {"control", required_argument, nullptr, Control},
        {"personality", required_argument, nullptr, PersonalityName},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    std::string dialList = "connect";
    double delay = 5;
    // ":" reports a missing value instead of printing; each call scans afresh.
    opterr = 0;
    // glibc takes 0, rather than 1, as the request to reset its inner state too, such as its place
    // within a group like -hV.
    optind = 0;
    for (;;) {
        // getopt_long sets optopt only when it meets a problem, so an old value would otherwise
        // end up in the message.
        optopt = 0;
        const int id = getopt_long(argc, argv, ":hV", Long, nullptr);
        if (id == -1) break;
        // The argument getopt just looked at, as written, for the messages.
        const std::string seen = optopt > 0 && optopt < Dial     ? std::string("-") + static_cast<char>(optopt)
                                 : optind >= 1 && optind <= argc ? argv[optind - 1]
                                                                 : "";
        // optarg is null for options without a value, and a std::string must not be built from
        // null.
        const std::string value = optarg ? optarg : "";
        switch (id) {
        // The scan goes on after -h or -V, so a bad argument later on still gives false.
        case 'h': options.help = true; break;
        case 'V': options.version = true; break;
        case Dial: dialList = value; break;
        case Delay:
            if (!parseSeconds(value, delay)) {
                error = "option '--delay' takes seconds from 0 to 86400, not '" + value + "'";
                return false;
            }
            break;
        case Link: options.link = value; break;
        case TranscriptFile: options.transcript = value; break;
        // Each --call adds a call, whereas for the other options that take a value the last one
        // given wins.
        case Call: {
            IncomingCall call;
            if (!parseCall(value, call, error)) return false;
            options.calls.push_back(call);
            break;
        }
        case Cadence:
            // parseSeconds() lets 0 through, which suits a delay but not the time between rings,
            // hence the second test.
            if (!parseSeconds(value, options.cadence) || options.cadence <= 0) {
                error = "option '--cadence' takes seconds above 0, not '" + value + "'";
                return false;
            }
            break;
        case Control: options.control = value; break;
        case PersonalityName:
            // An unknown name puts nullptr here and ends the parse, so after true the pointer
            // leads to a row of the table, by default the standard one.
            options.personality = findPersonality(value);
            if (!options.personality) {
                error = "option '--personality' takes one of " + personalityNames() + ", not '" + value + "'";
                return false;
            }
            break;
        // Worded as zadovazi words its refusals.
        case ':': error = "option '" + seen + "' needs a value"; return false;
        default: error = "unknown option '" + seen + "'"; return false;
        }
    }
    // getopt_long normally moves plain arguments behind the options, so what is left from optind
    // on belongs to no option; the first of them is named.
    if (optind < argc) {
        error = std::string("unexpected argument '") + argv[optind] + "'";
        return false;
    }
    std::istringstream items(dialList);
    std::string item;
    // Spaces are not trimmed, so "busy, connect" is refused at " connect", as is the empty entry
    // in "busy,,connect". A single comma at the end adds no entry.
    while (std::getline(items, item, ',')) {
        DialOutcome o;
        bool ownDelay = false;
        if (!parseOutcome(item, o, ownDelay, error)) return false;
        if (!ownDelay) o.delay = delay;
        options.dials.push_back(o);
    }
    // An empty --dial value yields no entry at all and so passes the loop without an error.
    if (options.dials.empty()) {
        error = "option '--dial' needs at least one outcome";
        return false;
    }
    // Orders the calls by start time, whatever their order on the command line; the stable sort
    // keeps calls with equal times as they were given.
    std::stable_sort(options.calls.begin(), options.calls.end(),
                     [](const IncomingCall& a, const IncomingCall& b) { return a.after < b.after; });
    return true;
}

std::string versionText() { return std::string("hayes-sim ") + HAYES_SIM_VERSION + "\n"; }

}  // namespace hayes

/*
 * Settles one run's options in layers: the defaults, then the environment variables, then the
 * arguments scanned by getopt_long, each layer writing over the same Options object. The value
 * checkers serve both outer layers and hand back a refusal text, which becomes a Refused result. A
 * refused environment ends the work before any argument is read, so even --help gets that refusal.
 * Watch and purge exclude each other within one layer, while across layers the command line's
 * choice switches the other off. getopt_long keeps its state in globals, so two threads must not
 * run parseOptions at once.
 */
#include "app/options.hpp"

#include <getopt.h>

#include <algorithm>
#include <optional>

namespace zv {
namespace {

// The values start at 1000, above every character code, because getopt_long returns them through
// the same int as the short letters, 1 for a plain argument, ':' and '?'. parseOptions also relies
// on Watch being the smallest: a lower optopt is taken for a short option's letter.
enum OptionId : int {
    Watch = 1000,
    LogCalls,
    OnCall,
    OnRing,
    Pager,
    NoPager,
    PurgeBefore,
    PurgeOlderThan,
    Probe,
    Block,
    PageForId,
    HangUpBlocked
};
// The long forms return their short letters, so both spellings reach one case of the switch.
constexpr int Help = 'h';
constexpr int Version = 'V';

// getopt_long also accepts a unique beginning of a name, so "--log" means --log-calls, while
// "--purge" fits two rows and is refused. A new row can make a shortened form ambiguous. The row
// of nulls ends the table.
constexpr option LongOptions[] = {
    {.name = "watch", .has_arg = no_argument, .flag = nullptr, .val = Watch},
    {.name = "log-calls", .has_arg = no_argument, .flag = nullptr, .val = LogCalls},
    {.name = "on-call", .has_arg = required_argument, .flag = nullptr, .val = OnCall},
    {.name = "on-ring", .has_arg = required_argument, .flag = nullptr, .val = OnRing},
    {.name = "pager", .has_arg = no_argument, .flag = nullptr, .val = Pager},
    {.name = "no-pager", .has_arg = no_argument, .flag = nullptr, .val = NoPager},
    {.name = "purge-before", .has_arg = required_argument, .flag = nullptr, .val = PurgeBefore},
    {.name = "purge-older-than", .has_arg = required_argument, .flag = nullptr, .val = PurgeOlderThan},
    {.name = "help", .has_arg = no_argument, .flag = nullptr, .val = Help},
    {.name = "version", .has_arg = no_argument, .flag = nullptr, .val = Version},
    {.name = "probe", .has_arg = no_argument, .flag = nullptr, .val = Probe},
    {.name = "block", .has_arg = required_argument, .flag = nullptr, .val = Block},
    {.name = "page-for", .has_arg = required_argument, .flag = nullptr, .val = PageForId},
    {.name = "hang-up-blocked", .has_arg = no_argument, .flag = nullptr, .val = HangUpBlocked},
    {.name = nullptr, .has_arg = 0, .flag = nullptr, .val = 0},
};

// A yes/no environment variable: unset or empty keeps the default.
std::optional<bool> switchValue(const EnvLookup& getenv, const char* name, std::string& refusal) {
    // An empty result means either that the variable is unset or that its text is refused; only
    // refusal tells the two apart. The words match exactly as written: "on" is true, "ON" is
    // refused. A later bad switch replaces the refusal of an earlier one.
    const char* value = getenv(name);
    if (!value || !*value) return std::nullopt;
    const std::string text = value;
    if (text == "1" || text == "yes" || text == "true" || text == "on") return true;
    if (text == "0" || text == "no" || text == "false" || text == "off") return false;
    refusal = std::string(name) + " must be 1 or 0, not '" + text + "'";
    return std::nullopt;
}

// The refusal of a value, worded alike for every option and variable.
std::string badValue(const std::string& what, const char* takes, const std::string& value) {
    // For example: option '--purge-before' takes a date MM-DD-YY, not '13-01-24'.
    return what + " takes " + takes + ", not '" + value + "'";
}

// The longest purge age: the log's two-digit years cannot tell more apart.
constexpr long MostPurgeDays = 36500;

std::optional<PurgeRequest> purgeBefore(const std::string& what, const std::string& date, std::string& refusal) {
    if (!validPurgeDate(date)) {
        refusal = badValue(what, "a date MM-DD-YY", date);
        return std::nullopt;
    }
    // olderThanDays keeps its default of -1, so the filled date marks this kind of purge.
    return PurgeRequest{.before = date};
}

std::optional<PurgeRequest> purgeOlderThan(const std::string& what, const std::string& days, std::string& refusal) {
    // At most five digits keep std::stol within range, and an empty text or a sign fails before it
    // is called. "36500" passes, "36501" and "-1" are refused, and "007" counts as 7. The refusal
    // below spells the limit out, so it must change together with MostPurgeDays.
    const bool digits = !days.empty() && days.size() <= 5 &&
                        std::all_of(days.begin(), days.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stol(days) > MostPurgeDays) {
        refusal = badValue(what, "a number of days from 0 to 36500", days);
        return std::nullopt;
    }
    // The empty date says that the age decides. 0 is a valid age, distinct from the field's
    // default of -1.
    return PurgeRequest{.before = {}, .olderThanDays = std::stol(days)};
}

std::optional<PageFor> pageFor(const std::string& what, const std::string& word, std::string& refusal) {
    const std::optional<PageFor> rule = pageForOf(word);
    // refusal is written only for an unknown word, so callers may test either the result or the
    // text.
    if (!rule) refusal = badValue(what, "all, listed or known", word);
    return rule;
}

// The defaults, then what the environment says.
ParsedOptions fromEnvironment(const EnvLookup& getenv) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    // One text carries the outcome of all the variables. The switches are read whatever it holds,
    // but the checked values further down are read only while it is empty, so they cannot replace
    // an earlier refusal.
    std::string refusal;
    if (auto v = switchValue(getenv, "ZADOVAZI_WATCH", refusal)) o.watch = *v;
    if (auto v = switchValue(getenv, "ZADOVAZI_LOG_CALLS", refusal)) o.notify.logCalls = *v;
    if (auto v = switchValue(getenv, "ZADOVAZI_PAGER", refusal)) o.notify.pager = *v;
    if (auto v = switchValue(getenv, "ZADOVAZI_PROBE", refusal)) o.probe = *v;
    // The two programs and the block file are taken as they stand, even when empty. main looks the
    // programs up later, skipping an empty one, unless the run is a purge.
    if (const char* program = getenv("ZADOVAZI_ON_CALL")) o.notify.onCall = program;
    if (const char* program = getenv("ZADOVAZI_ON_RING")) o.notify.onRing = program;
    if (const char* file = getenv("ZADOVAZI_BLOCK")) o.notify.blockFile = file;
    if (auto v = switchValue(getenv, "ZADOVAZI_HANG_UP_BLOCKED", refusal)) o.notify.hangUpBlocked = *v;
    // A variable set to an empty text counts as unset, as it does for the switches.
    if (const char* word = getenv("ZADOVAZI_PAGE_FOR"); word && *word && refusal.empty())
        if (auto rule = pageFor("ZADOVAZI_PAGE_FOR", word, refusal)) o.notify.pageFor = *rule;
    if (const char* date = getenv("ZADOVAZI_PURGE_BEFORE"); date && *date && refusal.empty())
        o.purge = purgeBefore("ZADOVAZI_PURGE_BEFORE", date, refusal);
    // Read after ZADOVAZI_PURGE_BEFORE, so when both are set and valid the age replaces the date.
    if (const char* days = getenv("ZADOVAZI_PURGE_OLDER_THAN"); days && *days && refusal.empty())
        o.purge = purgeOlderThan("ZADOVAZI_PURGE_OLDER_THAN", days, refusal);
    if (refusal.empty() && o.watch && o.purge)
        refusal = "ZADOVAZI_WATCH and ZADOVAZI_PURGE_BEFORE or ZADOVAZI_PURGE_OLDER_THAN do not go together";
    if (!refusal.empty()) {
        parsed.action = ParsedOptions::Action::Refused;
        parsed.message = refusal;
    }
    return parsed;
}

// Starts from a fresh ParsedOptions, so none of the options gathered so far reach the caller, only
// the reason. The environment's refusals do not pass through here and go without the hint.
ParsedOptions refused(std::string message) {
    ParsedOptions parsed;
    parsed.action = ParsedOptions::Action::Refused;
    parsed.message = std::move(message) + " (see --help)";
    return parsed;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args, const EnvLookup& getenv) {
    ParsedOptions parsed = fromEnvironment(getenv);
    if (parsed.action == ParsedOptions::Action::Refused) return parsed;
    Options& o = parsed.options;

    // getopt_long works on a mutable argv of its own; "-" keeps the other arguments
    // in their order (returned as 1), ":" reports a missing value instead of printing.
    std::vector<std::string> storage;
    // argv points into these strings, so storage must be complete before the first data() is taken
    // and must stay unchanged until the last loop over argv is done. The first element fills the
    // program name's place, which getopt_long skips.
    storage.reserve(args.size() + 1);
    storage.emplace_back("zadovazi");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    for (std::string& a : storage) argv.push_back(a.data());
    // argv[argc] has to be null; argc is taken from storage and does not count this entry.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    std::vector<std::string> rest;
    // What the command line chose itself, which wins over the environment.
    bool watchGiven = false;
    bool purgeGiven = false;
    std::string refusal;
    // With opterr at 0 getopt_long prints nothing, and every complaint goes back to the caller as
    // text.
    opterr = 0;
    optind = 0;  // a fresh scan on every call
    for (;;) {
        // Cleared so that a letter left from an earlier scan is not taken for this option's. When
        // it stays 0, the argument as written names the option.
        optopt = 0;
        const int id = getopt_long(argc, argv.data(), "-:hV", LongOptions, nullptr);
        // -1 comes at the end of the arguments or after "--"; optind then stands at the first
        // argument not yet scanned.
        if (id == -1) break;
        // The argument getopt just looked at, for the messages: a short option by
        // its letter, a long one as written.
        const std::string seen = optopt > 0 && optopt < Watch    ? std::string("-") + static_cast<char>(optopt)
                                 : optind >= 1 && optind <= argc ? argv[static_cast<std::size_t>(optind - 1)]
                                                                 : "";
        switch (id) {
        // optarg is the plain argument itself, so text may stand between options: "/home --watch"
        // reads like "--watch /home".
        case 1: rest.emplace_back(optarg); break;
        case Watch:
            o.watch = true;
            watchGiven = true;
            break;
        case LogCalls: o.notify.logCalls = true; break;
        case OnCall: o.notify.onCall = optarg; break;
        case OnRing: o.notify.onRing = optarg; break;
        case Block: o.notify.blockFile = optarg; break;
        // A bad value ends the parse at once, so the first wrong option on the line is the one
        // reported.
        case PageForId:
            if (auto rule = pageFor("option '--page-for'", optarg, refusal))
                o.notify.pageFor = *rule;
            else
                return refused(refusal);
            break;
        case HangUpBlocked: o.notify.hangUpBlocked = true; break;
        // Both pager options write the same field, so the last one given wins.
        case Pager: o.notify.pager = true; break;
        case NoPager: o.notify.pager = false; break;
        case PurgeBefore:
        case PurgeOlderThan:
            // Each purge option replaces the whole request, be it the environment's or an earlier
            // option's: "--purge-before 01-01-24 --purge-older-than 30" leaves only the 30 days.
            o.purge = id == PurgeBefore ? purgeBefore("option '--purge-before'", optarg, refusal)
                                        : purgeOlderThan("option '--purge-older-than'", optarg, refusal);
            if (!o.purge) return refused(refusal);
            purgeGiven = true;
            break;
        // Returns in mid-scan: arguments after --help are not looked at, but a bad one before it
        // has already been refused.
        case Help: parsed.action = ParsedOptions::Action::Help; return parsed;
        case Version: parsed.action = ParsedOptions::Action::Version; return parsed;
        case Probe: o.probe = true; break;
        case ':': return refused("option '" + seen + "' needs a value");
        // getopt_long's '?' ends up here: an option that is unknown, ambiguous, or given a value
        // it does not take, such as "--watch=1".
        default: return refused("unknown option '" + seen + "'");
        }
    }
    // With ZADOVAZI_WATCH=1 set, --purge-older-than 30 turns watch off and purges. With
    // ZADOVAZI_PURGE_BEFORE set, --watch drops the purge, which main would otherwise run, since it
    // tests purge before watch.
    if (watchGiven && purgeGiven) return refused("--watch and a purge do not go together");
    if (watchGiven && !purgeGiven) o.purge.reset();
    if (purgeGiven && !watchGiven) o.watch = false;
    // After "--" everything is base-name text.
    for (int i = optind; i < argc; ++i) rest.emplace_back(argv[static_cast<std::size_t>(i)]);
    // Puts back one blank between words the shell has split: "/home" and "office" give "/home
    // office".
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i > 0) o.baseNameText += ' ';
        o.baseNameText += rest[i];
    }
    return parsed;
}

bool validPurgeDate(const std::string& text) {
    auto digits = [&](std::size_t at) {
        return text[at] >= '0' && text[at] <= '9' && text[at + 1] >= '0' && text[at + 1] <= '9';
    };
    // The length is tested first so that the fixed positions exist before they are indexed;
    // digits(6) reads up to text[7], the last character. After this line each std::stoi gets two
    // digits and cannot throw.
    if (text.size() != 8 || text[2] != '-' || text[5] != '-' || !digits(0) || !digits(3) || !digits(6)) return false;
    const int month = std::stoi(text.substr(0, 2));
    const int day = std::stoi(text.substr(3, 2));
    const int year = std::stoi(text.substr(6, 2));
    // February has 29 days here so that 02-29 reaches the leap-year test: 02-29-24 passes it,
    // 02-29-23 does not, as 23 % 4 is 3. The month must be checked before it indexes the table.
    constexpr int Days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > Days[month - 1]) return false;
    // February 29 only in a leap year; 00 is 2000, which was one.
    return !(month == 2 && day == 29 && year % 4 != 0);
}

// The newline belongs to the text because main writes it with fputs, which adds none.
std::string versionText() { return std::string("zadovazi ") + ZADOVAZI_VERSION + "\n"; }

// Kept by hand apart from the parser: a new option needs its lines here besides its id, its
// LongOptions row, its case in parseOptions and its variable in fromEnvironment.
std::string usageText() {
    return "Usage: zadovazi [OPTION]... [TEXT]\n"
           "Phone-call notifier: counts the rings of each incoming call on a modem's\n"
           "serial port, lists the call and has the modem dial a pager.\n"
           "\n"
           "TEXT names the configuration file: the text after the first \"/\" (or the\n"
           "whole text), in capitals, with .CFG added; no text or CODE gives VIVARIZ.CFG.\n"
           "  zadovazi /home     uses HOME.CFG in the current folder\n"
           "\n"
           "Options (each also set by the environment variable shown; the command line wins):\n"
           "  --watch            wait for calls without a terminal, telling each event as a\n"
           "                     JSON line on standard output           ZADOVAZI_WATCH=1\n"
           "  --on-call PROGRAM  run PROGRAM (no shell) for each finished call, with the\n"
           "                     call in its environment: ZADOVAZI_DATE, ZADOVAZI_TIME,\n"
           "                     ZADOVAZI_RINGS, ZADOVAZI_NUMBER, ZADOVAZI_NAME,\n"
           "                     ZADOVAZI_LISTED_NAME (the DIALER list's name for the\n"
           "                     number), ZADOVAZI_CALL_NUMBER, ZADOVAZI_EVENT=call\n"
           "                                                             ZADOVAZI_ON_CALL\n"
           "  --on-ring PROGRAM  run PROGRAM the same way once for each call while it still\n"
           "                     rings: when the caller is known, or at the second ring\n"
           "                     without caller ID; ZADOVAZI_EVENT=ring  ZADOVAZI_ON_RING\n"
           "  --pager            dial the pager after each call (the default)\n"
           "  --no-pager         do not dial the pager                  ZADOVAZI_PAGER=0\n"
           "  --log-calls        keep received calls in the call log   ZADOVAZI_LOG_CALLS=1\n"
           "  --block FILE       page for nobody in FILE (numbers, PRIVATE, OUT OF AREA,\n"
           "                     UNKNOWN; # starts a comment)              ZADOVAZI_BLOCK\n"
           "  --page-for all|listed|known\n"
           "                     page for every call (the default), only for callers on\n"
           "                     the DIALER list, or only for callers that sent a number\n"
           "                                                            ZADOVAZI_PAGE_FOR\n"
           "  --hang-up-blocked  take the line and hang up on a blocked caller as soon\n"
           "                     as caller ID names it          ZADOVAZI_HANG_UP_BLOCKED=1\n"
           "  --probe            ask the modem on the configured port what it is and which\n"
           "                     caller ID command it takes, print the MODEM\n"
           "                     INITIALIZATION string for SETTINGS, and end: exit status\n"
           "                     0 when the modem answered, 1 when not  ZADOVAZI_PROBE=1\n"
           "  --purge-before MM-DD-YY\n"
           "                     remove the call log's entries dated before MM-DD-YY, as\n"
           "                     LOG PURGE does, print how many lines stayed and went, and\n"
           "                     end                                ZADOVAZI_PURGE_BEFORE\n"
           "  --purge-older-than DAYS\n"
           "                     the same, before the date DAYS days ago (365: keep a\n"
           "                     year)                          ZADOVAZI_PURGE_OLDER_THAN\n"
           "  -h, --help         show this text and end\n"
           "  -V, --version      show the version and end\n"
           "An option's value follows it, or comes after \"=\": --on-call=/usr/bin/page-me\n"
           "\n"
           "Serial ports: COM1 to COM4 stand for /dev/ttyS0 to /dev/ttyS3; the variables\n"
           "ZADOVAZI_COM1 to ZADOVAZI_COM4 name another device (a USB modem, a pty).\n"
           "\n"
           "Exit status: 0 when ended by QUIT, by SIGTERM or SIGINT in watch mode, or after\n"
           "a purge; 1 when the program had to stop on a failure (a purge that failed:\n"
           "the log stays as it was); 2 for a command line that is refused; 78 when the\n"
           "watch mode or a purge cannot start: no configuration file or one that cannot\n"
           "be read, settings it cannot work with, or a COM port that is not available.\n";
}

}  // namespace zv

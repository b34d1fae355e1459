#include "app/options.hpp"

#include <getopt.h>

#include <optional>

namespace zv {
namespace {

enum OptionId : int { Watch = 1000, LogCalls, OnCall, OnRing, Pager, NoPager, Help, Version, Probe };

constexpr option LongOptions[] = {
    {.name = "watch", .has_arg = no_argument, .flag = nullptr, .val = Watch},
    {.name = "log-calls", .has_arg = no_argument, .flag = nullptr, .val = LogCalls},
    {.name = "on-call", .has_arg = required_argument, .flag = nullptr, .val = OnCall},
    {.name = "on-ring", .has_arg = required_argument, .flag = nullptr, .val = OnRing},
    {.name = "pager", .has_arg = no_argument, .flag = nullptr, .val = Pager},
    {.name = "no-pager", .has_arg = no_argument, .flag = nullptr, .val = NoPager},
    {.name = "help", .has_arg = no_argument, .flag = nullptr, .val = Help},
    {.name = "version", .has_arg = no_argument, .flag = nullptr, .val = Version},
    {.name = "probe", .has_arg = no_argument, .flag = nullptr, .val = Probe},
    {.name = nullptr, .has_arg = 0, .flag = nullptr, .val = 0},
};

// A yes/no environment variable: unset or empty keeps the default.
std::optional<bool> switchValue(const EnvLookup& getenv, const char* name, std::string& refusal) {
    const char* value = getenv(name);
    if (!value || !*value) return std::nullopt;
    const std::string text = value;
    if (text == "1" || text == "yes" || text == "true" || text == "on") return true;
    if (text == "0" || text == "no" || text == "false" || text == "off") return false;
    refusal = std::string(name) + " must be 1 or 0, not '" + text + "'";
    return std::nullopt;
}

// The defaults, then what the environment says.
ParsedOptions fromEnvironment(const EnvLookup& getenv) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    std::string refusal;
    if (auto v = switchValue(getenv, "ZADOVAZI_WATCH", refusal)) o.watch = *v;
    if (auto v = switchValue(getenv, "ZADOVAZI_LOG_CALLS", refusal)) o.notify.logCalls = *v;
    if (auto v = switchValue(getenv, "ZADOVAZI_PAGER", refusal)) o.notify.pager = *v;
    if (auto v = switchValue(getenv, "ZADOVAZI_PROBE", refusal)) o.probe = *v;
    if (const char* program = getenv("ZADOVAZI_ON_CALL")) o.notify.onCall = program;
    if (const char* program = getenv("ZADOVAZI_ON_RING")) o.notify.onRing = program;
    if (!refusal.empty()) {
        parsed.action = ParsedOptions::Action::Refused;
        parsed.message = refusal;
    }
    return parsed;
}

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
    storage.reserve(args.size() + 1);
    storage.emplace_back("zadovazi");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    std::vector<std::string> rest;
    opterr = 0;
    optind = 0;  // a fresh scan on every call
    for (;;) {
        optopt = 0;
        const int id = getopt_long(argc, argv.data(), "-:", LongOptions, nullptr);
        if (id == -1) break;
        // The argument getopt just looked at, for the messages: a short option by
        // its letter, a long one as written.
        const std::string seen = optopt > 0 && optopt < Watch    ? std::string("-") + static_cast<char>(optopt)
                                 : optind >= 1 && optind <= argc ? argv[static_cast<std::size_t>(optind - 1)]
                                                                 : "";
        switch (id) {
        case 1: rest.emplace_back(optarg); break;
        case Watch: o.watch = true; break;
        case LogCalls: o.notify.logCalls = true; break;
        case OnCall: o.notify.onCall = optarg; break;
        case OnRing: o.notify.onRing = optarg; break;
        case Pager: o.notify.pager = true; break;
        case NoPager: o.notify.pager = false; break;
        case Help: parsed.action = ParsedOptions::Action::Help; return parsed;
        case Version: parsed.action = ParsedOptions::Action::Version; return parsed;
        case Probe: o.probe = true; break;
        case ':': return refused("option '" + seen + "' needs a value");
        default: return refused("unknown option '" + seen + "'");
        }
    }
    // After "--" everything is base-name text.
    for (int i = optind; i < argc; ++i) rest.emplace_back(argv[static_cast<std::size_t>(i)]);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i > 0) o.baseNameText += ' ';
        o.baseNameText += rest[i];
    }
    return parsed;
}

std::string versionText() { return std::string("zadovazi ") + ZADOVAZI_VERSION + "\n"; }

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
           "  --probe            ask the modem on the configured port what it is and which\n"
           "                     caller ID command it takes, print the MODEM\n"
           "                     INITIALIZATION string for SETTINGS, and end: exit status\n"
           "                     0 when the modem answered, 1 when not  ZADOVAZI_PROBE=1\n"
           "  --help             show this text and end\n"
           "  --version          show the version and end\n"
           "\n"
           "Serial ports: COM1 to COM4 stand for /dev/ttyS0 to /dev/ttyS3; the variables\n"
           "ZADOVAZI_COM1 to ZADOVAZI_COM4 name another device (a USB modem, a pty).\n"
           "\n"
           "Exit status: 0 when ended by QUIT or, in watch mode, by SIGTERM or SIGINT;\n"
           "1 when watch mode cannot read the configuration or use the port, or the\n"
           "program had to stop on a failure; 2 for a command line that is refused.\n";
}

}  // namespace zv

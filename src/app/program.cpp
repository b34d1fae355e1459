#include "app/program.hpp"

#include <iterator>
#include <optional>

#include "activate/ring_monitor.hpp"
#include "app/base_name.hpp"
#include "app/screens.hpp"
#include "base/blank_text.hpp"
#include "base/error_messages.hpp"
#include "dialer/dialer.hpp"
#include "log/call_log.hpp"
#include "platform/close_everything.hpp"
#include "settings/config_file.hpp"
#include "settings/settings_form.hpp"
#include "ui/menu_box.hpp"
#include "ui/menu_slots.hpp"

namespace zv {

namespace {

// What the main menu's items do, in the order of the items.
enum class MainFunction { Activate, Dialer, Log, Settings, Quit };

struct MainItem {
    MainFunction function;
    const char* item;
    const char* description;
};
constexpr MainItem MainItems[] = {
    {.function = MainFunction::Activate, .item = "ACTIVATE", .description = "ACTIVATE the CALL NOTIFICATION SYSTEM"},
    {.function = MainFunction::Dialer, .item = "DIALER", .description = "Use the modem to dial your phone"},
    {.function = MainFunction::Log, .item = "LOG", .description = "View or purge the Call LOG"},
    {.function = MainFunction::Settings, .item = "SETTINGS", .description = "Set Modem, Phone & File information"},
    {.function = MainFunction::Quit, .item = "QUIT", .description = "Leave program"},
};
constexpr int MainItemCount = static_cast<int>(std::size(MainItems));

// The function of a main menu item (1 is the first item).
std::optional<MainFunction> functionOfItem(int item) {
    if (item < 1 || item > MainItemCount) return std::nullopt;
    return MainItems[item - 1].function;
}

void showExitBanner(Services& sys) {
    sys.screen.color(colour::Normal);
    sys.screen.clear();
    for (const std::string& line : exitBanner()) sys.screen.printLine(line);
}

}  // namespace

bool mainMenuPass(Services& sys, ProgramState& state, Notifier& notifier) {
    MenuState& menu = state.menu;
    // A clear screen, the main menu's items and a blank bottom line.
    sys.screen.color(colour::Normal);
    sys.screen.clear();
    for (int i = 1; i <= MainItemCount; ++i) {
        menu.items[i] = MainItems[i - 1].item;
        menu.help[i] = MainItems[i - 1].description;
    }
    menu.slot = menuslot::Main;
    menu.title = "  MAIN  ";
    menu.menuStyle = style::Bar;
    menu.count = MainItemCount;
    sys.screen.locate(TextScreen::Rows, 1);
    sys.screen.print(state.blankLine);
    menuBox(menu, sys.screen, sys.keyboard, sys.clock);
    if (menu.endKey() != key::Enter) return false;
    // The derived settings, then the chosen function.
    state.derived = deriveSettings(state.settings);
    const std::optional<MainFunction> chosen = functionOfItem(menu.result[menuslot::Main]);
    if (!chosen) return false;
    switch (*chosen) {
    case MainFunction::Activate: ringMonitor(sys, state.derived, state.calls, notifier); break;
    case MainFunction::Dialer: dialer(sys, menu, state.settings, state.derived); break;
    case MainFunction::Log: callLog(sys, menu, state.derived.logFileName); break;
    case MainFunction::Settings: settingsForm(sys, menu, state.settings, configFileName(state.configBaseName)); break;
    case MainFunction::Quit: return quitConfirm(sys, menu);
    }
    return false;
}

void runProgram(Services& sys, ProgramState& state, const std::string& commandLine, Notifier& notifier) {
    state.configBaseName = configBaseName(commandLine);
    try {
        // The configuration and the title screen; NO in the error trap skips the rest of start-up.
        loadConfig(sys.files, sys.trap, configFileName(state.configBaseName), state.settings);
        state.calls.callCount = 0;
        sys.screen.color(colour::Normal);
        sys.screen.clear();
        titleScreen(sys);
    } catch (const BackToMainMenu&) {
        closeEverything(sys.files, sys.serial);
    }
    // The main menu loop; NO in the error trap starts its next pass.
    for (;;) {
        try {
            if (mainMenuPass(sys, state, notifier)) break;
        } catch (const BackToMainMenu&) {
            closeEverything(sys.files, sys.serial);
        }
    }
    closeEverything(sys.files, sys.serial);
    showExitBanner(sys);
}

std::vector<std::string> callsNotLogged(Files& files, Clock& clock, ReceivedCallLog& waiting) {
    std::vector<std::string> told;
    // One last try each, one line at a time, so that each line that cannot go in is
    // named with its own reason: the lock another program keeps, or a failure.
    for (const auto& [logName, line] : waiting.takeWaiting()) {
        const ReceivedCallLog::Tried tried = waiting.append(files, logName, line, clock.monotonic());
        const std::string call = withoutTrailingBlanks(line);
        if (tried.failure)
            told.push_back("a received call was not logged: " + failureText(*tried.failure) + ": " + call);
        else if (!waiting.takeWaiting().empty())
            told.push_back("a received call was not logged: " + logName + " is locked by another program: " + call);
    }
    return told;
}

}  // namespace zv

#include "settings/config_file.hpp"

namespace zv {

std::string configFileName(const std::string& configBaseName) { return configBaseName + ".CFG"; }

void loadConfig(Services& sys, const std::string& fileName, SettingsValues& values) {
    Files& files = sys.files;
    // 1. Opening for appending creates an empty file when there is none.
    FileHandle probe = trapped(sys.trap, [&] { return files.openAppend(fileName); });
    trapped(sys.trap, [&] { files.close(probe); });
    // 2. to 4. Read as many lines as the file has, at most 20.
    FileHandle in = trapped(sys.trap, [&] { return files.openInput(fileName); });
    for (int n = 1; n <= ConfigLineCount; ++n) {
        if (trapped(sys.trap, [&] { return files.atEnd(in); })) break;
        values[n] = trapped(sys.trap, [&] { return files.readLine(in); });
    }
    trapped(sys.trap, [&] { files.close(in); });
}

void saveConfig(Services& sys, const std::string& fileName, const SettingsValues& values) {
    Files& files = sys.files;
    FileHandle out = trapped(sys.trap, [&] { return files.openReplacement(fileName); });
    for (int n = 1; n <= ConfigLineCount; ++n) trapped(sys.trap, [&] { files.writeLine(out, values[n]); });
    trapped(sys.trap, [&] { files.commitReplacement(out); });
}

}  // namespace zv

#include "settings/config_file.hpp"

#include "platform/files/open_if_there.hpp"

namespace zv {

std::string configFileName(const std::string& configBaseName) { return configBaseName + ".CFG"; }

void loadConfig(Files& files, ErrorTrap& trap, const std::string& fileName, SettingsValues& values) {
    // A file that is there is only read, so that a write-protected one still loads
    // (only saving it fails); a missing one is created empty.
    std::optional<FileHandle> opened = openIfThere(files, trap, fileName);
    if (!opened) {
        FileHandle made = trapped(trap, [&] { return files.openAppend(fileName); });
        trapped(trap, [&] { files.close(made); });
        opened = trapped(trap, [&] { return files.openInput(fileName); });
    }
    FileHandle in = *opened;
    // Read as many lines as the file has, at most 20.
    for (int n = 1; n <= ConfigLineCount; ++n) {
        if (trapped(trap, [&] { return files.atEnd(in); })) break;
        values[n] = trapped(trap, [&] { return files.readLine(in); });
    }
    trapped(trap, [&] { files.close(in); });
}

void saveConfig(Files& files, ErrorTrap& trap, const std::string& fileName, const SettingsValues& values) {
    FileHandle out = trapped(trap, [&] { return files.openReplacement(fileName); });
    for (int n = 1; n <= ConfigLineCount; ++n) trapped(trap, [&] { files.writeLine(out, values[n]); });
    trapped(trap, [&] { files.commitReplacement(out); });
}

}  // namespace zv

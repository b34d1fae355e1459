#include "settings/config_file.hpp"

#include "platform/files/open_if_there.hpp"

namespace zv {

std::string configFileName(const std::string& configBaseName) { return configBaseName + ".CFG"; }

void loadConfig(Services& sys, const std::string& fileName, SettingsValues& values) {
    Files& files = sys.files;
    // A file that is there is only read, so that a write-protected one still loads
    // (only saving it fails); a missing one is created empty.
    std::optional<FileHandle> opened = openIfThere(files, sys.trap, fileName);
    if (!opened) {
        FileHandle made = trapped(sys.trap, [&] { return files.openAppend(fileName); });
        trapped(sys.trap, [&] { files.close(made); });
        opened = trapped(sys.trap, [&] { return files.openInput(fileName); });
    }
    FileHandle in = *opened;
    // Read as many lines as the file has, at most 20.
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

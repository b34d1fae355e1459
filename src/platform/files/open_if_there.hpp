#pragma once
// Opening a file that may not be there yet.
#include <optional>
#include <string>

#include "base/error_trap.hpp"
#include "platform/files/files.hpp"

namespace zv {

// The named file opened for reading, or nothing when there is no such file. Every
// other failure (a directory at that name, a missing folder, no permission) goes
// to the trap, so that a file that is there but cannot be read is never taken for
// an empty one and then overwritten.
inline std::optional<FileHandle> openIfThere(Files& files, ErrorTrap& trap, const std::string& name) {
    for (;;) {
        try {
            return files.openInput(name);
        } catch (const PlatformError& failure) {
            if (failure.code() == err::FileNotFound) return std::nullopt;
            trap.handle(failure);
        }
    }
}

}  // namespace zv

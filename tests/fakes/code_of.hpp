#pragma once
// What a platform operation raised, for comparing with the expected error code.
#include <functional>

#include "base/error_trap.hpp"

namespace zv::test {

// The code of the failure op raises, or 0 when it succeeds.
inline int codeOf(const std::function<void()>& op) {
    try {
        op();
    } catch (const PlatformError& failure) {
        return failure.code();
    }
    return 0;
}

}  // namespace zv::test

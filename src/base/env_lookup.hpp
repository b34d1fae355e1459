#pragma once
// How the program reads its environment: through a lookup that a test can replace.
#include <functional>

namespace zv {

// Looks up an environment variable (nullptr when unset).
using EnvLookup = std::function<const char*(const char*)>;

}  // namespace zv

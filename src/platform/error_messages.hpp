#pragma once
// The words the program shows for an error code, looked up in ErrorTable: the
// error screen shows them, and so do the watch mode's reports and the ring
// monitor's status rows.
#include <string>

#include "platform/error_codes.hpp"

namespace zv {

// The text for an error code ("ERROR # n" for a code without words of its own).
std::string errorMessage(int code);

}  // namespace zv

#pragma once
// The words the program shows for an error code, looked up in ErrorTable: the
// error screen shows them, and so do the watch mode's reports and the ring
// monitor's status rows.
#include <string>

#include "base/error_codes.hpp"

namespace zv {

// The text for an error code ("ERROR # n" for a code without words of its own).
std::string errorMessage(int code);
// The words a report gives for an error code: the message where the code has one,
// else the failure's name (FILE NOT FOUND for 53); "ERROR # n" only for a number
// that is no code at all.
std::string errorWords(int code);
// The words for a report of a failure that was told with `message`: the message,
// unless it is the bare default form of a code that has words.
std::string reportWords(int code, const std::string& message);

}  // namespace zv

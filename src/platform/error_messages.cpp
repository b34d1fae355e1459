/*
 * Looks an error code up in one fixed table and falls back to showing its number, so every code
 * yields some text.
 */
#include "platform/error_messages.hpp"

#include <map>

namespace zv {

std::string errorMessage(int code) {
    // Built on the first call and kept for later ones, which only search it.
    static const std::map<int, std::string> messages{
        {7, "OUT OF MEMORY"},         {24, "PRINTER TIMEOUT"},          {25, "PRINTER NOT READY"},
        {27, "PRINTER OUT OF PAPER"}, {52, "PRINTER UNDEFINED"},        {57, "PRINTER I/O ERROR"},
        {61, "THE DISK IS FULL"},     {68, "DEVICE UNAVAILABLE"},       {70, "PERMISSION DENIED"},
        {71, "DISK NOT READY"},       {72, "DISK MEDIA ERROR"},         {73, "DOS FEATURE UNAVAILABLE"},
        {75, "PATH/FILE ACCESS ERROR"}, {76, "PATH NOT FOUND"},
    };
    auto it = messages.find(code);
    // 61 gives "THE DISK IS FULL"; 5, not in the table, gives "ERROR # 5".
    return it != messages.end() ? it->second : "ERROR # " + std::to_string(code);
}

}  // namespace zv

#pragma once
// The program's error codes and the words it has for each.
//
// How this works: every failure of a file, device, printer or memory operation
// carries one code of a fixed numbering (the err:: names below). ErrorTable holds
// each code once with its message: the error screen shows it before "TRY AGAIN?",
// and the watch mode's error lines and JSON events and ACTIVATE's status rows use
// the same words. A code without a message of its own, and a number that is no
// code at all, is shown in the default form "ERROR # n" (see errorMessage); the
// reports name its failure in words all the same (see errorWords).
#include <string_view>

namespace zv {

namespace err {
inline constexpr int IllegalFunctionCall = 5;  // an argument out of range
inline constexpr int OutOfMemory = 7;
inline constexpr int DeviceTimeout = 24;
inline constexpr int DeviceFault = 25;
inline constexpr int OutOfPaper = 27;
inline constexpr int BadFileNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;  // a file used in a way it was not opened for
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIoError = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEnd = 62;
inline constexpr int BadFileName = 64;
inline constexpr int TooManyFiles = 67;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int BufferOverflow = 69;  // the communication buffer's
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int DiskMediaError = 72;
inline constexpr int FeatureUnavailable = 73;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
}  // namespace err

struct ErrorWords {
    int code;
    std::string_view message;  // empty: the default form
    // What the reports (the watch mode's events and error lines, the command
    // line's messages) say where the screen shows the default form, so that no
    // report is a bare number; empty where the message says it.
    std::string_view words = {};
};

inline constexpr ErrorWords ErrorTable[] = {
    {.code = err::IllegalFunctionCall, .message = {}, .words = "ILLEGAL FUNCTION CALL"},
    {.code = err::OutOfMemory, .message = "OUT OF MEMORY"},
    {.code = err::DeviceTimeout, .message = "PRINTER TIMEOUT"},
    {.code = err::DeviceFault, .message = "PRINTER NOT READY"},
    {.code = err::OutOfPaper, .message = "PRINTER OUT OF PAPER"},
    {.code = err::BadFileNumber, .message = "PRINTER UNDEFINED"},
    {.code = err::FileNotFound, .message = {}, .words = "FILE NOT FOUND"},
    {.code = err::BadFileMode, .message = {}, .words = "BAD FILE MODE"},
    {.code = err::FileAlreadyOpen, .message = {}, .words = "FILE ALREADY OPEN"},
    {.code = err::DeviceIoError, .message = "PRINTER I/O ERROR"},
    {.code = err::FileAlreadyExists, .message = {}, .words = "FILE ALREADY EXISTS"},
    {.code = err::DiskFull, .message = "THE DISK IS FULL"},
    {.code = err::InputPastEnd, .message = {}, .words = "INPUT PAST END OF FILE"},
    {.code = err::BadFileName, .message = {}, .words = "BAD FILE NAME"},
    {.code = err::TooManyFiles, .message = {}, .words = "TOO MANY FILES"},
    {.code = err::DeviceUnavailable, .message = "DEVICE UNAVAILABLE"},
    {.code = err::BufferOverflow, .message = {}, .words = "COMMUNICATION BUFFER OVERFLOW"},
    {.code = err::PermissionDenied, .message = "PERMISSION DENIED"},
    {.code = err::DiskNotReady, .message = "DISK NOT READY"},
    {.code = err::DiskMediaError, .message = "DISK MEDIA ERROR"},
    {.code = err::FeatureUnavailable, .message = "DOS FEATURE UNAVAILABLE"},
    {.code = err::PathFileAccessError, .message = "PATH/FILE ACCESS ERROR"},
    {.code = err::PathNotFound, .message = "PATH NOT FOUND"},
};

}  // namespace zv

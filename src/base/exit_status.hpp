#pragma once
// The program's exit statuses besides 0 (done) and 1 (failed), for every mode.

namespace zv {

// Exit status of a refused command line.
inline constexpr int UsageExitStatus = 2;
// Exit status of a start that the settings or the port refuse (EX_CONFIG of
// sysexits.h): a service manager is told not to start it again and again.
inline constexpr int ConfigExitStatus = 78;

}  // namespace zv

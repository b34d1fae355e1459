#include "platform/service_manager.hpp"

#ifdef ZADOVAZI_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace zv {

#ifdef ZADOVAZI_HAVE_SYSTEMD
void SystemdManager::ready() { sd_notify(0, "READY=1"); }
void SystemdManager::alive() { sd_notify(0, "WATCHDOG=1"); }
void SystemdManager::stopping() { sd_notify(0, "STOPPING=1"); }
bool SystemdManager::available() { return true; }
#else
void SystemdManager::ready() {}
void SystemdManager::alive() {}
void SystemdManager::stopping() {}
bool SystemdManager::available() { return false; }
#endif

}  // namespace zv

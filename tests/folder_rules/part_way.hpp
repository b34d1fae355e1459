#pragma once
// phonelist, which names the platform's files alone, reaching into another of the
// platform's parts (the lock files of the serial layer) and into the bundle of them
// all; its files part passes.
// The check names the includes in this order (tests/CMakeLists.txt), which sorting
// them would change.
// clang-format off
#include "platform/files/files.hpp"
#include "platform/serial/uucp_lock.hpp"
#include <platform/files/open_if_there.hpp>
#include <platform/services.hpp>
// clang-format on

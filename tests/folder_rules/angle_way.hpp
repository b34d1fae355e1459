#pragma once
// ui reaching up into a layer above it through angle brackets, directly and by a
// path that climbs out of its folder. The check names the includes in this order
// (tests/CMakeLists.txt), which sorting them would change.
// clang-format off
#include <string>
#include <ui/menu_box.hpp>
#include <notify/notifier.hpp>
#include <../notify/notifier.hpp>
// clang-format on

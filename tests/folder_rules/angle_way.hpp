#pragma once
// ui reaching up into a layer above it through angle brackets, directly and by a
// path that climbs out of its folder.
#include <string>
#include <ui/menu_box.hpp>
#include <notify/notifier.hpp>
#include <../notify/notifier.hpp>

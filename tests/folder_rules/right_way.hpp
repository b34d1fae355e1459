#pragma once
// Includes a folder of ui's may make: its own, a folder it names and one that
// folder names, and a file beside it.
#include "platform/terminal/text_screen.hpp"
#include "ui/menu_box.hpp"
#include "base/colour.hpp"
#include "right_way_too.hpp"

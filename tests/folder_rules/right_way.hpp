#pragma once
// Includes a folder of ui's may make: its own, a folder it names and one that
// folder names, and a file beside it; in angle brackets the same, and system
// headers, whose first folder is none of the project's.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <base/colour.hpp>
#include <platform/terminal/text_screen.hpp>
#include <string>
#include "base/colour.hpp"
#include "platform/terminal/text_screen.hpp"
#include "right_way_too.hpp"
#include "ui/menu_box.hpp"

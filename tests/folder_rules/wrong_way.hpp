#pragma once
// ui reaching up into a layer above it.
#include "ui/menu_box.hpp"
#include "notify/notifier.hpp"

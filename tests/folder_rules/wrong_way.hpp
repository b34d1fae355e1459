#pragma once
// ui reaching up into a layer above it.
#include "notify/notifier.hpp"
#include "ui/menu_box.hpp"

#pragma once
// ui reaching past its folders by a path that climbs out of it.
#include "../notify/notifier.hpp"

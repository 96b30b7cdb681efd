#pragma once
// A random draw from a value interval of a sound script or a response rule.
#include "shared/sound/interval.h"

// The start when the range is 0, else a random value from start to start + range.
float RandomInterval(const interval_t& interval);

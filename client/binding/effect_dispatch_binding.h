#pragma once
// The client's dispatch of a named effect, for the shared effect helpers.
#include "client/effects/effects.h"

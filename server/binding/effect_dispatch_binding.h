#pragma once
// The server's dispatch of a named effect, for the shared effect helpers.
#include "server/effects/effect_dispatch.h"

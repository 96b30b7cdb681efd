#pragma once
// The fuzz target runs the decal groups as the server's game system does.
#include "server/binding/gamesystem_binding.h"

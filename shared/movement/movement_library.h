#pragma once
// For the movement's own sources: the library's player and entity classes,
// its traces, game rules and move helper under the names the movement calls,
// and the few rules in which the two libraries deliberately differ. Each
// library supplies its own movement_binding.h (server/binding/, client/binding/).
#include "shared/movement/imovehelper.h"
#include "shared/movement/movement_rules.h"
#include "shared/movement/movement_types.h"

#include "movement_binding.h"

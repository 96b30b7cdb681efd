#pragma once
// Whether the gravity weapon runs in its charged form. Its state is the global
// "super_phys_gun", which the map sets while that form is in play.
#include "server/entity/globalstate.h"

inline bool IsSuperPhysGunActive() { return GlobalEntity_GetStateByName("super_phys_gun") == GLOBAL_ON; }

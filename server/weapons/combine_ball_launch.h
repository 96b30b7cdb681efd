#pragma once
// The energy ball the pulse rifle's charged shot launches.
#include "brodel1/math/vector.h"

class CBaseEntity;

// Creates a "prop_combine_ball" at origin flying at velocity, of the radius and mass
// given, gone after lifetime seconds, owned by owner; null when none could be made.
CBaseEntity* LaunchCombineBall(const Vector& origin, const Vector& velocity, float radius, float mass, float lifetime,
							   CBaseEntity* owner);

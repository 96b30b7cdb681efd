#include "server/world/toss.h"

Vector ComputeTossVelocity(CBaseEntity*, const Vector&, const Vector&, float, float, bool) { return vec3_origin; }

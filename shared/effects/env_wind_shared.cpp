#include "shared/effects/env_wind_shared.h"

#include "brodel1/math/vector.h"

namespace
{
Vector g_windVelocity(0.0f, 0.0f, 0.0f);
} // namespace

void ResetWindspeed() { g_windVelocity = Vector(0.0f, 0.0f, 0.0f); }

void GetWindspeedAtTime(float, Vector& velocity) { velocity = g_windVelocity; }

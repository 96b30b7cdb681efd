#pragma once
// The arithmetic of the entity and player proxies, apart from the entities
// they read it from.
#include <cstddef>
#include <cstdint>

#include "brodel1/math/mathlib.h"

// The cosine between the player's facing and the direction to the entity, scaled.
float PlayerViewValue(const Vector& playerCentre, const QAngle& playerAngles, const Vector& entityCentre, float scale);
// A pupil's light value one frame on: it narrows towards a brighter target at
// closeRate a second and widens towards a darker one at openRate.
float PupilStep(float current, float target, float closeRate, float openRate, float frameTime);
// The texture frame of a light value, within 0..frames - 1.
int PupilFrame(int frames, float value);
// A player logo's identifier as eight hex digits, its bytes in memory order (empty when out is too small).
void PlayerLogoHex(uint32_t logo, char* out, size_t size);
// "temp/" and the logo's eight hex digits.
void PlayerLogoTextureName(uint32_t logo, char* out, size_t size);

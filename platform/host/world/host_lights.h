#pragma once
// The host's lighting: the point lights a map's entity text places, each
// falling off with the square of the distance, over an even ambient light.
#include <vector>

#include "brodel1/math/vector.h"

struct HostPointLight
{
	Vector origin;
	Vector colour; // 0..1 per channel, already times the brightness
};

// Every "light" and "light_spot" with an "origin"; "_light" is "r g b brightness"
// (0..255 each, brightness 200 when left out; white 200 without the key).
// Text that does not read ends the search there.
std::vector<HostPointLight> HostLights_Find(const char* entityText);

// A light's share at a point: colour x (100 / distance)^2, the distance at least 1.
// With a normal, only lights in front of it count, by the cosine of their angle.
Vector HostLight_Share(const HostPointLight& light, const Vector& point, const Vector* normal);

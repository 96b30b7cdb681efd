#pragma once
// Checks and constants the host's world files share; private to their sources.
#include <cmath>

#include "brodel1/math/vector.h"

constexpr float kDegreesPerRadian = 57.29578f;

inline bool IsFiniteVector(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline bool IsFiniteAngles(const QAngle& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

#pragma once
// Private helpers of the math library's sources.
#include <cmath>

#include "brodel1/math/mathlib.h"

namespace mathutil
{
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// Sine and cosine of single-precision radians, each rounded to single precision.
inline void SinCos(float radians, float& s, float& c)
{
	// Most angles the game turns into matrices are upright: a zero turn has its exact answer
	// (the sine keeps the zero's sign, as the library's does) without the library's work.
	if (radians == 0.0f)
	{
		s = radians;
		c = 1.0f;
		return;
	}
	s = static_cast<float>(std::sin(static_cast<double>(radians)));
	c = static_cast<float>(std::cos(static_cast<double>(radians)));
}

inline void SinCosDegrees(float degrees, float& s, float& c)
{
	float radians = degrees * kDegToRad;
	SinCos(radians, s, c);
}

inline float Atan2Degrees(float y, float x)
{
	return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))) * kRadToDeg;
}
} // namespace mathutil

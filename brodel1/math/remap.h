#pragma once
// A value carried from the span a..b onto c..d and held inside c..d. A span of
// no width is a step at b: c below it, d from b on.
#include <algorithm>

inline float RemapValClamped(float value, float a, float b, float c, float d)
{
	if (a == b)
		return value >= b ? d : c;
	const float t = std::clamp((value - a) / (b - a), 0.0f, 1.0f);
	return c + (d - c) * t;
}

#ifndef QV_SCENES_CHOREO_INTERNAL_H
#define QV_SCENES_CHOREO_INTERNAL_H

// Small helpers shared by the choreography sources; not part of their interface.

#include <cmath>
#include <cstddef>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/quenlib/qstrings.h"

namespace choreo
{

// Copies src into a fixed field, cut to size - 1 characters; null reads as "".
inline void CopyName(char* dest, size_t size, const char* src)
{
	if (size == 0)
		return;
	if (!src)
		src = "";
	size_t len = strlen(src);
	if (len > size - 1)
		len = size - 1;
	memcpy(dest, src, len);
	dest[len] = '\0';
}

inline bool NamesEqual(const char* a, const char* b) { return Q_strcasecmp(a ? a : "", b ? b : "") == 0; }

inline float Clamp01(float v)
{
	if (!(v >= 0.0f)) // also catches NaN
		return 0.0f;
	return v > 1.0f ? 1.0f : v;
}

// A curve point: x the time, y the value.
inline Vector MakePoint(float x, float y) { return Vector(x, y, 0.0f); }

// Segment parameter of t between two sample times, clamped to 0..1.
inline float SegmentFraction(float t, float t0, float t1)
{
	const float len = t1 - t0;
	if (!(len > 0.0f))
		return 0.0f;
	return Clamp01((t - t0) / len);
}

// The value at time t of a ramp of `count` samples, read through `bounded(i)`,
// which answers the ramp's virtual end points for i = -1 and i = count: a
// Catmull-Rom curve through the segment holding t and its neighbours, clamped to 0..1.
template <class BoundedSample> float EvaluateRamp(float t, int count, BoundedSample bounded)
{
	int i;
	for (i = -1; i < count; ++i)
	{
		if (t >= bounded(i).flTime && t <= bounded(i + 1).flTime)
			break;
	}
	const auto s0 = bounded(i - 1 > -1 ? i - 1 : -1);
	const auto s1 = bounded(i > -1 ? i : -1);
	const auto s2 = bounded(i + 1 < count ? i + 1 : count);
	const auto s3 = bounded(i + 2 < count ? i + 2 : count);
	const float u = SegmentFraction(t, s1.flTime, s2.flTime);
	Vector out;
	CatmullRomSplineEvenSpacing(MakePoint(s0.flTime, s0.flValue), MakePoint(s1.flTime, s1.flValue),
								MakePoint(s2.flTime, s2.flValue), MakePoint(s3.flTime, s3.flValue), u, out);
	return Clamp01(out.y);
}

} // namespace choreo

#endif

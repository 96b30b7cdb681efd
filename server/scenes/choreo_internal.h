#ifndef QV_SCENES_CHOREO_INTERNAL_H
#define QV_SCENES_CHOREO_INTERNAL_H

// Small helpers shared by the choreography sources; not part of their interface.

#include <cmath>
#include <cstddef>
#include <cstring>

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

struct Point
{
	float x, y, z;
};

inline Point MakePoint(float x, float y) { return Point{x, y, 0.0f}; }

inline Point CatmullRomSpline(const Point& p1, const Point& p2, const Point& p3, const Point& p4, float t)
{
	const float t2 = t * t;
	const float t3 = t2 * t;
	auto comp = [&](float a, float b, float c, float d) {
		return 0.5f * ((-a + 3.0f * b - 3.0f * c + d) * t3 + (2.0f * a - 5.0f * b + 4.0f * c - d) * t2 + (-a + c) * t) +
			   b;
	};
	return Point{comp(p1.x, p2.x, p3.x, p4.x), comp(p1.y, p2.y, p3.y, p4.y), comp(p1.z, p2.z, p3.z, p4.z)};
}

// Outer points are pulled to the inner segment's length before evaluation.
inline Point CatmullRomSplineNormalize(Point p1, const Point& p2, const Point& p3, Point p4, float t)
{
	const float dx = p3.x - p2.x, dy = p3.y - p2.y, dz = p3.z - p2.z;
	const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
	auto pull = [d](Point& outer, const Point& inner)
	{
		const float ox = outer.x - inner.x, oy = outer.y - inner.y, oz = outer.z - inner.z;
		const float len = std::sqrt(ox * ox + oy * oy + oz * oz);
		if (len > 0.0f)
			outer = Point{inner.x + d * ox / len, inner.y + d * oy / len, inner.z + d * oz / len};
		else
			outer = inner;
	};
	pull(p1, p2);
	pull(p4, p3);
	return CatmullRomSpline(p1, p2, p3, p4, t);
}

// Outer points are rescaled so their x distance matches the inner segment's.
inline Point CatmullRomSplineNormalizeX(Point p1, const Point& p2, const Point& p3, Point p4, float t)
{
	const float dx = p3.x - p2.x;
	if (dx != 0.0f)
	{
		if (p1.x != p2.x)
		{
			const float s = dx / (p2.x - p1.x);
			p1 = Point{p2.x + (p1.x - p2.x) * s, p2.y + (p1.y - p2.y) * s, p2.z + (p1.z - p2.z) * s};
		}
		if (p4.x != p3.x)
		{
			const float s = dx / (p4.x - p3.x);
			p4 = Point{p3.x + (p4.x - p3.x) * s, p3.y + (p4.y - p3.y) * s, p3.z + (p4.z - p3.z) * s};
		}
	}
	return CatmullRomSpline(p1, p2, p3, p4, t);
}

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
	const Point out = CatmullRomSplineNormalize(MakePoint(s0.flTime, s0.flValue), MakePoint(s1.flTime, s1.flValue),
												MakePoint(s2.flTime, s2.flValue), MakePoint(s3.flTime, s3.flValue), u);
	return Clamp01(out.y);
}

} // namespace choreo

#endif

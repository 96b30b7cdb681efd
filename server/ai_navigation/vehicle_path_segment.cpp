// Segments of a driven route.
#include "server/ai_navigation/vehicle_path_segment.h"

#include "brodel1/math/vmatrix.h"

namespace
{
constexpr int kLengthSteps = 10;
// BoxPlaneSide answers 1 for a box in front, 2 for one behind and 3 for one across the plane.
constexpr int kBothSides = 3;
} // namespace

VehiclePathSegment::VehiclePathSegment(const Vector& before, const Vector& start, const Vector& end,
									   const Vector& after)
	: m_before(before), m_start(start), m_end(end), m_after(after)
{
	Vector normal = m_end - m_start;
	const float span = normal.Length();
	// Coincident points leave the normal zero rather than dividing by zero.
	normal = span > 0.0f ? normal / span : Vector(0, 0, 0);
	m_endPlane.normal = normal;
	m_endPlane.dist = DotProduct(normal, m_end);
	m_endPlane.type = kPlaneTypeAny;
	m_endPlane.signbits = PlaneSignBits(m_endPlane);

	const Vector box(kOriginBoxHalfSize, kOriginBoxHalfSize, kOriginBoxHalfSize);
	// This needs the finished plane, sign bits included. With the end at x = 2000 the whole box
	// lies behind, giving 2.
	m_originSide = BoxPlaneSide(-box, box, m_endPlane);

	// The length is the sum of ten straight chords, so a bent curve measures slightly short. The
	// last step reaches t = 1, the end point.
	Vector previous = m_start;
	for (int i = 1; i <= kLengthSteps; ++i)
	{
		const Vector point = GetPoint(0.1f * static_cast<float>(i));
		m_length += (point - previous).Length();
		previous = point;
	}
}

Vector VehiclePathSegment::GetPoint(float t) const
{
	Vector out;
	CatmullRomSpline(m_before, m_start, m_end, m_after, t, out);
	return out;
}

Vector VehiclePathSegment::GetTangent(float t) const
{
	Vector out;
	CatmullRomTangent(m_before, m_start, m_end, m_after, t, out);
	return out;
}

bool VehiclePathSegment::ReachedBy(const Vector& mins, const Vector& maxs) const
{
	// This has to come first: a zero normal gives the plane no two sides, so no box could ever
	// straddle it.
	if (IsDegenerate())
		return true;
	return BoxPlaneSide(mins, maxs, m_endPlane) == kBothSides;
}

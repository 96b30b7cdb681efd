#pragma once
// One stretch of a driven route: the smooth curve between two path points,
// shaped by the point before and the point after, with its length and a plane
// across the end point that tells a driver its vehicle has arrived.
#include <cstdint>

#include "brodel1/math/mathlib.h"
#include "brodel1/math/vector.h"

class VehiclePathSegment
{
public:
	// The box round the world origin whose side of the end plane is kept as m_originSide.
	static constexpr float kOriginBoxHalfSize = 32.0f;
	// The end plane is never axial, whatever its normal.
	static constexpr uint8_t kPlaneTypeAny = 5;

	VehiclePathSegment(const Vector& before, const Vector& start, const Vector& end, const Vector& after);

	Vector GetPoint(float t) const;
	Vector GetTangent(float t) const;
	float GetLength() const { return m_length; }
	const Plane& GetEndPlane() const { return m_endPlane; }
	int GetOriginSide() const { return m_originSide; }
	const Vector& GetStart() const { return m_start; }
	const Vector& GetEnd() const { return m_end; }
	// A segment whose start and end coincide has no direction: its end plane's
	// normal is zero, and there is nothing to travel along.
	bool IsDegenerate() const { return m_length <= 0.0f || m_endPlane.normal.LengthSqr() == 0.0f; }
	// Whether a box straddles the end plane: the vehicle has reached the end.
	// A degenerate segment counts as reached at once.
	bool ReachedBy(const Vector& mins, const Vector& maxs) const;

	// Field order and natural sizes kept; nothing relies on the record's size.
	int32_t m_originSide = 0;
	float m_length = 0.0f;
	Vector m_before;
	Vector m_start;
	Vector m_end;
	Vector m_after;
	Plane m_endPlane;
};

#pragma once
// The spread cone of a shot, the same draw on server and client.
#include "brodel1/math/vector.h"

// A shot direction with the right and up vectors of its basis.
class CShotSpread
{
public:
	explicit CShotSpread(const Vector& direction);
	// The direction moved inside the cone of half-angle tangents spread.x
	// (right) and spread.y (up). A bias of 1 pulls shots towards the middle,
	// 0 pushes them to the rim; it is clamped to 0..1, and a bias that is not a
	// number counts as 0.
	const Vector& ApplySpread(const Vector& spread, float bias = 1.0f);
	const Vector& GetShotDirection() const { return m_vecShotDirection; }
	const Vector& GetResult() const { return m_vecResult; }

private:
	Vector m_vecShotDirection;
	Vector m_vecRight;
	Vector m_vecUp;
	Vector m_vecResult;
};

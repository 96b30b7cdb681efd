#pragma once
// A bullet travelling under water: along the path it moved since the last
// frame it leaves a bubble and a small splash every 5 units (at least one pair
// a frame, so a bullet at rest still fizzes).
#include "client/animation/c_baseanimating.h"
#include "client/effects/particles_simple.h"

class C_WaterBullet : public C_BaseAnimating
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_WaterBullet);
	C_WaterBullet() = default;
	~C_WaterBullet() override;

	bool ShouldDraw() override { return true; }
	void OnDataChanged(DataUpdateKind updateType) override;
	bool Simulate() override;

	// The pairs along a path from last to now: how many, the direction and the
	// distance between them.
	static int TrailSteps(const Vector& last, const Vector& now, Vector& direction, float& step);

	CSmartPtr<CSimpleEmitter> m_pBubbleEmitter;
	Vector m_vecLastOrigin;
};

#pragma once
// The visible bullet that travels on under water after a shot enters it, and
// makes its impact where it first touches something.
#include "server/animation/baseanimating.h"

class CWaterBullet : public CBaseAnimating
{
public:
	QV_CLASS(CWaterBullet, CBaseAnimating);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	static constexpr float kSpeed = 1500.0f;

	void Precache() override;
	using CBaseAnimating::Spawn;
	// Called by its maker in place of the usual spawn.
	void Spawn(const Vector& position, const Vector& direction);
	void BulletThink();
	void Touch(CBaseEntity* other) override;
};

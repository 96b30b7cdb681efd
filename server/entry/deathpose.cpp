/*
 * Turns the killing force into a death activity by measuring its reverse against the entity's
 * facing, then looks up the frame by hit group.
 */
#include "server/entry/deathpose.h"

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "server/animation/baseanimating.h"
#include "shared/animation/activities.h"

int DeathPoseFromForce(CBaseEntity* entity, const Vector& force)
{
	if (!entity)
		return ACT_INVALID;
	Vector away = -force;
	NormalizeVector(away);
	Vector forward, right;
	entity->GetVectors(&forward, &right, nullptr);
	const float front = DotProduct(away, forward);
	const float side = DotProduct(away, right);
	// A tie goes to front or back, because sideways must be strictly larger. On an entity facing
	// +x, force (-5, 0, 0) becomes away (1, 0, 0): front 1, side 0, so ACT_DIE_FRONTSIDE.
	if (std::fabs(front) < std::fabs(side))
		return side < 0.0f ? ACT_DIE_LEFTSIDE : ACT_DIE_RIGHTSIDE;
	return front < 0.0f ? ACT_DIE_BACKSIDE : ACT_DIE_FRONTSIDE;
}

void SelectDeathPose(CBaseAnimating* entity, const Vector& force, int hitGroup, int* activity, int* frame)
{
	if (!entity || !entity->GetStudioHeader())
	{
		*activity = ACT_INVALID;
		*frame = 0;
		return;
	}
	*activity = DeathPoseFromForce(entity, force);
	// Head 1, chest and stomach 2, the arms 3 and 4, the legs 5 and 6; anything else as the head.
	static const int kFrameByHitGroup[] = {1, 1, 2, 2, 3, 4, 5, 6};
	*frame = hitGroup >= 0 && hitGroup < static_cast<int>(sizeof(kFrameByHitGroup) / sizeof(kFrameByHitGroup[0]))
				 ? kFrameByHitGroup[hitGroup]
				 : 1;
}

#include "server/effects/entity_blocker.h"

#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "shared/entity/entity_consts.h"

QV_ENTITY_FACTORY(entity_blocker, CEntityBlocker);

CEntityBlocker* CEntityBlocker::CreateBlocker(const Vector& origin, const Vector& mins, const Vector& maxs,
											  CBaseEntity* owner, bool blockPhysics)
{
	auto* blocker = dynamic_cast<CEntityBlocker*>(CBaseEntity::Create("entity_blocker", origin, vec3_angle, owner));
	if (!blocker)
		return nullptr;
	UTIL_SetSize(blocker, mins, maxs);
	if (blockPhysics)
		blocker->VPhysicsInitStatic();
	return blocker;
}

void CEntityBlocker::Spawn()
{
	SetSolid(SHAPE_BBOX);
	// Rays go through TestCollision, which never reports a hit.
	AddSolidFlags(SOLIDF_CUSTOMRAYTEST);
}

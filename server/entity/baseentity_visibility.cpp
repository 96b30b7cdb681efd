// Line-of-sight tests between entities, for the AI's senses and aim.
#include "brodel1/math/collision.h"
#include "platform/brodel0/profile.h"
#include "brodel1/convar/convar.h"
#include "server/ai/ai_los.h"
#include "server/entity/baseentity.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "shared/physics/contents.h"

namespace
{
// What blocks sight: opaque contents and characters.
constexpr int kMaskBlockLOS = HITS_OPAQUE | CONTAINS_MONSTER;
} // namespace

bool CBaseEntity::FVisiblePoint(const Vector& point, int traceMask, CBaseEntity** blocker)
{
	TraceResult trace;
	if (ai_LOS_mode.GetBool())
	{
		UTIL_TraceLine(EyePosition(), point, traceMask, this, 0, &trace);
	}
	else
	{
		// Sight ignores the mask asked for: see-through entities never block it.
		CTraceFilterLOS filter(this, 0);
		UTIL_TraceLine(EyePosition(), point, kMaskBlockLOS, &filter, &trace);
	}
	if (trace.fraction == 1.0f)
		return true;
	if (blocker)
		*blocker = TraceHitEntity(trace);
	return false;
}

bool CBaseEntity::FVisible(CBaseEntity* entity, int traceMask, CBaseEntity** blocker)
{
	QV_PROFILE_BUDGET("CBaseEntity::FVisible", QV_BUDGET_OTHER);
	if (!entity || (entity->GetFlags() & FL_NOTARGET))
		return false;
	if (traceMask == HITS_OPAQUE)
		traceMask = kMaskBlockLOS;

	const Vector from = EyePosition();
	const Vector to = entity->EyePosition();
	TraceResult trace;
	if (ai_LOS_mode.GetBool())
	{
		UTIL_TraceLine(from, to, traceMask, this, 0, &trace);
	}
	else
	{
		CTraceFilterLOS filter(this, 0);
		UTIL_TraceLine(from, to, traceMask, &filter, &trace);
	}
	CBaseEntity* hit = TraceHitEntity(trace);
	if ((trace.fraction == 1.0f && !trace.startsolid) || hit == entity)
		return true;
	// A player is seen through the vehicle he sits in.
	if (entity->IsPlayer() && hit && hit == static_cast<CBasePlayer*>(entity)->GetVehicleEntity())
		return true;
	if (blocker)
		*blocker = hit;
	return false;
}

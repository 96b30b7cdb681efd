/*
 * Carries a shot past what its own trace handles: damage to the triggers along its path, hit
 * counts for NPCs, the far side of a glass pane, and bubbles under water. Trigger damage goes
 * through a partition walk that clips the ray against each candidate. Glass is handled by tracing
 * backwards to find the exit point and firing a fresh single bullet from there through
 * FireBullets. The pieces share no state of their own beyond the two console variables and the
 * counters kept on the shooter.
 */
#include "server/ai/ai_shot.h"

#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/spatial_partition.h"
#include "platform/engine/random.h"
#include "shared/gameplay/ammodef.h"
#include "server/effects/effect_dispatch.h"
#include "server/entity/baseentity.h"
#include "shared/entity/bulletinfo.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"

ConVar ai_shot_stats("ai_shot_stats", "0");
ConVar ai_shot_stats_term("ai_shot_stats_term", "1000");

// --- triggers crossed by a shot ----------------------------------------------------------------------

namespace
{
// Keeps references to the ray and the damage, so it must not outlive the call that built it. Each
// element gets the answer to continue, because one shot may cross several triggers.
class CTriggerTraceEnum final : public IPartitionEnumerator
{
public:
	CTriggerTraceEnum(const Ray& ray, const CTakeDamageInfo& info, const Vector& direction)
		: m_ray(ray), m_info(info), m_direction(direction)
	{
	}
	IterationReply EnumElement(IHandleEntity* handle) override
	{
		CBaseEntity* entity = UTIL_EntityFromHandle(handle);
		if (!entity)
			return ITERATION_CONTINUE;
		// Solid entities that are not triggers are met by the shot's own trace.
		if (entity->IsSolid() && !(entity->GetSolidFlags() & SOLIDF_TRIGGER))
			return ITERATION_CONTINUE;
		TraceResult trace;
		// The partition offers candidates near the ray; only this clip tells whether the ray meets
		// the entity. A fraction of 1 means it passed by.
		enginetrace->ClipRayToEntity(m_ray, HITS_SHOT, handle, &trace);
		if (trace.fraction < 1.0f)
		{
			entity->DispatchTraceAttack(m_info, m_direction, &trace);
			// Only what the trigger collected: the shot's own hits keep summing.
			ApplyMultiDamage();
		}
		return ITERATION_CONTINUE;
	}

private:
	const Ray& m_ray;
	const CTakeDamageInfo& m_info;
	Vector m_direction;
};
} // namespace

void TraceAttackToTriggers(const CTakeDamageInfo& info, const Vector& start, const Vector& end,
						   const Vector& direction)
{
	if (!partition || !enginetrace)
		return;
	Ray ray;
	ray.Init(start, end);
	CTriggerTraceEnum triggers(ray, info, direction);
	partition->EnumerateElementsAlongRay(SPATIAL_SERVER_TRIGGER_EDICTS, ray, false, &triggers);
}

// --- statistics -------------------------------------------------------------------------------------

void UpdateShotStatistics(CBaseEntity* shooter, const TraceResult& trace)
{
	if (!ai_shot_stats.GetBool() || !shooter || !shooter->IsNPC())
		return;
	// The counters are a separate base class that an NPC may or may not have, so the cast goes
	// sideways from the entity and gives null for those without them.
	CShotStatistics* stats = dynamic_cast<CShotStatistics*>(shooter);
	if (!stats)
		return;
	++stats->m_nTotalShots;
	CBaseEntity* enemy = shooter->GetEnemy();
	if (enemy && TraceHitEntity(trace) == enemy)
		++stats->m_nTotalHits;
}

// --- glass and water ---------------------------------------------------------------------------------

namespace
{
void GlassImpact(const Vector& origin, const Vector& normal)
{
	CEffectData data;
	data.m_vOrigin = origin;
	data.m_vNormal = normal;
	data.m_flScale = 1.0f;
	DispatchEffect("GlassImpact", data);
}
} // namespace

void CBaseEntity::ShootThroughGlass(const BulletFireInfo_t& info, const TraceResult& hit, const Vector& direction,
									ITraceFilter* filter)
{
	// The probe starts 16 units behind the entry point and traces back towards it, so it meets the
	// pane's far face. The entry effect is made first and therefore shows even when the shot stops
	// here.
	Vector probe = hit.endpos + direction * 16.0f;
	GlassImpact(hit.endpos, hit.plane.normal);
	TraceResult exit;
	UTIL_TraceLine(probe, hit.endpos, HITS_SHOT, filter, &exit);
	// A pane thicker than the probe, or nothing behind the entry point, stops the shot.
	if (exit.startsolid || hit.fraction == 0.0f || exit.fraction == 1.0f)
		return;
	DoImpactEffect(exit, GetAmmoDef()->DamageType(info.m_iAmmoType));
	GlassImpact(exit.endpos, exit.plane.normal);

	BulletFireInfo_t onward;
	onward.m_iShots = 1;
	onward.m_vecSrc = exit.endpos;
	onward.m_vecDirShooting = direction;
	onward.m_vecSpread = vec3_origin;
	// Range is cut by the share already flown: a hit at fraction 0.25 of a 1000 unit shot leaves
	// 750. Spread is zero because the direction was already chosen for this bullet.
	onward.m_flDistance = (1.0f - hit.fraction) * info.m_flDistance;
	onward.m_iAmmoType = info.m_iAmmoType;
	onward.m_iTracerFreq = info.m_iTracerFreq;
	onward.m_iDamage = info.m_iDamage;
	onward.m_nFlags = info.m_nFlags;
	onward.m_pAttacker = info.m_pAttacker ? info.m_pAttacker : this;
	FireBullets(onward);
}

void CBaseEntity::UnderwaterShotTrail(const Vector& source, const Vector& end, const Vector& direction)
{
	float distanceSqr = source.DistToSqr(end);
	Vector trailEnd;
	int count;
	// 160000 is 400 squared. Longer shots get 20 bubbles over the first 400 units; shorter ones
	// get one per 20 units, rounded down, and stop 0.1 short of the end: 200 units give 199.9 *
	// 0.05, so 9.
	if (distanceSqr > 160000.0f)
	{
		trailEnd = source + direction * 400.0f;
		count = 20;
	}
	else
	{
		float length = sqrtf(distanceSqr) - 0.1f;
		trailEnd = source + direction * length;
		count = static_cast<int>(length * 0.05f);
	}
	Vector trailStart;
	ComputeTracerStartPosition(source, &trailStart);
	UTIL_BubbleTrail(trailStart, trailEnd, count);
}

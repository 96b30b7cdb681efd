// Area damage: who inside the sphere the blast reaches, how much of it, and
// with what push. Walls and doors stop it; what stands in between soaks part of
// it by its mass.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_shot.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/player/gamerules.h"

// When set, anything the blast's line meets before the target spares it outright: no looking round
// an edge and no partial soaking, so blocked stays 0.
ConVar old_radiusdamage("old_radiusdamage", "0.0", 0x2000);

namespace
{
constexpr int kWaterContents = 0x4030;
// What stops a blast: solid, windows, moving things, monsters, debris and hitboxes.
constexpr unsigned int kBlastMask = 0x46004003;
// Above this a blast under water is counted as out of it.
constexpr float kWaterProbeHeight = 24.0f;
// How far a blast looks around the edge of a wall for an NPC behind it.
constexpr float kRobustSidestep = 16.0f;
// A blocker of this mass soaks the whole blast.
constexpr float kMassThatBlocks = 350.0f;
constexpr float kNonPhysicsBlock = 0.25f;

bool InWater(const Vector& point)
{
	return enginetrace && (enginetrace->GetPointContents(point, nullptr) & kWaterContents) != 0;
}

void TraceBlast(const Vector& from, const Vector& to, CBaseEntity* inflictor, TraceResult* trace)
{
	UTIL_TraceLine(from, to, kBlastMask, inflictor, 0, trace);
}
}

// Only a door that moves by pushing stops a blast; the same class with another move type is left
// to the soaking rules.
bool IsExplosionTraceBlocked(const TraceResult& trace)
{
	if (trace.DidHitWorld())
		return true;
	CBaseEntity* hit = TraceHitEntity(trace);
	if (!hit || hit->GetMoveType() != MOVETYPE_PUSH)
		return false;
	return hit->ClassMatches("prop_door_rotating") || hit->ClassMatches("func_door") ||
		   hit->ClassMatches("func_door_rotating");
}

void CGameRules::RadiusDamage(const CTakeDamageInfo& info, const Vector& source, float radius, int classIgnore,
							  CBaseEntity* entityIgnore)
{
	Vector centre = source;
	// Damage lost per unit of distance: 100 damage over a radius of 200 gives 0.5. A zero radius
	// takes 1 to avoid dividing by zero.
	float falloff = radius != 0.0f ? info.GetDamage() / radius : 1.0f;

	bool inWater = InWater(centre);
	// A blast 10 units down probes 14 units above the surface, finds air and is treated as dry;
	// one 50 units down stays a water blast.
	if (inWater && !InWater(centre + Vector(0.0f, 0.0f, kWaterProbeHeight)))
		inWater = false;

	// Raised only after the water test, which must see the caller's own point; every line and
	// distance below starts from the raised one.
	centre.z += 1.0f;
	float halfRadiusSqr = (radius * 0.5f) * (radius * 0.5f);
	CBaseEntity* inflictor = info.GetInflictor();

	for (CEntitySphereQuery sphere(centre, radius); CBaseEntity* entity = sphere.GetCurrentEntity();
		 sphere.NextEntity())
	{
		if (entity == entityIgnore || entity->m_takedamage == DAMAGEABLE_NO)
			continue;
		if (classIgnore != 0 && entity->Classify() == classIgnore)
			continue;
		// A water blast skips only level 0 and a dry one only level 3, so partly submerged
		// entities can be hit by both.
		if (inWater ? entity->GetWaterLevel() == 0 : entity->GetWaterLevel() == 3)
			continue;

		Vector target = entity->BodyTarget(centre, false);
		TraceResult trace;
		TraceBlast(centre, target, inflictor, &trace);

		float blocked = 0.0f;
		if (old_radiusdamage.GetBool())
		{
			if (trace.fraction != 1.0f && TraceHitEntity(trace) != entity)
				continue;
		}
		else if (trace.fraction != 1.0f)
		{
			if (IsExplosionTraceBlocked(trace))
			{
				// Squares are compared to save a root: with a radius of 200, a target over 100
				// units away gets no second try.
				if (!ShouldUseRobustRadiusDamage(entity) || (target - centre).LengthSqr() > halfRadiusSqr)
					continue;
				// Look round the edge of what stopped it, along its surface.
				Vector toTarget = target - trace.endpos;
				NormalizeVector(toTarget);
				// The double cross product leaves the part of toTarget that lies in the wall's
				// surface. A target square behind the wall leaves no such part, so there is no way
				// round.
				Vector across, along;
				VectorCross(toTarget, trace.plane.normal, across);
				VectorCross(trace.plane.normal, across, along);
				NormalizeVector(along);
				Vector edge = trace.endpos;
				TraceResult step;
				TraceBlast(edge, edge + along * kRobustSidestep, inflictor, &step);
				// This overwrites trace, so the blocker, distance and hit tests below all judge
				// the line from the sidestep.
				TraceBlast(step.endpos, target, inflictor, &trace);
				if (trace.fraction != 1.0f && trace.DidHitWorld())
					continue;
			}
			CBaseEntity* blocker = TraceHitEntity(trace);
			if (blocker && blocker != entity && blocker != entity->GetOwnerEntity())
			{
				// Soaking applies only if a line stopped by solid contents alone runs clear to the
				// target; otherwise the target is spared.
				TraceResult solid;
				UTIL_TraceLine(centre, target, CONTAINS_SOLID, inflictor, 0, &solid);
				if (solid.fraction != 1.0f)
					continue;
				if (IPhysicsObject* physics = blocker->VPhysicsGetObject())
				{
					// A mass of 175 soaks 0.5 of the damage; 350 or more spares the target.
					blocked = physics->GetMass() * (1.0f / kMassThatBlocks);
					if (blocked >= 1.0f)
						continue;
				}
				else
					blocked = kNonPhysicsBlock;
			}
		}

		// Measured to where the line ended, not to the target's centre: a face 84 units out takes
		// 100 - 84 x 0.5 = 58.
		float distance = (trace.endpos - centre).Length();
		float adjusted = info.GetDamage() - distance * falloff;
		if (adjusted <= 0.0f)
			continue;
		if (trace.startsolid)
		{
			trace.endpos = centre;
			trace.fraction = 0.0f;
		}

		// A fresh copy for each entity keeps one target's scaling and force out of the next.
		CTakeDamageInfo hit = info;
		hit.SetDamage(adjusted - adjusted * blocked);
		CBaseEntity* attacker = info.GetAttacker();
		if (attacker && attacker->IsPlayer() && attacker->m_lifeState == LIFESTATE_ALIVE && entity->IsNPC())
			hit.ApplySkillToInflictedDamage();

		Vector direction = target - centre;
		NormalizeVector(direction);
		if (hit.GetDamagePosition() == vec3_origin || hit.GetDamageForce() == vec3_origin)
			CalculateExplosiveDamageForce(&hit, direction, centre, 1.0f);
		else
		{
			hit.SetDamageForce(direction * (info.GetDamageForce().Length() * falloff));
			hit.SetDamagePosition(centre);
		}

		if (trace.fraction != 1.0f && TraceHitEntity(trace) == entity)
		{
			// Trace attacks gather their damage, so the store is emptied first and applied at
			// once, before the next entity.
			ClearMultiDamage();
			entity->DispatchTraceAttack(hit, direction, &trace);
			ApplyMultiDamage();
		}
		else
			entity->TakeDamage(hit);

		TraceAttackToTriggers(hit, centre, trace.endpos, direction);
	}
}

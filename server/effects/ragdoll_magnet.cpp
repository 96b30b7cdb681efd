// Two point entities that shape how the world reacts: ragdoll magnets that pull
// the bodies of characters dying near them, and terrain morphs that raise or
// lower the ground around a point, at once or over time.
#include "server/effects/ragdoll_magnet.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/terrainmod.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/world/terrainmod.h"

// Adds the pull of a map point or bar to the force on a character, and pushes terrain along a
// direction in steps. FindBestRagdollMagnet scans the magnets in the entity list through
// ChooseMagnet and adds the winner's PullForce to the caller's vector. A morph is set off by its
// BeginMorph input, which measures the whole push and starts MorphThink; that think calls Apply
// until the time is up and then removes the entity.
ConVar ai_debug_ragdoll_magnets("ai_debug_ragdoll_magnets", "0");

class CRagdollMagnet : public CPointEntity
{
public:
	QV_CLASS(CRagdollMagnet, CPointEntity);
	DATA_DECLARE();

	static constexpr int kBarMagnet = 0x2;

	// A magnet whose target is the character's name wins at once, whatever its radius and however
	// near the others are. Among the untargeted ones the nearest wins, and the strict comparison
	// leaves a tie with the first found.
	static CRagdollMagnet* ChooseMagnet(CBaseEntity* character)
	{
		CRagdollMagnet* best = nullptr;
		float bestDistance = FLT_MAX;
		for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "phys_ragdollmagnet"); entity;
			 entity = gEntList.FindEntityByClassname(entity, "phys_ragdollmagnet"))
		{
			auto* magnet = static_cast<CRagdollMagnet*>(entity);
			if (magnet->m_bDisabled)
				continue;
			// A magnet made for one character pulls that one alone.
			if (magnet->m_target != STRING_NONE)
			{
				if (character->GetEntityName() != STRING_NONE &&
					!std::strcmp(STRING(magnet->m_target), STRING(character->GetEntityName())))
					return magnet;
				continue;
			}
			const float distance = magnet->MeasureDistance(character->WorldSpaceCenter());
			if (distance < bestDistance && distance <= magnet->m_radius)
			{
				best = magnet;
				bestDistance = distance;
			}
		}
		return best;
	}

	// For a bar the distance is the larger of two sideways offsets, so its reach is a square
	// around the line from the origin to m_axis, not a circle: 20 along right and 20 along up
	// measure 20, not 28.3. The FLT_MAX given past the ends cannot pass ChooseMagnet's strict
	// test.
	float MeasureDistance(const Vector& x) const
	{
		const Vector& origin = GetAbsOrigin();
		if (!(m_spawnflags & kBarMagnet))
			return (origin - x).Length();
		Vector along = m_axis - origin;
		NormalizeVector(along);
		// Beyond either end cap the bar does not reach.
		if (DotProduct(along, x - origin) < 0.0f || DotProduct(along, m_axis - x) < 0.0f)
			return FLT_MAX;
		Vector right, up;
		VectorToBasis(along, right, up);
		const Vector offset = x - origin;
		return std::max(std::fabs(DotProduct(right, offset)), std::fabs(DotProduct(up, offset)));
	}

	// The direction is normalized first, so the pull has the full m_force at any distance;
	// distance matters only to the choice.
	Vector PullForce(CBaseEntity* character) const
	{
		const Vector centre = character->WorldSpaceCenter();
		Vector direction;
		if (m_spawnflags & kBarMagnet)
		{
			Vector closest;
			ClosestPointOnSegment(centre, GetAbsOrigin(), m_axis, closest);
			direction = closest - centre;
		}
		else
			direction = GetAbsOrigin() - centre;
		NormalizeVector(direction);
		if (ai_debug_ragdoll_magnets.GetBool())
			if (IPhysicsObject* physics = character->VPhysicsGetObject())
				Msg("Ragdoll magnet adding %f inches/sec to %s\n", m_force / physics->GetMass(),
					character->GetClassname());
		return direction * m_force;
	}

	void InputEnable(InputData&) { m_bDisabled = false; }
	void InputDisable(InputData&) { m_bDisabled = true; }

	float m_radius = 0.0f;
	float m_force = 0.0f;
	// The bar's other end as a point in the world, not a direction; read only with kBarMagnet.
	Vector m_axis{0.0f, 0.0f, 0.0f};
	bool m_bDisabled = false;
};

DATA_BEGIN(CRagdollMagnet)
DATA_KEYFIELD(m_radius, FIELD_FLOAT, "radius")
DATA_KEYFIELD(m_force, FIELD_FLOAT, "force")
DATA_KEYFIELD(m_axis, FIELD_VECTOR, "axis")
DATA_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_END()

QV_ENTITY_FACTORY(phys_ragdollmagnet, CRagdollMagnet);

CBaseEntity* FindBestRagdollMagnet(CBaseEntity* character, Vector* force)
{
	if (!character)
		return nullptr;
	CRagdollMagnet* magnet = CRagdollMagnet::ChooseMagnet(character);
	// Adds to the vector rather than setting it, so the caller's own force is kept.
	if (magnet && force)
		*force += magnet->PullForce(character);
	return magnet;
}

// --- env_terrainmorph ------------------------------------------------------------------------------

class CTerrainMorph : public CPointEntity
{
public:
	QV_CLASS(CTerrainMorph, CPointEntity);
	DATA_DECLARE();

	static constexpr int kInstant = 0x1;

	void InputBeginMorph(InputData&)
	{
		const float now = g_engineGlobals->curtime;
		m_flStartTime = now;
		m_flEndTime = now + m_flDuration;
		AnglesToForward(GetAbsAngles(), m_vecDirection);
		m_flRadius = m_flStartRadius;
		TraceResult trace;
		// The trace runs backwards from the facing, up to 4096 units, to find the surface behind
		// the entity. With that surface 100 units away and a fraction of 0.5, the morph is to push
		// 50.
		UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() - m_vecDirection * 4096.0f, 0x4081, this, 0, &trace);
		m_flStrength = (trace.endpos - GetAbsOrigin()).Length() * m_flFraction;
		SetThink(&CTerrainMorph::MorphThink);
		SetNextThink(now);
		m_iIterations = 0;
	}

	void MorphThink()
	{
		const float now = g_engineGlobals->curtime;
		SetNextThink(now + 0.05f);
		if (m_spawnflags & kInstant)
		{
			Apply(m_flRadius, m_flStrength);
			UTIL_Remove(this);
			return;
		}
		// A duration of 0 (0/0 at the first think) has the whole morph at once.
		float t = 1.0f;
		if (m_flDuration != 0.0f)
		{
			t = (now - m_flStartTime) / m_flDuration;
			t = t > 1.0f ? 1.0f : (t > 0.0f ? t : 0.0f);
		}
		// Terrain is pushed in whole units, and the part below one waits for a later think. With a
		// strength of 50 over 2 seconds, 0.1 seconds in gives 2.5, so 2 are pushed; 0.15 gives
		// 3.75, so 1 more.
		const int step = static_cast<int>(t * m_flStrength) - m_iIterations;
		if (step > 0)
		{
			Apply(t * m_flGoalRadius + (1.0f - t) * m_flStartRadius, static_cast<float>(step));
			m_iIterations += step;
		}
		// Checked after the push, so the last think, with t at 1, still delivers the whole units
		// that are left.
		if (now > m_flEndTime)
		{
			SetThink(nullptr);
			UTIL_Remove(this);
		}
	}

	void Apply(float radius, float strength)
	{
		CTerrainModParams record;
		record.m_vCenter = GetAbsOrigin();
		record.m_vDirection = m_vecDirection;
		record.m_Flags = 1;
		record.m_flRadius = std::clamp(radius, 1.0f, 1000.0f);
		record.m_flStrength = strength;
		TerrainMod_Apply(1, record);
	}

	float m_flStartRadius = 0.0f;
	float m_flGoalRadius = 0.0f;
	float m_flDuration = 0.0f;
	float m_flFraction = 0.0f;
	// Whole units pushed so far, not a count of thinks.
	int m_iIterations = 0;
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	float m_flRadius = 0.0f;
	float m_flStrength = 0.0f;
	float m_flStartTime = 0.0f;
	float m_flEndTime = 0.0f;
};

DATA_BEGIN(CTerrainMorph)
DATA_KEYFIELD(m_flStartRadius, FIELD_FLOAT, "startradius")
DATA_KEYFIELD(m_flGoalRadius, FIELD_FLOAT, "goalradius")
DATA_KEYFIELD(m_flDuration, FIELD_FLOAT, "duration")
DATA_KEYFIELD(m_flFraction, FIELD_FLOAT, "fraction")
DATA_FIELD(m_iIterations, FIELD_INTEGER)
DATA_THINKFUNC(MorphThink)
DATA_INPUTFUNC(FIELD_VOID, "BeginMorph", InputBeginMorph)
DATA_END()

QV_ENTITY_FACTORY(env_terrainmorph, CTerrainMorph);
QV_ENTITY_FACTORY(tectonic, CTerrainMorph);

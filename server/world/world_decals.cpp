// Decals a map places: "infodecal" marks a surface near its point, at level
// start or when triggered; "info_projecteddecal" throws one along its angles.
#include <cstring>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/effects/temp_entities.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/world/world_decals.h"

namespace
{
constexpr int kSpawnFlagNotInDeathmatch = 0x800;
// The static mask is the trigger mask with 0x02000000 added, so a decal placed at level start can
// land on more than a triggered one.
constexpr unsigned int kStaticDecalMask = 0x0200400B;
constexpr unsigned int kTriggerDecalMask = 0x400B;
constexpr int kCollisionGroupNone = 0;

// The texture key: the decal's index, precached with the lookup.
int ReadDecalTexture(const char* value)
{
	// A failed lookup is returned as a negative index. The entity keeps it until Spawn, where
	// RemovedAtSpawn takes the entity out.
	const int index = UTIL_PrecacheDecal(value, true);
	if (index < 0)
		Warning("Can't find decal %s\n", value);
	return index;
}

// True means that the entity is being removed and its Spawn must stop. With flag 0x800 a decal
// goes in deathmatch and stays in other games; with no rules object the game does not count as
// deathmatch.
bool RemovedAtSpawn(CBaseEntity* decal, int texture)
{
	if (texture >= 0 && !((decal->m_spawnflags & kSpawnFlagNotInDeathmatch) && g_gameRules &&
						  g_gameRules->IsDeathmatch()))
		return false;
	UTIL_Remove(decal);
	return true;
}
} // namespace

// --- the decal trace filter ------------------------------------------------------------------

CTraceFilterValidForDecal::CTraceFilterValidForDecal(const IHandleEntity* passEntity, int collisionGroup)
	: CTraceFilterSimple(passEntity, collisionGroup)
{
}

// Lets the trace pass through undrawn entities and classes that move, get picked up or should not
// carry a map decal. A trailing star matches any ending, so "weapon_*" covers each weapon class. A
// handle without an entity skips these tests, and what remains still has to pass the simple
// filter.
bool CTraceFilterValidForDecal::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	static const char* const kSkipped[] = {"weapon_*",     "item_*",      "prop_ragdoll", "prop_dynamic",
										   "prop_static",  "prop_physics", "npc_bullseye"};
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	if (entity)
	{
		if (entity->IsEffectActive(EFFECTF_NODRAW))
			return false;
		for (const char* pattern : kSkipped)
		{
			if (entity->ClassMatches(pattern))
				return false;
		}
	}
	return CTraceFilterSimple::ShouldHitEntity(handle, contentsMask);
}

// --- the two decal entities' shared keys and start ----------------------------------------------

// An unnamed decal goes on at activation; a named one when triggered.
class CDecalPlacer : public CPointEntity
{
public:
	QV_CLASS(CDecalPlacer, CPointEntity);
	DATA_DECLARE();

	bool KeyValue(const char* keyName, const char* value) override
	{
		if (Q_strcasecmp(keyName, "texture") == 0)
		{
			m_nTexture = ReadDecalTexture(value);
			return true;
		}
		return BaseClass::KeyValue(keyName, value);
	}
	void Spawn() override
	{
		// The keys have been read by now, so the texture index is final.
		if (RemovedAtSpawn(this, m_nTexture))
			return;
		BaseClass::Spawn();
	}
	// The work waits for activation, not Spawn, because the trace may have to hit other entities
	// of the level, and these must have spawned first.
	void Activate() override
	{
		BaseClass::Activate();
		if (!GetEntityName())
		{
			StaticDecal();
			return;
		}
		SetThink(nullptr);
		// From here on, a use and the "Activate" input lead to the same TriggerDecal. The function
		// is also listed in the data table, so a saved game can restore the pointer.
		SetUse(&CDecalPlacer::TriggerDecal);
	}
	void InputActivate(InputData& data) { TriggerDecal(data.pActivator, data.pCaller, USEMODE_TOGGLE, 0.0f); }

	// Implementations also dispose of the entity: StaticDecal removes it at once, and TriggerDecal
	// schedules its removal.
	virtual void StaticDecal() = 0;
	virtual void TriggerDecal(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) = 0;

	int m_nTexture = 0;
};

DATA_BEGIN(CDecalPlacer)
DATA_FIELD(m_nTexture, FIELD_INTEGER)
DATA_USEFUNC(TriggerDecal)
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_END()

// --- infodecal ---------------------------------------------------------------------------------

class CDecal : public CDecalPlacer
{
public:
	QV_CLASS(CDecal, CDecalPlacer);
	DATA_DECLARE();

	void StaticDecal() override;
	void TriggerDecal(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;

	bool m_bLowPriority = false;
};

DATA_BEGIN(CDecal)
DATA_KEYFIELD(m_bLowPriority, FIELD_BOOLEAN, "LowPriority")
DATA_END()

QV_ENTITY_FACTORY(infodecal, CDecal);

void CDecal::StaticDecal()
{
	const Vector origin = GetAbsOrigin();
	TraceResult trace;
	CTraceFilterValidForDecal filter(this, kCollisionGroupNone);
	// The trace runs along the diagonal of a 10 unit cube around the entity. For an origin of
	// (100, 0, 64) it goes from (95, -5, 59) to (105, 5, 69), so the mapper need only place the
	// point close to the surface.
	UTIL_TraceLine(origin - Vector(5, 5, 5), origin + Vector(5, 5, 5), kStaticDecalMask, &filter, &trace);

	int entityIndex = 0;
	int modelIndex = 0;
	Vector position = trace.endpos;
	CBaseEntity* hit = TraceHitEntity(trace);
	// Index 0 is the world, for which the position stays in world space and both indices stay 0.
	if (hit && hit->entindex() > 0)
	{
		entityIndex = hit->entindex();
		modelIndex = hit->GetModelIndex();
		// With no model there is nothing to put the decal on, so it is dropped with a warning that
		// names the entity.
		if (modelIndex == 0)
		{
			Warning("Suppressed StaticDecal which would have hit entity %i (class:%s, name:%s) with modelindex = 0\n",
					entityIndex, hit->GetClassname(), STRING(hit->GetEntityName()));
			UTIL_Remove(this);
			return;
		}
		// On an entity the decal is stored relative to it, so it stays in place when the entity
		// moves. A hit at (110, 0, 0) on an unrotated entity at (100, 0, 0) becomes (10, 0, 0).
		MatrixInverseTransformPoint(trace.endpos, hit->EntityToWorldTransform(), position);
	}
	if (engine)
		engine->StaticDecal(position, m_nTexture, entityIndex, modelIndex, m_bLowPriority);
	UTIL_Remove(this);
}

// Here the trace only finds which entity to mark, with 0, the world, if it finds none. The
// position sent is the decal's own origin, not the end of the trace.
void CDecal::TriggerDecal(CBaseEntity*, CBaseEntity*, UseMode, float)
{
	const Vector origin = GetAbsOrigin();
	TraceResult trace;
	UTIL_TraceLine(origin - Vector(5, 5, 5), origin + Vector(5, 5, 5), kTriggerDecalMask, this, kCollisionGroupNone,
				   &trace);
	CBaseEntity* hit = TraceHitEntity(trace);
	CBroadcastRecipientFilter filter;
	if (g_pTempEntsSystem)
		g_pTempEntsSystem->BSPDecal(filter, 0.0f, &origin, hit ? hit->entindex() : 0, m_nTexture);
	// Removal waits for a think 0.1 seconds later, so the entity still exists while the use or
	// input that triggered it finishes.
	SetThink(&CBaseEntity::SUB_Remove);
	SetNextThink(Now() + 0.1f);
}

// --- info_projecteddecal ----------------------------------------------------------------------

class CProjectedDecal : public CDecalPlacer
{
public:
	QV_CLASS(CProjectedDecal, CDecalPlacer);
	DATA_DECLARE();

	void StaticDecal() override
	{
		CBroadcastRecipientFilter filter;
		// Makes the message part of what joining clients receive, so players who connect later see
		// the decal too. It has to be set before Project sends through the filter.
		filter.MakeInitMessage();
		Project(filter);
		UTIL_Remove(this);
	}
	void TriggerDecal(CBaseEntity*, CBaseEntity*, UseMode, float) override
	{
		// An ordinary broadcast, with no init mark: it reaches the players connected at this
		// moment.
		CBroadcastRecipientFilter filter;
		Project(filter);
		SetThink(&CBaseEntity::SUB_Remove);
	SetNextThink(Now() + 0.1f);
	}

	float m_flDistance = 0.0f;

private:
	// Shared by both ways of placing; they differ in the filter they pass. No trace is made here:
	// the origin, angles and distance go out as they are.
	void Project(IRecipientFilter& filter)
	{
		const Vector origin = GetAbsOrigin();
		const QAngle angles = GetAbsAngles();
		if (g_pTempEntsSystem)
			g_pTempEntsSystem->ProjectDecal(filter, 0.0f, &origin, &angles, m_flDistance, m_nTexture);
	}
};

DATA_BEGIN(CProjectedDecal)
DATA_KEYFIELD(m_flDistance, FIELD_FLOAT, "Distance")
DATA_END()

QV_ENTITY_FACTORY(info_projecteddecal, CProjectedDecal);

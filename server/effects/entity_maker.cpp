/*
 * Stamps a point template's entities at the maker's position and keeps track of the first entity
 * of the latest copy. An automatic maker makes its first copy in Activate, and a successful
 * SpawnInstance starts the repeating check that makes later ones. That check and the ForceSpawn
 * input share the tests for free room and for facing players, but choose between them by different
 * spawn flags.
 */
#include "server/effects/entity_maker.h"

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "server/world/pointtemplate.h"

namespace
{
constexpr unsigned int kRoomMask = 0x200400B;
constexpr float kCheckInterval = 0.5f;
} // namespace

void CEnvEntityMaker::Spawn()
{
	m_vecInstanceMins = m_vecInstanceMaxs = m_vecBlockerOrigin = Vector(0, 0, 0);
	m_hCurrentInstance = nullptr;
	m_hCurrentBlocker = nullptr;
}

void CEnvEntityMaker::Activate()
{
	BaseClass::Activate();
	if (m_iszTemplate == STRING_NONE)
	{
		Warning("env_entity_maker %s has no template entity!\n", STRING(GetEntityName()));
		UTIL_Remove(this);
		return;
	}
	if ((m_spawnflags & kAutomatic))
		SpawnInstance();
}

// Searched by name at each use, so nothing goes stale if the template is removed; each failed
// search warns.
CPointTemplate* CEnvEntityMaker::LookUpTemplate()
{
	CPointTemplate* found = dynamic_cast<CPointTemplate*>(gEntList.FindEntityByName(nullptr, m_iszTemplate));
	if (!found)
		Warning("env_entity_maker %s failed to find template %s.\n", STRING(GetEntityName()), STRING(m_iszTemplate));
	return found;
}

void CEnvEntityMaker::SpawnInstance()
{
	CPointTemplate* pointTemplate = LookUpTemplate();
	if (!pointTemplate)
		return;
	CUtlVector<CBaseEntity*> made;
	if (!pointTemplate->CreateInstance(GetAbsOrigin(), GetAbsAngles(), &made) || made.Count() == 0)
		return;
	// The first entity stands for the whole copy: it is watched for destruction, taken as the
	// blocker and measured for room.
	CBaseEntity* first = made[0];
	m_hCurrentInstance = first;
	m_hCurrentBlocker = first;
	m_vecBlockerOrigin = first->GetAbsOrigin();
	// The room an instance needs is measured once, on the first one.
	if (m_vecInstanceMins == Vector(0, 0, 0))
	{
		Vector mins, maxs;
		first->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		// Stored relative to the entity's origin so the box can be tested at the maker. An origin
		// at height 40 with a box from 40 to 72 gives 0 and 32.
		m_vecInstanceMins = mins - first->GetAbsOrigin();
		m_vecInstanceMaxs = maxs - first->GetAbsOrigin();
	}
	m_pOutputOnSpawned.FireOutput(this, this);
	if ((m_spawnflags & kAutomatic))
	{
		SetThink(&CEnvEntityMaker::CheckSpawnThink);
		SetNextThink(g_engineGlobals->curtime + kCheckInterval);
	}
}

void CEnvEntityMaker::CheckSpawnThink()
{
	// Booked before the tests, so the check keeps repeating whichever return is taken.
	SetNextThink(g_engineGlobals->curtime + kCheckInterval);
	if (m_hCurrentInstance.Get() && (m_spawnflags & kWaitForDestruction))
		return;
	if (IsSpawnSpotClear() && ((m_spawnflags & kIgnoreFacing) || !IsFacedByPlayer()))
		SpawnInstance();
}

bool CEnvEntityMaker::IsSpawnSpotClear()
{
	// A blocker that has not moved still blocks; no need to trace again.
	CBaseEntity* blocker = m_hCurrentBlocker.Get();
	if (blocker && blocker->GetAbsOrigin() == m_vecBlockerOrigin)
		return false;
	TraceResult trace;
	// Start and end are the same point, so this asks whether the measured box overlaps anything
	// where it stands.
	UTIL_TraceHull(GetAbsOrigin(), GetAbsOrigin(), m_vecInstanceMins, m_vecInstanceMaxs, kRoomMask, this, 0, &trace);
	CBaseEntity* hit = TraceHitEntity(trace);
	if (hit || trace.startsolid)
	{
		// Solid world without an entity leaves this null, and the next check traces again.
		m_hCurrentBlocker = hit;
		if (hit)
			m_vecBlockerOrigin = hit->GetAbsOrigin();
		return false;
	}
	return true;
}

bool CEnvEntityMaker::IsFacedByPlayer()
{
	// Facing is enough: what stands between the player and the maker does not matter.
	for (int i = 1; i <= g_engineGlobals->maxClients; ++i)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (!player)
			continue;
		Vector towards = GetAbsOrigin() - player->EyePosition();
		NormalizeVector(towards);
		Vector forward;
		player->EyeVectors(&forward);
		// Half of space counts as faced: 30 degrees off gives about 0.87 and counts, while 90
		// degrees or more does not.
		if (DotProduct(towards, forward) > 0.0f)
			return true;
	}
	return false;
}

void CEnvEntityMaker::InputForceSpawn(InputData&)
{
	// Checked first so that a missing template gives one warning and ends here, before
	// SpawnInstance would search again.
	if (!LookUpTemplate())
		return;
	if ((m_spawnflags & kForceSpawnChecksRoom) && !IsSpawnSpotClear())
		return;
	if ((m_spawnflags & kForceSpawnChecksFacing) && IsFacedByPlayer())
		return;
	SpawnInstance();
}

DATA_BEGIN(CEnvEntityMaker)
DATA_FIELD(m_hCurrentInstance, FIELD_EHANDLE)
DATA_FIELD(m_hCurrentBlocker, FIELD_EHANDLE)
DATA_FIELD(m_vecBlockerOrigin, FIELD_VECTOR)
DATA_KEYFIELD(m_iszTemplate, FIELD_STRING, "EntityTemplate")
DATA_OUTPUT(m_pOutputOnSpawned, "OnEntitySpawned")
DATA_INPUTFUNC(FIELD_VOID, "ForceSpawn", InputForceSpawn)
DATA_THINKFUNC(CheckSpawnThink)
DATA_END()

QV_ENTITY_FACTORY(env_entity_maker, CEnvEntityMaker);

// Burning entities: the flame that times the burning, hurts the entity and
// its surroundings, heats fires nearby and bubbles under water; and the map's
// igniter that sets its targets on fire.
#include "server/effects/entityflame.h"

#include <initializer_list>

#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/combat_damage.h"
#include "server/effects/fire.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_world.h"

EXTERN_SEND_TABLE(DT_BaseEntity);

namespace
{
constexpr int kDamageBurnDirect = 0x10000008;
} // namespace

DATA_BEGIN(CEntityFlame)
DATA_KEYFIELD(m_flLifetime, FIELD_FLOAT, "lifetime")
DATA_FIELD(m_flSize, FIELD_FLOAT)
DATA_FIELD(m_hEntAttached, FIELD_EHANDLE)
DATA_FIELD(m_bUseHitboxes, FIELD_BOOLEAN)
DATA_FUNCTION(FlameThink)
DATA_INPUTFUNC(FIELD_VOID, "Ignite", InputIgnite)
DATA_END()

QV_SERVER_CLASS_IMPL(CEntityFlame, DT_EntityFlame)
SEND_TABLE_BEGIN(CEntityFlame, DT_EntityFlame)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flSize), 16, PROPF_NOSCALE), SendPropEHandle(SEND_MEMBER(m_hEntAttached)),
	SendPropInt(SEND_MEMBER(m_bUseHitboxes), 1, PROPF_UNSIGNED), SEND_TABLE_END()

QV_ENTITY_FACTORY(entityflame, CEntityFlame);
// One class serves both names, and m_flLifetime differs between them: on an igniter it is a
// duration in seconds from the map, on a burning flame the game time at which it ends.
QV_ENTITY_FACTORY(env_entity_igniter, CEntityFlame);
// Flames are made in the middle of a level, where a precache would be late: the
// burning sounds are precached with the level instead.
QV_PRECACHE_AT_LEVEL_START(entityflame);

CEntityFlame::CEntityFlame() { m_hEntAttached = nullptr; }

void CEntityFlame::Precache()
{
	for (const char* sound : {"General.BurningFlesh", "General.BurningObject", "General.StopBurning"})
		PrecacheScriptSound(sound);
}

CEntityFlame* CEntityFlame::Create(CBaseEntity* target, bool useHitboxes)
{
	auto* flame = dynamic_cast<CEntityFlame*>(CreateEntityByName("entityflame"));
	// Both failures are handled together, so a flame already made for a null target is removed
	// again.
	if (!flame || !target)
	{
		if (flame)
			UTIL_Remove(flame);
		return nullptr;
	}
	const Vector& mins = target->CollisionProp()->OBBMins();
	const Vector& maxs = target->CollisionProp()->OBBMaxs();
	// The mean of the two horizontal widths, at least 16. A 32 by 32 box gives 32, while 10 by 6
	// gives 8 and is raised to 16. FlameThink uses half of it as its radius.
	float size = ((maxs.x - mins.x) + (maxs.y - mins.y)) * 0.5f;
	if (size < 16.0f)
		size = 16.0f;
	UTIL_SetOrigin(flame, target->GetAbsOrigin());
	flame->SetSize(size);
	flame->SetThink(&CEntityFlame::FlameThink);
	flame->SetNextThink(Now() + 0.1f);
	flame->AttachToEntity(target);
	// Two seconds is the starting value; a caller that wants another length sets it after Create
	// returns.
	flame->m_flLifetime = Now() + 2.0f;
	flame->AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
	flame->UpdateTransmitState();
	flame->SetUseHitboxes(useHitboxes);
	return flame;
}

void CEntityFlame::AttachToEntity(CBaseEntity* target)
{
	m_hEntAttached = target;
	EmitSound(target->IsNPC() ? "General.BurningFlesh" : "General.BurningObject");
	// Remembers that the burning sound is owed a stop, which either FlameThink or UpdateOnRemove
	// then plays.
	m_bBurnSoundPlaying = true;
	SetParent(target);
	NetworkStateChanged();
}

void CEntityFlame::SetLifetime(float seconds) { m_flLifetime = Now() + seconds; }

void CEntityFlame::UpdateOnRemove()
{
	// Covers a flame removed before it burnt out. After a normal end the flag is already false, so
	// the stop sound is not played twice.
	if (m_bBurnSoundPlaying)
	{
		EmitSound("General.StopBurning");
		m_bBurnSoundPlaying = false;
	}
	BaseClass::UpdateOnRemove();
}

// The checks that end or hide the flame come before the damage, so a missing, transforming or dead
// target is not burnt again. A flame that passes them hurts its surroundings and its target, heats
// nearby fires and books the next round.
void CEntityFlame::FlameThink()
{
	CBaseEntity* target = m_hEntAttached.Get();
	if (!target)
	{
		UTIL_Remove(this);
		return;
	}
	// Being swapped for a ragdoll: the flame hides and waits to be removed with it.
	if (target->GetFlags() & CBaseAnimating::FL_TRANSRAGDOLL)
	{
		if (m_clrRender.a != 0)
		{
			m_clrRender.a = 0;
			NetworkStateChanged();
		}
		// No new think is booked, so the damage stops here as well.
		return;
	}
	auto* animating = dynamic_cast<CBaseAnimating*>(target);
	// An NPC that is no longer alive loses its flame at once, without the half-second wait of a
	// flame that burns out.
	if (target->IsNPC() && target->GetLifeState() != 0)
	{
		UTIL_Remove(this);
		if (animating)
			animating->Extinguish();
		return;
	}
	// Water adds bubbles, in a box from 32 units below the centre up to it, but does not put the
	// flame out here.
	if (target->GetWaterLevel() > 0)
	{
		const Vector centre = target->WorldSpaceCenter();
		UTIL_Bubbles(centre - Vector(32, 32, 32), centre + Vector(32, 32, 0), 12);
	}
	if (m_flLifetime < Now())
	{
		EmitSound("General.StopBurning");
		m_bBurnSoundPlaying = false;
		// The flame stays half a second after its stop sound and does no more damage, since
		// FlameThink is no longer its think.
		SetThink(&CBaseEntity::SUB_Remove);
		SetNextThink(Now() + 0.5f);
		if (auto* character = dynamic_cast<CBaseCombatCharacter*>(target))
			character->Extinguish();
		return;
	}
	const float radius = m_flSize * 0.5f;
	// The target is left out of the radius damage: neighbours can take up to 4 a round, while the
	// target takes the 1 dealt directly below.
	RadiusDamage(CTakeDamageInfo(this, this, 4.0f, DMG_BURN), GetAbsOrigin(), radius, 0, target);
	target->TakeDamage(CTakeDamageInfo(this, this, 1.0f, kDamageBurnDirect));
	FireSystem_AddHeatInRadius(GetAbsOrigin(), radius, 2.0f);
	// Five rounds a second. With the default two seconds and a first round after 0.1, that makes
	// about ten rounds, so about 10 damage to the target.
	SetNextThink(Now() + 0.2f);
}

void CEntityFlame::InputIgnite(InputData& data)
{
	if (m_target == STRING_NONE)
		return;
	// Each search resumes after the previous match, so several entities sharing the name are set
	// alight.
	for (CBaseEntity* target = gEntList.FindEntityGeneric(nullptr, STRING(m_target), data.pActivator, this); target;
		 target = gEntList.FindEntityGeneric(target, STRING(m_target), data.pActivator, this))
	{
		if (auto* character = dynamic_cast<CBaseCombatCharacter*>(target))
		{
			// Characters are lit through their own Ignite, which is given the duration in seconds
			// and not an end time.
			character->Ignite(m_flLifetime, true, 0.0f, false);
		}
		else if (CEntityFlame* flame = CEntityFlame::Create(target, true))
		{
			// Replaces the two seconds set by Create: an igniter with a lifetime of 10 fired at
			// time 50 gives a flame that ends at 60.
			flame->m_flLifetime = Now() + m_flLifetime;
		}
	}
}

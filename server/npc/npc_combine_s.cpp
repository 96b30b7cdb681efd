// "npc_combine_s": the soldier maps place. Picks its model and whether it is an
// elite, takes health and kick damage from skill, reacts harder to heavy
// weapons and head shots, and leaves items for the player who kills it.
#include "server/npc/npc_combine_s.h"

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/kr2_gamerules.h"
#include "server/player/player.h"
#include "server/weapons/physcannon_state.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/ammodef.h"

// Turns a placed entity into a plain or an elite soldier and adds its own rules for damage, sounds
// and drops. Precache settles m_fIsElite from the model name, and Spawn and DropForPlayer choose
// by that flag, so Spawn runs Precache before it reads the skill values. The other overrides add a
// rule or two and leave the remaining cases to the base class.
ConVar sk_combine_s_health("sk_combine_s_health", "0");
ConVar sk_combine_s_kick("sk_combine_s_kick", "0");
ConVar sk_combine_guard_health("sk_combine_guard_health", "0");
ConVar sk_combine_guard_kick("sk_combine_guard_kick", "0");
ConVar combine_spawn_health("combine_spawn_health", "1");
ConVar combine_guard_spawn_health("combine_guard_spawn_health", "1");

namespace
{
constexpr const char* kDefaultModel = "models/combine_soldier.mdl";
constexpr const char* kEliteModel = "models/combine_super_soldier.mdl";
// The shotgun's pellets carry this damage bit.
constexpr int kDamagePellets = 0x20000000;
constexpr int kEventBlocking = 20;

// A variable that cannot be found counts as 0. In IsHeavyDamage that brings the half-blast limit
// down to 0, so a pellet hit of any size from 0 up is heavy.
float CvarFloat(const char* name)
{
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	return var ? var->GetFloat() : 0.0f;
}

QAngle RandomAngles()
{
	const float pitch = enginerandom->RandomFloat(0.0f, 360.0f);
	const float yaw = enginerandom->RandomFloat(0.0f, 360.0f);
	const float roll = enginerandom->RandomFloat(0.0f, 360.0f);
	return QAngle(pitch, yaw, roll);
}
} // namespace

QV_ENTITY_FACTORY(npc_combine_s, CNPC_CombineS);

void CNPC_CombineS::Precache()
{
	const char* model = GetModelName() != STRING_NONE ? STRING(GetModelName()) : nullptr;
	// The comparison ignores case, so a model key in capitals still makes an elite. Any other
	// model is kept as given and treated as plain.
	m_fIsElite = model && Q_strcasecmp(model, kEliteModel) == 0;
	if (!model)
		m_ModelName = AllocPooledString(kDefaultModel);
	PrecacheModel(STRING(GetModelName()));
	UTIL_PrecacheOther("item_healthvial");
	UTIL_PrecacheOther("weapon_frag");
	UTIL_PrecacheOther("item_ammo_ar2_altfire");
	BaseClass::Precache();
}

void CNPC_CombineS::Spawn()
{
	Precache();
	SetModel(STRING(GetModelName()));
	const int health = m_fIsElite ? sk_combine_guard_health.GetInt() : sk_combine_s_health.GetInt();
	SetHealth(health);
	SetMaxHealth(health);
	// The cast cuts the fraction off: a kick value of 10.7 deals 10.
	m_nKickDamage = static_cast<int>(m_fIsElite ? sk_combine_guard_kick.GetFloat() : sk_combine_s_kick.GetFloat());
	CapabilitiesAdd(bits_CAP_TURN_HEAD | 0x40 | 0xC00);
	BaseClass::Spawn();
}

void CNPC_CombineS::HandleAnimEvent(animevent_t* event)
{
	if (event->event == kEventBlocking)
	{
		DevMsg("BLOCKING!\n");
		return;
	}
	BaseClass::HandleAnimEvent(event);
}

void CNPC_CombineS::AddCustomInterruptConditions()
{
	BaseClass::AddCustomInterruptConditions();
	// Physics danger may break the schedule only while the soldier stands still. The flinch is
	// left out because this same condition selects it and could break it to start it again.
	if (m_flGroundSpeed == 0.0f && !IsCurSchedule(SCHED_FLINCH_PHYSICS))
		SetCustomInterruptCondition(COND_HEAR_PHYSICS_DANGER);
}

void CNPC_CombineS::ProcessHeardSounds()
{
	BaseClass::ProcessHeardSounds();
	// SelectSchedule tests physics danger before plain danger. With both set, the soldier would
	// flinch instead of taking cover, so the physics condition is dropped when the current
	// schedule can be broken by plain danger.
	if (HasCondition(COND_HEAR_DANGER) && HasCondition(COND_HEAR_PHYSICS_DANGER) && GetCurSchedule() &&
		GetCurSchedule()->HasInterrupt(COND_HEAR_DANGER))
		ClearCondition(COND_HEAR_PHYSICS_DANGER);
}

// The head value replaces the base's multiplier and is not combined with it.
float CNPC_CombineS::GetHitgroupDamageMultiplier(int hitGroup, const CTakeDamageInfo& info)
{
	return hitGroup == HITZONE_HEAD ? 2.0f : BaseClass::GetHitgroupDamageMultiplier(hitGroup, info);
}

bool CNPC_CombineS::IsHeavyDamage(const CTakeDamageInfo& info)
{
	CAmmoDef* ammo = GetAmmoDef();
	const int ammoType = info.GetAmmoType();
	// A hit without an ammo type carries -1. The range test keeps it from matching an ammo name
	// whose lookup also gave a negative index.
	if (ammoType >= 0 && (ammoType == ammo->Index("AR2") || ammoType == ammo->Index("357")))
		return true;
	if (info.GetDamageType() & kDamagePellets)
	{
		// The pellet count is cut to a whole number first. With 7 pellets of 8 damage the full
		// blast is 56, so 28 is heavy and 27 goes on to the base's test.
		const float fullBlast = static_cast<float>(static_cast<int>(CvarFloat("sk_plr_num_shotgun_pellets"))) *
								CvarFloat("sk_plr_dmg_buckshot");
		if (info.GetDamage() >= fullBlast * 0.5f)
			return true;
	}
	return BaseClass::IsHeavyDamage(info);
}

CBaseEntity* CNPC_CombineS::DropNear(const char* className)
{
	const float x = enginerandom->RandomFloat(-4.0f, 4.0f);
	const float y = enginerandom->RandomFloat(-4.0f, 4.0f);
	const float z = enginerandom->RandomFloat(-4.0f, 4.0f);
	const Vector origin = WorldSpaceCenter() + Vector(x, y, z);
	return DropItem(className, origin, RandomAngles());
}

// Nothing is dropped without a player as attacker, with combine_spawn_health at 0, or while the
// super physics gun is active. The elite's ball needs no leave from the game rules, while the vial
// and the grenade do.
void CNPC_CombineS::DropForPlayer(const CTakeDamageInfo& info)
{
	CBasePlayer* player = ToBasePlayer(info.GetAttacker());
	if (!combine_spawn_health.GetInt() || IsSuperPhysGunActive() || !player)
		return;
	if (m_fIsElite)
	{
		if (CBaseEntity* ball = DropNear("item_ammo_ar2_altfire"))
			ScatterDroppedItem(ball, 64.0f, (info.GetDamageType() & DMG_DISSOLVE) != 0);
	}
	auto* rules = dynamic_cast<CKestrune2*>(g_gameRules);
	if (!rules)
		return;
	if (rules->ShouldNPCDropHealth(player))
	{
		DropNear("item_healthvial");
		rules->NoteNPCDroppedHealth();
	}
	if (rules->ShouldNPCDropGrenade(player))
	{
		DropNear("weapon_frag");
		rules->NoteNPCDroppedGrenade();
	}
}

void CNPC_CombineS::OnKilled(const CTakeDamageInfo& info)
{
	// The drops come first, while position and flags are still those of the moment of the kill and
	// before the base's death handling can change them.
	DropForPlayer(info);
	BaseClass::OnKilled(info);
}

void CNPC_CombineS::ClearAttackConditions()
{
	// Has to be read before the base call, which may clear the very condition that is put back
	// below.
	const bool couldThrow = HasCondition(COND_CAN_RANGE_ATTACK2);
	BaseClass::ClearAttackConditions();
	if (couldThrow)
		SetCondition(COND_CAN_RANGE_ATTACK2);
}

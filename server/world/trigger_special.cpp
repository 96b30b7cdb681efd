// The base game's special triggers (their set-up and touch parts), and three
// point entities: one that hurts, one that teleports and one that holds
// players within a radius.
#include <cmath>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/world/triggers.h"

namespace
{
float Now() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
// While set, a character picks up no weapons.
constexpr int FL_NO_WEAPON_PICKUP = 0x20000000;
} // namespace

// --- trigger_weapon_dissolve ------------------------------------------------------------------------

class CTriggerWeaponDissolve : public CTriggerMultiple
{
public:
	QV_CLASS(CTriggerWeaponDissolve, CTriggerMultiple);
	DATA_DECLARE();

	void Spawn() override
	{
		BaseClass::Spawn();
		Precache();
	}
	void Precache() override
	{
		m_spriteTexture = PrecacheModel("sprites/lgtning.vmt");
		PrecacheScriptSound("WeaponDissolve.Dissolve");
		PrecacheScriptSound("WeaponDissolve.Charge");
		PrecacheScriptSound("WeaponDissolve.Beam");
	}
	void InputStopSound(InputData&)
	{
		StopSound("WeaponDissolve.Beam");
		StopSound("WeaponDissolve.Charge");
	}

	string_t m_strEmitterName;
	int m_spriteTexture = 0;
	COutputEvent m_OnDissolveWeapon;
	COutputEvent m_OnChargingPhyscannon;
};
DATA_BEGIN(CTriggerWeaponDissolve)
DATA_KEYFIELD(m_strEmitterName, FIELD_STRING, "emittername")
DATA_FIELD(m_spriteTexture, FIELD_MODELINDEX)
DATA_OUTPUT(m_OnDissolveWeapon, "OnDissolveWeapon")
DATA_OUTPUT(m_OnChargingPhyscannon, "OnChargingPhyscannon")
DATA_INPUTFUNC(FIELD_VOID, "StopSound", InputStopSound)
DATA_END()
QV_ENTITY_FACTORY(trigger_weapon_dissolve, CTriggerWeaponDissolve);

// --- trigger_weapon_strip ----------------------------------------------------------------------------

class CTriggerWeaponStrip : public CTriggerMultiple
{
public:
	QV_CLASS(CTriggerWeaponStrip, CTriggerMultiple);
	DATA_DECLARE();

	void StartTouch(CBaseEntity* other) override
	{
		BaseClass::StartTouch(other);
		if (!PassesTriggerFilters(other))
			return;
		CBaseCombatCharacter* character = other->GetCombatCharacter();
		if (!character)
			return;
		if (m_bKillWeapons)
		{
			for (int i = 0; i < CBaseCombatCharacter::WeaponCount(); ++i)
			{
				CBaseCombatWeapon* weapon = character->GetWeapon(i);
				if (!weapon)
					continue;
				character->Weapon_Drop(weapon);
				UTIL_Remove(weapon);
			}
			return;
		}
		if (character->GetFlags() & FL_NO_WEAPON_PICKUP)
			return;
		if (CBaseCombatWeapon* bugbait = character->Weapon_OwnsThisType("weapon_bugbait"))
		{
			character->Weapon_Drop(bugbait);
			UTIL_Remove(bugbait);
		}
		character->Weapon_DropAll(true);
		character->AddFlag(FL_NO_WEAPON_PICKUP);
	}
	void EndTouch(CBaseEntity* other) override
	{
		if (IsTouching(other))
			other->RemoveFlag(FL_NO_WEAPON_PICKUP);
		BaseClass::EndTouch(other);
	}

	bool m_bKillWeapons = false;
};
DATA_BEGIN(CTriggerWeaponStrip)
DATA_KEYFIELD(m_bKillWeapons, FIELD_BOOLEAN, "KillWeapons")
DATA_END()
QV_ENTITY_FACTORY(trigger_weapon_strip, CTriggerWeaponStrip);

// --- trigger_physics_trap --------------------------------------------------------------------------------

class CTriggerPhysicsTrap : public CTriggerMultiple
{
public:
	QV_CLASS(CTriggerPhysicsTrap, CTriggerMultiple);
	DATA_DECLARE();

	void Spawn() override
	{
		BaseClass::Spawn();
		SetTouch(nullptr); // its own Touch, not the repeatable trigger's
	}
	void Touch(CBaseEntity* other) override
	{
		if (!PassesTriggerFilters(other))
			return;
		CBaseAnimating* animating = other->GetBaseAnimating();
		if (!animating)
			return;
		// The gravity weapon's upgrade is only said.
		// Stand-in: waits for CWeaponPhysCannon.
		if (other->ClassMatches("weapon_physcannon"))
		{
			DevMsg("%s: upgrade of %s\n", GetDebugName(), other->GetDebugName());
			return;
		}
		animating->Dissolve(nullptr, Now(), false, m_nDissolveType);
	}
	void Enable() override
	{
		if (m_bDisabled)
			BaseClass::Enable();
	}
	void Disable() override
	{
		if (!m_bDisabled)
			BaseClass::Disable();
	}
	void Toggle() override
	{
		if (m_bDisabled)
			Enable();
		else
			Disable();
	}

	int m_nDissolveType = 0;
};
DATA_BEGIN(CTriggerPhysicsTrap)
DATA_KEYFIELD(m_nDissolveType, FIELD_INTEGER, "dissolvetype")
DATA_END()
QV_ENTITY_FACTORY(trigger_physics_trap, CTriggerPhysicsTrap);

// --- trigger_waterydeath, ent_watery_leech -------------------------------------------------------------------

class CTriggerWateryDeath : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerWateryDeath, CBaseTrigger);
	DATA_DECLARE();

	void Spawn() override
	{
		BaseClass::Spawn();
		Precache();
		m_flNextPullSound = 0.0f;
		m_flPainValue = 0.0f;
		InitTrigger();
	}
	void Precache() override
	{
		PrecacheModel("models/leech.mdl");
		PrecacheScriptSound("coast.leech_bites_loop");
		PrecacheScriptSound("coast.leech_water_churn_loop");
	}

	CUtlVector<EHANDLE> m_hLeeches;
	float m_flNextPullSound = 0.0f;
	float m_flPainValue = 0.0f;
};
DATA_BEGIN(CTriggerWateryDeath)
DATA_FIELD(m_flNextPullSound, FIELD_TIME)
DATA_FIELD(m_flPainValue, FIELD_FLOAT)
DATA_END()
QV_ENTITY_FACTORY(trigger_waterydeath, CTriggerWateryDeath);

class CWateryDeathLeech : public CBaseAnimating
{
public:
	QV_CLASS(CWateryDeathLeech, CBaseAnimating);
	void Precache() override
	{
		bool allowed = IsPrecacheAllowed();
		SetAllowPrecache(true);
		PrecacheModel("models/leech.mdl");
		SetAllowPrecache(allowed);
	}
};
QV_ENTITY_FACTORY(ent_watery_leech, CWateryDeathLeech);

// --- point_hurt -------------------------------------------------------------------------------------------------

class CPointHurt : public CPointEntity
{
public:
	QV_CLASS(CPointHurt, CPointEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		SetThink(nullptr);
		SetUse(nullptr);
		m_pActivator = nullptr;
		if (m_spawnflags & 0x1)
			SetThink(&CPointHurt::HurtThink);
		SetNextThink(Now() + 0.1f);
		if (m_flRadius <= 0.0f)
			m_flRadius = 128.0f;
		if (m_nDamage < 1)
			m_nDamage = 2;
		if (m_flDelay <= 0.0f)
			m_flDelay = 0.1f;
		Precache();
	}
	void HurtThink()
	{
		if (m_strTarget != STRING_NONE)
		{
			CTakeDamageInfo info(this, m_pActivator.Get(), static_cast<float>(m_nDamage), m_bitsDamageType);
			CBaseEntity* activator = m_pActivator.Get();
			for (CBaseEntity* target = gEntList.FindEntityByName(nullptr, m_strTarget, activator); target;
				 target = gEntList.FindEntityByName(target, m_strTarget, activator))
			{
				Vector direction = target->GetAbsOrigin() - GetAbsOrigin();
				float length = direction.Length();
				if (length > 0.0f)
					direction = direction * (1.0f / length);
				GuessDamageForce(&info, direction, target->GetAbsOrigin());
				target->TakeDamage(info);
			}
		}
		else if (g_gameRules)
		{
			g_gameRules->RadiusDamage(CTakeDamageInfo(this, this, static_cast<float>(m_nDamage), m_bitsDamageType),
									   GetAbsOrigin(), m_flRadius, 0, nullptr);
		}
		SetNextThink(Now() + m_flDelay);
	}
	void InputTurnOn(InputData& data)
	{
		SetThink(&CPointHurt::HurtThink);
		SetNextThink(Now() + 0.1f);
		m_pActivator = data.pActivator;
	}
	void InputTurnOff(InputData& data)
	{
		SetThink(nullptr);
		m_pActivator = data.pActivator;
	}
	void InputToggle(InputData& data)
	{
		m_pActivator = data.pActivator;
		if (GetThink() == static_cast<BASEPTR>(&CPointHurt::HurtThink))
			SetThink(nullptr);
		else
			SetThink(&CPointHurt::HurtThink);
	}
	void InputHurt(InputData& data)
	{
		m_pActivator = data.pActivator;
		HurtThink();
	}

	int m_nDamage = 0;
	int m_bitsDamageType = 0;
	float m_flRadius = 0.0f;
	float m_flDelay = 0.0f;
	string_t m_strTarget;
	EHANDLE m_pActivator;
};
DATA_BEGIN(CPointHurt)
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "DamageRadius")
DATA_KEYFIELD(m_nDamage, FIELD_INTEGER, "Damage")
DATA_KEYFIELD(m_flDelay, FIELD_FLOAT, "DamageDelay")
DATA_KEYFIELD(m_bitsDamageType, FIELD_INTEGER, "DamageType")
DATA_KEYFIELD(m_strTarget, FIELD_STRING, "DamageTarget")
DATA_THINKFUNC(HurtThink)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "Hurt", InputHurt)
DATA_FIELD(m_pActivator, FIELD_EHANDLE)
DATA_END()
QV_ENTITY_FACTORY(point_hurt, CPointHurt);

// --- point_teleport ------------------------------------------------------------------------------------------------

class CPointTeleport : public CBaseEntity
{
public:
	QV_CLASS(CPointTeleport, CBaseEntity);
	DATA_DECLARE();

	void Activate() override
	{
		m_vSaveOrigin = GetAbsOrigin();
		m_vSaveAngles = GetAbsAngles();
		CBaseEntity* target = GetNextTarget();
		if (target && target->GetMoveParent())
			Warning("ERROR: (%s) can't teleport object (%s) as it has a parent!\n", GetDebugName(),
					target->GetDebugName());
		else if (m_spawnflags & 0x1)
		{
			if (!target)
			{
				Warning("ERROR: (%s) target '%s' not found. Deleting.\n", GetDebugName(), STRING(m_target));
				UTIL_Remove(this);
				return;
			}
			m_vSaveOrigin = target->GetAbsOrigin();
			m_vSaveAngles = target->GetAbsAngles();
		}
		BaseClass::Activate();
	}
	void InputTeleport(InputData&)
	{
		CBaseEntity* target = GetNextTarget();
		if (!target)
			return;
		if (CBaseEntity* parent = target->GetMoveParent())
			Warning("ERROR: (%s) can't teleport object (%s) as it has a parent (%s)!\n", GetDebugName(),
					target->GetDebugName(), parent->GetDebugName());
		target->Teleport(&m_vSaveOrigin, &m_vSaveAngles, nullptr);
	}

	Vector m_vSaveOrigin;
	QAngle m_vSaveAngles;
};
DATA_BEGIN(CPointTeleport)
DATA_FIELD(m_vSaveOrigin, FIELD_VECTOR)
DATA_FIELD(m_vSaveAngles, FIELD_VECTOR)
DATA_INPUTFUNC(FIELD_VOID, "Teleport", InputTeleport)
DATA_END()
QV_ENTITY_FACTORY(point_teleport, CPointTeleport);

// --- point_playermoveconstraint ----------------------------------------------------------------------------------------

// Holds players within a radius and says when one breaks free. The player's
// own soft border and speed factor wait for the player's movement.
class CPointPlayerMoveConstraint : public CBaseEntity
{
public:
	QV_CLASS(CPointPlayerMoveConstraint, CBaseEntity);
	DATA_DECLARE();

	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }
	void Activate() override
	{
		BaseClass::Activate();
		m_flRadiusSquared = m_flRadius * m_flRadius;
	}
	void InputTurnOn(InputData&)
	{
		float search = g_gameRules && !g_gameRules->IsMultiplayer() ? 16384.0f : m_flRadius;
		for (CBaseEntity* player = gEntList.FindEntityByClassname(nullptr, "player"); player;
			 player = gEntList.FindEntityByClassname(player, "player"))
		{
			if ((player->GetAbsOrigin() - GetLocalOrigin()).Length() > search)
				continue;
			if (m_hConstrainedPlayers.Find(EHANDLE(player)) == -1)
				m_hConstrainedPlayers.AddToTail(EHANDLE(player));
		}
		if (m_hConstrainedPlayers.Count())
		{
			SetThink(&CPointPlayerMoveConstraint::ConstraintThink);
			SetNextThink(Now() + 0.1f);
		}
	}
	void InputTurnOff(InputData&) { m_hConstrainedPlayers.Purge(); }
	void ConstraintThink()
	{
		for (int i = m_hConstrainedPlayers.Count() - 1; i >= 0; --i)
		{
			CBaseEntity* player = m_hConstrainedPlayers[i].Get();
			if (!player || (player->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() <= m_flRadiusSquared)
				continue;
			m_hConstrainedPlayers.Remove(i);
			m_OnConstraintBroken.FireOutput(this, player);
		}
		if (m_hConstrainedPlayers.Count())
			SetNextThink(Now() + 0.1f);
	}

	float m_flRadius = 0.0f;
	float m_flConstraintWidth = 0.0f;
	float m_flSpeedFactor = 0.0f;
	float m_flRadiusSquared = 0.0f;
	CUtlVector<EHANDLE> m_hConstrainedPlayers;
	COutputEvent m_OnConstraintBroken;
};
DATA_BEGIN(CPointPlayerMoveConstraint)
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius")
DATA_KEYFIELD(m_flConstraintWidth, FIELD_FLOAT, "width")
DATA_KEYFIELD(m_flSpeedFactor, FIELD_FLOAT, "speedfactor")
DATA_UTLVECTOR(m_hConstrainedPlayers, FIELD_EHANDLE)
DATA_THINKFUNC(ConstraintThink)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_OUTPUT(m_OnConstraintBroken, "OnConstraintBroken")
DATA_END()
QV_ENTITY_FACTORY(point_playermoveconstraint, CPointPlayerMoveConstraint);

// Four small entities of the player's code: the logo sprayer, and the map's
// ways to take the player's weapons, to reload the last save, and to change how
// fast the player's movement runs.
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/player/player_pointentities.h"

namespace
{
// The player an input acts on: its activator when that is a player, else
// (outside deathmatch) the local player.
CBasePlayer* TargetPlayer(CBaseEntity* activator)
{
	if (activator && activator->IsPlayer())
		return ToBasePlayer(activator);
	if (g_gameRules && g_gameRules->IsDeathmatch())
		return nullptr;
	return UTIL_GetLocalPlayer();
}
}

// Sprays the owner's logo where the owner looks, once, and goes.
class CSprayCan : public CBaseEntity
{
public:
	QV_CLASS(CSprayCan, CBaseEntity);

	void Spawn() override { PrecacheScriptSound("SprayCan.Paint"); }
	void Precache() override { PrecacheScriptSound("SprayCan.Paint"); }
	int ObjectCaps() override { return CAPS_DONT_SAVE; }
	void Think() override;

	void Start(CBasePlayer* owner)
	{
		SetLocalOrigin(owner->WorldSpaceCenter() + Vector(0.0f, 0.0f, 32.0f));
		SetLocalAngles(owner->EyeAngles());
		SetOwnerEntity(owner);
		SetNextThink(g_engineGlobals->curtime);
		EmitSound("SprayCan.Paint");
	}
};
QV_ENTITY_FACTORY(spraycan, CSprayCan);
QV_PRECACHE_AT_LEVEL_START(spraycan);

void CSprayCan::Think()
{
	CBaseEntity* owner = GetOwnerEntity();
	if (owner)
	{
		Vector forward;
		AnglesToForward(GetAbsAngles(), forward);
		TraceResult trace;
		UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() + forward * 128.0f, 0x400B,
					   owner->IsPlayer() ? owner : nullptr, 0, &trace);
		UTIL_PlayerDecalTrace(&trace, owner->entindex());
	}
	UTIL_Remove(this);
}

void StartSprayCan(CBasePlayer* player)
{
	if (CSprayCan* can = static_cast<CSprayCan*>(CBaseEntity::Create("spraycan", vec3_origin, QAngle(0, 0, 0))))
		can->Start(player);
}

class CStripWeapons : public CPointEntity
{
public:
	QV_CLASS(CStripWeapons, CPointEntity);
	DATA_DECLARE();

	void InputStripWeapons(InputData& data) { Strip(data.pActivator, false); }
	void InputStripWeaponsAndSuit(InputData& data) { Strip(data.pActivator, true); }

private:
	static void Strip(CBaseEntity* activator, bool suit)
	{
		if (CBasePlayer* player = TargetPlayer(activator))
			player->RemoveAllItems(suit);
	}
};
QV_ENTITY_FACTORY(player_weaponstrip, CStripWeapons);

DATA_BEGIN(CStripWeapons)
DATA_INPUTFUNC(FIELD_VOID, "Strip", InputStripWeapons)
DATA_INPUTFUNC(FIELD_VOID, "StripWeaponsAndSuit", InputStripWeaponsAndSuit)
DATA_END()

// Fades every screen out and reloads the last save.
class CRevertSaved : public CPointEntity
{
public:
	QV_CLASS(CRevertSaved, CPointEntity);
	DATA_DECLARE();

	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override { Revert(); }
	void InputReload(InputData&) { Revert(); }
	void LoadThink()
	{
		if (!g_engineGlobals->deathmatch && engine)
			engine->ServerCommand("reload\n");
	}

	float m_loadTime = 0.0f;
	float m_Duration = 0.0f;
	float m_HoldTime = 0.0f;

private:
	void Revert()
	{
		UTIL_ScreenFadeAll(m_clrRender, m_Duration, m_HoldTime, FFADE_OUT);
		SetThink(&CRevertSaved::LoadThink);
		SetNextThink(g_engineGlobals->curtime + m_loadTime);
		if (CBasePlayer* player = UTIL_GetLocalPlayer())
		{
			player->pl.deadflag = true;
			player->NetworkStateChanged();
			player->AddFlag(FL_NOTARGET);
		}
	}
};
QV_ENTITY_FACTORY(player_loadsaved, CRevertSaved);

DATA_BEGIN(CRevertSaved)
DATA_KEYFIELD(m_loadTime, FIELD_FLOAT, "loadtime")
DATA_KEYFIELD(m_Duration, FIELD_FLOAT, "duration")
DATA_KEYFIELD(m_HoldTime, FIELD_FLOAT, "holdtime")
DATA_INPUTFUNC(FIELD_VOID, "Reload", InputReload)
DATA_THINKFUNC(LoadThink)
DATA_END()

class CMovementSpeedMod : public CPointEntity
{
public:
	QV_CLASS(CMovementSpeedMod, CPointEntity);
	DATA_DECLARE();

	void InputSpeedMod(InputData& data)
	{
		CBasePlayer* player = TargetPlayer(data.pActivator);
		if (!player)
			return;
		float scale = data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f;
		// A scale that is not a number would reach the movement code and zero the player's origin.
		player->SetNetworked(player->m_flLaggedMovementValue, std::isfinite(scale) ? scale : 0.0f);
	}
};
QV_ENTITY_FACTORY(player_speedmod, CMovementSpeedMod);

DATA_BEGIN(CMovementSpeedMod)
DATA_INPUTFUNC(FIELD_FLOAT, "ModifySpeed", InputSpeedMod)
DATA_END()

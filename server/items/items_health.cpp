/*
 * Heals players from two pickups and two wall chargers. The pickups share one helper that heals,
 * reports and removes the item; the chargers share one use routine, in which overloads on the
 * charger's type pick the differences in display and sound. Each use of a charger that can heal
 * sets Off to run a moment later, so a held use keeps postponing it, and once use stops Off ends
 * the loop. Off also schedules Recharge when the store is empty and the rules give a time. On both
 * chargers m_iOn counts 0 for idle, 1 for started and 2 for looping, and m_nState is 1 once a use
 * has found the store empty.
 */
#include "server/items/items_health.h"

#include "server/entry/server_clock.h"
#include "server/items/charger_common.h"

#include <cstdio>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/world/brushes.h"
#include "shared/entry/usercmd.h"

// With the default of 0 a charger spawns with an empty store, so the game's skill settings have to
// supply these. Kits and vials read theirs at each touch, chargers only when they spawn or
// recharge.
ConVar sk_healthkit("sk_healthkit", "0", 0);
ConVar sk_healthvial("sk_healthvial", "0", 0);
ConVar sk_healthcharger("sk_healthcharger", "0", 0);

namespace
{
constexpr float kChargeStep = 0.1f;
// Longer than a charge step, so that a held use never lets Off run between two points.
constexpr float kIdleTimeout = 0.25f;
constexpr float kStartToLoop = 0.56f;
constexpr float kDenyRepeat = 0.62f;
// Taken from the displayed store at each use call, not at each point: seven calls lower it by one.
constexpr float kDisplayStep = 1.0f / 7.0f;
constexpr int kNoShadow = 0x10;

const char* const kChargerModel = "models/props_combine/health_charger001.mdl";
const char* const kLoopSound = "WallHealth.LoopingContinueCharge";

// Heals the player by amount; on success he is told what he picked up and is heard doing it.
bool HealFromPickup(CBaseEntity* item, CBasePlayer* player, float amount, const char* touchSound)
{
	// Everything else waits for this: when no health is taken, there is no message or sound and
	// the item stays.
	if (!player->TakeHealth(amount, 0))
		return false;
	CSingleUserRecipientFilter user(player);
	user.MakeReliable();
	UserMessageBegin(user, "ItemPickup");
	WriteString(item->GetClassname());
	MessageEnd();
	CPASAttenuationFilter filter(player, touchSound);
	CBaseEntity::EmitSound(filter, player->entindex(), touchSound);
	// Comes last because the message needs the item's class name. Without rules the item is
	// removed; where the rules want a respawn it is left to the caller. The cast relies on callers
	// passing a CItem, as the kit and the vial do.
	if (!g_gameRules || g_gameRules->ItemShouldRespawn(static_cast<CItem*>(item)) != GR_ITEM_RESPAWN_YES)
		UTIL_Remove(item);
	return true;
}

// What is left as a share of a full store; an empty setting of the store counts as nothing left.
float StoreShare(float juice)
{
	// Measured against the present setting, not the one the charger was filled from: 5 points left
	// of 20 is 0.25, but 0.5 if the setting has since become 10.
	const float store = sk_healthcharger.GetFloat();
	return store > 0.0f ? juice / store : 0.0f;
}

void PrecacheChargerSounds()
{
	CBaseEntity::PrecacheScriptSound("WallHealth.Deny");
	CBaseEntity::PrecacheScriptSound("WallHealth.Start");
	CBaseEntity::PrecacheScriptSound(kLoopSound);
	CBaseEntity::PrecacheScriptSound("WallHealth.Recharge");
}

// The model charger drains its display smoothly and clicks when empty; the brush charger has neither.
void DrainDisplay(CWallHealth*) {}
void DrainDisplay(CNewWallHealth* charger)
{
	// Nothing drains on the first call of a hold, since m_iOn is set later in that use. The
	// fraction lost here only smooths the display; Off sets m_flJuice back to the true count.
	if (charger->m_iOn != 0)
	{
		charger->m_flJuice -= kDisplayStep;
		charger->StudioFrameAdvance();
	}
}
void ShowEmpty(CWallHealth*) {}
void ShowEmpty(CNewWallHealth* charger) { charger->ResetSequence(charger->LookupSequence("emptyclick")); }
void DenyFull(CWallHealth*) {}
void DenyFull(CNewWallHealth* charger) { charger->EmitSound("WallHealth.Deny"); }

// A held use: one health point every step while the player lacks some and the store has any.
template <class Charger> void ChargerUse(Charger* charger, CBaseEntity* activator)
{
	// Anything other than a player gets nothing and leaves the charger's state as it was.
	CBasePlayer* player = ToBasePlayer(activator);
	if (!player)
		return;
	// Undoes the single-press mode that an earlier use at full health may have left behind.
	charger->m_iCaps = CAPS_CONTINUOUS_USE;
	DrainDisplay(charger);
	const float now = Now();
	if (charger->m_iJuice <= 0)
	{
		ShowEmpty(charger);
		// Must precede Off, which on the model charger reads this state to set the animation to
		// its drained end.
		charger->m_nState = 1;
		charger->Off();
		if (charger->m_iJuice <= 0)
		{
			// m_flSoundTime serves two ends: here it spaces out the deny sound, while charging it
			// holds the moment the loop starts. A use held for one second on an empty store sounds
			// at 0 and at about 0.62 s.
			if (charger->m_flSoundTime <= now)
			{
				charger->m_flSoundTime = now + kDenyRepeat;
				charger->EmitSound("WallHealth.Deny");
			}
			// Leaving here also keeps the Recharge that Off may just have scheduled; the SetThink
			// further down would replace it.
			return;
		}
	}
	if (player->GetHealth() >= player->GetMaxHealth())
	{
		// He must press use again to be told again.
		player->m_afButtonPressed &= ~BUTTON_USE;
		// A held use then no longer counts as repeated uses; the next call puts the continuous
		// mode back.
		charger->m_iCaps = CAPS_IMPULSE_USE;
		DenyFull(charger);
		return;
	}
	// Set before the step check, so calls that come too early for a point still keep the charger
	// running.
	charger->SetThink(&Charger::Off);
	charger->SetNextThink(now + kIdleTimeout);
	if (charger->m_flNextCharge >= now)
		return;
	// Once per hold: the start sound and OnPlayerUse come again only after Off has put m_iOn back
	// to 0.
	if (charger->m_iOn == 0)
	{
		charger->m_iOn = 1;
		charger->EmitSound("WallHealth.Start");
		charger->m_flSoundTime = now + kStartToLoop;
		charger->m_OnPlayerUse.FireOutput(player, charger);
	}
	// Can't be true in the call that started the charge, because the sound time was just set 0.56
	// s ahead. The value 2 tells Off that there is a loop to stop.
	if (charger->m_iOn == 1 && charger->m_flSoundTime <= now)
	{
		charger->m_iOn = 2;
		CPASAttenuationFilter filter(charger, kLoopSound);
		filter.MakeReliable();
		CBaseEntity::EmitSound(filter, charger->entindex(), kLoopSound);
	}
	// The store pays only for a point the player really took.
	if (player->TakeHealth(1.0f, 0))
		--charger->m_iJuice;
	// Sent after the point is taken off: a store of 20 reports 0.95 first and 0 with its last
	// point.
	charger->m_OutRemainingHealth.Set(StoreShare(static_cast<float>(charger->m_iJuice)), player, charger);
	charger->m_flNextCharge = now + kChargeStep;
}


// No rules means 0, which both Off methods read as never recharging.
float RulesRechargeTime() { return g_gameRules ? g_gameRules->HealthChargerRechargeTime() : 0.0f; }
} // namespace

// --- kit and vial ---------------------------------------------------------------------------------

QV_ENTITY_FACTORY(item_healthkit, CHealthKit);
QV_PRECACHE_AT_LEVEL_START(item_healthkit);
QV_ENTITY_FACTORY(item_healthvial, CHealthVial);
QV_PRECACHE_AT_LEVEL_START(item_healthvial);

void CHealthKit::Precache()
{
	PrecacheModel("models/items/healthkit.mdl");
	PrecacheScriptSound("HealthKit.Touch");
}

void CHealthKit::Spawn()
{
	Precache();
	SetModel("models/items/healthkit.mdl");
	BaseClass::Spawn();
}

bool CHealthKit::MyTouch(CBasePlayer* player)
{
	return HealFromPickup(this, player, sk_healthkit.GetFloat(), "HealthKit.Touch");
}

void CHealthVial::Precache()
{
	PrecacheModel("models/healthvial.mdl");
	PrecacheScriptSound("HealthVial.Touch");
}

void CHealthVial::Spawn()
{
	Precache();
	SetModel("models/healthvial.mdl");
	BaseClass::Spawn();
}

bool CHealthVial::MyTouch(CBasePlayer* player)
{
	return HealFromPickup(this, player, sk_healthvial.GetFloat(), "HealthVial.Touch");
}

// What both chargers save, in order.
#define QV_HEALTH_CHARGER_FIELDS                                                                                       \
	DATA_FIELD(m_flNextCharge, FIELD_TIME)                                                                             \
	DATA_FIELD(m_iReactivate, FIELD_INTEGER)                                                                           \
	DATA_FIELD(m_iJuice, FIELD_INTEGER)                                                                                \
	DATA_FIELD(m_iOn, FIELD_INTEGER)                                                                                   \
	DATA_FIELD(m_flSoundTime, FIELD_TIME)                                                                              \
	DATA_FIELD(m_nState, FIELD_INTEGER)                                                                                \
	DATA_FIELD(m_iCaps, FIELD_INTEGER)                                                                                 \
	DATA_OUTPUT(m_OnPlayerUse, "OnPlayerUse")                                                                          \
	DATA_OUTPUT(m_OutRemainingHealth, "OutRemainingHealth")                                                            \
	DATA_THINKFUNC(Off)                                                                                                \
	DATA_THINKFUNC(Recharge)

// --- the brush charger ----------------------------------------------------------------------------

QV_ENTITY_FACTORY(func_healthcharger, CWallHealth);

// Off and Recharge are listed as think functions so that a pending one can be found again after a
// load; times are saved as such because the clock differs then.
DATA_BEGIN(CWallHealth)
QV_HEALTH_CHARGER_FIELDS
DATA_END()

void CWallHealth::Precache() { PrecacheChargerSounds(); }

void CWallHealth::Spawn()
{
	Precache();
	SetMoveType(MOVETYPE_PUSH);
	SetBrushModel(this);
	// The setting is cut to whole points, as each step takes exactly one.
	m_iJuice = static_cast<int32_t>(sk_healthcharger.GetFloat());
	m_nState = 0;
	m_iCaps = CAPS_CONTINUOUS_USE;
	CreateVPhysics();
}

bool CWallHealth::KeyValue(const char* keyName, const char* value)
{
	// The shared keys are tried first; only what they don't claim goes on to the base class.
	return ChargerKeyValue(keyName, value, m_iReactivate) || BaseClass::KeyValue(keyName, value);
}

bool CWallHealth::CreateVPhysics()
{
	VPhysicsInitStatic();
	return true;
}

int CWallHealth::DrawDebugTextOverlays() { return ChargerOverlay(this, BaseClass::DrawDebugTextOverlays()); }

void CWallHealth::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float) { ChargerUse(this, activator); }

void CWallHealth::Off()
{
	// Only stage 2 has started the loop, so a short tap has nothing to stop.
	if (m_iOn > 1)
		StopSound(kLoopSound);
	m_iOn = 0;
	if (m_iJuice == 0)
	{
		m_iReactivate = static_cast<int32_t>(RulesRechargeTime());
		// The time is cut to whole seconds first, so anything under one second counts as no
		// recharge here.
		if (m_iReactivate > 0)
		{
			SetThink(&CWallHealth::Recharge);
			SetNextThink(Now() + static_cast<float>(m_iReactivate));
			return;
		}
	}
	SetThink(nullptr);
}

void CWallHealth::Recharge()
{
	EmitSound("WallHealth.Recharge");
	m_iJuice = static_cast<int32_t>(sk_healthcharger.GetFloat());
	m_nState = 0;
	SetThink(nullptr);
}

// --- the model charger ----------------------------------------------------------------------------

QV_ENTITY_FACTORY(item_healthcharger, CNewWallHealth);

// The model charger also saves its displayed store, which may stand between two whole points.
DATA_BEGIN(CNewWallHealth)
QV_HEALTH_CHARGER_FIELDS
DATA_FIELD(m_flJuice, FIELD_FLOAT)
DATA_END()

void CNewWallHealth::Precache()
{
	PrecacheModel(kChargerModel);
	PrecacheChargerSounds();
}

void CNewWallHealth::Spawn()
{
	Precache();
	SetMoveType(MOVETYPE_NONE);
	SetSolid(SHAPE_VPHYSICS);
	CreateVPhysics();
	SetModel(kChargerModel);
	AddEffects(kNoShadow);
	ResetSequence(LookupSequence("idle"));
	m_iJuice = static_cast<int32_t>(sk_healthcharger.GetFloat());
	m_nState = 0;
	// Drops any delay the map gave: Off takes a value other than 0 to mean that a recharge is
	// already pending and would never schedule one.
	m_iReactivate = 0;
	m_iCaps = CAPS_CONTINUOUS_USE;
	CreateVPhysics();
	m_flJuice = static_cast<float>(m_iJuice);
	// The animation runs from full at 0 to drained at 1, so a charger with no store starts at 1.
	SetCycle(1.0f - StoreShare(m_flJuice));
}

bool CNewWallHealth::KeyValue(const char* keyName, const char* value)
{
	return ChargerKeyValue(keyName, value, m_iReactivate) || BaseClass::KeyValue(keyName, value);
}

bool CNewWallHealth::CreateVPhysics()
{
	VPhysicsInitStatic();
	return true;
}

int CNewWallHealth::DrawDebugTextOverlays() { return ChargerOverlay(this, BaseClass::DrawDebugTextOverlays()); }

void CNewWallHealth::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float) { ChargerUse(this, activator); }

// Replaces the time-driven animation: the rate is 0 and the position follows the store. With 5
// points left of 20 the cycle stands at 0.75.
void CNewWallHealth::StudioFrameAdvance()
{
	SetPlaybackRate(0.0f);
	SetCycle(1.0f - StoreShare(m_flJuice));
	m_flPrevAnimTime = m_flAnimTime;
	NetworkSet(m_flAnimTime, Now());
}

void CNewWallHealth::Off()
{
	if (m_iOn > 1)
		StopSound(kLoopSound);
	if (m_nState == 1)
		SetCycle(1.0f);
	m_iOn = 0;
	m_flJuice = static_cast<float>(m_iJuice);
	// A recharge is already pending, so further uses of the empty charger leave its think and its
	// time alone.
	if (m_iReactivate != 0)
		return;
	const float rechargeTime = RulesRechargeTime();
	if (m_iJuice == 0 && rechargeTime > 0.0f)
	{
		m_iReactivate = static_cast<int32_t>(rechargeTime);
		SetThink(&CNewWallHealth::Recharge);
		SetNextThink(Now() + static_cast<float>(m_iReactivate));
		return;
	}
	SetThink(nullptr);
}

void CNewWallHealth::Recharge()
{
	EmitSound("WallHealth.Recharge");
	m_iJuice = static_cast<int32_t>(sk_healthcharger.GetFloat());
	// Must be filled before StudioFrameAdvance below, which works out the position from it; the
	// sequence is reset first so that this position is the one that stays.
	m_flJuice = static_cast<float>(m_iJuice);
	m_nState = 0;
	ResetSequence(LookupSequence("idle"));
	StudioFrameAdvance();
	// Lets Off schedule again the next time the store runs out.
	m_iReactivate = 0;
	SetThink(nullptr);
}

// Answers true when the key is used up. Only dmdelay is stored, with text that isn't a number read
// as 0; the other keys are accepted and dropped, so the base class never sees them.
bool ChargerKeyValue(const char* keyName, const char* value, int32_t& reactivate)
{
	if (!strcmp(keyName, "dmdelay"))
	{
		reactivate = atoi(value);
		return true;
	}
	return !strcmp(keyName, "style") || !strcmp(keyName, "height") || !strcmp(keyName, "value1") ||
		   !strcmp(keyName, "value2") || !strcmp(keyName, "value3");
}

/*
 * Runs two units that trade a limited store for a suited player's armour while he holds use: a
 * brush and an animated model. Repeated Use calls either reach ChargeStep, which spends juice at
 * most once per 0.1 s, or end in a refusal sound. ChargeStep also pushes back a think of Off, so
 * Off runs by itself 0.25 s after the last such call. Off silences the unit and, when the store is
 * at 0 and the rules give a delay, schedules Recharge. The shared templates reach into both
 * classes by member name, so those names must stay alike.
 */
#include "server/items/item_suitcharger.h"

#include "server/entry/server_clock.h"
#include "server/items/charger_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/world/brushes.h"
#include "shared/entry/usercmd.h"

ConVar sk_suitcharger("sk_suitcharger", "0");
ConVar sk_suitcharger_citadel("sk_suitcharger_citadel", "0");
ConVar sk_suitcharger_citadel_maxarmor("sk_suitcharger_citadel_maxarmor", "0");

namespace
{
// The charger of the inner citadel: ten points a step, a higher armour ceiling and some health.
constexpr int SF_CITADEL_RECHARGER = 0x2000;
// A model charger that always holds a small fixed store.
constexpr int SF_KLEINER_RECHARGER = 0x4000;
constexpr int kSmallStore = 25;
constexpr int kContinuousUse = 32;
constexpr int kImpulseUse = 16;
constexpr int kSuitchargerNoShadow = 16;
constexpr float kSuitchargerChargeStep = 0.1f;
constexpr float kSuitchargerIdleTimeout = 0.25f;
constexpr float kSuitchargerStartToLoop = 0.56f;
constexpr float kSuitchargerDenyRepeat = 0.62f;
// How far the model's display drains for each use call while charging.
constexpr float kDisplayDrain = 4.0f * 0.035714287f;
// Seven use calls take 7 * 0.142857, about 1, from the display at the normal rate and about 10 at
// this one, which match the armour steps of 1 and 10. The drain goes by calls and not by time, so
// the display can drift from the real store until Off lines them up again.
constexpr float kCitadelDisplayDrain = 40.0f * 0.035714287f;

const char* const kModel = "models/props_combine/suit_charger001.mdl";
const char* const kDeny = "SuitRecharge.Deny";
const char* const kStart = "SuitRecharge.Start";
const char* const kLoop = "SuitRecharge.ChargingLoop";

// A store set to nothing (the skill variables default to "0") has no share left,
// rather than a division by zero.
float Share(float juice, float maximum) { return maximum > 0.0f ? juice / maximum : 0.0f; }

// Read from the variables on each call, so a change while the map runs moves the maximum of a
// charger already spawned, but not the juice it holds.
float StoreFor(int spawnFlags)
{
	return (spawnFlags & SF_CITADEL_RECHARGER) ? sk_suitcharger_citadel.GetFloat() : sk_suitcharger.GetFloat();
}

// Zero means that the charger does not refill by itself; that is also the answer while there are
// no game rules.
float RulesRechargeDelay() { return g_gameRules ? g_gameRules->SuitChargerRechargeTime() : 0.0f; }



void PrecacheSounds()
{
	CBaseEntity::PrecacheScriptSound(kDeny);
	CBaseEntity::PrecacheScriptSound(kStart);
	CBaseEntity::PrecacheScriptSound(kLoop);
}

// Compares the old store with the new one, so m_iJuice may be written only at the end. With a
// maximum of 30, half is 15: the step from 16 to 15 fires OnHalfEmpty, and the step from 15 to 14
// does not, because 15 is no longer below the old value. OnFull needs a rise that lands exactly on
// the truncated maximum; an unchanged value fires nothing.
template <class Charger> void FireJuiceOutputs(Charger* charger, int newJuice)
{
	const int maximum = static_cast<int>(charger->MaxJuice());
	if (newJuice < charger->m_iJuice)
	{
		const int half = static_cast<int>(charger->MaxJuice() * 0.5f);
		if (half >= newJuice && half < charger->m_iJuice)
			charger->m_OnHalfEmpty.FireOutput(charger, charger);
		if (newJuice <= 0)
			charger->m_OnEmpty.FireOutput(charger, charger);
	}
	else if (newJuice > charger->m_iJuice && newJuice == maximum)
		charger->m_OnFull.FireOutput(charger, charger);
	charger->m_iJuice = newJuice;
}

template <class Charger> void Deny(Charger* charger)
{
	// m_flSoundTime is shared with ChargeStep, where it marks the end of the start sound. A
	// charger that runs dry within those 0.56 s therefore stays quiet until that time has passed.
	if (charger->m_flSoundTime <= Now())
	{
		charger->m_flSoundTime = Now() + kSuitchargerDenyRepeat;
		charger->EmitSound(kDeny);
	}
}

struct ArmourRule
{
	int maxArmour = 100;
	int step = 1;
	bool givesHealth = false;
};

ArmourRule RuleFor(int spawnFlags)
{
	ArmourRule rule;
	if (spawnFlags & SF_CITADEL_RECHARGER)
	{
		// The ceiling comes from a variable whose default is 0, and with that value the citadel
		// charger hands out no armour.
		rule.maxArmour = sk_suitcharger_citadel_maxarmor.GetInt();
		rule.step = 10;
		rule.givesHealth = true;
	}
	return rule;
}

// One held-use step on a charger that has juice: sounds, then armour (and health) for juice.
template <class Charger> void ChargeStep(Charger* charger, CBasePlayer* player, const ArmourRule& rule)
{
	const float now = Now();
	// Renewed before the early return below, so that use calls between two charge steps also keep
	// Off from running.
	charger->SetThink(&Charger::Off);
	charger->SetNextThink(now + kSuitchargerIdleTimeout);
	if (charger->m_flNextCharge >= now)
		return;
	// Only the brush charger has a place for whoever uses it.
	if constexpr (std::is_base_of_v<CBaseToggle, Charger>)
		charger->m_hActivator = player;
	// m_iOn goes from 0 (idle) to 1 (start sound playing) to 2 (loop playing). OnPlayerUse fires
	// on leaving 0, so once per hold and not once per step.
	if (charger->m_iOn == 0)
	{
		charger->m_iOn = 1;
		charger->EmitSound(kStart);
		charger->m_flSoundTime = now + kSuitchargerStartToLoop;
		charger->m_OnPlayerUse.FireOutput(player, charger);
	}
	// Reached only on charge steps, so the loop begins with the first step at or after 0.56 s. It
	// plays until Off stops it, and Off does so only if m_iOn has reached 2.
	if (charger->m_iOn == 1 && charger->m_flSoundTime <= now)
	{
		charger->m_iOn = 2;
		CPASAttenuationFilter filter(charger, kLoop);
		filter.MakeReliable();
		CBaseEntity::EmitSound(filter, charger->entindex(), kLoop);
	}
	if (rule.givesHealth && player->GetHealth() < player->GetMaxHealth())
		player->TakeHealth(5.0f, 0);
	// A full suit costs no juice, but a partial fit costs the whole step: at 145 of 150 a step of
	// 10 takes 10 from the store and adds 5.
	if (player->ArmorValue() < rule.maxArmour)
	{
		charger->UpdateJuice(charger->m_iJuice - rule.step);
		player->IncrementArmorValue(rule.step, rule.maxArmour);
	}
	// Sent after the store has changed, so it carries what is left: the first step from 30 reports
	// 29 / 30, about 0.967.
	charger->m_OutRemainingCharge.Set(Share(static_cast<float>(charger->m_iJuice), charger->MaxJuice()), player,
									  charger);
	charger->m_flNextCharge = now + kSuitchargerChargeStep;
}

} // namespace

// One list for both classes, so a member added to the shared set in the header has to be added
// here once. Off and Recharge appear as think functions because both are handed to SetThink.
#define QV_SUIT_CHARGER_FIELDS                                                                                         \
	DATA_FIELD(m_flNextCharge, FIELD_TIME)                                                                             \
	DATA_FIELD(m_iReactivate, FIELD_INTEGER)                                                                          \
	DATA_FIELD(m_iJuice, FIELD_INTEGER)                                                                                \
	DATA_FIELD(m_iOn, FIELD_INTEGER)                                                                                   \
	DATA_FIELD(m_flSoundTime, FIELD_TIME)                                                                              \
	DATA_FIELD(m_nState, FIELD_INTEGER)                                                                                \
	DATA_OUTPUT(m_OutRemainingCharge, "OutRemainingCharge")                                                            \
	DATA_OUTPUT(m_OnHalfEmpty, "OnHalfEmpty")                                                                          \
	DATA_OUTPUT(m_OnEmpty, "OnEmpty")                                                                                  \
	DATA_OUTPUT(m_OnFull, "OnFull")                                                                                    \
	DATA_OUTPUT(m_OnPlayerUse, "OnPlayerUse")                                                                          \
	DATA_INPUTFUNC(FIELD_VOID, "Recharge", InputRecharge)                                                              \
	DATA_THINKFUNC(Off)                                                                                                \
	DATA_THINKFUNC(Recharge)

// --- the brush charger ----------------------------------------------------------------------------

QV_ENTITY_FACTORY(func_recharge, CRecharge);

DATA_BEGIN(CRecharge)
QV_SUIT_CHARGER_FIELDS
DATA_END()

void CRecharge::Precache() { PrecacheSounds(); }

void CRecharge::Spawn()
{
	Precache();
	SetSolid(SHAPE_BSP);
	SetMoveType(MOVETYPE_PUSH);
	SetBrushModel(this);
	// Set directly and not through UpdateJuice, so spawning does not fire OnFull. The fraction is
	// cut off here just as in FireJuiceOutputs.
	m_iJuice = static_cast<int32_t>(MaxJuice());
	m_nState = 0;
	CreateVPhysics();
}

bool CRecharge::KeyValue(const char* keyName, const char* value)
{
	// The base class sees only the keys that ChargerKeyValue did not claim.
	return ChargerKeyValue(keyName, value, m_iReactivate) || BaseClass::KeyValue(keyName, value);
}

bool CRecharge::CreateVPhysics()
{
	VPhysicsInitStatic();
	return true;
}

int CRecharge::DrawDebugTextOverlays() { return ChargerOverlay(this, BaseClass::DrawDebugTextOverlays()); }

float CRecharge::MaxJuice() { return StoreFor(m_spawnflags); }

void CRecharge::UpdateJuice(int newJuice) { FireJuiceOutputs(this, newJuice); }

// With juice left, ChargeStep does everything, and even a full suit gets the sounds. An empty
// store, or a player without the suit, ends in Deny.
void CRecharge::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float)
{
	CBasePlayer* player = ToBasePlayer(activator);
	if (!player)
		return;
	if (player->IsSuitEquipped())
	{
		if (m_iJuice > 0)
		{
			ChargeStep(this, player, RuleFor(m_spawnflags));
			return;
		}
		m_nState = 1;
		Off();
	}
	Deny(this);
}

// Reached from the idle think and from Use on an empty store. The loop has to be stopped before
// m_iOn is cleared, since m_iOn is what tells that it is playing.
void CRecharge::Off()
{
	if (m_iOn > 1)
		StopSound(kLoop);
	m_iOn = 0;
	const float delay = RulesRechargeDelay();
	if (m_iJuice == 0 && delay > 0.0f)
	{
		m_iReactivate = static_cast<int32_t>(delay);
		SetThink(&CRecharge::Recharge);
		SetNextThink(Now() + delay);
		return;
	}
	SetThink(nullptr);
}

void CRecharge::Recharge()
{
	// Goes through UpdateJuice, so a refill from below the maximum fires OnFull.
	UpdateJuice(static_cast<int>(MaxJuice()));
	m_nState = 0;
	SetThink(&CBaseEntity::SUB_DoNothing);
}

// --- the model charger ----------------------------------------------------------------------------

QV_ENTITY_FACTORY(item_suitcharger, CNewRecharge);

DATA_BEGIN(CNewRecharge)
QV_SUIT_CHARGER_FIELDS
DATA_FIELD(m_iCaps, FIELD_INTEGER)
DATA_FIELD(m_flJuice, FIELD_FLOAT)
DATA_END()

void CNewRecharge::Precache()
{
	PrecacheModel(kModel);
	PrecacheSounds();
}

void CNewRecharge::Spawn()
{
	Precache();
	SetMoveType(MOVETYPE_NONE);
	SetSolid(SHAPE_VPHYSICS);
	CreateVPhysics();
	SetModel(kModel);
	AddEffects(kSuitchargerNoShadow);
	ResetSequence(LookupSequence("idle"));
	m_iJuice = static_cast<int32_t>(MaxJuice());
	m_nState = 0;
	m_iCaps = kContinuousUse;
	m_flJuice = static_cast<float>(m_iJuice);
	// Zero stands for no refill pending. Off returns early on any other value, so whatever
	// KeyValue stored here must not survive the spawn.
	m_iReactivate = 0;
	// The cycle runs from 0 for a full store to 1 for a drained one; 15 of 30 gives 0.5.
	SetCycle(1.0f - Share(m_flJuice, MaxJuice()));
}

bool CNewRecharge::KeyValue(const char* keyName, const char* value)
{
	return ChargerKeyValue(keyName, value, m_iReactivate) || BaseClass::KeyValue(keyName, value);
}

bool CNewRecharge::CreateVPhysics()
{
	VPhysicsInitStatic();
	return true;
}

int CNewRecharge::DrawDebugTextOverlays() { return ChargerOverlay(this, BaseClass::DrawDebugTextOverlays()); }

float CNewRecharge::MaxJuice()
{
	// The small store is tested first and so wins over the citadel flag for the size; RuleFor
	// still looks at the citadel flag for the step.
	return (m_spawnflags & SF_KLEINER_RECHARGER) ? static_cast<float>(kSmallStore) : StoreFor(m_spawnflags);
}

void CNewRecharge::UpdateJuice(int newJuice) { FireJuiceOutputs(this, newJuice); }

void CNewRecharge::StudioFrameAdvance()
{
	// The frame shows the store and not the passing of time: the rate is held at 0 and the cycle
	// is worked out anew from m_flJuice.
	SetPlaybackRate(0.0f);
	SetCycle(1.0f - Share(m_flJuice, MaxJuice()));
	if (m_flAnimTime == 0.0f)
		NetworkSet(m_flAnimTime, Now());
	m_flPrevAnimTime = m_flAnimTime;
	NetworkSet(m_flAnimTime, Now());
}

void CNewRecharge::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float)
{
	CBasePlayer* player = ToBasePlayer(activator);
	if (!player)
		return;
	const bool citadel = (m_spawnflags & SF_CITADEL_RECHARGER) != 0;
	// Undoes the single-press mode that a refusal sets further down, so a player with room in his
	// suit can hold use again.
	m_iCaps = kContinuousUse;
	if (m_iOn != 0)
	{
		m_flJuice -= citadel ? kCitadelDisplayDrain : kDisplayDrain;
		StudioFrameAdvance();
	}
	if (player->IsSuitEquipped())
	{
		if (m_iJuice > 0)
		{
			ArmourRule rule = RuleFor(m_spawnflags);
			// The health comes first, and only when the next charge is due; the fullness test then counts it.
			if (rule.givesHealth && m_flNextCharge < Now() && player->GetHealth() < player->GetMaxHealth())
				player->TakeHealth(5.0f, 0);
			// Health has been given above, so ChargeStep must not give another 5 in the same step.
			rule.givesHealth = false;
			const bool armourFull = player->ArmorValue() >= rule.maxArmour;
			const bool healthFull = player->GetHealth() >= player->GetMaxHealth();
			if (armourFull && (!citadel || healthFull))
			{
				// He must press use again to be told again.
				player->m_afButtonPressed &= ~BUTTON_USE;
				// With the press cleared and only impulse use offered, holding the key does not
				// repeat the refusal. Returning here also leaves the Off think alone, so a running
				// loop still ends on time.
				m_iCaps = kImpulseUse;
				EmitSound(kDeny);
				return;
			}
			ChargeStep(this, player, rule);
			return;
		}
		ResetSequence(LookupSequence("emptyclick"));
		// Must be set before Off, which lets the animation play at normal rate only in state 1.
		m_nState = 1;
		Off();
	}
	Deny(this);
}

void CNewRecharge::Off()
{
	if (m_iOn > 1)
		StopSound(kLoop);
	if (m_nState == 1)
		SetPlaybackRate(1.0f);
	m_iOn = 0;
	m_flJuice = static_cast<float>(m_iJuice);
	// A refill is already under way: leave its think and its time as they are, or holding use on
	// an empty charger would keep putting it off.
	if (m_iReactivate != 0)
		return;
	const float delay = RulesRechargeDelay();
	if (m_iJuice == 0 && delay > 0.0f)
	{
		const bool citadel = (m_spawnflags & SF_CITADEL_RECHARGER) != 0;
		// The citadel charger waits twice as long: a rules delay of 30 becomes 60. The whole
		// seconds kept here also time the think below.
		m_iReactivate = static_cast<int32_t>(citadel ? delay * 2.0f : delay);
		SetThink(&CNewRecharge::Recharge);
		SetNextThink(Now() + static_cast<float>(m_iReactivate));
		return;
	}
	SetThink(nullptr);
}

void CNewRecharge::Recharge()
{
	EmitSound(kStart);
	ResetSequence(LookupSequence("idle"));
	// Written directly, so this refill does not fire OnFull as the brush charger's does. Both
	// juice values must be set before StudioFrameAdvance, which turns m_flJuice back into the full
	// display.
	m_iJuice = static_cast<int32_t>(MaxJuice());
	m_flJuice = static_cast<float>(m_iJuice);
	m_nState = 0;
	m_iReactivate = 0;
	StudioFrameAdvance();
	SetThink(&CBaseEntity::SUB_DoNothing);
}

// The base game's special triggers (their set-up and touch parts), and three
// point entities: one that hurts, one that teleports and one that holds
// players within a radius.
#include <algorithm>
#include <cmath>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/basecombatweapon.h"
#include "server/animation/combat_damage.h"
#include "server/effects/temp_entities.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "server/player/kr2_player.h"
#include "server/weapons/physcannon_state.h"
#include "server/world/trigger_rpgfire.h"
#include "server/world/triggers.h"
#include "shared/entity/saverestore_utlvector.h"

namespace
{
// Engine-side entity flag: while set, a character picks up no weapons.
constexpr int EFLAG_NO_WEAPON_PICKUP = 0x20000000;
} // namespace

// --- trigger_weapon_dissolve ------------------------------------------------------------------------

// Collects the weapons that enter it and destroys them one by one with a
// beam from the nearest emitter; the gravity gun is spared until it is the
// last one, and is then charged from every emitter instead.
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
	void Activate() override
	{
		BaseClass::Activate();
		// Each search resumes from the emitter found last, so all entities sharing the name are
		// collected, not just the first.
		for (CBaseEntity* emitter = gEntList.FindEntityByName(nullptr, m_strEmitterName); emitter;
			 emitter = gEntList.FindEntityByName(emitter, m_strEmitterName))
			m_pConduitPoints.AddToTail(EHANDLE(emitter));
		// A named context keeps this think apart from the entity's plain think, so scheduling one
		// does not cancel the other.
		SetThink(&CTriggerWeaponDissolve::DissolveThink, Now() + 0.1f, kThinkContext);
	}
	void StartTouch(CBaseEntity* other) override
	{
		BaseClass::StartTouch(other);
		if (!PassesTriggerFilters(other))
			return;
		if (auto* weapon = dynamic_cast<CBaseCombatWeapon*>(other))
			ListWeapon(weapon);
	}
	void ListWeapon(CBaseCombatWeapon* weapon)
	{
		// Listing a weapon once matters for the ending: a gravity gun entered twice would hold the
		// count at two, and DissolveThink charges it only when the count is one.
		if (m_pWeapons.Find(EHANDLE(weapon)) == -1)
			m_pWeapons.AddToTail(EHANDLE(weapon));
	}
	// The nearest emitter within about 3162 units (the first of equals), else the world origin.
	Vector NearestEmitterPoint(CBaseEntity* entity) const
	{
		// Distances are compared squared, which spares the square root. With emitters 500 and 300
		// units away, 250000 is taken first and then beaten by 90000; one 4000 units away gives
		// 16000000, over the limit, and is passed over.
		float bestDistSqr = kEmitterRangeSqr;
		Vector best = vec3_origin;
		for (int i = 0; i < m_pConduitPoints.Count(); ++i)
		{
			CBaseEntity* point = m_pConduitPoints[i].Get();
			if (!point)
				continue;
			const float distSqr = (point->GetAbsOrigin() - entity->GetAbsOrigin()).LengthSqr();
			if (distSqr < bestDistSqr)
			{
				bestDistSqr = distSqr;
				best = point->GetAbsOrigin();
			}
		}
		return best;
	}
	// A beam from the point to what it dissolves, for every player.
	void SendDissolveBeam(const Vector& start, CBaseEntity* target, float lifetime)
	{
		if (!g_pTempEntsSystem)
			return;
		CBroadcastRecipientFilter filter;
		const Vector end = target->WorldSpaceCenter();
		g_pTempEntsSystem->BeamEntPoint(filter, 0.0f, 0, &start, target->entindex(), &end, m_spriteTexture, 0, 1, 30,
										lifetime, 16.0f, 4.0f, 0, 8.0f, 255, 255, 255, 255, 16);
	}
	// Each run destroys at most one weapon: the first in the list that is not a gravity gun. It
	// then returns and comes back 0.5 to 1.5 seconds later, which spaces the weapons out. With
	// nothing to destroy and no lone gravity gun to charge, it looks again every 0.1 seconds.
	void DissolveThink()
	{
		for (int i = 0; i < m_pWeapons.Count(); ++i)
		{
			CBaseCombatWeapon* weapon = static_cast<CBaseCombatWeapon*>(m_pWeapons[i].Get());
			// Removing an entry moves the later ones down, so the index steps back with it. At i =
			// 2 the entry is removed, i drops to 1 and the loop raises it to 2 again, where the
			// next weapon now lies.
			if (!weapon)
			{
				// Removed by something else while listed: it no longer counts against the gravity gun.
				m_pWeapons.Remove(i--);
				continue;
			}
			if (weapon->ClassMatches("weapon_physcannon"))
				continue;
			const float lifetime = EngineRandomFloat(2.5f, 4.0f);
			SendDissolveBeam(NearestEmitterPoint(weapon), weapon, lifetime);
			// The start time is chosen so that start plus beam lifetime is always three seconds
			// from now: a lifetime of 2.5 starts 0.5 seconds ahead, one of 4.0 starts a second in
			// the past.
			weapon->Dissolve(nullptr, Now() + (3.0f - lifetime), false, 0);
			m_OnDissolveWeapon.FireOutput(this, this);
			CPASAttenuationFilter filter(weapon->GetSoundEmissionOrigin(), kDissolveAttenuation);
			const Vector origin = weapon->GetSoundEmissionOrigin();
			EmitSound(filter, weapon->entindex(), "WeaponDissolve.Dissolve", &origin);
			EmitSound("WeaponDissolve.Beam");
			// The weapon still exists while it dissolves, so it must leave the list here or the
			// next run would pick it again. The index needs no correction because the function
			// returns.
			m_pWeapons.Remove(i);
			SetThink(&CTriggerWeaponDissolve::DissolveThink, Now() + EngineRandomFloat(0.5f, 1.5f), kThinkContext);
			return;
		}
		// The loop has dropped the dead handles, so the count is of living weapons. An empty list
		// or two gravity guns give null here, and the wait goes on.
		CBaseEntity* last = m_pWeapons.Count() == 1 ? m_pWeapons[0].Get() : nullptr;
		if (!last || !last->ClassMatches("weapon_physcannon"))
		{
			SetThink(&CTriggerWeaponDissolve::DissolveThink, Now() + 0.1f, kThinkContext);
			return;
		}
		for (int i = 0; i < m_pConduitPoints.Count(); ++i)
			if (CBaseEntity* point = m_pConduitPoints[i].Get())
				SendDissolveBeam(point->GetAbsOrigin(), last, 4.0f);
		PhysCannonBeginUpgrade(last);
		m_OnChargingPhyscannon.FireOutput(this, this);
		EmitSound("WeaponDissolve.Beam");
		// The charge is the end of the cycle: both lists are emptied and the think is cleared, so
		// weapons that enter afterwards are listed by StartTouch but not dissolved by a pending
		// think.
		m_pWeapons.Purge();
		m_pConduitPoints.Purge();
		SetThink(nullptr, 0.0f, kThinkContext);
	}
	void InputStopSound(InputData&)
	{
		// These stop sounds on the trigger itself. The dissolve sound is emitted with the weapon's
		// entity index, so this input does not reach it.
		StopSound("WeaponDissolve.Beam");
		StopSound("WeaponDissolve.Charge");
	}

	COutputEvent m_OnDissolveWeapon;
	COutputEvent m_OnChargingPhyscannon;
	CUtlVector<EHANDLE> m_pWeapons;
	CUtlVector<EHANDLE> m_pConduitPoints;
	string_t m_strEmitterName;
	int m_spriteTexture = 0;

private:
	static constexpr const char* kThinkContext = "DissolveThinkContext";
	static constexpr float kEmitterRangeSqr = 9999999.0f;
	static constexpr float kDissolveAttenuation = 0.8f;
};
DATA_BEGIN(CTriggerWeaponDissolve)
DATA_OUTPUT(m_OnDissolveWeapon, "OnDissolveWeapon")
DATA_OUTPUT(m_OnChargingPhyscannon, "OnChargingPhyscannon")
DATA_UTLVECTOR(m_pWeapons, FIELD_EHANDLE)
DATA_UTLVECTOR(m_pConduitPoints, FIELD_EHANDLE)
DATA_KEYFIELD(m_strEmitterName, FIELD_STRING, "emittername")
DATA_FIELD(m_spriteTexture, FIELD_MODELINDEX)
DATA_INPUTFUNC(FIELD_VOID, "StopSound", InputStopSound)
DATA_THINKFUNC(DissolveThink)
DATA_END()
QV_ENTITY_FACTORY(trigger_weapon_dissolve, CTriggerWeaponDissolve);

// --- trigger_weapon_strip ----------------------------------------------------------------------------

class CTriggerWeaponStrip : public CTriggerMultiple
{
public:
	// Disarms characters that enter, in one of two ways: with the kill key set their weapons are
	// deleted, otherwise they are dropped and the character is barred from picking any up until he
	// leaves.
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
			// The bound is the number of weapon slots, the same for every character, not the
			// number of weapons held. Empty slots are therefore normal and skipped.
			for (int i = 0; i < CBaseCombatCharacter::WeaponCount(); ++i)
			{
				CBaseCombatWeapon* weapon = character->GetWeapon(i);
				if (!weapon)
					continue;
				// Dropping comes first so that the character has let go of the weapon before it is
				// deleted.
				character->Weapon_Drop(weapon);
				UTIL_Remove(weapon);
			}
			// This mode sets no pickup flag, so new weapons can be taken even inside the trigger.
			return;
		}
		// The flag doubles as the mark of a character already stripped, so a second strip trigger
		// overlapping this one does not repeat the work.
		if (character->IsEFlagSet(EFLAG_NO_WEAPON_PICKUP))
			return;
		// Bugbait is deleted instead of being left on the ground. This has to come before the
		// general drop, which would otherwise leave it lying with the rest.
		if (CBaseCombatWeapon* bugbait = character->Weapon_OwnsThisType("weapon_bugbait"))
		{
			character->Weapon_Drop(bugbait);
			UTIL_Remove(bugbait);
		}
		character->Weapon_DropAll(true);
		character->AddEFlags(EFLAG_NO_WEAPON_PICKUP);
	}
	void EndTouch(CBaseEntity* other) override
	{
		// This must be asked before the base EndTouch, which takes the entity off the touching
		// list. An entity this trigger never listed keeps its flag.
		if (IsTouching(other))
			other->RemoveEFlags(EFLAG_NO_WEAPON_PICKUP);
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
	// Dissolves animated entities that touch it, while it is enabled and they pass its filters.
	// The gravity gun is charged instead.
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
		// Dissolving belongs to animated entities; anything else passes through unharmed.
		CBaseAnimating* animating = other->GetBaseAnimating();
		if (!animating)
			return;
		// This test stands before the dissolve and returns, so the gravity gun is never destroyed
		// here.
		if (other->ClassMatches("weapon_physcannon"))
		{
			PhysCannonBeginUpgrade(other);
			return;
		}
		animating->Dissolve(nullptr, Now(), false, m_nDissolveType);
	}
	// Enable and Disable reach the base only on a real change of state, so a repeated input does
	// nothing. Toggle goes through these two and keeps the same rule.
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

	// Handed to Dissolve as it stands; the mapper picks it with the "dissolvetype" key.
	int m_nDissolveType = 0;
};
DATA_BEGIN(CTriggerPhysicsTrap)
DATA_KEYFIELD(m_nDissolveType, FIELD_INTEGER, "dissolvetype")
DATA_END()
QV_ENTITY_FACTORY(trigger_physics_trap, CTriggerPhysicsTrap);

// --- trigger_rpgfire ------------------------------------------------------------------------------------

// Not saved: each trigger enters itself again when it is restored.
CUtlVector<EHANDLE> g_RPGFireTriggers;

QV_ENTITY_FACTORY(trigger_rpgfire, CTriggerRPGFire);

CTriggerRPGFire::~CTriggerRPGFire()
{
	// The walk goes backwards so that a removal shifts only entries already looked at. Handles
	// that no longer resolve are swept out too, which also covers this trigger's own handle if it
	// has already gone dead.
	CUtlVector<EHANDLE>& triggers = g_RPGFireTriggers;
	for (int i = triggers.Count() - 1; i >= 0; --i)
		if (triggers[i].Get() == this || !triggers[i].Get())
			triggers.Remove(i);
}

void CTriggerRPGFire::Spawn()
{
	BaseClass::Spawn();
	InitTrigger();
	g_RPGFireTriggers.AddToTail(EHANDLE(this));
	// Cleared after the base Spawn, which installs the repeatable trigger's touch function; with
	// that in place, merely walking in would fire it. The touching list that OnRocketLaunched asks
	// about is kept separately, by StartTouch and EndTouch.
	SetTouch(nullptr);
}

void CTriggerRPGFire::OnRestore()
{
	// A restored entity does not go through Spawn again, so without this the launcher would not
	// find it after a load.
	BaseClass::OnRestore();
	g_RPGFireTriggers.AddToTail(EHANDLE(this));
}

void CTriggerRPGFire::OnRocketLaunched(CBaseEntity* shooter)
{
	CUtlVector<EHANDLE>& triggers = g_RPGFireTriggers;
	// A trigger without a wait removes itself at the end of the frame, not while this walks.
	for (int i = 0; i < triggers.Count(); ++i)
	{
		// A dead handle gives null here and is skipped, so the list may hold entries whose trigger
		// is gone.
		auto* trigger = dynamic_cast<CTriggerRPGFire*>(triggers[i].Get());
		if (trigger && trigger->IsTouching(shooter) && trigger->ClassMatches("trigger_rpgfire"))
			trigger->ActivateMultiTrigger(shooter);
	}
}

// Counts entries, not living triggers: a dead handle is included until a destructor sweeps it out.
int CTriggerRPGFire::ListedCount() { return g_RPGFireTriggers.Count(); }

// --- trigger_waterydeath, ent_watery_leech -------------------------------------------------------------------

// A leech of the swarm around a player in deep water: it fades in, follows
// the player's eyes and shows only while his head is under water, and fades
// out and removes itself once the player has left.
class CWateryDeathLeech : public CBaseAnimating
{
public:
	QV_CLASS(CWateryDeathLeech, CBaseAnimating);
	DATA_DECLARE();

	void Precache() override
	{
		// Leeches are created when a player enters the water, long after the level's own
		// precaching, so precaching is allowed for this one call and the earlier setting is put
		// back.
		bool allowed = IsPrecacheAllowed();
		SetAllowPrecache(true);
		PrecacheModel("models/leech.mdl");
		SetAllowPrecache(allowed);
	}
	void Spawn() override
	{
		Precache();
		BaseClass::Spawn();
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
		AddEffects(kEffectNoShadow);
		SetModel("models/leech.mdl");
		SetThink(&CWateryDeathLeech::LeechThink);
		SetNextThink(Now() + 0.1f);
		// The whole swarm sits at one point, so random speed, starting frame and yaw keep its
		// leeches from moving as one.
		SetPlaybackRate(EngineRandomFloat(0.5f, 1.5f));
		SetCycle(EngineRandomFloat(0.0f, 0.9f));
		SetAbsAngles(QAngle(0.0f, EngineRandomFloat(0.0f, 360.0f), 0.0f));
		m_iFadeState = 1;
		// The fade has to start near transparent: from full alpha the first think would reach 255
		// at once and end it.
		SetRenderAlpha(1);
	}
	void LeechThink()
	{
		if (IsMarkedForDeletion())
			return;
		StudioFrameAdvance();
		// This is the steady pace. While a fade is running it is overwritten below with the
		// current time, so that alpha changes as often as the entity can think.
		SetNextThink(Now() + 0.1f);
		if (m_iFadeState != 0)
		{
			NetworkSet(m_nRenderMode, kRenderTransTexture);
			const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
			// At a frame time of 0.015 the step is 3.84. Cut to whole numbers, a fade in goes 1,
			// 4, 7, and a fade out 255, 251, 247. The minimum of 1 is needed because a smaller
			// step would be lost in the cut and a fade in would stand still; the 0.1 second cap
			// limits a step to 25.6.
			const float step = std::max(1.0f, std::min(frameTime, 0.1f) * 256.0f);
			const float faded =
				m_iFadeState > 0 ? std::min(255.0f, m_clrRender.a + step) : std::max(0.0f, m_clrRender.a - step);
			const int alpha = static_cast<int>(faded); // the byte keeps the whole part
			SetRenderAlpha(alpha);
			if (alpha == 0)
			{
				UTIL_Remove(this);
				return;
			}
			// Only a fade in can arrive here at 255, since a fade out has already taken off at
			// least 1. The leech then settles into the steady state.
			if (alpha == 255)
				m_iFadeState = 0;
			else
				SetNextThink(Now());
		}
		CBaseEntity* owner = GetOwnerEntity();
		if (!owner)
			return;
		// Drawn only while the owner's head is under water.
		if (owner->GetWaterLevel() > 2)
		{
			RemoveEffects(EFFECTF_NODRAW);
			UpdateTransmitState();
		}
		else
		{
			AddEffects(EFFECTF_NODRAW);
		}
		SetAbsOrigin(owner->GetAbsOrigin() + owner->GetViewOffset());
	}

	int m_iFadeState = 0; // 1 fading in, 0 steady, -1 fading out

private:
	static constexpr int kEffectNoShadow = 0x10;
	static constexpr int kRenderTransTexture = 2;
	void SetRenderAlpha(int alpha)
	{
		// Unchanged alpha is not sent over the network again. Callers must stay within 0 to 255,
		// as the value is stored in a byte.
		if (m_clrRender.a == alpha)
			return;
		m_clrRender.a = static_cast<uint8_t>(alpha);
		NetworkStateChanged();
	}
};
DATA_BEGIN(CWateryDeathLeech)
DATA_FIELD(m_iFadeState, FIELD_INTEGER)
DATA_THINKFUNC(LeechThink)
DATA_END()
QV_ENTITY_FACTORY(ent_watery_leech, CWateryDeathLeech);

// Deep water nobody may enter: whatever can be hurt is bitten every 0.3 s,
// a player harder with every bite, among a swarm of leeches.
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
	bool PassesTriggerFilters(CBaseEntity* other) override
	{
		// Asked again on each touch, so something that stops taking damage while in the water is
		// no longer bitten but keeps its place in the touching list.
		return BaseClass::PassesTriggerFilters(other) && other->GetTakeDamage() == kTakeDamageYes;
	}
	void StartTouch(CBaseEntity* other) override
	{
		BaseClass::StartTouch(other);
		m_flPainValue = 0.0f;
		// The base StartTouch has just listed the entity, if it passed the filters, so the time
		// appended here gets the same index. The first bite comes 0.3 seconds after entry.
		if (m_hTouchingEntities.Find(EHANDLE(other)) != -1)
			m_flEntityKillTimes.AddToTail(Now() + kBiteInterval);
		if (!other->IsPlayer())
			return;
		SpawnLeeches(other);
		if (auto* player = dynamic_cast<CKR2_Player*>(other))
			player->StartWaterDeathSounds();
	}
	void Touch(CBaseEntity* other) override
	{
		if (!PassesTriggerFilters(other))
			return;
		const int index = m_hTouchingEntities.Find(EHANDLE(other));
		if (index == -1)
			return;
		// The kill times follow the touching list by index; an entry the list has and the
		// times lack (the two out of step, as after a restore) bites now.
		if (index < m_flEntityKillTimes.Count() && m_flEntityKillTimes[index] >= Now())
			return;
		// A player alone in the water takes 2, 4, 6 and so on to 14, and from the eighth bite on
		// 15, where 16 is capped. That is 71 damage after eight bites. Everything else takes 15
		// from the start.
		m_flPainValue = other->IsPlayer() ? std::min(m_flPainValue + 2.0f, kMaxBite) : kMaxBite;
		CTakeDamageInfo info(this, this, m_flPainValue, kDamageBite);
		// Points from the trigger's origin to the victim, and is normalized because it serves as
		// the direction of the damage force.
		Vector direction = other->GetAbsOrigin() - GetAbsOrigin();
		NormalizeVector(direction);
		GuessDamageForce(&info, direction, other->GetAbsOrigin());
		other->TakeDamage(info);
		if (index < m_flEntityKillTimes.Count())
			m_flEntityKillTimes[index] = Now() + kBiteInterval;
		else
			m_flEntityKillTimes.AddToTail(Now() + kBiteInterval);
	}
	void EndTouch(CBaseEntity* other) override
	{
		// The index must be found before the base EndTouch removes the entity from the touching
		// list. Taking the time out at that index moves the later ones down, in step with that
		// list.
		const int index = m_hTouchingEntities.Find(EHANDLE(other));
		if (index != -1 && index < m_flEntityKillTimes.Count())
			m_flEntityKillTimes.Remove(index);
		if (other->IsPlayer())
		{
			// The leeches are only told to fade; each removes itself when its alpha reaches 0.
			// Emptying the list right away lets a player who comes back get a fresh swarm while
			// the old one is still fading.
			for (int i = 0; i < m_hLeeches.Count(); ++i)
				if (auto* leech = static_cast<CWateryDeathLeech*>(m_hLeeches[i].Get()))
					leech->m_iFadeState = -1;
			m_hLeeches.Purge();
			auto* player = dynamic_cast<CKR2_Player*>(other);
			if (player && !(player->GetFlags() & kFlagKeepLeechSounds))
				player->StopWaterDeathSounds();
		}
		BaseClass::EndTouch(other);
	}
	void SpawnLeeches(CBaseEntity* player)
	{
		// There is one swarm per trigger: while it is listed, another player who enters gets none.
		if (!player || m_hLeeches.Count() > 0)
			return;
		for (int i = 0; i < kLeechCount; ++i)
		{
			auto* leech = static_cast<CWateryDeathLeech*>(CreateEntityByName("ent_watery_leech"));
			if (!leech)
				continue;
			m_hLeeches.AddToTail(EHANDLE(leech));
			DispatchSpawn(leech);
			leech->SetAbsOrigin(player->GetAbsOrigin());
			leech->SetOwnerEntity(player);
			// Leeches 0 to 8 cycle through sequences 0 to 3, and the last three, 9 to 11, get 5, 6
			// and 7.
			leech->SetSequence(i < 9 ? i % 4 : i % 4 + 4);
			leech->ResetSequenceInfo();
		}
	}

	CUtlVector<EHANDLE> m_hLeeches;
	// Runs parallel to the touching list: entry i is the time before which the entity at i is not
	// bitten again.
	CUtlVector<float> m_flEntityKillTimes;
	float m_flNextPullSound = 0.0f;
	float m_flPainValue = 0.0f;

private:
	static constexpr int kTakeDamageYes = 2;
	static constexpr int kDamageBite = 0x4;
	static constexpr int kLeechCount = 12;
	static constexpr float kBiteInterval = 0.3f;
	static constexpr float kMaxBite = 15.0f;
	// A player state that keeps the leech sounds running after he leaves.
	static constexpr int kFlagKeepLeechSounds = 0x400000;
};
DATA_BEGIN(CTriggerWateryDeath)
DATA_UTLVECTOR(m_hLeeches, FIELD_EHANDLE)
// The bite times are game times: saved as times, they move with the clock of the level they are restored into.
DATA_UTLVECTOR(m_flEntityKillTimes, FIELD_TIME)
DATA_FIELD(m_flNextPullSound, FIELD_TIME)
DATA_FIELD(m_flPainValue, FIELD_FLOAT)
DATA_END()
QV_ENTITY_FACTORY(trigger_waterydeath, CTriggerWateryDeath);

// --- point_hurt -------------------------------------------------------------------------------------------------

class CPointHurt : public CPointEntity
{
public:
	// Deals damage at intervals, either to every entity with the target name, at any distance, or,
	// with no name set, to what lies within its radius.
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
		// Zero or negative keys are replaced by defaults. For the delay this also keeps HurtThink
		// from rescheduling itself for the same moment.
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
			// One damage record serves all targets; its force is worked out anew for each before
			// it is used. The activator of the latest input is the attacker, while the radius
			// branch names this entity.
			CTakeDamageInfo info(this, m_pActivator.Get(), static_cast<float>(m_nDamage), m_bitsDamageType);
			CBaseEntity* activator = m_pActivator.Get();
			for (CBaseEntity* target = gEntList.FindEntityByName(nullptr, m_strTarget, activator); target;
				 target = gEntList.FindEntityByName(target, m_strTarget, activator))
			{
				Vector direction = target->GetAbsOrigin() - GetAbsOrigin();
				float length = direction.Length();
				// A target at this very point has length 0; the direction then stays zero instead
				// of being divided by it.
				if (length > 0.0f)
					direction = direction * (1.0f / length);
				GuessDamageForce(&info, direction, target->GetAbsOrigin());
				target->TakeDamage(info);
			}
		}
		else
		{
			::RadiusDamage(CTakeDamageInfo(this, this, static_cast<float>(m_nDamage), m_bitsDamageType), GetAbsOrigin(),
						   m_flRadius, 0, nullptr);
		}
		// The Hurt input comes through here as well, so while the entity is on, a manual hit
		// pushes the next regular one back by a full delay. While it is off there is no think
		// function, and the time set has no effect.
		SetNextThink(Now() + m_flDelay);
	}
	void InputTurnOn(InputData& data)
	{
		SetThink(&CPointHurt::HurtThink);
		// The first hit comes after 0.1 seconds whatever the delay key says; the delay applies
		// from then on.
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
		// The think function is itself the on/off state; there is no separate flag to keep in step
		// with it.
		if (GetThink() == static_cast<BASEPTR>(&CPointHurt::HurtThink))
			SetThink(nullptr);
		else
			SetThink(&CPointHurt::HurtThink);
	}
	void InputHurt(InputData& data)
	{
		// Stored before the hit because HurtThink reads it as the attacker.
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
		// The destination is fixed here: by default this entity's own place, or with spawn flag 1
		// the place where the target stands now, so that it can later be sent back to it. A
		// parented target only gives a warning, and the entity's own place is kept.
		m_vSaveOrigin = GetAbsOrigin();
		m_vSaveAngles = GetAbsAngles();
		CBaseEntity* target = GetNextTarget();
		if (target && target->GetMoveParent())
			Warning("ERROR: (%s) can't teleport object (%s) as it has a parent!\n", GetDebugName(),
					target->GetDebugName());
		else if (m_spawnflags & 0x1)
		{
			// Only the flagged mode needs the target this early. Without the flag a missing target
			// is no error yet, since the input looks it up again.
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
		// The null velocity leaves the target's speed as it was.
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

// Holds players within a radius (each player's movement keeps to the radius,
// with the soft border and speed factor given) and says when one breaks free.
class CPointPlayerMoveConstraint : public CBaseEntity
{
public:
	QV_CLASS(CPointPlayerMoveConstraint, CBaseEntity);
	DATA_DECLARE();

	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }
	void Activate() override
	{
		BaseClass::Activate();
		// The square is not in the saved data, so it is derived from the radius here, before
		// ConstraintThink compares against it.
		m_flRadiusSquared = m_flRadius * m_flRadius;
	}
	void InputTurnOn(InputData&)
	{
		// In single player the search reaches 16384 units, so the player is held almost wherever
		// he stands; in multiplayer, or without game rules, only players already within the radius
		// are taken.
		float search = g_gameRules && !g_gameRules->IsMultiplayer() ? 16384.0f : m_flRadius;
		for (CBaseEntity* player = gEntList.FindEntityByClassname(nullptr, "player"); player;
			 player = gEntList.FindEntityByClassname(player, "player"))
		{
			if ((player->GetAbsOrigin() - GetLocalOrigin()).Length() > search)
				continue;
			// A repeated TurnOn adds newcomers and leaves those already held alone.
			if (m_hConstrainedPlayers.Find(EHANDLE(player)) != -1)
				continue;
			auto* held = dynamic_cast<CBasePlayer*>(player);
			if (!held)
				continue;
			m_hConstrainedPlayers.AddToTail(EHANDLE(player));
			held->ActivateMovementConstraint(this, GetAbsOrigin(), m_flRadius, m_flConstraintWidth, m_flSpeedFactor);
		}
		if (m_hConstrainedPlayers.Count())
		{
			SetThink(&CPointPlayerMoveConstraint::ConstraintThink);
			SetNextThink(Now() + 0.1f);
		}
	}
	// A release by input is not a break, so OnConstraintBroken stays silent. The pending think
	// finds the list empty and does not schedule another.
	void InputTurnOff(InputData&)
	{
		for (int i = 0; i < m_hConstrainedPlayers.Count(); ++i)
		{
			if (auto* player = dynamic_cast<CBasePlayer*>(m_hConstrainedPlayers[i].Get()))
				player->DeactivateMovementConstraint();
		}
		m_hConstrainedPlayers.Purge();
	}
	void ConstraintThink()
	{
		// Backwards, because breaking free removes the entry during the walk.
		for (int i = m_hConstrainedPlayers.Count() - 1; i >= 0; --i)
		{
			auto* player = dynamic_cast<CBasePlayer*>(m_hConstrainedPlayers[i].Get());
			// Squared lengths are compared: with a radius of 300 the limit is 90000, and a player
			// exactly on it is still held.
			if (!player || (player->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() <= m_flRadiusSquared)
				continue;
			// The player is released and off the list before the output reports him, so a TurnOn
			// that follows can take him again.
			player->DeactivateMovementConstraint();
			m_hConstrainedPlayers.Remove(i);
			m_OnConstraintBroken.FireOutput(this, player);
		}
		// The checks end with the last held player; the next TurnOn starts them again.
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

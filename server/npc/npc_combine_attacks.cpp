// The soldier's own attacks: the kick, hand grenades (thrown, dropped or
// launched) and the elite's energy-ball alternate fire, with the tests that
// decide whether each may go and the animation events that carry them out.
#include <cmath>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_squad.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/soundent.h"
#include "server/entry/createentity.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc/npc_combine.h"
#include "server/npc_creatures/npc_headcrab.h"
#include "server/player/kr2_classes.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/weapons/grenade_frag.h"
#include "server/world/toss.h"
#include "shared/animation/eventlist.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/gameplay/weapon_parse.h"
#include "shared/physics/contents.h"

namespace
{
// Decides whether the soldier may kick, throw a grenade or fire the energy ball, and carries the
// attack out when the animation reaches its event. The two phases meet in members: a passed
// grenade test leaves a velocity in m_vecTossVelocity, a passed alternate-fire test an aim point
// in m_vecAltFireTarget, and later tasks and events use the stored value without testing again.
// m_iNumGrenades is one stock for hand grenades and energy balls, and m_flNextGrenadeCheck is one
// timer that both tests obey. HandleAnimEvent is the way in for the second phase.
constexpr float kKickReach = 64.0f;
constexpr float kGrenadeMinRange = 128.0f;
constexpr float kGrenadeMaxRange = 1024.0f;
// A mate this close to the target would be caught by the blast.
constexpr float kSquadSafeRadius = 250.0f;
// A move-away sound that soldiers hear whatever else they filter.
constexpr int kMoveAwayAlwaysHeard = SOUND_MOVE_AWAY | 0x800000;
constexpr float kFuse = 3.5f;

enum
{
	kEventReload = 2,
	kEventKick = 3,
	kEventRecordOnly = 4,
	kEventGrenadeToss = 7,
	kEventGrenadeLaunch = 8,
	kEventGrenadeDrop = 9,
	kEventSignalAlert = 10,
};
// Events in this range belong to the weapon in hand, but for the reload events the NPC base carries out itself.
constexpr int kFirstWeaponEvent = 3000;
constexpr int kLastWeaponEvent = 4000;
constexpr int kBaseReloadEvent = 3015;
constexpr int kBaseReloadSoundEvent = 3017;
constexpr int kBaseReloadFillEvent = 3018;
// The weapon event that makes the rifle fire its energy ball.
constexpr int kWeaponEventAltFire = 3103;
// Events the model names rather than numbers carry this type bit.
constexpr int kEventTypeNamed = 0x400;

CBaseEntity* HitEntity(const TraceResult& trace)
{
	return trace.m_pEnt ? static_cast<IServerUnknown*>(trace.m_pEnt)->GetBaseEntity() : nullptr;
}

// The three draws are separate statements so that they happen in x, y, z order; as arguments of
// one constructor call their order would be unspecified.
Vector RandomSpin()
{
	const float x = enginerandom->RandomFloat(-1000.0f, 1000.0f);
	const float y = enginerandom->RandomFloat(-1000.0f, 1000.0f);
	const float z = enginerandom->RandomFloat(-1000.0f, 1000.0f);
	return Vector(x, y, z);
}
} // namespace

// Cheap tests come first and the trace last. The result is either 0 or the condition number
// itself, so a caller can set it directly.
int CNPC_Combine::MeleeAttack1Conditions(float dot, float distance)
{
	if (distance > kKickReach || dot < 0.7f)
		return 0;
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return 0;
	// Height has its own limit of 64 units, so an enemy on a ledge 80 units up is refused whatever
	// distance was passed in.
	if (std::fabs(enemy->GetAbsOrigin().z - GetAbsOrigin().z) > kKickReach)
		return 0;
	// A headcrab is too small to kick.
	if (dynamic_cast<CBaseHeadcrab*>(enemy))
		return 0;
	TraceResult trace;
	// The line has to end on the enemy itself. A wall or another character in between becomes the
	// entity hit, and the kick is refused.
	UTIL_TraceLine(WorldSpaceCenter(), enemy->WorldSpaceCenter(), HITS_SHOT, this, 0, &trace);
	return HitEntity(trace) == enemy ? COND_CAN_MELEE_ATTACK1 : 0;
}

// Elites are refused at once because their stock is spent through CanAltFireEnemy. The flag
// chooses between the last known and the last seen place, and an enemy with no memory record gives
// no target at all.
bool CNPC_Combine::CanGrenadeEnemy(bool useFreeKnowledge)
{
	if (m_fIsElite)
		return false;
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || IsCurSchedule(SCHED_DROPSHIP_DUSTOFF))
		return false;
	AI_EnemyInfo_t* memory = GetEnemies() ? GetEnemies()->Find(enemy) : nullptr;
	if (!memory)
		return false;
	return CheckCanThrowGrenade(useFreeKnowledge ? memory->vLastKnownLocation : memory->vLastSeenLocation);
}

// Success stores the velocity and also arms the one-second timer, so a second call within that
// second returns false although a velocity is held. A moving soldier or blocked headroom returns
// without touching the timer and may be tested again at once.
bool CNPC_Combine::CheckCanThrowGrenade(const Vector& target)
{
	if (m_iNumGrenades <= 0 || Now() < m_flNextGrenadeCheck)
		return false;
	const float distance = (target - GetAbsOrigin()).Length();
	// Both limits are allowed: 128 and 1024 pass, while 127 or 1025 fails and holds off the next
	// test for a second.
	if (distance < kGrenadeMinRange || distance > kGrenadeMaxRange)
	{
		m_flNextGrenadeCheck = Now() + 1.0f;
		return false;
	}
	if (m_flGroundSpeed != 0.0f)
		return false;
	if (GetSquad() && GetSquad()->FindMemberInRange(target, kSquadSafeRadius))
	{
		m_flNextGrenadeCheck = Now() + 1.0f;
		// The sound sits on the target with the same 250 as the squad radius, so the mate in the
		// way hears it and a later test may find the place clear.
		CSoundEnt::InsertSound(kMoveAwayAlwaysHeard, target, 250, 0.1f);
		return false;
	}
	const Vector mins(-4, -4, -4), maxs(4, 4, 4);
	Vector velocity;
	// A target in view is thrown at directly. One outside the view cone or behind cover is lobbed
	// instead, which needs the headroom tested below.
	if (FInViewCone(target) && FVisiblePoint(target, HITS_OPAQUE))
	{
		velocity = ComputeThrowVelocity(this, EyePosition(), target, 650.0f, 1.0f, &mins, &maxs);
	}
	else
	{
		// A lob needs headroom over the soldier's head.
		TraceResult trace;
		UTIL_TraceLine(EyePosition(), EyePosition() + Vector(0, 0, 64), HITS_SHOT, this, 0, &trace);
		if (trace.fraction != 1.0f)
			return false;
		velocity = ComputeTossVelocity(this, EyePosition(), target, -1.0f, 1.0f, true, &mins, &maxs);
	}
	m_flNextGrenadeCheck = Now() + 1.0f;
	// A zero vector is taken as no usable arc. The test comes before the store, so a failure
	// leaves the earlier m_vecTossVelocity as it was.
	if (velocity == Vector(0, 0, 0))
		return false;
	m_vecTossVelocity = velocity;
	return true;
}

// Only a standing elite with stock left may pass, and only against a player or a player's ally.
// Success leaves the timers alone, unlike the grenade test, so the question can be repeated
// straight away.
bool CNPC_Combine::CanAltFireEnemy(bool useFreeKnowledge)
{
	if (!m_fIsElite || !m_bStanding)
		return false;
	CBaseEntity* enemy = GetEnemy();
	if (Now() < m_flNextAltFireTime || !enemy || Now() < m_flNextGrenadeCheck || m_iNumGrenades < 1)
		return false;
	auto* npc = dynamic_cast<CAI_BaseNPC*>(enemy);
	if (!enemy->IsPlayer() && !(npc && npc->IsPlayerAlly()))
		return false;
	AI_EnemyInfo_t* memory = GetEnemies() ? GetEnemies()->Find(enemy) : nullptr;
	if (!memory)
		return false;
	// Aims below the eyes: a view offset 64 units high puts the aim point 48 above the remembered
	// place.
	const Vector raise = enemy->GetViewOffset() * 0.75f;
	Vector target;
	if (useFreeKnowledge)
		target = memory->vLastKnownLocation + raise;
	else
	{
		target = memory->vLastSeenLocation + raise;
		TraceResult trace;
		// Sweeps a box 24 units wide to the last seen place. If it strikes something, the aim
		// point moves 16 units out along the surface normal, away from the wall.
		UTIL_TraceHull(EyePosition(), memory->vLastSeenLocation, Vector(-12, -12, -12), Vector(12, 12, 12),
					   HITS_SHOT, this, 0, &trace);
		if (trace.fraction != 1.0f)
			target += trace.plane.normal * 16.0f;
	}
	if (FVisiblePoint(target, HITS_OPAQUE))
	{
		m_vecAltFireTarget = target;
		return true;
	}
	m_vecAltFireTarget = Vector(0, 0, 0);
	m_flNextGrenadeCheck = Now() + 1.0f;
	return false;
}

// --- animation events ----------------------------------------------------------------------------------------

void CNPC_Combine::HandleAnimEvent(animevent_t* event)
{
	const int number = event->event;
	const bool named = (event->type & kEventTypeNamed) != 0;
	// Named events get their numbers at run time, so they cannot be case labels. The test for a
	// number of at least 0 keeps a negative lookup result from matching a negative event.
	if (named && number >= 0 && number == EventList_FindNumber("COMBINE_AE_BEGIN_ALTFIRE"))
	{
		EmitSound("Weapon_CombineGuard.Special1");
		return;
	}
	if (named && number >= 0 && number == EventList_FindNumber("COMBINE_AE_ALTFIRE"))
	{
		if (m_fIsElite)
		{
			// Works on a copy so that the caller's event keeps its number. A soldier who is not an
			// elite swallows the event without a shot or a change in the count.
			animevent_t fire = *event;
			fire.event = kWeaponEventAltFire;
			Weapon_HandleAnimEvent(&fire);
			DelaySquadAltFireAttack(10.0f);
			--m_iNumGrenades;
		}
		return;
	}
	switch (number)
	{
	case kEventReload:
		if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		{
			weapon->WeaponSound(RELOAD_NPC);
			// Both clips go straight to their maximum. The ammo conditions are cleared afterwards,
			// or the schedule choice would send the soldier to reload again.
			weapon->NetworkSet(weapon->m_iClip1, weapon->GetMaxClip1());
			weapon->NetworkSet(weapon->m_iClip2, weapon->GetMaxClip2());
		}
		ClearCondition(COND_LOW_PRIMARY_AMMO);
		ClearCondition(COND_NO_PRIMARY_AMMO);
		ClearCondition(COND_NO_SECONDARY_AMMO);
		break;
	case kEventKick:
		KickEvent();
		break;
	case kEventRecordOnly:
		break;
	case kEventGrenadeToss:
		ThrowGrenadeEvent();
		break;
	case kEventGrenadeLaunch:
		LaunchGrenadeEvent();
		break;
	case kEventGrenadeDrop:
		DropGrenadeEvent();
		break;
	case kEventSignalAlert:
		m_Sentences.Speak("COMBINE_ALERT", 0, SENTENCE_IN_SQUAD);
		break;
	default:
		// The gun's own events (its shots) are the gun's to carry out: the NPC base would hand them to a
		// combat character that does nothing with them, and the soldier would never fire.
		if (number >= kFirstWeaponEvent && number < kLastWeaponEvent && number != kBaseReloadEvent &&
			number != kBaseReloadSoundEvent && number != kBaseReloadFillEvent && GetActiveWeapon())
		{
			Weapon_HandleAnimEvent(event);
			return;
		}
		BaseClass::HandleAnimEvent(event);
		return;
	}
	// Reached only by the cases that break. The early returns for alternate fire, weapon events
	// and base events leave the last handled number unchanged.
	m_iLastAnimEventHandled = number;
}

// The sweep is given 0 damage and only finds the victim; m_nKickDamage is dealt below. A victim
// that answers the kick interaction handles it alone and gets no push, damage or bash sound from
// here. The sentence is requested even on a miss.
void CNPC_Combine::KickEvent()
{
	CBaseEntity* hit = CheckTraceHullAttackForward(70.0f, Vector(-16, -16, -18), Vector(16, 16, 18), 0, DMG_CLUB);
	auto* character = dynamic_cast<CBaseCombatCharacter*>(hit);
	if (character)
	{
		Vector forward, right, up;
		GetVectors(&forward, &right, &up);
		if (!character->DispatchInteraction(g_interactionCombineKick, nullptr, this))
		{
			if (auto* player = dynamic_cast<CBasePlayer*>(character))
				player->ViewPunch(QAngle(-12, -7, 0));
			character->ApplyAbsVelocityImpulse(forward * 100.0f + up * 50.0f);
			CTakeDamageInfo info(this, this, static_cast<float>(m_nKickDamage), DMG_CLUB);
			CalculateMeleeDamageForce(&info, forward, character->GetAbsOrigin(), 1.0f);
			character->TakeDamage(info);
			EmitSound("NPC_Combine.WeaponBash");
		}
	}
	m_Sentences.Speak("COMBINE_KICK", 0, SENTENCE_IN_SQUAD);
}

// The hand position starts at the body's centre, which serves as the release point if the
// attachment lookup leaves it alone.
void CNPC_Combine::ThrowGrenadeEvent()
{
	Vector hand = WorldSpaceCenter();
	QAngle handAngles;
	GetAttachmentByName("lefthand", hand, handAngles);
	Vector velocity;
	if (GetState() == NPC_STATE_SCRIPT)
	{
		// A scripted throw goes straight ahead and counts no grenade.
		Vector forward, right, up;
		GetVectors(&forward, &right, &up);
		velocity = forward * 750.0f + up * 175.0f;
	}
	else
	{
		velocity = m_vecTossVelocity;
		--m_iNumGrenades;
	}
	CreateFragGrenade(hand, QAngle(0, 0, 0), velocity, RandomSpin(), this, kFuse);
	m_flNextGrenadeCheck = Now() + 6.0f;
}

// Position, owner and velocity are set before DispatchSpawn so that they are in place when the
// grenade spawns. The next check waits 2 to 5 seconds on hard and 6 otherwise, even if no grenade
// could be created.
void CNPC_Combine::LaunchGrenadeEvent()
{
	EmitSound("NPC_Combine.GrenadeLaunch");
	CBaseEntity* grenade = CreateEntityByName("npc_contactgrenade");
	if (grenade)
	{
		grenade->SetAbsOrigin(Weapon_ShootPosition());
		grenade->SetAbsAngles(QAngle(0, 0, 0));
		grenade->SetOwnerEntity(this);
		grenade->KeyValueVector("velocity", m_vecTossVelocity);
		DispatchSpawn(grenade);
	}
	const bool hard = g_gameRules && g_gameRules->IsSkillLevel(SKILL_HARD);
	m_flNextGrenadeCheck = Now() + (hard ? enginerandom->RandomFloat(2.0f, 5.0f) : 6.0f);
}

// Releases the grenade with the last stored toss velocity and no spin. There is no branch for
// scripts here, so the count falls in any state.
void CNPC_Combine::DropGrenadeEvent()
{
	Vector hand = WorldSpaceCenter();
	QAngle handAngles;
	GetAttachmentByName("lefthand", hand, handAngles);
	CreateFragGrenade(hand, QAngle(0, 0, 0), m_vecTossVelocity, Vector(0, 0, 0), this, kFuse);
	--m_iNumGrenades;
}

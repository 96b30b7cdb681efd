// The NPC's side of its senses and enemy memory: what it reports into the
// memory, how quickly it reacts, and the shortcuts for its current enemy.
#include <cfloat>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/collisionproperty.h"
#include "server/animation/relationships.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"

namespace
{
// Sounds with this bit are for other listeners only.
constexpr int kSoundNeverHeard = 0x800000;
ConVar ai_reaction_delay_idle("ai_reaction_delay_idle", "0.3");
ConVar ai_reaction_delay_alert("ai_reaction_delay_alert", "0.1");
} // namespace

// The delay depends on the NPC's state alone; the enemy passed in plays no part. By default an
// alert or fighting NPC uses 0.1 and one in any other state 0.3.
float CAI_BaseNPC::GetReactionDelay(CBaseEntity*)
{
	return m_NPCState == NPC_STATE_ALERT || m_NPCState == NPC_STATE_COMBAT ? ai_reaction_delay_alert.GetFloat()
																		   : ai_reaction_delay_idle.GetFloat();
}

// Returns whether the enemy was new to the memory. An NPC without a memory answers true for every
// report and does nothing else.
bool CAI_BaseNPC::UpdateEnemyMemory(CBaseEntity* enemy, const Vector& position, CBaseEntity* informer)
{
	if (!m_pEnemies)
		return true;
	// Read before the record is updated, so it tells how the enemy stood before this report.
	if (m_pEnemies->IsEluded(enemy))
		FoundEnemySound();
	// No informer, or the NPC itself as informer, means it noticed the enemy with its own senses.
	const bool firstHand = !informer || informer == this;
	CAI_Network* network = m_pNavigator ? m_pNavigator->GetNetwork() : nullptr;
	// Only a first-hand sighting carries the reaction delay; news from others is recorded with a
	// delay of zero.
	const bool isNew =
		m_pEnemies->UpdateRecord(network, enemy, position, firstHand ? GetReactionDelay(enemy) : 0.0f, firstHand);
	// Only first-hand news is spread. If members passed on what they were told, a report could go
	// round the squad without end.
	if (firstHand && enemy && m_pSquad)
		m_pSquad->SpreadEnemyMemory(this, enemy, position);
	if (!firstHand && isNew && m_NPCState == NPC_STATE_IDLE)
	{
		// Told of someone new while idle: react at the next think.
		m_flNextDecisionTime = 0.0f;
		m_Efficiency = AIE_NORMAL;
	}
	return isNew;
}

// Measures between box centres, but takes half of both heights off the vertical gap. With two
// boxes 72 high, centres 100 apart in height and 21 on the ground, the vertical part becomes 28
// and the distance 35. No enemy gives FLT_MAX, which loses any search for the nearest.
float CAI_BaseNPC::EnemyDistance(CBaseEntity* enemy)
{
	if (!enemy)
		return FLT_MAX;
	// Boxes that overlap in height are as near as their centres are apart on the ground.
	Vector offset = enemy->WorldSpaceCenter() - WorldSpaceCenter();
	const auto height = [](CBaseEntity* entity) {
		return entity->CollisionProp()->OBBMaxs().z - entity->CollisionProp()->OBBMins().z;
	};
	const float halfHeights = (height(this) + height(enemy)) * 0.5f;
	if (offset.z > halfHeights)
		offset.z -= halfHeights;
	else if (offset.z < -halfHeights)
		offset.z += halfHeights;
	else
		offset.z = 0.0f;
	return offset.Length();
}

void CAI_BaseNPC::SetSensesDistance(float distance) { m_pSenses->SetDistLook(distance); }

void CAI_BaseNPC::SenseNow() { m_pSenses->Sense(); }

CBaseCombatCharacter* CAI_BaseNPC::GetEnemyCombatCharacter()
{
	CBaseEntity* enemy = GetEnemy();
	return enemy ? enemy->GetCombatCharacter() : nullptr;
}

void CAI_BaseNPC::DestroyEnemies()
{
	delete m_pEnemies;
	// The other methods test this pointer, so clearing it turns them to their answers for an NPC
	// without a memory.
	m_pEnemies = nullptr;
}

// Without a memory this is the world origin, which looks like any other position to the caller.
Vector CAI_BaseNPC::GetEnemyLKP() const
{
	return m_pEnemies ? m_pEnemies->LastKnownPosition(m_hEnemy.Get()) : Vector(0, 0, 0);
}

float CAI_BaseNPC::GetEnemyLastTimeSeen() const
{
	return m_pEnemies ? m_pEnemies->LastTimeSeen(m_hEnemy.Get()) : 0.0f;
}

void CAI_BaseNPC::MarkEnemyAsEluded()
{
	if (m_pEnemies)
		m_pEnemies->SetEluded(m_hEnemy.Get());
}

bool CAI_BaseNPC::HasEnemyEludedMe() const { return m_pEnemies && m_pEnemies->IsEluded(m_hEnemy.Get()); }

// Forgets the current enemy only; records of others stay.
void CAI_BaseNPC::ClearEnemyMemory() { ForgetEnemyMemory(m_hEnemy.Get()); }

void CAI_BaseNPC::ForgetEnemyMemory(CBaseEntity* entity)
{
	if (m_pEnemies && entity)
		m_pEnemies->Forget(entity);
}

// --- sight and hearing turned into conditions ------------------------------------------------------

void CAI_BaseNPC::ProcessSeenEntities(int)
{
	// Sight conditions are rebuilt from nothing on each pass, so one whose cause is out of view
	// does not linger.
	for (int condition : {COND_SEE_HATE, COND_SEE_DISLIKE, COND_SEE_ENEMY, COND_SEE_FEAR, COND_SEE_NEMESIS,
						  COND_SEE_PLAYER})
		ClearCondition(condition);
	SightListCursor iterator;
	for (CBaseEntity* seen = m_pSenses->FirstSeen(&iterator); seen;
		 seen = m_pSenses->NextSeen(&iterator))
	{
		// Set before the neutral check below, so a player the NPC is neutral to still counts as
		// seen.
		if (seen->IsPlayer())
			SetCondition(COND_SEE_PLAYER);
		const int disposition = GetRelationshipDisposition(seen);
		// Neutral entities stop here: they enter no memory, and even the current enemy would not
		// set COND_SEE_ENEMY.
		if (disposition == D_NU)
			continue;
		if (seen == GetEnemy())
			SetCondition(COND_SEE_ENEMY);
		switch (disposition)
		{
		case D_HT:
		{
			const int priority = GetRelationshipPriority(seen);
			// Priority -1 gives dislike, 0 to 10 hate, and 11 or more nemesis.
			SetCondition(priority < 0 ? COND_SEE_DISLIKE : priority > 10 ? COND_SEE_NEMESIS : COND_SEE_HATE);
			// With no informer given this counts as first-hand, so the sighting is delayed by the
			// reaction time and spread to the squad.
			UpdateEnemyMemory(seen, seen->GetAbsOrigin());
			break;
		}
		case D_FR:
			UpdateEnemyMemory(seen, seen->GetAbsOrigin());
			SetCondition(COND_SEE_FEAR);
			break;
		case D_LI:
			break;
		default:
			DevWarning(2, "%s can't assess %s\n", GetClassname(), seen->GetClassname());
			break;
		}
	}
}

void CAI_BaseNPC::ProcessHeardSounds()
{
	for (int condition : {COND_HEAR_DANGER, COND_HEAR_COMBAT, COND_HEAR_WORLD, COND_HEAR_PLAYER, COND_HEAR_THUMPER,
						  COND_HEAR_BUGBAIT, COND_HEAR_PHYSICS_DANGER, COND_HEAR_BULLET_IMPACT, COND_HEAR_MOVE_AWAY,
						  COND_NO_HEAR_DANGER, COND_SMELL})
		ClearCondition(condition);
	int iterator;
	for (CSound* sound = m_pSenses->FirstHeard(&iterator); sound; sound = m_pSenses->NextHeard(&iterator))
	{
		// Scents share the list with sounds. They are sorted out first, so a scent sets only the
		// smell condition, whatever its type bits say.
		if (sound->FIsScent())
		{
			SetCondition(COND_SMELL);
			continue;
		}
		// The type can carry other bits beside its kind; without the mask such a sound would match
		// no case.
		switch (sound->m_iType & SOUND_KIND_MASK)
		{
		case SOUND_COMBAT:
			SetCondition(COND_HEAR_COMBAT);
			break;
		case SOUND_WORLD:
			SetCondition(COND_HEAR_WORLD);
			break;
		case SOUND_PLAYER:
		case SOUND_PLAYER_VEHICLE:
			SetCondition(COND_HEAR_PLAYER);
			break;
		case SOUND_DANGER:
			// While danger is being ignored the sound leaves no condition, so COND_NO_HEAR_DANGER
			// is set below as if it were quiet.
			if (Now() > m_flIgnoreDangerSoundsUntil)
				SetCondition(COND_HEAR_DANGER);
			break;
		case SOUND_BULLET_IMPACT:
			SetCondition(COND_HEAR_BULLET_IMPACT);
			break;
		case SOUND_THUMPER:
			SetCondition(COND_HEAR_THUMPER);
			break;
		case SOUND_BUGBAIT:
			SetCondition(COND_HEAR_BUGBAIT);
			break;
		case SOUND_PHYSICS_DANGER:
			SetCondition(COND_HEAR_PHYSICS_DANGER);
			break;
		// Known but of no concern here; its own case keeps it from being reported as an unknown
		// type.
		case SOUND_DANGER_SNIPERONLY:
			break;
		case SOUND_MOVE_AWAY:
			SetCondition(COND_HEAR_MOVE_AWAY);
			break;
		default:
			DevMsg("**ERROR: NPC %s hearing sound of unknown type %d!\n", GetClassname(), sound->m_iType);
			break;
		}
	}
	// After each pass exactly one of the two danger conditions is set.
	if (!HasCondition(COND_HEAR_DANGER))
		SetCondition(COND_NO_HEAR_DANGER);
	// The outputs fire from the conditions after the loop, so several sounds of one kind fire an
	// output once per pass.
	if (HasCondition(COND_HEAR_WORLD))
		m_OnHearWorld.FireOutput(this, this);
	if (HasCondition(COND_HEAR_PLAYER))
		m_OnHearPlayer.FireOutput(this, this);
	if (HasCondition(COND_HEAR_COMBAT) || HasCondition(COND_HEAR_BULLET_IMPACT) || HasCondition(COND_HEAR_DANGER))
		m_OnHearCombat.FireOutput(this, this);
}

bool CAI_BaseNPC::QueryHearSound(CSound* sound)
{
	if (sound->m_iType & kSoundNeverHeard)
		return false;
	// An idle NPC notices a player's sound only if it can see the point it would react to. In
	// other states this check is skipped.
	if ((sound->m_iType & SOUND_PLAYER) && m_NPCState == NPC_STATE_IDLE &&
		!FVisiblePoint(sound->GetSoundReactOrigin(), 0x4081))
		return false;
	return !ShouldIgnoreSound(sound);
}

CSound* CAI_BaseNPC::GetBestSound(int validTypes)
{
	// A locked sound wins over everything heard and is returned even if its type is not among the
	// valid ones. SOUND_NONE marks that nothing is locked.
	if (m_pLockedBestSound->m_iType != SOUND_NONE)
		return m_pLockedBestSound;
	CSound* sound = m_pSenses ? m_pSenses->ClosestHeard(false, validTypes) : nullptr;
	// The warning does not replace the result: null is still returned, and callers have to expect
	// it.
	if (!sound)
		DevMsg("Warning: NULL Return from GetBestSound\n");
	return sound;
}

// Takes the closest scent of any kind; the locked sound has no say here.
CSound* CAI_BaseNPC::GetBestScent()
{
	CSound* sound = m_pSenses ? m_pSenses->ClosestHeard(true, SOUND_KIND_MASK) : nullptr;
	if (!sound)
		DevMsg("Warning: NULL Return from GetBestScent\n");
	return sound;
}

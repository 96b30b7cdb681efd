// Whom an NPC fights: holding on to its enemy or picking the best one it
// remembers, the enemies it lately failed to reach, and forgetting one on a
// map's order.
#include <cstdint>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/animation/relationships.h"
#include "server/entity/entitylist.h"
#include "server/entry/server_clock.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"

namespace
{
ConVar ai_debug_enemies("ai_debug_enemies", "0");

// ChooseEnemy sets one of the first two bits for the enemy it picks, the player bit for a player
// and the other for anyone else. A set bit with a null enemy handle is how it later notices that
// the enemy has vanished.
constexpr int bits_MEMORY_HAD_ENEMY = 0x8000;
constexpr int bits_MEMORY_HAD_PLAYER = 0x10000;
constexpr int bits_MEMORY_HAD_ENEMY_LOS = 0x20000;
// A sentinel compared for exact equality with a record's timeAtFirstHand, so it must stay bit for
// bit what the enemy memory stores.
constexpr float kNeverSeenFirstHand = -3.4028235e38f;
constexpr float kUnreachableSeconds = 3.0f;
constexpr float kUnreachableTolerance = 120.0f;

const char* Name(const CBaseEntity* entity) { return CBaseEntity::GetDebugName(entity); }
bool IsAlive(const CBaseEntity* entity) { return entity->GetLifeState() == LIFESTATE_ALIVE; }
} // namespace

// The choice explains itself only for a selected NPC and while enemy debugging is on.
#define ENEMY_DEBUG(...)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (ai_debug_enemies.GetBool())                                                                                \
			DebugNPCMsgIfSelected(__VA_ARGS__);                                                                        \
	} while (0)

// With no schedule, or with its tasks used up, there is nothing to interrupt, so every condition
// counts as interesting.
bool CAI_BaseNPC::IsInterestedIn(int condition) const
{
	if (!m_pSchedule || m_ScheduleState.iCurTask >= m_pSchedule->NumTasks())
		return true;
	// Schedules hold interrupts by global id, so the class-local condition is translated first.
	// The custom set is indexed from zero, hence the subtraction of AI_GLOBAL_BASE.
	const int global = const_cast<CAI_BaseNPC*>(this)->GetClassScheduleIdSpace()->ConditionLocalToGlobal(condition);
	return m_pSchedule->HasInterrupt(global) || m_CustomInterruptConditions.IsBitSet(global - AI_GLOBAL_BASE);
}

// The save operations below write and read each list entry through this map, so a field added to
// the struct is not saved until it is listed here.
DATA_BEGIN_PLAIN(UnreachableEnt_t)
DATA_FIELD(hUnreachableEnt, FIELD_EHANDLE)
DATA_FIELD(fExpireTime, FIELD_TIME)
DATA_FIELD(vLocationWhenUnreachable, FIELD_POSITION_VECTOR)
DATA_END()

namespace
{
// The unreachable list goes as a count, then each entry's fields.
class CUnreachableListSaveRestoreOps final : public CDefSaveRestoreOps
{
	using List = std::vector<UnreachableEnt_t>;
	static List& ListOf(const SaveRestoreFieldInfo_t& info) { return *static_cast<List*>(info.pField); }

public:
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		List& list = ListOf(info);
		int count = static_cast<int>(list.size());
		save->WriteInt(&count, 1);
		for (const UnreachableEnt_t& entry : list)
			save->WriteAll(&entry, &UnreachableEnt_t::m_DataMap);
	}
	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		List& list = ListOf(info);
		// Clearing comes before the count check, so a rejected count leaves an empty list rather
		// than entries from before the restore.
		list.clear();
		const int count = restore->ReadInt();
		// Every entry was written as at least a field-set header.
		if (!RestoreCountFits(restore, count, 8, "unreachable entries"))
			return;
		// The entries are created first and then filled in place by ReadAll.
		list.resize(static_cast<size_t>(count));
		for (UnreachableEnt_t& entry : list)
			restore->ReadAll(&entry, &UnreachableEnt_t::m_DataMap);
	}
	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override { return ListOf(info).empty(); }
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override { ListOf(info).clear(); }
};
// One object serves all NPCs because it holds no state of its own; the list to work on arrives
// through info.pField.
CUnreachableListSaveRestoreOps g_UnreachableListSaveRestoreOps;
} // namespace

ISaveRestoreOps* CAI_BaseNPC::UnreachableListSaveRestoreOps() { return &g_UnreachableListSaveRestoreOps; }

// Returns whether the NPC has an enemy afterwards. It first asks whether the schedule would react
// to a change, then whether a new choice is due, and only then swaps enemies and updates memory
// bits, conditions and outputs.
bool CAI_BaseNPC::ChooseEnemy()
{
	ENEMY_DEBUG("ChooseEnemy() {\n");
	CBaseEntity* old = GetEnemy();
	// Lost means that the memory bits record an enemy but the handle now gives null. That case
	// also counts as eluded.
	const bool lost = HasMemory(bits_MEMORY_HAD_ENEMY | bits_MEMORY_HAD_PLAYER) && !old;
	const bool eluded = lost || (old && m_pEnemies->IsEluded(old));
	const bool wantsNew = IsInterestedIn(COND_NEW_ENEMY);
	const bool wantsLost = IsInterestedIn(COND_LOST_ENEMY);

	// A vanished enemy cannot be kept, so the choice goes ahead here even against the schedule.
	// The schedule pointer is valid in this branch, since IsInterestedIn returns true without one.
	if (lost && !wantsNew && !wantsLost)
	{
		DevMsg(2, "WARNING: AI enemy went NULL but schedule (%s) is not interested\n", m_pSchedule->GetName());
	}
	else if (!lost && !wantsNew && (!wantsLost || !eluded))
	{
		// The schedule would not hear of a change now; the enemy stays until it would.
		m_bSkippedChooseEnemy = true;
		ENEMY_DEBUG("Skipped enemy selection due to schedule restriction\n");
		ENEMY_DEBUG("}\n");
		return old != nullptr;
	}
	m_bSkippedChooseEnemy = false;

	CBaseEntity* chosen;
	if (ShouldChooseNewEnemy())
	{
		chosen = BestEnemy();
		// When the enemy was lost, old and chosen may both be null and so equal, yet the bits must
		// still be cleared and the outputs fired, so that case does not return here.
		if (chosen == old && !lost)
			return old != nullptr;
	}
	else
	{
		chosen = old;
		if (!lost)
			return old != nullptr;
	}

	ENEMY_DEBUG("Enemy changed from %s to %s\n", Name(old), Name(chosen));
	// Both flags are read before Forget wipes the bits they come from.
	const bool held = HasMemory(bits_MEMORY_HAD_ENEMY | bits_MEMORY_HAD_PLAYER);
	const bool hadPlayer = HasMemory(bits_MEMORY_HAD_PLAYER);
	Forget(bits_MEMORY_HAD_ENEMY | bits_MEMORY_HAD_PLAYER);
	if (old && !IsAlive(old))
		SetCondition(COND_ENEMY_DEAD);
	SetEnemy(chosen, true);
	// If a lost enemy has no successor, SetEnemy compares null with null, sees no change and
	// leaves the squad slot taken, so it is vacated here.
	if (held)
	{
		VacateSquadSlot();
		Forget(bits_MEMORY_HAD_ENEMY_LOS);
	}

	if (chosen)
	{
		Remember(chosen->IsPlayer() ? bits_MEMORY_HAD_PLAYER : bits_MEMORY_HAD_ENEMY);
		return true;
	}
	// Reached only when nobody replaces the old enemy. One that died without eluding the NPC fires
	// OnLostEnemy but raises neither this condition nor the sound. A lost player fires both
	// outputs, OnLostPlayer first.
	if (eluded)
	{
		SetCondition(COND_LOST_ENEMY);
		LostEnemySound();
	}
	if (hadPlayer)
		m_OnLostPlayer.FireOutput(this, this);
	m_OnLostEnemy.FireOutput(this, this);
	return false;
}

// A true result only asks for a fresh comparison; BestEnemy may still return the current enemy.
// The call has side effects, as it updates the stored serial number and the two timers.
bool CAI_BaseNPC::ShouldChooseNewEnemy()
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
	{
		ENEMY_DEBUG("ShouldChooseNewEnemy() --> true (4)\n");
		m_EnemiesSerialNumber = m_pEnemies->GetSerialNumber();
		return true;
	}
	// A different serial number since the last choice calls for a new one. RememberUnreachable
	// stores -1 to bring about this mismatch.
	if (m_pEnemies->GetSerialNumber() != m_EnemiesSerialNumber)
	{
		m_EnemiesSerialNumber = m_pEnemies->GetSerialNumber();
		return true;
	}
	const int disposition = GetRelationshipDisposition(enemy);
	if (m_pEnemies->IsEluded(enemy) || (disposition != D_HT && disposition != D_FR) || !IsValidEnemy(enemy))
	{
		ENEMY_DEBUG("ShouldChooseNewEnemy() --> true (1)\n");
		return true;
	}
	if (HasCondition(COND_SEE_HATE) || HasCondition(COND_SEE_DISLIKE) || HasCondition(COND_SEE_NEMESIS) ||
		HasCondition(COND_SEE_FEAR))
	{
		ENEMY_DEBUG("ShouldChooseNewEnemy() --> true (2)\n");
		return true;
	}
	// The first call that finds the enemy dead starts the timer, and later calls give up on it
	// once the timer expires. Until then the checks below still apply.
	if (!IsAlive(enemy))
	{
		if (!m_GiveUpOnDeadEnemyTimer.IsRunning())
			m_GiveUpOnDeadEnemyTimer.Start();
		else if (m_GiveUpOnDeadEnemyTimer.Expired())
		{
			ENEMY_DEBUG("ShouldChooseNewEnemy() --> true (3)\n");
			return true;
		}
	}

	AI_EnemyInfo_t* record = m_pEnemies->Find(enemy);
	// The timer is set again before the tests, so whatever their outcome they are not repeated
	// until it next expires. A record last seen at 100 passes the ten second limit when the clock
	// reads 111.
	if (m_FailChooseEnemyTimer.Expired())
	{
		m_FailChooseEnemyTimer.Set(1.5f);
		if (HasCondition(COND_TASK_FAILED) ||
			!record || record->timeAtFirstHand == kNeverSeenFirstHand || Now() - record->timeLastSeen > 10.0f)
			return true;
	}
	// The enemy is kept only if it has a record whose valid time has already passed. With no
	// record, or a valid time of 52 at clock 50, a new choice is made.
	if (record && record->timeValidEnemy < Now())
	{
		ENEMY_DEBUG("ShouldChooseNewEnemy() --> false\n");
		return false;
	}
	ENEMY_DEBUG("ShouldChooseNewEnemy() --> true (4)\n");
	m_EnemiesSerialNumber = m_pEnemies->GetSerialNumber();
	return true;
}

// One pass over the remembered enemies. Unfit candidates are dropped first, then the rest are
// ranked by reachability, by priority, and at equal priority by distance and visibility. Returns
// null if none qualifies.
CBaseEntity* CAI_BaseNPC::BestEnemy()
{
	CBaseEntity* best = nullptr;
	int bestPriority = -1000;
	// Squared distances in 64 bits: beyond 46,340 units they no longer fit 32.
	int64_t bestDistSq = 268435456;
	// Starting as true lets the first reachable candidate win outright, whatever its priority or
	// distance.
	bool bestUnreachable = true;
	bool bestVisible = false;
	// What the senses already hold is tried first; FVisible runs only when they do not have the
	// candidate.
	const auto visible = [this](CBaseEntity* candidate) {
		return (m_pSenses && m_pSenses->HasSeen(candidate)) || FVisible(candidate, 0x4081);
	};

	ENEMY_DEBUG("BestEnemy() {\n");
	CAI_Enemies::Iterator it;
	for (AI_EnemyInfo_t* record = m_pEnemies->GetFirst(&it); record; record = m_pEnemies->GetNext(&it))
	{
		CBaseEntity* candidate = record->hEnemy.Get();
		if (!IsAlive(candidate))
		{
			ENEMY_DEBUG("    %s rejected: dead\n", Name(candidate));
			continue;
		}
		const int disposition = GetRelationshipDisposition(candidate);
		const bool hatedOrFeared = disposition == D_HT || disposition == D_FR;
		if ((candidate->GetFlags() & FL_NOTARGET) || !hatedOrFeared || !IsValidEnemy(candidate))
		{
			ENEMY_DEBUG("    %s rejected: %s\n", Name(candidate),
						(candidate->GetFlags() & FL_NOTARGET) ? "no target" : hatedOrFeared ? "not valid" : "no hate/fear");
			continue;
		}
		// The limit is a point in time, not an age: with 90 set, a record last seen at 85 is
		// rejected. Zero or less turns the test off.
		if (m_flAcceptableTimeSeenEnemy > 0.0f && m_flAcceptableTimeSeenEnemy > record->timeLastSeen)
		{
			ENEMY_DEBUG("    %s rejected: old\n", Name(candidate));
			continue;
		}
		if (record->timeValidEnemy > Now())
		{
			ENEMY_DEBUG("    %s rejected: not yet valid\n", Name(candidate));
			continue;
		}
		if (record->bEludedMe)
		{
			ENEMY_DEBUG("    %s rejected: eluded\n", Name(candidate));
			continue;
		}
		// Hated enemies may be known by hearsay alone; feared ones need a first-hand sighting
		// unless the record is unforgettable.
		if (disposition == D_FR && !record->bUnforgettable && record->timeAtFirstHand == kNeverSeenFirstHand)
		{
			ENEMY_DEBUG("    %s rejected: feared, but never seen\n", Name(candidate));
			continue;
		}

		const int priority = GetRelationshipPriority(candidate);
		const Vector offset = candidate->GetAbsOrigin() - GetAbsOrigin();
		const int64_t distSq = static_cast<int64_t>(static_cast<double>(offset.LengthSqr()));
		// This call also prunes stale entries from the unreachable list.
		const bool unreachable = IsUnreachable(candidate);
		if (bestUnreachable && !unreachable)
		{
			// Anything the NPC can get at beats what it cannot.
			ENEMY_DEBUG("    %s accepted (1)\n", Name(candidate));
			if (best)
				ENEMY_DEBUG("    (%s displaced)\n", Name(best));
			best = candidate;
			bestVisible = visible(candidate);
			bestPriority = priority;
			bestDistSq = distSq;
			bestUnreachable = false;
			continue;
		}
		if (!bestUnreachable && unreachable)
		{
			ENEMY_DEBUG("    %s rejected: unreachable\n", Name(candidate));
			continue;
		}
		// Higher priority wins without any look at distance or sight.
		if (priority > bestPriority)
		{
			ENEMY_DEBUG("    %s accepted\n", Name(candidate));
			if (best)
				ENEMY_DEBUG("    (%s displaced due to priority, %d > %d )\n", Name(best), priority, bestPriority);
			best = candidate;
			bestPriority = priority;
			bestDistSq = distSq;
			bestUnreachable = unreachable;
			continue;
		}
		if (priority < bestPriority)
		{
			ENEMY_DEBUG("    %s rejected: lower priority\n", Name(candidate));
			continue;
		}
		const bool closer = distSq < bestDistSq;
		// A candidate no closer than a visible best cannot win, so the visibility test is skipped.
		if (!closer && bestVisible)
			continue;
		const bool seen = visible(candidate);
		// At equal priority, sight outweighs distance. If the best is unseen at 500 units, a seen
		// candidate at 800 replaces it, and an unseen one at 300 then fails against that.
		if ((closer && (seen || !bestVisible)) || (!closer && seen && !bestVisible))
		{
			ENEMY_DEBUG("    %s accepted\n", Name(candidate));
			if (best)
				ENEMY_DEBUG("    (%s displaced due to distance/visibility)\n", Name(best));
			best = candidate;
			bestVisible = seen;
			bestPriority = priority;
			bestDistSq = distSq;
			bestUnreachable = unreachable;
		}
	}
	ENEMY_DEBUG("} == %s\n", Name(best));
	return best;
}

// Conditions, squad slot and timer change only when the enemy differs, but the acquisition time
// and shot counts are reset even when the same enemy is set again.
void CAI_BaseNPC::SetEnemy(CBaseEntity* enemy, bool setCondNewEnemy)
{
	if (m_hEnemy.Get() != enemy)
	{
		ClearAttackConditions();
		// The slot was taken against the old enemy.
		VacateSquadSlot();
		// Stopping the timer gives the next enemy to die its own full wait.
		m_GiveUpOnDeadEnemyTimer.Stop();
		if (enemy && setCondNewEnemy)
			SetCondition(COND_NEW_ENEMY);
	}
	m_hEnemy = enemy;
	m_flTimeEnemyAcquired = Now();
	// Shot statistics are kept against one enemy.
	m_flShotHitPercent = -1.0f;
	m_nTotalShots = 0;
	m_nTotalHits = 0;
	if (!enemy)
		ClearCondition(COND_NEW_ENEMY);
}

// Keeps one entry per entity: a repeated failure renews the expiry and position of the existing
// one. At clock 10 the entry runs until 13.
void CAI_BaseNPC::RememberUnreachable(CBaseEntity* entity)
{
	if (!entity)
		return;
	// Makes the next ShouldChooseNewEnemy call see a serial mismatch, so the current enemy is
	// weighed again now that it is unreachable.
	if (entity == GetEnemy())
		m_EnemiesSerialNumber = -1;
	for (size_t i = m_UnreachableEnts.size(); i-- > 0;)
	{
		UnreachableEnt_t& record = m_UnreachableEnts[i];
		if (record.hUnreachableEnt.Get() == entity)
		{
			record.fExpireTime = Now() + kUnreachableSeconds;
			record.vLocationWhenUnreachable = entity->GetAbsOrigin();
			return;
		}
	}
	m_UnreachableEnts.push_back({EHANDLE(entity), Now() + kUnreachableSeconds, entity->GetAbsOrigin()});
}

bool CAI_BaseNPC::IsUnreachable(CBaseEntity* entity)
{
	// Fills the gap with the last entry. The loop below runs from the back, so the entry moved in
	// has already been examined and none is skipped. Order in the list is not kept.
	const auto removeAt = [this](size_t i) {
		m_UnreachableEnts[i] = m_UnreachableEnts.back();
		m_UnreachableEnts.pop_back();
	};
	for (size_t i = m_UnreachableEnts.size(); i-- > 0;)
	{
		UnreachableEnt_t& record = m_UnreachableEnts[i];
		CBaseEntity* listed = record.hUnreachableEnt.Get();
		if (!listed)
		{
			removeAt(i);
			continue;
		}
		if (listed != entity)
			continue;
		// It counts as unreachable only for a while, and only while it stays about where it was.
		const float distSq = (entity->GetAbsOrigin() - record.vLocationWhenUnreachable).LengthSqr();
		// Distances are compared squared, against 14,400. An entity that moved 100 units gives
		// 10,000 and still counts; at 130 units, 16,900 ends it and the entry is removed.
		if (Now() <= record.fExpireTime && distSq <= kUnreachableTolerance * kUnreachableTolerance)
			return true;
		removeAt(i);
		return false;
	}
	return false;
}

void CAI_BaseNPC::InputForgetEntity(InputData& data)
{
	// Works on a copy, so the conversion leaves the caller's input data as it was.
	variant_t value = data.value;
	if (value.FieldType() != FIELD_STRING)
		value.Convert(FIELD_STRING);
	const char* name = value.FieldType() == FIELD_STRING && value.String() ? value.String() : "";
	const size_t length = std::strlen(name);
	// Only a message: the lookup still goes ahead with the name as given.
	if (length > 0 && name[length - 1] == '*')
		DevMsg("InputForgetEntity does not support wildcards\n");
	// A single lookup, so one entity is forgotten per input even if several share the name.
	CBaseEntity* entity = gEntList.FindEntityByName(nullptr, name);
	if (!entity)
		return;
	if (entity == GetEnemy())
	{
		// SetEnemy leaves the had-enemy bits alone, so if one was set, the next ChooseEnemy treats
		// this enemy as lost.
		SetEnemy(nullptr, true);
		m_IdealNPCState = NPC_STATE_ALERT;
	}
	m_pEnemies->Forget(entity);
}

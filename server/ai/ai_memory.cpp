/*
 * Keeps an NPC's memory of other entities in a map from entity handle to pooled record.
 * UpdateRecord makes or updates records from sightings and reports, Refresh drops expired ones and
 * follows enemies while free knowledge lasts, and the question methods read them through Lookup,
 * which can fall back on the danger record. The map holds plain pointers and owns what they point
 * to, so whatever takes an entry out must also pass its record to FreeEnemyInfo. For the same
 * reason the map is saved through its own operations instead of as a plain field.
 */
#include "server/ai/ai_memory.h"

#include <cfloat>
#include <new>

#include "brodel1/mempool/mempool.h"

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/entry/server_clock.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "server/entry/engine_interfaces.h"

namespace
{
// Doubles as an exact marker: UpdateRecord compares timeAtFirstHand with it using ==, so both
// sides must use this same value.
constexpr float kNever = -FLT_MAX;
// The danger record's key: the empty handle.
constexpr uint64_t kDangerKey = INVALID_EHANDLE_INDEX;
// The value condition gathering asks about: above every 32-bit handle, so no entity's key.
constexpr uint64_t kUnknownEnemyKey = (uint64_t(1) << 32) | 904;
// Beyond this many records in a save the block is damaged.
constexpr int kMaxSavedRecords = CAI_Enemies::kMaxRecords;

uint64_t KeyOf(CBaseEntity* entity)
{
	if (!entity)
		return kDangerKey;
	// This test must come before the handle is built, because the value points at no entity.
	if (entity == AI_UnknownEnemy())
		return kUnknownEnemyKey;
	return EHANDLE(entity).ToInt();
}

// 64 records in the first blob, each further blob 64 larger; freed records are reused first.
CMemoryPool& Pool()
{
	// Built on first use, so the pool exists however early a record is asked for.
	static CMemoryPool pool(static_cast<int>(sizeof(AI_EnemyInfo_t)), 64, CMemoryPool::GROW_FAST,
							"AI_EnemyInfo_t pool");
	return pool;
}
} // namespace

CBaseEntity* AI_UnknownEnemy()
{
	// Never dereferenced; only compared.
	return reinterpret_cast<CBaseEntity*>(static_cast<uintptr_t>(904));
}

AI_EnemyInfo_t* AllocEnemyInfo()
{
	void* memory = Pool().Alloc(sizeof(AI_EnemyInfo_t));
	if (!memory)
		Error("AI_EnemyInfo_t pool exhausted");
	// The pool hands out raw memory; placement new runs the constructor that gives every field its
	// starting value.
	return new (memory) AI_EnemyInfo_t();
}

void FreeEnemyInfo(AI_EnemyInfo_t* record)
{
	if (!record)
		return;
	// Placement new has no matching delete, so the destructor is called by hand before the block
	// goes back to the pool.
	record->~AI_EnemyInfo_t();
	Pool().Free(record);
}

// Restore fills a freshly constructed record from this table, so a field missing here would not
// survive a save.
DATA_BEGIN_PLAIN(AI_EnemyInfo_t)
DATA_FIELD(hEnemy, FIELD_EHANDLE)
DATA_FIELD(vLastKnownLocation, FIELD_POSITION_VECTOR)
DATA_FIELD(vLastSeenLocation, FIELD_POSITION_VECTOR)
DATA_FIELD(timeLastSeen, FIELD_TIME)
DATA_FIELD(timeFirstSeen, FIELD_TIME)
DATA_FIELD(timeLastReacquired, FIELD_TIME)
DATA_FIELD(timeValidEnemy, FIELD_TIME)
DATA_FIELD(timeLastReceivedDamageFrom, FIELD_TIME)
DATA_FIELD(timeAtFirstHand, FIELD_TIME)
DATA_FIELD(bDangerMemory, FIELD_BOOLEAN)
DATA_FIELD(bEludedMe, FIELD_BOOLEAN)
DATA_FIELD(bUnforgettable, FIELD_BOOLEAN)
DATA_END()

AI_EnemyInfo_t::AI_EnemyInfo_t()
	: vLastKnownLocation(0, 0, 0), vLastSeenLocation(0, 0, 0), timeLastSeen(0), timeFirstSeen(0),
	  timeLastReacquired(0), timeValidEnemy(0), timeLastReceivedDamageFrom(0), timeAtFirstHand(kNever),
	  bDangerMemory(false), bEludedMe(false), bUnforgettable(false)
{
}

namespace
{
// Saves the records as a count then each record; restores only those whose enemy exists.
class CAI_EnemiesListSaveRestoreOps final : public CDefSaveRestoreOps
{
public:
	// The cast holds because these operations are registered for m_Map and no other field.
	static CAI_Enemies::Map& MapOf(const SaveRestoreFieldInfo_t& info)
	{
		return *static_cast<CAI_Enemies::Map*>(info.pField);
	}

	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		CAI_Enemies::Map& map = MapOf(info);
		// The danger record and stale records are counted and written too, so the count matches
		// what follows; Restore does the dropping.
		int count = static_cast<int>(map.size());
		save->WriteInt(&count, 1);
		for (const auto& entry : map)
			save->WriteAll(entry.second, &AI_EnemyInfo_t::m_DataMap);
	}

	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		CAI_Enemies::Map& map = MapOf(info);
		// Records already held are freed first: a restore replaces the memory and does not merge
		// into it.
		Clear(map);
		const int count = restore->ReadInt();
		// Counts from 0 to 255 are accepted; 256 or -1 leaves the memory empty.
		if (count < 0 || count > kMaxSavedRecords)
		{
			Warning("Bad enemy record count %d in a save\n", count);
			return;
		}
		for (int i = 0; i < count; ++i)
		{
			AI_EnemyInfo_t* record = AllocEnemyInfo();
			// Each record is read in full even if it is then dropped, so that the next read starts
			// at the next record.
			restore->ReadAll(record, &AI_EnemyInfo_t::m_DataMap);
			CBaseEntity* enemy = record->hEnemy.Get();
			// The key is rebuilt from the restored handle and is not itself saved. The danger
			// record has no enemy and fails the first test; a second record for the same enemy
			// fails to insert. Both fall through and are freed.
			if (enemy && map.emplace(KeyOf(enemy), record).second)
				continue;
			FreeEnemyInfo(record);
		}
	}

	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override { return MapOf(info).empty(); }
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override { Clear(MapOf(info)); }

	static void Clear(CAI_Enemies::Map& map)
	{
		for (auto& entry : map)
			FreeEnemyInfo(entry.second);
		map.clear();
	}
};
CAI_EnemiesListSaveRestoreOps g_EnemiesListSaveRestoreOps;
} // namespace

DATA_BEGIN_PLAIN(CAI_Enemies)
DATA_CUSTOM_FIELD(m_Map, &g_EnemiesListSaveRestoreOps)
DATA_FIELD(m_flFreeKnowledgeDuration, FIELD_FLOAT)
DATA_FIELD(m_flEnemyDiscardTime, FIELD_FLOAT)
DATA_FIELD(m_vecDefaultLKP, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecDefaultLSP, FIELD_POSITION_VECTOR)
DATA_FIELD(m_serial, FIELD_INTEGER)
DATA_END()

CAI_Enemies::CAI_Enemies()
	: m_flFreeKnowledgeDuration(1.75f), m_flEnemyDiscardTime(60.0f), m_vecDefaultLKP(FLT_MAX, FLT_MAX, FLT_MAX),
	  m_vecDefaultLSP(FLT_MAX, FLT_MAX, FLT_MAX), m_serial(0)
{
}

// The map would destroy its pointers but not the records behind them.
CAI_Enemies::~CAI_Enemies() { RemoveAll(); }

void CAI_Enemies::RemoveAll() { CAI_EnemiesListSaveRestoreOps::Clear(m_Map); }

// A null entity has the danger record's key, so it finds that record even without tryDangerMemory.
// The unknown-enemy value matches no entity's key and reaches the danger record through the
// fallback alone.
AI_EnemyInfo_t* CAI_Enemies::Find(CBaseEntity* entity, bool tryDangerMemory)
{
	auto it = m_Map.find(KeyOf(entity));
	if (it != m_Map.end())
		return it->second;
	return tryDangerMemory ? FindDangerRecord() : nullptr;
}

AI_EnemyInfo_t* CAI_Enemies::FindDangerRecord()
{
	auto it = m_Map.find(kDangerKey);
	return it != m_Map.end() ? it->second : nullptr;
}

AI_EnemyInfo_t* CAI_Enemies::GetFirst(Iterator* it)
{
	*it = m_Map.cbegin();
	return GetNext(it);
}

AI_EnemyInfo_t* CAI_Enemies::GetNext(Iterator* it)
{
	while (*it != m_Map.cend())
	{
		AI_EnemyInfo_t* record = (*it)->second;
		// The iterator moves on before the record is returned, so the caller may forget that
		// entity and still continue the walk.
		++*it;
		if (record->hEnemy.Get())
			return record;
	}
	return nullptr;
}

// For a null entity this tells whether there is a danger record.
bool CAI_Enemies::Knows(CBaseEntity* entity) { return Find(entity) != nullptr; }

bool CAI_Enemies::IsEluded(CBaseEntity* entity)
{
	AI_EnemyInfo_t* record = Find(entity);
	return record && record->bEludedMe;
}

bool CAI_Enemies::UpdateRecord(CAI_Network* /*network*/, CBaseEntity* entity, const Vector& position, float reactionDelay,
							   bool firstHand)
{
	const float now = Now();
	// No danger fallback here: a report of a stranger must make its own record and not alter the
	// danger record.
	if (AI_EnemyInfo_t* record = Find(entity))
	{
		// Set before the distance test below, which makes the time unseen zero for a sighting. The
		// 4-second rule therefore works for reports alone: 100 units away after 5 seconds unseen
		// counts as reacquired when reported but not when seen, while 300 units counts either way.
		if (firstHand)
			record->timeLastSeen = now;
		record->bEludedMe = false;
		const float distanceSqr = (record->vLastKnownLocation - position).LengthSqr();
		if (distanceSqr > 240.0f * 240.0f || (distanceSqr > 48.0f * 48.0f && now - record->timeLastSeen > 4.0f))
			record->timeLastReacquired = now;
		// Measured from the stored place, not from the last report, so small steps add up: from 0,
		// a report at 10 units changes nothing and the next at 20 moves the place to 20.
		if (distanceSqr > 12.0f * 12.0f)
			record->vLastKnownLocation = position;
		// The first sighting of an enemy known until now by report; later sightings keep this
		// time.
		if (firstHand && record->timeAtFirstHand == kNever)
			record->timeAtFirstHand = now;
		return false;
	}

	// Checked after the lookup, so a full memory still updates those it knows. The danger record
	// takes one of the 255 places.
	if (static_cast<int>(m_Map.size()) >= kMaxRecords)
	{
		DevWarning("An NPC remembers %d entities already; one more is not remembered\n", kMaxRecords);
		return false;
	}
	AI_EnemyInfo_t* record = AllocEnemyInfo();
	record->vLastKnownLocation = position;
	float seen = now;
	if (firstHand)
		record->timeAtFirstHand = now;
	else
	{
		record->timeAtFirstHand = kNever;
		// A reported enemy starts without free knowledge.
		seen = now - (m_flFreeKnowledgeDuration + 0.01f);
	}
	// With the default 1.75 seconds, a report at time 10 is stored as 8.24, so its free knowledge
	// ran out at 9.99. First seen and reacquired carry the same earlier time.
	record->timeFirstSeen = record->timeLastSeen = record->timeLastReacquired = seen;
	if (reactionDelay > 0.0f)
		record->timeValidEnemy = now + reactionDelay;
	record->bEludedMe = false;
	record->hEnemy = entity;
	record->bDangerMemory = entity == nullptr;
	// The lookup above missed this same key, so the insertion succeeds and the map now owns the
	// record.
	m_Map.emplace(KeyOf(entity), record);
	// Counts additions only; forgetting or expiry leaves it unchanged, so it does not reveal
	// removals.
	++m_serial;
	return true;
}

// The order of the tests decides. A record without an enemy is settled first, which keeps the
// danger record from ever reaching the age test, and a dead NPC goes before the unforgettable flag
// is looked at. With the default 60 seconds, an enemy last seen at 10 is kept at 70 and expires
// after it.
bool CAI_Enemies::IsExpired(const AI_EnemyInfo_t* record) const
{
	CBaseEntity* enemy = record->hEnemy.Get();
	if (!enemy)
		return !record->bDangerMemory;
	if (enemy->IsNPC() && static_cast<CAI_BaseNPC*>(enemy)->GetState() == NPC_STATE_DEAD)
		return true;
	if (record->bUnforgettable)
		return false;
	return record->timeLastSeen + m_flEnemyDiscardTime < Now();
}

void CAI_Enemies::Refresh()
{
	const float now = Now();
	for (auto it = m_Map.begin(); it != m_Map.end();)
	{
		AI_EnemyInfo_t* record = it->second;
		if (IsExpired(record))
		{
			FreeEnemyInfo(record);
			// The record is freed while the iterator still reaches it; erase then gives the next
			// entry, as the old iterator is no longer valid.
			it = m_Map.erase(it);
			continue;
		}
		++it;
		CBaseEntity* enemy = record->hEnemy.Get();
		if (!enemy)
			continue;
		// Follows the enemy's real position without a sighting: last seen at 10, it is tracked up
		// to 11.75 by default. A notarget enemy keeps its last known place.
		if (record->timeLastSeen + m_flFreeKnowledgeDuration >= now && !(enemy->GetFlags() & FL_NOTARGET))
			record->vLastKnownLocation = enemy->GetAbsOrigin();
		// True only at the very time of a sighting. UpdateRecord does not write the last seen
		// place, so Refresh has to run after it, before the clock moves on, or the place is
		// missed.
		if (now <= record->timeLastSeen)
			record->vLastSeenLocation = enemy->GetAbsOrigin();
	}
}

// Damage from an entity without a record is noted on the danger record, if there is one.
void CAI_Enemies::NoteDamageFrom(CBaseEntity* entity)
{
	if (AI_EnemyInfo_t* record = Find(entity, true))
		record->timeLastReceivedDamageFrom = Now();
}

void CAI_Enemies::SetEluded(CBaseEntity* entity)
{
	if (AI_EnemyInfo_t* record = Find(entity))
		record->bEludedMe = true;
}

void CAI_Enemies::SetValidTime(CBaseEntity* entity, float time)
{
	if (AI_EnemyInfo_t* record = Find(entity))
		record->timeValidEnemy = time;
}

void CAI_Enemies::SetUnforgettableFlag(CBaseEntity* entity, bool unforgettable)
{
	if (AI_EnemyInfo_t* record = Find(entity))
		record->bUnforgettable = unforgettable;
}

// A null entity forgets the danger record.
void CAI_Enemies::Forget(CBaseEntity* entity)
{
	auto it = m_Map.find(KeyOf(entity));
	if (it == m_Map.end())
		return;
	FreeEnemyInfo(it->second);
	m_Map.erase(it);
}

// A null question asks silently. Finding the danger record counts as an answer and gives no
// warning.
AI_EnemyInfo_t* CAI_Enemies::Lookup(CBaseEntity* entity, bool tryDangerMemory, const char* question)
{
	AI_EnemyInfo_t* record = Find(entity, tryDangerMemory);
	if (!record && question)
		DevWarning(2, "Asking %s for enemy that's not in my memory!!\n", question);
	return record;
}

// The answer is copied into a member, so the returned reference stays valid after the record is
// freed. A miss leaves the slot as it was.
const Vector& CAI_Enemies::LastKnownPosition(CBaseEntity* entity)
{
	if (AI_EnemyInfo_t* record = Lookup(entity, true, "LastKnownPosition"))
		m_vecDefaultLKP = record->vLastKnownLocation;
	return m_vecDefaultLKP;
}

const Vector& CAI_Enemies::LastSeenPosition(CBaseEntity* entity)
{
	if (AI_EnemyInfo_t* record = Lookup(entity, true, "LastSeenPosition"))
		m_vecDefaultLSP = record->vLastSeenLocation;
	return m_vecDefaultLSP;
}

// The time questions: a null entity has no answer, and the unknown-enemy value asks silently.
#define QV_ENEMY_TIME_QUESTION(name, field)                                                                            \
	float CAI_Enemies::name(CBaseEntity* entity)                                                                       \
	{                                                                                                                  \
		if (!entity)                                                                                                   \
			return 0.0f;                                                                                               \
		AI_EnemyInfo_t* record = Lookup(entity, true, entity == AI_UnknownEnemy() ? nullptr : #name);                  \
		return record ? record->field : kNever;                                                                        \
	}
// Each use also turns the method's name into the warning text. An entity without a record gets the
// danger record's time if there is one, else kNever.
QV_ENEMY_TIME_QUESTION(TimeLastReacquired, timeLastReacquired)
QV_ENEMY_TIME_QUESTION(FirstTimeSeen, timeFirstSeen)
QV_ENEMY_TIME_QUESTION(LastTimeTookDamageFrom, timeLastReceivedDamageFrom)
QV_ENEMY_TIME_QUESTION(TimeAtFirstHand, timeAtFirstHand)
#undef QV_ENEMY_TIME_QUESTION

float CAI_Enemies::LastTimeSeen(CBaseEntity* entity)
{
	if (!entity)
		return 0.0f;
	AI_EnemyInfo_t* record = Lookup(entity, true, entity == AI_UnknownEnemy() ? nullptr : "LastTimeSeen");
	return record ? record->timeLastSeen : kNever;
}

bool CAI_Enemies::HasFreeKnowledgeOf(CBaseEntity* entity)
{
	if (!entity)
		return false;
	AI_EnemyInfo_t* record =
		Lookup(entity, true, entity == AI_UnknownEnemy() ? nullptr : "HasFreeKnowledgeOf");
	// With neither a record nor a danger record the answer is true, while a null entity got false
	// above.
	if (!record)
		return true;
	return record->timeLastSeen + m_flFreeKnowledgeDuration > Now();
}

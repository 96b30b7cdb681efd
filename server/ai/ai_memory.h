#pragma once
// What an NPC remembers of each entity it has seen or been told about: where
// it was last known and last seen to be, and when. Records are keyed by the
// entity's handle, so an entity that reuses a removed one's memory address
// starts with no history; one record may stand for an unseen source of danger.
#include <cstdint>
#include <map>

#include "brodel1/math/vector.h"
#include "server/entity/ehandle.h"
#include "shared/entity/datadesc.h"

class CAI_Network;
class CBaseEntity;

// Condition gathering asks about this value to read the danger record; no entity has it.
CBaseEntity* AI_UnknownEnemy();

struct AI_EnemyInfo_t
{
	DATA_DECLARE_PLAIN();

	AI_EnemyInfo_t();

	EHANDLE hEnemy;
	Vector vLastKnownLocation;
	Vector vLastSeenLocation;
	float timeLastSeen;
	float timeFirstSeen;
	float timeLastReacquired;
	float timeValidEnemy;
	float timeLastReceivedDamageFrom;
	float timeAtFirstHand;
	bool bDangerMemory;
	bool bEludedMe;
	bool bUnforgettable;
};

class CAI_Enemies
{
public:
	DATA_DECLARE_PLAIN();

	// The most records one memory holds; a newcomer beyond it is refused.
	static constexpr int kMaxRecords = 255;
	using Map = std::map<uint64_t, AI_EnemyInfo_t*>;
	using Iterator = Map::const_iterator;

	CAI_Enemies();
	~CAI_Enemies();
	CAI_Enemies(const CAI_Enemies&) = delete;
	CAI_Enemies& operator=(const CAI_Enemies&) = delete;

	AI_EnemyInfo_t* Find(CBaseEntity* entity, bool tryDangerMemory = false);
	AI_EnemyInfo_t* FindDangerRecord();
	// Live enemies only, in key order; the danger record and stale records are skipped.
	AI_EnemyInfo_t* GetFirst(Iterator* it);
	AI_EnemyInfo_t* GetNext(Iterator* it);
	bool Knows(CBaseEntity* entity);
	bool IsEluded(CBaseEntity* entity);
	int NumEnemies() const { return static_cast<int>(m_Map.size()); }
	int GetSerialNumber() const { return m_serial; }

	// True when a new record was made. The node network the reporter moves on is handed along; the memory
	// keeps nothing of it.
	bool UpdateRecord(CAI_Network* network, CBaseEntity* entity, const Vector& position, float reactionDelay,
					  bool firstHand);
	void Refresh();
	void NoteDamageFrom(CBaseEntity* entity);
	void SetEluded(CBaseEntity* entity);
	void SetValidTime(CBaseEntity* entity, float time);
	void SetUnforgettableFlag(CBaseEntity* entity, bool unforgettable = true);
	void Forget(CBaseEntity* entity);

	// Position answers live in a slot the next question of the same kind overwrites.
	const Vector& LastKnownPosition(CBaseEntity* entity);
	const Vector& LastSeenPosition(CBaseEntity* entity);
	float TimeLastReacquired(CBaseEntity* entity);
	float LastTimeSeen(CBaseEntity* entity);
	float FirstTimeSeen(CBaseEntity* entity);
	bool HasFreeKnowledgeOf(CBaseEntity* entity);
	float LastTimeTookDamageFrom(CBaseEntity* entity);
	float TimeAtFirstHand(CBaseEntity* entity);

	float GetFreeKnowledgeDuration() const { return m_flFreeKnowledgeDuration; }
	void SetFreeKnowledgeDuration(float seconds) { m_flFreeKnowledgeDuration = seconds; }
	float GetEnemyDiscardTime() const { return m_flEnemyDiscardTime; }
	void SetEnemyDiscardTime(float seconds) { m_flEnemyDiscardTime = seconds; }

	Map& AccessMap() { return m_Map; }
	void RemoveAll();

private:
	AI_EnemyInfo_t* Lookup(CBaseEntity* entity, bool tryDangerMemory, const char* question);
	bool IsExpired(const AI_EnemyInfo_t* record) const;

	Map m_Map;
	float m_flFreeKnowledgeDuration;
	float m_flEnemyDiscardTime;
	Vector m_vecDefaultLKP;
	Vector m_vecDefaultLSP;
	int m_serial;
};

// Records come from one process-wide pool of fixed blocks.
AI_EnemyInfo_t* AllocEnemyInfo();
void FreeEnemyInfo(AI_EnemyInfo_t* record);

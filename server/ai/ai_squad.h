#pragma once
// NPCs that share a squad name form a squad: they learn each other's enemies,
// take turns through numbered squad slots (held per enemy, so two members
// fighting different enemies may both hold the first attack slot), share one
// sound budget and remember one inflictor. All squads of a level live in the
// one squad manager, searched by name without regard to case.
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"
#include "server/entity/ehandle.h"
#include "shared/entity/string_t.h"
#include "shared/entity/datadesc.h"

class CAI_BaseNPC;
class CBaseEntity;

// The base squad slots; NPC classes number their own after these.
enum
{
	SQUAD_SLOT_NONE = -1,
	SQUAD_SLOT_ATTACK1 = 0,
	SQUAD_SLOT_ATTACK2,
	SQUAD_SLOT_INVESTIGATE_SOUND,
	LAST_SHARED_SQUADSLOT,
};

constexpr int MAX_SQUAD_MEMBERS = 16;
constexpr int MAX_SQUADSLOTS = 32;

// Which slots are taken against one enemy; saved as a bit count then one 32-bit word.
struct CSquadSlotBits
{
	uint32_t bits = 0;
};

struct AISquadEnemyInfo_t
{
	DATA_DECLARE_PLAIN();
	EHANDLE hEnemy;
	CSquadSlotBits slots;
};

class CAI_Squad
{
public:
	DATA_DECLARE_PLAIN();

	explicit CAI_Squad(const char* name = nullptr);
	~CAI_Squad();
	CAI_Squad(const CAI_Squad&) = delete;
	CAI_Squad& operator=(const CAI_Squad&) = delete;

	const char* GetName() const { return STRING(m_Name); }
	CAI_Squad* GetNext() const { return m_pNextSquad; }

	// --- membership ------------------------------------------------------------------------------------
	void AddMember(CAI_BaseNPC* npc);
	void RemoveMember(CAI_BaseNPC* npc, bool died = false);
	// The iterator is the member index; with skipSilent, silent and stale members are passed over.
	CAI_BaseNPC* GetFirstMember(int* iterator = nullptr, bool skipSilent = true);
	CAI_BaseNPC* GetNextMember(int* iterator, bool skipSilent = true);
	int NumMembers(bool ignoreInactive = false) const;
	// The NPC's place in the member list, silent members counted; -1 when it is not a member.
	int GetSquadIndex(CAI_BaseNPC* npc) const;
	// The first active member, while at least two members are active.
	CAI_BaseNPC* GetLeader() const;
	bool IsLeader(CAI_BaseNPC* npc) const;
	bool IsMember(CBaseEntity* entity) const { return HasMember(entity); }
	bool HasMember(CBaseEntity* entity) const;
	CAI_BaseNPC* NearestMember(CBaseEntity* entity);
	CAI_BaseNPC* FindMemberInRange(const Vector& position, float distance);
	int CountMembersVisibleFrom(CAI_BaseNPC* npc);

	// Inactive: gone, or with neither a move type nor a solid shape.
	static bool IsInactiveMember(const CAI_BaseNPC* npc);
	// Silent: null, inactive, or fighting in the player's squad.
	static bool IsSilentMember(const CAI_BaseNPC* npc);
	static bool CountsAsSilent(const CAI_BaseNPC* npc) { return IsSilentMember(npc); }

	// --- enemies and messages ------------------------------------------------------------------------
	void SquadNewEnemy(CBaseEntity* enemy);
	void SpreadEnemyMemory(CAI_BaseNPC* informer, CBaseEntity* enemy, const Vector& position);
	bool SendInteraction(int interaction, void* data, CBaseEntity* source);
	void RememberForAll(int bits);
	bool CanMakeSound(int priority) const;
	bool CanMakeSquadSound(int priority) const { return CanMakeSound(priority); }
	void NoteSquadSound(int priority, float until);
	void StoreInflictor(CBaseEntity* entity);
	bool MatchesInflictor(CBaseEntity* entity) const;
	void SetSquadInflictor(CBaseEntity* entity) { StoreInflictor(entity); }
	bool IsSquadInflictor(CBaseEntity* entity) const { return MatchesInflictor(entity); }

	// --- squad slots, per enemy (null: no enemy) ------------------------------------------------------
	bool TakeSlotInRange(CBaseEntity* enemy, int first, int last, int* slot);
	bool IsSlotRangeTaken(CBaseEntity* enemy, int first, int last);
	void ReleaseSlot(CBaseEntity* enemy, int slot);
	void SetSlotBit(CBaseEntity* enemy, int slot);
	void ClearSlotBit(CBaseEntity* enemy, int slot);
	bool IsSlotBitSet(CBaseEntity* enemy, int slot);
	AISquadEnemyInfo_t* EnemySlotRecord(CBaseEntity* enemy);
	int NumEnemySlotRecords() const { return m_EnemyInfos.Count(); }
	static int SquadSlotIdFromName(const char* name);

	float GetSoundWaitTime() const { return m_flSquadSoundWaitTime; }
	int GetSoundPriority() const { return m_nSquadSoundPriority; }

private:
	friend class CAI_SquadManager;
	CAI_BaseNPC* MemberAt(int index) const;
	void PruneEnemySlotRecords();

	CAI_Squad* m_pNextSquad = nullptr;
	string_t m_Name;
	CHandle<CAI_BaseNPC> m_Members[MAX_SQUAD_MEMBERS];
	int m_nMembers = 0;
	float m_flSquadSoundWaitTime = 0.0f;
	int m_nSquadSoundPriority = 0;
	EHANDLE m_hSquadInflictor;
	// An index, not a pointer: appending to the records and restoring them moves them.
	int m_iCachedEnemyInfo = -1;
	CUtlVector<AISquadEnemyInfo_t> m_EnemyInfos;
	float m_flEnemyInfoCleanupTime = 0.0f;
};

class CAI_SquadManager
{
public:
	~CAI_SquadManager() { RemoveAllSquads(); }

	CAI_Squad* FindSquad(const char* name) const;
	CAI_Squad* MakeSquad(const char* name);
	CAI_Squad* FindCreateSquad(const char* name);
	void RemoveSquad(CAI_Squad* squad);
	void RemoveAllSquads();
	int CountSquads() const;
	CAI_Squad* GetFirstSquad() const { return m_pSquads; }

private:
	CAI_Squad* m_pSquads = nullptr;
};

extern CAI_SquadManager g_AI_SquadManager;

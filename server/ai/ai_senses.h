#pragma once
// What an NPC sees and hears. Sight runs as three scans on their own timers
// (players, other NPCs, objects) so the line-of-sight work spreads over
// frames; between scans the lists only lose entities that are gone. Hearing
// chains the sounds of the level's sound list that the NPC can hear.
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "server/ai/ai_component.h"
#include "server/entity/ehandle.h"
#include "server/entity/entitylist.h"
#include "server/world/simtimer.h"

class CSound;

// Entity flag of objects (not players, not NPCs) that NPCs may see.
constexpr int FL_OBJECT = 0x02000000;

// Walks the seen lists: the list it is in, the next element, the list asked for (255 = all).
struct SightListCursor
{
	int8_t list;
	uint8_t requested;
	uint16_t element;
};
static_assert(sizeof(SightListCursor) == 4, "a sight iterator is four bytes");

class CAI_Senses : public CAI_Component
{
public:
	DATA_DECLARE_PLAIN();

	static constexpr int SEEN_HIGH_PRIORITY = 0;
	static constexpr int SEEN_NPCS = 1;
	static constexpr int SEEN_MISC = 2;
	static constexpr int SEEN_ALL = -1;

	explicit CAI_Senses(CAI_BaseNPC* outer = nullptr);

	void SetDistLook(float distance) { m_LookDist = distance; }
	float GetDistLook() const { return m_LookDist; }

	void Sense();
	void Look(int distance);
	void Listen();

	CSound* FirstHeard(int* iterator);
	CSound* NextHeard(int* iterator);
	CSound* ClosestHeard(bool scent = false, int typeMask = -1);
	bool CanHear(CSound* sound);

	CBaseEntity* FirstSeen(SightListCursor* iterator, int list = SEEN_ALL) const;
	CBaseEntity* NextSeen(SightListCursor* iterator) const;
	bool HasSeen(CBaseEntity* entity) const;

	bool HasClearSight(CBaseEntity* entity);
	bool IsSightCandidate(CBaseEntity* entity);

	const CUtlVector<EHANDLE>& SeenList(int list) const { return *m_SeenLists[list]; }

private:
	int ScanPlayers(int distance);
	int ScanNPCs(int distance);
	int ScanObjects(int distance);
	bool InRange(CBaseEntity* entity, int distance) const;
	bool TrySee(CBaseEntity* entity);
	// Tells the NPC and chains the entity at the head of the sight chain; true.
	bool NoteSeen(CBaseEntity* entity);
	bool IsHiddenUntilNoticed(CBaseEntity* entity);
	void BeginGather();
	void StoreSightList(CUtlVector<EHANDLE>* list);
	static int PurgeStale(CUtlVector<EHANDLE>* list);

	float m_LookDist;
	float m_LastLookDist;
	float m_TimeLastLook;
	int m_iHeardHead;
	CUtlVector<EHANDLE> m_SeenHighPriority;
	CUtlVector<EHANDLE> m_SeenNPCs;
	CUtlVector<EHANDLE> m_SeenMisc;
	CUtlVector<EHANDLE>* m_SeenLists[3];
	CSimTimer m_HighPriorityTimer;
	CSimTimer m_NPCsTimer;
	CSimTimer m_MiscTimer;
	int m_HeardSteps = 0;
	// The entities noted by the scan in progress, oldest first.
	CUtlVector<CBaseEntity*> m_Gathered;
};

// The objects (not players, not NPCs) that NPCs' object scans consider.
class CAI_SensedObjectsManager : public IEntityListener
{
public:
	void Start();
	void Stop();
	CBaseEntity* FirstObject(int* iterator);
	CBaseEntity* NextObject(int* iterator);

	void OnEntitySpawned(CBaseEntity* entity) override;
	void OnEntityDeleted(CBaseEntity* entity) override;
	virtual void AddObject(CBaseEntity* entity);

	int Count() const { return m_Objects.Count(); }

private:
	CUtlVector<EHANDLE> m_Objects;
	bool m_bListening = false;
};

extern CAI_SensedObjectsManager g_AI_SensedObjectsManager;

#pragma once
// Until networked entities land, a client entity is its slot in the client
// entity list and the hooks the client entry calls on it: data changed,
// restored from a saved game, simulated every frame. The entity passes of the
// frame (interpolation, followers, visibility) have nothing to move yet.
#include "platform/engine/iclientnetworkable.h"
#include "server/entity/ehandle.h"

class C_BaseEntity : public IClientNetworkable
{
public:
	C_BaseEntity() = default;
	virtual ~C_BaseEntity();
	C_BaseEntity(const C_BaseEntity&) = delete;
	C_BaseEntity& operator=(const C_BaseEntity&) = delete;

	// Leaves the entity list and frees the entity.
	virtual void Release();
	void OnDataChanged(DataUpdateType_t updateType) override {}
	virtual void OnRestore() {}
	// Once a frame; the base form simulates.
	virtual bool FrameSimulate() { return Simulate(); }
	virtual bool Simulate() { return true; }

	const CBaseHandle& GetRefEHandle() const { return m_RefEHandle; }
	void SetRefEHandle(const CBaseHandle& handle) { m_RefEHandle = handle; }

	// The entity's pending data-changed event in the client entry's list, -1 for none.
	int m_DataChangeEventRef = -1;

	// The frame's entity passes.
	static void InterpolateServerEntities();
	static void EnableAbsRecomputations(bool enable);
	static bool IsAbsRecomputationsEnabled() { return s_bAbsRecomputationEnabled; }
	// Followers of a move parent (effect 0x1) are marked dirty, then placed again.
	static void MarkFollowersDirty();
	static void CalcFollowerPositions();
	static void AddVisibleEntities();

private:
	CBaseHandle m_RefEHandle;
	static bool s_bAbsRecomputationEnabled;
};

// A list of all live entities of one class. Each list puts itself at the head
// of one library-wide list of lists; every level end empties them all.
class C_BaseEntityClassList
{
public:
	C_BaseEntityClassList();
	virtual ~C_BaseEntityClassList();
	C_BaseEntityClassList(const C_BaseEntityClassList&) = delete;
	C_BaseEntityClassList& operator=(const C_BaseEntityClassList&) = delete;

	virtual void LevelShutdown() = 0;
	C_BaseEntityClassList* m_pNextClassList;

	// Walks the lists from the head.
	static void LevelShutdownAll();
};

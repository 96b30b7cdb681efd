#pragma once
// The global entity list: every server entity lives in one of its 4096 slots
// and is named by handle. Entities are destroyed only through its delete list,
// which the frame empties at fixed points (UTIL_RemoveImmediate is the one
// exception). It also answers the searches by name, class and position and
// keeps the side lists the frame needs.
#include <memory>

#include "brodel1/containers/utlvector.h"
#include "server/entity/ehandle.h"

class CBaseEntity;
class CEntityNameIndex;
class IHandleEntity;
class IServerNetworkable;
struct Vector;
struct string_t;

class EntityListSlot
{
public:
	IHandleEntity* m_pEntity = nullptr;
	int m_SerialNumber = 0;
	EntityListSlot* m_pPrev = nullptr;
	EntityListSlot* m_pNext = nullptr;
};

class CBaseEntityList
{
public:
	CBaseEntityList();
	CBaseEntityList(const CBaseEntityList&) = delete;
	CBaseEntityList& operator=(const CBaseEntityList&) = delete;

	CHandleBase AddNetworkableEntity(IHandleEntity* entity, int index, int forcedSerial = -1);
	CHandleBase AddNonNetworkableEntity(IHandleEntity* entity);
	bool HasFreeNonNetworkableSlot() const { return m_freeHead != nullptr; }
	void RemoveEntity(CHandleBase handle);
	// Puts a listed entity last in the list's order.
	void MoveToEnd(CHandleBase handle);

	IHandleEntity* LookupEntity(const CHandleBase& handle) const;
	CHandleBase FirstHandle() const;
	CHandleBase NextHandle(CHandleBase handle) const;
	const EntityListSlot* FirstEntInfo() const { return m_activeHead; }
	const EntityListSlot* NextEntInfo(const EntityListSlot* info) const { return info ? info->m_pNext : nullptr; }
	const EntityListSlot* GetEntInfoPtrByIndex(int index) const { return &m_EntPtrArray[index]; }
	int GetSerialNumber(int index) const { return m_EntPtrArray[index].m_SerialNumber; }

protected:
	virtual void OnAddEntity(IHandleEntity* entity, CHandleBase handle) {}
	virtual void OnRemoveEntity(IHandleEntity* entity, CHandleBase handle) {}

public:
	virtual ~CBaseEntityList();

private:
	CHandleBase AddEntityAtSlot(IHandleEntity* entity, int slot, int forcedSerial);
	static void Unlink(EntityListSlot*& head, EntityListSlot*& tail, EntityListSlot* info);
	static void Append(EntityListSlot*& head, EntityListSlot*& tail, EntityListSlot* info);

	EntityListSlot m_EntPtrArray[NUM_ENT_ENTRIES];
	EntityListSlot* m_activeHead = nullptr;
	EntityListSlot* m_activeTail = nullptr;
	EntityListSlot* m_freeHead = nullptr;
	EntityListSlot* m_freeTail = nullptr;
};

class IEntityListener
{
public:
	virtual void OnEntityCreated(CBaseEntity* entity) {}
	virtual void OnEntitySpawned(CBaseEntity* entity) {}
	virtual void OnEntityDeleted(CBaseEntity* entity) {}

protected:
	~IEntityListener() = default;
};

class CGlobalEntityList : public CBaseEntityList
{
public:
	CGlobalEntityList();
	~CGlobalEntityList() override;

	// Listeners and counts.
	void AddListenerEntity(IEntityListener* listener);
	void RemoveListenerEntity(IEntityListener* listener);
	void NotifyRemoveEntity(CHandleBase handle);
	void NotifySpawn(CBaseEntity* entity);
	int NumberOfEntities() const { return m_iNumEnts; }
	int NumberOfEdicts() const { return m_iNumEdicts; }
	// Puts a listed entity last in the list's order, for the name search as for the walk.
	void MoveToEnd(CHandleBase handle);

	// Keeps the name search's index right; every change of an entity's name goes through here.
	void EntityNameChanged(CBaseEntity* entity);

	// Iteration and searches; a null start searches from the first entity. A
	// plain name (no '*', not a '!' name) is looked up in the index of names;
	// the answers are those of the walk through the list.
	CBaseEntity* FirstEnt() const { return NextEnt(nullptr); }
	CBaseEntity* NextEnt(CBaseEntity* current) const;
	bool IsEntityPtr(const void* pointer) const;
	CBaseEntity* FindEntityByClassname(CBaseEntity* start, const char* className) const;
	CBaseEntity* FindEntityByName(CBaseEntity* start, const char* name, CBaseEntity* activator = nullptr,
								  CBaseEntity* searchingEntity = nullptr) const;
	CBaseEntity* FindEntityByName(CBaseEntity* start, string_t name, CBaseEntity* activator = nullptr,
								  CBaseEntity* searchingEntity = nullptr) const;
	CBaseEntity* FindEntityByModel(CBaseEntity* start, const char* modelName) const;
	// The next entity whose "target" is the name, ignoring letter case.
	CBaseEntity* FindEntityByTarget(CBaseEntity* start, const char* name) const;
	CBaseEntity* FindEntityInSphere(CBaseEntity* start, const Vector& centre, float radius) const;
	CBaseEntity* FindEntityByNameNearest(const char* name, const Vector& origin, float radius,
										 CBaseEntity* activator = nullptr) const;
	CBaseEntity* FindEntityByNameWithin(CBaseEntity* start, const char* name, const Vector& origin, float radius,
										CBaseEntity* activator = nullptr) const;
	CBaseEntity* FindEntityByClassnameNearest(const char* className, const Vector& origin, float radius) const;
	CBaseEntity* FindEntityByClassnameWithin(CBaseEntity* start, const char* className, const Vector& origin,
											 float radius) const;
	CBaseEntity* FindEntityGeneric(CBaseEntity* start, const char* name, CBaseEntity* activator = nullptr,
								   CBaseEntity* searchingEntity = nullptr) const;
	CBaseEntity* FindEntityGenericWithin(CBaseEntity* start, const char* name, const Vector& origin, float radius,
										 CBaseEntity* activator = nullptr) const;
	CBaseEntity* FindEntityGenericNearest(const char* name, const Vector& origin, float radius,
										  CBaseEntity* activator = nullptr) const;
	CBaseEntity* FindEntityClassNearestFacing(const Vector& origin, const Vector& facing, float threshold,
											  const char* className) const;
	CBaseEntity* FindEntityNearestFacing(const Vector& origin, const Vector& facing, float threshold) const;

	// Deferred deletion.
	void AddToDeleteList(IServerNetworkable* networkable);
	void CleanupDeleteList();
	int ResetDeleteList();
	int DeleteListCount() const;
	void Clear();

	// The side lists the frame keeps.
	void SimThink_EntityChanged(CBaseEntity* entity);
	int SimThink_ListCount() const;
	int SimThink_ListCopy(CBaseEntity** list, int max) const;
	void SimThink_ListSort();
	void EntityTouch_Add(CBaseEntity* entity);
	void AimTarget_FlagsChanged(CBaseEntity* entity, int oldFlags, int newFlags);
	int AimTarget_ListCount() const;
	int AimTarget_ListCopy(CBaseEntity** list, int max) const;
	void AimTarget_Rebuild();
	void AddPostClientMessageEntity(CBaseEntity* entity);
	void PostClientMessagesSent();
	// The entities flagged as clients, collected afresh; by handle, so a player gone since answers null.
	void RebuildPlayerList();
	int PlayerList_Count() const { return m_players.Count(); }
	CBaseEntity* PlayerList_Get(int index) const;

protected:
	void OnAddEntity(IHandleEntity* entity, CHandleBase handle) override;
	void OnRemoveEntity(IHandleEntity* entity, CHandleBase handle) override;

private:
	int m_iNumEnts = 0;
	int m_iNumEdicts = 0;
	CUtlVector<IEntityListener*> m_entityListeners;
	std::unique_ptr<CEntityNameIndex> m_names;
	CUtlVector<CHandleBase> m_players;
};

extern CGlobalEntityList gEntList;

// Watcher-watched pairs: watchers hear of the watched entity's events.
class INotify
{
public:
	virtual void AddEntity(CBaseEntity* notify, CBaseEntity* watched) = 0;
	virtual void RemoveEntity(CBaseEntity* notify, CBaseEntity* watched) = 0;
	virtual void ReportNamedEvent(CBaseEntity* entity, const char* eventName) = 0;
	virtual void ReportSystemEvent(CBaseEntity* entity, int eventType, const void* params) = 0;
	virtual void ClearEntity(CBaseEntity* notify) = 0;

protected:
	~INotify() = default;
};

extern INotify* g_pNotify;

// Hands a watcher the input named by a watched entity's event.
void NotifyDeliverNamedEvent(CBaseEntity* watcher, CBaseEntity* watched, const char* eventName);

// A chain of per-class entity lists; each forgets its entities when the level's entities are gone.
class CBaseEntityClassList
{
public:
	CBaseEntityClassList();
	virtual ~CBaseEntityClassList();
	virtual void LevelShutdownPostEntity() = 0;

	CBaseEntityClassList* m_pNextClassList = nullptr;
};

// The live entities of one class, newest first, linked through their m_pNext;
// an entity joins in its constructor and leaves in its destructor.
template <class T>
class CEntityClassList : public CBaseEntityClassList
{
public:
	void Insert(T* entity)
	{
		entity->m_pNext = m_pClassList;
		m_pClassList = entity;
	}
	void Remove(T* entity)
	{
		for (T** link = &m_pClassList; *link; link = &(*link)->m_pNext)
			if (*link == entity)
			{
				*link = entity->m_pNext;
				entity->m_pNext = nullptr;
				return;
			}
	}
	void LevelShutdownPostEntity() override { m_pClassList = nullptr; }

	T* m_pClassList = nullptr;
};

/*
 * Keeps the server's entities in a fixed array of slots and answers lookups, walks and searches
 * over them. A handle is a slot number with a serial number, and removing an entity changes the
 * slot's serial, so its old handles stop resolving. Occupied slots are linked in an active list
 * that sets the walking order; free slots above MAX_EDICTS wait in a second list.
 * CGlobalEntityList adds counts, listeners and a name index that has to follow each add, removal
 * and reordering. Deletion is deferred: AddToDeleteList queues and CleanupDeleteList releases.
 */
#include "server/entity/entitylist.h"

#include <cstring>

#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/quenlib/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitynameindex.h"
#include "server/entry/entity_debug_commands.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/physics/physics_hook.h"

CGlobalEntityList gEntList;

namespace
{
// Plain pointers, so a queued networkable must stay alive until CleanupDeleteList releases it or
// ResetDeleteList drops it.
CUtlVector<IServerNetworkable*> g_DeleteList;

// An unchecked cast: whatever is put in the list must be a CBaseEntity.
CBaseEntity* AsEntity(IHandleEntity* handleEntity) { return static_cast<CBaseEntity*>(handleEntity); }

// The largest squared distance the nearest searches accept when no radius is given.
constexpr float kNearestDefaultLimitSqr = 3.2212255e9f;
} // namespace

// --- handles ---------------------------------------------------------------------

IHandleEntity* CHandleBase::Get() const { return gEntList.LookupEntity(*this); }

CBaseEntity* EntityFromHandle(const CHandleBase& handle) { return AsEntity(gEntList.LookupEntity(handle)); }

CHandleBase HandleOfEntity(const CBaseEntity* entity) { return entity ? entity->GetRefHandle() : CHandleBase(); }

// --- slots ------------------------------------------------------------------------

CBaseEntityList::CBaseEntityList()
{
	for (int i = 0; i < NUM_ENT_ENTRIES; ++i)
	{
		m_EntPtrArray[i].m_pEntity = nullptr;
		// Starting from a random serial makes it unlikely that a handle this list did not issue
		// matches a slot.
		m_EntPtrArray[i].m_SerialNumber = RandomInt(0, SERIAL_NUM_MASK) & SERIAL_NUM_MASK;
	}
	// Slot MAX_EDICTS is never handed out.
	for (int i = MAX_EDICTS + 1; i < NUM_ENT_ENTRIES; ++i)
		Append(m_freeHead, m_freeTail, &m_EntPtrArray[i]);
}

CBaseEntityList::~CBaseEntityList()
{
	// RemoveEntity unlinks the head, which is what ends the loop. The entities are not deleted
	// here, they just lose their handles. The derived part of the object is already destroyed, so
	// its OnRemoveEntity no longer runs.
	while (m_activeHead)
	{
		EntityListSlot* info = m_activeHead;
		int slot = static_cast<int>(info - m_EntPtrArray);
		RemoveEntity(CHandleBase(slot, info->m_SerialNumber));
	}
}

// The slot must be in the list that head and tail belong to. One with null links that is not in it
// would be taken for the sole member and leave the list empty.
void CBaseEntityList::Unlink(EntityListSlot*& head, EntityListSlot*& tail, EntityListSlot* info)
{
	if (info->m_pPrev)
		info->m_pPrev->m_pNext = info->m_pNext;
	else
		head = info->m_pNext;
	if (info->m_pNext)
		info->m_pNext->m_pPrev = info->m_pPrev;
	else
		tail = info->m_pPrev;
	info->m_pPrev = info->m_pNext = nullptr;
}

// Overwrites both links, so the slot must have been unlinked from its former list first.
void CBaseEntityList::Append(EntityListSlot*& head, EntityListSlot*& tail, EntityListSlot* info)
{
	info->m_pPrev = tail;
	info->m_pNext = nullptr;
	if (tail)
		tail->m_pNext = info;
	else
		head = info;
	tail = info;
}

void CBaseEntityList::MoveToEnd(CHandleBase handle)
{
	const int slot = handle.GetEntryIndex();
	// The range is tested before the lookup indexes the array; a stale handle moves nothing.
	if (slot < 0 || slot >= NUM_ENT_ENTRIES || !LookupEntity(handle))
		return;
	EntityListSlot* info = &m_EntPtrArray[slot];
	Unlink(m_activeHead, m_activeTail, info);
	Append(m_activeHead, m_activeTail, info);
}

CHandleBase CBaseEntityList::AddEntityAtSlot(IHandleEntity* entity, int slot, int forcedSerial)
{
	EntityListSlot* info = &m_EntPtrArray[slot];
	info->m_pEntity = entity;
	// -1 keeps the serial the slot already has; another value is cut to the serial's bits.
	if (forcedSerial != -1)
		info->m_SerialNumber = forcedSerial & SERIAL_NUM_MASK;
	Append(m_activeHead, m_activeTail, info);
	CHandleBase handle(slot, info->m_SerialNumber);
	// Must come before OnAddEntity, because EntityNameChanged ignores an entity without a valid
	// handle and the name would not reach the index.
	entity->SetRefHandle(handle);
	OnAddEntity(entity, handle);
	return handle;
}

CHandleBase CBaseEntityList::AddNetworkableEntity(IHandleEntity* entity, int index, int forcedSerial)
{
	// An occupied slot or an index outside the edict range would corrupt the lists.
	if (index < 0 || index >= MAX_EDICTS || m_EntPtrArray[index].m_pEntity)
		Error("CBaseEntityList::AddNetworkableEntity: bad slot %d", index);
	// Edict slots are not in the free list, so there is nothing to unlink first.
	return AddEntityAtSlot(entity, index, forcedSerial);
}

CHandleBase CBaseEntityList::AddNonNetworkableEntity(IHandleEntity* entity)
{
	// Slots are taken from the head and given back at the tail, so a freed slot rests as long as
	// possible before its next use.
	EntityListSlot* info = m_freeHead;
	if (!info)
		Error("CBaseEntityList::AddNonNetworkableEntity: no free slots!");
	Unlink(m_freeHead, m_freeTail, info);
	return AddEntityAtSlot(entity, static_cast<int>(info - m_EntPtrArray), -1);
}

// Goes by the handle's slot and does not compare the serial, so the caller must pass the entity's
// current handle.
void CBaseEntityList::RemoveEntity(CHandleBase handle)
{
	if (!handle.IsValid())
		return;
	int slot = handle.GetEntryIndex();
	EntityListSlot* info = &m_EntPtrArray[slot];
	IHandleEntity* entity = info->m_pEntity;
	if (!entity)
		return;
	// The entity's own handle is gone before OnRemoveEntity runs, which is why the handle is
	// passed along.
	entity->SetRefHandle(CHandleBase());
	OnRemoveEntity(entity, handle);
	info->m_pEntity = nullptr;
	// Handles given out for the old entity stop matching: with serial 5 now at 6, LookupEntity
	// answers null for them. After SERIAL_NUM_MASK the serial starts again at 0.
	info->m_SerialNumber = (info->m_SerialNumber + 1) & SERIAL_NUM_MASK;
	// This clears the slot's links, so a walk has to fetch the next slot before removing the one
	// it stands on.
	Unlink(m_activeHead, m_activeTail, info);
	// Slots up to MAX_EDICTS stay out of the free list, as AddNetworkableEntity is told which slot
	// to fill.
	if (slot > MAX_EDICTS)
		Append(m_freeHead, m_freeTail, info);
}

IHandleEntity* CBaseEntityList::LookupEntity(const CHandleBase& handle) const
{
	if (!handle.IsValid())
		return nullptr;
	const EntityListSlot& info = m_EntPtrArray[handle.GetEntryIndex()];
	// A handle with the current serial of an empty slot also gives null, the slot's own pointer.
	return info.m_SerialNumber == handle.GetSerialNumber() ? info.m_pEntity : nullptr;
}

CHandleBase CBaseEntityList::FirstHandle() const
{
	if (!m_activeHead)
		return CHandleBase();
	int slot = static_cast<int>(m_activeHead - m_EntPtrArray);
	return CHandleBase(slot, m_activeHead->m_SerialNumber);
}

// Goes by the slot alone, so the handle should name an entity that is still listed.
CHandleBase CBaseEntityList::NextHandle(CHandleBase handle) const
{
	if (!handle.IsValid())
		return CHandleBase();
	const EntityListSlot* next = m_EntPtrArray[handle.GetEntryIndex()].m_pNext;
	if (!next)
		return CHandleBase();
	return CHandleBase(static_cast<int>(next - m_EntPtrArray), next->m_SerialNumber);
}

// --- counting and listeners --------------------------------------------------------

CGlobalEntityList::CGlobalEntityList() : m_names(new CEntityNameIndex) {}

void CGlobalEntityList::MoveToEnd(CHandleBase handle)
{
	// Checked here too, since the base version ignores a stale handle silently and the index would
	// then move a slot that the active list did not. Both must keep the same order, or searches by
	// exact name and by pattern would answer in different orders.
	if (!LookupEntity(handle))
		return;
	CBaseEntityList::MoveToEnd(handle);
	m_names->MoveToEnd(handle.GetEntryIndex());
}

CGlobalEntityList::~CGlobalEntityList() = default;

void CGlobalEntityList::OnAddEntity(IHandleEntity* handleEntity, CHandleBase handle)
{
	CBaseEntity* entity = AsEntity(handleEntity);
	// The slot enters the index before its name is set.
	m_names->OnAdd(handle.GetEntryIndex());
	EntityNameChanged(entity);
	++m_iNumEnts;
	if (entity->edict())
		++m_iNumEdicts;
	// Runs from the last listener to the first, so one that removes itself in the callback shifts
	// no listener still to be called.
	for (int i = m_entityListeners.Count() - 1; i >= 0; --i)
		m_entityListeners[i]->OnEntityCreated(entity);
}

void CGlobalEntityList::OnRemoveEntity(IHandleEntity* handleEntity, CHandleBase handle)
{
	m_names->OnRemove(handle.GetEntryIndex());
	// The entity must still be able to answer edict(), and as it did in OnAddEntity, or the edict
	// count drifts.
	if (AsEntity(handleEntity)->edict())
		--m_iNumEdicts;
	--m_iNumEnts;
}

void CGlobalEntityList::AddListenerEntity(IEntityListener* listener)
{
	// A listener added twice is kept once and so hears each event once.
	if (listener && m_entityListeners.Find(listener) < 0)
		m_entityListeners.AddToTail(listener);
}

void CGlobalEntityList::RemoveListenerEntity(IEntityListener* listener) { m_entityListeners.FindAndRemove(listener); }

void CGlobalEntityList::NotifyRemoveEntity(CHandleBase handle)
{
	CBaseEntity* entity = AsEntity(LookupEntity(handle));
	if (!entity)
		return;
	for (int i = m_entityListeners.Count() - 1; i >= 0; --i)
	{
		// A callback may remove several listeners. If the last of three removes itself and the
		// second, one is left, index 1 is skipped and index 0 is still called.
		if (i < m_entityListeners.Count())
			m_entityListeners[i]->OnEntityDeleted(entity);
	}
}

void CGlobalEntityList::NotifySpawn(CBaseEntity* entity)
{
	if (!entity)
		return;
	for (int i = m_entityListeners.Count() - 1; i >= 0; --i)
	{
		if (i < m_entityListeners.Count())
			m_entityListeners[i]->OnEntitySpawned(entity);
	}
}

// --- iteration and searches -----------------------------------------------------------

void CGlobalEntityList::EntityNameChanged(CBaseEntity* entity)
{
	if (!entity || !entity->GetRefHandle().IsValid())
		return;
	string_t name = entity->GetEntityName();
	m_names->SetName(entity->GetRefHandle().GetEntryIndex(), name ? STRING(name) : nullptr);
}

CBaseEntity* CGlobalEntityList::NextEnt(CBaseEntity* current) const
{
	// A start entity that is no longer listed ends the walk rather than restarting it.
	if (current && !current->GetRefHandle().IsValid())
		return nullptr;
	// A null current starts at the head. The position is looked up again from the entity's slot on
	// each call, so other entities may come and go between calls.
	const EntityListSlot* info =
		current ? GetEntInfoPtrByIndex(current->GetRefHandle().GetEntryIndex())->m_pNext : FirstEntInfo();
	for (; info; info = info->m_pNext)
	{
		if (info->m_pEntity)
			return AsEntity(info->m_pEntity);
		DevWarning("NULL entity in global entity list!\n");
	}
	return nullptr;
}

// Compares addresses and never reads through the pointer, so it may be one to an entity already
// deleted. The cast comes first so that the address compared is that of the CBaseEntity.
bool CGlobalEntityList::IsEntityPtr(const void* pointer) const
{
	for (const EntityListSlot* info = FirstEntInfo(); info; info = info->m_pNext)
	{
		if (info->m_pEntity && static_cast<const void*>(AsEntity(info->m_pEntity)) == pointer)
			return true;
	}
	return false;
}

CBaseEntity* CGlobalEntityList::FindEntityByClassname(CBaseEntity* start, const char* className) const
{
	for (CBaseEntity* entity = NextEnt(start); entity; entity = NextEnt(entity))
	{
		if (entity->ClassMatches(className))
			return entity;
	}
	return nullptr;
}

// Three ways to search: names starting with "!" follow fixed rules, names without "*" go through
// the name index, and patterns walk the active list. A null or empty name finds nothing.
CBaseEntity* CGlobalEntityList::FindEntityByName(CBaseEntity* start, const char* name, CBaseEntity* activator,
												 CBaseEntity* searchingEntity) const
{
	if (!name || !name[0])
		return nullptr;
	if (name[0] == '!')
	{
		// A special name names at most one entity.
		if (start)
			return nullptr;
		const char* special = name + 1;
		if (Q_strcasecmp(special, "player") == 0)
			return UTIL_PlayerByIndex(1);
		if (Q_strcasecmp(special, "pvsplayer") == 0)
		{
			// The searching entity goes before the activator. With neither, player 1 is the
			// answer; a seeker without an edict finds no one.
			CBaseEntity* seeker = searchingEntity ? searchingEntity : activator;
			if (!seeker)
				return UTIL_PlayerByIndex(1);
			EdictSlot* client = seeker->edict() ? UTIL_FindClientInPVS(seeker->edict()) : nullptr;
			return client ? CBaseEntity::FromEdict(client) : nullptr;
		}
		if (Q_strcasecmp(special, "activator") == 0)
			return activator;
		if (Q_strcasecmp(special, "picker") == 0)
			return FindEntityPlayerLooksAt(ToBasePlayer(UTIL_PlayerByIndex(1)));
		if (Q_strcasecmp(special, "self") == 0)
			return searchingEntity;
		Warning("Invalid entity search name %s\n", name);
		return nullptr;
	}
	if (!strchr(name, '*'))
	{
		// A start entity that is no longer listed ends the search, as it ends the walk.
		if (start && !start->GetRefHandle().IsValid())
			return nullptr;
		// -1 starts from the front; a negative answer means no further entity has the name.
		int slot = m_names->FindNext(name, start ? start->GetRefHandle().GetEntryIndex() : -1);
		return slot >= 0 ? AsEntity(GetEntInfoPtrByIndex(slot)->m_pEntity) : nullptr;
	}
	for (CBaseEntity* entity = NextEnt(start); entity; entity = NextEnt(entity))
	{
		// Unnamed entities are passed over before the pattern is tried.
		if (entity->GetEntityName() && entity->NameMatches(name))
			return entity;
	}
	return nullptr;
}

CBaseEntity* CGlobalEntityList::FindEntityByName(CBaseEntity* start, string_t name, CBaseEntity* activator,
												 CBaseEntity* searchingEntity) const
{
	return FindEntityByName(start, STRING(name), activator, searchingEntity);
}

CBaseEntity* CGlobalEntityList::FindEntityByModel(CBaseEntity* start, const char* modelName) const
{
	for (CBaseEntity* entity = NextEnt(start); entity; entity = NextEnt(entity))
	{
		if (!entity->GetModelName())
			continue;
		// A null model name is compared as an empty one.
		if (Q_strcasecmp(STRING(entity->GetModelName()), modelName ? modelName : "") == 0)
			return entity;
	}
	return nullptr;
}

CBaseEntity* CGlobalEntityList::FindEntityByTarget(CBaseEntity* start, const char* name) const
{
	for (CBaseEntity* entity = NextEnt(start); entity; entity = NextEnt(entity))
	{
		if (entity->m_target && Q_strcasecmp(STRING(entity->m_target), name ? name : "") == 0)
			return entity;
	}
	return nullptr;
}

CBaseEntity* CGlobalEntityList::FindEntityInSphere(CBaseEntity* start, const Vector& centre, float radius) const
{
	for (CBaseEntity* entity = NextEnt(start); entity; entity = NextEnt(entity))
	{
		// Entities without an edict are not found by this search.
		if (!entity->edict())
			continue;
		Vector local;
		// The centre is moved into the entity's own collision space, where its box can be tested
		// without regard to rotation.
		entity->CollisionProp()->WorldToCollisionSpace(centre, &local);
		if (IsBoxTouchingSphere(entity->CollisionProp()->OBBMins(), entity->CollisionProp()->OBBMaxs(), local, radius))
			return entity;
	}
	return nullptr;
}

namespace
{
typedef CBaseEntity* (*MatchFn)(const CGlobalEntityList& list, CBaseEntity* start, const char* pattern,
								CBaseEntity* activator);

CBaseEntity* NameMatch(const CGlobalEntityList& list, CBaseEntity* start, const char* pattern, CBaseEntity* activator)
{
	return list.FindEntityByName(start, pattern, activator);
}

CBaseEntity* ClassMatch(const CGlobalEntityList& list, CBaseEntity* start, const char* pattern, CBaseEntity*)
{
	return list.FindEntityByClassname(start, pattern);
}

CBaseEntity* Nearest(const CGlobalEntityList& list, MatchFn match, const char* pattern, const Vector& origin,
					 float radius, CBaseEntity* activator)
{
	// Radius 0 means the default limit, about 56756 units, and not an empty search.
	float bestSqr = radius != 0.0f ? radius * radius : kNearestDefaultLimitSqr;
	CBaseEntity* best = nullptr;
	// A "!" name answers null once start is set, so the loop sees its entity once and ends.
	for (CBaseEntity* entity = match(list, nullptr, pattern, activator); entity;
		 entity = match(list, entity, pattern, activator))
	{
		if (!entity->edict())
			continue;
		float distSqr = (entity->GetAbsOrigin() - origin).LengthSqr();
		// The limit shrinks with each find. With radius 100 it starts at 10000; an entity 60 away
		// lowers it to 3600, and one 80 away, at 6400, then loses. An entity exactly at the radius
		// is not taken, and of two equally near the first listed stays.
		if (distSqr < bestSqr)
		{
			bestSqr = distSqr;
			best = entity;
		}
	}
	return best;
}

// Gives one match per call; the caller passes the last one back as start to get the next. Radius 0
// sets no limit, not even the default one of Nearest.
CBaseEntity* Within(const CGlobalEntityList& list, MatchFn match, CBaseEntity* start, const char* pattern,
					const Vector& origin, float radius, CBaseEntity* activator)
{
	for (CBaseEntity* entity = match(list, start, pattern, activator); entity;
		 entity = match(list, entity, pattern, activator))
	{
		if (!entity->edict())
			continue;
		if (radius == 0.0f)
			return entity;
		if ((entity->GetAbsOrigin() - origin).LengthSqr() < radius * radius)
			return entity;
	}
	return nullptr;
}

bool IsWorldOrSoundEnt(const char* className)
{
	return Q_strcasecmp(className, "worldspawn") == 0 || Q_strcasecmp(className, "soundent") == 0;
}
} // namespace

CBaseEntity* CGlobalEntityList::FindEntityByNameNearest(const char* name, const Vector& origin, float radius,
														CBaseEntity* activator) const
{
	return Nearest(*this, NameMatch, name, origin, radius, activator);
}

CBaseEntity* CGlobalEntityList::FindEntityByNameWithin(CBaseEntity* start, const char* name, const Vector& origin,
													   float radius, CBaseEntity* activator) const
{
	return Within(*this, NameMatch, start, name, origin, radius, activator);
}

CBaseEntity* CGlobalEntityList::FindEntityByClassnameNearest(const char* className, const Vector& origin,
															 float radius) const
{
	return Nearest(*this, ClassMatch, className, origin, radius, nullptr);
}

CBaseEntity* CGlobalEntityList::FindEntityByClassnameWithin(CBaseEntity* start, const char* className,
															const Vector& origin, float radius) const
{
	return Within(*this, ClassMatch, start, className, origin, radius, nullptr);
}

// The class search starts from the same entity as the name search. A caller that loops gets the
// name matches first and, once they run out, the class matches listed after the last of them.
CBaseEntity* CGlobalEntityList::FindEntityGeneric(CBaseEntity* start, const char* name, CBaseEntity* activator,
												  CBaseEntity* searchingEntity) const
{
	CBaseEntity* entity = FindEntityByName(start, name, activator, searchingEntity);
	return entity ? entity : FindEntityByClassname(start, name);
}

CBaseEntity* CGlobalEntityList::FindEntityGenericWithin(CBaseEntity* start, const char* name, const Vector& origin,
														float radius, CBaseEntity* activator) const
{
	CBaseEntity* entity = FindEntityByNameWithin(start, name, origin, radius, activator);
	return entity ? entity : FindEntityByClassnameWithin(start, name, origin, radius);
}

// A name match in range wins even when an entity of that class is nearer.
CBaseEntity* CGlobalEntityList::FindEntityGenericNearest(const char* name, const Vector& origin, float radius,
														 CBaseEntity* activator) const
{
	CBaseEntity* entity = FindEntityByNameNearest(name, origin, radius, activator);
	return entity ? entity : FindEntityByClassnameNearest(name, origin, radius);
}

CBaseEntity* CGlobalEntityList::FindEntityClassNearestFacing(const Vector& origin, const Vector& facing,
															 float threshold, const char* className) const
{
	// The threshold is the cosine of the widest angle allowed, given a facing of unit length: 0.5
	// takes entities less than 60 degrees off. The smallest angle wins, whatever the distance.
	float best = threshold;
	CBaseEntity* bestEntity = nullptr;
	for (CBaseEntity* entity = FirstEnt(); entity; entity = NextEnt(entity))
	{
		if (entity->CollisionProp()->BoundingRadius() == 0.0f)
			continue;
		Vector toEntity = entity->GetAbsOrigin() - origin;
		float length = toEntity.Length();
		// An entity exactly at the origin keeps a zero vector and scores 0, which avoids a
		// division by zero.
		if (length > 0.0f)
			toEntity = toEntity * (1.0f / length);
		float dot = DotProduct(facing, toEntity);
		if (dot <= best)
			continue;
		if (!entity->ClassMatches(className) || IsWorldOrSoundEnt(entity->GetClassname()))
			continue;
		best = dot;
		bestEntity = entity;
	}
	return bestEntity;
}

CBaseEntity* CGlobalEntityList::FindEntityNearestFacing(const Vector& origin, const Vector& facing,
														float threshold) const
{
	float best = threshold;
	CBaseEntity* bestEntity = nullptr;
	for (CBaseEntity* entity = FirstEnt(); entity; entity = NextEnt(entity))
	{
		if (!entity->edict())
			continue;
		// Aims at the middle of the entity, where FindEntityClassNearestFacing aims at its origin.
		Vector toEntity = entity->WorldSpaceCenter() - origin;
		float length = toEntity.Length();
		if (length > 0.0f)
			toEntity = toEntity * (1.0f / length);
		float dot = DotProduct(facing, toEntity);
		if (dot <= best || IsWorldOrSoundEnt(entity->GetClassname()))
			continue;
		best = dot;
		bestEntity = entity;
	}
	return bestEntity;
}

// --- deferred deletion ---------------------------------------------------------------

void CGlobalEntityList::AddToDeleteList(IServerNetworkable* networkable)
{
	if (!networkable)
		return;
	CBaseEntity* entity = networkable->GetBaseEntity();
	// An invalid handle means the entity is not listed, and it is not queued. Duplicates are not
	// looked for, so the caller must queue an entity once.
	if (entity && entity->GetRefHandle().IsValid())
		g_DeleteList.AddToTail(networkable);
}

void CGlobalEntityList::CleanupDeleteList()
{
	QV_PROFILE_BUDGET("CGlobalEntityList::CleanupDeleteList", QV_BUDGET_OTHER);
	// Runs while the queued entities still exist.
	PhysOnCleanupDeleteList();
	// A destructor may queue more entities; the count is read again each step.
	for (int i = 0; i < g_DeleteList.Count(); ++i)
		g_DeleteList[i]->Release();
	g_DeleteList.RemoveAll();
}

// Drops the queue without releasing anything. The entities stay alive and marked, and Clear queues
// them again.
int CGlobalEntityList::ResetDeleteList()
{
	int count = g_DeleteList.Count();
	g_DeleteList.RemoveAll();
	return count;
}

int CGlobalEntityList::DeleteListCount() const { return g_DeleteList.Count(); }

void CGlobalEntityList::Clear()
{
	// The next slot is read after the entity has been handled, so this loop relies on removal
	// leaving the slot linked until CleanupDeleteList runs below.
	for (const EntityListSlot* info = FirstEntInfo(); info; info = info->m_pNext)
	{
		if (!info->m_pEntity)
			continue;
		CBaseEntity* entity = AsEntity(info->m_pEntity);
		// A marked entity whose queue entry was dropped would otherwise outlive the level.
		if (entity->IsMarkedForDeletion() && g_DeleteList.Find(entity->NetworkProp()) < 0)
			g_DeleteList.AddToTail(entity->NetworkProp());
		else
			UTIL_Remove(entity->NetworkProp());
	}
	CleanupDeleteList();
	g_DeleteList.Purge();
	ResetPickerState();
	m_players.Purge();
	// Zeroed after the cleanup, because a removal during it still lowers the counts and would take
	// them below zero.
	m_iNumEnts = 0;
	m_iNumEdicts = 0;
}

void CGlobalEntityList::RebuildPlayerList()
{
	m_players.RemoveAll();
	for (CBaseEntity* entity = FirstEnt(); entity; entity = NextEnt(entity))
	{
		// Handles are stored, so a player deleted after the rebuild reads as null instead of a
		// dangling pointer. Players who join later are missing until the next rebuild.
		if (entity->GetFlags() & FL_CLIENT)
			m_players.AddToTail(entity->GetRefHandle());
	}
}

// The index is a position in the list of the last rebuild, not a player's slot. Null means out of
// range or a player who is gone.
CBaseEntity* CGlobalEntityList::PlayerList_Get(int index) const
{
	if (!m_players.IsValidIndex(index))
		return nullptr;
	return AsEntity(LookupEntity(m_players[index]));
}

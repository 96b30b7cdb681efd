// The side lists kept beside the entity list: entities that simulate or think,
// pending untouch checks, aim targets, no-interpolation clears, watcher pairs,
// the game system that connects them to each level, and the class reports.
#include <algorithm>
#include <cstdint>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "shared/physics/entity_links.h"
#include "shared/entry/gamesystem.h"

namespace
{
// Returns null for an empty slot. The slot number carries no serial, so the answer is whatever
// entity occupies the slot now. The cast relies on gEntList holding nothing but CBaseEntity
// objects.
CBaseEntity* EntityInSlot(int slot)
{
	return static_cast<CBaseEntity*>(gEntList.GetEntInfoPtrByIndex(slot)->m_pEntity);
}

// Removes element i by moving the last one into its place.
template <class T> void FastRemove(CUtlVector<T>& list, int i)
{
	// The order of the list is not kept: removing element 1 of {a, b, c, d} leaves {a, d, c}. A
	// loop that removes as it goes must therefore run from the end down, so that the element moved
	// into place i has been visited already.
	int last = list.Count() - 1;
	if (i != last)
		list[i] = list[last];
	list.Remove(last);
}

// --- simulation/think list ------------------------------------------------------------

class CSimThinkManager final : public IEntityListener
{
public:
	// The position table has to be filled before first use, because 0 is a real position and
	// cannot mean "not listed".
	CSimThinkManager() { ClearList(); }

	void ClearList()
	{
		m_simThinkList.Purge();
		for (uint16_t& position : m_entinfoIndex)
			position = kAbsent;
	}

	// Brings the entity's membership in line with its two flags. It leaves only when both are set,
	// since either thinking or simulating is reason enough to stay. Calling it again without a
	// flag change does nothing.
	void EntityChanged(CBaseEntity* entity)
	{
		// A marked entity is ignored, because adding it after its OnEntityDeleted has run would
		// leave it listed with nothing to take it off.
		if (!entity || entity->IsMarkedForDeletion() || !entity->GetRefHandle().IsValid())
			return;
		int slot = entity->GetRefHandle().GetEntryIndex();
		if (entity->IsEFlagSet(EFLAG_NO_THINK_FUNCTION) && entity->IsEFlagSet(EFLAG_NO_GAME_PHYSICS_SIMULATION))
			RemoveSlot(slot);
		else if (m_entinfoIndex[slot] == kAbsent)
		{
			// AddToTail returns the new element's index, which is stored so that RemoveSlot needs
			// no search.
			m_entinfoIndex[slot] = static_cast<uint16_t>(m_simThinkList.AddToTail(static_cast<uint16_t>(slot)));
		}
	}

	// The slot is read from the entity's own handle, so this must run while that handle is still
	// valid.
	void OnEntityDeleted(CBaseEntity* entity) override
	{
		if (entity->GetRefHandle().IsValid())
			RemoveSlot(entity->GetRefHandle().GetEntryIndex());
	}

	int Count() const { return m_simThinkList.Count(); }

	int Copy(CBaseEntity** list, int max) const
	{
		int out = 0;
		for (int i = 0; i < m_simThinkList.Count() && out < max; ++i)
			list[out++] = EntityInSlot(m_simThinkList[i]);
		return out;
	}

	// Puts the earliest next think first. Entities with equal times may end up in any order, as
	// std::sort is not stable.
	void Sort()
	{
		auto nextThink = [](uint16_t slot)
		{
			// A slot without an edict is looked up as the world.
			CBaseEntity* entity = slot < MAX_EDICTS ? EntityInSlot(slot) : CBaseEntity::FromEdictIndex(0);
			// An empty slot counts as -1 and so sorts ahead of every time from 0 up.
			return entity ? entity->GetNextThink() : -1.0f;
		};
		std::sort(m_simThinkList.Base(), m_simThinkList.Base() + m_simThinkList.Count(),
				  [&](uint16_t a, uint16_t b) { return nextThink(a) < nextThink(b); });
		// The sort moved the slots without touching the position table. Until it is rewritten
		// here, RemoveSlot would take out the wrong elements.
		for (int i = 0; i < m_simThinkList.Count(); ++i)
			m_entinfoIndex[m_simThinkList[i]] = static_cast<uint16_t>(i);
	}

private:
	// Cannot clash with a real position: a slot is listed at most once, so positions stay below
	// the 4096 slots.
	static constexpr uint16_t kAbsent = 0xFFFF;

	// Removes in constant time through the position table. With the list {7, 9, 12}, removing slot
	// 7 finds position 0, moves 12 there, records position 0 for 12, shortens the list to {12, 9}
	// and marks 7 absent. A slot that is not listed is ignored.
	void RemoveSlot(int slot)
	{
		int position = m_entinfoIndex[slot];
		if (position == kAbsent)
			return;
		int last = m_simThinkList.Count() - 1;
		if (position != last)
		{
			m_simThinkList[position] = m_simThinkList[last];
			m_entinfoIndex[m_simThinkList[position]] = static_cast<uint16_t>(position);
		}
		m_simThinkList.Remove(last);
		m_entinfoIndex[slot] = kAbsent;
	}

	// Position in m_simThinkList by entity slot, or kAbsent. For each listed position i,
	// m_entinfoIndex[m_simThinkList[i]] is i; whatever moves an element must update both.
	uint16_t m_entinfoIndex[NUM_ENT_ENTRIES];
	CUtlVector<uint16_t> m_simThinkList;
};
CSimThinkManager g_SimThinkManager;

// --- pending untouch checks -------------------------------------------------------------

class CEntityTouchManager final : public IEntityListener
{
public:
	void Add(CBaseEntity* entity)
	{
		if (entity && !entity->IsMarkedForDeletion())
			m_updateList.AddToTail(entity);
	}
	void Clear() { m_updateList.Purge(); }

	void OnEntityDeleted(CBaseEntity* entity) override
	{
		// The flag stands for a pending check, so entities without it skip the linear search.
		if (!entity->IsEFlagSet(EFLAG_CHECK_UNTOUCH))
			return;
		int i = m_updateList.Find(entity);
		if (i >= 0)
			FastRemove(m_updateList, i);
	}

	void FrameUpdatePostEntityThink()
	{
		QV_PROFILE_BUDGET("CEntityTouchManager::FrameUpdatePostEntityThink", QV_BUDGET_OTHER);
		// Works on a copy and empties the member first, so an entity queued while the checks run
		// is kept for the next call instead of being wiped with this batch.
		CUtlVector<CBaseEntity*> list(m_updateList);
		m_updateList.RemoveAll();
		for (int i = 0; i < list.Count(); ++i)
		{
			// The flag is read again here because it may have been cleared since the entity was
			// queued.
			if (list[i]->IsEFlagSet(EFLAG_CHECK_UNTOUCH))
				list[i]->PhysicsCheckUntouch();
		}
	}

private:
	CUtlVector<CBaseEntity*> m_updateList;
};
CEntityTouchManager g_TouchManager;

// --- aim targets ----------------------------------------------------------------------

class CAimTargetManager final : public IEntityListener
{
public:
	void Clear() { m_targetList.Purge(); }

	// Acts only when FL_AIMTARGET differs between the two values. A change of other flags leaves
	// the list alone, which keeps a target from being added twice.
	void FlagsChanged(CBaseEntity* entity, int oldFlags, int newFlags)
	{
		if (!entity || entity->IsMarkedForDeletion())
			return;
		bool was = (oldFlags & FL_AIMTARGET) != 0;
		bool is = (newFlags & FL_AIMTARGET) != 0;
		if (!was && is)
			m_targetList.AddToTail(entity);
		else if (was && !is)
			Remove(entity);
	}

	void OnEntityDeleted(CBaseEntity* entity) override
	{
		if (entity->GetFlags() & FL_AIMTARGET)
			Remove(entity);
	}

	// Collects the list afresh from the flags, in the order of the entity list. Later removals
	// disturb that order, because they move the last element.
	void Rebuild()
	{
		m_targetList.RemoveAll();
		for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		{
			if ((entity->GetFlags() & FL_AIMTARGET) && !entity->IsMarkedForDeletion())
				m_targetList.AddToTail(entity);
		}
	}

	int Count() const { return m_targetList.Count(); }
	int Copy(CBaseEntity** list, int max) const
	{
		int count = std::min(max, m_targetList.Count());
		for (int i = 0; i < count; ++i)
			list[i] = m_targetList[i];
		return count;
	}

private:
	void Remove(CBaseEntity* entity)
	{
		int i = m_targetList.Find(entity);
		if (i >= 0)
			FastRemove(m_targetList, i);
	}

	CUtlVector<CBaseEntity*> m_targetList;
};
CAimTargetManager g_AimManager;

// Slots of entities whose EFFECTF_NOINTERP is cleared once the client messages are out. A slot
// queued twice does no harm, as the second clearing changes nothing.
CUtlVector<uint16_t> g_PostClientMessageSlots;

// --- watcher pairs ----------------------------------------------------------------------

class CNotifyList final : public INotify, public IEntityListener
{
public:
	void AddEntity(CBaseEntity* notify, CBaseEntity* watched) override
	{
		if (!notify || !watched)
			return;
		// The flag lets the report methods turn away unwatched entities without scanning the
		// pairs. RemoveEntity leaves it set, which costs later reports a scan but no wrong
		// delivery.
		watched->AddEFlags(EFLAG_NOTIFY);
		// Pairs are not checked for duplicates: a watcher added twice hears each event twice, and
		// RemoveEntity drops both copies.
		m_notifyList.AddToTail(Pair{notify, watched});
	}

	void RemoveEntity(CBaseEntity* notify, CBaseEntity* watched) override
	{
		for (int i = m_notifyList.Count() - 1; i >= 0; --i)
		{
			if (m_notifyList[i].notify == notify && m_notifyList[i].watched == watched)
				FastRemove(m_notifyList, i);
		}
	}

	void ReportNamedEvent(CBaseEntity* entity, const char* eventName) override
	{
		if (!entity || !entity->IsEFlagSet(EFLAG_NOTIFY))
			return;
		for (int i = 0; i < m_notifyList.Count(); ++i)
		{
			if (m_notifyList[i].watched == entity)
				NotifyDeliverNamedEvent(m_notifyList[i].notify, entity, eventName);
		}
	}

	void ReportSystemEvent(CBaseEntity* entity, int eventType, const void* params) override
	{
		if (!entity || !entity->IsEFlagSet(EFLAG_NOTIFY))
			return;
		for (int i = 0; i < m_notifyList.Count(); ++i)
		{
			if (m_notifyList[i].watched == entity)
				m_notifyList[i].notify->NotifySystemEvent(entity, eventType, params);
		}
	}

	// Drops the pairs in which the entity plays either part, so that no pair keeps a pointer to it
	// after it is gone.
	void ClearEntity(CBaseEntity* entity) override
	{
		for (int i = m_notifyList.Count() - 1; i >= 0; --i)
		{
			if (m_notifyList[i].notify == entity || m_notifyList[i].watched == entity)
				FastRemove(m_notifyList, i);
		}
	}

	void OnEntityDeleted(CBaseEntity* entity) override
	{
		// The report must come before the clearing, since it finds the watchers through the very
		// pairs that ClearEntity drops.
		ReportSystemEvent(entity, 1, entity);
		ClearEntity(entity);
	}

	void Clear() { m_notifyList.Purge(); }

private:
	struct Pair
	{
		CBaseEntity* notify;
		CBaseEntity* watched;
	};
	CUtlVector<Pair> m_notifyList;
};
CNotifyList g_NotifyList;

// Head of the chain of class lists. It is constant-initialized, so it is null before any
// constructor runs, and lists that are globals in other sources can link themselves in whatever
// the order of initialization.
CBaseEntityClassList* g_pClassLists = nullptr;

class CEntityListSystem final : public CAutoGameSystem
{
public:
	void LevelInitPreEntity() override
	{
		gEntList.AddListenerEntity(&g_NotifyList);
		gEntList.AddListenerEntity(&g_TouchManager);
		g_TouchManager.Clear();
		gEntList.AddListenerEntity(&g_AimManager);
		g_AimManager.Clear();
		gEntList.AddListenerEntity(&g_SimThinkManager);
	}

	// The watcher pairs go before the entities do, so the deletions of a level's end are not
	// reported to watchers that are being torn down as well.
	void LevelShutdownPreEntity() override
	{
		gEntList.RemoveListenerEntity(&g_NotifyList);
		g_NotifyList.Clear();
	}

	// These managers stay registered while the entities are deleted, so that their lists drop each
	// one in turn. Whatever is left is cleared here.
	void LevelShutdownPostEntity() override
	{
		gEntList.RemoveListenerEntity(&g_TouchManager);
		g_TouchManager.Clear();
		gEntList.RemoveListenerEntity(&g_AimManager);
		g_AimManager.Clear();
		g_PostClientMessageSlots.Purge();
		gEntList.RemoveListenerEntity(&g_SimThinkManager);
		g_SimThinkManager.ClearList();
		for (CBaseEntityClassList* list = g_pClassLists; list; list = list->m_pNextClassList)
			list->LevelShutdownPostEntity();
	}

	void FrameUpdatePostEntityThink() override { g_TouchManager.FrameUpdatePostEntityThink(); }
};
CEntityListSystem g_EntityListSystem;

// --- class reports -------------------------------------------------------------------------

class CClassReport
{
public:
	// Keeps the entries sorted by class, ignoring letter case, so that Print can count each class
	// as one run. A null entity is entered under an empty name and counted as empty.
	void Add(CBaseEntity* entity)
	{
		Entry entry{entity, entity ? entity->GetClassname() : ""};
		if (!entity)
			++m_empty;
		else if (entity->edict())
			++m_edicts;
		Entry* end = m_entries.Base() + m_entries.Count();
		// The upper bound places a new entry behind its equals, so a class is printed in the
		// spelling that arrived first.
		Entry* at =
			std::upper_bound(m_entries.Base(), end, entry,
							 [](const Entry& a, const Entry& b) { return Q_strcasecmp(a.className, b.className) < 0; });
		m_entries.InsertBefore(static_cast<int>(at - m_entries.Base()), entry);
	}

	// Walks the runs of equal names. For zz_a, zz_b, ZZ_B the first run is 0 to 1 and prints "zz_a
	// (1)", the second is 1 to 3 and prints "zz_b (2)". An empty report prints nothing, not even
	// the total.
	void Print() const
	{
		int count = m_entries.Count();
		for (int start = 0; start < count;)
		{
			int end = start + 1;
			while (end < count && Q_strcasecmp(m_entries[end].className, m_entries[start].className) == 0)
				++end;
			bool lastRun = end == count;
			if (!lastRun || m_entries[start].className[0])
				Msg("Class: %s (%d)\n", m_entries[start].className, end - start);
			start = end;
		}
		if (count)
			Msg("Total %d entities (%d empty, %d edicts)\n", count, m_empty, m_edicts);
	}

private:
	struct Entry
	{
		CBaseEntity* entity;
		// Only the pointer is kept, so the name must stay alive until Print.
		const char* className;
	};
	CUtlVector<Entry> m_entries;
	int m_empty = 0;
	int m_edicts = 0;
};

void ReportEntities()
{
	CClassReport report;
	for (const EntityListSlot* info = gEntList.FirstEntInfo(); info; info = gEntList.NextEntInfo(info))
		report.Add(static_cast<CBaseEntity*>(info->m_pEntity));
	report.Print();
}

// Counts links, not entities: an entity handed to the callback several times is entered as often.
// The report travels through the context pointer because the callback captures nothing.
void ReportTouchLinks()
{
	CClassReport report;
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		PhysicsForEachTouchLink(
			entity, [](CBaseEntity* linked, void* context) { static_cast<CClassReport*>(context)->Add(linked); },
			&report);
	report.Print();
}

void ReportSimThinkList()
{
	// Large enough for every case, as the think list holds a slot at most once.
	CBaseEntity* list[NUM_ENT_ENTRIES];
	int count = gEntList.SimThink_ListCopy(list, NUM_ENT_ENTRIES);
	CClassReport report;
	for (int i = 0; i < count; ++i)
		report.Add(list[i]);
	report.Print();
}

ConCommand report_entities("report_entities", ReportEntities, "Lists all entities");
ConCommand report_touchlinks("report_touchlinks", ReportTouchLinks, "Lists all touchlinks");
ConCommand report_simthinklist("report_simthinklist", ReportSimThinkList, "Lists all simulating/thinking entities");
} // namespace

INotify* g_pNotify = &g_NotifyList;

CBaseEntityClassList::CBaseEntityClassList()
{
	m_pNextClassList = g_pClassLists;
	g_pClassLists = this;
}

// Walks the links rather than the lists, so the head needs no special case. A list that is not in
// the chain changes nothing.
CBaseEntityClassList::~CBaseEntityClassList()
{
	for (CBaseEntityClassList** link = &g_pClassLists; *link; link = &(*link)->m_pNextClassList)
	{
		if (*link == this)
		{
			*link = m_pNextClassList;
			break;
		}
	}
}

// Must be called after either of the two no-think and no-simulation flags changes, because the
// manager looks at them only then.
void CGlobalEntityList::SimThink_EntityChanged(CBaseEntity* entity) { g_SimThinkManager.EntityChanged(entity); }
int CGlobalEntityList::SimThink_ListCount() const { return g_SimThinkManager.Count(); }
int CGlobalEntityList::SimThink_ListCopy(CBaseEntity** list, int max) const
{
	return g_SimThinkManager.Copy(list, max);
}
void CGlobalEntityList::SimThink_ListSort() { g_SimThinkManager.Sort(); }
void CGlobalEntityList::EntityTouch_Add(CBaseEntity* entity) { g_TouchManager.Add(entity); }

void CGlobalEntityList::AimTarget_FlagsChanged(CBaseEntity* entity, int oldFlags, int newFlags)
{
	g_AimManager.FlagsChanged(entity, oldFlags, newFlags);
}
int CGlobalEntityList::AimTarget_ListCount() const { return g_AimManager.Count(); }
int CGlobalEntityList::AimTarget_ListCopy(CBaseEntity** list, int max) const { return g_AimManager.Copy(list, max); }
void CGlobalEntityList::AimTarget_Rebuild() { g_AimManager.Rebuild(); }

void CGlobalEntityList::AddPostClientMessageEntity(CBaseEntity* entity)
{
	if (entity && entity->GetRefHandle().IsValid())
		g_PostClientMessageSlots.AddToTail(static_cast<uint16_t>(entity->GetRefHandle().GetEntryIndex()));
}

void CGlobalEntityList::PostClientMessagesSent()
{
	for (int i = g_PostClientMessageSlots.Count() - 1; i >= 0; --i)
	{
		CBaseEntity* entity = EntityInSlot(g_PostClientMessageSlots[i]);
		if (entity)
			entity->RemoveEffects(EFFECTF_NOINTERP);
	}
	// Emptied after each sending, so the effect is cleared once per request.
	g_PostClientMessageSlots.RemoveAll();
}

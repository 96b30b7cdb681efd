#pragma once
// Client-side think functions. Each scheduled object has one entry with its
// next think time; once a frame every due entry runs, a move parent before its
// children, and changes made while the pass runs apply after it.
#include "brodel1/containers/utllinkedlist.h"
#include "brodel1/containers/utlvector.h"
#include "platform/engine/handle_base.h"
#include "shared/entry/gamesystem.h"

typedef unsigned short ClientThinkRef;
constexpr ClientThinkRef INVALID_THINK_HANDLE = 0xFFFF;
// Thinks every frame.
constexpr float CLIENT_THINK_ALWAYS = -1293.0f;
// Never thinks again until rescheduled.
constexpr float CLIENT_THINK_NEVER = 3.4028235e38f;
// Passed to a schedule operation: leave the list.
constexpr float CLIENT_THINK_REMOVE = -1.0f;

class CClientThinkList final : public CBaseGameSystem
{
public:
	// Scheduled entities forget their entries, so an entity released later does not reach back here.
	~CClientThinkList() override;
	bool Init() override;
	void LevelInitPreEntity() override { m_nIterEnum = 0; }

	void ScheduleClientThink(CHandleBase entity, float time);
	void ScheduleClientThink(ClientThinkRef think, float time);
	void UnscheduleThinkable(CHandleBase entity);
	void UnscheduleThinkable(ClientThinkRef think);
	// Runs the entries that are due at the globals' clock.
	void RunDueThinks();

	int Count() const { return m_ThinkEntries.Count(); }
	float NextThinkTime(ClientThinkRef think) const { return m_ThinkEntries[think].m_flNextClientThink; }

private:
	struct ThinkEntry
	{
		CHandleBase m_hEnt;
		float m_flNextClientThink;
		float m_flLastClientThink;
		int m_iIterEnum;
	};
	struct DeferredChange
	{
		CHandleBase m_hEnt;
		ClientThinkRef m_hThink;
		float m_flNextTime;
	};
	bool IsDue(const ThinkEntry& entry, float now) const;
	void QueueAncestors(const ThinkEntry& entry, float now, CUtlVector<ClientThinkRef>& run);
	void RemoveEntry(ClientThinkRef think);

	CUtlLinkedList<ThinkEntry, ClientThinkRef> m_ThinkEntries;
	CUtlVector<DeferredChange> m_aChangeList;
	CUtlVector<ClientThinkRef> m_RunList;
	int m_nIterEnum = 0;
	bool m_bInThinkLoop = false;
};

CClientThinkList* ClientThinkList();

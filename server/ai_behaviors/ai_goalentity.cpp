/*
 * Keeps the list of living NPCs that hold a goal, and tells a derived goal when one gains or loses
 * it. Spawning delays the first name search by a tenth of a second, and while active the goal
 * listens for new NPCs and searches again. The ACTIVE and RESOLVED flags decide whether a query
 * searches by name or just prunes the stored list.
 */
#include "server/ai_behaviors/ai_goalentity.h"

#include <set>

#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/ai/ai_basenpc.h"
#include "server/entry/server_clock.h"
#include "shared/entity/saverestore_utlvector.h"

namespace
{
CAI_BaseNPC* LivingNPC(CBaseEntity* entity)
{
	if (!entity || !entity->IsNPC())
		return nullptr;
	auto* npc = static_cast<CAI_BaseNPC*>(entity);
	return npc->GetState() == NPC_STATE_DEAD ? nullptr : npc;
}
} // namespace

DATA_BEGIN(CAI_GoalEntity)
DATA_KEYFIELD(m_iszActor, FIELD_STRING, "Actor")
DATA_KEYFIELD(m_iszGoal, FIELD_STRING, "Goal")
DATA_KEYFIELD(m_fStartActive, FIELD_BOOLEAN, "StartActive")
DATA_KEYFIELD(m_SearchType, FIELD_INTEGER, "SearchType")
DATA_KEYFIELD(m_iszConceptModifiers, FIELD_STRING, "BaseConceptModifiers")
DATA_UTLVECTOR(m_actors, FIELD_EHANDLE)
DATA_FIELD(m_hGoalEntity, FIELD_EHANDLE)
DATA_FIELD(m_flags, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_INPUTFUNC(FIELD_VOID, "UpdateActors", InputUpdateActors)
DATA_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate)
DATA_THINKFUNC(DelayedRefresh)
DATA_END()

void CAI_GoalEntity::Spawn()
{
	SetThink(&CAI_GoalEntity::DelayedRefresh);
	SetNextThink(Now() + 0.1f);
}

void CAI_GoalEntity::OnRestore()
{
	BaseClass::OnRestore();
	// The entity list's listeners are not part of a save.
	if (IsActive())
		gEntList.AddListenerEntity(this);
}

void CAI_GoalEntity::UpdateOnRemove()
{
	if (IsActive())
	{
		InputData none;
		InputDeactivate(none);
	}
	// A goal removed while inactive may still have been listening through a restore.
	gEntList.RemoveListenerEntity(this);
	BaseClass::UpdateOnRemove();
}

void CAI_GoalEntity::DelayedRefresh()
{
	InputData none;
	if (m_fStartActive)
	{
		// The start flag is cleared after use, so later refreshes update the list instead.
		InputActivate(none);
		m_fStartActive = false;
	}
	else
	{
		InputUpdateActors(none);
	}
	SetThink(nullptr);
}

void CAI_GoalEntity::OnEntityCreated(CBaseEntity* entity)
{
	if (entity && entity->IsNPC())
	{
		// Each new NPC moves the refresh to 0.1 s from now, so a burst of arrivals shares one
		// update.
		SetThink(&CAI_GoalEntity::DelayedRefresh);
		SetNextThink(Now() + 0.1f);
	}
}

int CAI_GoalEntity::NumActors()
{
	UpdateActors();
	return m_actors.Count();
}

CAI_BaseNPC* CAI_GoalEntity::GetActor(int index)
{
	UpdateActors();
	if (index < 0 || index >= m_actors.Count())
		return nullptr;
	CBaseEntity* entity = m_actors[index].Get();
	return entity && entity->IsNPC() ? static_cast<CAI_BaseNPC*>(entity) : nullptr;
}

void CAI_GoalEntity::UpdateActors()
{
	// An active goal keeps its resolved actors until the next update; an inactive one searches on
	// each query.
	if (IsActive() && (m_flags & RESOLVED))
	{
		PruneActors();
	}
	else
	{
		ResolveNames();
		m_flags |= RESOLVED;
	}
}

void CAI_GoalEntity::PruneActors()
{
	// Walking backwards means the tail entry moved into a gap has already been checked.
	for (int i = m_actors.Count() - 1; i >= 0; --i)
	{
		CBaseEntity* entity = m_actors[i].Get();
		if (!entity || entity->IsMarkedForDeletion() || !LivingNPC(entity))
		{
			// The last entry takes the freed place; order does not matter here.
			m_actors[i] = m_actors[m_actors.Count() - 1];
			m_actors.Remove(m_actors.Count() - 1);
		}
	}
}

void CAI_GoalEntity::ResolveNames()
{
	m_actors.RemoveAll();
	const char* actor = STRING(m_iszActor);
	if (m_SearchType == 0 || m_SearchType == 1)
	{
		CBaseEntity* entity = nullptr;
		for (;;)
		{
			// Passing the last match continues the search after it. Search types other than 0 and
			// 1 leave the list empty.
			entity = m_SearchType == 0 ? gEntList.FindEntityByName(entity, actor)
									   : gEntList.FindEntityByClassname(entity, actor);
			if (!entity)
				break;
			if (LivingNPC(entity))
				m_actors.AddToTail(EHANDLE(entity));
		}
	}
	m_hGoalEntity = gEntList.FindEntityByName(nullptr, STRING(m_iszGoal));
}

void CAI_GoalEntity::InputActivate(InputData&)
{
	if (IsActive())
		return;
	gEntList.AddListenerEntity(this);
	// Must run before ACTIVE is set, so that the names are searched afresh.
	UpdateActors();
	m_flags |= ACTIVE;
	for (int i = 0; i < m_actors.Count(); ++i)
	{
		if (CAI_BaseNPC* npc = LivingNPC(m_actors[i].Get()))
			EnableGoal(npc);
	}
}

void CAI_GoalEntity::InputDeactivate(InputData&)
{
	if (!IsActive())
		return;
	gEntList.RemoveListenerEntity(this);
	UpdateActors();
	m_flags &= ~ACTIVE;
	for (int i = 0; i < m_actors.Count(); ++i)
	{
		if (CAI_BaseNPC* npc = LivingNPC(m_actors[i].Get()))
			DisableGoal(npc);
	}
}

void CAI_GoalEntity::InputUpdateActors(InputData&)
{
	// The dead leave before the snapshot, so they get no DisableGoal.
	PruneActors();
	std::set<CBaseEntity*> before;
	for (int i = 0; i < m_actors.Count(); ++i)
		before.insert(m_actors[i].Get());
	ResolveNames();
	for (int i = 0; i < m_actors.Count(); ++i)
	{
		CBaseEntity* entity = m_actors[i].Get();
		// A zero from erase marks a newcomer. With {A, B} before and {B, C} now, C is enabled and
		// A, left in the set, is disabled below.
		if (before.erase(entity) == 0 && IsActive())
			EnableGoal(static_cast<CAI_BaseNPC*>(entity));
	}
	for (CBaseEntity* gone : before)
	{
		if (IsActive() && gone && gone->IsNPC())
			DisableGoal(static_cast<CAI_BaseNPC*>(gone));
	}
}

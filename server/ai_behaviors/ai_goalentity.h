#pragma once
// The base of the entities a level designer places to hand a task to a set of
// NPCs: while the goal is active, every NPC it names has it.
#include "brodel1/containers/utlvector.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"

class CAI_BaseNPC;

class CAI_GoalEntity : public CBaseEntity, public IEntityListener
{
public:
	QV_CLASS(CAI_GoalEntity, CBaseEntity);
	DATA_DECLARE();

	enum
	{
		ACTIVE = 0x1,
		RESOLVED = 0x2,
	};

	CAI_GoalEntity() : CBaseEntity(true) {}

	void Spawn() override;
	// A goal belongs to its own level and never travels with the player.
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }
	void OnRestore() override;
	void UpdateOnRemove() override;

	virtual void InputActivate(InputData& data);
	virtual void InputUpdateActors(InputData& data);
	virtual void InputDeactivate(InputData& data);
	virtual void EnableGoal(CAI_BaseNPC*) {}
	virtual void DisableGoal(CAI_BaseNPC*) {}

	int NumActors();
	CAI_BaseNPC* GetActor(int index = 0);
	CBaseEntity* GetGoalEntity() const { return m_hGoalEntity.Get(); }
	bool IsActive() const { return (m_flags & ACTIVE) != 0; }

	void DelayedRefresh();

	void OnEntityCreated(CBaseEntity* entity) override;

	string_t m_iszActor = STRING_NONE;
	string_t m_iszGoal = STRING_NONE;
	bool m_fStartActive = false;
	int m_SearchType = 0;
	string_t m_iszConceptModifiers = STRING_NONE;
	CUtlVector<EHANDLE> m_actors;
	EHANDLE m_hGoalEntity;
	int m_flags = 0;

private:
	void UpdateActors();
	void PruneActors();
	void ResolveNames();
};

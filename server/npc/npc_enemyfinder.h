#pragma once
// "npc_enemyfinder": senses enemies for map logic or its squad, never moves or fights.
#include "server/ai/ai_basenpc.h"

class CNPC_EnemyFinder : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_EnemyFinder, CAI_BaseNPC);
	DATA_DECLARE();

	enum
	{
		SF_ENEMY_FINDER_CHECK_VIS = 0x10000,
		SF_ENEMY_FINDER_APC_VIS = 0x20000,
		SF_ENEMY_FINDER_SHORT_MEMORY = 0x40000,
		SF_ENEMY_FINDER_ENEMY_ALLOWED = 0x80000,
	};
	enum
	{
		SCHED_EFINDER_SEARCH = LAST_SHARED_SCHEDULE,
	};

	CNPC_EnemyFinder();

	void Spawn() override;
	int Classify() override;
	bool FVisible(CBaseEntity* target, int traceMask = 0x4081, CBaseEntity** blocker = nullptr) override;
	void StartNPC() override;
	void GatherConditions() override;
	int SelectSchedule() override;
	bool ShouldAlwaysSense() override;
	const char* GetSchedulingClassName() override { return "CNPC_EnemyFinder"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	void UpdateEfficiency(bool inPVS) override;
	bool IsValidEnemy(CBaseEntity* target) override;
	bool CanBeAnEnemyOf(CBaseEntity* other) override;

	void InputTurnOn(InputData& data);
	void InputTurnOff(InputData& data);

	float GetFieldOfView() const { return m_flFieldOfView; }
	CAI_FreePass& GetPlayerFreePass() { return m_PlayerFreePass; }

private:
	bool HasSpawnFlag(int flag) const { return (m_spawnflags & flag) != 0; }
	// Within the minimum and (when set) the maximum search distance.
	bool InSearchWindow(CBaseEntity* target) const;
	// A line from the origin to the target's eyes, past the target and the vehicle a player sits in.
	bool TracedSight(CBaseEntity* target, CBaseEntity** blocker);

	CAI_FreePass m_PlayerFreePass;
	int m_nStartOn = 0;
	float m_flMinSearchDist = 0.0f;
	float m_flMaxSearchDist = 0.0f;
};

#pragma once
// The layer between the NPC base and every NPC class that carries behaviors:
// it keeps the NPC's behaviors in priority order, lets the first willing one
// run when the NPC selects a schedule, and routes the NPC's operations to the
// running behavior, to all behaviors, or to the NPC's own code. The template
// is instantiated in ai_behaviorhost.cpp for the bases that use it; another
// base includes ai_behaviorhost_impl.h where it instantiates it.
#include <vector>

#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_behavior.h"

template <class BASE_NPC> class CAI_BehaviorHost : public BASE_NPC, private IBehaviorBackBridge
{
public:
	typedef BASE_NPC BaseClass;

	CAI_BehaviorHost() = default;

	// NPC classes add their member behaviors here, in priority order.
	virtual bool CreateBehaviors() { return true; }
	virtual void OnChangeRunningBehavior(CAI_BehaviorBase* oldBehavior, CAI_BehaviorBase* newBehavior) {}
	// An NPC class may veto a behavior that wants to run.
	virtual bool ShouldBehaviorsRun(CAI_BehaviorBase* behavior) { return true; }
	// The debug "go" operations ("npc_go", "npc_go_random") drop the running behavior first.
	virtual void ScheduledMoveToGoalEntity(CBaseEntity* player, const Vector& position, const Vector& direction,
										   bool run)
	{
		DropRunningBehavior();
		BaseClass::GoToPoint(player, position, direction, run);
	}
	void GoToPoint(CBaseEntity* player, const Vector& point, const Vector& direction, bool run) override
	{
		ScheduledMoveToGoalEntity(player, point, direction, run);
	}
	virtual void ForceScheduleWithoutBehavior()
	{
		DropRunningBehavior();
		BaseClass::GoRandom();
	}
	void GoRandom() override { ForceScheduleWithoutBehavior(); }

	void AddBehavior(CAI_BehaviorBase* behavior);
	// Called first by an NPC class's own SelectSchedule: true when a behavior runs.
	bool BehaviorSelectSchedule();
	void ChangeBehaviorTo(CAI_BehaviorBase* behavior);

	CAI_BehaviorBase* GetRunningBehavior() override { return m_pCurBehavior; }
	CAI_BehaviorBase** AccessBehaviors() override { return m_Behaviors.empty() ? nullptr : m_Behaviors.data(); }
	int NumBehaviors() override { return static_cast<int>(m_Behaviors.size()); }
	bool OnBehaviorChangeStatus(CAI_BehaviorBase* behavior, bool canFinishSchedule) override;

	// --- routed operations ---------------------------------------------------------------------------
	void GatherConditions() override;
	int NPC_TranslateActivity(int activity) override;
	bool IsValidEnemy(CBaseEntity* entity) override;
	CBaseEntity* BestEnemy() override;
	bool IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint) override;
	bool IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint) override;
	bool ShouldIgnoreSound(CSound* sound) override;
	bool IsInterruptable() override;
	bool IsInScriptOrScene() const override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	float GetReasonableDistance() const override;
	float GetCurrentTaskTimeout() override;
	void PrescheduleThink() override;
	void OnMovementFailed() override;
	void OnMovementComplete() override;
	int SelectSchedule() override;
	int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode) override;
	int TranslateSchedule(int scheduleType) override;
	void OnStartSchedule(int scheduleType) override;
	CAI_Schedule* GetSchedule(int scheduleId) override;
	// A running behavior's own tasks are named through its id space.
	const char* TaskName(int taskId) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void SetAim() override;
	bool IsCurTaskInterruptible() override;
	bool IsValidHintType(CAI_Hint* hint) override;
	bool ShouldAlwaysSense() override;
	void OnScheduleChange() override;
	void AddCustomInterruptConditions() override;
	void Precache() override;
	void InitializeNPC() override;
	void UpdateOnRemove() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void OnChangeActiveWeapon(CBaseCombatWeapon* oldWeapon, CBaseCombatWeapon* newWeapon) override;
	void OnRestore() override;
	void OnChangeHintGroup(string_t oldGroup, string_t newGroup) override;
	void CleanupOnDeath(CBaseEntity* culprit = nullptr, bool fireDeathOutput = true) override;
	int Save(ISave& save) override;
	int Restore(IRestore& restore) override;
	bool CreateComponents() override;
	CAI_Schedule* GetNewSchedule() override;
	CAI_Schedule* GetFailSchedule() override;
	bool ScheduledMoveToGoalEntity(int schedule, CBaseEntity* goalEntity, int movementActivity) override;
	bool ScheduledFollowPath(int schedule, CBaseEntity* pathEntity, int movementActivity) override;
	// For a class that picks a schedule itself on the running behavior's behalf: that behavior keeps running.
	void NoteBehaviorChoseSchedule() { m_bCalledBehaviorSelectSchedule = true; }

private:
	// As when no behavior is willing: the running one ends and gives up its squad slot.
	void DropRunningBehavior();
	// A schedule id from the running behavior, made global when it is one of the behavior's own.
	int GlobalScheduleFromBehavior(int scheduleId);
	// Asks the running behavior under the override protocol, keeping its flag for an outer call; true when it
	// answered.
	template <typename Ask> bool AskRunningNested(Ask ask);
	// A global schedule id as the running behavior numbers it.
	int BehaviorLocalSchedule(int scheduleId);

	void BackBridge_GatherConditions() override;
	int BackBridge_SelectSchedule() override;
	int BackBridge_TranslateSchedule(int scheduleType) override;
	int BackBridge_NPC_TranslateActivity(int activity) override;
	bool BackBridge_IsValidEnemy(CBaseEntity* entity) override;
	CBaseEntity* BackBridge_BestEnemy() override;
	bool BackBridge_IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint) override;
	bool BackBridge_IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint) override;
	bool BackBridge_ShouldIgnoreSound(CSound* sound) override;
	bool BackBridge_IsInterruptable() override;
	bool BackBridge_IsInScriptOrScene() override;
	int BackBridge_OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	float BackBridge_GetReasonableDistance() override;
	float BackBridge_GetCurrentTaskTimeout() override;

	CAI_BehaviorBase* m_pCurBehavior = nullptr;
	std::vector<CAI_BehaviorBase*> m_Behaviors;
	bool m_bCalledBehaviorSelectSchedule = false;
	// Set while a newly chosen behavior gathers its own conditions: the NPC's full gathering already ran.
	static bool m_bIsBehaviorGatheringConditions;
};

extern template class CAI_BehaviorHost<CAI_BaseNPC>;

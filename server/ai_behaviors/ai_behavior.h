#pragma once
// Behaviors: pluggable pieces of NPC decision making that an NPC carries as
// members. While one runs it chooses the NPC's schedules and runs the tasks it
// knows; whatever it does not handle falls back to the NPC's own code. Each
// behavior class numbers its schedules, tasks and conditions from 100000 in an
// id space of its own, whose parent is the base NPC's.
#include "server/ai/ai_component.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/string_t.h"
#include "brodel1/math/vector.h"

class CAI_BaseNPC;
class CAI_Hint;
class CAI_Node;
class CAI_Schedule;
class CBaseCombatWeapon;
class CBaseEntity;
class CSound;
class CTakeDamageInfo;
class ISave;
class IRestore;

// The NPC's own operations beneath its behavior host, so a behavior's default can ask the NPC for its answer
// without being routed back to itself.
class IBehaviorBackBridge
{
public:
	virtual void BackBridge_GatherConditions() = 0;
	virtual int BackBridge_SelectSchedule() = 0;
	virtual int BackBridge_TranslateSchedule(int scheduleType) = 0;
	virtual int BackBridge_NPC_TranslateActivity(int activity) = 0;
	virtual bool BackBridge_IsValidEnemy(CBaseEntity* entity) = 0;
	virtual CBaseEntity* BackBridge_BestEnemy() = 0;
	virtual bool BackBridge_IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint) = 0;
	virtual bool BackBridge_IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint) = 0;
	virtual bool BackBridge_ShouldIgnoreSound(CSound* sound) = 0;
	virtual bool BackBridge_IsInterruptable() = 0;
	virtual bool BackBridge_IsInScriptOrScene() = 0;
	virtual int BackBridge_OnTakeDamage_Alive(const CTakeDamageInfo& info) = 0;
	virtual float BackBridge_GetReasonableDistance() = 0;
	virtual float BackBridge_GetCurrentTaskTimeout() = 0;

protected:
	~IBehaviorBackBridge() = default;
};

class CAI_BehaviorBase : public CAI_Component
{
public:
	DATA_DECLARE_ROOT();

	explicit CAI_BehaviorBase(CAI_BaseNPC* outer = nullptr) : CAI_Component(outer) {}

	virtual const char* GetName() = 0;
	virtual bool KeyValue(const char* key, const char* value) { return false; }
	virtual bool CanSelectSchedule() { return true; }
	virtual void BeginScheduleSelection() {}
	virtual void EndScheduleSelection() {}
	virtual void GatherConditions();
	virtual void OnUpdateShotRegulator() {}
	virtual CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace();
	virtual int Save(ISave& save);
	virtual int Restore(IRestore& restore);
	virtual void Precache() {}
	virtual void InitializeNPC() {}
	virtual void UpdateOnRemove() {}
	virtual void OnKilled(const CTakeDamageInfo& info) {}
	virtual void CleanupOnDeath(CBaseEntity* culprit, bool fireDeathOutput) {}
	virtual void PrescheduleThink() {}
	virtual void OnScheduleChange() {}
	virtual void OnStartSchedule(int scheduleType) {}
	virtual int SelectSchedule();
	// The operations below that "decline" clear the override flag: the host then asks the NPC instead.
	virtual int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode);
	virtual void StartTask(const ScheduleTask* task);
	virtual void RunTask(const ScheduleTask* task);
	// No direction: it stands in for the NPC's own SetAim, which has none to hand on.
	virtual void SetAim();
	virtual int TranslateSchedule(int scheduleType);
	virtual CAI_Schedule* GetSchedule(int scheduleId);
	virtual const char* GetSchedulingClassName() { return "CAI_Behavior"; }
	virtual void AddCustomInterruptConditions() {}
	virtual int NPC_TranslateActivity(int activity);
	virtual bool IsCurTaskInterruptible();
	virtual void OnMovementFailed() {}
	virtual void OnMovementComplete() {}
	virtual float GetReasonableDistance();
	virtual bool IsValidHintType(CAI_Hint* hint);
	virtual bool IsValidEnemy(CBaseEntity* entity);
	virtual CBaseEntity* BestEnemy();
	// Whether a candidate cover position is acceptable.
	virtual bool IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint);
	// Whether a candidate shoot position is acceptable.
	virtual bool IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint);
	virtual bool ShouldIgnoreSound(CSound* sound);
	virtual bool IsInterruptable();
	virtual int OnTakeDamage_Alive(const CTakeDamageInfo& info);
	virtual float GetCurrentTaskTimeout();
	virtual bool IsInScriptOrScene();
	virtual bool ShouldAlwaysSense();
	virtual void OnChangeActiveWeapon(CBaseCombatWeapon* oldWeapon, CBaseCombatWeapon* newWeapon) {}
	virtual void OnRestore() {}
	virtual void OnChangeHintGroup(string_t oldGroup, string_t newGroup) {}
	virtual bool IsBehaviorLocalId(int id) const { return false; }

	// A behavior whose willingness to run changed tells its host; true when that dropped it.
	bool NotifyChangeBehaviorStatus(bool canFinishSchedule = false);

	void SetBackBridge(IBehaviorBackBridge* bridge) { m_pBackBridge = bridge; }
	// Set by the host before it asks an operation that may decline; cleared by the declining default.
	bool m_fOverride = false;

	// The host's "AI_Behaviors" save block.
	static void SaveBehaviors(ISave& save, CAI_BehaviorBase* running, CAI_BehaviorBase** behaviors, int count);
	// The index of the behavior that was running, or -1.
	static int RestoreBehaviors(IRestore& restore, CAI_BehaviorBase** behaviors, int count);

protected:
	IBehaviorBackBridge* m_pBackBridge = nullptr;
};

// The id offset every behavior numbers its own schedules, tasks and conditions from.
constexpr int AI_BEHAVIOR_ID_BASE = 100000;
constexpr int AI_BEHAVIOR_ID_LIMIT = 110000;

// A component whose owner is known by its own NPC type.
template <class NPC_CLASS, class BASE_COMPONENT> class CAI_ComponentWithOuter : public BASE_COMPONENT
{
public:
	explicit CAI_ComponentWithOuter(NPC_CLASS* outer = nullptr) : BASE_COMPONENT(outer) {}
	~CAI_ComponentWithOuter() override = default;
	void SetOuter(CAI_BaseNPC* outer) override { this->m_pOuter = outer; }
	NPC_CLASS* GetOuter() const { return static_cast<NPC_CLASS*>(this->m_pOuter); }
};

template <class NPC_CLASS = CAI_BaseNPC, int ID_SPACE_OFFSET = AI_BEHAVIOR_ID_BASE>
class CAI_Behavior : public CAI_ComponentWithOuter<NPC_CLASS, CAI_BehaviorBase>
{
public:
	typedef CAI_ComponentWithOuter<NPC_CLASS, CAI_BehaviorBase> BaseClass;
	using CAI_BehaviorBase::GetClassScheduleIdSpace;
	using CAI_BehaviorBase::m_fOverride;
	enum
	{
		NEXT_TASK = ID_SPACE_OFFSET,
		NEXT_SCHEDULE = ID_SPACE_OFFSET,
		NEXT_CONDITION = ID_SPACE_OFFSET,
	};

	explicit CAI_Behavior(NPC_CLASS* outer = nullptr) : BaseClass(outer) {}
	using BaseClass::GetOuter;

	bool IsBehaviorLocalId(int id) const override
	{
		return id >= ID_SPACE_OFFSET && id < ID_SPACE_OFFSET + (AI_BEHAVIOR_ID_LIMIT - AI_BEHAVIOR_ID_BASE);
	}
	void SetCondition(int condition) { GetOuter()->SetCondition(GlobalCondition(condition)); }
	bool HasCondition(int condition) const { return GetOuter()->HasCondition(GlobalCondition(condition)); }
	void ClearCondition(int condition) { GetOuter()->ClearCondition(GlobalCondition(condition)); }
	bool IsCurSchedule(int scheduleId, bool compareSelected = true)
	{
		if (AI_IdIsLocal(scheduleId))
			scheduleId = GetClassScheduleIdSpace()->ScheduleLocalToGlobal(scheduleId);
		return GetOuter()->IsCurSchedule(scheduleId, compareSelected);
	}
	// A task run as part of another: through the NPC's routed operation, so this behavior sees it first and
	// the NPC handles what it declines; the outer call's override flag is kept.
	void ChainStartTask(int task, float data = 0.0f) { ChainTask(task, data, true); }
	void ChainRunTask(int task, float data = 0.0f) { ChainTask(task, data, false); }
	bool HaveSequenceForActivity(int activity) { return GetOuter()->HaveSequenceForActivity(activity); }

private:
	void ChainTask(int task, float data, bool start)
	{
		const ScheduleTask record = {task, data};
		const bool saved = m_fOverride;
		if (start)
			GetOuter()->StartTask(&record);
		else
			GetOuter()->RunTask(&record);
		m_fOverride = saved;
	}
	int GlobalCondition(int condition) const
	{
		if (!IsBehaviorLocalId(condition))
			return condition;
		return const_cast<CAI_Behavior*>(this)->GetClassScheduleIdSpace()->ConditionLocalToGlobal(condition);
	}
};

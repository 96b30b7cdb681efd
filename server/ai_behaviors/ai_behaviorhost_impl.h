/*
 * Hands an NPC's operations to the one behavior in control, or to the base class when there is
 * none, with m_pCurBehavior deciding which. Schedule selection moves that pointer:
 * BehaviorSelectSchedule picks a behavior, ChangeBehaviorTo switches to it, and GetNewSchedule and
 * GetFailSchedule clear it when the host was not consulted. The BackBridge methods give a
 * behavior's defaults a way back to the base class code. Some operations read m_fOverride after
 * the call to learn whether the behavior handled it, and schedule ids are converted between the
 * behavior's numbering and the global one on the way.
 */
#pragma once
// The behavior host's operations, for the files that instantiate the template.
#include "platform/brodel0/dbg.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_behaviors/ai_behaviorhost.h"

// One flag exists for each base the template is instantiated with, shared by every NPC built on
// that base, so it must be lowered again as soon as the gathering it guards returns.
template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::m_bIsBehaviorGatheringConditions = false;

// The position in the vector is both the priority and the index used by Restore. The host keeps
// the bare pointer and does not delete it, so the behavior must be non-null and outlive its use
// here. Adding one twice would make it receive each broadcast twice.
template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::AddBehavior(CAI_BehaviorBase* behavior)
{
	m_Behaviors.push_back(behavior);
	behavior->SetOuter(this);
	behavior->SetBackBridge(this);
}

// The first behavior that is willing and not vetoed wins, and later ones are not asked. With A
// unwilling, B willing but vetoed and C willing, C runs. The veto is consulted only for a behavior
// that has already said yes.
template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::BehaviorSelectSchedule()
{
	for (CAI_BehaviorBase* behavior : m_Behaviors)
	{
		if (behavior->CanSelectSchedule() && ShouldBehaviorsRun(behavior))
		{
			// Choosing the behavior that already runs changes nothing, so it is not begun or ended
			// again on each selection.
			ChangeBehaviorTo(behavior);
			return true;
		}
	}
	DropRunningBehavior();
	return false;
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::DropRunningBehavior()
{
	CAI_BehaviorBase* old = m_pCurBehavior;
	if (!old)
		return;
	// Cleared before the old behavior is told, so operations routed while it ends already reach
	// the NPC's own code.
	m_pCurBehavior = nullptr;
	old->EndScheduleSelection();
	// The explicit this is required: the member comes from a base that depends on the template
	// parameter, and a bare name would not be looked up there.
	this->VacateSquadSlot();
	OnChangeRunningBehavior(old, nullptr);
}

// Null means no behavior is to run. The new behavior is installed, begun and given its conditions
// before the old one ends, so for a moment both have been begun while routing already goes to the
// new one. OnChangeRunningBehavior comes last, when the switch is complete.
template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::ChangeBehaviorTo(CAI_BehaviorBase* behavior)
{
	CAI_BehaviorBase* old = m_pCurBehavior;
	m_pCurBehavior = behavior;
	if (behavior == old)
		return;
	if (behavior)
	{
		behavior->BeginScheduleSelection();
		// While this is up, BackBridge_GatherConditions returns at once, so the new behavior's
		// call adds its own conditions without running the NPC's gathering a second time.
		m_bIsBehaviorGatheringConditions = true;
		behavior->GatherConditions();
		m_bIsBehaviorGatheringConditions = false;
	}
	if (old)
	{
		old->EndScheduleSelection();
		this->VacateSquadSlot();
	}
	OnChangeRunningBehavior(old, behavior);
}

template <class BASE_NPC>
bool CAI_BehaviorHost<BASE_NPC>::OnBehaviorChangeStatus(CAI_BehaviorBase* behavior, bool canFinishSchedule)
{
	// A behavior is dropped here only if it is the running one, no longer wants to select, and may
	// not finish its current schedule. A report from an idle behavior, or one with
	// canFinishSchedule set, changes nothing and returns false.
	if (behavior == m_pCurBehavior && !behavior->CanSelectSchedule() && !canFinishSchedule)
	{
		ChangeBehaviorTo(nullptr);
		return true;
	}
	return false;
}

// Only ids that the running behavior claims as local are converted; others, such as an id that is
// already global, pass through unchanged. The conversion needs the behavior that produced the id
// to be still running.
template <class BASE_NPC> int CAI_BehaviorHost<BASE_NPC>::GlobalScheduleFromBehavior(int scheduleId)
{
	if (m_pCurBehavior && m_pCurBehavior->IsBehaviorLocalId(scheduleId))
		return m_pCurBehavior->GetClassScheduleIdSpace()->ScheduleLocalToGlobal(scheduleId);
	return scheduleId;
}

// Needs a running behavior; both callers check for one first.
template <class BASE_NPC> int CAI_BehaviorHost<BASE_NPC>::BehaviorLocalSchedule(int scheduleId)
{
	// An id below AI_GLOBAL_BASE is already local and is kept. The value -1 is also below the base
	// but marks no schedule, so it must not take this exit.
	if (scheduleId < AI_GLOBAL_BASE && scheduleId != -1)
		return scheduleId;
	const int local = m_pCurBehavior->GetClassScheduleIdSpace()->ScheduleGlobalToLocal(scheduleId);
	// A -1 result for a real id means the behavior's space does not know it, so the base NPC's
	// space is tried next. An input of -1 stops here and never reaches that second lookup.
	if (local != -1 || scheduleId == -1)
		return local;
	return CAI_BaseNPC::AccessClassScheduleIdSpaceDirect().ScheduleGlobalToLocal(scheduleId);
}

// --- routed to the running behavior, whose defaults reach the NPC through the bridge --------------------------

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::GatherConditions()
{
	// The two paths are exclusive. With a behavior running, the NPC's own gathering happens only
	// if the behavior comes back through BackBridge_GatherConditions.
	if (m_pCurBehavior)
		m_pCurBehavior->GatherConditions();
	else
		BaseClass::GatherConditions();
}

// This and the similar queries below return the behavior's answer as final. No override flag is
// read, so a behavior that wants the NPC's answer has to fetch it through the bridge.
template <class BASE_NPC> int CAI_BehaviorHost<BASE_NPC>::NPC_TranslateActivity(int activity)
{
	return m_pCurBehavior ? m_pCurBehavior->NPC_TranslateActivity(activity) : BaseClass::NPC_TranslateActivity(activity);
}

template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::IsValidEnemy(CBaseEntity* entity)
{
	return m_pCurBehavior ? m_pCurBehavior->IsValidEnemy(entity) : BaseClass::IsValidEnemy(entity);
}

template <class BASE_NPC> CBaseEntity* CAI_BehaviorHost<BASE_NPC>::BestEnemy()
{
	return m_pCurBehavior ? m_pCurBehavior->BestEnemy() : BaseClass::BestEnemy();
}

template <class BASE_NPC>
bool CAI_BehaviorHost<BASE_NPC>::IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint)
{
	return m_pCurBehavior ? m_pCurBehavior->IsNodeValidForHintGroup(position, hint)
						  : BaseClass::IsNodeValidForHintGroup(position, hint);
}

template <class BASE_NPC>
bool CAI_BehaviorHost<BASE_NPC>::IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint)
{
	return m_pCurBehavior ? m_pCurBehavior->IsHintGroupMatch(position, node, hint)
						  : BaseClass::IsHintGroupMatch(position, node, hint);
}

template <class BASE_NPC> float CAI_BehaviorHost<BASE_NPC>::GetCurrentTaskTimeout()
{
	return m_pCurBehavior ? m_pCurBehavior->GetCurrentTaskTimeout() : BaseClass::GetCurrentTaskTimeout();
}

template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::ShouldIgnoreSound(CSound* sound)
{
	return m_pCurBehavior ? m_pCurBehavior->ShouldIgnoreSound(sound) : BaseClass::ShouldIgnoreSound(sound);
}

template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::IsInterruptable()
{
	return m_pCurBehavior ? m_pCurBehavior->IsInterruptable() : BaseClass::IsInterruptable();
}

template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::IsInScriptOrScene() const
{
	return m_pCurBehavior ? m_pCurBehavior->IsInScriptOrScene() : BaseClass::IsInScriptOrScene();
}

template <class BASE_NPC> int CAI_BehaviorHost<BASE_NPC>::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	return m_pCurBehavior ? m_pCurBehavior->OnTakeDamage_Alive(info) : BaseClass::OnTakeDamage_Alive(info);
}

template <class BASE_NPC> float CAI_BehaviorHost<BASE_NPC>::GetReasonableDistance() const
{
	return m_pCurBehavior ? m_pCurBehavior->GetReasonableDistance() : BaseClass::GetReasonableDistance();
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::PrescheduleThink()
{
	if (m_pCurBehavior)
		m_pCurBehavior->PrescheduleThink();
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::OnMovementFailed()
{
	if (m_pCurBehavior)
		m_pCurBehavior->OnMovementFailed();
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::OnMovementComplete()
{
	if (m_pCurBehavior)
		m_pCurBehavior->OnMovementComplete();
}

template <class BASE_NPC> int CAI_BehaviorHost<BASE_NPC>::SelectSchedule()
{
	// Raised even when no behavior runs: it records that the host was asked, which GetNewSchedule
	// checks afterwards.
	m_bCalledBehaviorSelectSchedule = true;
	if (m_pCurBehavior)
		return GlobalScheduleFromBehavior(m_pCurBehavior->SelectSchedule());
	return BaseClass::SelectSchedule();
}

template <class BASE_NPC>
int CAI_BehaviorHost<BASE_NPC>::SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode)
{
	m_bCalledBehaviorSelectSchedule = true;
	if (m_pCurBehavior)
	{
		// Raised before the call; a behavior declines by leaving it lowered, and the base then
		// chooses.
		m_pCurBehavior->m_fOverride = true;
		const int result = m_pCurBehavior->SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
		if (m_pCurBehavior->m_fOverride)
		{
			// Zero means no schedule. A behavior that kept the flag up but returned 0 causes the
			// warning, and the base class still supplies a fail schedule.
			if (result != 0)
				return GlobalScheduleFromBehavior(result);
			Warning("An AI behavior is in control but has no recommended schedule\n");
		}
	}
	return BaseClass::SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
}

// The id is put into the behavior's numbering before it is asked. Its answer is returned as it
// stands, without the conversion to global that SelectSchedule applies.
template <class BASE_NPC> int CAI_BehaviorHost<BASE_NPC>::TranslateSchedule(int scheduleType)
{
	if (!m_pCurBehavior)
		return BaseClass::TranslateSchedule(scheduleType);
	return m_pCurBehavior->TranslateSchedule(BehaviorLocalSchedule(scheduleType));
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::OnStartSchedule(int scheduleType)
{
	if (m_pCurBehavior)
		m_pCurBehavior->OnStartSchedule(BehaviorLocalSchedule(scheduleType));
}

template <class BASE_NPC> CAI_Schedule* CAI_BehaviorHost<BASE_NPC>::GetSchedule(int scheduleId)
{
	// The behavior is asked first, and a null answer passes the id on to the base class.
	if (m_pCurBehavior)
		if (CAI_Schedule* schedule = m_pCurBehavior->GetSchedule(scheduleId))
			return schedule;
	return BaseClass::GetSchedule(scheduleId);
}

template <class BASE_NPC> const char* CAI_BehaviorHost<BASE_NPC>::TaskName(int taskId)
{
	// Only a local id with a behavior running is translated. Global ids and -1 go to the base,
	// since the behavior's id space has no part in naming them.
	if (!m_pCurBehavior || !AI_IdIsLocal(taskId) || taskId == -1)
		return BaseClass::TaskName(taskId);
	const int global = m_pCurBehavior->GetClassScheduleIdSpace()->TaskLocalToGlobal(taskId);
	return CAI_BaseNPC::GetSchedulingSymbols()->TaskIdToSymbol(global);
}

// --- the override protocol: the behavior's answer counts only when it did not decline -------------------------

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::StartTask(const ScheduleTask* task)
{
	// A behavior that handled the task may have been dropped while doing so (its task gave the NPC a new
	// schedule): the task is still its own, never the NPC's.
	if (CAI_BehaviorBase* behavior = m_pCurBehavior)
	{
		// Must be raised before each call, because a value left by an earlier task would otherwise
		// decide whether the base also starts this one.
		behavior->m_fOverride = true;
		behavior->StartTask(task);
		if (behavior->m_fOverride)
			return;
	}
	BaseClass::StartTask(task);
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::RunTask(const ScheduleTask* task)
{
	// A behavior that handled the task may have been dropped while doing so (its task gave the NPC a new
	// schedule): the task is still its own, never the NPC's.
	if (CAI_BehaviorBase* behavior = m_pCurBehavior)
	{
		behavior->m_fOverride = true;
		behavior->RunTask(task);
		if (behavior->m_fOverride)
			return;
	}
	BaseClass::RunTask(task);
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::SetAim()
{
	// The base aims only when no behavior runs or the running one declined, so the two do not both
	// set the aim.
	if (m_pCurBehavior)
	{
		m_pCurBehavior->m_fOverride = true;
		m_pCurBehavior->SetAim();
		if (m_pCurBehavior->m_fOverride)
			return;
	}
	BaseClass::SetAim();
}

// Nested calls may reach the same behavior: its flag is kept for the outer call.
template <class BASE_NPC> template <typename Ask> bool CAI_BehaviorHost<BASE_NPC>::AskRunningNested(Ask ask)
{
	if (!m_pCurBehavior)
		return false;
	// Held in a local so that the flag is restored on the same behavior that was asked, even if
	// the running one changes during the call.
	CAI_BehaviorBase* behavior = m_pCurBehavior;
	const bool saved = behavior->m_fOverride;
	behavior->m_fOverride = true;
	ask(behavior);
	const bool handled = behavior->m_fOverride;
	// Suppose RunTask raised the flag and the behavior's task then asks IsCurTaskInterruptible,
	// which it declines. The flag drops to false, handled becomes false, and the saved true is put
	// back, so RunTask still sees its task as handled.
	behavior->m_fOverride = saved;
	return handled;
}

template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::IsCurTaskInterruptible()
{
	// Only a placeholder: the value is used only when AskRunningNested reports that the behavior
	// answered.
	bool result = false;
	if (AskRunningNested([&](CAI_BehaviorBase* behavior) { result = behavior->IsCurTaskInterruptible(); }))
		return result;
	return BaseClass::IsCurTaskInterruptible();
}

template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::IsValidHintType(CAI_Hint* hint)
{
	bool result = false;
	if (AskRunningNested([&](CAI_BehaviorBase* behavior) { result = behavior->IsValidHintType(hint); }))
		return result;
	return BaseClass::IsValidHintType(hint);
}

template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::ShouldAlwaysSense()
{
	bool result = false;
	if (AskRunningNested([&](CAI_BehaviorBase* behavior) { result = behavior->ShouldAlwaysSense(); }))
		return result;
	return BaseClass::ShouldAlwaysSense();
}

// --- told to the running behavior and the NPC, or to every behavior --------------------------------------------

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::OnScheduleChange()
{
	// The running behavior hears of the change before the base class acts on it; idle behaviors
	// are not told.
	if (m_pCurBehavior)
		m_pCurBehavior->OnScheduleChange();
	BaseClass::OnScheduleChange();
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::AddCustomInterruptConditions()
{
	if (m_pCurBehavior)
		m_pCurBehavior->AddCustomInterruptConditions();
	BaseClass::AddCustomInterruptConditions();
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::Precache()
{
	// The base goes first, then every added behavior, running or not, because any of them may be
	// chosen later.
	BaseClass::Precache();
	for (CAI_BehaviorBase* behavior : m_Behaviors)
		behavior->Precache();
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::InitializeNPC()
{
	// The base is initialized first, so behaviors start from an NPC that its base has already set
	// up.
	BaseClass::InitializeNPC();
	for (CAI_BehaviorBase* behavior : m_Behaviors)
		behavior->InitializeNPC();
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::UpdateOnRemove()
{
	// Here the order is reversed: behaviors are told before the base does its own removal work.
	for (CAI_BehaviorBase* behavior : m_Behaviors)
		behavior->UpdateOnRemove();
	BaseClass::UpdateOnRemove();
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::OnKilled(const CTakeDamageInfo& info)
{
	for (CAI_BehaviorBase* behavior : m_Behaviors)
		behavior->OnKilled(info);
	BaseClass::OnKilled(info);
}

template <class BASE_NPC>
void CAI_BehaviorHost<BASE_NPC>::OnChangeActiveWeapon(CBaseCombatWeapon* oldWeapon, CBaseCombatWeapon* newWeapon)
{
	for (CAI_BehaviorBase* behavior : m_Behaviors)
		behavior->OnChangeActiveWeapon(oldWeapon, newWeapon);
	BaseClass::OnChangeActiveWeapon(oldWeapon, newWeapon);
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::OnRestore()
{
	for (CAI_BehaviorBase* behavior : m_Behaviors)
		behavior->OnRestore();
	BaseClass::OnRestore();
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::OnChangeHintGroup(string_t oldGroup, string_t newGroup)
{
	for (CAI_BehaviorBase* behavior : m_Behaviors)
		behavior->OnChangeHintGroup(oldGroup, newGroup);
}

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::CleanupOnDeath(CBaseEntity* culprit, bool fireDeathOutput)
{
	// The running behavior is ended first, while the NPC has not been cleaned up. The loop then
	// reaches all behaviors, including the one just ended, and whatever the base triggers
	// afterwards is routed to the NPC's own code.
	ChangeBehaviorTo(nullptr);
	for (CAI_BehaviorBase* behavior : m_Behaviors)
		behavior->CleanupOnDeath(culprit, fireDeathOutput);
	BaseClass::CleanupOnDeath(culprit, fireDeathOutput);
}

// --- saved with the NPC, created with its components -----------------------------------------------------------

template <class BASE_NPC> int CAI_BehaviorHost<BASE_NPC>::Save(ISave& save)
{
	const int result = BaseClass::Save(save);
	// Behavior data follows the base data and is written only if the base saved successfully.
	// Restore reads in the same order under the same condition, so the two must be changed
	// together.
	if (result)
		CAI_BehaviorBase::SaveBehaviors(save, m_pCurBehavior, AccessBehaviors(), NumBehaviors());
	return result;
}

template <class BASE_NPC> int CAI_BehaviorHost<BASE_NPC>::Restore(IRestore& restore)
{
	const int result = BaseClass::Restore(restore);
	if (result)
	{
		// The behaviors must already have been added, in the order they had when saved, since the
		// running one comes back as an index. A result of 2 selects the third behavior, and a
		// negative one means none was running.
		const int running = CAI_BehaviorBase::RestoreBehaviors(restore, AccessBehaviors(), NumBehaviors());
		// Set directly: the behavior picks up where it was, without beginning its selection again.
		m_pCurBehavior = running >= 0 ? m_Behaviors[static_cast<size_t>(running)] : nullptr;
	}
	return result;
}

template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::CreateComponents()
{
	// Behaviors are created only after the base components exist; a failure in either step is
	// returned to the caller.
	if (!BaseClass::CreateComponents())
		return false;
	return CreateBehaviors();
}

template <class BASE_NPC> CAI_Schedule* CAI_BehaviorHost<BASE_NPC>::GetNewSchedule()
{
	// Cleared before the base selects, so that afterwards it tells only about this selection. If
	// the NPC class reaches SelectSchedule here, or calls NoteBehaviorChoseSchedule, the flag is
	// up and the behavior stays; otherwise it is ended after the schedule has been chosen.
	m_bCalledBehaviorSelectSchedule = false;
	CAI_Schedule* result = BaseClass::GetNewSchedule();
	// The NPC class chose without asking the host: no behavior is in control.
	if (!m_bCalledBehaviorSelectSchedule && m_pCurBehavior)
		ChangeBehaviorTo(nullptr);
	return result;
}

template <class BASE_NPC> CAI_Schedule* CAI_BehaviorHost<BASE_NPC>::GetFailSchedule()
{
	// Works as in GetNewSchedule, with SelectFailSchedule here raising the flag.
	m_bCalledBehaviorSelectSchedule = false;
	CAI_Schedule* result = BaseClass::GetFailSchedule();
	if (!m_bCalledBehaviorSelectSchedule && m_pCurBehavior)
		ChangeBehaviorTo(nullptr);
	return result;
}

template <class BASE_NPC>
bool CAI_BehaviorHost<BASE_NPC>::ScheduledMoveToGoalEntity(int schedule, CBaseEntity* goalEntity, int movementActivity)
{
	// Dropped before the base is given the schedule, so that its id is looked up and translated as
	// the NPC's and not in a behavior's numbering.
	DropRunningBehavior();
	return BaseClass::ScheduledMoveToGoalEntity(schedule, goalEntity, movementActivity);
}

template <class BASE_NPC>
bool CAI_BehaviorHost<BASE_NPC>::ScheduledFollowPath(int schedule, CBaseEntity* pathEntity, int movementActivity)
{
	DropRunningBehavior();
	return BaseClass::ScheduledFollowPath(schedule, pathEntity, movementActivity);
}

// --- the bridge: the NPC's own operations ----------------------------------------------------------------------

template <class BASE_NPC> void CAI_BehaviorHost<BASE_NPC>::BackBridge_GatherConditions()
{
	// On an ordinary pass the flag is down and the NPC gathers here at the behavior's request.
	// During ChangeBehaviorTo it is up and the call does nothing.
	if (!m_bIsBehaviorGatheringConditions)
		BaseClass::GatherConditions();
}
// The qualified call matters in this and the similar bridge methods: a plain virtual call would be
// routed to the running behavior again, whose default would return here without end.
template <class BASE_NPC> int CAI_BehaviorHost<BASE_NPC>::BackBridge_SelectSchedule()
{
	return BaseClass::SelectSchedule();
}
template <class BASE_NPC> int CAI_BehaviorHost<BASE_NPC>::BackBridge_TranslateSchedule(int scheduleType)
{
	return BaseClass::TranslateSchedule(scheduleType);
}
template <class BASE_NPC> int CAI_BehaviorHost<BASE_NPC>::BackBridge_NPC_TranslateActivity(int activity)
{
	return BaseClass::NPC_TranslateActivity(activity);
}
template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::BackBridge_IsValidEnemy(CBaseEntity* entity)
{
	return BaseClass::IsValidEnemy(entity);
}
template <class BASE_NPC> CBaseEntity* CAI_BehaviorHost<BASE_NPC>::BackBridge_BestEnemy()
{
	return BaseClass::BestEnemy();
}
template <class BASE_NPC>
bool CAI_BehaviorHost<BASE_NPC>::BackBridge_IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint)
{
	return BaseClass::IsNodeValidForHintGroup(position, hint);
}
template <class BASE_NPC>
bool CAI_BehaviorHost<BASE_NPC>::BackBridge_IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint)
{
	return BaseClass::IsHintGroupMatch(position, node, hint);
}
template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::BackBridge_ShouldIgnoreSound(CSound*)
{
	return false;
}
template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::BackBridge_IsInterruptable()
{
	return BaseClass::IsInterruptable();
}
template <class BASE_NPC> bool CAI_BehaviorHost<BASE_NPC>::BackBridge_IsInScriptOrScene()
{
	return BaseClass::IsInScriptOrScene();
}
template <class BASE_NPC> int CAI_BehaviorHost<BASE_NPC>::BackBridge_OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	return BaseClass::OnTakeDamage_Alive(info);
}
template <class BASE_NPC> float CAI_BehaviorHost<BASE_NPC>::BackBridge_GetReasonableDistance()
{
	return BaseClass::GetReasonableDistance();
}
template <class BASE_NPC> float CAI_BehaviorHost<BASE_NPC>::BackBridge_GetCurrentTaskTimeout()
{
	return BaseClass::GetCurrentTaskTimeout();
}

#pragma once
// Human-shaped NPCs: the ranged attack paced by the shot regulator, ammunition
// conditions, the surprise head shot, barnacle reactions and pushing small
// physics props out of the way.
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_behaviorhost.h"
#include "server/ai_behaviors/ai_blendinghost.h"

class CAI_BaseHumanoid : public CAI_BlendingHost<CAI_BehaviorHost<CAI_BaseNPC>>
{
public:
	QV_CLASS(CAI_BaseHumanoid, CAI_BlendingHost<CAI_BehaviorHost<CAI_BaseNPC>>);

	// A barnacle noticing the NPC clears its schedule; one letting go of it removes it.
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	void AddCustomInterruptConditions() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	virtual void StartTaskRangeAttack1(const ScheduleTask* task);
	void RunTaskRangeAttack1(const ScheduleTask* task);
	void PickupWeaponHook() override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	bool OnMoveBlocked(AIMoveOutcome* result) override;
};

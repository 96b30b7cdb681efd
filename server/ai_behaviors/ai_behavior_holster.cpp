/*
 * Lets an NPC put its active weapon away or draw a carried one, each as a schedule that stops
 * movement and then runs one task. StartTask changes the weapon at once and stores the layer of
 * the matching gesture; RunTask then polls that layer until the animation has ended. m_bWeaponOut
 * records the outcome and keeps CanSelectSchedule from accepting while a weapon is already out.
 */
#include "server/ai_behaviors/ai_behavior_holster.h"

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/animation/basecombatweapon.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

namespace
{
CAI_ClassScheduleIdSpace g_holsterSpace;
// Neither schedule lists an interrupt, so no condition cuts a weapon change off halfway.
CAI_ClassSchedules g_holsterSchedules(
	"CAI_HolsterBehavior", &g_holsterSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
	{{"SCHED_HOLSTER_WEAPON", CAI_HolsterBehavior::SCHED_HOLSTER_WEAPON},
	 {"SCHED_DRAW_WEAPON", CAI_HolsterBehavior::SCHED_DRAW_WEAPON}},
	{{"TASK_HOLSTER_WEAPON", CAI_HolsterBehavior::TASK_HOLSTER_WEAPON},
	 {"TASK_DRAW_WEAPON", CAI_HolsterBehavior::TASK_DRAW_WEAPON}},
	{},
	{
		"Schedule SCHED_HOLSTER_WEAPON Tasks TASK_STOP_MOVING 0 TASK_HOLSTER_WEAPON 0 Interrupts",
		"Schedule SCHED_DRAW_WEAPON Tasks TASK_STOP_MOVING 0 TASK_DRAW_WEAPON 0 Interrupts",
	});

// Puts the active weapon away behind a disarm gesture; the gesture's layer, or -1.
int HolsterActiveWeapon(CAI_BaseNPC* npc)
{
	CBaseCombatWeapon* weapon = npc->GetActiveWeapon();
	if (!weapon)
		return -1;
	const int layer = npc->AddGesture(ACT_DISARM, true);
	// The weapon is hidden as the gesture starts, not when it ends. The local pointer is needed
	// because the NPC's active weapon is cleared afterwards.
	weapon->Holster(nullptr);
	weapon->AddEffects(EFFECTF_NODRAW);
	npc->ClearActiveWeapon();
	return layer;
}

// Draws the first weapon carried behind an arm gesture; the gesture's layer, or -1.
int DrawFirstWeapon(CAI_BaseNPC* npc)
{
	// Empty slots are skipped: with slot 0 empty and a weapon in slot 1, slot 1 is drawn and later
	// slots are not looked at.
	for (int i = 0; i < CBaseCombatCharacter::WeaponCount(); ++i)
	{
		CBaseCombatWeapon* weapon = npc->GetWeapon(i);
		if (!weapon)
			continue;
		const int layer = npc->AddGesture(ACT_ARM, true);
		npc->Weapon_Switch(weapon);
		return layer;
	}
	return -1;
}

bool GestureDone(CAI_BaseNPC* npc, int layer)
{
	// A negative layer means no gesture was started and counts as done, so an NPC without a weapon
	// does not wait forever. That test comes first to keep -1 from being used as a layer index. A
	// layer that is no longer valid also counts as done.
	return layer < 0 || !npc->IsValidLayer(layer) || npc->GetLayerCycle(layer) >= 1.0f;
}
} // namespace

DATA_BEGIN(CAI_HolsterBehavior)
DATA_FIELD(m_bWeaponOut, FIELD_BOOLEAN)
DATA_END()

bool CAI_HolsterBehavior::LoadClassSchedules() { return g_holsterSchedules.Load(); }
bool CAI_HolsterBehavior::AreClassSchedulesLoaded() { return g_holsterSchedules.AreLoaded(); }

CAI_HolsterBehavior::CAI_HolsterBehavior() { g_holsterSchedules.EnsureBehaviorLoaded(&LoadClassSchedules); }

CAI_ClassScheduleIdSpace* CAI_HolsterBehavior::GetClassScheduleIdSpace()
{
	return &g_holsterSpace;
}

bool CAI_HolsterBehavior::CanSelectSchedule()
{
	CAI_BaseNPC* npc = GetOuter();
	if (!npc->IsInterruptable() || npc->HasCondition(COND_RECEIVED_ORDERS))
		return false;
	// Only an NPC with an enemy and no weapon recorded as out qualifies.
	return npc->GetEnemy() != nullptr && !m_bWeaponOut;
}

void CAI_HolsterBehavior::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_HOLSTER_WEAPON:
		m_iGestureLayer = HolsterActiveWeapon(GetOuter());
		m_bWeaponOut = false;
		break;
	case TASK_DRAW_WEAPON:
		m_iGestureLayer = DrawFirstWeapon(GetOuter());
		// Asks for the active weapon instead of trusting the layer, since -1 tells only that no
		// gesture is playing.
		m_bWeaponOut = GetOuter()->GetActiveWeapon() != nullptr;
		break;
	default:
		BaseClass::StartTask(task);
		return;
	}
	// With nothing to animate the task completes in the same call; otherwise RunTask finishes it.
	if (GestureDone(GetOuter(), m_iGestureLayer))
		GetOuter()->TaskComplete();
}

void CAI_HolsterBehavior::RunTask(const ScheduleTask* task)
{
	// The stored layer belongs to these two tasks only, so every other task goes to the base class
	// before it is read.
	if (task->iTask != TASK_HOLSTER_WEAPON && task->iTask != TASK_DRAW_WEAPON)
	{
		BaseClass::RunTask(task);
		return;
	}
	if (GestureDone(GetOuter(), m_iGestureLayer))
		GetOuter()->TaskComplete();
}

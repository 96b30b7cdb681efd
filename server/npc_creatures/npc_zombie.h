/*
 * Declares the classic zombie as a layer over the shared zombie base: small overrides supply its
 * models, sounds and damage decisions, while its own conditions, tasks and schedules add door
 * pounding and the charge. The blocking door's handle and the two timers tie the door part
 * together. GatherConditions drops the handle once the door stands open, SelectFailSchedule
 * answers a blocked route with the bash schedule unless the rest timer is still running, and
 * starting the attack task draws the length of a bout.
 */
#pragma once
// "npc_zombie" and "npc_zombie_torso": the slow walking zombie with a classic
// headcrab. It lies slumped until woken, is flattened by heavy objects falling
// on it, pounds on closed doors in its way, sometimes charges an enemy it
// cannot reach, and moans only while it burns.
#include "server/ai_behaviors/ai_blendinghost.h"
#include "server/npc_creatures/npc_basezombie.h"
#include "server/world/simtimer.h"

class CBaseDoor;

class CZombie : public CAI_BlendingHost<CNPC_BaseZombie>
{
public:
	QV_CLASS(CZombie, CAI_BlendingHost<CNPC_BaseZombie>);
	DATA_DECLARE();

	enum
	{
		// Each enum starts at the base class's LAST_ value, so these ids follow on from the
		// inherited ones and cannot collide with them.
		COND_BLOCKED_BY_DOOR = LAST_BASE_ZOMBIE_CONDITION,
		COND_DOOR_OPENED,
		COND_ZOMBIE_CHARGE_TARGET_MOVED,
	};
	enum
	{
		TASK_ZOMBIE_EXPRESS_ANGER = LAST_BASE_ZOMBIE_TASK,
		TASK_ZOMBIE_YAW_TO_DOOR,
		TASK_ZOMBIE_ATTACK_DOOR,
		TASK_ZOMBIE_CHARGE_ENEMY,
	};
	enum
	{
		SCHED_ZOMBIE_BASH_DOOR = LAST_BASE_ZOMBIE_SCHEDULE,
		SCHED_ZOMBIE_WANDER_ANGRILY,
		SCHED_ZOMBIE_CHARGE_ENEMY,
		SCHED_ZOMBIE_FAIL,
	};
	static int ACT_ZOMBIE_TANTRUM, ACT_ZOMBIE_WALLPOUND;

	void Precache() override;
	void Spawn() override;
	int Classify() override;
	int GetRelationshipDisposition(CBaseEntity* target) override;
	void SetZombieModel() override;
	// A zombie that has already lost its headcrab refuses the torso form.
	bool CanBecomeTorso() override { return !m_fIsHeadless; }
	bool ShouldBecomeTorso(const CTakeDamageInfo& info, float ratio) override;
	bool IsSquashed(const CTakeDamageInfo& info) override;
	void MoanSound(EnvelopePoint* envelope, int pointCount) override;
	// Deliberately empty: it replaces the base's flinch check, so that check does nothing for this
	// zombie.
	void CheckFlinches() override {}
	int NPC_TranslateActivity(int activity) override;
	void UpdateSequenceState() override;
	bool OnObstructingDoor(AILocalMoveGoal_t* moveGoal, CBaseDoor* door, float distClear,
						   AIMoveOutcome* result) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void Ignite(float lifetime, bool npcOnly = true, float size = 0.0f, bool calledByLevelDesigner = false) override;
	void Extinguish() override;

	void FootstepSound(bool rightFoot) override;
	void FootscuffSound(bool rightFoot) override;
	void AttackHitSound() override;
	void AttackMissSound() override;
	void AttackSound() override;
	void DeathSound(const CTakeDamageInfo*) override;
	void AlertSound() override;
	void PainSound(const CTakeDamageInfo*) override;
	void IdleSound() override;
	const char* GetMoanSound(int index) override;
	const char* GetHeadcrabClassname() override { return "npc_headcrab"; }
	const char* GetLegsModel() override { return "models/zombie/classic_legs.mdl"; }
	const char* GetTorsoModel() override { return "models/zombie/classic_torso.mdl"; }
	const char* GetHeadcrabModel() override { return "models/headcrabclassic.mdl"; }

	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* GetSchedulingClassName() override { return "CZombie"; }
	void GatherConditions() override;
	void PrescheduleThink() override;
	void AddCustomInterruptConditions() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;

	// An entity handle, not a pointer: it reads as null once the door is removed, so test it
	// before each use.
	EHANDLE m_hBlockingDoor;
	float m_flDoorBashYaw = 0.0f;
	// Length of one pounding bout, drawn anew between 2 and 6 seconds.
	CRandSimTimer m_DurationDoorBash{2.0f, 6.0f};
	// Fixed rest of 3 seconds after a bout, during which a blocked route does not start another.
	CSimTimer m_NextTimeToStartDoorBash{3.0f};
	bool m_bIsSlumped = false;
	Vector m_vPositionCharged;

private:
	void ChooseDoorPoundActivity();
};

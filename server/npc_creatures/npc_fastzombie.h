#pragma once
// "npc_fastzombie": the agile zombie with a fast headcrab. It runs, leaps at
// its enemy and claws it on impact, climbs and jumps along the node graph's
// links, follows two claw swings with a frenzy and a big slash, and voices a
// moan and a gurgle whose pitch follows how near its enemy is.
#include "server/npc_creatures/npc_basezombie.h"

// The launch of the fast zombie's leap at a target under the gravity given
// (taken as 1 when 1 or less): the rise held to 16..120 units, the speed to 1000.
Vector FastZombieLeapVelocity(const Vector& from, const Vector& target, float gravity);

class CFastZombie : public CNPC_BaseZombie
{
public:
	QV_CLASS(CFastZombie, CNPC_BaseZombie);
	DATA_DECLARE();

	enum
	{
		TASK_FASTZOMBIE_DO_ATTACK = LAST_BASE_ZOMBIE_TASK,
		TASK_FASTZOMBIE_LAND_RECOVER,
		TASK_FASTZOMBIE_UNSTICK_JUMP,
		TASK_FASTZOMBIE_JUMP_BACK,
		TASK_FASTZOMBIE_VERIFY_ATTACK,
	};
	enum
	{
		COND_FASTZOMBIE_CLIMB_TOUCH = LAST_BASE_ZOMBIE_CONDITION,
	};
	enum
	{
		SCHED_FASTZOMBIE_RANGE_ATTACK1 = LAST_BASE_ZOMBIE_SCHEDULE,
		SCHED_FASTZOMBIE_UNSTICK_JUMP,
		SCHED_FASTZOMBIE_CLIMBING_UNSTICK_JUMP,
		SCHED_FASTZOMBIE_MELEE_ATTACK1,
	};
	static int ACT_FASTZOMBIE_LEAP_SOAR, ACT_FASTZOMBIE_LEAP_STRIKE, ACT_FASTZOMBIE_LAND_RIGHT,
		ACT_FASTZOMBIE_LAND_LEFT, ACT_FASTZOMBIE_FRENZY, ACT_FASTZOMBIE_BIG_SLASH;
	static int AE_FASTZOMBIE_LEAP, AE_FASTZOMBIE_GALLOP_LEFT, AE_FASTZOMBIE_GALLOP_RIGHT, AE_FASTZOMBIE_CLIMB_LEFT,
		AE_FASTZOMBIE_CLIMB_RIGHT;

	void Precache() override;
	void Spawn() override;
	void PostInitializeNPC() override;
	void SetZombieModel() override;
	float GetClawAttackRange() override { return 50.0f; }
	bool CanSwatPhysicsObjects() override { return false; }
	bool ShouldPlayFootstepMoan() override { return false; }
	bool ShouldBecomeTorso(const CTakeDamageInfo& info, float ratio) override;
	float MaxYawSpeed() override;
	int NPC_TranslateActivity(int activity) override;
	int RangeAttack1Conditions(float dot, float distance) override;
	int MeleeAttack1Conditions(float dot, float distance) override;
	bool IsJumpLegal(const Vector& start, const Vector& apex, const Vector& end) const override;
	bool MovementCost(int moveKinds, const Vector& start, const Vector& end, float* cost) override;
	void OnStateChange(NPC_STATE oldState, NPC_STATE newState) override;
	void AddCustomInterruptConditions() override;
	void OnScheduleChange() override;
	void StopLoopingSounds() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void OnChangeActivity(int newActivity) override;
	void HandleAnimEvent(animevent_t* event) override;
	void PrescheduleThink() override;

	void FootstepSound(bool rightFoot) override;
	void FootscuffSound(bool) override {}
	void AttackHitSound() override;
	void AttackMissSound() override;
	void AttackSound() override;
	void IdleSound() override;
	void AlertSound() override;
	void PainSound(const CTakeDamageInfo*) override;
	void DeathSound(const CTakeDamageInfo*) override;
	const char* GetMoanSound(int) override { return "NPC_FastZombie.Moan1"; }
	const char* GetHeadcrabClassname() override { return "npc_headcrab_fast"; }
	const char* GetLegsModel() override { return "models/gibs/fast_zombie_legs.mdl"; }
	const char* GetTorsoModel() override { return "models/gibs/fast_zombie_torso.mdl"; }
	const char* GetHeadcrabModel() override { return "models/headcrab.mdl"; }

	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* GetSchedulingClassName() override { return "CFastZombie"; }
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode) override;
	bool ShouldFailNav(bool movementFailed) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;

	void LeapAttack();
	void LeapAttackTouch(CBaseEntity* other);
	void ClimbTouch(CBaseEntity* other);
	void SoundInit();
	void SoundWake();
	void SoundSleep();

	float m_flDistFactor = 1.0f;
	uint8_t m_iClimbCount = 0;
	bool m_fHasScreamed = false;
	float m_flNextMeleeAttack = 0.0f;
	bool m_fJustJumped = false;
	float m_flTimeUpdateSound = 0.0f;
	CSoundPatch* m_pLayer2 = nullptr;
};

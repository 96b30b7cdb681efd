#pragma once
// Zombies: slow melee creatures that carry a headcrab on their head. The base
// claws by animation events, swats loose objects at its enemy, moans on a
// sound envelope, burns, loses its legs, is cut in two by sharp objects and
// lets its headcrab go, alive or as a ragdoll. The concrete zombies give the
// models, sounds and the headcrab kind.
#include <cstdint>

#include "server/ai/ai_basenpc.h"
#include "server/entry/util_world.h"

class CSoundPatch;
struct EnvelopePoint;

// How many zombies exist, and how many of them fight now (reset at each level start).
int32_t ZombieLiveCount();
int32_t ZombieAngryCount();
void SetZombieAngryCount(int32_t count);

enum HeadcrabRelease_t
{
	RELEASE_NO = 0,
	RELEASE_IMMEDIATE = 1,
	RELEASE_SCHEDULED = 2,
	RELEASE_VAPORIZE = 3,
	RELEASE_RAGDOLL = 4,
	RELEASE_RAGDOLL_SLICED_OFF = 5,
};

class CNPC_BaseZombie : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_BaseZombie, CAI_BaseNPC);
	DATA_DECLARE();

	enum
	{
		SCHED_ZOMBIE_CHASE_ENEMY = LAST_SHARED_SCHEDULE,
		SCHED_ZOMBIE_MOVE_SWATITEM,
		SCHED_ZOMBIE_SWATITEM,
		SCHED_ZOMBIE_ATTACKITEM,
		SCHED_ZOMBIE_RELEASECRAB,
		SCHED_ZOMBIE_MOVE_TO_AMBUSH,
		SCHED_ZOMBIE_WAIT_AMBUSH,
		SCHED_ZOMBIE_WANDER_MEDIUM,
		SCHED_ZOMBIE_WANDER_FAIL,
		SCHED_ZOMBIE_WANDER_STANDOFF,
		SCHED_ZOMBIE_MELEE_ATTACK1,
		LAST_BASE_ZOMBIE_SCHEDULE,
	};
	enum
	{
		TASK_ZOMBIE_DELAY_SWAT = LAST_SHARED_TASK,
		TASK_ZOMBIE_GET_PATH_TO_PHYSOBJ,
		TASK_ZOMBIE_SWAT_ITEM,
		TASK_ZOMBIE_DIE,
		TASK_ZOMBIE_RELEASE_HEADCRAB,
		LAST_BASE_ZOMBIE_TASK,
	};
	enum
	{
		COND_ZOMBIE_CAN_SWAT_ATTACK = LAST_SHARED_CONDITION,
		COND_ZOMBIE_RELEASECRAB,
		COND_ZOMBIE_LOCAL_MELEE_OBSTRUCTION,
		LAST_BASE_ZOMBIE_CONDITION,
	};

	static int ACT_ZOM_SWATLEFTMID, ACT_ZOM_SWATRIGHTMID, ACT_ZOM_SWATLEFTLOW, ACT_ZOM_SWATRIGHTLOW,
		ACT_ZOM_RELEASECRAB, ACT_ZOM_FALL;
	static int AE_ZOMBIE_ATTACK_RIGHT, AE_ZOMBIE_ATTACK_LEFT, AE_ZOMBIE_ATTACK_BOTH, AE_ZOMBIE_SWATITEM,
		AE_ZOMBIE_STARTSWAT, AE_ZOMBIE_STEP_LEFT, AE_ZOMBIE_STEP_RIGHT, AE_ZOMBIE_SCUFF_LEFT, AE_ZOMBIE_SCUFF_RIGHT,
		AE_ZOMBIE_ATTACK_SCREAM, AE_ZOMBIE_GET_UP, AE_ZOMBIE_POUND;

	// Keeps only loose physics objects no heavier than the limit: held, frozen or pinned ones cannot be swatted.
	class CZombieSwatEntitiesEnum : public CFlaggedEntitiesEnum
	{
	public:
		CZombieSwatEntitiesEnum(CBaseEntity** list, int capacity, float maxMass)
			: CFlaggedEntitiesEnum(list, capacity, 0), m_maxMass(maxMass)
		{
		}
		IterationReply EnumElement(IHandleEntity* handle) override;

	private:
		float m_maxMass;
	};

	CNPC_BaseZombie();
	~CNPC_BaseZombie() override;

	// --- body, damage, the headcrab (npc_basezombie.cpp) ----------------------------------------------
	void Spawn() override;
	void Precache() override;
	int Classify() override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	float GetHitgroupDamageMultiplier(int hitGroup, const CTakeDamageInfo& info) override;
	Vector HeadTarget(const Vector& posSrc) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	bool BecomeRagdoll(const CTakeDamageInfo& info, const Vector& forceVector) override;
	void Ignite(float lifetime, bool npcOnly = true, float size = 0.0f, bool calledByLevelDesigner = false) override;
	int NPC_TranslateActivity(int activity) override;
	void HandleAnimEvent(animevent_t* event) override;
	void StopLoopingSounds() override;
	void OnStateChange(NPC_STATE oldState, NPC_STATE newState) override;
	float MaxYawSpeed() override;
	bool OverrideMovementYaw(const AILocalMoveGoal_t& goal, float interval) override;
	int RangeAttack1Conditions(float, float) override { return 0; }
	int MeleeAttack1Conditions(float dot, float distance) override;
	bool IsSpecialCreature() override { return true; }
	bool ShouldPlayIdleSound() override { return false; }
	bool IsValidHintType(CAI_Hint*) override { return false; }
	const char* GetSchedulingClassName() override { return "CNPC_BaseZombie"; }
	bool OnInsufficientStopDist(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) override;

	virtual float GetClawAttackRange() { return 55.0f; }
	virtual void PoundSound();
	virtual bool IsChopped(const CTakeDamageInfo& info);
	virtual bool IsSquashed(const CTakeDamageInfo&) { return false; }
	virtual void DieChopped(const CTakeDamageInfo& info);
	virtual bool ShouldBecomeTorso(const CTakeDamageInfo& info, float ratio);
	virtual HeadcrabRelease_t ShouldReleaseHeadcrab(const CTakeDamageInfo& info, float ratio);
	virtual void SetZombieModel() {}
	virtual void BecomeTorso(const Vector& torsoForce, const Vector& legsForce);
	virtual bool CanBecomeTorso() { return false; }
	virtual bool HeadcrabFits(CBaseAnimating* crab);
	virtual bool CanSwatPhysicsObjects() { return true; }
	virtual bool MustCloseToAttack() { return true; }
	virtual CBaseEntity* ClawAttack(float distance, int damage, const QAngle& viewPunch, const Vector& velocityPunch,
									int bloodOrigin);
	virtual bool ShouldPlayFootstepMoan();
	virtual void AttackSound() = 0;
	virtual void AttackHitSound() = 0;
	virtual void AttackMissSound() = 0;
	virtual void FootstepSound(bool rightFoot) = 0;
	virtual void FootscuffSound(bool rightFoot) = 0;
	virtual bool CanPlayMoanSound();
	virtual void MoanSound(EnvelopePoint* envelope, int pointCount);
	virtual const char* GetMoanSound(int index) = 0;
	virtual const char* GetHeadcrabClassname() = 0;
	virtual const char* GetLegsModel() = 0;
	virtual const char* GetTorsoModel() = 0;
	virtual const char* GetHeadcrabModel() = 0;

	bool FindNearestPhysicsObject(int maxMass);
	float DistToPhysicsEnt();
	int GetSwatActivity();
	bool ReleaseHeadcrab(const Vector& origin, const Vector& velocity, bool removeHead, bool ragdollBody,
						 bool ragdollCrab);
	void SetHeadcrabSpawnLocation(int attachment, CBaseAnimating* crab);
	void CopyRenderColorTo(CBaseEntity* entity);
	bool IsTorso() const { return m_fIsTorso; }
	bool IsHeadless() const { return m_fIsHeadless; }

	// --- decisions (npc_basezombie_schedules.cpp) ------------------------------------------------------
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	static bool EnsureClassRegistered();
	static CAI_ClassScheduleIdSpace& ZombieIdSpace();
	void GatherConditions() override;
	void PrescheduleThink() override;
	void OnScheduleChange() override;
	void AddCustomInterruptConditions() override;
	int SelectSchedule() override;
	int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode) override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;

	// The two-point envelope the get-up moan plays; its fade comes from "zombie_decaymin" and "zombie_decaymax".
	static EnvelopePoint s_moanEnvelope[2];

	// Fields, in the order they are saved.
	CSoundPatch* m_pMoanSound = nullptr;
	bool m_fIsTorso = false;
	bool m_fIsHeadless = false;
	float m_flNextFlinch = 0.0f;
	bool m_bHeadShot = false;
	float m_flBurnDamage = 0.0f;
	float m_flBurnDamageResetTime = 0.0f;
	EHANDLE m_hPhysicsEnt;
	float m_flNextMoanSound = 0.0f;
	float m_flNextSwat = 0.0f;
	float m_flNextSwatScan = 0.0f;
	float m_crabHealth = 0.0f;
	float m_flMoanPitch = 0.0f;
	int m_iMoanSound = 0;
	EHANDLE m_hObstructor;

protected:
	// The model, hull and eyes of a whole zombie or a torso; shared by the kinds that change hull.
	void SetModelAndHull(const char* wholeModel, const char* torsoModel);
};

#pragma once
// The ichthyosaur: a large swimming predator that steers itself through deep
// water (its own velocity model instead of the navigator's), bites whoever
// comes close in front of it, patrols after a bite and thrashes when stranded.
// It also carries a hold that drags a victim in front of its mouth; nothing in
// the game starts one yet, and nothing gives it a path target to swim to.
#include "server/ai/ai_basenpc.h"

class CNPC_Ichthyosaur : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_Ichthyosaur, CAI_BaseNPC);
	DATA_DECLARE();

	enum
	{
		SCHED_ICH_CHASE_ENEMY = LAST_SHARED_SCHEDULE,
		SCHED_ICH_PATROL_RUN,
		SCHED_ICH_PATROL_WALK,
		SCHED_ICH_DROWN_VICTIM,
		SCHED_ICH_MELEE_ATTACK1,
		SCHED_ICH_THRASH,
	};
	enum
	{
		TASK_ICH_GET_PATH_TO_RANDOM_NODE = LAST_SHARED_TASK,
		TASK_ICH_GET_PATH_TO_DROWN_NODE,
		TASK_ICH_THRASH_PATH,
	};
	enum
	{
		ICH_AE_BITE = 11,
		ICH_AE_GROWL = 12,
	};

	static int ACT_ICH_THRASH, ACT_ICH_BITE_HIT, ACT_ICH_BITE_MISS;

	// Steering limits in the fish's own frame, per second.
	static constexpr float kSteerForward = 256.0f;
	static constexpr float kSteerRight = 1024.0f;
	static constexpr float kSteerUp = 512.0f;

	CNPC_Ichthyosaur();

	void Spawn() override;
	void Precache() override;
	int Classify() override { return 4; }
	bool FVisible(CBaseEntity* entity, int traceMask = 0x4081, CBaseEntity** blocker = nullptr) override;
	void HandleAnimEvent(animevent_t* event) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void PrescheduleThink() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CNPC_Ichthyosaur"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	float MaxYawSpeed() override;
	bool OverrideMove(float interval) override;
	int MeleeAttack1Conditions(float dot, float distance) override;
	void AdjustTowardEntity(CBaseEntity* entity, Vector* position) override;
	float GetReasonableDistance() const override;

	void Bite();
	bool TouchingBottom();
	void EnsnareVictim(CBaseEntity* victim);
	void ReleaseVictim();
	void DragVictim(float stepLength);
	void DoMovement(float interval, const Vector& target, bool arrive);
	// Steers along the navigator's path; nothing attaches it (see unreached-allowed).
	void SwimToWaypoint(float interval);
	void SteerArrive(const Vector& target, Vector& steering);
	void SteerSeek(const Vector& target, Vector& steering);
	bool SteerAvoidObstacles(const Vector& velocity, const Vector& forward, const Vector& right, const Vector& up,
							 Vector& correction);
	void ClampSteer(Vector& steering, Vector& local, const Vector& forward, const Vector& right, const Vector& up);
	void AddSwimNoise(Vector& velocity);
	void SetPoses(const Vector& local, float speed);

	// The push away from the floor or the surface for a probe that got this far (0..1).
	static float ProbePush(float fraction);
	// The body pitch for a vertical speed over a speed, in degrees; 0 at rest.
	static float PitchForVelocity(float verticalSpeed, float speed);
	// A bite's damage to a player: tripled in water while held, or while at half health or more.
	static float PlayerBiteDamage(float damage, int waterLevel, bool holding, int health, int maxHealth);

	CBaseEntity* Victim() const { return m_pVictim.Get(); }

	// The held entity; a handle, so a victim removed mid-hold ends it.
	EHANDLE m_pVictim;
	Vector m_vecLastMoveTarget;
	float m_flNextBiteTime = 0.0f;
	float m_flHoldTime = 0.0f;
	float m_flSwimSpeed = 0.0f;
	float m_flTailYaw = 0.0f;
	float m_flTailPitch = 0.0f;
	float m_flNextPingTime = 0.0f;
	float m_flNextGrowlTime = 0.0f;
	bool m_bHasMoveTarget = false;
	bool m_bIgnoreSurface = false;

private:
	static bool EnsureClassRegistered();
	void UpdateGroundSpeed();
};

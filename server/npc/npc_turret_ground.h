#pragma once
// "npc_turret_ground": a gun its parent raises and lowers. Raised (or seen by a
// player) and enabled, it scans the area before it with three blue laser beams,
// fires at any enemy it sees, and reports "OnAreaClear" 7 s after its last
// sighting. Only missiles hurt it; dead, it smokes and sparks a while.
#include "server/ai/ai_basenpc.h"
#include "server/entity/ehandle.h"

class CNPC_GroundTurret : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_GroundTurret, CAI_BaseNPC);
	DATA_DECLARE();

	enum
	{
		SCHED_GROUND_TURRET_IDLE = LAST_SHARED_SCHEDULE,
		SCHED_GROUND_TURRET_ATTACK,
	};
	enum
	{
		TASK_GROUNDTURRET_SCAN = LAST_SHARED_TASK,
	};

	CNPC_GroundTurret();
	void Spawn() override;
	void Precache() override;
	int Classify() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void MakeTracer(const Vector& source, const TraceResult& trace, int tracerType) override;
	Vector EyePosition() override;
	bool FVisible(CBaseEntity* entity, int traceMask = 0x4081, CBaseEntity** blocker = nullptr) override;
	bool CreateVPhysics() override;
	bool CanBecomeRagdoll() override { return false; }
	int NPC_TranslateActivity(int activity) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	Vector GetAttackSpread(CBaseCombatWeapon*, CBaseEntity*) override { return Vector(0.04362f, 0.04362f, 0.04362f); }
	void PostInitializeNPC() override {}
	void GatherConditions() override;
	void PrescheduleThink() override;
	int SelectSchedule() override { return SCHED_GROUND_TURRET_IDLE; }
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CNPC_GroundTurret"; }
	bool AreClassSchedulesLoaded() override;
	bool QuerySeeEntity(CBaseEntity* entity) override;
	void DeathSound(const CTakeDamageInfo*) override { EmitSound("NPC_FloorTurret.Die"); }
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }

	void InputEnable(InputData& data);
	void InputDisable(InputData& data);

	void DeathEffects();
	void FireShot();
	void ScanWithBeams();
	void ProjectBeam(const Vector& start, const Vector& direction, int width, int brightness, float duration);
	bool IsRaised();
	bool IsActive();

	float TimeNextShoot() const { return m_flTimeNextShoot; }
	float TimeLastSawEnemy() const { return m_flTimeLastSawEnemy; }
	CBaseEntity* Smoke() const { return m_pSmoke.Get(); }
	int DeathSparks() const { return m_iDeathSparks; }

private:
	int m_iAmmoType = -1;
	EHANDLE m_pSmoke;
	Vector m_vecSpread;
	bool m_bEnabled = false;
	float m_flTimeNextShoot = 0.0f;
	float m_flTimeLastSawEnemy = 0.0f;
	int m_iDeathSparks = 0;
	bool m_bHasExploded = false;
	float m_flSensingDist = 0.0f;
	float m_flTimeNextPing = 0.0f;
	bool m_bSeeEnemy = false;
	Vector m_vecClosedPos;
	Vector m_vecLightOffset;
	COutputEvent m_OnAreaClear;
};

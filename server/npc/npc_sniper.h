#pragma once
// "npc_sniper" ("proto_sniper"): a stationary marksman that paints its target with
// a sweeping blue laser before each shot and fires a slow, visible bullet. It shoots
// decoys near an enemy it cannot hit, near misses when frustrated, and sweeps its
// laser over named target points ("info_snipertarget") when told to.
// "sniperbullet": that bullet, punching through up to two thin surfaces.
#include "server/ai/ai_basenpc.h"
#include "server/entity/ehandle.h"
#include "server/entity/pointentity.h"

class CBeam;
class CSniperTarget;

constexpr int SF_SNIPER_HIDDEN = 0x10000;
constexpr int SF_SNIPER_VIEWCONE = 0x20000;
constexpr int SF_SNIPER_NOCORPSE = 0x40000;
constexpr int SF_SNIPER_STARTDISABLED = 0x80000;

constexpr int SF_SNIPERTARGET_SHOOTME = 0x1;
constexpr int SF_SNIPERTARGET_NOINTERRUPT = 0x2;
constexpr int SF_SNIPERTARGET_SNAPSHOT = 0x4;
constexpr int SF_SNIPERTARGET_RESUME = 0x8;
constexpr int SF_SNIPERTARGET_SNAPTO = 0x10;

// The most members a sweep group holds; further matching targets are left out.
constexpr int SNIPER_MAX_GROUP_TARGETS = 16;

class CProtoSniper : public CAI_BaseNPC
{
public:
	QV_CLASS(CProtoSniper, CAI_BaseNPC);
	DATA_DECLARE();

	enum
	{
		SCHED_PSNIPER_SCAN = LAST_SHARED_SCHEDULE,
		SCHED_PSNIPER_CAMP,
		SCHED_PSNIPER_ATTACK,
		SCHED_PSNIPER_RELOAD,
		SCHED_PSNIPER_ATTACKDECOY,
		SCHED_PSNIPER_SUPPRESSED,
		SCHED_PSNIPER_DISABLEDWAIT,
		SCHED_PSNIPER_FRUSTRATED_ATTACK,
		SCHED_PSNIPER_SWEEP_TARGET,
		SCHED_PSNIPER_SWEEP_TARGET_NOINTERRUPT,
		SCHED_PSNIPER_SNAPATTACK,
		SCHED_PSNIPER_NO_CLEAR_SHOT,
	};
	enum
	{
		TASK_SNIPER_FRUSTRATED_ATTACK = LAST_SHARED_TASK,
		TASK_SNIPER_PAINT_ENEMY,
		TASK_SNIPER_PAINT_DECOY,
		TASK_SNIPER_PAINT_FRUSTRATED,
		TASK_SNIPER_PAINT_SWEEP_TARGET,
		TASK_SNIPER_ATTACK_CURSOR,
		TASK_SNIPER_PAINT_NO_SHOT,
	};
	enum
	{
		COND_SNIPER_CANATTACKDECOY = LAST_SHARED_CONDITION,
		COND_SNIPER_SUPPRESSED,
		COND_SNIPER_ENABLED,
		COND_SNIPER_DISABLED,
		COND_SNIPER_FRUSTRATED,
		COND_SNIPER_SWEEP_TARGET,
		COND_SNIPER_NO_SHOT,
	};

	CProtoSniper();
	void Spawn() override;
	void Precache() override;
	bool KeyValue(const char* keyName, const char* value) override;
	int Classify() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void UpdateOnRemove() override;
	Vector EyePosition() override;
	bool FVisible(CBaseEntity* entity, int traceMask = 0x4081, CBaseEntity** blocker = nullptr) override;
	bool FInViewConeEntity(CBaseEntity* entity) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void PrescheduleThink() override;
	void OnScheduleChange() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CProtoSniper"; }
	// Registers the class's symbols and texts once per generation of the schedule manager.
	static bool LoadClassSchedules();
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	void UpdateEfficiency(bool inPVS) override;
	bool QuerySeeEntity(CBaseEntity* entity) override;
	void ProcessHeardSounds() override;
	bool IsSenseSpecial() override { return true; }
	int GetSoundInterests() override { return m_fEnabled ? 0x808 : 0; }
	float MaxYawSpeed() override { return 60.0f; }
	int RangeAttack1Conditions(float dot, float distance) override;
	bool WeaponLOSCondition(const Vector&, const Vector&, bool) override { return true; }
	bool ShouldMoveAndShoot() override { return true; }

	void InputEnableSniper(InputData& data);
	void InputDisableSniper(InputData& data);
	void InputSetDecoyRadius(InputData& data);
	void InputSweepTarget(InputData& data);
	void InputSweepTargetHighestPriority(InputData& data);
	void InputSweepGroupRandomly(InputData& data);
	void SetSweepTargetByName(const char* name);

	// Aiming, the laser and the shot.
	Vector GetMuzzlePoint();
	bool IsShotClear(CBaseEntity* entity);
	Vector PredictAimPoint(CBaseEntity* target);
	bool PickDecoy();
	bool PickNearMiss();
	void ShowLaser(const Vector& aimPoint, const Vector& deviance);
	void RemoveLaser();
	void SweepLaserTo(const Vector& target, float paintTime);
	Vector SlerpAimDirection(const Vector& start, const Vector& paintStart, const Vector& target, float fraction);
	bool ShootAt(const Vector& point);
	void SendPointerEffect();
	bool ShouldSnapShoot();
	// The eased progress of the running paint: 0 at its start, 1 when the wait ends.
	float PaintProgress(float paintTime);

	CBeam* Laser() const;
	CBaseEntity* SweepTarget() const { return m_hSweepTarget.Get(); }
	int NumGroupTargets() const { return m_iNumGroupTargets; }
	bool IsEnabled() const { return m_fEnabled; }
	bool IsPatient() const { return m_fIsPatient; }
	bool IsLoaded() const { return m_fWeaponLoaded; }
	int Misses() const { return m_iMisses; }
	const Vector& PaintCursor() const { return m_vecPaintCursor; }

private:
	bool m_fWeaponLoaded = false;
	bool m_fEnabled = false;
	bool m_fIsPatient = false;
	float m_flPatience = 0.0f;
	int m_iMisses = 0;
	EHANDLE m_hDecoyObject;
	EHANDLE m_hSweepTarget;
	Vector m_vecDecoyObjectTarget;
	Vector m_vecFrustratedTarget;
	Vector m_vecPaintStart;
	float m_flPaintTime = 0.0f;
	Vector m_vecPaintCursor;
	float m_flFrustration = 0.0f;
	float m_flThinkInterval = 0.0f;
	float m_flDecoyRadius = 256.0f;
	EHANDLE m_pBeam;
	bool m_fSnapShot = false;
	int m_iNumGroupTargets = 0;
	EHANDLE m_pGroupTarget[SNIPER_MAX_GROUP_TARGETS];
	int m_iBeamBrightness = 100;
	float m_flShieldDist = 0.0f;
	float m_flShieldRadius = 0.0f;
	float m_flTimeLastAttackedPlayer = 0.0f;
	bool m_bSweepHighestPriority = false;
};

class CSniperTarget : public CPointEntity
{
public:
	QV_CLASS(CSniperTarget, CPointEntity);
	DATA_DECLARE();
	bool KeyValue(const char* keyName, const char* value) override;
	string_t m_iszGroupName = STRING_NONE;
};

class CSniperBullet : public CBaseEntity
{
public:
	QV_CLASS(CSniperBullet, CBaseEntity);
	DATA_DECLARE();

	CSniperBullet() : CBaseEntity(true) {}
	void Precache() override {}
	bool Launch(const Vector& origin, const Vector& target, CBaseEntity* owner);
	void BulletThink();

	bool IsActive() const { return m_fActive; }
	int Impacts() const { return m_iImpacts; }
	const Vector& Direction() const { return m_vecDir; }

	float m_SoundTime = 1e9f;
	int m_AmmoType = -1;
	int m_PenetratedAmmoType = -1;
	bool m_fActive = false;
	int m_iImpacts = 0;
	Vector m_vecDir;
	float m_flLastThink = 0.0f;
	Vector m_vecStart;
	Vector m_vecEnd;
};

// The laser's halo and the muzzle flash, their model indices kept for the shots.
void PrecacheSniperSprites();
// The "bulletspeed" value, or the default 6000 when it is 0 or less (a divisor).
float SniperBulletSpeed();

#pragma once
// The common base of the aircraft that fly along chains of path tracks (the
// attack helicopter, the gunship, the dropship). The track pather says where the
// aircraft should be; this class adds a fixed-rate hunting think, a simple flight
// model that steers there with thrust, pitch, roll and yaw impulses and drag,
// rotor sounds shifted for the player's motion, gun and missile switches, a
// dying spin, a delayed removal and the rotor wash that pushes loose objects.
//
// It is never placed by itself (no factory name): the derived classes give it
// a model, sounds (m_pRotorSound, m_pRotorBlast), bounds and weapons.
#include "brodel1/containers/utlvector.h"
#include "server/ai_navigation/ai_trackpather.h"

class CSoundPatch;

// One object the rotor wash pushes, and since when.
struct washentity_t
{
	DATA_DECLARE_PLAIN();

	EHANDLE hEntity;
	float flWashStartTime = 0.0f;
};

class CBaseHelicopter : public CAI_TrackPather
{
public:
	QV_CLASS(CBaseHelicopter, CAI_TrackPather);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	QV_SEND_TABLE_ACCESS(DT_BaseHelicopter);

	enum
	{
		SF_NOWASH = 0x20,
		SF_AWAITINPUT = 0x40,
	};
	enum
	{
		BITS_HELICOPTER_GUN_ON = 0x1,
		BITS_HELICOPTER_MISSILE_ON = 0x2,
	};
	static constexpr float kThinkInterval = 0.1f;
	static constexpr float kWashAltitude = 1024.0f;
	// The search for objects to push stops at this many listed.
	static constexpr int kMaxWashEntities = 6;

	CBaseHelicopter();
	~CBaseHelicopter() override;

	// --- entity and NPC operations ---
	void Spawn() override;
	void Precache() override {}
	void UpdateOnRemove() override;
	void StopLoopingSounds() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	int BloodColor() override { return -1; }
	int Classify() override;
	void Ignite(float, bool = true, float = 0.0f, bool = false) override {}
	void GatherEnemyConditions(CBaseEntity* enemy) override;
	// Marks the enemy as having eluded the aircraft when it is not seen now and
	// has not been for that many seconds.
	void MarkEnemyEludedWhenUnseen(CBaseEntity* enemy, float seconds);
	void SetTransmit(TransmitCheck* info, bool always) override;
	void DrawDebugGeometryOverlays() override;

	// --- the track pather's target hooks ---
	bool GetPatherTargetPoint(Vector* point) override;
	CBaseEntity* GetPatherTargetEntity() override { return GetEnemy(); }

	// --- the aircraft's own operations, which the derived classes may replace ---
	virtual bool ChooseEnemy();
	virtual void PostHunt() {}
	virtual void FlyTouch(CBaseEntity*) {}
	virtual void CrashTouch(CBaseEntity* other);
	virtual void HelicopterThink();
	virtual void DyingThink();
	virtual void NullThink();
	virtual void Startup();
	virtual void Flight();
	virtual void PreHunt() {}
	virtual void Hunt();
	virtual bool IsCrashing() const { return m_lifeState != LIFESTATE_ALIVE; }
	virtual float GoalSpeedStep() const { return 5.0f; }
	virtual void ApplySidewaysDrag(const Vector& right);
	virtual void ApplyGeneralDrag();
	virtual bool IsFiringGun() { return true; }
	virtual float GetRotorVolume() { return m_bSuppressSound ? 0.0f : 1.0f; }
	virtual void InitializeRotorSound();
	virtual void UpdateRotorSoundPitch(int pitch);
	virtual void FireMissiles() {}
	virtual void ApplyRotorWash(float altitude, const Vector& rotorOrigin);
	virtual void AfterTrackNavigation() {}
	virtual void UpdateDesiredFacing();
	virtual float GetMaxSpeed() const { return m_flPathMaxSpeed != 0.0f ? m_flPathMaxSpeed : m_flMaxSpeed; }
	virtual float GetMaxSpeedFiring() const { return m_flPathMaxSpeed != 0.0f ? m_flPathMaxSpeed : m_flMaxSpeedFiring; }
	virtual float LookDistance() const { return 4092.0f; }
	virtual void UpdateRotorSoundVolume();

	// --- services for the derived aircraft ---
	void UpdateEnemy();
	void UpdateWeaponState();
	// Where to steer this step: toward the desired position (or ahead along the
	// path while leading), limited to speed x timeStep, plus the random jitter.
	// The sideways offset shifts the point off the path (to its right) while leading.
	void ComputeActualTargetPosition(float speed, float timeStep, Vector* position, float sideways = 0.0f);
	void UpdatePlayerDopplerShift();
	// The point of the segment toward the current path target nearest to the
	// aircraft, kept between the segment's ends; the origin without a target.
	Vector ClosestPointOnCurrentPath() const;
	// The rotor pitch the player hears: 100 when neither moves, within 50..250.
	static int DopplerPitch(const Vector& toPlayer, const Vector& playerVelocity, const Vector& aircraftVelocity);
	void DestroyRotorWash();
	void DelayedKillThink();

	// --- the rotor wash (basehelicopter_wash.cpp) ---
	void RotorWashThink();
	void PushWashObjects(const Vector& rotorOrigin, float altitude);
	// Pushes one listed object; false when it leaves the list.
	bool PushWashEntry(washentity_t* entry, const Vector& washOrigin);
	void TiltAirboatInWash(CBaseEntity* airboat, const Vector& direction, float washAmount);
	// The downward force the wash puts on an airboat whose up vector this is; 0 past 30 degrees of tilt.
	static float AirboatTiltStrength(const Vector& up, const Vector& direction, float washAmount);

	// --- inputs ---
	void InputActivate(InputData& data);
	void InputGunOn(InputData& data) { m_fHelicopterFlags |= BITS_HELICOPTER_GUN_ON; }
	void InputGunOff(InputData& data) { m_fHelicopterFlags &= ~BITS_HELICOPTER_GUN_ON; }
	void InputMissileOn(InputData& data) { m_fHelicopterFlags |= BITS_HELICOPTER_MISSILE_ON; }
	void InputMissileOff(InputData& data) { m_fHelicopterFlags &= ~BITS_HELICOPTER_MISSILE_ON; }
	void InputEnableRotorWash(InputData& data) { RemoveSpawnFlags(SF_NOWASH); }
	void InputDisableRotorWash(InputData& data) { AddSpawnFlags(SF_NOWASH); }
	void InputMoveTopSpeed(InputData& data);
	void InputSetAngles(InputData& data);
	void InputEnableRotorSound(InputData& data) { m_bSuppressSound = false; }
	void InputDisableRotorSound(InputData& data) { m_bSuppressSound = true; }
	void InputKill(InputData& data);

	// --- state the derived classes and tests read ---
	int GetHelicopterFlags() const { return m_fHelicopterFlags; }
	float GetGoalSpeed() const { return m_flGoalSpeed; }
	void SetGoalSpeed(float speed) { m_flGoalSpeed = speed; }
	float GetForce() const { return m_flForce; }
	float GetStartupTime() const { return m_flStartupTime; }
	CBaseEntity* GetRotorWash() const { return m_hRotorWash.Get(); }
	const CUtlVector<washentity_t>& WashList() const { return m_hEntitiesPushedByWash; }
	CSoundPatch* GetRotorSound() const { return m_pRotorSound; }
	CSoundPatch* GetRotorBlast() const { return m_pRotorBlast; }
	bool IsSoundSuppressed() const { return m_bSuppressSound; }
	const Vector& GetTargetPosition() const { return m_vecTargetPosition; }
	const Vector& GetDesiredFaceDir() const { return m_vecDesiredFaceDir; }

protected:
	CSoundPatch* m_pRotorSound = nullptr;
	CSoundPatch* m_pRotorBlast = nullptr;
	float m_flForce = 0.0f;
	int m_fHelicopterFlags = 0;
	Vector m_vecDesiredFaceDir;
	float m_flLastSeen = 0.0f;
	float m_flPrevSeen = 0.0f;
	int m_iSoundState = 0; // not saved: 0 rotor sounds not started, 2 started
	Vector m_vecTargetPosition;
	float m_flMaxSpeed = 0.0f;
	float m_flMaxSpeedFiring = 0.0f;
	float m_flGoalSpeed = 0.0f;
	float m_flInitialSpeed = 0.0f;
	float m_flRandomOffsetTime = 0.0f;
	Vector m_vecRandomOffset;
	float m_flRotorWashEntitySearchTime = 0.0f;
	bool m_bSuppressSound = false;
	EHANDLE m_hRotorWash;
	Vector m_cullBoxMins;
	Vector m_cullBoxMaxs;
	CUtlVector<washentity_t> m_hEntitiesPushedByWash;
	float m_flStartupTime = 0.0f;
};

// The cube a cull box becomes: the largest absolute component of either
// corner, on every axis, either way.
void HelicopterCullCube(const Vector& mins, const Vector& maxs, Vector* cubeMins, Vector* cubeMaxs);

#pragma once
// Mounted guns: a gun on a mount that turns within limits around where it was
// placed, tracks a target on its own or obeys a player or an NPC gunner, and
// fires through an operation each kind of gun replaces.
#include "brodel1/math/mathlib.h"
#include "server/entity/baseentity.h"
#include "server/entity/entityoutput.h"

class CAI_BaseNPC;
class CBaseCombatCharacter;
class CBasePlayer;

// The gun's spawn-flag word; the bits marked "state" are kept there at run time.
enum : int
{
	SF_TANK_ACTIVE = 0x1,
	SF_TANK_PLAYER = 0x2,			 // state: a player is in control
	SF_TANK_LINEOFSIGHT = 0x10,		 // the target must be visible; may fire while still turning
	SF_TANK_CANCONTROL = 0x20,		 // a player may take control, and an NPC gunner is searched for
	SF_TANK_DAMAGE_KICK = 0x40,		 // takes damage
	SF_TANK_AIM_AT_POS = 0x80,		 // state: aiming at a fixed position
	SF_TANK_AIM_ASSISTANCE = 0x100,	 // the player's shots bend toward aim targets
	SF_TANK_NPC = 0x200,			 // state: an NPC is in control
	SF_TANK_NPC_CONTROLLABLE = 0x400, // NPCs may man the gun
	SF_TANK_NPC_SET_CONTROLLER = 0x800, // only the input chooses the NPC gunner
	SF_TANK_ALLOW_PLAYER_HITS = 0x1000, // an NPC gunner does not check for friends in the way
	SF_TANK_IGNORE_RANGE_IN_VIEWCONE = 0x2000,
	SF_TANK_NOTSOLID = 0x8000,
	SF_TANK_SOUNDON = 0x10000,		 // state: the turning sound plays
};

class CFuncTank : public CBaseEntity
{
public:
	QV_CLASS(CFuncTank, CBaseEntity);
	DATA_DECLARE();

	CFuncTank();
	~CFuncTank() override;

	// --- entity operations ---------------------------------------------------------
	void Spawn() override;
	void Precache() override;
	bool KeyValue(const char* keyName, const char* value) override;
	bool KeyValueVector(const char* keyName, const Vector& value) override
	{
		return BaseClass::KeyValueVector(keyName, value);
	}
	bool KeyValueFloat(const char* keyName, float value) override;
	void Activate() override;
	int ObjectCaps() override;
	void Think() override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	bool OnControls(CBaseEntity* tested) override;
	void PhysicsSimulate() override;
	void UpdateOnRemove() override;
	bool CreateVPhysics() override;
	const char* GetTracerType() override;
	int DrawDebugTextOverlays() override;
	void DrawDebugGeometryOverlays() override;

	// --- what each kind of gun may replace ----------------------------------------
	virtual void OnControlGained() {}
	virtual void OnControlLost() {}
	virtual void DoMuzzleFlash();
	// 0: the gun does not lead its targets.
	virtual float GetShotSpeed() { return 0.0f; }
	virtual Vector GetBarrelWorldPosition();
	virtual void SetNextAttack(float time) { m_flNextAttack = time; }
	// The base makes the muzzle effects and fires "OnFire"; each gun calls it last.
	virtual void Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker);
	virtual void TryFire(const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker);
	virtual void PlayerFireFrame();

	// --- aiming ----------------------------------------------------------------------
	QAngle ComputeAimAngles(const Vector& localTarget) const;
	// Turns toward the angles within the limits; true when the goal had to be clamped.
	bool TurnTowardAngles(const QAngle& angles, float* pitchError = nullptr, float* yawError = nullptr);
	void TrackCurrentTarget();
	Vector ComputeLeadPoint(const Vector& barrel, CBaseEntity* entity);
	bool MayFireNow();
	void DropTarget();
	// The gun's local angles as a world direction through the parent's transform.
	Vector AimForward() const;
	const Vector& SpreadVector() const;
	// forward bent by a random point of the spread cone along right and up.
	Vector SpreadDirection(const Vector& forward, const Vector& right, const Vector& up) const;
	float GetNextAttack() const { return m_flNextAttack; }

	// --- controllers --------------------------------------------------------------------
	bool IsPlayerControlled();
	bool IsNpcControlled();
	bool HasController() { return m_hController.Get() != nullptr; }
	CBaseCombatCharacter* GetController();
	bool BeginControl(CBaseCombatCharacter* controller);
	void EndControl();
	bool StartControl(CBaseCombatCharacter* controller) { return BeginControl(controller); }
	// For the NPC gunner's behaviour.
	bool FindManPointPosition(Vector* position);
	bool ControllerHasEnemy();
	bool IsInAimCone(CBaseEntity* entity);
	bool HasClearShotTo(CBaseEntity* entity);
	void NpcFire();
	void NoteEnemyIsPlayer();
	void CancelNpcRoute();
	bool IsNpcOnRoute() const { return m_bNPCInRoute; }
	void ClearNpcOnRoute() { m_bNPCInRoute = false; }
	int GetAmmoCount() const { return m_iAmmoCount; }
	void SearchForNpcController();
	// A player takes over from the NPC gunner: only from an ally of that player.
	bool DisplaceNpcController(CBasePlayer* player);
	// The control volume a player must stand in; null (with the error) when it is missing.
	CBaseEntity* ResolveControlVolume();
	bool IsInControlVolume(CBaseEntity* character);

	Vector PlayerAimPoint();
	Vector NpcAimPoint();
	void AimAtControllerPoint(const Vector& worldPoint);

	// --- inputs ----------------------------------------------------------------------------
	void InputActivate(InputData& data);
	void InputDeactivate(InputData& data);
	void InputSetFireRate(InputData& data);
	// The "firerate" key and input: a rate that is not finite or is beyond any
	// gun is refused with a warning and the old rate kept.
	bool SetFireRateChecked(float rate);
	void InputSetDamage(InputData& data);
	void InputSetTargetPosition(InputData& data);
	void InputSetTargetDir(InputData& data);
	void InputSetTargetEntityName(InputData& data);
	void InputSetTargetEntity(InputData& data);
	void InputClearTargetEntity(InputData& data);
	void InputFindNPCToManTank(InputData& data);
	void InputStopFindingNPCs(InputData& data);
	void InputStartFindingNPCs(InputData& data);
	void InputForceNPCOff(InputData& data);
	void InputSetMaxRange(InputData& data);

	void StartRotSound();
	void StopRotSound();
	// A sound of the gun's on a channel, heard within attenuation of it.
	void EmitOnChannel(const char* soundName, int channel, float volume, int soundLevel, float attenuation,
					   bool reliable = false);
	// The gun's name for messages, "" when it has none.
	const char* NameOrEmpty() const;
	void RecomputeParentTransform();
	bool HasParentTransform() const { return GetMoveParent() != nullptr; }

	// Fields, in the order of the gun's description.
	float m_yawRate = 0.0f;
	float m_yawRange = 0.0f;
	float m_yawTolerance = 0.0f;
	float m_pitchRate = 0.0f;
	float m_pitchRange = 0.0f;
	float m_pitchTolerance = 0.0f;
	float m_fireRate = 0.0f;
	float m_fireTime = 0.0f;
	float m_persist = 0.0f;
	float m_persist2 = 0.0f;
	float m_minRange = 0.0f;
	float m_maxRange = 0.0f;
	float m_flMinRange2 = 0.0f;
	float m_flMaxRange2 = 0.0f;
	int m_iAmmoCount = 0;
	float m_spriteScale = 0.0f;
	string_t m_iszSpriteSmoke = STRING_NONE;
	string_t m_iszSpriteFlash = STRING_NONE;
	int m_bulletType = 0;
	int m_nBulletCount = 0;
	int m_spread = 0;
	int m_iBulletDamage = 0;
	int m_iBulletDamageVsPlayer = 0;
	string_t m_iszMaster = STRING_NONE;
	int m_iSmallAmmoType = -1;
	int m_iMediumAmmoType = -1;
	int m_iLargeAmmoType = -1;
	string_t m_soundStartRotate = STRING_NONE;
	string_t m_soundStopRotate = STRING_NONE;
	string_t m_soundLoopRotate = STRING_NONE;
	float m_flPlayerGracePeriod = 0.0f;
	float m_flIgnoreGraceUpto = 0.0f;
	float m_flPlayerLockTimeBeforeFire = 0.0f;
	float m_flLastSawNonPlayer = 0.0f;
	float m_yawCenter = 0.0f;
	float m_yawCenterWorld = 0.0f;
	float m_pitchCenter = 0.0f;
	float m_pitchCenterWorld = 0.0f;
	float m_fireLast = 0.0f;
	float m_lastSightTime = 0.0f;
	Vector m_barrelPos{0.0f, 0.0f, 0.0f};
	Vector m_sightOrigin{0.0f, 0.0f, 0.0f};
	EHANDLE m_hFuncTankTarget;
	EHANDLE m_hController;
	Vector m_vecControllerUsePos{0.0f, 0.0f, 0.0f};
	float m_flNextAttack = 0.0f;
	string_t m_targetEntityName = STRING_NONE;
	EHANDLE m_hTarget;
	Vector m_vTargetPosition{0.0f, 0.0f, 0.0f};
	Vector m_vecNPCIdleTarget{0.0f, 0.0f, 0.0f};
	float m_persist2burst = 0.0f;
	EHANDLE m_hControlVolume;
	string_t m_iszControlVolume = STRING_NONE;
	float m_flNextControllerSearch = 0.0f;
	bool m_bShouldFindNPCs = true;
	bool m_bNPCInRoute = false;
	string_t m_iszNPCManPoint = STRING_NONE;
	bool m_bReadyToFire = false;
	bool m_bPerformLeading = false;
	float m_flStartLeadFactor = 0.0f;
	float m_flStartLeadFactorTime = 0.0f;
	float m_flNextLeadFactor = 0.0f;
	float m_flNextLeadFactorTime = 0.0f;
	string_t m_iszBaseAttachment = STRING_NONE;
	string_t m_iszBarrelAttachment = STRING_NONE;
	string_t m_iszYawPoseParam = STRING_NONE;
	string_t m_iszPitchPoseParam = STRING_NONE;
	float m_flYawPoseCenter = 0.0f;
	float m_flPitchPoseCenter = 0.0f;
	bool m_bUsePoseParameters = false;
	int m_iEffectHandling = 0;

	COutputEvent m_OnFire;
	COutputEvent m_OnLoseTarget;
	COutputEvent m_OnAquireTarget;
	COutputEvent m_OnAmmoDepleted;
	COutputEvent m_OnGotController;
	COutputEvent m_OnLostController;
	COutputEvent m_OnGotPlayerController;
	COutputEvent m_OnLostPlayerController;
	COutputEvent m_OnReadyToFire;

	Matrix3x4 m_mParentTransform;
	int m_nBarrelAttachmentIndex = 0;
};

// The gun's spread cone by "firespread" index: the sine of half the angle on each axis.
const Vector& FuncTankSpread(int index);

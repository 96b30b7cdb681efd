/*
 * Splits a driveable vehicle into two objects: the entity, which implements IDrivableVehicle, and
 * a CBaseServerVehicle, which players and NPCs deal with. SetVehicle joins them and has to run
 * before any call that needs the entity, since both pointers start out null. A seated player's
 * command passes through SetupMove, ProcessMovement and FinishMove, so the vehicle and not the
 * walking code moves him. Leaving by animation takes two steps: one call chooses the exit and
 * stores its index and end point, a later one puts the driver out. An NPC's orders are only
 * recorded, as a button mask and a turn angle.
 */
#pragma once
// The server side of every driveable vehicle: who drives, the hand-off of the
// driver's commands, getting in and out with the model's animations, the search
// for a free exit and the buttons through which an NPC drives.
#include <vector>

#include "brodel1/math/vector.h"
#include "server/entity/ehandle.h"
#include "shared/entity/datadesc.h"
#include "server/vehicles/vehicle_sounds.h"

class CBaseEntity;
class CBasePlayer;
class CBaseCombatCharacter;
class CUserCmd;
class IMoveHelper;
class PlayerMoveData;
class CTakeDamageInfo;
class CAI_BaseNPC;
struct vehicleparams_t;
class CSoundPatch;

// Real seats count from 0, so -1 can stand for sitting in none; GetPassengerRole answers it for a
// player on foot.
constexpr int VEHICLE_ROLE_NONE = -1;
constexpr int VEHICLE_ROLE_DRIVER = 0;

class IVehicle
{
public:
	virtual CBasePlayer* GetPassenger(int role = VEHICLE_ROLE_DRIVER) = 0;
	virtual int GetPassengerRole(CBaseCombatCharacter* passenger) = 0;
	virtual void GetVehicleViewPosition(int role, Vector* origin, QAngle* angles) = 0;
	virtual bool IsPassengerUsingStandardWeapons(int role = VEHICLE_ROLE_DRIVER) = 0;
	virtual void SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move) = 0;
	virtual void ProcessMovement(CBasePlayer* player, PlayerMoveData* move) = 0;
	virtual void FinishMove(CBasePlayer* player, CUserCmd* command, PlayerMoveData* move) = 0;
	virtual void ItemPostFrame(CBasePlayer* player) = 0;

protected:
	// Protected and not virtual: code that holds an IVehicle pointer can call it but cannot delete
	// through it, so passing the pointer on never passes ownership.
	~IVehicle() = default;
};

class IServerVehicle : public IVehicle
{
public:
	virtual CBaseEntity* GetVehicleEnt() = 0;
	virtual void SetPassenger(int role, CBaseCombatCharacter* passenger) = 0;
	virtual bool IsPassengerVisible(int role = VEHICLE_ROLE_DRIVER) = 0;
	virtual bool IsVehicleUpright() = 0;
	virtual void GetPassengerStartPoint(int role, Vector* point, QAngle* angles) = 0;
	virtual void HandlePassengerEntry(CBasePlayer* player, bool allowOutsideBoxes) = 0;
	// True means that leaving has begun, not that it is over: with an exit animation the player is
	// still seated on return and gets out in HandleEntryExitFinish.
	virtual bool HandlePassengerExit(CBasePlayer* player) = 0;
	// The point is written even when the answer is false. With every candidate closed it holds the
	// blocked spot above the vehicle's box, so a caller has to look at the result before moving
	// anyone there.
	virtual bool GetPassengerExitPoint(int role, Vector* point, QAngle* angles) = 0;
	// A sequence number of the vehicle's model, or -1 when the point lies in none of the entry
	// boxes. Test for a negative value, not for zero.
	virtual int GetEntryAnimForPoint(const Vector& point) = 0;
	// Gives the sequence to play, or -1 with allPointsBlocked set when no exit is free. It is more
	// than a question: the chosen index and end point are kept in the vehicle, and a later choice
	// replaces them.
	virtual int GetExitAnimToUse(Vector& eyeExitPoint, bool& allPointsBlocked) = 0;
	// With exitAnimOn an exit animation has just ended and the driver is put out at the chosen
	// spot; resetToIdle returns the model to its idle sequence.
	virtual void HandleEntryExitFinish(bool exitAnimOn, bool resetToIdle) = 0;
	virtual int ClassifyPassenger(CBaseCombatCharacter* passenger, int defaultClass) = 0;
	// A factor on the damage a passenger takes: 1 lets the whole hit through, 0.5 halves it.
	virtual float PassengerDamageModifier(const CTakeDamageInfo& info) = 0;
	virtual const vehicleparams_t* GetVehicleParams() = 0;
	virtual bool NPC_CanDrive() = 0;
	virtual void NPC_SetDriver(CAI_BaseNPC* driver) = 0;
	virtual void NPC_DriveVehicle() = 0;
	virtual void NPC_ThrottleCenter() = 0;
	virtual void NPC_ThrottleReverse() = 0;
	virtual void NPC_ThrottleForward() = 0;
	virtual void NPC_Brake() = 0;
	virtual void NPC_TurnLeft(float degrees) = 0;
	virtual void NPC_TurnRight(float degrees) = 0;
	virtual void NPC_TurnCenter() = 0;
	virtual void NPC_PrimaryFire() = 0;
	virtual void NPC_SecondaryFire() = 0;
	virtual bool NPC_HasPrimaryWeapon() = 0;
	virtual bool NPC_HasSecondaryWeapon() = 0;
	virtual void NPC_AimPrimaryWeapon(const Vector& target) = 0;
	virtual void NPC_AimSecondaryWeapon(const Vector& target) = 0;
	virtual void Weapon_PrimaryRanges(float* minRange, float* maxRange) = 0;
	virtual void Weapon_SecondaryRanges(float* minRange, float* maxRange) = 0;
	virtual float Weapon_PrimaryCanFireAt() = 0;
	virtual float Weapon_SecondaryCanFireAt() = 0;

protected:
	~IServerVehicle() = default;
};

// What a driveable entity offers its server vehicle.
class IDrivableVehicle
{
public:
	virtual CBaseEntity* GetDriver() = 0;
	virtual void ItemPostFrame(CBasePlayer* player) = 0;
	virtual void SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move) = 0;
	virtual void ProcessMovement(CBasePlayer* player, PlayerMoveData* move) = 0;
	virtual void FinishMove(CBasePlayer* player, CUserCmd* command, PlayerMoveData* move) = 0;
	virtual bool CanEnterVehicle(CBaseEntity* entity) = 0;
	virtual bool CanExitVehicle(CBaseEntity* entity) = 0;
	virtual void SetVehicleEntryAnim(bool on) = 0;
	virtual void SetVehicleExitAnim(bool on, const Vector& eyeExitPoint) = 0;
	virtual void EnterVehicle(CBaseCombatCharacter* passenger) = 0;
	virtual void PreExitVehicle(CBaseCombatCharacter* passenger, int role) = 0;
	virtual void ExitVehicle(int role) = 0;
	// May the driver leave although no exit point is free.
	virtual bool AllowBlockedExit(CBaseCombatCharacter* passenger, int role) = 0;
	// May an exit animation end above empty ground.
	virtual bool AllowMidairExit(CBaseCombatCharacter* passenger, int role) = 0;

protected:
	~IDrivableVehicle() = default;
};

// Pairs a hitbox group of the model with the animation that brings a player in from there: his
// eyes inside such a box select szAnimName.
struct vehicle_entryanim_t
{
	int iHitboxGroup = 0;
	char szAnimName[128] = {};
};

struct vehicle_exitanim_t
{
	int iAttachment = 0;
	// Has to match IsVehicleUpright for the exit to count: a car on its roof uses only the entries
	// where this is false.
	bool bUpright = true;
	// A last resort: an escape exit is taken only when no ordinary exit is free, however the
	// driver looks.
	bool bEscapeExit = false;
	char szAnimName[128] = {};
};

// Whether a trace that hit `hit` reached the vehicle `enemy` rides: the vehicle itself, or an entity
// the vehicle owns (or, with viaMoveParent, one moving with it).
bool HitsRiddenVehicle(CBaseEntity* enemy, CBaseEntity* hit, bool viaMoveParent);

class CBaseServerVehicle : public IServerVehicle
{
public:
	CBaseServerVehicle() = default;
	~CBaseServerVehicle();
	// A copy would hold the same entity and sound patch pointers as its source, so copying is
	// ruled out.
	CBaseServerVehicle(const CBaseServerVehicle&) = delete;
	CBaseServerVehicle& operator=(const CBaseServerVehicle&) = delete;
	DATA_DECLARE_PLAIN();
	// Saved with the vehicle entity, whose own table embeds this one.
	virtual datadesc_t* GetDataDescMap() { return &m_DataMap; }

	// IVehicle
	CBasePlayer* GetPassenger(int role = VEHICLE_ROLE_DRIVER) override;
	int GetPassengerRole(CBaseCombatCharacter* passenger) override;
	void GetVehicleViewPosition(int role, Vector* origin, QAngle* angles) override;
	bool IsPassengerUsingStandardWeapons(int = VEHICLE_ROLE_DRIVER) override { return false; }
	void SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move) override;
	void ProcessMovement(CBasePlayer* player, PlayerMoveData* move) override;
	void FinishMove(CBasePlayer* player, CUserCmd* command, PlayerMoveData* move) override;
	void ItemPostFrame(CBasePlayer* player) override;

	// IServerVehicle
	CBaseEntity* GetVehicleEnt() override { return m_pVehicle; }
	void SetPassenger(int role, CBaseCombatCharacter* passenger) override;
	bool IsPassengerVisible(int = VEHICLE_ROLE_DRIVER) override { return false; }
	bool IsVehicleUpright() override { return true; }
	void GetPassengerStartPoint(int role, Vector* point, QAngle* angles) override;
	void HandlePassengerEntry(CBasePlayer* player, bool allowOutsideBoxes) override;
	bool HandlePassengerExit(CBasePlayer* player) override;
	bool GetPassengerExitPoint(int role, Vector* point, QAngle* angles) override;
	int GetEntryAnimForPoint(const Vector& point) override;
	int GetExitAnimToUse(Vector& eyeExitPoint, bool& allPointsBlocked) override;
	void HandleEntryExitFinish(bool exitAnimOn, bool resetToIdle) override;
	int ClassifyPassenger(CBaseCombatCharacter*, int defaultClass) override { return defaultClass; }
	float PassengerDamageModifier(const CTakeDamageInfo&) override { return 1.0f; }
	// Null here, so code that handles vehicles in general has to check the pointer before reading
	// parameters.
	const vehicleparams_t* GetVehicleParams() override { return nullptr; }
	bool NPC_CanDrive() override { return true; }
	// NPC_CanDrive says yes, but the base neither remembers the driver nor moves anything; a
	// vehicle that an NPC is really to drive has to override these calls.
	void NPC_SetDriver(CAI_BaseNPC*) override {}
	void NPC_DriveVehicle() override {}
	void NPC_ThrottleCenter() override;
	void NPC_ThrottleReverse() override;
	void NPC_ThrottleForward() override;
	void NPC_Brake() override;
	void NPC_TurnLeft(float degrees) override;
	void NPC_TurnRight(float degrees) override;
	void NPC_TurnCenter() override;
	void NPC_PrimaryFire() override;
	void NPC_SecondaryFire() override;
	bool NPC_HasPrimaryWeapon() override { return false; }
	bool NPC_HasSecondaryWeapon() override { return false; }
	void NPC_AimPrimaryWeapon(const Vector&) override {}
	void NPC_AimSecondaryWeapon(const Vector&) override {}
	void Weapon_PrimaryRanges(float* minRange, float* maxRange) override;
	void Weapon_SecondaryRanges(float* minRange, float* maxRange) override;
	float Weapon_PrimaryCanFireAt() override;
	float Weapon_SecondaryCanFireAt() override;

	// CBaseServerVehicle
	virtual void Precache();
	virtual bool IsVehicleBodyInWater() { return false; }
	virtual CBasePlayer* GetDriver();
	virtual void ParseEntryExitAnims();
	virtual bool CheckExitPoint(float yawOffset, float distance, Vector* point);
	virtual void SetVehicle(CBaseEntity* vehicle);
	// Sounds. The engine starts (or cannot: then only the start-in-water sound may play).
	virtual void SoundStart();
	virtual void SoundStartDisabled();
	virtual void SoundShutdown(float fadeTime = 0.0f);
	virtual void SoundUpdate(vehicle_sound_params& params);
	virtual void PlaySound(int index);
	virtual void StopSound(int index);
	virtual void RecalculateSoundGear(vehicle_sound_params& params);

	// Initialize reads the script's "vehicle_sounds" block; false when the script cannot be read.
	bool Initialize(const char* scriptName);
	void SetVehicleVolume(float volume);
	const vehiclesounds_t& GetVehicleSounds() const { return m_vehicleSounds; }
	int GetSoundState() const { return m_soundState; }
	int GetSoundGear() const { return m_iSoundGear; }
	float GetSoundSpeed() const { return m_flSpeedPercentage; }
	CSoundPatch* GetStateSound() const { return m_pStateSound; }
	CSoundPatch* GetFadingStateSound() const { return m_pStateSoundFade; }

	IDrivableVehicle* GetDrivableVehicle() { return m_pDrivableVehicle; }
	int GetNPCButtons() const { return m_nNPCButtons; }
	float GetTurnDegrees() const { return m_flTurnDegrees; }
	const std::vector<vehicle_exitanim_t>& GetExitAnimations() const { return m_ExitAnimations; }
	// An index into GetExitAnimations, unlike the sequence number that GetExitAnimToUse returns.
	// It starts at 0, so 0 alone does not show that an exit was chosen.
	int GetCurrentExitAnim() const { return m_iCurrentExitAnim; }
	const Vector& GetCurrentExitEndPoint() const { return m_vecCurrentExitEndPoint; }

protected:
	int SoundState_ChooseState(vehicle_sound_params& params);
	void SoundState_Update(vehicle_sound_params& params);
	void SoundState_OnNewState(int lastState);
	void PlayLoopingSound(const char* name);
	void StopLoopingSound(float fadeTime = 0.25f);
	void PlaySoundOnce(const char* name);
	bool PlayCrashSound(float speed);
	bool CheckCrash(vehicle_sound_params& params);

	CBaseEntity* m_pVehicle = nullptr;
	IDrivableVehicle* m_pDrivableVehicle = nullptr;
	// One mask for throttle, brake, steering and fire. A call replaces only bits of its own kind:
	// NPC_ThrottleForward (0x8) and then NPC_Brake leaves 0x2, while a fire bit of 0x1 survives
	// NPC_ThrottleCenter.
	int m_nNPCButtons = 0;
	int m_nPrevNPCButtons = 0;
	// Negative to the left, positive to the right: NPC_TurnLeft(30) stores -30, and
	// NPC_TurnRight(15) after it stores 15, not the sum.
	float m_flTurnDegrees = 0.0f;
	std::vector<vehicle_entryanim_t> m_EntryAnimations;
	std::vector<vehicle_exitanim_t> m_ExitAnimations;
	bool m_bParsedAnimations = false;
	int m_iCurrentExitAnim = 0;
	Vector m_vecCurrentExitEndPoint;
	Vector m_savedViewOffset;
	// The entity that keeps the exit spot clear while the exit animation plays; it goes once the
	// driver is out.
	EHANDLE m_hExitBlocker;
	char m_chPreviousTextureType = 0;

	vehiclesounds_t m_vehicleSounds;
	float m_flVehicleVolume = 0.5f;
	int m_iSoundGear = 0;
	float m_flSpeedPercentage = 0.0f;
	CSoundPatch* m_pStateSound = nullptr;
	CSoundPatch* m_pStateSoundFade = nullptr;
	int m_soundState = SS_NONE;
	float m_soundStateStartTime = 0.0f;
	float m_lastSpeed = 0.0f;
};

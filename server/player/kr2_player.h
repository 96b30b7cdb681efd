#pragma once
// The base game's player, under the game layer's player: its suit (an
// auxiliary power reserve drained by sprint, flashlight and breather and
// recharged when none runs), the sprint and walk speeds of the sprint and walk
// keys, the suit zoom, the flashlight, its use key with the deny sound, the
// battery and stunstick pickups and its cheat impulses.
#include <cfloat>

#include "brodel1/convar/convar.h"
#include "server/entity/ehandle.h"
#include "server/player/player.h"
#include "server/world/simtimer.h"
#include "shared/movement/ladder_move.h"

class CSoundPatch;

// What only the player's own client receives of the base game's player.
struct CKR2PlayerLocalData
{
	DATA_DECLARE_PLAIN();

	float m_flSuitPower = 0.0f;
	bool m_bZooming = false;
	int32_t m_bitsActiveDevices = 0;
	int32_t m_iSquadMemberCount = 0;
	int32_t m_iSquadMedicCount = 0;
	bool m_fSquadInFollowMode = false;
	bool m_bWeaponLowered = false;
	EHANDLE m_hLadder;
	LadderMove_t m_LadderMove; // saved, not sent
};

// A suit device: its bit in the active devices and the power it drains a second.
struct CSuitPowerDevice
{
	int bit;
	float drainRate;
};
extern const CSuitPowerDevice SuitDeviceSprint;
extern const CSuitPowerDevice SuitDeviceFlashlight;
extern const CSuitPowerDevice SuitDeviceBreather;

extern ConVar kr2_walkspeed;
extern ConVar kr2_normspeed;
extern ConVar kr2_sprintspeed;
extern ConVar sv_infinite_aux_power;
extern ConVar player_showpredictedposition;

// Buttons of the base game's keys.
enum : int
{
	BUTTON_WALK = 0x40000,
	BUTTON_ZOOM = 0x80000,
};

class CKR2_Player : public CBasePlayer
{
public:
	QV_CLASS(CKR2_Player, CBasePlayer);
	DATA_DECLARE();

	CKR2_Player();
	~CKR2_Player() override;

	void Precache() override;
	void Spawn() override;
	void PreThink() override;
	void PostThink() override;
	// Also lets the monitors the player can see show their cameras.
	void SetupVisibility(CBaseEntity* viewEntity, unsigned char* pvs, int pvsSize) override;
	void PlayerRunCommand(CUserCmd* command, IMoveHelper* moveHelper) override;
	void ModifyOrAppendPlayerCriteria(AI_CriteriaSet& set) override;
	// The suit comes with a look at its gloves: the empty hands' idle plays once.
	void EquipSuit() override;
	// A barnacle's grab holds the player (no moves, no use) until it lets go.
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	bool IsPulledByPhysics() const override { return (m_afPhysicsFlags & PLAYERF_ONBARNACLE) != 0; }
	void ExitLadder() override;
	// Holds this ladder (none: holds none); fires nothing.
	void SetLadder(CBaseEntity* ladder);
	// The ladder took the use press: no deny sound for it.
	void ClearUseDenySound() { m_bPlayUseDenySound = false; }
	void PlayerUse() override;
	void OnUseDenied(CBaseEntity*) override { m_bPlayUseDenySound = true; }
	void ItemPostFrame() override;
	bool FlashlightIsOn() override;
	void FlashlightTurnOn() override;
	void FlashlightTurnOff() override;
	void SetPlayerUnderwater(bool state) override;
	// The breather keeps the player's air while suit power lasts.
	bool CanBreatheUnderwater() const override { return m_KR2Local.m_flSuitPower > 0.0f; }
	bool Weapon_CanUse(CBaseCombatWeapon* weapon) override;
	bool Weapon_Switch(CBaseCombatWeapon* weapon, int viewModelIndex = 0) override;
	int CalcWeaponProficiency(CBaseCombatWeapon* weapon) override;
	void CheatImpulseCommands(int impulse) override;
	// Ammunition that does not fit is refused with "AmmoDenied"; the first of a type may bring
	// the next best weapon out.
	using BaseClass::GiveAmmo;
	int GiveAmmo(int count, int ammoIndex, bool suppressSound = false) override;
	// One fall is forgiven after "IgnoreFallDamage"; nothing hurts while "tamber_invulnerable" is on.
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	// The player's allies do not hurt him.
	bool PassesDamageFilter(const CTakeDamageInfo& info) override;
	// Allies near the player hear who hurt him.
	void NotifyFriendsOfDamage(CBaseEntity* attacker) override;
	void OnDamagedByExplosion(const CTakeDamageInfo& info) override;
	// Every 3 to 5 s a shot at the player may go for a miss target.
	bool ShouldShootMissTarget(CBaseCombatCharacter* attacker) override;
	// In single player shots meet a cylinder around the player instead of its hitboxes.
	bool TestHitboxes(const Ray& ray, unsigned int contentsMask, TraceResult& trace) override;
	// Every entity's overlays, and with the bounding-box overlay the cylinder of the hit test as a red box.
	void DrawDebugGeometryOverlays() override;
	// The shadow, then the handler that keeps it still while the player touches a physics object.
	void InitVCollision() override;
	// "emit [SOUND]" plays a sound script to this player.
	bool ClientCommand(const char* command) override;
	// The class a controller gave him; in a vehicle, the class the vehicle gives its passenger.
	int Classify() override;
	// A dead player's body goes into the level's corpse ring.
	void CreateCorpse() override;
	Vector GetAutoaimVector(float scale) override;
	Vector EyeDirection2D() override;
	Vector EyeDirection3D() override;
	// The leeches of deep water: bites and churn, looping until stopped.
	void StartWaterDeathSounds();
	void StopWaterDeathSounds();
	void StopLoopingSounds() override;
	// Sends the "Damage" message when damage was taken or saved or its kinds changed.
	void UpdateClientData() override;
	void InputIgnoreFallDamage(InputData& data);

	// --- commanding the player's squad (kr2_player_squad.cpp) -------------------------------------------
	// Queues a send (or toggle) order, or a recall when pressed twice within the double-tap time.
	virtual void SquadCommandKey();
	// The player's squad is found or made again after a restore, as at spawn.
	void OnRestore() override;
	// Where an order sends the squad: a point, or an entity to use (the player: follow him).
	struct CommanderGoal_t
	{
		Vector position{FLT_MAX, FLT_MAX, FLT_MAX};
		CBaseEntity* entity = nullptr;
	};
	void CommanderExecute(int command);
	// True when a usable goal was found where the player looks.
	bool CommanderFindGoal(CommanderGoal_t* goal);
	int GetNumSquadCommandables();
	int GetNumSquadCommandableMedics();
	void InputOnSquadMemberKilled(InputData& data);
	virtual float GetIdleTime() const { return m_flIdleTime - m_flMoveTime; }
	virtual float GetMoveTime() const { return m_flMoveTime - m_flIdleTime; }
	virtual float GetLastDamageTime() const { return m_flLastDamageTime; }
	virtual bool IsDucking() const { return (GetFlags() & FL_DUCKING) != 0; }
	// The posture the HUD shows; the weapons of the base game would lower and ready themselves, and
	// none is in this game, so both answer false once the posture changed.
	virtual bool Weapon_Lower();
	virtual bool Weapon_Ready();
	// Whether the use-key carry holds the entity.
	virtual bool IsHoldingEntity(CBaseEntity* entity);
	// Lowered while aiming at a friend that is not fighting, ready otherwise.
	virtual bool UpdateWeaponPosture();
	// Never what the player stands on or an NPC stands on; with the limits, no more than 35 in mass
	// and 128 across (kr2_player_pickup.cpp).
	void PickupObject(CBaseEntity* object, bool limitMassAndSize = true) override;
	// Lets go of the use-key carry, whatever it holds, then has the gravity weapon drop the entity.
	void ForceDropOfCarriedPhysObjects(CBaseEntity* entity = nullptr) override;
	float GetHeldObjectMass(IPhysicsObject* object) override;

	// --- suit power --------------------------------------------------------------------------------
	void SuitPower_Update();
	bool SuitPower_Drain(float amount);
	void SuitPower_Charge(float amount);
	bool SuitPower_AddDevice(const CSuitPowerDevice& device);
	bool SuitPower_RemoveDevice(const CSuitPowerDevice& device);
	float SuitPower() const { return m_KR2Local.m_flSuitPower; }
	void SetSuitPower(float power);

	// --- speed states and zoom -----------------------------------------------------------------------
	void HandleSpeedChanges();
	bool CanSprint();
	void StartSprinting();
	void StopSprinting();
	void EnableSprint(bool enable);
	bool IsSprinting() const override { return m_fIsSprinting; }
	void StartWalking();
	void StopWalking();
	bool IsWalking() const { return m_fIsWalking; }
	void StartZooming();
	void StopZooming();
	void CheckSuitZoom();

	// Armour from a battery (multiplier times "sk_battery"); false when it gave none.
	bool ApplyBattery(float multiplier = 1.0f);
	// Each think: the squad figures for the HUD, a queued order, and the automatic recall.
	void CommanderUpdate();
	// A test vehicle in front of the player; nothing when the game has no such vehicle class.
	void CreateJeep();
	void CreateAirboat();

	CKR2PlayerLocalData m_KR2Local;
	bool m_fIsSprinting = false;
	int32_t m_nControlClass = 0;
	float m_flTimeAllSuitDevicesOff = 0.0f;
	bool m_bSprintEnabled = true;
	bool m_fIsWalking = false;
	int32_t m_QueuedCommand = 0;
	float m_flLastSquadCommandTime = 0.0f; // real time of the last squad key press
	CSimpleSimTimer m_CommanderUpdateTimer; // when a squad sent away is next asked to come back
	// Where shots at the player should miss; the first m_nNumMissPositions are used.
	Vector m_vecMissPositions[16];
	int32_t m_nNumMissPositions = 0;
	float m_flTimeIgnoreFallDamage = 0.0f;
	float m_flSuitPowerLoad = 0.0f;
	float m_flAdmireGlovesAnimTime = 0.0f;
	float m_flIdleTime = 0.0f;
	float m_flMoveTime = 0.0f;
	float m_flLastDamageTime = 0.0f;
	float m_flTargetFindTime = 0.0f;

private:
	void SetLocalData(bool& field, bool value);
	void SetLocalData(int32_t& field, int32_t value);
	void SetLocalData(float& field, float value);
	// A sound of the player's own heard around it.
	void PlaySound(const char* name);
	void PlaySprintSound(const char* name);

	// The suit, ammunition of every kind, the base game's weapons and some health.
	void GiveEverything();
	// Jumps off a ledge the player runs at ("sv_autojump").
	void AutoJump();
	// A barnacle's hold ends when no barnacle has the player as its enemy.
	void CheckBarnacleHold();
	void UpdateAdmireGloves();
	void DrawPredictedPosition();

	bool m_bPlayUseDenySound = false;
	CSoundPatch* m_sndLeeches = nullptr;
	CSoundPatch* m_sndWaterSplashes = nullptr;
};

EXTERN_SEND_TABLE(DT_KR2Local);

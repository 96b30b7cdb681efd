#pragma once
// The server entity of a connected client: the user commands its client sends
// queue on it and run, one simulation step each, through the movement code.
#include <vector>

#include "platform/engine/iplayerinfo.h"
#include "server/animation/basecombatcharacter.h"
#include "server/entity/baseentity.h"
#include "server/player/playerlocaldata.h"
#include "server/entity/sendprop.h"
#include "shared/movement/player_consts.h"
#include "shared/entry/usercmd.h"

class CBasePlayer;
class AI_CriteriaSet;
class IMoveHelper;
class CAI_Node;
class CAI_Link;

// HUD parts the player's local data hides (m_iHideHUD).
enum : int
{
	HIDEHUD_FLASHLIGHT = 0x2,
	HIDEHUD_HEALTH = 0x8,
	HIDEHUD_CROSSHAIR = 0x100,
	HIDEHUD_WEAPONSELECTION = 0x400,
};

// The player's physics flags (m_afPhysicsFlags).
enum : int
{
	PLAYERF_ONTRAIN = 0x1,
	PLAYERF_DUCKING = 0x2,
	PLAYERF_USING = 0x4,
	PLAYERF_OBSERVER = 0x8,
	PLAYERF_VPHYSICS_MOTIONCONTROLLER = 0x10,
	PLAYERF_ONBARNACLE = 0x20,
};

struct surfacedata_t;
class IPhysicsObject;
class IPhysicsPlayerController;
class PhysicsShape;
class CBaseViewModel;
class CEdictBitSet;
class KeyValues;
struct InputData;

// What the engine reads of a player.
class CPlayerState
{
public:
	DATA_DECLARE_PLAIN();

	virtual ~CPlayerState() = default;

	bool deadflag = false;
	QAngle v_angle;
	string_t netname;
	int32_t fixangle = 1; // 0 none, 1 absolute, 2 relative
	QAngle anglechange;
	bool relay = false; // the client is the engine's broadcast relay
	int32_t frags = 0;
	int32_t deaths = 0;
};

EXTERN_SEND_TABLE(DT_PlayerState);

// The player as plug-ins see it.
class CPlayerInfo : public IBotController, public IPlayerInfo
{
public:
	void SetParent(CBasePlayer* player) { m_pParent = player; }

	// IPlayerInfo
	const char* GetName() override;
	int GetUserID() override;
	const char* GetNetworkIDString() override;
	int GetTeamIndex() override;
	void ChangeTeam(int team) override;
	int GetFragCount() override;
	int GetDeathCount() override;
	bool IsConnected() override;
	int GetArmorValue() override;
	bool IsRelay() override;
	bool IsPlayer() override;
	bool IsFakeClient() override;
	bool IsDead() override;
	bool IsInAVehicle() override;
	bool IsObserver() override;
	const Vector GetAbsOrigin() override;
	const QAngle GetAbsAngles() override;
	const Vector GetPlayerMins() override;
	const Vector GetPlayerMaxs() override;
	const char* GetWeaponName() override;
	const char* GetModelName() override;
	int GetHealth() override;
	int GetMaxHealth() override;
	CBotCmd GetLastUserCommand() override;

	// IBotController: each does nothing unless the player is a bot.
	void SetAbsOrigin(const Vector& origin) override;
	void SetAbsAngles(const QAngle& angles) override;
	void SetLocalOrigin(const Vector& origin) override;
	const Vector GetLocalOrigin() override;
	void SetLocalAngles(const QAngle& angles) override;
	const QAngle GetLocalAngles() override;
	void RemoveAllItems(bool removeSuit) override;
	void SetActiveWeapon(const char* className) override;
	void ClearNoInterpolationEffect() override;
	bool IsEFlagSet(int mask) override;
	void RunPlayerMove(CBotCmd* command) override;
	void SetLastUserCommand(const CBotCmd& command) override;

private:
	bool IsBot() const;

	CBasePlayer* m_pParent = nullptr;
	char m_szNetworkIDString[64] = {};
};

class CBasePlayer : public CBaseCombatCharacter
{
public:
	QV_CLASS(CBasePlayer, CBaseCombatCharacter);
	QV_SERVER_CLASS();
	DATA_DECLARE();
	// The player's own prediction description: empty, chained to its base's.
	datadesc_t* GetPredictionDescMap() override;

	CBasePlayer();
	~CBasePlayer() override;

	// Makes a player of that class in the client's edict.
	static CBasePlayer* CreatePlayer(const char* className, EdictSlot* edict);

	// --- entity operations ---------------------------------------------------------------------
	bool IsPlayer() const override { return true; }
	CBasePlayer* MyPlayerPointer() override { return this; }
	bool IsNetClient() const override { return true; }
	// A player never crosses a level transition as an entity.
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }
	// A saved player comes back into its own client's edict.
	int RequiredEdictIndex() override { return entindex(); }
	int UpdateTransmitState() override;
	int ShouldTransmit(const TransmitCheck* info) override;
	void PostConstructor(const char* className) override;
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	int Restore(IRestore& restore) override;
	void OnRestore() override;
	bool ShouldSavePhysics() override { return false; }
	int Classify() override { return 1; }
	// In buddha mode at the last point of health, a red cross before the eyes.
	void DrawDebugGeometryOverlays() override;
	// The player's facts for what the characters around it say (player_criteria.cpp).
	virtual void ModifyOrAppendPlayerCriteria(AI_CriteriaSet& set);
	void UpdateOnRemove() override;
	unsigned int PhysicsSolidMaskForEntity() const override { return 0x0201400B; }
	Vector EyePosition() override;
	const QAngle& EyeAngles() override;
	const QAngle& LocalEyeAngles() override { return pl.v_angle; }
	Vector BodyTarget(const Vector& source, bool noisy = true) override;
	// In a vehicle, how smoothly the vehicle moves.
	Vector GetSmoothedVelocity() override;
	void ChangeTeam(int team) override;
	const char* GetTracerType() override;
	void DoImpactEffect(TraceResult& trace, int damageType) override;
	void MakeTracer(const Vector& source, const TraceResult& trace, int tracerType) override;
	void Touch(CBaseEntity* other) override;
	void VPhysicsDestroyObject() override;
	void VPhysicsUpdate(IPhysicsObject* physics) override;
	void VPhysicsShadowUpdate(IPhysicsObject* physics) override;
	void VPhysicsCollision(int, gamevcollisionevent_t*) override {}

	// --- combat character operations ------------------------------------------------------------
	QAngle BodyAngles() override { return EyeAngles(); }
	Vector Weapon_ShootPosition() override { return EyePosition(); }
	bool Weapon_CanUse(CBaseCombatWeapon*) override { return true; }
	bool Weapon_Switch(CBaseCombatWeapon* weapon, int viewModelIndex = 0) override;
	void Weapon_Equip(CBaseCombatWeapon* weapon) override;
	void Weapon_Drop(CBaseCombatWeapon* weapon, const Vector* target = nullptr,
					 const Vector* velocity = nullptr) override;
	bool RemovePlayerItem(CBaseCombatWeapon* item) override;
	void DoMuzzleFlash() override;
	void OnAmmoArrayChanged() override { NetworkStateChanged(); }
	// Damage and death (player_damage.cpp).
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	// Armour soaks the hit, the suit reports it; non-zero when damage was taken.
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	// Knock-back, the "player_hurt" event and the sound NPCs hear.
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	int TakeHealth(float health, int damageType) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void Event_Dying() override;

	// --- the player's own operations, in slot order ----------------------------------------------
	// Makes the view model of that index when it does not exist yet.
	virtual void CreateViewModel(int index = 0);
	// Adds the player's view origins to the client's visible set.
	virtual void SetupVisibility(CBaseEntity* viewEntity, unsigned char* pvs, int pvsSize);
	// Whether the command's shots should meet the other player where the client saw it.
	virtual bool WantsLagCompensationOnEntity(const CBasePlayer* other, const CUserCmd* command,
											  const CEdictBitSet* transmitEntities) const;
	// Every spawn's reset of movement, posture and life.
	virtual void SharedSpawn();
	// Marks the player connected; once, before the first Spawn.
	virtual void InitialSpawn();
	// Called once when the game's HUD is first set up.
	virtual void InitHUD() {}
	// After the death animation, and then a button, respawns (or reloads the level).
	virtual void PlayerDeathThink();
	virtual void Jump() {}
	virtual void Duck();
	virtual void PreThink();
	virtual void PostThink();
	virtual bool FadesOutOnDeath() const { return false; }
	virtual bool IsFakeClient() const { return (GetFlags() & FL_FAKECLIENT) != 0; }
	// The hull of the player's posture: observer, crouched or standing.
	virtual const Vector& GetPlayerMins() const;
	virtual const Vector& GetPlayerMaxs() const;
	virtual float CalcRoll(const QAngle& angles, const Vector& velocity, float rollAngle, float rollSpeed);
	// Weapons and ammunition go; the suit too when asked.
	virtual void RemoveAllItems(bool removeSuit);
	virtual void Weapon_SetLast(CBaseCombatWeapon* weapon);
	virtual bool Weapon_ShouldSetLast(CBaseCombatWeapon*, CBaseCombatWeapon*) { return true; }
	virtual bool Weapon_ShouldSelectItem(CBaseCombatWeapon* weapon);
	// Resets the HUD, tells the map's player manager, and sends the armour and train displays.
	virtual void UpdateClientData();
	virtual void ExitLadder() {}
	virtual bool FlashlightIsOn() { return false; }
	virtual void FlashlightTurnOn() {}
	virtual void FlashlightTurnOff() {}
	// Footsteps: sounds one when the player has moved far enough since the last.
	virtual void UpdateStepSound(const surfacedata_t* surface, const Vector& origin, const Vector& velocity);
	virtual void PlayStepSound(const Vector& origin, const surfacedata_t* surface, float volume, bool force);
	// Picks the body sequence of that player animation (PLAYER_IDLE ...).
	virtual void SetAnimation(int animation);
	virtual bool StartObserverMode(int mode);
	virtual void StopObserverMode();
	virtual bool SetObserverMode(int mode);
	virtual int GetObserverMode() const { return m_iObserverMode; }
	virtual bool SetObserverTarget(CBaseEntity* target);
	virtual CBaseEntity* GetObserverTarget() const { return m_hObserverTarget.Get(); }
	virtual bool IsValidObserverTarget(CBaseEntity* target);
	virtual void CheckObserverSettings();
	virtual void JumptoPosition(const Vector& origin, const QAngle& angles);
	// The next player to watch after the current target (or the player), the start tried last.
	virtual CBaseEntity* FindNextObserverTarget(bool reverse);
	// A mode held until a valid target exists; the mode to return to is kept.
	virtual void ForceObserverMode(int mode);
	virtual void SetCameramanMode(bool on);
	// Sends "PANEXMenu": the panel's name, shown or not, and the data's keys and values.
	virtual void ShowViewPortPanel(const char* name, bool show = true, KeyValues* data = nullptr);
	// The player's own console commands ("spectate", "spec_mode", ...); false for any other.
	virtual bool ClientCommand(const char* command);
	virtual void ResetObserverMode();
	virtual void CreateCorpse() {}
	// The spawn spot of the next spawn: the preferred "info_player_start", else
	// the first; the world when the map has none.
	virtual CBaseEntity* EntSelectSpawnPoint();
	virtual void OnVehicleStart() {}
	virtual void OnVehicleEnd(Vector&) {}
	// Seats the player in the vehicle's role; false when the role is taken or the weapon will not holster.
	virtual bool GetInVehicle(IServerVehicle* vehicle, int role);
	// An exit point of exactly the origin asks the vehicle for its own exit.
	virtual void LeaveVehicle(const Vector& exitPoint = Vector(0, 0, 0), const QAngle& exitAngles = QAngle(0, 0, 0));
	// The vehicle the player rides, null on foot.
	IServerVehicle* GetVehicle();
	bool IsInAVehicle() const { return m_hVehicle.Get() != nullptr; }
	CBaseEntity* GetVehicleEntity() const { return m_hVehicle.Get(); }
	virtual void SelectLastItem();
	virtual void SelectItem(const char* className, int subType = 0);
	virtual void ItemPostFrame();
	// Makes an entity of that class at the player, spawns it there and lets the player touch it;
	// null when the player already carries one of that class and sub-type, or (with a message)
	// when it cannot be made (player_items.cpp).
	virtual CBaseEntity* GiveNamedItem(const char* className, int subType = 0);
	// Whether the player takes a weapon it touches: its ammunition only when it carries one already.
	virtual bool BumpWeapon(CBaseCombatWeapon* weapon);
	// The one-shot impulses of the user command; the cheat ones need "sv_cheats".
	virtual void ImpulseCommands();
	virtual void CheatImpulseCommands(int impulse);
	// Sends the train display when it changed.
	virtual void SendTrainState();
	virtual void SetPlayerUnderwater(bool state) { m_bPlayerUnderwater = state; }
	virtual bool CanBreatheUnderwater() const { return false; }
	// The use key: sends "Use" to what the player looks at or stands next to.
	virtual void PlayerUse();
	virtual void OnUseDenied(CBaseEntity*) {}
	// A fresh use press first lets go of what is held, steps off a train or takes its controls;
	// true when it did one of them.
	bool UsePressReleasesOrBoardsTrain(const char* trainSound);
	virtual CBaseEntity* FindUseEntity();
	// A second look at an ally the use search found, from the eye along the view; the ally itself
	// unless a player class knows better.
	virtual CBaseEntity* AllyDoubleCheck(CBaseEntity* ally, const Vector& centre, const Vector& forward);
	// The entity has a use capability and every one of the required ones.
	virtual bool IsUseableEntity(CBaseEntity* entity, unsigned int requiredCaps);
	// Lets go of the entity whose controls the player holds (it is used "off"); false when it holds none.
	bool ClearUseEntity();
	// The next spray is allowed at once.
	void ResetSprayDelay();
	// The first carried weapon of the class (any case), null for none.
	CBaseCombatWeapon* GetWeaponOfClass(const char* className) const;
	bool HasWeapons() const;
	// Drops every carried weapon whose script puts it in that slot.
	void DropWeaponsOfSlot(int slot);
	// Ammunition of the type in the pocket, or still in the clip of a weapon that uses it.
	bool HasAmmoOfType(int ammoIndex) const;
	virtual void PickupObject(CBaseEntity*, bool = true) {}
	// Whether the player may carry the entity: it moves by physics with 1 to 32 objects, and (limits of
	// 0 are none) weighs and measures no more than the limits; a frozen one only when the gravity
	// weapon may free it.
	static bool CanPickupObject(CBaseEntity* object, float massLimit, float sizeLimit);
	// Lets go of the entity when it is carrying it.
	virtual void ForceDropOfCarriedPhysObjects(CBaseEntity* = nullptr) {}
	// The mass the player feels of the object it carries; 0 while it carries nothing.
	virtual float GetHeldObjectMass(IPhysicsObject*) { return 0.0f; }
	// The aim direction, bent toward a target by autoaim in single player.
	virtual Vector GetAutoaimVector(float scale);
	virtual bool ShouldAutoaim();
	// Makes the client receive everything again: HUD, armour, train and ambient sounds.
	virtual void ForceFullClientUpdate();
	// Queues a packet's commands (newest first) for the next simulation; while
	// paused the player simulates at once.
	virtual void ProcessUsercmds(const CUserCmd* commands, int newCommands, int totalCommands, int droppedPackets,
								 bool paused);
	// One command: the server's overrides, then the player-move glue.
	virtual void PlayerRunCommand(CUserCmd* command, IMoveHelper* moveHelper);
	// Chat: the base player may always speak and hears everyone.
	virtual bool CanSpeak() { return true; }
	virtual bool CanHearChatFrom(CBasePlayer*) { return true; }
	virtual void CheckChatText(char*, int) {}
	virtual bool IsPulledByPhysics() const { return false; }
	// Makes the physics shadow of the player; none with "sv_turbophysics".
	virtual void InitVCollision();
	virtual void UpdateVPhysicsPosition(const Vector& position, const Vector& velocity, float seconds);
	virtual void EquipSuit() { SetLocal(m_Local.m_bWearingSuit, true); }
	virtual bool IsBot() const { return (GetFlags() & FL_FAKECLIENT) != 0; }
	// Told before every change of the armour value.
	virtual void OnArmorValueChanged() {}

	// --- commands -------------------------------------------------------------------------------
	// One hand-over of commands, kept until the player's next simulation.
	struct PlayerCommandBatch
	{
		std::vector<CUserCmd> commands; // newest first: the new ones, then backups
		int new_count = 0;
		int total_count = 0;
		int dropped_packets = 0;
		bool paused = false;
	};
	// Runs the queued commands, at most once a tick.
	void PhysicsSimulate() override;
	const std::vector<PlayerCommandBatch>& GetPendingCommands() const { return m_CommandBatches; }
	const CUserCmd& GetLastUserCommand() const { return m_LastUserCmd; }
	void SetLastUserCommand(const CUserCmd& command) { m_LastUserCmd = command; }
	// The command being run, null outside one.
	const CUserCmd* GetCurrentCommand() const { return m_pCurrentUserCmd; }
	void SetCurrentCommand(CUserCmd* command) { m_pCurrentUserCmd = command; }
	// The buttons of a new command: pressed and released bits against the last ones.
	void UpdateButtonState(int buttons);
	bool UsingStandardWeaponsInVehicle();
	// The base player never sprints; the movement record takes the flag each command.
	virtual bool IsSprinting() const { return false; }
	// The player's clock: its tick base in seconds.
	float GetTimeBase() const;

	// --- think, trains and body animation -------------------------------------------------------
	// Holds the player where it is for a scripted sequence, and lets it go.
	void LockPlayerInPlace();
	void UnlockPlayer();
	void EnableControl(bool enable);
	// Moves the player there after every command from now on (the random-position test).
	void SetTestPosition(const Vector& origin);
	void UpdatePlayerSound();
	// Knocks the player off its ground with that force.
	void PushPlayer(const Vector& force);
	void SetFallVelocity(float velocity) { SetLocal(m_Local.m_flFallVelocity, velocity); }

	// --- shared player code ---------------------------------------------------------------------
	void ItemPreFrame();
	// The unit vectors of the player's view (each may be null).
	void EyeVectors(Vector* forward, Vector* right = nullptr, Vector* up = nullptr);
	void EyePositionAndVectors(Vector* position, Vector* forward, Vector* right, Vector* up);
	void ViewPunch(const QAngle& offset);
	void ViewPunchReset(float tolerance = 0.0f);
	// Knocks the player off the ground with the velocity added.
	void VelocityPunch(const Vector& velocity);
	int GetDefaultFOV() const;
	float GetFOVDistanceAdjustFactor() const;
	void SetAnimationExtension(const char* extension);
	void AddToPlayerSimulationList(CBaseEntity* entity);
	void RemoveFromPlayerSimulationList(CBaseEntity* entity);
	void SimulatePlayerSimulatedEntities();
	void ClearPlayerSimulationList();
	const std::vector<EHANDLE>& GetPlayerSimulationList() const { return m_SimulatedByThisPlayer; }

	// --- view, field of view, autoaim and constraint ---------------------------------------------
	// Changes the field of view for a requester; an owner of the zoom keeps it from others.
	bool SetFOV(CBaseEntity* requester, int fov, float rate = 0.0f);
	// 0 means the game rules' default.
	void SetDefaultFOV(int fov);
	int GetFOV() const;
	// Forces the view angles on the client.
	void SnapEyeAngles(const QAngle& angles);
	void SetPunchAngle(const QAngle& angles);
	void ActivateMovementConstraint(CBaseEntity* entity, const Vector& center, float radius, float width,
									float speedFactor);
	void DeactivateMovementConstraint();
	void ShowViewModel(bool show) { SetLocal(m_Local.m_bDrawViewmodel, show); }
	void ShowCrosshair(bool show);
	// The deflection toward the best target within scale of the aim.
	QAngle AutoaimDeflection(const Vector& source, float distance, float scale);
	void ResetAutoaim();

	// --- spawn and client data ------------------------------------------------------------------
	// Refreshes the visible-area bits from the engine for the area of the player's eye.
	void UpdateAreaBits();
	// The entity the client views from; null is the player itself.
	void SetViewEntity(CBaseEntity* entity);
	CBaseEntity* GetViewEntity() const { return m_hViewEntity.Get(); }
	// The view model of that index (0 or 1), null when it has none.
	CBaseViewModel* GetViewModel(int index = 0) const;
	void DestroyViewModels();
	// Both view models show no weapon model.
	void HideViewModels();
	// The HUD is reset at the next client update of every player made while it is set.
	static void SetInitHUDForNewGame(bool init) { s_bInitHUD = init; }

	// --- identity, score and armour -------------------------------------------------------------
	// The name as the client gave it (the pooled copy in pl may share another text's letter case).
	const char* GetPlayerName() const { return pl.netname ? m_szNetname : nullptr; }
	void SetPlayerName(const char* name);
	int GetUserID() const;
	const char* GetNetworkIDString();
	CPlayerState* PlayerData() { return &pl; }
	IPlayerInfo* GetPlayerInfo() { return &m_PlayerInfo; }
	IBotController* GetBotController() { return &m_PlayerInfo; }
	bool IsConnected() const { return m_iConnectionState != 2; }
	bool IsDisconnecting() const { return m_iConnectionState == 1; }
	bool IsDead() const { return GetLifeState() == LIFESTATE_DEAD; }
	bool IsOnLadder() const { return GetMoveType() == MOVETYPE_LADDER; }
	bool IsObserver() const { return (m_afPhysicsFlags & PLAYERF_OBSERVER) != 0; }
	bool IsSuitEquipped() const { return m_Local.m_bWearingSuit; }
	void SetPhysicsFlag(int flags, bool on);
	int FragCount() const { return m_iFrags; }
	int DeathCount() const { return m_iDeaths; }
	void ResetFragCount();
	void ResetDeathCount();
	void IncrementFragCount(int count);
	void IncrementDeathCount(int count);
	// Adds to the score; without permission a negative score never takes it below 0.
	void AddPoints(int score, bool allowNegative);
	// The player's team scores too; nothing without a team.
	virtual void AddPointsToTeam(int score, bool allowNegative);
	int ArmorValue() const { return m_ArmorValue; }
	void SetArmorValue(int value);
	// Adds, then clamps to the maximum when the maximum is above 0.
	void IncrementArmorValue(int count, int maxValue = -1);
	float MaxSpeed() const { return m_flMaxspeed; }
	void SetMaxSpeed(float speed) { SetNetworked(m_flMaxspeed, speed); }
	// The suicide routine: at most once every 5 s, and only while alive.
	void CommitSuicide();
	// --- damage, the suit and water (player_damage.cpp) ------------------------------------------
	virtual void DamageEffect(float damage, int damageType);
	virtual void OnDamagedByExplosion(const CTakeDamageInfo& info);
	virtual void DeathSound();
	// Queues a suit sentence ("!NAME"), said at most once per suppression seconds; null clears the queue.
	void SetSuitUpdate(const char* name, bool group, int suppression);
	// Says the next queued suit sentence, one every 3.5 s.
	void CheckSuitUpdate();
	// A hurting area reports how near the player is; the nearest report of a quarter second counts.
	void SetGeigerRange(float range);
	virtual void UpdateGeigerCounter();
	// Damage that goes on over time, and its recovery, every 2 s.
	void CheckTimeBasedDamage();
	// Breath, drowning and the sounds of water.
	void WaterMove();
	virtual void PackDeadPlayerItems();
	void DemoRestart() {}
	void InputSetHealth(InputData& data);

	// Assigns a sent field of the player, marking the player changed only when the value differs.
	template <class T> void SetNetworked(T& field, const T& value)
	{
		if (!(field == value))
		{
			NetworkStateChanged();
			field = value;
		}
	}
	template <class T> void SetLocal(T& field, const T& value) { m_Local.Set(field, value); }

	// --- entity notifications: a change of a sent entity field marks the player ------------------
	void NotifyLifeStateChange() override { NetworkStateChanged(); }
	void NotifyHealthChange() override { NetworkStateChanged(); }
	void NotifyBaseVelocityChange() override { NetworkStateChanged(); }
	void NotifyFrictionChange() override { NetworkStateChanged(); }
	void NotifyFlagsChange(int) override { NetworkStateChanged(); }
	void NotifyWaterLevelChange(int) override { NetworkStateChanged(); }

	// --- fields, in the order of the player's description ----------------------------------------
	int32_t m_StuckLast = 0;
	CPlayerLocalData m_Local;
	CUtlVector<EHANDLE> m_hTriggerSoundscapeList;
	CPlayerState pl;
	int32_t m_nButtons = 0;
	int32_t m_afButtonPressed = 0;
	int32_t m_afButtonReleased = 0;
	int32_t m_afButtonLast = 0;
	EHANDLE m_hAutoAimTarget;
	bool m_fOnTarget = false;
	char m_szAnimExtension[32] = {};
	int32_t m_nUpdateRate = 20;
	float m_fLerpTime = 0.1f;
	bool m_bLagCompensation = false;
	bool m_bPredictWeapons = true;
	int32_t m_nPlayerActivity = 0;
	Vector m_vecAdditionalPVSOrigin;
	Vector m_vecCameraPVSOrigin;
	EHANDLE m_hUseEntity;
	int32_t m_iTrain = 0; // the train display: TRAIN_NEW | speed level
	float m_iRespawnFrames = 0.0f;
	int32_t m_afPhysicsFlags = 0;
	EHANDLE m_hVehicle;
	int32_t m_lastDamageAmount = 0;
	Vector m_DmgOrigin;
	float m_DmgTake = 0.0f;
	float m_DmgSave = 0.0f;
	int32_t m_bitsDamageType = 0;
	int32_t m_bitsHUDDamage = 0;
	float m_flDeathTime = 0.0f;
	int32_t m_iObserverMode = OBSERVE_NONE;
	int32_t m_iObserverLastMode = 0;
	EHANDLE m_hObserverTarget;
	bool m_bForcedObserverMode = false;
	bool m_bIsCameraman = false;
	EHANDLE m_hZoomOwner;
	float m_tbdPrev = 0.0f;
	int32_t m_idrowndmg = 0;
	int32_t m_idrownrestored = 0;
	int32_t m_nPoisonDmg = 0;
	int32_t m_nPoisonRestored = 0;
	uint8_t m_rgbTimeBasedDamage[8] = {};
	int32_t m_nShadowCollisionState = 0; // 0 standing, 1 crouching, 2 none
	IPhysicsPlayerController* m_pShadowController = nullptr;
	IPhysicsObject* m_pShadowStand = nullptr;
	IPhysicsObject* m_pShadowCrouch = nullptr;
	Vector m_oldOrigin;
	Vector m_vecSmoothedVelocity;
	bool m_bTouchedPhysObject = false;
	int32_t m_iPlayerSound = -1;
	int32_t m_iTargetVolume = 0;
	int32_t m_rgItems[5] = {};
	float m_flNextSuicideTime = 0.0f;
	float m_flTimeStepSound = 0.0f;
	float m_flSwimTime = 0.0f;
	float m_flDuckTime = 0.0f;
	float m_flDuckJumpTime = 0.0f;
	float m_flSuitUpdate = 0.0f;
	int32_t m_rgSuitPlayList[4] = {};
	int32_t m_iSuitPlayNext = 0;
	int32_t m_rgiSuitNoRepeat[32] = {};
	float m_rgflSuitNoRepeatTime[32] = {};
	float m_flGeigerRange = 0.0f;
	float m_flGeigerDelay = 0.0f;
	int32_t m_iGeigerRangePrev = 0;
	bool m_fInitHUD = false;
	bool m_fGameHUDInitialized = false;
	bool m_fWeapon = false;
	int32_t m_iUpdateTime = 0;
	int32_t m_iClientBattery = 0;
	QAngle m_vecAutoAim;
	int32_t m_lastx = 0;
	int32_t m_lasty = 0;
	int32_t m_iFrags = 0;
	int32_t m_iDeaths = 0;
	float m_flNextDecalTime = 0.0f;
	int32_t m_iConnectionState = 0; // 0 connected, 1 disconnecting, 2 disconnected
	int32_t m_ArmorValue = 0;
	float m_AirFinished = 0.0f;
	float m_PainFinished = 0.0f;
	int32_t m_iPlayerLocked = 0;
	EHANDLE m_hObserverViewModel[2];
	EHANDLE m_hViewModel[2];
	float m_flStepSoundTime = 0.0f;
	float m_flMaxspeed = 0.0f;
	float m_flWaterJumpTime = 0.0f;
	Vector m_vecWaterJumpVel;
	int32_t m_nImpulse = 0;
	float m_flSwimSoundTime = 0.0f;
	Vector m_vecLadderNormal;
	float m_flFlashTime = -1.0f;
	int32_t m_nDrownDmgRate = 0;
	int32_t m_nTickBase = 0;
	bool m_bGamePausedCommands = false;
	float m_fLastPlayerTalkTime = 0.0f;
	EHANDLE m_hLastWeapon;
	float m_flOldPlayerZ = 0.0f;
	float m_flOldPlayerViewOffsetZ = 0.0f;
	bool m_bPlayerUnderwater = false;
	EHANDLE m_hViewEntity;
	EHANDLE m_hConstraintEntity;
	Vector m_vecConstraintCenter;
	float m_flConstraintRadius = 0.0f;
	float m_flConstraintWidth = 0.0f;
	float m_flConstraintSpeedFactor = 0.0f;
	float m_flLaggedMovementValue = 1.0f;
	Vector m_vNewVPhysicsPosition;
	Vector m_vNewVPhysicsVelocity;
	char m_szLastPlaceName[18] = {};
	// The id of the mesh area the player last stood in (0 none).
	uint32_t m_lastNavAreaId = 0;
	char m_szNetworkIDString[64] = {};
	CPlayerInfo m_PlayerInfo;
	// Read and written only by the movement code.
	int32_t m_nSurfaceProps = 0;
	const surfacedata_t* m_pSurfaceData = nullptr;
	float m_flSurfaceFriction = 1.0f;
	char m_chTextureType = 0;
	char m_chPreviousTextureType = 0;
	bool m_bPendingAnimation = false;
	int32_t m_nPendingAnimation = 0;

	// Runs one command at once on the server's clock (the tick base follows it), as the last command.
	void RunCommandOnServerClock(CUserCmd& command);

	// Game time of the last chat line; -1 none yet.
	float m_flLastChatTime = -1.0f;

protected:
	// Holding a train's controls: the train follows the forward and back keys, and the display shows its speed;
	// false when the player lets go of them or drives from a weapon, which ends the think.
	bool TrainControls();
	// The flashlight's HUD element is hidden unless the rules allow the flashlight.
	void UpdateFlashlightHud();

private:
	void RunNullCommand();
	// Re-anchors the tick base before a simulation of that many ticks.
	void AdjustPlayerTimeBase(int simulationTicks);
	// Follows the mesh area under the player: its occupant counts and the player's place name.
	void UpdateLastKnownArea();
	// Collision state of the physics shadow: 0 standing, 1 crouching, 2 none.
	void SetVCollisionState(int state);
	void PostThinkVPhysics();
	// An object the player can stand on and be carried by: twice its shadow's mass.
	bool IsRideable(IPhysicsObject* object) const;

	static bool s_bInitHUD;
	char m_szNetname[32] = {};
	std::vector<PlayerCommandBatch> m_CommandBatches; // oldest first
	CUserCmd m_LastUserCmd;
	CUserCmd* m_pCurrentUserCmd = nullptr;
	Vector m_vecTestPosition;
	bool m_bTestPositionActive = false;
	std::vector<EHANDLE> m_SimulatedByThisPlayer;
	// The box models of the two shadows.
	PhysicsShape* m_pStandModel = nullptr;
	PhysicsShape* m_pCrouchModel = nullptr;
};

// Player animations: what SetAnimation picks a body sequence for.
enum PLAYER_ANIM : int
{
	PLAYER_IDLE = 0,
	PLAYER_WALK = 1,
	PLAYER_JUMP = 2,
	PLAYER_SUPERJUMP = 3,
	PLAYER_DIE = 4,
	PLAYER_ATTACK1 = 5,
	PLAYER_IN_VEHICLE = 6,
	PLAYER_RELOAD = 7,
	PLAYER_START_AIMING = 8,
	PLAYER_LEAVE_AIMING = 9,
	PLAYER_WALK_BACKWARDS = 10,
	// The game layer's: picking up, testing, reaching, doors and the sledgehammer.
	PLAYER_PICKUP_LOW = 11,
	PLAYER_TESTING_LOW = 12,
	PLAYER_REACH_UP_LOW = 13,
	PLAYER_PICKUP_HIGH = 14,
	PLAYER_TESTING_HIGH = 15,
	PLAYER_REACH_UP_HIGH = 16,
	PLAYER_OPEN_DOOR_AWAY = 17,
	PLAYER_OPEN_DOOR_TOWARDS_RIGHT = 18,
	PLAYER_OPEN_DOOR_TOWARDS_LEFT = 19,
	PLAYER_SLEDGEHAMMER = 20,
};

// The train display of the HUD: its bits 0x40 and 0x80 ask for an update, the low
// bits hold the speed level.
enum : int
{
	TRAIN_OFF = 0x00,
	TRAIN_NEUTRAL = 0x01,
	TRAIN_SLOW = 0x02,
	TRAIN_MEDIUM = 0x03,
	TRAIN_FAST = 0x04,
	TRAIN_BACK = 0x05,
	TRAIN_ACTIVE = 0x80,
	TRAIN_NEW = 0xC0,
};
// The speed level of a train going at speed with that top speed.
int TrainSpeedLevel(int speed, int maxSpeed);
// The speed level of a train entity, from its speed and top speed as whole numbers.
int TrainSpeedLevel(CBaseEntity* train);

// The player of an entity, null for anything else.
CBasePlayer* ToBasePlayer(CBaseEntity* entity);
// Forgets the spawn point handed out last, so a new level's search starts at its first one.
void ResetLastSpawnPoint();

// While raised, a weapon handed to a player that may not have it is removed (the give-everything cheat).
void SetGivingEverything(bool giving);
bool IsGivingEverything();

// What the player's eye line meets first, other than the world; with solid false the line is a shot's.
CBaseEntity* FindEntityLookedAt(CBasePlayer* player, bool solid);
// The entity of the class the player's solid eye line meets, null for another.
CBaseEntity* FindEntityOfClassLookedAt(CBasePlayer* player, const char* className);
// The entity of the class the player looks at, else the one of that class nearest to where it faces.
CBaseEntity* FindEntityOfClassFacing(CBasePlayer* player, const char* className);
// The entity under the player's crosshair, else the one nearest to where it faces.
CBaseEntity* FindEntityPlayerLooksAt(CBasePlayer* player);
// The NPC a shot 1024 units from start along direction meets (the entity itself ignored), else fallback.
CBaseEntity* FindNPCAlongLine(CBaseEntity* entity, const Vector& start, const Vector& direction, CBaseEntity* fallback);
// The node of a type (2 ground, 3 air) and the node-graph link inside the player's view cone; null for none.
CAI_Node* FindNodePlayerLooksAt(CBasePlayer* player, int nodeType);
CAI_Link* FindLinkPlayerLooksAt(CBasePlayer* player);

// The game's put-in-server step: the client's edict becomes a "player" with that name.
void ClientPutInServer(EdictSlot* edict, const char* playerName);
// The game's step when a client becomes active: first spawn unless it came from a saved game.
void ClientActive(EdictSlot* edict, bool loadGame);

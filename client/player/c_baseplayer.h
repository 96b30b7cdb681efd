#pragma once
#include <memory>
#include <vector>
// The client side of the server's player: its networked state ("DT_BasePlayer",
// "DT_PlayerState", and for the local player only "DT_LocalPlayerExclusive" and
// "DT_Local"), which player is the local one, the field of view, the fields the
// movement reads and writes, and the game layer's part: the item list with its
// two saved fields, the click operations that report to the server, the
// animation and camera values the next user command carries, and the camera
// zone the server sends.
#include "client/entry/playerstate.h"
#include "client/player/c_basecombatcharacter.h"
#include "client/player/c_playerlocaldata.h"
#include "client/effects/particles_simple.h"
#include "client/view/flashlighteffect.h"
#include "client/player/qv_itemlist.h"
#include "shared/entry/usercmd.h"

struct surfacedata_t;
struct viewsetup_t;
class IClientVehicle;

class C_BasePlayer : public C_BaseCombatCharacter
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_BasePlayer);
	QV_RECV_TABLE_ACCESS(DT_LocalPlayerExclusive);
	// Hooks the three item messages.
	C_BasePlayer();
	~C_BasePlayer() override;
	static const char* ClassName() { return "C_BasePlayer"; }

	// --- the operations a player adds, in slot order ---
	// The state every player starts a life with, as the server's player does.
	virtual void SharedSpawn();
	// The view of the local player: a seat's, its own eyes, or an observer's view by mode; a seat
	// may move the clip planes.
	virtual void ComputeView(Vector& eyeOrigin, QAngle& eyeAngles, float& zNear, float& zFar, float& fov);
	// The view's lean into sideways motion, as the movement computes it.
	virtual float CalcRoll(const QAngle& angles, const Vector& velocity, float rollAngle, float rollSpeed);
	// (EyePositionCopy comes from the entity base, which answers the eye position already.)
	// Forward along the eye angles turned by the punch.
	virtual Vector GetPunchedForward() const;
	// Each command the local player makes: a frozen player's view stays where it froze, and an
	// in-world panel being looked at takes the attack buttons.
	virtual void CreateMove(float inputSampleTime, CUserCmd* cmd);
	// A live player walking normally steers away from the light props it touches.
	virtual void AvoidPushawayProps(CUserCmd* cmd);
	// The client never uses things itself: the server decides what a use reaches.
	virtual bool CanUseEntity(C_BaseEntity* /*entity*/, int /*capabilities*/) { return false; }
	virtual int GetCameraZone() const { return m_intCameraZone; }
	// A relay recording's viewer observes as the director's camera does.
	virtual int GetObserverMode() const;
	// The same camera's target there; else none while roaming freely (mode 5).
	virtual C_BaseEntity* GetObserverTarget() const;
	// The ragdoll the player's body became, or none.
	virtual C_BaseEntity* GetDeathRagdoll() { return GetRagdollShown(); }
	// Only a player that is not observing switches weapons; the selection works on the active one.
	virtual bool CanSwitchWeapons() const { return m_iObserverMode == 0; }
	virtual C_BaseCombatWeapon* GetWeaponForSelection() const { return GetActiveWeapon(); }
	// The active weapon in third person or for another player; else view model 0.
	virtual C_BaseAnimating* GetDrawnWeaponModel();
	virtual bool OverridesViewModel() { return false; }
	virtual int DrawViewModelOverride(C_BaseAnimating*, int) { return 0; }
	virtual float GetAnimSpeedScale() { return 1.0f; }
	virtual bool IsViewModelTransparent() { return IsTransparent(); }
	virtual void PreThink();
	virtual void PostThink();
	// Before the command's movement: the active weapon keeps its ideal activity, the others their holstered frame.
	virtual void ItemPreFrame();
	// After it: both view models placed, then the active weapon's frame (or its busy frame before the next attack).
	virtual void ItemPostFrame();
	virtual void AbortWeaponReload();
	virtual void SelectLastItem();
	virtual void SetLastWeapon(C_BaseCombatWeapon* weapon);
	virtual bool Weapon_ShouldSetLast(C_BaseCombatWeapon*, C_BaseCombatWeapon*) { return true; }
	virtual bool Weapon_ShouldSelectItem(C_BaseCombatWeapon* weapon) { return weapon != GetActiveWeapon(); }
	virtual C_BaseCombatWeapon* GetLastWeapon() const;
	// Switches to an owned weapon of that name and subtype unless it is already active or the
	// active one will not holster.
	virtual void SelectItem(const char* name, int subType = 0);
	virtual void UpdateWeaponsState();
	// "m_iFOV", else "default_fov".
	virtual float GetFOV() const;
	virtual bool IsZoomedIn() const { return false; }
	// Adds a kick to the view punch's velocity ("sv_suppress_viewpunch" and a vehicle keep the view still).
	virtual void ViewPunch(const QAngle& angles);
	// The hull for the player's state: observing, ducking or standing.
	virtual const Vector& GetPlayerMins() const;
	virtual const Vector& GetPlayerMaxs() const;
	// In a vehicle, a role of 0 or less asks the server for it.
	virtual void SetVehicleRole(int role);
	virtual void SetAnimationEvent(int animationIndex);
	// The narrowest view the mouse sensitivity follows: 5 in single player, else 75.
	virtual int GetMinFOV() const;
	// The player's own sound file, named by its checksum in the engine's player information.
	virtual void PlayCustomSound();
	// Times and weighs the next footstep by speed, posture, ladder and water.
	virtual void UpdateStepSound(const surfacedata_t* surface, const Vector& origin, const Vector& velocity);
	// The surface's left or right step sound, alternately, from the player's body.
	virtual void PlayStepSound(const Vector& origin, const surfacedata_t* surface, float volume, bool force);
	// By mode: 1 death, 2 and 5 roaming, 3 in-eye, 4 chase; others leave the view as it is.
	virtual void CalcObserverView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov);

	// The local player: the player at the engine's local-player index, from its
	// first post-update until it goes; null before and after.
	static C_BasePlayer* GetLocalPlayer() { return s_pLocalPlayer; }
	bool IsLocalPlayer() const override { return s_pLocalPlayer == this; }
	// The view model in slot INDEX (0 or 1); none for an empty slot or any other index.
	C_BaseEntity* GetViewModel(int index = 0) const;

	// The fields prediction keeps and compares, the player's and its two records'.
	datadesc_t* GetPredictionDescMap() override;
	// A saved game keeps the inventory: "qvNumItems" and the 50 texts of "qvInvSaveData".
	datadesc_t* GetDataDescMap() override;

	// --- network updates ---
	void OnPreDataChanged(DataUpdateKind updateType) override;
	void OnDataChanged(DataUpdateKind updateType) override;
	void PostDataUpdate(DataUpdateKind updateType) override;

	// --- field of view ---
	// The field of view over the default one; 1 when they agree or there is no default.
	float GetFOVRatio() const;
	int GetDefaultFOV() const { return m_Local.m_iDefaultFOV; }
	// The game layer's input asks for the player's part of a command.
	// The player's own last word on the view before the camera's; the base player has none.
	virtual void OverrideView(viewsetup_t* /*view*/) {}
	// A player of a game with a weapon drop or ladders fills these in; the common player has neither.
	virtual void DropPrimaryWeapon() {}
	virtual void ExitLadder() {}

	// The suit's devices in use, a bit each (0x1 sprint); a player without a suit has none.
	virtual int ActiveSuitDevices() const { return 0; }
	// Whether the first carried weapon that uses the ammunition type tells its own pickups.
	bool HasNoAmmoPickupWeapon(int ammoType) const;
	// The ammunition types whose counts grew between two sets of counts, with the amounts.
	struct AmmoPickup
	{
		int type;
		int amount;
	};
	static int AmmoPickups(const int32_t* before, const int32_t* after, AmmoPickup* out, int capacity);
	// The local player's pickups of the last update.
	int NumLastAmmoPickups() const { return m_nLastAmmoPickups; }
	const AmmoPickup& LastAmmoPickup(int index) const { return m_LastAmmoPickups[index]; }

	// --- item list ---
	CQVItemList& Items() { return m_Items; }
	const QVItemRecord* FindItem(const char* name) const { return m_Items.FindItem(name); }
	const QVItemRecord* GetItem(int index) const { return m_Items.GetItem(index); }
	int NumItems() const { return m_Items.Count(); }
	const QVItemRecord* AddItem(const char* name, const char* image, const char* image2, bool immediate)
	{
		return m_Items.AddItem(name, image, image2, immediate);
	}
	void RemoveItem(const char* name) { m_Items.RemoveItem(name); }
	const QVItemRecord* ReplaceItem(const char* oldName, const char* newName, const char* image,
		const char* image2, bool immediate)
	{
		return m_Items.ReplaceItem(oldName, newName, image, image2, immediate);
	}

	// --- clicks on the game layer's entities (items, item triggers, characters, triggers) ---
	// Adds a world item and tells the server to take it away (even when already held).
	void PickUpItem(C_BaseEntity* target);
	// The held item (by name, null for none) on an item trigger or a character.
	bool UseItemOn(C_BaseEntity* target, const char* heldItem);
	bool ItemFitsTarget(C_BaseEntity* target, const char* heldItem) const;
	bool UseTrigger(C_BaseEntity* target);
	void SetSendCameraOrigin() { m_bSendCameraOrigin = true; }

	// The game layer's part of a user command: the waiting animation and camera origin.
	void GameLayerCreateMove(CUserCmd* cmd);

	// The local player forgets the attack keys held while the game loaded and
	// takes the ammunition counts as already seen; then the item list comes back
	// from the saved fields and the messages are hooked again.
	void OnRestore() override;

	// The server's tick count for this player's commands; only the owner's client receives it.
	int GetTickBase() const { return m_nTickBase; }
	// The tick base in seconds at the engine's tick interval.
	float GetTickBaseTime() const;
	void IncrementTickBase() { ++m_nTickBase; }

	// --- movement (the movement code reads and writes these directly, as on the server) ---
	bool IsPlayer() const override { return true; }
	const char* GetNetworkClassName() const override { return "C_BasePlayer"; }
	// The active weapon draws the player's tracers.
	void MakeTracer(const Vector& start, const TraceResult& trace, int tracerType) override;
	// Players collide with player clips too, and cast no shadow.
	unsigned int PhysicsSolidMaskForEntity() const override { return 0x201400B; }
	ShadowKind GetShadowCastType() override { return SHADOW_CAST_NONE; }
	// Out of a vehicle, or in one whose seat lets its rider use the standard weapons.
	bool UsingStandardWeaponsInVehicle() override;
	int GetHealth() const override { return m_iHealth; }
	bool IsObserver() const { return m_iObserverMode != 0; }
	C_BaseEntity* GetGroundEntity() const { return ClientEntityFromHandle(m_hGroundEntity); }
	void SetGroundEntity(C_BaseEntity* ground);
	void SetFallVelocity(float velocity) { m_Local.m_flFallVelocity = velocity; }
	// The command being run, null outside one.
	const CUserCmd* GetCurrentCommand() const { return m_pCurrentCommand; }
	void SetCurrentCommand(const CUserCmd* command) { m_pCurrentCommand = command; }
	// A message of this class whose first byte is 1 plays the custom sound.
	void ReceiveMessage(int classID, CBitBufferReader& message) override;
	// Each frame: a remote player's footsteps from the ground under it; the local player's flashlight.
	void ClientThink() override;

	CPlayerLocalData m_Local;
	CPlayerState pl;
	CHandleBase m_hVehicle;
	int m_iHealth = 0;
	float m_flMaxspeed = 0.0f;
	int m_iObserverMode = 0;
	CHandleBase m_hObserverTarget;
	CHandleBase m_hObserverViewModel[2];
	char m_szLastPlaceName[18] = {};
	uint8_t m_fOnTarget = 0;
	int m_nNextThinkTick = 0;
	CHandleBase m_hLastWeapon;
	CHandleBase m_hGroundEntity;
	CHandleBase m_hViewModel[2];
	CHandleBase m_hConstraintEntity;
	Vector m_vecConstraintCenter;
	float m_flConstraintRadius = 0.0f;
	float m_flConstraintWidth = 0.0f;
	float m_flConstraintSpeedFactor = 0.0f;
	float m_flDeathTime = 0.0f;
	float m_flLaggedMovementValue = 1.0f;
	float m_flWaterJumpTime = 0.0f; // ms
	Vector m_vecWaterJumpVel;
	// Carried with the predicted state only; nothing on the client sets them.
	int m_nImpulse = 0;
	float m_flPhysics = 0.0f;
	float m_flSwimSoundTime = 0.0f;
	float m_flStepSoundTime = 0.0f;
	Vector m_vecLadderNormal;
	int m_StuckLast = 0;
	// The ground's surface, as the last ground check found it.
	int m_nSurfaceProps = 0;
	const surfacedata_t* m_pSurfaceData = nullptr;
	float m_flSurfaceFriction = 1.0f;
	char m_chTextureType = 0;
	char m_chPreviousTextureType = 0;

	static void MsgFunc_QVAddItemData(class CBitBufferReader& message);
	static void MsgFunc_QVRemoveItemData(class CBitBufferReader& message);
	static void MsgFunc_QVReplaceItemData(class CBitBufferReader& message);

	// --- weapon selection ---
	// Observing in the eyes of another player, the local player holds what that player holds.
	C_BaseCombatWeapon* GetActiveWeapon() const override;
	bool Weapon_Switch(C_BaseCombatWeapon* weapon, int viewModelIndex = 0) override;

	// --- the view, footsteps and the punch ---
	void CalcPlayerView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov);
	void CalcChaseCamView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov);
	void CalcInEyeCamView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov);
	void CalcDeathCamView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov);
	void CalcRoamingView(Vector& eyeOrigin, QAngle& eyeAngles, float& fov);
	// The lean into sideways motion, the punch and (outside prediction) the view shake.
	void AddRollPunchAndShake(Vector& eyeOrigin, QAngle& eyeAngles);
	// The local player in first person is seen only from its death camera.
	bool ShouldDraw() override;
	bool ShouldInterpolate() override;
	Vector EyePosition() override { return GetAbsOrigin() + GetViewOffset(); }
	const QAngle& EyeAngles() override { return m_angEyeAngles; }
	// The view's angles are the player's own, whatever it rides.
	const QAngle& LocalEyeAngles() override { return m_angEyeAngles; }
	// The local player's particles seen under water.
	bool Simulate() override;
	void UpdateFlashlight();
	void UpdateUnderWaterParticles(float frameTime);
	CFlashlightEffect* GetFlashlight() const { return m_pFlashlight.get(); }
	CSimpleEmitter* GetUnderWaterEmitter() const { return m_pUnderWaterEmitter.Get(); }
	std::unique_ptr<CFlashlightEffect> m_pFlashlight;
	CSmartPtr<CSimpleEmitter> m_pUnderWaterEmitter;
	float m_flWaterSurfaceZ = 0.0f;
	bool m_bResampleWaterSurface = true;
	float m_flParticleTimer = 0.0f;
	bool m_bWasFrozen = false;
	QAngle m_vecFrozenAngles;

	// The eye height, eased over steps climbed on the ground (at most 150 units/s, never 18 behind).
	float SmoothStairsEyeZ(float eyeZ, float frameTime);
	// The distance a chase or death view keeps, grown by the frame and held within 16..96.
	float GrowChaseDistance(float frameTime);
	float GetChaseDistance() const { return m_flObserverChaseDistance; }
	float m_flObserverChaseDistance = 0.0f;
	float m_flOldPlayerZ = 0.0f;
	float m_flOldPlayerViewOffsetZ = 0.0f;

	// --- prediction and the view ---
	void SetEyeAngles(const QAngle& angles) { m_angEyeAngles = angles; }
	const QAngle& GetEyeAnglesPredicted() const { return m_angEyeAngles; }
	// Last, pressed and released buttons from a command's buttons.
	void UpdateButtonState(int buttons);
	// The command prediction hands the player to run at its next PhysicsSimulate.
	struct CommandContext
	{
		bool needsProcessing = false;
		CUserCmd cmd;
		int commandNumber = 0;
	};
	void SetPendingCommand(const CUserCmd& cmd, int commandNumber);
	const CommandContext& GetCommandContext() const { return m_CommandContext; }
	// Runs the pending command once per frame through prediction (the move parent first).
	void PhysicsSimulate() override;
	// Entities this player moves in its own commands (each once); they simulate after its think.
	void AddToPlayerSimulationList(C_BaseEntity* entity);
	void RemoveFromPlayerSimulationList(C_BaseEntity* entity);
	int NumPlayerSimulatedEntities() const { return static_cast<int>(m_SimulatedByThisPlayer.size()); }

	// --- spawning, the weapons' frames and the view models (c_baseplayer_weapons.cpp) ---
	void Spawn() override;
	// In third person drawn unless the local player watches it in its eyes; in first person not drawn.
	int DrawModel(int flags) override;
	// The vehicle the player sits in, when it has the client vehicle interface.
	IClientVehicle* GetVehicle() const;
	void CalcVehicleView(IClientVehicle* vehicle, Vector& eyeOrigin, QAngle& eyeAngles, float& nearPlane,
						 float& farPlane, float& fov);
	// Forward along the eye angles and the punch: where the player's shots go.
	Vector GetAutoaimVector(float autoaimScale);
	// Whether an in-world panel takes the player's attack buttons.
	bool UsingInWorldPanel() const { return ClientEntityFromHandle(m_hCurrentPanel) != nullptr; }
	// The in-world panel screen in use, as the network sets it (none to leave it).
	void SetCurrentPanel(CHandleBase panel) { m_hCurrentPanel = panel; }
	// A correction of the predicted origin: the view eases it away over "cl_smoothtime".
	void NotePredictionError(const Vector& delta);
	Vector GetPredictionErrorSmoothingVector() const;
	int m_nButtons = 0;
	int m_afButtonLast = 0;
	int m_afButtonPressed = 0;
	int m_afButtonReleased = 0;
	// The carried weapon's animation suffix, as the server's player keeps it; predicted.
	char m_szAnimExtension[32] = {};
	// Copies at most 31 characters and the terminator.
	void SetAnimationExtension(const char* extension);
	QAngle m_angEyeAngles;
	Vector m_vecPredictionError;
	float m_flPredictionErrorTime = -1.0f;

private:
	static void HookItemMessages();
	static void NotifyItemAdded(void* player, int index);

	CQVItemList m_Items;
	int m_iAnimEvent = 0;
	bool m_bAnimEventPending = false;
	bool m_bSendCameraOrigin = false;
	int m_intCameraZone = -1;
	int m_nTickBase = 0;
	const CUserCmd* m_pCurrentCommand = nullptr;
	// The ammunition counts before the update being applied.
	int32_t m_iOldAmmo[MAX_AMMO_TYPES] = {};
	AmmoPickup m_LastAmmoPickups[MAX_AMMO_TYPES] = {};
	int m_nLastAmmoPickups = 0;
	CInterpolatedVar<Vector> m_iv_vecViewOffset{"C_BasePlayer::m_iv_vecViewOffset"};
	// A remote player's origin and simulation time at its last update, for its estimated velocity.
	Vector m_vecLastOrigin;
	float m_flLastSimulationTime = 0.0f;

	CommandContext m_CommandContext;
	std::vector<CHandleBase> m_SimulatedByThisPlayer;
	void SimulatePlayerSimulatedEntities();
	bool ObservesThroughRelayCamera() const;
	// The in-world screen the player works with the attack buttons.
	CHandleBase m_hCurrentPanel;
	void DetermineInWorldPanelInput(CUserCmd* cmd);
	void DropInWorldPanel();

	// The HUD's mouse sensitivity for the view in effect.
	void UpdateMouseSensitivity() const;

	static C_BasePlayer* s_pLocalPlayer;
};

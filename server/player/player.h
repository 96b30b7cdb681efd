#pragma once
// The server entity of a connected client: the user commands its client sends
// queue on it and run, one simulation step each, through the movement code.
#include <vector>

#include "platform/engine/iplayerinfo.h"
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"
#include "server/world/skycamera.h"
#include "shared/usercmd.h"

class CBasePlayer;
class IMoveHelper;

// Game flags of a client's player.
enum : int
{
	FL_DUCKING = 0x2,    // crouched
	FL_WATERJUMP = 0x4,  // lifting itself out of water
	FL_ATCONTROLS = 0x8, // driving a train
	FL_FROZEN = 0x20,    // its controls are disabled
	FL_UICONTROL = 0x40, // a UI-control entity takes its moves
	FL_CLIENT = 0x80,
	FL_FAKECLIENT = 0x100,
};

// The player's own move types, beyond those every entity has.
enum : int
{
	MOVETYPE_LADDER = 9,
	MOVETYPE_OBSERVER = 10,
};

// Observer modes (the player's m_iObserverMode).
enum : int
{
	OBS_MODE_NONE = 0,
	OBS_MODE_DEATHCAM = 1,
	OBS_MODE_FIXED = 2,
	OBS_MODE_IN_EYE = 3,
	OBS_MODE_CHASE = 4,
	OBS_MODE_ROAMING = 5,
};

// The player's physics flags (m_afPhysicsFlags).
enum : int
{
	PFLAG_ONTRAIN = 0x1,
	PFLAG_USING = 0x4,
	PFLAG_OBSERVER = 0x8,
};

struct surfacedata_t;

// What only the player's own client receives of it: posture, timers, view punch.
class CPlayerLocalData
{
public:
	// A field changed: the owning client is sent the table again.
	void MarkChanged() { ++m_nChanges; }

	bool m_bDucked = false;
	bool m_bDucking = false;
	bool m_bInDuckJump = false;
	float m_flDucktime = 0.0f;     // ms, counts down from 1000 while crouching or standing up
	float m_flDuckJumpTime = 0.0f; // ms
	float m_flJumpTime = 0.0f;     // ms, the duck-jump window after a jump
	float m_flFallVelocity = 0.0f;
	QAngle m_vecPunchAngle;
	QAngle m_vecPunchAngleVel;
	bool m_bDrawViewmodel = true;
	bool m_bWearingSuit = false;
	bool m_bPoisoned = false;
	float m_flStepSize = 18.0f;
	bool m_bAllowAutoMovement = true;
	bool m_bSlowMovement = false;
	int m_nOldButtons = 0;
	// What the client draws the player's surroundings with; no 3D sky is area 255.
	sky3dparams_t m_skybox3d;
	fogparams_t m_fog;
	int m_nChanges = 0;
};

// What the engine reads of a player.
class CPlayerState
{
public:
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

class CBasePlayer : public CBaseEntity
{
public:
	DECLARE_CLASS(CBasePlayer, CBaseEntity);
	DECLARE_SERVERCLASS();

	CBasePlayer();
	~CBasePlayer() override;

	// Makes a player of that class in the client's edict.
	static CBasePlayer* CreatePlayer(const char* className, edict_t* edict);

	bool IsPlayer() const override { return true; }
	bool IsNetClient() const override { return true; }
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
	// A saved player comes back into its own client's edict.
	int RequiredEdictIndex() override { return entindex(); }
	int UpdateTransmitState() override;
	int ShouldTransmit(const CCheckTransmitInfo* info) override;
	void PostConstructor(const char* className) override;
	void Spawn() override;
	const QAngle& EyeAngles() override { return pl.v_angle; }
	void ChangeTeam(int team) override;

	// Sets the player's connection state to connected; once, before the first Spawn.
	void InitialSpawn();
	bool IsBot() const { return (GetFlags() & FL_FAKECLIENT) != 0; }
	bool IsFakeClient() const { return IsBot(); }
	bool IsConnected() const { return m_iConnectionState != 2; }
	void RemoveAllItems(bool removeSuit) {}
	// The name as the client gave it (the pooled copy in pl may share another text's letter case).
	const char* GetPlayerName() const { return pl.netname ? m_szNetname : nullptr; }
	void SetPlayerName(const char* name);
	int GetUserID() const;
	const char* GetNetworkIDString();
	CPlayerState* PlayerData() { return &pl; }
	IPlayerInfo* GetPlayerInfo() { return &m_PlayerInfo; }
	IBotController* GetBotController() { return &m_PlayerInfo; }

	// One hand-over of commands, kept until the player's next simulation.
	struct PlayerCommandBatch
	{
		std::vector<CUserCmd> commands; // newest first: the new ones, then backups
		int newCount = 0;
		int totalCount = 0;
		int droppedPackets = 0;
		bool paused = false;
	};
	// Queues a packet's commands (newest first) for the next simulation; while
	// paused the player simulates at once.
	virtual void ProcessUsercmds(const CUserCmd* commands, int newCommands, int totalCommands, int droppedPackets,
								 bool paused);
	// Runs the queued commands, at most once a tick.
	void PhysicsSimulate() override;
	// One command: the server's overrides, then the player-move glue.
	virtual void PlayerRunCommand(CUserCmd* command, IMoveHelper* moveHelper);
	const std::vector<PlayerCommandBatch>& GetPendingCommands() const { return m_CommandBatches; }
	// Moves the player there at its next simulation.
	void SetTestPosition(const Vector& origin);
	const CUserCmd& GetLastUserCommand() const { return m_LastCmd; }
	void SetLastUserCommand(const CUserCmd& command) { m_LastCmd = command; }
	// The command being run, null outside one.
	const CUserCmd* GetCurrentCommand() const { return m_pCurrentUserCmd; }
	void SetCurrentCommand(CUserCmd* command) { m_pCurrentUserCmd = command; }
	// The buttons of a new command: pressed and released bits against the last ones.
	void UpdateButtonState(int buttons);
	virtual void PreThink();
	virtual void PostThink();
	bool UsingStandardWeaponsInVehicle() { return true; }

	// Movement's view of the player.
	bool IsObserver() const { return (m_afPhysicsFlags & PFLAG_OBSERVER) != 0; }
	int GetObserverMode() const { return m_iObserverMode; }
	CBaseEntity* GetObserverTarget() const { return m_hObserverTarget.Get(); }
	void SetFallVelocity(float velocity);
	// The hull of the player's posture: observer, crouched or standing.
	const Vector& GetPlayerMins() const;
	const Vector& GetPlayerMaxs() const;
	// Footsteps: sounds one when the player has moved far enough since the last.
	virtual void UpdateStepSound(const surfacedata_t* surface, const Vector& origin, const Vector& velocity);
	virtual void PlayStepSound(const Vector& origin, const surfacedata_t* surface, float volume, bool force);
	// The animation the movement asks for (1 walk, 2 jump); the body animation takes it up.
	virtual void SetAnimation(int animation) { m_nLastAnimation = animation; }
	void ViewPunch(const QAngle& offset);
	void ViewPunchReset(float tolerance = 0.0f);

	// Adds the player's view origins to the client's visible set.
	virtual void SetupVisibility(CBaseEntity* viewEntity, unsigned char* pvs, int pvsSize);
	// Refreshes the player's area bits from the engine for the area of its eye.
	void UpdateAreaBits();
	// Current field of view over the default one.
	float GetFOVDistanceAdjustFactor() const { return 1.0f; }

	// The player dies where it stands; it stays in the world (its client keeps it).
	void OnKilled(const CTakeDamageInfo& info) override;
	// The suicide routine: at most once every 5 s, and only while alive.
	void CommitSuicide();
	// Makes an entity of that class at the player and spawns it there; null (with a message) when it cannot.
	CBaseEntity* GiveNamedItem(const char* className, int subType = 0);
	void EquipSuit() { m_bHasSuit = true; }
	bool IsSuitEquipped() const { return m_bHasSuit; }
	// Weapon choice; the player holds no weapons before weapons land.
	void SelectItem(const char* name, int subType = 0) {}
	void SelectLastItem() {}
	int GetDefaultFOV() const { return m_iDefaultFOV; }
	// 0 means the game rules' default.
	void SetDefaultFOV(int fov);
	void DemoRestart() {}
	// Chat: the base player may always speak and hears everyone.
	bool CanSpeak() { return true; }
	void CheckChatText(char* text, int limit) {}
	bool CanHearChatFrom(CBasePlayer* speaker) { return true; }
	// Forces the view angles on the client.
	void SnapEyeAngles(const QAngle& angles);
	// The client sees the world from that entity (none: from the player itself).
	void SetViewEntity(CBaseEntity* viewEntity);
	CBaseEntity* GetViewEntity() const { return m_hViewEntity.Get(); }
	// Off locks the player's controls (flag FL_FROZEN), on frees them.
	void EnableControl(bool on);
	// Every spawn's reset of movement, posture and life.
	virtual void SharedSpawn();
	// The use key: sends "Use" to what the player looks at or stands next to.
	void PlayerUse();
	CBaseEntity* FindUseEntity();
	// The entity has a use capability and every one of the required ones.
	static bool IsUseableEntity(CBaseEntity* entity, int requiredCaps);
	// The spawn spot of the next spawn: the preferred "info_player_start", else
	// the first; the world when the map has none.
	virtual CBaseEntity* EntSelectSpawnPoint();
	float m_flLastChatTime = -1.0f; // game time of the last chat line; -1 none yet
	float m_fNextSuicideTime = 0.0f;
	int m_iDefaultFOV = 0;
	bool m_bHasSuit = false;

	// The unit vectors of the player's view (each may be null).
	void EyeVectors(Vector* forward, Vector* right = nullptr, Vector* up = nullptr);
	// The mass the player feels of the object it carries; 0 while it carries
	// nothing (it picks nothing up before the held-object code lands).
	float GetHeldObjectMass(IPhysicsObject* object) { return 0.0f; }
	// Lets go of the entity when it is carrying it.
	void ForceDropOfCarriedPhysObjects(CBaseEntity* entity) {}

	CPlayerState pl;
	CPlayerInfo m_PlayerInfo;
	int m_iConnectionState = 0; // 0 connected, 1 disconnecting, 2 disconnected
	int m_afPhysicsFlags = 0;
	int m_iFrags = 0;
	int m_iDeaths = 0;
	int m_ArmorValue = 0;
	float m_flMaxspeed = 0.0f;
	int m_nUpdateRate = 20;
	float m_fLerpTime = 0.1f;
	bool m_bLagCompensation = false;
	bool m_bPredictWeapons = false;
	int m_iSkyboxArea = 255; // the area of the player's 3D sky box; 255 for none
	unsigned char m_chAreaBits[32] = {};
	char m_szNetworkIDString[64] = {};

	// Movement state.
	CPlayerLocalData m_Local;
	int m_nButtons = 0;
	int m_afButtonPressed = 0;
	int m_afButtonReleased = 0;
	int m_afButtonLast = 0;
	int m_nImpulse = 0;
	int32_t m_nTickBase = 0;
	bool m_bGamePausedCommands = false;
	bool m_bTouchedPhysObject = false;
	float m_flWaterJumpTime = 0.0f;
	Vector m_vecWaterJumpVel;
	float m_flSwimSoundTime = 0.0f;
	Vector m_vecLadderNormal;
	int m_StuckLast = 0;
	float m_flLaggedMovementValue = 1.0f;
	int m_nSurfaceProps = 0;
	const surfacedata_t* m_pSurfaceData = nullptr;
	float m_flSurfaceFriction = 1.0f;
	char m_chTextureType = 0;
	char m_chPreviousTextureType = 0;
	float m_flStepSoundTime = 0.0f;
	int m_nStepside = 0;
	int m_iObserverMode = OBS_MODE_NONE;
	EHANDLE m_hObserverTarget;
	EHANDLE m_hConstraintEntity;
	Vector m_vecConstraintCenter;
	float m_flConstraintRadius = 0.0f;
	float m_flConstraintWidth = 0.0f;
	float m_flConstraintSpeedFactor = 0.0f;
	int m_nLastAnimation = 0;
	int m_iTrain = 0; // the train display: TRAIN_NEW | speed level
	EHANDLE m_hViewEntity;

private:
	void RunNullCommand();
	// Re-anchors the tick base before a simulation of that many ticks.
	void AdjustPlayerTimeBase(int simulationTicks);

	char m_szNetname[32] = {};
	CUserCmd m_LastCmd;
	CUserCmd* m_pCurrentUserCmd = nullptr;
	Vector m_vecTestPosition;
	bool m_bTestPosition = false;
	std::vector<PlayerCommandBatch> m_CommandBatches; // oldest first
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

// The player of an entity, null for anything else.
CBasePlayer* ToBasePlayer(CBaseEntity* entity);

// The entity under the player's crosshair, else the one nearest to where it faces.
CBaseEntity* FindEntityPlayerLooksAt(CBasePlayer* player);

// The game's put-in-server step: the client's edict becomes a "player" with that name.
void ClientPutInServer(edict_t* edict, const char* playerName);
// The game's step when a client becomes active: first spawn unless it came from a saved game.
void ClientActive(edict_t* edict, bool loadGame);

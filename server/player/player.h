#pragma once
// The server entity of a connected client. Until the player Parts land this is
// a least player: it holds its client's name and state record, answers the
// plug-in interfaces, keeps the user commands it is handed (running none) and
// looks where its last command looked.
#include <vector>

#include "platform/engine/iplayerinfo.h"
#include "server/entity/baseentity.h"
#include "shared/usercmd.h"

class CBasePlayer;

// Game flags of a client's player.
enum : int
{
	FL_CLIENT = 0x80,
	FL_FAKECLIENT = 0x100,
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

	// One packet's commands as the player keeps them for its next simulation.
	struct CommandContext
	{
		std::vector<CUserCmd> commands; // newest first
		int newCommands = 0;
		int droppedPackets = 0;
		bool paused = false;
	};
	// Keeps a packet's commands (newest first) for the player's next simulation;
	// while paused it simulates at once. Until movement lands, simulating runs none.
	void ProcessUsercmds(const CUserCmd* commands, int newCommands, int totalCommands, int droppedPackets, bool paused);
	void PhysicsSimulate() override;
	const std::vector<CommandContext>& GetPendingCommands() const { return m_PendingCommands; }
	// Moves the player there at its next movement update.
	void ForceOrigin(const Vector& origin);
	const CUserCmd& GetLastUserCommand() const { return m_LastCmd; }
	void SetLastUserCommand(const CUserCmd& command) { m_LastCmd = command; }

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

private:
	char m_szNetname[32] = {};
	CUserCmd m_LastCmd;
	Vector m_vecForcedOrigin;
	bool m_bForceOrigin = false;
	std::vector<CommandContext> m_PendingCommands; // in the order the packets came
};

// The player of an entity, null for anything else.
CBasePlayer* ToBasePlayer(CBaseEntity* entity);

// The entity under the player's crosshair, else the one nearest to where it faces.
CBaseEntity* FindEntityPlayerLooksAt(CBasePlayer* player);

// The game's put-in-server step: the client's edict becomes a "player" with that name.
void ClientPutInServer(edict_t* edict, const char* playerName);
// The game's step when a client becomes active: first spawn unless it came from a saved game.
void ClientActive(edict_t* edict, bool loadGame);

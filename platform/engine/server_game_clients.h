#pragma once
// The server library's client interface: connections, client commands and
// settings, visibility and each packet's user commands.
#define QV_VERSION_SERVER_GAME_CLIENTS "ServerGameClients003"

class CBitBufferReader;
class CPlayerState;
struct EdictSlot;
struct Vector;

class IServerGameClients
{
public:
	virtual void GetPlayerLimits(int& minPlayers, int& maxPlayers, int& defaultMaxPlayers) const = 0;
	// False refuses the client, with a reason in the buffer.
	virtual bool ClientConnect(EdictSlot* edict, const char* name, const char* address, char* reject,
							   int maxRejectLength) = 0;
	virtual void ClientActive(EdictSlot* edict, bool loadGame) = 0;
	virtual void ClientDisconnect(EdictSlot* edict) = 0;
	virtual void ClientPutInServer(EdictSlot* edict, const char* playerName) = 0;
	// The command's words are the engine's current command arguments.
	virtual void ClientCommand(EdictSlot* edict) = 0;
	// The slot (entity index - 1) of the client whose command runs, -1 for none.
	virtual void SetCommandClient(int index) = 0;
	virtual void ClientSettingsChanged(EdictSlot* edict) = 0;
	virtual void ClientSetupVisibility(EdictSlot* viewEntity, EdictSlot* client, unsigned char* pvs, int pvsSize) = 0;
	// Reads totalCommands commands from the packet, the newest last on the wire.
	virtual float ProcessUsercmds(EdictSlot* edict, CBitBufferReader* buffer, int newCommands, int totalCommands,
								  int droppedPackets, bool ignore, bool paused) = 0;
	virtual void PostClient() = 0;
	virtual CPlayerState* GetPlayerState(EdictSlot* edict) = 0;
	virtual void ClientEarPosition(EdictSlot* edict, Vector* out) = 0;
	virtual int GetReplayDelay(EdictSlot* edict, int& entity) = 0;
	virtual void GetBugReportInfo(char* buffer, int size) = 0;

protected:
	~IServerGameClients() = default;
};

#pragma once
// The host's clients. Edicts 1..maxClients are client slots. The host connects
// clients the way the engine does (firing "player_connect", "player_activate"
// and "player_disconnect"), keeps each client's own console values and view,
// sends one user-command packet per client per tick from its own encoder,
// records the user messages the server sends, and each tick builds every
// client's snapshot: the server chooses what the client receives, and the host
// walks the send tables of those entities, keeping each client's last values.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "platform/engine/dt_send.h"
#include "platform/engine/server_game_entities.h"
#include "shared/entry/usercmd.h"

class IRecipientFilter;
class IServerGameClients;
class IServerGameLibrary;
class IServerGameEntities;
class CHostEngineServer;
class CHostEntityUpdates;
class CHostGameEventManager;
struct ServerGlobals;
struct EdictSlot;
struct Vector;

// One message as the server sent it.
struct HostUserMessage
{
	int tick = 0;
	std::string name; // the registry's name, "entity <index>" for an entity message
	int type = -1;    // the registry's index; -1 for an entity message
	std::vector<int> recipients;
	bool reliable = false;
	std::vector<uint8_t> bytes;
};

// One temporary entity as the engine delivered it: each property's value as
// the client decodes it, in table order. The values are kept as decoded and
// turned into text only when asked (a busy tick sends thousands).
struct HostTempEntity
{
	struct Value
	{
		const SendProp* prop;
		const std::string* path; // the table plan's, kept while the library is attached
		uint32_t words[3];
		std::string text; // a string property's
	};
	int tick = 0;
	const char* className = "?"; // the network class (the library's text), "?" when unknown
	float delay = 0.0f;
	std::vector<int> recipients;
	std::vector<Value> values;

	// (path, value as text) for each property.
	std::vector<std::pair<std::string, std::string>> Fields() const;
	// "" when the event has no such property.
	std::string Field(const std::string& path) const;
};

class CHostClients
{
public:
	CHostClients();
	~CHostClients();
	CHostClients(const CHostClients&) = delete;
	CHostClients& operator=(const CHostClients&) = delete;

	void Attach(IServerGameLibrary* server, IServerGameClients* clients, IServerGameEntities* ents, CHostEngineServer* engine,
				CHostGameEventManager* events, ServerGlobals* globals);
	void Detach();
	// --net prints messages and changed properties; --show-cmds each command sent.
	void SetPrinting(bool net, bool commands);
	// Off, no temporary entity is kept (see HostOptions::keepRecords); the user messages
	// stay until the host hands them to the client.
	void SetKeepRecords(bool keep);

	// The engine's connect steps for a slot (1..maxClients); false with a warning when refused.
	bool Connect(int client, const char* name, bool fake = false);
	void Disconnect(int client, const char* reason);
	void DisconnectAll(const char* reason);
	EdictSlot* CreateFakeClient(const char* name);
	bool IsConnected(int client) const;
	int ConnectedCount() const;
	int UserId(int client) const;
	bool IsFake(int client) const;

	// A client's own console value (null for an unknown client or name); setting
	// one tells the server the client's settings changed.
	const char* ConVarValue(int client, const char* name) const;
	void SetConVar(int client, const char* name, const char* value);
	// A client that sees nothing of the world: no entity needs its view.
	void SetSeesWorld(int client, bool sees);

	// What the next command of a client holds; number and tick are the host's.
	CUserCmd& NextCommand(int client);
	// Per tick: one packet per connected client that is not a bot.
	void SendCommands();
	// A client whose commands the client library makes: the host sends the packets
	// queued for it (one a tick) instead of encoding its own.
	void SetLibraryDriven(int client, bool driven);
	bool IsLibraryDriven(int client) const;
	void QueuePacket(int client, std::vector<uint8_t> bytes, int bits, int commands, int newestCommand = 0);
	// Queued packets wait until more than this many are queued (the command latency a test asks for).
	void SetQueuedLag(int ticks) { m_queuedLag = ticks; }
	// The newest command number of the last queued packet the server has read (0 before one).
	int LastQueuedCommandRun(int client) const;
	// Tests: each packet's newest command, as the server reads it, kept per client until taken.
	void KeepSentCommands(bool keep) { m_keepSent = keep; }
	std::vector<CUserCmd> TakeSentCommands(int client);
	// "cmd TEXT": the client's console command to the server.
	void RunClientCommand(int client, const std::string& text);

	// Per tick: every connected client's snapshot, then the change marks are cleared.
	void Snapshot();
	// --net-audit: each snapshot also reads what a client holds of the entities that are
	// neither entering nor marked, and names once per class and property a value that
	// differs from what the client last received (the console's "qvhost_net_audit" too).
	void SetNetAudit(bool on) { m_netAuditOption = on; }
	// "CLASS.PROPERTY" for each one the audit named, in the order found.
	const std::vector<std::string>& NetAuditFindings() const { return m_netAuditFound; }
	// Client 1's snapshots are also encoded here for the client library (null: not).
	void SetEntityUpdates(CHostEntityUpdates* updates) { m_updates = updates; }

	// What a client last received.
	bool HasEntity(int client, int entityIndex) const;
	// The value of a property by its path ("m_Handle", "m_Collision.m_vecMins"), "" when not received.
	std::string Value(int client, int entityIndex, const std::string& path) const;
	std::vector<std::string> PropertyPaths(int client, int entityIndex) const;

	// The messages sent so far; a test may clear them.
	std::vector<HostUserMessage>& Messages() { return m_messages; }
	// The temporary entities played back so far, oldest first (the newest few
	// thousand); a test may clear them.
	std::vector<HostTempEntity>& TempEntities() { return m_tempEntities; }

	// The engine's side of these services.
	CBitBufferWriter* BeginMessage(IRecipientFilter* filter, int type);
	CBitBufferWriter* BeginEntityMessage(int entityIndex, bool reliable);
	void EndMessage();
	// Encodes the fields of sender by the table's declared bits, decodes them as
	// the client would and logs them (--net prints "te CLASS to=1,2 delay=D name=value ...").
	void PlaybackTempEntity(IRecipientFilter& filter, float delay, const void* sender, const SendTable* table,
							int classID);
	void ResetPVS(uint8_t* pvs, int size);
	void AddOriginToPVS(const Vector& origin);
	// The origins the game added to the visible set built last (for the last client set up).
	const std::vector<Vector>& PVSOrigins() const { return m_pvsOrigins; }
	void MulticastRecipients(bool usePAS, const Vector& origin, uint32_t* clientBits) const;
	// The edicts the client's last snapshot sent it; null for an unknown client or before one.
	const CEdictBitSet* TransmitBits(int client) const;
	const char* NetworkId(const EdictSlot* edict) const;
	int UserIdOfEdict(const EdictSlot* edict) const;

private:
	struct Client;
	struct ClassPlan;
	struct ClassPlanNode;
	struct ClassPlanLeaf;
	struct EntityRecord;

	Client* ClientOf(int client);
	const Client* ClientOf(int client) const;
	const ClassPlan& PlanFor(const ServerClass* serverClass);
	void FireEvent(const char* name, const std::map<std::string, std::string>& keys,
				   const std::map<std::string, int>& ints);
	void SendPacket(Client& client);
	void SendQueuedPacket(Client& client);
	// Hands a packet of total commands, oldest first, to the server (and --show-cmds).
	void DeliverPacket(Client& client, const uint8_t* data, int bytes, int bits, int total);
	void SnapshotClient(Client& client, int slot, const std::vector<uint16_t>& indices);
	void WalkEntity(Client& client, int slot, int entityIndex, const EdictSlot* edict, EntityRecord& record,
					bool entering);
	// A leaf the walk found changed or not yet held: stored, encoded for client 1, printed.
	void StoreLeaf(int slot, int entityIndex, EntityRecord& record, int leaf, const SendProp& prop,
				   const PropValue& v);
	// The audit's walk of an entity the snapshot skips: compares, never stores or sends.
	void AuditEntity(int slot, int entityIndex, const EntityRecord& record);
	// A handle the client holds whose entity has gone since.
	bool HandleGone(uint32_t held) const;
	// Reads each leaf of the plan from base through the tables' proxies. A leaf whose
	// value equals the one held (words, three a leaf, where known is set; null: none held)
	// goes no further; any other goes to sink.store(leaf, prop, value), and leaves a table
	// withheld from the client in slot (-1: no client's narrowing applies) to
	// sink.forget(from, to).
	// allKnown: every leaf the walk reads is known (a faster walk).
	template <class Sink>
	void ReadLeaves(const ClassPlan& plan, const void* base, int objectID, int slot, const uint32_t* words,
					const uint8_t* known, Sink& sink, bool allKnown = false);
	enum HeldLeaves
	{
		kNoneHeld,
		kSomeHeld,
		kAllHeld
	};
	template <int kHeld, class Sink>
	static void ReadRange(const ClassPlanNode* nodes, const ClassPlanLeaf* leaves, int begin, int end, const void* base,
						  int objectID, int slot, const uint32_t* words, const uint8_t* known, Sink& sink);
	const ClassPlan& PlanForTable(const SendTable* table);

	IServerGameLibrary* m_server = nullptr;
	IServerGameClients* m_gameClients = nullptr;
	IServerGameEntities* m_gameEnts = nullptr;
	CHostEngineServer* m_engine = nullptr;
	CHostGameEventManager* m_events = nullptr;
	ServerGlobals* m_globals = nullptr;
	bool m_printNet = false;
	bool m_keepRecords = true;
	bool m_printCommands = false;
	bool m_keepSent = false;
	bool m_netAuditOption = false;
	bool m_netAudit = false; // this snapshot's: the option or the console variable
	std::vector<std::string> m_netAuditFound;
	CHostEntityUpdates* m_updates = nullptr;
	int m_nextUserId = 1;
	std::vector<std::unique_ptr<Client>> m_clients; // slot 0 is client 1
	std::map<const ServerClass*, std::unique_ptr<ClassPlan>> m_plans;
	std::vector<uint16_t> m_snapshotIndices; // Snapshot's list of the edicts in use, kept for its storage

	std::vector<HostUserMessage> m_messages;
	std::vector<HostTempEntity> m_tempEntities;
	std::map<const SendTable*, std::unique_ptr<ClassPlan>> m_tablePlans;
	std::vector<uint8_t> m_tempEntityData;
	std::vector<int> m_tempEntityLeaves;
	std::map<const SendTable*, std::pair<int, const char*>> m_tempEntityClasses; // network class id and name
	std::map<const SendTable*, const ServerClass*> m_tempEntityServerClasses;
	HostUserMessage m_current;
	bool m_messageOpen = false;
	std::vector<uint8_t> m_messageData;
	CBitBufferWriter m_messageWriter;

	int m_queuedLag = 0;

	uint8_t* m_pvs = nullptr; // the visible set being built, and whose
	int m_pvsSize = 0;
	std::vector<Vector> m_pvsOrigins;
	Client* m_pvsClient = nullptr;
};

#include "platform/host/host_clients.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/irecipientfilter.h"
#include "platform/engine/iserverentity.h"
#include "platform/engine/server_game_clients.h"
#include "platform/engine/server_game_library.h"
#include "platform/engine/iservernetworkable.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/host_console.h"
#include "platform/host/host_entityupdates.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/host_services.h"

namespace
{
// The user messages kept for tests when no client takes them (the oldest half goes when full).
constexpr size_t kMaxMessages = 65536;
constexpr int kMaxEdicts = CEdictBitSet::kBits;
// The engine never sends a user message longer than this.
constexpr int kMaxUserMessageBytes = 255;
// A packet carries the new command and up to two older ones, in case one was lost.
constexpr int kCommandsPerPacket = 3;
// The host's world is one cluster in one area.
constexpr int kWorldArea = 1;
constexpr int kPVSBytes = 32;
// Data tables nest a few levels; a table that contains itself must not hang the walk.
constexpr int kMaxTableDepth = 32;

std::string VectorText(const float* v)
{
	char text[96];
	snprintf(text, sizeof(text), "%g %g %g", v[0], v[1], v[2]);
	return text;
}
} // namespace

// --- values -------------------------------------------------------------------------------

namespace
{
// A value as text, from its three words as the wire carries them.
std::string ValueText(const SendProp& prop, const uint32_t* words, const std::string& text)
{
	char buffer[96];
	float v[3];
	memcpy(v, words, sizeof(v));
	switch (prop.m_Type)
	{
	case DPT_Int:
		if (prop.m_Flags & PROPF_UNSIGNED)
			snprintf(buffer, sizeof(buffer), "%u", words[0]);
		else
			snprintf(buffer, sizeof(buffer), "%d", static_cast<int32_t>(words[0]));
		return buffer;
	case DPT_Float:
		snprintf(buffer, sizeof(buffer), "%g", v[0]);
		return buffer;
	case DPT_Vector:
		return VectorText(v);
	case DPT_String:
		return "\"" + text + "\"";
	default:
		return "";
	}
}
} // namespace

// --- the state kept per client --------------------------------------------------------

struct CHostClients::EntityRecord
{
	bool present = false;
	const ServerClass* serverClass = nullptr;
	const ClassPlan* plan = nullptr; // the class's, found once
	int serial = -1;
	// Three words per leaf: an int, a float or a vector as the proxy answered it.
	std::vector<uint32_t> words;
	std::vector<uint8_t> known;
	int unknown = 0;                  // the leaves not known: none, and the walk need not ask
	std::map<int, std::string> texts; // the string leaves
	int walkTick = 0;                 // the tick of the last snapshot that walked it
};

struct CHostClients::Client
{
	bool connected = false;
	bool fake = false;
	bool seesWorld = true;
	int userId = 0;
	std::string name;
	EdictSlot* edict = nullptr;
	std::map<std::string, std::string> convars;

	CUserCmd next;
	std::vector<CUserCmd> history; // the last commands sent, oldest first
	int commandNumber = 0;
	bool libraryDriven = false;
	struct Packet
	{
		std::vector<uint8_t> bytes;
		int bits = 0;
		int commands = 0;
		int newest = 0;
	};
	int lastQueuedRun = 0;
	std::vector<Packet> queued;
	std::vector<CUserCmd> sent; // with KeepSentCommands: each packet's newest command

	std::unique_ptr<TransmitCheck> info{new TransmitCheck};
	CEdictBitSet transmit;
	bool transmitted = false; // a snapshot has filled transmit
	// One record an edict, made with the slot and emptied in place by each connection.
	std::vector<EntityRecord> entities;
	int entityLimit = 0; // no entity at or above it is present in this client's records
};

namespace
{
// A leaf without a proxy keeps the value it starts with.
void NoProxy(const SendProp*, const void*, const void*, PropValue*, int, int) {}
} // namespace

// A property that holds a value, as the walk reads it: copied from its table once with
// the plan, so the walk asks each changed entity's proxies without going through the tables.
struct CHostClients::ClassPlanLeaf
{
	SendVarProxyFn proxy;
	const SendProp* prop;
	int32_t offset;
	int32_t leaf;
	int32_t word; // the first of the leaf's three held words
	uint8_t type; // the property's SendPropType
};

// One step of a class's walk: a run of leaves that lie side by side in one table, a data
// table (its subtree follows it) or an array (one leaf an element).
struct CHostClients::ClassPlanNode
{
	enum Kind : uint8_t
	{
		Run,
		Table,
		Array
	};
	const SendProp* prop; // tables and arrays
	int32_t firstLeaf;
	int32_t leafEnd;
	int32_t subtreeEnd; // tables: the node after the subtree
	int32_t runBegin;   // runs: the range of the plan's leaves
	int32_t runEnd;
	Kind kind;
};

// A network class's tables flattened in walk order: each data table is followed
// by its subtree, each property that holds a value is a leaf with its own index.
struct CHostClients::ClassPlan
{
	using Node = ClassPlanNode;
	static constexpr Node::Kind Run = Node::Run, Table = Node::Table, Array = Node::Array;
	std::vector<Node> nodes;
	std::vector<ClassPlanLeaf> leaves; // the runs' leaves, in walk order
	std::vector<std::string> leafPaths;
	std::vector<const SendProp*> leafProps; // what each leaf holds (an array's element for its leaves)
	// What the audit expects of a leaf that changes with no mark (see AuditEntity).
	enum Unmarked : uint8_t
	{
		Marked,
		TickOffset, // a time sent as ticks within the current block of 100
		Stepped     // the origin or angles an entity that moves in steps sends smoothed
	};
	std::vector<uint8_t> unmarked; // per leaf
	int moveTypeLeaf = -1;

	void Build(const SendTable* root)
	{
		std::vector<std::pair<std::string, std::string>> excludes;
		CollectExcludes(root, excludes, 0);
		Add(root, "", excludes, 0);
		unmarked.assign(leafPaths.size(), Marked);
		for (size_t i = 0; i < leafPaths.size(); ++i)
		{
			const std::string& path = leafPaths[i];
			const SendProp& prop = *leafProps[i];
			if ((path == "m_flSimulationTime" || path == "AnimTimeMustBeFirst.m_flAnimTime") &&
				prop.m_Type == DPT_Int)
				unmarked[i] = TickOffset;
			else if (path == "m_vecOrigin" || path == "m_angRotation")
				unmarked[i] = Stepped;
			else if (path == "movetype")
				moveTypeLeaf = static_cast<int>(i);
		}
	}

	int Find(const std::string& path) const
	{
		for (size_t i = 0; i < leafPaths.size(); ++i)
		{
			if (leafPaths[i] == path)
				return static_cast<int>(i);
		}
		return -1;
	}

private:
	static void CollectExcludes(const SendTable* table, std::vector<std::pair<std::string, std::string>>& out,
								int depth)
	{
		if (!table || depth > kMaxTableDepth)
			return;
		for (int i = 0; i < table->m_nProps; ++i)
		{
			const SendProp& prop = table->m_pProps[i];
			if (prop.IsExcludeProp())
				out.emplace_back(prop.m_pExcludeDTName ? prop.m_pExcludeDTName : "",
								 prop.m_pVarName ? prop.m_pVarName : "");
			else if (prop.m_Type == DPT_DataTable)
				CollectExcludes(prop.m_pDataTable, out, depth + 1);
		}
	}

	static bool Excluded(const SendTable* table, const SendProp& prop,
						 const std::vector<std::pair<std::string, std::string>>& excludes)
	{
		for (const auto& e : excludes)
		{
			if (table->m_pNetTableName && prop.m_pVarName && e.first == table->m_pNetTableName &&
				e.second == prop.m_pVarName)
				return true;
		}
		return false;
	}

	void Add(const SendTable* table, const std::string& prefix,
			 const std::vector<std::pair<std::string, std::string>>& excludes, int depth)
	{
		if (!table || depth > kMaxTableDepth)
			return;
		int run = -1; // the node of the run this table's next leaf joins, none after a table or array
		for (int i = 0; i < table->m_nProps; ++i)
		{
			const SendProp& prop = table->m_pProps[i];
			if (prop.IsExcludeProp() || Excluded(table, prop, excludes))
				continue;
			// An array's element is the entry before it; it is sent as part of the array.
			if (i + 1 < table->m_nProps && table->m_pProps[i + 1].m_Type == DPT_Array &&
				table->m_pProps[i + 1].m_pArrayProp == &prop)
				continue;
			const std::string name = prop.m_pVarName ? prop.m_pVarName : "";
			Node node;
			node.prop = &prop;
			node.firstLeaf = static_cast<int>(leafPaths.size());
			node.leafEnd = 0;
			node.subtreeEnd = 0;
			node.runBegin = 0;
			node.runEnd = 0;
			node.kind = Run;
			const size_t at = nodes.size();
			if (prop.m_Type == DPT_DataTable)
			{
				run = -1;
				node.kind = Table;
				nodes.push_back(node);
				Add(prop.m_pDataTable, name == "baseclass" ? prefix : prefix + name + ".", excludes, depth + 1);
				nodes[at].subtreeEnd = static_cast<int>(nodes.size());
				nodes[at].leafEnd = static_cast<int>(leafPaths.size());
			}
			else if (prop.m_Type == DPT_Array)
			{
				run = -1;
				node.kind = Array;
				for (int e = 0; e < prop.m_nElements; ++e)
				{
					char element[16];
					snprintf(element, sizeof(element), ".%03d", e);
					leafPaths.push_back(prefix + name + element);
					leafProps.push_back(prop.m_pArrayProp ? prop.m_pArrayProp : &prop);
				}
				node.leafEnd = static_cast<int>(leafPaths.size());
				nodes.push_back(node);
			}
			else
			{
				if (run < 0)
				{
					run = static_cast<int>(at);
					node.runBegin = node.runEnd = static_cast<int>(leaves.size());
					nodes.push_back(node);
				}
				const int leaf = static_cast<int>(leafPaths.size());
				leaves.push_back(ClassPlanLeaf{prop.m_ProxyFn ? prop.m_ProxyFn : NoProxy, &prop, prop.m_Offset, leaf,
											   leaf * 3, static_cast<uint8_t>(prop.m_Type)});
				leafPaths.push_back(prefix + name);
				leafProps.push_back(&prop);
				nodes[run].runEnd = static_cast<int>(leaves.size());
				nodes[run].leafEnd = leaf + 1;
			}
		}
	}
};

// --- attaching ----------------------------------------------------------------------------

CHostClients::CHostClients() : m_messageData(kMaxUserMessageBytes) {}

CHostClients::~CHostClients() = default;

void CHostClients::Attach(IServerGameLibrary* server, IServerGameClients* clients, IServerGameEntities* ents,
						  CHostEngineServer* engine, CHostGameEventManager* events, ServerGlobals* globals)
{
	m_server = server;
	m_gameClients = clients;
	m_gameEnts = ents;
	m_engine = engine;
	m_events = events;
	m_globals = globals;
	m_clients.clear();
	for (int i = 0; i < (globals ? globals->maxClients : 0); ++i)
	{
		m_clients.emplace_back(new Client);
		m_clients.back()->entities.resize(kMaxEdicts);
	}
	m_plans.clear();
	m_tablePlans.clear();
	m_tempEntityClasses.clear();
	m_tempEntityServerClasses.clear();
	m_messages.clear();
	m_tempEntities.clear();
}

void CHostClients::Detach()
{
	m_clients.clear();
	m_plans.clear();
	m_tablePlans.clear();
	m_tempEntityClasses.clear();
	m_tempEntityServerClasses.clear();
	m_tempEntities.clear();
	m_gameClients = nullptr;
	m_gameEnts = nullptr;
	m_server = nullptr;
}

void CHostClients::SetPrinting(bool net, bool commands)
{
	m_printNet = net;
	m_printCommands = commands;
}

void CHostClients::SetKeepRecords(bool keep)
{
	m_keepRecords = keep;
	if (!keep)
		m_tempEntities.clear();
}

CHostClients::Client* CHostClients::ClientOf(int client)
{
	return client >= 1 && client <= static_cast<int>(m_clients.size()) ? m_clients[client - 1].get() : nullptr;
}

const CHostClients::Client* CHostClients::ClientOf(int client) const
{
	return client >= 1 && client <= static_cast<int>(m_clients.size()) ? m_clients[client - 1].get() : nullptr;
}

const CEdictBitSet* CHostClients::TransmitBits(int client) const
{
	const Client* c = ClientOf(client);
	return c && c->connected && c->transmitted ? &c->transmit : nullptr;
}

// --- connections ------------------------------------------------------------------------

void CHostClients::FireEvent(const char* name, const std::map<std::string, std::string>& keys,
							 const std::map<std::string, int>& ints)
{
	IGameEvent* event = m_events ? m_events->CreateEvent(name, true) : nullptr;
	if (!event)
		return;
	for (const auto& k : keys)
		event->SetString(k.first.c_str(), k.second.c_str());
	for (const auto& k : ints)
		event->SetInt(k.first.c_str(), k.second);
	m_events->FireEvent(event, false);
}

bool CHostClients::Connect(int client, const char* name, bool fake)
{
	Client* c = ClientOf(client);
	if (!c || c->connected || !m_gameClients)
	{
		Warning("qvhost: client %d cannot connect (slots 1..%d)\n", client, static_cast<int>(m_clients.size()));
		return false;
	}
	EdictSlot* edict = m_engine->CreateEdict(client);
	if (!edict)
		return false;
	// A loaded game has brought the client's player back into its edict: it is not put in the server again.
	const bool restored = edict->m_pUnk != nullptr;
	const bool libraryDriven = c->libraryDriven; // the host's setting, not the connection's
	std::vector<EntityRecord> records = std::move(c->entities);
	for (EntityRecord& record : records)
	{
		record.present = false;
		record.serverClass = nullptr;
		record.plan = nullptr;
		record.serial = -1;
		record.words.clear();
		record.known.clear();
		record.texts.clear();
	}
	*c = Client();
	c->entities = std::move(records);
	c->libraryDriven = libraryDriven;
	c->connected = true;
	c->fake = fake;
	c->name = name ? name : "";
	c->edict = edict;
	c->userId = m_nextUserId++;
	c->convars = {{"name", c->name},          {"cl_updaterate", "20"},     {"cl_interp", "0.1"}, {"cl_predict", "1"},
				  {"cl_predictweapons", "1"}, {"cl_lagcompensation", "1"}, {"cl_cmdrate", "30"}};
	const char* address = fake ? "none" : "loopback";

	char reject[128] = "";
	if (!m_gameClients->ClientConnect(edict, c->name.c_str(), address, reject, sizeof(reject)))
	{
		Warning("qvhost: client %d (%s) was refused: %s\n", client, c->name.c_str(), reject);
		c->connected = false;
		m_engine->RemoveEdict(edict);
		return false;
	}
	FireEvent("player_connect", {{"name", c->name}, {"networkid", NetworkId(edict)}, {"address", address}},
			  {{"index", client - 1}, {"userid", c->userId}});
	if (!restored)
		m_gameClients->ClientPutInServer(edict, c->name.c_str());
	m_gameClients->ClientSettingsChanged(edict);
	m_gameClients->ClientActive(edict, restored);
	FireEvent("player_activate", {}, {{"userid", c->userId}});
	return true;
}

void CHostClients::Disconnect(int client, const char* reason)
{
	Client* c = ClientOf(client);
	if (!c || !c->connected)
		return;
	FireEvent("player_disconnect",
			  {{"reason", reason ? reason : ""}, {"name", c->name}, {"networkid", NetworkId(c->edict)}},
			  {{"userid", c->userId}});
	m_gameClients->ClientDisconnect(c->edict);
	m_gameEnts->FreeContainingEntity(c->edict);
	if (!c->edict->m_bFree)
		m_engine->RemoveEdict(c->edict);
	c->connected = false;
	c->edict = nullptr;
}

void CHostClients::DisconnectAll(const char* reason)
{
	for (int i = 1; i <= static_cast<int>(m_clients.size()); ++i)
		Disconnect(i, reason);
}

EdictSlot* CHostClients::CreateFakeClient(const char* name)
{
	for (int i = 1; i <= static_cast<int>(m_clients.size()); ++i)
	{
		if (!m_clients[i - 1]->connected)
			return Connect(i, name, true) ? m_clients[i - 1]->edict : nullptr;
	}
	return nullptr;
}

bool CHostClients::IsConnected(int client) const
{
	const Client* c = ClientOf(client);
	return c && c->connected;
}

int CHostClients::ConnectedCount() const
{
	int count = 0;
	for (const auto& c : m_clients)
		count += c->connected;
	return count;
}

int CHostClients::UserId(int client) const
{
	const Client* c = ClientOf(client);
	return c && c->connected ? c->userId : -1;
}

bool CHostClients::IsFake(int client) const
{
	const Client* c = ClientOf(client);
	return c && c->fake;
}

int CHostClients::UserIdOfEdict(const EdictSlot* edict) const
{
	for (const auto& c : m_clients)
	{
		if (c->connected && c->edict == edict)
			return c->userId;
	}
	return -1;
}

const char* CHostClients::NetworkId(const EdictSlot* edict) const
{
	for (const auto& c : m_clients)
	{
		if (c->connected && c->edict == edict)
			return c->fake ? "BOT" : "QV_LOCAL";
	}
	return "";
}

// --- console values and views ------------------------------------------------------------

const char* CHostClients::ConVarValue(int client, const char* name) const
{
	const Client* c = ClientOf(client);
	if (!c || !c->connected || !name)
		return nullptr;
	auto it = c->convars.find(name);
	return it == c->convars.end() ? nullptr : it->second.c_str();
}

void CHostClients::SetConVar(int client, const char* name, const char* value)
{
	Client* c = ClientOf(client);
	if (!c || !c->connected || !name)
		return;
	c->convars[name] = value ? value : "";
	m_gameClients->ClientSettingsChanged(c->edict);
}

void CHostClients::SetSeesWorld(int client, bool sees)
{
	if (Client* c = ClientOf(client))
		c->seesWorld = sees;
}

void CHostClients::ResetPVS(uint8_t* pvs, int size)
{
	m_pvs = pvs;
	m_pvsSize = pvs && size > 0 ? size : 0;
	m_pvsOrigins.clear();
	if (m_pvsSize)
		memset(pvs, 0, static_cast<size_t>(m_pvsSize));
}

void CHostClients::AddOriginToPVS(const Vector& origin)
{
	m_pvsOrigins.push_back(origin);
	// Every point of the host's world sees its one cluster.
	if (m_pvsSize > 0 && (!m_pvsClient || m_pvsClient->seesWorld))
		m_pvs[0] |= 1;
}

void CHostClients::MulticastRecipients(bool, const Vector&, uint32_t* clientBits) const
{
	for (int w = 0; w < 8; ++w)
		clientBits[w] = 0;
	for (size_t i = 0; i < m_clients.size() && i < 255; ++i)
	{
		if (m_clients[i]->connected && m_clients[i]->seesWorld)
			clientBits[i >> 5] |= 1u << (i & 31);
	}
}

// --- user commands -------------------------------------------------------------------------

CUserCmd& CHostClients::NextCommand(int client)
{
	static CUserCmd nowhere;
	Client* c = ClientOf(client);
	return c ? c->next : nowhere;
}

void CHostClients::SendCommands()
{
	for (auto& c : m_clients)
	{
		if (c->connected && !c->fake)
		{
			if (c->libraryDriven)
				SendQueuedPacket(*c);
			else
				SendPacket(*c);
		}
	}
}

void CHostClients::SendPacket(Client& client)
{
	CUserCmd command = client.next;
	command.commandNumber = ++client.commandNumber;
	command.tickCount = m_globals->tickcount;
	client.next.entityMarks.RemoveAll(); // marks go once
	client.history.push_back(command);
	if (static_cast<int>(client.history.size()) > kCommandsPerPacket)
		client.history.erase(client.history.begin());

	uint8_t data[4096];
	CBitBufferWriter writer(data, sizeof(data));
	const CUserCmd zero;
	const CUserCmd* from = &zero;
	for (CUserCmd& sent : client.history)
	{
		WriteUsercmd(&writer, &sent, from); // empties the marks: an older command resent carries none
		from = &sent;
	}
	if (writer.IsOverflowed())
	{
		Warning("qvhost: client %s's command packet overflowed; not sent\n", client.name.c_str());
		return;
	}
	DeliverPacket(client, data, writer.GetNumBytesWritten(), writer.GetNumBitsWritten(),
				  static_cast<int>(client.history.size()));
}

void CHostClients::SetLibraryDriven(int client, bool driven)
{
	if (Client* c = ClientOf(client))
	{
		c->libraryDriven = driven;
		c->queued.clear();
	}
}

void CHostClients::QueuePacket(int client, std::vector<uint8_t> bytes, int bits, int commands, int newestCommand)
{
	Client* c = ClientOf(client);
	if (!c || commands < 1 || commands > kCommandsPerPacket)
		return;
	c->queued.push_back(Client::Packet{std::move(bytes), bits, commands, newestCommand});
}

int CHostClients::LastQueuedCommandRun(int client) const
{
	const Client* c = ClientOf(client);
	return c ? c->lastQueuedRun : 0;
}

void CHostClients::SendQueuedPacket(Client& client)
{
	// One packet a tick: the oldest waiting; none waiting sends nothing.
	if (static_cast<int>(client.queued.size()) <= m_queuedLag)
		return;
	Client::Packet packet = std::move(client.queued.front());
	client.queued.erase(client.queued.begin());
	client.lastQueuedRun = packet.newest;
	DeliverPacket(client, packet.bytes.data(), static_cast<int>(packet.bytes.size()), packet.bits, packet.commands);
}

void CHostClients::DeliverPacket(Client& client, const uint8_t* data, int bytes, int bits, int total)
{
	if (m_printCommands || m_keepSent)
	{
		// What the server will read, by the host's own reader.
		CBitBufferReader check(data, bytes, bits);
		CUserCmd read[kCommandsPerPacket];
		const CUserCmd zero;
		const CUserCmd* previous = &zero;
		for (int i = 0; i < total; ++i)
		{
			ReadUsercmd(&check, &read[i], previous);
			previous = &read[i];
		}
		const CUserCmd& c = read[total - 1];
		if (m_printCommands)
			Msg("cmd: tick %d client %s number %d angles %g %g %g move %g %g %g buttons 0x%x impulse %d%s\n",
				m_globals->tickcount, client.name.c_str(), c.commandNumber, c.viewAngles.x, c.viewAngles.y,
				c.viewAngles.z, c.forwardMove, c.sideMove, c.upMove, static_cast<unsigned>(c.buttons), c.impulse,
				check.IsOverflowed() ? " (unreadable)" : "");
		if (m_keepSent && !check.IsOverflowed())
			client.sent.push_back(c);
	}
	CBitBufferReader reader(data, bytes, bits);
	m_gameClients->ProcessUsercmds(client.edict, &reader, 1, total, 0, false, false);
}

std::vector<CUserCmd> CHostClients::TakeSentCommands(int client)
{
	std::vector<CUserCmd> taken;
	if (Client* c = ClientOf(client))
		taken.swap(c->sent);
	return taken;
}

bool CHostClients::IsLibraryDriven(int client) const
{
	const Client* c = ClientOf(client);
	return c && c->libraryDriven;
}

void CHostClients::RunClientCommand(int client, const std::string& text)
{
	Client* c = ClientOf(client);
	if (!c || !c->connected)
	{
		Warning("cmd: client %d is not connected\n", client);
		return;
	}
	std::vector<std::string> words = CHostConsole::Tokenize(text);
	if (words.empty())
		return;
	m_gameClients->SetCommandClient(client - 1);
	// A command the server library registered runs as that client's; anything
	// else (variables included) is the client's command for the game to handle.
	ConCommandBase* base = HostCvar().FindCommandBase(words[0].c_str());
	if (base && base->IsCommand() && base->IsFlagSet(FCVAR_SERVER_LIBRARY))
		HostConsole().ExecuteLine(text.c_str());
	else
		HostConsole().RunWithArguments(text, [&] { m_gameClients->ClientCommand(c->edict); });
	m_gameClients->SetCommandClient(-1);
}

// --- user messages ----------------------------------------------------------------------

CBitBufferWriter* CHostClients::BeginMessage(IRecipientFilter* filter, int type)
{
	m_current = HostUserMessage();
	m_current.tick = m_globals ? m_globals->tickcount : 0;
	m_current.type = type;
	char name[64] = "";
	int size = 0;
	if (m_server && m_server->GetUserMessageInfo(type, name, sizeof(name), size))
		m_current.name = name;
	else
		m_current.name = "unregistered " + std::to_string(type);
	if (filter)
	{
		for (int i = 0; i < filter->GetRecipientCount(); ++i)
			m_current.recipients.push_back(filter->GetRecipientIndex(i));
		m_current.reliable = filter->IsReliable();
	}
	m_messageWriter.StartWriting(m_messageData.data(), static_cast<int32_t>(m_messageData.size()));
	m_messageOpen = true;
	return &m_messageWriter;
}

CBitBufferWriter* CHostClients::BeginEntityMessage(int entityIndex, bool reliable)
{
	m_current = HostUserMessage();
	m_current.tick = m_globals ? m_globals->tickcount : 0;
	m_current.name = "entity " + std::to_string(entityIndex);
	m_current.reliable = reliable;
	m_messageWriter.StartWriting(m_messageData.data(), static_cast<int32_t>(m_messageData.size()));
	m_messageOpen = true;
	return &m_messageWriter;
}

namespace
{
// The fields of the messages a reader of the log wants spelled out.
std::string MessageFields(const HostUserMessage& message)
{
	if (message.name != "CloseCaption" || message.bytes.size() != 6)
		return "";
	CBitBufferReader reader(message.bytes.data(), static_cast<int32_t>(message.bytes.size()));
	const uint32_t id = static_cast<uint32_t>(reader.ReadLong());
	const int tenths = reader.ReadByte();
	const int flags = reader.ReadByte();
	char text[96];
	snprintf(text, sizeof(text), ": caption=0x%08x duration=%d flags=%d", id, tenths, flags);
	return text;
}

// A HUD text as the player would read it: "hudmsg CHANNEL (x, y) r g b hold=S TEXT".
void PrintHudMessage(const HostUserMessage& message)
{
	CBitBufferReader reader(message.bytes.data(), static_cast<int32_t>(message.bytes.size()));
	const int channel = reader.ReadByte();
	const float x = reader.ReadFloat();
	const float y = reader.ReadFloat();
	const int r = reader.ReadByte();
	const int g = reader.ReadByte();
	const int b = reader.ReadByte();
	for (int i = 0; i < 6; ++i)
		reader.ReadByte();
	reader.ReadFloat();
	reader.ReadFloat();
	const float hold = reader.ReadFloat();
	reader.ReadFloat();
	char text[512];
	if (!reader.ReadString(text, sizeof(text)) || reader.IsOverflowed())
		return;
	Msg("hudmsg %d (%.2f, %.2f) %d %d %d hold=%.1f %s\n", channel, x, y, r, g, b, hold, text);
}
} // namespace

void CHostClients::EndMessage()
{
	if (!m_messageOpen)
	{
		Warning("qvhost: a message ended that never began\n");
		return;
	}
	m_messageOpen = false;
	if (m_messageWriter.IsOverflowed())
	{
		Warning("qvhost: user message %s is longer than %d bytes; not sent\n", m_current.name.c_str(),
				kMaxUserMessageBytes);
		return;
	}
	m_current.bytes.assign(m_messageData.begin(), m_messageData.begin() + m_messageWriter.GetNumBytesWritten());
	if (m_printNet)
	{
		std::string to;
		for (int r : m_current.recipients)
			to += (to.empty() ? "" : ",") + std::to_string(r);
		Msg("net: tick %d message %s to %s%s, %d bytes%s\n", m_current.tick, m_current.name.c_str(),
			to.empty() ? "nobody" : to.c_str(), m_current.reliable ? " reliable" : "",
			static_cast<int>(m_current.bytes.size()), MessageFields(m_current).c_str());
		if (m_current.name == "HudMsg")
			PrintHudMessage(m_current);
	}
	// Without a client to hand them to, nothing else trims the record (see CQvHost::QueueServerMessages).
	if (m_messages.size() >= kMaxMessages)
		m_messages.erase(m_messages.begin(), m_messages.begin() + kMaxMessages / 2);
	m_messages.push_back(std::move(m_current));
}

// --- snapshots --------------------------------------------------------------------------

const CHostClients::ClassPlan& CHostClients::PlanFor(const ServerClass* serverClass)
{
	std::unique_ptr<ClassPlan>& plan = m_plans[serverClass];
	if (!plan)
	{
		plan.reset(new ClassPlan);
		plan->Build(serverClass ? serverClass->m_pTable : nullptr);
	}
	return *plan;
}

void CHostClients::Snapshot()
{
	if (!m_gameEnts || !m_gameClients)
		return;
	std::vector<uint16_t>& indices = m_snapshotIndices;
	indices.clear();
	// The engine's edicts lie in one table: every index below its limit names a slot.
	EdictSlot* const edicts = m_engine->PEntityOfEntIndex(0);
	const int limit = m_engine->EdictLimit();
	for (int i = 0; i < limit; ++i)
	{
		const EdictSlot* edict = &edicts[i];
		if (!edict->m_bFree && edict->m_pUnk)
			indices.push_back(static_cast<uint16_t>(i));
	}
	m_netAudit = m_netAuditOption || HostCvar().NetAudit();
	bool sent = false;
	for (size_t slot = 0; slot < m_clients.size(); ++slot)
	{
		Client& client = *m_clients[slot];
		if (client.connected && !client.fake)
		{
			SnapshotClient(client, static_cast<int>(slot), indices);
			sent = true;
		}
	}
	// A change mark means "changed since last sent": only a sent snapshot clears it.
	for (uint16_t i : indices)
	{
		if (sent)
			edicts[i].m_fStateFlags &= ~FL_EDICT_CHANGED;
	}
}

void CHostClients::SnapshotClient(Client& client, int slot, const std::vector<uint16_t>& indices)
{
	TransmitCheck& info = *client.info;
	info.m_pClientEnt = client.edict;
	info.m_nPVSSize = kPVSBytes;
	m_pvsClient = &client;
	EdictSlot* view = m_engine->ViewOf(client.edict);
	m_gameClients->ClientSetupVisibility(view != client.edict ? view : nullptr, client.edict, info.m_PVS,
										 info.m_nPVSSize);
	m_pvsClient = nullptr;
	info.m_AreasNetworked = 1;
	info.m_Areas[0] = kWorldArea;
	client.transmit.ClearAll();
	info.m_pTransmitEdict = &client.transmit;
	info.m_pTransmitAlways = nullptr;
	m_gameEnts->CheckTransmit(&info, indices.data(), static_cast<int>(indices.size()));
	client.transmitted = true;

	const int tick = m_globals->tickcount;
	const EdictSlot* const edicts = m_engine->PEntityOfEntIndex(0);
	// Past the engine's limit lie only entities this client still holds from before, to be let go.
	const int limit = std::max(m_engine->EdictLimit(), client.entityLimit);
	client.entityLimit = 0;
	for (int index = 0; index < limit; ++index)
	{
		EntityRecord& record = client.entities[index];
		if (record.present || client.transmit.Get(index))
			client.entityLimit = index + 1;
		if (!client.transmit.Get(index))
		{
			if (record.present)
			{
				record.present = false;
				if (m_printNet)
					Msg("net: tick %d client %d leaves %d\n", tick, slot + 1, index);
				if (slot == 0 && m_updates)
				{
					const EdictSlot* gone = m_engine->PEntityOfEntIndex(index);
					m_updates->LeaveEntity(index,
										   !gone || gone->m_bFree || gone->m_NetworkSerialNumber != record.serial);
				}
			}
			continue;
		}
		const EdictSlot* edict = &edicts[index];
		bool entering = !record.present || record.serial != edict->m_NetworkSerialNumber;
		if (!entering && !(edict->m_fStateFlags & FL_EDICT_CHANGED))
		{
			if (m_netAudit)
				AuditEntity(slot, index, record);
			continue;
		}
		WalkEntity(client, slot, index, edict, record, entering);
	}
	if (slot == 0 && m_updates)
		m_updates->EndPacket();
}

namespace
{
IServerNetworkable* NetworkableOf(const EdictSlot* edict)
{
	if (edict->m_pNetworkable)
		return edict->m_pNetworkable;
	return edict->m_pUnk ? static_cast<IServerUnknown*>(edict->m_pUnk)->GetNetworkable() : nullptr;
}

// Takes what a proxy answered into a client's stored words; true when it changed.
bool Update(uint32_t* words, std::string* text, bool known, const SendProp& prop, const PropValue& v)
{
	switch (prop.m_Type)
	{
	case DPT_Int:
	case DPT_Float:
	{
		uint32_t word;
		memcpy(&word, prop.m_Type == DPT_Int ? static_cast<const void*>(&v.m_Int) : &v.m_Float, sizeof(word));
		if (known && words[0] == word)
			return false;
		words[0] = word;
		return true;
	}
	case DPT_Vector:
		if (known && memcmp(words, v.m_Vector, 3 * sizeof(uint32_t)) == 0)
			return false;
		memcpy(words, v.m_Vector, 3 * sizeof(uint32_t));
		return true;
	case DPT_String:
	{
		const char* value = v.m_pString ? v.m_pString : "";
		if (known && *text == value)
			return false;
		*text = value;
		return true;
	}
	default:
		return !known;
	}
}

// Update's test for a value the client holds, without the store: false where only Update
// can tell (a string against its text).
inline bool Unchanged(const uint32_t* words, const SendProp& prop, const PropValue& v)
{
	switch (prop.m_Type)
	{
	case DPT_Int:
		return memcmp(words, &v.m_Int, sizeof(uint32_t)) == 0;
	case DPT_Float:
		return memcmp(words, &v.m_Float, sizeof(uint32_t)) == 0;
	case DPT_Vector:
		return memcmp(words, v.m_Vector, 3 * sizeof(uint32_t)) == 0;
	default:
		return false;
	}
}
} // namespace

namespace
{
// What a walk does with the leaves that go further: store(leaf, prop, value), and
// forget(from, to) for a range a table withheld from the client.
template <class Store, class Forget> struct LeafSink
{
	Store store;
	Forget forget;
};
template <class Store, class Forget> LeafSink<Store, Forget> MakeSink(Store store, Forget forget)
{
	return LeafSink<Store, Forget>{store, forget};
}
} // namespace

template <class Sink>
void CHostClients::ReadLeaves(const ClassPlan& plan, const void* root, int objectID, int slot, const uint32_t* words,
							  const uint8_t* known, Sink& sink, bool allKnown)
{
	if (!root)
		return;
	const int nodes = static_cast<int>(plan.nodes.size());
	if (!known)
		ReadRange<kNoneHeld>(plan.nodes.data(), plan.leaves.data(), 0, nodes, root, objectID, slot, words, known, sink);
	else if (allKnown)
		ReadRange<kAllHeld>(plan.nodes.data(), plan.leaves.data(), 0, nodes, root, objectID, slot, words, known, sink);
	else
		ReadRange<kSomeHeld>(plan.nodes.data(), plan.leaves.data(), 0, nodes, root, objectID, slot, words, known, sink);
}

namespace
{
// What a record's known mark says of a leaf: not held, held as words, held as a text.
// A value's three words are compared with the held ones: an int or a float holds one word and
// leaves the other two at the zeros a value starts with, so any value these do not match goes
// to the store, which decides by the leaf's own kind. A string's words are not its text (they
// stay zero, and a null pointer would match them): the store alone can tell.
constexpr uint8_t kHeldWords = 1;
constexpr uint8_t kHeldText = 2;
} // namespace

// Each range of the plan is read from the object its table's proxy answered; a table's
// subtree follows it, so a range is walked by recursion no deeper than the tables nest.
// The held values stay in the walk's own hands: a leaf that still equals them costs a compare.
template <int kHeld, class Sink>
void CHostClients::ReadRange(const ClassPlanNode* nodes, const ClassPlanLeaf* leaves, int begin, int end,
							 const void* base, int objectID, int slot, const uint32_t* words, const uint8_t* known,
							 Sink& sink)
{
	for (int at = begin; at < end;)
	{
		const ClassPlanNode& node = nodes[at];
		if (node.kind == ClassPlanNode::Run)
		{
			++at;
			const char* const object = static_cast<const char*>(base);
			for (const ClassPlanLeaf *leaf = leaves + node.runBegin, *last = leaves + node.runEnd; leaf != last; ++leaf)
			{
				PropValue v;
				v.m_Type = static_cast<SendPropType>(leaf->type);
				leaf->proxy(leaf->prop, base, object + leaf->offset, &v, 0, objectID);
				// A held string is marked apart (its words are not its text): one test serves both.
				if (kHeld != kNoneHeld &&
					(kHeld == kAllHeld ? leaf->type != DPT_String : known[leaf->leaf] == kHeldWords) &&
					memcmp(words + leaf->word, v.m_Vector, 3 * sizeof(uint32_t)) == 0)
					continue;
				sink.store(leaf->leaf, *leaf->prop, v);
			}
			continue;
		}
		const SendProp& prop = *node.prop;
		const char* data = static_cast<const char*>(base) + prop.m_Offset;
		if (node.kind == ClassPlanNode::Table)
		{
			const int inside = at + 1;
			at = node.subtreeEnd;
			CSendProxyRecipients recipients;
			recipients.SetAllRecipients();
			void* inner = prop.m_DataTableProxyFn ? prop.m_DataTableProxyFn(&prop, base, data, &recipients, objectID)
												  : const_cast<char*>(data);
			if (inner && (slot < 0 || recipients.IsSet(slot)))
				ReadRange<kHeld>(nodes, leaves, inside, node.subtreeEnd, inner, objectID, slot, words, known, sink);
			else
				sink.forget(node.firstLeaf, node.leafEnd);
		}
		else
		{
			++at;
			const SendProp* element = prop.m_pArrayProp;
			int count = prop.m_ArrayLengthProxy ? prop.m_ArrayLengthProxy(base, objectID) : prop.m_nElements;
			count = count < 0 ? 0 : (count > prop.m_nElements ? prop.m_nElements : count);
			for (int e = 0; element && e < count; ++e)
			{
				PropValue v;
				v.m_Type = element->m_Type;
				element->m_ProxyFn(element, base,
								   static_cast<const char*>(base) + element->m_Offset + e * prop.m_ElementStride, &v, e,
								   objectID);
				const int leaf = node.firstLeaf + e;
				if (kHeld != kNoneHeld && (kHeld == kAllHeld || known[leaf]) &&
					Unchanged(&words[leaf * 3], *element, v))
					continue;
				sink.store(leaf, *element, v);
			}
			sink.forget(node.firstLeaf + count, node.leafEnd);
		}
	}
}

void CHostClients::WalkEntity(Client& client, int slot, int entityIndex, const EdictSlot* edict, EntityRecord& record,
							 bool entering)
{
	IServerNetworkable* networkable = NetworkableOf(edict);
	const ServerClass* serverClass = networkable ? networkable->GetServerClass() : nullptr;
	const int tick = m_globals->tickcount;
	if (entering || record.serverClass != serverClass)
	{
		record = EntityRecord();
		record.present = true;
		record.serverClass = serverClass;
		record.plan = &PlanFor(serverClass);
		record.serial = edict->m_NetworkSerialNumber;
		record.words.assign(record.plan->leafPaths.size() * 3, 0);
		record.known.assign(record.plan->leafPaths.size(), 0);
		record.unknown = static_cast<int>(record.plan->leafPaths.size());
		if (m_printNet)
			Msg("net: tick %d client %d enters %d %s\n", tick, slot + 1, entityIndex,
				serverClass ? serverClass->m_pNetworkName : "?");
		if (slot == 0 && m_updates)
			m_updates->EnterEntity(entityIndex, record.serial, serverClass, &record.plan->leafPaths,
								   &record.plan->leafProps);
	}
	record.walkTick = tick;
	// Most leaves of a changed entity still hold what the client has: only a change reaches the store.
	auto sink = MakeSink([&](int leaf, const SendProp& prop, const PropValue& v)
						 { StoreLeaf(slot, entityIndex, record, leaf, prop, v); },
						 [&](int from, int to)
						 {
							 for (int leaf = from; leaf < to; ++leaf)
								 if (record.known[leaf])
								 {
									 record.known[leaf] = 0;
									 ++record.unknown;
								 }
						 });
	// A leaf the walk forgets lies in a range it does not read again this walk: a record that
	// holds every leaf at the start holds every leaf the walk reads.
	ReadLeaves(*record.plan, networkable ? static_cast<const void*>(networkable->GetBaseEntity()) : nullptr,
			   entityIndex, slot, record.words.data(), record.known.data(), sink, record.unknown == 0);
}

void CHostClients::StoreLeaf(int slot, int entityIndex, EntityRecord& record, int leaf, const SendProp& prop,
							 const PropValue& v)
{
	std::string* text = prop.m_Type == DPT_String ? &record.texts[leaf] : nullptr;
	if (!Update(&record.words[leaf * 3], text, record.known[leaf] != 0, prop, v))
		return;
	if (!record.known[leaf])
		--record.unknown;
	record.known[leaf] = text ? kHeldText : kHeldWords;
	if (slot == 0 && m_updates)
		m_updates->ChangedProperty(entityIndex, leaf, prop, &record.words[leaf * 3], text ? *text : std::string());
	if (m_printNet)
		Msg("net: tick %d client %d entity %d %s %s %s\n", m_globals->tickcount, slot + 1, entityIndex,
			record.serverClass ? record.serverClass->m_pNetworkName : "?", record.plan->leafPaths[leaf].c_str(),
			ValueText(prop, &record.words[leaf * 3], text ? *text : "").c_str());
}

namespace
{
// The entity-handle proxy's answer for a handle that does not resolve, and its index bits.
constexpr uint32_t kNoHandle = 0x1FFFFF;
constexpr int kHandleIndexBits = 11;
constexpr uint32_t kHandleSerialMask = 0x3FF;
constexpr int kHandleBits = 21;
constexpr int kTimeBlockTicks = 100;
constexpr uint32_t kMoveTypeStep = 3;
} // namespace

bool CHostClients::HandleGone(uint32_t held) const
{
	if (held == kNoHandle)
		return false;
	const EdictSlot* edict = m_engine->PEntityOfEntIndex(static_cast<int>(held & ((1u << kHandleIndexBits) - 1)));
	return !edict || edict->m_bFree || !edict->m_pUnk ||
		   (static_cast<uint32_t>(edict->m_NetworkSerialNumber) & kHandleSerialMask) != held >> kHandleIndexBits;
}

void CHostClients::AuditEntity(int slot, int entityIndex, const EntityRecord& record)
{
	const EdictSlot* edict = m_engine->PEntityOfEntIndex(entityIndex);
	IServerNetworkable* networkable = NetworkableOf(edict);
	const ServerClass* serverClass = networkable ? networkable->GetServerClass() : nullptr;
	if (!networkable || serverClass != record.serverClass || !record.plan)
		return;
	const ClassPlan& plan = *record.plan;
	const int tick = m_globals->tickcount;
	const bool stepping = plan.moveTypeLeaf >= 0 && record.known[plan.moveTypeLeaf] &&
						  record.words[plan.moveTypeLeaf * 3] == kMoveTypeStep;
	// The walk passes over what still equals the client's copy; the rest comes here.
	auto store = [&](int leaf, const SendProp& prop, const PropValue& v)
	{
		// A value the client does not hold goes out at the entity's next mark: a table it
		// was not sent (a proxy that names some clients only, or holds the table back), an
		// array's elements past its length.
		if (!record.known[leaf])
			return;
		uint32_t words[3];
		memcpy(words, &record.words[leaf * 3], sizeof(words));
		std::string text;
		if (prop.m_Type == DPT_String)
		{
			auto held = record.texts.find(leaf);
			if (held != record.texts.end())
				text = held->second;
		}
		if (!Update(words, prop.m_Type == DPT_String ? &text : nullptr, true, prop, v))
			return;
		switch (plan.unmarked[leaf])
		{
		case ClassPlan::TickOffset:
			// The simulation and animation times travel as ticks within the current block of
			// 100: a new block changes what the proxy answers for the same time.
			if (tick / kTimeBlockTicks != record.walkTick / kTimeBlockTicks)
				return;
			break;
		case ClassPlan::Stepped:
			// An entity that moves in steps sends its origin and angles blended between its
			// samples at the current tick: the sent value moves on while the fields stand.
			if (stepping)
				return;
			break;
		default:
			break;
		}
		// A handle resolves only while its entity lives: the one the client holds went with it.
		if (prop.m_Type == DPT_Int && prop.m_nBits == kHandleBits && words[0] == kNoHandle &&
			HandleGone(record.words[leaf * 3]))
			return;
		const char* className = serverClass->m_pNetworkName ? serverClass->m_pNetworkName : "?";
		std::string name = std::string(className) + "." + plan.leafPaths[leaf];
		if (std::find(m_netAuditFound.begin(), m_netAuditFound.end(), name) != m_netAuditFound.end())
			return;
		m_netAuditFound.push_back(name);
		Warning("qvhost: %s changed without a network mark (edict %d, tick %d)\n", name.c_str(), entityIndex, tick);
	};
	auto sink = MakeSink(store, [](int, int) {});
	ReadLeaves(plan, networkable->GetBaseEntity(), entityIndex, slot, record.words.data(), record.known.data(), sink);
}

bool CHostClients::HasEntity(int client, int entityIndex) const
{
	const Client* c = ClientOf(client);
	return c && entityIndex >= 0 && entityIndex < kMaxEdicts && c->entities[entityIndex].present;
}

std::string CHostClients::Value(int client, int entityIndex, const std::string& path) const
{
	if (!HasEntity(client, entityIndex))
		return "";
	const EntityRecord& record = ClientOf(client)->entities[entityIndex];
	auto it = m_plans.find(record.serverClass);
	if (it == m_plans.end())
		return "";
	int leaf = it->second->Find(path);
	if (leaf < 0 || !record.known[leaf])
		return "";
	auto text = record.texts.find(leaf);
	return ValueText(*it->second->leafProps[leaf], &record.words[leaf * 3],
					 text == record.texts.end() ? std::string() : text->second);
}

std::vector<std::string> CHostClients::PropertyPaths(int client, int entityIndex) const
{
	if (!HasEntity(client, entityIndex))
		return {};
	auto it = m_plans.find(ClientOf(client)->entities[entityIndex].serverClass);
	return it == m_plans.end() ? std::vector<std::string>() : it->second->leafPaths;
}

// --- temporary entities -------------------------------------------------------------------

namespace
{
// The engine keeps a few thousand events for a test to read; a long run drops the oldest half.
constexpr size_t kMaxTempEntities = 4096;
// No temporary entity comes near this; a larger one is cut where it overflows.
constexpr int kMaxTempEntityBytes = 1024;
} // namespace

std::vector<std::pair<std::string, std::string>> HostTempEntity::Fields() const
{
	std::vector<std::pair<std::string, std::string>> fields;
	for (const Value& v : values)
		fields.emplace_back(*v.path, ValueText(*v.prop, v.words, v.text));
	return fields;
}

std::string HostTempEntity::Field(const std::string& path) const
{
	for (const Value& v : values)
	{
		if (*v.path == path)
			return ValueText(*v.prop, v.words, v.text);
	}
	return "";
}

const CHostClients::ClassPlan& CHostClients::PlanForTable(const SendTable* table)
{
	std::unique_ptr<ClassPlan>& plan = m_tablePlans[table];
	if (!plan)
	{
		plan.reset(new ClassPlan);
		plan->Build(table);
	}
	return *plan;
}

void CHostClients::PlaybackTempEntity(IRecipientFilter& filter, float delay, const void* sender,
									  const SendTable* table, int classID)
{
	HostTempEntity event;
	event.tick = m_globals ? m_globals->tickcount : 0;
	event.delay = delay;
	auto known = m_tempEntityClasses.find(table);
	if (known == m_tempEntityClasses.end() || known->second.first != classID)
	{
		const char* name = "?";
		const ServerClass* serverClass = nullptr;
		for (const ServerClass* c = m_server ? m_server->GetAllServerClasses() : nullptr; c; c = c->m_pNext)
		{
			if (c->m_ClassID == classID && c->m_pTable == table)
			{
				name = c->m_pNetworkName;
				serverClass = c;
				break;
			}
		}
		known = m_tempEntityClasses.insert_or_assign(table, std::make_pair(classID, name)).first;
		m_tempEntityServerClasses[table] = serverClass;
	}
	event.className = known->second.second;
	for (int i = 0; i < filter.GetRecipientCount(); ++i)
		event.recipients.push_back(filter.GetRecipientIndex(i));

	// The values are taken now, as the engine takes them: the sender refills the same object next.
	const ClassPlan& plan = PlanForTable(table);
	// Client 1's library gets the event too, as its engine would hand it over.
	const ServerClass* serverClass = m_tempEntityServerClasses[table];
	const bool toLibrary = m_updates && serverClass &&
						   std::count(event.recipients.begin(), event.recipients.end(), 1) > 0;
	if (toLibrary)
		m_updates->BeginTempEntity(serverClass, &plan.leafPaths, &plan.leafProps,
								   (m_globals ? m_globals->curtime : 0.0f) + std::max(delay, 0.0f));
	m_tempEntityData.resize(kMaxTempEntityBytes);
	CBitBufferWriter writer("temp entity", m_tempEntityData.data(), kMaxTempEntityBytes);
	std::vector<int>& sent = m_tempEntityLeaves;
	sent.clear();
	auto sink = MakeSink(
		[&](int leaf, const SendProp& prop, const PropValue& v)
		{
			uint32_t words[3] = {0, 0, 0};
			std::string text;
			Update(words, &text, false, prop, v);
			EncodePropertyValue(writer, prop, words, text);
			sent.push_back(leaf);
			if (toLibrary)
				m_updates->TempEntityProperty(leaf, prop, words, text);
		},
		[](int, int) {});
	// Nothing held: every leaf is taken.
	ReadLeaves(plan, sender, 0, -1, nullptr, nullptr, sink);

	if (toLibrary)
		m_updates->EndTempEntity();
	// Only the printed line and a test's record read the event back.
	if (!m_keepRecords && !m_printNet)
		return;
	CBitBufferReader reader("temp entity", m_tempEntityData.data(), writer.GetNumBytesWritten());
	event.values.reserve(sent.size());
	for (int leaf : sent)
	{
		const SendProp& prop = *plan.leafProps[leaf];
		PropValue value;
		std::string text;
		DecodePropertyValue(reader, prop, value, text);
		if (reader.IsOverflowed())
			break;
		event.values.push_back(HostTempEntity::Value{&prop, &plan.leafPaths[leaf], {0, 0, 0}, std::string()});
		HostTempEntity::Value& received = event.values.back();
		Update(received.words, &received.text, false, prop, value);
	}

	if (m_printNet)
	{
		std::string line = std::string("te ") + event.className + " to=";
		for (size_t i = 0; i < event.recipients.size(); ++i)
			line += (i ? "," : "") + std::to_string(event.recipients[i]);
		char delayText[32];
		snprintf(delayText, sizeof(delayText), " delay=%g", static_cast<double>(delay));
		line += delayText;
		for (const auto& field : event.Fields())
			line += " " + field.first + "=" + field.second;
		Msg("%s\n", line.c_str());
	}
	if (!m_keepRecords)
		return;
	if (m_tempEntities.size() >= kMaxTempEntities)
		m_tempEntities.erase(m_tempEntities.begin(), m_tempEntities.begin() + kMaxTempEntities / 2);
	m_tempEntities.push_back(std::move(event));
}

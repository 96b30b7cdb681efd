/*
 * Keeps a level's AI node graph: loads it from a stored file when that is no older than the map,
 * or else builds it from the node entities and writes it out. StartUp makes the manager and tries
 * the file before the node entities are counted; each node entity then either pairs with a stored
 * node by spawn order or adds a new one, and removes itself. DelayedInit, a think, finishes the
 * job by building if needed, then setting up dynamic links and hints. s_bGraphFileCurrent ties
 * these steps together, so ShutdownAINetworks must clear it between levels. During map editing the
 * file is not loaded, and RebuildNow relinks the graph after changes.
 */
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/entry/editor_link.h"
#include "server/ai_navigation/ai_networkdisplay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ifilesystem.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_dynamiclink.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_network_file.h"
#include "server/ai_navigation/ai_networkbuild.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/entry/util.h"

// At 1, an older graph file is accepted as current, and DelayedInit neither builds a graph nor
// sets up dynamic links and hint targets.
ConVar ai_norebuildgraph("ai_norebuildgraph", "0");

namespace
{
constexpr const char* kGraphFolder = "maps/graphs";
// Graph files live under the host's write folder, which the "MOD" search path looks in first.
constexpr const char* kGraphPathId = "MOD";

const char* MapName() { return g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : ""; }
bool InEditMode() { return engine && engine->IsInEditMode(); }
// A think due at tick 0 never runs: at level start the first tick is the soonest.
float NowOrFirstTick()
{
	// With a tick of 0.015, a curtime of 0 gives 0.015, while a curtime of 12 stays 12.
	return g_engineGlobals ? std::max(g_engineGlobals->curtime, g_engineGlobals->interval_per_tick) : 0.0f;
}
// Map "dm1" gives "maps/graphs/dm1.ain". A map name with a subfolder keeps it, which is why
// SaveGraphFile creates folders from the full name.
std::string GraphPath(const char* mapName) { return std::string(kGraphFolder) + "/" + mapName + ".ain"; }
} // namespace

// --- editor ids ----------------------------------------------------------------------------------------

CAI_NodeEditorData::CAI_NodeEditorData(CAI_Network* network)
	: m_editorIds(static_cast<size_t>(MAX_NODES), -1), m_pNetwork(network)
{
}

// The level's editing session ends with its graph.
CAI_NodeEditorData::~CAI_NodeEditorData() { Editor_FinishSession(false); }

// Ids outside 0 to MAX_NODES - 1 are ignored. The position list stays empty until the first valid
// call, then gets its full size at once, so later calls never resize it.
void CAI_NodeEditorData::SetEditorPosition(int nodeId, const Vector& position)
{
	if (nodeId < 0 || nodeId >= MAX_NODES)
		return;
	if (m_editorPositions.empty())
		m_editorPositions.resize(static_cast<size_t>(MAX_NODES));
	m_editorPositions[static_cast<size_t>(nodeId)] = position;
}

// Linear search that answers the lowest node id holding editorId, so with duplicate editor ids the
// later nodes can't be reached this way. -1 means not found.
int32_t CAI_NodeEditorData::NodeIdFromEditorId(int32_t editorId) const
{
	// -1 also fills the unused slots of the table, so searching for it could match a node that has
	// no editor id.
	if (editorId == -1)
		return -1;
	if (!m_hasIdTable)
	{
		Msg("ERROR: Trying to get ED ID with no table!\n");
		return -1;
	}
	if (!m_pNetwork || m_pNetwork->NumNodes() == 0)
	{
		Msg("ERROR: Trying to get ED ID with no network!\n");
		return -1;
	}
	// The table is normally longer than the network, being padded to MAX_NODES; the smaller of the
	// two sizes keeps the search to real nodes and inside the table.
	const int count = std::min<int>(m_pNetwork->NumNodes(), static_cast<int>(m_editorIds.size()));
	for (int i = 0; i < count; ++i)
		if (m_editorIds[static_cast<size_t>(i)] == editorId)
			return i;
	return -1;
}

// The reverse lookup is a plain index. Unlike NodeIdFromEditorId it fails silently, with -1 for a
// missing table or an id out of range.
int32_t CAI_NodeEditorData::EditorIdFromNodeId(int32_t nodeId) const
{
	if (!m_hasIdTable || nodeId < 0 || !m_pNetwork || nodeId >= m_pNetwork->NumNodes() ||
		nodeId >= static_cast<int32_t>(m_editorIds.size()))
		return -1;
	return m_editorIds[static_cast<size_t>(nodeId)];
}

// Takes over the ids by node index: a list of 3 keeps slots 0 to 2 and gets -1 in the rest up to
// MAX_NODES.
void CAI_NodeEditorData::ReplaceIdTable(std::vector<int32_t> ids)
{
	// Room for nodes the level adds later (climb exits) stays.
	if (ids.size() < static_cast<size_t>(MAX_NODES))
		ids.resize(static_cast<size_t>(MAX_NODES), -1);
	m_editorIds = std::move(ids);
	m_hasIdTable = true;
}

// From here both id lookups answer -1, so whatever still needs editor ids must run first. clear()
// alone would keep the memory, hence the shrink.
void CAI_NodeEditorData::FreeIdTable()
{
	m_editorIds.clear();
	m_editorIds.shrink_to_fit();
	m_hasIdTable = false;
}

// --- the manager -------------------------------------------------------------------------------------

CAI_NetworkManager* CAI_NetworkManager::s_pCurrent = nullptr;
// True once the graph in memory can be used, whether it was read from the file or has just been
// built by BuildGraph.
bool CAI_NetworkManager::s_bGraphFileCurrent = false;
int CAI_NetworkManager::s_nodeEntityCount = 0;

DATA_BEGIN(CAI_NetworkManager)
DATA_FIELD(m_bNeedGraphRebuild, FIELD_BOOLEAN)
DATA_FIELD(m_fInitalized, FIELD_BOOLEAN)
DATA_THINKFUNC(DelayedInit)
DATA_THINKFUNC(RebuildThink)
DATA_END()

QV_ENTITY_FACTORY(ai_network, CAI_NetworkManager);

CAI_NetworkManager::CAI_NetworkManager() : m_pNetwork(new CAI_Network)
{
	m_pEditorData = new CAI_NodeEditorData(m_pNetwork);
}

// The editor data goes first because it holds a pointer to the network. The globals are cleared
// only if they still point here, so a newer manager's graph is left alone.
CAI_NetworkManager::~CAI_NetworkManager()
{
	delete m_pEditorData;
	if (g_pBigAINet == m_pNetwork)
		g_pBigAINet = nullptr;
	delete m_pNetwork;
	if (s_pCurrent == this)
		s_pCurrent = nullptr;
}

void CAI_NetworkManager::Spawn()
{
	SetSolid(SHAPE_NONE);
	SetMoveType(MOVETYPE_NONE);
}

// Skipped once DelayedInit has finished or has asked for a rebuild, so a rebuild already waiting
// isn't started early.
void CAI_NetworkManager::Activate()
{
	BaseClass::Activate();
	// The level's think lists start empty after the world spawned this manager: the delayed start is due again.
	if (!m_fInitalized && !m_bNeedGraphRebuild)
	{
		SetThink(&CAI_NetworkManager::DelayedInit);
		SetNextThink(NowOrFirstTick());
	}
}

// Must run before the level's node entities spawn: they look up the current manager and remove
// themselves without adding a node if there is none.
void CAI_NetworkManager::StartUp()
{
	CBaseEntity* created = CreateEntityByName("ai_network");
	auto* manager = dynamic_cast<CAI_NetworkManager*>(created);
	if (!manager)
	{
		// The cast is null both when nothing was created and when another class was; only in the
		// second case is there an entity to remove.
		Warning("classname %s used to create wrong class type\n", "ai_network");
		if (created)
			UTIL_RemoveImmediate(created);
		return;
	}
	s_pCurrent = manager;
	g_pBigAINet = manager->m_pNetwork;
	manager->SetName(AllocPooledString("BigNet"));
	DispatchSpawn(manager);
	// Editing needs the build, and DelayedInit would skip both the editor session and the build if
	// the override were still set.
	if (InEditMode())
		ai_norebuildgraph.SetValueInt(0);
	if (IsGraphFileCurrent(MapName()))
		manager->LoadGraphFile(MapName());
	// Spawn order is counted afresh for each level; a count left from the last one would pair node
	// entities with the wrong stored nodes.
	s_nodeEntityCount = 0;
	manager->SetThink(&CAI_NetworkManager::DelayedInit);
	manager->SetNextThink(NowOrFirstTick());
}

// Frees nothing: the network belongs to the manager and goes with it. A graph flag left set would
// make the next level's DelayedInit skip its build.
void CAI_NetworkManager::ShutdownAINetworks()
{
	s_pCurrent = nullptr;
	g_pBigAINet = nullptr;
	s_bGraphFileCurrent = false;
	CAI_DynamicLink::ResetInitialized();
}

bool CAI_NetworkManager::NetworksLoaded() { return g_pBigAINet && s_bGraphFileCurrent; }

// Compares file times: map 200 and graph 100 is stale, equal times are current. With the override
// set the stale graph is accepted, but a missing map or graph file still answers false.
bool CAI_NetworkManager::IsGraphFileCurrent(const char* mapName)
{
	if (!filesystem)
		return false;
	const std::string mapFile = std::string("maps/") + mapName + ".ent";
	const std::string graphFile = GraphPath(mapName);
	// The map is found where the level itself was read from.
	const long mapTime = filesystem->GetFileTime(mapFile.c_str(), "GAME");
	const long graphTime = filesystem->GetFileTime(graphFile.c_str(), kGraphPathId);
	if (mapTime == 0 || graphTime == 0)
		return false;
	if (mapTime > graphTime)
	{
		if (!ai_norebuildgraph.GetBool())
		{
			DevMsg(2, ".AIN File will be updated\n\n");
			return false;
		}
		DevMsg(2, ".AIN File will *NOT* be updated. User Override.\n\n");
		Msg("\n*****Node Graph Rebuild OVERRIDDEN by user*****\n\n");
	}
	return true;
}

// Replaces a network that a failed read may have partly filled, so that nodes added afterwards
// start from an empty graph. The editor data and the global must be given the new pointer, since
// both held the deleted one.
void CAI_NetworkManager::DiscardGraph()
{
	// Nothing loaded is nothing to take back; the editing data (and its session) stays as it is.
	if (m_pNetwork->NumNodes() == 0)
		return;
	if (g_pBigAINet == m_pNetwork)
		g_pBigAINet = nullptr;
	delete m_pNetwork;
	m_pNetwork = new CAI_Network;
	m_pEditorData->SetNetwork(m_pNetwork);
	if (s_pCurrent == this)
		g_pBigAINet = m_pNetwork;
}

// On any failure s_bGraphFileCurrent stays false, which makes DelayedInit build the graph instead.
// Editing skips the file so that the nodes come from the map's entities.
void CAI_NetworkManager::LoadGraphFile(const char* mapName)
{
	if (InEditMode() || !filesystem)
		return;
	const std::string path = GraphPath(mapName);
	filesystem->CreateDirHierarchy(kGraphFolder, kGraphPathId);
	FileRef file = filesystem->Open(path.c_str(), "rb", kGraphPathId);
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		DevWarning(2, "Couldn't create %s!\n", path.c_str());
		return;
	}
	std::string text(filesystem->Size(file), '\0');
	const int read = text.empty() ? 0 : filesystem->Read(&text[0], static_cast<int>(text.size()), file);
	filesystem->Close(file);
	// Cuts the buffer to the bytes really read; a negative result from a failed read becomes 0,
	// leaving an empty text for the parser.
	text.resize(static_cast<size_t>(std::max(read, 0)));

	// Ids are read into a local list, so a file that is rejected leaves the editor data's table
	// untouched.
	std::vector<int32_t> ids;
	switch (AI_ReadNodeGraph(text.data(), text.size(), m_pNetwork, &ids))
	{
	case NodeGraphReadResult::OutOfDate:
		Msg("AI node graph %s is out of date\n", path.c_str());
		DiscardGraph();
		return;
	case NodeGraphReadResult::Corrupt:
		// A damaged file costs a rebuild, never the level.
		Warning("AI node graph %s is corrupt\n", path.c_str());
		DiscardGraph();
		return;
	case NodeGraphReadResult::Loaded:
		break;
	}
	// Duplicates are reported but don't reject the graph. This has to come before the list is
	// moved into the editor data.
	const std::vector<int32_t> duplicates = AI_DuplicateEditorIds(ids);
	if (!duplicates.empty())
	{
		Msg("** Duplicate Anvelle Node IDs: ");
		for (int32_t id : duplicates)
			Msg("%d, ", id);
		Msg("\n** Should run \"Check For Problems\" on the ZDX then verify dynamic links\n");
	}
	m_pEditorData->ReplaceIdTable(std::move(ids));
	s_bGraphFileCurrent = true;
	CAI_DynamicLink::ResetInitialized();
}

// Writes nothing when the level has NPCs but no nodes. A level with neither still gets a file,
// whose time IsGraphFileCurrent can compare on the next start.
void CAI_NetworkManager::SaveGraphFile(const char* mapName)
{
	if (!filesystem || (!CAI_BaseNPC::AllNPCs().empty() && m_pNetwork->NumNodes() == 0))
		return;
	std::string folder = std::string(kGraphFolder) + "/" + mapName;
	// Drops the file part and keeps any subfolder: "maps/graphs/sub/dm1" becomes
	// "maps/graphs/sub", and "maps/graphs/dm1" becomes "maps/graphs". A slash is always found, as
	// the line above adds one.
	folder.erase(folder.find_last_of("/\\"));
	filesystem->CreateDirHierarchy(folder.c_str(), kGraphPathId);
	std::string text;
	text.reserve(256);
	std::vector<int32_t> ids = m_pEditorData->HasIdTable() ? m_pEditorData->IdTable() : std::vector<int32_t>();
	AI_WriteNodeGraph(*m_pNetwork, ids, &text);
	const std::string path = GraphPath(mapName);
	FileRef file = filesystem->Open(path.c_str(), "wb", kGraphPathId);
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		DevWarning(2, "Couldn't create %s!\n", path.c_str());
		return;
	}
	filesystem->Write(text.data(), static_cast<int>(text.size()), file);
	filesystem->Close(file);
}

void CAI_NetworkManager::BuildGraph()
{
	g_AINetworkBuilder.Build(m_pNetwork);
	// The flag is raised even if the file couldn't be written: the graph in memory is complete,
	// and a failed save must not cause another build in this level.
	if (!s_bGraphFileCurrent)
	{
		SaveGraphFile(MapName());
		s_bGraphFileCurrent = true;
	}
}

// Answers true if editing may go on. Otherwise it reports the reason and queues a disconnect, and
// DelayedInit stops without marking the manager as initialized.
bool CAI_NetworkManager::StartEditorSession()
{
	const char* map = MapName();
	switch (Editor_StartSession(map, g_engineGlobals->mapversion, false))
	{
	case EDITOR_NOT_RUNNING:
		Msg("\nAborting map_edit\nCalvandrem not running...\n\n");
		UTIL_ClientPrintAll(PRINT_TO_CENTER, "Calvandrem not running...\n");
		break;
	case EDITOR_REFUSED:
		Msg("\nAborting map_edit\nED/Engine map versions different...\n\n");
		break;
	default:
		++g_engineGlobals->mapversion;
		return true;
	}
	if (engine)
		engine->ServerCommand("disconnect\n");
	return false;
}

// With a stale graph this runs twice: the first call sets m_bNeedGraphRebuild and waits a second,
// the second builds and falls through to the final setup. Called at 0.015, it builds at about
// 1.015. With a current graph outside editing, one call does it all.
void CAI_NetworkManager::DelayedInit()
{
	if (!ai_norebuildgraph.GetBool())
	{
		if (m_bNeedGraphRebuild)
		{
			m_bNeedGraphRebuild = false;
			CAI_DynamicLink::ResetInitialized();
			BuildGraph();
			if (InEditMode() && engine)
				engine->ServerCommand("exec map_edit.cfg\n");
			SetThink(nullptr);
		}
		else if (!s_bGraphFileCurrent || InEditMode())
		{
			// Reached on the first pass only, since the second takes the branch above, so the
			// session is opened once.
			if (InEditMode() && !StartEditorSession())
			{
				SetThink(nullptr);
				return;
			}
			Msg("Node Graph out of Date. Rebuilding...\n");
			m_bNeedGraphRebuild = true;
			SetNextThink(g_engineGlobals->curtime + 1.0f);
			return;
		}
	}
	SetThink(nullptr);
	if (!ai_norebuildgraph.GetBool())
	{
		// Follows any build, because links and hint targets refer to nodes that must already be in
		// the network.
		CAI_DynamicLink::InitDynamicLinks();
		for (CAI_Hint* hint = CAI_HintManager::First(); hint; hint = hint->NextHint())
			hint->FixupTargetNode();
	}
	// Done after the links and hints are set up, as editor ids can't be resolved once the table is
	// gone. Editing keeps the table for later lookups.
	if (!InEditMode())
		m_pEditorData->FreeIdTable();
	m_fInitalized = true;
	if (!CAI_BaseNPC::AllNPCs().empty() && m_pNetwork->NumNodes() == 0)
		Msg("WARNING: Level contains NPCs but has no path nodes\n");
}

// The think is cleared before the work: ScheduleRebuild takes a think still set to this method as
// a rebuild on its way and would ignore later requests.
void CAI_NetworkManager::RebuildThink()
{
	SetThink(nullptr);
	m_pEditorData->m_overlayBits &= ~bits_OVERLAY_NEEDS_REBUILD;
	RebuildNow();
}

// Relinks the existing nodes at once, without saving the file. Dynamic links are reset before the
// builder runs, and purged and given their states again on the new links.
void CAI_NetworkManager::RebuildNow()
{
	CAI_DynamicLink::ResetInitialized();
	g_AINetworkBuilder.Rebuild(m_pNetwork);
	CAI_DynamicLink::PurgeDynamicLinks();
	CAI_DynamicLink::ResetStates();
	m_pEditorData->RecalcHullFit();
	for (int i = 0; i < m_pNetwork->NumNodes(); ++i)
	{
		CAI_Node* node = m_pNetwork->GetNode(i);
		// Clears just the two editor marks, now that the rebuild has dealt with them; the node's
		// other info bits stay.
		node->SetInfo(node->GetInfo() & ~(bits_NODE_EDITOR_CHANGED | bits_NODE_NEEDS_REBUILD));
	}
}

// Gathers edits: the first request sets the time, and more within the next 0.1 seconds join it
// without pushing it back.
void CAI_NetworkManager::ScheduleRebuild()
{
	if (GetThink() == static_cast<BASEPTR>(&CAI_NetworkManager::RebuildThink))
		return;
	SetThink(&CAI_NetworkManager::RebuildThink);
	SetNextThink(g_engineGlobals->curtime + 0.1f);
}

// --- node entities -----------------------------------------------------------------------------------

DATA_BEGIN(CNodeEnt)
DATA_EMBEDDED(m_NodeData)
DATA_END()

QV_ENTITY_FACTORY(info_node, CNodeEnt);
// This and the names below share one class with info_node; CNodeEnt::Spawn tells them apart by
// class name.
QV_ENTITY_FACTORY(info_node_air, CNodeEnt);
QV_ENTITY_FACTORY(info_node_climb, CNodeEnt);
QV_ENTITY_FACTORY(info_node_hint, CNodeEnt);
QV_ENTITY_FACTORY(info_node_air_hint, CNodeEnt);
QV_ENTITY_FACTORY(info_hint, CNodeEnt);

// Key names match in any case, and unknown ones go to the base class. Numbers go through atoi, so
// text that isn't a number counts as 0, which for "hinttype" means no type.
bool CNodeEnt::KeyValue(const char* keyName, const char* value)
{
	if (Q_strcasecmp(keyName, "hinttype") == 0)
		m_NodeData.nHintType = static_cast<int16_t>(std::atoi(value));
	else if (Q_strcasecmp(keyName, "nodeid") == 0)
		m_NodeData.nEDNodeID = std::atoi(value);
	else if (Q_strcasecmp(keyName, "Group") == 0)
		m_NodeData.strGroup = AllocPooledString(value);
	else if (Q_strcasecmp(keyName, "StartHintDisabled") == 0)
		m_NodeData.iDisabled = std::atoi(value);
	else if (Q_strcasecmp(keyName, "hintactivity") == 0)
		m_NodeData.iszActivityName = AllocPooledString(value);
	else if (Q_strcasecmp(keyName, "TargetNode") == 0)
		m_NodeData.nTargetEDNodeID = std::atoi(value);
	else if (Q_strcasecmp(keyName, "IgnoreFacing") == 0)
		m_NodeData.fIgnoreFacing = std::atoi(value);
	else if (Q_strcasecmp(keyName, "MinimumState") == 0)
		m_NodeData.minState = std::atoi(value);
	else if (Q_strcasecmp(keyName, "MaximumState") == 0)
		m_NodeData.maxState = std::atoi(value);
	else
		return BaseClass::KeyValue(keyName, value);
	return true;
}

// With map data, the entity's own key text is handed to the hint as well; the parser over it lives
// only for this call.
CAI_Hint* CNodeEnt::MakeHint(const char* mapData)
{
	if (!mapData)
		return CAI_HintManager::CreateHint(&m_NodeData);
	CEntityMapData keys(mapData);
	return CAI_HintManager::CreateHint(&m_NodeData, &keys);
}

void CNodeEnt::Spawn() { Spawn(nullptr); }

// Every path ends by removing the entity and answering -1: what lasts is the node in the network
// and the hint, not this object.
int CNodeEnt::Spawn(const char* mapData)
{
	// A level with nodes may build its graph, which borrows the test hull.
	CAI_TestHull::PrecacheForLevel();
	m_NodeData.strEntityName = GetEntityName();
	m_NodeData.vecPosition = GetAbsOrigin();
	// -1 stands for no node, and stays so for an info_hint, which belongs to none.
	m_NodeData.nNodeID = -1;
	// A state limit of 0 counts as not set, so a map that gives neither ends up with the range 1
	// to 3.
	if (m_NodeData.minState == 0)
		m_NodeData.minState = 1;
	if (m_NodeData.maxState == 0)
		m_NodeData.maxState = 3;

	const char* className = GetClassname();
	if (Q_strcasecmp(className, "info_hint") == 0)
	{
		if (m_NodeData.nHintType)
			MakeHint(mapData);
		else
			Msg("WARNING: Hint node (AnvelleID: %d) with no hint type!\n", m_NodeData.nEDNodeID);
		UTIL_Remove(this);
		return -1;
	}

	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	CAI_Network* network = manager ? manager->GetNetwork() : nullptr;
	if (!network)
	{
		UTIL_Remove(this);
		return -1;
	}
	// Taken by every node entity that gets this far, with or without a hint, because skipping one
	// would shift all later pairs. An info_node, an info_hint and an info_node_hint use two
	// indices, as the info_hint has already returned.
	const int index = CAI_NetworkManager::TakeNodeEntityIndex();
	CAI_Hint* hint = nullptr;
	// A hint class alone isn't enough: without a type, group or entity name the entity becomes a
	// plain node.
	if ((Q_strcasecmp(className, "info_node_hint") == 0 || Q_strcasecmp(className, "info_node_air_hint") == 0) &&
		(m_NodeData.nHintType || m_NodeData.strGroup != STRING_NONE || m_NodeData.strEntityName != STRING_NONE))
	{
		m_NodeData.nNodeID = index;
		hint = MakeHint(mapData);
	}
	if (CAI_NetworkManager::IsGraphFromFile() && !InEditMode())
	{
		// The stored node keeps its data; only the pairing by spawn order is checked.
		CAI_Node* stored = network->GetNode(index);
		if (!stored)
			Msg("AI node graph corrupt\n");
		else if (hint)
			stored->SetHint(hint);
		UTIL_Remove(this);
		return -1;
	}
	// Nodes are added in the same order as the indices are taken, which lets the saved graph be
	// paired with these entities on the next load.
	CAI_Node* node = network->AddNode(GetAbsOrigin(), GetAbsAngles().y);
	node->SetHint(hint);
	if (Q_strcasecmp(className, "info_node_air") == 0 || Q_strcasecmp(className, "info_node_air_hint") == 0)
		node->SetType(NODE_AIR);
	else if (Q_strcasecmp(className, "info_node_climb") == 0)
		node->SetType(NODE_CLIMB);
	else
		node->SetType(NODE_GROUND);
	// Moves the map's spawn flags above the lowest five info bits: flag 1 becomes 32, flag 2
	// becomes 64. It replaces the whole value, so other bits must be added after it, as the live
	// placement below does.
	node->SetInfo(m_spawnflags << 5);
	CAI_NodeEditorData* editor = manager->GetEditorData();
	const int32_t editorId = m_NodeData.nEDNodeID;
	if (editor->HasIdTable() && node->GetId() < static_cast<int>(editor->IdTable().size()))
		editor->IdTable()[static_cast<size_t>(node->GetId())] = editorId;
	// Keeps the next free id above the highest one seen: ids 4, 9 and 7, starting from 0, leave it
	// at 10.
	if (editorId + 1 > editor->m_nextEditorId)
		editor->m_nextEditorId = editorId + 1;
	if (InEditMode())
		editor->SetEditorPosition(node->GetId(), node->GetOrigin());
	if (m_debugOverlays & OVERLAY_NODE_EDITOR_CREATED_BIT)
	{
		// Placed live: stands where it will, and is linked by the next rebuild.
		editor->MarkNeedsRebuild();
		node->SetInfo(node->GetInfo() | bits_NODE_EDITOR_CHANGED);
		g_AINetworkBuilder.InitNodePosition(network, node);
	}
	UTIL_Remove(this);
	return -1;
}

#pragma once
// The entity that owns the level's node graph ("ai_network", named "BigNet"):
// it loads the map's node-graph file when it is current, or has the graph
// built from the node entities once they have all spawned and writes the file,
// and it keeps the level editor's id of every node while the level starts.
#include <cstdint>
#include <string>
#include <vector>

#include "server/ai_navigation/ai_hint.h"
#include "server/entity/pointentity.h"

class CAI_Network;
class CAI_NetworkManager;

class CAI_Link;
class CAI_Node;

class CAI_NodeEditorData
{
public:
	explicit CAI_NodeEditorData(CAI_Network* network);
	// The graph it describes was replaced by an empty one.
	void SetNetwork(CAI_Network* network) { m_pNetwork = network; }

	// -1 for an id no node has, or when the table is gone.
	int32_t NodeIdFromEditorId(int32_t editorId) const;
	int32_t EditorIdFromNodeId(int32_t nodeId) const;
	bool HasIdTable() const { return m_hasIdTable; }
	// Entry i is node i's editor id.
	std::vector<int32_t>& IdTable() { return m_editorIds; }
	void ReplaceIdTable(std::vector<int32_t> ids);
	void FreeIdTable();
	// Where the editor placed each node, kept in edit mode only.
	void SetEditorPosition(int nodeId, const Vector& position);
	const std::vector<Vector>& EditorPositions() const { return m_editorPositions; }
	~CAI_NodeEditorData();

	// The debug display (ai_networkdisplay.cpp). "ai_nodes" cycles nodes, nodes
	// with text, nothing; other bits toggle as a group.
	void ToggleOverlay(int bits);
	void RecalcHullFit();
	// A node was placed live: links cannot be shown until the graph is rebuilt.
	void MarkNeedsRebuild();
	void FinishRebuild();
	// One frame's batch; nothing until the graph was loaded or built.
	void DrawOverlays();
	// The node or link nearest the line of sight within the cone, if a trace from the eye reaches it; a node type
	// of 0 takes any.
	CAI_Node* FindNodeInView(const Vector& eye, const Vector& forward, float minDot, int nodeType) const;
	CAI_Link* FindLinkInView(const Vector& eye, const Vector& forward, float minDot) const;

	int32_t m_nextEditorId = 0;
	int m_overlayBits = 0;

private:
	std::vector<int32_t> m_editorIds;
	std::vector<Vector> m_editorPositions;
	bool m_hasIdTable = true;
	CAI_Network* m_pNetwork;
};

class CAI_NetworkManager : public CPointEntity
{
public:
	QV_CLASS(CAI_NetworkManager, CPointEntity);
	DATA_DECLARE();

	CAI_NetworkManager();
	~CAI_NetworkManager() override;

	void Spawn() override;
	void Activate() override;
	int ObjectCaps() override { return (BaseClass::ObjectCaps() | CAPS_DONT_SAVE) & ~CAPS_ACROSS_TRANSITION; }

	// At the world's spawn, before any node entity: creates the level's manager and loads a current graph file.
	static void StartUp();
	// At level end: the level's graph is gone and no file is current.
	static void ShutdownAINetworks();
	// The graph was loaded or built, so searches over it mean something.
	static bool NetworksLoaded();
	static CAI_NetworkManager* Current() { return s_pCurrent; }
	// True once the graph came from a current file or was written after a build.
	static bool IsGraphFromFile() { return s_bGraphFileCurrent; }
	// The spawn-order index of the next node entity, counted from the manager's start.
	static int TakeNodeEntityIndex() { return s_nodeEntityCount++; }
	static bool IsGraphFileCurrent(const char* mapName);

	void DelayedInit();
	// In edit mode the editor must take the session before the graph is built for it; false ends the level.
	bool StartEditorSession();
	// Live editing: the nodes marked changed and those around them are built again.
	void RebuildThink();
	// The same rebuild at once, leaving the think and the display's pending mark alone.
	void RebuildNow();
	// A rebuild 0.1 s from now, unless one is due already.
	void ScheduleRebuild();
	void BuildGraph();
	void LoadGraphFile(const char* mapName);
	void SaveGraphFile(const char* mapName);

	CAI_Network* GetNetwork() const { return m_pNetwork; }
	CAI_NodeEditorData* GetEditorData() const { return m_pEditorData; }

	bool m_bNeedGraphRebuild = false;
	bool m_fInitalized = false;

private:
	void DiscardGraph();

	CAI_NodeEditorData* m_pEditorData;
	CAI_Network* m_pNetwork;

	static CAI_NetworkManager* s_pCurrent;
	static bool s_bGraphFileCurrent;
	static int s_nodeEntityCount;
};

// The node placement entities: "info_node", "info_node_air", "info_node_climb", "info_node_hint",
// "info_node_air_hint" and the node-less "info_hint". Each adds its node to the graph (or, with a loaded
// graph, finds the stored node it stands for by spawn order), makes its hint and deletes itself.
// Marks a node entity the live editor made: its node joins a graph that must be linked again.
constexpr int OVERLAY_NODE_EDITOR_CREATED_BIT = 0x1000000;

class CNodeEnt : public CServerOnlyPointEntity
{
public:
	QV_CLASS(CNodeEnt, CServerOnlyPointEntity);
	DATA_DECLARE();

	bool KeyValue(const char* keyName, const char* value) override;
	// A node made by the game rather than read from the map has no block text.
	void Spawn() override;
	// Turns the entity into its node (and hint) and removes it: always -1, the entity is gone.
	// The hint reads the entity's block text too (its field of view among its keys).
	int Spawn(const char* mapData);

	HintNodeData m_NodeData;

private:
	CAI_Hint* MakeHint(const char* mapData);
};

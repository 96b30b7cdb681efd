#pragma once
// Shows the node graph to level designers: nodes as boxes coloured by type,
// links coloured by what the selected hull may do over them, node ids. The
// console commands switch overlay bits of the manager's editor data; a batch of
// twenty nodes is drawn each server frame, each overlay lasting until the whole
// graph has been drawn once more.
#include <cstdint>


enum NodeOverlayBits_e
{
	bits_OVERLAY_NODES = 0x1,
	bits_OVERLAY_NODE_TEXT = 0x2,
	bits_OVERLAY_HULLS = 0x4,
	bits_OVERLAY_CONNECTIONS = 0x8,
	bits_OVERLAY_VISIBILITY = 0x10,
	bits_OVERLAY_GRAPH_CONNECT = 0x20,
	bits_OVERLAY_GRID = 0x40,
	bits_OVERLAY_HINTS = 0x80,
	bits_OVERLAY_JUMP_CONNECTIONS = 0x100,
	bits_OVERLAY_FLY_CONNECTIONS = 0x200,
	bits_OVERLAY_NEEDS_REBUILD = 0x10000000,
};

// The node graph's display, drawn by the server's per-frame debug drawing while a graph exists.
void DrawNodeGraphOverlays();

// What the display shows, for the whole process: the editor data of the
// level's manager draws by it (CAI_NodeEditorData::DrawOverlays).
class CAI_NodeDisplay
{
public:
	static int SelectedHull() { return s_selectedHull; }
	static void NextHull();
	// The node ids the next frame draws, from first up to (not including) last.
	static int BatchStart() { return s_batchStart; }
	static float OverlayDuration(int nodeCount);
	// Whether the builder's trace of a node pair is shown ("ai_debug_node_connect").
	static bool DebugNodeConnect(int a, int b);
	static void SetDebugPair(int a, int b);
	// Moves the batch window on and answers this frame's, first up to (not including) last.
	static void NextBatch(int nodeCount, int* first, int* last);
	// The nodes "ai_show_visibility" and "ai_show_graph_connect" chose, -1 for none.
	static int s_visibilityNode;
	static int s_graphConnectNode;
	// The live editor's modes: air nodes rather than ground nodes, links rather than nodes.
	static bool s_airEdit;
	static bool s_linkEdit;

private:
	static int s_selectedHull;
	static int s_batchStart;
	static int s_debugA, s_debugB;
};

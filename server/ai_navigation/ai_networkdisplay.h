#pragma once
// Shows the node graph to level designers: nodes as boxes coloured by type,
// links coloured by what the selected hull may do over them, node ids. The
// console commands switch overlay bits of the manager's editor data; a batch of
// twenty nodes is drawn each server frame, each overlay lasting until the whole
// graph has been drawn once more.
#include <cstdint>

class CAI_Network;
class CAI_NodeEditorData;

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

class CAI_NodeDisplay
{
public:
	// "ai_nodes" cycles nodes, nodes with text, nothing; other bits toggle as a group.
	static void ToggleOverlay(CAI_NodeEditorData* editor, CAI_Network* network, int bits);
	static void RecalcHullFit(CAI_Network* network);
	// One frame's batch; nothing until the graph was loaded or built.
	static void DrawOverlays(CAI_NodeEditorData* editor, CAI_Network* network);
	static int SelectedHull() { return s_selectedHull; }
	static void NextHull();
	// The node ids the next frame draws, from first up to (not including) last.
	static int BatchStart() { return s_batchStart; }
	static float OverlayDuration(int nodeCount);
	// Whether the builder's trace of a node pair is shown ("ai_debug_node_connect").
	static bool IsDebugPair(int a, int b);
	static void SetDebugPair(int a, int b);

private:
	static int s_selectedHull;
	static int s_batchStart;
	static int s_debugA, s_debugB;
};

#include "server/ai_navigation/ai_networkdisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_networkbuild.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "platform/engine/engine_server.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "shared/entry/gamesystem.h"

namespace
{
constexpr int kBatchSize = 20;
constexpr unsigned int kFitMask = 0x2400B;
constexpr int kForceFitFirstBit = 0x20;
constexpr int kCheat = 0x4000;

struct Colour
{
	int r, g, b;
};

Colour NodeColour(const CAI_Node* node)
{
	if (node->GetInfo() & bits_NODE_EDITOR_CHANGED)
		return {200, 200, 200};
	if (node->GetInfo() & bits_NODE_WONT_FIT_HULL)
		return {100, 25, 25};
	switch (node->GetType())
	{
	case NODE_CLIMB:
		return {255, 0, 255};
	case NODE_AIR:
		return {0, 255, 255};
	case NODE_GROUND:
		return {0, 255, 100};
	default:
		return {255, 0, 0};
	}
}

// False when the link is not shown with the overlay bits given.
bool LinkColour(const CAI_Network* network, const CAI_Link* link, int bits, int hull, Colour* colour)
{
	const CAI_Node* a = network->GetNode(link->m_iSrcID);
	const CAI_Node* b = network->GetNode(link->m_iDestID);
	if ((a->GetType() == NODE_AIR || b->GetType() == NODE_AIR) && !(bits & bits_OVERLAY_FLY_CONNECTIONS))
		return false;
	bool jumpOnly = true;
	for (int h = 0; h < NUM_HULLS; ++h)
		jumpOnly = jumpOnly && (link->m_iAcceptedMoveTypes[h] & ~bits_CAP_MOVE_JUMP_BIT) == 0;
	if (jumpOnly && !(bits & bits_OVERLAY_JUMP_CONNECTIONS))
		return false;
	const int moves = link->m_iAcceptedMoveTypes[hull];
	if (link->m_LinkInfo & bits_LINK_STALE_SUGGESTED)
		*colour = {255, 0, 0};
	else if (link->m_LinkInfo & bits_LINK_OFF)
		*colour = {100, 100, 100};
	else if ((bits & bits_OVERLAY_FLY_CONNECTIONS) && (moves & bits_CAP_MOVE_FLY_BIT))
		*colour = {100, 255, 255};
	else if (moves & bits_CAP_MOVE_CLIMB_BIT)
		*colour = {255, 0, 255};
	else if (moves & bits_CAP_MOVE_GROUND_BIT)
		*colour = {0, 255, 50};
	else if ((bits & bits_OVERLAY_JUMP_CONNECTIONS) && (moves & bits_CAP_MOVE_JUMP_BIT))
		*colour = {0, 0, 255};
	else
		*colour = {100, 25, 25};
	return true;
}

CAI_NetworkManager* Manager() { return CAI_NetworkManager::Current(); }

void Toggle(int bits)
{
	if (CAI_NetworkManager* manager = Manager())
		CAI_NodeDisplay::ToggleOverlay(manager->GetEditorData(), manager->GetNetwork(), bits);
}

ConCommand ai_nodes("ai_nodes", [] { Toggle(bits_OVERLAY_NODES); }, "Toggles node display (first press), node text (second press), off (third press)", kCheat);
ConCommand ai_show_connect("ai_show_connect", [] { Toggle(bits_OVERLAY_CONNECTIONS); }, "Displays the allowed connections between nodes for the currently selected hull type", kCheat);
ConCommand ai_show_connect_jump("ai_show_connect_jump", [] { Toggle(bits_OVERLAY_JUMP_CONNECTIONS); }, "Displays the allowed jump connections between nodes for the currently selected hull type", kCheat);
ConCommand ai_show_connect_fly("ai_show_connect_fly", [] { Toggle(bits_OVERLAY_FLY_CONNECTIONS); }, "Displays the allowed fly connections between nodes for the currently selected hull type", kCheat);
ConCommand ai_show_hull("ai_show_hull", [] { Toggle(bits_OVERLAY_HULLS); }, "Displays the allowed hulls between each node for the currently selected hull type", kCheat);
ConCommand ai_show_grid("ai_show_grid", [] { Toggle(bits_OVERLAY_GRID); }, "Draw a grid on the floor where looking", kCheat);
ConCommand ai_show_hints("ai_show_hints", [] { Toggle(bits_OVERLAY_HINTS); }, "Displays all hints as small boxes", kCheat);
ConCommand ai_next_hull("ai_next_hull", [] { CAI_NodeDisplay::NextHull(); }, "Cycles through the various hull sizes.  Currently selected hull size is written to the screen and controls which connections are shown", kCheat);

void CC_AI_DebugNodeConnect()
{
	if (!engine || engine->Cmd_Argc() < 3)
		return;
	const int a = std::atoi(engine->Cmd_Argv(1));
	const int b = std::atoi(engine->Cmd_Argv(2));
	CAI_NodeDisplay::SetDebugPair(a, b);
	Msg("ai_debug_node_connect: debugging enbabled for %d <--> %d\n", a, b);
}
ConCommand ai_debug_node_connect("ai_debug_node_connect", CC_AI_DebugNodeConnect,
								 "Debug the attempted connection between two nodes", kCheat);

// Draws the display every server frame.
class CAI_NodeDisplaySystem final : public CAutoGameSystem
{
public:
	void FrameUpdatePostEntityThink() override
	{
		if (CAI_NetworkManager* manager = Manager())
			CAI_NodeDisplay::DrawOverlays(manager->GetEditorData(), manager->GetNetwork());
	}
};
CAI_NodeDisplaySystem g_AI_NodeDisplaySystem;
} // namespace

int CAI_NodeDisplay::s_selectedHull = HULL_HUMAN;
int CAI_NodeDisplay::s_batchStart = 0;
int CAI_NodeDisplay::s_debugA = -1;
int CAI_NodeDisplay::s_debugB = -1;

void CAI_NodeDisplay::ToggleOverlay(CAI_NodeEditorData* editor, CAI_Network* network, int bits)
{
	int& overlay = editor->m_overlayBits;
	if (bits == bits_OVERLAY_NODES)
	{
		if (!(overlay & bits_OVERLAY_NODES))
		{
			overlay |= bits_OVERLAY_NODES;
			RecalcHullFit(network);
		}
		else if (!(overlay & bits_OVERLAY_NODE_TEXT))
			overlay |= bits_OVERLAY_NODE_TEXT;
		else
			overlay &= ~(bits_OVERLAY_NODES | bits_OVERLAY_NODE_TEXT);
		return;
	}
	if (overlay & bits)
		overlay &= ~bits;
	else
		overlay |= bits;
}

void CAI_NodeDisplay::RecalcHullFit(CAI_Network* network)
{
	if (!network || network->NumNodes() == 0)
		return;
	CAI_TestHull* hull = CAI_TestHull::GetTestHull();
	if (!hull)
		return;
	hull->GetNavigator()->Init(network);
	hull->SetHullType(s_selectedHull);
	hull->SetHullSizeNormal(true);
	for (int i = 0; i < network->NumNodes(); ++i)
	{
		CAI_Node* node = network->GetNode(i);
		const bool fits = (node->GetInfo() & (kForceFitFirstBit << s_selectedHull)) ||
						  hull->GetNavigator()->CanFitAtNode(i, kFitMask);
		node->SetInfo(fits ? node->GetInfo() & ~bits_NODE_WONT_FIT_HULL : node->GetInfo() | bits_NODE_WONT_FIT_HULL);
	}
	hull->GetNavigator()->Init(g_pBigAINet);
	CAI_TestHull::ReturnTestHull();
}

void CAI_NodeDisplay::NextHull()
{
	s_selectedHull = (s_selectedHull + 1) % NUM_HULLS;
	if (CAI_NetworkManager* manager = Manager())
		if (manager->GetEditorData()->m_overlayBits & bits_OVERLAY_NODES)
			RecalcHullFit(manager->GetNetwork());
}

float CAI_NodeDisplay::OverlayDuration(int nodeCount)
{
	return std::max(0.1f, static_cast<float>(nodeCount - 1) * 0.005f);
}

bool CAI_NodeDisplay::IsDebugPair(int a, int b)
{
	return (a == s_debugA && b == s_debugB) || (a == s_debugB && b == s_debugA);
}

void CAI_NodeDisplay::SetDebugPair(int a, int b)
{
	s_debugA = a;
	s_debugB = b;
}

void CAI_NodeDisplay::DrawOverlays(CAI_NodeEditorData* editor, CAI_Network* network)
{
	if (!CAI_NetworkManager::IsGraphFromFile() || !network)
		return;
	const int count = network->NumNodes();
	if (count == 0)
		return;
	if (s_batchStart >= count)
		s_batchStart = 0;
	const int first = s_batchStart;
	const int last = std::min(first + kBatchSize, count);
	s_batchStart = last >= count ? 0 : last;

	const int bits = editor->m_overlayBits;
	const float duration = OverlayDuration(count);
	const int hull = s_selectedHull;
	if (bits & bits_OVERLAY_HINTS)
		CAI_HintManager::DrawHintOverlays(duration, hull);
	if (!(bits & (bits_OVERLAY_NODES | bits_OVERLAY_CONNECTIONS)))
		return;
	const bool rebuildPending = (bits & bits_OVERLAY_NEEDS_REBUILD) != 0;
	for (int i = first; i < last; ++i)
	{
		const CAI_Node* node = network->GetNode(i);
		if (node->GetType() == NODE_DELETED)
			continue;
		const Vector position = node->GetPosition(hull);
		if ((bits & bits_OVERLAY_CONNECTIONS) && !rebuildPending)
		{
			for (int l = 0; l < node->NumLinks(); ++l)
			{
				const CAI_Link* link = node->GetLinkByIndex(l);
				// Each link once: from its source's list.
				Colour colour;
				if (link->m_iSrcID != i || !LinkColour(network, link, bits, hull, &colour))
					continue;
				const CAI_Node* other = network->GetNode(link->m_iDestID);
				const Vector raise(0, 0, 1);
				const Vector from = position + (node->GetType() == NODE_GROUND ? raise : Vector());
				const Vector to = other->GetPosition(hull) + (other->GetType() == NODE_GROUND ? raise : Vector());
				DebugOverlay_Line(from, to, colour.r, colour.g, colour.b, false, duration);
			}
		}
		if (bits & bits_OVERLAY_NODES)
		{
			const Colour colour = NodeColour(node);
			DebugOverlay_Box(position, Vector(-5, -5, -5), Vector(5, 5, 5), colour.r, colour.g, colour.b, 0, duration);
			if (node->GetType() == NODE_CLIMB)
			{
				const float yaw = node->GetYaw() * static_cast<float>(M_PI) / 180.0f;
				DebugOverlay_Line(position, position + Vector(12.0f * std::cos(yaw), 12.0f * std::sin(yaw), 0.0f),
								  colour.r, colour.g, colour.b, false, duration);
			}
		}
		if (bits & bits_OVERLAY_NODE_TEXT)
		{
			char text[64];
			if (editor->HasIdTable())
				snprintf(text, sizeof(text), "%i (ed:%i; z:%i)", i, editor->EditorIdFromNodeId(i), node->GetZone());
			else
				snprintf(text, sizeof(text), "%i (z:%i)", i, node->GetZone());
			DebugOverlay_Text(position + Vector(6, 6, 6), text, duration);
		}
	}
}

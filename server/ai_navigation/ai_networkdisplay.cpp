/*
 * Draws the node graph as debug overlays for someone working on it, and picks what is shown, for
 * which hull, and which pair of nodes a build reports on. Console commands flip bits in the
 * current manager's editor data; DrawNodeGraphOverlays leads to DrawOverlays, which reads those
 * bits and draws nodes, links and hull boxes a batch at a time. The selected hull, the batch
 * position and the chosen nodes are statics, so every network's editor data shares them. After a
 * live edit MarkNeedsRebuild turns the link views off, DrawOverlays asks the manager for a rebuild
 * when one is wanted again, and FinishRebuild shows the connections.
 */
#include "server/ai_navigation/ai_networkdisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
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
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "shared/entry/gamesystem.h"

namespace
{
// Nodes per DrawOverlays call. OverlayDuration's 0.005 seconds per node comes to 0.1 second per
// batch of this size, so change the two together.
constexpr int kBatchSize = 20;
constexpr unsigned int kFitMask = 0x2400B;
// The first of a run of node info bits, one per hull: shifted left by the hull number, so hull 0
// reads 0x20 and hull 3 reads 0x100. A set bit makes RecalcHullFit count the node as fitting
// without a test.
constexpr int kNetworkdisplayForceFitFirstBit = 0x20;
constexpr int kNetworkdisplayCheat = 0x4000;
// Solid, opaque and moveable contents: what hides a node or link from the eye.
constexpr unsigned int kViewMask = 0x4081;
constexpr unsigned int kGridMask = 0x200400B;

struct Colour
{
	int r, g, b;
};

// The first match wins: an edited node is grey whatever else holds, and a node the hull does not
// fit is dark red whatever its type. The fit flag is as old as the last RecalcHullFit.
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
	// One air end is enough to hide the link, so the plain connection display leaves flying links
	// out until the fly bit is set too.
	if ((a->GetType() == NODE_AIR || b->GetType() == NODE_AIR) && !(bits & bits_OVERLAY_FLY_CONNECTIONS))
		return false;
	// Stays true when no hull has a move other than jumping, which includes a link with no moves
	// at all. If one hull can walk the link, it is shown even while the selected hull can just
	// jump it.
	bool jumpOnly = true;
	for (int h = 0; h < NUM_HULLS; ++h)
		jumpOnly = jumpOnly && (link->m_iAcceptedMoveTypes[h] & ~bits_CAP_MOVE_JUMP_BIT) == 0;
	if (jumpOnly && !(bits & bits_OVERLAY_JUMP_CONNECTIONS))
		return false;
	// Hiding looked at every hull, but the colour is for the selected one. Stale and switched-off
	// marks come before the moves, so a blocked link does not look usable; a link with no
	// displayed move for this hull ends up dark red instead of vanishing.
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

// May be null, so the callers here test it before reaching for the editor data.
CAI_NetworkManager* Manager() { return CAI_NetworkManager::Current(); }

// The player who asked for a display is the one it is drawn for (the server's own console is no player).
void MakeCommandClientTheReceiver()
{
	if (CBasePlayer* player = UTIL_GetCommandClient())
		DebugOverlay_SetDebugPlayerIndex(player->entindex());
}

// Without a manager nothing changes, not even the player the overlays are drawn for.
void Toggle(int bits)
{
	if (CAI_NetworkManager* manager = Manager())
	{
		manager->GetEditorData()->ToggleOverlay(bits);
		MakeCommandClientTheReceiver();
	}
}

// The node the first player looks at, within a cone of cosine 0.9; -1 for none.
int NodeInPlayersView(const CAI_NodeEditorData* editor)
{
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (!player)
		return -1;
	Vector forward;
	player->EyeVectors(&forward);
	const CAI_Node* node = editor->FindNodeInView(player->EyePosition(), forward, 0.9f, 0);
	return node ? node->GetId() : -1;
}

// The node is looked up on each call, so switching the display off also replaces the chosen node,
// with -1 if none is in view.
void ToggleWithChosenNode(int bits, int* chosen)
{
	CAI_NetworkManager* manager = Manager();
	if (!manager)
		return;
	*chosen = NodeInPlayersView(manager->GetEditorData());
	manager->GetEditorData()->ToggleOverlay(bits);
	MakeCommandClientTheReceiver();
}

#define CONNECT_HELP                                                                                                   \
	"Displays the allowed connections between each node for the currently selected hull type.  Hulls are color code " \
	"as follows:\n\tGreen\t\t- ground movement \n\tBlue\t\t- jumping movement\n\tCyan\t\t- flying "                    \
	"movement\n\tMagenta\t- climbing movement\n\tRed\t\t- connection disabled"

ConCommand ai_nodes(
	"ai_nodes", [] { Toggle(bits_OVERLAY_NODES); },
	"Toggles node display.  First call displays the nodes for the given network as green objects.  Second call  "
	"displays the nodes and their IDs.  Nodes are color coded as follows:\n\tGreen\t\t- ground node\n\tCyan\t\t- air "
	"node\n\tMagenta\t- climb node\n\tGrey\t\t- node not available for selected hull size\n\tOrange \t- node currently "
	"locked",
	kNetworkdisplayCheat);
ConCommand ai_show_connect("ai_show_connect", [] { Toggle(bits_OVERLAY_CONNECTIONS); }, CONNECT_HELP, kNetworkdisplayCheat);
// This bit and the fly bit just widen what ai_show_connect draws: DrawOverlays draws no connection
// lines while bits_OVERLAY_CONNECTIONS is clear.
ConCommand ai_show_connect_jump("ai_show_connect_jump", [] { Toggle(bits_OVERLAY_JUMP_CONNECTIONS); }, CONNECT_HELP,
								kNetworkdisplayCheat);
ConCommand ai_show_connect_fly("ai_show_connect_fly", [] { Toggle(bits_OVERLAY_FLY_CONNECTIONS); }, CONNECT_HELP,
							   kNetworkdisplayCheat);
ConCommand ai_show_hull(
	"ai_show_hull",
	[]
	{
		// The hull display is asked for whatever the network: the receiver changes even with nothing to show.
		Toggle(bits_OVERLAY_HULLS);
		MakeCommandClientTheReceiver();
	},
	"Displays the allowed hulls between each node for the currently selected hull type.  Hulls are color code as "
	"follows:\n\tGreen\t\t- ground movement \n\tBlue\t\t- jumping movement\n\tCyan\t\t- flying movement\n\tMagenta\t- "
	"climbing movement\n\tArguments: \t-none-",
	kNetworkdisplayCheat);
ConCommand ai_show_grid("ai_show_grid", [] { Toggle(bits_OVERLAY_GRID); }, "Draw a grid on the floor where looking.",
						kNetworkdisplayCheat);
ConCommand ai_show_hints(
	"ai_show_hints", [] { Toggle(bits_OVERLAY_HINTS); },
	"Displays all hints as small boxes\n\tBlue\t\t- hint is available for use\n\tRed\t\t- hint is currently being used "
	"by an NPC\n\tOrange\t\t- hint not being used by timed out\n\tGrey\t\t- hint has been disabled",
	kNetworkdisplayCheat);
ConCommand ai_show_visibility(
	"ai_show_visibility", [] { ToggleWithChosenNode(bits_OVERLAY_VISIBILITY, &CAI_NodeDisplay::s_visibilityNode); },
	"Toggles visibility display for the node that the player is looking at.  Nodes that are visible from the selected "
	"node will be drawn in red with yellow lines connecting to the selected node.  Nodes that are not visible from the "
	"selected node will be drawn in blue.",
	kNetworkdisplayCheat);
ConCommand ai_show_graph_connect(
	"ai_show_graph_connect",
	[] { ToggleWithChosenNode(bits_OVERLAY_GRAPH_CONNECT, &CAI_NodeDisplay::s_graphConnectNode); },
	"Toggles graph connection display for the node that the player is looking at.  Nodes that are connected to the "
	"selected node by the net graph will be drawn in red with magenta lines connecting to the selected node.  Nodes "
	"that are not connected via the net graph from the selected node will be drawn in blue.",
	kNetworkdisplayCheat);
ConCommand ai_next_hull(
	"ai_next_hull",
	[]
	{
		// NextHull itself would move the selection even without a manager, so the command stops
		// here first.
		if (!Manager())
			return;
		CAI_NodeDisplay::NextHull();
		MakeCommandClientTheReceiver();
	},
	"Cycles through the various hull sizes.  Currently selected hull size is written to the screen.  Controls which "
	"connections are shown when ai_show_hull or ai_show_connect commands are used\n\tArguments:\t-none-",
	kNetworkdisplayCheat);

// A white cross through the node, 1024 units each way, so it shows from far off.
void CC_AI_ShowNode()
{
	if (!engine || engine->Cmd_Argc() < 2 || !g_pBigAINet)
		return;
	// atoi gives 0 for text that is not a number, so such an argument picks node 0.
	const CAI_Node* node = g_pBigAINet->GetNode(std::atoi(engine->Cmd_Argv(1)));
	if (!node)
		return;
	const Vector at = node->GetOrigin();
	const float size = 1024.0f;
	for (const Vector& axis : {Vector(size, 0, 0), Vector(0, size, 0), Vector(0, 0, size)})
		DebugOverlay_Line(at - axis, at + axis, 255, 255, 255, true, 5.0f);
}
ConCommand ai_show_node("ai_show_node", CC_AI_ShowNode, "Highlight the specified node");

void CC_AI_ClearBadLinks()
{
	if (!g_pBigAINet)
		return;
	// A link that stands in the lists of both its ends is visited twice, which does no harm since
	// clearing the bit again changes nothing. Links marked off keep that mark.
	for (int i = 0; i < g_pBigAINet->NumNodes(); ++i)
	{
		const CAI_Node* node = g_pBigAINet->GetNode(i);
		for (int l = 0; l < node->NumLinks(); ++l)
			node->GetLinkByIndex(l)->m_LinkInfo &= ~bits_LINK_STALE_SUGGESTED;
	}
}
ConCommand ai_clear_bad_links("ai_clear_bad_links", CC_AI_ClearBadLinks,
							  "Clears bits set on nav links indicating link is unusable ");

// Stores the pair and nothing more: the findings are printed when the builder next tests those two
// nodes. The ids are not checked against the network, so a pair can be chosen before its nodes
// exist.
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
								 "Debug the attempted connection between two nodes", FCVAR_NONE);


// Whether the line of sight from the eye reaches the point unblocked.
bool TraceReaches(const Vector& eye, const Vector& point)
{
	TraceResult trace;
	UTIL_TraceLine(eye, point, kViewMask, static_cast<const IHandleEntity*>(nullptr), 0, &trace);
	return trace.fraction >= 1.0f;
}

// How straight ahead of the eye the point lies: the cosine of the angle off the view.
float ViewDot(const Vector& eye, const Vector& forward, const Vector& point)
{
	// The result is a cosine only if forward has length 1. A limit of 0.9 then accepts points up
	// to about 26 degrees off the view.
	Vector toPoint = point - eye;
	NormalizeVector(toPoint);
	return DotProduct(toPoint, forward);
}

// Boxes of the hull along one link, by the moves it allows the hull.
void DrawHullAlongLink(const Vector& from, const Vector& to, int moves, int hull, float duration)
{
	Colour colour;
	Vector start = from;
	if (moves & bits_CAP_MOVE_FLY_BIT)
		colour = {100, 255, 255};
	else if (moves & bits_CAP_MOVE_CLIMB_BIT)
	{
		colour = {255, 0, 255};
		// A ladder's link stands straight up: beside it the box shows.
		start += Vector(AI_HullMaxs(hull).x, 0.0f, 0.0f);
	}
	else if (moves & bits_CAP_MOVE_GROUND_BIT)
		colour = {0, 255, 50};
	else if (moves & bits_CAP_MOVE_JUMP_BIT)
		colour = {0, 0, 255};
	else
		return;
	// The box is built in the link's own frame, with x running along the link once the angles are
	// applied. Adding the length to maxs.x sweeps the hull from one end to the other: with x from
	// -13 to 13 and a link of 200, the box runs from -13 to 213.
	const Vector span = to - from;
	QAngle angles;
	VectorToAngles(span, angles);
	const Vector& mins = AI_HullMins(hull);
	Vector maxs = AI_HullMaxs(hull);
	maxs.x += span.Length();
	DebugOverlay_BoxAngles(start, mins, maxs, angles, colour.r, colour.g, colour.b, 20, duration);
}

// "Displaying:" and, while editing, the editor's modes, red while the graph needs its rebuild.
void SendDisplayStatus(int bits, int hull)
{
	char text[256];
	char hullLine[64];
	snprintf(hullLine, sizeof(hullLine), "  %s", AI_HullName(hull));
	int length = snprintf(text, sizeof(text), "Displaying:\n%s\n\n", hullLine);
	const bool editing = engine && engine->IsInEditMode();
	// snprintf returns the length it wanted, which can exceed the buffer. Without this test the
	// size left, computed as unsigned below, could wrap to a huge value.
	if (editing && length > 0 && length < static_cast<int>(sizeof(text)))
	{
		char airLine[32], linkLine[32];
		snprintf(airLine, sizeof(airLine), "  %s (m)", CAI_NodeDisplay::s_airEdit ? "Air" : "Ground");
		snprintf(linkLine, sizeof(linkLine), "  %s (l)", CAI_NodeDisplay::s_linkEdit ? "Links" : "Nodes");
		snprintf(text + length, sizeof(text) - static_cast<size_t>(length), "Editing:\n%s\n%s", airLine, linkLine);
	}
	HudTextParams params;
	params.x = 0.8f;
	params.y = 0.8f;
	const bool red = editing && (bits & bits_OVERLAY_NEEDS_REBUILD);
	params.r1 = 255;
	params.g1 = red ? 0 : 255;
	params.b1 = red ? 0 : 255;
	params.a1 = 255;
	params.holdTime = 1.0f;
	UTIL_HudMessageAll(params, text);
}
} // namespace

int CAI_NodeDisplay::s_selectedHull = HULL_HUMAN;
int CAI_NodeDisplay::s_batchStart = 0;
// -1 stands for no node here and in the two chosen nodes below. Node ids start at 0, so the pair
// -1, -1 matches no real pair.
int CAI_NodeDisplay::s_debugA = -1;
int CAI_NodeDisplay::s_debugB = -1;
int CAI_NodeDisplay::s_visibilityNode = -1;
int CAI_NodeDisplay::s_graphConnectNode = -1;
bool CAI_NodeDisplay::s_airEdit = false;
bool CAI_NodeDisplay::s_linkEdit = false;

// The node display has three states, so ai_nodes steps through boxes, boxes with ids, and off. The
// text bit is set just when the node bit already is, and both go together. Other bits simply flip.
void CAI_NodeEditorData::ToggleOverlay(int bits)
{
	int& overlay = m_overlayBits;
	if (bits == bits_OVERLAY_NODES)
	{
		if (!(overlay & bits_OVERLAY_NODES))
		{
			overlay |= bits_OVERLAY_NODES;
			// NextHull skips the fit test while nodes are hidden, so the flags may belong to
			// another hull by now and must be renewed before the boxes are coloured.
			RecalcHullFit();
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

// Marks each node by whether the selected hull fits there, for NodeColour to read. It borrows the
// one shared test hull, so every path after a successful GetTestHull must reach ReturnTestHull, or
// the next borrower gets a warning.
void CAI_NodeEditorData::RecalcHullFit()
{
	CAI_Network* network = m_pNetwork;
	if (!network || network->NumNodes() == 0)
		return;
	CAI_TestHull* hull = CAI_TestHull::GetTestHull();
	if (!hull)
		return;
	const int selected = CAI_NodeDisplay::SelectedHull();
	// CanFitAtNode takes a node number, so the navigator must first look at this network or the
	// number would name a node of another one.
	hull->GetNavigator()->Init(network);
	hull->SetHullType(selected);
	hull->SetHullSizeNormal(true);
	for (int i = 0; i < network->NumNodes(); ++i)
	{
		CAI_Node* node = network->GetNode(i);
		const bool fits =
			(node->GetInfo() & (kNetworkdisplayForceFitFirstBit << selected)) || hull->GetNavigator()->CanFitAtNode(i, kFitMask);
		// Both outcomes are written, so a mark left from another hull or an earlier position is
		// cleared as well as set.
		node->SetInfo(fits ? node->GetInfo() & ~bits_NODE_WONT_FIT_HULL : node->GetInfo() | bits_NODE_WONT_FIT_HULL);
	}
	// The hull is shared, so its navigator goes back to the main network before the return and
	// does not keep a pointer to this one.
	hull->GetNavigator()->Init(g_pBigAINet);
	CAI_TestHull::ReturnTestHull();
}

// The links no longer match the edited nodes, so the views built on them are switched off, and
// link editing with them. Turning connections or hulls on again makes DrawOverlays ask for the
// rebuild.
void CAI_NodeEditorData::MarkNeedsRebuild()
{
	m_overlayBits &= ~(bits_OVERLAY_HULLS | bits_OVERLAY_CONNECTIONS | bits_OVERLAY_VISIBILITY |
					   bits_OVERLAY_GRAPH_CONNECT);
	m_overlayBits |= bits_OVERLAY_NEEDS_REBUILD;
	CAI_NodeDisplay::s_linkEdit = false;
}

// Connections come on even if they were off before the edit. The marks on the nodes must go too: a
// node still marked changed would stay grey and be placed and linked again by the next live
// rebuild.
void CAI_NodeEditorData::FinishRebuild()
{
	m_overlayBits |= bits_OVERLAY_CONNECTIONS;
	if (!m_pNetwork)
		return;
	for (int i = 0; i < m_pNetwork->NumNodes(); ++i)
	{
		CAI_Node* node = m_pNetwork->GetNode(i);
		node->SetInfo(node->GetInfo() & ~(bits_NODE_EDITOR_CHANGED | bits_NODE_NEEDS_REBUILD));
	}
}

// Returns the visible node nearest the centre of the view, or null. A node must beat minDot, not
// merely equal it.
CAI_Node* CAI_NodeEditorData::FindNodeInView(const Vector& eye, const Vector& forward, float minDot,
											 int nodeType) const
{
	if (!m_pNetwork)
		return nullptr;
	const int hull = CAI_NodeDisplay::SelectedHull();
	CAI_Node* best = nullptr;
	float bestDot = minDot;
	for (int i = 0; i < m_pNetwork->NumNodes(); ++i)
	{
		CAI_Node* node = m_pNetwork->GetNode(i);
		if (node->GetType() == NODE_DELETED || (nodeType != NODE_ANY && node->GetType() != nodeType))
			continue;
		const Vector position = node->GetPosition(hull);
		const float dot = ViewDot(eye, forward, position);
		// The cheap angle test comes first, so the sight trace runs just for nodes that would win.
		// A hidden node leaves bestDot alone, so a visible one further off centre can still be
		// chosen.
		if (dot > bestDot && TraceReaches(eye, position))
		{
			best = node;
			bestDot = dot;
		}
	}
	return best;
}

CAI_Link* CAI_NodeEditorData::FindLinkInView(const Vector& eye, const Vector& forward, float minDot) const
{
	if (!m_pNetwork)
		return nullptr;
	const int hull = CAI_NodeDisplay::SelectedHull();
	// Links are reached through nodes of the type being edited, so in air mode a link between two
	// ground nodes cannot be picked.
	const NodeType editedType = CAI_NodeDisplay::s_airEdit ? NODE_AIR : NODE_GROUND;
	CAI_Link* best = nullptr;
	float bestDot = minDot;
	for (int i = 0; i < m_pNetwork->NumNodes(); ++i)
	{
		const CAI_Node* node = m_pNetwork->GetNode(i);
		if (node->GetType() == NODE_DELETED || node->GetType() != editedType)
			continue;
		const Vector a = node->GetPosition(hull);
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			CAI_Link* link = node->GetLinkByIndex(l);
			const CAI_Node* other = m_pNetwork->GetNode(link->OtherEnd(i));
			if (!other)
				continue;
			const Vector b = other->GetPosition(hull);
			Vector along = b - a;
			// NormalizeVector returns the old length and leaves a unit vector. Two ends at one
			// spot give no direction, so such a link is skipped.
			const float length = NormalizeVector(along);
			if (length <= 0.0f)
				continue;
			// The point of the link's line nearest the eye, then where the line of sight crosses the link.
			const Vector closest = a + along * DotProduct(eye - a, along);
			const Vector toClosest = closest - eye;
			const float distance = toClosest.Length();
			Vector towards = toClosest;
			NormalizeVector(towards);
			// Rounding can push the dot product just past 1, where acos would return NaN; the
			// clamp prevents that.
			const float angle = std::acos(std::clamp(DotProduct(towards, forward), -1.0f, 1.0f));
			// Just short of a right angle: there the tangent grows without bound, and beyond it
			// changes sign.
			if (angle > 1.57f)
				continue;
			// The eye, the closest point and the crossing form a right triangle: at distance 100
			// and 45 degrees the crossing lies 100 further along. The offset goes towards the
			// other end; the opposite direction is covered when the link is read from that end's
			// list, if that node is of the edited type. A view that passes above or below the link
			// gives a rough point, which the ViewDot test then judges.
			const Vector crossing = closest + along * (distance * std::tan(angle));
			// A point on the line lies between the ends exactly when neither end is further away
			// than the length. On a link of 200, a point 50 behind a is 250 from b and is dropped.
			if ((crossing - a).Length() > length || (crossing - b).Length() > length)
				continue;
			const float dot = ViewDot(eye, forward, crossing);
			if (dot > bestDot && TraceReaches(eye, crossing))
			{
				best = link;
				bestDot = dot;
			}
		}
	}
	return best;
}

void CAI_NodeDisplay::NextHull()
{
	// Wraps from the last hull to the first. The fit marks are renewed just while nodes are shown;
	// otherwise ToggleOverlay does it when they next appear.
	s_selectedHull = (s_selectedHull + 1) % NUM_HULLS;
	if (CAI_NetworkManager* manager = Manager())
		if (manager->GetEditorData()->m_overlayBits & bits_OVERLAY_NODES)
			manager->GetEditorData()->RecalcHullFit();
}

// Long enough for the other batches to have their turn if a batch is drawn every 0.1 second. With
// 1001 nodes it is 5 seconds; with 10 it would be 0.045, so the floor of 0.1 applies.
float CAI_NodeDisplay::OverlayDuration(int nodeCount)
{
	return std::max(0.1f, static_cast<float>(nodeCount - 1) * 0.005f);
}

// Order does not matter, since the builder may test the pair from either end.
bool CAI_NodeDisplay::DebugNodeConnect(int a, int b)
{
	return (a == s_debugA && b == s_debugB) || (a == s_debugB && b == s_debugA);
}

void CAI_NodeDisplay::SetDebugPair(int a, int b)
{
	s_debugA = a;
	s_debugB = b;
}

void DrawNodeGraphOverlays()
{
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	if (manager && manager->GetEditorData())
		manager->GetEditorData()->DrawOverlays();
}

// Gives the half-open range first to last. With 45 nodes successive calls give 0-20, 20-40, 40-45
// and then 0-20 again.
void CAI_NodeDisplay::NextBatch(int nodeCount, int* first, int* last)
{
	// The position is shared and outlives the network it was counted on, so a smaller graph could
	// otherwise start past its end.
	if (s_batchStart >= nodeCount)
		s_batchStart = 0;
	*first = s_batchStart;
	*last = std::min(*first + kBatchSize, nodeCount);
	s_batchStart = *last >= nodeCount ? 0 : *last;
}

void CAI_NodeEditorData::DrawOverlays()
{
	CAI_Network* network = m_pNetwork;
	if (!CAI_NetworkManager::IsGraphFromFile() || !network)
		return;
	const int count = network->NumNodes();
	if (count == 0)
		return;
	int first = 0, last = 0;
	CAI_NodeDisplay::NextBatch(count, &first, &last);

	// Read once, so all passes of this call draw the same state even if the bits change meanwhile.
	const int bits = m_overlayBits;
	const float duration = CAI_NodeDisplay::OverlayDuration(count);
	const int hull = CAI_NodeDisplay::SelectedHull();
	const bool rebuildPending = (bits & bits_OVERLAY_NEEDS_REBUILD) != 0;
	// What needs links needs the rebuild of a live edit first, and asks for it.
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	// Just the current manager's own editor data may schedule a rebuild; data of another network
	// draws without asking.
	const auto askRebuild = [&]() {
		if (rebuildPending && manager && manager->GetEditorData() == this)
			manager->ScheduleRebuild();
	};
	if (bits & (bits_OVERLAY_GRAPH_CONNECT | bits_OVERLAY_HULLS))
		askRebuild();

	if (bits & bits_OVERLAY_GRID)
	{
		if (CBasePlayer* player = UTIL_GetLocalPlayer())
		{
			Vector forward;
			player->EyeVectors(&forward);
			const Vector eye = player->EyePosition();
			TraceResult trace;
			UTIL_TraceLine(eye, eye + forward * 2048.0f, kGridMask, player, 0, &trace);
			// The grid needs a hit within 2048 units on a surface tilted less than 60 degrees, so
			// walls get none. It is drawn one unit above the hit to stay clear of the surface.
			if (trace.fraction < 1.0f && trace.plane.normal.z > 0.5f)
				DebugOverlay_Grid(trace.endpos + Vector(0.0f, 0.0f, 1.0f));
		}
	}

	const int connectNode = CAI_NodeDisplay::s_graphConnectNode;
	const bool showConnected = (bits & bits_OVERLAY_GRAPH_CONNECT) && !rebuildPending && network->GetNode(connectNode);
	if (showConnected)
	{
		const Vector from = network->GetNode(connectNode)->GetPosition(hull);
		// Unlike the hull and node passes, this one covers the whole network on each call, not
		// just the current batch.
		for (int i = 0; i < count; ++i)
			if (i != connectNode && network->IsConnected(connectNode, i))
				DebugOverlay_Line(from, network->GetNode(i)->GetPosition(hull), 255, 0, 255, false, duration);
	}

	if ((bits & bits_OVERLAY_HULLS) && !rebuildPending)
	{
		for (int i = first; i < last; ++i)
		{
			const CAI_Node* node = network->GetNode(i);
			for (int l = 0; l < node->NumLinks(); ++l)
			{
				const CAI_Link* link = node->GetLinkByIndex(l);
				const int other = link->OtherEnd(i);
				// Each link once: from its higher-id end.
				if (other > i)
					continue;
				DrawHullAlongLink(node->GetPosition(hull), network->GetNode(other)->GetPosition(hull),
								  link->m_iAcceptedMoveTypes[hull], hull, duration);
			}
		}
	}

	if (bits & bits_OVERLAY_HINTS)
		CAI_HintManager::DrawHintOverlays(duration, hull);

	if (bits & (bits_OVERLAY_NODES | bits_OVERLAY_CONNECTIONS))
	{
		for (int i = first; i < last; ++i)
		{
			const CAI_Node* node = network->GetNode(i);
			if (node->GetType() == NODE_DELETED)
				continue;
			const Vector position = node->GetPosition(hull);
			if (bits & bits_OVERLAY_CONNECTIONS)
				askRebuild();
			if ((bits & bits_OVERLAY_CONNECTIONS) && !rebuildPending)
			{
				for (int l = 0; l < node->NumLinks(); ++l)
				{
					const CAI_Link* link = node->GetLinkByIndex(l);
					// Each link once: from its source's list.
					Colour colour;
					// LinkColour leaves the colour unset when it returns false, so the link must
					// be skipped before the colour is used.
					if (link->m_iSrcID != i || !LinkColour(network, link, bits, hull, &colour))
						continue;
					const CAI_Node* other = network->GetNode(link->m_iDestID);
					// Ground nodes stand at floor height, so their line ends are lifted one unit
					// to keep the line out of the floor.
					const Vector raise(0, 0, 1);
					const Vector from = position + (node->GetType() == NODE_GROUND ? raise : Vector());
					const Vector to =
						other->GetPosition(hull) + (other->GetType() == NODE_GROUND ? raise : Vector());
					DebugOverlay_Line(from, to, colour.r, colour.g, colour.b, false, duration);
				}
			}
			if (bits & bits_OVERLAY_NODES)
			{
				if ((bits & bits_OVERLAY_VISIBILITY) && CAI_NodeDisplay::s_visibilityNode != -1)
					askRebuild();
				Colour colour = NodeColour(node);
				if (showConnected)
					colour = network->IsConnected(connectNode, i) ? Colour{0, 0, 255} : Colour{255, 0, 0};
				DebugOverlay_Box(position, Vector(-5, -5, -5), Vector(5, 5, 5), colour.r, colour.g, colour.b, 0,
								 duration);
				if (node->GetType() == NODE_CLIMB)
				{
					// Yaw is in degrees, the math functions take radians. The line shows which way
					// the climb node faces: yaw 90 gives 12 units along y.
					const float yaw = node->GetYaw() * static_cast<float>(M_PI) / 180.0f;
					DebugOverlay_Line(position,
									  position + Vector(12.0f * std::cos(yaw), 12.0f * std::sin(yaw), 0.0f), colour.r,
									  colour.g, colour.b, false, duration);
				}
			}
			if (bits & bits_OVERLAY_NODE_TEXT)
			{
				char text[64];
				if (HasIdTable())
					snprintf(text, sizeof(text), "%i (ed:%i; z:%i)", i, EditorIdFromNodeId(i), node->GetZone());
				else
					snprintf(text, sizeof(text), "%i (z:%i)", i, node->GetZone());
				DebugOverlay_Text(position + Vector(6, 6, 6), text, duration);
			}
		}
	}

	// The status text stays for one second, so it is sent again on each call while one of these
	// displays is on. An empty network returned earlier and shows none.
	if (bits & (bits_OVERLAY_NODES | bits_OVERLAY_HULLS | bits_OVERLAY_CONNECTIONS))
		SendDisplayStatus(bits, hull);
}

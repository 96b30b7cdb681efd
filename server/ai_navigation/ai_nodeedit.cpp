/*
 * Turns console commands into changes of the running node graph and of entity poses, sending each
 * change to the level editor and applying it here once the editor accepts it. The node and link
 * operations first call NodeEdit_CheckEditor, then find their target along the editing player's
 * view, and change the graph after an EDITOR_OK answer. Commands and cursor drawing share g_edit
 * and the two mode flags of CAI_NodeDisplay, which decide whether a command or cursor works on
 * ground nodes, air nodes or links. Entity updates depend on an earlier NodeEdit_RememberEntity,
 * because the editor is addressed by the class and origin it last knew.
 */
#include "server/ai_navigation/ai_nodeedit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/ai_navigation/ai_dynamiclink.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_networkbuild.h"
#include "server/ai_navigation/ai_networkdisplay.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/editor_link.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/player.h"
#include "shared/entity/entity_consts.h"

extern ConVar sv_stepsize;

namespace
{
constexpr int kCheat = 0x4000;
// One slot for each entity index; entities with an index outside 0 to 4095 are neither remembered
// nor sent to the editor.
constexpr int kMaxRemembered = 4096;
constexpr unsigned int kAirSightMask = 0x2400B;
constexpr unsigned int kPlacementMask = 0x202400B;
constexpr unsigned int kPickMask = 0x600400B;
constexpr float kGroundPlacementReach = 56755.84f;

// What the editor last heard of each position-editable entity, by entity index.
struct RememberedEntity
{
	Vector origin;
	QAngle angles;
	// Null marks a slot that was never filled, and NodeEdit_UpdateEntity skips such a slot. Only
	// the pointer is kept here, so the string has to outlive the record.
	const char* className = nullptr;
};

struct EditState
{
	// Flat distance from the eye to the air node point, moved in steps of 10 without a lower
	// bound. After 31 steps nearer, 300 becomes -10 and the point lies behind the player.
	float airEditDistance = 300.0f;
	// Graph id of the node that an undo brings back, -1 when there is none. One id is kept, so
	// destroying a second node gives up the undo of the first.
	int lastDestroyedNode = -1;
	// Player index set by yk_create, yk_destroy and yk_destroy_undo. The mode and distance
	// commands leave it alone, so no cursor appears until one of those three has been issued.
	int editingPlayer = 0;
	// Allocated when the first entity is remembered and null until then, so readers must test it
	// before indexing.
	std::unique_ptr<RememberedEntity[]> remembered;
};
EditState g_edit;

bool NodeeditInEditMode() { return engine && engine->IsInEditMode(); }

CBasePlayer* EditingPlayer() { return ToBasePlayer(UTIL_PlayerByIndex(g_edit.editingPlayer)); }

CAI_NodeEditorData* EditorData()
{
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	return manager ? manager->GetEditorData() : nullptr;
}

const char* NodeClassName() { return CAI_NodeDisplay::s_airEdit ? "info_node_air" : "info_node"; }

// The editor numbers nodes by its own ids, not by their index in the graph. Whatever is sent to it
// about an existing node has to pass through here; without a manager the answer is -1.
int EditorIdOf(int node)
{
	const CAI_NodeEditorData* editor = EditorData();
	return editor ? editor->EditorIdFromNodeId(node) : -1;
}

// The issuing client becomes the editing player of node edits.
void TakeEditingPlayer() { g_edit.editingPlayer = UTIL_GetCommandClientIndex(); }

// The link the editing player looks at.
CAI_Link* LinkInView() { return FindLinkPlayerLooksAt(EditingPlayer()); }

// Tells whether the selected hull fits at the point. It also leaves the hull where it came to
// rest, and NodeEdit_CreateNode reads the node's position from there, so the hull must not be
// moved in between.
bool PlaceTestHull(CAI_TestHull* hull, const Vector& point)
{
	hull->SetHullType(CAI_NodeDisplay::SelectedHull());
	hull->SetHullSizeNormal(true);
	hull->SetAbsOrigin(point);
	if (!CAI_NodeDisplay::s_airEdit)
	{
		UTIL_DropToFloor(hull, kPlacementMask);
		// The floor has to support the hull's bottom to within one step height, which rules out
		// spots that hang over a ledge.
		if (!UTIL_CheckBottom(hull, nullptr, sv_stepsize.GetFloat()))
			return false;
	}
	// A sweep of one unit upwards is enough to learn whether the hull already overlaps something
	// or has no space above it.
	TraceResult trace;
	UTIL_TraceHull(hull->GetAbsOrigin(), hull->GetAbsOrigin() + Vector(0, 0, 1), hull->CollisionProp()->OBBMins(),
				   hull->CollisionProp()->OBBMaxs(), kPlacementMask, hull, 0, &trace);
	return !trace.startsolid && trace.fraction >= 1.0f;
}

// Where the player's crosshair puts a new node, or false when nothing may go there.
bool PlacementPoint(CBasePlayer* player, Vector* point)
{
	const Vector eye = player->EyePosition();
	TraceResult trace;
	// An air node needs a clear line from the eye to its point, so here a trace that hits
	// something means failure. For a ground node it is the reverse: the trace must hit a surface
	// to stand on.
	if (CAI_NodeDisplay::s_airEdit)
	{
		*point = NodeEdit_AirNodePoint();
		UTIL_TraceLine(eye, *point, kAirSightMask, player, 0, &trace);
		return trace.fraction >= 1.0f;
	}
	Vector forward;
	player->EyeVectors(&forward);
	// The point is raised 48 units above the hit so that the test hull starts clear of the surface
	// and can then be dropped onto it. It is written even when nothing was hit, because the caller
	// draws its red box there.
	UTIL_TraceLine(eye, eye + forward * kGroundPlacementReach, kPlacementMask, player, 0, &trace);
	*point = trace.endpos + Vector(0, 0, 48);
	return trace.fraction < 1.0f;
}

void MakeNodeEntity(const char* className, int editorId, const Vector& position)
{
	CBaseEntity* entity = CreateEntityByName(className);
	// A failed creation and an entity of another class both give null here; the latter must be
	// removed, since nobody else would own it.
	auto* node = dynamic_cast<CNodeEnt*>(entity);
	if (!node)
	{
		if (entity)
			UTIL_RemoveImmediate(entity);
		return;
	}
	node->SetAbsOrigin(position);
	// The editor id and the overlay bit are filled in before DispatchSpawn, so that they are
	// already there when the node spawns.
	node->m_NodeData.nEDNodeID = editorId;
	node->m_debugOverlays |= OVERLAY_NODE_EDITOR_CREATED_BIT;
	DispatchSpawn(node);
}
} // namespace

float NodeEdit_AirEditDistance() { return g_edit.airEditDistance; }

void NodeEdit_ResetState()
{
	g_edit.airEditDistance = 300.0f;
	g_edit.lastDestroyedNode = -1;
	g_edit.editingPlayer = 0;
	// Frees all the records, so entities have to be remembered again before their updates reach
	// the editor.
	g_edit.remembered.reset();
	CAI_NodeDisplay::s_airEdit = false;
	CAI_NodeDisplay::s_linkEdit = false;
}

void NodeEdit_RememberEntity(CBaseEntity* entity)
{
	if (!entity || !(entity->ObjectCaps() & CAPS_POSITION_EDITABLE))
		return;
	const int index = entity->entindex();
	if (index < 0 || index >= kMaxRemembered)
		return;
	if (!g_edit.remembered)
		g_edit.remembered.reset(new RememberedEntity[kMaxRemembered]);
	RememberedEntity& record = g_edit.remembered[index];
	record.origin = entity->GetAbsOrigin();
	record.angles = entity->GetAbsAngles();
	record.className = entity->GetClassname();
}

namespace
{
// The distance ahead of the player, measured horizontally.
Vector AirNodePointAt(CBasePlayer* player, float distance)
{
	Vector forward;
	player->EyeVectors(&forward);
	Vector horizontal(forward.x, forward.y, 0.0f);
	NormalizeVector(horizontal);
	// This is the cosine of the view's pitch. Looking 60 degrees down it is 0.5, so a distance of
	// 300 becomes 600 along the view, whose horizontal part is 300 again.
	const float across = DotProduct(horizontal, forward);
	// Looking straight up or down there is no horizontal distance to keep: the distance goes along the view.
	const float along = std::fabs(across) > 1e-6f ? distance / across : distance;
	return player->EyePosition() + forward * along;
}
} // namespace

Vector NodeEdit_AirNodePoint()
{
	CBasePlayer* player = EditingPlayer();
	return player ? AirNodePointAt(player, g_edit.airEditDistance) : Vector(0, 0, 0);
}

void DrawAirNodeCursor(float distance)
{
	CBasePlayer* player = EditingPlayer();
	if (!player)
		return;
	constexpr unsigned int kCursorMask = 0x2400B;
	Vector forward;
	player->EyeVectors(&forward);
	// The cursor stands on the floor below the placement point.
	Vector point = AirNodePointAt(player, distance);
	// Only the height changes, so the cursor stays straight below the point where the node would
	// go.
	point.z = FindFloorBelow(point);
	TraceResult trace;
	UTIL_TraceLine(player->EyePosition(), point, kCursorMask, player, 0, &trace);
	int r = 255, g = 100, b = 100;
	if (trace.fraction == 1.0f)
	{
		// How much room there is ahead, behind and above, ticked every 24 units.
		const Vector directions[3] = {forward, -forward, Vector(0, 0, 1)};
		// The ahead and behind lines follow the full view direction, pitch included, so looking
		// down sends the first one into the floor. Each line ends at the first obstacle, or after
		// 400 units.
		for (const Vector& direction : directions)
		{
			UTIL_TraceLine(point, point + direction * 400.0f, kCursorMask, player, 0, &trace);
			DebugOverlay_TickMarkedLine(point, trace.endpos, 24.0f, 5, 255, 0, 0, false, 0.0f);
		}
		r = g = b = 255;
	}
	DebugOverlay_Quad(point, Vector(-2, -2, -2), Vector(2, 2, 2), r, g, b, false, 0.0f);
}

void NodeEdit_DrawCursor()
{
	CBasePlayer* player = EditingPlayer();
	if (!NodeeditInEditMode() || !player)
		return;
	const int hull = CAI_NodeDisplay::SelectedHull();
	// Link editing is tested first and therefore wins when air editing is switched on as well.
	if (CAI_NodeDisplay::s_linkEdit)
	{
		// The picked link as a thin box along it: green while a blocker holds it off, else red.
		const CAI_Link* link = FindLinkPlayerLooksAt(player);
		if (!link || !g_pBigAINet || !g_pBigAINet->GetNode(link->m_iSrcID) || !g_pBigAINet->GetNode(link->m_iDestID))
			return;
		const Vector from = g_pBigAINet->GetNode(link->m_iSrcID)->GetPosition(hull);
		const Vector to = g_pBigAINet->GetNode(link->m_iDestID)->GetPosition(hull);
		const bool off = (link->m_LinkInfo & bits_LINK_OFF) != 0;
		QAngle along;
		VectorToAngles(to - from, along);
		// The box is given in its own axes, with x running from the source node to the
		// destination. A link 200 units long gets a box from (0, -1, -1) to (200, 1, 1), turned by
		// the angles above.
		DebugOverlay_BoxAngles(from, Vector(0, -1, -1), Vector((to - from).Length(), 1, 1), along, off ? 0 : 255,
							   off ? 255 : 0, 0, 40, 0.0f);
		return;
	}
	if (CAI_NodeDisplay::s_airEdit)
	{
		DrawAirNodeCursor(g_edit.airEditDistance);
		return;
	}
	if (const CAI_Node* node = FindNodePlayerLooksAt(player, NODE_GROUND))
		DebugOverlay_Box(node->GetPosition(hull), Vector(-8, -8, -8), Vector(8, 8, 8), 255, 0, 0, 40, 0.0f);
}

bool NodeEdit_CheckEditor()
{
	const char* map = g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "";
	const int version = g_engineGlobals ? g_engineGlobals->mapversion : 0;
	// Any answer other than these two cases counts as a version mismatch. Both failures end the
	// session, and callers must return on false before they touch the graph.
	switch (Editor_CheckMapVersion(map, version, false))
	{
	case EDITOR_OK:
		return true;
	case EDITOR_NOT_RUNNING:
		Msg("\nAborting map_edit\nCalvandrem not running...\n\n");
		break;
	default:
		Msg("\nAborting map_edit\nYK/Engine map versions different...\n\n");
		break;
	}
	if (engine)
		engine->ServerCommand("disconnect\n");
	return false;
}

void NodeEdit_CreateNode()
{
	if (!NodeEdit_CheckEditor())
		return;
	CBasePlayer* player = UTIL_GetCommandClient();
	CAI_NodeEditorData* editor = EditorData();
	if (!player || !editor)
		return;
	// The player's own box must not stop the traces that look for room.
	const int solidFlags = player->GetSolidFlags();
	// Every path from here on must reach the restoring code at the end, so do not add an early
	// return in between.
	player->AddSolidFlags(SOLIDF_NOT_SOLID);

	Vector point;
	bool room = PlacementPoint(player, &point);
	// The test hull is borrowed and has to be handed back with ReturnTestHull, whether or not
	// there was room.
	CAI_TestHull* hull = room ? CAI_TestHull::GetTestHull() : nullptr;
	room = hull && PlaceTestHull(hull, point);
	if (room)
	{
		const Vector at = hull->GetAbsOrigin();
		// The position is cut down to whole units: (-123.4, 56.7, 0.03) becomes (-124, 56, 0). A
		// ground node is then lifted by 24, to (-124, 56, 24).
		Vector position(std::floor(at.x), std::floor(at.y), std::floor(at.z));
		if (!CAI_NodeDisplay::s_airEdit)
			position.z += 24.0f;
		const char* className = NodeClassName();
		// The same id goes to the editor and into the new entity, so that both sides name the node
		// alike in later commands.
		const int editorId = editor->m_nextEditorId;
		const int result = Editor_AddNode(className, editorId, position, false);
		if (result == EDITOR_REFUSED)
			Msg("Calvandrem failed on creation...\n");
		else if (result == EDITOR_OK)
			MakeNodeEntity(className, editorId, position);
	}
	else
	{
		const int selected = CAI_NodeDisplay::SelectedHull();
		// With no room, the selected hull is shown in red for a tenth of a second at the rejected
		// point, and the editor is told nothing.
		DebugOverlay_Box(point, AI_HullMins(selected), AI_HullMaxs(selected), 255, 0, 0, 0, 0.1f);
	}
	if (hull)
		CAI_TestHull::ReturnTestHull();
	player->SetSolid(SHAPE_BBOX);
	// Put back only what was borrowed: a player who was solid before is solid again.
	if (!(solidFlags & SOLIDF_NOT_SOLID))
		player->RemoveSolidFlags(SOLIDF_NOT_SOLID);
}

void NodeEdit_DestroyNode()
{
	if (!NodeEdit_CheckEditor())
		return;
	CBasePlayer* player = EditingPlayer();
	CAI_NodeEditorData* editor = EditorData();
	if (!player || !editor || !g_pBigAINet)
		return;
	CAI_Node* node = FindNodePlayerLooksAt(player, CAI_NodeDisplay::s_airEdit ? NODE_AIR : NODE_GROUND);
	if (!node)
		return;
	const int id = node->GetId();
	const int result = Editor_RemoveNode(EditorIdOf(id), false);
	if (result == EDITOR_REFUSED)
		Msg("Calvandrem failed on deletion...\n");
	if (result != EDITOR_OK)
		return;
	// The node keeps its slot and id in the graph and just changes type, which is what lets
	// NodeEdit_UndoDestroy find it again by id.
	node->SetType(NODE_DELETED);
	node->SetInfo(node->GetInfo() | bits_NODE_EDITOR_CHANGED);
	// The links are not taken away here but by a later rebuild, so the loop below can still walk
	// them.
	editor->MarkNeedsRebuild();
	g_edit.lastDestroyedNode = id;
	for (int l = 0; l < node->NumLinks(); ++l)
	{
		const CAI_Link* link = node->GetLinkByIndex(l);
		const int other = link->OtherEnd(id);
		// Links held by a link entity also exist in the editor and must be deleted there too. A
		// refusal is reported, but the node stays deleted.
		if (CAI_DynamicLink::GetDynamicLink(id, other) &&
			Editor_RemoveNodeLink(EditorIdOf(id), EditorIdOf(other), false) == EDITOR_REFUSED)
			Msg("Calvandrem failed on node link deletion...\n");
	}
}

void NodeEdit_UndoDestroy()
{
	if (!NodeEdit_CheckEditor())
		return;
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	CAI_Node* node = g_pBigAINet ? g_pBigAINet->GetNode(g_edit.lastDestroyedNode) : nullptr;
	if (!node || !manager)
		return;
	const int result = Editor_AddNode(NodeClassName(), EditorIdOf(node->GetId()), node->GetOrigin(), false);
	if (result == EDITOR_REFUSED)
		Msg("Calvandrem failed on creation...\n");
	if (result != EDITOR_OK)
		return;
	node->SetType(CAI_NodeDisplay::s_airEdit ? NODE_AIR : NODE_GROUND);
	// The manager links the node and those around it again at once.
	node->SetInfo(node->GetInfo() | bits_NODE_EDITOR_CHANGED);
	// The type and the changed flag must be set before this call, since the rebuild works from
	// them.
	manager->RebuildNow();
	// Cleared so that a second undo does not add the same node to the editor again.
	g_edit.lastDestroyedNode = -1;
}

void NodeEdit_BlockLink()
{
	if (!NodeEdit_CheckEditor())
		return;
	CAI_Link* link = LinkInView();
	if (!link)
		return;
	// The editor is asked before the entity is created, so a refusal leaves the link open and no
	// blocker behind.
	const int result = Editor_AddNodeLink(EditorIdOf(link->m_iSrcID), EditorIdOf(link->m_iDestID), false);
	if (result == EDITOR_REFUSED)
		Msg("Calvandrem failed on node link creation...\n");
	if (result != EDITOR_OK)
		return;
	auto* blocker = static_cast<CAI_DynamicLink*>(CreateEntityByName("info_node_link"));
	if (!blocker)
		return;
	blocker->m_nSrcEditID = EditorIdOf(link->m_iSrcID);
	blocker->m_nDestEditID = EditorIdOf(link->m_iDestID);
	blocker->m_nSrcID = link->m_iSrcID;
	blocker->m_nDestID = link->m_iDestID;
	// Both the editor ids and the graph ids are filled in above, so the entity is marked as having
	// nothing left to look up.
	blocker->m_bIdsResolved = true;
	// State 0 is off: SetLinkState below puts this state on the link.
	blocker->m_nLinkState = 0;
	DispatchSpawn(blocker);
	// The blocker holds the link and switches it off.
	blocker->SetLinkState();
}

void NodeEdit_RestoreLink()
{
	if (!NodeEdit_CheckEditor())
		return;
	CAI_Link* link = LinkInView();
	// A link that is not switched off is left alone, even when a link entity holds it. This keeps
	// the map's own entities on open links from being deleted.
	if (!link || !(link->m_LinkInfo & bits_LINK_OFF))
		return;
	const int result = Editor_RemoveNodeLink(EditorIdOf(link->m_iSrcID), EditorIdOf(link->m_iDestID), false);
	if (result == EDITOR_REFUSED)
		Msg("Calvandrem failed on node link creation...\n");
	if (result != EDITOR_OK)
		return;
	link->m_LinkInfo &= ~bits_LINK_OFF;
	CAI_DynamicLink* blocker = link->m_pDynamicLink;
	// The link may be off without pointing at its blocker, so the entity is then searched for by
	// the two nodes.
	if (!blocker)
		blocker = CAI_DynamicLink::GetDynamicLink(link->m_iSrcID, link->m_iDestID);
	// Cleared before the entity is removed, so that the link is not left pointing at a deleted
	// one.
	link->m_pDynamicLink = nullptr;
	if (blocker)
		UTIL_Remove(blocker);
}

void NodeEdit_UpdateEntity(CBaseEntity* entity)
{
	if (!entity)
		return;
	const Vector origin = entity->GetAbsOrigin();
	const QAngle angles = entity->GetAbsAngles();
	DevMsg(1, "%s\norigin %f %f %f\nangles %f %f %f\n", entity->GetClassname(), origin.x, origin.y, origin.z, angles.x,
		   angles.y, angles.z);
	char pose[2048] = "";
	auto* ragdoll = dynamic_cast<CRagdollProp*>(entity);
	if (ragdoll)
	{
		ragdoll->WritePoseText(pose, sizeof(pose));
		DevMsg(1, "pose: %s\n", pose);
	}
	// The pose printed above is available outside edit mode too; everything from here on needs
	// edit mode and a remembered record.
	if (!(entity->ObjectCaps() & CAPS_POSITION_EDITABLE) || !NodeeditInEditMode())
		return;
	const int index = entity->entindex();
	if (index < 0 || index >= kMaxRemembered || !g_edit.remembered || !g_edit.remembered[index].className)
		return;
	RememberedEntity& record = g_edit.remembered[index];

	int result = EDITOR_OK;
	// Brush entities are turned by the difference from the remembered angles, others are given
	// absolute angles. A yaw going from 90 to 135 is sent as (0, 45, 0), and a change of
	// practically nothing is not sent at all.
	if (entity->IsBSPModel())
	{
		const QAngle change(angles.x - record.angles.x, angles.y - record.angles.y, angles.z - record.angles.z);
		if (std::sqrt(change.x * change.x + change.y * change.y + change.z * change.z) > 0.0001f)
			result = Editor_RotateEntityBy(record.className, record.origin, change, false);
	}
	else
	{
		if (ragdoll)
			result = Editor_SetEntityKeyValue(record.className, record.origin, "angleOverride", pose, false);
		// Anything but a refusal of the pose goes on to the angles, whose answer then replaces the
		// earlier one.
		if (result != EDITOR_REFUSED)
		{
			char text[128];
			snprintf(text, sizeof(text), "%f %f %f", angles.x, angles.y, angles.z);
			result = Editor_SetEntityKeyValue(record.className, record.origin, "angles", text, false);
		}
	}
	// The origin goes last because the editor finds the entity by its old origin. For a prop moved
	// from x -300 to -280, the angles and the origin are both addressed to -300; sending the
	// origin first would make the angles miss.
	if (result == EDITOR_OK)
	{
		char text[128];
		snprintf(text, sizeof(text), "%f %f %f", origin.x, origin.y, origin.z);
		result = Editor_SetEntityKeyValue(record.className, record.origin, "origin", text, false);
	}
	const bool accepted = result == EDITOR_OK;
	const CCollisionProperty* collision = entity->CollisionProp();
	// The box stays for five seconds, green when the last command was accepted and red otherwise.
	DebugOverlay_BoxAngles(collision->GetCollisionOrigin(), collision->OBBMins(), collision->OBBMaxs(),
						   collision->GetCollisionAngles(), accepted ? 0 : 255, accepted ? 255 : 0, 0, 0, 5.0f);
	// The record moves on only with full acceptance. If the origin was refused, the next update
	// still addresses the old place, where the editor has the entity.
	if (accepted)
	{
		record.origin = origin;
		record.angles = angles;
	}
}

namespace
{
// Node edits only make sense while the map runs in edit mode.
void IfEditing(void (*edit)())
{
	if (NodeeditInEditMode())
		edit();
}

ConCommand yk_create(
	"yk_create",
	[]
	{
		IfEditing(
			[]
			{
				TakeEditingPlayer();
				// In link mode the pair of commands changes meaning: yk_create opens a blocked
				// link, and yk_destroy blocks an open one.
				if (CAI_NodeDisplay::s_linkEdit)
					NodeEdit_RestoreLink();
				else
					NodeEdit_CreateNode();
			});
	},
	"When in YK edit mode, creates a node where the player is looking if a node is allowed at that location for the "
	"currently selected hull size (see ai_next_hull)",
	kCheat);
ConCommand yk_destroy(
	"yk_destroy",
	[]
	{
		IfEditing(
			[]
			{
				TakeEditingPlayer();
				if (CAI_NodeDisplay::s_linkEdit)
					NodeEdit_BlockLink();
				else
					NodeEdit_DestroyNode();
			});
	},
	"When in YK edit mode, destroys the node that the player is nearest to looking at.  (The node will be highlighted "
	"by a red box).",
	kCheat);
ConCommand yk_destroy_undo(
	"yk_destroy_undo",
	[]
	{
		IfEditing(
			[]
			{
				TakeEditingPlayer();
				NodeEdit_UndoDestroy();
			});
	},
	"When in YK edit mode restores the last deleted node", kCheat);
ConCommand yk_air_node_edit(
	"yk_air_node_edit",
	[]
	{
		IfEditing(
			[] { CAI_NodeDisplay::s_airEdit = !CAI_NodeDisplay::s_airEdit; });
	},
	"When in YK edit mode, toggles laying down or air nodes instead of ground nodes", kCheat);
ConCommand yk_air_edit_further(
	"yk_air_edit_further",
	[]
	{
		IfEditing(
			[]
			{
				if (CAI_NodeDisplay::s_airEdit)
					g_edit.airEditDistance += 10.0f;
			});
	},
	"When in YK edit mode and editing air nodes,  moves position of air node crosshair and placement location further "
	"away from player",
	kCheat);
ConCommand yk_air_edit_nearer(
	"yk_air_edit_nearer",
	[]
	{
		IfEditing(
			[]
			{
				if (CAI_NodeDisplay::s_airEdit)
					g_edit.airEditDistance -= 10.0f;
			});
	},
	"When in YK edit mode and editing air nodes,  moves position of air node crosshair and placement location nearer "
	"to from player",
	kCheat);

void CC_LinkEdit()
{
	if (!NodeeditInEditMode())
		return;
	// Leaving link editing is always possible; the check for a pending rebuild applies to entering
	// it.
	if (CAI_NodeDisplay::s_linkEdit)
	{
		CAI_NodeDisplay::s_linkEdit = false;
		return;
	}
	// Links of a graph changed since its last rebuild are not the links the editor will see.
	const CAI_NodeEditorData* editor = EditorData();
	if (editor && (editor->m_overlayBits & bits_OVERLAY_NEEDS_REBUILD))
		return;
	CAI_NodeDisplay::s_linkEdit = true;
}
ConCommand yk_link_edit("yk_link_edit", CC_LinkEdit, nullptr, kCheat);

void CC_UpdateEntity()
{
	if (engine && engine->Cmd_Argc() > 1)
	{
		const char* name = engine->Cmd_Argv(1);
		// The search resumes after the entity just handled, so every entity that matches the name
		// is updated.
		for (CBaseEntity* entity = gEntList.FindEntityGeneric(nullptr, name); entity;
			 entity = gEntList.FindEntityGeneric(entity, name))
			NodeEdit_UpdateEntity(entity);
		return;
	}
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		return;
	Vector forward;
	player->EyeVectors(&forward);
	const Vector eye = player->EyePosition();
	TraceResult trace;
	UTIL_TraceLine(eye, eye + forward * 16384.0f, kPickMask, player, 0, &trace);
	CBaseEntity* hit = TraceHitEntity(trace);
	// Index 0 is the world itself, which is what the trace hits on plain map geometry, and it has
	// no position to update.
	if (hit && hit->entindex() != 0)
		NodeEdit_UpdateEntity(hit);
}
ConCommand yk_update_entity("yk_update_entity", CC_UpdateEntity,
							"Updates the entity's position/angles when in edit mode");
} // namespace

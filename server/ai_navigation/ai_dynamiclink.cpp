/*
 * Keeps the on/off bit of node-graph links in step with entities placed in the level. Dynamic
 * links chain themselves into a static list on construction, and the static methods work by
 * walking it. InitDynamicLinks first lets controllers add links for their boxes, then resolves
 * editor ids to node ids, drops links that don't resolve and has SetLinkState write each remaining
 * state into the graph. Inputs change a state later and call SetLinkState again, so they take
 * effect only once the ids are resolved.
 */
#include "server/ai_navigation/ai_dynamiclink.h"

#include <algorithm>

#include "platform/brodel0/dbg.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_networkbuild.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/editor_link.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"

namespace
{
// Nine low spawnflag bits, one for each hull number from 0 to 8.
constexpr int kHullFlags = 0x1FF;
constexpr float kControllerReachSqr = 518544.0f; // 720.1 units

// Whether the segment from a to b meets the box (slab test).
bool SegmentMeetsBox(const Vector& a, const Vector& b, const Vector& mins, const Vector& maxs)
{
	// The part of the segment inside the box, as fractions of its length, narrowed axis by axis.
	// For x from -20 to 20 against a box from -11 to 11, t0 is 9/40 = 0.225 and t1 is 31/40 =
	// 0.775.
	float enter = 0.0f, leave = 1.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		const float start = a[axis], delta = b[axis] - start;
		// A segment parallel to this slab would divide by zero; it either lies within the slab
		// along its whole length or misses the box.
		if (delta == 0.0f)
		{
			if (start < mins[axis] || start > maxs[axis])
				return false;
			continue;
		}
		float t0 = (mins[axis] - start) / delta, t1 = (maxs[axis] - start) / delta;
		// A negative delta meets the far face first, so the two fractions come out in reverse
		// order.
		if (t0 > t1)
			std::swap(t0, t1);
		enter = std::max(enter, t0);
		leave = std::min(leave, t1);
		if (enter > leave)
			return false;
	}
	return true;
}

CAI_Network* Network()
{
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	return manager ? manager->GetNetwork() : nullptr;
}
} // namespace

// --- info_node_link ----------------------------------------------------------------------------------

CAI_DynamicLink* CAI_DynamicLink::s_pFirst = nullptr;
bool CAI_DynamicLink::s_bInitialized = false;

// Node ids and m_bIdsResolved are not in this table, so a restored link looks its ids up again
// from the saved editor ids.
DATA_BEGIN(CAI_DynamicLink)
DATA_KEYFIELD(m_nLinkState, FIELD_INTEGER, "initialstate")
DATA_KEYFIELD(m_nSrcEditID, FIELD_INTEGER, "startnode")
DATA_KEYFIELD(m_nDestEditID, FIELD_INTEGER, "endnode")
DATA_KEYFIELD(m_strAllowUse, FIELD_STRING, "AllowUse")
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_END()

QV_ENTITY_FACTORY(info_node_link, CAI_DynamicLink);

CAI_DynamicLink::CAI_DynamicLink() : m_pNext(s_pFirst) { s_pFirst = this; }

CAI_DynamicLink::~CAI_DynamicLink()
{
	// Walking the address of each pointer lets the head and a middle entry be unlinked in the same
	// way.
	for (CAI_DynamicLink** at = &s_pFirst; *at; at = &(*at)->m_pNext)
	{
		if (*at == this)
		{
			*at = m_pNext;
			break;
		}
	}
	// The graph may outlive this entity within the level: its link forgets it.
	if (CAI_Link* link = FindLink())
		if (link->m_pDynamicLink == this)
			link->m_pDynamicLink = nullptr;
}

// Asks for the graph link only when both end nodes exist; null covers a missing network, node or
// link alike.
CAI_Link* CAI_DynamicLink::FindLink() const
{
	CAI_Network* network = Network();
	CAI_Node* source = network ? network->GetNode(m_nSrcID) : nullptr;
	return source && network->GetNode(m_nDestID) ? source->FindLink(m_nDestID) : nullptr;
}

bool CAI_DynamicLink::IsLinkValid() const { return FindLink() != nullptr; }

// The ends match in either order. If two entities name the same pair, the one constructed last is
// found, as new links go to the head of the list.
CAI_DynamicLink* CAI_DynamicLink::GetDynamicLink(int nodeA, int nodeB)
{
	for (CAI_DynamicLink* link = s_pFirst; link; link = link->m_pNext)
		if ((link->m_nSrcID == nodeA && link->m_nDestID == nodeB) ||
			(link->m_nSrcID == nodeB && link->m_nDestID == nodeA))
			return link;
	return nullptr;
}

// AllowUse may hold an entity name or a class name. With no NPC or an empty AllowUse nobody is let
// through.
bool CAI_DynamicLink::AllowsUseBy(CAI_BaseNPC* npc) const
{
	return npc && m_strAllowUse != STRING_NONE && (npc->NameMatches(m_strAllowUse) || npc->ClassMatches(STRING(m_strAllowUse)));
}

// Ties the graph link to this entity and copies the state into its off bit. Any state but 0 counts
// as on, so state 2 clears the bit just as 1 does.
void CAI_DynamicLink::SetLinkState()
{
	if (m_nSrcID == -1 || m_nDestID == -1)
	{
		Msg("ERROR: Dynamic link pointing to invalid node ID!!\n");
		return;
	}
	CAI_Network* network = Network();
	if (!network || !network->GetNode(m_nSrcID))
		return;
	CAI_Link* link = FindLink();
	if (!link)
	{
		Msg("Error: info_node_link unable to form between nodes %d and %d\n", m_nSrcID, m_nDestID);
		return;
	}
	link->m_pDynamicLink = this;
	if (m_nLinkState != 0)
		link->m_LinkInfo &= ~bits_LINK_OFF;
	else
		link->m_LinkInfo |= bits_LINK_OFF;
}

void CAI_DynamicLink::PurgeDynamicLinks()
{
	CAI_DynamicLink* link = s_pFirst;
	while (link)
	{
		// Removal destroys the link and its m_pNext, so the next entry is read beforehand.
		CAI_DynamicLink* next = link->m_pNext;
		if (!link->IsLinkValid())
		{
			// The editor is told while the entity still exists, because its editor ids name the
			// link to remove.
			if (Editor_RemoveNodeLink(link->m_nSrcEditID, link->m_nDestEditID, false) == EDITOR_REFUSED)
				Msg("Calvandrem failed in PurgeDynamicLinks...\n");
			UTIL_RemoveImmediate(link);
		}
		link = next;
	}
}

void CAI_DynamicLink::ResetStates()
{
	for (CAI_DynamicLink* link = s_pFirst; link; link = link->m_pNext)
		link->SetLinkState();
}

void CAI_DynamicLink::InputTurnOn(InputData&)
{
	// Only state 0 turns on; a link in state 2 is on already and keeps that value.
	if (m_nLinkState != 0)
		return;
	m_nLinkState = 1;
	SetLinkState();
}

void CAI_DynamicLink::InputTurnOff(InputData&)
{
	// Only a link a designer switched on plainly (state 1) is switched off; other states stay as they are.
	if (m_nLinkState != 1)
		return;
	m_nLinkState = 0;
	SetLinkState();
}

void CAI_DynamicLink::InitDynamicLinks()
{
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	CAI_NodeEditorData* editor = manager ? manager->GetEditorData() : nullptr;
	CAI_Network* network = manager ? manager->GetNetwork() : nullptr;
	// This check comes before the flag is set, so a call made too early leaves a later one free to
	// do the work.
	if (!editor || !editor->HasIdTable())
	{
		Msg("ERROR: Trying initialize links with no ED ID table!\n");
		return;
	}
	if (s_bInitialized)
		return;
	s_bInitialized = true;

	// Controllers run before the list is walked, so the links they create are at its head when
	// s_pFirst is read below and get their state applied in the same pass.
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "info_node_link_controller"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "info_node_link_controller"))
		if (auto* controller = dynamic_cast<CAI_DynamicLinkController*>(entity))
			controller->GenerateLinksFromVolume();

	bool zonesChanged = false;
	CAI_DynamicLink* link = s_pFirst;
	while (link)
	{
		CAI_DynamicLink* next = link->m_pNext;
		if (!link->m_bIdsResolved)
		{
			link->m_nSrcID = editor->NodeIdFromEditorId(link->m_nSrcEditID);
			if (link->m_nSrcID == -1)
				Msg("ERROR: Dynamic link source ED node %d not found\n", link->m_nSrcEditID);
			link->m_nDestID = editor->NodeIdFromEditorId(link->m_nDestEditID);
			if (link->m_nDestID == -1)
				Msg("ERROR: Dynamic link dest ED node %d not found\n", link->m_nDestEditID);
			link->m_bIdsResolved = true;
		}
		// An end that didn't resolve can never be bound, so the entity is removed; its successor
		// was saved above.
		if (link->m_nSrcID == -1 || link->m_nDestID == -1)
		{
			UTIL_RemoveImmediate(link);
			link = next;
			continue;
		}
		// Hull flags ask for a walkable link even where the graph has none. Without them the
		// entity only switches a link that already exists.
		const int hulls = link->m_spawnflags & kHullFlags;
		if (hulls)
		{
			CAI_Link* graphLink = link->FindLink();
			if (!graphLink && network->GetNode(link->m_nSrcID) && network->GetNode(link->m_nDestID))
				graphLink = network->CreateLink(link->m_nSrcID, link->m_nDestID);
			if (!graphLink)
			{
				Msg("Failed to create dynamic link (%d <--> %d)\n", link->m_nSrcEditID, link->m_nDestEditID);
			}
			else
			{
				// Replaces the move types of the flagged hulls and leaves the others alone: flags
				// 5 would change hulls 0 and 2.
				for (int hull = 0; hull < NUM_HULLS; ++hull)
					if (hulls & (1 << hull))
						graphLink->m_iAcceptedMoveTypes[hull] = bits_CAP_MOVE_GROUND_BIT;
				zonesChanged = true;
			}
		}
		link->SetLinkState();
		link = next;
	}
	// New links or move types can join separate areas, so zones are worked out anew, once for all
	// links.
	if (zonesChanged)
		CAI_NodeGraphBuilder::InitZones(network);
}

// --- info_node_link_controller -----------------------------------------------------------------------

DATA_BEGIN(CAI_DynamicLinkController)
DATA_KEYFIELD(m_nLinkState, FIELD_INTEGER, "initialstate")
DATA_KEYFIELD(m_strAllowUse, FIELD_STRING, "AllowUse")
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_END()

QV_ENTITY_FACTORY(info_node_link_controller, CAI_DynamicLinkController);

// Creates a dynamic link for each graph link near the volume that crosses it. It relies on the
// editor data that InitDynamicLinks has checked before calling.
void CAI_DynamicLinkController::GenerateLinksFromVolume()
{
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	CAI_Network* network = manager ? manager->GetNetwork() : nullptr;
	if (!network)
		return;
	Vector mins, maxs;
	CollisionProp()->WorldSpaceAABB(&mins, &maxs);
	// One unit of margin on each side catches links that just touch the volume; the center stays
	// where it was.
	mins -= Vector(1, 1, 1);
	maxs += Vector(1, 1, 1);
	const Vector center = (mins + maxs) * 0.5f;
	for (int i = 0; i < network->NumNodes(); ++i)
	{
		CAI_Node* node = network->GetNode(i);
		if ((node->GetOrigin() - center).LengthSqr() >= kControllerReachSqr)
			continue;
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			const int j = node->GetLinkByIndex(l)->OtherEnd(i);
			CAI_Node* other = network->GetNode(j);
			// A pair is taken only from its lower-numbered node, so a link listed at both ends
			// yields one entity. Both ends must also lie within reach of the center.
			if (j <= i || !other || (other->GetOrigin() - center).LengthSqr() >= kControllerReachSqr ||
				!SegmentMeetsBox(node->GetOrigin(), other->GetOrigin(), mins, maxs))
				continue;
			auto* made = static_cast<CAI_DynamicLink*>(CreateEntityByName("info_node_link"));
			if (!made)
				continue;
			made->m_nSrcID = i;
			made->m_nDestID = j;
			made->m_nSrcEditID = manager->GetEditorData()->EditorIdFromNodeId(i);
			made->m_nDestEditID = manager->GetEditorData()->EditorIdFromNodeId(j);
			made->m_nLinkState = m_nLinkState;
			made->m_strAllowUse = m_strAllowUse;
			// The node ids are known here, so InitDynamicLinks skips its look-up for this link.
			made->m_bIdsResolved = true;
			// Kept out of saved games, as the controller creates these links itself when the
			// level's links are initialized.
			made->m_bNotSaved = true;
			DispatchSpawn(made);
			m_ControlledLinks.push_back(made);
		}
	}
}

void CAI_DynamicLinkController::SetState(int32_t state)
{
	// The index moves on only past live entries: a dead handle is overwritten by the last one,
	// which must then be looked at in the same slot.
	for (size_t i = 0; i < m_ControlledLinks.size();)
	{
		auto* link = static_cast<CAI_DynamicLink*>(m_ControlledLinks[i].Get());
		if (!link)
		{
			m_ControlledLinks[i] = m_ControlledLinks.back();
			m_ControlledLinks.pop_back();
			continue;
		}
		// Only the opposite state is changed: turning off (0) touches links in state 1, turning on
		// (1) those in state 0, and state 2 is left alone.
		if (link->m_nLinkState == 1 - state)
		{
			link->m_nLinkState = state;
			link->SetLinkState();
		}
		++i;
	}
	m_nLinkState = state;
}

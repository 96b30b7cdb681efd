/*
 * Keeps the level's AI hints in one linked list and finds those that suit an NPC. A hint joins the
 * list when constructed and leaves it when destroyed, and it takes its position and yaw from its
 * graph node when it has one. The searches walk the list and leave the decision to IsValidForNPC,
 * which checks lock, type, state, group, zones, sight and distance in turn. They share a cursor to
 * the last hint found, so repeated searches move on through the list instead of returning the same
 * hint. An NPC claims a hint with Lock and gives it back with Unlock, which can hold it closed for
 * a while.
 */
#include "server/ai_navigation/ai_hint.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"

namespace
{
// The starting limit of a nearest search; a hint farther away than this is not accepted as
// nearest.
constexpr float kLongestTrace = 56755.84f;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

CAI_Network* Network()
{
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	return manager ? manager->GetNetwork() : nullptr;
}

// Gives -1 for a negative editor id or when there is no manager or editor data to ask.
int32_t NodeFromEditorId(int32_t editorId)
{
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	if (editorId < 0 || !manager || !manager->GetEditorData())
		return -1;
	return manager->GetEditorData()->NodeIdFromEditorId(editorId);
}
} // namespace

DATA_BEGIN_PLAIN(HintNodeData)
DATA_FIELD(strEntityName, FIELD_STRING)
DATA_FIELD(nNodeID, FIELD_INTEGER)
DATA_FIELD(nHintType, FIELD_SHORT)
DATA_FIELD(strGroup, FIELD_STRING)
DATA_FIELD(iDisabled, FIELD_INTEGER)
DATA_FIELD(iszActivityName, FIELD_STRING)
DATA_FIELD(nTargetEDNodeID, FIELD_INTEGER)
DATA_FIELD(fIgnoreFacing, FIELD_INTEGER)
DATA_FIELD(minState, FIELD_INTEGER)
DATA_FIELD(maxState, FIELD_INTEGER)
DATA_FIELD(nEDNodeID, FIELD_INTEGER)
DATA_END()

DATA_BEGIN(CAI_Hint)
DATA_EMBEDDED(m_NodeData)
DATA_FIELD(m_hHintOwner, FIELD_EHANDLE)
DATA_FIELD(m_flNextUseTime, FIELD_TIME)
DATA_FIELD(m_vecForward, FIELD_VECTOR)
DATA_KEYFIELD(m_nodeFOV, FIELD_FLOAT, "nodeFOV")
DATA_THINKFUNC(EnableThink)
DATA_INPUTFUNC(FIELD_VOID, "EnableHint", InputEnableHint)
DATA_INPUTFUNC(FIELD_VOID, "DisableHint", InputDisableHint)
DATA_OUTPUT(m_OnNPCStartedUsing, "OnNPCStartedUsing")
DATA_OUTPUT(m_OnNPCStoppedUsing, "OnNPCStoppedUsing")
DATA_END()

QV_ENTITY_FACTORY(ai_hint, CAI_Hint);

// Newest hint first. The cursor is null or points at a live hint, which the destructor and the
// searches must keep true.
CAI_Hint* CAI_HintManager::s_pFirst = nullptr;
CAI_Hint* CAI_HintManager::s_pCursor = nullptr;

// --- criteria ----------------------------------------------------------------------------------------

void CHintCriteria::SetHintTypeRange(int first, int last)
{
	// A reversed pair would match nothing in the range test, so 110 to 100 is stored as 100 to
	// 110.
	if (last < first)
	{
		DevMsg(2, "Hint Type Range is backwards - Fixing up.\n");
		std::swap(first, last);
	}
	m_iFirstHintType = first;
	m_iLastHintType = last;
}

// --- the hint ----------------------------------------------------------------------------------------

CAI_Hint::CAI_Hint() { Link(); }

void CAI_Hint::Link()
{
	m_pNextHint = CAI_HintManager::s_pFirst;
	CAI_HintManager::s_pFirst = this;
}

CAI_Hint::~CAI_Hint()
{
	// A search starts from the cursor's next pointer, so it must not outlive the hint.
	if (CAI_HintManager::s_pCursor == this)
		CAI_HintManager::s_pCursor = nullptr;
	for (CAI_Hint** link = &CAI_HintManager::s_pFirst; *link; link = &(*link)->m_pNextHint)
	{
		if (*link == this)
		{
			*link = m_pNextHint;
			break;
		}
	}
	if (CAI_Network* network = Network())
	{
		// The node is released only if it still refers to this hint, since another one may have
		// taken its place.
		if (CAI_Node* node = network->GetNode(m_NodeData.nNodeID); node && node->GetHint() == this)
			node->SetHint(nullptr);
	}
}

void CAI_Hint::Spawn()
{
	GetVectors(&m_vecForward, nullptr, nullptr);
	// From here on m_nodeFOV holds the cosine of half the angle instead of degrees: 90 becomes cos
	// 45, about 0.707. The value 360 is kept as the mark for no limit. A second conversion would
	// spoil the value, so this must run once per hint.
	if (m_nodeFOV != 360.0f)
		m_nodeFOV = std::cos(m_nodeFOV * 0.5f * kDegreesToRadians);
	SetSolid(SHAPE_NONE);
}

bool CAI_Hint::IsViewable() { return m_NodeData.iDisabled == 0 && m_NodeData.nHintType == 13; }

int CAI_Hint::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	char text[64];
	std::snprintf(text, sizeof(text), "%i", HintType());
	EntityText(line++, text, 0.0f);
	// Clamped so that a delay already over shows as 0 and not as a negative time.
	std::snprintf(text, sizeof(text), "delay %f", std::max(0.0f, m_flNextUseTime - Now()));
	EntityText(line++, text, 0.0f);
	return line;
}

CAI_Node* CAI_Hint::GetNode() const
{
	CAI_Network* network = Network();
	return network ? network->GetNode(m_NodeData.nNodeID) : nullptr;
}

// The node can give a different position for each hull; a hint without a node has only its own
// origin.
Vector CAI_Hint::GetPosition(int hull) const
{
	if (CAI_Node* node = GetNode())
		return node->GetPosition(hull);
	return GetAbsOrigin();
}

Vector CAI_Hint::GetPosition(CAI_BaseNPC* npc) const { return GetPosition(npc ? npc->GetHullType() : 0); }

float CAI_Hint::Yaw()
{
	if (CAI_Node* node = GetNode())
		return node->GetYaw();
	return GetLocalAngles().y;
}

Vector CAI_Hint::GetDirection()
{
	const float yaw = Yaw() * kDegreesToRadians;
	return Vector(std::cos(yaw), std::sin(yaw), 0.0f);
}

// Succeeds when the hint is free or already held by the same NPC, so locking twice does no harm.
// An owner that no longer exists reads as null from the handle and doesn't block others. Disabling
// and the reuse delay are not looked at here; IsLocked covers them.
bool CAI_Hint::Lock(CBaseEntity* npc)
{
	CBaseEntity* owner = m_hHintOwner.Get();
	if (owner && owner != npc)
		return false;
	m_hHintOwner = npc;
	return true;
}

// Clears the owner whoever it is. With a delay of 5 at time 50 the hint counts as locked until 55
// and is free at 55.
void CAI_Hint::Unlock(float delay)
{
	m_hHintOwner = nullptr;
	m_flNextUseTime = Now() + delay;
}

// Doesn't ask who wants the hint, so it is locked for its own user too; IsValidForNPC has
// ignoreLock for such a check.
bool CAI_Hint::IsLocked()
{
	return m_NodeData.iDisabled != 0 || Now() < m_flNextUseTime || m_hHintOwner.Get() != nullptr;
}

// Uses the entity's think to enable the hint again. A further call before then sets a new end time
// counted from that call.
void CAI_Hint::DisableForSeconds(float seconds)
{
	m_NodeData.iDisabled = 1;
	SetThink(&CAI_Hint::EnableThink);
	SetNextThink(Now() + seconds);
}

void CAI_Hint::EnableThink()
{
	m_NodeData.iDisabled = 0;
	SetThink(nullptr);
}

bool CAI_Hint::IsInNodeFOV(CBaseEntity* entity)
{
	// Must come before the comparison below, which expects a cosine.
	if (m_nodeFOV == 360.0f)
		return true;
	Vector toEntity = entity->GetAbsOrigin() - GetAbsOrigin();
	const float length = toEntity.Length();
	// An entity exactly at the hint keeps a zero vector and a dot product of 0, so it is inside
	// only for angles above 180 degrees, whose cosine is negative.
	if (length > 0.0f)
		toEntity = toEntity * (1.0f / length);
	// A larger dot product means closer to the facing direction. With a 90 degree field, an entity
	// 30 degrees off gives 0.866, above 0.707, and is inside.
	return DotProduct(toEntity, m_vecForward) > m_nodeFOV;
}

void CAI_Hint::NPCStartedUsing(CAI_BaseNPC* npc) { m_OnNPCStartedUsing.FireOutput(npc, this); }

void CAI_Hint::NPCStoppedUsing(CAI_BaseNPC* npc) { m_OnNPCStoppedUsing.FireOutput(npc, this); }

void CAI_Hint::FixupTargetNode() { m_nTargetNodeID = NodeFromEditorId(m_NodeData.nTargetEDNodeID); }

void CAI_Hint::OnRestore()
{
	BaseClass::OnRestore();
	// The node id is worked out again from the editor id, replacing the saved number, so that it
	// fits the graph now loaded. The steps below depend on it.
	m_NodeData.nNodeID = NodeFromEditorId(m_NodeData.nEDNodeID);
	FixupTargetNode();
	if (CAI_Node* node = GetNode())
	{
		// The position isn't in the saved table, so it is taken from the node; the hint is moved
		// there and the node pointed back at it.
		m_NodeData.vecPosition = node->GetOrigin();
		Teleport(&m_NodeData.vecPosition, nullptr, nullptr);
		node->SetHint(this);
	}
	else if (m_NodeData.nEDNodeID > 0)
	{
		DevMsg("Warning: AI hint has incorrect or no AI node\n");
	}
}

// Counts everything in front of the eye plane as in view, not just the player's actual field of
// view, provided that a line from the eyes reaches the hint unblocked.
bool CAI_Hint::PlayerSees(CBaseEntity* player)
{
	CBasePlayer* viewer = static_cast<CBasePlayer*>(player);
	Vector forward;
	viewer->EyeVectors(&forward);
	const Vector eyes = viewer->EyePosition();
	if (DotProduct(forward, GetAbsOrigin() - eyes) <= 0.0f)
		return false;
	TraceResult trace;
	UTIL_TraceLine(eyes, GetAbsOrigin(), 0x400B, viewer, 0, &trace);
	return trace.fraction == 1.0f;
}

// Runs the tests in order and stops at the first failure. The NPC may be null, which skips the
// tests that need one. bestDistance is read and lowered when the nearest hint is wanted, so a
// caller must pass the same variable for a whole search.
bool CAI_Hint::IsValidForNPC(CAI_BaseNPC* npc, CHintCriteria& criteria, const Vector& searchPosition,
							 float* bestDistance, bool ignoreLock)
{
	const bool showDebug = criteria.HasFlag(bits_HINT_NODE_SHOW_DEBUG);
	// Shows the reason at the hint for 60 seconds when the criteria ask for debugging, and returns
	// false so that a test can reject in one statement.
	auto reject = [&](const char* why) {
		if (showDebug)
			DebugOverlay_Text(GetAbsOrigin(), why, 60.0f);
		return false;
	};

	if (!ignoreLock && IsLocked())
		return reject("Node is locked.");

	// A first type of -1 accepts any type. A last type of 0 means no range: 100 with 0 matches
	// only 100, while 100 with 110 matches both ends and all between. A mismatch shows no debug
	// text.
	const int type = criteria.GetFirstHintType();
	if (type != -1)
	{
		const int last = criteria.GetLastHintType();
		if (last != 0 ? (HintType() < type || HintType() > last) : HintType() != type)
			return false;
	}

	// A hint spanning states 1 to 3 or more takes the NPC in whatever state it is, without asking.
	// With both limits at 2, an NPC in state 1 or 3 is turned away.
	if (npc && !(m_NodeData.minState <= 1 && m_NodeData.maxState >= 3))
	{
		const int state = npc->GetState();
		if (state < m_NodeData.minState || state > m_NodeData.maxState)
			return reject("NPC not in correct state.");
	}

	// Only criteria that name a group restrict it; otherwise hints of any group pass.
	if (criteria.GetGroup() != STRING_NONE && criteria.GetGroup() != GetGroup())
		return reject("Doesn't match NPC hint group.");

	const Vector origin = GetAbsOrigin();
	// Lying in one include zone is enough, and no include zones means no limit. Squared distances
	// avoid a root, and a hint exactly on the edge counts as outside.
	if (!criteria.Includes().empty())
	{
		bool inside = false;
		for (const CHintCriteria::Zone& zone : criteria.Includes())
			inside = inside || (origin - zone.position).LengthSqr() < zone.radiusSqr;
		if (!inside)
			return reject("Not inside include zones.");
	}
	// One exclude zone is enough to reject, even when an include zone holds the hint as well.
	for (const CHintCriteria::Zone& zone : criteria.Excludes())
	{
		if ((origin - zone.position).LengthSqr() < zone.radiusSqr)
			return reject("Inside exclude zones.");
	}

	if (npc && !npc->IsValidHintType(this))
		return reject("NPC doesn't know how to handle that type.");

	if (npc)
	{
		if (criteria.HasFlag(bits_HINT_NPC_IN_NODE_FOV) && !IsInNodeFOV(npc))
			return reject("NPC Not in hint's FOV");
		if (criteria.HasFlag(bits_HINT_NODE_IN_AIMCONE) && !npc->FInAimCone(origin))
			return reject("Hint isn't in NPC's aimcone");
		if (criteria.HasFlag(bits_HINT_NODE_IN_VIEWCONE) && !npc->FInViewConeEntity(this))
			return reject("Hint isn't in NPC's viewcone");

		// With a node, the line runs to where the NPC's eyes would be if it stood there, using the
		// position for its hull. Without a node, the hint entity itself must be visible.
		if (criteria.HasFlag(bits_HINT_NODE_VISIBLE))
		{
			if (GetNode())
			{
				TraceResult trace;
				UTIL_TraceLine(npc->EyePosition(), GetPosition(npc) + npc->GetViewOffset(), 0x2400B, npc, 0, &trace);
				if (trace.fraction != 1.0f)
					return reject("Node isn't visible to NPC.");
			}
			else if (!npc->FVisible(this, 0x4081))
			{
				return reject("Hint isn't visible to NPC.");
			}
		}

		if (criteria.HasFlag(bits_HINT_NODE_CLEAR))
		{
			TraceResult trace;
			// Start and end are the same point, so this tests whether the NPC's box fits there
			// without moving it.
			UTIL_TraceHull(origin, origin, npc->CollisionProp()->OBBMins(), npc->CollisionProp()->OBBMaxs(),
						   0x200400B, npc, 0, &trace);
			if (trace.startsolid || trace.fraction != 1.0f)
				return reject("Node isn't clear.");
		}
	}

	if (criteria.HasFlag(bits_HINT_NODE_NEAREST))
	{
		const float distance = (origin - searchPosition).Length();
		if (distance > *bestDistance)
			return reject("Not the nearest node.");
		*bestDistance = distance;
	}

	// One player who sees the hint settles the matter: it fails a request for unseen and meets one
	// for seen. With no players, an unseen request passes and a seen one fails.
	const bool wantSeen = criteria.HasFlag(bits_HINT_NODE_VISIBLE_TO_PLAYER);
	const bool wantUnseen = criteria.HasFlag(bits_HINT_NODE_NOT_VISIBLE_TO_PLAYER);
	if (wantSeen || wantUnseen)
	{
		const int maxClients = g_engineGlobals ? g_engineGlobals->maxClients : 0;
		// Player indices start at 1; empty slots are skipped.
		for (int i = 1; i <= maxClients; ++i)
		{
			CBaseEntity* player = UTIL_PlayerByIndex(i);
			if (!player || !PlayerSees(player))
				continue;
			if (wantUnseen)
				return reject("Node is visible to player.");
			return true;
		}
		if (wantSeen)
			return reject("Node isn't visible to player.");
	}
	return true;
}

// --- the manager -------------------------------------------------------------------------------------

CAI_Hint* CAI_HintManager::CreateHint(HintNodeData* data, CEntityMapData* mapData)
{
	// The new hint goes to the head of the list, and with no cursor the next search begins there.
	s_pCursor = nullptr;
	CAI_Hint* hint = static_cast<CAI_Hint*>(CreateEntityByName("ai_hint"));
	if (!hint)
		return nullptr;
	// Map data is parsed first so that the name, origin and node data set below have the last
	// word. The class name is set again because the parsed keys may have changed it.
	if (mapData)
	{
		hint->ParseMapData(mapData);
		hint->SetClassname("ai_hint");
	}
	hint->SetName(data->strEntityName);
	hint->SetAbsOrigin(data->vecPosition);
	hint->m_NodeData = *data;
	// Spawning comes last, as Spawn reads the angles and field of view that the map data supplied.
	DispatchSpawn(hint);
	return hint;
}

// Builds criteria from plain arguments: hints of one type within maxDist of the given position, or
// of the NPC when there is none. The NPC's own group is required only when the flags ask for it.
CAI_Hint* CAI_HintManager::FindHint(CAI_BaseNPC* npc, int hintType, int flags, float maxDist, const Vector* position)
{
	if (!npc)
		return nullptr;
	CHintCriteria criteria;
	criteria.SetHintType(hintType);
	criteria.SetFlags(flags);
	if (flags & bits_HINT_NODE_USE_GROUP)
		criteria.SetGroup(npc->GetHintGroup());
	const Vector center = position ? *position : npc->GetAbsOrigin();
	criteria.AddIncludePosition(center, maxDist);
	if (flags & bits_HINT_NODE_RANDOM)
		return FindHintRandom(npc, center, criteria);
	return FindHint(npc, center, criteria);
}

CAI_Hint* CAI_HintManager::FindHint(CAI_BaseNPC* npc, CHintCriteria& criteria)
{
	return npc ? FindHint(npc, npc->GetAbsOrigin(), criteria) : nullptr;
}

CAI_Hint* CAI_HintManager::FindHint(const Vector& position, CHintCriteria& criteria)
{
	return FindHint(nullptr, position, criteria);
}

CAI_Hint* CAI_HintManager::FindHint(CAI_BaseNPC* npc, const Vector& position, CHintCriteria& criteria)
{
	if (!s_pFirst)
		return nullptr;
	float best = kLongestTrace;
	CAI_Hint* found = nullptr;
	CAI_Hint* start = s_pCursor;
	// With hints A, B, C and the cursor at A, the search looks at B, then C, and stops on reaching
	// A. With no cursor it starts at A and stops on coming round to it.
	CAI_Hint* hint = (!start || !start->m_pNextHint) ? s_pFirst : start->m_pNextHint;
	const bool nearest = criteria.HasFlag(bits_HINT_NODE_NEAREST);
	// Round the list once from just after the cursor; the cursor's own hint comes last only when it is alone.
	for (;;)
	{
		if (hint != start || s_pFirst->m_pNextHint == nullptr)
		{
			if (hint->IsValidForNPC(npc, criteria, position, &best))
			{
				found = hint;
				// Without the nearest flag the first fitting hint will do. With it the whole round
				// is made, and each acceptance has lowered the limit, so the last one found is the
				// closest.
				if (!nearest)
					break;
			}
		}
		if (hint == start)
			break;
		hint = hint->m_pNextHint ? hint->m_pNextHint : s_pFirst;
		if (!start && hint == s_pFirst)
			break;
	}
	// A failed search clears the cursor, so the next one starts at the head of the list.
	s_pCursor = found;
	return found;
}

int CAI_HintManager::FindAllHints(CAI_BaseNPC* npc, const Vector& position, CHintCriteria& criteria,
								  std::vector<CAI_Hint*>* result)
{
	const bool nearest = criteria.HasFlag(bits_HINT_NODE_NEAREST);
	// The nearest test would drop hints farther away than one already accepted, so it is switched
	// off while collecting and put back afterwards, leaving the caller's criteria as they were.
	criteria.ClearFlags(bits_HINT_NODE_NEAREST);
	float best = kLongestTrace;
	int count = 0;
	for (CAI_Hint* hint = s_pFirst; hint; hint = hint->m_pNextHint)
	{
		if (hint->IsValidForNPC(npc, criteria, position, &best))
		{
			++count;
			// Hints are appended without clearing the vector; a null result only counts them.
			if (result)
				result->push_back(hint);
		}
	}
	if (nearest)
		criteria.SetFlags(bits_HINT_NODE_NEAREST);
	return count;
}

CAI_Hint* CAI_HintManager::FindHintRandom(CAI_BaseNPC* npc, const Vector& position, CHintCriteria& criteria)
{
	std::vector<CAI_Hint*> hints;
	const int count = FindAllHints(npc, position, criteria, &hints);
	// Picks evenly among all fitting hints, with indices 0 to count - 1, or takes the first when
	// there is no random source. The choice becomes the cursor for later searches.
	s_pCursor = count > 0 ? hints[enginerandom ? enginerandom->RandomInt(0, count - 1) : 0] : nullptr;
	return s_pCursor;
}

int CAI_HintManager::GetFlags(const char* text)
{
	if (!text || !*text)
		return 0;
	std::string word(text);
	// The cast matters: tolower is undefined for negative values, which a plain char may hold.
	for (char& c : word)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	if (std::strstr("none", word.c_str()))
		return 0;
	int flags = 0;
	if (std::strstr("visible", word.c_str()))
		flags |= bits_HINT_NODE_VISIBLE;
	if (std::strstr("nearest", word.c_str()))
		flags |= bits_HINT_NODE_NEAREST;
	if (std::strstr("random", word.c_str()))
		flags |= bits_HINT_NODE_RANDOM;
	if ((flags & bits_HINT_NODE_NEAREST) && (flags & bits_HINT_NODE_RANDOM))
	{
		DevMsg("HINTFLAGS:%s, inconsistent, the nearest node is never a random hint node, treating as nearest "
			   "request!\n",
			   text);
		flags &= ~bits_HINT_NODE_RANDOM;
	}
	return flags;
}

void CAI_HintManager::DumpHints()
{
	for (CAI_Hint* hint = s_pFirst; hint; hint = hint->m_pNextHint)
	{
		const Vector& origin = hint->GetAbsOrigin();
		Msg("(%.1f, %.1f, %.1f) -- Node ID: %d; ED id %d; type %d\n", origin.x, origin.y, origin.z,
			hint->m_NodeData.nNodeID, hint->m_NodeData.nEDNodeID, hint->HintType());
	}
}

void CAI_HintManager::DrawHintOverlays(float duration, int hull)
{
	for (CAI_Hint* hint = s_pFirst; hint; hint = hint->m_pNextHint)
	{
		const Vector position = hint->GetPosition(hull);
		char text[64];
		if (hint->GetNode())
			std::snprintf(text, sizeof(text), "(%d), (%d)", hint->HintType(), hint->GetNodeId());
		else
			std::snprintf(text, sizeof(text), "(%d)", hint->HintType());
		DebugOverlay_Text(position + Vector(0, 6, 8), text, duration);

		// Blue marks a free hint, grey a disabled one, red one in use and amber one still waiting
		// out its delay. Disabled is tested first and hides the other states.
		int r = 0, g = 0, b = 255;
		CBaseEntity* owner = hint->User();
		if (hint->IsDisabled())
			r = g = b = 100;
		else if (owner)
		{
			r = 255;
			g = b = 0;
			DebugOverlay_Text(position + Vector(6, 6, 6), owner->GetDebugName(), duration);
			DebugOverlay_Line(position, owner->WorldSpaceCenter(), r, g, b, false, duration);
		}
		else if (Now() < hint->m_flNextUseTime)
		{
			r = 200;
			g = 150;
			b = 10;
		}
		DebugOverlay_Box(position, Vector(-3, -3, -3), Vector(3, 3, 3), r, g, b, 0, duration);
		// A 12 unit line shows the facing: a yaw of 90 draws it along positive y.
		const float yaw = hint->Yaw() * kDegreesToRadians;
		DebugOverlay_Line(position, position + Vector(12.0f * std::cos(yaw), 12.0f * std::sin(yaw), 0.0f), r, g, b,
						  false, duration);
	}
}

namespace
{
void CC_AI_DumpHints() { CAI_HintManager::DumpHints(); }
// Constructing this object registers the console command.
ConCommand ai_dump_hints("ai_dump_hints", CC_AI_DumpHints);
} // namespace

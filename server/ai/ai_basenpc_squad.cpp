// The NPC's side of its squad: joining and leaving by name, the strategy slot
// it holds against its current enemy, questions about its squad mates, and the
// hint group that limits which hints it takes.
#include <algorithm>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/variant.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"

namespace
{
// The NPC solid mask: solid, window, grate, movable, monsters and player clip.
constexpr unsigned int kHullFitMask = 0x0202400B;
} // namespace

bool CAI_BaseNPC::InitSquad()
{
	if (!m_pSquad && (CapabilitiesGet() & bits_CAP_SQUAD))
	{
		if (m_SquadName != STRING_NONE)
			AddToSquad(STRING(m_SquadName));
		else
			DevMsg(2, "Found %s that isn't in a squad\n", GetClassname());
	}
	return m_pSquad != nullptr;
}

void CAI_BaseNPC::AddToSquad(const char* name) { g_AI_SquadManager.FindCreateSquad(name)->AddMember(this); }

void CAI_BaseNPC::RemoveFromSquad()
{
	if (!m_pSquad)
		return;
	m_pSquad->RemoveMember(this);
	m_pSquad = nullptr;
}

void CAI_BaseNPC::InputSetSquad(InputData& data)
{
	if (!(CapabilitiesGet() & bits_CAP_SQUAD))
	{
		Warning("SetSquad Input received for NPC %s, but that NPC can't use squads.\n", GetDebugName());
		return;
	}
	const char* name = data.value.FieldType() == FIELD_STRING ? data.value.String() : "";
	m_SquadName = name && *name ? AllocPooledString(name) : STRING_NONE;
	if (m_SquadName != STRING_NONE)
		AddToSquad(STRING(m_SquadName));
	else if (m_pSquad)
	{
		// Leaving by input counts like a death for the squad's bookkeeping.
		m_pSquad->RemoveMember(this, true);
		m_pSquad = nullptr;
	}
}

bool CAI_BaseNPC::IsInSquadWith(CBaseEntity* other) const { return m_pSquad && m_pSquad->HasMember(other); }

bool CAI_BaseNPC::IsInPlayerSquad() const
{
	return !std::strcmp(STRING(m_SquadName), "player_squad") && !CAI_Squad::IsSilentMember(this);
}

// --- strategy slots ----------------------------------------------------------------------------------

bool CAI_BaseNPC::OccupySquadSlotRange(int first, int last)
{
	return !m_pSquad || m_pSquad->TakeSlotInRange(GetEnemy(), first, last, &m_iMySquadSlot);
}

bool CAI_BaseNPC::IsStrategySlotRangeOccupied(int first, int last)
{
	return m_pSquad && m_pSquad->IsSlotRangeTaken(GetEnemy(), first, last);
}

void CAI_BaseNPC::VacateSquadSlot()
{
	if (!m_pSquad)
		return;
	m_pSquad->ReleaseSlot(GetEnemy(), m_iMySquadSlot);
	m_iMySquadSlot = SQUAD_SLOT_NONE;
}

int CAI_BaseNPC::NumWeaponsInSquad(const char* weaponClassName)
{
	auto carries = [weaponClassName](CAI_BaseNPC* npc) {
		CBaseCombatWeapon* weapon = npc->GetActiveWeapon();
		return weapon && !std::strcmp(weapon->GetClassname(), weaponClassName ? weaponClassName : "");
	};
	if (!m_pSquad)
		return carries(this) ? 1 : 0;
	int count = 0;
	int it = 0;
	for (CAI_BaseNPC* member = m_pSquad->GetFirstMember(&it, false); member; member = m_pSquad->GetNextMember(&it, false))
		count += carries(member) ? 1 : 0;
	return count;
}

bool CAI_BaseNPC::SquadMemberInSpread(const Vector& start, const Vector& end, float dotThreshold,
									 float distanceThreshold)
{
	if (!m_pSquad)
		return false;
	// Every mate counts, silent ones too: a shot hurts a mate that stands still or fights beside the player.
	int it = 0;
	for (CAI_BaseNPC* member = m_pSquad->GetFirstMember(&it, false); member;
		 member = m_pSquad->GetNextMember(&it, false))
	{
		if (member != this && member->m_takedamage != DAMAGEABLE_NO &&
			PointInSpread(member, start, end, member->GetAbsOrigin(), dotThreshold, distanceThreshold))
			return true;
	}
	return false;
}

// --- hint groups -------------------------------------------------------------------------------------

bool CAI_BaseNPC::IsHintGroupMatch(const Vector&, CAI_Node*, CAI_Hint* hint)
{
	return m_strHintGroup == STRING_NONE || (hint && hint->GetGroup() == m_strHintGroup);
}

// --- the player's orders -----------------------------------------------------------------------------

bool CAI_BaseNPC::HandleCommanderUse(CBaseEntity*, CAI_BaseNPC**, int)
{
	ToggleCommandFollow();
	return true;
}

void CAI_BaseNPC::MoveOrder(const Vector& goal, CAI_BaseNPC**, int)
{
	SetCommandGoal(goal);
	SetCondition(COND_RECEIVED_ORDERS);
	OnMoveOrder();
}

bool CAI_BaseNPC::FindNearestValidGoalPos(const Vector& target, Vector* result)
{
	// The spot itself, when the hull fits there and a way leads to it.
	TraceResult trace;
	UTIL_TraceHull(target, target + Vector(0, 0, 0.01f), AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()),
				   kHullFitMask, this, 0, &trace);
	if (trace.startsolid)
		return false;
	// Whoever stands in the way now (the commanding player, a squad mate) steps aside, so only the world
	// and fixed brushes decide whether the spot can be reached.
	CAI_Pathfinder* pathfinder = GetPathfinder();
	const Vector& start = GetAbsOrigin();
	const int flags = pathfinder->GetBuildFlags(start) | BuildIgnoreNPCs | BuildTriangulate;
	AI_Waypoint_t* route = pathfinder->BuildLocalRoute(start, target, nullptr, bits_WP_TO_GOAL, -1, flags, 0.0f);
	if (!route)
		route = pathfinder->BuildNodeRoute(start, target, 0.0f);
	if (!route)
		return false;
	// Only asked, never walked: nothing of the route stays held.
	pathfinder->ReleaseRouteNodes(route);
	DeleteAllWaypoints(route);
	*result = target;
	return true;
}

bool CAI_BaseNPC::IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint)
{
	if (m_strHintGroup != STRING_NONE && (!hint || hint->GetGroup() != m_strHintGroup))
		return false;
	// The hull must fit there.
	const Vector& mins = AI_HullMins(GetHullType());
	const Vector start = position;
	const Vector end = start + Vector(0, 0, 0.01f - mins.z);
	TraceResult trace;
	UTIL_TraceHull(start, end, mins, AI_HullMaxs(GetHullType()), kHullFitMask, this, 0, &trace);
	return !trace.startsolid;
}

namespace
{
ConVar ai_debug_squads("ai_debug_squads", "0");
ConVar ai_debug_loners("ai_debug_loners", "0");

// A mast 64 units tall from 12 above the eye, with a 64-unit arm across it half way up.
void DrawSquadMarker(const Vector& eye, const Vector& right, int r, int g, int b)
{
	const Vector base = eye + Vector(0, 0, 12);
	DebugOverlay_Line(base, base + Vector(0, 0, 64), r, g, b, false, 0.1f);
	const Vector arm = base + Vector(0, 0, 32);
	DebugOverlay_Line(arm - right * 32.0f, arm + right * 32.0f, r, g, b, false, 0.1f);
}
} // namespace

void CAI_BaseNPC::DrawSquadDebugMarkers()
{
	if (ai_debug_squads.GetBool() && m_pSquad && !CAI_Squad::IsSilentMember(this) &&
		(m_pSquad->GetLeader() == this || m_pSquad->NumMembers() == 1))
	{
		Vector right;
		GetVectors(nullptr, &right, nullptr);
		const Vector eye = EyePosition();
		DrawSquadMarker(eye, right, 0, 255, 0);
		int iterator = -1;
		for (CAI_BaseNPC* member = m_pSquad->GetFirstMember(&iterator, false); member;
			 member = m_pSquad->GetNextMember(&iterator, false))
		{
			if (member != this)
				DebugOverlay_Line(eye, member->EyePosition(), 0, CAI_Squad::IsSilentMember(member) ? 127 : 255, 0,
								  false, 0.1f);
		}
	}
	if (ai_debug_loners.GetBool() && !m_pSquad && g_engineGlobals->maxClients == 1)
	{
		if (CBasePlayer* player = UTIL_GetLocalPlayer())
		{
			Vector right;
			player->GetVectors(nullptr, &right, nullptr);
			DrawSquadMarker(EyePosition(), right, 255, 0, 0);
		}
	}
}

bool CAI_BaseNPC::IsSquadmateInLine(const Vector& start, const Vector& end, float cone, float distance)
{
	if (!m_pSquad)
		return false;
	Vector direction = end - start;
	const float length = NormalizeVector(direction);
	if (!(length > 0.0f))
		return false;
	int iterator = 0;
	for (CAI_BaseNPC* member = m_pSquad->GetFirstMember(&iterator, false); member;
		 member = m_pSquad->GetNextMember(&iterator, false))
	{
		if (member == this || member->GetLifeState() != LIFESTATE_ALIVE)
			continue;
		const Vector toMember = member->WorldSpaceCenter() - start;
		const float along = DotProduct(toMember, direction);
		if (along <= 0.0f || along > length)
			continue;
		const float aside = (toMember - direction * along).Length();
		if (aside <= std::max(distance, along * cone))
			return true;
	}
	return false;
}

const char* CAI_BaseNPC::SquadSlotName(int slot) const
{
	// Kept apart: the base's slots live under the global ids of their numbers, and their names must not go blank.
	const char* name = GetSquadSlotNamespace().IdToSymbol(slot < 0 ? slot : AI_GLOBAL_BASE + slot);
	return name ? name : "";
}

const char* CAI_BaseNPC::SquadSlotNameThrough(const CAI_LocalIdSpace& space, int slot) const
{
	const int global = space.LocalToGlobal(slot);
	if (global == -1)
		return CAI_BaseNPC::SquadSlotName(slot);
	const char* name = GetSquadSlotNamespace().IdToSymbol(global);
	return name ? name : "";
}

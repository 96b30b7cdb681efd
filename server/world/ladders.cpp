// Useable ladders: two mount points and the dismount points near them, kept
// in one list the player movement searches; end-point pairs build a ladder.
#include "server/world/ladders.h"

#include "shared/movement/kr2_gamemovement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "server/entity/entitylist.h"
#include "server/entry/server_game.h"
#include "server/entry/createentity.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"

// Each ladder enters one shared list when constructed and leaves it when destroyed, and lookups by
// index read that list. A ladder's two mount points begin as world positions; Spawn lifts them off
// the floor, tests them for solid and then turns them into offsets from the ladder's origin, so
// position getters give sensible results only after Spawn. Activate then walks the finished
// segment to collect dismount entities. An end-point entity builds such a ladder at its own
// activation and deletes itself and its partner, while the reserved spot at the end is a separate
// solid box.
ConVar sv_showladders("sv_showladders", "0", 0,
					  "Show bbox and dismount points for all ladders (must be set before level load.)\n");

namespace
{
constexpr unsigned int kLadderMask = 0x1400B; // solid, window, grate, moveable, player clip
constexpr int kPlayerMovementGroup = 8;

// The list is built at the first call, so it exists before the first constructor adds to it,
// whatever the order of static initialisation.
std::vector<CFuncLadder*>& Ladders()
{
	static std::vector<CFuncLadder*> ladders;
	return ladders;
}

void PlayerHull(Vector* mins, Vector* maxs)
{
	// Without game rules or view vectors the hull falls back to 32 units wide and 72 high, so the
	// traces below still have a size.
	if (g_gameRules && g_gameRules->GetViewVectors())
	{
		*mins = g_gameRules->GetViewVectors()->m_vHullMin;
		*maxs = g_gameRules->GetViewVectors()->m_vHullMax;
	}
	else
	{
		*mins = Vector(-16, -16, 0);
		*maxs = Vector(16, 16, 72);
	}
}

// Lifts a point sunk less than 4 units into a floor onto the floor.
Vector SettleOnFloor(const Vector& point)
{
	Vector mins, maxs;
	PlayerHull(&mins, &maxs);
	TraceResult trace;
	// The hull sweeps down from 4 units above the point. With a floor top at 0, a point at -2
	// starts at 2 and stops near 0. A point at -6 starts at -2, already in solid, and is returned
	// unchanged. In free air the sweep reaches the point itself.
	UTIL_TraceHull(point + Vector(0, 0, 4), point, mins, maxs, kLadderMask, static_cast<const IHandleEntity*>(nullptr),
				   kPlayerMovementGroup, &trace);
	return trace.startsolid ? point : trace.endpos;
}

// True when the point is stuck in solid (and says so at developer level 1).
bool ReportBlocked(const char* which, const Vector& point)
{
	Vector mins, maxs;
	PlayerHull(&mins, &maxs);
	TraceResult trace;
	// Start and end are the same, so the trace only asks whether a player hull standing here
	// overlaps something solid.
	UTIL_TraceHull(point, point, mins, maxs, kLadderMask, static_cast<const IHandleEntity*>(nullptr),
				   kPlayerMovementGroup, &trace);
	if (!trace.startsolid)
		return false;
	auto* hit = static_cast<CBaseEntity*>(trace.m_pEnt);
	char name[256] = "NULL";
	if (hit)
		std::snprintf(name, sizeof(name), "%s/%s", hit->GetClassname(), STRING(hit->GetEntityName()));
	DevMsg(1, "Warning, funcladder with blocked %s point (%.2f %.2f %.2f) stuck in (%s)\n", which, point.x, point.y,
		   point.z, name);
	return true;
}
} // namespace

// The dismount list is not among these fields; Activate fills it from the entities present.
DATA_BEGIN(CFuncLadder)
DATA_KEYFIELD(m_vecPlayerMountPositionTop, FIELD_VECTOR, "point0")
DATA_KEYFIELD(m_vecPlayerMountPositionBottom, FIELD_VECTOR, "point1")
DATA_FIELD(m_vecLadderDir, FIELD_VECTOR)
DATA_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_FIELD(m_bFakeLadder, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_OUTPUT(m_OnPlayerGotOnLadder, "OnPlayerGotOnLadder")
DATA_OUTPUT(m_OnPlayerGotOffLadder, "OnPlayerGotOffLadder")
DATA_END()

EXTERN_SEND_TABLE(DT_BaseEntity);

QV_SERVER_CLASS_IMPL(CFuncLadder, DT_FuncLadder)
SEND_TABLE_BEGIN(CFuncLadder, DT_FuncLadder)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropVector(SEND_MEMBER(m_vecPlayerMountPositionTop), -1, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecPlayerMountPositionBottom), -1, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecLadderDir), -1, PROPF_NOSCALE), SendPropInt(SEND_MEMBER(m_bFakeLadder), 1, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_ENTITY_FACTORY(func_useableladder, CFuncLadder);

CFuncLadder::CFuncLadder() { Ladders().push_back(this); }

CFuncLadder::~CFuncLadder()
{
	// Later ladders move down one index when an earlier one goes, so an index must not be kept
	// across a removal.
	auto& ladders = Ladders();
	ladders.erase(std::remove(ladders.begin(), ladders.end(), this), ladders.end());
}

int CFuncLadder::GetLadderCount() { return static_cast<int>(Ladders().size()); }

CFuncLadder* CFuncLadder::GetLadder(int index)
{
	return index >= 0 && index < GetLadderCount() ? Ladders()[index] : nullptr;
}

void CFuncLadder::SetEndPoints(const Vector& first, const Vector& second)
{
	// Both points must be world positions here, since the floor traces run in world space. A
	// ladder built from end points passes through twice, once from the end point and once from
	// Spawn; the second pass starts from points already settled.
	NetworkSet(m_vecPlayerMountPositionTop, first);
	NetworkSet(m_vecPlayerMountPositionBottom, second);
	if (m_vecPlayerMountPositionBottom.z > m_vecPlayerMountPositionTop.z)
		std::swap(m_vecPlayerMountPositionTop, m_vecPlayerMountPositionBottom);
	NetworkSet(m_vecPlayerMountPositionTop, SettleOnFloor(m_vecPlayerMountPositionTop));
	NetworkSet(m_vecPlayerMountPositionBottom, SettleOnFloor(m_vecPlayerMountPositionBottom));
}

void CFuncLadder::Spawn()
{
	SetSolid(SHAPE_NONE);
	SetMoveType(MOVETYPE_NONE);
	SetCollisionGroup(0);
	m_ModelName = STRING_NONE;
	AddEffects(EFFECTF_NODRAW);
	AddEFlags(0x80);
	UpdateTransmitState();
	SetEndPoints(m_vecPlayerMountPositionTop, m_vecPlayerMountPositionBottom);
	// Both tests run before the condition below, so a blocked bottom does not keep the top from
	// being reported.
	const bool bottomBlocked = ReportBlocked("bottom", m_vecPlayerMountPositionBottom);
	const bool topBlocked = ReportBlocked("top", m_vecPlayerMountPositionTop);
	// A designer looking for the fault sees the ladder's state at once.
	if ((bottomBlocked || topBlocked) && g_pDeveloper && g_pDeveloper->GetInt() > 1)
		m_debugOverlays |= 0x1;

	// From here on the points are offsets, which lets the ladder follow its origin and parent.
	// With the origin at (300, 0, 0), a top at (300, 0, 120) becomes (0, 0, 120). This must come
	// after the traces above, which need world positions.
	NetworkSet(m_vecPlayerMountPositionTop, m_vecPlayerMountPositionTop - GetAbsOrigin());
	NetworkSet(m_vecPlayerMountPositionBottom, m_vecPlayerMountPositionBottom - GetAbsOrigin());
	// The bounds start inside out, so the first offset replaces both ends on each axis.
	Vector mins(16384, 16384, 16384), maxs(-16384, -16384, -16384);
	for (const Vector& offset : {m_vecPlayerMountPositionTop, m_vecPlayerMountPositionBottom})
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = std::min(mins[axis], offset[axis]);
			maxs[axis] = std::max(maxs[axis], offset[axis]);
		}
	Vector hullMins, hullMaxs;
	PlayerHull(&hullMins, &hullMaxs);
	// The box covers a player hull standing at either mount point. With the fallback hull and
	// offsets at heights 0 and 120, it runs from (-16, -16, 0) to (16, 16, 192).
	UTIL_SetSize(this, mins + hullMins, maxs + hullMaxs);
	NetworkSet(m_bFakeLadder, (m_spawnflags & 0x1) != 0);
}

void CFuncLadder::Activate()
{
	BaseClass::Activate();
	// The search uses the position getters, so it needs the offsets that Spawn has stored.
	FindNearbyDismountPoints();
	if (sv_showladders.GetBool())
		m_debugOverlays |= 0x1;
}

int CFuncLadder::UpdateTransmitState() { return SetTransmitState(FL_EDICT_ALWAYS); }

void CFuncLadder::DrawDebugGeometryOverlays()
{
	Vector hullMins, hullMaxs;
	PlayerHull(&hullMins, &hullMaxs);
	DebugOverlay_Box(GetTopPosition(), hullMins, hullMaxs, 255, 0, 0, 127, 0.0f);
	DebugOverlay_Box(GetBottomPosition(), hullMins, hullMaxs, 0, 0, 255, 127, 0.0f);
	DebugOverlay_Box(GetAbsOrigin(), CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), 200, 180, 63, 63, 0.0f);
	for (const EHANDLE& held : m_Dismounts)
	{
		// The handle gives null once its dismount entity is gone, so that box is skipped.
		if (CBaseEntity* dismount = held.Get())
			DebugOverlay_Box(dismount->GetAbsOrigin(), Vector(-16, -16, 0), Vector(16, 16, 8), 150, 0, 0, 63, 0.0f);
	}
	BaseClass::DrawDebugGeometryOverlays();
}

Vector CFuncLadder::ToWorld(const Vector& offset) const
{
	// The offset is added in the parent's space, so it turns with the parent, but the ladder's own
	// angles are not applied to it.
	Vector local = GetLocalOrigin() + offset;
	if (!GetMoveParent())
		return local;
	Vector world;
	ParentSpaceToWorld(local, &world);
	return world;
}

void CFuncLadder::FindNearbyDismountPoints()
{
	Vector top = GetTopPosition();
	Vector bottom = GetBottomPosition();
	Vector direction = top - bottom;
	float length = direction.Length();
	// Two equal mount points leave a zero direction instead of dividing by zero; the searches
	// around both ends still run.
	if (length > 0.0f)
		direction = direction * (1.0f / length);
	auto searchAround = [this](const Vector& point) {
		for (CBaseEntity* dismount = gEntList.FindEntityByClassname(nullptr, "info_ladder_dismount"); dismount;
			 dismount = gEntList.FindEntityByClassname(dismount, "info_ladder_dismount"))
		{
			// Exactly 100 units away is already too far.
			if (!dismount->edict() || (dismount->GetAbsOrigin() - point).Length() >= 100.0f)
				continue;
			// A dismount without a target serves whichever ladder is near; one with a target is
			// taken only when that target resolves to this ladder.
			if (dismount->m_target != STRING_NONE && dismount->GetNextTarget() != this)
				continue;
			// The search circles overlap, so the same dismount is met repeatedly and must be
			// stored only once.
			bool known = false;
			for (const EHANDLE& held : m_Dismounts)
				known |= held.Get() == dismount;
			if (!known)
				m_Dismounts.push_back(dismount);
		}
	};
	// The top is searched first, so dismounts near it get the lowest indices.
	searchAround(top);
	searchAround(bottom);
	Vector point = bottom;
	// Probes climb from the bottom in 40-unit steps and stop short of the top. A 100-unit ladder
	// is probed at 40 and 80, an 80-unit one only at 40, because the remaining length must exceed
	// 40.
	while (length - 40.0f > 0.0f)
	{
		length -= 40.0f;
		point += direction * 40.0f;
		searchAround(point);
	}
}

CBaseEntity* CFuncLadder::GetDismount(int index) const
{
	// Null means either an index out of range or a dismount that has since been removed, so
	// callers must check even inside the count.
	return index >= 0 && index < GetDismountCount() ? m_Dismounts[index].Get() : nullptr;
}

// --- info_ladder_dismount, func_ladderendpoint ------------------------------------------------

class CInfoLadderDismount : public CBaseEntity
{
public:
	QV_CLASS(CInfoLadderDismount, CBaseEntity);
	QV_SERVER_CLASS();

	// The grey box only while "developer" is on, whoever asked for the overlay.
	void DrawDebugGeometryOverlays() override
	{
		if (g_pDeveloper && g_pDeveloper->GetInt() != 0)
			DebugOverlay_Box(GetAbsOrigin(), Vector(-16, -16, 0), Vector(16, 16, 8), 127, 127, 127, 127, 0.0f);
		BaseClass::DrawDebugGeometryOverlays();
	}
};

QV_SERVER_CLASS_IMPL(CInfoLadderDismount, DT_InfoLadderDismount)
SEND_TABLE_BEGIN(CInfoLadderDismount, DT_InfoLadderDismount)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
SEND_TABLE_END()

QV_ENTITY_FACTORY(info_ladder_dismount, CInfoLadderDismount);

// A short-lived marker: the one whose target is another end point builds the ladder, under its own
// name and parent.
class CFuncLadderEndPoint : public CBaseEntity
{
public:
	QV_CLASS(CFuncLadderEndPoint, CBaseEntity);

	void Activate() override
	{
		BaseClass::Activate();
		// The partner may have built the ladder and removed this one already; without this check
		// two end points aimed at each other could build it twice.
		if (IsMarkedForDeletion())
			return;
		auto* partner = dynamic_cast<CFuncLadderEndPoint*>(GetNextTarget());
		if (!partner)
		{
			DevMsg(1, "func_ladderendpoint(%s) without matching target\n", STRING(GetEntityName()));
			return;
		}
		if (auto* ladder = static_cast<CFuncLadder*>(CreateEntityByName("func_useableladder")))
		{
			ladder->SetEndPoints(GetAbsOrigin(), partner->GetAbsOrigin());
			// The origin is set before the parent and before spawning, because Spawn measures its
			// offsets from it.
			ladder->SetAbsOrigin(GetAbsOrigin());
			ladder->SetParent(GetParent(), m_iParentAttachment);
			ladder->SetName(GetEntityName());
			// Spawn keeps the points it is given: they are world positions until then.
			DispatchSpawn(ladder);
		}
		// Both markers go even when no ladder could be created.
		UTIL_Remove(partner);
		UTIL_Remove(this);
	}
};

QV_ENTITY_FACTORY(func_ladderendpoint, CFuncLadderEndPoint);

// --- reserved_spot ----------------------------------------------------------------------------------

QV_ENTITY_FACTORY(reserved_spot, CReservePlayerSpot);

void CReservePlayerSpot::Spawn()
{
	BaseClass::Spawn();
	SetSolid(SHAPE_BBOX);
	SetMoveType(MOVETYPE_NONE, COLLIDEMODE_DEFAULT);
	AddEffects(EFFECTF_NODRAW);
}

CReservePlayerSpot* CReservePlayerSpot::ReserveSpot(CBaseEntity* owner, const Vector& goal, const Vector& mins,
													const Vector& maxs, bool& valid)
{
	auto* spot = static_cast<CReservePlayerSpot*>(CreateEntityByName("reserved_spot"));
	if (spot)
	{
		// Origin, size and owner are in place before the spot spawns and becomes solid.
		spot->SetAbsOrigin(goal);
		UTIL_SetSize(spot, mins, maxs);
		spot->SetOwnerEntity(owner);
		DispatchSpawn(spot);
	}
	// The fit is judged apart from the creation, so valid can be true with a null spot, and a spot
	// can come back with valid false. Nothing here removes the box again.
	valid = PlayerHullFitsAt(owner, goal, mins, maxs);
	return spot;
}

// Ladders of the mesh: the "info_ladder" entity, the ladder built from its box,
// the side it is climbed from and its links to the areas at its ends.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/physics/physics_hook.h"
#include "shared/physics/contents.h"

namespace
{
// The same value as the mask in nav_generate.cpp, so ladder traces and sampling traces collide
// with the same things.
constexpr unsigned int kNavLadderGenerationMask = 0x1400B;

bool ClearTrace(const Vector& from, const Vector& to, bool visualize = false)
{
	TraceResult trace;
	UTIL_TraceLine(from, to, kNavLadderGenerationMask, nullptr, 0, &trace);
	if (visualize)
		NavVisualizeTrace(from, to);
	return !trace.startsolid && trace.fraction == 1.0f;
}
} // namespace

// A climbable ladder's box, placed by the level designer.
class CInfoLadder : public CBaseEntity
{
public:
	QV_CLASS(CInfoLadder, CBaseEntity);
	// Takes the box one number at a time: the first three keys fill m_mins and the rest m_maxs,
	// with i % 3 as the axis, so "maxs.y" (i = 4) sets m_maxs[1]. Matched keys are still passed on
	// to the base class.
	bool KeyValue(const char* keyName, const char* value) override
	{
		static const char* const kKeys[6] = {"mins.x", "mins.y", "mins.z", "maxs.x", "maxs.y", "maxs.z"};
		for (int i = 0; i < 6; ++i)
		{
			if (strcasecmp(keyName, kKeys[i]) != 0)
				continue;
			const float v = static_cast<float>(atof(value));
			(i < 3 ? m_mins : m_maxs)[i % 3] = v;
			// Set again after each key because the keys arrive singly; the bounds are complete
			// only once the last one is in.
			CollisionProp()->SetCollisionBounds(m_mins, m_maxs);
			break;
		}
		return BaseClass::KeyValue(keyName, value);
	}
	// Used by BuildLaddersFromEntities as they stand, without adding the entity's origin.
	Vector m_mins{0, 0, 0};
	Vector m_maxs{0, 0, 0};
};
QV_ENTITY_FACTORY(info_ladder, CInfoLadder);

// The starting normal points north, which is toward negative y. Ids come from a shared counter, so
// each new ladder gets the next one.
CNavLadderSpan::CNavLadderSpan() : m_facingNormal(0, -1, 0), m_ladderId(s_nextLadderId++) {}

// Sets one of four directions and then refines the normal from the surface itself, so a ladder
// that is slightly turned keeps its true normal while m_facing stays on an axis. Both end points
// must be set first, because the trace runs through the middle between them, from 5 units in front
// to 32 behind.
void CNavLadderSpan::SetDirection(int direction)
{
	m_facing = direction % 4;
	m_facingNormal = DirectionVector(m_facing);
	const Vector middle = (m_topPoint + m_bottomPoint) * 0.5f;
	TraceResult trace;
	UTIL_TraceLine(middle + m_facingNormal * 5.0f, middle - m_facingNormal * 32.0f, kNavLadderGenerationMask, nullptr, 0,
				   &trace);
	if (trace.fraction >= 1.0f)
		return;
	// A surface counts as climbable by its contents or by its surface properties. If it is
	// neither, the axis direction stays as the normal.
	bool climbable = (trace.contents & CONTAINS_LADDER) != 0;
	if (!climbable && physprops)
		if (const surfacedata_t* surface = physprops->GetSurfaceData(trace.surface.surfaceProps))
			climbable = surface->game.climbable != 0;
	if (climbable)
		m_facingNormal = trace.plane.normal;
}

// Sorts an area into one of the five links by position. For a ladder from 0 to 100, an area with
// its middle at 50 or lower becomes the foot; a higher one goes to the top side where its offset
// is larger. With the ladder facing west, an offset of 60 east and 10 south lies opposite the
// facing and becomes the area ahead. Only the ladder's side is set, not the area's list.
void CNavLadderSpan::ConnectArea(CNavArea* area)
{
	if (!area)
		return;
	if ((m_bottomPoint.z + m_topPoint.z) / 2.0f >= area->m_midpoint.z)
	{
		m_footArea = area;
		return;
	}
	const float dx = area->m_midpoint.x - m_topPoint.x;
	const float dy = area->m_midpoint.y - m_topPoint.y;
	int dir;
	if (std::fabs(dx) > std::fabs(dy))
		dir = dx > 0.0f ? NAV_EAST : NAV_WEST;
	else
		dir = dy > 0.0f ? NAV_SOUTH : NAV_NORTH;
	if (dir == m_facing)
		m_behindTopArea = area;
	else if (dir == ReverseDirection(m_facing))
		m_aheadTopArea = area;
	else if (dir == LeftOf(m_facing))
		m_leftTopArea = area;
	else
		m_rightTopArea = area;
}

// Whichever link held the split area goes to the half nearer the ladder's top; at equal distance
// the second half is taken.
void CNavLadderSpan::OnAreaSplit(CNavArea* split, CNavArea* first, CNavArea* second)
{
	CNavArea* nearer = second->DistanceSquaredTo(m_topPoint) > first->DistanceSquaredTo(m_topPoint) ? first : second;
	ReplaceArea(split, nearer);
}

// Changes all links that match, and a null target clears them. The area to replace must not be
// null, or unset links would be filled.
void CNavLadderSpan::ReplaceArea(CNavArea* from, CNavArea* to)
{
	CNavArea** links[5] = {&m_aheadTopArea, &m_leftTopArea, &m_rightTopArea, &m_behindTopArea, &m_footArea};
	for (CNavArea** link : links)
		if (*link == from)
			*link = to;
}

// Drops one link at most: the first matching top, and the foot only if no top matched.
// OnAreaDestroyed differs by clearing all matches, so no pointer to the destroyed area remains.
void CNavLadderSpan::ForgetArea(CNavArea* area)
{
	CNavArea** tops[4] = {&m_aheadTopArea, &m_leftTopArea, &m_rightTopArea, &m_behindTopArea};
	for (CNavArea** link : tops)
		if (*link == area)
		{
			*link = nullptr;
			return;
		}
	if (m_footArea == area)
		m_footArea = nullptr;
}

void CNavLadderSpan::OnAreaDestroyed(CNavArea* area) { ReplaceArea(area, nullptr); }

// Any value of which other than down or up asks for either end.
bool CNavLadderSpan::IsConnectedTo(const CNavArea* area, int which) const
{
	const bool down = m_footArea == area;
	const bool up =
		m_aheadTopArea == area || m_leftTopArea == area || m_rightTopArea == area || m_behindTopArea == area;
	if (which == NAV_LADDER_DOWN)
		return down;
	if (which == NAV_LADDER_UP)
		return up;
	return down || up;
}

// Null stands for an unset link as well as an index out of range, so a caller going through 0 to 4
// must not stop at the first null.
CNavArea* CNavLadderSpan::GetConnection(int index) const
{
	switch (index)
	{
	case 0:
		return m_aheadTopArea;
	case 1:
		return m_leftTopArea;
	case 2:
		return m_rightTopArea;
	case 3:
		return m_behindTopArea;
	case 4:
		return m_footArea;
	default:
		return nullptr;
	}
}

// --- the mesh's ladders ---------------------------------------------------------------------------

void CNavMesh::BuildLaddersFromEntities()
{
	// Old ladders go first, so building again does not duplicate them.
	DeleteAllLadders();
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "info_ladder"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "info_ladder"))
	{
		// The cast relies on the factory above, which ties this class name to CInfoLadder.
		const CInfoLadder* ladder = static_cast<const CInfoLadder*>(entity);
		CreateLadderFromBounds(ladder->m_mins, ladder->m_maxs);
	}
}

// Works out the ladder from its box: the wider horizontal side holds the rungs, and the ladder
// faces along the narrower one. A box of 32 by 4 therefore faces north or south; equal sides are
// treated as facing east or west.
CNavLadderSpan* CNavMesh::CreateLadderFromBounds(const Vector& m, const Vector& M)
{
	CNavLadderSpan* ladder = new CNavLadderSpan;
	const float cx = (m.x + M.x) / 2.0f;
	const float cy = (m.y + M.y) / 2.0f;
	ladder->m_topPoint = Vector(cx, cy, M.z);
	ladder->m_bottomPoint = Vector(cx, cy, m.z);
	int facing;
	if (M.x - m.x > M.y - m.y)
	{
		facing = ClearTrace(Vector(cx, cy + 25.0f, m.z + 12.5f), Vector(cx, cy + 25.0f, M.z - 12.5f)) ? NAV_SOUTH
																									  : NAV_NORTH;
		ladder->m_spanWidth = M.x - m.x;
	}
	else
	{
		facing =
			ClearTrace(Vector(cx + 25.0f, cy, m.z + 12.5f), Vector(cx + 25.0f, cy, M.z - 12.5f)) ? NAV_EAST : NAV_WEST;
		ladder->m_spanWidth = M.y - m.y;
	}
	// Has to come before the trimming, which traces along the normal set here.
	ladder->SetDirection(facing);

	// Trim both ends to where there is room to climb in front of the rungs.
	Vector up = ladder->m_topPoint - ladder->m_bottomPoint;
	const float length = up.Length();
	if (length > 0.0f)
	{
		up = up / length;
		// Moves the end up in steps of 10 until 32 units in front are clear: if the lowest 15
		// units are blocked, the bottom ends up 20 higher. If no step is clear, the end stays
		// where it was.
		for (float t = 0.0f; t <= length; t += 10.0f)
		{
			const Vector point = ladder->m_bottomPoint + up * t;
			if (ClearTrace(point, point + ladder->m_facingNormal * 32.0f, true))
			{
				ladder->m_bottomPoint = point;
				break;
			}
		}
		for (float t = 0.0f; t <= length; t += 10.0f)
		{
			const Vector point = ladder->m_topPoint - up * t;
			if (ClearTrace(point, point + ladder->m_facingNormal * 32.0f, true))
			{
				ladder->m_topPoint = point;
				break;
			}
		}
	}
	ladder->m_climbLength = (ladder->m_topPoint - ladder->m_bottomPoint).Length();
	// Trimming has moved the middle, so the surface is traced again at its new place. Connecting
	// comes after this, as it searches from the final ends.
	ladder->SetDirection(ladder->m_facing);
	ConnectLadder(ladder);
	m_allLadders.push_back(ladder);
	return ladder;
}

// Finds the areas at both ends and links ladder and areas to each other. It appends to the areas'
// lists, so a ladder that was connected before must be forgotten by them first, as
// BuildAreasFromSamples does.
void CNavMesh::ConnectLadder(CNavLadderSpan* ladder)
{
	ladder->m_aheadTopArea = ladder->m_leftTopArea = ladder->m_rightTopArea = ladder->m_behindTopArea = nullptr;
	Vector bottom = ladder->m_bottomPoint + Vector(0, 0, 25.0f);
	// Searching 16 units in front and 25 up keeps the start out of the ladder and off the floor.
	MovePointInDirection(ladder->m_facing, 16.0f, &bottom);
	ladder->m_footArea = GetNearestNavArea(bottom, true, 10000.0f);
	if (ladder->m_footArea)
		ladder->m_footArea->AppendUpLadder(ladder);
	else
		DevMsg("ERROR: Unconnected ladder bottom at ( %g, %g, %g )\n", static_cast<double>(ladder->m_bottomPoint.x),
			   static_cast<double>(ladder->m_bottomPoint.y), static_cast<double>(ladder->m_bottomPoint.z));

	Vector probe = ladder->m_topPoint + Vector(0, 0, 25.0f);
	MovePointInDirection(ladder->m_facing, 16.0f, &probe);
	// Limits how far below the probe an area may lie, tied to the climb: a ladder 50 high allows
	// 66 units, one 200 high the full 120.
	const float limit = std::min(120.0f, ladder->m_topPoint.z - ladder->m_bottomPoint.z + 16.0f);
	Vector ground;
	ladder->m_aheadTopArea =
		FindAreaAlongDirection(probe, ReverseDirection(ladder->m_facing), 75.0f, limit, nullptr, &ground);
	ladder->m_leftTopArea = FindAreaAlongDirection(probe, LeftOf(ladder->m_facing), 75.0f, limit, nullptr, &ground);
	ladder->m_rightTopArea = FindAreaAlongDirection(probe, RightOf(ladder->m_facing), 75.0f, limit, nullptr, &ground);
	ladder->m_behindTopArea = FindAreaAlongDirection(probe, ladder->m_facing, 150.0f, limit, nullptr, &ground);
	CNavArea** tops[4] = {&ladder->m_aheadTopArea, &ladder->m_leftTopArea, &ladder->m_rightTopArea,
						  &ladder->m_behindTopArea};
	// On a short ladder the top search can find the foot area again; a ladder leading from an area
	// to itself is no use as a link.
	for (CNavArea** link : tops)
		if (*link == ladder->m_footArea)
			*link = nullptr;
	if (!ladder->m_aheadTopArea && !ladder->m_leftTopArea && !ladder->m_rightTopArea)
		DevMsg("ERROR: Unconnected ladder top at ( %g, %g, %g )\n", static_cast<double>(ladder->m_topPoint.x),
			   static_cast<double>(ladder->m_topPoint.y), static_cast<double>(ladder->m_topPoint.z));
	for (CNavArea** link : tops)
		if (*link)
			(*link)->AppendDownLadder(ladder);
	// Comes after the areas were told about the ladder, so the area behind can keep it in its list
	// for going down while the ladder itself no longer leads there.
	if (ladder->m_behindTopArea)
		ladder->ForgetArea(ladder->m_behindTopArea);

	// The top is set to the highest linked area, provided that is more than 5 units above the
	// bottom. With the bottom at 0 and areas at 90 and 100, the top becomes 100.
	float height = ladder->m_bottomPoint.z + 5.0f;
	bool raised = false;
	for (CNavArea** link : tops)
	{
		if (!*link)
			continue;
		const Vector closest = (*link)->ClosestPointTo(ladder->m_topPoint);
		if (closest.z > height)
		{
			height = closest.z;
			raised = true;
		}
	}
	if (raised)
		ladder->m_topPoint.z = height;
	if (ladder->m_footArea)
	{
		const Vector closest = ladder->m_footArea->ClosestPointTo(ladder->m_bottomPoint);
		// The bottom hangs more than 72 units above the floor, so the area drops the ladder from
		// its list. The ladder keeps m_footArea.
		if (ladder->m_bottomPoint.z - closest.z > 72.0f)
			ladder->m_footArea->RemoveLadderSpan(ladder);
	}
}

// Steps outward until an area lies under the point, and gives up at the first obstacle. The start
// itself is not tested for an area, only the points one or more steps away. The ground point is
// written only on success.
CNavArea* FindAreaAlongDirection(const Vector& start, int direction, float range, float limitBelow, CBaseEntity* ignore,
								 Vector* groundPoint)
{
	if (!NavMeshInstance)
		return nullptr;
	// Rounds to whole steps of the sampling grid: 75 gives 3, 150 gives 6.
	const int steps = static_cast<int>(range / kNavGenerationStep + 0.5f);
	Vector point = start;
	for (int i = 1; i <= steps; ++i)
	{
		MovePointInDirection(direction, kNavGenerationStep, &point);
		TraceResult trace;
		// Each trace starts from the original point again, so the whole way out must be clear.
		UTIL_TraceLine(start, point, kNavLadderGenerationMask, ignore, 0, &trace);
		NavVisualizeTrace(start, point);
		if (trace.fraction < 1.0f)
			return nullptr;
		if (CNavArea* area = NavMeshInstance->GetAreaAt(point, limitBelow))
		{
			if (groundPoint)
				*groundPoint = Vector(point.x, point.y, area->HeightAt(point));
			return area;
		}
	}
	return nullptr;
}

// A living player blocks the ladder within 50 units of its bottom point horizontally, between 108
// below the bottom and 36 above the top. Offsets of 30 and 40 give 2500, which is not over the
// limit and still counts as near. Without engine globals there are no clients to test and the
// ladder is clear.
bool CNavLadderSpan::IsClearOfPlayers(const CBaseEntity* ignore) const
{
	const int clients = g_engineGlobals ? g_engineGlobals->maxClients : 0;
	for (int i = 1; i <= clients; ++i)
	{
		CBaseEntity* player = UTIL_PlayerByIndex(i);
		if (!player || player == ignore || player->GetLifeState() != LIFESTATE_ALIVE)
			continue;
		const Vector& at = player->GetAbsOrigin();
		const float dx = at.x - m_bottomPoint.x;
		const float dy = at.y - m_bottomPoint.y;
		if (dx * dx + dy * dy > 50.0f * 50.0f)
			continue;
		if (at.z > m_topPoint.z + 36.0f || at.z < m_bottomPoint.z - 108.0f)
			continue;
		return false;
	}
	return true;
}

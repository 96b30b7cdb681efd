// How the strider gets about and what its legs do: ground points raised to its
// hub height, its navigator (waypoints reached from above, sinking along
// descending routes), the target path it follows, the hint rules that keep it
// on its nodes; footfalls, the stomp's foot target, the skewer, flicking bodies
// off and the feet it reports to the clients.
#include <algorithm>
#include <cmath>
#include <set>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entry/engine_interfaces.h"
#include "platform/engine/random.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/soundent.h"
#include "server/energy/concussive_blast.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "server/npc_machines/npc_strider.h"
#include "server/physics/physics_bone_follower.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/bone_ik.h"
#include "shared/animation/bone_setup.h"
#include "shared/animation/studio_queries.h"
#include "shared/effects/effect_data.h"
#include "shared/effects/ieffects.h"
#include "shared/gameplay/takedamageinfo.h"

// The radius is read as an integer in FootFall, and 0 switches the rope effect off altogether; the
// magnitude is then not used.
ConVar npc_strider_shake_ropes_radius("npc_strider_shake_ropes_radius", "1200");
ConVar npc_strider_shake_ropes_magnitude("npc_strider_shake_ropes_magnitude", "150");
extern ConVar npc_strider_height_adj;

namespace
{
// Hints of this type mark the nodes a strider may use. IsStriderHint and PullGoalOntoGraph both
// test against it, so a node with another hint type, or with no hint, is not one of its nodes.
constexpr int kStriderHintType = 904;
constexpr unsigned int kFootMask = 0x400b;
// Danger with the context bit that marks it as the walker's own footfall.
constexpr int kSoundFootfallDanger = 0x4000008;

// A spray of blood along the direction, in the given colour, amount and flags.
void BloodSpray(const Vector& origin, const Vector& direction, int colour, int amount, int flags)
{
	// The amount travels in the effect's scale field and the colour is narrowed to one byte, so
	// colours must lie within 0 to 255.
	CEffectData data;
	data.m_vOrigin = origin;
	data.m_vNormal = direction;
	data.m_flScale = static_cast<float>(amount);
	data.m_fFlags = flags;
	data.m_nColor = static_cast<unsigned char>(colour);
	DispatchEffect("bloodspray", data);
}

// A null hint counts as not the strider's, so callers may pass a node's hint without checking it
// first.
bool IsStriderHint(const CAI_Hint* hint) { return hint && hint->HintType() == kStriderHintType; }

// The next entity of a target path: a hint leads on to the hint of its target node, anything else to its target.
CBaseEntity* NextOnTrack(CBaseEntity* step)
{
	// The step must not be null. A hint with target node -1, a missing graph or a target node
	// without a hint ends the path with null, as does an entity with no target name.
	if (auto* hint = dynamic_cast<CAI_Hint*>(step))
	{
		CAI_Node* node = hint->GetTargetNode() != -1 && g_pBigAINet ? g_pBigAINet->GetNode(hint->GetTargetNode()) : nullptr;
		return node ? node->GetHint() : nullptr;
	}
	return step->m_target != STRING_NONE ? gEntList.FindEntityByName(nullptr, step->m_target) : nullptr;
}
} // namespace

// The strider's pathfinder: every route goes over the node graph, never straight across open ground, so the
// walker keeps to the parts of the level its nodes mark for it.
class CNPC_Strider::CPathfinder : public CAI_Pathfinder
{
public:
	using CAI_Pathfinder::CAI_Pathfinder;
	// With local navigation refused, a route can come from the node graph alone: on an empty
	// network BuildRoute gives null even across open floor.
	bool CanUseLocalNavigation() override { return false; }
};

// The strider's navigator: it reaches a waypoint when it stands over it, and sinks along routes that go down.
class CNPC_Strider::CNavigator : public CAI_Navigator
{
public:
	explicit CNavigator(CNPC_Strider* outer) : CAI_Navigator(outer) {}
	// The cast holds because the constructor accepts nothing but a CNPC_Strider as the outer.
	CNPC_Strider* Strider() const { return static_cast<CNPC_Strider*>(GetOuter()); }

	// No stopping path is offered, and the caller's pointer is left unwritten.
	bool GetStoppingPath(AI_Waypoint_t**) override { return false; }

	// The base search, then a goal off the strider's part of the graph is pulled onto its nearest strider link.
	bool RefindPathToGoal(bool signalTaskStatus = true) override
	{
		AI_NavDebugMsg(GetOuter(), "[Nav] %s", "Strider overriding DoFindPathToPos\n");
		// The base search has to succeed first, since the pull works on the path it leaves behind.
		// After a success the result stays true even when the pull shortens the route, so the
		// final goal may differ from the one asked for.
		if (!CAI_Navigator::RefindPathToGoal(signalTaskStatus))
		{
			AI_NavDebugMsg(GetOuter(), "[Nav] %s", "Strider base pathfind failed\n");
			return false;
		}
		AI_NavDebugMsg(GetOuter(), "[Nav] %s", "Strider base pathfind worked\n");
		CNPC_Strider::PullGoalOntoGraph(GetPath(), GetOuter()->GetPathfinder() ? GetOuter()->GetPathfinder()->GetNetwork() : nullptr,
										GetOuter()->GetHullType(), GetOuter());
		return true;
	}

	// The first leg may be cut short only toward a node.
	bool CanSkipFirstWaypoint(const AI_Waypoint_t* first) override
	{
		// A next waypoint with node number -1 lies off the graph, and cutting the corner toward it
		// would take the walker across ground its nodes do not cover.
		return first && first->GetNext() && first->GetNext()->iNode != -1;
	}

protected:
	// Status is written only when true is returned: 0 when the goal itself was reached, 1 when the
	// route moved on to its next waypoint. On false the caller's value is left as it was.
	bool ReachedWaypoint(int* status) override
	{
		AI_Waypoint_t* current = GetCurWaypoint();
		if (!current)
			return false;
		if (!CNPC_Strider::WaypointReachedFrom(GetOuter()->GetAbsOrigin(), current->vecLocation))
			return false;
		if (CurWaypointIsGoal())
		{
			OnNavComplete();
			*status = 0;
		}
		else
		{
			AdvancePath();
			*status = 1;
		}
		return true;
	}

	// Looks one half-width ahead along the route and, if it falls there, lowers the move target
	// and tilts the direction. With half-width 100, heading (1,0,0) and a waypoint 200 away and
	// 100 lower, the look-ahead point is 50 lower, v becomes (0.894, 0, -0.447) and sink is -44.7.
	// The target drops by 44.7 and the new direction is about (0.18, 0, -0.98), mostly downward.
	void BuildMoveGoal(AILocalMoveGoal_t& moveGoal) override
	{
		CAI_Navigator::BuildMoveGoal(moveGoal);
		const float halfWidth = CNPC_Strider::s_walkHalfWidth;
		// Without a positive half-width there is no distance to look ahead, so the base class's
		// move goal stands unchanged, flags included.
		if (halfWidth <= 0.0f)
			return;
		const Vector origin = GetOuter()->GetAbsOrigin();
		Vector ahead = origin;
		float left = halfWidth;
		for (AI_Waypoint_t* point = GetCurWaypoint(); point && left > 0.0f; point = point->GetNext())
		{
			const float segment = (point->vecLocation - ahead).Length2D();
			// A waypoint almost straight above or below uses up none of the look-ahead distance,
			// but its height is still taken on.
			if (segment < 0.1f)
			{
				ahead = point->vecLocation;
				continue;
			}
			// The look-ahead ends inside this segment, so the point is interpolated in height as
			// well as across. If the route runs out first, the loop ends with its last waypoint as
			// the point ahead.
			if (segment >= left)
			{
				ahead = ahead + (point->vecLocation - ahead) * (left / segment);
				left = 0.0f;
				break;
			}
			left -= segment;
			ahead = point->vecLocation;
		}
		Vector v = moveGoal.vecDir * halfWidth;
		// The base direction's own vertical part is replaced by the height difference to the point
		// ahead, so the slope comes from the route.
		v.z = ahead.z - origin.z;
		NormalizeVector(v);
		// These flags are set for level and rising routes too, not just for those that sink.
		moveGoal.flags |= 0x18;
		float sink = halfWidth * v.z;
		// Drops of up to one unit, level ground and climbs keep the base target and direction. As
		// v has unit length, sink cannot exceed the half-width in size, so the -192 limit matters
		// only for half-widths above 192.
		if (sink < -1.0f)
		{
			sink = std::max(-192.0f, std::min(0.0f, sink));
			moveGoal.vecTarget.z += sink;
			Vector direction(0.1f * halfWidth * v.x, 0.1f * halfWidth * v.y, sink + 0.1f * halfWidth * v.z);
			NormalizeVector(direction);
			moveGoal.vecDir = direction;
		}
	}
};

// Moves an off-graph goal to the nearest point on a flyable strider link leaving the route's last
// node, or ends the route at that node if no link brings it closer. The path must not be null, and
// hull indexes the links' move types. The waypoints are edited in place, and those cut off are
// deleted here.
void CNPC_Strider::PullGoalOntoGraph(CAI_Path* path, CAI_Network* network, int hull, const CAI_BaseNPC* debug)
{
	AI_Waypoint_t* last = path->GetLastWaypoint();
	if (!last)
		return;
	if (last->iNode != -1)
	{
		AI_NavDebugMsg(debug, "[Nav] %s", "Goal ended on node\n");
		return;
	}
	AI_Waypoint_t* previous = last->GetPrev();
	// An off-node waypoint just before the goal is dropped so that the goal follows the one before
	// it. One such waypoint is removed at most; if the new predecessor is off the graph too, the
	// node lookup below fails and the goal stays where it was.
	if (previous && previous->iNode == -1 && previous->GetPrev())
	{
		AI_Waypoint_t* before = previous->GetPrev();
		before->SetNext(last);
		previous->pPrev = nullptr;
		DeleteAllWaypoints(previous);
		previous = before;
	}
	CAI_Node* node = previous && previous->iNode != -1 && network ? network->GetNode(previous->iNode) : nullptr;
	if (!node)
		return;
	const Vector goal = last->vecLocation;
	// The distance from the node's own waypoint is the mark to beat. A link whose nearest point is
	// the node itself only equals it and is passed over, which leads to the last branch below.
	float best = (goal - previous->vecLocation).LengthSqr();
	Vector bestPoint;
	int bestFar = -1;
	for (int i = 0; i < node->NumLinks(); ++i)
	{
		CAI_Link* link = node->GetLinkByIndex(i);
		// Links that are switched off or that this hull cannot fly along are not candidates, and
		// the far node must carry the strider's hint as well.
		if (!link || (link->m_LinkInfo & bits_LINK_OFF) || !(link->m_iAcceptedMoveTypes[hull] & bits_CAP_MOVE_FLY_BIT))
			continue;
		const int farId = link->DestNodeID(node->GetId());
		CAI_Node* far = network->GetNode(farId);
		if (!far || !far->GetHint() || far->GetHint()->HintType() != kStriderHintType)
			continue;
		const Vector from = previous->vecLocation;
		const Vector to = far->GetPosition(hull);
		const Vector segment = to - from;
		const float lengthSqr = segment.LengthSqr();
		// t is the goal's projection on the link, clamped so the point stays between its ends.
		// From (0,0,0) to (500,0,0) with the goal at (250,100,0), t is 125000 / 250000 = 0.5 and
		// the point is (250,0,0). A link of zero length gives t = 0 rather than a division by
		// zero.
		float t = lengthSqr > 0.0f ? DotProduct(goal - from, segment) / lengthSqr : 0.0f;
		t = std::max(0.0f, std::min(1.0f, t));
		const Vector point = from + segment * t;
		const float distance = (goal - point).LengthSqr();
		if (distance < best)
		{
			best = distance;
			bestPoint = point;
			bestFar = farId;
		}
	}
	AI_Waypoint_t* beforePrevious = previous->GetPrev();
	// The route came in along the chosen link, so keeping the node would send the walker to it and
	// then back again. The node's waypoint is moved to the chosen point instead and the old goal
	// removed: 500, 0, 250 along one axis becomes 500, 250.
	if (bestFar != -1 && beforePrevious && beforePrevious->iNode == bestFar)
	{
		AI_NavDebugMsg(debug, "[Nav] %s", "Strider resetting goal to nearest point on graph, on node\n");
		previous->vecLocation = bestPoint;
		previous->pNext = nullptr;
		last->pPrev = nullptr;
		DeleteAllWaypoints(last);
	}
	else if (bestFar != -1)
	{
		AI_NavDebugMsg(debug, "[Nav] %s", "Strider resetting goal to nearest point on graph\n");
		last->vecLocation = bestPoint;
	}
	else
	{
		AI_NavDebugMsg(debug, "[Nav] %s", "Strider resetting goal to last node waypoint\n");
		// The connection is cut from both sides before the delete, so the waypoint that stays does
		// not point at the freed one.
		previous->pNext = nullptr;
		last->pPrev = nullptr;
		DeleteAllWaypoints(last);
	}
	// The last waypoint may have moved or been replaced, so the path's goal has to be taken from
	// it anew.
	path->SetLastWaypointAsGoal();
}


bool CNPC_Strider::WaypointReachedFrom(const Vector& origin, const Vector& waypoint)
{
	// Height is left out because the body hangs far above the ground and may still be sinking or
	// rising when it arrives. An offset of (8, 8) is 11.3 units across and does not count as
	// reached.
	return (waypoint - origin).Length2D() <= 10.0f;
}

CAI_Pathfinder* CNPC_Strider::CreatePathfinder() { return new CPathfinder(this); }

CAI_Navigator* CNPC_Strider::CreateNavigator()
{
	CAI_Navigator* navigator = new CNavigator(this);
	navigator->SetValidateActivitySpeed(false);
	return navigator;
}

void CNPC_Strider::AdjustTowardEntity(CBaseEntity* entity, Vector* position)
{
	// The position is changed in place. For an entity without flag bit 1 it is first dropped to
	// the ground using that entity's box; with the bit set its height is trusted as given. Adding
	// the box's lower edge then brings the point from the entity's origin to its underside.
	if (entity)
	{
		if (!(entity->GetFlags() & 1))
			*position = DropPointToGround(*position, entity->CollisionProp()->OBBMins(),
										  entity->CollisionProp()->OBBMaxs(), this);
		position->z += entity->CollisionProp()->OBBMins().z;
	}
	else
	{
		*position = DropPointToGround(*position, Vector(-16, -16, 0), Vector(16, 16, 32), this);
	}
	// The result is where the hub stands at full height. Over a floor at z 0 that is 490, or 515
	// with the height adjustment set to 25.
	position->z += npc_strider_height_adj.GetFloat() + kMaxHeight;
}

void CNPC_Strider::AdjustGraphNode(CAI_Node* node, CAI_Hint* hint)
{
	// A hint passed in takes precedence over the node's own, so the node can be judged before the
	// hint is attached to it.
	if (!node || !IsStriderHint(hint ? hint : node->GetHint()))
		return;
	// AdjustTowardEntity needs a strider to trace for. One already in the level is used if there
	// is one; otherwise a temporary one is spawned.
	CNPC_Strider* strider = dynamic_cast<CNPC_Strider*>(gEntList.FindEntityByClassname(nullptr, "npc_strider"));
	bool temporary = false;
	if (!strider)
	{
		// Precaching is allowed just for this spawn and the former setting is put back afterwards,
		// whether or not the entity could be created.
		const bool allowed = CBaseEntity::IsPrecacheAllowed();
		CBaseEntity::SetAllowPrecache(true);
		strider = dynamic_cast<CNPC_Strider*>(CreateEntityByName("npc_strider"));
		if (strider)
		{
			strider->m_bDisableBoneFollowers = true;
			DispatchSpawn(strider);
		}
		CBaseEntity::SetAllowPrecache(allowed);
		temporary = strider != nullptr;
	}
	if (!strider)
		return;
	Vector position = node->GetOrigin();
	strider->AdjustTowardEntity(nullptr, &position);
	node->SetOrigin(position);
	// Only the strider made here is removed; one that belongs to the level must stay.
	if (temporary)
		UTIL_Remove(strider);
}

bool CNPC_Strider::IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint)
{
	// With no hint, a node is refused outright while a bare position is left to the base class. A
	// hint of another type is refused before its group is looked at.
	if (!hint)
		return node ? false : BaseClass::IsHintGroupMatch(position, node, hint);
	if (!IsStriderHint(hint))
		return false;
	return BaseClass::IsHintGroupMatch(position, node, hint);
}

bool CNPC_Strider::IsNodeOutsideHintGroup(int node, CAI_Hint* hint) const
{
	// A node without a hint counts as outside, because IsStriderHint is false for null.
	return BaseClass::IsNodeOutsideHintGroup(node, hint) || !IsStriderHint(hint);
}

bool CNPC_Strider::FindShootPosition(const Vector& position, const Vector& target)
{
	if (WeaponLOSCondition(position, target, false))
		return true;
	// If the shot is blocked from full height, the body is tried lower, so that the gun ends up 12
	// units above the target point. With the position at 490, the target at 40 and a gun offset of
	// -60 the drop is 490 - 40 - 60 - 12 = 378, limited to kHeightRange. A gun already at or below
	// that height gets no second try.
	const float drop = position.z - target.z + s_minigunLocal.z - 12.0f;
	if (drop <= 0.0f)
		return false;
	return WeaponLOSCondition(position - Vector(0, 0, std::min(drop, kHeightRange)), target, false);
}

// --- the target path -------------------------------------------------------------------------------------------

void CNPC_Strider::StartTrack()
{
	// Joins the path named by m_strTrackName. An empty name or one that finds nothing removes the
	// strider itself, so callers must not count on it staying in the level afterwards.
	SetGoalEnt(nullptr);
	const char* track = m_strTrackName != STRING_NONE ? STRING(m_strTrackName) : "";
	CBaseEntity* first = track[0] ? gEntList.FindEntityByName(nullptr, track) : nullptr;
	if (!first)
	{
		DevWarning("%s: Could not find target path '%s'!\n", GetClassname(), track);
		m_strTrackName = AllocPooledString("null");
		UTIL_Remove(this);
		return;
	}
	// Walk the chain once (a loop comes back to where it started) and join it at its nearest point.
	std::set<CBaseEntity*> visited;
	CBaseEntity* nearest = first;
	float best = (first->GetAbsOrigin() - GetAbsOrigin()).LengthSqr();
	// The set stops the walk at the first entity seen twice, which also ends paths that loop back
	// into their middle. A tie keeps the earlier step, as the comparison is strict.
	for (CBaseEntity* step = first; step && visited.insert(step).second;)
	{
		const float distance = (step->GetAbsOrigin() - GetAbsOrigin()).LengthSqr();
		if (distance < best)
		{
			best = distance;
			nearest = step;
		}
		step = NextOnTrack(step);
	}
	// ScheduledFollowPath overwrites the track name with that of the joined entity, so a path
	// asked for as loop_a may afterwards read loop_b.
	ScheduledFollowPath(SCHED_IDLE_WALK, nearest, ACT_WALK);
}

void CNPC_Strider::InputSetTargetPath(InputData& data)
{
	const char* name = data.value.String();
	m_strTrackName = name && name[0] ? AllocPooledString(name) : STRING_NONE;
	SetGoalEnt(nullptr);
	// While it is crouching, standing up or aiming for a height below 245, just the name is
	// recorded, and the track is left for a later schedule choice to start.
	const bool posture = IsCurSchedule(SCHED_STRIDER_CROUCH, false) || IsCurSchedule(SCHED_STRIDER_STAND, false);
	if (!posture && m_idealHeight >= 245.0f)
		StartTrack();
}

void CNPC_Strider::InputClearTargetPath(InputData&)
{
	// Navigation is broken off only if it is following a path corner, so a move made for another
	// reason goes on. The track name and goal entity are cleared in both cases.
	if (GetNavigator() && GetNavigator()->IsGoalActive() && GetNavigator()->GetGoalType() == GOALTYPE_PATHCORNER)
	{
		GetNavigator()->ClearGoal();
		ClearSchedule();
	}
	m_strTrackName = AllocPooledString("null");
	SetGoalEnt(nullptr);
}

bool CNPC_Strider::ScheduledMoveToGoalEntity(int schedule, CBaseEntity* goalEntity, int movementActivity)
{
	// During this attack the goal is merely remembered and success reported, so the order does not
	// cut the attack short.
	if (IsCurSchedule(SCHED_STRIDER_RANGE_ATTACK2, false))
	{
		SetGoalEnt(goalEntity);
		return true;
	}
	return BaseClass::ScheduledMoveToGoalEntity(schedule, goalEntity, movementActivity);
}

bool CNPC_Strider::ScheduledFollowPath(int schedule, CBaseEntity* pathEntity, int movementActivity)
{
	// The name is recorded even when the attack below defers the walk. A null path entity leaves
	// the old name in place.
	if (pathEntity)
		m_strTrackName = pathEntity->GetEntityName();
	if (IsCurSchedule(SCHED_STRIDER_RANGE_ATTACK2, false))
	{
		SetGoalEnt(pathEntity);
		return true;
	}
	return BaseClass::ScheduledFollowPath(schedule, pathEntity, movementActivity);
}

void CNPC_Strider::OnMovementComplete()
{
	// The track ends when one of these four schedules finishes its movement with a goal entity
	// set. Movement completed under another schedule leaves the track alone.
	if (!GetGoalEnt() || !(IsCurSchedule(SCHED_IDLE_WALK) || IsCurSchedule(SCHED_ALERT_WALK) ||
						   IsCurSchedule(SCHED_COMBAT_WALK) || IsCurSchedule(SCHED_STRIDER_HUNT)))
		return;
	m_strTrackName = AllocPooledString("null");
	SetGoalEnt(nullptr);
}

// --- legs ------------------------------------------------------------------------------------------------------

void CNPC_Strider::HandleAnimEvent(animevent_t* event)
{
	switch (event->event)
	{
	case 1:
	case 4:
	case 7:
		FootFall("left foot", event->eventtime);
		return;
	case 2:
	case 5:
	case 8:
		FootFall("right foot", event->eventtime);
		return;
	case 3:
	case 6:
	case 9:
		FootFall("back foot", event->eventtime);
		return;
	case 11:
	case 12:
	case 13:
	{
		// The array follows the order of events 11, 12 and 13, so event 12 gives index 1, the
		// right foot.
		static const char* const kFeet[] = {"left foot", "right foot", "back foot"};
		Vector foot;
		if (!AttachmentWorld(kFeet[event->event - 11], foot))
			foot = GetAbsOrigin();
		CPASAttenuationFilter filter(this, "NPC_Strider.Whoosh");
		EmitSound(filter, entindex(), "NPC_Strider.Whoosh", &foot);
		return;
	}
	case 21:
	case 22:
	case 23:
		EmitSound("NPC_Strider.Creak");
		return;
	case 100:
		DischargeCannon();
		return;
	case 101:
		// The blast goes off at the hit point and normal held in the members, so they must have
		// been set before this event arrives.
		SpawnConcussiveBlast(m_blastHit, m_blastNormal, this, 2.5f);
		return;
	case 105:
		FireAt(nullptr, 0.0f, Vector(0, 0, 0));
		return;
	case 110:
		// The argument is both the bone follower's index and the choice of leg: 1 for the left
		// skewer, 2 for the right.
		ImpaleEnemy(1);
		return;
	case 111:
		ImpaleEnemy(2);
		return;
	case 112:
	case 113:
		DetachRagdoll();
		return;
	case 999:
		BlowApart();
		return;
	default:
		BaseClass::HandleAnimEvent(event);
	}
}

void CNPC_Strider::FootFall(const char* footAttachment, float eventTime)
{
	Vector foot;
	if (!AttachmentWorld(footAttachment, foot))
		foot = GetAbsOrigin();
	CPASAttenuationFilter filter(this, "NPC_Strider.Footstep");
	EmitSound(filter, entindex(), "NPC_Strider.Footstep", &foot, eventTime);

	TraceResult trace;
	// If nothing is hit within 100 units, endpos is the end of the line, so the dust, shake, ropes
	// and sound still happen, 100 units below the foot.
	UTIL_TraceLine(foot, foot - Vector(0, 0, 100), kFootMask, this, 0, &trace);
	const Vector ground = trace.endpos;

	if (g_pEffectsInterface)
	{
		// One random start angle turns the whole pattern: a start of 30 gives puffs at 30, 150 and
		// 270 degrees. Setting z to 0.25 on a unit vector and normalising again lifts them about
		// 14 degrees.
		const int first = EngineRandomInt(0, 120);
		for (int i = 0; i < 3; ++i)
		{
			const float yaw = static_cast<float>(first + i * 120) * 3.14159265f / 180.0f;
			Vector direction(std::cos(yaw) * 10.0f, std::sin(yaw) * 10.0f, 0.0f);
			NormalizeVector(direction);
			direction.z = 0.25f;
			NormalizeVector(direction);
			g_pEffectsInterface->Dust(ground, direction, 12.0f, 50.0f);
		}
	}
	UTIL_ScreenShake(ground, 4.0f, 1.0f, 0.5f, 1000.0f, SHAKE_START, false);
	if (npc_strider_shake_ropes_radius.GetInt() != 0)
	{
		CEffectData data;
		data.m_vOrigin = ground;
		data.m_flRadius = npc_strider_shake_ropes_radius.GetFloat();
		data.m_flMagnitude = npc_strider_shake_ropes_magnitude.GetFloat();
		DispatchEffect("ShakeRopes", data);
	}
	CSoundEnt::InsertSound(kSoundFootfallDanger, ground, 512, 1.0f, this, 0);
}

Vector CNPC_Strider::StompTarget(CBaseEntity* enemy)
{
	Vector skewer, foot;
	if (!AttachmentWorld("left skewer", skewer) || !AttachmentWorld("left foot", foot))
		return enemy->WorldSpaceCenter();
	// The skewer, not the foot, should meet the point midway between eyes and centre, so the
	// present offset from skewer to foot is added. With the skewer at (0,0,50), the foot at
	// (10,0,20) and the middle at (300,0,40), the foot is sent to (310,0,10).
	const Vector middle = (enemy->EyePosition() + enemy->WorldSpaceCenter()) * 0.5f;
	return middle - skewer + foot;
}

void CNPC_Strider::ImpaleEnemy(int leg)
{
	physfollower_t* follower = m_pBoneFollowers ? m_pBoneFollowers->GetBoneFollower(leg) : nullptr;
	CBoneFollower* body = follower ? follower->hFollower.Get() : nullptr;
	if (!body)
		return;
	// The tip rides on the leg's follower: its place relative to the bone, put in the world by the follower's body.
	const int attachment = LookupAttachment(leg == 1 ? "left skewer" : "right skewer");
	// The follower's physics position is used rather than the animated bone, so the tip is where
	// the solid leg really is.
	IPhysicsObject* physics = body->VPhysicsGetObject();
	const StudioHdr* header = GetStudioHeader();
	if (attachment <= 0 || !physics || !header)
		return;
	Vector followerOrigin;
	QAngle followerAngles;
	physics->GetPosition(&followerOrigin, &followerAngles);
	Matrix3x4 followerToWorld, tipMatrix;
	AnglesToMatrixWithPosition(followerAngles, followerOrigin, followerToWorld);
	// LookupAttachment counts from 1, with 0 or less meaning not found, while this call counts
	// from 0.
	StudioHdr_AttachmentToWorld(header, attachment - 1, followerToWorld, tipMatrix);
	Vector tip;
	MatrixGetColumn(tipMatrix, 3, tip);

	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return;
	auto* animating = enemy->GetBaseAnimating();
	const bool npcBody = enemy->IsNPC() && animating && animating->GetStudioHeader();
	// Players are hit only when the spawn flag allows it, and NPCs only with a loaded model, since
	// the ragdoll is made from it.
	const bool player = enemy->IsPlayer() && (m_spawnflags & SF_STRIDER_CAN_STOMP_PLAYER);
	if (!npcBody && !player)
		return;
	// 67600 is 260 squared, measured in three dimensions from the tip to the enemy's origin: 250
	// units away is within reach, 270 is not.
	if ((enemy->GetAbsOrigin() - tip).LengthSqr() > 67600.0f)
		return;

	const Vector skewerPoint = (enemy->EyePosition() + enemy->WorldSpaceCenter()) * 0.5f;
	CPASAttenuationFilter filter(this, "NPC_Strider.Skewer");
	EmitSound(filter, entindex(), "NPC_Strider.Skewer");

	Vector forward;
	AnglesToVectors(enemy->GetAbsAngles(), &forward, nullptr, nullptr);
	CTakeDamageInfo info(this, this, 500.0f, 0x1);
	info.SetDamagePosition(enemy->GetAbsOrigin());
	info.SetDamageForce(forward * -15000.0f);
	enemy->TakeDamage(info);

	// From here on the body gets impaled, which needs a dead NPC. A survivor of the 500 damage
	// keeps standing, and a player takes the damage but is not hung on the leg.
	if (!enemy->IsNPC() || enemy->GetLifeState() == LIFESTATE_ALIVE || !animating)
		return;
	Vector foot;
	if (!AttachmentWorld("left foot", foot))
		foot = GetAbsOrigin();
	Vector direction = foot - skewerPoint;
	direction.z = 0.0f;
	NormalizeVector(direction);
	BloodSpray(skewerPoint + direction * 4.0f, direction, 247, 8, 255);
	BloodSpray(skewerPoint + direction * 4.0f, direction, 247, 11, 1);

	Vector tipLocal;
	const int bone = follower->boneIndex;
	{
		Vector bonePosition;
		QAngle boneAngles;
		GetBonePosition(bone, bonePosition, boneAngles);
		Matrix3x4 boneToWorld;
		AnglesToMatrixWithPosition(boneAngles, bonePosition, boneToWorld);
		// The ragdoll is fastened in the bone's own space, so the world position of the tip is
		// turned into it.
		MatrixInverseTransformPoint(tip, boneToWorld, tipLocal);
	}
	CRagdollPropAttached* ragdoll = CreateAttachedRagdoll(animating, Vector(0, 0, 0), -1, 1, body->VPhysicsGetObject(),
														  this, bone, tipLocal, bone, skewerPoint);
	// If no ragdoll could be made, the dead enemy is left in the level; it is removed below only
	// once the ragdoll has taken its place.
	if (!ragdoll)
		return;
	ragdoll->AddSolidFlags(4);
	m_hRagdoll = ragdoll;
	m_ragdollTime = Now() + 10.0f;
	UTIL_Remove(enemy);
}

void CNPC_Strider::DetachRagdoll()
{
	// The handle may be empty or its ragdoll already gone; then there is no sound and no detach,
	// and the handle is simply cleared.
	if (CBaseEntity* ragdoll = m_hRagdoll.Get())
	{
		const Vector at = ragdoll->GetAbsOrigin();
		CPASAttenuationFilter filter(ragdoll, "NPC_Strider.RagdollDetach");
		EmitSound(filter, ragdoll->entindex(), "NPC_Strider.RagdollDetach", &at);
		RequestRagdollDetach(ragdoll);
	}
	m_hRagdoll = nullptr;
}

void CNPC_Strider::ReportIKTargets(const Vector* targets, const float* weights, int count)
{
	// Targets beyond the sixth are ignored. A zero weight keeps the last reported place, and a
	// change is signalled only when a target really moved, so a still leg causes no network
	// update.
	for (int i = 0; i < std::min(count, 6); ++i)
		if (weights[i] > 0.0f && targets[i] != m_vecIKTarget[i])
		{
			m_vecIKTarget[i] = targets[i];
			NetworkStateChanged();
		}
}

void CNPC_Strider::CalculateIKLocks(float currentTime)
{
	// The base class must run first, since the goals read below are its results. With no goals the
	// clients keep the last targets.
	BaseClass::CalculateIKLocks(currentTime);
	CIKState* ik = GetIKState();
	if (!ik || ik->GoalCount() == 0)
		return;
	Vector targets[6];
	float weights[6] = {};
	const int count = std::min(ik->GoalCount(), 6);
	for (int i = 0; i < count; ++i)
	{
		targets[i] = ik->Goal(i).idealPos;
		weights[i] = ik->Goal(i).weight;
	}
	ReportIKTargets(targets, weights, count);
}

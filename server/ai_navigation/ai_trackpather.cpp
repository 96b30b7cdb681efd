// Flying along chains of path tracks: choosing a destination near the target,
// leading ahead of it, patrolling, pausing, and passing the tracks on the way.
#include "server/ai_navigation/ai_trackpather.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "server/world/pathtrack.h"

// Each think, UpdateTrackFollowing first picks a destination track, then checks whether the
// current track has been reached and, if so, moves the current track one step along the chain. The
// state shared by these steps is the current, destination and last-passed tracks, the travel
// direction and the start of the segment being flown. The forced, patrolling and leading flags
// decide which step may change the destination. SetupTrackPathing resets this state, and a chain
// has to be joined before there is anything to follow. The code sets no velocity: its results are
// the desired position, the segment and the distances and directions derived from them.
ConVar g_debug_trackpather("g_debug_trackpather", "0", 0x4000);

namespace
{
constexpr unsigned int kShotMask = 0x46004003;
constexpr float kBlockerHalfSize = 4.0f;
constexpr float kNearDesiredDistance = 128.0f;
// The largest finite float, so a track that cannot be reached compares as farther than a real
// path.
constexpr float kNoDistance = 3.4028235e38f;

// A track that exists and is enabled, or null.
CPathTrack* Valid(CBaseEntity* entity)
{
	CPathTrack* track = CPathTrack::Instance(entity);
	return CPathTrack::UsableTrack(track, true);
}

// A disabled neighbour reads as null, so a closed track ends the chain for the walks below just as
// a missing one does. A null track is allowed and gives null.
CPathTrack* Neighbour(CPathTrack* track, bool forward)
{
	return track ? Valid(track->TrackInDirection(forward)) : nullptr;
}

float Distance2DSqr(const Vector& a, const Vector& b)
{
	const float dx = a.x - b.x, dy = a.y - b.y;
	return dx * dx + dy * dy;
}

// A zero-length vector stays zero instead of dividing by zero; coincident tracks therefore yield
// no direction.
Vector Unit(const Vector& v)
{
	const float length = v.Length();
	return length > 0.0f ? v / length : Vector(0, 0, 0);
}

// Moves point toward target by at most distance.
void MoveToward(Vector* point, const Vector& target, float distance)
{
	// A point already within distance lands exactly on the target, so it never overshoots, and
	// coincident points do not reach the division.
	const Vector delta = target - *point;
	const float length = delta.Length();
	*point = length <= distance ? target : *point + delta * (distance / length);
}

// Scopes one walk along the chain: the tracks' walk marks start afresh.
class ChainWalk
{
public:
	// The marks belong to the walk, not to one walker, so two walks must not overlap. The code
	// here closes one scope before opening the next, and copying is deleted so that each start has
	// one end.
	ChainWalk() { CPathTrack::StartChainWalk(); }
	~ChainWalk() { CPathTrack::EndChainWalk(); }
	ChainWalk(const ChainWalk&) = delete;
	ChainWalk& operator=(const ChainWalk&) = delete;
};

// The track an entity handle holds, when it is a track at all (valid or not).
CPathTrack* TrackOf(const EHANDLE& handle) { return CPathTrack::Instance(handle.Get()); }
} // namespace

DATA_BEGIN(CAI_TrackPather)
DATA_FIELD(m_vecDesiredPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecGoalOrientation, FIELD_VECTOR)
DATA_FIELD(m_pCurrentPathTarget, FIELD_EHANDLE)
DATA_FIELD(m_pDestPathTarget, FIELD_EHANDLE)
DATA_FIELD(m_pLastPathTarget, FIELD_EHANDLE)
DATA_FIELD(m_pTargetNearestPath, FIELD_EHANDLE)
DATA_FIELD(m_strCurrentPathName, FIELD_STRING)
DATA_FIELD(m_strDestPathName, FIELD_STRING)
DATA_FIELD(m_strLastPathName, FIELD_STRING)
DATA_FIELD(m_strTargetNearestPathName, FIELD_STRING)
DATA_FIELD(m_vecLastGoalCheckPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flEnemyPathUpdateTime, FIELD_TIME)
DATA_FIELD(m_bForcedMove, FIELD_BOOLEAN)
DATA_FIELD(m_bPatrolling, FIELD_BOOLEAN)
DATA_FIELD(m_bPatrolBreakable, FIELD_BOOLEAN)
DATA_FIELD(m_bLeading, FIELD_BOOLEAN)
DATA_FIELD(m_flTargetDistanceThreshold, FIELD_FLOAT)
DATA_FIELD(m_flAvoidDistance, FIELD_FLOAT)
DATA_FIELD(m_flTargetTolerance, FIELD_FLOAT)
DATA_FIELD(m_vecSegmentStartPoint, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecSegmentStartSplinePoint, FIELD_POSITION_VECTOR)
DATA_FIELD(m_bMovingForward, FIELD_BOOLEAN)
DATA_FIELD(m_bChooseFarthestPoint, FIELD_BOOLEAN)
DATA_FIELD(m_flFarthestPathDist, FIELD_FLOAT)
DATA_FIELD(m_flPathMaxSpeed, FIELD_FLOAT)
DATA_FIELD(m_flTargetDistFromPath, FIELD_FLOAT)
DATA_FIELD(m_flLeadDistance, FIELD_FLOAT)
DATA_FIELD(m_vecTargetPathDir, FIELD_VECTOR)
DATA_FIELD(m_vecTargetPathPoint, FIELD_POSITION_VECTOR)
DATA_FIELD(m_nPauseState, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_STRING, "SetTrack", InputSetTrack)
DATA_INPUTFUNC(FIELD_STRING, "FlyToSpecificTrackViaPath", InputFlyToPathTrack)
DATA_INPUTFUNC(FIELD_STRING, "FlyToPathTrack", InputFlyToPathTrack)
DATA_INPUTFUNC(FIELD_VOID, "StartPatrol", InputStartPatrol)
DATA_INPUTFUNC(FIELD_VOID, "StopPatrol", InputStopPatrol)
DATA_INPUTFUNC(FIELD_VOID, "StartBreakableMovement", InputStartBreakableMovement)
DATA_INPUTFUNC(FIELD_VOID, "StopBreakableMovement", InputStopBreakableMovement)
DATA_INPUTFUNC(FIELD_VOID, "StartPatrolBreakable", InputStartPatrolBreakable)
DATA_INPUTFUNC(FIELD_VOID, "ChooseFarthestPathPoint", InputChooseFarthestPathPoint)
DATA_INPUTFUNC(FIELD_VOID, "ChooseNearestPathPoint", InputChooseNearestPathPoint)
DATA_INPUTFUNC(FIELD_INTEGER, "InputStartLeading", InputStartLeading)
DATA_INPUTFUNC(FIELD_VOID, "InputStopLeading", InputStopLeading)
DATA_END()

// --- save and restore ------------------------------------------------------------------------------------

void CAI_TrackPather::OnSave(IEntitySaveUtils* utils)
{
	// Only the names travel: the handles are found again by them.
	auto nameOf = [](const EHANDLE& handle) {
		// The track may have been removed since the handle was set; it is then saved as no name,
		// and OnRestore leaves that handle null.
		CBaseEntity* entity = handle.Get();
		return entity ? entity->GetEntityName() : STRING_NONE;
	};
	m_strCurrentPathName = nameOf(m_pCurrentPathTarget);
	m_strDestPathName = nameOf(m_pDestPathTarget);
	m_strLastPathName = nameOf(m_pLastPathTarget);
	m_strTargetNearestPathName = nameOf(m_pTargetNearestPath);
	BaseClass::OnSave(utils);
}

void CAI_TrackPather::OnRestore()
{
	BaseClass::OnRestore();
	// The lookup does not check the kind of entity. If the name belongs to something other than a
	// track, the getters still return null, because they go through TrackOf.
	auto find = [](string_t name) -> CBaseEntity* {
		return name != STRING_NONE ? gEntList.FindEntityByName(nullptr, name) : nullptr;
	};
	m_pCurrentPathTarget = find(m_strCurrentPathName);
	m_pDestPathTarget = find(m_strDestPathName);
	m_pLastPathTarget = find(m_strLastPathName);
	m_pTargetNearestPath = find(m_strTargetNearestPathName);
}

// --- set-up and simple queries ---------------------------------------------------------------------------

void CAI_TrackPather::SetupTrackPathing(float trackTolerance, float targetDistanceThreshold, float avoidDistance)
{
	m_flTargetTolerance = trackTolerance;
	m_flTargetDistanceThreshold = targetDistanceThreshold;
	m_flAvoidDistance = avoidDistance;
	m_pCurrentPathTarget = m_pDestPathTarget = m_pLastPathTarget = m_pTargetNearestPath = nullptr;
	m_bLeading = m_bForcedMove = m_bPatrolling = m_bPatrolBreakable = false;
	m_flLeadDistance = 0.0f;
	m_flPathMaxSpeed = 0.0f;
	m_nPauseState = PAUSE_NONE;
	// ChooseDestination waits only while this time lies in the future, so the first search may run
	// at once.
	m_flEnemyPathUpdateTime = Now();
	m_bMovingForward = true;
	// With no track chosen yet, the NPC's own position serves as goal and segment start, so
	// position queries stay meaningful.
	m_vecDesiredPosition = m_vecSegmentStartPoint = m_vecSegmentStartSplinePoint = GetAbsOrigin();
	m_bChooseFarthestPoint = true;
	// So large that the reach limit in ChooseTrackNearTarget has no practical effect until a
	// smaller distance is set.
	m_flFarthestPathDist = 1e10f;
}

// These getters also return disabled tracks, so code that needs a usable one has to pass the
// result through Valid.
CPathTrack* CAI_TrackPather::GetCurrentPathTarget() const { return TrackOf(m_pCurrentPathTarget); }
CPathTrack* CAI_TrackPather::GetDestPathTarget() const { return TrackOf(m_pDestPathTarget); }
CPathTrack* CAI_TrackPather::GetLastPathTarget() const { return TrackOf(m_pLastPathTarget); }
CPathTrack* CAI_TrackPather::GetTargetNearestPath() const { return TrackOf(m_pTargetNearestPath); }

bool CAI_TrackPather::IsNearDesiredPosition()
{
	return (WorldSpaceCenter() - m_vecDesiredPosition).Length() < kNearDesiredDistance;
}

// Sweeps a box 8 units wide, ignoring this NPC, and returns null for a clear path. A trace that
// starts inside something counts as blocked even when its fraction is 1.
CBaseEntity* CAI_TrackPather::FindTrackBlocker(const Vector& start, const Vector& end)
{
	TraceResult trace;
	const Vector half(kBlockerHalfSize, kBlockerHalfSize, kBlockerHalfSize);
	UTIL_TraceHull(start, end, -half, half, kShotMask, this, 0, &trace);
	if (trace.fraction >= 1.0f && !trace.startsolid)
		return nullptr;
	return TraceHitEntity(trace);
}

// Starting to lead ends a patrol. The lead distance is left as it was, unlike in
// InputStartLeading.
void CAI_TrackPather::SetLeading(bool leading)
{
	m_bLeading = leading;
	if (leading)
		m_bPatrolling = false;
}

// The chain direction turned a quarter to the right, level: a chain running along (1, 0, 0) gives
// (0, -1, 0).
Vector CAI_TrackPather::TargetChainSideDirection() const
{
	return Vector(m_vecTargetPathDir.y, -m_vecTargetPathDir.x, 0.0f);
}

// The chain direction is refreshed only by ChooseLeadDestination, which does not run during a
// forced move or without leading. The speed is 0 then, rather than measured against an old
// direction.
float CAI_TrackPather::TargetSpeedAlongChain()
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || !m_bLeading || m_bForcedMove)
		return 0.0f;
	return DotProduct(enemy->GetSmoothedVelocity(), TargetChainDirection());
}

// Positive when the enemy moves to the right of the chain direction, negative to the left; 0 under
// the same conditions as the speed along the chain.
float CAI_TrackPather::TargetSpeedAcrossChain()
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || !m_bLeading || m_bForcedMove)
		return 0.0f;
	return DotProduct(enemy->GetSmoothedVelocity(), TargetChainSideDirection());
}

// Projects the NPC onto the line from the segment start to the current track and returns the
// fraction covered. The fraction is not clamped: 120 units along a 100-unit segment gives 1.2 and
// a point beyond the track. CurrentTargetReached relies on this to notice a track that was
// overflown.
float CAI_TrackPather::NearestPointOnSegment(Vector* point) const
{
	CPathTrack* current = GetCurrentPathTarget();
	if (!current)
	{
		*point = GetAbsOrigin();
		return 0.0f;
	}
	const Vector start = m_vecSegmentStartPoint;
	const Vector segment = current->GetAbsOrigin() - start;
	const float lengthSqr = segment.LengthSqr();
	// A segment that starts on its own track has nowhere left to go: it is at its end.
	if (lengthSqr <= 0.0f)
	{
		*point = current->GetAbsOrigin();
		return 1.0f;
	}
	const float t = DotProduct(GetAbsOrigin() - start, segment) / lengthSqr;
	*point = start + segment * t;
	return t;
}

// Follows chain order, not travel order. It uses the stretch leading into the track, the stretch
// leaving it when there is no usable previous track, and +x for a lone or null track.
Vector CAI_TrackPather::ChainDirectionAt(CPathTrack* track) const
{
	if (CPathTrack* previous = Neighbour(track, false))
		return Unit(track->GetAbsOrigin() - previous->GetAbsOrigin());
	if (CPathTrack* next = Neighbour(track, true))
		return Unit(next->GetAbsOrigin() - track->GetAbsOrigin());
	return Vector(1, 0, 0);
}

// While travelling backward this points against the flight, since it follows the order of the
// chain.
void CAI_TrackPather::CurrentChainDirection(Vector* direction) const
{
	CPathTrack* current = GetCurrentPathTarget();
	*direction = current ? ChainDirectionAt(current) : Vector(0, 0, 1);
}

void CAI_TrackPather::NextSegmentDirection(Vector* direction) const
{
	*direction = Vector(0, 0, 0);
	CPathTrack* current = GetCurrentPathTarget();
	// A pause gives the zero vector, as does a current track that is the destination or has no
	// usable next one: there is no turn to prepare for.
	if (m_nPauseState != PAUSE_NONE || !current)
		return;
	CPathTrack* next = NextInTravelDirection(current);
	if (!next)
		next = current;
	if (next == current || current == GetDestPathTarget())
		return;
	// The direction shrinks with the sharpness of the turn: straight on keeps length 1, a 60
	// degree turn gives 0.5, and 90 degrees or more gives 0.
	const Vector ahead = Unit(next->GetAbsOrigin() - current->GetAbsOrigin());
	const Vector coming = Unit(current->GetAbsOrigin() - m_vecSegmentStartPoint);
	*direction = ahead * std::clamp(DotProduct(coming, ahead), 0.0f, 1.0f);
}

// Blends the radii of the two tracks around the NPC by how far it has come between them. With
// radii 100 and 200, a quarter of the way gives 125. Without a track behind, both ends are the
// current track, the length is 0 and its own radius results.
float CAI_TrackPather::BlendedTrackRadius() const
{
	CPathTrack* current = GetCurrentPathTarget();
	if (!m_bLeading || m_bForcedMove || !current)
		return 0.0f;
	CPathTrack* previous = NextAgainstTravelDirection(current);
	if (!previous)
		previous = current;
	const Vector a = previous->GetAbsOrigin();
	const Vector segment = current->GetAbsOrigin() - a;
	const float lengthSqr = segment.LengthSqr();
	const float t = lengthSqr > 0.0f ? std::clamp(DotProduct(GetAbsOrigin() - a, segment) / lengthSqr, 0.0f, 1.0f)
									 : 1.0f;
	return previous->m_flRadius + (current->m_flRadius - previous->m_flRadius) * t;
}

// --- the chain -------------------------------------------------------------------------------------------

CPathTrack* CAI_TrackPather::NextInTravelDirection(CPathTrack* track) const
{
	return Neighbour(track, m_bMovingForward);
}

CPathTrack* CAI_TrackPather::NextAgainstTravelDirection(CPathTrack* track) const
{
	return Neighbour(track, !m_bMovingForward);
}

// A stretch between two tracks is known by its forward end. On a chain A, B, C, a point between B
// and C belongs to C, but a backward flight has to aim for B to get past that point, so the
// previous track is returned. At the first track there is none and the track itself stands.
CPathTrack* CAI_TrackPather::TrackForTravelDirection(CPathTrack* track) const
{
	if (m_bMovingForward)
		return track;
	CPathTrack* previous = Neighbour(track, false);
	return previous ? previous : track;
}

// Sums the straight lengths from start to end in one direction. The walk stops at a disabled
// track, a chain end or a track already visited, so a loop without the end track finishes too,
// with kNoDistance. Equal non-null tracks give 0 without a walk.
float CAI_TrackPather::ChainDistance(CPathTrack* start, CPathTrack* end, bool forward) const
{
	if (start && start == end)
		return 0.0f;
	ChainWalk walk;
	float sum = 0.0f;
	for (CPathTrack* track = Valid(start); track && !track->WasWalked();)
	{
		track->MarkWalked();
		CPathTrack* next = Neighbour(track, forward);
		if (!next)
			break;
		sum += (next->GetAbsOrigin() - track->GetAbsOrigin()).Length();
		if (next == end)
			return sum;
		track = next;
	}
	return kNoDistance;
}

// Ties go forward, and so does the case where neither direction reaches the end, because both
// distances are then kNoDistance.
bool CAI_TrackPather::IsForwardShorter(CPathTrack* start, CPathTrack* end) const
{
	return ChainDistance(start, end, false) >= ChainDistance(start, end, true);
}

bool CAI_TrackPather::AreOnOneChain(CPathTrack* a, CPathTrack* b) const
{
	// Two null tracks also count as equal, which is why FlyAlongChainTo still has to check its
	// track with Valid afterwards.
	if (a == b)
		return true;
	for (bool forward : {false, true})
	{
		ChainWalk walk;
		for (CPathTrack* track = Valid(a); track && !track->WasWalked(); track = Neighbour(track, forward))
		{
			if (track == b)
				return true;
			track->MarkWalked();
		}
	}
	return false;
}

CPathTrack* CAI_TrackPather::ChooseTrackNearTarget(CPathTrack* start, const Vector& target, float avoidRadius,
												   bool checkVisibility, bool farthest)
{
	// Without a start track the search runs on the chain of the present destination.
	CPathTrack* first = Valid(start ? start : GetDestPathTarget());
	if (!first)
		return nullptr;
	CBaseEntity* targetEntity = GetPatherTargetEntity();
	CBaseEntity* targetVehicle = nullptr;
	if (CBasePlayer* player = ToBasePlayer(targetEntity))
		targetVehicle = player->GetVehicleEntity();

	float best = farthest ? 0.0f : 999999999.0f;
	// Applies to the farthest search only. With a farthest distance of 5000 and a threshold of 500
	// the reach is 4000; the comparison is made on squares.
	const float reach = m_flFarthestPathDist - 2.0f * m_flTargetDistanceThreshold;
	const float limit = reach * reach;
	CPathTrack* result = nullptr;
	for (bool forward : {false, true})
	{
		// Each direction gets fresh marks, otherwise the second walk would stop at once on the
		// start track, which the first has marked.
		ChainWalk walk;
		for (CPathTrack* track = first; track && !track->WasWalked(); track = Neighbour(track, forward))
		{
			track->MarkWalked();
			const Vector origin = track->GetAbsOrigin();
			const float d = (origin - target).LengthSqr();
			// The distance tests come first so that a trace is spent only on tracks that could
			// still win.
			if (!farthest && d >= best)
				continue;
			// A farther track normally wins. Once the best lies beyond the reach, the next track
			// that passes the remaining tests replaces it, even a nearer one.
			if (farthest && d <= best && best <= limit)
				continue;
			// Height is ignored here: a track straight above the target is still too near. A
			// radius of 0 turns the test off.
			if (avoidRadius != 0.0f && Distance2DSqr(origin, target) <= avoidRadius * avoidRadius)
				continue;
			if (checkVisibility)
			{
				CBaseEntity* blocker = FindTrackBlocker(origin, target);
				// Hitting the target, or the vehicle the target player sits in, counts as a clear
				// view. During a forced move this exception is dropped and whatever is hit rules
				// the track out.
				const bool onlyTheTarget = (blocker == targetEntity || (targetVehicle && blocker == targetVehicle));
				if (blocker && !(onlyTheTarget && !m_bForcedMove))
					continue;
			}
			result = track;
			best = d;
		}
	}
	return result;
}

bool CAI_TrackPather::TrackSeesTarget(CPathTrack* track)
{
	CBaseEntity* target = GetPatherTargetEntity();
	Vector position;
	// With no target to look for, the answer is yes, so a pause that waits for a view takes hold
	// at the next track reached instead of waiting on.
	if (!target || !GetPatherTargetPoint(&position))
		return true;
	CBaseEntity* blocker = FindTrackBlocker(track->GetAbsOrigin(), position);
	if (!blocker || blocker == target)
		return true;
	CBasePlayer* player = ToBasePlayer(target);
	return player && player->GetVehicleEntity() && blocker == player->GetVehicleEntity();
}

// Level distance from the path, positive to the right and negative to the left; direction must
// have length 1. For direction (1, 0, 0) a position 30 units toward +y gives -30.
float CAI_TrackPather::SignedOffsetFromPath(const Vector& pathPoint, const Vector& direction, const Vector& position)
{
	Vector rest = position - pathPoint;
	rest -= direction * DotProduct(rest, direction);
	const float offset = std::sqrt(rest.x * rest.x + rest.y * rest.y);
	const Vector left(-direction.y, direction.x, 0.0f);
	return DotProduct(rest, left) > 0.0f ? -offset : offset;
}

// Measures every stretch in both directions from the start track and returns the forward end of
// the nearest one, with the direction in chain order. A chain of one track has no stretch and
// returns null. When there is no usable track to start from, the outputs stay untouched.
CPathTrack* CAI_TrackPather::ProjectOntoChain(CPathTrack* start, const Vector& position, Vector* point,
											  Vector* direction, float* offset)
{
	CPathTrack* first = Valid(start ? start : GetDestPathTarget());
	if (!first)
		return nullptr;
	float bestHorizontal = 1e9f, best3D = 1e9f;
	CPathTrack* result = nullptr;
	Vector bestPoint = first->GetAbsOrigin(), bestDirection(1, 0, 0);
	for (bool forward : {false, true})
	{
		ChainWalk walk;
		for (CPathTrack* track = first; track && !track->WasWalked();)
		{
			// Marking before the stretch is measured lets a loop's closing stretch count once
			// before the walk ends at the start track.
			track->MarkWalked();
			CPathTrack* neighbour = Neighbour(track, forward);
			if (!neighbour)
				break;
			if (track->m_paltpath)
				Warning("%s: Alternative paths in path_track not allowed when using the leading behavior!\n",
						GetDebugName());
			const Vector a = track->GetAbsOrigin(), b = neighbour->GetAbsOrigin();
			const Vector segment = b - a;
			const float lengthSqr = segment.LengthSqr();
			const float t =
				lengthSqr > 0.0f ? std::clamp(DotProduct(position - a, segment) / lengthSqr, 0.0f, 1.0f) : 0.0f;
			const Vector nearest = a + segment * t;
			const float h = Distance2DSqr(position, nearest);
			const float dz = position.z - nearest.z;
			// The level distance decides; height matters only between stretches exactly equally
			// far on the level, such as tracks stacked above each other.
			const bool better = h < bestHorizontal || (h == bestHorizontal && h + dz * dz < best3D);
			if (better)
			{
				// Walking backward, the track being left is the forward end and the segment points
				// against the chain, hence the other track and the reversed sign.
				result = forward ? neighbour : track;
				bestHorizontal = h;
				best3D = h + dz * dz;
				bestPoint = nearest;
				bestDirection = forward ? segment : -segment;
			}
			track = neighbour;
		}
	}
	*point = bestPoint;
	*direction = Unit(bestDirection);
	*offset = SignedOffsetFromPath(bestPoint, *direction, position);
	return result;
}

CPathTrack* CAI_TrackPather::WalkDistanceAlongChain(const Vector& startPoint, CPathTrack* track, float distance,
													Vector* point) const
{
	track = Valid(track);
	// The track passed in is the forward end of the stretch holding the start point. Going
	// backward, the first track to meet is the other end.
	if (distance <= 0.0f && track)
		if (CPathTrack* previous = Neighbour(track, false))
			track = previous;
	*point = startPoint;
	if (!track)
		return nullptr;
	const bool ahead = distance > 0.0f;
	// Example with tracks at x 0, 100 and 200, starting at 150 with the track at 200: +30 ends at
	// 180 and returns the track at 200. A distance of -80 uses 50 to reach 100 and 30 more to stop
	// at 70, and returns the track at 100, the forward end of that stretch.
	float remaining = std::fabs(distance);
	// Coincident tracks on a loop would otherwise be walked without end.
	for (int step = 0; track && step < CPathTrack::kMaxWalkSteps; ++step)
	{
		CPathTrack* neighbour = Neighbour(track, ahead);
		const float d = (track->GetAbsOrigin() - *point).Length();
		if (d > remaining)
		{
			MoveToward(point, track->GetAbsOrigin(), remaining);
			return ahead ? track : Neighbour(track, true);
		}
		*point = track->GetAbsOrigin();
		remaining -= d;
		// The chain ends before the distance is used up, so the point stays on its last track.
		if (!neighbour)
			return ahead ? track : Neighbour(track, true);
		track = neighbour;
	}
	return track;
}

void CAI_TrackPather::BeginSegmentTo(CPathTrack* track)
{
	// The segment starts at the NPC itself, so progress along it begins at 0. The spline point
	// lies two seconds of the present velocity behind, for example 200 units back at speed 100.
	// The track must not be null.
	m_vecSegmentStartPoint = GetAbsOrigin();
	m_vecSegmentStartSplinePoint = GetAbsOrigin() - GetAbsVelocity() * 2.0f;
	m_pCurrentPathTarget = track;
	m_vecDesiredPosition = track->GetAbsOrigin();
}

// --- scripted moves ----------------------------------------------------------------------------------------

void CAI_TrackPather::FlyAlongChainTo(CPathTrack* track)
{
	CPathTrack* current = nullptr;
	// On the same chain the segment being flown is kept and only the destination changes. On
	// another chain the NPC first heads for that chain's track nearest to itself.
	if (AreOnOneChain(track, GetDestPathTarget()))
	{
		if (!Valid(track))
			return;
		m_pDestPathTarget = track;
		current = GetCurrentPathTarget();
	}
	else
	{
		current = ChooseTrackNearTarget(track, WorldSpaceCenter(), 0.0f, false, false);
		if (!Valid(current))
			return;
		BeginSegmentTo(current);
		m_pDestPathTarget = track;
	}
	m_bMovingForward = IsForwardShorter(current, track);
	// Holds off the automatic choice of a destination; AdvanceOnReach clears it at the
	// destination, or at the first track reached when leading.
	m_bForcedMove = true;
}

void CAI_TrackPather::JoinChainAt(CPathTrack* track)
{
	// An NPC already on this chain keeps its course and destination.
	if (AreOnOneChain(track, GetDestPathTarget()))
		return;
	CPathTrack* current = ChooseTrackNearTarget(track, WorldSpaceCenter(), 0.0f, false, false);
	if (!Valid(current))
		return;
	BeginSegmentTo(current);
	m_pDestPathTarget = current;
	m_bMovingForward = true;
	// The forced move sends a leading NPC through AdvanceOnReach first, so choosing a lead point
	// waits until it has reached the new chain.
	if (m_bLeading)
		m_bForcedMove = true;
}

CPathTrack* CAI_TrackPather::FindNamedTrack(const char* name, bool nameTheFoundEntity) const
{
	// A null or empty name is not looked up; it warns and returns null like an unknown one.
	const char* wanted = name ? name : "";
	CBaseEntity* entity = *wanted ? gEntList.FindEntityByName(nullptr, wanted) : nullptr;
	if (!entity)
	{
		DevWarning("%s: Could not find path_track '%s'!\n", GetClassname(), wanted);
		return nullptr;
	}
	CPathTrack* track = CPathTrack::Instance(entity);
	if (!track)
	{
		// Joining names what it found; a flight names itself and what it was asked for.
		if (nameTheFoundEntity)
			DevWarning("%s: Specified entity '%s' must be a path_track!\n", entity->GetClassname(),
					   STRING(entity->GetEntityName()));
		else
			DevWarning("%s: Specified entity '%s' must be a path_track!\n", GetClassname(), wanted);
	}
	return track;
}

void CAI_TrackPather::JoinChainAt(const char* name)
{
	if (CPathTrack* track = FindNamedTrack(name, true))
		JoinChainAt(track);
}

void CAI_TrackPather::FlyAlongChainTo(const char* name)
{
	if (CPathTrack* track = FindNamedTrack(name, false))
		FlyAlongChainTo(track);
}

// --- inputs ------------------------------------------------------------------------------------------------

void CAI_TrackPather::InputSetTrack(InputData& data) { JoinChainAt(data.value.String()); }
void CAI_TrackPather::InputFlyToPathTrack(InputData& data) { OnFlyToTrackInput(data); }
void CAI_TrackPather::OnFlyToTrackInput(InputData& data) { FlyAlongChainTo(data.value.String()); }
void CAI_TrackPather::InputStartPatrol(InputData&) { m_bPatrolling = true; }
void CAI_TrackPather::InputStopPatrol(InputData&) { m_bPatrolling = false; }
// While this is set, ChooseDestination may replace a forced move, and may end a patrol once there
// is an enemy.
void CAI_TrackPather::InputStartBreakableMovement(InputData&) { m_bPatrolBreakable = true; }
void CAI_TrackPather::InputStopBreakableMovement(InputData&) { m_bPatrolBreakable = false; }

void CAI_TrackPather::InputStartPatrolBreakable(InputData&)
{
	m_bPatrolling = true;
	m_bPatrolBreakable = true;
}

void CAI_TrackPather::InputChooseFarthestPathPoint(InputData&) { m_bChooseFarthestPoint = true; }
void CAI_TrackPather::InputChooseNearestPathPoint(InputData&) { m_bChooseFarthestPoint = false; }

void CAI_TrackPather::InputStartLeading(InputData& data)
{
	m_bLeading = true;
	m_bPatrolling = false;
	// The sign counts in chain order: 500 aims at a point 500 units ahead of the target on the
	// chain, -500 at one behind it.
	m_flLeadDistance = static_cast<float>(data.value.Int());
}

void CAI_TrackPather::InputStopLeading(InputData&) { m_bLeading = false; }

// --- each think --------------------------------------------------------------------------------------------

void CAI_TrackPather::UpdateTrackFollowing()
{
	if (!Valid(m_pDestPathTarget.Get()) && m_target != STRING_NONE)
	{
		// The name is cleared before the flight starts, so a name that leads to no track is tried
		// and warned about once, not on each think.
		const string_t first = m_target;
		m_target = STRING_NONE;
		FlyAlongChainTo(STRING(first));
	}
	// A forced move while leading takes the ordinary branch below, where the first track reached
	// clears the flag; leading then takes over.
	if (m_bLeading && !m_bForcedMove)
	{
		ChooseLeadDestination();
		AdvanceOnReachLeading();
		return;
	}
	if (GetCurrentPathTarget())
	{
		ChooseDestination();
		AdvanceOnReach();
	}
}

void CAI_TrackPather::ChooseDestination()
{
	if (m_bForcedMove && !m_bPatrolBreakable)
		return;
	if (m_bPatrolling)
	{
		// Only an enemy breaks a breakable patrol, and the patrol does not resume by itself
		// afterwards.
		if (!m_bPatrolBreakable || !GetEnemy())
			return;
		m_bPatrolling = false;
	}
	Vector target;
	// A new search needs a target point, a second since the last successful one and a target that
	// has moved by at least the threshold. The time and position are stored only at the end, so a
	// search without a usable track is repeated on the next think.
	if (!GetPatherTargetPoint(&target) || m_flEnemyPathUpdateTime > Now() ||
		(target - m_vecLastGoalCheckPosition).Length() < m_flTargetDistanceThreshold)
		return;
	CPathTrack* current = GetCurrentPathTarget();
	CPathTrack* best = ChooseTrackNearTarget(current, target, m_flAvoidDistance, true, m_bChooseFarthestPoint);
	if (!Valid(best))
		return;
	if (best != GetDestPathTarget())
	{
		// When the shorter way lies behind, the NPC turns toward the next track in the new
		// direction at once instead of finishing its segment. If the best track is the current
		// one, or there is none that way, it keeps flying to the current track.
		const bool forward = IsForwardShorter(current, best);
		if (forward != m_bMovingForward)
		{
			m_bMovingForward = forward;
			if (best != current)
				if (CPathTrack* next = NextInTravelDirection(current))
					BeginSegmentTo(next);
		}
		m_pDestPathTarget = best;
	}
	m_vecLastGoalCheckPosition = target;
	m_flEnemyPathUpdateTime = Now() + 1.0f;
}

// Reached means level with or past the track, or a projected point within tolerance of it. The
// projected point is used, not the NPC's position, so flying well to the side of the chain still
// passes its tracks.
bool CAI_TrackPather::CurrentTargetReached(Vector* nearest) const
{
	CPathTrack* current = GetCurrentPathTarget();
	const float t = NearestPointOnSegment(nearest);
	return current && (t >= 1.0f || (*nearest - current->GetAbsOrigin()).Length() < m_flTargetTolerance);
}

void CAI_TrackPather::PassTrack(CPathTrack* track)
{
	// A track counts as reached on every think while the NPC waits at it; this check makes its
	// input fire once per arrival.
	if (track == GetLastPathTarget())
		return;
	m_flPathMaxSpeed = track->m_flSpeed;
	track->AcceptInput("InPass", this, this, variant_t(), 0);
	m_pLastPathTarget = track;
}

// Returns the current track when it has been reached and null otherwise. The debug drawing happens
// here only for the null case, as the callers draw after advancing.
CPathTrack* CAI_TrackPather::ReachedCurrentTrack(Vector* nearest, Vector* target)
{
	*target = m_vecDesiredPosition;
	GetPatherTargetPoint(target);
	if (CurrentTargetReached(nearest))
		return GetCurrentPathTarget();
	DrawPatherDebug(*nearest, *target);
	return nullptr;
}

void CAI_TrackPather::AdvanceOnReach()
{
	Vector nearest, target;
	CPathTrack* current = ReachedCurrentTrack(&nearest, &target);
	if (!current)
		return;
	if (m_bLeading)
		m_bForcedMove = false;
	// Comes before the pause checks, so the track fires and becomes the last one passed even when
	// the NPC stops there.
	PassTrack(current);
	if (m_nPauseState == PAUSE_HERE)
		return;
	// Waits through tracks without a view and turns into a pause in place at the first one that
	// sees the target.
	if (m_nPauseState == PAUSE_AT_NEXT_LOS_TRACK && TrackSeesTarget(current))
	{
		m_nPauseState = PAUSE_HERE;
		return;
	}
	if (current == GetDestPathTarget())
	{
		m_bForcedMove = false;
		NextPatrolLeg();
	}
	// Tested anew rather than as an else, because NextPatrolLeg may just have set another
	// destination.
	if (current != GetDestPathTarget())
	{
		CPathTrack* next = NextInTravelDirection(current);
		// PassTrack has made the reached track the last one, so with no usable next track the NPC
		// stays at it.
		m_pCurrentPathTarget = next ? next : GetLastPathTarget();
	}
	else
	{
		m_bMovingForward = true;
	}
	if (CPathTrack* now = GetCurrentPathTarget())
		m_vecDesiredPosition = now->GetAbsOrigin();
	// The old segment start has to be copied before the next lines overwrite it. If the NPC stays
	// at its destination, the new segment has length 0, which NearestPointOnSegment reports as
	// finished.
	m_vecSegmentStartSplinePoint = m_vecSegmentStartPoint;
	if (CPathTrack* last = GetLastPathTarget())
		m_vecSegmentStartPoint = last->GetAbsOrigin();
	DrawPatherDebug(nearest, target);
}

void CAI_TrackPather::NextPatrolLeg()
{
	if (m_bPatrolling && ShouldPatrolCornerByCorner())
	{
		// One track on, so a track closed while flying turns the patrol at the next corner.
		CPathTrack* start = GetDestPathTarget();
		if (!start)
			return;
		CPathTrack* next = NextInTravelDirection(start);
		if (!next)
		{
			// At the end of the chain, or before a closed track, the patrol turns round. If there
			// is no track that way either, the destination stays.
			m_bMovingForward = !m_bMovingForward;
			next = NextInTravelDirection(start);
		}
		if (next)
			m_pDestPathTarget = next;
		return;
	}
	// Two turns without a new destination: no track either way; the destination stays.
	for (int turns = 0; m_bPatrolling && turns < 2; ++turns)
	{
		CPathTrack* start = GetDestPathTarget();
		if (!start)
			return;
		if (AllowsLoopPatrol())
		{
			bool loops = false;
			{
				// The inner block ends this walk before the next one opens, so the marks set here
				// do not stop the second walk.
				ChainWalk walk;
				start->MarkWalked();
				for (CPathTrack* track = NextInTravelDirection(start); track; track = NextInTravelDirection(track))
				{
					if (track->WasWalked())
					{
						loops = true;
						break;
					}
					track->MarkWalked();
				}
			}
			if (loops || !NextInTravelDirection(start))
				m_bMovingForward = !m_bMovingForward;
			ChainWalk walk;
			start->MarkWalked();
			// Stops before coming back to the start, so on a loop the destination is the last
			// track before it and the patrol has somewhere to go.
			for (CPathTrack* track = NextInTravelDirection(start); track && track != start && !track->WasWalked();
				 track = NextInTravelDirection(track))
			{
				track->MarkWalked();
				m_pDestPathTarget = track;
			}
			return;
		}
		// On a chain A, B, C, arriving at C turns the direction and leads to A. Starting at A
		// while moving forward, the first turn finds nothing behind A, and the second turns
		// forward again and reaches C.
		m_bMovingForward = !m_bMovingForward;
		int steps = 0;
		for (CPathTrack* track = NextInTravelDirection(start); track; track = NextInTravelDirection(track))
		{
			// This walk keeps no marks, so the step count is what ends it on a loop; the
			// destination is then the track it had got to.
			if (++steps > kMaxPatrolSteps)
			{
				DevMsg(1, "WARNING: Looping path for %s\n", GetDebugName());
				break;
			}
			m_pDestPathTarget = track;
		}
		if (GetDestPathTarget() != start)
			return;
	}
}

void CAI_TrackPather::ChooseLeadDestination()
{
	Vector target;
	if (!GetPatherTargetPoint(&target))
		return;
	Vector point, direction;
	float offset = 0.0f;
	CPathTrack* nearest = ProjectOntoChain(GetCurrentPathTarget(), target, &point, &direction, &offset);
	if (!Valid(nearest))
		return;
	// Kept for the speed, side and distance queries, which measure against the target's place on
	// the chain.
	m_flTargetDistFromPath = offset;
	m_vecTargetPathDir = direction;
	m_vecTargetPathPoint = point;
	m_pTargetNearestPath = nearest;

	// The desired position is updated even when the track returned is the same, so the lead point
	// slides along the stretch with the target.
	CPathTrack* lead = WalkDistanceAlongChain(point, nearest, m_flLeadDistance, &m_vecDesiredPosition);
	if (!lead || lead == GetDestPathTarget())
		return;
	CPathTrack* current = GetCurrentPathTarget();
	bool forward = m_bMovingForward;
	// The comparison needs the end of the lead stretch that this flight meets last; if that is the
	// current track, the direction stands.
	CPathTrack* along = TrackForTravelDirection(lead);
	if (along != current)
		forward = IsForwardShorter(current, along);
	if (forward != m_bMovingForward && current)
	{
		m_bMovingForward = forward;
		// After a turn the segment starts at the track the NPC was heading for, not at its own
		// position, so it stays on the chain.
		m_vecSegmentStartPoint = current->GetAbsOrigin();
		if (CPathTrack* next = NextInTravelDirection(current))
			m_pCurrentPathTarget = next;
	}
	m_pDestPathTarget = lead;
}

void CAI_TrackPather::AdvanceOnReachLeading()
{
	Vector nearest, target;
	CPathTrack* current = ReachedCurrentTrack(&nearest, &target);
	if (!current)
		return;
	PassTrack(current);
	CPathTrack* lead = GetDestPathTarget();
	// The destination is the forward end of its stretch, so a backward flight is finished at the
	// other end.
	if (lead && !m_bMovingForward)
		if (CPathTrack* previous = Neighbour(lead, false))
			lead = previous;
	if (lead == current)
	{
		m_bForcedMove = false;
		NextPatrolLeg();
		lead = TrackForTravelDirection(GetDestPathTarget());
	}
	if (lead == current)
	{
		// With nowhere further to go, the segment remains the stretch just flown, so the NPC's
		// progress is still measured along the chain. The desired position is not set here, since
		// ChooseLeadDestination does that on each think.
		CPathTrack* behind = NextAgainstTravelDirection(current);
		m_vecSegmentStartPoint = behind ? behind->GetAbsOrigin() : current->GetAbsOrigin();
	}
	else
	{
		CPathTrack* next = NextInTravelDirection(current);
		m_pCurrentPathTarget = next ? next : GetLastPathTarget();
		if (CPathTrack* last = GetLastPathTarget())
			m_vecSegmentStartPoint = last->GetAbsOrigin();
	}
	DrawPatherDebug(nearest, target);
}

// --- distances along the chain -----------------------------------------------------------------------------

float CAI_TrackPather::ChainDistanceToPoint(CPathTrack* start, CPathTrack* end, const Vector& point,
											bool forward) const
{
	// Starts from the NPC's projected point and measures on the level. With tracks at x 0, 100 and
	// 200, going forward from 50 to a point at 160 gives 50 + 60 = 110. Going backward from 150 to
	// 30 gives -50 - 70 = -120.
	Vector walkPoint;
	NearestPointOnSegment(&walkPoint);
	float sum = 0.0f;
	ChainWalk walk;
	for (CPathTrack* track = Valid(start); track && !track->WasWalked(); track = Neighbour(track, forward))
	{
		track->MarkWalked();
		if (track == end)
		{
			float d = std::sqrt(Distance2DSqr(walkPoint, point));
			if (DotProduct(point - walkPoint, ChainDirectionAt(track)) <= 0.0f)
				d = -d;
			return sum + d;
		}
		const float d = std::sqrt(Distance2DSqr(walkPoint, track->GetAbsOrigin()));
		sum += forward ? d : -d;
		walkPoint = track->GetAbsOrigin();
	}
	// The end track was not met; the result is the length walked until the chain ended or closed.
	return sum;
}

float CAI_TrackPather::DistanceToDesiredPosition()
{
	return ChainDistanceToPoint(GetCurrentPathTarget(), GetDestPathTarget(), m_vecDesiredPosition, m_bMovingForward);
}

// Measures to the target's own nearest point on the chain, not to the point the lead distance puts
// ahead of it.
float CAI_TrackPather::DistanceToLeadPoint()
{
	CPathTrack* end = GetTargetNearestPath();
	if (end && !m_bMovingForward)
		if (CPathTrack* previous = Neighbour(end, false))
			end = previous;
	CPathTrack* current = GetCurrentPathTarget();
	const bool forward = IsForwardShorter(current, end);
	// Both tracks were named for the travel direction. On a chain A, B, C, flying from B to C with
	// the target between A and B, the shorter way is back: the current track becomes B and the end
	// becomes A.
	if (forward != m_bMovingForward)
	{
		if (CPathTrack* moved = Neighbour(current, forward))
			current = moved;
		if (CPathTrack* moved = Neighbour(end, forward))
			end = moved;
	}
	return ChainDistanceToPoint(current, end, m_vecTargetPathPoint, forward);
}

// Starts at the NPC's projected point, follows the travel direction for the given distance and
// then shifts sideways. With direction (1, 0, 0), a positive shift goes toward -y.
void CAI_TrackPather::PointAheadOnChain(float distance, float sideways, Vector* point)
{
	NearestPointOnSegment(point);
	CPathTrack* current = GetCurrentPathTarget();
	Vector direction(1, 0, 0);
	if (distance == 0.0f)
	{
		if (current)
			direction = Unit(current->GetAbsOrigin() - m_vecSegmentStartPoint);
	}
	else
	{
		CPathTrack* stop = TrackForTravelDirection(GetDestPathTarget());
		float remaining = distance;
		ChainWalk walk;
		for (CPathTrack* track = Valid(current); track && !track->WasWalked(); track = NextInTravelDirection(track))
		{
			track->MarkWalked();
			// On the last stretch the point moves toward the desired position and stops there,
			// however much distance is left.
			if (track == stop)
			{
				direction = ChainDirectionAt(track);
				MoveToward(point, m_vecDesiredPosition, remaining);
				break;
			}
			const float d = (track->GetAbsOrigin() - *point).Length();
			if (d > remaining)
			{
				direction = ChainDirectionAt(track);
				MoveToward(point, track->GetAbsOrigin(), remaining);
				break;
			}
			*point = track->GetAbsOrigin();
			remaining -= d;
		}
	}
	*point += Vector(direction.y, -direction.x, 0.0f) * sideways;
}

// Draws only when the variable is 2. Red marks the NPC's projected point, green the current track,
// blue the desired position, white the destination and magenta the track nearest the target. The
// shapes last a tenth of a second, so they need redrawing to stay visible.
void CAI_TrackPather::DrawPatherDebug(const Vector& nearest, const Vector& target) const
{
	if (g_debug_trackpather.GetInt() != 2)
		return;
	constexpr float kTime = 0.1f;
	const Vector small(16, 16, 16), large(24, 24, 24);
	DebugOverlay_Line(m_vecSegmentStartPoint, target, 0, 0, 255, true, kTime);
	DebugOverlay_Box(nearest, -small, small, 255, 0, 0, 0, kTime);
	if (CPathTrack* current = GetCurrentPathTarget())
		DebugOverlay_Box(current->GetAbsOrigin(), -small, small, 0, 255, 0, 0, kTime);
	DebugOverlay_Box(m_vecDesiredPosition, -small, small, 0, 0, 255, 0, kTime);
	if (CPathTrack* dest = GetDestPathTarget())
		DebugOverlay_Box(dest->GetAbsOrigin(), -small, small, 255, 255, 255, 0, kTime);
	if (CPathTrack* nearestTrack = GetTargetNearestPath())
		DebugOverlay_Box(nearestTrack->GetAbsOrigin(), -large, large, 255, 0, 255, 0, kTime);
}

/*
 * Picks the direction an NPC should steer in for its next step of local movement, bending the
 * wanted direction round walls, objects and other actors. Solve first gives up on a zero speed or
 * a target it is no longer getting nearer to. It then turns probe moves, queued obstacles and
 * nearby actors into weighted yaw sectors in m_MoveSolver, lets that choose a yaw, and tests the
 * resulting step before handing it out. The last target, yaw and direction are kept between calls,
 * so that successive solves for one target do not swing back and forth.
 */
#include "server/ai_navigation/ai_planesolver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"

namespace
{
// Seconds without getting nearer to the target before it counts as stalled.
constexpr float kStallTime = 0.75f;
// One probe ahead and two to each side. The count has to be odd: an even one would leave part of
// the arc without a sector.
constexpr int kProbes = 5;
constexpr int kObstacleNPC = AIMST_AVOID_NPC;
constexpr int kOverlaySteeringBit = 0x4000000;

// Equal to no real target, so the first goal after a reset counts as new.
const Vector kUnset(FLT_MAX, FLT_MAX, FLT_MAX);

float WrapYaw(float yaw)
{
	// fmod keeps the sign, so -90 stays negative and becomes 270, while 450 becomes 90.
	yaw = std::fmod(yaw, 360.0f);
	return yaw < 0.0f ? yaw + 360.0f : yaw;
}

Vector YawToVector(float yaw)
{
	const float radians = yaw * 0.017453292f;
	return Vector(std::cos(radians), std::sin(radians), 0.0f);
}

Vector HorizontalUnit(Vector v)
{
	v.z = 0.0f;
	NormalizeVector(v);
	return v;
}

// Half the horizontal diagonal of an entity's box.
float HalfDiagonal(CBaseEntity* entity)
{
	const Vector size = entity->CollisionProp()->OBBMaxs() - entity->CollisionProp()->OBBMins();
	return 0.5f * std::sqrt(size.x * size.x + size.y * size.y);
}
} // namespace

CAI_SteerSolver::CAI_SteerSolver(CAI_BaseNPC* npc) : m_pNPC(npc) { Reset(); }

// The solved yaw and direction need no reset, as they are read only while m_bSolved is true.
// Queued obstacles stay.
void CAI_SteerSolver::Reset()
{
	m_flNearestDist = FLT_MAX;
	m_flNearestTime = FLT_MAX;
	m_vSolvedTarget = kUnset;
	m_bSolved = false;
	m_bStalled = false;
}

// With a hull 32 long, a speed of 20 looks 32 ahead, 80 looks 80 ahead and 200 is held to 120.
float CAI_SteerSolver::LookAheadDist(float speed) const
{
	const float hullLength = AI_HullLength(m_pNPC->GetHullType());
	return hullLength > speed ? hullLength : std::min(speed, 120.0f);
}

// An obstacle counts for one solve only, so it has to be added again before each call of Solve.
void CAI_SteerSolver::AddObstacle(const Vector& center, float radius, CBaseEntity* entity, int kind)
{
	m_Obstacles.push_back({center, radius, kind, EHANDLE(entity)});
}

float CAI_SteerSolver::NPCRadius() const { return HalfDiagonal(m_pNPC); }

bool CAI_SteerSolver::IsTargetStalled(const AILocalMoveGoal_t& goal)
{
	const float distance = (goal.vecTarget - m_pNPC->GetAbsOrigin()).Length2D();
	// Compares with the target stored by the last full solve. A changed target starts the distance
	// and the clock afresh.
	if (!(goal.vecTarget == m_vSolvedTarget))
	{
		m_flNearestDist = distance;
		m_flNearestTime = Now();
		m_bStalled = false;
		return false;
	}
	// Once stalled, a target stays so until it changes or Reset is called, even if the NPC is
	// moved nearer meanwhile.
	if (m_bStalled)
		return true;
	if (distance < m_flNearestDist)
	{
		m_flNearestDist = distance;
		m_flNearestTime = Now();
	}
	else if (Now() - m_flNearestTime > kStallTime)
	{
		m_bStalled = true;
	}
	return m_bStalled;
}

// Returns false, leaving *solution untouched, when no way is found.
bool CAI_SteerSolver::Solve(const AILocalMoveGoal_t& goal, float distClear, Vector* solution)
{
	if (goal.flSpeed == 0.0f || IsTargetStalled(goal))
	{
		// This exit skips SuggestFromObstacles, which normally empties the list; without the
		// clear, old obstacles would leak into a later solve.
		m_Obstacles.clear();
		return false;
	}
	// With almost no clear way ahead the search opens from 270 to 340 degrees, so five sectors of
	// 68 degrees replace five of 54.
	const float arc = distClear < 1.0f ? 340.0f : 270.0f;
	float probeDist = LookAheadDist(goal.flSpeed);
	// Near the goal or a transition, nothing beyond the remaining distance may push the NPC aside.
	if (goal.flags & (MOVE_GOAL_TARGET_IS_GOAL | MOVE_GOAL_TARGET_IS_TRANSITION))
		probeDist = std::min(probeDist, goal.flMaxDist);

	SuggestFromProbes(goal, distClear, probeDist, arc, kProbes);
	Vector direction;
	bool solved = ChooseDirection(goal, goal.directTrace, arc, distClear >= 1.0f, &direction);
	if (solved)
	{
		// The chosen direction is blended and lies between probes, so the distance of one move
		// interval is tested along it before it is accepted.
		const float distance = m_pNPC->GetMotor()->GetMoveInterval() * goal.flSpeed;
		const Vector origin = m_pNPC->GetAbsOrigin();
		solved = m_pNPC->GetMoveProbe()->TestMoveByNavType(
			goal.navType, origin, origin + direction * distance, HITS_NPCSOLID_NAV,
			m_pNPC->GetNavigator()->GetNavTargetEntity(), 100.0f, goal.navType == NAV_GROUND ? PROBE_2D : 0, nullptr);
	}
	// Stored only now, because ChooseDirection compares the goal with the previous target and
	// result.
	m_bSolved = solved;
	m_vSolvedTarget = goal.vecTarget;
	if (m_pNPC->m_debugOverlays & kOverlaySteeringBit)
	{
		const Vector eyes = m_pNPC->EyePosition();
		DebugOverlay_Line(eyes, eyes + goal.vecDir * 20.0f, 255, 255, 255, false, 0.1f);
		if (solved)
			DebugOverlay_Line(eyes, eyes + direction * 20.0f, 255, 255, 0, false, 0.1f);
	}
	if (solved)
		*solution = direction;
	return solved;
}

void CAI_SteerSolver::SuggestFromProbes(const AILocalMoveGoal_t& goal, float distClear, float probeDist, float arc,
										int probes)
{
	m_MoveSolver.ClearRegulations();
	m_bObstructed = false;
	GatherNearbyActors(goal, probeDist);
	if (SuggestFromObstacles(probeDist))
		m_bObstructed = true;

	const float step = arc / static_cast<float>(probes);
	const int half = (probes - 1) / 2;
	const float centerYaw = UTIL_VecToYaw(goal.vecDir);

	const AIMoveTrace_t& direct = goal.directTrace;
	// The caller's direct trace is reused when it covered the same distance as a probe would. One
	// blocked by an NPC is probed again.
	if (std::fabs(probeDist - (distClear + direct.flDistObstructed)) < 0.1f && direct.status != MOVE_STATUS_BLOCKED_NPC)
	{
		if (direct.status != MOVE_STATUS_OK)
		{
			m_bObstructed = true;
			SuggestFromTrace(goal, direct, probeDist, centerYaw, step);
		}
	}
	else if (ProbeDirection(goal, centerYaw, probeDist, step, 0))
	{
		m_bObstructed = true;
	}

	// Each side is swept outwards from the centre. After the first clear probe, the sectors
	// further out are marked as unknown without spending traces on them.
	for (int sign : {1, -1})
	{
		bool clearSeen = false;
		for (int i = 1; i <= half; ++i)
		{
			const int index = sign * i;
			if (clearSeen)
			{
				m_MoveSolver.AddRegulation(AI_MoveSuggestion_t(AIMST_NO_KNOWLEDGE, 1.0f,
															   centerYaw + static_cast<float>(index) * step, step));
				continue;
			}
			if (ProbeDirection(goal, centerYaw, probeDist, step, index))
				m_bObstructed = true;
			else
				clearSeen = true;
		}
	}
	// The part behind the NPC that no probe covers is marked unknown too, but only when something
	// was in the way.
	if (m_bObstructed)
		m_MoveSolver.AddRegulation(AI_MoveSuggestion_t(AIMST_NO_KNOWLEDGE, 1.0f, centerYaw - 180.0f, 360.0f - arc));
}

bool CAI_SteerSolver::ProbeDirection(const AILocalMoveGoal_t& goal, float centerYaw, float probeDist, float step,
									 int index)
{
	const float yaw = WrapYaw(centerYaw + static_cast<float>(index) * step);
	// A side sector is tested along its inner edge, not its middle: with a step of 54, sector 1 is
	// centred on 54 but probed at 27, and sector 2 is centred on 108 but probed at 81.
	const float probeYaw =
		WrapYaw(centerYaw + static_cast<float>(index) * step - (index > 0 ? step * 0.5f : (index < 0 ? -step * 0.5f : 0.0f)));
	const Vector direction = YawToVector(probeYaw);
	const Vector origin = m_pNPC->GetAbsOrigin();
	CAI_MoveProbe* probe = m_pNPC->GetMoveProbe();
	const unsigned int flags = PROBE_IGNORE_TRANSIENTS | (goal.navType == NAV_GROUND ? static_cast<unsigned int>(PROBE_2D) : 0u);
	const float nearDist = m_pNPC->GetMotor()->GetMoveInterval() * goal.flSpeed;
	AIMoveTrace_t trace;
	if (probeDist > nearDist)
	{
		if (!probe->TestMoveByNavType(goal.navType, origin, origin + direction * nearDist, HITS_NPCSOLID_NAV,
									  goal.pMoveTarget, 100.0f, flags, &trace))
		{
			// The short test measured the blocked part against nearDist, so the untested rest is
			// added to put it on the scale of probeDist. Blocked after 15 of 20 with a probe of
			// 120, the 5 becomes 105.
			trace.flDistObstructed += probeDist - nearDist;
			SuggestFromTrace(goal, trace, probeDist, yaw, step);
			return true;
		}
	}
	if (!probe->TestMoveByNavType(goal.navType, origin, origin + direction * probeDist, HITS_NPCSOLID_NAV,
								  goal.pMoveTarget, 0.0f, flags, &trace))
	{
		SuggestFromTrace(goal, trace, probeDist, yaw, step);
		return true;
	}
	return false;
}

void CAI_SteerSolver::SuggestFromTrace(const AILocalMoveGoal_t& goal, const AIMoveTrace_t& trace, float probeDist,
									   float yaw, float span)
{
	int type;
	switch (trace.status)
	{
	case MOVE_STATUS_ILLEGAL:
		type = AIMST_AVOID_DANGER;
		break;
	case MOVE_STATUS_BLOCKED_NPC:
		type = AIMST_AVOID_NPC;
		break;
	case MOVE_STATUS_BLOCKED_WORLD:
		type = AIMST_AVOID_WORLD;
		break;
	case MOVE_STATUS_BLOCKED_ENTITY:
		type = AIMST_AVOID_OBJECT;
		break;
	default:
		type = AIMST_NO_KNOWLEDGE;
		break;
	}
	// The thing the NPC is moving to must not repel it, so it is entered with no weight.
	if (trace.pObstruction && trace.pObstruction == goal.pMoveTarget)
	{
		m_MoveSolver.AddRegulation(AI_MoveSuggestion_t(type, 0.0f, yaw, span, trace.pObstruction));
		return;
	}
	// The share of the probe that was not covered: 1 when blocked at once, near 0 when blocked at
	// the far end.
	const float blocked = 1.0f - (probeDist - trace.flDistObstructed) / probeDist;
	const float weight = BlockedWeight(trace, blocked);
	if (weight < 0.001f)
		return;
	// Distant hits claim a narrower sector: at 0.25 blocked, 54 degrees shrink to 27.
	if (blocked < 0.5f)
		span = blocked * span * 2.0f;

	const Vector origin = m_pNPC->GetAbsOrigin();
	const Vector toEnd = trace.vecEndPosition - origin;
	// Positive when the blocking NPC lies to the left or the surface faces right, negative for the
	// reverse, and zero when neither side is better.
	float side = 0.0f;
	if (trace.status == MOVE_STATUS_BLOCKED_NPC && trace.pObstruction)
		side = CrossProduct(toEnd, trace.pObstruction->GetAbsOrigin() - origin).z;
	else if (!(trace.vecHitNormal == Vector()))
		side = -CrossProduct(toEnd, trace.vecHitNormal).z;

	// The sector is split in three so the easier side can weigh less. With weight 0.6 and 0.8
	// blocked, the third on that side gets 0.48.
	const float third = span / 3.0f;
	m_MoveSolver.AddRegulation(AI_MoveSuggestion_t(type, weight, yaw, third, trace.pObstruction));
	m_MoveSolver.AddRegulation(
		AI_MoveSuggestion_t(type, side > 0.0f ? weight * blocked : weight, yaw - third, third, trace.pObstruction));
	m_MoveSolver.AddRegulation(
		AI_MoveSuggestion_t(type, side < 0.0f ? weight * blocked : weight, yaw + third, third, trace.pObstruction));
}

float CAI_SteerSolver::BlockedWeight(const AIMoveTrace_t& trace, float blockedFraction) const
{
	// Something this close counts in full, even an NPC moving the same way, since WeighForMover is
	// not asked. Between the limits the weight grows as a square: 0.5 blocked gives 0.25.
	if (blockedFraction > 0.9f)
		return 1.0f;
	if (blockedFraction < 0.1f)
		return 0.0f;
	const float w = (blockedFraction - 0.1f) * 1.25f;
	return WeighForMover(trace.pObstruction, w * w);
}

float CAI_SteerSolver::WeighForMover(CBaseEntity* entity, float weight) const
{
	CAI_BaseNPC* other = entity && entity->IsNPC() ? static_cast<CAI_BaseNPC*>(entity) : nullptr;
	if (!other || !other->GetMotor())
		return weight;
	const Vector mine = m_pNPC->GetMotor()->GetCurVel();
	const Vector theirs = other->GetMotor()->GetCurVel();
	const float otherSpeed = theirs.Length2D();
	const float speed = mine.Length2D();
	if (otherSpeed > 0.0f)
	{
		// The cosine between both headings. An NPC at 90% of this one's speed or more is ignored
		// within about 30 degrees; up to about 45 a weight of 0.5 drops to 0.125, and beyond that,
		// while still under 90, to 0.25.
		const float m = DotProduct(HorizontalUnit(mine), HorizontalUnit(theirs));
		if (m > 0.0f && otherSpeed >= 0.9f * speed)
		{
			if (m > 0.86f)
				return 0.0f;
			return m > 0.7f ? weight * weight * weight : weight * weight;
		}
	}
	return weight;
}

void CAI_SteerSolver::GatherNearbyActors(const AILocalMoveGoal_t& goal, float probeDist)
{
	const float r = NPCRadius();
	Vector myMins, myMaxs;
	m_pNPC->CollisionProp()->WorldSpaceAABB(&myMins, &myMaxs);
	CBaseEntity* routeTarget = goal.pPath ? goal.pPath->GetTarget() : nullptr;
	auto consider = [&](CBaseEntity* other, float radius) {
		Vector mins, maxs;
		other->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		// Actors on another floor are left out: the boxes must overlap in height, give or take 12
		// units.
		if (!(myMaxs.z + 12.0f > mins.z && myMins.z - 12.0f < maxs.z))
			return;
		const float distance = (other->GetAbsOrigin() - m_pNPC->GetAbsOrigin()).Length2D();
		if (probeDist + r > distance - radius)
			AddObstacle(other->WorldSpaceCenter(), radius, other, kObstacleNPC);
	};
	for (CAI_BaseNPC* other : CAI_BaseNPC::AllNPCs())
	{
		if (other == m_pNPC || other->GetLifeState() != 0 || other == routeTarget)
			continue;
		consider(other, HalfDiagonal(other));
	}
	// The player gets twice the radius an NPC of the same size would, so NPCs keep a wider berth.
	if (CBaseEntity* player = UTIL_PlayerByIndex(1))
		consider(player, 2.0f * HalfDiagonal(player));
}

bool CAI_SteerSolver::SuggestFromObstacles(float probeDist)
{
	bool suggested = false;
	const float r = NPCRadius();
	const float hullHeight = AI_HullHeight(m_pNPC->GetHullType());
	const Vector center = m_pNPC->WorldSpaceCenter();
	for (const Obstacle& obstacle : m_Obstacles)
	{
		CBaseEntity* entity = obstacle.entity.Get();
		float allowed = hullHeight;
		if (entity)
		{
			const Vector size = entity->CollisionProp()->OBBMaxs() - entity->CollisionProp()->OBBMins();
			allowed = (hullHeight + size.z) * 0.5f;
		}
		if (std::fabs(obstacle.center.z - center.z) > allowed)
			continue;
		Vector offset = obstacle.center - center;
		offset.z = 0.0f;
		const float d2 = offset.Length2DSqr();
		const float R = r + obstacle.radius;
		// Centres that coincide give no direction to steer away from, so they are skipped.
		if (!(d2 > 0.001f && d2 < (probeDist + R) * (probeDist + R)))
			continue;
		const float d = std::sqrt(d2);
		float span, weight;
		if (R * R < d2)
		{
			// The span is the angle between the two tangents to a circle of both radii together.
			// With R 30 and d 50, k is 40 and the span about 74 degrees; a probe of 120 gives
			// weight 0.83, which widens it to about 86.
			const float k = std::sqrt(d2 - R * R);
			span = 2.0f * std::atan2(R, k) * 57.29578f;
			weight = 1.0f - (d - R) / probeDist;
			if (weight > 0.75f)
				span += (weight - 0.75f) * span * 2.0f;
		}
		else
		{
			// Already overlapping: only the 150 degrees facing away from the obstacle stay free.
			span = 210.0f;
			weight = 1.0f;
		}
		if (entity)
			weight = WeighForMover(entity, weight);
		m_MoveSolver.AddRegulation(AI_MoveSuggestion_t(obstacle.kind, weight, UTIL_VecToYaw(offset), span, entity));
		suggested = true;
	}
	m_Obstacles.clear();
	return suggested;
}

bool CAI_SteerSolver::ChooseDirection(const AILocalMoveGoal_t& goal, const AIMoveTrace_t& trace, float arc,
									  bool guardReversal, Vector* solution)
{
	if (m_MoveSolver.NumRegulations() == 0)
	{
		if (goal.navType == NAV_FLY)
		{
			*solution = goal.vecTarget - m_pNPC->GetAbsOrigin();
			NormalizeVector(*solution);
		}
		else
		{
			*solution = goal.vecDir;
		}
		return true;
	}
	const bool fresh = !m_bSolved || !(goal.vecTarget == m_vSolvedTarget);
	AI_MoveSuggestion_t suggestions[2];
	int count = 0;
	suggestions[count++] = AI_MoveSuggestion_t(AIMST_MOVE, 1.0f, UTIL_VecToYaw(goal.vecDir), arc, nullptr,
											   trace.status == MOVE_STATUS_BLOCKED_NPC ? AIMS_FAVOR_LEFT : 0);
	// Weighs against the half circle opposite the last yaw. It is left out when the way ahead is
	// shut, where turning back may be the only way.
	if (guardReversal && !fresh)
		suggestions[count++] = AI_MoveSuggestion_t(AIMST_OSCILLATION_DETERRANCE, 1.0f, m_flSolvedYaw - 180.0f, 180.0f);

	if (m_pNPC->m_debugOverlays & kOverlaySteeringBit)
		m_MoveSolver.DrawSuggestions(suggestions, count, m_pNPC->EyePosition());
	float yaw;
	if (!m_MoveSolver.Solve(suggestions, count, &yaw))
		return false;
	Vector direction = YawToVector(yaw);
	if (goal.navType == NAV_FLY)
		direction = PitchFlyDirection(goal, direction);
	if (!fresh)
	{
		// A near reversal is refused outright: from yaw 10 to 185 is a turn of 175. Solve then
		// records a failure, so the next call starts fresh and may turn round.
		const float turn = std::fabs(AngleDifference(yaw, m_flSolvedYaw));
		if (turn >= 165.0f && turn <= 195.0f)
			return false;
	}
	// Has to be read before m_vSolvedDir is overwritten, as the blend below uses the earlier
	// direction.
	const Vector previous = m_vSolvedDir;
	m_flSolvedYaw = yaw;
	m_vSolvedDir = direction;

	Vector velocity = m_pNPC->GetSmoothedVelocity();
	if (!(velocity == Vector()))
	{
		NormalizeVector(velocity);
		// Mixing in the current velocity softens turns. The sum is not normalised, so it can be
		// shorter than 1 when velocity and direction disagree.
		direction = fresh ? direction * 0.8f + velocity * 0.2f : direction * 0.8f + previous * 0.1f + velocity * 0.1f;
	}
	*solution = direction;
	return true;
}

Vector CAI_SteerSolver::PitchFlyDirection(const AILocalMoveGoal_t& goal, const Vector& direction) const
{
	Vector toTarget = goal.vecTarget - m_pNPC->GetAbsOrigin();
	NormalizeVector(toTarget);
	const float h = toTarget.Length2D();
	float m;
	// m is the extra lift: full for a target level, above or barely below, none for one 45 degrees
	// or more below. At a drop of half the horizontal distance it is 0.1, adding 0.5 to z.
	if (toTarget.z >= -0.1f * h)
		m = 1.0f;
	else if (toTarget.z <= -h || std::fabs(toTarget.z) < 0.001f)
		m = 0.0f;
	else
		m = 0.1f * (h / -toTarget.z - 1.0f);
	Vector result(direction.x * h, direction.y * h, toTarget.z + 5.0f * m);
	NormalizeVector(result);
	return result;
}

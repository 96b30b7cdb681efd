/*
 * Plans an NPC's path motion ahead and blends standing poses over the movement animation to match
 * it. Each think, the ground and fly moves rebuild two lists: one of speeds along the path, then
 * one of facings that takes its times from the first. The distance and yaw for the current move
 * interval are read from them, and the planned speed sets the layer weights. ResetMoveCalculations
 * prepares the layers and slope history, and MoveStop fades the layers and forgets them, with -1
 * meaning none. Turning on the spot is handled apart, with gestures.
 */
#include "server/ai_navigation/ai_blendedmotor.h"

#include <algorithm>
#include <cmath>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "brodel1/convar/convar.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/movement/movement_vars.h"

namespace
{
// Used twice in BuildMoveScript: it adds an entry at the point reached this think, and it scales
// the starting speed by how well the velocity lines up with the first segment.
ConVar ai_path_adjust_speed_on_immediate_turns("ai_path_adjust_speed_on_immediate_turns", "1");
ConVar ai_path_insert_pause_at_obstruction("ai_path_insert_pause_at_obstruction", "1");
ConVar ai_path_insert_pause_at_est_end("ai_path_insert_pause_at_est_end", "1");
ConVar scene_flatturn("scene_flatturn", "1");

Vector Flat(const Vector& v) { return Vector(v.x, v.y, 0.0f); }

float Dist2D(const Vector& a, const Vector& b) { return Flat(b - a).Length(); }

Vector FlatDirection(const Vector& v)
{
	Vector d = Flat(v);
	NormalizeVector(d);
	return d;
}

float SlopeFactor(float rise, float run)
{
	// With no horizontal run the ratio is undefined, so an NPC that has not moved counts as being
	// on level ground.
	if (run <= 0.0f)
		return 1.0f;
	// Slopes up to 0.1 cost nothing and those from 0.6 cost half the speed, uphill and downhill
	// alike. A rise of 30 over a run of 100 gives 1.1 - 0.3 = 0.8.
	return std::clamp(1.1f - std::fabs(rise / run), 0.5f, 1.0f);
}

// An entry with no waypoint on the straight line between two entries, `along` of `length` from the first.
AI_MoveScript_t Between(const AI_MoveScript_t& from, const AI_MoveScript_t& to, float along, float length,
						float speed)
{
	// pWaypoint is left unset, which is how BuildTurnScript tells these entries from real
	// waypoints. Distances and times must be filled in by the caller.
	AI_MoveScript_t entry;
	const float fraction = length > 0.0f ? along / length : 0.0f;
	entry.vecLocation = from.vecLocation + (to.vecLocation - from.vecLocation) * fraction;
	entry.flMaxVelocity = speed;
	return entry;
}
} // namespace

DATA_BEGIN_PLAIN_DERIVED(CAI_BlendedMotor, CAI_Motor)
DATA_END()

// --- planning steps ----------------------------------------------------------------------------

float CAI_BlendedMotor::TurnSpeed(float speed, const Vector& dirIn, const Vector& dirOut)
{
	// Both directions are unit vectors, so turns up to about 37 degrees (dot 0.8) keep full speed,
	// a right angle keeps 0.2 of it, and anything sharper than about 101 degrees gives 0.
	const float g = DotProduct(dirIn, dirOut) + 0.2f;
	return g > 0.0f ? speed * std::min(g, 1.0f) : 0.0f;
}

// Splits the segment that lies `distance` along the script and puts a near stop there. With
// segments of 100 and 50, a distance of 120 lands 20 into the second, leaving 30 after the pause.
// A distance of zero or less, or one past the end, changes nothing.
void CAI_BlendedMotor::InsertMoveScriptPause(AI_MoveScript& script, float distance)
{
	if (distance <= 0.0f || script.Count() < 2)
		return;
	for (int i = 0; i < script.Count() - 1; ++i)
	{
		const float length = script[i].flDist;
		if (length <= 0.0f)
			continue;
		if (distance > length)
		{
			distance -= length;
			continue;
		}
		AI_MoveScript_t pause = Between(script[i], script[i + 1], distance, length, 1.0f);
		pause.flDist = length - distance;
		// The two parts still add up to the old length, so the script's total distance is
		// unchanged and a second pause can be placed from the same start.
		script[i].flDist = distance;
		script.InsertBefore(i + 1, pause);
		return;
	}
}

void CAI_BlendedMotor::LimitMoveScriptSpeeds(AI_MoveScript& script, float a)
{
	// Without an acceleration there is no limit to plan by. A segment of no length needs no care here: the
	// root is 0 and the speed cannot change across it.
	if (a <= 0.0f)
		return;
	// The forward pass lowers speeds that cannot be reached by accelerating from the entry before,
	// using v² = s0² + 2·a·d. From rest with a = 100 over 50 units, the next entry is capped at
	// 100.
	for (int i = 0; i + 1 < script.Count(); ++i)
	{
		const float s0 = script[i].flMaxVelocity;
		float& s1 = script[i + 1].flMaxVelocity;
		const float length = script[i].flDist;
		if (s1 <= s0)
			continue;
		const float t = (s1 - s0) / a;
		if (a * t * t * 0.5f + s0 * t > length)
			s1 = s0 + (std::sqrt(s0 * s0 + 2.0f * a * length) - s0);
	}
	// The backward pass does the same for braking. It runs from the end so that a slow entry late
	// in the path pulls down as many earlier ones as it needs to, including the first.
	for (int i = script.Count() - 2; i >= 0; --i)
	{
		float& s0 = script[i].flMaxVelocity;
		const float s1 = script[i + 1].flMaxVelocity;
		const float length = script[i].flDist;
		if (s0 <= s1)
			continue;
		const float t = (s0 - s1) / a;
		if (a * t * t * 0.5f + s1 * t > length)
			s0 = s1 + (std::sqrt(s1 * s1 + 2.0f * a * length) - s1);
	}
}

// Adds the points inside each segment where the speed changes slope: the end of accelerating and
// the start of braking, or one peak when there is no room to cruise. It expects speeds already
// passed through LimitMoveScriptSpeeds.
void CAI_BlendedMotor::InsertCruiseEntries(AI_MoveScript& script, float idealSpeed, float a)
{
	if (a <= 0.0f)
		return;
	// Counted before anything is inserted, so that only the original segments are split. `i` steps
	// over the new entries to stay on the start of the next original one.
	const int segments = script.Count() - 1;
	int i = 0;
	for (int k = 0; k < segments; ++k)
	{
		// Copies rather than references, because InsertBefore shifts the entries and may move the
		// storage.
		const AI_MoveScript_t from = script[i];
		const AI_MoveScript_t to = script[i + 1];
		const float length = Dist2D(from.vecLocation, to.vecLocation);
		const float s0 = from.flMaxVelocity;
		const float s1 = to.flMaxVelocity;
		int inserted = 0;
		if (length > 0.0f)
		{
			const float tAcc = (idealSpeed - s0) / a;
			const float dAcc = a * tAcc * tAcc * 0.5f + s0 * tAcc;
			const float tDec = (idealSpeed - s1) / a;
			const float dDec = a * tDec * tDec * 0.5f + s1 * tDec;
			// From rest to rest at ideal speed 100, a = 100 and length 200, speeding up and
			// braking take 50 each, so entries go in at 50 and 150.
			if (dAcc + dDec < length)
			{
				// Changes shorter than 1 unit or 0.1 seconds are not worth an entry. When the
				// start is already faster than the ideal speed the time is negative, so nothing is
				// added here either.
				if (dAcc > 1.0f && tAcc > 0.1f)
					script.InsertBefore(i + 1 + inserted++, Between(from, to, dAcc, length, idealSpeed));
				if (length - dDec > 1.0f && tDec > 0.1f)
					script.InsertBefore(i + 1 + inserted++, Between(from, to, length - dDec, length, idealSpeed));
			}
			else if (std::fabs((s1 * s1 - s0 * s0) / (2.0f * length)) < a)
			{
				// Too short to cruise, so the NPC speeds up and brakes at once. From rest to rest
				// with a = 100 and length 64, the peak is 80 after 0.8 seconds, at 32 units. If
				// the end speeds alone already need the full acceleration, there is no room for a
				// peak.
				const float tPeak = (std::sqrt(a * length + s0 * s0 * 0.5f + s1 * s1 * 0.5f) - s0) / a;
				const float peak = s0 + a * tPeak;
				if (tPeak > 0.0f && (peak - s1) / a > 0.0f && peak < idealSpeed)
					script.InsertBefore(i + 1 + inserted++,
										Between(from, to, a * tPeak * tPeak * 0.5f + s0 * tPeak, length, peak));
			}
		}
		i += 1 + inserted;
	}
	// The inserted entries carry no distance yet and the split segments still hold their old one,
	// so all are measured again before times are worked out.
	for (int j = 0; j + 1 < script.Count(); ++j)
		script[j].flDist = Dist2D(script[j].vecLocation, script[j + 1].vecLocation);
}

void CAI_BlendedMotor::FinishMoveScriptTimes(AI_MoveScript& script)
{
	for (int i = 0; i < script.Count(); ++i)
	{
		if (script[i].flMaxVelocity < 0.0f)
			script[i].flMaxVelocity = 0.0f;
		// Two neighbours at 0 would give a mean speed of 0 and a division by it below. Raising the
		// second to 1 makes the mean 0.5; a run of 0, 0, 0 becomes 0, 1, 0, which leaves every
		// pair above zero.
		if (i > 0 && script[i].flMaxVelocity == 0.0f && script[i - 1].flMaxVelocity == 0.0f)
			script[i].flMaxVelocity = 1.0f;
	}
	if (script.Count() == 0)
		return;
	script[0].flElapsedTime = 0.0f;
	for (int i = 0; i + 1 < script.Count(); ++i)
	{
		// Speed changes evenly within a segment, so its time is the length over the mean of the
		// end speeds.
		const float mean = (script[i].flMaxVelocity + script[i + 1].flMaxVelocity) * 0.5f;
		script[i].flTime = script[i].flDist / mean;
		script[i + 1].flElapsedTime = script[i].flElapsedTime + script[i].flTime;
	}
}

float CAI_BlendedMotor::GetMoveScriptDist(const AI_MoveScript& script, float interval, float* speed)
{
	*speed = 0.0f;
	if (script.Count() < 2)
		return 0.0f;
	float distance = 0.0f;
	float left = interval;
	for (int i = 0; i + 1 < script.Count(); ++i)
	{
		const AI_MoveScript_t& seg = script[i];
		const float s0 = seg.flMaxVelocity;
		const float s1 = script[i + 1].flMaxVelocity;
		// A segment that fits wholly in the time left is taken whole, which also passes over
		// segments of no duration. If the script runs out first, the result is its full length and
		// the speed of its last entry.
		if (seg.flTime <= left)
		{
			distance += seg.flDist;
			left -= seg.flTime;
			*speed = s1;
			if (left <= 0.0f)
				break;
			continue;
		}
		// Ends partway through the segment. From 0 to 100 over 1 second with 0.5 left, the speed
		// reached is 50 and the distance added is 0.5 · (50 + 0) / 2 = 12.5.
		const float reached = s0 + (s1 - s0) * (left / seg.flTime);
		*speed = reached;
		return distance + left * (reached + s0) * 0.5f;
	}
	return distance;
}

float CAI_BlendedMotor::GetMoveScriptYaw(const AI_MoveScript& script, float interval, float yawPastEnd)
{
	float left = interval;
	for (int i = 0; i + 1 < script.Count(); ++i)
	{
		const AI_MoveScript_t& seg = script[i];
		// The strict comparison also keeps the division below from meeting a zero time when the
		// interval is not negative.
		if (left < seg.flTime)
		{
			const float fraction = left / seg.flTime;
			// Blending the wrapped difference takes the short way round: halfway from 350 to 10 is
			// 0, not 180.
			return AI_AngleMod(seg.flYaw + AngleDifference(script[i + 1].flYaw, seg.flYaw) * fraction);
		}
		left -= seg.flTime;
	}
	return yawPastEnd;
}

// Cuts the turn script `time` seconds after entry `from` and returns the index of the new entry,
// or -1 if that moment is past the end. The new entry takes the yaw of the segment it splits, and
// callers then set the yaw they want.
int CAI_BlendedMotor::SplitTurnScript(AI_MoveScript& script, int from, float time)
{
	int i = from;
	while (i + 1 < script.Count() && time > script[i].flTime)
	{
		time -= script[i].flTime;
		++i;
	}
	if (i + 1 >= script.Count())
		return -1;
	const AI_MoveScript_t& seg = script[i];
	const AI_MoveScript_t& next = script[i + 1];
	const float fraction = seg.flTime > 0.0f ? time / seg.flTime : 0.0f;
	AI_MoveScript_t entry;
	entry.vecLocation = seg.vecLocation + (next.vecLocation - seg.vecLocation) * fraction;
	entry.flElapsedTime = seg.flElapsedTime + (next.flElapsedTime - seg.flElapsedTime) * fraction;
	entry.flTime = seg.flTime - time;
	entry.flYaw = seg.flYaw;
	// `seg` and `next` refer into the script, so everything is read from them before the insertion
	// can move them.
	script[i].flTime = time;
	script.InsertBefore(i + 1, entry);
	return i + 1;
}

void CAI_BlendedMotor::ShapeTurnScript(AI_MoveScript& script)
{
	// Works back from the final facing so that each entry's yaw can still turn into the next one
	// in the time between them. Entry 0 is left alone because it is the way the NPC faces now.
	for (int i = script.Count() - 2; i >= 1; --i)
	{
		const float reach = script[i].flTime * kTurnRate;
		const float diff = std::clamp(AngleDifference(script[i].flYaw, script[i + 1].flYaw), -reach, reach);
		script[i].flYaw = AI_AngleMod(script[i + 1].flYaw + diff);
	}
	int i = 0;
	// Continues after the last entry the call inserted, so new pieces are not split again. The max
	// covers a return of -1 from a failed split and guarantees progress.
	while (i + 1 < script.Count())
		i = std::max(BuildTurnSegment(script, i), i) + 1;
}

int CAI_BlendedMotor::BuildTurnSegment(AI_MoveScript& script, int i)
{
	const Vector travelDir = Flat(script[i + 1].vecLocation - script[i].vecLocation);
	// Standing still along a segment gives it no direction to turn into.
	if (travelDir.Length() <= 0.0f)
		return i;
	const float travel = AI_AngleMod(UTIL_VecToYaw(travelDir));
	// Seconds needed to turn from the starting yaw into the travel direction, and on the next line
	// from there to the yaw wanted at the end.
	const float t0 = std::fabs(AngleDifference(travel, script[i].flYaw)) / kTurnRate;
	const float t1 = std::fabs(AngleDifference(script[i + 1].flYaw, travel)) / kTurnRate;
	const float duration = script[i + 1].flElapsedTime - script[i].flElapsedTime;
	int last = i;
	// Already facing the way of travel: hold that, then turn during the last t1 seconds. The 0.8
	// limit here and below demands slack; without it the segment stays one even turn from end to
	// end.
	if (t0 < 0.01f && t1 <= 0.8f * duration)
	{
		script[i].flYaw = travel;
		last = SplitTurnScript(script, i, duration - t1);
		if (last >= 0)
			script[last].flYaw = travel;
	}
	else if (t1 < 0.01f && t0 <= 0.8f * duration)
	{
		last = SplitTurnScript(script, i, t0);
		if (last >= 0)
			script[last].flYaw = travel;
	}
	else if (t0 + t1 < 0.8f * duration)
	{
		// Turn, hold, turn. With a duration of 2, t0 = 0.5 and t1 = 0.6, the first cut is at 0.5
		// and the second 0.9 later, so the last turn starts at 1.4 and has 0.6 seconds.
		last = SplitTurnScript(script, i, t0);
		if (last >= 0)
		{
			script[last].flYaw = travel;
			const int second = SplitTurnScript(script, last, duration - t0 - t1);
			if (second >= 0)
			{
				script[second].flYaw = travel;
				last = second;
			}
		}
	}
	return last;
}

void CAI_BlendedMotor::BlendLayerWeights(float a, float w, float primaryBefore, float* primary, float* secondary)
{
	// A negative w means there is no secondary layer, and the primary moves halfway to `a` each
	// call. Between 0 and 1 the weights satisfy (1 - primary)(1 - secondary) = 1 - a, so the
	// movement beneath keeps its share during the crossfade. For a = 0.8 and w = 0.5 they are
	// 0.667 and 0.4, and 0.333 · 0.6 = 0.2.
	if (w < 0.0f)
	{
		*primary = (primaryBefore + a) * 0.5f;
		*secondary = 0.0f;
	}
	else if (w < 1.0f)
	{
		*primary = (a - a * w) / (1.0f - a * w);
		*secondary = a * w;
	}
	else
	{
		*primary = 0.0f;
		*secondary = a;
	}
}

// --- planning for the NPC ----------------------------------------------------------------------

void CAI_BlendedMotor::BuildScripts(const AILocalMoveGoal_t& goal)
{
	// Both builders append to their lists, so old entries must go first. The move script comes
	// before the turn script, which reads its waypoints and elapsed times.
	m_moveScript.Purge();
	m_turnScript.Purge();
	BuildMoveScript(goal);
	BuildTurnScript(goal);
}

// Speed to have at an entry, decided by what comes next: arrival speed at the path's end, launch
// speed before a jump, a stop before a climb, otherwise a slowdown for the turn.
float CAI_BlendedMotor::EntrySpeed(const AI_MoveScript_t& entry, const AI_Waypoint_t* following, const Vector& dirIn,
								   float idealSpeed) const
{
	CAI_BaseNPC* npc = GetOuter();
	if (!following)
		return npc->GetNavigator()->GetArrivalSpeed();
	switch (following->NavType())
	{
	case NAV_JUMP:
	{
		float minHeight = 0.0f;
		Vector apex;
		const float gravity = npc->GetGravity() * sv_gravity.GetFloat();
		const Vector launch = CAI_MoveProbe::CalcJumpLaunchVelocity(
			entry.vecLocation, following->vecLocation, gravity, &minHeight, std::max(GetCurVel().Length(), 100.0f),
			&apex);
		// Only the horizontal part counts, since the script measures distance and speed on the
		// flat.
		return Flat(launch).Length();
	}
	case NAV_CLIMB:
		return 0.0f;
	default:
		return TurnSpeed(idealSpeed, dirIn, FlatDirection(following->vecLocation - entry.vecLocation));
	}
}

void CAI_BlendedMotor::BuildMoveScript(const AILocalMoveGoal_t& goal)
{
	CAI_BaseNPC* npc = GetOuter();
	float idealSpeed = npc->GetIdealSpeed();
	if (idealSpeed == 0.0f)
		idealSpeed = 50.0f;
	float accel = npc->GetIdealAccel();
	if (accel == 0.0f)
		accel = 100.0f;

	const Vector origin = npc->GetAbsOrigin();
	AI_MoveScript_t first;
	first.vecLocation = origin;
	first.flMaxVelocity = GetCurVel().Length();
	m_moveScript.AddToTail(first);

	if (npc_height_adjust.GetBool())
	{
		if (goal.bHasTraced && goal.directTrace.flTotalDist != goal.thinkTrace.flTotalDist)
		{
			const Vector rise = goal.directTrace.vecEndPosition - origin;
			m_flTraceSlopeFactor = SlopeFactor(rise.z, Flat(rise).Length());
		}
		const Vector moved = origin - m_vecPrevOrigin2;
		// Slope is measured from the position two plans ago and averaged with the previous factor,
		// so one step does not jerk the speed. A factor of 1 and a new slope worth 0.8 give 0.9.
		m_flSlopeFactor = (SlopeFactor(moved.z, Flat(moved).Length()) + m_flSlopeFactor) * 0.5f;
		m_vecPrevOrigin2 = m_vecPrevOrigin;
		m_vecPrevOrigin = origin;
	}
	const float speed = std::min(m_flTraceSlopeFactor, m_flSlopeFactor) * idealSpeed;

	bool immediate = ai_path_adjust_speed_on_immediate_turns.GetBool();
	AI_Waypoint_t* waypoint = goal.pPath ? goal.pPath->GetCurWaypoint() : nullptr;
	// The plan reaches to the first waypoint that is neither ground nor fly. That one gets no
	// entry, but EntrySpeed sees it as the following point of the entry before.
	while (waypoint && (waypoint->NavType() == NAV_GROUND || waypoint->NavType() == NAV_FLY))
	{
		AI_MoveScript_t entry;
		const AI_Waypoint_t* following;
		if (immediate)
		{
			// The point reached this think, so that a turn right ahead slows the NPC now.
			entry.vecLocation = origin + goal.vecDir * goal.flCurExpectedDist;
			following = waypoint;
			// Must be cleared before the `continue` below, which does not advance the waypoint for
			// this entry; otherwise the loop would not end.
			immediate = false;
		}
		else
		{
			entry.vecLocation = waypoint->vecLocation;
			entry.pWaypoint = waypoint;
			following = waypoint->GetNext();
		}
		// Points less than 1 unit apart give no dependable direction for the turn, so the nearer
		// one is dropped. The last waypoint has nothing following and always stays.
		if (following && Dist2D(following->vecLocation, entry.vecLocation) < 1.0f)
		{
			if (entry.pWaypoint)
				waypoint = waypoint->GetNext();
			continue;
		}
		const Vector dirIn = FlatDirection(entry.vecLocation - m_moveScript.Tail().vecLocation);
		entry.flMaxVelocity = EntrySpeed(entry, following, dirIn, speed);
		m_moveScript.AddToTail(entry);
		if (entry.pWaypoint)
			waypoint = waypoint->GetNext();
	}

	float total = 0.0f;
	for (int i = 0; i + 1 < m_moveScript.Count(); ++i)
	{
		m_moveScript[i].flDist = Dist2D(m_moveScript[i].vecLocation, m_moveScript[i + 1].vecLocation);
		total += m_moveScript[i].flDist;
	}
	if (!m_bCannotStopInTime && total > 0.0f)
	{
		const float s0 = m_moveScript[0].flMaxVelocity;
		const float s1 = m_moveScript.Tail().flMaxVelocity;
		// True when braking evenly over the whole path needs more than the ideal acceleration:
		// from 200 to 0 over 100 units takes 200. Once set it holds until ResetMoveCalculations,
		// and UpdateLayers then heads for the arrival sequence.
		m_bCannotStopInTime = (s0 * s0 - s1 * s1) / (2.0f * total) > accel;
	}

	if (ai_path_insert_pause_at_obstruction.GetBool() && goal.bHasTraced && IsMoveBlocked(goal.directTrace.status))
		InsertMoveScriptPause(m_moveScript, Dist2D(origin, goal.directTrace.vecEndPosition) + 16.0f);
	const float stopping = goal.pPath ? goal.pPath->GetGoalStoppingDistance() : 0.0f;
	// If the NPC is already within the stopping distance the value is zero or less, and the pause
	// is ignored.
	if (ai_path_insert_pause_at_est_end.GetBool() && stopping > 0.0f)
		InsertMoveScriptPause(m_moveScript, total - stopping);

	if (ai_path_adjust_speed_on_immediate_turns.GetBool() && m_moveScript.Count() >= 2)
	{
		const Vector segment = FlatDirection(m_moveScript[1].vecLocation - m_moveScript[0].vecLocation);
		// Only the part of the speed that points along the first segment is kept. Moving at 60
		// degrees to it halves the start speed; moving across or away from it gives 0.
		m_moveScript[0].flMaxVelocity *= std::clamp(DotProduct(segment, FlatDirection(GetCurVel())), 0.0f, 1.0f);
	}

	// The order matters: cruise points are worked out from reachable speeds, and times need the
	// final entries and distances.
	LimitMoveScriptSpeeds(m_moveScript, accel);
	InsertCruiseEntries(m_moveScript, idealSpeed, accel);
	FinishMoveScriptTimes(m_moveScript);
}

void CAI_BlendedMotor::BuildTurnScript(const AILocalMoveGoal_t& goal)
{
	CAI_BaseNPC* npc = GetOuter();
	AI_MoveScript_t first;
	first.vecLocation = npc->GetAbsOrigin();
	first.flYaw = AI_AngleMod(npc->GetAbsAngles().y);
	m_turnScript.AddToTail(first);
	for (int i = 0; i < m_moveScript.Count(); ++i)
	{
		const AI_MoveScript_t& move = m_moveScript[i];
		const AI_Waypoint_t* waypoint = move.pWaypoint;
		// Pauses, cruise points and the point for this think have no waypoint and do not affect
		// facing.
		if (!waypoint)
			continue;
		AI_MoveScript_t& last = m_turnScript.Tail();
		// Closes the previous entry's segment. If this waypoint is then skipped as straight, the
		// next one overwrites the time with the longer span.
		last.flTime = move.flElapsedTime - last.flElapsedTime;
		AI_MoveScript_t entry;
		entry.vecLocation = waypoint->vecLocation;
		entry.flElapsedTime = move.flElapsedTime;
		if (const AI_Waypoint_t* next = waypoint->GetNext())
		{
			const float in = UTIL_VecToYaw(Flat(waypoint->vecLocation - last.vecLocation));
			const float out = UTIL_VecToYaw(Flat(next->vecLocation - waypoint->vecLocation));
			const float diff = AngleDifference(out, in);
			if (std::fabs(diff) <= 0.1f)
				continue;
			// At a corner the NPC has made 80% of the turn: coming in at 0 and leaving at 90, it
			// faces 72.
			entry.flYaw = AI_AngleMod(in + diff * 0.8f);
		}
		else
		{
			const Vector goalDir = goal.pPath ? goal.pPath->GetGoalDirection(waypoint->vecLocation) : goal.vecDir;
			entry.flYaw = AI_AngleMod(UTIL_VecToYaw(goalDir));
		}
		m_turnScript.AddToTail(entry);
	}
	ShapeTurnScript(m_turnScript);
}

float CAI_BlendedMotor::GetMoveScriptYaw() const
{
	return GetMoveScriptYaw(m_turnScript, GetMoveInterval(), AI_AngleMod(GetOuter()->GetAbsAngles().y));
}

float CAI_BlendedMotor::GetMoveScriptStoppingTime() const
{
	// -1 tells the caller there is no plan. Otherwise the walk back from the end stops at the
	// first entry that covers the stopping distance to within 1 unit, so the time errs early: for
	// 60 with last segments of 40 and 30, it is the start of the 40.
	if (m_moveScript.Count() == 0)
		return -1.0f;
	const CAI_Navigator* navigator = GetOuter()->GetNavigator();
	float left = navigator ? navigator->GetArrivalStoppingDistance() : 0.0f;
	int i = m_moveScript.Count() - 1;
	while (i > 0 && left > 1.0f)
	{
		--i;
		left -= m_moveScript[i].flDist;
	}
	return m_moveScript[i].flElapsedTime;
}

// --- moving ------------------------------------------------------------------------------------

float CAI_BlendedMotor::PlanThink(const AILocalMoveGoal_t& goal, float* speed)
{
	BuildScripts(goal);
	const float distance = GetMoveScriptDist(speed);
	// Facing is changed on a copy, so the caller's goal keeps its own direction.
	AILocalMoveGoal_t facing = goal;
	facing.vecFacing = UTIL_YawToVector(GetMoveScriptYaw());
	MoveFacing(facing);
	CAI_BaseNPC* npc = GetOuter();
	npc->m_flGroundSpeed = npc->SequenceGroundSpeed(npc->GetSequence());
	UpdateLayers(*speed);
	return distance;
}

MotorMoveOutcome CAI_BlendedMotor::MoveGroundExecute(AILocalMoveGoal_t& goal, AIMoveTrace_t* trace)
{
	if (goal.flCurExpectedDist < 0.001f)
	{
		// With almost no distance to cover there is nothing to plan. The base class does the move,
		// and a speed of 0 brings the standing pose in fully.
		const MotorMoveOutcome result = CAI_Motor::MoveGroundExecute(goal, trace);
		UpdateLayers(0.0f);
		return result;
	}
	float speed = 0.0f;
	const float distance = PlanThink(goal, &speed);
	return MoveGroundExecuteStep(goal, speed, distance, trace);
}

MotorMoveOutcome CAI_BlendedMotor::MoveFlyExecute(AILocalMoveGoal_t& goal, AIMoveTrace_t* trace)
{
	if (goal.flCurExpectedDist < 0.001f)
		return CAI_Motor::MoveFlyExecute(goal, trace);
	float speed = 0.0f;
	float distance = PlanThink(goal, &speed);

	if (distance > goal.flMaxDist)
	{
		// Time not used is handed back unless the goal consumes the interval. A planned 40 with a
		// limit of 30 leaves a quarter of the interval. This has to come before `distance` is cut
		// to the limit.
		SetMoveInterval((goal.flags & MOVE_GOAL_CONSUME_INTERVAL) ? 0.0f
																	: (1.0f - goal.flMaxDist / distance) * GetMoveInterval());
		distance = goal.flMaxDist;
	}
	else
	{
		SetMoveInterval(0.0f);
	}
	SetMoveVel(goal.vecDir * speed);
	return MoveFlyStep(goal, distance, trace);
}

void CAI_BlendedMotor::ResetMoveCalculations()
{
	CAI_BaseNPC* npc = GetOuter();
	if (m_nPrimarySequence == -1)
	{
		// The primary layer starts as a frozen copy of the current sequence at the same cycle and
		// zero weight, so adding it causes no visible jump.
		m_nPrimarySequence = npc->GetSequence();
		m_iPrimaryLayer = npc->AddLayeredSequence(m_nPrimarySequence, 0);
		npc->SetLayerWeight(m_iPrimaryLayer, 0.0f);
		npc->SetLayerPlaybackRate(m_iPrimaryLayer, 0.0f);
		npc->SetLayerLooping(m_iPrimaryLayer, true);
		npc->SetLayerCycle(m_iPrimaryLayer, npc->GetCycle());
		m_flPrimaryCycle = npc->GetCycle();
	}
	if (m_nGoalSequence == -1)
		m_nGoalSequence = GetInteriorSequence(npc->GetSequence());
	// Equal positions give a run of 0, so the first slope measured for the new move counts as
	// level instead of spanning an earlier one.
	m_vecPrevOrigin = m_vecPrevOrigin2 = npc->GetAbsOrigin();
	m_bCannotStopInTime = false;
}

void CAI_BlendedMotor::MoveStop()
{
	CAI_Motor::MoveStop();
	CAI_BaseNPC* npc = GetOuter();
	// Layers fade out instead of vanishing, and the indices are dropped at once, so the next move
	// builds new layers while the old ones fade.
	if (m_iPrimaryLayer != -1)
		npc->FadeOutLayer(m_iPrimaryLayer, 0.2f, 0.1f);
	if (m_iSecondaryLayer != -1)
		npc->FadeOutLayer(m_iSecondaryLayer, 0.2f, 0.1f);
	m_iPrimaryLayer = m_iSecondaryLayer = -1;
	m_nPrimarySequence = m_nSecondarySequence = m_nGoalSequence = -1;
	m_nInteriorForSequence = m_nInteriorSequence = -1;
	m_flSecondaryWeight = 0.0f;
}

void CAI_BlendedMotor::ZeroLayerWeights()
{
	GetOuter()->SetLayerWeight(m_iPrimaryLayer, 0.0f);
	GetOuter()->SetLayerWeight(m_iSecondaryLayer, 0.0f);
}

// The weights are zeroed first so that the standing poses do not show through the climb; the jump
// start does the same.
void CAI_BlendedMotor::MoveClimbStart(const Vector& climbEnd, const Vector& climbDir, float climbDist, float yaw)
{
	ZeroLayerWeights();
	CAI_Motor::MoveClimbStart(climbEnd, climbDir, climbDist, yaw);
}

void CAI_BlendedMotor::MoveJumpStart(const Vector& velocity)
{
	ZeroLayerWeights();
	CAI_Motor::MoveJumpStart(velocity);
}

// Finds the standing sequence to blend over the movement. The movement sequence's "interior" key
// is tried as an activity name, then as a sequence name; failing that, an idle is picked, the
// angry one for aimed walking or running.
int CAI_BlendedMotor::GetInteriorSequence(int currentSequence)
{
	CAI_BaseNPC* npc = GetOuter();
	const int movement = npc->GetNavigator()->GetMovementSequence();
	if (m_nInteriorSequence != -1 && movement == m_nInteriorForSequence)
		return m_nInteriorSequence;
	m_nInteriorForSequence = movement;
	if (KeyValues* keys = npc->GetSequenceKeyValues(movement))
	{
		if (KeyValues* interior = keys->FindKey("interior"))
		{
			const char* name = interior->GetString();
			int activity = CAI_BaseNPC::GetActivityID(name);
			if (activity < 0)
				activity = ActivityList_IndexForName(name);
			m_nInteriorSequence =
				activity >= 0 ? npc->SelectWeightedSequenceFrom(npc->TranslateActivity(activity), currentSequence) : -1;
			if (m_nInteriorSequence == -1)
				m_nInteriorSequence = npc->LookupSequence(name);
		}
		// The key values are released here, and `name` points into them, so it must not be used
		// after this.
		keys->deleteThis();
	}
	if (m_nInteriorSequence == -1)
	{
		const int moving = npc->GetNavigator()->GetMovementActivity();
		const int standing = (moving == ACT_WALK_AIM || moving == ACT_RUN_AIM) ? ACT_IDLE_ANGRY : ACT_IDLE;
		m_nInteriorSequence = npc->SelectWeightedSequenceFrom(npc->TranslateActivity(standing), currentSequence);
	}
	return m_nInteriorSequence;
}

void CAI_BlendedMotor::UpdateLayers(float speed)
{
	CAI_BaseNPC* npc = GetOuter();
	if (npc->GetLifeState() != LIFESTATE_ALIVE)
		return;
	const float ideal = npc->GetIdealSpeed();
	// `a` is the share of the standing pose: 0 at ideal speed, 0.75 at a quarter of it, and 1 at
	// rest.
	const float a = ideal != 0.0f ? 1.0f - speed / ideal : 0.0f;

	const int arrival = npc->GetNavigator()->GetArrivalActivity();
	const int translated = npc->TranslateActivity(arrival);
	if (arrival != m_nGoalActivity || translated != m_nGoalTranslatedActivity)
	{
		m_nGoalActivity = arrival;
		m_nGoalTranslatedActivity = translated;
		m_nInteriorSequence = -1;
	}
	m_nGoalSequence = m_bCannotStopInTime ? npc->GetNavigator()->GetArrivalSequence(npc->GetSequence())
										  : GetInteriorSequence(npc->GetSequence());

	// A finished crossfade hands over: the secondary layer becomes the primary, which frees the
	// slot for the next sequence.
	if (m_nSecondarySequence != -1 &&
		(m_flSecondaryWeight >= 1.0f || m_nSecondarySequence == m_nPrimarySequence))
	{
		npc->FastRemoveLayer(m_iPrimaryLayer);
		m_iPrimaryLayer = m_iSecondaryLayer;
		m_nPrimarySequence = m_nSecondarySequence;
		m_iSecondaryLayer = m_nSecondarySequence = -1;
		m_flSecondaryWeight = 0.0f;
	}
	// A new target is chosen only when no crossfade is running, so a change of goal waits for the
	// present one to finish. A transition sequence, if there is one, is blended in first and the
	// goal after it has become primary.
	if (m_nSecondarySequence == -1 && m_nGoalSequence != -1)
	{
		const int transition = npc->FindTransitionSequence(m_nPrimarySequence, m_nGoalSequence);
		m_nSecondarySequence = transition != -1 ? transition : m_nGoalSequence;
	}

	float primary = 0.0f;
	float secondary = 0.0f;
	if (m_nSecondarySequence == -1)
	{
		if (!npc->IsValidLayer(m_iPrimaryLayer))
		{
			m_nPrimarySequence = GetInteriorSequence(npc->GetSequence());
			m_iPrimaryLayer = npc->AddLayeredSequence(m_nPrimarySequence, 0);
			npc->SetLayerWeight(m_iPrimaryLayer, 0.0f);
			npc->SetLayerPlaybackRate(m_iPrimaryLayer, 0.0f);
			npc->SetLayerLooping(m_iPrimaryLayer, true);
			npc->SetLayerCycle(m_iPrimaryLayer, npc->GetCycle());
		}
		if (m_iSecondaryLayer != -1)
			npc->FastRemoveLayer(m_iSecondaryLayer);
		m_iSecondaryLayer = -1;
		BlendLayerWeights(a, -1.0f, npc->GetLayerWeight(m_iPrimaryLayer), &primary, &secondary);
		npc->SetLayerWeight(m_iPrimaryLayer, primary);
		return;
	}
	if (!npc->IsValidLayer(m_iSecondaryLayer))
	{
		m_iSecondaryLayer = npc->AddLayeredSequence(m_nSecondarySequence, 0);
		npc->SetLayerWeight(m_iSecondaryLayer, 0.0f);
		npc->SetLayerLooping(m_iSecondaryLayer, true);
		// The goal pose is held still, while a transition has to play.
		npc->SetLayerPlaybackRate(m_iSecondaryLayer, m_nSecondarySequence == m_nGoalSequence ? 0.0f : 1.0f);
	}
	// The weight runs 0.3, 0.6, 0.9, 1.0, so a crossfade takes four updates and the handover above
	// happens on the fifth.
	m_flSecondaryWeight = std::min(1.0f, m_flSecondaryWeight + 0.3f);
	BlendLayerWeights(a, m_flSecondaryWeight, 0.0f, &primary, &secondary);
	npc->SetLayerWeight(m_iPrimaryLayer, primary);
	npc->SetLayerWeight(m_iSecondaryLayer, secondary);
}

float CAI_BlendedMotor::OverrideMaxYawSpeed(int activity)
{
	CAI_BaseNPC* npc = GetOuter();
	if (npc->IsMoving() && activity != ACT_TURN_LEFT && activity != ACT_TURN_RIGHT)
		return 15.0f;
	return 45.0f;
}

// --- turning -----------------------------------------------------------------------------------

void CAI_BlendedMotor::UpdateYaw(float speed)
{
	// The gesture goes first, so that the yaw speed it sets is in place when the base class turns
	// the NPC.
	AddTurnGesture(DeltaIdealYaw());
	CAI_Motor::UpdateYaw(speed);
}

void CAI_BlendedMotor::RecalculateYawSpeed()
{
	// A turn gesture sets the speed that matches its animation.
	if (GetOuter()->HasMemory(bits_MEMORY_TURNING))
		return;
	CAI_Motor::RecalculateYawSpeed();
}

int CAI_BlendedMotor::TurnGestureFor(float x, float* weight, float* share)
{
	// Negative angles are right turns. The weight scales the gesture to the angle, so 30 degrees
	// plays the 45 gesture at 0.667. The share is the part of the gesture's length during which
	// the body turns.
	if (x < -45.0f)
	{
		*weight = -x / 90.0f;
		*share = 0.36f;
		return ACT_GESTURE_TURN_RIGHT90;
	}
	if (x < 0.0f)
	{
		*weight = -x / 45.0f;
		*share = 0.4f;
		return ACT_GESTURE_TURN_RIGHT45;
	}
	if (x <= 45.0f)
	{
		*weight = x / 45.0f;
		*share = 0.4f;
		return ACT_GESTURE_TURN_LEFT45;
	}
	*weight = x / 90.0f;
	*share = 0.36f;
	return ACT_GESTURE_TURN_LEFT90;
}

bool CAI_BlendedMotor::AddTurnGesture(float x)
{
	CAI_BaseNPC* npc = GetOuter();
	// Turns under 15 degrees get no gesture, nor do turns made while moving or before the last
	// gesture's turn is over.
	if (Now() < m_flNextTurnGestureTime || npc->IsMoving() || std::fabs(x) < 15.0f)
		return false;
	float weight = 0.0f;
	float share = 0.0f;
	int activity = TurnGestureFor(x, &weight, &share);
	if (scene_flatturn.GetBool() && npc->IsCurSchedule(SCHED_SCENE_GENERIC, false))
	{
		// Each flat variant sits four places after its gesture.
		const int flat = activity + (ACT_GESTURE_TURN_LEFT45_FLAT - ACT_GESTURE_TURN_LEFT45);
		// The flat variant is used only if the model has a sequence for it.
		if (npc->SelectWeightedSequence(flat) != -1)
			activity = flat;
	}
	const int layer = npc->AddGesture(activity);
	if (layer < 0)
		return false;
	npc->SetLayerPriority(layer, 100);
	npc->SetLayerPlaybackRate(layer, 1.0f);
	const float turn = std::fabs(x);
	const float length = npc->GetLayerDuration(layer) / EngineRandomFloat(0.5f, 1.1f) * share;
	// Yaw speed is in degrees per tenth of a second. Turning 90 in 0.36 seconds needs 90 / 0.36 ·
	// 0.1 = 25, inside the 15 to 35 limits.
	float yawSpeed = length > 0.0f ? std::clamp(turn / length * 0.1f, 15.0f, 35.0f) : 35.0f;
	yawSpeed = std::min(yawSpeed, turn);
	// The gesture is stretched to fit the speed after clamping, so that share · duration equals
	// the turning time: 90 / (0.36 · 25) · 0.1 = 1 second, of which 0.36 is the turn.
	const float duration = turn / (share * yawSpeed) * 0.1f;
	npc->SetLayerDuration(layer, duration);
	npc->SetLayerWeight(layer, weight);
	SetYawSpeed(yawSpeed);
	// Makes RecalculateYawSpeed leave the speed set above alone.
	npc->Remember(bits_MEMORY_TURNING);
	m_flNextTurnGestureTime = Now() + std::max(share * duration, 0.3f);
	return true;
}

// Plays a small stepping gesture once enough turning has built up while the NPC stands.
void CAI_BlendedMotor::UpdateTurnGesture()
{
	CAI_BaseNPC* npc = GetOuter();
	const float yaw = npc->GetAbsAngles().y;
	if (Now() < m_flNextTurnActTime || npc->IsMoving())
	{
		m_flTurnTotal = m_flTurnLeft = m_flTurnRight = 0.0f;
		// The yaw is followed even while waiting, so turning done in that time is not counted
		// later as one large change.
		m_flLastYaw = yaw;
		return;
	}
	const float change = AngleDifference(yaw, m_flLastYaw);
	m_flLastYaw = yaw;
	if (change > 0.0f)
		m_flTurnLeft += change;
	else
		m_flTurnRight -= change;
	// The running sums are added again on each update, so steady turning builds up quickly: 2
	// degrees left per update passes 15 on the fourth. The random part alone gets there in about
	// 30 updates, so an NPC standing still also shifts its feet, with the right gesture on a tie.
	m_flTurnTotal += m_flTurnLeft + m_flTurnRight + EngineRandomFloat(0.4f, 0.6f);
	if (m_flTurnTotal <= 15.0f)
		return;
	const int layer = npc->AddGesture(m_flTurnLeft > m_flTurnRight ? ACT_GESTURE_TURN_LEFT : ACT_GESTURE_TURN_RIGHT);
	if (layer >= 0)
	{
		npc->SetLayerPriority(layer, 100);
		npc->SetLayerPlaybackRate(layer, EngineRandomFloat(0.8f, 1.2f) * (m_flTurnTotal > 90.0f ? 1.5f : 1.0f));
		m_flNextTurnActTime = Now() + npc->GetLayerDuration(layer);
	}
	else
	{
		// No layer was available, so wait briefly before counting again.
		m_flNextTurnActTime = Now() + 0.3f;
	}
	m_flTurnTotal = m_flTurnLeft = m_flTurnRight = 0.0f;
}

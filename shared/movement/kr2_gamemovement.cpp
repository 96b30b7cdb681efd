// Useable ladders in the player's movement: finding and mounting a ladder,
// the forced slides onto it and off it to a dismount point, climbing along its
// axis, and leaving it. Both libraries compile this, so the client predicts
// the same climb the server runs.
#include "shared/movement/kr2_gamemovement.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/math_util.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "shared/entry/usercmd.h"
#include "shared/movement/ladder_move.h"
#include "shared/movement/movement_library.h"
#include "shared/movement/player_consts.h"

// Moves a player along ladder entities, each a line from bottom to top, instead of along climbable
// surfaces. LadderMove() comes first: it continues a forced slide, looks for a ladder to mount, or
// sets the climbing velocity for the one held. FullLadderMove() then applies that velocity and
// decides what happens at the ends and on the use key. Mounting and stepping off to a dismount
// point both go through StartForcedMove(), whose LadderMove_t record ContinueForcedMove() plays
// out over the following moves. The held ladder and that record live with the player, not in the
// movement object.
ConVar sv_autoladderdismount("sv_autoladderdismount", "1", 0x2000,
							 "Automatically dismount from ladders when you reach the end (don't have to +USE).");
// Compared with the dot of the view and the ladder's axis, so 0.4 accepts looking up to about 66
// degrees away from it.
ConVar sv_ladderautomountdot("sv_ladderautomountdot", "0.4", 0x2000,
							 "When auto-mounting a ladder by looking up its axis, this is the tolerance for looking "
							 "now directly along the ladder axis.");

namespace
{
constexpr float kMountSearchRadius = 64.0f;
// This and the two End constants are squared distances, 128, 16 and 4 units, so they can be
// compared without a square root.
constexpr float kBestStartDistSqr = 16384.0f;
constexpr float kConeAngle = 15.0f;
constexpr float kConeDistance = 32.0f;
constexpr float kReallyClose = 4.0f;
constexpr float kNearEndSqr = 256.0f;
constexpr float kAtEndSqr = 16.0f;
// Keeps the arrival time after the start time even for a slide of no length.
constexpr float kShortestTransit = 0.001f;
constexpr float kClimbSpeed = 200.0f;
constexpr float kJumpOffSpeed = 200.0f;
constexpr float kJumpOffLift = 50.0f;
constexpr float kUseDropSpeed = 100.0f;
constexpr float kUseDropLift = 50.0f;
constexpr float kHorizontalLadderHeight = 64.0f;
constexpr float kChangeover = 0.3f;
constexpr float kAlongLadderDot = 0.9f;
constexpr float kDismountRadius = 100.0f;
constexpr float kDismountMinDot = 0.5f;
constexpr float kStrictDismountDot = 0.7f;
constexpr float kStrictDismountDistance = 40.0f;
constexpr int kLineTraceGroup = 0;
constexpr int kSolidFlagTrigger = 0x8;

// Dropping z before normalizing lets callers compare compass directions, so looking up or down
// does not shrink the dot product.
Vector Flat(const Vector& v)
{
	Vector flat(v.x, v.y, 0.0f);
	NormalizeVector(flat);
	return flat;
}

// A line trace is a hull trace with no extent: both libraries have that form.
void TraceLineIgnoring(const Vector& start, const Vector& end, const IHandleEntity* ignore, TraceResult& trace)
{
	UTIL_TraceHull(start, end, vec3_origin, vec3_origin, PLAYER_SOLID_MASK, ignore, kLineTraceGroup, &trace);
}
} // namespace

// Seconds needed for the slide: 100 units at 200 take 0.5. The negated test also catches a speed
// that is not a number.
float CKR2GameMovement::TransitTime(float distance, float speed)
{
	if (!(speed > 0.0f))
		return kShortestTransit;
	return std::max(distance / speed, kShortestTransit);
}

int CKR2GameMovement::GetCheckInterval(int type)
{
	if (type == LADDER)
		return 1;
	return BaseClass::GetCheckInterval(type);
}

// --- the ladder the player holds ------------------------------------------------------------------

bool PlayerHullFitsAt(const IHandleEntity* owner, const Vector& goal, const Vector& mins, const Vector& maxs)
{
	// A trace of no length asks whether the hull overlaps anything here. The second try, one unit
	// higher, accepts a goal that lies flush with the floor.
	TraceResult trace;
	UTIL_TraceHull(goal, goal, mins, maxs, PLAYER_SOLID_MASK, owner, COLGROUP_PLAYER_MOVEMENT, &trace);
	if (trace.startsolid)
		UTIL_TraceHull(goal + Vector(0, 0, 1), goal + Vector(0, 0, 1), mins, maxs, PLAYER_SOLID_MASK, owner,
					   COLGROUP_PLAYER_MOVEMENT, &trace);
	return !trace.startsolid;
}

CMoveKR2Player* CKR2GameMovement::KR2Player() { return MoveKR2Player(player); }

// Points into the player's own data, so KR2Player() must not be null; LadderMove() and
// FullLadderMove() check that before anything else.
LadderMove_t* CKR2GameMovement::GetLadderMove() { return &KR2Player()->m_KR2Local.m_LadderMove; }

bool CKR2GameMovement::IsForcedMoveActive() { return GetLadderMove()->m_bForceLadderMove; }

CMoveLadder* CKR2GameMovement::GetLadder() { return MoveLadderFromHandle(KR2Player()->m_KR2Local.m_hLadder); }

// Null lets go of the ladder. The held one has to be told before the handle is overwritten, or it
// could no longer be found. Taking a ladder sends no notice here; StartForcedMove() does that.
void CKR2GameMovement::SetLadder(CMoveLadder* ladder)
{
	if (!ladder)
		if (CMoveLadder* held = GetLadder())
			MoveLadderGotOff(held, player);
	SetPlayerLadder(KR2Player(), ladder);
}

// True on the move in which the key goes down, and false again once SwallowUseKey() has run.
bool CKR2GameMovement::PressedUse() const
{
	return (mv->m_nButtons & BUTTON_USE) && !(mv->m_nOldButtons & BUTTON_USE);
}

// Marks the press as spent in both button records, so neither PressedUse() nor other readers of
// m_afButtonPressed act on it again.
void CKR2GameMovement::SwallowUseKey()
{
	mv->m_nOldButtons |= BUTTON_USE;
	player->m_afButtonPressed &= ~BUTTON_USE;
	ClearUseDenySound(KR2Player());
}

// Changes the way of moving only; the ladder is still held until SetLadder(nullptr).
void CKR2GameMovement::WalkOff()
{
	player->SetMoveType(MOVETYPE_WALK, COLLIDEMODE_DEFAULT);
	SetMoveCollideDefault(player);
}

bool CKR2GameMovement::Ducked() const { return (player->GetFlags() & FL_DUCKING) != 0; }

// Returns the closest enabled ladder within maxDist that is not walled off, with the nearest point
// on its axis in mountPoint. With no match it returns null and mountPoint stays zero.
CMoveLadder* CKR2GameMovement::FindNearestLadder(float maxDist, Vector& mountPoint)
{
	const Vector& origin = mv->m_vecAbsOrigin;
	const float hullHeight = GetPlayerMaxsCurrent().z - GetPlayerMinsCurrent().z;
	CMoveLadder* best = nullptr;
	float bestDistSqr = kBestStartDistSqr;
	mountPoint.Init();
	const int count = MoveLadderCount();
	for (int i = 0; i < count; ++i)
	{
		CMoveLadder* ladder = MoveLadderAt(i);
		if (!ladder || !MoveLadderEnabled(ladder))
			continue;
		const Vector top = MoveLadderTop(ladder);
		const Vector bottom = MoveLadderBottom(ladder);
		Vector point;
		ClosestPointOnSegment(origin, bottom, top, point);
		const float distSqr = (point - origin).LengthSqr();
		if (distSqr > maxDist * maxDist)
			continue;
		const CMoveEntity* self = MoveLadderEntity(ladder);
		TraceResult trace;
		TraceLineIgnoring(origin, point, mv->m_hPlayer.Get(), trace);
		// Only an entity other than the ladder stands in the way; a trace that hits nothing does not.
		CMoveEntity* hit = TraceHitEntity(trace);
		if (trace.fraction < 1.0f && hit && hit != self)
		{
			// The first line starts at the origin and may be stopped by something low, so a
			// blocked ladder gets a second chance from half the hull's height up. Triggers do not
			// block that second line.
			TraceLineIgnoring(origin + Vector(0, 0, hullHeight * 0.5f), point, mv->m_hPlayer.Get(), trace);
			hit = TraceHitEntity(trace);
			if (trace.fraction < 1.0f && hit && hit != self && !(hit->GetSolidFlags() & kSolidFlagTrigger))
				continue;
		}
		// Strictly nearer, so of two equally distant ladders the first in the list wins.
		if (distSqr < bestDistSqr)
		{
			best = ladder;
			bestDistSqr = distSqr;
			mountPoint = point;
		}
	}
	return best;
}

// Generous on purpose of the use key: any compass direction within 90 degrees of the ladder's
// nearest point passes, whatever the pitch.
bool CKR2GameMovement::IsLookingAtLadder(CMoveLadder* ladder)
{
	if (!ladder)
		return false;
	Vector point;
	const Vector bottom = MoveLadderBottom(ladder);
	const Vector top = MoveLadderTop(ladder);
	ClosestPointOnSegment(mv->m_vecAbsOrigin, bottom, top, point);
	return DotProduct(Flat(point - mv->m_vecAbsOrigin), Flat(m_vecForward)) >= 0.0f;
}

// True means the key press was handled, not that the slide began: StartForcedMove() may still turn
// it down without a word.
bool CKR2GameMovement::MountOnUse(CMoveLadder* ladder, const Vector& point)
{
	if (!ladder)
		return false;
	StartForcedMove(true, player->m_flMaxspeed, point, ladder);
	return true;
}

// Mounts a ladder the player walks at. He must be within maxDist, and either aim inside the cone
// or stand within 4 units. With a 15 degree cone, aiming 20 degrees off fails at 10 units but
// passes at 3.
bool CKR2GameMovement::TryAutoMountByCone(CMoveLadder* ladder, const Vector& point, float maxAngle, float maxDist)
{
	if (!ladder || !(mv->m_flForwardMove > 0.0f))
		return false;
	const Vector top = MoveLadderTop(ladder);
	const Vector bottom = MoveLadderBottom(ladder);
	Vector axis = top - bottom;
	NormalizeVector(axis);
	Vector probe;
	ClosestPointOnSegment(mv->m_vecAbsOrigin, bottom, top, probe);
	Vector direction = probe - mv->m_vecAbsOrigin;
	const float distance = NormalizeVector(direction);
	const float facingDot = DotProduct(Flat(m_vecForward), Flat(direction));
	// Rounding can lift a dot of unit vectors past 1, where the arc cosine has no value.
	const float angle = std::acos(std::clamp(facingDot, -1.0f, 1.0f)) * mathutil::kRadToDeg;
	const bool close = distance != 0.0f && distance < maxDist;
	const bool reallyClose = distance != 0.0f && distance < kReallyClose;
	const bool facingLadder = angle < maxAngle;
	// The absolute value lets looking up or down the ladder count alike. It also stands in for
	// facing the ladder, whose direction means little when the player is nearly on its axis.
	const bool alongAxis = std::fabs(DotProduct(axis, m_vecForward)) > sv_ladderautomountdot.GetFloat();
	const bool strafing = std::fabs(mv->m_flSideMove) >= 1.0f;
	// Strafing spoils the facing test, so a player sidestepping past is not caught unless he looks
	// along the axis.
	if (((facingDot > 0.0f && !strafing) || alongAxis) && (facingLadder || reallyClose) && close)
	{
		StartForcedMove(true, player->m_flMaxspeed, point, ladder);
		return true;
	}
	return false;
}

// Mounts from within 16 units of either end when the player looks along the ladder towards the
// other end. That is how walking over the top edge while looking down gets him on.
bool CKR2GameMovement::TryAutoMountAtEnd(CMoveLadder* ladder, const Vector& point)
{
	if (!ladder)
		return false;
	const Vector top = MoveLadderTop(ladder);
	const Vector bottom = MoveLadderBottom(ladder);
	const float toTop = (mv->m_vecAbsOrigin - top).LengthSqr();
	const float toBottom = (mv->m_vecAbsOrigin - bottom).LengthSqr();
	if (toTop > kNearEndSqr && toBottom > kNearEndSqr)
		return false;
	// At the top the way on leads down, at the bottom up.
	Vector axis = toTop < kNearEndSqr ? bottom - top : top - bottom;
	NormalizeVector(axis);
	// Signed here, unlike in the cone test: at the top, looking up does not mount.
	if (DotProduct(axis, m_vecForward) > sv_ladderautomountdot.GetFloat())
	{
		StartForcedMove(true, player->m_flMaxspeed, point, ladder);
		return true;
	}
	return false;
}

// Begins a timed slide to goal; a ladder means mounting, null means leaving for a dismount point.
// A slide already running is not replaced. If the goal cannot be reserved, the record's start,
// goal and times stay untouched and the player keeps his move type.
void CKR2GameMovement::StartForcedMove(bool mounting, float speed, const Vector& goal, CMoveLadder* ladder)
{
	LadderMove_t& record = *GetLadderMove();
	if (record.m_bForceLadderMove)
		return;
	if (ladder)
	{
		MoveLadderGotOn(ladder, player);
		// A fake ladder only reports the attempt.
		if (MoveLadderIsFake(ladder))
			return;
	}
	const bool ducked = Ducked();
	bool valid = false;
	// Holds the goal for the player while he slides, so that he does not arrive inside something.
	// The hull matches his present posture.
	CMoveEntity* spot = ReservePlayerSpot(player, goal, GetPlayerMins(ducked), GetPlayerMaxs(ducked), valid);
	record.m_hReservedSpot = MoveHandleOf(spot);
	if (!valid)
	{
		if (spot)
			RemoveReservedSpot(spot);
		record.m_hReservedSpot = CMoveHandle();
		return;
	}
	record.m_vecGoalPosition = goal;
	record.m_vecStartPosition = mv->m_vecAbsOrigin;
	record.m_bForceLadderMove = true;
	record.m_bForceMount = mounting;
	record.m_flStartTime = MoveCurTime();
	// A slide of 50 units at a speed of 200 arrives 0.25 seconds after its start.
	record.m_flArrivalTime =
		record.m_flStartTime + TransitTime((goal - record.m_vecStartPosition).Length(), speed);
	record.m_hForceLadder = MoveHandleOf(ladder ? MoveLadderEntity(ladder) : nullptr);
	// With no move type and no solid shape, ordinary movement and collision leave the player alone
	// until ContinueForcedMove() restores both.
	player->SetMoveType(MOVETYPE_NONE, COLLIDEMODE_DEFAULT);
	SetMoveCollideDefault(player);
	SetMoveSolidType(player, SHAPE_NONE);
	// When dismounting, the null ladder makes this the point where the held one is released.
	SetLadder(ladder);
	// The press that started the slide must not count again when it ends.
	SwallowUseKey();
}

// Places the player for the current time and returns true while the slide goes on. The move
// amounts are zeroed so input cannot disturb it; they stay zero for the rest of the move in which
// it ends.
bool CKR2GameMovement::ContinueForcedMove()
{
	LadderMove_t& record = *GetLadderMove();
	mv->m_flForwardMove = 0.0f;
	mv->m_flSideMove = 0.0f;
	mv->m_flUpMove = 0.0f;
	const float span = record.m_flArrivalTime - record.m_flStartTime;
	// A span of zero or less gives 2, which is past the end and finishes the slide at once.
	float frac = span > 0.0f ? (MoveCurTime() - record.m_flStartTime) / span : 2.0f;
	if (frac > 1.0f)
	{
		record.m_bForceLadderMove = false;
		// The reserved spot has to go before the player turns solid again in the same place.
		if (CMoveEntity* spot = MoveEntityFromHandle(record.m_hReservedSpot))
		{
			RemoveReservedSpot(spot);
			record.m_hReservedSpot = CMoveHandle();
		}
	}
	frac = std::clamp(frac, 0.0f, 1.0f);
	// Worked out from the fixed start and goal, not added up step by step, so repeating a move for
	// the same time gives the same place. Started at 10.0 and due at 10.5, a player is halfway at
	// 10.25.
	mv->m_vecAbsOrigin = record.m_vecStartPosition + (record.m_vecGoalPosition - record.m_vecStartPosition) * frac;
	if (!record.m_bForceLadderMove)
	{
		SetMoveSolidType(player, SHAPE_BBOX);
		// Walking is the fallback; it is replaced by climbing only if this was a mount and the
		// ladder can still be found.
		player->SetMoveType(MOVETYPE_WALK, COLLIDEMODE_DEFAULT);
		if (record.m_bForceMount)
			if (CMoveLadder* ladder = MoveLadderFromHandle(record.m_hForceLadder))
			{
				player->SetMoveType(MOVETYPE_LADDER, COLLIDEMODE_DEFAULT);
				SetLadder(ladder);
			}
		// The slide set positions directly, so any older velocity would otherwise come back to
		// life here.
		mv->m_vecVelocity.Init();
	}
	return record.m_bForceLadderMove;
}

// Appends the ladder's dismount points within radius, nearest first. The stable sort keeps the
// ladder's own order for equal distances, so the client and the server agree on the choice.
void CKR2GameMovement::CollectNearbyDismounts(const Vector& origin, float radius, CMoveLadder* ladder,
											  std::vector<NearbyDismount>& nearby)
{
	const int count = MoveLadderDismountCount(ladder);
	for (int i = 0; i < count; ++i)
	{
		CMoveEntity* dismount = MoveLadderDismountAt(ladder, i);
		if (!dismount)
			continue;
		const float distSqr = (dismount->GetAbsOrigin() - origin).LengthSqr();
		if (distSqr <= radius * radius)
			nearby.push_back({dismount, distSqr});
	}
	std::stable_sort(nearby.begin(), nearby.end(),
					 [](const NearbyDismount& a, const NearbyDismount& b) { return a.distSqr < b.distSqr; });
}

// Picks the free dismount point most directly in view, not the nearest, and starts the slide to
// it. False means there was no suitable point and the player's state is unchanged.
bool CKR2GameMovement::TryDismountToNode(CMoveLadder* ladder, bool strict)
{
	const Vector& origin = mv->m_vecAbsOrigin;
	std::vector<NearbyDismount> nearby;
	CollectNearbyDismounts(origin, kDismountRadius, ladder, nearby);

	float bestDot = -99999.0f, bestDistance = 99999.0f;
	Vector bestSpot;
	bool found = false;
	const bool ducked = Ducked();
	const Vector& mins = GetPlayerMins(ducked);
	const Vector& maxs = GetPlayerMaxs(ducked);
	for (const NearbyDismount& entry : nearby)
	{
		// One unit up, so a point placed on the floor does not count as blocked by it.
		const Vector spot = entry.dismount->GetAbsOrigin() + Vector(0, 0, 1);
		TraceResult trace;
		UTIL_TraceHull(spot, spot, mins, maxs, PLAYER_SOLID_MASK, mv->m_hPlayer.Get(), COLGROUP_PLAYER_MOVEMENT,
					   &trace);
		if (trace.startsolid)
			continue;
		Vector flat = spot - (origin + player->GetViewOffset());
		flat.z = 0.0f;
		const float distance = NormalizeVector(flat);
		// The direction is flat but the view is not, so looking steeply up or down lowers the
		// score: at 45 degrees even a point dead ahead gets no more than about 0.71.
		const float dot = DotProduct(flat, m_vecForward);
		// Never a spot behind the player, even the nearest.
		if (dot < kDismountMinDot)
			continue;
		// The list runs from near to far and a tie does not replace, so the nearer of two equal
		// scores is kept.
		if (dot > bestDot)
		{
			bestSpot = spot;
			bestDistance = distance;
			bestDot = dot;
			found = true;
		}
	}
	if (!found)
		return false;
	// Strict is for leaving without a key press: the point must lie within about 45 degrees of the
	// view and 40 units away.
	if (strict && (bestDot < kStrictDismountDot || bestDistance > kStrictDismountDistance))
		return false;
	StartForcedMove(false, player->m_flMaxspeed, bestSpot, nullptr);
	return true;
}

// The trace plays no part: what counts is the ladder held by handle.
bool CKR2GameMovement::OnLadder(const TraceResult&) { return KR2Player() && GetLadder(); }

// Returns true while the ladder, or a slide to or from it, governs the move, and false when the
// player should move by other means.
bool CKR2GameMovement::LadderMove()
{
	CMoveKR2Player* kr2 = KR2Player();
	if (!kr2)
		return false;
	if (player->GetMoveType() == MOVETYPE_NOCLIP)
	{
		SetLadder(nullptr);
		return false;
	}
	// On the move that ends a slide this falls through, so a player who has just mounted can climb
	// straight away.
	if (IsForcedMoveActive() && ContinueForcedMove())
		return true;

	CMoveLadder* ladder = GetLadder();
	// A ladder switched off, or a push from outside faster than 1 unit per second, throws the
	// climber off.
	if (ladder && (!MoveLadderEnabled(ladder) || player->GetBaseVelocity().LengthSqr() > 1.0f))
	{
		kr2->ExitLadder();
		ladder = nullptr;
	}
	Vector mountPoint;
	CMoveLadder* best = nullptr;
	if (!ladder)
		best = FindNearestLadder(kMountSearchRadius, mountPoint);
	const bool pressedUse = PressedUse();
	if (!ladder)
	{
		if (!pressedUse)
		{
			// On the ground only walking forward mounts; in the air the cone asks for that itself.
			if ((!player->GetGroundEntity() || mv->m_flForwardMove > 0.0f) &&
				TryAutoMountByCone(best, mountPoint, kConeAngle, kConeDistance))
				return true;
			// Still needs forward movement, so standing near an end while looking along the ladder
			// does not mount it.
			return mv->m_flForwardMove > 0.0f && TryAutoMountAtEnd(best, mountPoint);
		}
		if (kMovementRules.useKeyMountsLadder && IsLookingAtLadder(best) && MountOnUse(best, mountPoint))
			return true;
	}
	ladder = GetLadder();
	if (!ladder)
		return false;

	if (pressedUse)
		ClearUseDenySound(kr2);
	player->SetMoveType(MOVETYPE_LADDER, COLLIDEMODE_DEFAULT);
	SetMoveCollideDefault(player);
	player->SetGravity(0.0f);

	// Sets only the direction of the wish, which is normalized below; the climb itself runs at
	// kClimbSpeed.
	const float climb = player->m_flMaxspeed;
	float forwardSpeed = 0.0f, rightSpeed = 0.0f;
	if (mv->m_nButtons & BUTTON_BACK)
		forwardSpeed = -climb;
	if (mv->m_nButtons & BUTTON_FORWARD)
		forwardSpeed += climb;
	if (mv->m_nButtons & BUTTON_MOVELEFT)
		rightSpeed = -climb;
	if (mv->m_nButtons & BUTTON_MOVERIGHT)
		rightSpeed += climb;

	if (mv->m_nButtons & BUTTON_JUMP)
	{
		player->SetMoveType(MOVETYPE_WALK, COLLIDEMODE_DEFAULT);
		SetLadder(nullptr);
		// Moving backwards jumps away from the view. With a level view and forward held, the
		// result is 200 ahead and 50 up.
		Vector direction = mv->m_flForwardMove < 0.0f ? -m_vecForward : m_vecForward;
		NormalizeVector(direction);
		mv->m_vecVelocity = direction * kJumpOffSpeed;
		// Only a jump looking level or up gets the lift.
		if (m_vecForward.z >= 0.0f)
			mv->m_vecVelocity.z += kJumpOffLift;
		return false;
	}
	// Without a key, or with opposite keys cancelling, the climber hangs still.
	if (forwardSpeed == 0.0f && rightSpeed == 0.0f)
	{
		mv->m_vecVelocity.Init();
		return true;
	}

	Vector wish = m_vecForward * forwardSpeed + m_vecRight * rightSpeed;
	NormalizeVector(wish);
	const Vector top = MoveLadderTop(ladder);
	const Vector bottom = MoveLadderBottom(ladder);
	Vector ladderDir = top - bottom;
	NormalizeVector(ladderDir);
	// Too far from the axis to be climbing it any more, for instance after being shoved aside.
	if (DistanceSquaredToLine(mv->m_vecAbsOrigin, top, bottom) > kMovementRules.ladderFallOffDistSqr)
	{
		player->SetMoveType(MOVETYPE_WALK, COLLIDEMODE_DEFAULT);
		SetLadder(nullptr);
		return false;
	}
	// On a steep ladder the wish must point clearly the other way before the climb reverses. A
	// ladder rising less than 64 units has no such margin, since there the view is roughly level
	// in both directions.
	const float changeover = std::fabs(top.z - bottom.z) < kHorizontalLadderHeight ? 0.0f : kChangeover;
	const float along = DotProduct(ladderDir, wish);
	float factor = 1.0f;
	// On a vertical ladder, a wish with z at -0.2 stays inside the 0.3 margin and still climbs up,
	// while -0.5 climbs down at the same full speed.
	if (wish.z >= 0.0f && along < -changeover)
		factor = -1.0f;
	if (wish.z < 0.0f && -along > changeover)
		factor = -1.0f;
	mv->m_vecVelocity = ladderDir * (kClimbSpeed * factor);
	return true;
}

// The client climbs here too: the ladder code only sets the climb's speed, so a client step doing
// nothing would leave the predicted climber where he stood.
void CKR2GameMovement::FullLadderMove()
{
	CMoveKR2Player* kr2 = KR2Player();
	if (!kr2)
		return;
	CMoveLadder* ladder = GetLadder();
	if (!ladder)
		return;
	CheckWater();
	if (mv->m_nButtons & BUTTON_JUMP)
	{
		CheckJumpButton();
		return;
	}
	mv->m_nOldButtons &= ~BUTTON_JUMP;
	// A climber starting from the floor would otherwise still count as standing on it.
	SetGroundEntity(nullptr);
	// Kept from before the move, so that running off an end can be undone.
	const Vector oldVelocity = mv->m_vecVelocity;
	const Vector oldOrigin = mv->m_vecAbsOrigin;
	const Vector top = MoveLadderTop(ladder);
	const Vector bottom = MoveLadderBottom(ladder);
	float oldT = 0.0f, newT = 0.0f;
	// The position along the axis as a fraction, 0 at one end and 1 at the other, beyond that
	// range past the ends.
	DistanceSquaredToLine(oldOrigin, top, bottom, &oldT);

	mv->m_vecVelocity += player->GetBaseVelocity();
	TryPlayerMove();
	mv->m_vecVelocity -= player->GetBaseVelocity();

	const bool pressedUse = PressedUse();
	const bool pressingMove = mv->m_flForwardMove != 0.0f || mv->m_flSideMove != 0.0f;
	const Vector ladderVec = top - bottom;
	const float length = ladderVec.Length();
	// Within about 26 degrees of the axis the player is taken to be climbing, not trying to step
	// off.
	const bool alongLadder = pressingMove && length > 0.0f &&
							 std::fabs(DotProduct(m_vecForward, ladderVec * (1.0f / length))) > kAlongLadderDot;
	DistanceSquaredToLine(mv->m_vecAbsOrigin, top, bottom, &newT);
	// One unit as a fraction of the ladder, about 0.008 for a length of 128. Leaving needs both a
	// place beyond the end and motion further out, so a climber slightly past it can still come
	// back.
	const float tolerance = length > 0.0f ? 1.0f / length : 0.0f;
	const bool wouldLeave = (newT < -tolerance && newT < oldT) || (newT > 1.0f + tolerance && newT > oldT);

	const float endDistSqr = std::min((mv->m_vecAbsOrigin - top).LengthSqr(), (mv->m_vecAbsOrigin - bottom).LengthSqr());
	const bool nearNode = endDistSqr < kNearEndSqr;
	// Stepping off by itself takes the setting, a place within 4 units of an end, a movement key,
	// and a view turned away from the axis.
	const bool autoUse = endDistSqr < kAtEndSqr && sv_autoladderdismount.GetBool() && pressingMove && !alongLadder;
	const bool useDismount = pressedUse || autoUse;
	const bool underWater = player->GetWaterLevel() == 3;

	// Puts the climber back where the move began, which holds him at the end of the ladder.
	auto restore = [&] {
		mv->m_vecVelocity = oldVelocity;
		mv->m_vecAbsOrigin = oldOrigin;
	};
	// Lets go without a dismount point: a small hop forward, with z replaced so that looking down
	// does not throw him downwards.
	auto dropOff = [&] {
		WalkOff();
		SetLadder(nullptr);
		mv->m_vecVelocity = m_vecForward * kUseDropSpeed;
		mv->m_vecVelocity.z = kUseDropLift;
	};

	// A fully submerged climber leaves by himself, but only for a point passing the strict test.
	if (underWater && !useDismount && TryDismountToNode(ladder, true))
		return;
	if (!useDismount)
	{
		if (wouldLeave)
			restore();
		return;
	}
	// In the middle of the ladder, use goes to a dismount point if one suits and otherwise just
	// lets go.
	if (!wouldLeave && !nearNode)
	{
		if (!pressedUse)
			return;
		if (TryDismountToNode(ladder, false))
			return;
		ClearUseDenySound(kr2);
		dropOff();
		return;
	}
	// Near an end the press is spent first, so it is used up even if no dismount point is found.
	if (pressedUse)
		SwallowUseKey();
	if (TryDismountToNode(ladder, false))
		return;
	// Close to the end but not past it, with nowhere to step to: the player stays on the ladder.
	if (!wouldLeave)
		return;
	// Past the end with no dismount point, only a real key press drops the player; the automatic
	// case holds him at the end.
	if (!pressedUse)
		restore();
	else
		dropOff();
}

namespace
{
CKR2GameMovement g_GameMovement;
} // namespace

// The object is static, so callers share it and must not delete it.
IGameMovement* GameMovement() { return &g_GameMovement; }

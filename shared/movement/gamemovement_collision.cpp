// Movement collision: the hull traces, the slide and step moves, freeing a
// stuck player, and the moves that do not walk (noclip, observer, fly).
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "shared/movement/gamemovement.h"
#include "shared/movement/movement_library.h"
#include "shared/movement/movement_vars.h"

extern ConVar sv_maxspeed;
extern ConVar sv_accelerate;
extern ConVar sv_specspeed;
extern ConVar sv_specaccelerate;
extern ConVar sv_specnoclip;

extern ConVar r_visualizetraces;

void TraceRayWithSimpleFilter(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs,
							  unsigned int mask, const IHandleEntity* pass, int group, TraceResult& trace)
{
	UTIL_TraceHull(start, end, mins, maxs, mask, pass, group, &trace);
	if (r_visualizetraces.GetInt())
		DebugOverlay_RaisedLine(trace.startpos, trace.endpos, 255, 0, 0, true, -1.0f);
}

namespace
{

// Built once: small nudges first, then larger ones, the last entry no move at all.
struct StuckTable
{
	// Slots 0 to 8 hold nudges along one axis, 9 to 16 the eight corners, 17 to 25 larger
	// single-axis moves, 26 to 52 the grid of those, and 53 no move. CheckStuck compares against a
	// slot number, so adding or reordering entries changes which offsets move the player.
	Vector offsets[54];
	StuckTable()
	{
		int i = 0;
		const float small[] = {-0.125f, 0.0f, 0.125f};
		for (float z : small)
			offsets[i++] = Vector(0, 0, z);
		for (float y : small)
			offsets[i++] = Vector(0, y, 0);
		for (float x : small)
			offsets[i++] = Vector(x, 0, 0);
		// The rule flag swaps only the order in which the same eight corners are tried, not the
		// set. It is read when the table is built, so changing it later would have no effect.
		for (float outer : {-0.125f, 0.125f})
			for (float y : {-0.125f, 0.125f})
				for (float inner : {-0.125f, 0.125f})
					offsets[i++] =
						kMovementRules.stuckCornersXOutermost ? Vector(outer, y, inner) : Vector(inner, y, outer);
		for (float z : {0.0f, 1.0f, 6.0f})
			offsets[i++] = Vector(0, 0, z);
		for (float y : {-2.0f, 0.0f, 2.0f})
			offsets[i++] = Vector(0, y, 0);
		for (float x : {-2.0f, 0.0f, 2.0f})
			offsets[i++] = Vector(x, 0, 0);
		// The grid has 3 * 3 * 3 = 27 entries and starts at slot 26, so it ends exactly at slot
		// 52. The bound keeps slot 53 free for the zero offset and stops a longer list above from
		// overrunning the array.
		for (float z : {0.0f, 1.0f, 6.0f})
			for (float x : {-2.0f, 0.0f, 2.0f})
				for (float y : {-2.0f, 0.0f, 2.0f})
					if (i < 53)
						offsets[i++] = Vector(x, y, z);
		while (i < 54)
			offsets[i++] = Vector(0, 0, 0);
	}
};
} // namespace

const Vector& CGameMovement::StuckOffset(int index)
{
	// Built on the first call and shared by all players from then on.
	static const StuckTable table;
	// The double modulo also wraps negative indices into 0..53: -1 % 54 is -1 in C++, and (-1 +
	// 54) % 54 gives 53.
	return table.offsets[((index % 54) + 54) % 54];
}

void CGameMovement::TracePlayerBBox(const Vector& start, const Vector& end, unsigned int mask, int group,
									TraceResult& trace)
{
	QV_PROFILE("CGameMovement::TracePlayerBBox");
	TraceRayWithSimpleFilter(start, end, GetPlayerMinsCurrent(), GetPlayerMaxsCurrent(), mask, mv->m_hPlayer.Get(),
							 group, trace);
}

// Retries a ground trace with each horizontal quarter of the hull, since the whole hull may report
// a steep plane while one of its quarters rests on walkable ground. The trace must come in filled:
// its fraction and endpos survive, while the other fields come from the last quarter swept,
// whether or not that one found ground.
void CGameMovement::TracePlayerBBoxForGround(const Vector& start, const Vector& end, const Vector& mins,
											 const Vector& maxs, const IHandleEntity* pass, unsigned int mask,
											 int group, TraceResult& trace)
{
	QV_PROFILE("TracePlayerBBoxForGround");
	const float fraction = trace.fraction;
	const Vector endpos = trace.endpos;
	// Each box is cut at x = 0 and y = 0 and keeps the full height. A hull from (-16, -16, 0) to
	// (16, 16, 72) gives a first quarter from (-16, -16, 0) to (0, 0, 72).
	const Vector quarters[4][2] = {
		{mins, Vector(std::fmin(0.0f, maxs.x), std::fmin(0.0f, maxs.y), maxs.z)},
		{Vector(std::fmax(0.0f, mins.x), std::fmax(0.0f, mins.y), mins.z), maxs},
		{Vector(mins.x, std::fmax(0.0f, mins.y), mins.z), Vector(std::fmin(0.0f, maxs.x), maxs.y, maxs.z)},
		{Vector(std::fmax(0.0f, mins.x), mins.y, mins.z), Vector(maxs.x, std::fmin(0.0f, maxs.y), maxs.z)},
	};
	for (const auto& quarter : quarters)
	{
		TraceRayWithSimpleFilter(start, end, quarter[0], quarter[1], mask, pass, group, trace);
		// A normal z of 0.7 is a slope of about 45.6 degrees; steeper planes do not count as
		// ground.
		if (trace.m_pEnt && trace.plane.normal.z >= 0.7f)
			break;
	}
	trace.fraction = fraction;
	trace.endpos = endpos;
}

CMoveHandle CGameMovement::TestPlayerPosition(const Vector& position, int group, TraceResult& trace)
{
	// Start and end are the same point, so this tests whether the hull overlaps something there
	// instead of sweeping it.
	TraceRayWithSimpleFilter(position, position, GetPlayerMinsCurrent(), GetPlayerMaxsCurrent(), PlayerSolidMask(),
							 mv->m_hPlayer.Get(), group, trace);
	if ((trace.contents & PlayerSolidMask()) && trace.m_pEnt)
		return MoveHandleOf(TraceHitEntity(trace));
	return CMoveHandle();
}

int CGameMovement::ClipVelocity(const Vector& in, const Vector& normal, Vector& out, float overbounce)
{
	int blocked = 0;
	// Any upward-facing plane counts as floor here, however steep, and a ceiling sets neither bit.
	// TryPlayerMove applies its own stricter test of 0.7 for its result.
	if (normal.z > 0.0f)
		blocked |= BLOCKED_FLOOR;
	if (normal.z == 0.0f)
		blocked |= BLOCKED_WALL;
	const float backoff = DotProduct(in, normal) * overbounce;
	for (int i = 0; i < 3; ++i)
	{
		out[i] = in[i] - normal[i] * backoff;
		// Tiny leftovers are cut to zero so that rounding does not keep a slow drift going.
		if (out[i] > -0.1f && out[i] < 0.1f)
			out[i] = 0.0f;
	}
	return blocked;
}

// Moves the player for one frame, sliding along what it hits for up to four sweeps. Origin and
// velocity are updated in place, and the result holds the BLOCKED bits of the planes met.
int CGameMovement::TryPlayerMove(const Vector* firstDest, const TraceResult* firstTrace)
{
	constexpr int kMaxBumps = 4;
	constexpr int kMaxPlanes = 5;
	Vector planes[kMaxPlanes];
	int numPlanes = 0;
	int blocked = 0;
	// Original is the velocity that gets clipped against the planes and is renewed whenever the
	// player advances. Primal stays the velocity at entry and serves to detect a move that has
	// turned back on itself.
	Vector original = mv->m_vecVelocity;
	const Vector primal = mv->m_vecVelocity;
	float allFraction = 0.0f;
	float timeLeft = MoveFrameTime();
	TraceResult trace;

	for (int bump = 0; bump < kMaxBumps; ++bump)
	{
		if (mv->m_vecVelocity.Length() == 0.0f)
			break;
		const Vector end = mv->m_vecAbsOrigin + mv->m_vecVelocity * timeLeft;
		// The caller's trace saves one sweep, but only if its destination equals this end exactly.
		// It must also have started at the current origin, which is not checked here.
		if (firstDest && firstTrace && end == *firstDest)
			trace = *firstTrace;
		else
			TracePlayerBBox(mv->m_vecAbsOrigin, end, PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, trace);
		allFraction += trace.fraction;

		if (trace.allsolid)
		{
			mv->m_vecVelocity.Init();
			return BLOCKED_ALLSOLID;
		}
		// Progress means the player has left the planes gathered so far, so only planes met at the
		// same spot are clipped together.
		if (trace.fraction > 0.0f)
		{
			mv->m_vecAbsOrigin = trace.endpos;
			original = mv->m_vecVelocity;
			numPlanes = 0;
		}
		if (trace.fraction == 1.0f)
			break;

		MoveHelper()->AddToTouched(trace, mv->m_vecVelocity);
		if (trace.plane.normal.z > 0.7f)
			blocked |= BLOCKED_FLOOR;
		if (trace.plane.normal.z == 0.0f)
			blocked |= BLOCKED_WALL;
		// The fraction applies to the time still left, not to the whole frame: 0.01 s with a
		// fraction of 0.25 leaves 0.0075 s for the next sweep.
		timeLeft -= timeLeft * trace.fraction;

		if (numPlanes >= kMaxPlanes)
		{
			mv->m_vecVelocity.Init();
			break;
		}
		planes[numPlanes++] = trace.plane.normal;

		// A walking player in the air may bounce off the first plane unless it is floor. With
		// sv_bounce at 1 and a surface friction of 0.25 the overbounce is 1.75; with sv_bounce at
		// 0 it is a plain slide.
		if (numPlanes == 1 && player->GetMoveType() == MOVETYPE_WALK && !player->GetGroundEntity())
		{
			const float overbounce = planes[0].z > 0.7f
										 ? 1.0f
										 : 1.0f + sv_bounce.GetFloat() * (1.0f - player->m_flSurfaceFriction);
			Vector clipped;
			ClipVelocity(original, planes[0], clipped, overbounce);
			mv->m_vecVelocity = original = clipped;
		}
		else
		{
			// Looks for a plane whose clipped velocity does not run into any of the others. If i
			// reaches numPlanes, no single clip satisfies them all.
			int i = 0;
			for (; i < numPlanes; ++i)
			{
				ClipVelocity(original, planes[i], mv->m_vecVelocity, 1.0f);
				int j = 0;
				for (; j < numPlanes; ++j)
					if (j != i && DotProduct(mv->m_vecVelocity, planes[j]) < 0.0f)
						break;
				if (j == numPlanes)
					break;
			}
			if (i == numPlanes)
			{
				// Two planes leave their crease as a way out, along the cross product of their
				// normals. With any other count the player is wedged and stops.
				if (numPlanes != 2)
				{
					mv->m_vecVelocity.Init();
					break;
				}
				const Vector dir = CrossProduct(planes[0], planes[1]);
				mv->m_vecVelocity = dir * DotProduct(dir, mv->m_vecVelocity);
			}
			// A velocity at right angles to the entry velocity or against it ends the move, which
			// prevents jitter back and forth in corners.
			if (DotProduct(mv->m_vecVelocity, primal) <= 0.0f)
			{
				mv->m_vecVelocity.Init();
				break;
			}
		}
	}
	// No sweep got anywhere, so no speed is kept to build up against the obstacle.
	if (allFraction == 0.0f)
		mv->m_vecVelocity.Init();
	return blocked;
}

// Tries the move twice from the same start, once along the ground and once raised by the step
// size, and keeps the one that got farther horizontally. Things touched in either attempt stay
// reported, even when that attempt is dropped.
void CGameMovement::StepMove(const Vector& dest, const TraceResult& firstTrace)
{
	const Vector startOrigin = mv->m_vecAbsOrigin;
	const Vector startVelocity = mv->m_vecVelocity;

	TryPlayerMove(&dest, &firstTrace);
	const Vector downOrigin = mv->m_vecAbsOrigin;
	const Vector downVelocity = mv->m_vecVelocity;
	mv->m_vecAbsOrigin = startOrigin;
	mv->m_vecVelocity = startVelocity;

	// With auto movement off the step is 0, so the second attempt starts at the same height as the
	// first.
	const float step = player->m_Local.m_bAllowAutoMovement ? player->m_Local.m_flStepSize : 0.0f;
	TraceResult trace;
	auto outOfSolid = [](const TraceResult& t)
	{ return !kMovementRules.stepRefusesSolidTraces || (!t.startsolid && !t.allsolid); };
	TracePlayerBBox(mv->m_vecAbsOrigin, mv->m_vecAbsOrigin + Vector(0, 0, step), PlayerSolidMask(),
					COLGROUP_PLAYER_MOVEMENT, trace);
	if (outOfSolid(trace))
		mv->m_vecAbsOrigin = trace.endpos;
	// The first trace is not passed again, since it was swept from the unraised origin.
	TryPlayerMove();
	TracePlayerBBox(mv->m_vecAbsOrigin, mv->m_vecAbsOrigin - Vector(0, 0, step), PlayerSolidMask(),
					COLGROUP_PLAYER_MOVEMENT, trace);
	if (outOfSolid(trace))
		mv->m_vecAbsOrigin = trace.endpos;

	// The raised attempt counts only if it comes down on walkable ground; otherwise the player
	// could climb onto steep slopes.
	if (trace.plane.normal.z < 0.7f)
	{
		mv->m_vecAbsOrigin = downOrigin;
		mv->m_vecVelocity = downVelocity;
	}
	else
	{
		const Vector upOrigin = mv->m_vecAbsOrigin;
		const float downDist = (downOrigin.x - startOrigin.x) * (downOrigin.x - startOrigin.x) +
							   (downOrigin.y - startOrigin.y) * (downOrigin.y - startOrigin.y);
		const float upDist = (upOrigin.x - startOrigin.x) * (upOrigin.x - startOrigin.x) +
							 (upOrigin.y - startOrigin.y) * (upOrigin.y - startOrigin.y);
		// Squared distances suffice for the comparison: 4 units along the ground against 10 raised
		// compares 16 with 100, and the raised move wins. A tie goes to the raised move too.
		if (downDist > upDist)
		{
			mv->m_vecAbsOrigin = downOrigin;
			mv->m_vecVelocity = downVelocity;
		}
		else
		{
			// Vertical speed comes from the ground attempt, so stepping up does not alter it.
			mv->m_vecVelocity.z = downVelocity.z;
		}
	}
	const float climbed = mv->m_vecAbsOrigin.z - startOrigin.z;
	if (climbed > 0.0f)
		mv->m_flOutStepHeight += climbed;
}

// Does one sweep without sliding and leaves the velocity alone; the caller reads the trace to
// decide how to clip or stop.
void CGameMovement::PushEntity(const Vector& push, TraceResult& trace)
{
	TracePlayerBBox(mv->m_vecAbsOrigin, mv->m_vecAbsOrigin + push, PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT,
					trace);
	mv->m_vecAbsOrigin = trace.endpos;
	if (trace.fraction < 1.0f && !trace.allsolid)
		MoveHelper()->AddToTouched(trace, mv->m_vecVelocity);
}

// Returns true while the player remains stuck and this command's attempt did not free it.
bool CGameMovement::CheckStuck()
{
	TraceResult trace;
	const CMoveHandle blocker = TestPlayerPosition(mv->m_vecAbsOrigin, COLGROUP_PLAYER_MOVEMENT, trace);
	if (!blocker.IsValid())
	{
		player->m_StuckLast = 0;
		return false;
	}
	const CHandleBase handle = blocker;
	ConVar* developer = cvar ? cvar->FindVar("developer") : nullptr;
	if (developer && developer->GetInt())
		MoveHelper()->PrintOnConsoleLine(1, "%s stuck on object %i/%s", kMovementRules.name,
										 static_cast<int>(handle.ToInt() & 0xFFF), MoveHelper()->GetName(handle));
	const Vector base = mv->m_vecAbsOrigin;
	// What blocks the player is what it touches, whatever the offsets tried meet.
	const TraceResult blocking = trace;
	if (kMovementRules.stuckWalksTableOnWorld && MoveHelper()->IsWorldEntity(handle))
	{
		// The world does not move: the first free offset of the whole table frees the player now.
		for (player->m_StuckLast = 0; player->m_StuckLast < 54; ++player->m_StuckLast)
		{
			const Vector test = base + StuckOffset(player->m_StuckLast);
			if (!TestPlayerPosition(test, COLGROUP_PLAYER_MOVEMENT, trace).IsValid())
			{
				player->m_StuckLast = 0;
				mv->m_vecAbsOrigin = test;
				return false;
			}
		}
	}
	// Per-player tables hold entity indices 1..32 only.
	const int index = player->entindex();
	if (index >= 1 && index <= 32 && g_engineGlobals)
	{
		const float now = g_engineGlobals->curtime;
		float& lastNudge = m_flStuckCheckTime[index][kMovementRules.stuckTimeColumn];
		// Limits retries to one per 0.05 s for each player. With the last one at 9.96, a call at
		// 10.0 compares 9.95 with 9.96 and stops here, still stuck. Entities outside the table are
		// not limited.
		if (now - 0.05f <= lastNudge)
			return true;
		lastNudge = now;
	}
	MoveHelper()->AddToTouched(blocking, mv->m_vecVelocity);
	const int i = ((player->m_StuckLast % 54) + 54) % 54;
	if (kMovementRules.stuckWalksTableOnWorld)
		++player->m_StuckLast;
	const Vector test = base + StuckOffset(i);
	if (!TestPlayerPosition(test, COLGROUP_PLAYER_MOVEMENT, trace).IsValid())
	{
		player->m_StuckLast = 0;
		if (i >= 27)
			mv->m_vecAbsOrigin = test;
		return false;
	}
	return true;
}

// With upward set, raises the player one unit at a time, up to 36, until the hull is free. If that
// fails, the starting origin is restored.
void CGameMovement::FixPlayerCrouchStuck(bool upward)
{
	TraceResult trace;
	if (!TestPlayerPosition(mv->m_vecAbsOrigin, COLGROUP_PLAYER_MOVEMENT, trace).IsValid())
		return;
	const Vector start = mv->m_vecAbsOrigin;
	for (int i = 0; i < 36; ++i)
	{
		mv->m_vecAbsOrigin.z += upward ? 1.0f : 0.0f;
		if (!TestPlayerPosition(mv->m_vecAbsOrigin, COLGROUP_PLAYER_MOVEMENT, trace).IsValid())
			return;
	}
	mv->m_vecAbsOrigin = start;
}

// Flies without any trace, so nothing blocks the move. A positive maxAccel gives acceleration and
// friction, zero sets the velocity straight from the input, and a negative value does the same but
// clears the velocity after the move.
void CGameMovement::FullNoClipMove(float factor, float maxAccel)
{
	const float maxSpeed = sv_maxspeed.GetFloat() * factor;
	float scale = factor;
	if (mv->m_nButtons & BUTTON_SPEED)
		scale *= 0.5f;
	Vector forward, right, up;
	AnglesToVectors(mv->m_angCmdView, &forward, &right, &up);
	NormalizeVector(forward);
	NormalizeVector(right);
	Vector wish = forward * (mv->m_flForwardMove * scale) + right * (mv->m_flSideMove * scale);
	wish.z += mv->m_flUpMove * scale;
	Vector wishDir = wish;
	float wishSpeed = NormalizeVector(wishDir);
	if (wishSpeed > maxSpeed)
	{
		wish *= maxSpeed / wishSpeed;
		wishSpeed = maxSpeed;
	}
	if (maxAccel > 0.0f)
	{
		Accelerate(wishDir, wishSpeed, maxAccel);
		const float speed = mv->m_vecVelocity.Length();
		if (speed < 1.0f)
		{
			mv->m_vecVelocity.Init();
			return;
		}
		// Friction works on at least a quarter of the top speed, so slow motion dies out quickly.
		// At speed 40 with maxSpeed 320, control is 80; with sv_friction 4, surface friction 1 and
		// a 0.01 s frame the loss is 3.2, leaving 36.8.
		const float control = speed > maxSpeed * 0.25f ? speed : maxSpeed * 0.25f;
		float newSpeed = speed - control * sv_friction.GetFloat() * player->m_flSurfaceFriction * MoveFrameTime();
		if (newSpeed < 0.0f)
			newSpeed = 0.0f;
		mv->m_vecVelocity *= newSpeed / speed;
	}
	else
	{
		mv->m_vecVelocity = wish;
	}
	mv->m_vecAbsOrigin += mv->m_vecVelocity * MoveFrameTime();
	if (maxAccel < 0.0f)
		mv->m_vecVelocity.Init();
}

void CGameMovement::FullObserverMove()
{
	const int mode = player->GetObserverMode();
	// A player watching a target takes over its position, angles and velocity every time; without
	// a target everything stays as it was.
	if (mode == OBSERVE_IN_EYE || mode == OBSERVE_CHASE)
	{
		CMoveEntity* target = player->GetObserverTarget();
		if (target)
		{
			mv->m_vecAbsOrigin = target->GetAbsOrigin();
			mv->m_angCmdView = target->GetAbsAngles();
			mv->m_vecVelocity = target->GetAbsVelocity();
		}
		return;
	}
	if (mode != OBSERVE_ROAMING)
		return;
	if (sv_specnoclip.GetInt())
	{
		FullNoClipMove(sv_specspeed.GetFloat(), sv_specaccelerate.GetFloat());
		return;
	}
	float factor = sv_specspeed.GetFloat();
	if (mv->m_nButtons & BUTTON_SPEED)
		factor *= 0.5f;
	// These axes are members that this method does not compute, so they must be set before it
	// runs. FullNoClipMove derives its own from the command's angles.
	Vector wish = m_vecForward * (mv->m_flForwardMove * factor) + m_vecRight * (mv->m_flSideMove * factor);
	wish.z += mv->m_flUpMove;
	Vector wishDir = wish;
	float wishSpeed = NormalizeVector(wishDir);
	if (wishSpeed > sv_maxvelocity.GetFloat())
		wishSpeed = sv_maxvelocity.GetFloat();
	Accelerate(wishDir, wishSpeed, sv_specaccelerate.GetFloat());
	const float speed = mv->m_vecVelocity.Length();
	if (speed < 1.0f)
	{
		mv->m_vecVelocity.Init();
		return;
	}
	float newSpeed = speed - speed * sv_friction.GetFloat() * MoveFrameTime();
	if (newSpeed < 0.0f)
		newSpeed = 0.0f;
	mv->m_vecVelocity *= newSpeed / speed;
	CheckVelocity();
	// Unlike the noclip branch, this one goes through the slide move, so a roaming observer is
	// stopped by the world.
	TryPlayerMove();
}

void CGameMovement::FullTossMove()
{
	CheckWater();
	if (mv->m_flForwardMove != 0.0f || mv->m_flSideMove != 0.0f || mv->m_flUpMove != 0.0f)
	{
		Vector forward, right, up;
		AnglesToVectors(mv->m_angCmdView, &forward, &right, &up);
		NormalizeVector(forward);
		NormalizeVector(right);
		Vector wish = forward * mv->m_flForwardMove + right * mv->m_flSideMove;
		wish.z += mv->m_flUpMove;
		Vector wishDir = wish;
		float wishSpeed = NormalizeVector(wishDir);
		if (wishSpeed > mv->m_flMaxSpeed)
			wishSpeed = mv->m_flMaxSpeed;
		Accelerate(wishDir, wishSpeed, sv_accelerate.GetFloat());
	}
	if (mv->m_vecVelocity.z > 0.0f)
	{
		// On leaving moving ground the player takes its velocity along as base velocity. This has
		// to happen before the ground entity is cleared.
		if (CMoveEntity* ground = player->GetGroundEntity())
		{
			Vector base = player->GetBaseVelocity();
			base.x += ground->GetAbsVelocity().x;
			base.y += ground->GetAbsVelocity().y;
			base.z = ground->GetAbsVelocity().z;
			player->SetBaseVelocity(base);
		}
		player->SetGroundEntity(nullptr);
	}
	// At rest on the ground there is nothing to move, so gravity and the trace are skipped.
	if (player->GetGroundEntity() && player->GetBaseVelocity() == vec3_origin && mv->m_vecVelocity == vec3_origin)
		return;
	CheckVelocity();
	if (player->GetMoveType() == MOVETYPE_FLYGRAVITY)
		AddGravity();
	// Base velocity takes part in the displacement only. It is subtracted again before the push,
	// so it does not pile up in the player's own velocity from frame to frame.
	mv->m_vecVelocity += player->GetBaseVelocity();
	CheckVelocity();
	const Vector move = mv->m_vecVelocity * MoveFrameTime();
	mv->m_vecVelocity -= player->GetBaseVelocity();
	TraceResult trace;
	PushEntity(move, trace);
	CheckVelocity();
	if (trace.allsolid)
	{
		player->SetGroundEntity(TraceHitEntity(trace));
		mv->m_vecVelocity.Init();
		return;
	}
	if (trace.fraction < 1.0f)
	{
		const int collide = player->GetMoveCollide();
		// Other collide modes leave the velocity unclipped here. For a bounce, surface friction 1
		// gives an overbounce of 1 and thus a slide, while 0.5 gives 1.5 and returns half the
		// impact speed.
		if (collide == COLLIDEMODE_DEFAULT)
			ClipVelocity(mv->m_vecVelocity, trace.plane.normal, mv->m_vecVelocity, 1.0f);
		else if (collide == COLLIDEMODE_FLY_BOUNCE)
			ClipVelocity(mv->m_vecVelocity, trace.plane.normal, mv->m_vecVelocity,
						 2.0f - player->m_flSurfaceFriction);
		if (trace.plane.normal.z > 0.7f)
		{
			// A rise slower than one frame of gravity counts as landing: with sv_gravity 800 and a
			// 0.01 s frame, that is below 8 units per second.
			if (sv_gravity.GetFloat() * MoveFrameTime() > mv->m_vecVelocity.z)
			{
				player->SetGroundEntity(TraceHitEntity(trace));
				mv->m_vecVelocity.z = 0.0f;
			}
			// 900 is 30 squared, so a bouncing player stops on the floor below 30 units per
			// second. In the other modes it stops at any speed.
			if (mv->m_vecVelocity.LengthSqr() < 900.0f || collide != COLLIDEMODE_FLY_BOUNCE)
			{
				player->SetGroundEntity(TraceHitEntity(trace));
				mv->m_vecVelocity.Init();
			}
			else
			{
				// Spends nine tenths of the frame time left after the hit on the bounced velocity.
				// The push is computed before PushEntity overwrites the same trace.
				PushEntity(mv->m_vecVelocity * ((1.0f - trace.fraction) * MoveFrameTime() * 0.9f), trace);
			}
		}
	}
	CheckWater();
}

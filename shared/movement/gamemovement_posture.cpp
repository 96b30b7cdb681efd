// Movement that changes the player's posture or medium: the jump, crouching
// and standing up (with the duck-jump), ladders, swimming and the water jump,
// and landing after a fall.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "shared/movement/gamemovement.h"
#include "shared/movement/movement_library.h"
#include "shared/movement/movement_vars.h"

// Jumping, crouching, ladders, swimming and landing all work in place on the shared move record mv
// and on the player, whose m_Local keeps the duck and jump timers between calls. Duck() drives the
// crouch: it eases the eye while a timer runs, then moves the origin and swaps flags once the
// change is complete. A single-player jump in CheckJumpButton() opens the window that makes Duck()
// take its duck-jump path. LadderMove() picks a climbing velocity and FullLadderMove() carries it
// out, while CheckWaterJump() arms a timer and a push that WaterJump() then plays out. Code that
// moves the origin for a posture change calls CategorizePosition() afterwards, because ground and
// water were judged at the old place.
extern ConVar sv_accelerate;

namespace
{
// With no engine globals this answers false, so the single-player extras stay off.
bool SinglePlayer() { return g_engineGlobals && g_engineGlobals->maxClients == 1; }
// Eases 0..1 with no slope at either end, so the eye starts and stops gently: 0.25 gives about
// 0.16, 0.5 gives 0.5.
float SimpleSpline(float t) { return 3.0f * t * t - 2.0f * t * t * t; }

// These two are in seconds, while the timers they are compared with hold milliseconds.
constexpr float kTimeToDuck = 0.4f;
constexpr float kTimeToUnduck = 0.2f;
// Duck timers start here and run down, so the elapsed seconds are (1000 - timer) / 1000; a timer
// at 800 means 0.2 seconds have passed.
constexpr float kDuckReference = 1000.0f;
constexpr float kJumpVelocity = 160.0f;
constexpr float kDuckJumpWindow = 510.0f;
// WaterJump() takes off 1000 per second of frame time, so this lasts two seconds at most.
constexpr float kWaterJumpTime = 2000.0f;

// The fall speed a landing on floating ground counts as.
constexpr float kFloatingFallSpeed = 173.0f;

// The animations the movement asks of the player.
constexpr int kAnimWalk = 1;
constexpr int kAnimJump = 2;
} // namespace

// Returns true only when a jump from the ground took place; a swim stroke changes the velocity but
// still returns false. Putting BUTTON_JUMP into m_nOldButtons makes the key count as already held,
// so it has to be let go before it can jump again.
bool CGameMovement::CheckJumpButton()
{
	if (player->pl.deadflag)
	{
		mv->m_nOldButtons |= BUTTON_JUMP;
		return false;
	}
	if (player->m_flWaterJumpTime != 0.0f)
	{
		player->m_flWaterJumpTime -= MoveFrameTime();
		if (player->m_flWaterJumpTime < 0.0f)
			player->m_flWaterJumpTime = 0.0f;
		return false;
	}
	if (player->GetWaterLevel() >= 2)
	{
		// In deep water the key swims up instead of jumping. The vertical speed is set, not added,
		// so holding the key does not build up speed; with other values of m_nWaterType it stays
		// as it was.
		SetGroundEntity(nullptr);
		if (player->m_nWaterType == 0x20)
			mv->m_vecVelocity.z = 100.0f;
		else if (player->m_nWaterType == 0x10)
			mv->m_vecVelocity.z = 80.0f;
		if (player->m_flSwimSoundTime <= 0.0f)
		{
			// Restarting the timer here keeps the held key from starting the sound on every move.
			player->m_flSwimSoundTime = 1000.0f;
			MoveHelper()->StartSound(mv->m_vecAbsOrigin, "Player.Swim");
		}
		return false;
	}
	if (!player->GetGroundEntity())
	{
		// A press made in the air is spent here, so landing with the key still down does not jump.
		mv->m_nOldButtons |= BUTTON_JUMP;
		return false;
	}
	CPlayerLocalData& local = player->m_Local;
	// m_bDucking together with FL_DUCKING means the player is halfway through standing up; going
	// down has m_bDucking without the flag and may still jump. A running m_flDuckJumpTime means
	// the eye is still settling after a duck-jump.
	if ((kMovementRules.slowMovementRefusesJump && local.m_bSlowMovement) || (mv->m_nOldButtons & BUTTON_JUMP) ||
		(local.m_bDucking && (player->GetFlags() & FL_DUCKING)) || local.m_flDuckJumpTime > 0.0f)
		return false;

	SetGroundEntity(nullptr);
	player->PlayStepSound(mv->m_vecAbsOrigin, player->m_pSurfaceData, 1.0f, true);
	MoveHelper()->PlayerSetAnimation(kAnimJump);

	// Without surface data the factor is 1, giving 160; a factor of 0.5 would give 80.
	const float factor = player->m_pSurfaceData ? player->m_pSurfaceData->game.jumpFactor : 1.0f;
	const float speed = factor * kJumpVelocity;
	// Kept so that the reported jump velocity covers both the jump and what FinishGravity() does
	// to z.
	const float startZ = mv->m_vecVelocity.z;
	// Crouched, the old vertical speed is thrown away; standing, it counts. With z at -20 and a
	// speed of 160, a crouched player leaves at 160 and a standing one at 140.
	if (local.m_bDucking || (player->GetFlags() & FL_DUCKING))
		mv->m_vecVelocity.z = speed;
	else
		mv->m_vecVelocity.z += speed;

	if (SinglePlayer())
	{
		Vector forward;
		AnglesToVectors(mv->m_angCmdView, &forward, nullptr, nullptr);
		// Flattened and normalized again so that looking up or down does not weaken the push. A
		// forward move of 100 adds 50, or 10 when sprinting or crouched; a negative one pushes
		// backwards.
		forward.z = 0.0f;
		NormalizeVector(forward);
		const float boost = (mv->m_bIsSprinting || local.m_bDucked) ? 0.1f : 0.5f;
		mv->m_vecVelocity.x += forward.x * mv->m_flForwardMove * boost;
		mv->m_vecVelocity.y += forward.y * mv->m_flForwardMove * boost;
	}
	FinishGravity();
	mv->m_vecOutJumpVel.z += mv->m_vecVelocity.z - startZ;
	mv->m_flOutStepHeight += 0.15f;
	if (SinglePlayer())
	{
		// A positive m_flJumpTime is what Duck() reads as a duck-jump in progress, and
		// m_bInDuckJump lets it finish the landing after that time has run out.
		local.Set(local.m_flJumpTime, kDuckJumpWindow);
		local.Set(local.m_bInDuckJump, true);
		local.MarkChanged();
	}
	mv->m_nOldButtons |= BUTTON_JUMP;
	return true;
}

// Cuts a grounded croucher's input to a third, 300 becoming 100. m_bSpeedCropped stops a second
// call in the same move from cutting it to a ninth.
void CGameMovement::HandleDuckingSpeedCrop()
{
	if (m_bSpeedCropped || !(player->GetFlags() & FL_DUCKING) || !player->GetGroundEntity())
		return;
	const float scale = 0.33333334f;
	mv->m_flForwardMove *= scale;
	mv->m_flSideMove *= scale;
	mv->m_flUpMove *= scale;
	m_bSpeedCropped = true;
}

// Blends the eye height: 0 is standing, 1 is crouched. The crouched height is corrected by the
// difference between the hull bottoms, because the origin has not yet made that shift while the
// blend runs.
void CGameMovement::SetDuckedEyeOffset(float fraction)
{
	const Vector duckMins = GetPlayerMins(true), standMins = GetPlayerMins(false);
	const float duckEye = GetPlayerViewOffset(true).z - (duckMins.z - standMins.z);
	const float standEye = GetPlayerViewOffset(false).z;
	Vector offset = player->GetViewOffset();
	offset.z = duckEye * fraction + standEye * (1.0f - fraction);
	player->SetViewOffset(offset);
}

// Completes the crouch in one step. The flags change together so that m_bDucked and FL_DUCKING
// agree before the position is examined again.
void CGameMovement::FinishDuck()
{
	CPlayerLocalData& local = player->m_Local;
	player->AddFlag(FL_DUCKING);
	local.Set(local.m_bDucked, true);
	local.Set(local.m_bDucking, false);
	local.MarkChanged();
	player->SetViewOffset(GetPlayerViewOffset(true));
	// On the ground the hull bottom stays put. In the air the origin rises by the height
	// difference, so the head stays and the feet are pulled up: with equal mins and hulls 72 and
	// 36 tall, by 36 units.
	if (player->GetGroundEntity())
		mv->m_vecAbsOrigin -= GetPlayerMins(true) - GetPlayerMins(false);
	else
		mv->m_vecAbsOrigin += (GetPlayerMaxs(false) - GetPlayerMins(false)) - (GetPlayerMaxs(true) - GetPlayerMins(true));
	// The shifted hull may now overlap something, so it is freed first and the ground is looked
	// for at the final place.
	FixPlayerCrouchStuck(true);
	CategorizePosition();
}

// Crouches the player at once for a duck-jump, with the same upward shift FinishDuck() uses in the
// air. It does not look at the ground entity, so Duck() must call it only while the jump window is
// open.
void CGameMovement::StartUnDuckJump()
{
	CPlayerLocalData& local = player->m_Local;
	player->AddFlag(FL_DUCKING);
	local.Set(local.m_bDucked, true);
	local.Set(local.m_bDucking, false);
	local.MarkChanged();
	player->SetViewOffset(GetPlayerViewOffset(true));
	mv->m_vecAbsOrigin += (GetPlayerMaxs(false) - GetPlayerMins(false)) - (GetPlayerMaxs(true) - GetPlayerMins(true));
	FixPlayerCrouchStuck(true);
	CategorizePosition();
}

namespace
{
// Where the origin goes when the crouched hull becomes the standing one.
Vector StandingOrigin(const CGameMovement& movement, const Vector& origin, bool onGround)
{
	// The exact reverse of the shift in FinishDuck(), so crouching and standing on the spot leaves
	// the origin unchanged.
	if (onGround)
		return origin + (movement.GetPlayerMins(true) - movement.GetPlayerMins(false));
	// In the air the origin drops by the height difference, so the legs stretch down while the
	// head stays where it is.
	const Vector standSize = movement.GetPlayerMaxs(false) - movement.GetPlayerMins(false);
	const Vector duckSize = movement.GetPlayerMaxs(true) - movement.GetPlayerMins(true);
	return origin - (standSize - duckSize);
}
} // namespace

// Tests whether the standing hull can get from the present origin to the one FinishUnDuck() would
// use. m_bDucked is cleared just for the trace, so that it runs with the player marked as
// standing, and is put back whatever the result.
bool CGameMovement::CanUnduck()
{
	const Vector newOrigin = StandingOrigin(*this, mv->m_vecAbsOrigin, player->GetGroundEntity() != nullptr);
	CPlayerLocalData& local = player->m_Local;
	const bool saved = local.m_bDucked;
	local.Set(local.m_bDucked, false);
	TraceResult trace;
	TracePlayerBBox(mv->m_vecAbsOrigin, newOrigin, PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, trace);
	local.Set(local.m_bDucked, saved);
	// Both tests matter: starting inside something and being stopped on the way each mean there is
	// no room.
	return !trace.startsolid && trace.fraction == 1.0f;
}

// Does no room check of its own, so CanUnduck() has to succeed first. The new origin is worked out
// from the ground entity before CategorizePosition() can change it.
void CGameMovement::FinishUnDuck()
{
	const Vector newOrigin = StandingOrigin(*this, mv->m_vecAbsOrigin, player->GetGroundEntity() != nullptr);
	CPlayerLocalData& local = player->m_Local;
	local.Set(local.m_bDucked, false);
	player->RemoveFlag(FL_DUCKING);
	local.Set(local.m_bDucking, false);
	local.Set(local.m_flDucktime, 0.0f);
	local.MarkChanged();
	player->SetViewOffset(GetPlayerViewOffset(false));
	mv->m_vecAbsOrigin = newOrigin;
	CategorizePosition();
}

// Looks up to 36 units down for ground on which a duck-jumper can unfold his legs, then tests the
// standing hull at the point of contact. True therefore implies trace.fraction is below 1, and the
// caller passes that same trace on to FinishUnDuckJump().
bool CGameMovement::CanUnDuckJump(TraceResult& trace)
{
	const Vector end = mv->m_vecAbsOrigin - Vector(0, 0, 36);
	TracePlayerBBox(mv->m_vecAbsOrigin, end, PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, trace);
	// Nothing within reach below: stay tucked and try again on a later move.
	if (trace.fraction >= 1.0f)
		return false;
	// The place where the crouched hull touched down; a fraction of 0.5 puts it 18 units lower.
	Vector at = mv->m_vecAbsOrigin;
	at.z -= 36.0f * trace.fraction;
	CPlayerLocalData& local = player->m_Local;
	const bool saved = local.m_bDucked;
	local.Set(local.m_bDucked, false);
	TraceResult test;
	TracePlayerBBox(at, at, PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, test);
	local.Set(local.m_bDucked, saved);
	return !test.startsolid;
}

// Stands the player up on the ground found by CanUnDuckJump(). Clearing the three timers and
// m_bInDuckJump ends the duck-jump, so a caller wanting the eye to ease must set m_flDuckJumpTime
// afterwards.
void CGameMovement::FinishUnDuckJump(const TraceResult& trace)
{
	const Vector delta = (GetPlayerMaxs(false) - GetPlayerMins(false)) - (GetPlayerMaxs(true) - GetPlayerMins(true));
	CPlayerLocalData& local = player->m_Local;
	player->RemoveFlag(FL_DUCKING);
	local.Set(local.m_bDucked, false);
	local.Set(local.m_bDucking, false);
	local.Set(local.m_bInDuckJump, false);
	local.Set(local.m_flDucktime, 0.0f);
	local.Set(local.m_flDuckJumpTime, 0.0f);
	local.Set(local.m_flJumpTime, 0.0f);
	local.MarkChanged();
	Vector view = GetPlayerViewOffset(false);
	// The origin drops by the traced part and the eye offset gives up the rest, so the view does
	// not jump. With a height difference of 36 and a fraction of 0.25, the origin falls 9 units
	// and the eye starts 27 below its standing height.
	view.z -= delta.z * (1.0f - trace.fraction);
	player->SetViewOffset(view);
	mv->m_vecAbsOrigin.x -= delta.x;
	mv->m_vecAbsOrigin.y -= delta.y;
	mv->m_vecAbsOrigin.z -= delta.z * trace.fraction;
	CategorizePosition();
}

// Raises the eye back to standing height after a duck-jump landing. At 900 the timer shows 0.1 of
// the 0.2 seconds gone, which puts the eye halfway.
void CGameMovement::UpdateDuckJumpEyeOffset()
{
	CPlayerLocalData& local = player->m_Local;
	if (local.m_flDuckJumpTime == 0.0f)
		return;
	float elapsed = (kDuckReference - local.m_flDuckJumpTime) / kDuckReference;
	if (elapsed < 0.0f)
		elapsed = 0.0f;
	if (elapsed > kTimeToUnduck)
	{
		// Zero marks the easing as done; until then CheckJumpButton() refuses to jump and Duck()
		// will not start a new crouch.
		local.Set(local.m_flDuckJumpTime, 0.0f);
		local.MarkChanged();
		return;
	}
	SetDuckedEyeOffset(SimpleSpline(1.0f - elapsed / kTimeToUnduck));
}

// Runs the whole crouch state from the duck key, the ground and the timers. The first half handles
// going down and the duck-jump and returns; what follows it is standing up.
void CGameMovement::Duck()
{
	CPlayerLocalData& local = player->m_Local;
	// Both key edges must be taken before the duck bit of m_nOldButtons is overwritten below, or
	// no press or release would be seen.
	const int pressed = mv->m_nButtons & ~mv->m_nOldButtons;
	const int released = ~mv->m_nButtons & mv->m_nOldButtons;
	const bool inAir = player->GetGroundEntity() == nullptr;
	const bool crouched = (player->GetFlags() & FL_DUCKING) != 0;
	const bool duckJump = local.m_flJumpTime > 0.0f;
	const bool duckJumpTime = local.m_flDuckJumpTime > 0.0f;

	// Done ahead of the health check, so the record of the key stays right for a dead player too.
	if (mv->m_nButtons & BUTTON_DUCK)
		mv->m_nOldButtons |= BUTTON_DUCK;
	else
		mv->m_nOldButtons &= ~BUTTON_DUCK;

	if (player->GetHealth() <= 0)
		return;
	HandleDuckingSpeedCrop();

	const bool duckHeld = (mv->m_nButtons & BUTTON_DUCK) != 0;
	// Standing, with nothing asked for and nothing under way.
	if (!duckHeld && !local.m_bDucking && !crouched && !duckJump)
		return;

	// An open jump window leads here even without the key, because the player is tucked up for the
	// jump either way.
	if (duckHeld || duckJump)
	{
		// Only a fresh press starts the clock; a key merely held must not restart it.
		if ((pressed & BUTTON_DUCK) && !crouched && !duckJump && !duckJumpTime)
		{
			local.Set(local.m_flDucktime, kDuckReference);
			local.Set(local.m_bDucking, true);
			local.MarkChanged();
		}
		if (local.m_bDucking && !duckJump)
		{
			if (duckJumpTime)
				return;
			float elapsed = (kDuckReference - local.m_flDucktime) / 1000.0f;
			if (elapsed < 0.0f)
				elapsed = 0.0f;
			// In the air, or when the crouch flag is already set, there is no easing. On the
			// ground the hull changes only after 0.4 seconds; until then just the eye moves, being
			// halfway at 0.2.
			if (elapsed > kTimeToDuck || crouched || inAir)
				FinishDuck();
			else
				SetDuckedEyeOffset(SimpleSpline(elapsed / kTimeToDuck));
		}
		if (!local.m_bDucking && !duckJump)
			return;
		if (duckJump)
		{
			// The first move in the window tucks the legs up. Later ones, with the duck key up,
			// look for ground to stand on.
			if (!crouched)
			{
				StartUnDuckJump();
			}
			else if (!duckHeld)
			{
				TraceResult trace;
				if (CanUnDuckJump(trace))
				{
					FinishUnDuckJump(trace);
					// Must follow FinishUnDuckJump(), which zeroes this timer. The further the
					// origin dropped, the less easing is left: a fraction of 0.25 gives 950, so
					// 0.05 of the 0.2 seconds already counts as spent, and a fraction near 1 gives
					// about 800, which leaves almost nothing.
					local.Set(local.m_flDuckJumpTime, (1.0f - trace.fraction) * 200.0f + 800.0f);
				}
			}
		}
		return;
	}

	// Standing up.
	if (local.m_bInDuckJump)
	{
		TraceResult trace;
		if (CanUnDuckJump(trace))
		{
			FinishUnDuckJump(trace);
			if (trace.fraction < 1.0f)
				local.Set(local.m_flDuckJumpTime, (1.0f - trace.fraction) * 200.0f + 800.0f);
		}
	}
	if (duckJumpTime)
		return;
	// With automatic movement disallowed, a player on the ground keeps his present posture.
	if (!local.m_bAllowAutoMovement && !inAir)
		return;
	// Letting go starts the clock for standing up; later moves see no release and let it run on.
	if ((released & BUTTON_DUCK) && crouched)
		local.Set(local.m_flDucktime, kDuckReference);
	if (CanUnduck())
	{
		// m_bDucking alone covers a crouch released before it was complete, which also has to be
		// undone.
		if (local.m_bDucking || local.m_bDucked)
		{
			float elapsed = (kDuckReference - local.m_flDucktime) / 1000.0f;
			if (elapsed < 0.0f)
				elapsed = 0.0f;
			// In the air the player stands at once. On the ground the hull stays crouched until
			// 0.2 seconds have passed, with the eye halfway up at 0.1.
			if (elapsed > kTimeToUnduck || inAir)
			{
				FinishUnDuck();
			}
			else
			{
				SetDuckedEyeOffset(SimpleSpline(1.0f - elapsed / kTimeToUnduck));
				// Set while FL_DUCKING is still on: this pair marks standing up in progress, which
				// CheckJumpButton() looks for.
				local.Set(local.m_bDucking, true);
			}
		}
	}
	else
	{
		// Blocked overhead: stay crouched and try again from the start.
		local.Set(local.m_flDucktime, kDuckReference);
	}
	local.MarkChanged();
}

// A surface counts as a ladder by its contents or, failing that, by its climbable property.
// Without a surface table or data the answer is no.
bool CGameMovement::OnLadder(const TraceResult& trace)
{
	if (trace.contents & CONTAINS_LADDER)
		return true;
	IPhysicsSurfaceTable* props = MoveHelper()->GetSurfaceProps();
	const surfacedata_t* surface = props ? props->GetSurfaceData(trace.surface.surfaceProps) : nullptr;
	return surface && surface->game.climbable != 0;
}

// Finds a ladder by tracing the hull a short way and turns the movement keys into a climbing
// velocity. It returns true while the ladder sets the velocity, which includes the move that jumps
// off.
bool CGameMovement::LadderMove()
{
	if (player->GetMoveType() == MOVETYPE_NOCLIP)
		return false;
	Vector wishDir;
	if (player->GetMoveType() == MOVETYPE_LADDER)
	{
		// Already climbing, the trace goes straight back into the ladder, so the player stays
		// attached with no key pressed.
		wishDir = -player->m_vecLadderNormal;
	}
	else
	{
		// Grabbing a ladder takes deliberate movement; merely standing beside one does nothing.
		if (mv->m_flForwardMove == 0.0f && mv->m_flSideMove == 0.0f)
			return false;
		wishDir = m_vecForward * mv->m_flForwardMove + m_vecRight * mv->m_flSideMove;
		NormalizeVector(wishDir);
	}
	TraceResult trace;
	TracePlayerBBox(mv->m_vecAbsOrigin, mv->m_vecAbsOrigin + wishDir * LadderDistance(), PlayerSolidMask(),
					COLGROUP_PLAYER_MOVEMENT, trace);
	if (trace.fraction == 1.0f || !OnLadder(trace))
		return false;

	player->SetMoveType(MOVETYPE_LADDER, COLLIDEMODE_DEFAULT);
	player->m_vecLadderNormal = trace.plane.normal;
	// A point one unit under the hull's bottom tells whether the climber's feet are on solid
	// floor.
	const Vector below(mv->m_vecAbsOrigin.x, mv->m_vecAbsOrigin.y,
					   mv->m_vecAbsOrigin.z + GetPlayerMinsCurrent().z - 1.0f);
	const bool onFloor = enginetrace && enginetrace->GetPointContents(below, nullptr) == CONTAINS_SOLID;
	// Otherwise gravity would pull a resting climber down.
	player->SetGravity(0.0f);

	// Built from the keys, not the move amounts, so climbing input has a fixed size and opposite
	// keys cancel.
	float forwardSpeed = 0.0f, rightSpeed = 0.0f;
	if (mv->m_nButtons & BUTTON_BACK)
		forwardSpeed -= 200.0f;
	if (mv->m_nButtons & BUTTON_FORWARD)
		forwardSpeed += 200.0f;
	if (mv->m_nButtons & BUTTON_MOVELEFT)
		rightSpeed -= 200.0f;
	if (mv->m_nButtons & BUTTON_MOVERIGHT)
		rightSpeed += 200.0f;

	const Vector& normal = trace.plane.normal;
	if (mv->m_nButtons & BUTTON_JUMP)
	{
		player->SetMoveType(MOVETYPE_WALK, COLLIDEMODE_DEFAULT);
		mv->m_vecVelocity = normal * 270.0f;
	}
	else if (forwardSpeed != 0.0f || rightSpeed != 0.0f)
	{
		// Splits the wish into a part across the ladder, which is kept, and a part into it, which
		// becomes climbing. With the normal (1,0,0) and a wish of (-200,0,0), into is -200,
		// nothing is left across, and the result is (0,0,200): walking at the ladder climbs it.
		Vector velocity = m_vecForward * forwardSpeed + m_vecRight * rightSpeed;
		Vector perpendicular = CrossProduct(Vector(0, 0, 1), normal);
		NormalizeVector(perpendicular);
		const float into = DotProduct(velocity, normal);
		const Vector lateral = velocity - normal * into;
		velocity = lateral - CrossProduct(normal, perpendicular) * into;
		// At the floor an extra push along the normal is added, with the rules choosing whether
		// moving away or moving in triggers it. Backing away under the first rule turns (0,0,-200)
		// into (200,0,-200) for the normal (1,0,0), so the player leaves the ladder instead of
		// pressing into the floor.
		if (onFloor && (kMovementRules.ladderFloorPushAlongNormal ? into > 0.0f : into < 0.0f))
			velocity += normal * 200.0f;
		mv->m_vecVelocity = velocity;
	}
	else
	{
		mv->m_vecVelocity.Init();
	}
	return true;
}

void CGameMovement::FullLadderMove()
{
	CheckWater();
	if (mv->m_nButtons & BUTTON_JUMP)
		CheckJumpButton();
	else
		mv->m_nOldButtons &= ~BUTTON_JUMP;
	// The base velocity takes part in the collision move alone; left in, it would pile up from
	// move to move.
	mv->m_vecVelocity += player->GetBaseVelocity();
	TryPlayerMove();
	mv->m_vecVelocity -= player->GetBaseVelocity();
}

// Decides whether a swimmer facing a low ledge may vault out. Three hull traces must agree:
// something blocks the way ahead, the space above it is free, and there is ground to stand on
// beyond.
void CGameMovement::CheckWaterJump()
{
	Vector forward;
	AnglesToVectors(mv->m_angCmdView, &forward, nullptr, nullptr);
	// Not while a water jump is running, nor when sinking faster than 180.
	if (player->m_flWaterJumpTime != 0.0f || mv->m_vecVelocity.z < -180.0f)
		return;
	Vector flatVelocity(mv->m_vecVelocity.x, mv->m_vecVelocity.y, 0.0f);
	const float speed = NormalizeVector(flatVelocity);
	forward.z = 0.0f;
	NormalizeVector(forward);
	// Drifting away from where he looks rules it out; a player without horizontal motion may still
	// try.
	if (speed != 0.0f && DotProduct(flatVelocity, forward) < 0.0f)
		return;

	const Vector start = mv->m_vecAbsOrigin + (GetPlayerMinsCurrent() + GetPlayerMaxsCurrent()) * 0.5f;
	TraceResult trace;
	TracePlayerBBox(start, start + forward * 24.0f, PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, trace);
	if (trace.fraction >= 1.0f)
		return;
	// Something a player is carrying is no ledge to climb.
	if (IsHeldByPlayer(TraceHitEntity(trace)))
		return;
	Vector high = start;
	high.z = mv->m_vecAbsOrigin.z + player->GetViewOffset().z + 8.0f;
	// Saved now because the next trace overwrites the plane. It points into the wall: a normal of
	// (-1,0,0) gives (50,0,0), which carries the player over the edge once he is high enough.
	player->m_vecWaterJumpVel = trace.plane.normal * -50.0f;
	TracePlayerBBox(high, high + forward * 24.0f, PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, trace);
	if (trace.fraction != 1.0f)
		return;
	const Vector over = trace.endpos;
	TracePlayerBBox(over, over - Vector(0, 0, 1024), PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, trace);
	// A normal z of 0.7 allows slopes up to about 45 degrees.
	if (trace.fraction < 1.0f && trace.plane.normal.z >= 0.7f)
	{
		mv->m_vecVelocity.z = 256.0f;
		// The key counts as held, so the same press does not also ask for a jump.
		mv->m_nOldButtons |= BUTTON_JUMP;
		player->AddFlag(FL_WATERJUMP);
		player->m_flWaterJumpTime = kWaterJumpTime;
	}
}

// Replaces the horizontal velocity with the stored push on each move while the timer runs, so
// steering has no effect. Vertical speed is left alone. Leaving the water ends it early, though
// the push is still applied on that last move.
void CGameMovement::WaterJump()
{
	if (player->m_flWaterJumpTime > 10000.0f)
		player->m_flWaterJumpTime = 10000.0f;
	if (player->m_flWaterJumpTime == 0.0f)
		return;
	player->m_flWaterJumpTime -= 1000.0f * MoveFrameTime();
	if (player->m_flWaterJumpTime <= 0.0f || player->GetWaterLevel() == 0)
	{
		player->m_flWaterJumpTime = 0.0f;
		player->RemoveFlag(FL_WATERJUMP);
	}
	mv->m_vecVelocity.x = player->m_vecWaterJumpVel.x;
	mv->m_vecVelocity.y = player->m_vecWaterJumpVel.y;
}

void CGameMovement::WaterMove()
{
	Vector forward, right, up;
	AnglesToVectors(mv->m_angCmdView, &forward, &right, &up);
	// The view's pitch is kept, so swimming forward while looking down dives.
	Vector wish = forward * mv->m_flForwardMove + right * mv->m_flSideMove;
	// Jump rises at the client's top speed, and a player giving no input at all sinks slowly.
	if (mv->m_nButtons & BUTTON_JUMP)
		wish.z += mv->m_flClientMaxSpeed;
	else if (mv->m_flForwardMove == 0.0f && mv->m_flSideMove == 0.0f && mv->m_flUpMove == 0.0f)
		wish.z -= 60.0f;
	else
		wish.z += mv->m_flUpMove;
	Vector wishDir = wish;
	float wishSpeed = NormalizeVector(wishDir);
	if (wishSpeed > mv->m_flMaxSpeed)
		wishSpeed = mv->m_flMaxSpeed;
	// Capped first, scaled after: with a maximum of 320, a wish of 400 becomes 256.
	wishSpeed *= 0.8f;

	float speed = mv->m_vecVelocity.Length();
	float newSpeed = 0.0f;
	if (speed > 0.0f)
	{
		// The loss is proportional to speed: 100 with a friction of 4, a surface factor of 1 and a
		// 0.01 second frame drops to 96. Below 0.1 it snaps to zero so the swimmer comes to rest.
		newSpeed = speed - MoveFrameTime() * speed * sv_friction.GetFloat() * player->m_flSurfaceFriction;
		if (newSpeed < 0.1f)
			newSpeed = 0.0f;
		mv->m_vecVelocity *= newSpeed / speed;
	}
	if (wishSpeed >= 0.1f && wishSpeed - newSpeed > 0.0f)
	{
		float step = sv_accelerate.GetFloat() * wishSpeed * MoveFrameTime() * player->m_flSurfaceFriction;
		// Limits the gain to what is missing from the wished speed, so a long frame cannot
		// overshoot it.
		if (step > wishSpeed - newSpeed)
			step = wishSpeed - newSpeed;
		mv->m_vecVelocity += wishDir * step;
		mv->m_vecOutWishVel += wishDir * step;
	}

	mv->m_vecVelocity += player->GetBaseVelocity();
	const Vector dest = mv->m_vecAbsOrigin + mv->m_vecVelocity * MoveFrameTime();
	TraceResult trace;
	TracePlayerBBox(mv->m_vecAbsOrigin, dest, PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, trace);
	if (trace.fraction < 1.0f)
	{
		// Blocked on the bottom, the player may step up; blocked while afloat, he slides along the
		// obstacle.
		if (player->GetGroundEntity())
			StepMove(dest, trace);
		else
			TryPlayerMove();
	}
	else
	{
		// The way is clear, so the hull is lowered onto the destination from just over a step's
		// height, leaving it on top of whatever low thing lies there. If the raised place is
		// itself blocked, the ordinary slide is used.
		Vector raised = dest;
		if (player->m_Local.m_bAllowAutoMovement)
			raised.z += player->m_Local.m_flStepSize + 1.0f;
		TracePlayerBBox(raised, dest, PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, trace);
		if (!trace.startsolid && !trace.allsolid)
		{
			// Must be read before the origin is replaced on the next line.
			mv->m_flOutStepHeight += trace.endpos.z - mv->m_vecAbsOrigin.z;
			mv->m_vecAbsOrigin = trace.endpos;
		}
		else
		{
			TryPlayerMove();
		}
	}
	mv->m_vecVelocity -= player->GetBaseVelocity();
}

// Turns the stored fall speed into sound, view kick and damage on landing, then clears it. In
// water there is no damage and the volume stays at 0.5.
void CGameMovement::CheckFalling()
{
	CPlayerLocalData& local = player->m_Local;
	const bool alive = kMovementRules.landingNeedsHealth ? player->GetHealth() > 0 : !player->pl.deadflag;
	if (player->GetGroundEntity() && alive && local.m_flFallVelocity >= kMovementRules.fallPunchThreshold)
	{
		float volume = 0.5f;
		bool alive = true;
		if (player->GetWaterLevel() == 0)
		{
			// Floating ground replaces the real speed, so however far the fall, the landing is
			// judged as one at 173.
			if (kMovementRules.floatingGroundLandsSoftly && IsFloatingGround(player->GetGroundEntity()))
				local.Set(local.m_flFallVelocity, kFloatingFallSpeed);
			// With a safe speed of 500, for example, 600 asks for damage at full volume, 300
			// sounds at 0.85, 200 at 0.5, and 150 is silent with no kick.
			if (local.m_flFallVelocity > kMovementRules.safeFallSpeed)
			{
				alive = MoveHelper()->PlayerFallingDamage();
				volume = 1.0f;
			}
			else if (local.m_flFallVelocity > kMovementRules.safeFallSpeed / 2.0f)
			{
				volume = 0.85f;
			}
			else if (local.m_flFallVelocity < kFloatingFallSpeed)
			{
				volume = 0.0f;
			}
		}
		if (volume > 0.0f)
		{
			player->m_flStepSoundTime = 400.0f;
			player->PlayStepSound(mv->m_vecAbsOrigin, player->m_pSurfaceData, volume, true);
			local.Set(local.m_vecPunchAngle.z, local.m_flFallVelocity * 0.013f);
			if (local.m_vecPunchAngle.x > 8.0f)
				local.Set(local.m_vecPunchAngle.x, 8.0f);
			local.MarkChanged();
		}
		// This inner flag holds the damage call's answer, so a player killed by the fall is not
		// given the walking animation.
		if (alive)
			MoveHelper()->PlayerSetAnimation(kAnimWalk);
	}
	// Done for every grounded player, even after a harmless landing, so one fall cannot be counted
	// again on the next move.
	if (player->GetGroundEntity())
	{
		if (local.m_flFallVelocity != 0.0f)
			local.MarkChanged();
		local.Set(local.m_flFallVelocity, 0.0f);
	}
}

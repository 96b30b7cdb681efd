// The movement core: the per-command order of steps, parameters and timers,
// where the player stands (ground, water, surface), walking, air control,
// friction, acceleration and gravity.
#include "shared/movement/gamemovement.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "shared/movement/movement_library.h"
#include "shared/movement/movement_vars.h"

// Runs one player's command at a time: ProcessMovement sets player and mv, and PlayerMove settles
// limits, timers and footing before it picks a move by the player's move type. Origin and velocity
// are worked on in mv, while ground entity, water level, base velocity and surface friction sit on
// the player and carry over between commands. The position steps come before the move because
// friction, acceleration and the walk or air choice read what they store. In a dry walk, gravity
// is applied in two halves around the move, and CategorizePosition runs again afterwards since the
// move may have left or reached the ground.
ConVar sv_maxspeed("sv_maxspeed", "320", 0x2100);
ConVar sv_accelerate("sv_accelerate", "10", 0x2100);
ConVar sv_airaccelerate("sv_airaccelerate", "10", 0x2100);
ConVar sv_wateraccelerate("sv_wateraccelerate", "10", 0x2100);
ConVar sv_waterfriction("sv_waterfriction", "1", 0x2100);
ConVar sv_rollspeed("sv_rollspeed", "200", 0x2100);
ConVar sv_rollangle("sv_rollangle", "0", 0x2100, "Max view roll angle");
ConVar sv_noclipspeed("sv_noclipspeed", "5", 0x2180);
ConVar sv_noclipaccelerate("sv_noclipaccelerate", "5", 0x2180);
ConVar sv_specspeed("sv_specspeed", "3", 0x2180);
ConVar sv_specaccelerate("sv_specaccelerate", "5", 0x2180);
ConVar sv_specnoclip("sv_specnoclip", "1", 0x2180);
ConVar sv_stepsize("sv_stepsize", "18", 0x2100);
ConVar sv_footsteps("sv_footsteps", "1", 0x2100, "Play footstep sound for players");

namespace
{
// The hulls and eyes when no game rules are installed: those of the base rules.
const CMoveViewVectors kDefaultViewVectors = {
	Vector(0, 0, 64),     Vector(-16, -16, 0),     Vector(16, 16, 72),   Vector(-16, -16, 0), Vector(16, 16, 36),
	Vector(0, 0, 28),     Vector(-10, -10, -10),   Vector(10, 10, 10),   Vector(0, 0, 14),
};

// Asked afresh on each call, so the hulls follow whichever rules are installed at that moment.
const CMoveViewVectors& View()
{
	const CMoveViewVectors* view = GameRulesViewVectors();
	return view ? *view : kDefaultViewVectors;
}

// Contents the player swims in.
constexpr int kWaterContents = 0x4030;
// The six current bits, 0x40000 to 0x800000, that CheckWater's table turns into directions.
constexpr int kCurrentContents = 0xFC0000;
} // namespace

CGameMovement::CGameMovement() = default;
CGameMovement::~CGameMovement() = default;

const Vector& CGameMovement::GetPlayerMins(bool ducked) const
{
	return ducked ? View().m_vDuckHullMin : View().m_vHullMin;
}

const Vector& CGameMovement::GetPlayerMaxs(bool ducked) const
{
	return ducked ? View().m_vDuckHullMax : View().m_vHullMax;
}

const Vector& CGameMovement::GetPlayerViewOffset(bool ducked) const
{
	return ducked ? View().m_vDuckView : View().m_vView;
}

// An observer has a hull of its own, whatever the duck state says.
const Vector& CGameMovement::GetPlayerMinsCurrent() const
{
	if (player->IsObserver())
		return View().m_vObsHullMin;
	return GetPlayerMins(player->m_Local.m_bDucked);
}

const Vector& CGameMovement::GetPlayerMaxsCurrent() const
{
	if (player->IsObserver())
		return View().m_vObsHullMax;
	return GetPlayerMaxs(player->m_Local.m_bDucked);
}

void CGameMovement::ProcessMovement(CMovePlayer* basePlayer, PlayerMoveData* move)
{
	if (!basePlayer || !move || !g_engineGlobals)
		return;
	const float savedFrameTime = g_engineGlobals->frametime;
	g_engineGlobals->frametime *= basePlayer->m_flLaggedMovementValue;
	player = basePlayer;
	mv = move;
	// -9999 marks the contents cache as empty; without it, a point looked up for the previous
	// player could answer for this one.
	m_CachedGetPointContents = -9999;
	m_bSpeedCropped = false;
	// The starting limit; CheckParameters then lowers it by the client's own maximum and scales it
	// by the surface or constraint factor.
	mv->m_flMaxSpeed = sv_maxspeed.GetFloat();
	PlayerMove();
	mv->m_nOldButtons = mv->m_nButtons;
	g_engineGlobals->frametime = savedFrameTime;
}

// Turns a period in seconds into a number of commands, rounded down: at 1/64 second a tick,
// GROUND's 0.3 gives 19.2, so 19. An unknown type is checked on every command.
int CGameMovement::GetCheckInterval(int type)
{
	float seconds = 0.0f;
	switch (type)
	{
	case GROUND:
		seconds = 0.3f;
		break;
	case STUCK:
		seconds = 0.4f;
		break;
	case LADDER:
		seconds = 0.2f;
		break;
	default:
		return 1;
	}
	const float interval = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.0f;
	const int ticks = interval > 0.0f ? static_cast<int>(seconds / interval) : 1;
	// Ticks longer than the check's own period would give 0: check every command.
	return ticks > 0 ? ticks : 1;
}

// The entity index shifts the phase, so players with different indices tend to do their costly
// checks on different commands. With an interval of 19, entity 3 is due at commands 16, 35 and so
// on. Without a command the number counts as 0.
bool CGameMovement::CheckInterval(int type)
{
	const int interval = GetCheckInterval(type);
	const CUserCmd* command = player->GetCurrentCommand();
	// A command's number comes from the client: summed in 64 bits, none overflows.
	const int64_t number = command ? command->commandNumber : 0;
	return (number + player->entindex()) % interval == 0;
}

void CGameMovement::PlayerMove()
{
	QV_PROFILE("CGameMovement::PlayerMove");
	CheckParameters();
	mv->m_vecOutWishVel.Init();
	mv->m_vecOutJumpVel.Init();
	// Cleared before any trace of this command, since CategorizePosition already adds to the list.
	MoveHelper()->ResetTouchList();
	ReduceTimers();
	AnglesToVectors(mv->m_angCmdView, &m_vecForward, &m_vecRight, &m_vecUp);

	const int moveType = player->GetMoveType();
	if (CheckInterval(STUCK) && moveType != MOVETYPE_NONE && moveType != MOVETYPE_ISOMETRIC &&
		moveType != MOVETYPE_NOCLIP && moveType != MOVETYPE_OBSERVER)
	{
		// A player still stuck gets no further step in this command: neither footing, ducking nor
		// movement.
		if (CheckStuck())
			return;
	}

	CategorizePosition();
	// Kept from before the move, so that FullWalkMove can tell at its end whether the player
	// entered or left the water.
	m_nOldWaterLevel = player->GetWaterLevel();
	// Positive while falling. It is written only in the air, so the last falling speed outlives
	// the landing, when the walk code sets the vertical velocity to 0.
	if (!player->GetGroundEntity())
		player->SetFallVelocity(-mv->m_vecVelocity.z);
	m_iLadderState = 0;
	// Between these checks the surface data and friction of an earlier command stay in force. It
	// must follow CategorizePosition, which may set a lower friction that this check replaces.
	if (CheckInterval(GROUND))
		CategorizeGroundSurface();
	player->UpdateStepSound(player->m_pSurfaceData, mv->m_vecAbsOrigin, mv->m_vecVelocity);
	UpdateDuckJumpEyeOffset();
	Duck();

	if (!player->pl.deadflag && !(player->GetFlags() & FL_ATCONTROLS))
	{
		// LadderMove is tried in every move type, as it is what finds a ladder. A player of ladder
		// type whom it turns down goes back to walking before the switch below.
		if (!LadderMove() && player->GetMoveType() == MOVETYPE_LADDER)
			player->SetMoveType(MOVETYPE_WALK, COLLIDEMODE_DEFAULT);
	}

	// Read again rather than taken from moveType, because the ladder step above may have changed
	// it.
	switch (player->GetMoveType())
	{
	case MOVETYPE_NONE:
		break;
	case MOVETYPE_ISOMETRIC:
	case MOVETYPE_WALK:
		FullWalkMove();
		break;
	case MOVETYPE_FLY:
	case MOVETYPE_FLYGRAVITY:
		FullTossMove();
		break;
	case MOVETYPE_NOCLIP:
		FullNoClipMove(sv_noclipspeed.GetFloat(), sv_noclipaccelerate.GetFloat());
		break;
	case MOVETYPE_LADDER:
		FullLadderMove();
		break;
	case MOVETYPE_OBSERVER:
		FullObserverMove();
		break;
	default:
		DevMsg(1, "Bogus pmove player movetype %i on (%i) 0=cl 1=sv\n", player->GetMoveType(),
			   kMovementRules.libraryNumber);
		break;
	}
}

// Slows a player who heads outward through the rim of a constraint circle. With radius 100, width
// 20 and speed factor 0.5, the rim runs from 80 to 100; at distance 90 the result is 10 / 20 *
// (0.5 - 1) + 1 = 0.75. A wish pointing inward keeps full speed.
float CGameMovement::ConstraintSpeedFactor()
{
	if (!mv || mv->m_flConstraintRadius == 0.0f)
		return 1.0f;
	const float distance = mv->m_vecAbsOrigin.DistTo(mv->m_vecConstraintCenter);
	const float inner = mv->m_flConstraintRadius - mv->m_flConstraintWidth;
	// With a width of 0, inner equals the radius and every distance returns here, so the division
	// below never meets a zero width.
	if (distance <= inner || distance >= mv->m_flConstraintRadius)
		return 1.0f;
	Vector wish = m_vecForward * mv->m_flForwardMove + m_vecRight * mv->m_flSideMove + m_vecUp * mv->m_flUpMove;
	Vector outward = mv->m_vecAbsOrigin - mv->m_vecConstraintCenter;
	NormalizeVector(wish);
	NormalizeVector(outward);
	if (DotProduct(outward, wish) < 0.0f)
		return 1.0f;
	return (distance - inner) / mv->m_flConstraintWidth * (mv->m_flConstraintSpeedFactor - 1.0f) + 1.0f;
}

void CGameMovement::CheckParameters()
{
	const int moveType = player->GetMoveType();
	if (moveType != MOVETYPE_ISOMETRIC && moveType != MOVETYPE_NOCLIP && moveType != MOVETYPE_OBSERVER)
	{
		// A client maximum of 0 means no limit of its own; a higher one than the server's has no
		// effect.
		if (mv->m_flClientMaxSpeed != 0.0f && mv->m_flClientMaxSpeed < mv->m_flMaxSpeed)
			mv->m_flMaxSpeed = mv->m_flClientMaxSpeed;
		// The surface comes from an earlier command, since CategorizeGroundSurface runs later in
		// PlayerMove. Of the surface and constraint factors the smaller one counts; they are not
		// multiplied together.
		float factor = player->m_pSurfaceData ? player->m_pSurfaceData->game.maxSpeedFactor : 1.0f;
		const float constraint = ConstraintSpeedFactor();
		if (constraint < factor)
			factor = constraint;
		mv->m_flMaxSpeed *= factor;
		const float speed = std::sqrt(mv->m_flForwardMove * mv->m_flForwardMove + mv->m_flSideMove * mv->m_flSideMove +
									  mv->m_flUpMove * mv->m_flUpMove);
		// Scales the three wishes together, which keeps their direction: forward 400 and side 300
		// have length 500, so a limit of 250 halves them to 200 and 150.
		if (speed != 0.0f && speed > mv->m_flMaxSpeed)
		{
			const float ratio = mv->m_flMaxSpeed / speed;
			mv->m_flForwardMove *= ratio;
			mv->m_flSideMove *= ratio;
			mv->m_flUpMove *= ratio;
		}
	}
	if (!m_bSpeedCropped && (mv->m_nButtons & BUTTON_SPEED) &&
		(!player->m_Local.m_bDucked || player->m_Local.m_bDucking))
		m_bSpeedCropped = true;
	if ((player->GetFlags() & (FL_ATCONTROLS | FL_FROZEN)) || player->GetHealth() <= 0)
		mv->m_flForwardMove = mv->m_flSideMove = mv->m_flUpMove = 0.0f;

	DecayPunchAngle();
	if (MovePlayerViewIsAlive(player))
	{
		// The punch goes into m_angView only. The move directions are built from m_angCmdView, so
		// a kicked view does not steer the player.
		QAngle view = mv->m_angView + player->m_Local.m_vecPunchAngle;
		if (moveType != MOVETYPE_ISOMETRIC && moveType != MOVETYPE_NOCLIP)
			mv->m_angView.z = CalcRoll(view, mv->m_vecVelocity, sv_rollangle.GetFloat(), sv_rollspeed.GetFloat());
		else
			mv->m_angView.z = 0.0f;
		mv->m_angView.x = view.x;
		mv->m_angView.y = view.y;
	}
	else
	{
		mv->m_angView = mv->m_angOldView;
		player->SetViewOffset(View().m_vDeadViewHeight);
	}
	// Brings yaw back under 180, so 190 becomes -170.
	if (mv->m_angView.y > 180.0f)
		mv->m_angView.y -= 360.0f;
}

// These timers count down in milliseconds and stop at exactly 0, which other steps test for. The
// local data is marked changed only when one of its own timers ran.
void CGameMovement::ReduceTimers()
{
	const float ms = MoveFrameTime() * 1000.0f;
	CPlayerLocalData& local = player->m_Local;
	for (float* timer : {&local.m_flDucktime, &local.m_flDuckJumpTime, &local.m_flJumpTime})
	{
		if (*timer > 0.0f)
		{
			*timer -= ms;
			if (*timer < 0.0f)
				*timer = 0.0f;
			local.MarkChanged();
		}
	}
	if (player->m_flSwimSoundTime > 0.0f)
	{
		player->m_flSwimSoundTime -= ms;
		if (player->m_flSwimSoundTime < 0.0f)
			player->m_flSwimSoundTime = 0.0f;
	}
}

// A damped spring pulling the punch angle back to zero. In a frame of 0.01 s the velocity keeps
// 0.91 of itself and then loses 0.65 of the angle, which has already been advanced.
void CGameMovement::DecayPunchAngle()
{
	CPlayerLocalData& local = player->m_Local;
	QAngle& punch = local.m_vecPunchAngle;
	QAngle& velocity = local.m_vecPunchAngleVel;
	auto lengthSqr = [](const QAngle& a) { return a.x * a.x + a.y * a.y + a.z * a.z; };
	// Both must be near zero: an angle swinging through zero still has velocity and is not at
	// rest.
	if (lengthSqr(punch) <= 0.001f && lengthSqr(velocity) <= 0.001f)
		return;
	const float dt = MoveFrameTime();
	punch = punch + velocity * dt;
	// Beyond 1/9 second a frame the factor would turn negative and reverse the velocity, so it is
	// held at 0. The spring factor is capped at 2 for long frames as well.
	const float damping = 1.0f - 9.0f * dt;
	velocity = velocity * (damping > 0.0f ? damping : 0.0f);
	float spring = 65.0f * dt;
	spring = spring < 0.0f ? 0.0f : (spring > 2.0f ? 2.0f : spring);
	velocity = velocity - punch * spring;
	punch.x = std::fmax(-89.0f, std::fmin(89.0f, punch.x));
	punch.y = std::fmax(-179.0f, std::fmin(179.0f, punch.y));
	punch.z = std::fmax(-89.0f, std::fmin(89.0f, punch.z));
	local.MarkChanged();
}

float CGameMovement::CalcRoll(const QAngle& angles, const Vector& velocity, float rollAngle, float rollSpeed)
{
	return RollForVelocity(angles, velocity, rollAngle, rollSpeed);
}

// Roll grows with sideways speed up to rollSpeed, then stays at rollAngle: with angle 2 and speed
// 200, moving sideways at 100 gives 1 degree, and leftward motion gives -1. A rollSpeed of 0 skips
// the division, since side is never below it.
float CGameMovement::RollForVelocity(const QAngle& angles, const Vector& velocity, float rollAngle, float rollSpeed)
{
	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);
	float side = DotProduct(velocity, right);
	const float sign = side < 0.0f ? -1.0f : 1.0f;
	side = std::fabs(side);
	const float value = side < rollSpeed ? side * rollAngle / rollSpeed : rollAngle;
	return value * sign;
}

// Reuses the last answer for a point within one unit of the last one looked up, as CheckWater runs
// several times in one command. Without the trace interface everything reads as empty.
int CGameMovement::CachedPointContents(const Vector& point)
{
	if (m_CachedGetPointContents != -9999 && point.DistToSqr(m_CachedGetPointContentsPoint) <= 1.0f)
		return m_CachedGetPointContents;
	m_CachedGetPointContents = enginetrace ? enginetrace->GetPointContents(point, nullptr) : 0;
	m_CachedGetPointContentsPoint = point;
	return m_CachedGetPointContents;
}

// Probes the feet, then the middle of the hull, then the eyes, each only when the one below is
// wet, giving levels 1 to 3. In the default standing hull the first two lie 1 and 36 units above
// the origin. True means level 2 or more, the depth at which the walk code swims and leaves out
// its own gravity.
bool CGameMovement::CheckWater()
{
	const Vector& mins = GetPlayerMinsCurrent();
	const Vector& maxs = GetPlayerMaxsCurrent();
	Vector point((mins.x + maxs.x) * 0.5f + mv->m_vecAbsOrigin.x, (mins.y + maxs.y) * 0.5f + mv->m_vecAbsOrigin.y,
				 mv->m_vecAbsOrigin.z + mins.z + 1.0f);
	if (player->GetWaterLevel() != 0)
		player->SetWaterLevel(0);
	player->m_nWaterType = 0;

	int contents = CachedPointContents(point);
	if (contents & kWaterContents)
	{
		player->m_nWaterType = contents;
		player->SetWaterLevel(1);
		point.z = mv->m_vecAbsOrigin.z + (mins.z + maxs.z) * 0.5f;
		// Asked directly, so the cache keeps the feet's point for the next call.
		contents = enginetrace ? enginetrace->GetPointContents(point, nullptr) : 0;
		if (contents & kWaterContents)
		{
			player->SetWaterLevel(2);
			point.z = mv->m_vecAbsOrigin.z + player->GetViewOffset().z;
			contents = enginetrace ? enginetrace->GetPointContents(point, nullptr) : 0;
			if (contents & kWaterContents)
				player->SetWaterLevel(3);
		}
	}
	if (contents & kCurrentContents)
	{
		static const struct
		{
			int bit;
			Vector direction;
		} kCurrents[] = {{0x40000, Vector(1, 0, 0)},  {0x80000, Vector(0, 1, 0)},  {0x100000, Vector(-1, 0, 0)},
						 {0x200000, Vector(0, -1, 0)}, {0x400000, Vector(0, 0, 1)}, {0x800000, Vector(0, 0, -1)}};
		Vector direction;
		for (const auto& current : kCurrents)
			if (contents & current.bit)
				direction += current.direction;
		// Deeper water pushes harder, by 50 units per level. Directions add up without being
		// normalized: at level 2, bits for +x and +y add 100 on each axis.
		player->SetBaseVelocity(player->GetBaseVelocity() +
								direction * (static_cast<float>(player->GetWaterLevel()) * 50.0f));
	}
	return player->GetWaterLevel() > 1;
}

// Hands the ground's motion over between the ground and the base velocity. Leaving a platform that
// moves at 100 along x adds 100 to the base, and landing on it takes 100 away; the vertical part
// is replaced, not summed. A change from one ground entity straight to another leaves the base as
// it was.
void CGameMovement::SetGroundEntity(CMoveEntity* ground)
{
	CMoveEntity* old = player->GetGroundEntity();
	Vector base = player->GetBaseVelocity();
	if (!old && ground)
	{
		const Vector& v = ground->GetAbsVelocity();
		base.x -= v.x;
		base.y -= v.y;
		base.z = v.z;
	}
	else if (old && !ground)
	{
		const Vector& v = old->GetAbsVelocity();
		base.x += v.x;
		base.y += v.y;
		base.z = v.z;
	}
	player->SetBaseVelocity(base);
	player->SetGroundEntity(ground);
}

void CGameMovement::CategorizePosition()
{
	CheckWater();
	if (player->IsObserver())
		return;
	const Vector point = mv->m_vecAbsOrigin - Vector(0, 0, 2);
	const Vector bumpOrigin = mv->m_vecAbsOrigin + Vector(0, 0, 2);
	TraceResult trace;
	// Moving up this fast counts as airborne even with ground within reach; otherwise the trace
	// below would catch a jump in its first units and pull it back. On a ladder any upward speed
	// is enough.
	const bool rising = mv->m_vecVelocity.z > 140.0f ||
						(mv->m_vecVelocity.z > 0.0f && player->GetMoveType() == MOVETYPE_LADDER);
	if (rising)
	{
		SetGroundEntity(nullptr);
	}
	else
	{
		Vector start = bumpOrigin;
		TracePlayerBBox(start, point, PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, trace);
		// Two units up may already be inside a low ceiling, so the trace is tried again from the
		// origin itself.
		if (trace.startsolid)
		{
			start = mv->m_vecAbsOrigin;
			TracePlayerBBox(start, point, PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, trace);
		}
		// The quarter hulls follow the path of the hull trace that found the steep surface.
		if (trace.plane.normal.z < 0.7f)
			TracePlayerBBoxForGround(start, point, GetPlayerMinsCurrent(), GetPlayerMaxsCurrent(),
									 mv->m_hPlayer.Get(), PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, trace);
		// A normal below 0.7 is a slope steeper than about 45 degrees, which does not count as
		// ground.
		if (trace.plane.normal.z < 0.7f || trace.fraction >= 1.0f)
		{
			SetGroundEntity(nullptr);
			// Air acceleration is multiplied by this friction, so steering is cut to a quarter
			// until CategorizeGroundSurface next sets the value.
			if (mv->m_vecVelocity.z > 0.0f && player->GetMoveType() != MOVETYPE_NOCLIP)
				player->m_flSurfaceFriction = 0.25f;
		}
		else
		{
			SetGroundEntity(TraceHitEntity(trace));
		}
	}
	// While rising, the trace was never run. SetGroundEntity(nullptr) above keeps this block and
	// the surface lookup from reading it.
	if (player->GetGroundEntity())
	{
		player->m_flWaterJumpTime = 0.0f;
		// Settles the player onto the surface found, but not when swimming or when the trace began
		// in solid or could not move.
		if (player->GetWaterLevel() < 2 && !trace.startsolid && !trace.allsolid && trace.fraction > 0.0f)
			mv->m_vecAbsOrigin = trace.endpos;
	}
	if (!MovePlayerInVehicle(player))
	{
		// What the feet stand on now, as the ground trace found it.
		IPhysicsSurfaceTable* props = MoveHelper()->GetSurfaceProps();
		const surfacedata_t* surface =
			player->GetGroundEntity() && props ? props->GetSurfaceData(trace.surface.surfaceProps) : nullptr;
		const char texture = surface ? static_cast<char>(surface->game.material) : 0;
		// Reports a change only. The stored value falls to 0 in the air, so landing again on the
		// same material is reported anew.
		if (texture != player->m_chPreviousTextureType && texture != 0)
			ReportGroundMaterial(player, texture);
		player->m_chPreviousTextureType = texture;
	}
	if (!rising && trace.m_pEnt && !trace.DidHitWorld())
		MoveHelper()->AddToTouched(trace, mv->m_vecVelocity);
}

void CGameMovement::CategorizeGroundSurface()
{
	TraceResult trace;
	// Reaches 64 units down, so a player in the air already takes on the friction and material of
	// the surface below.
	TracePlayerBBox(mv->m_vecAbsOrigin, mv->m_vecAbsOrigin - Vector(0, 0, 64), PLAYER_GROUND_MASK,
					COLGROUP_PLAYER_MOVEMENT, trace);
	IPhysicsSurfaceTable* props = MoveHelper()->GetSurfaceProps();
	player->m_nSurfaceProps = trace.surface.surfaceProps;
	player->m_pSurfaceData = props ? props->GetSurfaceData(player->m_nSurfaceProps) : nullptr;
	if (player->m_pSurfaceData)
	{
		// Scaled by 1.25 and capped at 1: a friction of 0.4 gives 0.5, and anything from 0.8 up
		// gives full grip.
		float friction = player->m_pSurfaceData->physics.friction * 1.25f;
		player->m_flSurfaceFriction = friction > 1.0f ? 1.0f : friction;
		player->m_chTextureType = static_cast<char>(player->m_pSurfaceData->game.material);
	}
	else
	{
		player->m_flSurfaceFriction = 1.0f;
		player->m_chTextureType = 0;
	}
}

void CGameMovement::FullWalkMove()
{
	// The first half of gravity, left out from level 2 up. The call also refreshes the water level
	// that the branches below read.
	if (!CheckWater())
		StartGravity();

	// During a water jump there is no friction, steering or jumping; WaterJump and the plain move
	// do everything.
	if (player->m_flWaterJumpTime != 0.0f)
	{
		WaterJump();
		TryPlayerMove();
		CheckWater();
		return;
	}

	if (player->GetWaterLevel() >= 2)
	{
		if (player->GetWaterLevel() == 2)
			CheckWaterJump();
		if (mv->m_vecVelocity.z < 0.0f && player->m_flWaterJumpTime != 0.0f)
			player->m_flWaterJumpTime = 0.0f;
		if (mv->m_nButtons & BUTTON_JUMP)
			CheckJumpButton();
		else
			mv->m_nOldButtons &= ~BUTTON_JUMP;
		WaterMove();
		CategorizePosition();
		if (player->GetGroundEntity())
			mv->m_vecVelocity.z = 0.0f;
	}
	else
	{
		if (mv->m_nButtons & BUTTON_JUMP)
			CheckJumpButton();
		else
			mv->m_nOldButtons &= ~BUTTON_JUMP;
		// Looked up after the jump check, so a jump that clears the ground entity keeps its upward
		// velocity and loses no speed to friction.
		if (player->GetGroundEntity())
		{
			mv->m_vecVelocity.z = 0.0f;
			Friction();
		}
		CheckVelocity();
		if (player->GetGroundEntity())
			WalkMove();
		else
			AirMove();
		// The move may have gone over an edge or come down, so the footing is found again before
		// the second half of gravity and the landing check.
		CategorizePosition();
		CheckVelocity();
		if (!CheckWater())
			FinishGravity();
		if (player->GetGroundEntity())
			mv->m_vecVelocity.z = 0.0f;
		CheckFalling();
	}

	// Sounds when the player passes between dry and any depth, in either direction, not on a
	// change from one depth to another.
	if ((m_nOldWaterLevel == 0 && player->GetWaterLevel() != 0) ||
		(m_nOldWaterLevel != 0 && player->GetWaterLevel() == 0))
		MoveHelper()->StartSound(mv->m_vecAbsOrigin, "Player.Swim");
}

void CGameMovement::Friction()
{
	if (player->m_flWaterJumpTime != 0.0f)
		return;
	const float speed = mv->m_vecVelocity.Length();
	if (speed < 0.1f)
		return;
	float drop = 0.0f;
	if (player->GetGroundEntity())
	{
		// Below the stop speed the loss is computed as if at the stop speed, so a slow player
		// comes to a halt instead of creeping. With stop speed 100, friction 4, full grip and a
		// 0.01 s frame, speed 50 loses 4 and speed 200 loses 8.
		const float control = speed < sv_stopspeed.GetFloat() ? sv_stopspeed.GetFloat() : speed;
		drop = control * sv_friction.GetFloat() * player->m_flSurfaceFriction * MoveFrameTime();
	}
	float newSpeed = speed - drop;
	if (newSpeed < 0.0f)
		newSpeed = 0.0f;
	// From here on newSpeed is the share of speed kept, not a speed; the early return above rules
	// out dividing by 0.
	newSpeed /= speed;
	mv->m_vecVelocity *= newSpeed;
	mv->m_vecOutWishVel -= mv->m_vecVelocity * (1.0f - newSpeed);
}

bool CGameMovement::CanAccelerate() { return !player->pl.deadflag && player->m_flWaterJumpTime == 0.0f; }

// Limits only the speed along wishDir. Wishing 250 while moving 240 that way leaves 10 to add;
// with accel 10, full grip and a 0.01 s frame the step would be 25 and is cut to 10. Motion across
// wishDir is neither counted nor reduced.
void CGameMovement::Accelerate(const Vector& wishDir, float wishSpeed, float accel)
{
	if (!CanAccelerate())
		return;
	const float add = wishSpeed - DotProduct(mv->m_vecVelocity, wishDir);
	if (add <= 0.0f)
		return;
	float step = accel * MoveFrameTime() * wishSpeed * player->m_flSurfaceFriction;
	if (step > add)
		step = add;
	mv->m_vecVelocity += wishDir * step;
}

namespace
{
// The view's forward and right, flattened to the ground plane.
void FlatDirections(const Vector& forward, const Vector& right, Vector& flatForward, Vector& flatRight)
{
	// Copied before any change, so a caller may pass the same vectors as input and output, as
	// WalkMove and AirMove do.
	flatForward = forward;
	flatRight = right;
	if (flatForward.z != 0.0f)
	{
		flatForward.z = 0.0f;
		// Flattening shortens the vector: looking 60 degrees down leaves half its length. Without
		// this, looking up or down would slow the walk.
		NormalizeVector(flatForward);
	}
	if (flatRight.z != 0.0f)
	{
		flatRight.z = 0.0f;
		NormalizeVector(flatRight);
	}
}
} // namespace

void CGameMovement::WalkMove()
{
	Vector forward, right;
	AnglesToVectors(mv->m_angCmdView, &forward, &right, nullptr);
	FlatDirections(forward, right, forward, right);
	CMoveEntity* groundAtStart = player->GetGroundEntity();

	Vector wishVel = forward * mv->m_flForwardMove + right * mv->m_flSideMove;
	wishVel.z = 0.0f;
	Vector wishDir = wishVel;
	float wishSpeed = NormalizeVector(wishDir);
	if (wishSpeed != 0.0f && wishSpeed > mv->m_flMaxSpeed)
		wishSpeed = mv->m_flMaxSpeed;

	mv->m_vecVelocity.z = 0.0f;
	Accelerate(wishDir, wishSpeed, sv_accelerate.GetFloat());
	mv->m_vecVelocity.z = 0.0f;

	// Base velocity is added only for the trace and the step, and taken off again at the end, so
	// that it does not build up in the player's own velocity.
	mv->m_vecVelocity += player->GetBaseVelocity();
	if (mv->m_vecVelocity.Length() < 1.0f)
	{
		// Almost no motion in total: the player's own velocity is set to cancel the base, and the
		// origin stays put.
		mv->m_vecVelocity = -player->GetBaseVelocity();
		return;
	}

	Vector dest(mv->m_vecAbsOrigin.x + mv->m_vecVelocity.x * MoveFrameTime(),
				mv->m_vecAbsOrigin.y + mv->m_vecVelocity.y * MoveFrameTime(), mv->m_vecAbsOrigin.z);
	TraceResult trace;
	TracePlayerBBox(mv->m_vecAbsOrigin, dest, PlayerSolidMask(), COLGROUP_PLAYER_MOVEMENT, trace);
	mv->m_vecOutWishVel += wishDir * wishSpeed;

	// The way is clear at this height, so no step is needed. When blocked, a player who began on
	// the ground or in water tries StepMove; one who began in dry air, or is in a water jump,
	// stays where he is.
	if (trace.fraction == 1.0f)
	{
		mv->m_vecAbsOrigin = trace.endpos;
	}
	else if (!((!groundAtStart && player->GetWaterLevel() == 0) || player->m_flWaterJumpTime != 0.0f))
	{
		StepMove(dest, trace);
	}
	mv->m_vecVelocity -= player->GetBaseVelocity();
}

void CGameMovement::AirMove()
{
	Vector forward, right;
	AnglesToVectors(mv->m_angCmdView, &forward, &right, nullptr);
	FlatDirections(forward, right, forward, right);
	Vector wishVel = forward * mv->m_flForwardMove + right * mv->m_flSideMove;
	wishVel.z = 0.0f;
	Vector wishDir = wishVel;
	float wishSpeed = NormalizeVector(wishDir);
	if (wishSpeed != 0.0f && wishSpeed > mv->m_flMaxSpeed)
		wishSpeed = mv->m_flMaxSpeed;
	AirAccelerate(wishDir, wishSpeed, sv_airaccelerate.GetFloat());
	// As in WalkMove, base velocity takes part in the collision move and is then removed.
	mv->m_vecVelocity += player->GetBaseVelocity();
	TryPlayerMove();
	mv->m_vecVelocity -= player->GetBaseVelocity();
}

void CGameMovement::AirAccelerate(const Vector& wishDir, float wishSpeed, float accel)
{
	if (player->pl.deadflag || player->m_flWaterJumpTime != 0.0f)
		return;
	// The cap of 30 limits the speed along wishDir, while the step below still uses the full
	// wishSpeed. Flying at 500 and wishing 300 straight sideways, with accel 10, full grip and a
	// 0.01 s frame, adds 30 sideways, so the total speed rises; wishing straight ahead adds
	// nothing.
	const float capped = wishSpeed > 30.0f ? 30.0f : wishSpeed;
	const float add = capped - DotProduct(mv->m_vecVelocity, wishDir);
	if (add <= 0.0f)
		return;
	float step = wishSpeed * accel * MoveFrameTime() * player->m_flSurfaceFriction;
	if (step > add)
		step = add;
	mv->m_vecVelocity += wishDir * step;
	mv->m_vecOutWishVel += wishDir * step;
}

namespace
{
// Gravity for a part of the frame, with the base velocity's upward push taken into the velocity.
void GravityWithBase(CMovePlayer* player, Vector& velocity, float share)
{
	// A gravity of 0 on the player stands for the normal 1, not for weightlessness.
	const float g = player->GetGravity() != 0.0f ? player->GetGravity() : 1.0f;
	velocity.z -= g * sv_gravity.GetFloat() * share * MoveFrameTime();
	velocity.z += player->GetBaseVelocity().z * MoveFrameTime();
	Vector base = player->GetBaseVelocity();
	// The upward push is now part of the velocity; left in the base it would be applied again by
	// the next gravity step.
	base.z = 0.0f;
	player->SetBaseVelocity(base);
}
} // namespace

// Half before the move and half after, so the move runs at the frame's middle velocity: with
// gravity 800 and a 0.01 s frame, 4 units are taken each time.
void CGameMovement::StartGravity()
{
	GravityWithBase(player, mv->m_vecVelocity, 0.5f);
	CheckVelocity();
}

void CGameMovement::FinishGravity()
{
	if (player->m_flWaterJumpTime != 0.0f)
		return;
	// Gravity alone this time, because StartGravity has already taken in the base velocity's push.
	const float g = player->GetGravity() != 0.0f ? player->GetGravity() : 1.0f;
	mv->m_vecVelocity.z -= g * sv_gravity.GetFloat() * 0.5f * MoveFrameTime();
	CheckVelocity();
}

// A whole frame's gravity in one go, for a move that is not split into halves.
void CGameMovement::AddGravity()
{
	if (player->m_flWaterJumpTime != 0.0f)
		return;
	GravityWithBase(player, mv->m_vecVelocity, 1.0f);
	CheckVelocity();
}

// Each axis is clamped by itself, so the total speed can exceed the limit and a clamp can change
// the direction of travel.
void CGameMovement::CheckVelocity()
{
	const float limit = sv_maxvelocity.GetFloat();
	static const char* const kAxes[] = {"X", "Y", "Z"};
	for (int i = 0; i < 3; ++i)
	{
		char axis[32];
		std::strncpy(axis, kAxes[i], sizeof(axis));
		// Must come before the limit tests: a NaN fails both comparisons and would slip through.
		// Infinity is caught here too and becomes 0, not the limit.
		if (!std::isfinite(mv->m_vecVelocity[i]))
		{
			DevMsg(1, "PM  Got a NaN velocity %s\n", axis);
			mv->m_vecVelocity[i] = 0.0f;
		}
		if (!std::isfinite(mv->m_vecAbsOrigin[i]))
		{
			DevMsg(1, "PM  Got a NaN origin on %s\n", axis);
			mv->m_vecAbsOrigin[i] = 0.0f;
		}
		if (mv->m_vecVelocity[i] > limit)
		{
			DevMsg(1, "PM  Got a velocity too high on %s\n", axis);
			mv->m_vecVelocity[i] = limit;
		}
		else if (mv->m_vecVelocity[i] < -limit)
		{
			DevMsg(1, "PM  Got a velocity too low on %s\n", axis);
			mv->m_vecVelocity[i] = -limit;
		}
	}
}

namespace
{
void* CreateGameMovement() { return GameMovement(); }
CInterfaceRegistration s_RegisterGameMovement(CreateGameMovement, INTERFACENAME_GAMEMOVEMENT);
} // namespace

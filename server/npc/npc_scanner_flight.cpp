// The scanner in the air: it hovers at a stand-off point off what it inspects,
// follows, or attacks, follows the navigator's routes otherwise, and steers a
// wanted velocity that the flying base's motion controller pushes its body
// toward. A scanner with no health left dives at its enemy and bursts on what
// it hits.
#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "server/entry/debugoverlay.h"
#include "server/effects/effect_dispatch.h"
#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/effects/temp_entities.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/npc/npc_scanner.h"
#include "server/player/player.h"
#include "shared/effects/ieffects.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/physics_flags.h"
#include "shared/sound/soundenvelope.h"

// Read at the moment of impact, both as the damage the dive deals and as the amount of blood it
// spawns.
extern ConVar sk_scanner_dmg_dive;
extern ConVar g_debug_cscanner;

namespace
{
constexpr unsigned int kFlyClearMask = 0x2400B;
constexpr unsigned int kStandoffMask = 0x202400B;
constexpr unsigned int kPathMask = 0x202402B;
constexpr unsigned int kDiveMask = 0x200400B;
constexpr unsigned int kSparkMask = 0x400B;
constexpr int kChannelStatic = 6;
// Both the length of the downward sweep under a stand-off goal and the most that goal can be
// lifted.
constexpr float kMinGroundHeight = 72.0f;

// Eases 0 to 1 with no slope at either end; 0.5 stays 0.5. It does not clamp: t = 2 would give -4,
// so callers bring t into 0 to 1 first.
float ScannerFlightSmoothStep(float t) { return 3.0f * t * t - 2.0f * t * t * t; }

// Moves a pose toward a goal by at most a step.
float Approach(float goal, float value, float step)
{
	const float delta = goal - value;
	if (delta > step)
		return value + step;
	if (delta < -step)
		return value - step;
	return goal;
}

void DrawBox(const Vector& at, float size, int r, int g, int b, float duration)
{
	DebugOverlay_Box(at, Vector(-size, -size, -size), Vector(size, size, size), r, g, b, 0, duration);
}

void DrawLine(const Vector& from, const Vector& to, int r, int g, int b, float duration)
{
	DebugOverlay_Line(from, to, r, g, b, true, duration);
}
} // namespace

// Steering first writes m_vCurrentVelocity, from the dive, the navigator's path or the fly mode;
// UpdateFlight then corrects and limits it. Every path returns true, so the move is reported as
// handled even when nothing was steered.
bool CNPC_CScanner::OverrideNavigatorMove(float interval)
{
	if (m_nFlyMode == SCANNER_FLY_DIVE)
	{
		// The dive steers before UpdateFlight, whose collision sweep needs this move's velocity.
		// Returning here leaves the two fly conditions as the last ordinary move set them.
		DiveBombFlight(interval);
		UpdateFlight(interval);
		return true;
	}

	CBaseEntity* moveTarget = GetTarget() ? GetTarget() : GetEnemy();
	Vector aim(0, 0, 0);
	if (HaveInspectTarget())
		aim = InspectTargetPosition();
	else if (GetEnemy())
		aim = GetEnemy()->GetAbsOrigin();

	// Both are cleared first, so at most one is set after a move, and neither when there is
	// nothing to fly to.
	ClearCondition(COND_SCANNER_FLY_CLEAR);
	ClearCondition(COND_SCANNER_FLY_BLOCKED);
	if (moveTarget || HaveInspectTarget())
	{
		TraceResult trace;
		UTIL_TraceHull(GetAbsOrigin(), aim, AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()), kFlyClearMask, this, 0, &trace);
		// The length of the way the hull could not sweep. With 400 units to go and a fraction of
		// 0.9, 40 remain, which is under 50 and counts as clear; striking the move target itself
		// counts at any distance.
		const float uncovered = (1.0f - trace.fraction) * (aim - GetAbsOrigin()).Length();
		const bool clear = (moveTarget && UTIL_EntityFromHandle(trace.m_pEnt) == moveTarget) || uncovered < 50.0f;
		SetCondition(clear ? COND_SCANNER_FLY_CLEAR : COND_SCANNER_FLY_BLOCKED);
		if (g_debug_cscanner.GetBool())
		{
			DrawLine(GetAbsOrigin(), aim, clear ? 0 : 255, clear ? 255 : 0, 0, 0.1f);
			DrawBox(trace.endpos, 5.0f, clear ? 0 : 255, clear ? 255 : 0, 0, 0.1f);
		}
	}

	// Without an active navigator goal the fly mode picks the steering; with one, the path does.
	if (!m_pNavigator || !m_pNavigator->IsGoalActive())
	{
		switch (m_nFlyMode)
		{
		case SCANNER_FLY_SPOT:
		case SCANNER_FLY_FOLLOW:
			MoveToSpotlight(interval);
			break;
		case SCANNER_FLY_PHOTO:
			MoveToInspect(interval);
			break;
		case SCANNER_FLY_ATTACK:
			// The light is put out on each attack move, before steering.
			SpotlightDestroy();
			MoveToAttack(interval);
			break;
		default:
			DampVelocity(interval, 9.5f);
			break;
		}
		UpdateFlight(interval);
		return true;
	}
	// A true result skips UpdateFlight for this move, so noise, speed limit, poses and engine
	// sound wait for the next one; a recent throw is still blended in.
	if (ProgressNavPath(moveTarget, interval))
	{
		BlendPhysicsInfluence();
		return true;
	}
	UpdateFlight(interval);
	return true;
}

// Returns true when AdvanceFlightPath answers 2, and false for any other answer, which sends the
// caller on to UpdateFlight.
bool CNPC_CScanner::ProgressNavPath(CBaseEntity* target, float interval)
{
	// Copied before the path advances, because the advance may change the current waypoint and the
	// patrol direction must point at the one flown to here.
	const Vector waypoint = m_pNavigator->GetCurWaypointPos();
	if (AdvanceFlightPath(interval, target, kPathMask, 0, 64.0f) != 2)
		return false;
	if (IsCurSchedule(SCHED_SCANNER_PATROL))
	{
		m_vLastPatrolDir = waypoint - GetAbsOrigin();
		NormalizeVector(m_vLastPatrolDir);
	}
	return true;
}

bool CNPC_CScanner::IsEnemyPlayerInSuit()
{
	CBasePlayer* player = ToBasePlayer(GetEnemy());
	return player && player->IsSuitEquipped();
}

// Any nonzero override beats every mode's own distance; 0 means there is none. A suited player as
// enemy halves the spotlight distance from 160 to 80 and the attack distance from 225 to 112.5.
float CNPC_CScanner::GetGoalDistance()
{
	if (m_flGoalOverrideDistance != 0.0f)
		return m_flGoalOverrideDistance;
	switch (m_nFlyMode)
	{
	case SCANNER_FLY_PHOTO:
		return 96.0f;
	case SCANNER_FLY_SPOT:
		return IsEnemyPlayerInSuit() ? 80.0f : 160.0f;
	case SCANNER_FLY_ATTACK:
		return IsEnemyPlayerInSuit() ? 112.5f : 225.0f;
	default:
		return 128.0f;
	}
}

// Backs off from the target along a direction, then raises the result. With the target at the
// origin, from at (-300, 0, 0), distance 96 and height 32, the direction is (1, 0, 0) and the goal
// (-96, 0, 32), before the ground check.
Vector CNPC_CScanner::GetStandoffPosition(const Vector& target, const Vector& from, float distance, float height)
{
	Vector direction;
	CBaseEntity* marker = GetTarget();
	if (marker && (marker->ClassMatches("info_hint_air") || marker->ClassMatches("info_target")))
	{
		// A placed marker says from where it wants to be looked at.
		AnglesToVectors(marker->GetAbsAngles(), &direction, nullptr, nullptr);
	}
	else
	{
		// Flattened, so the distance is kept along the ground and height alone decides how far
		// above the target the goal lies. A marker's direction above keeps its pitch.
		direction = Vector(target.x - from.x, target.y - from.y, 0.0f);
		NormalizeVector(direction);
	}
	Vector goal = target - direction * distance + Vector(0, 0, height);

	TraceResult down;
	UTIL_TraceHull(goal, goal - Vector(0, 0, kMinGroundHeight), AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()), kStandoffMask, this, 0,
				   &down);
	// Lifts the goal by the part of the 72-unit sweep that was blocked: a fraction of 0.5 adds 36.
	// A clear sweep leaves it alone.
	if (down.fraction < 1.0f)
		goal.z += kMinGroundHeight * (1.0f - down.fraction);

	if (g_debug_cscanner.GetBool())
	{
		DrawBox(target, 8.0f, 255, 255, 0, 0.1f);
		DrawBox(from, 8.0f, 255, 0, 255, 0.1f);
		DrawBox(goal, 8.0f, 255, 255, 255, 0.1f);
		DrawLine(from, goal, 255, 255, 255, 0.1f);
		DrawLine(goal, target, 255, 255, 0, 0.1f);
	}
	return goal;
}

void CNPC_CScanner::MoveToInspect(float interval)
{
	if (!HaveInspectTarget())
		return;
	FlyAlive(interval, GetStandoffPosition(InspectTargetPosition(), GetAbsOrigin(), GetGoalDistance(), 32.0f));
}

// An inspection comes before the enemy, and the enemy is sought where it was last known to be, not
// where it is. With neither, the velocity is left unsteered.
void CNPC_CScanner::MoveToSpotlight(float interval)
{
	if (!(interval > 0.0f))
		return;
	Vector target;
	if (HaveInspectTarget())
		target = InspectTargetPosition();
	else if (GetEnemy())
		target = GetEnemyLKP();
	else
		return;
	const float height = IsEnemyPlayerInSuit() ? 32.0f : 64.0f;
	FlyAlive(interval, GetStandoffPosition(target, GetAbsOrigin(), GetGoalDistance(), height));
}

// Hovers 150 units above the enemy's last known position, at the attack distance.
void CNPC_CScanner::MoveToAttack(float interval)
{
	if (!GetEnemy() || !(interval > 0.0f))
		return;
	FlyAlive(interval, GetStandoffPosition(GetEnemyLKP(), GetAbsOrigin(), GetGoalDistance(), 150.0f));
}

// Turns the head, steers m_vCurrentVelocity toward the point and derives the banking from the
// result. While the engine is stalled it returns before any of that, so a punted scanner keeps the
// velocity it has.
void CNPC_CScanner::FlyAlive(float interval, const Vector& target)
{
	if (Now() < m_flEngineStallTime || !(interval > 0.0f))
		return;
	if (CBaseEntity* enemy = GetEnemy())
		FaceHeadToward(interval, enemy->EyePosition());
	else if (HaveInspectTarget())
		FaceHeadToward(interval, InspectTargetPosition());
	else
		FaceHeadToward(interval, target);

	Vector heading = m_vCurrentVelocity;
	NormalizeVector(heading);
	Vector direction = target - GetAbsOrigin();
	const float distance = NormalizeVector(direction);
	// The speed that covers the remaining distance in exactly this interval: 10 units in 0.1 s
	// give 100. Capping both figures by it keeps a near goal from being overshot.
	const float reachable = distance / interval;
	// 128 applies when the goal lies more than about 75 degrees off the current heading, 250 when
	// it lies closer to it.
	const float horizontal = std::min(DotProduct(heading, direction) <= 0.25f ? 128.0f : 250.0f, reachable);
	const float vertical = std::min(400.0f, reachable);
	SteerVelocity(interval, direction, horizontal, vertical, 0.15f);

	Vector right;
	GetVectors(nullptr, &right, nullptr);
	// Banks into turns while it flies at its usual speeds, not when it races.
	const float r = m_vCurrentVelocity.Length() / ReferenceSpeed();
	// With r as speed over reference speed, 0.8 gives 0.896 and 1 gives the full 1. Beyond that
	// the cubic falls and the clamp holds it at 0 from 1.5 on, so a racing scanner flies level.
	const float s = std::clamp(3.0f * r * r - 2.0f * r * r * r, 0.0f, 1.0f);
	m_vCurrentBanking = Vector(direction.x * s, 0.0f, 120.0f * DotProduct(right, direction) * s);
}

// The order matters: collision or avoidance first changes the velocity, noise and pulsing vary it,
// the limit then caps it, and only afterwards is a throw blended in, so the thrown speed is not
// cut down. Poses and sound read the final velocity.
void CNPC_CScanner::UpdateFlight(float interval)
{
	const bool diving = m_nFlyMode == SCANNER_FLY_DIVE;
	float noise;
	if (diving)
	{
		DiveBombCollision(interval);
		noise = 12.0f;
	}
	else
	{
		m_vCurrentVelocity += ComputeAvoidanceVelocity(interval);
		noise = 3.0f;
	}
	// A sleeping body is not simulated, so it would not follow the new velocity.
	if (IPhysicsObject* body = VPhysicsGetObject(); body && body->IsAsleep())
		body->Wake();
	ApplyVelocityNoise(noise);
	// Swells and ebbs the claw scanner's speed by a tenth, about every 2.5 s; m_flFlyNoiseBase
	// shifts the phase.
	if (m_bIsClawScanner)
		m_vCurrentVelocity *= 1.0f + 0.1f * std::sin((m_flFlyNoiseBase + Now()) * 2.5f);

	const float fallLimit = diving ? -1.0f : (GetEnemy() ? 2.0f * ReferenceSpeed() : ReferenceSpeed());
	LimitVelocity(fallLimit, -1.0f);
	BlendPhysicsInfluence();
	UpdateHead();

	if (m_nPoseTail >= 0)
	{
		const float z = std::clamp(m_vCurrentVelocity.z, -150.0f, 250.0f);
		// Maps -150 to 250 units per second onto 0 to 1, which becomes a tail pose from -25 to 80;
		// a climb of 50 gives 0.5 and 27.5.
		const float u = (z + 150.0f) * 0.0025f;
		SetPoseParameter(m_nPoseTail, ScannerFlightSmoothStep(u) * 105.0f - 25.0f);
	}
	if (m_nPoseDynamo >= 0)
	{
		// At the speed limit this turns 60 degrees per call, at half of it 30. A dive has no
		// usable limit to divide by, so it takes a fixed 60.
		const float turn = diving ? 60.0f : 60.0f * m_vCurrentVelocity.Length() / fallLimit;
		float dynamo = GetPoseParameter(m_nPoseDynamo) - turn;
		// The turn is never negative, so the pose can only run out at the lower end: -170 less 60
		// is -230, which wraps to 130.
		if (dynamo < -180.0f)
			dynamo += 360.0f;
		SetPoseParameter(m_nPoseDynamo, dynamo);
	}
	PlayFlySound();
}

// Acts when a player's throw or punt is under 0.75 s old and the scanner is no longer held;
// otherwise the flight velocity stands.
void CNPC_CScanner::BlendPhysicsInfluence()
{
	IPhysicsObject* body = VPhysicsGetObject();
	if (!body || !HasPhysicsAttacker(0.75f) || IsHeldByPlayer())
		return;
	// Right after a throw the scanner goes where it was thrown, regaining its own course over 0.75 s.
	Vector physicsVelocity;
	body->GetVelocity(&physicsVelocity, nullptr);
	const float a = std::clamp((Now() - m_flLastPhysicsInfluenceTime) * 1.3333f, 0.0f, 1.0f);
	const float c = ScannerFlightSmoothStep(a);
	// The eased share is squared, so its own course returns late: halfway, at 0.375 s, a and c are
	// 0.5 and its own velocity counts for a quarter.
	m_vCurrentVelocity = physicsVelocity + (m_vCurrentVelocity - physicsVelocity) * (c * c);
}

// Turns the two face poses toward the target, or else the enemy, as seen from the eyes attachment
// if the model has one.
void CNPC_CScanner::UpdateHead()
{
	if (m_nPoseFaceHoriz < 0 || m_nPoseFaceVert < 0)
		return;
	CBaseEntity* look = GetTarget() ? GetTarget() : GetEnemy();
	float horizontal = GetPoseParameter(m_nPoseFaceHoriz);
	float vertical = GetPoseParameter(m_nPoseFaceVert);
	Vector eye = EyePosition();
	QAngle unused;
	const int eyes = LookupAttachment("eyes");
	if (eyes > 0)
		GetAttachment(eyes, eye, unused);

	Vector forward;
	GetVectors(&forward, nullptr, nullptr);
	Vector toLook = look ? look->EyePosition() - eye : Vector(0, 0, 0);
	NormalizeVector(toLook);
	// Only what lies in the front half is followed; for anything behind, or nothing at all, the
	// head returns to centre.
	if (look && DotProduct(forward, toLook) >= 0.0f)
	{
		QAngle wanted, body;
		VectorToAngles(toLook, wanted);
		VectorToAngles(forward, body);
		// The goal is the current pose plus the angle still missing, so one call closes at most 50
		// degrees: 70 off turns 50 now. Returning to centre takes steps of 10.
		horizontal = Approach(horizontal + AngleDifference(wanted.y, body.y), horizontal, 50.0f);
		vertical = Approach(vertical + AngleDifference(wanted.x, body.x), vertical, 50.0f);
	}
	else
	{
		horizontal = Approach(0.0f, horizontal, 10.0f);
		vertical = Approach(0.0f, vertical, 10.0f);
	}
	SetPoseParameter(m_nPoseFaceHoriz, horizontal);
	SetPoseParameter(m_nPoseFaceVert, vertical);
}

void CNPC_CScanner::PlayFlySound()
{
	// UpdateFlight can arrive here after the dive has burst the scanner; a loop must not be
	// started for an entity on its way out.
	if (IsMarkedForDeletion())
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	// The loop is made on first use and kept; if no patch could be made, the next call tries
	// again.
	if (!m_pEngineSound)
	{
		CPASAttenuationFilter filter(this, 0.8f);
		m_pEngineSound = controller.CreatePatch(filter, entindex(), kChannelStatic,
												UTIL_VarArgs("%s.FlyLoop", SoundPrefix()), 0.8f);
		if (!m_pEngineSound)
			return;
		controller.Play(m_pEngineSound, 0.0f, 100.0f);
		controller.ChangeVolume(m_pEngineSound, 1.0f, 2.0f);
	}
	const float q = m_vCurrentVelocity.Length() / ReferenceSpeed();
	// Pitch is 80 at rest and 100 at the reference speed, cut to a whole number and capped at 255.
	controller.ChangePitch(m_pEngineSound, static_cast<float>(static_cast<int>(std::min(255.0f, 80.0f + 20.0f * q))),
						   0.1f);
	controller.ChangeVolume(m_pEngineSound, 0.25f + 0.75f * q, 0.1f);
}

float CNPC_CScanner::GetHeadTurnRate()
{
	if (GetEnemy())
		return 800.0f;
	return HaveInspectTarget() ? 500.0f : 350.0f;
}

// Limits what the motor may apply. Outside a dive each axis is clamped to 500 either way and only
// then lifted by 800, so z ends between 300 and 1300; a dive keeps its full linear push but loses
// roll and pitch correction, leaving its spin alone.
void CNPC_CScanner::ClampMotorForces(Vector& linear, Vector& angular)
{
	if (m_nFlyMode == SCANNER_FLY_DIVE)
	{
		angular.x = 0.0f;
		angular.y = 0.0f;
	}
	else
	{
		for (int i = 0; i < 3; ++i)
			linear[i] = std::clamp(linear[i], -500.0f, 500.0f);
		linear.z += 800.0f;
	}
	// The turn limit holds in a dive too: 800 with an enemy, 500 while inspecting, 350 otherwise.
	const float limit = GetHeadTurnRate();
	angular.z = std::clamp(angular.z, -limit, limit);
}

// --- the death dive ---------------------------------------------------------------------------------------

void CNPC_CScanner::DiveBombFlight(float interval)
{
	SteerVelocity(interval, m_vecDiveBombDirection, 1600.0f, 1600.0f, 0.05f);
	IPhysicsObject* body = VPhysicsGetObject();
	if (!body)
		return;
	// Spins round its own length and drifts sideways as it falls.
	Vector forward, side;
	body->LocalToWorldVector(&forward, Vector(1, 0, 0));
	body->LocalToWorldVector(&side, Vector(0, 1, 0));
	body->ApplyTorqueCenter(forward * m_flDiveBombRollForce);
	body->ApplyForceCenter(side * 2000.0f);
}

// Sweeps the hull along the way this interval will cover, so a hit is found before the body gets
// there. Other scanners and batteries do not burst it but still deflect it.
void CNPC_CScanner::DiveBombCollision(float interval)
{
	const Vector origin = GetAbsOrigin();
	const Vector sweep = m_vCurrentVelocity * interval;
	TraceResult trace;
	UTIL_TraceHull(origin, origin + sweep, AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()), kDiveMask, this, 0, &trace);

	CBaseEntity* hit = UTIL_EntityFromHandle(trace.m_pEnt);
	if (hit && hit->Classify() != CLASS_SCANNER && !hit->ClassMatches("item_battery"))
	{
		// Entity 0 is the world: hitting it bursts the scanner without dealing damage.
		if (hit->entindex() != 0)
		{
			CTakeDamageInfo info(this, this, sk_scanner_dmg_dive.GetFloat(), 0x80);
			Vector direction = sweep;
			NormalizeVector(direction);
			CalculateMeleeDamageForce(&info, direction, trace.endpos, 1.0f);
			hit->TakeDamage(info);
		}
		// This does not end the call, so the deflection, blood and sparks below still follow a
		// burst.
		Gib();
	}
	if (!(trace.fraction < 1.0f))
		return;

	if (interval > 0.0f)
	{
		// Turns the blocked length into a velocity off the surface: 100 units swept in 0.1 s and
		// stopped at 0.4 leave 60, a push of 600 units per second along the normal.
		Vector push = trace.plane.normal * ((1.0f - trace.fraction) * sweep.Length()) / interval;
		if (push.z < 0.0f)
		{
			TraceResult floor;
			UTIL_TraceLine(origin, origin - Vector(0, 0, 384), kDiveMask, this, 0, &floor);
			// With the floor less than 36 units below, a downward push is dropped, or it would
			// drive the scanner into the ground.
			if ((origin - floor.endpos).z < 36.0f)
				push.z = 0.0f;
		}
		m_vCurrentVelocity += push;
	}
	// A null hit casts to null, so a surface without an entity goes on to the scrape sound and
	// sparks.
	if (auto* character = dynamic_cast<CBaseCombatCharacter*>(hit))
	{
		Vector direction = sweep;
		NormalizeVector(direction);
		SpawnBlood(trace.endpos, direction, character->BloodColor(), sk_scanner_dmg_dive.GetFloat());
		return;
	}
	if (!(m_spawnflags & SF_NPC_GAG))
		EmitScannerSound("Shoot");
	TraceResult wall;
	// Looks 24 units back against the surface normal; the sparks and the short light appear only
	// if the surface is that close to the scanner's centre.
	UTIL_TraceLine(origin, origin - trace.plane.normal * 24.0f, kSparkMask, this, 0, &wall);
	if (wall.fraction < 1.0f)
	{
		if (g_pEffectsInterface)
			g_pEffectsInterface->Sparks(wall.endpos, 1, 1);
		if (g_pTempEntsSystem)
		{
			CBroadcastRecipientFilter all;
			g_pTempEntsSystem->DynamicLight(all, 0.0f, &origin, 255, 180, 100, 0, 50.0f, 0.1f, 0.0f);
		}
	}
}

// Reschedules itself on every run that finds a physics body; without one it lets the think lapse.
void CNPC_CScanner::DiveBombSoundThink()
{
	IPhysicsObject* body = VPhysicsGetObject();
	if (!body)
		return;
	const float tick = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
	float next = 2.0f * tick;
	// The flyby is for a single-player game, where there is one local player to measure against.
	CBasePlayer* player = g_engineGlobals && g_engineGlobals->maxClients <= 1 ? UTIL_GetLocalPlayer() : nullptr;
	if (player)
	{
		Vector position, velocity;
		body->GetPosition(&position, nullptr);
		body->GetVelocity(&velocity, nullptr);
		Vector toPlayer = player->GetAbsOrigin() - position;
		// With a unit direction the dot product below is the closing speed, so a scanner moving
		// away stays silent.
		NormalizeVector(toPlayer);
		// Whooshes past a player in its way within the next two ticks.
		if (DotProduct(velocity, toPlayer) > 0.5f &&
			DistanceToSegment(player->GetAbsOrigin(), position, position + velocity * 2.0f * tick) < 200.0f)
		{
			EmitScannerSound("DiveBombFlyby");
			// Waits half a second instead of two ticks, so one pass does not set the sound off
			// again at once.
			next = 0.5f;
		}
	}
	SetThink(&CNPC_CScanner::DiveBombSoundThink, Now() + next, "DiveBombSound");
}

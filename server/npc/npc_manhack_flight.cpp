// The manhack in the air: the wanted velocity its motor chases each think, the
// charge at the enemy, the fall of a dead one, and what its blades do to what
// they meet (cut, bump, bounce) and what hurts it when it crashes.
#include <algorithm>
#include <cmath>

#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/animation/studio_queries.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/ai_navigation/ai_networkbuild.h"
#include "platform/engine/convar_registry.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/soundent.h"
#include "server/effects/temp_entities.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/npc/npc_flyer_impact.h"
#include "server/npc/npc_manhack.h"
#include "server/physics/physics_collision.h"
#include "server/physics/props.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/player.h"
#include "server/weapons/physcannon_state.h"
#include "server/world/breakable.h"
#include "shared/effects/effect_data.h"
#include "shared/effects/ieffects.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/physics_flags.h"

// Turns the chosen flight target into motion each think and settles what the blades and hull do to
// whatever they meet. OverrideNavigatorMove picks the target, FlyAlive steers m_vCurrentVelocity
// toward it, and SimulateFlight or FlyDead then adds the stored pushes, limits the speed and looks
// for hits. A hit goes to Slice or Bump, which change that same velocity, so the steps must keep
// their order. The physics callbacks come in separately and mostly decide what damage the drone
// itself takes.
extern ConVar sk_manhack_melee_dmg;

namespace
{
constexpr unsigned int kNpcSolidMask = 0x202400B;
constexpr unsigned int kNpcSolidBrushOnly = 0x2400B;
constexpr unsigned int kSolidMask = 0x200400B;
constexpr int kDamageSlash = 0x4;
// Seconds after a player's physics influence during which the drone counts as thrown. The raised
// speed cap, the blend back to own flight, the credit for cuts and the crash damage all share it.
constexpr float kThrownWindow = 0.35f;

float Gravity()
{
	const ConVar* gravity = cvar ? cvar->FindVar("sv_gravity") : nullptr;
	return gravity ? gravity->GetFloat() : 800.0f;
}

bool IsHeldByPlayer(IPhysicsObject* body) { return body && (body->GetGameFlags() & PHYSF_PLAYER_HELD); }

// Eases 0 to 1 with no slope at either end: 0.25 gives about 0.16 and 0.5 gives 0.5. The input
// must already lie within 0 to 1, so callers clamp first.
float SmoothStep(float f) { return 3.0f * f * f - 2.0f * f * f * f; }
} // namespace

// m_flBurstDuration holds the time at which the charge ends, not a length.
bool CNPC_Manhack::IsCharging() const { return Now() < m_flBurstDuration; }

bool CNPC_Manhack::OverrideNavigatorMove(float interval)
{
	SpinBlades(interval);
	// Packed or carried, it still turns its blades, but the move is reported as handled with no
	// steering, noise or collision check.
	if (m_spawnflags & (SF_MANHACK_PACKED_UP | SF_MANHACK_CARRIED))
		return true;
	PushAwayFromGround();
	if (!(m_spawnflags & SF_MANHACK_NO_DANGER_SOUNDS))
		CSoundEnt::InsertSound(8, GetAbsOrigin(), 75, interval, this);

	const float now = Now();
	// A forced move outranks the route, the route outranks the swarm target, and with none of them
	// the drone brakes and levels out while facing its enemy.
	if (m_fForceMoveTime > now)
	{
		FlyAlive(interval, m_vForceMoveTarget);
	}
	else if (m_pNavigator && m_pNavigator->IsGoalActive())
	{
		// Arrival is strict on the last waypoint only.
		const int strict = m_pNavigator->CurWaypointIsGoal() ? 1 : 0;
		// A result of 2 ends the think here, so SimulateFlight and its collision check are
		// skipped.
		if (AdvanceFlightPath(interval, GetEnemy(), kNpcSolidMask, strict, 64.0f) == 2)
			return true;
	}
	else if (m_fSwarmMoveTime > now)
	{
		FlyAlive(interval, m_vSwarmMoveTarget);
	}
	else
	{
		DampVelocity(interval, 9.5f);
		m_vTargetBanking = Vector(0, 0, 0);
		if (CBaseEntity* enemy = GetEnemy())
			FaceHeadToward(interval, enemy->GetAbsOrigin());
	}

	if (GetHealth() > 0)
		SimulateFlight(interval);
	else
		FlyDead(interval);
	return true;
}

// Changes only the wanted velocity, banking and head; nothing is moved here. During a charge the
// target is not steered for, and it serves only as the point to face when there is no enemy.
void CNPC_Manhack::FlyAlive(float interval, const Vector& target)
{
	const float now = Now();
	if (!(interval > 0.0f) || now < m_flEngineStallTime || GetHealth() < 1)
		return;
	CBaseEntity* enemy = GetEnemy();
	FaceHeadToward(interval, enemy ? enemy->EyePosition() : target);

	Vector direction;
	float distance, horizontalCap, verticalCap;
	if (IsCharging())
	{
		float speed = 500.0f;
		if (enemy)
		{
			Vector toEnemy = enemy->WorldSpaceCenter() - GetAbsOrigin();
			// The height gap becomes the vertical limit below, so one think cannot carry the drone
			// past the enemy's height: a gap of 20 units over 0.1 s allows 200 units a second.
			speed = std::fabs(toEnemy.z);
			NormalizeVector(toEnemy);
			// Homing is repeated for each full 0.1 s, and at least once. Each pass adds four times
			// the unit vector to the enemy onto a unit direction, so the charge swings most of the
			// way round in a single pass.
			const int steps = std::max(1, static_cast<int>(interval / 0.1f));
			for (int i = 0; i < steps; ++i)
				m_vecBurstDirection += toEnemy * 4.0f;
			// Height is not eased like the sideways turn but taken straight from the enemy's
			// direction.
			m_vecBurstDirection.z = toEnemy.z;
			NormalizeVector(m_vecBurstDirection);
		}
		direction = m_vecBurstDirection;
		// No arrival slowdown in a charge: the distance is so large that the caps always win the
		// minimums below.
		distance = FLT_MAX;
		horizontalCap = 500.0f;
		verticalCap = std::min(500.0f, speed / interval);
	}
	else
	{
		direction = target - GetAbsOrigin();
		distance = NormalizeVector(direction);
		Vector heading = m_vCurrentVelocity;
		NormalizeVector(heading);
		// Flying within about 75 degrees of the wanted direction allows 300; a sharper turn is
		// held to 200.
		horizontalCap = DotProduct(heading, direction) > 0.25f ? 300.0f : 200.0f;
		verticalCap = 300.0f;
	}
	// The speed that would just arrive in this think. At 10 units away and 0.1 s it is 100, which
	// undercuts the caps and prevents overshooting.
	const float wanted = distance / interval;
	SteerVelocity(interval, direction, m_fEnginePowerScale * std::min(horizontalCap, wanted),
				  m_fEnginePowerScale * std::min(wanted, verticalCap), 0.3f);

	Vector forward, right;
	AnglesToVectors(GetAbsAngles(), &forward, &right, nullptr);
	// Leans into the travel direction by up to 40 degrees: flying straight ahead gives a pitch of
	// 40 and no roll, flying straight to the right gives the reverse.
	m_vTargetBanking = Vector(40.0f * DotProduct(forward, direction), 0, 40.0f * DotProduct(right, direction));
}

void CNPC_Manhack::SimulateFlight(float interval)
{
	UpdateWaterState();
	IPhysicsObject* body = VPhysicsGetObject();
	if (body)
		body->Wake();
	const float now = Now();
	// Power returns by 0.05 a call, whatever the interval, once the water suspension is over: from
	// 0.5 it takes about ten calls.
	if (m_fEnginePowerScale < 1.0f && m_flWaterSuspendTime < now)
		m_fEnginePowerScale += 0.05f;

	float noise = 7.0f;
	if (CBaseEntity* enemy = GetEnemy())
	{
		const float distance = (enemy->GetAbsOrigin() - GetAbsOrigin()).Length2D();
		if (distance < 200.0f)
			noise = 2.0f;
		if (IsInEnemyHeightRange(enemy) && distance < 200.0f && now > m_flNextBurstTime)
		{
			Vector heading = m_vCurrentVelocity;
			NormalizeVector(heading);
			Vector toEnemy = enemy->WorldSpaceCenter() - WorldSpaceCenter();
			NormalizeVector(toEnemy);
			const float along = DotProduct(toEnemy, heading);
			// A charge starts only when the drone already flies within about 41 degrees of the
			// enemy.
			if (along > 0.75f)
			{
				Vector correction = toEnemy - heading;
				NormalizeVector(correction);
				Vector flat = m_vCurrentVelocity * along;
				flat.z = 0.0f;
				// Nudges the flight onto the enemy's line by a quarter of the aligned level speed:
				// 200 units a second at 0.8 alignment gives 40. It is added to the velocity
				// further down in this same think.
				m_vForceVelocity += correction * flat.Length() * 0.25f;
				StartBurst(toEnemy);
				SetEyeState(MANHACK_EYE_STATE_CHARGE);
			}
		}
		// A charge that simply runs out never passes through StopBurst, so its hostile state is
		// ended here.
		if (now > m_flBurstDuration && m_bShowingHostile)
			ShowHostile(false);
	}
	m_vCurrentVelocity += m_vForceVelocity;
	// Pushes gathered since the last think count once; left uncleared they would pile up every
	// think.
	m_vForceVelocity = Vector(0, 0, 0);
	ApplyVelocityNoise(noise);

	const bool suspended = m_flWaterSuspendTime > now;
	const float topSpeed = suspended ? 50.0f : (HasPhysicsAttacker(kThrownWindow) ? 800.0f : 500.0f);
	LimitVelocity(200.0f, topSpeed);
	// Set after the speed limit and noise, so the vertical speed is exactly 20 or 0 while
	// suspended.
	if (suspended)
		m_vCurrentVelocity.z = (enginetrace->GetPointContents(GetAbsOrigin(), nullptr) & 0x30) ? 20.0f : 0.0f;
	else if (GetWaterLevel() > 0)
		m_vCurrentVelocity.z = std::max(m_vCurrentVelocity.z, 0.0f);

	// Must come before the blend below, which can then pull any bounce or knock back toward the
	// body's real motion.
	CheckCollisions(interval);

	if (HasPhysicsAttacker(kThrownWindow) && body && !IsHeldByPlayer(body))
	{
		Vector physicsVelocity;
		body->GetVelocity(&physicsVelocity, nullptr);
		// Hands a thrown drone gradually back to its own flight: at release it follows the physics
		// velocity entirely, after 0.175 s it is half and half, and after 0.35 s its own velocity
		// rules.
		const float f = std::clamp((now - m_flLastPhysicsInfluenceTime) / kThrownWindow, 0.0f, 1.0f);
		const float g = SmoothStep(f);
		m_vCurrentVelocity = physicsVelocity + (m_vCurrentVelocity - physicsVelocity) * g;
	}
	if (now >= m_flEngineStallTime && interval > 0.0f)
	{
		// Closes half the remaining gap each think, so a lean toward 40 degrees goes 0, 20, 30,
		// 35. A stalled engine leaves the lean as it was.
		m_vCurrentBanking.x += (m_vTargetBanking.x - m_vCurrentBanking.x) * 0.5f;
		m_vCurrentBanking.z += (m_vTargetBanking.z - m_vCurrentBanking.z) * 0.5f;
	}
	if (GetLifeState() != 2)
		UpdateEnginePitch();
}

// Tests the drone's centre strictly between the bottom and top of the enemy's box. For a player in
// a vehicle the vehicle's box is used, since that is the body to be hit.
bool CNPC_Manhack::IsInEnemyHeightRange(CBaseEntity* enemy)
{
	CBaseEntity* bounds = enemy;
	if (CBasePlayer* player = ToBasePlayer(enemy))
		if (CBaseEntity* vehicle = player->GetVehicleEntity())
			bounds = vehicle;
	const float z = WorldSpaceCenter().z;
	const float bottom = bounds->GetAbsOrigin().z + bounds->CollisionProp()->OBBMins().z;
	const float top = bounds->GetAbsOrigin().z + bounds->CollisionProp()->OBBMaxs().z;
	return z > bottom && z < top;
}

void CNPC_Manhack::ShowHostile(bool on)
{
	// Lets callers repeat themselves freely: the sound plays only when the state changes.
	if (m_bShowingHostile == on)
		return;
	m_bShowingHostile = on;
	EmitSound(on ? "NPC_Manhack.ChargeAnnounce" : "NPC_Manhack.ChargeEnd");
}

void CNPC_Manhack::StartBurst(const Vector& direction)
{
	if (IsCharging())
		return;
	ShowHostile(true);
	const float now = Now();
	// Both times run from the start, so a charge that lasts its full second is followed by one
	// more second of waiting.
	m_flNextBurstTime = now + 2.0f;
	m_flBurstDuration = now + 1.0f;
	m_vecBurstDirection = direction;
}

// Cuts a charge short after a hit and restarts the two second wait from now. With no charge
// running it does nothing at all, so the schedule is not cleared either.
void CNPC_Manhack::StopBurst(bool interruptSchedule)
{
	if (!IsCharging())
		return;
	ShowHostile(false);
	const float now = Now();
	m_flNextBurstTime = now + 2.0f;
	// An end time already past makes IsCharging false at once, within this same think.
	m_flBurstDuration = now - 0.1f;
	if (interruptSchedule)
		ClearSchedule();
}

void CNPC_Manhack::PushAwayFromGround()
{
	// Already climbing fast enough to clear the ground without help.
	if (m_vCurrentVelocity.z > 32.0f)
		return;
	TraceResult trace;
	const Vector& origin = GetAbsOrigin();
	UTIL_TraceHull(origin, origin - Vector(0, 0, 52), CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(),
				   kNpcSolidBrushOnly, this, 0, &trace);
	// The push grows as the ground nears and with the speed of the fall. Falling at 100 with
	// ground halfway down the 52 unit trace gives 50 times 0.5, or 25; the 16 keeps a slow hoverer
	// from settling.
	if (trace.fraction < 1.0f)
		m_vForceVelocity.z += std::max(-0.5f * m_vCurrentVelocity.z, 16.0f) * (1.0f - trace.fraction);
}

// Motor strength follows blade speed: 100 gives a limit of 3000, while the 20 left after a hit
// gives 600 and a fifth of the torque. Blade speed must not be negative, or the clamp bounds would
// cross.
void CNPC_Manhack::ClampMotorForces(Vector& linear, Vector& angular)
{
	const float blades = m_flBladeSpeed * 0.01f;
	const float limit = 3000.0f * blades;
	if (Now() < m_flEngineStallTime)
	{
		// A stalled engine cannot push sideways but still has vertical force.
		linear.x = linear.y = 0.0f;
	}
	else
	{
		linear.x = std::clamp(linear.x, -limit, limit);
		linear.y = std::clamp(linear.y, -limit, limit);
	}
	// Upward force keeps an allowance of at least 1200, so slowed blades do not take away its lift
	// as well.
	linear.z = std::clamp(linear.z, -limit, std::max(limit, 1200.0f));
	angular *= blades;
}

void CNPC_Manhack::FlyDead(float interval)
{
	if (GetWaterLevel() > 0)
		return;
	const float now = Now();
	if (m_fSmokeTime < now)
		m_fSmokeTime = now + EngineRandomFloat(0.1f, 0.3f);
	if (m_fSparkTime < now)
	{
		if (g_pEffectsInterface)
			g_pEffectsInterface->Sparks(GetAbsOrigin(), 1, 1);
		m_fSparkTime = now + EngineRandomFloat(0.1f, 0.3f);
	}
	// A dying drone speeds up along its path, by 15 percent over a 0.1 s think, while gravity adds
	// only a fiftieth of its normal pull.
	m_vCurrentVelocity *= 1.0f + 1.5f * interval;
	m_vCurrentVelocity.z -= interval * Gravity() * 0.02f;
	m_vCurrentVelocity += m_vForceVelocity;
	m_vForceVelocity = Vector(0, 0, 0);
	ApplyVelocityNoise(5.0f);
	LimitVelocity(0.0f, 1000.0f);
	CheckCollisions(interval);
	UpdateEnginePitch();
	// Moves the drone by the velocity left after the collision check, so a bounce takes effect in
	// this think.
	FlyStepMove(m_vCurrentVelocity * interval, kNpcSolidMask);
}

// --- blades ------------------------------------------------------------------------------------------------

void CNPC_Manhack::CheckCollisions(float interval)
{
	IPhysicsObject* body = VPhysicsGetObject();
	if (!body)
		return;
	// The probe follows the body's real velocity, which can differ from the wanted one after a
	// throw or knock.
	Vector velocity;
	body->GetVelocity(&velocity, nullptr);
	Vector probe = velocity * interval;
	if (IsHeldByPlayer(body))
	{
		CBasePlayer* holder = HasPhysicsAttacker(FLT_MAX);
		// A held drone barely moves by itself, so when close to its holder it reaches 40 units
		// along the holder's view instead, letting the player cut with it.
		if (holder && holder->CollisionProp()->CalcDistanceFromPoint(WorldSpaceCenter()) < 30.0f)
		{
			Vector forward;
			holder->EyeVectors(&forward);
			probe = forward * 40.0f;
		}
	}
	TraceResult trace;
	const Vector& origin = GetAbsOrigin();
	UTIL_TraceHull(origin, origin + probe, CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), kNpcSolidMask,
				   this, 0, &trace);
	// Starting inside something counts as a hit even if the trace ran its full length.
	if ((trace.fraction >= 1.0f && !trace.startsolid) || !trace.m_pEnt)
		return;
	CBaseEntity* hit = UTIL_EntityFromHandle(trace.m_pEnt);
	PhysicsReportImpact(hit, trace);
	// Other manhacks are bumped, never cut, and a drone suspended by water cuts nothing.
	if (hit->GetTakeDamage() == 2 && hit->Classify() != CLASS_MANHACK && !(m_flWaterSuspendTime > Now()))
		Slice(hit, interval, trace);
	else
		Bump(hit, interval, trace);
	// Any contact slows the blades, which also weakens the motor through ClampMotorForces.
	m_flBladeSpeed = 20.0f;
}

void CNPC_Manhack::Slice(CBaseEntity* victim, float interval, TraceResult& trace)
{
	IPhysicsObject* body = VPhysicsGetObject();
	const bool held = IsHeldByPlayer(body);
	if (GetWaterLevel() >= 1 && victim->IsPlayer())
		return;
	if (held && victim == HasPhysicsAttacker(FLT_MAX))
		return;
	if (victim->GetTakeDamage() == 0)
		return;

	CBasePlayer* thrower = HasPhysicsAttacker(kThrownWindow);
	// The setting is damage per second: a value of 20 over 0.1 s would give 2, or 4 against a
	// player.
	float damage = interval * sk_manhack_melee_dmg.GetFloat();
	if (victim->IsPlayer())
		damage *= 2.0f;
	// Held, it cuts at a flat 100 a second, replacing the doubling for players. Otherwise a thrown
	// drone deals an NPC its whole health in one cut, and props and breakables get that even
	// without a throw.
	if (held)
		damage = interval * 100.0f;
	else if ((victim->IsNPC() && thrower) || dynamic_cast<CBaseProp*>(victim) || dynamic_cast<CBreakable*>(victim))
		damage = static_cast<float>(victim->GetHealth());
	// Very short thinks, or a prop with no health, still yield one point.
	damage = std::max(damage, 1.0f);

	// A recent thrower is named as the attacker, so the player gets the credit.
	CTakeDamageInfo info(this, thrower ? static_cast<CBaseEntity*>(thrower) : this, damage, kDamageSlash);
	Vector direction = trace.endpos - trace.startpos;
	// A trace that began inside the victim has no length, and the damage force needs a direction.
	if (direction.IsZero())
		direction = victim->GetAbsOrigin() - GetAbsOrigin();
	CalculateMeleeDamageForce(&info, direction, trace.endpos, 1.0f);
	victim->TakeDamage(info);

	if (victim->BloodColor() == -1)
	{
		Vector heading = m_vCurrentVelocity;
		NormalizeVector(heading);
		CEffectData data;
		data.m_vOrigin = trace.endpos;
		data.m_vNormal = (heading + trace.plane.normal) * 0.5f;
		data.m_vAngles = GetAbsAngles();
		DispatchEffect("ManhackSparks", data);
		EmitSound("NPC_Manhack.Grind");
	}
	else
	{
		SpawnBlood(trace.endpos, GetLastAttackDirection(), victim->BloodColor(), 6.0f);
		EmitSound("NPC_Manhack.Slice");
	}
	KnockBackFrom(victim, trace);
	m_flLastDamageTime = Now();
	// Without this, the next FlyAlive would drive the drone straight back along its charge and
	// undo the knock.
	StopBurst(true);
}

void CNPC_Manhack::KnockBackFrom(CBaseEntity* victim, TraceResult&)
{
	if (victim->ClassMatches("func_breakable_surf") && victim->GetLifeState() == 0)
		return;
	Vector away = WorldSpaceCenter() - victim->WorldSpaceCenter();
	NormalizeVector(away);
	// Height is dropped after normalizing, so the knock weakens the more the two are stacked:
	// level gives 200, 45 degrees gives about 141, straight above gives nothing.
	away.z = 0.0f;
	away.x *= 200.0f;
	away.y *= 200.0f;
	if (IPhysicsObject* body = VPhysicsGetObject())
		body->ApplyForceOffset(away * 4.0f, GetAbsOrigin());
	// The wanted velocity must turn round along with the body, or the motor would fight the
	// impulse.
	m_vCurrentVelocity = away;
}

void CNPC_Manhack::Bump(CBaseEntity* hit, float interval, TraceResult& trace)
{
	IPhysicsObject* body = VPhysicsGetObject();
	if (!body)
		return;
	if (hit->GetMoveType() == MOVETYPE_VPHYSICS && hit->Classify() != CLASS_MANHACK)
		SpinPhysicsObject(hit);
	if (interval > 0.0f)
		BounceOff(body, interval, trace);

	// A bump on the way to a waypoint that the way there is blocked by: the route is given up.
	if (m_pNavigator && m_pNavigator->IsGoalActive() && !(m_pNavigator->GetCurWaypointFlags() & bits_WP_TO_PATHCORNER))
	{
		AIMoveTrace_t moveTrace;
		GetMoveProbe()->TestMoveByNavType(m_pNavigator->GetNavType(), GetAbsOrigin(), m_pNavigator->GetCurWaypointPos(),
										  kNpcSolidMask, GetEnemy(), &moveTrace);
		// Another drone of the same class in the way does not end the route.
		if (IsMoveBlocked(moveTrace.status) &&
			!(moveTrace.pObstruction && moveTrace.pObstruction->ClassMatches(GetClassname())))
		{
			TaskFail(FAIL_NO_ROUTE);
			m_pNavigator->ClearGoal();
		}
	}
}

void CNPC_Manhack::BounceOff(IPhysicsObject* body, float interval, TraceResult& trace)
{
	const Vector& normal = trace.plane.normal;
	const Vector blocked = m_vCurrentVelocity * interval * (1.0f - trace.fraction);
	// Points off the surface with the speed the hit took away: 300 units a second stopped halfway
	// through the move gives 150.
	Vector push = normal * (blocked.Length() / interval);
	const bool nearFloor = GetAbsOrigin().z - CAI_NodeGraphBuilder::GetFloorZ(GetAbsOrigin()) < 36.0f;
	// Near the floor a downward push is dropped so it is not driven into the ground; a drone whose
	// life state is not 0 loses upward pushes, so it keeps falling.
	if (push.z < 0.0f && nearFloor)
		push.z = 0.0f;
	else if (!(GetLifeState() == 0) && push.z > 0.0f)
		push.z = 0.0f;

	Vector up;
	body->LocalToWorldVector(&up, Vector(0, 0, 1));
	// The body's up axis lies nearly in the surface, so the blade disc meets it with its rim, as
	// when a level drone touches a wall.
	if (std::fabs(DotProduct(up, normal)) < 0.25f)
	{
		Vector heading = m_vCurrentVelocity;
		NormalizeVector(heading);
		CEffectData data;
		data.m_vOrigin = trace.endpos;
		data.m_vNormal = (heading + normal) * 0.5f;
		data.m_vAngles = GetAbsAngles();
		DispatchEffect("ManhackSparks", data);
		if (g_pTempEntsSystem)
		{
			CBroadcastRecipientFilter all;
			const Vector origin = GetAbsOrigin();
			g_pTempEntsSystem->DynamicLight(all, 0.0f, &origin, 255, 180, 100, 0, 50.0f, 0.3f, 150.0f);
		}
		Vector spin;
		body->GetVelocity(nullptr, &spin);
		const float along = DotProduct(spin, up);
		// Torque is added only while the spin about the blade axis is below 100, which keeps
		// repeated scrapes from winding it up without end.
		if (std::fabs(along) < 100.0f)
			body->ApplyTorqueCenter(up * (1000.0f - 2.0f * along));
		if (!(m_spawnflags & SF_NPC_GAG))
			EmitSound("NPC_Manhack.Grind");
		TraceResult mark;
		UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() - normal * 24.0f, kSolidMask, this, 0, &mark);
		// Cut marks go only on surfaces within 30 degrees of upright, not on floors or ceilings.
		if (mark.fraction < 1.0f && mark.plane.normal.z > -0.5f && mark.plane.normal.z < 0.5f)
			UTIL_DecalTrace(&mark, "ManhackCut");
	}

	Vector r = push;
	if (NormalizeVector(r) > 0.0f)
	{
		const Vector bounce = normal * (2.0f * DotProduct(r, normal)) - r;
		// Against a plain wall this adds the drone's own speed, held to 100 to 400, straight
		// outward. Flying in at 300 comes to rest, while a slow 60 leaves at 40. A zero push adds
		// nothing.
		m_vCurrentVelocity += bounce * std::clamp(m_vCurrentVelocity.Length(), 100.0f, 400.0f);
	}
}

void CNPC_Manhack::SpinPhysicsObject(CBaseEntity* other)
{
	IPhysicsObject* otherBody = other->VPhysicsGetObject();
	IPhysicsObject* body = VPhysicsGetObject();
	if (!otherBody || !body)
		return;
	Vector mine, theirs;
	body->GetPosition(&mine, nullptr);
	otherBody->GetPosition(&theirs, nullptr);
	Vector d = theirs - mine;
	NormalizeVector(d);
	// Half the box width toward the other body approximates where the blade rim touches it.
	const Vector contact = mine + d * ((CollisionProp()->OBBMaxs().x - CollisionProp()->OBBMins().x) * 0.5f);
	// A level direction at right angles to the line between the bodies, so the object is flicked
	// sideways as by a spinning blade: one lying along x is pushed along negative y.
	Vector tangent(d.y, -d.x, 0.0f);
	NormalizeVector(tangent);
	otherBody->ApplyForceOffset(tangent * 3000.0f, contact);
}

void CNPC_Manhack::VPhysicsShadowCollision(int index, gamevcollisionevent_t* event)
{
	// The pair holds both bodies, so the negated index picks the one that is not this drone.
	CBaseEntity* other = event->pEntities[!index];
	if (other && other->GetMoveType() == MOVETYPE_VPHYSICS)
		SpinPhysicsObject(other);
	BaseClass::VPhysicsShadowCollision(index, event);
}

void CNPC_Manhack::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	CBaseEntity::VPhysicsCollision(index, event);
	if (IsHeldByPlayer(VPhysicsGetObject()))
		return;
	if (m_spawnflags & SF_MANHACK_PACKED_UP)
		SetCondition(COND_LIGHT_DAMAGE);
	CBasePlayer* thrower = HasPhysicsAttacker(kThrownWindow);
	CBaseEntity* other = event->pEntities[!index];
	auto* ragdoll = dynamic_cast<CRagdollProp*>(other);
	// A thrown drone takes crash damage except from NPCs and from the ragdoll of its own kill, so
	// a thrown cut does not cost it its health. Those cases, like a drone not thrown, are judged
	// by what struck it.
	if (!thrower || (other && other->IsNPC()) || (ragdoll && ragdoll->m_hKiller.Get() == this))
	{
		if (!other)
			return;
		if (other->GetServerVehicle())
			TakeVehicleImpactDamage(index, event);
		else if (other->HasPhysicsAttacker(0.5f) || other->ClassMatches("prop_combine_ball"))
			TakePhysicsImpactDamage(index, event);
	}
	else
	{
		TakeThrownImpactDamage(thrower);
	}
	StopBurst(true);
}

void CNPC_Manhack::TakeVehicleImpactDamage(int index, gamevcollisionevent_t* event)
{
	const int otherIndex = !index;
	CBaseEntity* vehicle = event->pEntities[otherIndex];
	// A car's push ramps from nothing at 300 units a second to full at 600.
	const float speed = std::clamp(event->preVelocity[otherIndex].Length(), 300.0f, 600.0f);
	const float f = (speed - 300.0f) / 300.0f;
	// At 450 units a second the share is 0.5 and the damage 10; from 600 up it is the full 20.
	const float share = SmoothStep(f);
	if (share <= 0.0f)
		return;
	Vector force = event->postVelocity[index] * 2.0f;
	float mass = event->pObjects[index] ? event->pObjects[index]->GetMass() : 0.0f;
	// The force is built from the drone's own motion after the hit, with the vehicle's as fallback
	// when that is zero or has no mass.
	if (force.IsZero() || mass <= 0.0f)
	{
		force = event->postVelocity[otherIndex] * 2.0f;
		mass = event->pObjects[otherIndex] ? event->pObjects[otherIndex]->GetMass() : 0.0f;
	}
	Vector contact;
	event->GetContactPoint(contact);
	CTakeDamageInfo info(vehicle, vehicle, share * 20.0f, 0x1);
	info.SetDamagePosition(contact);
	info.SetDamageForce(force * mass);
	TakeDamage(info);
}

void CNPC_Manhack::TakePhysicsImpactDamage(int index, gamevcollisionevent_t* event)
{
	QueueFlyerImpactDamage(this, index, event, IsSuperPhysGunActive() ? 10.0f : 1.0f, FlyerImpactKnock::AfterCollision);
}

void CNPC_Manhack::TakeThrownImpactDamage(CBasePlayer* attacker)
{
	IPhysicsObject* body = VPhysicsGetObject();
	Vector velocity(0, 0, 0);
	if (body)
		body->GetVelocity(&velocity, nullptr);
	// Crash damage as a share of full health: 250 units a second costs half, 500 all of it, and
	// from 1000 it stays at double. Without a body the speed counts as zero.
	const float share = std::clamp(velocity.Length() * 0.002f, 0.0f, 2.0f);
	CTakeDamageInfo info(this, attacker, share * GetMaxHealth(), 0);
	info.SetDamagePosition(GetAbsOrigin());
	info.SetDamageForce(Vector(1, 1, 1));
	TakeDamage(info);
}

// The antlion guard's ways of hurting things: the charge (the lane test, the
// run with its steering probes, what an impact does), the head shove, the
// shock that rattles nearby props, the physics attack that walks up behind a
// prop and hurls it at an enemy it cannot reach, and the summoning of antlions
// out of soft ground.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/combat_damage.h"
#include "server/effects/effect_dispatch.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/eventqueue.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/physics/physics_hook.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_world.h"
#include "server/npc_creatures/npc_antlion.h"
#include "server/npc_machines/npc_rollermine.h"
#include "server/npc_creatures/npc_antlionguard.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"
#include "server/ai_behaviors/manhattan_distance.h"
#include "shared/animation/activities.h"
#include "shared/effects/ieffects.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/takedamageinfo.h"

extern ConVar g_debug_antlionguard;
extern ConVar sk_antlionguard_dmg_charge;
extern ConVar sk_antlionguard_dmg_shove;

namespace
{
constexpr int kDamageSlash = 0x4;
constexpr int kClassAntlion = 4;
constexpr int kAntlionguardAttacksClassBullseye = 6;
constexpr uint16_t kPhysPlayerHeld = 0x4;
constexpr float kStepHeight = 18.0f;
// Shared by the head shove and the test for an enemy beside a crash. Both compare squared lengths,
// so the bound is 156 * 156 = 24336.
constexpr float kReach = 156.0f;
// The pick-up interface's drop reason for a throw.
constexpr int kRollermineThrown = 3;

// Null counts as the world, so once this returns false the pointer can be used.
bool IsWorld(CBaseEntity* entity) { return !entity || entity->entindex() == 0; }
int DebugLevel() { return g_debug_antlionguard.GetInt(); }

void DrawLine(const Vector& from, const Vector& to, int r, int g, int b)
{
	// The overlay interface may be absent, in which case nothing is drawn.
	if (debugoverlay)
		debugoverlay->OverlayLine(&from.x, &to.x, r, g, b, true, 0.1f);
}
void DrawBox(const Vector& at, const Vector& mins, const Vector& maxs, int r, int g, int b, float seconds)
{
	if (debugoverlay)
		debugoverlay->OverlayBox(&at.x, &mins.x, &maxs.x, nullptr, r, g, b, 16, seconds);
}

// A rollermine hears that it was let go (as if thrown) before the guard sends it flying.
void ReleaseIfRollermine(CBaseEntity* entity)
{
	if (IsRollerMine(entity))
		static_cast<CNPC_RollerMine*>(entity)->OnPhysGunDrop(nullptr, kRollermineThrown);
}

// A flattened unit direction; the fallback when the flat part has no length.
Vector FlatDirection(Vector direction, const Vector& fallback)
{
	direction.z = 0.0f;
	// NormalizeVector returns the length it had, so a direction that is nearly vertical is caught
	// here. (3, 4, 12) becomes (0.6, 0.8, 0), while (0, 0, 12) gives the fallback.
	if (NormalizeVector(direction) < 1e-3f)
		return fallback;
	return direction;
}
} // namespace

// --- trace filters ------------------------------------------------------------------------------------------------

bool CTraceFilterCharge::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	if (!UTIL_StandardFilterRules(handle, contentsMask) || !UTIL_PassEntityFilter(handle, m_pGuard))
		return false;
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	if (!entity)
		return false; // a static prop
	if (!entity->ShouldCollide(m_collisionGroup, contentsMask) ||
		(g_gameRules && !g_gameRules->ShouldCollide(m_collisionGroup, entity->GetCollisionGroup())))
		return false;
	if (!entity->GetTakeDamage())
		return false;
	if (IServerVehicle* vehicle = entity->GetServerVehicle())
	{
		// The driver stands in for the vehicle before damage and relationship are looked at, so a
		// player at the wheel gets the player's damage figure. An empty vehicle is damaged as
		// itself.
		if (CBaseEntity* driver = vehicle->GetPassenger())
			entity = driver;
	}
	const float damage = entity->IsPlayer() ? sk_antlionguard_dmg_shove.GetFloat() : 250.0f;
	CTakeDamageInfo info(m_pGuard, m_pGuard, damage, DMG_CRUSH);
	Vector direction = entity->WorldSpaceCenter() - m_pGuard->WorldSpaceCenter();
	NormalizeVector(direction);
	CalculateMeleeDamageForce(&info, direction, entity->WorldSpaceCenter(), 4.0f);
	if (auto* character = dynamic_cast<CBaseCombatCharacter*>(entity))
	{
		// A character the guard does not hate is neither hurt nor allowed to stop the trace.
		if (m_pGuard->GetRelationshipDisposition(character) != D_HT)
			return false;
		character->TakeDamage(info);
		return true;
	}
	entity->TakeDamage(info);
	// Returning false after the damage lets the trace carry on, so a breakable prop does not
	// shield a character behind it.
	return false;
}

bool CTraceFilterSkipPhysics::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	if (!UTIL_StandardFilterRules(handle, contentsMask) || !UTIL_PassEntityFilter(handle, m_pGuard))
		return false;
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	// A static prop has no entity but is a real obstacle, so it blocks here, where the damage
	// filter ignores it.
	if (!entity)
		return true;
	if (!entity->ShouldCollide(m_collisionGroup, contentsMask) ||
		(g_gameRules && !g_gameRules->ShouldCollide(m_collisionGroup, entity->GetCollisionGroup())))
		return false;
	if (!entity->IsNPC() && entity->GetMoveType() == MOVETYPE_VPHYSICS)
	{
		IPhysicsObject* physics = entity->VPhysicsGetObject();
		// Strictly lighter than the limit is passed over. The callers give half the guard's mass:
		// for a guard of 1000, a 400 prop is ignored and a 500 one stops the probe.
		if (physics && physics->IsMoveable() && physics->GetMass() < m_flMassLimit)
			return false;
	}
	if (entity->Classify() == kClassAntlion && dynamic_cast<CBaseCombatCharacter*>(entity))
	{
		// Antlions in the way are run down, not steered around.
		m_pGuard->ApplyChargeDamage(entity, static_cast<float>(entity->GetHealth()));
		// Passed over even if the antlion survived the damage, so probes see the lane as if it had
		// gone.
		return false;
	}
	return true;
}

// --- the charge ---------------------------------------------------------------------------------------------------

bool CNPC_AntlionGuard::ShouldCharge(const Vector& start, const Vector& end, bool useTime, bool skipDistanceTest)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return false;
	// Skipping the distance test skips the timer check as well, though a clear lane still restarts
	// the timer when useTime is set.
	if (!skipDistanceTest)
	{
		if (useTime && m_flChargeTime > Now())
			return false;
		// The distance is the sum of the two axis distances, so the window is narrower on
		// diagonals: 1500 by 700 adds up to 2200 and is refused, although the straight line is
		// about 1655.
		const float distance = UTIL_ManhattanDistance2D(start, end);
		if (distance < 256.0f || distance > 2048.0f)
			return false;
	}
	Vector direction = end - start;
	NormalizeVector(direction);
	// Stops short by half the guard's width, so that its front rather than its centre arrives at
	// the end point. A box 100 wide stops 50 units early.
	const Vector stop = end - direction * ((CollisionProp()->OBBMaxs().x - CollisionProp()->OBBMins().x) * 0.5f);
	AIMoveTrace_t trace;
	const bool clear =
		GetMoveProbe()->TestMoveByNavType(NAV_GROUND, start, stop, 0x2400B, enemy, 100.0f, 0, &trace);
	if (DebugLevel() == 1)
	{
		// The lane the probe swept: the guard's width, from the start to where it stopped.
		const float length = (stop - start).Length();
		DebugOverlay_BoxDirection(start, Vector(0, CollisionProp()->OBBMins().y, CollisionProp()->OBBMins().z),
								  Vector(length, CollisionProp()->OBBMaxs().y, CollisionProp()->OBBMaxs().z), direction,
								  0, 255, 0, 16, 0.1f);
	}
	if (clear)
	{
		// The timer moves for a fully clear lane alone; the partial acceptances further down leave
		// it as it was.
		if (useTime)
			m_flChargeTime = Now() + 4.0f;
		return true;
	}
	// From here the lane is blocked. An obstacle this close leaves no run-up, and a missing
	// obstruction gives nothing to judge; rejecting null also keeps the last line's calls valid.
	if (UTIL_ManhattanDistance(trace.vecEndPosition, WorldSpaceCenter()) <= 256.0f || !trace.pObstruction)
		return false;
	if (IsWorld(trace.pObstruction))
	{
		// Stopped by the world, the charge is still worth making if the guard nearly arrived: at
		// most a step's height off and 64 units away in total. Ending 50 short and 10 lower adds
		// up to 60 and passes.
		if (std::fabs(trace.vecEndPosition.z - stop.z) > kStepHeight)
			return false;
		return UTIL_ManhattanDistance(trace.vecEndPosition, stop) <= 64.0f;
	}
	// Anything else in the way is accepted if it can be hurt or is moved by physics, since the
	// charge may break it or push it aside.
	return trace.pObstruction->GetTakeDamage() || trace.pObstruction->GetMoveType() == MOVETYPE_VPHYSICS;
}

// Runs the charge through its activities: the start leads into the run, and a stop or crash
// animation ends the task when it finishes. While running, each pass turns toward the enemy with
// the steering offset, moves, and then deals with whatever blocked the move.
void CNPC_AntlionGuard::RunChargeTask()
{
	const int activity = GetActivity();
	if (activity == ACT_ANTLIONGUARD_CHARGE_STOP || activity == ACT_ANTLIONGUARD_CHARGE_CRASH)
	{
		if (IsSequenceFinished())
			TaskComplete();
		else
			AutomaticMovement();
		return;
	}
	// The local activity keeps the value read on entry, so on the pass where the start animation
	// gives way to the run, a blocked move is still handled as a failed start.
	if (activity == ACT_ANTLIONGUARD_CHARGE_START && IsSequenceFinished())
		SetActivity(ACT_ANTLIONGUARD_CHARGE_RUN);
	if (activity == ACT_ANTLIONGUARD_CHARGE_START || activity == ACT_ANTLIONGUARD_CHARGE_RUN)
	{
		if (HasCondition(COND_NEW_ENEMY) || HasCondition(COND_LOST_ENEMY) || HasCondition(COND_ENEMY_DEAD))
		{
			SetActivity(ACT_ANTLIONGUARD_CHARGE_STOP);
			return;
		}
		if (CBaseEntity* enemy = GetEnemy())
		{
			Vector toward = enemy->GetAbsOrigin() - GetAbsOrigin();
			NormalizeVector(toward);
			// 0.25 is a cone of about 75 degrees to either side. An enemy inside it re-arms the
			// roll below.
			if (DotProduct(toward, BodyDirection2D()) >= 0.25f)
				m_bDecidedNotToStop = false;
			else if (!m_bDecidedNotToStop)
			{
				m_bDecidedNotToStop = true;
				// Having passed its enemy, the guard pulls up seven times in ten and counts a
				// miss. Otherwise it runs on, and the flag set above stops it from rolling again
				// until the enemy is back in front.
				if (EngineRandomFloat(0.0f, 1.0f) > 0.3f)
				{
					++m_iChargeMisses;
					SetActivity(ACT_ANTLIONGUARD_CHARGE_STOP);
				}
			}
		}
	}
	CBaseEntity* enemy = GetEnemy();
	// Without an enemy the guard keeps the heading it already had, and steering is added to that.
	const float yaw = enemy ? UTIL_VecToYaw(enemy->GetAbsOrigin() - GetAbsOrigin()) : GetMotor()->GetIdealYaw();
	GetMotor()->SetIdealYawAndUpdate(yaw + ChargeSteer());
	ChargeLookAhead();

	AIMoveTrace_t trace;
	// A completed move ends the pass. What follows deals with a blocked one, described by the
	// trace.
	if (AutomaticMovement(-1.0f, enemy, &trace))
		return;
	CBaseEntity* hit = trace.pObstruction;
	if (HandleChargeImpact(trace.vecEndPosition, hit))
	{
		// Blocked before it got going, the task fails so that the schedule can end, instead of
		// playing a crash for a run that never happened.
		if (activity == ACT_ANTLIONGUARD_CHARGE_START)
			TaskFail("Unable to make initial movement of charge\n");
		else
			SetActivity(ACT_ANTLIONGUARD_CHARGE_CRASH);
	}
	else if (hit && dynamic_cast<CBaseCombatCharacter*>(hit))
	{
		if (hit->GetLifeState() != LIFESTATE_ALIVE)
		{
			// A body no longer alive neither moves nor can be stepped onto: running on would never end.
			SetActivity(ACT_ANTLIONGUARD_CHARGE_STOP);
		}
		else if (hit->Classify() == kClassAntlion)
			ApplyChargeDamage(hit, static_cast<float>(hit->GetHealth()));
	}
}

// Probes 45 degrees to each side and leans away from the blocked one, by up to half the forward
// direction. If the left probe stops at 0.4 of its length, the push is 0.5 * 0.6 = 0.3 to the
// right, which turns the guard about 17 degrees. Equal blockage on both sides cancels out.
float CNPC_AntlionGuard::ChargeSteer()
{
	// The probe covers 0.15 seconds of running: 60 units at a speed of 400.
	const float length = m_flGroundSpeed * 0.15f;
	Vector forward, right;
	AnglesToVectors(GetAbsAngles(), &forward, &right, nullptr);
	Vector mins, maxs;
	RaisedHullBox(&mins, &maxs);
	// This filter runs antlions down, so steering also kills those off to the sides of the path.
	CTraceFilterSkipPhysics filter(this, 0, OwnMass() * 0.5f);
	const Vector origin = GetAbsOrigin();
	Vector steer = forward;
	const float forwardYaw = UTIL_VecToYaw(forward);
	for (int side = 0; side < 2; ++side)
	{
		const float probeYaw = forwardYaw + (side == 0 ? 45.0f : -45.0f);
		Vector direction;
		AnglesToVectors(QAngle(0, probeYaw, 0), &direction, nullptr, nullptr);
		TraceResult trace;
		UTIL_TraceHull(origin, origin + direction * length, mins, maxs, 0x400B, &filter, &trace);
		const float push = 0.5f * (1.0f - trace.fraction);
		steer += side == 0 ? right * push : right * -push;
		if (DebugLevel() == 1)
			DrawLine(origin, trace.endpos, trace.fraction < 1.0f ? 255 : 0, trace.fraction < 1.0f ? 0 : 255, 0);
	}
	if (DebugLevel() == 1)
		DrawLine(origin, origin + steer * 64.0f, 255, 255, 255);
	// The difference is wrapped, so crossing from 179 to -179 degrees yields 2 rather than -358.
	return AngleDifference(UTIL_VecToYaw(steer), forwardYaw);
}

void CNPC_AntlionGuard::ChargeLookAhead()
{
	Vector forward;
	AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
	Vector mins, maxs;
	RaisedHullBox(&mins, &maxs);
	CTraceFilterSkipPhysics filter(this, 0, OwnMass() * 0.5f);
	TraceResult trace;
	// Looks three quarters of a second ahead, 300 units at a speed of 400. The gesture plays over
	// the run and does not change the course.
	UTIL_TraceHull(GetAbsOrigin(), GetAbsOrigin() + forward * m_flGroundSpeed * 0.75f, mins, maxs, 0x600400B, &filter,
				   &trace);
	if (trace.fraction != 1.0f)
		AddGesture(ACT_ANTLIONGUARD_CHARGE_ANTICIPATION, true);
}

// Tells whether the enemy is close, in front and in plain view, for a charge that ran into the
// world beside it. The out pointer is written on success alone.
bool CNPC_AntlionGuard::IsEnemyInChargeReach(CBaseEntity** out)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return false;
	const Vector centre = WorldSpaceCenter();
	if ((enemy->WorldSpaceCenter() - centre).LengthSqr() >= kReach * kReach)
		return false;
	// An enemy straight above or below has no flat direction. The zero fallback makes the dot
	// product zero, so it is turned down.
	const Vector toward = FlatDirection(enemy->GetAbsOrigin() - GetAbsOrigin(), Vector(0, 0, 0));
	// 0.8 allows about 37 degrees to either side.
	if (DotProduct(toward, BodyDirection2D()) <= 0.8f)
		return false;
	TraceResult trace;
	UTIL_TraceLine(centre, enemy->EyePosition(), 0x201400B, this, 0, &trace);
	// The line has to end on the enemy itself; anything else in between rules the blow out.
	if (UTIL_EntityFromHandle(trace.m_pEnt) != enemy)
		return false;
	*out = enemy;
	return true;
}

bool CNPC_AntlionGuard::HandleChargeImpact(const Vector& position, CBaseEntity* hit)
{
	// Comes before the sorting below, so nearby props are shaken even when the obstacle does not
	// stop the charge.
	ImpactShock(position, 128.0f, 350.0f);
	if (IsWorld(hit))
	{
		CBaseEntity* enemy = nullptr;
		// Hitting a wall right next to the enemy counts as hitting the enemy, not as a miss.
		if (IsEnemyInChargeReach(&enemy))
			hit = enemy;
	}
	if (IsWorld(hit))
	{
		++m_iChargeMisses;
		return true;
	}
	// A hated target met before the attack time has come is not struck; it goes on to the move
	// type tests like any other obstacle.
	if (GetRelationshipDisposition(hit) == D_HT && m_flNextAttack < Now())
	{
		EmitSound("NPC_AntlionGuard.Shove");
		// Avoids stacking a second copy when the hit gesture is already playing.
		if (!HasActivityLayer(ACT_ANTLIONGUARD_CHARGE_HIT))
			AddGesture(ACT_ANTLIONGUARD_CHARGE_HIT, true);
		ChargeDamage(hit);
		hit->ApplyAbsVelocityImpulse(BodyDirection2D() * 400.0f + Vector(0, 0, 200));
		// The blow may have killed the enemy, so it is let go here and not chased as a corpse.
		if (!(hit->GetLifeState() == LIFESTATE_ALIVE) && hit == GetEnemy())
			SetEnemy(nullptr);
		// Shove waits on the same timer, so for two seconds neither attack lands.
		NetworkSet(m_flNextAttack, Now() + 2.0f);
		SetActivity(ACT_ANTLIONGUARD_CHARGE_STOP);
		m_iChargeMisses = 0;
		// False although the charge is over: true would make the caller replace the stop activity
		// just set with a crash.
		return false;
	}
	if (hit->GetMoveType() == MOVETYPE_NONE)
		return true;
	if (hit->GetMoveType() == MOVETYPE_VPHYSICS)
	{
		if (IPhysicsObject* physics = hit->VPhysicsGetObject())
		{
			// Checked before mass, so a prop in a player's hands does not crash the guard, however
			// heavy it is.
			if (physics->GetGameFlags() & kPhysPlayerHeld)
				return false;
			if (!physics->IsMoveable())
				return true;
			// Exactly half the guard's mass still does not crash it; anything above does.
			if (physics->GetMass() > OwnMass() * 0.5f)
				return true;
		}
	}
	return false;
}

void CNPC_AntlionGuard::ChargeDamage(CBaseEntity* target)
{
	if (!target)
		return;
	float damage = 250.0f;
	if (CBasePlayer* player = ToBasePlayer(target))
	{
		player->ViewPunch(QAngle(20, 20, -30));
		Vector push = FlatDirection(player->WorldSpaceCenter() - WorldSpaceCenter(), BodyDirection2D()) * 250.0f;
		push.z = 128.0f;
		// Sets the velocity instead of adding to it, so the player's own speed cannot weaken the
		// throw: 250 units away from the guard and 128 up.
		player->SetAbsVelocity(push);
		const color32 red = {128, 0, 0, 128};
		UTIL_ScreenFade(player, red, 1.0f, 0.1f, FFADE_IN);
		damage = sk_antlionguard_dmg_charge.GetFloat();
	}
	ApplyChargeDamage(target, damage);
}

void CNPC_AntlionGuard::ApplyChargeDamage(CBaseEntity* target, float damage)
{
	Vector direction = target->WorldSpaceCenter() - WorldSpaceCenter();
	NormalizeVector(direction);
	// The damage point is scattered up to 32 units along each axis around the target's centre,
	// while the force keeps to the line between the two centres.
	const Vector position = target->WorldSpaceCenter() + EngineRandomVector(Vector(-32, -32, -32), Vector(32, 32, 32));
	CTakeDamageInfo info(this, this, direction * (75.0f * 700.0f), position, damage, DMG_CLUB);
	target->TakeDamage(info);
}

void CNPC_AntlionGuard::ChargeHitEvent()
{
	UTIL_ScreenShake(GetAbsOrigin(), 32.0f, 4.0f, 1.0f, 512.0f, SHAKE_START, false);
	EmitSound("NPC_AntlionGuard.HitHard");
	const Vector start = GetAbsOrigin();
	// Reaches 8 units past the guard's bounding radius: a radius of 100 gives a sweep of 108.
	const Vector end = start + BodyDirection3D() * (CollisionProp()->BoundingRadius() + 8.0f);
	CTraceFilterCharge filter(this, 0);
	TraceResult trace;
	// This trace is the attack itself: the filter deals the damage as it is asked about each
	// entity. The result is used only to place the shock.
	UTIL_TraceHull(start, end, AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()), 0x4600400B, &filter, &trace);
	CBaseEntity* target = m_hChargeTarget.Get();
	// Tested after the trace, which may just have killed the target. Its position handle goes with
	// it, as it has no use alone.
	if (target && !(target->GetLifeState() == LIFESTATE_ALIVE))
	{
		m_hChargeTarget = nullptr;
		m_hChargeTargetPosition = nullptr;
	}
	ImpactShock(trace.endpos, 200.0f, 500.0f);
}

// --- the head shove and the shock ---------------------------------------------------------------------------------

void CNPC_AntlionGuard::Shove()
{
	if (m_flNextAttack > Now())
		return;
	// A target set by the map comes before the enemy.
	CBaseEntity* target = m_hShoveTarget.Get() ? m_hShoveTarget.Get() : GetEnemy();
	if (!target)
	{
		m_hShoveTarget = nullptr;
		return;
	}
	if (target->Classify() == kAntlionguardAttacksClassBullseye)
	{
		// A bullseye is only a marker, so it gets a token point of damage with no trace, whatever
		// its distance or direction.
		CTakeDamageInfo info(this, this, 1.0f, DMG_CRUSH);
		target->TakeDamage(info);
		m_hShoveTarget = nullptr;
		return;
	}
	const float damage = target->IsPlayer() ? sk_antlionguard_dmg_shove.GetFloat() : 250.0f;
	Vector forward;
	AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
	const Vector centre = WorldSpaceCenter();
	Vector end = centre + BodyDirection3D() * kReach;
	const Vector flatForward = FlatDirection(forward, BodyDirection2D());
	const Vector toward = FlatDirection(target->WorldSpaceCenter() - centre, flatForward);
	// Aims at the target's centre if it is within reach and about 45 degrees of straight ahead.
	// Otherwise the swing goes its full length forward and hits whatever is there.
	if ((target->WorldSpaceCenter() - centre).LengthSqr() < kReach * kReach && DotProduct(toward, flatForward) >= 0.7f)
		end = target->WorldSpaceCenter();

	// Two damage records are used: this one goes to the filter, while the one built after the
	// trace carries the push and is dealt to the entity the filter reports.
	CTakeDamageInfo swipe(this, this, damage, kDamageSlash);
	CTraceFilterMelee filter(this, 0, &swipe, 1.0f, true);
	TraceResult trace;
	UTIL_TraceHull(centre, end, Vector(-16, -16, -16), Vector(16, 16, 16), 0x600400B, &filter, &trace);
	// Before the hit test, so a swing that misses still rattles props near its end.
	ImpactShock(trace.endpos, 100.0f, 250.0f);
	CBaseEntity* hit = filter.GetHitEntity();
	if (!hit)
		return;

	Vector along = trace.endpos - trace.startpos;
	NormalizeVector(along);
	CTakeDamageInfo club(this, this, along * (75.0f * 600.0f), trace.endpos, damage, DMG_CLUB);
	hit->TakeDamage(club);
	m_hShoveTarget = nullptr;
	EmitSound("NPC_AntlionGuard.Shove");
	if (CBasePlayer* player = ToBasePlayer(hit))
	{
		player->ViewPunch(QAngle(20, 0, -20));
		// The radius of 2 around the player's own origin keeps this strong shake to that player.
		UTIL_ScreenShake(player->GetAbsOrigin(), 100.0f, 1.5f, 1.0f, 2.0f, SHAKE_START, false);
		const color32 red = {128, 0, 0, 128};
		UTIL_ScreenFade(player, red, 1.0f, 0.1f, FFADE_IN);
		Vector localForward, up;
		AnglesToVectors(GetLocalAngles(), &localForward, nullptr, &up);
		player->ApplyAbsVelocityImpulse(localForward * 400.0f + up * 150.0f);
		return;
	}
	ReleaseIfRollermine(hit);
	hit->ApplyAbsVelocityImpulse(BodyDirection2D() * 400.0f + Vector(0, 0, 250));
}

// Pushes nearby physics objects, losing 0.4 of strength per unit of distance. With magnitude 350,
// a prop 100 units from the guard gets 350 - 40 = 310.
void CNPC_AntlionGuard::ImpactShock(const Vector& origin, float radius, float magnitude, CBaseEntity* ignored)
{
	// Distances and directions run from the guard itself, wherever the shock is centred.
	const Vector from = GetAbsOrigin();
	CBaseEntity* list[128];
	const int count = UTIL_EntitiesInSphere(list, 128, origin, radius, 0);
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = list[i];
		if (!entity || entity == ignored || entity == this)
			continue;
		// Non-player entities with a physics object count too, even if physics does not drive
		// their movement.
		const bool physical = entity->GetMoveType() == MOVETYPE_VPHYSICS ||
							  (!entity->IsPlayer() && entity->VPhysicsGetObject() != nullptr);
		if (!physical)
			continue;
		const Vector target = entity->BodyTarget(from);
		const float distance = (target - from).Length();
		// A second limit on top of the sphere: the object must also be within the radius of the
		// guard itself. A radius of zero turns this check off.
		if (radius != 0.0f && distance > radius)
			continue;
		Vector direction = target - from;
		NormalizeVector(direction);
		CTakeDamageInfo info(this, this, std::max(1.0f, magnitude - 0.4f * distance), DMG_BLAST);
		CalculateExplosiveDamageForce(&info, direction, from, 1.0f);
		// Goes straight to the physics response instead of TakeDamage, as the shock is meant to
		// move things.
		entity->VPhysicsTakeDamage(info);
	}
}

// --- the physics attack -------------------------------------------------------------------------------------------

void CNPC_AntlionGuard::UpdatePhysicsTarget(bool distanceMode, float limit)
{
	// Without an enemy nothing changes, and the conditions stay as they were.
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return;
	// A prop already chosen is not compared with others again; it is only checked for having moved
	// away from where it was picked.
	if (CBaseEntity* target = m_hPhysicsTarget.Get())
	{
		if (UTIL_ManhattanDistance(target->WorldSpaceCenter(), m_vecPhysicsTargetStartPos) > 256.0f)
		{
			ClearCondition(COND_ANTLIONGUARD_PHYSICS_TARGET);
			SetCondition(COND_ANTLIONGUARD_PHYSICS_TARGET_INVALID);
		}
		else
		{
			SetCondition(COND_ANTLIONGUARD_PHYSICS_TARGET);
			ClearCondition(COND_ANTLIONGUARD_PHYSICS_TARGET_INVALID);
		}
		if (DebugLevel() == 3)
			DrawBox(target->WorldSpaceCenter(), Vector(-16, -16, -16), Vector(16, 16, 16), 255, 255, 255, 0.1f);
		return;
	}
	// Searching traces for each candidate, so it runs at most once a second, whether or not it
	// finds anything.
	if (m_flPhysicsCheckTime > Now())
		return;
	CBaseEntity* found = FindPhysicsObjectTarget(enemy, limit, 0.7f, distanceMode);
	m_hPhysicsTarget = found;
	if (found)
	{
		SetCondition(COND_ANTLIONGUARD_PHYSICS_TARGET);
		m_vecPhysicsTargetStartPos = found->WorldSpaceCenter();
		m_hLastFailedPhysicsTarget = nullptr;
		// Makes navigation ignore the prop with no time limit, as the guard has to walk right up
		// to it.
		found->m_flNavIgnoreUntilTime = FLT_MAX;
	}
	m_flPhysicsCheckTime = Now() + 1.0f;
}

// Walks the props the senses have seen and returns the best one that passes every test, or null.
// Distance mode prefers the nearest within the limit; otherwise the one best lined up with the
// enemy wins. The cheap tests come first and the traces last.
CBaseEntity* CNPC_AntlionGuard::FindPhysicsObjectTarget(CBaseEntity* enemy, float limit, float minDot,
														bool distanceMode)
{
	if (!enemy)
		return nullptr;
	const Vector origin = GetAbsOrigin();
	// The unit direction to the enemy with its height dropped, not made whole again: an enemy
	// high above makes every prop line up less well.
	Vector enemyDirection = enemy->GetAbsOrigin() - origin;
	NormalizeVector(enemyDirection);
	enemyDirection.z = 0.0f;
	const float enemyDistance = UTIL_ManhattanDistance2D(origin, enemy->GetAbsOrigin());
	// Starts at the worst acceptable score: the limit where smaller is better, -1 where larger is
	// better. Ties go to the later candidate, since only a strictly worse one is skipped.
	float best = distanceMode ? limit : -1.0f;
	CBaseEntity* chosen = nullptr;
	const int debug = DebugLevel();

	SightListCursor iterator;
	CAI_Senses* senses = GetSenses();
	for (CBaseEntity* object = senses ? senses->FirstSeen(&iterator, CAI_Senses::SEEN_MISC) : nullptr; object;
		 object = senses->NextSeen(&iterator))
	{
		if (object == m_hLastFailedPhysicsTarget.Get())
			continue;
		IPhysicsObject* physics = object->VPhysicsGetObject();
		if (!physics || !physics->IsMoveable())
			continue;
		Vector mins, maxs;
		object->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		// Props under 28 units tall are too low to be worth shoving.
		if (maxs.z - mins.z < 28.0f)
			continue;
		Vector velocity;
		physics->GetVelocity(&velocity, nullptr);
		// The length is squared, so this turns down anything moving faster than 16 units a second.
		if (velocity.LengthSqr() > 256.0f)
			continue;
		const Vector centre = object->WorldSpaceCenter();
		Vector toward = centre - origin;
		NormalizeVector(toward);
		float value = 0.0f;
		if (distanceMode)
		{
			value = UTIL_ManhattanDistance2D(origin, centre);
			if (value > best)
				continue;
		}
		else
		{
			const float flatDot = toward.x * enemyDirection.x + toward.y * enemyDirection.y;
			// The prop must lie toward the enemy and no farther than it. With the enemy 45 degrees
			// up, its flat direction has length 0.707, so a level prop straight in line scores
			// 0.707 and barely passes 0.7.
			if (flatDot < minDot || UTIL_ManhattanDistance2D(origin, centre) > enemyDistance)
				continue;
			value = DotProduct(toward, enemyDirection);
			if (value < best)
				continue;
		}
		TraceResult sight;
		UTIL_TraceLine(centre, enemy->WorldSpaceCenter(), 0x400B, this, 0, &sight);
		// The throw line need not be fully clear; ending within 256 units of the enemy is enough.
		if ((sight.endpos - enemy->WorldSpaceCenter()).Length() > 256.0f)
		{
			if (debug == 3)
				DrawBox(centre, mins - centre, maxs - centre, 255, 0, 0, 1.0f);
			continue;
		}
		Vector direction;
		float distance = 0.0f;
		Vector spot = GetPhysicsHitPosition(object, enemy, &direction, &distance);
		TraceResult stand;
		// A sweep of no length tests whether the guard's hull fits at the spot.
		UTIL_TraceHull(spot, spot, AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()), 0x202400B, this, 0, &stand);
		if (stand.startsolid || stand.m_pEnt)
		{
			// Try once more, off to the guard's side of the prop and further along its throw.
			Vector side = Vector(0, 0, 1).Cross(direction);
			// The cross product gives one of the two sides; it is flipped to the one the guard is
			// on, so it need not walk around. For a throw along +x with the guard toward -y, a
			// spot at (-100, 0) moves to (-36, -64).
			if (DotProduct(side, origin - centre) < 0.0f)
				side = -side;
			spot += side * 64.0f + direction * 64.0f;
			if (debug == 4)
				DrawBox(spot, AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()), 255, 128, 0, 1.0f);
			UTIL_TraceHull(spot, spot, AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()), 0x202400B, this, 0, &stand);
			if (stand.startsolid || stand.m_pEnt)
			{
				if (debug == 3)
					DrawBox(centre, mins - centre, maxs - centre, 255, 0, 255, 1.0f);
				continue;
			}
		}
		// Overwritten for each accepted prop, so after the loop it belongs to the one returned. If
		// none is accepted, the old value remains.
		m_vecPhysicsHitPosition = spot;
		best = value;
		chosen = object;
	}
	if (chosen && debug == 3)
	{
		Vector mins, maxs;
		chosen->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		const Vector centre = chosen->WorldSpaceCenter();
		DrawBox(centre, mins - centre, maxs - centre, 255, 255, 255, 1.0f);
	}
	return chosen;
}

// Finds where the guard must stand: on the far side of the prop from the enemy, with room for the
// prop's own extent, the guard's bounding radius and 32 units. An extent of 20 and a radius of 80
// give 132.
Vector CNPC_AntlionGuard::GetPhysicsHitPosition(CBaseEntity* prop, CBaseEntity* enemy, Vector* directionOut,
												 float* distanceOut)
{
	const Vector centre = prop->WorldSpaceCenter();
	// The unit direction to the enemy with its height dropped, kept short: an enemy above the prop
	// brings the spot behind it nearer. An enemy straight above gives no direction: the guard's
	// own forward stands in.
	Vector direction = enemy ? enemy->WorldSpaceCenter() - centre : Vector(0, 0, 0);
	NormalizeVector(direction);
	direction.z = 0.0f;
	if (direction.LengthSqr() < 1e-6f)
		direction = BodyDirection2D();
	Vector extent = centre;
	IPhysicsObject* physics = prop->VPhysicsGetObject();
	// Asks for the prop's outermost point facing away from the enemy. Without a collision model
	// the extent stays at the centre and adds nothing.
	if (physics && physcollision)
		extent = physcollision->CollideGetExtent(physics->GetCollide(), prop->GetAbsOrigin(), prop->GetAbsAngles(),
												 -direction);
	const float distance = (extent - centre).Length() + CollisionProp()->BoundingRadius() + 32.0f;
	if (directionOut)
		*directionOut = direction;
	if (distanceOut)
		*distanceOut = distance;
	// The direction may be shorter than one, so the real offset can be less than the distance
	// reported: 132 at length 0.8 is 105.6.
	return centre - direction * distance;
}

void CNPC_AntlionGuard::ShoveObject()
{
	CBaseEntity* prop = m_hPhysicsTarget.Get();
	CBaseEntity* enemy = GetEnemy();
	// With nothing to throw or nobody to throw it at, the swing still shakes nearby props, and the
	// target is dropped so that a new search can start.
	if (!prop || !enemy)
	{
		ImpactShock(WorldSpaceCenter(), 150.0f, 250.0f);
		m_hPhysicsTarget = nullptr;
		return;
	}
	Vector toward = enemy->GetAbsOrigin() - prop->WorldSpaceCenter();
	const float length = NormalizeVector(toward);
	IPhysicsObject* physics = prop->VPhysicsGetObject();
	// The prop may have moved since it was chosen, so it is measured again. Beyond 300 units the
	// swing does nothing to it.
	if (physics && UTIL_ManhattanDistance(WorldSpaceCenter(), prop->WorldSpaceCenter()) <= 300.0f)
	{
		// A farther enemy gets a faster throw, within bounds: 300 units away gives 512, 800 gives
		// 800 and 3000 gives 1024.
		const float speed = std::clamp(length, 512.0f, 1024.0f);
		ReleaseIfRollermine(prop);
		const float mass = physics->GetMass();
		// Multiplying by mass makes light and heavy props fly alike. At speed 800 a prop of mass
		// 50 gets 120000, a change of 2400 units a second, plus 350 upward from the next line.
		Vector impulse = toward * mass * speed * 3.0f;
		impulse.z += mass * 350.0f;
		if (g_pEffectsInterface)
			g_pEffectsInterface->Dust(prop->WorldSpaceCenter(), EngineRandomVector(Vector(-1, -1, -1), Vector(1, 1, 1)), 64.0f, 32.0f);
		physics->ApplyForceCenter(impulse);
		// Each draw has its own statement because the order of evaluation inside a constructor
		// call is not fixed, which could swap the two random values.
		const float spinX = EngineRandomFloat(-180, 180);
		const float spinZ = EngineRandomFloat(-360, 360);
		const Vector spin(spinX, 100, spinZ);
		physics->AddVelocity(nullptr, &spin);
		ClearCondition(COND_ANTLIONGUARD_PHYSICS_TARGET);
		ClearCondition(COND_ANTLIONGUARD_PHYSICS_TARGET_INVALID);
		// The thrown prop is left out of the shock, which would otherwise add to its impulse and
		// bend its flight.
		ImpactShock(prop->WorldSpaceCenter(), 150.0f, 250.0f, prop);
	}
	m_hPhysicsTarget = nullptr;
}

// --- summoning ----------------------------------------------------------------------------------------------------

void CNPC_AntlionGuard::SummonAntlions()
{
	// Forward and right offsets in the order they are tried: the flanks, the front and rear
	// diagonals, then straight ahead and behind.
	static const float kSpots[8][2] = {{0, 200},	{0, -200},	 {128, 128}, {128, -128},
									   {-128, 128}, {-128, -128}, {200, 0},	{-200, 0}};
	Vector forward, right;
	// Uses yaw alone, so a guard tilted on a slope does not tilt the ring of spots with it.
	AnglesToVectors(QAngle(0, GetAbsAngles().y, 0), &forward, &right, nullptr);
	const Vector origin = GetAbsOrigin();
	const int debug = DebugLevel();
	char onDeath[256];
	// An output in the map's own form: target, input, parameter, delay and times to fire, where -1
	// means no limit. It finds the guard by its entity name.
	std::snprintf(onDeath, sizeof(onDeath), "%s,SummonedAntlionDied,,0,-1", STRING(GetEntityName()));
	const Vector& hullMins = AI_HullMins(HULL_MEDIUM);
	const Vector& hullMaxs = AI_HullMaxs(HULL_MEDIUM);

	for (const auto& offset : kSpots)
	{
		// Counts antlions still alive from earlier calls: with two alive, at most one more is
		// added.
		if (m_iNumLiveAntlions >= 3)
			break;
		Vector point = origin + forward * offset[0] + right * offset[1];
		point.x += EngineRandomFloat(-64.0f, 64.0f);
		point.y += EngineRandomFloat(-64.0f, 64.0f);
		TraceResult ground;
		// Sweeps an antlion-sized hull from 64 units above to 64 below, so a spot on uneven ground
		// is found within that range.
		UTIL_TraceHull(point + Vector(0, 0, 64), point - Vector(0, 0, 64), hullMins, hullMaxs, 0x202400B, nullptr, 0,
					   &ground);
		const char material = SurfaceGameMaterial(ground);
		// A sweep that starts inside something has no room, and a fraction of 1 means there was no
		// ground at all.
		const bool soft = !ground.startsolid && !ground.allsolid && ground.fraction != 1.0f &&
						  (material == 'D' || material == 'N');
		bool clear = false;
		if (soft)
		{
			// The guard's centre must have a clear line to the spot, which keeps antlions from
			// coming up behind a wall.
			TraceResult sight;
			UTIL_TraceLine(WorldSpaceCenter(), ground.endpos, 0x202400B, this, 0, &sight);
			clear = sight.fraction == 1.0f;
		}
		if (debug == 2)
			DrawBox(ground.endpos, hullMins, hullMaxs, clear ? 0 : 255, clear ? 255 : 0, soft ? 0 : 128, 5.0f);
		if (!clear)
			continue;
		auto* antlion = dynamic_cast<CNPC_Antlion*>(CreateEntityByName("npc_antlion"));
		// Leaves the loop rather than trying the next spot, as the same class name would be asked
		// for again.
		if (!antlion)
			break;
		antlion->SetAbsOrigin(ground.endpos);
		CBaseEntity* enemy = GetEnemy();
		const Vector facing = enemy ? FlatDirection(enemy->GetAbsOrigin() - origin, forward) : forward;
		antlion->SetAbsAngles(QAngle(0, UTIL_VecToYaw(facing), 0));
		antlion->AddSpawnFlags(0x4 | 0x200);
		antlion->KeyValue("OnDeath", onDeath);
		// Position, flags, output and the burrowed state are set before DispatchSpawn, so that
		// spawning already sees them.
		antlion->m_bStartBurrowed = true;
		DispatchSpawn(antlion);
		antlion->Activate();
		// A separate random delay for each antlion keeps them from surfacing all at once.
		g_EventQueue.AddEventForEntity(antlion, "Unburrow", EngineRandomFloat(0.1f, 1.0f), this, this);
		if (CAI_Squad* squad = GetSquad())
			squad->AddMember(antlion);
		if (enemy)
		{
			// Hands over the guard's enemy with its position, so the antlion can fight at once
			// without having to spot it first.
			antlion->SetEnemy(enemy);
			antlion->SetState(NPC_STATE_COMBAT);
			antlion->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
		}
		++m_iNumLiveAntlions;
	}
	if (debug == 2)
		Msg("Guard summoned antlion count: %d\n", m_iNumLiveAntlions);
	// Set even if no antlion was placed, so a failed attempt also waits. A full group of three
	// brings the longer delay.
	m_flNextSummonTime = Now() + (m_iNumLiveAntlions < 3 ? EngineRandomFloat(10.0f, 15.0f) : EngineRandomFloat(15.0f, 20.0f));
}

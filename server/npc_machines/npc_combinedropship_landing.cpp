// The dropship's landing: the state machine each think runs (approach, descent
// with warnings and crushing below, touchdown, unloading, lift-off, pickup),
// letting troops out of the crate one at a time and sending each, when its
// deploy sequence ends, to its dustoff point.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/entity_blocker.h"
#include "server/effects/soundent.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc_machines/npc_combinedropship.h"
#include "shared/animation/activities.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/sound/soundenvelope.h"

// Each think takes one step chosen by m_iLandState, and a step moves on to another state when its
// own condition holds. A landing goes from levelling out through descent, touchdown and unloading
// to lift-off, while swooping is a separate pickup path that ends in LANDING_NO. Unloading is
// driven from two sides, the think and the end of a troop's deploy sequence, and both call
// SpawnTroop. They share m_iCurrentTroopExiting, the number of templates used so far, and
// m_flTimeTakeOff, where zero means troops are still leaving and other values are the departure
// time.
extern ConVar g_debug_dropship;

namespace
{
CSoundEnvelopeController& CombinedropshipLandingSounds() { return CSoundEnvelopeController::GetController(); }
const char* CombinedropshipLandingName(string_t name) { return name != STRING_NONE ? STRING(name) : ""; }

constexpr unsigned kSolidBrushOnly = 0x400B;
// The same mask as kSolidBrushOnly with one more bit, 0x2000000, so sweeps using it also stop on
// NPCs.
constexpr unsigned kNPCSolid = 0x200400B;
constexpr int kSoundDanger = 8;
constexpr int kSoundPhysicsDanger = 1024;
constexpr int kSoundMoveAway = 4096;

// Moves value toward target by at most speed and never overshoots: toward 0.2 in steps of 0.04,
// 1.0 becomes 0.96 and 0.22 becomes exactly 0.2.
float Approach(float target, float value, float speed)
{
	const float delta = target - value;
	if (delta > speed)
		return value + speed;
	if (delta < -speed)
		return value - speed;
	return target;
}

// The troop exit box: a human's hull widened by 4 on every side.
Vector ExitMins() { return AI_HullMins(HULL_HUMAN) - Vector(4, 4, 4); }
Vector ExitMaxs() { return AI_HullMaxs(HULL_HUMAN) + Vector(4, 4, 4); }
} // namespace

// Sweeps the ship's own box down 4096 units, so the result is the gap under the box, not under the
// origin. A stop a quarter of the way down gives 1024; meeting nothing gives 4096.
float CNPC_CombineDropship::GetAltitude()
{
	TraceResult trace;
	UTIL_TraceHull(GetAbsOrigin(), GetAbsOrigin() - Vector(0, 0, 4096), CollisionProp()->OBBMins(),
				   CollisionProp()->OBBMaxs(), kSolidBrushOnly, this, 0, &trace);
	return trace.fraction * 4096.0f;
}

void CNPC_CombineDropship::SetWarningVolume(bool on)
{
	if (!m_pDescendingWarningSound)
		return;
	const float volume = on && !IsSoundSuppressed() ? 1.0f : 0.0f;
	CombinedropshipLandingSounds().ChangeVolume(m_pDescendingWarningSound, volume, 0.3f);
}

void CNPC_CombineDropship::DoRotorWash()
{
	Vector forward;
	AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
	ApplyRotorWash(kWashAltitude, GetAbsOrigin() - forward * 64.0f);
}

void CNPC_CombineDropship::PrescheduleThink()
{
	BaseClass::PrescheduleThink();

	// A dropship marked by "npc_kill" breaks its cargo.
	if ((m_debugOverlays & 0x800000) && HasCargo())
	{
		CTakeDamageInfo info(this, this, 1000.0f, 0x40);
		m_hContainer->TakeDamage(info);
	}

	const float altitude = GetAltitude();
	UpdateGroundRotorSound(altitude);
	// Descend turns this into crush damage, which keeps the damage a rate per second however far
	// apart the thinks are.
	const float dt = Now() - m_flLastTime;
	m_flLastTime = Now();

	switch (m_iLandState)
	{
	case LANDING_NO:
		if (IsSequenceFinished() && GetActivity() != ACT_DROPSHIP_FLY_IDLE_EXAGG &&
			GetActivity() != ACT_DROPSHIP_FLY_IDLE_CARGO)
			SetIdealActivity(HasCargo() ? ACT_DROPSHIP_FLY_IDLE_CARGO : ACT_DROPSHIP_FLY_IDLE_EXAGG);
		DoRotorWash();
		break;
	case LANDING_LEVEL_OUT:
	{
		const float distance = (GetDesiredPosition() - GetAbsOrigin()).Length();
		const float speed = GetAbsVelocity().Length();
		if (distance < 70.0f && speed < 100.0f)
		{
			m_flLandingSpeed = speed;
			SetLandState(LANDING_DESCEND);
			// Keeps the lean the ship arrives with, so Descend can fade it out instead of snapping
			// level.
			m_existPitch = GetLocalAngles().x;
			m_existRoll = GetLocalAngles().z;
		}
		DoRotorWash();
		break;
	}
	case LANDING_DESCEND:
		Descend(altitude, dt);
		break;
	case LANDING_TOUCHDOWN:
		// The state stays at touchdown, so later thinks come back here until the flag is cleared.
		if (m_bWaitForDropoffInput)
			return; // nothing else this think: no mines, no gun
		SetLandState(LANDING_UNLOADING);
		if (m_soldiersToDrop > 0 && HasCargo())
		{
			if (auto* crate = dynamic_cast<CBaseAnimating*>(m_hContainer.Get()))
				crate->SetSequence(crate->LookupSequence("open_idle"));
			// Zero selects the troop branch of Unload. It must be set before SpawnTroop, which
			// writes a real take-off time when it has no troop to make; clearing it afterwards
			// would erase that time.
			m_flTimeTakeOff = 0.0f;
			m_flNextTroopSpawnAttempt = 0.0f;
			m_iCurrentTroopExiting = 0;
			SpawnTroop();
		}
		else
		{
			m_flTimeTakeOff = Now() + (m_iCrateType < 0 ? 0.5f : 5.0f);
		}
		break;
	case LANDING_UNLOADING:
		Unload();
		break;
	case LANDING_LIFTOFF:
		// Leaving the state in the same step makes the output fire once per lift-off.
		if (altitude > 120.0f)
		{
			SetLandState(LANDING_NO);
			m_hLandTarget = nullptr;
			m_bHasDroppedOff = true;
			m_OnFinishedDropoff.FireOutput(this, this);
		}
		if (auto* crate = dynamic_cast<CBaseAnimating*>(m_hContainer.Get()))
			crate->SetSequence(crate->LookupSequence("close_idle"));
		break;
	case LANDING_SWOOPING:
		PickupStep();
		DoRotorWash();
		break;
	default:
		break;
	}

	if (!(CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI))
		UpdateMinesAndGun();
	if (GetIdealActivity() != GetActivity())
		SetActivity(GetIdealActivity());
}

// Overwrites the velocity from the remaining distance and the altitude. The heading does not steer
// the ship here; it only holds back touchdown until the yaw is within 5 degrees of the land
// target's, or of the direction to the goal when there is no target.
void CNPC_CombineDropship::Descend(float altitude, float dt)
{
	Vector heading;
	if (CBaseEntity* target = m_hLandTarget.Get())
		AnglesToVectors(target->GetAbsAngles(), &heading, nullptr, nullptr);
	else
		heading = GetDesiredPosition() - GetAbsOrigin();
	QAngle headingAngles;
	VectorToAngles(heading, headingAngles);
	const bool turning = std::fabs(AngleDifference(headingAngles.y, GetAbsAngles().y)) > 5.0f;

	// Slows in proportion to the distance left: entering at speed 90, the ship still moves at 45
	// when 35 units away.
	Vector velocity = (GetDesiredPosition() - GetAbsOrigin()) * (m_flLandingSpeed / 70.0f);
	// Sinks at 300 from 512 units up, at 150 from 256, and at no less than 75 once below 128, so
	// it doesn't stall above the ground.
	velocity.z = std::min(-300.0f * std::min(altitude / 512.0f, 1.0f), -75.0f);
	SetAbsVelocity(velocity);

	QAngle angles = GetLocalAngles();
	if (altitude < 72.0f)
	{
		angles.x = Approach(0.0f, angles.x, 0.2f);
		angles.z = Approach(0.0f, angles.z, 0.2f);
	}
	else
	{
		// The saved lean fades by a degree a think under a 2.5 degree sway; below 72 units the
		// sway stops and the angles settle by 0.2 a think.
		m_existPitch = Approach(0.0f, m_existPitch, 1.0f);
		m_existRoll = Approach(0.0f, m_existRoll, 1.0f);
		angles.x = m_existPitch + 2.5f * std::sin(3.5f * Now());
		angles.z = m_existRoll + 2.5f * std::sin(3.75f * Now());
	}
	SetLocalAngles(angles);
	DoRotorWash();

	// Everything below hears it coming and is crushed under it.
	const Vector ground = GetAbsOrigin() - Vector(0, 0, altitude - 12.0f);
	CSoundEnt::InsertSound(kSoundDanger, ground, 400, 0.1f, this, 0);
	CSoundEnt::InsertSound(kSoundPhysicsDanger, ground, 400, 0.1f, this, 1);
	TraceResult trace;
	UTIL_TraceHull(GetAbsOrigin(), ground, Vector(-100, -80, -5), Vector(100, 80, 5), kNPCSolid, this, 0, &trace);
	if (auto* hit = static_cast<CBaseEntity*>(trace.m_pEnt))
	{
		if (hit->GetTakeDamage() != DAMAGEABLE_NO && hit->entindex() != 0)
		{
			// 20 damage a second: a think 0.1 s after the last deals 2.
			CTakeDamageInfo crush(this, this, dt * 20.0f, 8);
			hit->TakeDamage(crush);
		}
	}

	// With an APC, neither height nor heading is tested, so touchdown follows on the first descent
	// step.
	if ((!turning && altitude <= 0.5f) || m_iCrateType == CRATE_APC)
	{
		SetLandState(LANDING_TOUCHDOWN);
		QAngle level = GetLocalAngles();
		level.x = level.z = 0.0f;
		SetLocalAngles(level);
	}
}

// While the take-off time is zero this waits for troops, in the last half second before it the
// engines spin up, and once it has passed the ship lifts off.
void CNPC_CombineDropship::Unload()
{
	if (m_flTimeTakeOff == 0.0f)
	{
		m_engineThrust = Approach(0.2f, m_engineThrust, 0.04f);
		if (m_engineThrust > 0.2f)
			DoRotorWash();
		// A troop that died or was removed no longer holds up the rest; a living one does until
		// its finish input replaces the handle.
		CBaseEntity* leaving = m_hLastTroopToLeave.Get();
		if (leaving && leaving->GetLifeState() == LIFESTATE_ALIVE)
			return;
		if (m_iCurrentTroopExiting >= m_soldiersToDrop)
			m_flTimeTakeOff = Now() + 0.5f;
		else
			SpawnTroop();
	}
	else if (m_flTimeTakeOff < Now())
	{
		SetLandState(LANDING_LIFTOFF);
		SetIdealActivity(ACT_DROPSHIP_LIFTOFF);
		m_engineThrust = 1.0f;
		if (m_bIsFiring)
			StopFiringSound();
		if (HasCargo() && m_leaveCrate)
		{
			const int moveType = m_iContainerMoveType;
			// Passes on a fall but no climb or sideways motion.
			ReleaseCargo(Vector(0, 0, std::min(GetAbsVelocity().z, 0.0f)), moveType);
		}
	}
	else if (m_flTimeTakeOff - Now() < 0.5f)
	{
		m_engineThrust = Approach(1.0f, m_engineThrust, 0.1f);
		DoRotorWash();
	}
}

// Drops a box from 32 units above the point and returns the point itself if nothing is met. A stop
// 10 units above it gives 11, one unit clear of the surface. If the box starts inside something,
// the point comes back unchanged. An npc's own hull replaces the given box, and the sweep ignores
// that npc.
Vector CNPC_CombineDropship::FindDropPosition(const Vector& point, CAI_BaseNPC* npc, const Vector& mins,
											  const Vector& maxs)
{
	Vector boxMins = mins, boxMaxs = maxs;
	if (npc)
	{
		boxMins = AI_HullMins(npc->GetHullType());
		boxMaxs = AI_HullMaxs(npc->GetHullType());
	}
	TraceResult trace;
	UTIL_TraceHull(point + Vector(0, 0, 32), point, boxMins, boxMaxs, kNPCSolid, npc, 0, &trace);
	Vector result = point;
	if (trace.fraction < 1.0f)
	{
		if (g_debug_dropship.GetInt() == 1)
			DebugOverlay_Box(trace.endpos, boxMins, boxMaxs, 255, 0, 0, 8, 4.0f);
		if (!trace.startsolid)
			result = trace.endpos + Vector(0, 0, 1);
	}
	else if (g_debug_dropship.GetInt() == 1)
	{
		DebugOverlay_Box(trace.endpos, boxMins, boxMaxs, 0, 255, 0, 8, 4.0f);
	}
	return result;
}

// Makes the next troop, or schedules departure when none is left. The last troop's finish input
// relies on this, as its call finds the count used up and sets the take-off half a second ahead.
void CNPC_CombineDropship::SpawnTroop()
{
	CBaseEntity* crateEntity = m_hContainer.Get();
	auto* crate = dynamic_cast<CBaseAnimating*>(crateEntity);
	// The index is range-checked before the template is read. An empty template ends the unloading
	// even if later troops have one.
	if (!crate || m_iCurrentTroopExiting >= m_soldiersToDrop || m_iCurrentTroopExiting < 0 ||
		m_iCurrentTroopExiting >= kMaxTroops || !*GetTemplateData(m_iCurrentTroopExiting))
	{
		m_flTimeTakeOff = Now() + 0.5f;
		return;
	}
	// Cleared before the early returns below, because Unload retries only when no living troop is
	// held here.
	m_hLastTroopToLeave = nullptr;
	if (m_flNextTroopSpawnAttempt > Now())
		return;

	Vector landPoint = crate->GetAbsOrigin();
	QAngle landAngles;
	crate->GetAttachment(crate->LookupAttachment("deploy_landpoint"), landPoint, landAngles);
	landPoint = FindDropPosition(landPoint, nullptr, ExitMins(), ExitMaxs());
	CSoundEnt::InsertSound(kSoundDanger, landPoint, 120, 2.0f, this);

	// Someone standing in the exit: try again in a second.
	CTraceFilterOnlyNPCsAndPlayer filter(this, 0);
	TraceResult trace;
	UTIL_TraceHull(landPoint, landPoint, ExitMins(), ExitMaxs(), kNPCSolid, &filter, &trace);
	if (trace.fraction < 1.0f || trace.startsolid)
	{
		if (g_debug_dropship.GetInt() == 2)
			DebugOverlay_Box(landPoint, ExitMins(), ExitMaxs(), 255, 0, 0, 64, 0.5f);
		// The troop count has not moved yet, so the retry makes the same troop.
		m_flNextTroopSpawnAttempt = Now() + 1.0f;
		return;
	}
	if (g_debug_dropship.GetInt() == 2)
		DebugOverlay_Box(landPoint, ExitMins(), ExitMaxs(), 0, 255, 0, 64, 0.5f);

	Vector start = crate->GetAbsOrigin();
	QAngle startAngles = crate->GetAbsAngles();
	crate->GetAttachment(crate->LookupAttachment("Deploy_Start"), start, startAngles);

	CBaseEntity* created = nullptr;
	MapEntity_ParseEntity(created, GetTemplateData(m_iCurrentTroopExiting), nullptr);
	// Counted before the result is checked, so a template that yields no NPC is passed over rather
	// than tried again for good.
	++m_iCurrentTroopExiting;
	auto* troop = dynamic_cast<CAI_BaseNPC*>(created);
	if (!troop)
	{
		if (created)
			UTIL_RemoveImmediate(created);
		Warning("Dropship could not create template NPC\n");
		return;
	}

	// Holds the exit clear for 2.5 s while the troop is still on its way down.
	if (CEntityBlocker* blocker = CEntityBlocker::CreateBlocker(landPoint, ExitMins(), ExitMaxs(), troop, true))
		g_EventQueue.AddEventForEntity(blocker, "Kill", 2.5f, this, this);
	if (g_debug_dropship.GetInt() == 2)
		DebugOverlay_Box(landPoint, ExitMins(), ExitMaxs(), 255, 255, 255, 64, 2.5f);

	// Placed before DispatchSpawn so it spawns at the deploy start, with the crate's yaw but none
	// of its tilt.
	troop->SetAbsOrigin(start);
	troop->SetAbsAngles(QAngle(0, startAngles.y, 0));
	DispatchSpawn(troop);
	troop->SetState(NPC_STATE_IDLE);
	troop->Activate();

	if (auto* sequence = dynamic_cast<CAI_ScriptedSequence*>(CreateEntityByName("scripted_sequence")))
	{
		sequence->KeyValue("m_iszEntity", STRING(troop->GetEntityName()));
		sequence->KeyValue("m_iszPlay", "Dropship_Deploy");
		sequence->KeyValue("m_fMoveTo", "4");
		// The connection is built from its parts, so a name holding a comma stays one name.
		auto* action = new CEventAction();
		// The callback finds the dropship and the troop by name, so the next troop depends on both
		// names resolving.
		action->m_iTarget = GetEntityName();
		action->m_iTargetInput = AllocPooledString("NPCFinishDustoff");
		action->m_iParameter = troop->GetEntityName();
		action->m_flDelay = 0.0f;
		action->m_nTimesToFire = -1;
		sequence->m_OnEndSequence.AddEventAction(action);
		sequence->SetAbsOrigin(start);
		sequence->SetAbsAngles(startAngles);
		sequence->AddSpawnFlags(608);
		DispatchSpawn(sequence);
		sequence->Activate();
		variant_t none;
		sequence->AcceptInput("BeginSequence", this, this, none, 0);
	}
	m_hLastTroopToLeave = troop;
}

// Takes the first NPC with the given name, sets it on the floor, sends it off and then makes the
// next troop.
void CNPC_CombineDropship::InputNPCFinishDustoff(InputData& data)
{
	CAI_BaseNPC* npc = nullptr;
	const string_t name = data.value.StringID();
	for (CBaseEntity* e = gEntList.FindEntityByName(nullptr, name); e; e = gEntList.FindEntityByName(e, name))
	{
		npc = dynamic_cast<CAI_BaseNPC*>(e);
		if (npc)
			break;
	}
	if (!npc)
		return;
	UTIL_SetOrigin(npc, FindDropPosition(npc->GetAbsOrigin(), npc, Vector(0, 0, 0), Vector(0, 0, 0)));

	// The count already includes this troop, so the first one, at count 1, uses point 0.
	// SpawnTroop below raises the count, so this must be read first.
	const int troop = m_iCurrentTroopExiting - 1;
	const string_t dustoff = troop >= 0 && troop < kMaxTroops ? m_sDustoffPoints[troop] : STRING_NONE;
	if (dustoff != STRING_NONE && *STRING(dustoff))
	{
		if (CBaseEntity* target = gEntList.FindEntityByName(nullptr, dustoff))
		{
			if (g_debug_dropship.GetInt() == 1)
				DebugOverlay_Box(target->GetAbsOrigin(), Vector(-10, -10, -10), Vector(10, 10, 10), 0, 255, 0, 255,
								 5.0f);
			npc->SetState(NPC_STATE_ALERT);
			npc->ScheduledMoveToGoalEntity(SCHED_DROPSHIP_DUSTOFF, target, ACT_RUN);
			Vector direction;
			AnglesToVectors(target->GetAbsAngles(), &direction, nullptr, nullptr);
			if (CAI_Navigator* navigator = npc->GetNavigator())
				navigator->SetArrivalDirection(direction);
			// Ignored during the run so that enemies, sounds or injuries don't break it off.
			static const int kIgnored[] = {
				COND_CAN_MELEE_ATTACK1,	 COND_CAN_MELEE_ATTACK2, COND_CAN_RANGE_ATTACK1,	 COND_CAN_RANGE_ATTACK2,
				COND_ENEMY_DEAD,		 COND_HEAR_BULLET_IMPACT, COND_HEAR_COMBAT,		 COND_HEAR_DANGER,
				COND_NEW_ENEMY,			 COND_PROVOKED,			 COND_SEE_ENEMY,		 COND_SEE_FEAR,
				COND_SMELL,				 COND_LIGHT_DAMAGE,		 COND_HEAVY_DAMAGE,		 COND_PHYSICS_DAMAGE,
				COND_REPEATED_DAMAGE,
			};
			npc->SetIgnoreConditions(kIgnored, static_cast<int>(sizeof(kIgnored) / sizeof(kIgnored[0])));
			SpawnTroop();
			return;
		}
		Warning("npc_combinedropship %s couldn't find dustoff target named %s\n", CombinedropshipLandingName(GetEntityName()),
				STRING(dustoff));
	}
	CSoundEnt::InsertSound(kSoundMoveAway | 0x800000, npc->GetAbsOrigin(), 128, 0.1f);
	SpawnTroop();
}

void CNPC_CombineDropship::PickupStep()
{
	CBaseEntity* target = m_hPickupTarget.Get();
	if (!target)
	{
		SetLandState(LANDING_NO);
		return;
	}
	if ((GetAbsOrigin() - GetDesiredPosition()).Length() >= 50.0f)
		return;
	m_hContainer = target;
	m_hPickupTarget = nullptr;
	// Read before HoldCargo takes over the target, so that a later release can hand back the move
	// type it had.
	m_iContainerMoveType = target->GetMoveType();
	if (m_bInvulnerable)
		target->SetTakeDamage(DAMAGEABLE_NO);
	if (IPhysicsObject* physics = target->VPhysicsGetObject())
		physics->EnableMotion(true);
	target->SetParent(this);
	HoldCargo(target, GetAbsOrigin(), GetAbsAngles());
	m_OnFinishedPickup.FireOutput(this, this);
	SetLandState(LANDING_NO);
}

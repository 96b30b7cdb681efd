// The floor turret knocked over, carried and kicked: the tip test at the head of
// its thinks, thrashing and closing when tipped, coming back when set upright,
// the player's pickup rules, the soldier's kick, and the tip controller that
// pushes a leaning turret back upright.
#include "server/entry/server_clock.h"
#include "server/npc/npc_turret_floor.h"

#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "platform/engine/convar_registry.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/npc/npc_combine.h"
#include "server/npc/npc_turret_common.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/physics_flags.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/physics/props_data.h"

extern ConVar g_debug_turret;

namespace
{
// The reasons handed over by the player's side. AllowPickup may refuse only the first, and
// OnPhysGunPickup counts anything but the second as carrying.
constexpr int kReasonPickup = 0;
constexpr int kReasonPunt = 1;
constexpr int kDamageClub = 0x80;
constexpr int kOverlayText = 0x1;

int ActClose() { return TurretActivity("ACT_FLOOR_TURRET_CLOSE"); }
int ActClosedIdle() { return TurretActivity("ACT_FLOOR_TURRET_CLOSED_IDLE"); }
int ActOpenIdle() { return TurretActivity("ACT_FLOOR_TURRET_OPEN_IDLE"); }
int ActFire() { return TurretActivity("ACT_FLOOR_TURRET_FIRE"); }

// The height of the unit up axis is the cosine of the tilt: 1 upright, 0.9 at about 26 degrees,
// 0.5 at 60, 0 on its side and negative upside down. The thresholds in this file are read on that
// scale.
float UpHeight(const QAngle& angles)
{
	Vector up;
	AnglesToVectors(angles, nullptr, nullptr, &up);
	return up.z;
}
} // namespace

// The state passed in is not used. A true result means the caller must return at once, because
// either the AI is off or the turret has tipped and its next think is already chosen.
bool CNPC_FloorTurret::PreThink(int)
{
	// Comes before all else and schedules nothing, so an upright turret caught here stays stopped
	// until an input starts it again.
	if (CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI)
		return true;
	StudioFrameAdvance();
	// In the player's hands it may hang at any angle, so it is not tested for tipping and keeps
	// its current think.
	if (m_bCarriedByPlayer)
		return false;

	const bool onSide = IsOnSide();
	// For debugging, the up axis is drawn from 32 to 128 units above the origin, red when on its
	// side and green otherwise.
	if (g_debug_turret.GetBool())
	{
		Vector up;
		AnglesToVectors(GetAbsAngles(), nullptr, nullptr, &up);
		const Vector from = GetAbsOrigin() + up * 32.0f, to = GetAbsOrigin() + up * 128.0f;
		const Vector half(2, 2, 2);
		const int r = onSide ? 255 : 0, g = onSide ? 0 : 255;
		DebugOverlay_Line(from, to, r, g, 0, false, 2.0f);
		DebugOverlay_Box(from, -half, half, r, g, 0, 255, 2.0f);
		DebugOverlay_Box(to, -half, half, r, g, 0, 255, 2.0f);
	}
	if (onSide)
	{
		// From here it counts as dead to others while the entity lives on. ReturnToLife puts back
		// the state, life state and controller that are changed here.
		m_flThrashTime = Now() + EngineRandomFloat(2.0f, 2.5f);
		SetThink(&CNPC_FloorTurret::TippedThink);
		SetNextThink(Now() + 0.05f);
		SetState(NPC_STATE_DEAD);
		SetLifeState(LIFESTATE_DEAD);
		if (CTurretTipController* controller = TipController())
			controller->Enable(false);
		SetGlowState(TURRET_EYE_ENGAGED);
		EmitSound("NPC_FloorTurret.Alarm");
		return true;
	}

	// A kicker whose kick left it standing hears of it once the wait is over.
	CBaseEntity* kicker = m_hLastNPCToKickMe.Get();
	// Reached only while it stands and is not carried, so a kick that tipped it is never answered.
	// The handle is cleared even if the kicker is no combat character, so the notice goes out
	// once.
	if (kicker && m_flKnockOverFailedTime < Now())
	{
		if (CBaseCombatCharacter* character = kicker->GetCombatCharacter())
			character->DispatchInteraction(g_interactionTurretStillStanding, nullptr, this);
		m_hLastNPCToKickMe = nullptr;
	}
	return false;
}

// Runs every 0.05 seconds through several stages: wild fire until the thrash time, the head turned
// back to the middle, the closing sequence, and last the report and the change to InactiveThink.
// Where TurnTowardGoal returns true, the next step waits for a later think.
void CNPC_FloorTurret::TippedThink()
{
	SetNextThink(Now() + 0.05f);
	SetEnemy(nullptr);
	StudioFrameAdvance();
	// Tested before any stage, so a turret brought within 60 degrees of upright recovers even in
	// the middle of thrashing or closing.
	if (UpHeight(GetAbsAngles()) >= 0.5f)
	{
		ReturnToLife();
		return;
	}
	if (Now() < m_flThrashTime)
	{
		// Thinks land on whole ticks, a little before 0.05 s have passed: within half a tick counts,
		// so the wild fire keeps its rate of a shot every think.
		const float halfTick = g_engineGlobals ? 0.5f * g_engineGlobals->interval_per_tick : 0.0f;
		if (m_flShotTime < Now() + halfTick)
		{
			Vector muzzle, direction;
			GetMuzzle(muzzle, direction);
			// Going through ACT_RESET starts the fire activity afresh although it may already be
			// the current one.
			SetActivity(ACT_RESET);
			SetActivity(ActFire());
			FireShot(muzzle, direction, false);
			m_flShotTime = Now() + 0.05f;
		}
		// A new goal within 60 degrees of the body's angles is drawn on each think, so the head
		// swings about without settling.
		m_vecGoalAngles.x = GetAbsAngles().x + EngineRandomFloat(-60.0f, 60.0f);
		m_vecGoalAngles.y = GetAbsAngles().y + EngineRandomFloat(-60.0f, 60.0f);
		TurnTowardGoal();
		return;
	}

	// The body's own angles as the goal bring the head back to the middle before the turret
	// closes.
	m_vecGoalAngles = GetAbsAngles();
	if (GetActivity() != ActClose())
	{
		SetActivity(ActOpenIdle());
		if (TurnTowardGoal())
			return;
		EmitSound("NPC_FloorTurret.Die");
		SetActivity(ActClose());
		EmitSound("NPC_FloorTurret.Retract");
		// Damage takes none of its health, so the death handling is started by hand, with the
		// turret as its own attacker. Once ActClose is set, the next thinks pass this block and
		// wait for the sequence to end.
		CTakeDamageInfo death(this, this, 1.0f, 0x1);
		CAI_BaseNPC::OnKilled(death);
		return;
	}
	if (!IsSequenceFinished())
		return;
	m_bActive = false;
	m_flLastSight = 0.0f;
	SetActivity(ActClosedIdle());
	// A kicker is forgotten once the turret is down, or it would be told that the turret stayed up
	// as soon as someone stood it upright.
	if (m_hLastNPCToKickMe.Get())
	{
		m_hLastNPCToKickMe = nullptr;
		m_flKnockOverFailedTime = 0.0f;
	}
	if (TurnTowardGoal())
		return;
	// Fired in the same think that hands over to InactiveThink, which never fires it, so each fall
	// is reported once.
	m_OnTipped.FireOutput(this, this);
	SetGlowState(TURRET_EYE_DEAD);
	SetCollisionGroup(1);
	SetThink(&CNPC_FloorTurret::InactiveThink);
	SetNextThink(Now() + 1.0f);
}

// Looks once a second and uses the same 60-degree threshold as TippedThink. Until it is met, the
// turret lies dark and does nothing else.
void CNPC_FloorTurret::InactiveThink()
{
	SetNextThink(Now() + 1.0f);
	if (UpHeight(GetAbsAngles()) >= 0.5f)
		ReturnToLife();
}

// A switched-off turret neither thrashes nor closes, so this think reports the fall itself, at
// most half a second late.
void CNPC_FloorTurret::DisabledThink()
{
	SetNextThink(Now() + 0.5f);
	if (!IsOnSide())
		return;
	m_OnTipped.FireOutput(this, this);
	SetGlowState(TURRET_EYE_DEAD);
	SetCollisionGroup(1);
	// With no think left it cannot report twice, and standing it up does not wake it.
	SetThink(nullptr);
}

// Shared by TippedThink and InactiveThink. TurnOn comes last, when the turret is alive, solid as
// before and held by its controller again. Enabling the controller does not cut short a suspension
// still running.
void CNPC_FloorTurret::ReturnToLife()
{
	m_flThrashTime = 0.0f;
	if (CTurretTipController* controller = TipController())
		controller->Enable();
	SetState(NPC_STATE_IDLE);
	if (GetLifeState() != LIFESTATE_ALIVE)
		SetLifeState(LIFESTATE_ALIVE);
	SetCollisionGroup(0);
	TurnOn();
}

CTurretTipController* CNPC_FloorTurret::CreateTipController(CNPC_FloorTurret* turret)
{
	auto* controller = static_cast<CTurretTipController*>(
		CBaseEntity::Create("floorturret_tipcontroller", turret->GetAbsOrigin(), turret->GetAbsAngles()));
	if (!controller)
		return nullptr;
	// The parent must be set before Activate, which removes a controller that has no turret or
	// whose turret has no physics object. The turret therefore needs its physics before this is
	// called.
	controller->m_pParentTurret = turret;
	// Attached at once, so the turret is held upright from its first physics step.
	controller->Activate();
	return controller;
}

// The tip controller and the eye glow are separate entities that would outlive the turret, so they
// are removed with it, before the base class does its own part.
void CNPC_FloorTurret::UpdateOnRemove()
{
	if (CBaseEntity* controller = m_pMotionController.Get())
	{
		UTIL_Remove(controller);
		m_pMotionController = nullptr;
	}
	if (CBaseEntity* glow = m_hEyeGlow.Get())
		UTIL_Remove(glow);
	BaseClass::UpdateOnRemove();
}

void CNPC_FloorTurret::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float)
{
	// An activator that is not a player is ignored.
	if (CBasePlayer* player = ToBasePlayer(activator))
		player->PickupObject(this, false);
}

bool CNPC_FloorTurret::AllowPickup(CBasePlayer* player, int reason)
{
	if (reason != kReasonPickup || !player || GetRelationshipDisposition(player) != D_HT)
		return true;
	Vector toUser = player->GetAbsOrigin() - GetAbsOrigin();
	// NormalizeVector returns the length it had and leaves a unit vector, so distance and
	// direction come from one call.
	const float distance = NormalizeVector(toUser);
	Vector forward;
	GetVectors(&forward, nullptr, nullptr);
	ConVar* tracelength = cvar ? cvar->FindVar("physcannon_tracelength") : nullptr;
	// Read anew for each grab, so a changed setting counts at once; 250 stands in when the
	// variable does not exist.
	const float reach = tracelength ? tracelength->GetFloat() : 250.0f;
	// A hostile turret will not be grabbed from in front at range: it is pointing its gun at the user.
	return !(distance > reach && forward.Dot(toUser) > 0.5f);
}

// A punt marks the player as the physics attacker but does not make the turret carried. The angles
// are judged here, at the moment of the grab: tilted by more than about 26 degrees, it is to be
// held upright.
void CNPC_FloorTurret::OnPhysGunPickup(CBasePlayer* player, int reason)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
	if (reason != kReasonPunt)
	{
		m_bCarriedByPlayer = true;
		m_OnPhysGunPickup.FireOutput(this, this);
		m_bUseCarryAngles = UpHeight(GetAbsAngles()) < 0.9f;
	}
	// Moved by the player, it no longer shows whether the kick failed, so the pending notice is
	// dropped.
	m_hLastNPCToKickMe = nullptr;
}

void CNPC_FloorTurret::OnPhysGunDrop(CBasePlayer* player, int)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
	m_bCarriedByPlayer = false;
	m_bUseCarryAngles = false;
	m_OnPhysGunDrop.FireOutput(this, this);
	// A null player counts as a friend. The two seconds raise the tip controller's limit and lift
	// its speed cutoffs, while a hated player's drop leaves the time as it was.
	if (!player || GetRelationshipDisposition(player) != D_HT)
		m_flPlayerDropTime = Now() + 2.0f;
}

bool CNPC_FloorTurret::WantsCarryAngles(CBasePlayer* player)
{
	if (player && GetRelationshipDisposition(player) == D_HT)
		return false;
	// The flag from the pickup keeps the answer steady: once the hold has straightened the turret,
	// its tilt alone would say no.
	return m_bUseCarryAngles || UpHeight(GetAbsAngles()) < 0.9f;
}

// While held, the window does not matter. Otherwise the player counts for that many seconds after
// the last pickup, punt or drop, and null is returned after that.
CBasePlayer* CNPC_FloorTurret::HasPhysicsAttacker(float window)
{
	IPhysicsObject* physics = VPhysicsGetObject();
	const bool held = physics && (physics->GetGameFlags() & PHYSF_PLAYER_HELD);
	if (held || Now() - m_flLastPhysicsInfluenceTime <= window)
		return m_hPhysicsAttacker.Get();
	return nullptr;
}

int CNPC_FloorTurret::VPhysicsTakeDamage(const CTakeDamageInfo& info)
{
	CBaseEntity* inflictor = info.GetInflictor();
	const bool bulletLike = (info.GetDamageType() & 0x2) || (inflictor && inflictor->ClassMatches("crossbow_bolt"));
	if (bulletLike)
	{
		Vector force = info.GetDamageForce(), forward;
		NormalizeVector(force);
		GetVectors(&forward, nullptr, nullptr);
		// Shots into its face do not push it back: a turret is not shot over from the front.
		if (force.Dot(forward) < -0.85f)
			return 0;
	}
	return BaseClass::VPhysicsTakeDamage(info);
}

bool CNPC_FloorTurret::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* source)
{
	if (interactionType != CNPC_Combine::g_interactionCombineKick || !source)
		return BaseClass::HandleInteraction(interactionType, data, source);
	// Only the first kicker is kept. Another kick during the wait still shoves the turret but
	// neither takes over the notice nor restarts the three seconds.
	if (!m_hLastNPCToKickMe.Get())
	{
		m_hLastNPCToKickMe = source;
		m_flKnockOverFailedTime = Now() + 3.0f;
	}
	Vector forward, up;
	AnglesToVectors(source->GetLocalAngles(), &forward, nullptr, &up);
	// Shoved twice along the kicker's facing: by this velocity, partly upward, and by the force of
	// the damage below. The club type also suspends the tip controller, which would otherwise work
	// against the kick.
	ApplyAbsVelocityImpulse(up * 50.0f + forward * 100.0f);
	CTakeDamageInfo kick(source, source, 30.0f, kDamageClub);
	CalculateMeleeDamageForce(&kick, forward, GetAbsOrigin(), 1.0f);
	TakeDamage(kick);
	EmitSound("NPC_Combine.WeaponBash");
	return true;
}

// Judged by the present tilt, not the life state, so a turret on its side stops being a target
// before its own think has noticed the fall.
bool CNPC_FloorTurret::CanBeAnEnemyOf(CBaseEntity* npc)
{
	if (IsOnSide())
		return false;
	return BaseClass::CanBeAnEnemyOf(npc);
}

int CNPC_FloorTurret::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	IPhysicsObject* physics = VPhysicsGetObject();
	if ((m_debugOverlays & kOverlayText) && physics)
	{
		char text[128];
		const float mass = physics->GetMass();
		snprintf(text, sizeof(text), "Mass: %.2f kg / %.2f lb (%s)", mass, mass * 2.2f, MassName(mass));
		EntityText(line++, text, 0.0f);
	}
	// The next free line is returned, so further text goes below this one.
	return line;
}

// --- the tip controller ------------------------------------------------------------------

DATA_BEGIN(CTurretTipController)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_FIELD(m_flSuspendTime, FIELD_TIME)
DATA_FIELD(m_worldGoalAxis, FIELD_VECTOR)
DATA_FIELD(m_localTestAxis, FIELD_VECTOR)
DATA_CUSTOM_FIELD(m_pController, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_FIELD(m_angularLimit, FIELD_FLOAT)
DATA_FIELD(m_pParentTurret, FIELD_EHANDLE)
DATA_END()

QV_ENTITY_FACTORY(floorturret_tipcontroller, CTurretTipController);

CTurretTipController::~CTurretTipController()
{
	// The physics environment may be gone before the entity; then there is nothing to destroy the
	// controller with, and only the pointer is cleared.
	if (m_pController && physenv)
		physenv->DestroyMotionController(m_pController);
	m_pController = nullptr;
}

void CTurretTipController::Spawn()
{
	m_bEnabled = true;
	// Both axes are straight up, but this one is fixed to the turret and the goal to the world, so
	// the angle between them is the lean.
	m_localTestAxis = Vector(0, 0, 1);
	m_worldGoalAxis = Vector(0, 0, 1);
	// The most the spin may change in one physics step, in degrees per second.
	m_angularLimit = 25.0f;
	m_flSuspendTime = 0.0f;
	SetMoveType(MOVETYPE_NONE);
}

void CTurretTipController::Activate()
{
	BaseClass::Activate();
	CNPC_FloorTurret* turret = m_pParentTurret.Get();
	IPhysicsObject* physics = turret ? turret->VPhysicsGetObject() : nullptr;
	if (!physics)
	{
		UTIL_Remove(this);
		return;
	}
	// After a load the controller already exists and only needs to be pointed at this entity.
	// Making another would leave the turret pushed by two.
	if (m_pController)
	{
		m_pController->SetEventHandler(this);
		return;
	}
	if (!physenv)
		return;
	m_pController = physenv->CreateMotionController(this);
	m_pController->AttachObject(physics, true);
	// A sleeping object is not stepped, so the controller would have no effect until something
	// else touched the turret.
	physics->Wake();
}

// Replaces the earlier end time, even with a nearer one.
void CTurretTipController::Suspend(float seconds) { m_flSuspendTime = Now() + seconds; }

bool CTurretTipController::IsActive() const { return Now() < m_flSuspendTime ? false : m_bEnabled; }

// Called by the physics for each step. It does nothing while suspended, disabled or carried, and a
// step of zero length is refused because the time is divided by below.
simresult_e CTurretTipController::Simulate(IPhysicsMotionController*, IPhysicsObject* object, float deltaTime,
										   Vector& linear, Vector& angular)
{
	CNPC_FloorTurret* turret = m_pParentTurret.Get();
	if (Now() < m_flSuspendTime || !m_bEnabled || !turret || turret->IsCarriedByPlayer() || deltaTime <= 0.0f)
		return SIM_NOTHING;

	float limit = m_angularLimit;
	Vector velocity, angularVelocity;
	object->GetVelocity(&velocity, &angularVelocity);
	// For two seconds after a friendly drop the limit rises from 25 to 45 and the speed tests are
	// skipped, so a turret let go while moving is still caught.
	if (Now() < turret->PlayerDropTime())
		limit += 20.0f;
	else if (velocity.LengthSqr() > 300.0f * 300.0f || angularVelocity.LengthSqr() > 90.0f * 90.0f)
		return SIM_NOTHING; // in flight or tumbling: left to the physics

	Matrix3x4 frame;
	object->GetPositionMatrix(&frame);
	Vector localGoal, localAngular;
	// The result is given as a local acceleration, so the goal axis and the spin are both brought
	// into the turret's own frame first.
	MatrixInverseRotateVector(m_worldGoalAxis, frame, localGoal);
	MatrixInverseRotateVector(angularVelocity, frame, localAngular);
	linear.Init();
	// A spring of 1 / dt² asks for the whole lean to be closed in one step, and the cap then
	// limits it. With dt 0.015 a lean of 30 degrees asks for about 133,000 degrees per second
	// squared and gets 25 / 0.015 = 1667, or 3000 after a friendly drop.
	angular = ComputeAngularVelocityToAlignAxes(m_localTestAxis, localGoal, localAngular, 1.0f,
												1.0f / (deltaTime * deltaTime), limit / deltaTime);
	return SIM_LOCAL_ACCELERATION;
}

Vector ComputeAngularVelocityToAlignAxes(const Vector& test, const Vector& goal, const Vector& angularVelocity,
										 float damping, float spring, float maximum)
{
	// The cross product gives the axis to turn about, and its length is the sine of the angle.
	// Together with the dot product, atan2 gives the right angle past 90 degrees too, where the
	// sine alone would shrink again.
	Vector axis = test.Cross(goal);
	const float sine = NormalizeVector(axis);
	if (sine <= 0.0f)
		return Vector(0, 0, 0); // aligned, or exactly opposite with no way to choose
	const float angle = std::atan2(sine, test.Dot(goal)) * (180.0f / 3.14159265f);
	// Only the spin about this axis is damped, so a turn about the turret's own upright axis is
	// left alone.
	Vector value = axis * (spring * angle) - axis * (damping * axis.Dot(angularVelocity));
	const float length = value.Length();
	// The whole vector is scaled, so the cap shortens the push without changing its direction.
	if (length > maximum && length > 0.0f)
		value *= maximum / length;
	return value;
}

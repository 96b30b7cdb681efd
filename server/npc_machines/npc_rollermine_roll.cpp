// How the rollermine moves and bites: its roll controller (a torque in the
// ball's own frame), its physics body, the hop, steering along a path and the
// charge at its enemy, its spikes and shock, burying itself where a dropped mine
// lands, latching onto enemy vehicles and jolting them, the chirps between mines
// on one vehicle, and the player picking it up, dropping and throwing it.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/beam.h"
#include "server/effects/te_particles.h"
#include "server/effects/temp_entities.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/eventqueue.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_hook.h"
#include "brodel1/math/collision.h"
#include "server/entry/util_world.h"
#include "server/npc_machines/npc_rollermine.h"
#include "server/physics/physconstraint.h"
#include "server/physics/physics_collision.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"
#include "server/ai_behaviors/manhattan_distance.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/physics_flags.h"
#include "shared/physics/physics_setup.h"

extern ConVar sk_rollermine_shock;
extern ConVar sk_rollermine_stun_delay;
extern ConVar sk_rollermine_vehicle_intercept;

namespace
{
constexpr const char* kRollermineRollClosedModel = "models/roller.mdl";
constexpr const char* kRollermineRollOpenModel = "models/roller_spikes.mdl";
// The ball's radius: the closed model's half width.
constexpr float kBallRadius = 16.0f;
constexpr float kBrakeDistance = 64.0f;
// Compared with Manhattan distances in RunCharge: an enemy 200 units off along x and 100 along y
// counts as 300, outside this range, though it is only about 224 away in a straight line.
constexpr float kSpikeRange = 256.0f;
constexpr float kInterceptSpikeRange = 400.0f;
constexpr float kTauntRange = 400.0f;
constexpr float kShockPush = 600.0f;
constexpr int kDamageShock = 256;
constexpr uint16_t kCallbackWheel = 0x40;
constexpr uint16_t kCallbackTouches = 0x4 | 0x8;
constexpr int kPickupPunt = 1;
constexpr int kDropThrown = 3;
// Also caps the raw box search in GatherVehicleGroup, where NPCs of other kinds take up slots
// before they are filtered out.
constexpr int kMaxGroup = 64;
constexpr float kRadToDeg = 57.29578f;

// Horizontal axis that the ball spins about to roll along this yaw. m_flForwardSpeed starts
// negative, so right times that speed rolls the ball forward: yaw 0 gives right (0, -1, 0), times
// -1200 is +1200 about y, which carries the top of the ball toward +x.
Vector RightOfYaw(float yaw)
{
	Vector forward, right;
	AnglesToVectors(QAngle(0, yaw, 0), &forward, &right, nullptr);
	return right;
}

// Heading in degrees, from -180 to 180, on the ground plane; any height difference is ignored. Two
// points at the same x and y give 0.
float YawTo(const Vector& from, const Vector& to)
{
	const Vector d = to - from;
	return std::atan2(d.y, d.x) * kRadToDeg;
}

// Triggers and volumes of contents report touches too, but they are not bodies the ball has
// struck, so they must neither be shocked nor set off the burying. A null entity is ignored as
// well.
bool IgnoresTouch(CBaseEntity* other)
{
	return !other || (other->GetSolidFlags() & (SOLIDF_TRIGGER | SOLIDF_VOLUME_CONTENTS)) != 0;
}

// Unit velocity of the ball (zero when still).
Vector UnitVelocity(IPhysicsObject* physics)
{
	Vector velocity;
	if (physics)
		physics->GetVelocity(&velocity, nullptr);
	NormalizeVector(velocity);
	return velocity;
}
} // namespace

// --- the roll controller ----------------------------------------------------------------------------------------------

simresult_e CRollerController::Simulate(IPhysicsMotionController*, IPhysicsObject*, float, Vector& linear,
										Vector& angular)
{
	// Returning SIM_NOTHING leaves both outputs unwritten, so a stopped controller keeps its
	// stored torque but does not apply it.
	if (m_fIsStopped)
		return SIM_NOTHING;
	linear = m_vecLinear;
	angular = m_vecAngular;
	// The local result type is why SetTorque and AddTorque turn world vectors into the ball's
	// frame first. The same stored vector is applied on each step until someone rewrites it, so
	// steering has to be recomputed as the ball turns.
	return SIM_LOCAL_ACCELERATION;
}

void CNPC_RollerMine::SetTorque(const Vector& world)
{
	// The transpose of the angles' rotation takes a world vector into the ball's frame.
	Matrix3x4 rotation;
	AnglesToMatrix(GetAbsAngles(), rotation);
	MatrixInverseRotateVector(world, rotation, m_RollerController.m_vecAngular);
}

// Adds to whatever the controller already holds. Callers that want a fresh torque must call
// ZeroRoll or SetTorque first, or the torque grows with every run of the task.
void CNPC_RollerMine::AddTorque(const Vector& world)
{
	Matrix3x4 rotation;
	AnglesToMatrix(GetAbsAngles(), rotation);
	Vector local;
	MatrixInverseRotateVector(world, rotation, local);
	m_RollerController.m_vecAngular += local;
}

// --- the body ---------------------------------------------------------------------------------------------------------

bool CNPC_RollerMine::BecomePhysical()
{
	// The old body goes first, because a new sphere is about to take its place on this entity.
	VPhysicsDestroyObject();
	RemoveSolidFlags(SOLIDF_NOT_SOLID);
	SetSolid(SHAPE_VPHYSICS);
	// The reduced physics' collision models are boxes, which cannot roll: the ball is a sphere.
	solid_t solid;
	// Only the physical parameters are taken from the model; if they cannot be read, the defaults
	// are used and the ball is still made.
	if (!PhysModelParseSolid(solid, this, GetModelIndex()))
		solid.params = g_PhysDefaultObjectParams;
	IPhysicsObject* physics = PhysSphereCreate(this, kBallRadius, GetAbsOrigin(), solid);
	if (!physics)
		return false;
	VPhysicsSetObject(physics);
	physics->Wake();
	if (physenv)
	{
		// The old controller was attached to the body destroyed above, so a new one is made for
		// the new sphere. It keeps a pointer to m_RollerController, which therefore has to outlive
		// it.
		if (m_pMotionController)
			physenv->DestroyMotionController(m_pMotionController);
		m_pMotionController = physenv->CreateMotionController(&m_RollerController);
		if (m_pMotionController)
			m_pMotionController->AttachObject(physics, true);
	}
	SetMoveType(MOVETYPE_VPHYSICS);
	return true;
}

// Requests within two seconds of the last hop are silently dropped, as are those made without a
// physics body or while the ball does not move by physics. Callers cannot tell whether the hop
// took place.
void CNPC_RollerMine::Hop(float height)
{
	IPhysicsObject* physics = VPhysicsGetObject();
	if (Now() < m_flNextHop || GetMoveType() != MOVETYPE_VPHYSICS || !physics)
		return;
	// Scaling by mass makes the kick change the speed by the same amount whatever the ball weighs.
	physics->ApplyForceCenter(Vector(0, 0, height * physics->GetMass()));
	const Vector spin = RandomVectorInRange(-200.0f, 200.0f);
	physics->AddVelocity(nullptr, &spin);
	m_flNextHop = Now() + 2.0f;
}

// Exactly 0 means held, latched to a live vehicle, asleep or without a body. An awake ball gives
// at least 1/720 however slowly it turns. A spin of 450 gives (450 - 90) / 720 = 0.5, and above
// 810 the result is 1.
float CNPC_RollerMine::RollingSpeed()
{
	IPhysicsObject* physics = VPhysicsGetObject();
	if (IsStuckToLiveVehicle() || m_bHeld || !physics || physics->IsAsleep())
		return 0.0f;
	Vector angular;
	physics->GetVelocity(nullptr, &angular);
	const float over = angular.Length() - 90.0f;
	if (over > 720.0f)
		return 1.0f;
	return std::max(over, 1.0f) / 720.0f;
}

// --- steering ---------------------------------------------------------------------------------------------------------

void CNPC_RollerMine::RunMovement(const ScheduleTask*)
{
	if (m_bHeld || IsStuckToLiveVehicle())
	{
		// A schedule cannot steer a ball that is in someone's hands or fixed to a vehicle, so the
		// task fails instead of completing.
		TaskFail("Player interrupted by grabbing");
		return;
	}
	// Fleeing stops as soon as the feared thing is out of sight, even if the path is not finished.
	if (IsCurSchedule(SCHED_ROLLERMINE_FLEE) && !HasCondition(COND_SEE_FEAR))
	{
		TaskComplete();
		return;
	}
	CAI_Navigator* navigator = GetNavigator();
	if (!navigator || !navigator->IsGoalActive())
	{
		TaskComplete();
		return;
	}
	const Vector origin = GetAbsOrigin();
	if ((navigator->GetCurWaypointPos() - origin).Length() <= kBrakeDistance)
	{
		if (navigator->CurWaypointIsGoal())
		{
			// Brakes at the goal: -5 times the forward speed is a backward torque five times the
			// normal drive, added to the drive left from the previous run. It stays in the
			// controller after the task completes, until something rewrites it.
			AddTorque(RightOfYaw(YawTo(origin, navigator->GetCurWaypointPos())) * (-5.0f * m_flForwardSpeed));
			TaskComplete();
			return;
		}
		// The yaw is taken after this, so the ball already turns toward the next waypoint while
		// still up to 64 units short of the current one.
		navigator->AdvancePath();
	}
	const float yaw = YawTo(origin, navigator->GetCurWaypointPos());
	Vector forward, right;
	AnglesToVectors(QAngle(0, yaw, 0), &forward, &right, nullptr);
	const Vector v = UnitVelocity(VPhysicsGetObject());
	// Clears the last run's torque, since the drive below is added and the correction above it is
	// only set in some cases.
	ZeroRoll();
	const float along = forward.x * v.x + forward.y * v.y;
	// Cosines of 0.25 to 0.7 mean the ball travels roughly 46 to 75 degrees off the path. The
	// vector (v.y, -v.x) is the right-hand side of its motion, so this torque works against the
	// present motion and kills sideways drift while the drive turns the ball onto the path.
	if (along > 0.25f && along < 0.7f)
		SetTorque(Vector(v.y, -v.x, 0) * (-0.75f * m_flForwardSpeed));
	AddTorque(right * m_flForwardSpeed);
}

// True only for an enemy player in a vehicle, and only while the intercept convar is above zero.
// RunCharge relies on this before it asks the player for the vehicle.
bool CNPC_RollerMine::ShouldIntercept()
{
	CBasePlayer* player = ToBasePlayer(GetEnemy());
	return player && player->IsInAVehicle() && sk_rollermine_vehicle_intercept.GetFloat() > 0.0f;
}

// Runs one step of the charge: choose a point to aim at, rewrite the torque, then work the spikes
// from the distance to the enemy. It ends when the ball is held or latched, or, against an enemy
// not being intercepted, when the ball has overshot.
void CNPC_RollerMine::RunCharge(const ScheduleTask*)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
	{
		TaskFail(FAIL_NO_ENEMY);
		return;
	}
	// Stuck to a vehicle, live or wrecked, the charge is over.
	if (m_bHeld || GetVehicleStuckTo())
	{
		TaskComplete();
		return;
	}
	const Vector origin = GetAbsOrigin();
	Vector target = enemy->GetAbsOrigin();
	const bool intercept = ShouldIntercept();
	if (intercept)
	{
		CBaseEntity* vehicle = ToBasePlayer(enemy)->GetVehicleEntity();
		// Where the vehicle will be in one second if it keeps its velocity.
		const Vector lead = target + vehicle->GetSmoothedVelocity() * 1.0f;
		// The point of the vehicle's next second nearest the mine, on the ground plane.
		const float dx = lead.x - target.x, dy = lead.y - target.y;
		const float length2 = dx * dx + dy * dy;
		if (length2 > 0.0f)
		{
			// Position of the mine's projection along that one-second path: 0 is the enemy now, 1
			// the lead point. With the enemy at (0, 0) moving at (400, 0) and the mine at (300,
			// 200), t is 120000 / 160000 = 0.75 and the ball aims at (300, 0). At zero or below
			// the mine is behind, so it chases the enemy directly.
			const float t = ((origin.x - target.x) * dx + (origin.y - target.y) * dy) / length2;
			if (t > 0.0f)
			{
				Vector closest(target.x + dx * t, target.y + dy * t, origin.z);
				if (t > 1.0f)
					closest = Vector(lead.x, lead.y, origin.z);
				const bool solid = enginetrace && (enginetrace->GetPointContents(closest, nullptr) & 0x1);
				// The cut-off point is taken only if it is nearer than the enemy and not inside
				// solid matter; otherwise the ball would roll at a wall or take a longer way.
				if ((closest - origin).Length() < (target - origin).Length() && !solid)
					target = closest;
			}
		}
	}
	const float yaw = YawTo(origin, target);
	const Vector right = RightOfYaw(yaw);
	Vector toTarget = target - origin;
	NormalizeVector(toTarget);
	const Vector v = UnitVelocity(VPhysicsGetObject());
	// Cosine between the ball's motion and the direction to its aim; negative means it is moving
	// away.
	const float k = DotProduct(toTarget, v);

	const float topBoost = (m_spawnflags & SF_ROLLERMINE_FRIENDLY) ? 3.75f : 5.0f;
	// Grows from 1 at the start of the charge by 2 each second: it reaches 5 after 2 seconds, or
	// 3.75 after 1.375 seconds for a friendly mine.
	const float boost = std::clamp((Now() - m_flChargeTime) * 2.0f + 1.0f, 1.0f, topBoost);

	Vector q(v.y, -v.x, 0);
	NormalizeVector(q);
	// A constant brake of 0.75 against the present motion, so old momentum fades while the boosted
	// drive below wins. Rolling straight at the target, the net drive is boost minus 0.75: 0.25 at
	// the start, 4.25 at full boost. SetTorque must come first because it overwrites.
	SetTorque(q * (-0.75f * m_flForwardSpeed));
	AddTorque(right * (boost * m_flForwardSpeed));

	// The flag keeps the taunt from repeating on every run; Close clears it when it shuts the
	// spikes, which allows a new taunt on the next approach.
	if (!(m_iSoundEventFlags & kSoundEventTaunted) && UTIL_ManhattanDistance(origin, target) <= kTauntRange)
	{
		m_iSoundEventFlags |= kSoundEventTaunted;
		EmitSound("NPC_RollerMine.Taunt");
	}

	const float spikeRange = intercept ? kInterceptSpikeRange : kSpikeRange;
	// Measured to the enemy itself, not to the intercept point, so the spikes open by real
	// closeness even when the ball aims ahead of the vehicle.
	const float distance = UTIL_ManhattanDistance(origin, enemy->GetAbsOrigin());
	if (!m_bIsOpen)
	{
		if (distance <= spikeRange || !IsActive())
			Open();
	}
	else if (distance >= spikeRange)
	{
		// May do nothing for a while: Close refuses until the shock time has run out.
		Close();
	}
	else if (intercept && distance < 300.0f && v.x != 0.0f && v.y != 0.0f && boost > 3.0f && k > 0.0f)
	{
		// Leaps at the vehicle once it is near. A boost above 3 means the charge has lasted more
		// than one second, so the ball has had time to gather speed.
		Hop(300.0f);
	}

	// After the first second, moving away from the aim counts as an overshoot and ends this
	// charge. The delay gives the ball time to turn round at the start; an intercept does not end
	// here.
	if (!intercept && v.x != 0.0f && v.y != 0.0f && Now() - m_flChargeTime > 1.0f && boost > 1.0f && k < 0.0f)
	{
		if (m_bIsOpen)
			Close();
		TaskComplete();
	}
}

// --- spikes and shocks ------------------------------------------------------------------------------------------------

void CNPC_RollerMine::Open()
{
	if ((m_spawnflags & SF_ROLLERMINE_FRIENDLY) || m_bIsOpen)
		return;
	SetModel(kRollermineRollOpenModel);
	EmitSound("NPC_RollerMine.OpenSpikes");
	SetTouch(&CNPC_RollerMine::ShockTouch);
	NetworkSet(m_bIsOpen, true);
	// A mine fixed to a vehicle must not hop against its own constraint, which is why
	// StickToVehicle creates the constraint before opening.
	if (!m_pConstraint)
		Hop(ShouldIntercept() ? 256.0f : 128.0f);
}

// Refused while primed, already closed, or within 1.25 seconds of a shock. Callers that need it
// shut must ask again later.
void CNPC_RollerMine::Close()
{
	if (m_bIsPrimed || !m_bIsOpen || Now() < m_flShockTime)
		return;
	SetModel(kRollermineRollClosedModel);
	SetTouch(nullptr);
	NetworkSet(m_bIsOpen, false);
	m_iSoundEventFlags = 0;
}

// Takes over from ShockTouch after a shock. Once the shock time has passed, the next touch
// decides: a live hated or feared entity that is not flagged as no target is shocked again,
// anything else makes the spikes close.
void CNPC_RollerMine::CloseTouch(CBaseEntity* other)
{
	if (IgnoresTouch(other) || Now() < m_flShockTime)
		return;
	const bool deadNpc = other->IsNPC() && other->GetLifeState() != LIFESTATE_ALIVE;
	const int disposition = GetRelationshipDisposition(other);
	if (!deadNpc && !(other->GetFlags() & FL_NOTARGET) && (disposition == D_HT || disposition == D_FR))
		ShockTouch(other);
	else
		Close();
}

void CNPC_RollerMine::ShockTouch(CBaseEntity* victim)
{
	if (IgnoresTouch(victim) || m_bHeld || IsStuckToLiveVehicle() || Now() < m_flShockTime ||
		victim->ClassMatches(GetClassname()))
		return;
	const int disposition = GetRelationshipDisposition(victim);
	if (disposition != D_HT && disposition != D_FR)
		return;

	// Direction from victim to mine, flattened and then tilted up. For a victim straight along -x
	// this is (1, 0, 0.75), normalized to (0.8, 0, 0.6), so the mine leaves at (480, 0, 360). The
	// victim's force and impulse are the same vector reversed.
	Vector push = WorldSpaceCenter() - victim->WorldSpaceCenter();
	push.z = 0.0f;
	NormalizeVector(push);
	push.z = 0.75f;
	NormalizeVector(push);
	push *= kShockPush;

	SetStunned(sk_rollermine_stun_delay.GetFloat());
	// A friendly mine is stunned and nudges a player, but leaves before any damage, effect or
	// shock time.
	if (m_spawnflags & SF_ROLLERMINE_FRIENDLY)
	{
		if (victim->IsPlayer())
			victim->ApplyAbsVelocityImpulse(push * -0.5f);
		return;
	}
	SetTouch(&CNPC_RollerMine::CloseTouch);
	IPhysicsObject* physics = VPhysicsGetObject();
	if (physics)
		physics->SetVelocity(&push, nullptr);
	EmitSound("NPC_RollerMine.Shock");
	// Set before the damage is dealt, so a touch arriving meanwhile is turned away by the time
	// checks here and in CloseTouch.
	m_flShockTime = Now() + 1.25f;
	const float mass = physics ? physics->GetMass() : 1.0f;
	Vector nearest;
	// Damage lands on the point of the victim's bounds nearest the mine, not at its centre.
	victim->CollisionProp()->CalcNearestPoint(WorldSpaceCenter(), &nearest);
	CTakeDamageInfo info(this, this, push * (-mass * 10.0f), nearest, sk_rollermine_shock.GetFloat(), kDamageShock);
	victim->TakeDamage(info);
	if (victim->IsPlayer())
		victim->ApplyAbsVelocityImpulse(-push);
	ShockEffect(victim);
}

void CNPC_RollerMine::ShockEffect(CBaseEntity* victim)
{
	if (!victim)
		return;
	Vector point = victim->WorldSpaceCenter();
	auto* animating = dynamic_cast<CBaseAnimating*>(victim);
	// Zero stands for no such attachment; the effect then uses the victim's centre.
	const int attachment = animating ? animating->LookupAttachment("beam_damage") : 0;
	if (CBeam* beam = CBeam::BeamCreate("sprites/rollermine_shock.vmt", 4.0f))
	{
		beam->EntsInit(victim, this);
		if (attachment > 0)
		{
			beam->SetStartAttachment(attachment);
			QAngle angles;
			// Moves the point to the attachment, so the burst below appears where the beam meets
			// the victim.
			animating->GetAttachment(attachment, point, angles);
		}
		beam->SetEndAttachment(1);
		const bool player = victim->IsPlayer();
		beam->SetWidth(1.0f);
		beam->SetEndWidth(player ? 8.0f : 16.0f);
		beam->SetNoise(player ? 4.0f : 16.0f);
		beam->SetBrightness(255);
		beam->SetColor(255, 255, 255);
		beam->LiveForTime(player ? 0.2f : 0.5f);
		beam->RelinkBeam();
	}
	Vector toMine = WorldSpaceCenter() - point;
	NormalizeVector(toMine);
	if (!g_pTempEntsSystem)
		return;
	// Only clients whose potentially visible set includes the point receive the burst.
	CPVSFilter filter(point);
	g_pTempEntsSystem->GaussExplosion(filter, 0.0f, point, toMine, 0);
}

// --- hitting things ---------------------------------------------------------------------------------------------------

void CNPC_RollerMine::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	BaseClass::VPhysicsCollision(index, event);
	// The index is this mine's side of the pair, so its negation picks the other one.
	CBaseEntity* other = event->pEntities[!index];
	if (!m_bHeld && !IsStuckToLiveVehicle() && IsEnemyVehicle(other))
	{
		// Latching comes first and returns, so a mine that was to bury itself does not also run
		// EmbedTouch on the same hit.
		StickToVehicle(other);
		return;
	}
	if (m_bEmbedOnGroundImpact)
		EmbedTouch(other);
}

// Hostility is judged by the driver, not the vehicle: an empty one is never an enemy.
bool CNPC_RollerMine::IsEnemyVehicle(CBaseEntity* entity)
{
	IServerVehicle* vehicle = entity ? entity->GetServerVehicle() : nullptr;
	CBasePlayer* driver = vehicle ? vehicle->GetPassenger() : nullptr;
	if (!driver)
		return false;
	const int disposition = GetRelationshipDisposition(driver);
	return disposition == D_HT || disposition == D_FR;
}

void CNPC_RollerMine::EmbedTouch(CBaseEntity* other)
{
	if (IgnoresTouch(other))
		return;
	// Cleared by the first real contact of any kind, so a dropped mine that strikes something
	// other than the world first will not bury itself later.
	m_bEmbedOnGroundImpact = false;
	// Entity index 0 is the world.
	if (other->entindex() == 0)
	{
		m_bBuried = true;
		TraceResult ground;
		BuryIntoGround(&ground);
		VPhysicsDestroyObject();
		CreateVPhysics();
		UTIL_DecalTrace(&ground, "Rollermine.Crater");
		const QAngle& angles = GetAbsAngles();
		SendAntlionDust(ground.endpos, Vector(angles.x, angles.y, angles.z));
	}
	SetTouch(nullptr);
}

// --- vehicles ---------------------------------------------------------------------------------------------------------

void CNPC_RollerMine::QueueJolt()
{
	g_EventQueue.AddEventForEntity(this, "JoltVehicle", EngineRandomFloat(3.0f, 6.0f), nullptr, this);
}

void CNPC_RollerMine::StickToVehicle(CBaseEntity* vehicle)
{
	IPhysicsObject* vehiclePhysics = vehicle ? vehicle->VPhysicsGetObject() : nullptr;
	IPhysicsObject* physics = VPhysicsGetObject();
	// Wheels are refused, as are entities without a physics body.
	if (!vehiclePhysics || !physics || (vehiclePhysics->GetCallbackFlags() & kCallbackWheel) || !physenv)
		return;
	// Drops any earlier constraint and pending jolt, so that only one series of jolts runs. The
	// new handle is stored right after it, because this call clears it and ChirpToGroup matches
	// mines by it.
	UnstickFromVehicle();
	m_hVehicleStuckTo = vehicle;

	const float mass = physics->GetMass();
	constraint_fixedparams_t fixed;
	Matrix3x4 relative;
	// The mine's placement in the vehicle's frame, so the constraint holds it exactly where it
	// hit.
	PhysComputeRelativeTransform(vehiclePhysics, physics, relative);
	for (int row = 0; row < 3; ++row)
		for (int column = 0; column < 4; ++column)
			fixed.attachedRefXform[row][column] = relative[row][column];
	// Both limits grow with the mine's mass, so a heavier ball is not torn off by its own weight
	// sooner than a light one.
	fixed.constraint.forceLimit = mass * 200.0f;
	fixed.constraint.torqueLimit = mass * 800.0f;
	m_pConstraint = physenv->CreateFixedConstraint(vehiclePhysics, physics, nullptr, fixed);
	if (m_pConstraint)
		m_pConstraint->SetGameData(this);

	Vector shove = vehicle->WorldSpaceCenter() - GetAbsOrigin();
	NormalizeVector(shove);
	// Replaces the height of the unit direction, so the blow drives inward and down. Applied at
	// the mine's position rather than the centre, it can also turn the vehicle.
	shove.z = -0.75f;
	NormalizeVector(shove);
	vehiclePhysics->ApplyForceOffset(shove * (kShockPush * mass * 10.0f), GetAbsOrigin());

	Vector velocity;
	// Read after the shove, so the mine matches the vehicle's new motion at that point and does
	// not strain the constraint at once.
	vehiclePhysics->GetVelocityAtPoint(GetAbsOrigin(), &velocity);
	const Vector noSpin(0, 0, 0);
	physics->SetVelocity(&velocity, &noSpin);
	Open();
	ChirpToGroup();
	QueueJolt();
}

// Can be called when nothing is attached; the pickup and StickToVehicle do so without checking.
void CNPC_RollerMine::UnstickFromVehicle()
{
	if (m_pConstraint && physenv)
		physenv->DestroyConstraint(m_pConstraint);
	m_pConstraint = nullptr;
	g_EventQueue.CancelEventsForTarget(this, "JoltVehicle");
	m_hVehicleStuckTo = nullptr;
}

int CNPC_RollerMine::GatherVehicleGroup(CNPC_RollerMine** out, int size)
{
	if (size < 1)
		return 0;
	int count = 0;
	out[count++] = this;
	CBaseEntity* list[kMaxGroup];
	const Vector origin = GetAbsOrigin();
	const Vector half(256, 256, 256);
	const int found = UTIL_EntitiesInBox(list, kMaxGroup, origin - half, origin + half, FL_NPC);
	for (int i = 0; i < found && count < size; ++i)
	{
		auto* other = dynamic_cast<CNPC_RollerMine*>(list[i]);
		// Compares the handles' entities, so two mines that are on no vehicle match as well.
		if (other && other != this && other->m_hVehicleStuckTo.Get() == m_hVehicleStuckTo.Get())
			out[count++] = other;
	}
	return count;
}

void CNPC_RollerMine::ChirpToGroup()
{
	CNPC_RollerMine* group[kMaxGroup];
	const int count = GatherVehicleGroup(group, kMaxGroup);
	// Done even for a lone mine: for one second InputConstraintBroken ignores breaks, which covers
	// the jerk of the impact.
	for (int i = 0; i < count; ++i)
		group[i]->m_flPreventUnstickUntil = Now() + 1.0f;
	if (count < 2)
		return;
	EmitSound("NPC_RollerMine.Chirp");
	// Starts at 1 because entry 0 is this mine, which does not answer itself.
	for (int i = 1; i < count; ++i)
		g_EventQueue.AddEventForEntity(group[i], "RespondToChirp", EngineRandomFloat(2.0f, 3.0f), this, this);
}

void CNPC_RollerMine::InputJoltVehicle(InputData&)
{
	if (!IsStuckToLiveVehicle())
		return;
	CNPC_RollerMine* group[kMaxGroup];
	const int count = GatherVehicleGroup(group, kMaxGroup);
	// The whole group is protected, since the jolt shakes every mine on the vehicle, not just this
	// one.
	for (int i = 0; i < count; ++i)
		group[i]->m_flPreventUnstickUntil = Now() + 1.0f;
	CBaseEntity* vehicle = m_hVehicleStuckTo.Get();
	if (IPhysicsObject* vehiclePhysics = vehicle->VPhysicsGetObject())
	{
		Vector direction = vehicle->WorldSpaceCenter() - GetAbsOrigin();
		NormalizeVector(direction);
		// Always upward, so the jolt lifts the side where the mine sits. The force scales with the
		// vehicle's mass, which makes light and heavy ones jump alike.
		direction.z = EngineRandomFloat(0.5f, 1.0f);
		NormalizeVector(direction);
		vehiclePhysics->ApplyForceOffset(direction * (vehiclePhysics->GetMass() * EngineRandomFloat(150.0f, 250.0f)),
										 GetAbsOrigin());
	}
	EmitSound("NPC_RollerMine.JoltVehicle");
	ShockEffect(vehicle);
	QueueJolt();
}

void CNPC_RollerMine::InputConstraintBroken(InputData&)
{
	if (Now() < m_flPreventUnstickUntil)
		return;
	UnstickFromVehicle();
	Close();
	// Drops the torque left from before, so the freed ball does not drive off on a stale heading.
	ZeroRoll();
	SetStunned(sk_rollermine_stun_delay.GetFloat());
}

// --- the player's hands -----------------------------------------------------------------------------------------------

void CNPC_RollerMine::OnPhysGunPickup(CBasePlayer* player, int reason)
{
	// A punt only stuns: the mine is not held, keeps its vehicle, and fires no pickup output.
	if (reason == kPickupPunt)
	{
		SetStunned(sk_rollermine_stun_delay.GetFloat());
		return;
	}
	ZeroRoll();
	UnstickFromVehicle();
	m_OnPhysGunPickup.FireOutput(player, this);
	// While this is set, the movement task fails, a charge completes, ShockTouch does nothing and
	// collisions do not latch onto vehicles.
	m_bHeld = true;
	m_RollerController.Off();
	EmitSound("NPC_RollerMine.Held");
}

void CNPC_RollerMine::OnPhysGunDrop(CBasePlayer* player, int reason)
{
	m_bHeld = false;
	SetStunned(sk_rollermine_stun_delay.GetFloat());
	// The torque was zeroed at pickup, so switching the controller back on does not by itself
	// start a roll.
	m_RollerController.On();
	if (reason == kDropThrown)
	{
		if (m_bIsOpen)
		{
			// SpikeTouch has an empty body, so it replaces the shock handler with one that does
			// nothing on contact.
			SetTouch(&CNPC_RollerMine::SpikeTouch);
			if (IPhysicsObject* physics = VPhysicsGetObject())
				physics->SetCallbackFlags(physics->GetCallbackFlags() | kCallbackTouches);
		}
		EmitSound("NPC_RollerMine.Tossed");
	}
	m_OnPhysGunDrop.FireOutput(player, this);
}

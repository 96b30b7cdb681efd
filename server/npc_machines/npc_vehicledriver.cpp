// The vehicle driver: finding and holding its vehicle, its inputs, schedules
// and tasks, the spline it drives along and the steering that follows it.
#include "server/npc_machines/npc_vehicledriver.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/ai_navigation/vehicle_path_segment.h"
#include "server/animation/relationships.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/kr2_classes.h"
#include "server/vehicles/vehicle_base.h"
#include "server/world/pathtrack.h"
#include "shared/animation/activities.h"

// Its bits switch on the boxes and lines drawn by the driving code.
extern ConVar ai_debug_nav;

namespace
{
using D = CNPC_VehicleDriver;

const char* const kModel = "models/roller_vehicledriver.mdl";
// The vehicle scripts give top speeds in miles per hour; the driver works in units per second.
constexpr float kMilesPerHourToUnits = 17.6f;
// Above this many units per second of difference the driver brakes rather than coasting.
constexpr float kBrakeMargin = 200.0f;
// Extra height above the track for a teleported vehicle, on top of half its own height.
constexpr float kTeleportLift = 8.0f;

const char* const kDriverScheduleTexts[] = {
	"Schedule SCHED_VEHICLEDRIVER_INACTIVE Tasks TASK_WAIT_INDEFINITE 0 Interrupts COND_PROVOKED",
	"Schedule SCHED_VEHICLEDRIVER_COMBAT_WAIT Tasks TASK_WAIT 5 Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE"
	" COND_HEAVY_DAMAGE COND_PROVOKED COND_CAN_RANGE_ATTACK1 COND_CAN_RANGE_ATTACK2",
	"Schedule SCHED_VEHICLEDRIVER_DRIVE_PATH Tasks TASK_VEHICLEDRIVER_GET_PATH 0 TASK_WALK_PATH 9999"
	" TASK_WAIT_FOR_MOVEMENT 0 TASK_WAIT_PVS 0 Interrupts COND_NEW_ENEMY COND_PROVOKED",
};

CAI_ClassScheduleIdSpace g_vehicleDriverSpace;

// Built on the first call and kept for the rest of the run. A schedule or task name in the texts
// above must also stand in the lists here, or it has no number to go by.
CAI_ClassSchedules& DriverSchedules()
{
	static CAI_ClassSchedules schedules(
		"CNPC_VehicleDriver", &g_vehicleDriverSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_VEHICLEDRIVER_INACTIVE", D::SCHED_VEHICLEDRIVER_INACTIVE},
			{"SCHED_VEHICLEDRIVER_COMBAT_WAIT", D::SCHED_VEHICLEDRIVER_COMBAT_WAIT},
			{"SCHED_VEHICLEDRIVER_DRIVE_PATH", D::SCHED_VEHICLEDRIVER_DRIVE_PATH},
		},
		{
			{"TASK_VEHICLEDRIVER_GET_PATH", D::TASK_VEHICLEDRIVER_GET_PATH},
		},
		{}, std::vector<const char*>(std::begin(kDriverScheduleTexts), std::end(kDriverScheduleTexts)));
	return schedules;
}

// A zero vector gives zero back, not a division by zero, and its length is reported as 0 so
// callers can tell. The length may be left out by passing null.
Vector Normalized(const Vector& v, float* length)
{
	const float l = v.Length();
	if (length)
		*length = l;
	return l > 0.0f ? v / l : Vector(0, 0, 0);
}
} // namespace

CAI_ClassScheduleIdSpace& CNPC_VehicleDriver::AccessVehicleDriverIdSpace() { return g_vehicleDriverSpace; }

// The interface pointer, the segments and the teleport flag are not in this list; OnRestore renews
// the first two.
DATA_BEGIN(CNPC_VehicleDriver)
DATA_KEYFIELD(m_iszVehicleName, FIELD_STRING, "vehicle")
DATA_FIELD(m_hVehicleEntity, FIELD_EHANDLE)
DATA_FIELD(m_vecDesiredVelocity, FIELD_VECTOR)
DATA_FIELD(m_vecDesiredPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecPrevPoint, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecPrevPrevPoint, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecPostPoint, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecPostPostPoint, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flDistanceAlongSpline, FIELD_FLOAT)
DATA_KEYFIELD(m_flDriversMaxSpeed, FIELD_FLOAT, "drivermaxspeed")
DATA_KEYFIELD(m_flDriversMinSpeed, FIELD_FLOAT, "driverminspeed")
DATA_FIELD(m_flMaxSpeed, FIELD_FLOAT)
DATA_FIELD(m_flGoalSpeed, FIELD_FLOAT)
DATA_FIELD(m_flSteering, FIELD_FLOAT)
DATA_INPUTFUNC(FIELD_FLOAT, "SetDriversMaxSpeed", InputSetDriversMaxSpeed)
DATA_INPUTFUNC(FIELD_FLOAT, "SetDriversMinSpeed", InputSetDriversMinSpeed)
DATA_INPUTFUNC(FIELD_VOID, "StartForward", InputStartForward)
DATA_INPUTFUNC(FIELD_VOID, "Stop", InputStop)
DATA_INPUTFUNC(FIELD_VOID, "StartFiring", InputStartFiring)
DATA_INPUTFUNC(FIELD_VOID, "StopFiring", InputStopFiring)
DATA_INPUTFUNC(FIELD_STRING, "GotoPathCorner", InputGotoPathCorner)
DATA_END()

QV_ENTITY_FACTORY(npc_vehicledriver, CNPC_VehicleDriver);

CNPC_VehicleDriver::CNPC_VehicleDriver() = default;
CNPC_VehicleDriver::~CNPC_VehicleDriver() = default;

bool CNPC_VehicleDriver::EnsureClassRegistered() { return DriverSchedules().EnsureLoaded(); }
bool CNPC_VehicleDriver::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

CAI_ClassScheduleIdSpace* CNPC_VehicleDriver::GetClassScheduleIdSpace()
{
	// Loads the schedules before the id space is handed out, so the caller does not get an empty
	// one.
	EnsureClassRegistered();
	return &g_vehicleDriverSpace;
}

void CNPC_VehicleDriver::Precache()
{
	PrecacheModel(kModel);
	BaseClass::Precache();
}

void CNPC_VehicleDriver::Spawn()
{
	Precache();
	SetModel(kModel);
	SetDriverBox();
	SetHealth(1);
	SetMaxHealth(1);
	SetSolid(SHAPE_BBOX);
	// The driver shares the vehicle's place, so it must not block it; it is also undrawn and has
	// no movement of its own.
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_NONE);
	AddEffects(EFFECTF_NODRAW);
	AddFlag(FL_NPC);
	CapabilitiesAdd(0x1 | 0x40);

	m_flMaxSpeed = 0.0f;
	m_flGoalSpeed = 0.0f;
	m_vecDesiredVelocity = m_vecDesiredPosition = Vector(0, 0, 0);
	m_vecPrevPoint = m_vecPrevPrevPoint = m_vecPostPoint = m_vecPostPostPoint = Vector(0, 0, 0);
	m_flSteering = 45.0f;
	// Progress starts a fifth of the way along the first segment, so the first point steered for
	// lies ahead of the car.
	m_flDistanceAlongSpline = 0.2f;
	m_pCurrentSegment.reset();
	m_pNextSegment.reset();

	InitializeNPC();
	// The NPC set-up makes every NPC mortal; the driver is not hit.
	SetLifeState(LIFESTATE_ALIVE);
	// This and the lines after it repeat settings made above because InitializeNPC comes between;
	// set only before it, they could be lost.
	SetTakeDamage(DAMAGEABLE_NO);
	SetHealth(1);
	SetMaxHealth(1);
	SetDriverBox();
}

void CNPC_VehicleDriver::SetDriverBox()
{
	// The box that must straddle each end plane: wider than a think's travel at speed.
	// A hull of that size, so that the NPC's own hull upkeep keeps it and its routes are
	// built for a car, not for someone on foot.
	SetHullType(HULL_LARGE_CENTERED);
	SetHullSizeNormal(true);
}

void CNPC_VehicleDriver::StartNPC()
{
	// The driver sits in its vehicle: it never drops to the ground below.
	const bool stays = (m_spawnflags & SF_NPC_NO_FALL_TO_GROUND) != 0;
	// The flag is added just for the base call and taken away again if the map had not set it, so
	// the driver's own flags come out unchanged.
	AddSpawnFlags(SF_NPC_NO_FALL_TO_GROUND);
	BaseClass::StartNPC();
	if (!stays)
		RemoveSpawnFlags(SF_NPC_NO_FALL_TO_GROUND);
	SetDriverBox();
}

void CNPC_VehicleDriver::Activate()
{
	// Not the NPC activation: the driver takes its place from the vehicle, not the ground.
	CBaseAnimating::Activate();
	// The handle is saved with the driver, so one that already holds a vehicle does not look for
	// it again.
	if (m_hVehicleEntity.Get())
		return;
	const char* ownName = GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : "";
	if (m_iszVehicleName == STRING_NONE)
	{
		// Having no name, no entity of that name or no vehicle an NPC can drive all end the same
		// way: a warning, and the driver is removed.
		Warning("npc_vehicledriver %s has no vehicle to drive.\n", ownName);
		UTIL_Remove(this);
		return;
	}
	CBaseEntity* vehicle = gEntList.FindEntityByName(nullptr, m_iszVehicleName);
	if (!vehicle)
	{
		Warning("npc_vehicledriver %s couldn't find his vehicle named %s.\n", ownName, STRING(m_iszVehicleName));
		UTIL_Remove(this);
		return;
	}
	IServerVehicle* driving = vehicle->GetServerVehicle();
	if (!driving || !driving->NPC_CanDrive())
	{
		Warning("npc_vehicledriver %s doesn't know how to drive vehicle %s.\n", ownName, STRING(m_iszVehicleName));
		UTIL_Remove(this);
		return;
	}
	// Handle and interface are set together and before RecalculateSpeeds, which does nothing
	// without the interface.
	m_hVehicleEntity = vehicle;
	m_pVehicleInterface = driving;
	SetAbsOrigin(vehicle->WorldSpaceCenter());
	SetLocalAngles(vehicle->GetAbsAngles());
	driving->NPC_SetDriver(this);
	RecalculateSpeeds();
}

void CNPC_VehicleDriver::OnRestore()
{
	BaseClass::OnRestore();
	// The interface pointer is not saved, so it is fetched again from the vehicle; a vehicle that
	// is gone leaves it null.
	CBaseEntity* vehicle = m_hVehicleEntity.Get();
	m_pVehicleInterface = vehicle ? vehicle->GetServerVehicle() : nullptr;
	// The segments are not saved: the next drive step starts the curve afresh from where the car is.
	m_pCurrentSegment.reset();
	m_pNextSegment.reset();
}

void CNPC_VehicleDriver::UpdateOnRemove()
{
	// The handle is tested too, because the interface comes from the vehicle and must not be
	// called once the vehicle is gone.
	if (m_pVehicleInterface && m_hVehicleEntity.Get())
		m_pVehicleInterface->NPC_SetDriver(nullptr);
	m_pVehicleInterface = nullptr;
	BaseClass::UpdateOnRemove();
}

int CNPC_VehicleDriver::Classify() { return CLASS_METROPOLICE; }

int CNPC_VehicleDriver::GetRelationshipDisposition(CBaseEntity* target)
{
	// While this global state is on, the driver is neutral to players.
	if (target && target->Classify() == CLASS_PLAYER && GlobalEntity_GetStateByName("tamber_precriminal") == GLOBAL_ON)
		return D_NU;
	return BaseClass::GetRelationshipDisposition(target);
}

// Gives 0 without a vehicle or its parameters, which makes the driver's maximum 0 and keeps it on
// the brake. A script speed of 60 comes out as 1056 units per second.
float CNPC_VehicleDriver::VehicleTopSpeed() const
{
	if (!m_pVehicleInterface)
		return 0.0f;
	const vehicleparams_t* params = m_pVehicleInterface->GetVehicleParams();
	return params ? params->engine.maxSpeed * kMilesPerHourToUnits : 0.0f;
}

Vector CNPC_VehicleDriver::VehicleVelocity() const
{
	CBaseEntity* vehicle = m_hVehicleEntity.Get();
	if (!vehicle)
		return Vector(0, 0, 0);
	Vector velocity(0, 0, 0);
	// A physics body knows its real speed; the entity's own velocity is used only when there is no
	// body.
	if (IPhysicsObject* body = vehicle->VPhysicsGetObject())
		body->GetVelocity(&velocity, nullptr);
	else
		velocity = vehicle->GetAbsVelocity();
	return velocity;
}

void CNPC_VehicleDriver::RecalculateSpeeds()
{
	if (!m_pVehicleInterface)
		return;
	// The driver's maximum is a share of the top speed: 0.5 of 1056 gives 528. Any call here also
	// undoes the zero that InputStop sets.
	m_flMaxSpeed = m_flDriversMaxSpeed * VehicleTopSpeed();
	if (const vehicleparams_t* params = m_pVehicleInterface->GetVehicleParams())
		m_flSteering = params->steering.degrees;
}

bool CNPC_VehicleDriver::IsVehicleCarried() const
{
	CBaseEntity* vehicle = m_hVehicleEntity.Get();
	return vehicle && vehicle->GetMoveParent();
}

// Clears the driver's own points and curve only; the navigator's goal and the goal entity are left
// to the caller. The zeroed position is what SteerVehicle takes as having nowhere to go, and
// without segments the next drive step starts a new curve.
void CNPC_VehicleDriver::ClearWaypointsAndGoal()
{
	m_vecDesiredPosition = m_vecPostPoint = m_vecPostPostPoint = Vector(0, 0, 0);
	m_vecDesiredVelocity = Vector(0, 0, 0);
	m_pCurrentSegment.reset();
	m_pNextSegment.reset();
	m_flDistanceAlongSpline = 0.2f;
}

// --- inputs ----------------------------------------------------------------------------------------------

void CNPC_VehicleDriver::InputSetDriversMaxSpeed(InputData& data)
{
	m_flDriversMaxSpeed = data.value.Float();
	RecalculateSpeeds();
}

void CNPC_VehicleDriver::InputSetDriversMinSpeed(InputData& data)
{
	// The minimum is read on each drive step, as the floor for slowing down in turns.
	m_flDriversMinSpeed = data.value.Float();
	RecalculateSpeeds();
}

void CNPC_VehicleDriver::WakeToAlert()
{
	// Only an idle driver is raised; one already in combat keeps its state.
	if (GetState() != NPC_STATE_IDLE)
		return;
	// The ideal too: the next schedule choice would otherwise put it back to idle.
	SetState(NPC_STATE_ALERT);
	m_IdealNPCState = NPC_STATE_ALERT;
}

void CNPC_VehicleDriver::InputStartForward(InputData&)
{
	// The flag must go, or SelectSchedule would put the driver straight back to idle.
	RemoveSpawnFlags(SF_VEHICLEDRIVER_INACTIVE);
	WakeToAlert();
	// The inactive schedule waits without end and this condition is its only interrupt.
	SetCondition(COND_PROVOKED);
	// Gives back the speed that InputStop took away.
	RecalculateSpeeds();
}

// Path and goal are kept, so "StartForward" carries on along the same route. A new maximum speed
// sent by input also ends the stop.
void CNPC_VehicleDriver::InputStop(InputData&) { m_flMaxSpeed = 0.0f; }

void CNPC_VehicleDriver::InputStartFiring(InputData&)
{
	// Asking the driver to fire also wakes it from being inactive, though its state is left as it
	// is.
	RemoveSpawnFlags(SF_VEHICLEDRIVER_INACTIVE);
	SetCondition(COND_PROVOKED);
	if (!m_pVehicleInterface)
		return;
	const struct
	{
		bool has;
		int capability;
		bool primary;
	} guns[] = {{m_pVehicleInterface->NPC_HasPrimaryWeapon(), bits_CAP_INNATE_RANGE_ATTACK1, true},
				{m_pVehicleInterface->NPC_HasSecondaryWeapon(), bits_CAP_INNATE_RANGE_ATTACK2, false}};
	for (const auto& gun : guns)
	{
		// A gun the vehicle lacks adds no capability and no range.
		if (!gun.has)
			continue;
		CapabilitiesAdd(gun.capability);
		float minRange = 0.0f, maxRange = 0.0f;
		if (gun.primary)
			m_pVehicleInterface->Weapon_PrimaryRanges(&minRange, &maxRange);
		else
			m_pVehicleInterface->Weapon_SecondaryRanges(&minRange, &maxRange);
		// Both distances only grow. With a look distance of 2048 and a gun that reaches 3000, the
		// driver sees to 3000; a second gun that reaches 1000 changes nothing.
		if (m_flDistTooFar < maxRange || GetSenses()->GetDistLook() < maxRange)
		{
			m_flDistTooFar = std::max(m_flDistTooFar, maxRange);
			SetSensesDistance(std::max(GetSenses()->GetDistLook(), maxRange));
		}
	}
}

void CNPC_VehicleDriver::InputStopFiring(InputData&)
{
	// Only the ability to attack is taken away; the longer sight stays, and so does the drive
	// along the path.
	CapabilitiesRemove(bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_INNATE_RANGE_ATTACK2);
}

void CNPC_VehicleDriver::InputGotoPathCorner(InputData& data)
{
	const char* name = data.value.String();
	// An empty name is treated like one that is not found: a warning, and the present route goes
	// on.
	CBaseEntity* corner = name && *name ? gEntList.FindEntityByName(nullptr, name) : nullptr;
	if (!corner)
	{
		Warning("npc_vehicledriver %s couldn't find entity named %s\n", GetDebugName(), name ? name : "");
		return;
	}
	// The old curve goes first, or the driver would go on steering along it toward the new corner.
	ClearWaypointsAndGoal();
	SetGoalEnt(corner);
	WakeToAlert();
	SetCondition(COND_PROVOKED);
	InputData none{};
	// Sent through the start input, so a driver that was stopped or inactive sets off as well.
	InputStartForward(none);
}

// --- schedules and tasks ---------------------------------------------------------------------------------

int CNPC_VehicleDriver::SelectSchedule()
{
	// The driver rides in its vehicle, so being off the ground must not choose its schedule.
	ClearCondition(COND_FLOATING_OFF_GROUND);
	if (m_spawnflags & SF_VEHICLEDRIVER_INACTIVE)
	{
		SetState(NPC_STATE_IDLE);
		return SCHED_VEHICLEDRIVER_INACTIVE;
	}
	// A goal comes before combat; on the way the guns are fired from RunTask, without leaving the
	// path.
	if (GetGoalEnt())
		return SCHED_VEHICLEDRIVER_DRIVE_PATH;
	if (GetState() != NPC_STATE_COMBAT || HasCondition(COND_NEW_ENEMY) || HasCondition(COND_ENEMY_DEAD))
		return BaseClass::SelectSchedule();
	if (!HasCondition(COND_SEE_ENEMY))
		return SCHED_VEHICLEDRIVER_COMBAT_WAIT;
	// The secondary weapon is preferred when both could fire.
	if (HasCondition(COND_CAN_RANGE_ATTACK2))
		return SCHED_RANGE_ATTACK2;
	if (HasCondition(COND_CAN_RANGE_ATTACK1))
		return SCHED_RANGE_ATTACK1;
	return SCHED_VEHICLEDRIVER_COMBAT_WAIT;
}

int CNPC_VehicleDriver::TranslateSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	case SCHED_ALERT_FACE:
		return SCHED_ALERT_STAND;
	case SCHED_COMBAT_FACE:
		// Facing the enemy would mean turning on the spot, so the driver takes whatever a chase
		// translates to. The call back into this function goes one level deep, as a chase falls to
		// the default case.
		return TranslateSchedule(SCHED_CHASE_ENEMY);
	// Both failures end as the plain fail schedule and are not passed on to the base.
	case SCHED_CHASE_ENEMY_FAILED:
	case SCHED_FAIL:
		return SCHED_FAIL;
	default:
		return BaseClass::TranslateSchedule(scheduleType);
	}
}

void CNPC_VehicleDriver::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_VEHICLEDRIVER_GET_PATH:
	{
		CBaseEntity* goal = GetGoalEnt();
		if (!goal)
		{
			TaskFail(FAIL_NO_TARGET);
			return;
		}
		CheckForTeleport();
		// Read again because the teleport may have reached the end of the path and cleared the
		// goal.
		goal = GetGoalEnt();
		if (!goal)
		{
			TaskFail(FAIL_NO_TARGET);
			return;
		}
		if (ai_debug_nav.GetInt() & DEBUG_DRIVER_POINTS)
			DebugOverlay_Box(goal->GetAbsOrigin(), Vector(-50, -50, -50), Vector(50, 50, 50), 255, 255, 255, 0, 5.0f);
		// The chain itself is the route: corner after corner, no node graph.
		AI_NavGoal_t route(GOALTYPE_PATHCORNER, goal->GetAbsOrigin(), ACT_WALK, -1.0f,
						   AIN_NO_PATHCORNER_PATHFINDING, goal);
		// A goal the navigator refuses fails the task here, before any driving is tried.
		if (!GetNavigator()->SetGoal(route))
		{
			TaskFail(FAIL_NO_ROUTE);
			return;
		}
		TaskComplete();
		return;
	}
	case TASK_WAIT_FOR_MOVEMENT:
	{
		CAI_Navigator* navigator = GetNavigator();
		if (!navigator->IsGoalSet())
		{
			// With no goal there is nothing to wait for, so the schedule moves on at once.
			TaskComplete();
			navigator->StopMoving();
		}
		else if (!navigator->IsGoalActive())
		{
			SetIdealActivity(navigator->GetArrivalActivity());
		}
		return;
	}
	case TASK_RUN_PATH:
	case TASK_WALK_PATH:
	case TASK_FACE_IDEAL:
	case TASK_FACE_ENEMY:
		// Walking, running and facing are finished as soon as they start; the vehicle does the
		// moving and turning.
		TaskComplete();
		return;
	default:
		BaseClass::StartTask(task);
	}
}

void CNPC_VehicleDriver::FireGun(bool primary)
{
	CBaseEntity* enemy = GetEnemy();
	// Without an enemy or a vehicle nothing is fired, so callers need not check the vehicle.
	if (!enemy || !m_pVehicleInterface)
		return;
	// The aim point is found once and given to the gun before it is fired.
	const Vector target = enemy->BodyTarget(GetAbsOrigin(), false);
	if (primary)
	{
		m_pVehicleInterface->NPC_AimPrimaryWeapon(target);
		m_pVehicleInterface->NPC_PrimaryFire();
	}
	else
	{
		m_pVehicleInterface->NPC_AimSecondaryWeapon(target);
		m_pVehicleInterface->NPC_SecondaryFire();
	}
}

void CNPC_VehicleDriver::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_RANGE_ATTACK1:
	case TASK_RANGE_ATTACK2:
		if (!GetEnemy())
		{
			TaskFail(FAIL_NO_ENEMY);
			return;
		}
		FireGun(task->iTask == TASK_RANGE_ATTACK1);
		// One call to the gun for each task; to go on firing, the schedule has to be chosen again.
		TaskComplete();
		return;
	case TASK_WAIT_FOR_MOVEMENT:
		// Shots in passing: the driver does not stop to fire.
		if (GetEnemy() && HasCondition(COND_SEE_ENEMY))
		{
			// Both guns are tested on their own, so they can fire in the same think.
			if (HasCondition(COND_CAN_RANGE_ATTACK2))
				FireGun(false);
			if (HasCondition(COND_CAN_RANGE_ATTACK1))
				FireGun(true);
		}
		BaseClass::RunTask(task);
		return;
	default:
		BaseClass::RunTask(task);
	}
}

// Gives one condition, or 0 when there is no vehicle or the gun is still waiting for its next
// shot. The tests run in order, so range is judged only for a gun that is ready, and direction
// only for a primary gun in range.
int CNPC_VehicleDriver::GunConditions(bool primary, float dot, float distance)
{
	if (!m_pVehicleInterface)
		return 0;
	const float nextFire =
		primary ? m_pVehicleInterface->Weapon_PrimaryCanFireAt() : m_pVehicleInterface->Weapon_SecondaryCanFireAt();
	if (nextFire > Now())
		return 0;
	float minRange = 0.0f, maxRange = 0.0f;
	if (primary)
		m_pVehicleInterface->Weapon_PrimaryRanges(&minRange, &maxRange);
	else
		m_pVehicleInterface->Weapon_SecondaryRanges(&minRange, &maxRange);
	// Both ends of the range are allowed: with 100 to 3000, distances of 100 and 3000 can fire, 99
	// is too close and 3001 too far.
	if (distance < minRange)
		return COND_TOO_CLOSE_TO_ATTACK;
	if (distance > maxRange)
		return COND_TOO_FAR_TO_ATTACK;
	if (primary)
	{
		CBaseEntity* vehicle = m_hVehicleEntity.Get();
		CBaseEntity* enemy = GetEnemy();
		if (vehicle && enemy)
		{
			Vector forward;
			vehicle->GetVectors(&forward, nullptr, nullptr);
			// Refused only when both hold: the enemy is behind the vehicle's middle and the gun's
			// dot is between -0.5 and 0.5. The secondary gun has no such test.
			if (DotProduct(forward, enemy->GetAbsOrigin() - vehicle->GetAbsOrigin()) < 0.0f && std::fabs(dot) < 0.5f)
				return COND_NOT_FACING_ATTACK;
		}
		return COND_CAN_RANGE_ATTACK1;
	}
	return COND_CAN_RANGE_ATTACK2;
}

int CNPC_VehicleDriver::RangeAttack1Conditions(float dot, float distance) { return GunConditions(true, dot, distance); }
int CNPC_VehicleDriver::RangeAttack2Conditions(float dot, float distance) { return GunConditions(false, dot, distance); }

// --- driving ---------------------------------------------------------------------------------------------

void CNPC_VehicleDriver::PrescheduleThink()
{
	CBaseEntity* vehicle = m_hVehicleEntity.Get();
	if (!vehicle)
	{
		// The driver does not outlast its vehicle.
		UTIL_Remove(this);
		return;
	}
	// The driver is moved with the vehicle on every think, since its place and box decide when an
	// end plane is reached.
	SetAbsOrigin(vehicle->WorldSpaceCenter());
	SetAbsAngles(vehicle->GetAbsAngles());
	if (GetState() == NPC_STATE_IDLE)
	{
		// An idle driver holds the car and does not let it roll.
		if (m_pVehicleInterface)
			m_pVehicleInterface->NPC_Brake();
		return;
	}
	if (IsVehicleCarried())
	{
		// A vehicle attached to something else cannot be driven. The route is dropped altogether,
		// so once set down it waits for a new goal.
		SetState(NPC_STATE_IDLE);
		ClearWaypointsAndGoal();
		GetNavigator()->ClearGoal();
		SetGoalEnt(nullptr);
		return;
	}
	DriveVehicle();
}

// Returns true on every path, as the vehicle does the moving and the NPC's own movement must not
// run as well. It drives only with a speed above 0, a vehicle that is not carried and an active
// goal, and brakes otherwise.
bool CNPC_VehicleDriver::OverrideMove(float interval)
{
	if (!m_hVehicleEntity.Get() || !m_pVehicleInterface)
		return true;
	if (m_flMaxSpeed != 0.0f && !IsVehicleCarried() && GetNavigator()->IsGoalActive())
	{
		DriveAlongSpline(interval);
		return true;
	}
	m_pVehicleInterface->NPC_Brake();
	// The progress follows the car while it rolls to a stop: left behind, the point it steers
	// for after "StartForward" would lie at its back, and a car at a standstill cannot reverse
	// (its controls count speed 0 as forward and brake for a reverse).
	AdvanceAlongSpline(interval, m_pCurrentSegment.get());
	return true;
}

// Progress is a share of a segment, not a distance. At 400 units per second, 0.1 s on a segment of
// 800 units adds 0.05.
void CNPC_VehicleDriver::AdvanceAlongSpline(float interval, const VehiclePathSegment* segment)
{
	if (!segment)
		return;
	const float length = segment->GetLength();
	// A segment of no length is travelled in no time: nothing to divide by.
	if (length > 0.0f && !segment->IsDegenerate())
		m_flDistanceAlongSpline += interval * (VehicleVelocity().Length() / length);
	// 0 to 1 is the current segment and 1 to 2 the next one; there is no third segment to run on
	// to.
	m_flDistanceAlongSpline = std::clamp(m_flDistanceAlongSpline, 0.0f, 2.0f);
}

void CNPC_VehicleDriver::RecalculatePostPoints()
{
	const AI_Waypoint_t* current = GetNavigator()->GetCurWaypoint();
	const AI_Waypoint_t* post = current ? current->GetNext() : nullptr;
	// Near the end of the route the missing points repeat the last real one, so a segment can have
	// no length; IsDegenerate tells those apart.
	m_vecPostPoint = post ? post->vecLocation : m_vecDesiredPosition;
	const AI_Waypoint_t* postPost = post ? post->GetNext() : nullptr;
	m_vecPostPostPoint = postPost ? postPost->vecLocation : m_vecPostPoint;
}

// Each segment is given four points in order, and the next one uses the same row moved on by one.
// The points must therefore be up to date before this is called.
void CNPC_VehicleDriver::RebuildSegments()
{
	m_pCurrentSegment =
		std::make_unique<VehiclePathSegment>(m_vecPrevPrevPoint, m_vecPrevPoint, m_vecDesiredPosition, m_vecPostPoint);
	m_pNextSegment =
		std::make_unique<VehiclePathSegment>(m_vecPrevPoint, m_vecDesiredPosition, m_vecPostPoint, m_vecPostPostPoint);
}

void CNPC_VehicleDriver::DriveAlongSpline(float interval)
{
	CBaseEntity* vehicle = m_hVehicleEntity.Get();
	const AI_Waypoint_t* waypoint = GetNavigator()->GetCurWaypoint();
	if (!vehicle || !waypoint)
		return;
	// There is no curve at the start, after a teleport, after a new goal and after a restore. It
	// then begins at the car, which stands for both points behind it.
	if (!m_pCurrentSegment)
	{
		m_vecPrevPoint = m_vecPrevPrevPoint = GetAbsOrigin();
		m_vecDesiredPosition = waypoint->vecLocation;
		RecalculatePostPoints();
		RebuildSegments();
		m_flDistanceAlongSpline = 0.2f;
	}

	Vector mins, maxs;
	CollisionProp()->WorldSpaceAABB(&mins, &maxs);
	// A degenerate next segment ends where the current one does: only the current one says so.
	const bool reached = m_pCurrentSegment->ReachedBy(mins, maxs) ||
						 (!m_pNextSegment->IsDegenerate() && m_pNextSegment->ReachedBy(mins, maxs));
	if (reached)
	{
		// False means that the route has ended and the segments are gone, so nothing below may use
		// them.
		if (!WaypointReached())
			return;
		// A teleport on the way starts the curve afresh from where the vehicle now is.
		if (!m_pCurrentSegment)
			return;
	}

	const VehiclePathSegment* segment = m_pCurrentSegment.get();
	// Progress past 1 steers for a point on the next segment: 1.3 is 0.3 of the way along it.
	if (m_flDistanceAlongSpline > 1.0f && !m_pNextSegment->IsDegenerate())
		segment = m_pNextSegment.get();
	AdvanceAlongSpline(interval, segment);
	const float fraction = m_flDistanceAlongSpline > 1.0f ? m_flDistanceAlongSpline - 1.0f : m_flDistanceAlongSpline;

	// From here the wanted direction is a mix of two: along the curve, and toward the point on it.
	// A car far off the curve heads straight for the point.
	const Vector target = segment->GetPoint(fraction);
	float tangentLength = 0.0f, towardLength = 0.0f;
	const Vector tangent = Normalized(segment->GetTangent(fraction), &tangentLength);
	const Vector toward = Normalized(target - GetAbsOrigin(), &towardLength);
	Vector desired;
	if (tangentLength <= 0.0f)
		desired = toward;
	else if (0.75f * tangentLength < towardLength)
		desired = toward * tangentLength;
	else
	{
		// At the point itself the blend is 0 and the direction is that of the curve alone; it
		// grows with the distance from the point.
		const float blend = towardLength / (0.5f * tangentLength);
		desired = tangent + (toward * tangentLength - tangent) * blend;
	}

	// Only the direction is kept; the speed comes from the two steps below.
	const Vector direction = Normalized(desired, nullptr);
	Vector right;
	vehicle->GetVectors(nullptr, &right, nullptr);
	// Slows down for turns. Straight ahead or behind the factor is 1; 60 degrees off the car's
	// nose it would be 0.13, and a minimum of 0.3 raises it to 0.3.
	const float factor = std::max(1.0f - std::fabs(DotProduct(direction, right)), m_flDriversMinSpeed);
	m_vecDesiredVelocity = direction * (factor * m_flMaxSpeed);

	DrawDriveDebug(target);
}

// Moves the points and segments on by one waypoint. True means there is a new waypoint to drive
// to; false means there was none or the route is finished, and a finished route is cleared with
// its goal.
bool CNPC_VehicleDriver::WaypointReached()
{
	// The older point must be taken before the newer one is overwritten.
	m_vecPrevPrevPoint = m_vecPrevPoint;
	// The car's real place is used, not the waypoint, so the next curve starts where the car
	// passed.
	m_vecPrevPoint = GetAbsOrigin();
	CAI_Navigator* navigator = GetNavigator();
	const AI_Waypoint_t* waypoint = navigator->GetCurWaypoint();
	if (!waypoint)
		return false;

	// Asked before the path is advanced, while the waypoint just reached is still the current one.
	const bool finished = navigator->CurWaypointIsGoal();
	if (!finished)
	{
		CBaseEntity* corner = (waypoint->Flags() & bits_WP_TO_PATHCORNER) ? waypoint->hPathCorner.Get() : nullptr;
		// A corner's speed is the driver's pace from there on; 0 stops it until told otherwise.
		if (corner && corner->m_flSpeed >= 0.0f)
		{
			// Speeds from 0 to 1 are shares of the top speed; a negative one is passed over and
			// the driver keeps its pace.
			if (corner->m_flSpeed <= 1.0f)
			{
				m_flDriversMaxSpeed = corner->m_flSpeed;
				RecalculateSpeeds();
			}
			else
			{
				Warning("path_track %s tried to tell the npc_vehicledriver to set speed to %.3f. npc_vehicledriver "
						"only accepts values between 0 and 1.\n",
						corner->GetDebugName(), corner->m_flSpeed);
			}
		}
	}
	// Only after the corner's speed has been read, since this moves the navigator off that
	// waypoint.
	navigator->AdvancePath();
	const AI_Waypoint_t* next = finished ? nullptr : navigator->GetCurWaypoint();
	if (!next)
	{
		ClearWaypointsAndGoal();
		navigator->ClearGoal();
		// A waypoint can be reached with no task running, and then there is none to complete.
		if (GetTask())
			TaskComplete();
		// With a goal left in place, SelectSchedule would choose the drive schedule again.
		SetGoalEnt(nullptr);
		return false;
	}
	m_vecDesiredPosition = next->vecLocation;
	RecalculatePostPoints();
	// The next segment is taken over as it is, so the curve the car may already be on does not
	// change; only the one after it is built anew.
	m_pCurrentSegment = std::move(m_pNextSegment);
	m_pNextSegment =
		std::make_unique<VehiclePathSegment>(m_vecPrevPoint, m_vecDesiredPosition, m_vecPostPoint, m_vecPostPostPoint);
	// Progress is carried over: 1.15 becomes 0.15 on the new current segment, while 0.9 becomes 0.
	m_flDistanceAlongSpline = std::max(0.0f, m_flDistanceAlongSpline - 1.0f);
	// Comes last because a teleport clears the segments just set, which is why the caller tests
	// the current one again.
	CheckForTeleport();
	return true;
}

void CNPC_VehicleDriver::CheckForTeleport()
{
	CPathTrack* track = CPathTrack::Instance(GetGoalEnt());
	CBaseEntity* vehicle = m_hVehicleEntity.Get();
	// One teleport at a time: a chain of teleport tracks would otherwise call back without end.
	if (!track || !vehicle || !(track->m_spawnflags & CPathTrack::SF_PATH_TELEPORT) || m_bTeleporting)
		return;
	// WaypointReached below calls this function again; the flag makes that inner call return at
	// once.
	m_bTeleporting = true;
	AddEffects(EFFECTF_NOINTERP);

	QAngle angles = track->GetAbsAngles();
	if (CPathTrack* next = track->GetNext())
	{
		// The car is turned by the line to the next track, less 90 degrees: a next track straight
		// along +x gives a yaw of -90. The last track's own angles are used as they are.
		VectorToAngles(next->GetAbsOrigin() - track->GetAbsOrigin(), angles);
		angles.y -= 90.0f;
	}
	const Vector still(0, 0, 0);
	const Vector trackPoint = track->GetAbsOrigin();
	// The first move is there to measure: the offset of the centre depends on the new angles. The
	// second then places the car by its centre.
	vehicle->Teleport(&trackPoint, &angles, &still);
	const Vector centreOffset = vehicle->WorldSpaceCenter() - vehicle->GetAbsOrigin();
	const float halfHeight = 0.5f * (vehicle->CollisionProp()->OBBMaxs().z - vehicle->CollisionProp()->OBBMins().z);
	// Puts the centre right above the track point, at half the car's height plus the lift: with a
	// half height of 30 it is 38 units up.
	const Vector origin = trackPoint - centreOffset + Vector(0, 0, halfHeight + kTeleportLift);
	vehicle->Teleport(&origin, &angles, &still);

	// The driver must follow before WaypointReached, which takes the driver's place as the
	// previous point.
	SetAbsOrigin(vehicle->WorldSpaceCenter());
	SetAbsAngles(vehicle->GetAbsAngles());
	m_vecPrevPoint = trackPoint;
	// The waypoint that led here counts as reached, so the car does not turn back for it.
	if (GetNavigator()->GetCurWaypoint())
		WaypointReached();
	// The old curve led to the place before the jump; the next drive step builds one from here.
	ClearWaypointsAndGoal();
	m_bTeleporting = false;
}

void CNPC_VehicleDriver::SteerVehicle()
{
	CBaseEntity* vehicle = m_hVehicleEntity.Get();
	// Controls are given only to a vehicle that has a physics body.
	if (!vehicle || !m_pVehicleInterface || !vehicle->VPhysicsGetObject())
		return;
	const Vector velocity = VehicleVelocity();
	const float speed = velocity.Length();
	if (m_flMaxSpeed == 0.0f || m_vecDesiredPosition == Vector(0, 0, 0))
	{
		// Brakes until the car is down to 1 unit per second, then leaves the controls alone.
		if (speed > 1.0f)
			m_pVehicleInterface->NPC_Brake();
		return;
	}
	m_flGoalSpeed = m_vecDesiredVelocity.Length();
	const Vector direction = Normalized(m_vecDesiredVelocity, nullptr);
	Vector forward, right;
	vehicle->GetVectors(&forward, &right, nullptr);
	// Whether the wanted direction is ahead of the car; it decides between forward and reverse,
	// and which way to steer.
	const bool facing = DotProduct(forward, direction) >= 0.0f;

	// Throttle is given when the car moves against the wanted direction or is too slow. Above that
	// there is room to coast: with a goal of 500, a speed of 650 leaves the throttle centred and
	// 750 brakes.
	if (DotProduct(velocity, direction) < 0.0f || speed < m_flGoalSpeed)
	{
		if (facing)
			m_pVehicleInterface->NPC_ThrottleForward();
		else
			m_pVehicleInterface->NPC_ThrottleReverse();
	}
	else if (m_flGoalSpeed < speed - kBrakeMargin)
		m_pVehicleInterface->NPC_Brake();
	else
		m_pVehicleInterface->NPC_ThrottleCenter();

	// Steering is strongest with the wanted direction straight to the side: at 45 degrees of
	// steering that gives 0.5, and half as far to the right gives 0.25.
	float steer = m_flSteering / 90.0f * DotProduct(right, direction);
	// In reverse the same wheel angle swings the car the other way.
	if (!facing)
		steer = -steer;
	// The turn calls are given a size without a sign, so a left turn is negated first.
	if (steer < 0.0f)
		m_pVehicleInterface->NPC_TurnLeft(-steer);
	else if (steer > 0.0f)
		m_pVehicleInterface->NPC_TurnRight(steer);
	else
		m_pVehicleInterface->NPC_TurnCenter();

	if (ai_debug_nav.GetInt() & DEBUG_DRIVER_POINTS)
	{
		DebugOverlay_Box(m_vecDesiredPosition, Vector(-16, -16, -16), Vector(16, 16, 16), 0, 255, 0, 0, 0.1f);
		DebugOverlay_Line(GetAbsOrigin(), GetAbsOrigin() + m_vecDesiredVelocity, 0, 255, 0, true, 0.1f);
	}
}

void CNPC_VehicleDriver::DrawDriveDebug(const Vector& target) const
{
	const int bits = ai_debug_nav.GetInt();
	if (bits & DEBUG_DRIVER_POINTS)
	{
		const Vector box(8, 8, 8);
		// The fifth point, after the next two, is not drawn.
		for (const Vector* point : {&m_vecPrevPrevPoint, &m_vecPrevPoint, &m_vecDesiredPosition, &m_vecPostPoint})
			DebugOverlay_Box(*point, -box, box, 255, 255, 255, 0, 0.1f);
		DebugOverlay_Box(target, -box, box, 255, 0, 0, 0, 0.1f);
		for (const VehiclePathSegment* segment : {m_pCurrentSegment.get(), m_pNextSegment.get()})
		{
			if (!segment)
				continue;
			const Vector end = segment->GetEnd();
			// A level line across the segment's end, 64 units to each side when the plane's normal
			// is level; it shows what the driver's box has to cross.
			const Vector across = CrossProduct(segment->GetEndPlane().normal, Vector(0, 0, 1)) * 64.0f;
			DebugOverlay_Line(end - across, end + across, 0, 0, 255, true, 0.1f);
		}
	}
	if ((bits & DEBUG_DRIVER_CURVE) && m_pCurrentSegment)
	{
		// The curve is drawn as ten straight pieces, each from the point before, at shares 0.1 to
		// 1.
		Vector previous = m_pCurrentSegment->GetPoint(0.0f);
		for (int i = 1; i <= 10; ++i)
		{
			const Vector point = m_pCurrentSegment->GetPoint(0.1f * static_cast<float>(i));
			DebugOverlay_Line(previous, point, 0, 255, 255, true, 0.1f);
			previous = point;
		}
	}
}

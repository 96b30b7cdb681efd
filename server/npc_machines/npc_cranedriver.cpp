// The crane driver: its schedules and tasks, the object search, forced pickups
// and drops, and turning and reaching the crane toward its target.
#include "server/npc_machines/npc_cranedriver.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/entity/entitylist.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_world.h"
#include "server/vehicles/vehicle_base.h"
#include "server/physics/physbox.h"
#include "server/vehicles/vehicle_crane.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"

// Gates the debug boxes that DriveVehicle draws; it has no effect on how the crane moves.
extern ConVar g_debug_vehicledriver;

namespace
{
using C = CNPC_CraneDriver;

// Spawn gives this to the senses and to m_flDistTooFar, and FindObjectToPickup takes the latter as
// the half-width of its box. It must stay above kMaxPickupDistance, or the box would cut off
// objects still in reach.
constexpr float kLookDistance = 2048.0f;
// Stands in for a distance not yet measured. It has to exceed both tolerances in RunTask (30 and
// 90), so that a wait cannot end on the distance to an earlier target before DriveVehicle measures
// the new one.
constexpr float kUnknownDistance = 999.0f;
// Seconds during which RunTask ignores IsDropping(), so a drop that has not got under way yet is
// not taken for a finished one.
constexpr float kDropWait = 0.5f;
// Turn speeds below this centre the steering, so the cab does not keep hunting around a target it
// already faces.
constexpr float kMinTurnSpeed = 0.05f;

// Each text lists its tasks in running order, then the conditions that break it off. The two
// forced schedules list none, so no condition cuts them short. A failing search or pickup goes to
// SCHED_CHASE_ENEMY, which TranslateSchedule turns into the crane's own chase. Names used here
// must match the tables in CraneSchedules().
const char* const kCraneScheduleTexts[] = {
	"Schedule SCHED_CRANE_RANGE_ATTACK1 Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY"
	" TASK_CRANE_GET_POSITION_OVER_ENEMY 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_CRANE_TURN_MAGNET_OFF 0"
	" Interrupts COND_ENEMY_DEAD COND_NEW_ENEMY COND_ENEMY_OCCLUDED COND_ENEMY_TOO_FAR COND_PROVOKED",
	"Schedule SCHED_CRANE_FIND_LARGE_OBJECT Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY"
	" TASK_CRANE_FIND_OBJECT_TO_PICKUP 0"
	" Interrupts COND_ENEMY_DEAD COND_NEW_ENEMY COND_ENEMY_OCCLUDED COND_ENEMY_TOO_FAR",
	"Schedule SCHED_CRANE_PICKUP_OBJECT Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY"
	" TASK_CRANE_GET_POSITION_OVER_OBJECT 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_CRANE_DROP_MAGNET 0"
	" Interrupts COND_ENEMY_DEAD COND_NEW_ENEMY COND_ENEMY_OCCLUDED COND_ENEMY_TOO_FAR COND_PROVOKED",
	"Schedule SCHED_CRANE_FORCED_GO Tasks TASK_CRANE_GET_POSITION_OVER_LASTPOSITION 0 TASK_WAIT_FOR_MOVEMENT 0"
	" TASK_CRANE_TURN_MAGNET_OFF 0 TASK_WAIT 2 Interrupts",
	"Schedule SCHED_CRANE_CHASE_ENEMY Tasks TASK_CRANE_GET_POSITION_OVER_ENEMY 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_WAIT 5"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_ENEMY_UNREACHABLE COND_CAN_RANGE_ATTACK1"
	" COND_TOO_CLOSE_TO_ATTACK COND_TASK_FAILED COND_LOST_ENEMY COND_PROVOKED",
	"Schedule SCHED_CRANE_FORCED_DROP Tasks TASK_WAIT_FOR_MOVEMENT 0 TASK_CRANE_TURN_MAGNET_OFF 0"
	" TASK_END_FORCED_DROP 0 TASK_WAIT 2 Interrupts",
};

// Shared by CraneSchedules(), which is handed it for the class's ids, and
// GetClassScheduleIdSpace(), which returns it.
CAI_ClassScheduleIdSpace g_craneDriverSpace;

// Built on the first call, so it does not depend on the order in which globals of different source
// files are constructed. A new schedule or task needs its enum value and a name pair here, and a
// schedule also needs its text above.
CAI_ClassSchedules& CraneSchedules()
{
	static CAI_ClassSchedules schedules(
		"CNPC_CraneDriver", &g_craneDriverSpace, &CNPC_VehicleDriver::AccessVehicleDriverIdSpace(),
		{
			{"SCHED_CRANE_RANGE_ATTACK1", C::SCHED_CRANE_RANGE_ATTACK1},
			{"SCHED_CRANE_FIND_LARGE_OBJECT", C::SCHED_CRANE_FIND_LARGE_OBJECT},
			{"SCHED_CRANE_PICKUP_OBJECT", C::SCHED_CRANE_PICKUP_OBJECT},
			{"SCHED_CRANE_FORCED_GO", C::SCHED_CRANE_FORCED_GO},
			{"SCHED_CRANE_CHASE_ENEMY", C::SCHED_CRANE_CHASE_ENEMY},
			{"SCHED_CRANE_FORCED_DROP", C::SCHED_CRANE_FORCED_DROP},
		},
		{
			{"TASK_CRANE_GET_POSITION_OVER_ENEMY", C::TASK_CRANE_GET_POSITION_OVER_ENEMY},
			{"TASK_CRANE_GET_POSITION_OVER_LASTPOSITION", C::TASK_CRANE_GET_POSITION_OVER_LASTPOSITION},
			{"TASK_CRANE_GET_POSITION_OVER_OBJECT", C::TASK_CRANE_GET_POSITION_OVER_OBJECT},
			{"TASK_CRANE_TURN_MAGNET_OFF", C::TASK_CRANE_TURN_MAGNET_OFF},
			{"TASK_CRANE_FIND_OBJECT_TO_PICKUP", C::TASK_CRANE_FIND_OBJECT_TO_PICKUP},
			{"TASK_CRANE_DROP_MAGNET", C::TASK_CRANE_DROP_MAGNET},
			{"TASK_END_FORCED_DROP", C::TASK_END_FORCED_DROP},
		},
		{}, std::vector<const char*>(std::begin(kCraneScheduleTexts), std::end(kCraneScheduleTexts)));
	return schedules;
}

// Height is left out because the magnet hangs below the tip and targets stand at any level: from
// (0,0,0) to (300,400,900) is 500.
float Distance2D(const Vector& a, const Vector& b)
{
	const float dx = a.x - b.x, dy = a.y - b.y;
	return std::sqrt(dx * dx + dy * dy);
}

// The height is zeroed before normalizing, so the dot products in DriveVehicle measure the
// horizontal angle alone.
Vector Flat(const Vector& v)
{
	Vector flat(v.x, v.y, 0.0f);
	NormalizeVector(flat);
	return flat;
}

// The objects already lifted: a count, then the handles; a count past the search's
// own limit is a damaged save and restores as an empty list.
class CHandleListSaveOps : public CDefSaveRestoreOps
{
public:
	static CHandleListSaveOps* GetInstance()
	{
		static CHandleListSaveOps instance;
		return &instance;
	}
	void Save(const SaveRestoreFieldInfo_t& fieldInfo, ISave* save) override
	{
		const auto* list = static_cast<const std::vector<EHANDLE>*>(fieldInfo.pField);
		int count = static_cast<int>(list->size());
		// Written even when it is 0, since Restore reads a count first in every case.
		save->WriteInt(&count);
		if (count > 0)
			save->WriteEHandle(list->data(), count);
	}
	void Restore(const SaveRestoreFieldInfo_t& fieldInfo, IRestore* restore) override
	{
		auto* list = static_cast<std::vector<EHANDLE>*>(fieldInfo.pField);
		list->clear();
		const int count = restore->ReadInt();
		if (count <= 0 || count > CNPC_CraneDriver::kMaxSearchEntities)
			return;
		// The handles are read straight into the vector's storage, so it must have its full size
		// first.
		list->resize(static_cast<size_t>(count));
		restore->ReadEHandle(list->data(), count);
	}
	bool IsEmpty(const SaveRestoreFieldInfo_t& fieldInfo) override
	{
		return static_cast<const std::vector<EHANDLE>*>(fieldInfo.pField)->empty();
	}
	void MakeEmpty(const SaveRestoreFieldInfo_t& fieldInfo) override
	{
		static_cast<std::vector<EHANDLE>*>(fieldInfo.pField)->clear();
	}
};
} // namespace

// Moments on the clock are FIELD_TIME, while m_flReleasePause is a length of time and stays a
// plain float. m_hCrane has no entry: Activate sets it from the vehicle.
DATA_BEGIN(CNPC_CraneDriver)
DATA_INPUTFUNC(FIELD_STRING, "ForcePickup", InputForcePickup)
DATA_INPUTFUNC(FIELD_STRING, "ForceDrop", InputForceDrop)
DATA_FIELD(m_hPickupTarget, FIELD_EHANDLE)
DATA_FIELD(m_flDistanceToTarget, FIELD_FLOAT)
DATA_CUSTOM_FIELD(m_PreviouslyPickedUpObjects, CHandleListSaveOps::GetInstance())
DATA_FIELD(m_bForcedPickup, FIELD_BOOLEAN)
DATA_FIELD(m_bForcedDropoff, FIELD_BOOLEAN)
DATA_FIELD(m_flDropWait, FIELD_TIME)
DATA_KEYFIELD(m_flReleasePause, FIELD_FLOAT, "releasepause")
DATA_FIELD(m_flReleaseAt, FIELD_TIME)
DATA_OUTPUT(m_OnPickedUpObject, "OnPickedUpObject")
DATA_OUTPUT(m_OnDroppedObject, "OnDroppedObject")
DATA_OUTPUT(m_OnPausingBeforeDrop, "OnPausingBeforeDrop")
DATA_END()

QV_ENTITY_FACTORY(npc_cranedriver, CNPC_CraneDriver);

bool CNPC_CraneDriver::AreClassSchedulesLoaded()
{
	// The parent's schedules come first; if they fail, the crane's own are not tried.
	return CNPC_VehicleDriver::AreClassSchedulesLoaded() && CraneSchedules().EnsureLoaded();
}

CAI_ClassScheduleIdSpace* CNPC_CraneDriver::GetClassScheduleIdSpace()
{
	// Called for its effect only: the parent's space is prepared before the crane's, which is
	// built on top of it.
	CNPC_VehicleDriver::GetClassScheduleIdSpace();
	CraneSchedules().EnsureLoaded();
	return &g_craneDriverSpace;
}

void CNPC_CraneDriver::Spawn()
{
	BaseClass::Spawn();
	// Drops whatever capabilities the parent's Spawn gave, so this has to follow it; the ranged
	// attack is then the one added back.
	CapabilitiesClear();
	CapabilitiesAdd(bits_CAP_INNATE_RANGE_ATTACK1);
	m_flDistTooFar = kLookDistance;
	SetSensesDistance(kLookDistance);
	m_PreviouslyPickedUpObjects.clear();
	m_hPickupTarget = nullptr;
	m_bForcedPickup = m_bForcedDropoff = false;
}

void CNPC_CraneDriver::Activate()
{
	BaseClass::Activate();
	auto* crane = dynamic_cast<CPropCrane*>(GetVehicleEntity());
	// Stored even when null, which is why the other methods test GetCrane() before using it.
	m_hCrane = crane;
	if (!crane)
	{
		Warning("npc_cranedriver %s couldn't find his crane named %s.\n",
				GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : "",
				m_iszVehicleName != STRING_NONE ? STRING(m_iszVehicleName) : "");
		UTIL_Remove(this);
	}
}

// The unchecked cast relies on Activate, which stores nothing but the result of a dynamic_cast to
// CPropCrane.
CPropCrane* CNPC_CraneDriver::GetCrane() const { return static_cast<CPropCrane*>(m_hCrane.Get()); }

// The mass of everything on the magnet, whichever object it is. Without a crane it is 0, which
// callers read as an empty magnet.
float CNPC_CraneDriver::MagnetMass() const
{
	CPropCrane* crane = GetCrane();
	return crane ? crane->GetTotalMassAttached() : 0.0f;
}

// --- inputs ----------------------------------------------------------------------------------------------

void CNPC_CraneDriver::InputForcePickup(InputData& data)
{
	const char* name = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	if (!name || !*name)
		return;
	// The old load goes first: SelectSchedule takes any mass on the magnet as proof that the
	// pickup target was lifted.
	if (CPropCrane* crane = GetCrane())
		crane->SwitchMagnetOff();
	m_hPickupTarget = gEntList.FindEntityByName(nullptr, name);
	// The two orders exclude each other, so each input sets its own flag and clears the other.
	m_bForcedPickup = true;
	m_bForcedDropoff = false;
	// Breaks off a running schedule that lists this condition, so the order is taken up without
	// waiting for that schedule to end.
	SetCondition(COND_PROVOKED);
	// While this flag is set SelectSchedule leaves everything to the parent, so an order also
	// wakes the driver.
	RemoveSpawnFlags(SF_VEHICLEDRIVER_INACTIVE);
}

void CNPC_CraneDriver::InputForceDrop(InputData& data)
{
	const char* name = data.value.String();
	CBaseEntity* spot = name && *name ? gEntList.FindEntityByName(nullptr, name) : nullptr;
	// An unknown spot leaves any earlier order as it was.
	if (!spot)
	{
		Warning("Crane couldn't find entity named %s\n", name ? name : "");
		return;
	}
	m_bForcedPickup = false;
	m_bForcedDropoff = true;
	// SCHED_CRANE_FORCED_DROP starts with the wait and has no task that sets a position, so the
	// position and the distance reset must both be done here.
	m_vecDesiredPosition = spot->GetAbsOrigin();
	m_flDistanceToTarget = kUnknownDistance;
	SetCondition(COND_PROVOKED);
	RemoveSpawnFlags(SF_VEHICLEDRIVER_INACTIVE);
}

// --- schedules -------------------------------------------------------------------------------------------

int CNPC_CraneDriver::SelectSchedule()
{
	if (m_spawnflags & SF_VEHICLEDRIVER_INACTIVE)
		return BaseClass::SelectSchedule();
	// A chosen target outranks the forced drop and combat. While the magnet is empty the pickup is
	// chosen again; once it carries mass, the target is recorded as lifted and cleared, and the
	// choice goes on below with a loaded crane.
	if (CBaseEntity* target = m_hPickupTarget.Get())
	{
		if (MagnetMass() <= 0.0f)
		{
			if (GetState() == NPC_STATE_IDLE && m_IdealNPCState != NPC_STATE_ALERT)
				m_IdealNPCState = NPC_STATE_ALERT;
			return SCHED_CRANE_PICKUP_OBJECT;
		}
		if (m_bForcedPickup)
			m_OnPickedUpObject.FireOutput(target, this);
		m_PreviouslyPickedUpObjects.push_back(target);
		m_hPickupTarget = nullptr;
	}
	// A successful pickup does not clear the flag, so the driver stands idle with its load until
	// ForceDrop clears it. A name that matched no entity ends in the same idle stand.
	if (m_bForcedPickup)
		return m_hPickupTarget.Get() ? static_cast<int>(SCHED_CRANE_PICKUP_OBJECT) : static_cast<int>(SCHED_IDLE_STAND);
	if (m_bForcedDropoff)
	{
		// An idle driver only brakes: a drop ordered to a resting crane would never move it.
		if (GetState() == NPC_STATE_IDLE && m_IdealNPCState != NPC_STATE_ALERT)
			m_IdealNPCState = NPC_STATE_ALERT;
		return SCHED_CRANE_FORCED_DROP;
	}
	if (GetState() == NPC_STATE_COMBAT)
	{
		// In reach, a loaded crane attacks and an empty one looks for a load. Out of reach, an
		// empty crane still searches, while a loaded one gets the parent's choice.
		if (HasCondition(COND_CAN_RANGE_ATTACK1))
			return MagnetMass() > 0.0f ? SCHED_CRANE_RANGE_ATTACK1 : SCHED_CRANE_FIND_LARGE_OBJECT;
		if (MagnetMass() <= 0.0f)
			return SCHED_CRANE_FIND_LARGE_OBJECT;
	}
	return BaseClass::SelectSchedule();
}

int CNPC_CraneDriver::TranslateSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	case SCHED_ALERT_FACE:
		return SCHED_ALERT_STAND;
	case SCHED_COMBAT_FACE:
		// Goes through this method again and so ends at SCHED_CRANE_CHASE_ENEMY.
		return TranslateSchedule(SCHED_CHASE_ENEMY);
	case SCHED_CHASE_ENEMY:
		return SCHED_CRANE_CHASE_ENEMY;
	case SCHED_FORCED_GO:
		return SCHED_CRANE_FORCED_GO;
	default:
		return BaseClass::TranslateSchedule(scheduleType);
	}
}

// Both arguments are ignored: reach is measured from the crane's base, not from the driver. The
// bounds are inclusive, so 700 and 1400 can attack, 699 is too close and 1401 too far.
int CNPC_CraneDriver::RangeAttack1Conditions(float, float)
{
	CPropCrane* crane = GetCrane();
	CBaseEntity* enemy = GetEnemy();
	if (!HasCondition(COND_SEE_ENEMY) || !crane || !enemy)
		return 0;
	const float distance = Distance2D(crane->GetAbsOrigin(), enemy->GetAbsOrigin());
	if (distance > kMaxPickupDistance)
		return COND_TOO_FAR_TO_ATTACK;
	if (distance < kMinPickupDistance)
		return COND_TOO_CLOSE_TO_ATTACK;
	return COND_CAN_RANGE_ATTACK1;
}

// --- tasks -----------------------------------------------------------------------------------------------

void CNPC_CraneDriver::SetDesiredPositionForTarget(const Vector& point)
{
	m_vecDesiredPosition = point;
	m_flDistanceToTarget = kUnknownDistance;
	TaskComplete();
}

// Picks the heaviest object that passes the filters and stores it in m_hPickupTarget, from which
// the next SelectSchedule starts the pickup.
bool CNPC_CraneDriver::FindObjectToPickup()
{
	CPropCrane* crane = GetCrane();
	if (!crane)
		return false;
	const float r = m_flDistTooFar;
	const Vector origin = crane->GetAbsOrigin();
	// Static to keep 1024 pointers off the stack; the contents mean something only up to count,
	// within this call.
	static CBaseEntity* list[kMaxSearchEntities];
	// The box reaches r to each side and 2r up and down: with r at 2048, that is 4096 in height
	// each way. Its corners lie beyond r, so the true distance is checked below.
	const int count = UTIL_EntitiesInBox(list, kMaxSearchEntities, origin - Vector(r, r, 2.0f * r),
										 origin + Vector(r, r, 2.0f * r), 0);
	CBaseEntity* magnet = crane->GetMagnet();
	CBaseEntity* best = nullptr;
	float bestMass = 0.0f;
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = list[i];
		if (entity == crane || entity == magnet)
			continue;
		const bool picked = std::any_of(m_PreviouslyPickedUpObjects.begin(), m_PreviouslyPickedUpObjects.end(),
										[entity](const EHANDLE& handle) { return handle.Get() == entity; });
		IPhysicsObject* body = entity->VPhysicsGetObject();
		// Objects without a physics body, or not moved by physics, cannot hang from the magnet,
		// and those lifted before are passed over.
		if (picked || !body || entity->GetMoveType() != MOVETYPE_VPHYSICS)
			continue;
		const float mass = body->GetMass();
		if (mass <= kMinPickupMass || mass >= kMaxPickupMass)
			continue;
		const float distance = Distance2D(origin, entity->GetAbsOrigin());
		if (distance < kMinPickupDistance || distance > kMaxPickupDistance)
			continue;
		// Only a strictly heavier object replaces the choice: the first of equals stays.
		if (mass > bestMass)
		{
			best = entity;
			bestMass = mass;
		}
	}
	if (!best)
	{
		// Forgetting the lifted objects lets the next search choose them again; this one still
		// fails, so the driver chases for a while in between.
		m_PreviouslyPickedUpObjects.clear();
		return false;
	}
	m_hPickupTarget = best;
	return true;
}

void CNPC_CraneDriver::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	// Nothing to set up: RunTask watches for the arrival.
	case TASK_WAIT_FOR_MOVEMENT:
		return;
	case TASK_CRANE_GET_POSITION_OVER_ENEMY:
		if (!GetEnemy())
		{
			TaskFail(FAIL_NO_ROUTE);
			return;
		}
		// A snapshot of where the enemy stands now; DriveVehicle follows the live enemy during an
		// ordinary attack.
		SetDesiredPositionForTarget(GetEnemy()->GetAbsOrigin());
		return;
	case TASK_CRANE_GET_POSITION_OVER_LASTPOSITION:
		SetDesiredPositionForTarget(m_vecLastPosition);
		return;
	case TASK_CRANE_GET_POSITION_OVER_OBJECT:
		if (!m_hPickupTarget.Get())
		{
			TaskFail("No object to pickup!");
			return;
		}
		SetDesiredPositionForTarget(m_hPickupTarget->GetAbsOrigin());
		return;
	case TASK_CRANE_TURN_MAGNET_OFF:
	{
		CPropCrane* crane = GetCrane();
		// Only a forced drop with a load pauses or reports. With a pause of 2 at time 10,
		// m_flReleaseAt becomes 12 and the return leaves the task running for RunTask to finish.
		// With no pause, the output fires and the magnet lets go at once.
		if (MagnetMass() > 0.0f && m_bForcedDropoff)
		{
			if (m_flReleasePause != 0.0f)
			{
				m_flReleaseAt = Now() + m_flReleasePause;
				m_OnPausingBeforeDrop.FireOutput(this, this);
				return;
			}
			m_OnDroppedObject.FireOutput(this, this);
		}
		if (crane)
			crane->SwitchMagnetOff();
		TaskComplete();
		return;
	}
	case TASK_CRANE_FIND_OBJECT_TO_PICKUP:
		if (FindObjectToPickup())
			TaskComplete();
		else
			TaskFail("Couldn't find anything to pick up!");
		return;
	case TASK_CRANE_DROP_MAGNET:
		if (IServerVehicle* vehicle = GetVehicleInterface())
			vehicle->NPC_SecondaryFire();
		// Starts the minimum wait: a drop begun at 10.0 is not looked at until after 10.5.
		m_flDropWait = Now() + kDropWait;
		return;
	case TASK_END_FORCED_DROP:
		// Cleared only after the release, since the release task reads it; left set, it would make
		// SelectSchedule choose the forced drop again.
		m_bForcedDropoff = false;
		TaskComplete();
		return;
	default:
		BaseClass::StartTask(task);
	}
}

void CNPC_CraneDriver::RunTask(const ScheduleTask* task)
{
	CPropCrane* crane = GetCrane();
	switch (task->iTask)
	{
	case TASK_WAIT_FOR_MOVEMENT:
	{
		// Ordered moves must end closer and calmer: at 60 units with the magnet moving at 50, an
		// attack may let go while a forced drop keeps waiting.
		const bool precise = m_bForcedPickup || m_bForcedDropoff;
		const float tolerance = precise ? 30.0f : 90.0f;
		const float speedLimit = precise ? 10.0f : 100.0f;
		// The distance is the one DriveVehicle last measured. The magnet's speed counts too,
		// because a swinging load would be thrown past the spot.
		if (crane && m_flDistanceToTarget < tolerance && crane->GetTurn() < 0.1f &&
			crane->GetMagnetVelocity().Length() < speedLimit)
			TaskComplete();
		return;
	}
	case TASK_CRANE_TURN_MAGNET_OFF:
		// Reached only when StartTask began a pause; otherwise the task was completed there.
		if (Now() > m_flReleaseAt)
		{
			if (m_bForcedDropoff)
				m_OnDroppedObject.FireOutput(this, this);
			if (crane)
				crane->SwitchMagnetOff();
			TaskComplete();
		}
		return;
	case TASK_CRANE_DROP_MAGNET:
		if (Now() > m_flDropWait && crane && !crane->IsDropping())
			TaskComplete();
		return;
	default:
		BaseClass::RunTask(task);
	}
}

// --- driving the crane -----------------------------------------------------------------------------------

void CNPC_CraneDriver::DriveVehicle()
{
	CPropCrane* crane = GetCrane();
	IServerVehicle* vehicle = GetVehicleInterface();
	CBaseEntity* enemy = GetEnemy();
	// With no enemy, a desired position of exactly zero counts as none set, and the controls are
	// left alone.
	if (!crane || !vehicle || (!enemy && m_vecDesiredPosition == Vector(0, 0, 0)))
		return;
	// A pickup target comes first and is followed live. Forced orders keep the stored position
	// even with an enemy about; otherwise the live enemy replaces it.
	Vector target = m_vecDesiredPosition;
	if (CBaseEntity* pickup = m_hPickupTarget.Get())
		target = pickup->GetAbsOrigin();
	else if (!m_bForcedPickup && !m_bForcedDropoff && enemy)
		target = enemy->GetAbsOrigin();

	const Vector tip = crane->GetCraneTipPosition();
	if (g_debug_vehicledriver.GetBool())
	{
		DebugOverlay_Box(target, Vector(-50, -50, -50), Vector(50, 50, 50), 0, 255, 0, 0, 0.1f);
		DebugOverlay_Box(tip, Vector(-2, -2, -5000), Vector(2, 2, 5), 0, 255, 0, 0, 0.1f);
		DebugOverlay_Box(target, Vector(-2, -2, -5), Vector(2, 2, 5000), 0, 255, 0, 0, 0.1f);
	}
	// Measured from the arm's tip, not the magnet, on each call that gets this far;
	// TASK_WAIT_FOR_MOVEMENT depends on it to finish.
	m_flDistanceToTarget = Distance2D(tip, target);

	// The arm: out while the tip is short of the target, in while beyond it.
	const Vector origin = crane->GetAbsOrigin();
	// Squared distances from the crane's base, to the target here and to the tip below, so
	// comparing them tells whether the arm is too short or too long.
	const float a = Distance2D(origin, target) * Distance2D(origin, target);
	const float b = Distance2D(origin, tip) * Distance2D(origin, tip);
	// The dead zone widens with the arm's speed, so a fast arm is centred earlier and coasts in.
	// For a target at 1000 and the tip at 990, a - b is 19900: at rate 0 t is 50 and t * t is
	// 2500, so the arm still extends; at rate 0.02 t is 150 and 22500 already centres it.
	const float t = std::fabs(crane->GetExtensionRate() * 100.0f) * 50.0f + 50.0f;
	if (std::fabs(a - b) <= t * t)
		vehicle->NPC_ThrottleCenter();
	else if (b < a)
		vehicle->NPC_ThrottleForward();
	else
		vehicle->NPC_ThrottleReverse();

	// The cab: a target on the right makes a falling yaw, which is a left steer for the crane.
	Vector forward, right;
	crane->GetVectors(&forward, &right, nullptr);
	forward = Flat(forward);
	right = Flat(right);
	const Vector toward = Flat(target - origin);
	// Rounding can push the product of two unit vectors just past 1, where acos would give NaN.
	const float cosine = std::clamp(DotProduct(toward, forward), -1.0f, 1.0f);
	// Full speed from 15 degrees off, then proportional: 7.5 degrees gives half the maximum, which
	// slows the cab as it comes into line.
	const float speed = std::min(std::acos(cosine) * (180.0f / 3.14159265f) / 15.0f * crane->GetMaxTurnSpeed(), crane->GetMaxTurnSpeed());
	// acos gives the angle without its sign, so the side the target lies on has to come from the
	// right vector.
	const float side = DotProduct(toward, right);
	if (std::fabs(speed) < kMinTurnSpeed)
		vehicle->NPC_TurnCenter();
	else if (side > 0.0f)
		vehicle->NPC_TurnLeft(speed);
	else if (side < 0.0f)
		vehicle->NPC_TurnRight(speed);
}

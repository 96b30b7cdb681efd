#pragma once
// "npc_cranedriver": the vehicle driver of a magnet crane. It swings the arm
// over its enemy with a heavy object from within reach and lets go above it;
// map logic can order a pickup of a named object and a drop over a named spot,
// with outputs at each step. It drives the crane itself each think.
#include <vector>

#include "server/entity/entityoutput.h"
#include "server/npc_machines/npc_vehicledriver.h"

class CPropCrane;

class CNPC_CraneDriver : public CNPC_VehicleDriver
{
public:
	QV_CLASS(CNPC_CraneDriver, CNPC_VehicleDriver);
	DATA_DECLARE();

	enum
	{
		SCHED_CRANE_RANGE_ATTACK1 = CNPC_VehicleDriver::NEXT_SCHEDULE,
		SCHED_CRANE_FIND_LARGE_OBJECT,
		SCHED_CRANE_PICKUP_OBJECT,
		SCHED_CRANE_FORCED_GO,
		SCHED_CRANE_CHASE_ENEMY,
		SCHED_CRANE_FORCED_DROP,
	};
	enum
	{
		TASK_CRANE_GET_POSITION_OVER_ENEMY = CNPC_VehicleDriver::NEXT_TASK,
		TASK_CRANE_GET_POSITION_OVER_LASTPOSITION,
		TASK_CRANE_GET_POSITION_OVER_OBJECT,
		TASK_CRANE_TURN_MAGNET_OFF,
		TASK_CRANE_FIND_OBJECT_TO_PICKUP,
		TASK_CRANE_DROP_MAGNET,
		TASK_END_FORCED_DROP,
	};
	// What the crane will lift (mass strictly between) and from how far (inclusive).
	static constexpr float kMinPickupMass = 500.0f;
	static constexpr float kMaxPickupMass = 10000.0f;
	static constexpr float kMinPickupDistance = 700.0f;
	static constexpr float kMaxPickupDistance = 1400.0f;
	static constexpr int kMaxSearchEntities = 1024;

	void Spawn() override;
	void Activate() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CNPC_CraneDriver"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	// The crane moves only by DriveVehicle: the navigator's step drives nothing.
	bool OverrideMove(float) override { return true; }
	int RangeAttack1Conditions(float dot, float distance) override;
	void DriveVehicle() override;

	void InputForcePickup(InputData& data);
	void InputForceDrop(InputData& data);

	CPropCrane* GetCrane() const;
	CBaseEntity* GetPickupTarget() const { return m_hPickupTarget.Get(); }
	const std::vector<EHANDLE>& PreviouslyPickedUp() const { return m_PreviouslyPickedUpObjects; }
	bool IsForcedPickup() const { return m_bForcedPickup; }
	bool IsForcedDropoff() const { return m_bForcedDropoff; }
	float GetDistanceToTarget() const { return m_flDistanceToTarget; }
	float GetReleasePause() const { return m_flReleasePause; }
	// The object search of TASK_CRANE_FIND_OBJECT_TO_PICKUP; true when one was chosen.
	bool FindObjectToPickup();

private:
	void SetDesiredPositionForTarget(const Vector& point);
	float MagnetMass() const;

	EHANDLE m_hPickupTarget;
	float m_flDistanceToTarget = 0.0f;
	std::vector<EHANDLE> m_PreviouslyPickedUpObjects;
	bool m_bForcedPickup = false;
	bool m_bForcedDropoff = false;
	float m_flDropWait = 0.0f;
	float m_flReleasePause = 0.0f;
	float m_flReleaseAt = 0.0f;
	COutputEvent m_OnPickedUpObject;
	COutputEvent m_OnDroppedObject;
	COutputEvent m_OnPausingBeforeDrop;
	EHANDLE m_hCrane;
};

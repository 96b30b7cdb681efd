#pragma once
// "npc_vehicledriver": an invisible NPC that sits in a driveable vehicle, drives
// it along a chain of path tracks (or corners) by working the throttle, brake
// and steering, and fires the vehicle's guns at its enemies.
//
// Drivers of particular vehicles derive from it and hook in at two places:
// DriveVehicle, called every think while the driver is in charge (the base
// steers along the spline), and the usual NPC schedule hooks. GetServerVehicle-
// style access to the vehicle goes through GetVehicleEntity/GetVehicleInterface.
#include <memory>

#include "server/ai/ai_basenpc.h"

class CAI_ClassScheduleIdSpace;
class IServerVehicle;
class VehiclePathSegment;

class CNPC_VehicleDriver : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_VehicleDriver, CAI_BaseNPC);
	DATA_DECLARE();

	enum
	{
		SF_VEHICLEDRIVER_INACTIVE = 0x10000,
	};
	enum
	{
		SCHED_VEHICLEDRIVER_INACTIVE = LAST_SHARED_SCHEDULE,
		SCHED_VEHICLEDRIVER_COMBAT_WAIT,
		SCHED_VEHICLEDRIVER_DRIVE_PATH,
		NEXT_SCHEDULE,
	};
	enum
	{
		TASK_VEHICLEDRIVER_GET_PATH = LAST_SHARED_TASK,
		NEXT_TASK,
	};
	// The driver's debug drawing follows these bits of ai_debug_nav.
	enum
	{
		DEBUG_DRIVER_POINTS = 0x1,
		DEBUG_DRIVER_CURVE = 0x2,
	};

	CNPC_VehicleDriver();
	~CNPC_VehicleDriver() override;

	void Precache() override;
	void Spawn() override;
	void Activate() override;
	void StartNPC() override;
	void OnRestore() override;
	void UpdateOnRemove() override;
	int Classify() override;
	// Nothing in the driver bleeds.
	int BloodColor() override { return -1; }
	int GetRelationshipDisposition(CBaseEntity* target) override;
	float GetReasonableDistance() const override { return 48.0f; }

	bool AreClassSchedulesLoaded() override;
	// The driver's id space, which the spaces of drivers of particular vehicles chain to.
	static CAI_ClassScheduleIdSpace& AccessVehicleDriverIdSpace();
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* GetSchedulingClassName() override { return "CNPC_VehicleDriver"; }
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void PrescheduleThink() override;
	bool OverrideMove(float interval) override;
	int RangeAttack1Conditions(float dot, float distance) override;
	int RangeAttack2Conditions(float dot, float distance) override;

	// Turns the desired velocity into throttle, brake and steering.
	virtual void SteerVehicle();
	// Called every think while the driver holds the vehicle; the base steers. The crane's
	// driver replaces it, so it is a second virtual beside SteerVehicle.
	virtual void DriveVehicle() { SteerVehicle(); }

	void InputSetDriversMaxSpeed(InputData& data);
	void InputSetDriversMinSpeed(InputData& data);
	void InputStartForward(InputData& data);
	void InputStop(InputData& data);
	void InputStartFiring(InputData& data);
	void InputStopFiring(InputData& data);
	void InputGotoPathCorner(InputData& data);

	CBaseEntity* GetVehicleEntity() const { return m_hVehicleEntity.Get(); }
	IServerVehicle* GetVehicleInterface() const { return m_pVehicleInterface; }
	float GetMaxSpeed() const { return m_flMaxSpeed; }
	float GetGoalSpeed() const { return m_flGoalSpeed; }
	float GetDriversMaxSpeed() const { return m_flDriversMaxSpeed; }
	float GetDriversMinSpeed() const { return m_flDriversMinSpeed; }
	float GetSteering() const { return m_flSteering; }
	float GetDistanceAlongSpline() const { return m_flDistanceAlongSpline; }
	const Vector& GetDesiredVelocity() const { return m_vecDesiredVelocity; }
	const Vector& GetDesiredPosition() const { return m_vecDesiredPosition; }
	const VehiclePathSegment* GetCurrentSegment() const { return m_pCurrentSegment.get(); }
	const VehiclePathSegment* GetNextSegment() const { return m_pNextSegment.get(); }
	// The vehicle's top speed in units per second (its script gives miles per hour).
	float VehicleTopSpeed() const;
	// The vehicle's velocity; zero without a vehicle or a physics body.
	Vector VehicleVelocity() const;

	// One step along the spline over interval seconds (the movement override's work).
	void DriveAlongSpline(float interval);
	// Puts the vehicle on a teleport track when the goal is one.
	void CheckForTeleport();
	// m_flMaxSpeed and m_flSteering from the fractions and the vehicle's parameters.
	void RecalculateSpeeds();

protected:
	// Whether the vehicle is carried by another entity (a crane, a dropship).
	bool IsVehicleCarried() const;
	void ClearWaypointsAndGoal();
	// An idle driver turns alert (and stays so).
	void WakeToAlert();

	string_t m_iszVehicleName = STRING_NONE;
	EHANDLE m_hVehicleEntity;
	IServerVehicle* m_pVehicleInterface = nullptr;
	Vector m_vecDesiredVelocity;
	Vector m_vecDesiredPosition;
	Vector m_vecPrevPoint;
	Vector m_vecPrevPrevPoint;
	Vector m_vecPostPoint;
	Vector m_vecPostPostPoint;
	float m_flDistanceAlongSpline = 0.2f;
	float m_flDriversMaxSpeed = 0.0f;
	float m_flDriversMinSpeed = 0.0f;
	float m_flMaxSpeed = 0.0f;
	float m_flGoalSpeed = 0.0f;
	float m_flSteering = 45.0f;

private:
	bool EnsureClassRegistered();
	// The reached waypoint's consequences; false when the path has ended.
	bool WaypointReached();
	void RecalculatePostPoints();
	// Progress along the segment by the vehicle's travel over interval seconds.
	void AdvanceAlongSpline(float interval, const VehiclePathSegment* segment);
	void SetDriverBox();
	void RebuildSegments();
	void FireGun(bool primary);
	int GunConditions(bool primary, float dot, float distance);
	void DrawDriveDebug(const Vector& target) const;

	std::unique_ptr<VehiclePathSegment> m_pCurrentSegment;
	std::unique_ptr<VehiclePathSegment> m_pNextSegment;
	bool m_bTeleporting = false;
};

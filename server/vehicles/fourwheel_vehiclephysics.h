#pragma once
// The game's side of a simulated four-wheel car: it owns the physics engine's
// vehicle controller, turns the driver's keys into throttle, steering and
// brakes, reads speed and engine state back, animates wheels, steering and
// gauge, and places the driver's view.
#include "brodel1/math/vector.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/ehandle.h"
#include "shared/entity/datadesc.h"

class CBaseAnimating;
class CFourWheelServerVehicle;
class CUserCmd;

float SimpleSpline(float value);
float RemapValClamped(float value, float a, float b, float c, float d);
// 0 below start degrees, a smooth rise up to end degrees, the angle itself beyond (sign kept).
float RemapAngleRange(float startInterval, float endInterval, float angle);

enum
{
	VEH_FL_WHEEL_HEIGHT = 0,
	VEH_FR_WHEEL_HEIGHT,
	VEH_RL_WHEEL_HEIGHT,
	VEH_RR_WHEEL_HEIGHT,
	VEH_FL_WHEEL_SPIN,
	VEH_FR_WHEEL_SPIN,
	VEH_RL_WHEEL_SPIN,
	VEH_RR_WHEEL_SPIN,
	VEH_STEER,
	VEH_ACTION,
	VEH_SPEEDO,
	VEH_POSE_COUNT = 12,
};

class CFourWheelVehiclePhysics
{
public:
	DATA_DECLARE_PLAIN();
	CFourWheelVehiclePhysics();
	virtual ~CFourWheelVehiclePhysics();
	CFourWheelVehiclePhysics(const CFourWheelVehiclePhysics&) = delete;
	CFourWheelVehiclePhysics& operator=(const CFourWheelVehiclePhysics&) = delete;

	void SetOuter(CBaseAnimating* outer, CFourWheelServerVehicle* serverVehicle);
	void Spawn();
	void InitializePoseParameters();
	bool Initialize(const char* scriptName, unsigned int vehicleType);
	bool Think();
	bool VPhysicsUpdate(IPhysicsObject* physics);
	void UpdateDriverControls(CUserCmd* command, float frameTime);
	void GetVehicleViewPosition(const char* attachmentName, float pitchFactor, Vector* origin, QAngle* angles);
	int VPhysicsGetObjectList(IPhysicsObject** list, int capacity);
	void TeleportWheels(const Matrix3x4& relativeTransform);
	void DrawDebugGeometryOverlays();
	int DrawDebugTextOverlays(int firstLine);

	void SetThrottle(float throttle);
	void SetSteering(float steering, float time);
	void SetAction(float speed) { m_actionSpeed = speed; }
	void SetActionScale(float scale) { m_actionScale = scale; }
	void SetHandbrake(bool on);
	void ReleaseHandbrake() { SetHandbrake(false); }
	// How far the front wheels turn at full lock, for the rest of the drive.
	void SetSteeringDegrees(float degrees);
	void TurnOn();
	void TurnOff();
	void SetDisableEngine(bool disable);
	void SetHasBrakePedal(bool has) { m_controls.bHasBrakePedal = has; }
	bool IsOn() const { return m_bIsOn; }
	bool IsEngineDisabled() const;

	float GetSpeed() const;
	float GetSteering() const { return m_controls.steering; }
	float GetThrottle() const { return m_controls.throttle; }
	int GetSpeedMPH() const { return m_nSpeed; }
	int GetRPM() const { return m_nRPM; }
	int GetBoostTimeLeft() const { return m_nBoostTimeLeft; }
	int HasBoost() const { return m_nHasBoost; }
	float GetMaxSpeed() const { return m_flMaxSpeed; }
	const vehicle_controlparams_t& GetControls() const { return m_controls; }
	IPhysicsVehicleController* GetVehicle() { return m_pVehicle; }
	// After a restore the controller is back but the wheel slots are empty: take its wheels.
	void RebindWheels();
	void SetThrottleReduction(float reduction) { m_flThrottleReduction = reduction; }
	int GetTurnCount(bool left) const { return left ? m_nTurnLeftCount : m_nTurnRightCount; }

	// Saved by the vehicle entity's table through the physics save, not by this one's.
	IPhysicsVehicleController* m_pVehicle = nullptr;
	IPhysicsObject* m_pWheels[4] = {};

private:
	void CalcWheelData(vehicleparams_t& params);
	void SteeringTurn(bool left, float frameTime);
	void SteeringTurnAnalog(float sideMove, float frameTime);
	void SteeringRest();
	void MakeWheelDust(int wheel, bool force);
	void SetPose(int which, float value);
	float GetPose(int which);
	CBaseAnimating* Outer() const;

	EHANDLE m_pOuter;
	CFourWheelServerVehicle* m_pOuterServerVehicle = nullptr;
	vehicle_controlparams_t m_controls;
	int m_nSpeed = 0;
	int m_nLastSpeed = 0;
	int m_nRPM = 0;
	float m_fLastBoost = 0.0f;
	int m_nBoostTimeLeft = 0;
	int m_nHasBoost = 0;
	float m_maxThrottle = 0.0f;
	float m_flMaxRevThrottle = 0.0f;
	float m_flThrottleReduction = 0.0f;
	float m_flMaxSpeed = 30.0f;
	float m_actionSpeed = 0.0f;
	int m_wheelCount = 0;
	Vector m_wheelPosition[4];
	QAngle m_wheelRotation[4];
	float m_wheelBaseHeight[4] = {};
	float m_wheelTotalHeight[4] = {};
	int m_poseParameters[VEH_POSE_COUNT];
	float m_actionValue = 0.0f;
	float m_actionScale = 1.0f;
	float m_debugRadius = 0.0f;
	float m_throttleRate = 0.0f;
	float m_throttleStartTime = 0.0f;
	float m_throttleActiveTime = 0.0f;
	float m_turboTimer = 0.0f;
	float m_flVehicleVolume = 0.5f;
	bool m_bIsOn = false;
	bool m_bLastThrottle = false;
	bool m_bLastBoost = false;
	bool m_bLastSkid = false;
	int m_nTurnLeftCount = 0;
	int m_nTurnRightCount = 0;
};

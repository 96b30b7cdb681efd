// The host's vehicle controller: a body pushed along its forward axis, turned
// like a bicycle, with four ray-cast wheels kept under it.
#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/world/host_physics.h"
#include "platform/host/world/host_worldmath.h"

namespace
{
// One world unit is an inch: one mile per hour is 63360 / 3600 = 17.6 inches a second.
constexpr float kMilesPerHourToUnits = 17.6f;
constexpr float kUnitsPerMetre = 39.37008f;
// Units per second squared: per horsepower of the engine, of full brakes, of the
// handbrake, and of a car rolling with no throttle.
constexpr float kAccelerationPerHorsepower = 2.0f;
constexpr float kBrakeDeceleration = 800.0f;
constexpr float kHandbrakeDeceleration = 500.0f;
constexpr float kRollingDeceleration = 80.0f;
constexpr float kIdleRPM = 800.0f;
constexpr float kDefaultWheelbase = 80.0f;
constexpr float kGroundReach = 4.0f;
// The controller's own axes are metres with y up.
Vector ToControllerAxes(const Vector& world)
{
	return Vector(world.x / kUnitsPerMetre, -world.z / kUnitsPerMetre, world.y / kUnitsPerMetre);
}

} // namespace

CHostVehicleController::CHostVehicleController(CHostPhysicsEnvironment& environment, IPhysicsObject* body,
											   const vehicleparams_t& params, unsigned int vehicleType,
											   IPhysicsGameTrace* trace)
	: m_environment(environment), m_body(body), m_params(params), m_type(vehicleType), m_trace(trace)
{
	Vector position;
	QAngle angles;
	body->GetPosition(&position, &angles);
	// Each axle carries two wheels, so wheels 2n and 2n + 1 belong to axle n. The clamp keeps
	// every wheel index within the axle table.
	m_wheelCount = std::clamp(params.axleCount, 0, vehicleparams_t::kMaxAxles) * 2;
	for (int i = 0; i < m_wheelCount; ++i)
	{
		const vehicle_axleparams_t& axle = params.axles[i / 2];
		objectparams_t wheel;
		wheel.mass = axle.wheelMass > 0.0f ? axle.wheelMass : 1.0f;
		wheel.pGameData = body->GetGameData();
		wheel.pName = "wheel";
		// Wheels neither collide, move by themselves nor fall. They go only where PlaceWheels puts
		// them, and the body is driven without them.
		wheel.enableCollisions = false;
		m_wheels[i] = environment.CreateSphereObject(std::max(axle.wheelRadius, 1.0f), 0, position, angles, &wheel,
													 false);
		m_wheels[i]->EnableMotion(false);
		m_wheels[i]->EnableGravity(false);
	}
	// A zero step rolls nothing but fills in the contacts, which the first Update reads before it
	// places the wheels itself.
	PlaceWheels(0.0f);
}

IPhysicsObject* CHostVehicleController::GetWheel(int index)
{
	return index >= 0 && index < m_wheelCount ? m_wheels[index] : nullptr;
}

// Answers from the last PlaceWheels, without a new trace. On false both outputs are left
// untouched, and either pointer may be null.
bool CHostVehicleController::GetWheelContactPoint(int index, Vector* contactPoint, int* surfaceProps)
{
	if (index < 0 || index >= m_wheelCount || !m_contact[index])
		return false;
	if (contactPoint)
		*contactPoint = m_contactPoint[index];
	if (surfaceProps)
		*surfaceProps = 0;
	return true;
}

// Clears pointers to an object that is going away. With no body, Update and PlaceWheels return at
// once; a cleared wheel is skipped when wheels are moved or destroyed, though its ray is still
// traced.
void CHostVehicleController::Forget(const IPhysicsObject* object)
{
	if (object == m_body)
		m_body = nullptr;
	for (IPhysicsObject*& wheel : m_wheels)
		if (wheel == object)
			wheel = nullptr;
}

void CHostVehicleController::PlaceWheels(float dt)
{
	if (!m_body)
		return;
	Vector position;
	QAngle angles;
	m_body->GetPosition(&position, &angles);
	Vector down;
	m_body->LocalToWorldVector(&down, Vector(0, 0, -1));
	for (int i = 0; i < m_wheelCount; ++i)
	{
		const vehicle_axleparams_t& axle = m_params.axles[i / 2];
		const float side = (i % 2) ? 1.0f : -1.0f; // left wheels first
		Vector axlePoint;
		m_body->LocalToWorld(&axlePoint, axle.offset + axle.wheelOffset * side);
		const float radius = std::max(axle.wheelRadius, 1.0f);
		// A little past the wheel's lowest point, so a wheel resting on the ground finds it.
		const float reach = radius + std::max(axle.wheelTravel, 0.0f) + kGroundReach;
		Vector start = axlePoint, end = axlePoint + down * reach;
		TraceResult trace;
		// Preset to a miss, so without a trace interface no wheel has contact and Update never
		// drives the body.
		trace.fraction = 1.0f;
		if (m_trace)
		{
			Ray ray;
			ray.Init(start, end);
			m_trace->VehicleTraceRay(ray, m_body->GetGameData(), &trace);
		}
		// A ray that starts inside something solid counts as no contact, and the wheel then hangs
		// at full travel.
		m_contact[i] = trace.fraction < 1.0f && !trace.startsolid;
		m_contactPoint[i] = m_contact[i] ? trace.endpos : end;
		// On a hit the centre sits one radius above the contact. On a miss it hangs at the end of
		// its travel: with radius 15 and travel 8 the ray is 27 long, and 27 - (15 + 4) puts the
		// centre 8 below the axle point.
		Vector centre = m_contact[i] ? trace.endpos - down * radius : end - down * (radius + kGroundReach);
		m_debug.vecWheelRaycasts[i][0] = ToControllerAxes(start);
		m_debug.vecWheelRaycasts[i][1] = ToControllerAxes(end);
		m_debug.vecWheelRaycastImpacts[i] = ToControllerAxes(m_contactPoint[i]);
		// Distance over radius gives radians: 150 units a second for 0.02 s on radius 15 is 0.2,
		// or about 11.5 degrees. Reversing rolls it back, and fmod keeps the angle from growing
		// without limit.
		m_wheelRoll[i] = std::fmod(m_wheelRoll[i] + m_state.speed * dt / radius * kDegreesPerRadian,
								   360.0f);
		if (m_wheels[i])
			m_wheels[i]->SetPosition(centre, QAngle(angles.x, angles.y, angles.z + m_wheelRoll[i]), true);
	}
}

void CHostVehicleController::Update(float dt, vehicle_controlparams_t& controls)
{
	if (!m_body || !std::isfinite(dt) || dt <= 0.0f)
		return;
	const vehicle_engineparams_t& engine = m_params.engine;
	Vector forward, velocity, angular;
	if (m_body->IsAsleep() && m_state.speed != 0.0f)
		m_body->Wake();
	m_body->LocalToWorldVector(&forward, Vector(0, 1, 0));
	m_body->GetVelocity(&velocity, &angular);
	// The engine's own speed: the body's contacts with the ground would eat it step by step.
	float speed = m_state.speed;

	// std::clamp lets NaN through, and one NaN would stay in the stored speed from then on, so
	// non-finite input counts as zero.
	float throttle = std::isfinite(controls.throttle) ? std::clamp(controls.throttle, -1.0f, 1.0f) : 0.0f;
	float brake = std::isfinite(controls.brake) ? std::clamp(controls.brake, 0.0f, 1.0f) : 0.0f;
	float steering = std::isfinite(controls.steering) ? std::clamp(controls.steering, -1.0f, 1.0f) : 0.0f;
	bool handbrake = controls.handbrake;
	if (m_engineDisabled)
	{
		throttle = 0.0f;
		handbrake = true;
	}

	// A boost runs for its duration, then cannot start again until its delay is over.
	if (controls.boost > 0.0f && engine.boostForce > 0.0f && m_state.boostDelay <= 0.0f)
		m_state.boostDelay = engine.boostDelay + engine.boostDuration;
	// One timer serves both phases. With a delay of 10 and a duration of 2 it starts at 12, boosts
	// while above 10, then blocks a new boost until it reaches 0.
	const bool boosting = m_state.boostDelay > engine.boostDelay;
	// A percentage of the boost remaining, taken before the timer is reduced, so the first step
	// reports about 100.
	m_state.boostTimeLeft =
		boosting && engine.boostDuration > 0.0f
			? static_cast<int>(100.0f * (m_state.boostDelay - engine.boostDelay) / engine.boostDuration)
			: 0;
	m_state.boostDelay = std::max(0.0f, m_state.boostDelay - dt);

	float topSpeed = std::max(engine.maxSpeed, 0.0f) * kMilesPerHourToUnits;
	float topReverse = std::max(engine.maxRevSpeed, 0.0f) * kMilesPerHourToUnits;
	float acceleration = std::max(engine.horsepower, 0.0f) * kAccelerationPerHorsepower;
	if (boosting)
	{
		acceleration *= 1.0f + engine.boostForce;
		topSpeed *= 1.0f + 0.5f * engine.boostForce;
	}

	// These contacts come from the previous PlaceWheels. One wheel on the ground is enough to
	// drive; with none, speed is held and the body's velocity is left alone.
	bool grounded = std::any_of(m_contact, m_contact + m_wheelCount, [](bool c) { return c; });
	if (grounded)
	{
		if (throttle > 0.0f && speed < topSpeed)
			speed = std::min(topSpeed, speed + throttle * acceleration * dt);
		else if (throttle < 0.0f && speed > -topReverse)
			speed = std::max(-topReverse, speed + throttle * acceleration * dt);
		else if (throttle == 0.0f)
			speed = ApproachValue(0.0f, speed, kRollingDeceleration * dt);
		// Brakes act after the throttle in the same step and add up: full brake and handbrake take
		// 1300 * 0.02 = 26 units a second off in a 0.02 s step, stopping at zero rather than
		// reversing.
		float slowing = brake * kBrakeDeceleration + (handbrake ? kHandbrakeDeceleration : 0.0f);
		speed = ApproachValue(0.0f, speed, slowing * dt);

		float wheelbase = m_params.axleCount >= 2 ? std::fabs(m_params.axles[0].offset.y - m_params.axles[1].offset.y)
												  : kDefaultWheelbase;
		// Axles at nearly the same y would make the division below blow up.
		if (wheelbase < 1.0f)
			wheelbase = kDefaultWheelbase;
		const float steer = steering * m_params.steering.degrees / kDegreesPerRadian;
		// Turning left (steering below 0) turns the nose toward -x: yaw grows.
		const float yawRate = -speed * std::tan(steer) / wheelbase * kDegreesPerRadian;
		Vector newVelocity = forward * speed;
		// Vertical speed stays with the body, so gravity and bumps still act. Sideways speed is
		// replaced, so the car does not drift.
		newVelocity.z = velocity.z;
		Vector newAngular(angular.x, angular.y, yawRate);
		m_body->SetVelocity(&newVelocity, &newAngular);
		// A parked car with no throttle is not woken here, so it can stay asleep.
		if (speed != 0.0f || throttle != 0.0f)
			m_body->Wake();
	}

	// Must be stored before PlaceWheels, which rolls the wheels by it.
	m_state.speed = speed;
	const float fraction = topSpeed > 0.0f ? std::min(std::fabs(speed) / topSpeed, 1.0f) : 0.0f;
	const int gears = std::max(engine.gearCount, 1);
	// With 4 gears at 0.6 of top speed, 2.4 gives gear 2 and 0.4 of the way through it. At full
	// speed 4.0 is held to gear 3, leaving 1.0 and so the highest RPM.
	m_state.gear = std::min(gears - 1, static_cast<int>(fraction * static_cast<float>(gears)));
	const float withinGear = fraction * static_cast<float>(gears) - static_cast<float>(m_state.gear);
	m_state.engineRPM = m_engineDisabled ? 0.0f : kIdleRPM + (std::max(engine.maxRPM, kIdleRPM) - kIdleRPM) * withinGear;
	m_state.isSkidding = grounded && ((handbrake && std::fabs(speed) > 150.0f) ||
									  (std::fabs(steering) > 0.9f && std::fabs(speed) > 0.6f * topSpeed));
	PlaceWheels(dt);
}

IPhysicsVehicleController* CHostPhysicsEnvironment::CreateVehicleController(IPhysicsObject* body,
																			 const vehicleparams_t& params,
																			 unsigned int vehicleType,
																			 IPhysicsGameTrace* trace)
{
	if (!body || !Find(body))
	{
		Warning("CreateVehicleController: the body is not an object of this environment\n");
		return nullptr;
	}
	// The environment owns the controller; the caller's pointer is good until
	// DestroyVehicleController.
	m_vehicleControllers.push_back(std::make_unique<CHostVehicleController>(*this, body, params, vehicleType, trace));
	return m_vehicleControllers.back().get();
}

void CHostPhysicsEnvironment::DestroyVehicleController(IPhysicsVehicleController* controller)
{
	auto it = std::find_if(m_vehicleControllers.begin(), m_vehicleControllers.end(),
						   [controller](const auto& c) { return c.get() == controller; });
	if (it == m_vehicleControllers.end())
	{
		if (controller)
			Warning("DestroyVehicleController: not a controller of this environment\n");
		return;
	}
	// Taken off the list before its wheels are destroyed, yet kept alive to the end of the
	// function because the loop still reads its wheel array. The body is not destroyed.
	std::unique_ptr<CHostVehicleController> doomed = std::move(*it);
	m_vehicleControllers.erase(it);
	for (IPhysicsObject* wheel : doomed->m_wheels)
		if (wheel)
			DestroyObject(wheel);
}

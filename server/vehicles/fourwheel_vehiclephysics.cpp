// A four-wheel car's physics component: the controller it owns, the driver's
// keys turned into controls, wheel and gauge poses, dust, and the view.
#include "server/vehicles/fourwheel_vehiclephysics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/animation/baseanimating.h"
#include "server/effects/effect_dispatch.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solids.h"
#include "server/vehicles/prop_vehicle.h"
#include "shared/effects/effect_data.h"
#include "shared/entry/usercmd.h"
#include "shared/physics/physics_setup.h"

namespace
{
// Brake gain per second. At 1.5 full brake takes about 0.67 s when rolling forward, and half that
// when rolling backward, where UpdateDriverControls doubles it.
ConVar r_vehicleBrakeRate("r_vehicleBrakeRate", "1.5", 0x4000);
ConVar r_vehicleDrawDebug("r_vehicleDrawDebug", "0", 0x4000);
ConVar r_VehicleViewDampen("r_VehicleViewDampen", "1", 0x6100);

// Inches per second to miles per hour, 3600 / 63360: a speed of 352 gives 20.
constexpr float kSpeedToMPH = 0.0568182f;
constexpr float kMetresToUnits = 39.37008f;
// The order must match the VEH_ pose indexes, because InitializePoseParameters pairs them by
// position. The strings are lookup keys into the model, so their spelling has to stay as it is.
const char* const kPoseNames[VEH_POSE_COUNT - 1] = {
	"vehicle_wheel_fl_height", "vehicle_wheel_fr_height", "vehicle_wheel_rl_height", "vehicle_wheel_rr_height",
	"vehicle_wheel_fl_spin",   "vehicle_wheel_fr_spin",   "vehicle_wheel_rl_spin",   "vehicle_wheel_rr_spin",
	"vehicle_steer",		   "vehicle_action",		  "vehicle_guage",
};

// A controller point (metres, its own axes) where the world draws it.
Vector FromControllerAxes(const Vector& p) { return Vector(p.x, p.z, -p.y) * kMetresToUnits; }

// The attachment's position in the entity's own frame.
bool LocalAttachment(CBaseAnimating* outer, const char* name, Vector* local)
{
	// Attachments count from 1, and 0 or less means the model has none of that name. On failure
	// the output vector is left as it was.
	int attachment = outer->LookupAttachment(name);
	Vector world;
	QAngle angles;
	if (attachment <= 0 || !outer->GetAttachment(attachment, world, angles))
		return false;
	// In the entity's own frame the wheel measurements do not depend on where the car stands or
	// how it is tilted.
	MatrixInverseTransformPoint(world, outer->EntityToWorldTransform(), *local);
	return true;
}
} // namespace

// A smooth step for 0 to 1 that is flat at both ends: 0.25 gives 0.15625, 0.5 gives 0.5 and 1
// gives 1. The input is not clamped here.
float SimpleSpline(float value)
{
	float squared = value * value;
	return 3.0f * squared - 2.0f * squared * value;
}

// Maps a..b onto c..d and holds the result at the ends. 30 in 5..55 onto 0..1 gives 0.5. Equal
// ends would divide by zero, so that case becomes a plain step from c to d.
float RemapValClamped(float value, float a, float b, float c, float d)
{
	if (a == b)
		return value >= b ? d : c;
	float t = std::clamp((value - a) / (b - a), 0.0f, 1.0f);
	return c + (d - c) * t;
}

// Removes small angles and eases back to the true ones. With 10 and 45, an angle under 10 gives 0,
// 27.5 gives 45 * 0.5 = 22.5, and 45 gives 45, so there is no jump where the unchanged angles
// begin. The sign is kept.
float RemapAngleRange(float startInterval, float endInterval, float angle)
{
	angle = AngleNormalize(angle);
	float size = std::fabs(angle);
	if (size < startInterval)
		return 0.0f;
	if (size <= endInterval)
	{
		float spread = endInterval - startInterval;
		// Equal limits leave no spread to divide by and count as fully across.
		float fraction = spread > 0.0f ? (size - startInterval) / spread : 1.0f;
		float result = endInterval * SimpleSpline(fraction);
		return angle < 0.0f ? -result : result;
	}
	return angle;
}

// The controller and wheel pointers are not in this table. Think fetches the wheels again once a
// controller is present after a restore.
DATA_BEGIN_PLAIN(CFourWheelVehiclePhysics)
DATA_FIELD(m_controls.throttle, FIELD_FLOAT)
DATA_FIELD(m_controls.steering, FIELD_FLOAT)
DATA_FIELD(m_controls.brake, FIELD_FLOAT)
DATA_FIELD(m_controls.boost, FIELD_FLOAT)
DATA_FIELD(m_controls.handbrake, FIELD_BOOLEAN)
DATA_FIELD(m_controls.handbrakeLeft, FIELD_BOOLEAN)
DATA_FIELD(m_controls.handbrakeRight, FIELD_BOOLEAN)
DATA_FIELD(m_controls.brakepedal, FIELD_BOOLEAN)
DATA_FIELD(m_controls.bHasBrakePedal, FIELD_BOOLEAN)
DATA_FIELD(m_nSpeed, FIELD_INTEGER)
DATA_FIELD(m_nLastSpeed, FIELD_INTEGER)
DATA_FIELD(m_nRPM, FIELD_INTEGER)
DATA_FIELD(m_fLastBoost, FIELD_FLOAT)
DATA_FIELD(m_nBoostTimeLeft, FIELD_INTEGER)
DATA_FIELD(m_nHasBoost, FIELD_INTEGER)
DATA_FIELD(m_maxThrottle, FIELD_FLOAT)
DATA_FIELD(m_flMaxRevThrottle, FIELD_FLOAT)
DATA_FIELD(m_flThrottleReduction, FIELD_FLOAT)
DATA_FIELD(m_flMaxSpeed, FIELD_FLOAT)
DATA_FIELD(m_actionSpeed, FIELD_FLOAT)
DATA_FIELD(m_wheelCount, FIELD_INTEGER)
DATA_ARRAY(m_wheelPosition, FIELD_VECTOR, 4)
DATA_ARRAY(m_wheelRotation, FIELD_VECTOR, 4)
DATA_ARRAY(m_wheelBaseHeight, FIELD_FLOAT, 4)
DATA_ARRAY(m_wheelTotalHeight, FIELD_FLOAT, 4)
DATA_ARRAY(m_poseParameters, FIELD_INTEGER, VEH_POSE_COUNT)
DATA_FIELD(m_actionValue, FIELD_FLOAT)
DATA_FIELD(m_actionScale, FIELD_FLOAT)
DATA_FIELD(m_debugRadius, FIELD_FLOAT)
DATA_FIELD(m_throttleRate, FIELD_FLOAT)
DATA_FIELD(m_throttleStartTime, FIELD_TIME)
DATA_FIELD(m_throttleActiveTime, FIELD_FLOAT)
DATA_FIELD(m_turboTimer, FIELD_TIME)
DATA_FIELD(m_flVehicleVolume, FIELD_FLOAT)
DATA_FIELD(m_bIsOn, FIELD_BOOLEAN)
DATA_FIELD(m_bLastThrottle, FIELD_BOOLEAN)
DATA_FIELD(m_bLastBoost, FIELD_BOOLEAN)
DATA_FIELD(m_bLastSkid, FIELD_BOOLEAN)
DATA_FIELD(m_nTurnLeftCount, FIELD_INTEGER)
DATA_FIELD(m_nTurnRightCount, FIELD_INTEGER)
DATA_END()

CFourWheelVehiclePhysics::CFourWheelVehiclePhysics()
{
	// -1 marks a pose the model lacks. SetPose and GetPose test for it, so it must be in place
	// before the first lookup.
	std::fill(std::begin(m_poseParameters), std::end(m_poseParameters), -1);
}

// The controller belongs to this object but is destroyed through the physics environment, so
// nothing is called once that is gone.
CFourWheelVehiclePhysics::~CFourWheelVehiclePhysics()
{
	if (m_pVehicle && physenv)
		physenv->DestroyVehicleController(m_pVehicle);
	m_pVehicle = nullptr;
}

// Looks the owner up through its handle on each call, so a removed entity gives null and not a
// stale pointer. Methods that can run at such a time test for it.
CBaseAnimating* CFourWheelVehiclePhysics::Outer() const
{
	CBaseEntity* outer = m_pOuter.Get();
	return outer ? outer->GetBaseAnimating() : nullptr;
}

void CFourWheelVehiclePhysics::SetOuter(CBaseAnimating* outer, CFourWheelServerVehicle* serverVehicle)
{
	m_pOuter = outer;
	m_pOuterServerVehicle = serverVehicle;
}

void CFourWheelVehiclePhysics::SetPose(int which, float value)
{
	CBaseAnimating* outer = Outer();
	if (outer && m_poseParameters[which] >= 0)
		outer->SetPoseParameter(m_poseParameters[which], value);
}

// A missing owner or pose reads as 0, which is also the resting value set at start.
float CFourWheelVehiclePhysics::GetPose(int which)
{
	CBaseAnimating* outer = Outer();
	return outer && m_poseParameters[which] >= 0 ? outer->GetPoseParameter(m_poseParameters[which]) : 0.0f;
}

// Sets the state before any driver: engine off, full throttle allowed both ways. The owner must
// have been given by SetOuter and have its model, since the poses are looked up here.
void CFourWheelVehiclePhysics::Spawn()
{
	m_actionValue = 0.0f;
	m_actionSpeed = 0.0f;
	m_bIsOn = false;
	m_controls.handbrake = false;
	m_controls.handbrakeLeft = false;
	m_controls.handbrakeRight = false;
	m_controls.bHasBrakePedal = true;
	m_maxThrottle = 1.0f;
	m_flMaxRevThrottle = -1.0f;
	InitializePoseParameters();
}

void CFourWheelVehiclePhysics::InitializePoseParameters()
{
	CBaseAnimating* outer = Outer();
	if (!outer)
		return;
	for (int i = 0; i < VEH_POSE_COUNT - 1; ++i)
		m_poseParameters[i] = outer->LookupPoseParameter(kPoseNames[i]);
	SetPose(VEH_SPEEDO, 0.0f);
	SetPose(VEH_STEER, 0.0f);
	for (int i = VEH_FL_WHEEL_HEIGHT; i <= VEH_RR_WHEEL_HEIGHT; ++i)
		SetPose(i, 0.0f);
	// Cached bones would still show the old poses to the next attachment lookup.
	outer->InvalidateBoneCache();
}

// Measures the wheels from the model itself: it reads the attachments with the height poses at 0
// and again at 1, and the difference is the travel. The results overwrite what the script gave for
// offsets and travel. Axle 0 is the front pair and axle 1 the rear.
void CFourWheelVehiclePhysics::CalcWheelData(vehicleparams_t& params)
{
	CBaseAnimating* outer = Outer();
	const char* const wheels[4] = {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"};
	const char* const rays[4] = {"raytrace_fl", "raytrace_fr", "raytrace_rl", "raytrace_rr"};
	// Changes the four height poses and drops the bone cache, so the attachment reads that follow
	// see the wheels moved.
	auto setHeights = [&](float value)
	{
		for (int i = VEH_FL_WHEEL_HEIGHT; i <= VEH_RR_WHEEL_HEIGHT; ++i)
			SetPose(i, value);
		outer->InvalidateBoneCache();
	};
	setHeights(0.0f);
	Vector left[2], right[2];
	bool axle[2] = {false, false};
	for (int a = 0; a < 2; ++a)
	{
		// An axle counts only when both its wheels have attachments. Otherwise its script values
		// stay and the second pass skips it.
		axle[a] = LocalAttachment(outer, wheels[a * 2], &left[a]) && LocalAttachment(outer, wheels[a * 2 + 1], &right[a]);
		if (!axle[a])
			continue;
		// The wheel offset runs from the middle to the right wheel. With the left at y 30 and the
		// right at y -30, the middle is 0 and the offset -30.
		Vector middle = (left[a] + right[a]) * 0.5f;
		params.axles[a].offset = middle;
		params.axles[a].wheelOffset = right[a] - middle;
		m_wheelBaseHeight[a * 2] = left[a].z;
		m_wheelBaseHeight[a * 2 + 1] = right[a].z;
	}
	setHeights(1.0f);
	for (int a = 0; a < 2; ++a)
	{
		if (!axle[a])
			continue;
		Vector dropped[2];
		LocalAttachment(outer, wheels[a * 2], &dropped[0]);
		LocalAttachment(outer, wheels[a * 2 + 1], &dropped[1]);
		// Base height minus dropped height: 20 at pose 0 and 8 at pose 1 give a travel of 12.
		// VPhysicsUpdate divides by this to turn a wheel's position back into a pose. The axle
		// gets one travel value, taken from its left wheel.
		m_wheelTotalHeight[a * 2] = m_wheelBaseHeight[a * 2] - dropped[0].z;
		m_wheelTotalHeight[a * 2 + 1] = m_wheelBaseHeight[a * 2 + 1] - dropped[1].z;
		params.axles[a].wheelTravel = m_wheelTotalHeight[a * 2];
	}
	// The poses go back to rest before the ray attachments are read, so the rays are not measured
	// with the wheels dropped.
	setHeights(0.0f);
	for (int a = 0; a < 2; ++a)
	{
		Vector rayLeft, rayRight;
		// Ray attachments are optional, and without the pair the script's ray offsets remain.
		if (!LocalAttachment(outer, rays[a * 2], &rayLeft) || !LocalAttachment(outer, rays[a * 2 + 1], &rayRight))
			continue;
		Vector middle = (rayLeft + rayRight) * 0.5f;
		params.axles[a].raytraceCenterOffset = middle;
		params.axles[a].raytraceOffset = rayRight - middle;
	}
}

// Builds the body and its controller from the vehicle script. The order matters: parse the script,
// let the model's measurements overwrite it, settle the mass, create the body, then create the
// controller from the finished parameters.
bool CFourWheelVehiclePhysics::Initialize(const char* scriptName, unsigned int vehicleType)
{
	CBaseAnimating* outer = Outer();
	if (!outer)
		return false;
	// A body from an earlier set-up stops colliding and is destroyed, so the new one does not
	// start inside it.
	if (IPhysicsObject* old = outer->VPhysicsGetObject())
	{
		old->EnableCollisions(false);
		outer->VPhysicsDestroyObject();
	}
	std::string text;
	// Without a script there is no car: the entity itself is removed and the caller gets false,
	// after which it should not go on using it.
	if (!ReadVehicleScript(scriptName, outer->GetDebugName(), &text))
	{
		UTIL_Remove(outer);
		return false;
	}
	vehicleparams_t params;
	if (physcollision)
	{
		IPhysicsKeyParser* parser = physcollision->VPhysicsKeyParserCreate(text.c_str());
		while (!parser->Finished())
		{
			// Blocks of other kinds must be skipped explicitly, because the parser moves on only
			// when a block is consumed.
			if (!strcasecmp(parser->GetCurrentBlockName(), "vehicle"))
				parser->ParseVehicle(&params, nullptr);
			else
				parser->SkipBlock();
		}
		physcollision->VPhysicsKeyParserDestroy(parser);
	}
	m_debugRadius = params.axles[0].wheelRadius;
	CalcWheelData(params);

	solid_t solid;
	PhysModelParseSolid(solid, outer, outer->GetModelIndex());
	// The script's mass centre and mass win over the model's. A zero vector or a mass of 0 means
	// the script gives none.
	if (params.body.massCenterOverride != Vector(0, 0, 0))
		solid.massCenterOverride = params.body.massCenterOverride;
	if (params.body.massOverride > 0.0f)
		solid.params.mass = params.body.massOverride;
	// Throttle gained per second: a throttle time of 2 gives 0.5. With no time the rate is so high
	// that the pedal is full in one frame, as 10000 * 0.015 is 150 against a limit of 1.
	m_throttleRate = params.engine.throttleTime > 0.0f ? 1.0f / params.engine.throttleTime : 10000.0f;
	m_flMaxSpeed = params.engine.maxSpeed;

	IPhysicsObject* body = outer->VPhysicsInitNormal(SHAPE_VPHYSICS, 0, false, &solid);
	// Still reports success with no controller. The car then stands as a prop, and methods that
	// use m_pVehicle test it for null.
	if (!body || !physenv)
		return true;
	body->SetCallbackFlags(static_cast<uint16_t>(body->GetCallbackFlags() | 0x8010));
	m_pVehicle = physenv->CreateVehicleController(body, params, vehicleType, PhysGetGameTrace());
	RebindWheels();
	return true;
}

// Caches up to four wheel objects and nulls the remaining slots. It must run again whenever the
// controller is replaced, since the wheels belong to the controller.
void CFourWheelVehiclePhysics::RebindWheels()
{
	m_wheelCount = m_pVehicle ? std::min(m_pVehicle->GetWheelCount(), 4) : 0;
	for (int i = 0; i < 4; ++i)
		m_pWheels[i] = i < m_wheelCount ? m_pVehicle->GetWheel(i) : nullptr;
}

bool CFourWheelVehiclePhysics::IsEngineDisabled() const
{
	return m_pVehicle && m_pVehicle->IsEngineDisabled();
}

// Signed, negative when rolling backward, in the units that kSpeedToMPH converts. The driver code
// uses the sign to tell braking from driving.
float CFourWheelVehiclePhysics::GetSpeed() const
{
	return m_pVehicle ? m_pVehicle->GetOperatingParams().speed : 0.0f;
}

void CFourWheelVehiclePhysics::SetThrottle(float throttle) { m_controls.throttle = throttle; }

// Here time is the largest step the steering may take toward the target, and 0 sets it at once.
void CFourWheelVehiclePhysics::SetSteering(float steering, float time)
{
	m_controls.steering = time != 0.0f ? ApproachValue(steering, m_controls.steering, time) : steering;
}

void CFourWheelVehiclePhysics::SetHandbrake(bool on) { m_controls.handbrake = on; }

void CFourWheelVehiclePhysics::SetSteeringDegrees(float degrees)
{
	if (m_pVehicle)
		m_pVehicle->GetVehicleParamsForChange().steering.degrees = degrees;
}

void CFourWheelVehiclePhysics::SetDisableEngine(bool disable)
{
	if (m_pVehicle)
		m_pVehicle->SetEngineDisabled(disable);
}

// The start sound plays on the change from off to on, so calling this repeatedly is quiet. A
// disabled engine stays off.
void CFourWheelVehiclePhysics::TurnOn()
{
	if (IsEngineDisabled())
		return;
	if (!m_bIsOn)
	{
		if (m_pOuterServerVehicle)
			m_pOuterServerVehicle->SoundStart();
		m_bIsOn = true;
	}
}

// The controls are reset even when the engine was already off, and the handbrake is left on to
// hold the parked car. The shutdown sound depends on m_bIsOn and plays once.
void CFourWheelVehiclePhysics::TurnOff()
{
	m_controls.handbrake = true;
	m_controls.handbrakeLeft = false;
	m_controls.handbrakeRight = false;
	m_controls.boost = 0.0f;
	m_controls.brake = 0.0f;
	m_controls.throttle = 0.0f;
	m_controls.steering = 0.0f;
	if (m_bIsOn)
	{
		if (m_pOuterServerVehicle)
			m_pOuterServerVehicle->SoundShutdown(0.0f);
		m_bIsOn = false;
	}
}

// --- the driver's keys ---------------------------------------------------------------------------

void CFourWheelVehiclePhysics::SteeringTurn(bool left, float frameTime)
{
	// Each direction has its own count of calls held, which sets how fast the steering moves.
	int& count = left ? m_nTurnLeftCount : m_nTurnRightCount;
	// The lower bound keeps the logarithm above 0, and the upper one caps the speed-up. The
	// steering rate runs from 2 * ln 2, about 1.39 a second, to 2 * ln 30, about 6.8.
	count = std::clamp(count, 2, 30);
	float step = 2.0f * std::log(static_cast<float>(count)) * frameTime;
	float target = left ? -1.0f : 1.0f;
	m_controls.steering = step != 0.0f ? ApproachValue(target, m_controls.steering, step) : target;
	// Each call with the key held makes the next step larger, and the other direction starts again
	// from its slowest rate.
	++count;
	(left ? m_nTurnRightCount : m_nTurnLeftCount) = 2;
}

void CFourWheelVehiclePhysics::SteeringTurnAnalog(float sideMove, float frameTime)
{
	// A side move of 400 or more is the full deflection, and 200 gives 0.5.
	const float fraction = std::clamp(std::fabs(sideMove) * 0.0025f, 0.0f, 1.0f);
	// Under 1/30 of the way the step is below 0 and moves the steering away from the target.
	const float step = 2.0f * std::log(fraction * 30.0f) * frameTime;
	const float target = sideMove < 0.0f ? 1.0f : -1.0f;
	m_controls.steering = step != 0.0f ? ApproachValue(target, m_controls.steering, step) : target;
	// Stepped away again and again, the steering would leave its -1..1 without bound.
	m_controls.steering = std::clamp(m_controls.steering, -1.0f, 1.0f);
	// Going back to the keys after the stick starts at their slowest rate.
	m_nTurnLeftCount = 2;
	m_nTurnRightCount = 2;
}

// Brings the wheel back to the middle by a factor per call, not per second. With a rest factor of
// 1 it halves: 0.8, 0.4, 0.2. Under 0.001 it snaps to 0, which repeated halving would take long to
// reach.
void CFourWheelVehiclePhysics::SteeringRest()
{
	if (std::fabs(m_controls.steering) < 0.001f)
	{
		m_controls.steering = 0.0f;
		return;
	}
	m_nTurnLeftCount = 2;
	m_nTurnRightCount = 2;
	float restFactor = m_pVehicle ? m_pVehicle->GetVehicleParams().steering.steeringRestFactor : 1.0f;
	m_controls.steering *= restFactor * 0.5f;
}

// Turns one command into m_controls, which Think hands to the controller. A null command counts as
// no keys: the steering returns to the middle, and throttle and brake drop to 0. The blocks are
// ordered so that later ones override earlier ones, with the disabled engine last.
void CFourWheelVehiclePhysics::UpdateDriverControls(CUserCmd* command, float frameTime)
{
	const int buttons = command ? command->buttons : 0;
	const float speed = GetSpeed();
	const float direction = speed >= 0.0f ? 1.0f : -1.0f;

	if (buttons & (BUTTON_MOVELEFT | BUTTON_MOVERIGHT))
		SteeringTurn((buttons & BUTTON_MOVELEFT) != 0, FrameTime());
	else if (command && command->sideMove != 0.0f)
		SteeringTurnAnalog(command->sideMove, frameTime);
	else
		SteeringRest();

	// These are decided afresh on each call. Throttle, brake and steering are left alone here
	// because they ramp from their last value.
	m_controls.boost = 0.0f;
	m_controls.handbrake = false;
	m_controls.handbrakeLeft = false;
	m_controls.handbrakeRight = false;
	m_controls.brakepedal = false;
	bool throttling = false;
	const float brakeRate = r_vehicleBrakeRate.GetFloat();

	if (buttons & BUTTON_FORWARD)
	{
		throttling = true;
		// Coming from reverse, the throttle starts at 0 and does not have to climb through
		// negative values first.
		if (m_controls.throttle < 0.0f)
			m_controls.throttle = 0.0f;
		// A reduction of 0.3 with a maximum of 1 allows 0.7. The floor of 0.1 keeps the car able
		// to move however large the reduction is.
		float limit = std::max(m_maxThrottle - m_flThrottleReduction * m_maxThrottle, 0.1f);
		m_controls.throttle = ApproachValue(limit, m_controls.throttle, frameTime * m_throttleRate);
		// Forward while rolling backward works as the brake, at twice the brake rate: the throttle
		// is held at 0 until the speed is no longer negative. A car without a brake pedal drives
		// against its motion instead.
		if (direction < 0.0f && m_controls.bHasBrakePedal)
		{
			m_controls.brake = ApproachValue(1.0f, m_controls.brake, frameTime * 2.0f * brakeRate);
			m_controls.brakepedal = true;
			m_controls.throttle = 0.0f;
			throttling = false;
		}
		else
		{
			m_controls.brake = 0.0f;
		}
	}
	else if (buttons & BUTTON_BACK)
	{
		throttling = true;
		if (m_controls.throttle > 0.0f)
			m_controls.throttle = 0.0f;
		// The mirror of the forward limit: a maximum of -1 with a reduction of 0.3 gives -0.7, and
		// the limit does not come nearer 0 than -0.1.
		float limit = std::min(m_flMaxRevThrottle - m_flThrottleReduction * m_flMaxRevThrottle, -0.1f);
		m_controls.throttle = ApproachValue(limit, m_controls.throttle, frameTime * m_throttleRate);
		if (direction > 0.0f && m_controls.bHasBrakePedal)
		{
			m_controls.brake = ApproachValue(1.0f, m_controls.brake, frameTime * brakeRate);
			m_controls.brakepedal = true;
			m_controls.throttle = 0.0f;
			throttling = false;
		}
		else
		{
			m_controls.brake = 0.0f;
		}
	}
	else
	{
		// With neither key held both pedals are released at once, without a ramp, and the car
		// rolls on.
		m_controls.brake = 0.0f;
		m_controls.throttle = 0.0f;
	}

	if ((buttons & BUTTON_SPEED) && !IsEngineDisabled())
		m_controls.boost = 1.0f;

	// The handbrake takes a side from the steering key held with it, and left wins if both are
	// down. It also ends the throttle period that is timed below.
	if ((buttons & BUTTON_JUMP) && m_controls.bHasBrakePedal)
	{
		m_controls.handbrake = true;
		if (buttons & BUTTON_MOVELEFT)
			m_controls.handbrakeLeft = true;
		else if (buttons & BUTTON_MOVERIGHT)
			m_controls.handbrakeRight = true;
		throttling = false;
	}

	// Comes after the keys so that nothing pressed can drive a disabled engine. The car is held by
	// the handbrake.
	if (IsEngineDisabled())
	{
		m_controls.throttle = 0.0f;
		m_controls.handbrake = true;
		throttling = false;
	}
	else if (throttling && m_nLastSpeed - m_nSpeed > 10)
	{
		// Losing more than 10 mph between two thinks, as in a crash, makes the block below start a
		// new throttle period, although the key was held throughout.
		m_bLastThrottle = false;
	}

	// Times how long the throttle is held: the start is noted on the first call of a period, and
	// the length is stored in m_throttleActiveTime when it ends.
	if (!m_controls.handbrake && !m_controls.brakepedal && throttling)
	{
		if (!m_bLastThrottle)
		{
			m_throttleStartTime = Now();
			m_bLastThrottle = true;
		}
	}
	else if (m_bLastThrottle && !IsEngineDisabled())
	{
		m_bLastThrottle = false;
		m_throttleActiveTime = Now() - m_throttleStartTime;
	}

	if (!m_pOuterServerVehicle)
		return;
	vehicle_sound_params params;
	params.flFrameTime = frameTime;
	// Whole speed over the maximum, held to 0..1, with 0 when no maximum is set so that nothing is
	// divided by it.
	params.flCurrentSpeedFraction =
		m_flMaxSpeed > 0.0f ? std::clamp(static_cast<float>(m_nSpeed) / m_flMaxSpeed, 0.0f, 1.0f) : 0.0f;
	params.flWorldSpaceSpeed = speed;
	params.bThrottleDown = throttling;
	params.bReverse = m_controls.throttle < 0.0f;
	// A running delay above the script's own value is taken as boost in use, the same test that
	// Think makes.
	params.bTurbo = m_pVehicle && m_pVehicle->GetOperatingParams().boostDelay >
									  m_pVehicle->GetVehicleParams().engine.boostDelay;
	params.bVehicleInWater = m_pOuterServerVehicle->IsVehicleBodyInWater();
	m_pOuterServerVehicle->SoundUpdate(params);
}

// --- every think ----------------------------------------------------------------------------------

bool CFourWheelVehiclePhysics::Think()
{
	// Without a controller there is nothing to simulate, and the result is the same as for an
	// engine that is off.
	if (!m_pVehicle)
		return false;
	// A restored controller made its wheels anew after the fields were read.
	if (m_wheelCount != m_pVehicle->GetWheelCount() || (m_wheelCount > 0 && !m_pWheels[0]))
		RebindWheels();
	const vehicle_operatingparams_t& state = m_pVehicle->GetOperatingParams();
	const vehicleparams_t& params = m_pVehicle->GetVehicleParams();
	// Kept before the new speed is written, because UpdateDriverControls compares the two to
	// notice a sudden stop.
	m_nLastSpeed = m_nSpeed;
	// Whole miles per hour without sign, so reversing at -352 also reads 20. Code that needs the
	// direction uses GetSpeed.
	m_nSpeed = static_cast<int>(std::fabs(state.speed * kSpeedToMPH));
	m_nRPM = static_cast<int>(state.engineRPM);
	m_nHasBoost = static_cast<int>(params.engine.boostDelay);

	m_pVehicle->Update(FrameTime(), m_controls);

	const bool boosting = state.boostDelay > params.engine.boostDelay;
	// Once boost is seen the flag holds for at least 2.75 seconds, so a short dip does not count
	// as a new boost.
	if (boosting && !m_bLastBoost)
	{
		m_bLastBoost = true;
		m_turboTimer = Now() + 2.75f;
	}
	else if (!boosting && m_bLastBoost && Now() >= m_turboTimer)
	{
		m_bLastBoost = false;
	}
	m_fLastBoost = state.boostDelay;
	m_nBoostTimeLeft = state.boostTimeLeft;

	CBaseAnimating* outer = Outer();
	IPhysicsObject* body = outer ? outer->VPhysicsGetObject() : nullptr;
	// A sleeping body is not moving, so the skid and dust work is left out.
	if (body && !body->IsAsleep())
	{
		if (state.isSkidding && m_bIsOn)
		{
			// The skid sound starts once per skid, while the dust is made on each think the skid
			// lasts. m_bLastSkid joins the start to the matching stop.
			if (!m_bLastSkid)
			{
				m_bLastSkid = true;
				if (m_pOuterServerVehicle)
					m_pOuterServerVehicle->PlaySound(VS_SKID_FRICTION_NORMAL);
			}
			for (int i = 0; i < m_wheelCount; ++i)
				MakeWheelDust(i, true);
		}
		else if (!state.isSkidding && m_bLastSkid)
		{
			m_bLastSkid = false;
			if (m_pOuterServerVehicle)
				m_pOuterServerVehicle->StopSound(VS_SKID_FRICTION_NORMAL);
		}
		// Rolling dust needs 5 mph, a script that asks for it and a running engine. Its size
		// follows the speed, unlike the full-size skid dust.
		if (m_nSpeed >= 5 && params.steering.dustCloud && m_bIsOn)
			for (int i = 0; i < m_wheelCount; ++i)
				MakeWheelDust(i, false);
	}

	// A fifth of the new steering and four fifths of the old pose smooth the wheel's movement.
	// From rest to full lock the pose goes 0.2, 0.36, 0.488 on the first three thinks.
	SetPose(VEH_STEER, static_cast<float>(1.0 - 0.8) * m_controls.steering + 0.8f * GetPose(VEH_STEER));
	m_actionValue += FrameTime() * m_actionScale * m_actionSpeed;
	SetPose(VEH_ACTION, m_actionValue);
	// The gauge runs at a hundredth of the speed, so 50 mph sets it to 0.5. With the engine off it
	// keeps its last value.
	if (m_bIsOn)
		SetPose(VEH_SPEEDO, static_cast<float>(m_nSpeed) * 0.01f);
	return m_bIsOn;
}

void CFourWheelVehiclePhysics::MakeWheelDust(int wheel, bool force)
{
	Vector contact;
	// A wheel that is off the ground has no contact point and raises no dust.
	if (!m_pVehicle || !m_pVehicle->GetWheelContactPoint(wheel, &contact, nullptr))
		return;
	// The upward part is at least 0.3 before normalizing, so the dust leaves the ground and is not
	// thrown into it.
	Vector direction = EngineRandomVector(Vector(-1.0f, -1.0f, 0.3f), Vector(1.0f, 1.0f, 1.0f));
	NormalizeVector(direction);
	// Forced dust is full size. Otherwise, with a maximum speed of 55, a speed of 5 gives 0 and is
	// dropped below, and 30 gives 0.5.
	float scale = force ? 1.0f : RemapValClamped(static_cast<float>(m_nSpeed), 5.0f, m_flMaxSpeed, 0.0f, 1.0f);
	if (scale == 0.0f)
		return;
	CEffectData data;
	data.m_vOrigin = contact;
	data.m_vNormal = direction;
	data.m_flScale = scale;
	DispatchEffect("WheelDust", data);
}

// Called for one physics object at a time. True means it is the car's own body and the caller
// should go on moving the entity. For a wheel the poses are set here and the result is false, so
// the entity is not moved to where the wheel is.
bool CFourWheelVehiclePhysics::VPhysicsUpdate(IPhysicsObject* physics)
{
	if (r_vehicleDrawDebug.GetInt())
		DrawDebugGeometryOverlays();
	CBaseAnimating* outer = Outer();
	if (!outer || physics == outer->VPhysicsGetObject())
		return true;
	for (int i = 0; i < m_wheelCount; ++i)
	{
		if (physics != m_pWheels[i])
			continue;
		physics->GetPosition(&m_wheelPosition[i], &m_wheelRotation[i]);
		Vector local;
		// In the car's frame the height is compared with the measured rest height: base 20, travel
		// 12 and a wheel now at 14 give a pose of 0.5.
		MatrixInverseTransformPoint(m_wheelPosition[i], outer->EntityToWorldTransform(), local);
		// A model whose height pose does not move the wheel gives no travel to divide by.
		SetPose(VEH_FL_WHEEL_HEIGHT + i,
				m_wheelTotalHeight[i] != 0.0f ? (m_wheelBaseHeight[i] - local.z) / m_wheelTotalHeight[i] : 0.0f);
		SetPose(VEH_FL_WHEEL_SPIN + i, -m_wheelRotation[i].z);
		return false;
	}
	return false;
}

void CFourWheelVehiclePhysics::GetVehicleViewPosition(const char* attachmentName, float pitchFactor, Vector* origin,
													   QAngle* angles)
{
	CBaseAnimating* outer = Outer();
	if (!outer)
		return;
	// The entity's own place stands in when the model lacks the attachment.
	Vector attachmentOrigin = outer->GetAbsOrigin();
	QAngle attachmentAngles = outer->GetAbsAngles();
	int attachment = outer->LookupAttachment(attachmentName);
	if (attachment > 0)
		outer->GetAttachment(attachment, attachmentOrigin, attachmentAngles);
	// Damping changes the attachment's place and angles before anything is derived from them, so
	// both the relative view and the final one use the damped values.
	if (r_VehicleViewDampen.GetInt())
		if (auto* vehicle = dynamic_cast<CPropVehicle*>(outer))
			vehicle->DampenEyePosition(attachmentOrigin, attachmentAngles);

	Matrix3x4 attachmentToWorld, worldToAttachment, eyeToWorld, eyeToAttachment;
	AnglesToMatrix(attachmentAngles, attachmentToWorld);
	MatrixInvertRigid(attachmentToWorld, worldToAttachment);
	AnglesToMatrix(*angles, eyeToWorld);
	// Stores the player's view relative to the attachment as it really is tilted, before the tilt
	// is reduced. Doing this after the reduction would cancel the effect below.
	ConcatTransforms(worldToAttachment, eyeToWorld, eyeToAttachment);

	// Takes small tilts of the car out of the view. With a factor of 1, pitch under 10 degrees and
	// roll under 5 vanish, and from 45 on they pass unchanged. Yaw is left alone so the view still
	// turns with the car.
	attachmentAngles.x = RemapAngleRange(pitchFactor * 10.0f, 45.0f, attachmentAngles.x);
	attachmentAngles.z = RemapAngleRange(pitchFactor * 5.0f, 45.0f, attachmentAngles.z);
	AnglesToMatrixWithPosition(attachmentAngles, attachmentOrigin, attachmentToWorld);
	// Puts the stored relative view onto the steadied attachment. The relative matrix comes from
	// rotations alone, so the eye ends up at the attachment's origin.
	ConcatTransforms(attachmentToWorld, eyeToAttachment, eyeToWorld);
	MatrixToAngles(eyeToWorld, *angles);
	MatrixGetColumn(eyeToWorld, 3, *origin);
}

// Lists the body first, if there is one, and then the wheels. It stops at the capacity without a
// sign that some were left out.
int CFourWheelVehiclePhysics::VPhysicsGetObjectList(IPhysicsObject** list, int capacity)
{
	int count = 0;
	CBaseAnimating* outer = Outer();
	if (outer && outer->VPhysicsGetObject() && count < capacity)
		list[count++] = outer->VPhysicsGetObject();
	for (int i = 0; i < m_wheelCount && count < capacity; ++i)
		if (m_pWheels[i])
			list[count++] = m_pWheels[i];
	return count;
}

// Applies the car's own move to the wheels, which are separate physics objects and would otherwise
// stay behind. The transform multiplies from the left, so it must be a world-space move from the
// old place to the new.
void CFourWheelVehiclePhysics::TeleportWheels(const Matrix3x4& relativeTransform)
{
	for (int i = 0; i < m_wheelCount; ++i)
	{
		if (!m_pWheels[i])
			continue;
		Matrix3x4 matrix, moved;
		m_pWheels[i]->GetPositionMatrix(&matrix);
		ConcatTransforms(relativeTransform, matrix, moved);
		m_pWheels[i]->SetPositionMatrix(moved, true);
	}
}

// --- debugging ------------------------------------------------------------------------------------

int CFourWheelVehiclePhysics::DrawDebugTextOverlays(int line)
{
	// Returns the next free text line so the caller can go on below. Without an owner or
	// controller the number comes back unchanged.
	CBaseAnimating* outer = Outer();
	if (!outer || !m_pVehicle)
		return line;
	char text[256];
	snprintf(text, sizeof(text), "Speed %.1f  T/S/B (%.0f/%.0f/%.1f)", GetSpeed(), m_controls.throttle,
			 m_controls.steering, m_controls.brake);
	outer->EntityText(line++, text, 0.0f);
	Msg("%s", text);
	const vehicle_operatingparams_t& state = m_pVehicle->GetOperatingParams();
	snprintf(text, sizeof(text), "Gear: %d, RPM %4d", state.gear, static_cast<int>(state.engineRPM));
	outer->EntityText(line++, text, 0.0f);
	Msg(" %s\n", text);
	return line;
}

void CFourWheelVehiclePhysics::DrawDebugGeometryOverlays()
{
	CBaseAnimating* outer = Outer();
	if (!outer || !m_pVehicle)
		return;
	const Vector wheelBox(m_debugRadius, m_debugRadius, m_debugRadius);
	for (int i = 0; i < m_wheelCount; ++i)
	{
		// Draws the wheel as VPhysicsUpdate last stored it. The box below uses the live physics
		// position, so a gap between the two shows a stored pose that lags.
		DebugOverlay_BoxAngles(m_wheelPosition[i], -wheelBox, wheelBox, m_wheelRotation[i], 0, 255, 45, 0, 0.0f);
		if (m_pWheels[i])
		{
			Vector position;
			QAngle angles;
			m_pWheels[i]->GetPosition(&position, &angles);
			DebugOverlay_BoxAngles(position, -wheelBox, wheelBox, angles, 0, 255, 45, 0, 0.0f);
		}
	}
	DebugOverlay_Box(outer->GetAbsOrigin(), Vector(-5, -5, -5), Vector(5, 5, 5), 255, 0, 0, 0, 0.0f);
	const vehicleparams_t& params = m_pVehicle->GetVehicleParams();
	for (int a = 0; a < params.axleCount; ++a)
	{
		Vector axle;
		MatrixTransformPoint(params.axles[a].offset, outer->EntityToWorldTransform(), axle);
		DebugOverlay_Box(axle, Vector(-3, -3, -3), Vector(3, 3, 3), 0, 255, 0, 0, 0.0f);
		const float radius = params.axles[a].wheelRadius;
		// The offset points to the right wheel, so -1 gives the left one and 1 the right.
		for (float side : {-1.0f, 1.0f})
		{
			Vector wheel;
			MatrixTransformPoint(params.axles[a].offset + params.axles[a].wheelOffset * side,
								 outer->EntityToWorldTransform(), wheel);
			DebugOverlay_Box(wheel, Vector(-radius, -radius, -radius), Vector(radius, radius, radius), 0, 0, 255, 0,
							 0.0f);
		}
	}
	vehicle_debugcarsystem_t debug;
	m_pVehicle->GetCarSystemDebugData(debug);
	for (int i = 0; i < 4; ++i)
	{
		// The debug rays come in the controller's own axes and in metres, so they are converted
		// before drawing. Each wheel shows its start in green, its end in red and the hit in blue.
		Vector start = FromControllerAxes(debug.vecWheelRaycasts[i][0]);
		Vector end = FromControllerAxes(debug.vecWheelRaycasts[i][1]);
		Vector hit = FromControllerAxes(debug.vecWheelRaycastImpacts[i]);
		DebugOverlay_Box(start, Vector(-1, -1, -1), Vector(1, 1, 1), 0, 255, 0, 0, 0.0f);
		DebugOverlay_Line(start, end, 255, 255, 0, true, 0.0f);
		DebugOverlay_Box(end, Vector(-1, -1, -1), Vector(1, 1, 1), 255, 0, 0, 0, 0.0f);
		DebugOverlay_Box(hit, Vector(-0.5f, -0.5f, -0.5f), Vector(0.5f, 0.5f, 0.5f), 0, 0, 255, 0, 0.0f);
	}
}

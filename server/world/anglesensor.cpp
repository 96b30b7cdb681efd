// Sensors of another entity's orientation: one fires when a target has faced a
// look-at entity for a while, the other compares the target's angular speed
// with a threshold and fires when the comparison changes and stays changed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/entitylist.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "shared/entity/entity_consts.h"

namespace
{
// The next frame's think time: a think due at the level's first instant (tick 0) would never run.
float NextFrame() { return std::max(Now(), TickInterval()); }
} // namespace

// Polls its target once per tick. Think publishes the target's forward direction and, with a
// look-at entity, feeds IsFacingWithinTolerance into a clock that fires one output per facing
// period. InputTest runs the same check on demand and leaves the clock and the fired flag alone.
// Activate, InputEnable and InputSetTargetEntity start the polling, and only when a target is
// found.
class CPointAngleSensor : public CPointEntity
{
public:
	QV_CLASS(CPointAngleSensor, CPointEntity);
	DATA_DECLARE();

	bool KeyValue(const char* keyName, const char* value) override;
	void Activate() override;
	void Think() override;
	int DrawDebugTextOverlays() override;

	// Needs no sensor state, so Think, InputTest and the debug overlay share it. The tolerance is
	// a cosine, not an angle.
	static bool IsFacingWithinTolerance(CBaseEntity* entity, CBaseEntity* lookAt, float tolerance,
										float* dotOut = nullptr);

	void InputEnable(InputData& data);
	void InputDisable(InputData& data);
	void InputToggle(InputData& data);
	void InputTest(InputData& data);
	void InputSetTargetEntity(InputData& data);

	bool m_bDisabled = false;
	string_t m_nLookAtName = STRING_NONE;
	EHANDLE m_hTargetEntity;
	EHANDLE m_hLookAtEntity;
	float m_flDuration = 0.0f;
	// Cosine of the allowed angle. Without a "tolerance" key it stays 0, which accepts anything up
	// to 90 degrees off.
	float m_flDotTolerance = 0.0f;
	// When the target was first seen facing; 0 means the clock is not running.
	float m_flFacingTime = 0.0f;
	// Set once the output has fired, and blocks another until the target has turned away.
	bool m_bFired = false;
	COutputEvent m_OnFacingLookat;
	COutputEvent m_OnNotFacingLookat;
	COutputVector m_TargetDir;
};

DATA_BEGIN(CPointAngleSensor)
DATA_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_KEYFIELD(m_nLookAtName, FIELD_STRING, "lookatname")
DATA_FIELD(m_hTargetEntity, FIELD_EHANDLE)
DATA_FIELD(m_hLookAtEntity, FIELD_EHANDLE)
DATA_KEYFIELD(m_flDuration, FIELD_FLOAT, "duration")
DATA_FIELD(m_flDotTolerance, FIELD_FLOAT)
DATA_FIELD(m_flFacingTime, FIELD_TIME)
DATA_FIELD(m_bFired, FIELD_BOOLEAN)
DATA_OUTPUT(m_OnFacingLookat, "OnFacingLookat")
DATA_OUTPUT(m_OnNotFacingLookat, "OnNotFacingLookat")
DATA_OUTPUT(m_TargetDir, "TargetDir")
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "Test", InputTest)
DATA_INPUTFUNC(FIELD_STRING, "SetTargetEntity", InputSetTargetEntity)
DATA_END()

QV_ENTITY_FACTORY(point_anglesensor, CPointAngleSensor);

bool CPointAngleSensor::KeyValue(const char* keyName, const char* value)
{
	if (!strcasecmp(keyName, "tolerance"))
	{
		// Stored as a cosine so a check needs no acos: "10" becomes about 0.985. A wider angle
		// gives a smaller number.
		m_flDotTolerance = std::cos(static_cast<float>(atof(value)) * 0.017453292f);
		return true;
	}
	return BaseClass::KeyValue(keyName, value);
}

void CPointAngleSensor::Activate()
{
	BaseClass::Activate();
	// A handle that already holds an entity is kept; the name is looked up only when the handle is
	// empty.
	if (!m_hTargetEntity.Get() && m_target != STRING_NONE)
		m_hTargetEntity = gEntList.FindEntityByName(nullptr, m_target);
	if (!m_hLookAtEntity.Get() && m_nLookAtName != STRING_NONE && *STRING(m_nLookAtName))
	{
		m_hLookAtEntity = gEntList.FindEntityByName(nullptr, m_nLookAtName);
		if (!m_hLookAtEntity.Get())
			DevMsg(1, "Angle sensor '%s' could not find look at entity '%s'.\n", GetDebugName(),
				   STRING(m_nLookAtName));
	}
	if (!m_bDisabled && m_hTargetEntity.Get())
		SetNextThink(NextFrame());
}

bool CPointAngleSensor::IsFacingWithinTolerance(CBaseEntity* entity, CBaseEntity* lookAt, float tolerance,
												float* dotOut)
{
	// Cleared before the null checks, so a caller that passes dotOut reads 0 rather than garbage
	// when either entity is missing.
	if (dotOut)
		*dotOut = 0.0f;
	if (!entity || !lookAt)
		return false;
	Vector forward;
	entity->GetVectors(&forward, nullptr, nullptr);
	Vector toLookAt = lookAt->GetAbsOrigin() - entity->GetAbsOrigin();
	NormalizeVector(toLookAt);
	const float dot = DotProduct(forward, toLookAt);
	if (dotOut)
		*dotOut = dot;
	// Both vectors have unit length, so the dot is the cosine of the angle between them. With a
	// tolerance of 0.985, 8 degrees off (0.990) passes and 12 degrees off (0.978) fails.
	return dot >= tolerance;
}

void CPointAngleSensor::Think()
{
	CBaseEntity* target = m_hTargetEntity.Get();
	// Returning before the reschedule at the end stops the polling once the target is gone.
	// InputEnable or InputSetTargetEntity starts it again when there is a target.
	if (!target)
		return;
	Vector forward;
	target->GetVectors(&forward, nullptr, nullptr);
	// Sent on each think, whether or not there is a look-at entity or the target faces it.
	m_TargetDir.Set(forward, this, this);
	if (CBaseEntity* lookAt = m_hLookAtEntity.Get())
	{
		if (IsFacingWithinTolerance(target, lookAt, m_flDotTolerance))
		{
			if (!m_bFired)
			{
				// Only the first facing think sets the start. First seen facing at 5.0 with a
				// duration of 1, the output fires on the first think at or after 6.0; with a
				// duration of 0 it fires in this same think.
				if (m_flFacingTime == 0.0f)
					m_flFacingTime = Now();
				if (Now() >= m_flFacingTime + m_flDuration)
				{
					m_OnFacingLookat.FireOutput(this, this);
					m_bFired = true;
				}
			}
		}
		else if (m_bFired)
		{
			// Turning away re-arms the sensor and clears the clock only after it has fired. If the
			// target looks away earlier, the start time stays, so time spent looking away counts
			// towards the duration.
			m_bFired = false;
			m_flFacingTime = 0.0f;
		}
	}
	SetNextThink(Now() + TickInterval());
}

void CPointAngleSensor::InputEnable(InputData&)
{
	m_bDisabled = false;
	// Without a target nothing is scheduled; a later InputSetTargetEntity starts the polling,
	// since m_bDisabled is now false.
	if (m_hTargetEntity.Get())
		SetNextThink(NextFrame());
}

void CPointAngleSensor::InputDisable(InputData&)
{
	m_bDisabled = true;
	// Cancels the pending think. The clock and the fired flag keep their values, so enabling again
	// resumes from them.
	SetNextThink(-1.0f);
}

void CPointAngleSensor::InputToggle(InputData& data)
{
	if (m_bDisabled)
		InputEnable(data);
	else
		InputDisable(data);
}

void CPointAngleSensor::InputTest(InputData& data)
{
	// Works while the sensor is disabled too, and ignores the duration. A missing target or
	// look-at entity counts as not facing.
	if (IsFacingWithinTolerance(m_hTargetEntity.Get(), m_hLookAtEntity.Get(), m_flDotTolerance))
		m_OnFacingLookat.FireOutput(data.pActivator, this);
	else
		m_OnNotFacingLookat.FireOutput(data.pActivator, this);
}

void CPointAngleSensor::InputSetTargetEntity(InputData& data)
{
	const char* name = data.value.String();
	if (!name || !*name)
	{
		// An empty name clears both the name and the handle; a name left behind would let a later
		// Activate find the old target again.
		m_target = STRING_NONE;
		m_hTargetEntity = nullptr;
		SetNextThink(-1.0f);
		return;
	}
	m_target = AllocPooledString(name);
	m_hTargetEntity = gEntList.FindEntityByName(nullptr, m_target, data.pActivator);
	// A disabled sensor stores the new target but does not start thinking until it is enabled.
	if (!m_bDisabled && m_hTargetEntity.Get())
		SetNextThink(NextFrame());
}

int CPointAngleSensor::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (m_debugOverlays & 0x1) // text overlays
	{
		float dot = 0.0f;
		const bool facing =
			IsFacingWithinTolerance(m_hTargetEntity.Get(), m_hLookAtEntity.Get(), m_flDotTolerance, &dot);
		char text[256];
		// Turns the cosine back into degrees for reading. With an entity missing the dot is 0, so
		// this line shows 90.00.
		snprintf(text, sizeof(text), "delta ang (dot)    : %.2f (%f)", std::acos(dot) * 57.29578f, dot);
		EntityText(line++, text, 0);
		snprintf(text, sizeof(text), "tolerance ang (dot): %.2f (%f)", std::acos(m_flDotTolerance) * 57.29578f,
				 m_flDotTolerance);
		EntityText(line++, text, 0);
		snprintf(text, sizeof(text), "facing: %s", facing ? "yes" : "no");
		EntityText(line++, text, 0);
	}
	// Returns the next free text line, counted on from the base class's lines.
	return line;
}

// Samples its target's angular speed each tick and reduces it to -1, 0 or 1 against the threshold.
// Think fires the matching outputs only when that result differs from the last reported one and
// the fire interval has passed. InputTest skips the waiting and fires for the current result at
// once.
class CPointAngularVelocitySensor : public CPointEntity
{
public:
	QV_CLASS(CPointAngularVelocitySensor, CPointEntity);
	DATA_DECLARE();

	void Spawn() override;
	void Activate() override;
	void Think() override;

	float SampleAngularVelocity(CBaseEntity* target);
	int CompareToThreshold(CBaseEntity* target, float threshold, bool sendValue);
	void FireCompareOutput(int result, CBaseEntity* activator);
	void InputTest(InputData& data);

	EHANDLE m_hTargetEntity;
	float m_flThreshold = 0.0f;
	// Last reported result: -1 below, 0 equal, 1 above. -2 lies outside that range and means
	// nothing has been sampled yet.
	int m_nLastCompareResult = -2;
	// When a differing result was first seen; 0 means no change is being timed.
	float m_flFireTime = 0.0f;
	float m_flFireInterval = 0.2f;
	// Last value sent through m_AngularVelocity, kept so that an unchanged speed is not sent
	// again.
	float m_flLastAngVelocity = 0.0f;
	QAngle m_lastOrientation;
	COutputEvent m_OnLessThan, m_OnLessThanOrEqualTo, m_OnGreaterThan, m_OnGreaterThanOrEqualTo, m_OnEqualTo;
	COutputFloat m_AngularVelocity;
};

DATA_BEGIN(CPointAngularVelocitySensor)
DATA_FIELD(m_hTargetEntity, FIELD_EHANDLE)
DATA_KEYFIELD(m_flThreshold, FIELD_FLOAT, "threshold")
DATA_FIELD(m_nLastCompareResult, FIELD_INTEGER)
DATA_FIELD(m_flFireTime, FIELD_TIME)
DATA_FIELD(m_flFireInterval, FIELD_FLOAT)
DATA_FIELD(m_flLastAngVelocity, FIELD_FLOAT)
DATA_FIELD(m_lastOrientation, FIELD_VECTOR)
DATA_INPUTFUNC(FIELD_VOID, "Test", InputTest)
DATA_OUTPUT(m_OnLessThan, "OnLessThan")
DATA_OUTPUT(m_OnLessThanOrEqualTo, "OnLessThanOrEqualTo")
DATA_OUTPUT(m_OnGreaterThan, "OnGreaterThan")
DATA_OUTPUT(m_OnGreaterThanOrEqualTo, "OnGreaterThanOrEqualTo")
DATA_OUTPUT(m_OnEqualTo, "OnEqualTo")
DATA_OUTPUT(m_AngularVelocity, "AngularVelocity")
DATA_END()

QV_ENTITY_FACTORY(point_angularvelocitysensor, CPointAngularVelocitySensor);

void CPointAngularVelocitySensor::Spawn()
{
	m_nLastCompareResult = -2;
	m_flFireInterval = 0.2f;
	// Samples are never negative, so the sign of the threshold is dropped: "-90" compares as 90.
	m_flThreshold = std::fabs(m_flThreshold);
	m_lastOrientation = vec3_angle;
}

void CPointAngularVelocitySensor::Activate()
{
	BaseClass::Activate();
	if (m_target != STRING_NONE)
		m_hTargetEntity = gEntList.FindEntityByName(nullptr, m_target);
	if (m_hTargetEntity.Get())
		SetNextThink(NextFrame());
}

float CPointAngularVelocitySensor::SampleAngularVelocity(CBaseEntity* target)
{
	// Targets moved by physics take their speed from the physics object; the others use the
	// entity's own angular velocity.
	if (target->GetMoveType() == MOVETYPE_VPHYSICS)
	{
		IPhysicsObject* object = target->VPhysicsGetObject();
		if (!object)
			return 0.0f;
		Vector angular;
		QAngle orientation;
		object->GetVelocity(nullptr, &angular);
		object->GetPosition(nullptr, &orientation);
		const Vector change(orientation.x - m_lastOrientation.x, orientation.y - m_lastOrientation.y,
							orientation.z - m_lastOrientation.z);
		// Less than one degree of change since the stored orientation counts as standing still.
		// The stored orientation is not updated here, so slow turning adds up: at 0.4 degrees per
		// think, the first two give 0 and the third, at 1.2, reports the speed.
		if (change.Length() < 1.0f)
			return 0.0f;
		m_lastOrientation = orientation;
		return angular.Length();
	}
	const QAngle& angular = target->GetLocalAngularVelocity();
	// Takes the fastest single axis, not the vector length: (30, -120, 0) gives 120.
	return std::max(std::fabs(angular.x), std::max(std::fabs(angular.y), std::fabs(angular.z)));
}

int CPointAngularVelocitySensor::CompareToThreshold(CBaseEntity* target, float threshold, bool sendValue)
{
	if (!target)
		return 0;
	const float sample = SampleAngularVelocity(target);
	// InputTest passes false for sendValue, so a test neither sends the speed nor changes what
	// Think compares against.
	if (sendValue && sample != m_flLastAngVelocity)
	{
		m_AngularVelocity.Set(sample, target, this);
		m_flLastAngVelocity = sample;
	}
	if (sample > threshold)
		return 1;
	return sample == threshold ? 0 : -1;
}

void CPointAngularVelocitySensor::FireCompareOutput(int result, CBaseEntity* activator)
{
	// Each strict result also fires its inclusive partner; equality fires both inclusive outputs
	// along with OnEqualTo.
	if (result == -1)
	{
		m_OnLessThan.FireOutput(activator, this);
		m_OnLessThanOrEqualTo.FireOutput(activator, this);
	}
	else if (result == 1)
	{
		m_OnGreaterThan.FireOutput(activator, this);
		m_OnGreaterThanOrEqualTo.FireOutput(activator, this);
	}
	else
	{
		m_OnEqualTo.FireOutput(activator, this);
		m_OnLessThanOrEqualTo.FireOutput(activator, this);
		m_OnGreaterThanOrEqualTo.FireOutput(activator, this);
	}
}

void CPointAngularVelocitySensor::Think()
{
	CBaseEntity* target = m_hTargetEntity.Get();
	if (!target)
		return;
	const int result = CompareToThreshold(target, m_flThreshold, true);
	// The first sample is only a baseline, so a target already above the threshold at the start
	// fires nothing.
	if (m_nLastCompareResult == -2)
		m_nLastCompareResult = result;
	else if (result != m_nLastCompareResult)
	{
		if (m_flFireTime == 0.0f)
			m_flFireTime = Now();
		// A change first seen at 3.0 fires on the first think from about 3.2. The result sent is
		// the one current at that moment, so a pass through 0 on the way from -1 to 1 within the
		// interval is not reported.
		if (Now() >= m_flFireTime + m_flFireInterval)
		{
			FireCompareOutput(result, this);
			m_flFireTime = 0.0f;
			m_nLastCompareResult = result;
		}
	}
	SetNextThink(Now() + TickInterval());
}

void CPointAngularVelocitySensor::InputTest(InputData& data)
{
	// Leaves m_nLastCompareResult and the clock alone, so a test does not use up a change Think is
	// still timing.
	FireCompareOutput(CompareToThreshold(m_hTargetEntity.Get(), m_flThreshold, false), data.pActivator);
}

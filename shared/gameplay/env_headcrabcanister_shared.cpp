/*
 * Computes where a canister is and how it is turned at a given time, from launch values fixed once
 * instead of stepping it each frame. Flight speed, flight time and launch height must be set
 * before either Init call. InitInWorld prepares a straight line to the impact point; InitInSkybox
 * prepares a scaled-down parabola that joins that line at the world enter time. GetPositionAtTime
 * evaluates whichever path m_bInSkybox selects and never changes the flag itself, so
 * ConvertFromSkyboxToWorld has to be called to move on to the line.
 */
#include "shared/gameplay/env_headcrabcanister_shared.h"

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "canister_binding.h"

// The launch time is a moment on the game clock, while the world enter time counts seconds from
// launch, hence their different field types.
DATA_BEGIN_PLAIN(CEnvHeadcrabCanisterShared)
DATA_FIELD(m_vecStartPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecEnterWorldPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecDirection, FIELD_VECTOR)
DATA_FIELD(m_vecStartAngles, FIELD_VECTOR)
DATA_KEYFIELD(m_flLaunchHeight, FIELD_FLOAT, "StartingHeight")
DATA_KEYFIELD(m_flFlightSpeed, FIELD_FLOAT, "FlightSpeed")
DATA_KEYFIELD(m_flFlightTime, FIELD_FLOAT, "FlightTime")
DATA_FIELD(m_flLaunchTime, FIELD_TIME)
DATA_FIELD(m_flWorldEnterTime, FIELD_FLOAT)
DATA_FIELD(m_flInitialZSpeed, FIELD_FLOAT)
DATA_FIELD(m_flZAcceleration, FIELD_FLOAT)
DATA_FIELD(m_flHorizSpeed, FIELD_FLOAT)
DATA_FIELD(m_vecSkyboxOrigin, FIELD_VECTOR)
DATA_FIELD(m_vecParabolaDirection, FIELD_VECTOR)
DATA_FIELD(m_flSkyboxScale, FIELD_FLOAT)
DATA_FIELD(m_bInSkybox, FIELD_BOOLEAN)
DATA_END()

namespace
{
constexpr float kSpinDegreesPerSecond = 90.0f;

Vector AnglesAsVector(const QAngle& angles) { return Vector(angles.x, angles.y, angles.z); }
QAngle VectorAsAngles(const Vector& v) { return QAngle(v.x, v.y, v.z); }

// The orientation times a turn of 90 degrees a second about its own x axis:
// the second and third columns turn into each other, the first stays.
void SpinAndConvert(Matrix3x4& orientation, float seconds, QAngle& angles)
{
	// One second gives 90 degrees: the second column becomes the old third, and the third becomes
	// the old second negated. Both are copied out first because each result needs both old values.
	const float radians = seconds * kSpinDegreesPerSecond * (3.14159265358979f / 180.0f);
	const float s = std::sin(radians);
	const float c = std::cos(radians);
	Vector second, third;
	MatrixGetColumn(orientation, 1, second);
	MatrixGetColumn(orientation, 2, third);
	MatrixSetColumn(second * c + third * s, 1, orientation);
	MatrixSetColumn(third * c - second * s, 2, orientation);
	MatrixToAngles(orientation, angles);
}
} // namespace

void CEnvHeadcrabCanisterShared::InitInWorld(float launchTime, const Vector& startPosition,
											 const QAngle& startAngles, const Vector& direction,
											 const Vector& impactPosition)
{
	// Only the direction of startPosition counts here. The start is moved along it so that flying
	// at full speed for the whole flight time covers exactly the distance to the impact.
	Vector toStart = startPosition - impactPosition;
	NormalizeVector(toStart);
	const Vector start = impactPosition + toStart * (m_flFlightSpeed * m_flFlightTime);
	Write(m_flLaunchTime, launchTime);
	Write(m_vecStartPosition, start);
	Write(m_vecEnterWorldPosition, start);
	Write(m_vecDirection, direction);
	Write(m_vecStartAngles, AnglesAsVector(startAngles));
	Write(m_flWorldEnterTime, 0.0f);
	Write(m_bInSkybox, false);
}

void CEnvHeadcrabCanisterShared::InitInSkybox(float launchTime, const Vector& startPosition,
											  const QAngle& startAngles, const Vector& direction,
											  const Vector& impactPosition, const Vector& skyboxOrigin,
											  float skyboxScale)
{
	Vector horizontal(direction.x, direction.y, 0.0f);
	const float h = horizontal.Length();
	NormalizeVector(horizontal);
	Write(m_vecParabolaDirection, horizontal);
	float horizSpeed = h * m_flFlightSpeed;
	Write(m_flHorizSpeed, horizSpeed);
	// Horizontal distance left for the sky phase once the world part is taken off. At 600 units a
	// second for 5 seconds with 1200 units between start and impact, 1800 remain, so the world is
	// entered after 3 seconds.
	const Vector apart(startPosition.x - impactPosition.x, startPosition.y - impactPosition.y, 0.0f);
	const float l = m_flFlightTime * horizSpeed - apart.Length();
	// A straight-down flight or one too short for a sky phase flies the world line only;
	// so does a sky box without a scale, which would put the sky start at infinity.
	if (!(l > 0.0f) || !(horizSpeed > 0.0f) || !(skyboxScale > 0.0f))
	{
		InitInWorld(launchTime, startPosition, startAngles, direction, impactPosition);
		return;
	}
	const float k = 1.0f / skyboxScale;
	const float enterTime = l / horizSpeed;
	Write(m_flLaunchTime, launchTime);
	Write(m_flWorldEnterTime, enterTime);
	Write(m_vecSkyboxOrigin, skyboxOrigin);
	Write(m_flSkyboxScale, skyboxScale);
	Write(m_vecEnterWorldPosition, startPosition);
	Write(m_vecDirection, direction);
	Write(m_vecStartAngles, AnglesAsVector(startAngles));
	Write(m_bInSkybox, true);

	// From here the stored horizontal speed is in sky box units, replacing the world value written
	// above.
	horizSpeed *= k;
	Write(m_flHorizSpeed, horizSpeed);
	const float w = k * m_flLaunchHeight;
	Vector start = skyboxOrigin + startPosition * k;
	start -= horizontal * (enterTime * horizSpeed);
	start.z += w;
	Write(m_vecStartPosition, start);

	// Solves for a height offset that starts at w and reaches zero at the enter time with vertical
	// speed m, the world line's own, scaled. With w 300, m -50 and 3 seconds, the acceleration is
	// 33.3 and the initial speed -150: 300 - 450 + 150 = 0.
	const float m = k * direction.z * m_flFlightSpeed;
	const float a = enterTime;
	const float zAcceleration = 2.0f * (w + m * a) / (a * a);
	Write(m_flZAcceleration, zAcceleration);
	Write(m_flInitialZSpeed, m - zAcceleration * a);
}

// The launch and enter times stay as they are, so the line picks up at the entry point on the same
// clock.
void CEnvHeadcrabCanisterShared::ConvertFromSkyboxToWorld() { Write(m_bInSkybox, false); }

void CEnvHeadcrabCanisterShared::GetPositionAtTime(float time, Vector& position, QAngle& angles) const
{
	// Capping the time holds the canister at the end of its path after the flight.
	float t = time - m_flLaunchTime;
	if (t > m_flFlightTime)
		t = m_flFlightTime;

	if (!m_bInSkybox)
	{
		position = m_vecEnterWorldPosition + m_vecDirection * (m_flFlightSpeed * (t - m_flWorldEnterTime));
		// Each library counts the world phase's spin in its own way.
		Matrix3x4 orientation;
		AnglesToMatrix(VectorAsAngles(m_vecStartAngles), orientation);
		SpinAndConvert(orientation, CanisterWorldSpinSeconds(t, m_flWorldEnterTime), angles);
		return;
	}

	const Vector& p = m_vecParabolaDirection;
	position = m_vecStartPosition + p * (t * m_flHorizSpeed);
	position.z += t * (m_flInitialZSpeed + 0.5f * t * m_flZAcceleration);
	// The velocity divided by minus the horizontal speed, so the forward axis built below points
	// back along the path.
	const float climb = -(m_flInitialZSpeed + t * m_flZAcceleration) / m_flHorizSpeed;
	// A damaged update can leave a sky flight without horizontal speed: its heading is then
	// unknown, and the canister keeps its start angles (spinning) rather than a matrix of NaNs.
	if (!std::isfinite(climb))
	{
		angles = VectorAsAngles(m_vecStartAngles);
		angles.z = AngleNormalize(angles.z + t * kSpinDegreesPerSecond);
		return;
	}
	Vector forward(-p.x, -p.y, climb);
	NormalizeVector(forward);
	// Right as seen along the flight, which is left of the backward-facing forward axis; the cross
	// product therefore points up.
	const Vector right(p.y, -p.x, 0.0f);
	Vector up;
	VectorCross(forward, right, up);
	Matrix3x4 orientation;
	MatrixSetIdentity(orientation);
	MatrixSetColumn(forward, 0, orientation);
	MatrixSetColumn(right, 1, orientation);
	MatrixSetColumn(up, 2, orientation);
	SpinAndConvert(orientation, t, angles);
}

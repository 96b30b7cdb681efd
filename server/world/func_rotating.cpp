// The rotating brush (fans, wheels): it spins up and down with friction, its
// running sound follows its speed, it can stop exactly at its start angles
// and can hurt what touches it. The pusher turns it and pushes what it meets.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/quenlib/qstrings.h"
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "server/entity/baseentity.h"
#include "server/entity/entityoutput.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/world/brushes.h"

namespace
{
constexpr int kChannelStatic = 6;
// Sent by RampPitchVol to adjust the sound already running; the call that first starts it sends 0
// instead.
constexpr int kChangeVolumeAndPitch = 3;
} // namespace

// SetTargetSpeed chooses which move-done function runs next: SpinUpMove, SpinDownMove, ReverseMove
// or the idle RotateMove. Those step the speed through UpdateSpeed, which sets the sound and the
// angular velocity together, and re-arm themselves with SetMoveDoneTime. m_flSpeed is signed along
// m_vecMoveAng. While m_bStopAtStartPos is set, the steps come every tick and UpdateSpeed steers
// the brush back to m_angStart.
class CFuncRotating : public CBaseEntity
{
public:
	QV_CLASS(CFuncRotating, CBaseEntity);
	DATA_DECLARE();

	enum
	{
		SF_START_ON = 0x1,
		// Flips the axis itself, whereas m_bReversed flips the sign of the speed; with both in
		// force the brush turns the forward way.
		SF_REVERSE = 0x2,
		SF_ROLL_AXIS = 0x4,
		SF_PITCH_AXIS = 0x8,
		// Speed changes are made in steps; without this flag SetTargetSpeed applies the new speed
		// at once.
		SF_ACCDCC = 0x10,
		SF_HURT = 0x20,
		SF_NOT_SOLID = 0x40,
		SF_SMALL_RADIUS = 0x80,
		SF_MEDIUM_RADIUS = 0x100,
	};

	// These two keys are scaled on the way in, so they are read here and not by the data table. A
	// "fanfriction" of 20 becomes 0.2, and a "Volume" of 5 becomes 0.5; other keys go to the base
	// class.
	bool KeyValue(const char* keyName, const char* value) override
	{
		if (Q_strcasecmp(keyName, "fanfriction") == 0)
			m_flFanFriction = MapEntity_KeyFloat(keyName, value) * 0.01f;
		else if (Q_strcasecmp(keyName, "Volume") == 0)
		{
			float volume = MapEntity_KeyFloat(keyName, value) * 0.1f;
			m_flVolume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
		}
		else
			return BaseClass::KeyValue(keyName, value);
		return true;
	}
	int DrawDebugTextOverlays() override
	{
		int line = BaseClass::DrawDebugTextOverlays();
		if (m_debugOverlays & 0x1)
		{
			// Speeds along the axis it turns about, so a reversed rotator reads negative.
			const float axis = m_vecMoveAng.x != 0.0f ? m_vecMoveAng.x : (m_vecMoveAng.y != 0.0f ? m_vecMoveAng.y : m_vecMoveAng.z);
			char text[128];
			std::snprintf(text, sizeof(text), "Speed cur (target): %3.2f (%3.2f)", axis * m_flSpeed, axis * m_flTargetSpeed);
			EntityText(line++, text, 0.0f);
		}
		return line;
	}

	void Spawn() override
	{
		// Zero is also what a missing key leaves, so it stands for full volume.
		if (m_flVolume == 0.0f)
			m_flVolume = 1.0f;
		// A higher attenuation fades the sound over a shorter distance. If both flags are set, the
		// small radius wins.
		if (m_spawnflags & SF_SMALL_RADIUS)
			m_flAttenuation = 2.0f;
		else if (m_spawnflags & SF_MEDIUM_RADIUS)
			m_flAttenuation = 1.25f;
		else
			m_flAttenuation = 0.8f;
		if (m_flFanFriction == 0.0f)
			m_flFanFriction = 1.0f;
		// The components are pitch, yaw and roll, so the default turns about the vertical axis.
		// Roll wins if both axis flags are set.
		if (m_spawnflags & SF_ROLL_AXIS)
			m_vecMoveAng = QAngle(0, 0, 1);
		else if (m_spawnflags & SF_PITCH_AXIS)
			m_vecMoveAng = QAngle(1, 0, 0);
		else
			m_vecMoveAng = QAngle(0, 1, 0);
		if (m_spawnflags & SF_REVERSE)
			m_vecMoveAng = m_vecMoveAng * -1.0f;
		SetSolid(SHAPE_VPHYSICS);
		if (m_spawnflags & SF_NOT_SOLID)
			AddSolidFlags(SOLIDF_NOT_SOLID);
		else
			RemoveSolidFlags(SOLIDF_NOT_SOLID);
		SetMoveType(MOVETYPE_PUSH);
		UseOwnModel(this);
		SetUse(&CFuncRotating::RotatingUse);
		// Direction is kept in the axis and in m_bReversed, so the top speed is a plain magnitude.
		// It must not be zero, because RampPitchVol divides by it.
		m_flMaxSpeed = std::fabs(m_flMaxSpeed);
		if (m_flMaxSpeed == 0.0f)
			m_flMaxSpeed = 100.0f;
		// The brush starts through a toggle use 0.2 seconds later. Its speed is still zero then,
		// so RotatingUse sends it to full speed.
		if (m_spawnflags & SF_START_ON)
		{
			SetThink(&CBaseEntity::SUB_CallUseToggle);
			SetNextThink(Now() + 0.2f);
		}
		if (m_spawnflags & SF_HURT)
			SetTouch(&CFuncRotating::HurtTouch);
		m_flSpeed = 0.0f;
		Precache();
		CreateVPhysics();
		// The angles that DistanceFromStart measures from and a stop at the start position returns
		// to.
		m_angStart = GetLocalAngles();
		// Changed only after CreateVPhysics, so the shadow is made while the brush still has the
		// SHAPE_VPHYSICS solid type.
		if (m_bSolidBsp)
			SetSolid(SHAPE_BSP);
	}
	void Precache() override
	{
		if (m_NoiseRunning == STRING_NONE || !STRING(m_NoiseRunning)[0])
			m_NoiseRunning = AllocPooledString("DoorSound.Null");
		PrecacheScriptSound(STRING(m_NoiseRunning));
		if (GetLocalAngularVelocity() != vec3_angle)
		{
			// Restored turning: pick the sound up again.
			SetMoveDone(&CFuncRotating::SpinUpMove);
			SetMoveDoneTime(1.5f);
		}
	}
	bool CreateVPhysics() override
	{
		if (!CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID))
			VPhysicsInitShadow(false, false);
		return true;
	}

	// Returning to the start angles needs a check on every tick; otherwise a step each 0.1 seconds
	// is enough.
	float GetNextMoveInterval() const { return m_bStopAtStartPos ? TickInterval() : 0.1f; }
	int SoundLevel() const { return m_flAttenuation == 0.0f ? 0 : static_cast<int>(50.0f + 20.0f / m_flAttenuation); }

	// The turned angle on the rotation axis, folded to its distance from the start.
	float DistanceFromStart() const
	{
		// One component of the axis is nonzero, and that is the angle to compare.
		int axis = m_vecMoveAng.x != 0.0f ? 0 : (m_vecMoveAng.y != 0.0f ? 1 : 2);
		float delta = GetLocalAngles()[axis] - m_angStart[axis];
		// fmod keeps the sign, so a negative rest is lifted into 0..360. From a start of 10, an
		// angle of 350 gives 340, which folds to 20.
		delta = std::fmod(delta, 360.0f);
		if (delta < 0.0f)
			delta += 360.0f;
		// Rounds down to a 65536th of a turn, about 0.0055 degrees.
		delta = std::floor(delta * (65536.0f / 360.0f)) * (360.0f / 65536.0f);
		return delta > 180.0f ? std::fabs(delta - 360.0f) : delta;
	}

	// Volume and pitch both follow the share of top speed. At half speed with full volume the
	// sound plays at 0.5 and pitch 30 + 35 = 65.
	void RampPitchVol()
	{
		float fraction = std::fabs(m_flSpeed) / m_flMaxSpeed;
		float volume = m_flVolume * fraction;
		volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
		float pitchValue = 30.0f + 70.0f * fraction;
		int pitch = static_cast<int>(pitchValue < 0.0f ? 0.0f : (pitchValue > 255.0f ? 255.0f : pitchValue));
		if (pitch == 100)
			pitch = 99;
		if (enginesound)
			EmitEntitySound(entindex(), kChannelStatic, STRING(m_NoiseRunning), volume, m_flAttenuation,
							kChangeVolumeAndPitch, pitch, true);
	}

	// Sets the speed, held to the top speed either way, then brings sound and angular velocity
	// into line with it. During a stop at the start position it may replace the speed asked for by
	// one that carries the brush home.
	void UpdateSpeed(float speed)
	{
		float old = m_flSpeed;
		m_flSpeed = speed > m_flMaxSpeed ? m_flMaxSpeed : (speed < -m_flMaxSpeed ? -m_flMaxSpeed : speed);
		if (m_bStopAtStartPos)
		{
			float distance = DistanceFromStart();
			if (speed < 100.0f)
			{
				// Slow enough and within a degree of the start: the brush is put exactly on its
				// start angles and the stop is complete. The zero speed set here also leads to the
				// sound being stopped below.
				if (speed <= 25.0f && distance < 1.0f)
				{
					m_flTargetSpeed = 0.0f;
					m_bStopAtStartPos = false;
					m_flSpeed = 0.0f;
					SetLocalAngles(m_angStart);
				}
				else if (distance > 90.0f)
					m_flSpeed = old;
				else
					m_flSpeed = std::copysign(distance > 20.0f ? distance : 20.0f, old);
			}
		}
		// Leaving standstill starts the sound almost silent at the lowest pitch, and RampPitchVol
		// then adjusts that same sound to the real speed.
		if (old == 0.0f && m_flSpeed != 0.0f)
		{
			if (enginesound)
				EmitEntitySound(entindex(), kChannelStatic, STRING(m_NoiseRunning), 0.01f, m_flAttenuation, 0, 30,
								true);
			RampPitchVol();
		}
		else if (old != 0.0f && m_flSpeed == 0.0f)
		{
			if (enginesound)
				CBaseEntity::StopSoundOnEntity(entindex(), kChannelStatic, STRING(m_NoiseRunning));
		}
		else
			RampPitchVol();
		// Comes last, so the pusher gets the speed after all limits and corrections.
		SetLocalAngularVelocity(m_vecMoveAng * m_flSpeed);
	}

	// The sign of the argument is dropped and m_bReversed decides the direction: 40 becomes -40 on
	// a reversed brush.
	void SetTargetSpeed(float speed)
	{
		m_flTargetSpeed = std::fabs(speed);
		if (m_bReversed)
			m_flTargetSpeed = -m_flTargetSpeed;
		if (m_spawnflags & SF_ACCDCC)
		{
			// Opposite directions are tested first, because the comparisons after this look at
			// magnitudes alone and would miss the need to pass through zero.
			if ((m_flSpeed > 0.0f && m_flTargetSpeed < 0.0f) || (m_flSpeed < 0.0f && m_flTargetSpeed > 0.0f))
				SetMoveDone(&CFuncRotating::ReverseMove);
			else if (std::fabs(m_flSpeed) < std::fabs(m_flTargetSpeed))
				SetMoveDone(&CFuncRotating::SpinUpMove);
			else if (std::fabs(m_flSpeed) > std::fabs(m_flTargetSpeed))
				SetMoveDone(&CFuncRotating::SpinDownMove);
			else
				SetMoveDone(&CFuncRotating::RotateMove);
		}
		else
		{
			UpdateSpeed(m_flTargetSpeed);
			SetMoveDone(&CFuncRotating::RotateMove);
		}
		SetMoveDoneTime(GetNextMoveInterval());
	}

	// Each step adds a fifth of top speed times the friction. With a top speed of 100 and a
	// friction of 0.2 that is 4 per step, so full speed takes about 25 steps, or 2.5 seconds.
	void SpinUpMove()
	{
		float speed = std::fabs(m_flSpeed) + 0.2f * m_flMaxSpeed * m_flFanFriction;
		bool done = false;
		if (std::fabs(speed) >= std::fabs(m_flTargetSpeed))
		{
			// Taking the target itself avoids overshooting it.
			speed = m_flTargetSpeed;
			// During a stop at the start position the stepping goes on, since UpdateSpeed still
			// has to bring the brush home.
			done = !m_bStopAtStartPos;
		}
		else
			speed = std::copysign(speed, m_flTargetSpeed);
		UpdateSpeed(speed);
		if (done)
		{
			SetMoveDone(&CFuncRotating::RotateMove);
			RotateMove();
		}
		SetMoveDoneTime(GetNextMoveInterval());
	}

	// Steps down at half the rate of SpinUpMove, and returns true once the target is reached,
	// unless the brush is still on its way to its start angles.
	bool SpinDown(float target)
	{
		float speed = std::fabs(m_flSpeed) - 0.1f * m_flMaxSpeed * m_flFanFriction;
		if (speed < 0.0f)
			speed = 0.0f;
		bool done = false;
		if (std::fabs(target) >= speed)
		{
			speed = target;
			done = !m_bStopAtStartPos;
		}
		else
			speed = std::copysign(speed, m_flSpeed);
		UpdateSpeed(speed);
		return done;
	}

	void SpinDownMove()
	{
		if (SpinDown(m_flTargetSpeed))
		{
			SetMoveDone(&CFuncRotating::RotateMove);
			RotateMove();
			// RotateMove has set its own next time, which the shorter interval must not replace.
			return;
		}
		SetMoveDoneTime(GetNextMoveInterval());
	}

	// Slows to zero first. Calling SetTargetSpeed again with the same target then finds a standing
	// brush and picks SpinUpMove for the new direction.
	void ReverseMove()
	{
		if (SpinDown(0.0f))
			SetTargetSpeed(m_flTargetSpeed);
		else
			SetMoveDoneTime(GetNextMoveInterval());
	}

	// The steady state: the speed stays as it is and the function merely comes round every ten
	// seconds. During a stop at the start position it looks on every tick instead.
	void RotateMove()
	{
		SetMoveDoneTime(10.0f);
		if (!m_bStopAtStartPos)
			return;
		SetMoveDoneTime(TickInterval());
		int axis = m_vecMoveAng.x != 0.0f ? 0 : (m_vecMoveAng.y != 0.0f ? 1 : 2);
		// The start counts as reached when the next tick would carry the brush past it. At 200
		// degrees a second and a tick of 0.015 seconds that is any distance under 3 degrees.
		float perTick = std::fabs(GetLocalAngularVelocity()[axis] * TickInterval());
		if (perTick > DistanceFromStart())
		{
			SetTargetSpeed(0.0f);
			SetLocalAngles(m_angStart);
			m_bStopAtStartPos = false;
		}
	}

	// Any kind of use toggles, whatever its type or value. A brush still spinning up already has a
	// speed, so using it then stops it.
	void RotatingUse(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value)
	{
		SetTargetSpeed(m_flSpeed == 0.0f ? m_flMaxSpeed : 0.0f);
	}

	// Damage is a tenth of the turning speed: at 200 degrees a second a touch deals 20 and throws
	// the victim outward at 20 units a second. The figure is stored over the "dmg" value, so
	// Blocked uses it from then on.
	void HurtTouch(CBaseEntity* other)
	{
		if (!other->GetTakeDamage())
			return;
		const QAngle& spin = GetLocalAngularVelocity();
		m_flBlockDamage = std::sqrt(spin.x * spin.x + spin.y * spin.y + spin.z * spin.z) / 10.0f;
		other->TakeDamage(CTakeDamageInfo(this, this, m_flBlockDamage, DMG_CRUSH));
		Vector away = other->GetAbsOrigin() - WorldSpaceCenter();
		float length = away.Length();
		// A victim exactly at the centre has no outward direction; the zero vector is kept and no
		// division is made.
		if (length > 0.0f)
			away = away * (1.0f / length);
		other->SetAbsVelocity(away * m_flBlockDamage);
	}

	void Blocked(CBaseEntity* other) override
	{
		other->TakeDamage(CTakeDamageInfo(this, this, m_flBlockDamage, DMG_CRUSH));
	}

	// The value is a share of top speed, and its sign gives the direction. With a top speed of
	// 200, -0.5 sets a target of -100; beyond 1 either way counts as 1.
	void InputSetSpeed(InputData& data)
	{
		// Cleared before SetTargetSpeed, because both UpdateSpeed and the step interval depend on
		// it.
		m_bStopAtStartPos = false;
		float value = data.value.Float();
		m_bReversed = value < 0.0f;
		float magnitude = std::fabs(value);
		SetTargetSpeed(m_flMaxSpeed * (magnitude > 1.0f ? 1.0f : magnitude));
	}
	void InputStart(InputData&)
	{
		m_bStopAtStartPos = false;
		SetTargetSpeed(m_flMaxSpeed);
	}
	void InputStop(InputData&)
	{
		m_bStopAtStartPos = false;
		SetTargetSpeed(0.0f);
	}
	void InputToggle(InputData&) { SetTargetSpeed(m_flSpeed > 0.0f ? 0.0f : m_flMaxSpeed); }
	void InputReverse(InputData&)
	{
		m_bStopAtStartPos = false;
		m_bReversed = !m_bReversed;
		// Keeps the present magnitude, not the top speed. A standing brush stays still, but its
		// next start goes the other way.
		SetTargetSpeed(std::fabs(m_flSpeed));
	}
	void InputStartForward(InputData&)
	{
		m_bReversed = false;
		SetTargetSpeed(m_flMaxSpeed);
	}
	void InputStartBackward(InputData&)
	{
		m_bStopAtStartPos = false;
		m_bReversed = true;
		SetTargetSpeed(m_flMaxSpeed);
	}
	void InputStopAtStartPos(InputData&)
	{
		// Set before the target speed, so that an immediate UpdateSpeed(0) already steers for the
		// start angles instead of stopping where the brush is.
		m_bStopAtStartPos = true;
		SetTargetSpeed(0.0f);
		SetMoveDoneTime(GetNextMoveInterval());
	}

	// Unit axis of rotation, negated by SF_REVERSE; multiplied by m_flSpeed it gives the angular
	// velocity.
	QAngle m_vecMoveAng;
	float m_flFanFriction = 0.0f;
	float m_flAttenuation = 0.0f;
	float m_flVolume = 0.0f;
	// Signed like m_flSpeed, with the sign taken from m_bReversed.
	float m_flTargetSpeed = 0.0f;
	float m_flMaxSpeed = 0.0f;
	float m_flBlockDamage = 0.0f;
	string_t m_NoiseRunning;
	bool m_bReversed = false;
	QAngle m_angStart;
	bool m_bStopAtStartPos = false;
	bool m_bSolidBsp = false;
};

// Friction and volume are plain fields here because KeyValue reads and scales their keys. The
// move-done, touch and use functions are listed so that a saved brush can find its current one
// again; a new one needs an entry too.
DATA_BEGIN(CFuncRotating)
DATA_FIELD(m_vecMoveAng, FIELD_VECTOR)
DATA_FIELD(m_flFanFriction, FIELD_FLOAT)
DATA_FIELD(m_flAttenuation, FIELD_FLOAT)
DATA_FIELD(m_flVolume, FIELD_FLOAT)
DATA_FIELD(m_flTargetSpeed, FIELD_FLOAT)
DATA_KEYFIELD(m_flMaxSpeed, FIELD_FLOAT, "maxspeed")
DATA_KEYFIELD(m_flBlockDamage, FIELD_FLOAT, "dmg")
DATA_KEYFIELD(m_NoiseRunning, FIELD_SOUNDNAME, "message")
DATA_FIELD(m_bReversed, FIELD_BOOLEAN)
DATA_FIELD(m_angStart, FIELD_VECTOR)
DATA_FIELD(m_bStopAtStartPos, FIELD_BOOLEAN)
DATA_KEYFIELD(m_bSolidBsp, FIELD_BOOLEAN, "solidbsp")
DATA_FUNCTION(SpinUpMove)
DATA_FUNCTION(SpinDownMove)
DATA_ENTITYFUNC(HurtTouch)
DATA_USEFUNC(RotatingUse)
DATA_FUNCTION(RotateMove)
DATA_FUNCTION(ReverseMove)
DATA_INPUTFUNC(FIELD_FLOAT, "SetSpeed", InputSetSpeed)
DATA_INPUTFUNC(FIELD_VOID, "Start", InputStart)
DATA_INPUTFUNC(FIELD_VOID, "Stop", InputStop)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "Reverse", InputReverse)
DATA_INPUTFUNC(FIELD_VOID, "StartForward", InputStartForward)
DATA_INPUTFUNC(FIELD_VOID, "StartBackward", InputStartBackward)
DATA_INPUTFUNC(FIELD_VOID, "StopAtStartPos", InputStopAtStartPos)
DATA_END()
QV_ENTITY_FACTORY(func_rotating, CFuncRotating);

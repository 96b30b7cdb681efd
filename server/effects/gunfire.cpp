// Gunfire without a gun: bursts of tracers and shot sounds at a named target,
// and a tracer drawn again and again towards one entity.
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/effects/effect_time.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "shared/gameplay/shot_spread.h"

namespace
{
constexpr unsigned int kShotMask = 0x46004003;
constexpr float kShotReach = 8192.0f;
constexpr int kBulletDamage = 2;
constexpr float kTracerSpeed = 5000.0f;

// A rate of fire that can be inverted into seconds per shot.
bool HasInterval(float rate) { return rate != 0.0f && std::isfinite(rate); }

// The sine of half the cone, per cone a map may choose.
float SpreadOfCone(int degrees)
{
	// Just these four cones have a spread; another number, such as 3, gives 0 and so perfectly
	// straight shots. For 10 degrees the value is the sine of 5 degrees, 0.08716.
	switch (degrees)
	{
	case 1:
		return 0.00873f;
	case 5:
		return 0.04362f;
	case 10:
		return 0.08716f;
	case 15:
		return 0.13053f;
	default:
		return 0.0f;
	}
}
} // namespace

// A gun driven by its own think: BeginBurst draws a burst size and arms ShootThink, which fires
// one shot, books the next and at the end of the burst calls BeginBurst again. Enable and Disable
// start and stop that loop.
class CEnvGunfire : public CPointEntity
{
public:
	QV_CLASS(CEnvGunfire, CPointEntity);
	DATA_DECLARE();

	void Precache() override { PrecacheScriptSound(STRING(m_iszShootSound)); }

	void Spawn() override
	{
		Precache();
		m_iShotsRemaining = 0;
		// The map gives shots per second; the gun keeps seconds per shot. A rate
		// of 0, or one that is no number, has no interval, so that gun stays silent.
		if (!HasInterval(m_flRateOfFire))
		{
			DevWarning("env_gunfire %s has a rate of fire of %g and will not fire\n", STRING(GetEntityName()),
					   m_flRateOfFire);
			// The stored 0 also makes InputEnable return early, so that input cannot wake a gun
			// without an interval.
			m_flRateOfFire = 0.0f;
			m_bDisabled = true;
			return;
		}
		// From here on the field holds seconds: 4 shots a second becomes 0.25. A second Spawn
		// would turn it back into 4, so this must run once per gun.
		m_flRateOfFire = 1.0f / m_flRateOfFire;
		const float spread = SpreadOfCone(m_iSpread);
		m_vecSpread = Vector(spread, spread, spread);
		if (!m_bDisabled)
			BeginBurst();
	}

	void Activate() override
	{
		// The name is looked up at activation and the gun then keeps to that one entity. Without a
		// name the handle stays empty and the aim is the stored position, 0 0 0 at first.
		if (m_target != STRING_NONE)
			m_hTarget = gEntList.FindEntityByName(nullptr, m_target);
		BaseClass::Activate();
	}

	void BeginBurst()
	{
		// With a range of 0 to 0 the count starts at 0, the first shot takes it to -1 and
		// ShootThink's test for exactly 0 is not met, so the gun fires on without a pause.
		m_iShotsRemaining = enginerandom->RandomInt(m_iMinBurstSize, m_iMaxBurstSize);
		SetThink(&CEnvGunfire::ShootThink);
		SetNextThink(ThinkAtOnce());
	}

	void UpdateTarget()
	{
		CBaseEntity* target = m_hTarget.Get();
		if (!target)
			return;
		const Vector centre = target->WorldSpaceCenter();
		if (centre != m_vecTargetPosition)
		{
			m_vecTargetPosition = centre;
			m_flTargetDist = (centre - GetAbsOrigin()).Length();
		}
	}

	void ShootThink()
	{
		// Without a target this is the last shot, still made at the last known position.
		if (!m_hTarget.Get())
			SetThink(nullptr);
		// The next shot is booked first; the end of a burst overwrites this time further down.
		SetNextThink(g_engineGlobals->curtime + m_flRateOfFire);
		UpdateTarget();

		const Vector origin = GetAbsOrigin();
		Vector aim = m_vecTargetPosition - origin;
		NormalizeVector(aim);
		CShotSpread spread(aim);
		const Vector direction = spread.ApplySpread(m_vecSpread, m_flBias);

		Vector end;
		if (m_bCollide)
		{
			TraceResult trace;
			// With collisions the tracer may run the full 8192 units, past the target; without
			// them it stops at the target's distance, whatever stands between.
			UTIL_TraceLine(origin, origin + direction * kShotReach, kShotMask, this, 0, &trace);
			if (trace.fraction < 1.0f)
				DoImpactEffect(trace, kBulletDamage);
			end = trace.endpos;
		}
		else
		{
			end = origin + direction * m_flTargetDist;
		}
		UTIL_Tracer(origin, end, 0, -1, kTracerSpeed, true, m_iszTracerType != STRING_NONE ? STRING(m_iszTracerType) : nullptr);
		EmitSound(STRING(m_iszShootSound));

		--m_iShotsRemaining;
		if (m_iShotsRemaining == 0)
		{
			// The order matters: BeginBurst books a think at once, and the line after it replaces
			// that time with the pause.
			BeginBurst();
			SetNextThink(g_engineGlobals->curtime + enginerandom->RandomFloat(m_flMinBurstDelay, m_flMaxBurstDelay));
		}
	}

	void InputEnable(InputData&)
	{
		if (!HasInterval(m_flRateOfFire))
			return;
		m_bDisabled = false;
		BeginBurst();
	}

	void InputDisable(InputData&)
	{
		// Clearing the think ends the burst where it stands; a later Enable draws a new size
		// rather than finishing the old one.
		m_bDisabled = true;
		SetThink(nullptr);
	}

	int m_iMinBurstSize = 0;
	int m_iMaxBurstSize = 0;
	float m_flMinBurstDelay = 0.0f;
	float m_flMaxBurstDelay = 0.0f;
	float m_flRateOfFire = 0.0f;
	string_t m_iszShootSound = STRING_NONE;
	string_t m_iszTracerType = STRING_NONE;
	bool m_bDisabled = false;
	int m_iSpread = 0;
	float m_flBias = 1.0f;
	bool m_bCollide = false;
	int m_iShotsRemaining = 0;
	Vector m_vecSpread{0.0f, 0.0f, 0.0f};
	Vector m_vecTargetPosition{0.0f, 0.0f, 0.0f};
	float m_flTargetDist = 0.0f;
	EHANDLE m_hTarget;
};

// The fields without a key are saved as well, so a restored gun knows how far its burst had come
// and where it last aimed.
DATA_BEGIN(CEnvGunfire)
DATA_KEYFIELD(m_iMinBurstSize, FIELD_INTEGER, "minburstsize")
DATA_KEYFIELD(m_iMaxBurstSize, FIELD_INTEGER, "maxburstsize")
DATA_KEYFIELD(m_flMinBurstDelay, FIELD_TIME, "minburstdelay")
DATA_KEYFIELD(m_flMaxBurstDelay, FIELD_TIME, "maxburstdelay")
DATA_KEYFIELD(m_flRateOfFire, FIELD_FLOAT, "rateoffire")
DATA_KEYFIELD(m_iszShootSound, FIELD_STRING, "shootsound")
DATA_KEYFIELD(m_iszTracerType, FIELD_STRING, "tracertype")
DATA_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "startdisabled")
DATA_KEYFIELD(m_iSpread, FIELD_INTEGER, "spread")
DATA_KEYFIELD(m_flBias, FIELD_FLOAT, "bias")
DATA_KEYFIELD(m_bCollide, FIELD_BOOLEAN, "collisions")
DATA_FIELD(m_iShotsRemaining, FIELD_INTEGER)
DATA_FIELD(m_vecSpread, FIELD_VECTOR)
DATA_FIELD(m_vecTargetPosition, FIELD_VECTOR)
DATA_FIELD(m_flTargetDist, FIELD_FLOAT)
DATA_FIELD(m_hTarget, FIELD_EHANDLE)
DATA_THINKFUNC(ShootThink)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_END()

QV_ENTITY_FACTORY(env_gunfire, CEnvGunfire);

// Draws the same line every m_flDelay seconds. Activate fixes the end and starts the think, which
// then books itself; unlike the gun it neither aims again nor traces.
class CEnvTracer : public CPointEntity
{
public:
	QV_CLASS(CEnvTracer, CPointEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
		// A delay of 0 would book each think for the current time, so it acts as 1 s.
		if (m_flDelay == 0.0f)
			m_flDelay = 1.0f;
	}

	// The end is taken once: a tracer keeps drawing to where its target stood at the start.
	void Activate() override
	{
		BaseClass::Activate();
		CBaseEntity* end = gEntList.FindEntityByName(nullptr, m_target);
		if (!end)
		{
			// No think is set on this path, so a tracer whose target is unknown does not draw.
			Msg("env_tracer: unknown entity \"%s\"\n", STRING(m_target));
			return;
		}
		m_vecEnd = end->GetAbsOrigin();
		SetThink(&CEnvTracer::TracerThink);
		SetNextThink(g_engineGlobals->curtime + m_flDelay);
	}

	void TracerThink()
	{
		UTIL_Tracer(GetAbsOrigin(), m_vecEnd, 0, -1, 0.0f, false, nullptr);
		SetNextThink(g_engineGlobals->curtime + m_flDelay);
	}

	float m_flDelay = 0.0f;
	Vector m_vecEnd{0.0f, 0.0f, 0.0f};
};

DATA_BEGIN(CEnvTracer)
DATA_KEYFIELD(m_flDelay, FIELD_FLOAT, "delay")
DATA_FIELD(m_vecEnd, FIELD_POSITION_VECTOR)
DATA_THINKFUNC(TracerThink)
DATA_END()

QV_ENTITY_FACTORY(env_tracer, CEnvTracer);

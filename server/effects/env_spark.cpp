// "env_spark": sparks at random intervals or on demand, with their sound and
// an optional short glow.
#include "server/effects/env_spark.h"

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/temp_entities.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"

namespace
{
enum
{
	SF_SPARK_START_ON = 0x40,
	SF_SPARK_GLOW = 0x80,
	SF_SPARK_SILENT = 0x100,
	SF_SPARK_DIRECTIONAL = 0x200,
};
} // namespace

// The two halves are independent: a null entity silences the sound but the sparks still go out.
// The direction is passed on by address, so an undirected burst arrives as a zero vector, never as
// a null pointer.
void DoSparkEffect(CBaseEntity* entity, const Vector& origin, int magnitude, int trailLength, bool playSound,
				   const Vector& direction)
{
	if (g_pEffectsInterface)
		g_pEffectsInterface->Sparks(origin, magnitude, trailLength, &direction);
	if (playSound && entity)
		entity->EmitSound("DoSpark");
}

// SparkThink is both the effect and the timer: each run books the next one, so starting needs a
// think function and a due time, and dropping either ends the series.
class CEnvSpark : public CPointEntity
{
public:
	QV_CLASS(CEnvSpark, CPointEntity);
	DATA_DECLARE();

	void Precache() override
	{
		m_nGlowSpriteIndex = PrecacheModel("sprites/glow01.vmt");
		PrecacheScriptSound("DoSpark");
	}
	void Spawn() override
	{
		SetThink(nullptr);
		SetUse(nullptr);
		if (m_spawnflags & SF_SPARK_START_ON)
			SetThink(&CEnvSpark::SparkThink);
		// The first spark comes 0.1 to 1.6 s after spawning, whatever MaxDelay is.
		SetNextThink(Now() + 0.1f + EngineRandomFloat(0.0f, 1.5f));
		// A negative MaxDelay would turn the random range in SparkThink upside down; at zero the
		// gaps are a steady 0.1 s.
		if (m_flDelay < 0.0f)
			m_flDelay = 0.0f;
		Precache();
	}
	void SparkThink();
	void InputStartSpark(InputData&)
	{
		SetThink(&CEnvSpark::SparkThink);
		SetNextThink(Now());
	}
	void InputStopSpark(InputData&) { SetThink(nullptr); }
	// Decided by whether a spark is due, not by whether a think is set.
	void InputToggleSpark(InputData& data)
	{
		if (GetNextThinkTick() != -1)
			SetThink(nullptr);
		else
			InputStartSpark(data);
	}
	void InputSparkOnce(InputData&)
	{
		// SparkThink books a next run, so the due time has to be cleared after the call. This also
		// ends a series that was already running.
		SparkThink();
		SetNextThink(-1.0f);
	}

	// Upper end of the random part of the gap, in seconds: 2 gives gaps of 0.1 to 2.1 s.
	float m_flDelay = 0.0f;
	int m_nGlowSpriteIndex = 0;
	int m_nMagnitude = 1;
	int m_nTrailLength = 1;
	COutputEvent m_OnSpark;
};

DATA_BEGIN(CEnvSpark)
DATA_KEYFIELD(m_flDelay, FIELD_FLOAT, "MaxDelay")
DATA_FIELD(m_nGlowSpriteIndex, FIELD_INTEGER)
DATA_KEYFIELD(m_nMagnitude, FIELD_INTEGER, "Magnitude")
DATA_KEYFIELD(m_nTrailLength, FIELD_INTEGER, "TrailLength")
DATA_FUNCTION(SparkThink)
DATA_INPUTFUNC(FIELD_VOID, "StartSpark", InputStartSpark)
DATA_INPUTFUNC(FIELD_VOID, "StopSpark", InputStopSpark)
DATA_INPUTFUNC(FIELD_VOID, "ToggleSpark", InputToggleSpark)
DATA_INPUTFUNC(FIELD_VOID, "SparkOnce", InputSparkOnce)
DATA_OUTPUT(m_OnSpark, "OnSpark")
DATA_END()

QV_ENTITY_FACTORY(env_spark, CEnvSpark);

void CEnvSpark::SparkThink()
{
	SetNextThink(Now() + 0.1f + EngineRandomFloat(0.0f, m_flDelay));
	Vector direction(0, 0, 0);
	if (m_spawnflags & SF_SPARK_DIRECTIONAL)
		AnglesToForward(GetAbsAngles(), direction);
	DoSparkEffect(this, WorldSpaceCenter(), m_nMagnitude, m_nTrailLength, !(m_spawnflags & SF_SPARK_SILENT),
				  direction);
	m_OnSpark.FireOutput(this, this);
	if (m_spawnflags & SF_SPARK_GLOW)
	{
		// The glow sits at the entity's origin, while the sparks above start from its world-space
		// centre.
		CPVSFilter filter(GetAbsOrigin());
		const Vector origin = GetAbsOrigin();
		g_pTempEntsSystem->GlowSprite(filter, 0.0f, &origin, m_nGlowSpriteIndex, 0.2f, 1.5f, 25);
	}
}

// Small emitters a map triggers: bubbles, blood, the particle funnel, a water
// splash, a muzzle flash, a test entity that grows lightning, and the console
// command that sprays blood from named entities.
#include <algorithm>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/baseanimating.h"
#include "server/effects/beam.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/temp_entities.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/mapentities.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/player/player.h"
#include "shared/effects/effect_data.h"
#include "shared/effects/ieffects.h"

namespace
{
// Turns map keys and spawnflags into effects sent to clients, with each emitter keeping its own
// state. An input or Use starts the work: blood, splash, funnel and muzzle flash send at once,
// while bubbles and the test lightning run on a think that books itself again until it is stopped.
// Sprites are precached in Spawn, before a send needs their index. The last part stands apart from
// the entities: sounds precached at level start and a console command that sprays blood.
constexpr int kCheat = 0x4000;

// Seconds between bubble bursts: 2.5 s at frequency 0, a tenth less per step, 0.5 s from 20 up.
float BubbleInterval(int frequency) { return frequency >= 20 ? 0.5f : 2.5f - 0.1f * static_cast<float>(frequency); }

} // namespace

// --- env_bubbles -------------------------------------------------------------------------------------

class CBubbling : public CBaseEntity
{
public:
	QV_CLASS(CBubbling, CBaseEntity);
	DATA_DECLARE();

	void Precache() override { m_iBubbleSprite = PrecacheModel("sprites/bubble.vmt"); }

	void Spawn() override
	{
		Precache();
		if (GetModelName() != STRING_NONE && STRING(GetModelName())[0])
			SetModel(STRING(GetModelName()));
		NetworkSet(m_clrRender.a, 0);
		SetSolid(SHAPE_NONE);
		// Spawnflag 1 starts it off: no think is set, so nothing comes until Activate or Toggle.
		if (m_spawnflags & 1)
		{
			m_state = 0;
			return;
		}
		SetThink(&CBubbling::FizzThink);
		SetNextThink(Now() + 2.0f);
		m_state = 1;
	}

	// Sends one burst and books the next from the current frequency, so it runs until Deactivate
	// clears the think. The filter takes the players in the potentially audible set of the
	// entity's centre.
	void FizzThink()
	{
		CPASFilter filter(WorldSpaceCenter());
		g_pTempEntsSystem->Fizz(filter, 0.0f, this, m_iBubbleSprite, m_density, static_cast<int>(m_flSpeed));
		SetNextThink(Now() + BubbleInterval(m_frequency));
	}

	// The first burst comes 0.1 s later, not after a full interval. Activating one that is already
	// on moves its next burst to 0.1 s from now.
	void InputActivate(InputData&)
	{
		m_state = 1;
		SetThink(&CBubbling::FizzThink);
		SetNextThink(Now() + 0.1f);
	}
	void InputDeactivate(InputData&)
	{
		m_state = 0;
		SetThink(nullptr);
		SetNextThink(-1.0f);
	}
	void InputToggle(InputData& data)
	{
		if (m_state)
			InputDeactivate(data);
		else
			InputActivate(data);
	}
	void InputSetCurrent(InputData& data) { m_flSpeed = static_cast<float>(data.value.Int()); }
	void InputSetDensity(InputData& data) { m_density = data.value.Int(); }
	// While on, the next burst is booked afresh from now: going from 0 to 20 cuts a wait of up to
	// 2.5 s to 0.5 s. While off, just the number is kept, since no think is set.
	void InputSetFrequency(InputData& data)
	{
		m_frequency = data.value.Int();
		if (m_state)
			SetNextThink(Now() + BubbleInterval(m_frequency));
	}

	int m_density = 0;
	int m_frequency = 0;
	int m_iBubbleSprite = 0;
	// 1 while bubbling, 0 while off. Toggle and SetFrequency go by it, so it must change together
	// with the think.
	int m_state = 0;
};

DATA_BEGIN(CBubbling)
DATA_KEYFIELD(m_flSpeed, FIELD_FLOAT, "current")
DATA_KEYFIELD(m_density, FIELD_INTEGER, "density")
DATA_KEYFIELD(m_frequency, FIELD_INTEGER, "frequency")
DATA_FIELD(m_state, FIELD_INTEGER)
DATA_THINKFUNC(FizzThink)
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_INTEGER, "SetCurrent", InputSetCurrent)
DATA_INPUTFUNC(FIELD_INTEGER, "SetDensity", InputSetDensity)
DATA_INPUTFUNC(FIELD_INTEGER, "SetFrequency", InputSetFrequency)
DATA_END()

QV_ENTITY_FACTORY(env_bubbles, CBubbling);

// --- env_blood ---------------------------------------------------------------------------------------

class CBlood : public CPointEntity
{
public:
	QV_CLASS(CBlood, CPointEntity);
	DATA_DECLARE();

	enum
	{
		kRandomDirection = 0x1,
		kStream = 0x2,
		kFromPlayer = 0x4,
		kDecal = 0x8,
		kSprayCloud = 0x10,
		kSprayDrops = 0x20,
		kSprayGore = 0x40,
	};

	// Reads "color" here because the key holds a choice, not a blood colour number: 1 gives
	// yellow, and any other value leaves the default red. The key counts as handled either way.
	bool KeyValue(const char* key, const char* value) override
	{
		if (!Q_strcasecmp(key, "color"))
		{
			if (MapEntity_KeyInteger(key, value) == 1)
				m_Color = BLOOD_COLOR_YELLOW;
			return true;
		}
		return BaseClass::KeyValue(key, value);
	}

	void Spawn() override
	{
		const QAngle angles(m_vecSprayDir.x, m_vecSprayDir.y, m_vecSprayDir.z);
		// The map gives spraydir as pitch, yaw and roll; from here on the same field holds a unit
		// direction, so "0 90 0" becomes about (0, 1, 0). A second conversion would read that
		// direction as angles.
		AnglesToVectors(angles, &m_vecSprayDir, nullptr, nullptr);
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
	}

	// With the random flag each call rolls anew, so the drips, decal and spray of one EmitBlood
	// can go different ways.
	Vector Direction()
	{
		if (m_spawnflags & kRandomDirection)
			return UTIL_RandomUpwardVector();
		return m_vecSprayDir;
	}

	// With the player flag, a point within 10 units of the eyes on each axis, rolled anew per
	// call. An activator that is a player comes first, then the local player; with neither, the
	// entity's own origin serves.
	Vector Position(CBaseEntity* activator)
	{
		if (m_spawnflags & kFromPlayer)
		{
			CBasePlayer* player = activator && activator->IsPlayer() ? ToBasePlayer(activator) : UTIL_GetLocalPlayer();
			if (player)
			{
				const float x = EngineRandomFloat(-10, 10), y = EngineRandomFloat(-10, 10), z = EngineRandomFloat(-10, 10);
				return player->EyePosition() + Vector(x, y, z);
			}
		}
		return GetLocalOrigin();
	}

	void InputEmitBlood(InputData& data)
	{
		const int amount = static_cast<int>(m_flAmount);
		{
			const Vector direction = Direction();
			const Vector position = Position(data.pActivator);
			if (m_spawnflags & kStream)
				UTIL_EmitBloodStream(position, direction, m_Color, amount);
			else
				UTIL_BloodDrips(position, direction, m_Color, amount);
		}
		if (m_spawnflags & kDecal)
		{
			const Vector direction = Direction();
			const Vector position = Position(data.pActivator);
			TraceResult trace;
			// The trace reaches twice the amount, so 30 marks a surface up to 60 units away. A
			// fraction of 1 means nothing was hit.
			UTIL_TraceLine(position, position + direction * (m_flAmount * 2.0f), 0x400B, nullptr, 0, &trace);
			if (trace.fraction < 1.0f)
				UTIL_BloodDecal(&trace, m_Color);
		}
		const int flags = SprayFlags();
		if (flags)
		{
			const Vector direction = Direction();
			UTIL_BloodSpray(GetAbsOrigin(), direction, m_Color, amount, flags);
		}
	}

	// The bits do not map in order: 0x10 gives 4, 0x20 gives 1, 0x40 gives 2. Spawnflags 80 (0x50)
	// give 4 | 2 = 6. A result of 0 means no spray is sent.
	int SprayFlags() const
	{
		int flags = 0;
		if (m_spawnflags & kSprayCloud)
			flags |= 4;
		if (m_spawnflags & kSprayDrops)
			flags |= 1;
		if (m_spawnflags & kSprayGore)
			flags |= 2;
		return flags;
	}

	Vector m_vecSprayDir{0.0f, 0.0f, 0.0f};
	float m_flAmount = 0.0f;
	int m_Color = BLOOD_COLOR_RED;

};

DATA_BEGIN(CBlood)
DATA_KEYFIELD(m_vecSprayDir, FIELD_VECTOR, "spraydir")
DATA_KEYFIELD(m_flAmount, FIELD_FLOAT, "amount")
DATA_FIELD(m_Color, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_VOID, "EmitBlood", InputEmitBlood)
DATA_END()

QV_ENTITY_FACTORY(env_blood, CBlood);

// --- env_funnel --------------------------------------------------------------------------------------

class CEnvFunnel : public CBaseEntity
{
public:
	QV_CLASS(CEnvFunnel, CBaseEntity);
	DATA_DECLARE();

	void Precache() override { m_iFunnelSprite = PrecacheModel("sprites/flare6.vmt"); }
	void Spawn() override
	{
		Precache();
		SetSolid(SHAPE_NONE);
		AddEffects(EFFECTF_NODRAW);
	}
	// One funnel per entity.
	void Use(CBaseEntity*, CBaseEntity*, UseMode, float) override
	{
		CBroadcastRecipientFilter filter;
		const Vector origin = GetAbsOrigin();
		g_pTempEntsSystem->LargeFunnel(filter, 0.0f, &origin, m_iFunnelSprite, (m_spawnflags & 1) ? 1 : 0);
		UTIL_Remove(this);
	}

	int m_iFunnelSprite = 0;
};

DATA_BEGIN(CEnvFunnel)
DATA_END()

QV_ENTITY_FACTORY(env_funnel, CEnvFunnel);

// --- env_splash --------------------------------------------------------------------------------------

class CEnvSplash : public CPointEntity
{
public:
	QV_CLASS(CEnvSplash, CPointEntity);
	DATA_DECLARE();

	// Spawnflag 1 drops the position to the surface below, and spawnflag 2 shrinks the splash by
	// its height above the ground. With both, the height counts from the spot the first step
	// found. Either step can cancel the splash; with neither it goes out at the entity at full
	// scale.
	void InputSplash(InputData&)
	{
		float scale = m_flScale;
		int flags = 0;
		Vector position = GetAbsOrigin();
		if (m_spawnflags & 1)
		{
			if (enginetrace->GetPointContents(position, nullptr) & 0x4030)
				return;
			TraceResult trace;
			// The mask is that of the ground trace below with 0x30 added, so this fall also stops
			// at those contents.
			UTIL_TraceLine(position, position - Vector(0, 0, 4096), 0x403B, this, 0, &trace);
			position = trace.endpos;
			if (trace.contents & 0x10)
				flags |= 1;
		}
		if (m_spawnflags & 2)
		{
			TraceResult trace;
			UTIL_TraceLine(position, position - Vector(0, 0, 4096), 0x400B, this, 0, &trace);
			// Falls evenly to nothing at 120 units: 60 units up gives 0.5, so scale 8 becomes 4.
			// Under 0.1, which is more than 108 units up, no splash is sent.
			const float lift = 1.0f - (trace.startpos.z - trace.endpos.z) / 120.0f;
			if (lift < 0.1f)
				return;
			scale *= lift;
		}
		CEffectData data;
		data.m_vOrigin = position;
		data.m_vNormal = Vector(0, 0, 1);
		data.m_flScale = scale;
		data.m_fFlags = flags;
		DispatchEffect("watersplash", data);
	}

	float m_flScale = 0.0f;
};

DATA_BEGIN(CEnvSplash)
DATA_KEYFIELD(m_flScale, FIELD_FLOAT, "scale")
DATA_INPUTFUNC(FIELD_VOID, "Splash", InputSplash)
DATA_END()

QV_ENTITY_FACTORY(env_splash, CEnvSplash);

// --- env_muzzleflash ---------------------------------------------------------------------------------

class CEnvMuzzleFlash : public CPointEntity
{
public:
	QV_CLASS(CEnvMuzzleFlash, CPointEntity);
	DATA_DECLARE();

	// The parent and the parentattachment key must be set before spawn, as the attachment is
	// looked up just this once. Without an animating parent that has the named attachment, the
	// flash stays where it was put and can still fire.
	void Spawn() override
	{
		if (m_iszParentAttachment == STRING_NONE)
			return;
		CBaseAnimating* parent = dynamic_cast<CBaseAnimating*>(GetMoveParent());
		if (!parent)
			return;
		const int attachment = parent->LookupAttachment(STRING(m_iszParentAttachment));
		if (attachment <= 0)
			return;
		// Parent first, then the zeroes: local values count from the attachment only once the
		// flash hangs on it.
		SetParent(parent, attachment);
		SetLocalOrigin(Vector(0, 0, 0));
		SetLocalAngles(QAngle(0, 0, 0));
	}

	void InputFire(InputData&)
	{
		if (g_pEffectsInterface)
			g_pEffectsInterface->MuzzleFlash(GetAbsOrigin(), GetAbsAngles(), m_flScale, 1);
	}

	float m_flScale = 0.0f;
	string_t m_iszParentAttachment = STRING_NONE;
};

DATA_BEGIN(CEnvMuzzleFlash)
DATA_KEYFIELD(m_flScale, FIELD_FLOAT, "scale")
DATA_KEYFIELD(m_iszParentAttachment, FIELD_STRING, "parentattachment")
DATA_INPUTFUNC(FIELD_VOID, "Fire", InputFire)
DATA_END()

QV_ENTITY_FACTORY(env_muzzleflash, CEnvMuzzleFlash);

// --- test_effect -------------------------------------------------------------------------------------

class CTestEffect : public CBaseEntity
{
public:
	QV_CLASS(CTestEffect, CBaseEntity);

	static constexpr int kMaxBeams = 24;

	void Precache() override { PrecacheModel("sprites/lgtning.vmt"); }
	void Spawn() override { Precache(); }

	// Starts a cycle; the beams come from Think. A use during a cycle restarts the 3 s but keeps
	// the beams already made.
	void Use(CBaseEntity*, CBaseEntity*, UseMode, float) override
	{
		m_flCycleStart = Now();
		SetNextThink(Now() + 0.1f);
	}

	// Adds a beam while there is room, then either ends the cycle or brightens the beams. A beam
	// added in the last pass is removed with the rest, and the cleared think time leaves the
	// entity idle until the next Use.
	void Think() override
	{
		const float elapsed = Now() - m_flCycleStart;
		if (m_nBeams < kMaxBeams)
			AddBeam();
		if (elapsed >= 3.0f)
		{
			for (int i = 0; i < m_nBeams; ++i)
				if (CBeam* beam = m_apBeams[i].Get())
					UTIL_Remove(beam);
			m_flCycleStart = Now();
			m_nBeams = 0;
			SetNextThink(-1.0f);
			return;
		}
		for (int i = 0; i < m_nBeams; ++i)
		{
			CBeam* beam = m_apBeams[i].Get();
			if (!beam)
				continue;
			// The span runs from the beam's birth to the cycle's end, so beams of different ages
			// reach full brightness together. One born at 1 s has a span of 2 s, and at 2 s it
			// stands at 255 * 1 / 2, set as 127. The test on span keeps the division from zero.
			const float span = m_flCycleStart + 3.0f - m_aflBeamTimes[i];
			const float brightness = span > 0.0f ? 255.0f * (Now() - m_aflBeamTimes[i]) / span : 255.0f;
			beam->SetBrightness(static_cast<int>(std::min(std::max(brightness, 0.0f), 255.0f)));
		}
		SetNextThink(Now() + 0.1f);
	}

	int BeamCount() const { return m_nBeams; }

private:
	// Call only while m_nBeams is below kMaxBeams, as Think does, since the new beam goes straight
	// into that slot. It reaches 128 units in a random direction, or less where the trace meets
	// something. If creation fails nothing is counted, and the next think tries again.
	void AddBeam()
	{
		CBeam* beam = CBeam::BeamCreate("sprites/lgtning.vmt", 10.0f);
		if (!beam)
			return;
		Vector direction = RandomVectorInRange(-1.0f, 1.0f);
		NormalizeVector(direction);
		TraceResult trace;
		UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() + direction * 128.0f, 0x400B, this, 0, &trace);
		beam->PointsInit(GetAbsOrigin(), trace.endpos);
		beam->SetColor(255, 180, 100);
		beam->SetWidth(10.0f);
		beam->SetScrollRate(12);
		m_apBeams[m_nBeams] = beam;
		m_aflBeamTimes[m_nBeams] = Now();
		++m_nBeams;
	}

	int m_nBeams = 0;
	CHandle<CBeam> m_apBeams[kMaxBeams];
	float m_aflBeamTimes[kMaxBeams] = {};
	float m_flCycleStart = 0.0f;
};

QV_ENTITY_FACTORY(test_effect, CTestEffect);

// --- the sounds of the client's impact effects ---------------------------------------------------------

namespace
{
void PrecacheEffectSounds()
{
	for (const char* sound : {"Underwater.BulletImpact", "FX_RicochetSound.Ricochet", "Physics.WaterSplash",
							  "BaseExplosionEffect.Sound", "Splash.SplashSound"})
		CBaseEntity::PrecacheScriptSound(sound);
	if (g_engineGlobals->maxClients > 1)
		CBaseEntity::PrecacheScriptSound("HudChat.Message");
}
QV_PRECACHE_FUNCTION_AT_LEVEL_START(PrecacheEffectSounds);
} // namespace

// --- bloodspray --------------------------------------------------------------------------------------

namespace
{
// Sprays each entity the name finds, and does nothing without a name. The origin lies halfway
// between centre and eyes, 4 units forward: a centre at height 36 and eyes at 64 give 50 for a
// level view. Flags 255 include the three bits SprayFlags can give.
void CC_BloodSpray()
{
	const char* name = engine->Cmd_Argv(1);
	if (!name || !name[0])
		return;
	for (CBaseEntity* entity = gEntList.FindEntityGeneric(nullptr, name); entity;
		 entity = gEntList.FindEntityGeneric(entity, name))
	{
		Vector forward;
		AnglesToVectors(entity->GetAbsAngles(), &forward, nullptr, nullptr);
		const Vector origin = (entity->WorldSpaceCenter() + entity->EyePosition()) * 0.5f + forward * 4.0f;
		UTIL_BloodSpray(origin, forward, BLOOD_COLOR_RED, 4, 255);
	}
}
ConCommand bloodspray("bloodspray", CC_BloodSpray, "blood", kCheat);
} // namespace

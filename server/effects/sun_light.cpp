// The sun, the starfield and the dynamic light: the client draws them; the
// server keeps their settings, aims the sun once and the light while it has a
// target.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"

// Defines three independent entities that hold settings for clients to draw. The sun works out its
// direction in Activate and then changes only through inputs. The starfield begins switched off
// and is driven by inputs alone. The light takes its colour, pitch and flags in KeyValue, is set
// up in Spawn, and repeats a think every tenth of a second if it has a target. Direct writes to
// networked members are followed by NetworkStateChanged, while NetworkSet serves the remaining
// cases.
EXTERN_SEND_TABLE(DT_BaseEntity);

// --- the sun -----------------------------------------------------------------------------------

class CSun : public CBaseEntity
{
public:
	QV_CLASS(CSun, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// A virtual call in a constructor reaches this class's own override, so the sun is marked as
	// always sent from the moment it exists.
	CSun()
	{
		AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
		UpdateTransmitState();
	}
	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }
	void Activate() override;

	void InputTurnOn(InputData&) { SetOn(true); }
	void InputTurnOff(InputData&) { SetOn(false); }
	void InputSetColor(InputData& data) { NetworkSet(m_clrRender, data.value.Color32()); }

	// Straight up is the fallback, kept when the map gives neither angles nor a target that can be
	// found.
	Vector m_vDirection{0.0f, 0.0f, 1.0f};
	int m_bUseAngles = 0;
	float m_flPitch = 0.0f;
	float m_flYaw = 0.0f;
	// Sent in 10 unsigned bits, so sizes from 0 to 1023 arrive intact.
	int m_nSize = 16;
	bool m_bOn = true;

private:
	// Reports a change even when the state stays the same, unlike the starfield's Set below.
	void SetOn(bool on)
	{
		m_bOn = on;
		NetworkStateChanged();
	}
};

DATA_BEGIN(CSun)
DATA_FIELD(m_vDirection, FIELD_VECTOR)
DATA_KEYFIELD(m_bUseAngles, FIELD_INTEGER, "use_angles")
DATA_KEYFIELD(m_flPitch, FIELD_FLOAT, "pitch")
DATA_KEYFIELD(m_flYaw, FIELD_FLOAT, "angle")
DATA_KEYFIELD(m_nSize, FIELD_INTEGER, "size")
DATA_FIELD(m_bOn, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_COLOR32, "SetColor", InputSetColor)
DATA_END()

QV_SERVER_CLASS_IMPL(CSun, DT_Sun)
SEND_TABLE_BEGIN(CSun, DT_Sun)
SendPropInt(SEND_MEMBER(m_clrRender), 32, PROPF_UNSIGNED, SendProxy_Color32ToInt),
	SendPropVector(SEND_MEMBER(m_vDirection), 0, PROPF_NORMAL), SendPropInt(SEND_MEMBER(m_bOn), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nSize), 10, PROPF_UNSIGNED), SEND_TABLE_END()

QV_ENTITY_FACTORY(env_sun, CSun);

void CSun::Activate()
{
	BaseClass::Activate();
	if (m_bUseAngles)
	{
		Vector toward;
		// The helper's vector points the opposite way to what clients need, so it is turned round:
		// (0, 0, -1) becomes (0, 0, 1), a sun overhead.
		MapEntity_DirectionFromAngles(GetAbsAngles(), m_flYaw, m_flPitch, toward);
		m_vDirection = Vector(-toward.x, -toward.y, -toward.z);
	}
	else if (CBaseEntity* target = GetNextTarget())
	{
		// The direction runs from the target to the sun. With the sun at (0, 0, 512) and the
		// target at the origin, the difference has length 512 and scales to (0, 0, 1), the unit
		// length a vector sent as a normal needs.
		Vector toSun = GetAbsOrigin() - target->GetAbsOrigin();
		const float length = toSun.Length();
		// A target at the sun's own position gives length 0; the division is skipped and the
		// direction is left as the zero vector.
		if (length > 0.0f)
			toSun = toSun * (1.0f / length);
		m_vDirection = toSun;
	}
	// Both branches write m_vDirection directly, so this one call reports either result.
	NetworkStateChanged();
}

// --- the starfield -----------------------------------------------------------------------------

class CEnvStarfield : public CBaseEntity
{
public:
	QV_CLASS(CEnvStarfield, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override
	{
		BaseClass::Spawn();
		// Neither value is a map key, so a spawned starfield is dark at density 1 until an input
		// changes it.
		NetworkSet(m_flDensity, 1.0f);
		NetworkSet(m_bOn, false);
	}
	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }
	void InputTurnOn(InputData&) { Set(m_bOn, true); }
	void InputTurnOff(InputData&) { Set(m_bOn, false); }
	void InputSetDensity(InputData& data) { Set(m_flDensity, data.value.Float()); }

	bool m_bOn = false;
	float m_flDensity = 1.0f;

private:
	// An input that repeats the present value causes no network update.
	template <class T> void Set(T& field, T value)
	{
		if (field != value)
		{
			field = value;
			NetworkStateChanged();
		}
	}
};

DATA_BEGIN(CEnvStarfield)
DATA_FIELD(m_bOn, FIELD_BOOLEAN)
DATA_FIELD(m_flDensity, FIELD_FLOAT)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_FLOAT, "SetDensity", InputSetDensity)
DATA_END()

QV_SERVER_CLASS_IMPL(CEnvStarfield, DT_EnvStarfield)
SEND_TABLE_BEGIN(CEnvStarfield, DT_EnvStarfield)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropInt(SEND_MEMBER(m_bOn), 1, PROPF_UNSIGNED), SendPropFloat(SEND_MEMBER(m_flDensity), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

QV_ENTITY_FACTORY(env_starfield, CEnvStarfield);

// --- the dynamic light -------------------------------------------------------------------------

class CDynamicLight : public CBaseEntity
{
public:
	QV_CLASS(CDynamicLight, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	bool KeyValue(const char* key, const char* value) override;
	void Spawn() override;
	void DynamicLightThink();

	// Brings back the mapper's flags. With spawnflags 1, TurnOff sends 3 and TurnOn sends 1 again;
	// the change is reported only when the flags differ, but m_On is set either way.
	void InputTurnOn(InputData&)
	{
		if (m_Flags != m_ActualFlags)
		{
			m_Flags = m_ActualFlags;
			NetworkStateChanged();
		}
		m_On = true;
	}
	void InputTurnOff(InputData&)
	{
		if (m_Flags != kOffFlags)
		{
			m_Flags = kOffFlags;
			NetworkStateChanged();
		}
		m_On = false;
	}
	// Goes by m_On and not by the flags, because a light whose own flags equal kOffFlags looks the
	// same in both states.
	void InputToggle(InputData& data) { m_On ? InputTurnOff(data) : InputTurnOn(data); }

	static constexpr unsigned char kOffFlags = 3;
	// The flags as the map gave them. Switching off overwrites m_Flags alone, so this copy is what
	// makes switching back on possible.
	unsigned char m_ActualFlags = 0;
	// The flags now in force. They go out in 4 bits, so only values up to 15 arrive whole.
	unsigned char m_Flags = 0;
	unsigned char m_LightStyle = 0;
	bool m_On = false;
	float m_Radius = 0.0f;
	int m_Exponent = 0;
	// Both cone angles are sent in 8 bits over 0 to 360, which gives steps of about 1.4 degrees.
	float m_InnerAngle = 0.0f;
	float m_OuterAngle = 0.0f;
	float m_SpotRadius = 0.0f;
};

DATA_BEGIN(CDynamicLight)
DATA_FIELD(m_ActualFlags, FIELD_CHARACTER)
DATA_FIELD(m_Flags, FIELD_CHARACTER)
DATA_INPUT(m_LightStyle, FIELD_CHARACTER, "style")
DATA_FIELD(m_On, FIELD_BOOLEAN)
DATA_INPUT(m_Radius, FIELD_FLOAT, "distance")
DATA_INPUT(m_Exponent, FIELD_INTEGER, "brightness")
DATA_INPUT(m_InnerAngle, FIELD_FLOAT, "_inner_cone")
DATA_INPUT(m_OuterAngle, FIELD_FLOAT, "_cone")
DATA_INPUT(m_SpotRadius, FIELD_FLOAT, "spotlight_radius")
DATA_THINKFUNC(DynamicLightThink)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()

QV_SERVER_CLASS_IMPL(CDynamicLight, DT_DynamicLight)
SEND_TABLE_BEGIN(CDynamicLight, DT_DynamicLight)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropInt(SEND_MEMBER(m_Flags), 4, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_LightStyle), 4, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_Radius), 0, PROPF_NOSCALE), SendPropInt(SEND_MEMBER(m_Exponent), 8),
	SendPropFloat(SEND_MEMBER(m_InnerAngle), 8, 0, 0.0f, 360.0f),
	SendPropFloat(SEND_MEMBER(m_OuterAngle), 8, 0, 0.0f, 360.0f),
	SendPropFloat(SEND_MEMBER(m_SpotRadius), 0, PROPF_NOSCALE), SEND_TABLE_END()

QV_ENTITY_FACTORY(light_dynamic, CDynamicLight);

bool CDynamicLight::KeyValue(const char* key, const char* value)
{
	if (!std::strcmp(key, "_light"))
	{
		// Parts missing from the text stay 0, and a fourth number is ignored: "255 128 0 200"
		// gives 255, 128, 0.
		int r = 0;
		int g = 0;
		int b = 0;
		std::sscanf(value, "%d %d %d", &r, &g, &b);
		SetRenderColorRGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
		return true;
	}
	if (!std::strcmp(key, "pitch"))
	{
		const float pitch = MapEntity_KeyFloat(key, value);
		// A pitch of 0 leaves the angles as they are. Otherwise the sign is flipped, so 30 is
		// stored as -30 with yaw and roll kept.
		if (pitch != 0.0f)
		{
			const QAngle angles = GetAbsAngles();
			SetAbsAngles(QAngle(-pitch, angles.y, angles.z));
		}
		return true;
	}
	if (!std::strcmp(key, "spawnflags"))
	{
		// Only the low 8 bits survive the cast. Both copies are set so that the first TurnOn finds
		// the map's flags, and returning true keeps this key from the base class.
		NetworkSet(m_Flags, static_cast<unsigned char>(MapEntity_KeyInteger(key, value)));
		m_ActualFlags = m_Flags;
		return true;
	}
	return BaseClass::KeyValue(key, value);
}

void CDynamicLight::Spawn()
{
	Precache();
	SetSolid(SHAPE_NONE);
	m_On = true;
	UTIL_SetSize(this, Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
	AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
	UpdateTransmitState();
	// A light without a target never starts to think and keeps the angles it was given.
	if (m_target)
	{
		SetThink(&CDynamicLight::DynamicLightThink);
		SetNextThink(Now() + 0.1f);
	}
}

void CDynamicLight::DynamicLightThink()
{
	// Returning without a new think time ends the cycle for good once the target name is gone.
	if (!m_target)
		return;
	// When the name is set but no entity answers to it, the light holds its last angles and looks
	// again in a tenth of a second.
	if (CBaseEntity* target = GetNextTarget())
	{
		QAngle angles;
		VectorToAngles(target->GetAbsOrigin() - GetAbsOrigin(), angles);
		SetAbsAngles(angles);
	}
	SetNextThink(Now() + 0.1f);
}

// Switchable lights and light glows.
#include "server/world/lights.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/world/brushes.h"
#include "server/world/world.h"

// Named lights with a switchable style send the engine a pattern string for that style, and
// clients see the brightness it spells. The stored pattern and the start-off spawn flag are the
// shared state: inputs, use and toggling read the flag as the light's present on or off state and
// update it with each change. A fade replaces the pattern at once but reaches it one letter at a
// time through a think. The light glow is separate: it has no style, and only limits its distances
// and networks its values for clients to draw.
EXTERN_SEND_TABLE(DT_BaseEntity);

namespace
{
constexpr float kFadeStep = 0.1f;
} // namespace

// --- light, light_spot, light_glspot ----------------------------------------------------------

DATA_BEGIN(CLight)
DATA_KEYFIELD(m_iStyle, FIELD_INTEGER, "style")
DATA_KEYFIELD(m_iDefaultStyle, FIELD_INTEGER, "defaultstyle")
DATA_KEYFIELD(m_iszPattern, FIELD_STRING, "pattern")
DATA_FIELD(m_iCurrentFade, FIELD_CHARACTER)
DATA_FIELD(m_iTargetFade, FIELD_CHARACTER)
DATA_THINKFUNC(FadeThink)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_STRING, "SetPattern", InputSetPattern)
DATA_INPUTFUNC(FIELD_STRING, "FadeToPattern", InputFadeToPattern)
DATA_END()

QV_ENTITY_FACTORY(light, CLight);
// The spot variants share the whole behaviour, since only the style is switched at run time.
QV_ENTITY_FACTORY(light_spot, CLight);
QV_ENTITY_FACTORY(light_glspot, CLight);

void CLight::SetStyle(const char* pattern)
{
	// A null pattern is sent as an empty string; with no engine interface the call does nothing.
	if (engine)
		engine->LightStyle(m_iStyle, pattern ? pattern : "");
}

bool CLight::KeyValue(const char* keyName, const char* value)
{
	if (Q_strcasecmp(keyName, "pitch") == 0)
	{
		// Only the pitch is replaced, so yaw and roll already set are kept.
		QAngle angles = GetAbsAngles();
		angles.x = static_cast<float>(atof(value));
		SetAbsAngles(angles);
		return true;
	}
	return BaseClass::KeyValue(keyName, value);
}

void CLight::Spawn()
{
	// With no name, no input could be aimed at the light, so it does not stay as an entity.
	if (!GetEntityName())
	{
		UTIL_Remove(this);
		return;
	}
	// Lower styles are left alone, so this light neither overwrites their pattern nor answers to
	// Use.
	if (m_iStyle < kFirstSwitchableStyle)
		return;
	// A pattern key wins over the default style. An empty default string leaves no pattern, and
	// the light then falls back to "m".
	if (!m_iszPattern && m_iDefaultStyle > 0)
	{
		const char* pattern = GetDefaultLightstyleString(m_iDefaultStyle);
		m_iszPattern = pattern[0] ? AllocPooledString(pattern) : STRING_NONE;
	}
	// In a style string "a" is dark and "m" is normal brightness.
	if (m_spawnflags & SF_LIGHT_START_OFF)
		SetStyle("a");
	else
		SetStyle(m_iszPattern ? STRING(m_iszPattern) : "m");
}

void CLight::Use(CBaseEntity*, CBaseEntity*, UseMode useType, float)
{
	if (m_iStyle < kFirstSwitchableStyle)
		return;
	// The spawn flag doubles as the current state, which is why TurnOn and TurnOff must keep it up
	// to date.
	const bool on = !(m_spawnflags & SF_LIGHT_START_OFF);
	if (!ShouldToggle(useType, on))
		return;
	if (on)
		TurnOff();
	else
		TurnOn();
}

void CLight::TurnOn()
{
	SetStyle(m_iszPattern ? STRING(m_iszPattern) : "m");
	RemoveSpawnFlags(SF_LIGHT_START_OFF);
}

void CLight::TurnOff()
{
	// The pattern itself is kept, so the next TurnOn brings it back.
	SetStyle("a");
	AddSpawnFlags(SF_LIGHT_START_OFF);
}

void CLight::Toggle()
{
	if (m_spawnflags & SF_LIGHT_START_OFF)
		TurnOn();
	else
		TurnOff();
}

void CLight::InputSetPattern(InputData& data)
{
	// A value that is not a string clears the pattern, and the style is then sent empty, not as
	// "m".
	m_iszPattern = data.value.FieldType() == FIELD_STRING ? data.value.StringID() : STRING_NONE;
	SetStyle(m_iszPattern ? STRING(m_iszPattern) : "");
	// Setting a pattern also counts as switching on, so a following Toggle turns the light off.
	RemoveSpawnFlags(SF_LIGHT_START_OFF);
}

void CLight::InputFadeToPattern(InputData& data)
{
	// The starting letter must be read before the next lines overwrite the old pattern.
	m_iCurrentFade = m_iszPattern ? STRING(m_iszPattern)[0] : 0;
	m_iTargetFade = data.value.String()[0];
	m_iszPattern = data.value.FieldType() == FIELD_STRING ? data.value.StringID() : STRING_NONE;
	SetThink(&CLight::FadeThink);
	// The first step runs at the next think, not inside the input.
	SetNextThink(Now());
	RemoveSpawnFlags(SF_LIGHT_START_OFF);
}

void CLight::FadeThink()
{
	// One letter per think, 0.1 seconds apart. From "a" to "d" the style goes to "b", then "c",
	// and the third think arrives at "d" and sets the full pattern. Equal first letters set the
	// pattern at the first think.
	if (m_iCurrentFade < m_iTargetFade)
		++m_iCurrentFade;
	else if (m_iCurrentFade > m_iTargetFade)
		--m_iCurrentFade;

	if (m_iCurrentFade == m_iTargetFade)
	{
		SetStyle(m_iszPattern ? STRING(m_iszPattern) : "");
		// Clearing the think ends the fade; a later fade input sets it again.
		SetThink(nullptr);
		return;
	}
	// The second character ends the string, so a single letter is sent as a steady style.
	const char step[2] = {m_iCurrentFade, 0};
	SetStyle(step);
	SetNextThink(Now() + kFadeStep);
}

// --- light_environment --------------------------------------------------------------------------

class CEnvLight : public CLight
{
public:
	QV_CLASS(CEnvLight, CLight);

	bool KeyValue(const char* keyName, const char* value) override
	{
		// The compiler's sun colour: baked, nothing to keep.
		if (Q_strcasecmp(keyName, "_light") == 0)
			return true;
		return BaseClass::KeyValue(keyName, value);
	}
};

QV_ENTITY_FACTORY(light_environment, CEnvLight);

// --- env_lightglow ------------------------------------------------------------------------------

class CLightGlow : public CBaseEntity
{
public:
	QV_CLASS(CLightGlow, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// The largest value that fits the 16 unsigned bits in which the distances are sent.
	static constexpr int kMaxDistance = 65535;

	void Spawn() override
	{
		BaseClass::Spawn();
		AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
		UpdateTransmitState();
	}
	void Activate() override
	{
		BaseClass::Activate();
		// Checked at activation, after the keys are read, so an oversized map value is cut before
		// it is relied on.
		if (m_nMaxDist > kMaxDistance)
		{
			Warning("env_lightglow maxdist too large (%d should be %d).\n", m_nMaxDist, kMaxDistance);
			NetworkSet(m_nMaxDist, kMaxDistance);
		}
		if (m_nOuterMaxDist > kMaxDistance)
		{
			Warning("env_lightglow outermaxdist too large (%d should be %d).\n", m_nOuterMaxDist, kMaxDistance);
			NetworkSet(m_nOuterMaxDist, kMaxDistance);
		}
	}
	void InputColor(InputData& data)
	{
		const color32 colour = data.value.Color32();
		// An unchanged colour is not marked, so repeating the input causes no network update.
		if (colour.r != m_clrRender.r || colour.g != m_clrRender.g || colour.b != m_clrRender.b ||
			colour.a != m_clrRender.a)
		{
			m_clrRender = colour;
			NetworkStateChanged();
		}
	}

	int m_nHorizontalSize = 0;
	int m_nVerticalSize = 0;
	int m_nMinDist = 0;
	int m_nMaxDist = 0;
	int m_nOuterMaxDist = 0;
	// Sent in 6 bits over 0 to 64, so clients receive it in steps of about one unit.
	float m_flGlowProxySize = 2.0f;
};

DATA_BEGIN(CLightGlow)
DATA_KEYFIELD(m_nVerticalSize, FIELD_INTEGER, "VerticalGlowSize")
DATA_KEYFIELD(m_nHorizontalSize, FIELD_INTEGER, "HorizontalGlowSize")
DATA_KEYFIELD(m_nMinDist, FIELD_INTEGER, "MinDist")
DATA_KEYFIELD(m_nMaxDist, FIELD_INTEGER, "MaxDist")
DATA_KEYFIELD(m_nOuterMaxDist, FIELD_INTEGER, "OuterMaxDist")
DATA_KEYFIELD(m_flGlowProxySize, FIELD_FLOAT, "GlowProxySize")
DATA_INPUTFUNC(FIELD_COLOR32, "Color", InputColor)
DATA_END()

QV_SERVER_CLASS_IMPL(CLightGlow, DT_LightGlow)
SEND_TABLE_BEGIN(CLightGlow, DT_LightGlow)
SendPropInt(SEND_MEMBER(m_clrRender), 32, PROPF_UNSIGNED, SendProxy_Color32ToInt),
	SendPropInt(SEND_MEMBER(m_nHorizontalSize), 16, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nVerticalSize), 16, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nMinDist), 16, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nMaxDist), 16, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nOuterMaxDist), 16, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_spawnflags), 8, PROPF_UNSIGNED), SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD),
	SendPropQAngles(SEND_MEMBER(m_angRotation), 13), SendPropEHandle("moveparent", static_cast<int>(offsetof(CLightGlow, m_hMoveParent)),
					static_cast<int>(sizeof(EHANDLE))),
	SendPropFloat(SEND_MEMBER(m_flGlowProxySize), 6, PROPF_ROUNDUP, 0.0f, 64.0f), SEND_TABLE_END()

QV_ENTITY_FACTORY(env_lightglow, CLightGlow);

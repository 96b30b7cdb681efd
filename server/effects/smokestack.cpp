// A rising, spreading, wind-blown column of smoke lit by the particle lights
// that name it; the client simulates and draws its particles.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/quenlib/qstrings.h"
#include "server/effects/particle_entity.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/world/particlelight.h"
#include "shared/entity/text_values.h"

namespace
{
// Used by Activate when no other material has given the stack a model index.
const char kDefaultSmokeMaterial[] = "particle/SmokeStack.vmt";
} // namespace

// One light on the smoke: where, what colour (0..1 once the stack is active) and how strong. Its
// fields are sent with the smoke stack that holds it, whose network state its setters mark.
struct CSmokeStackLightInfo
{
	DATA_DECLARE_PLAIN();

	explicit CSmokeStackLightInfo(CBaseEntity* owner) : m_pOwner(owner) {}

	void SetPos(const Vector& position) { Set(m_vPos, position); }
	void SetColor(const Vector& colour) { Set(m_vColor, colour); }
	void SetIntensity(float intensity) { Set(m_flIntensity, intensity); }

	Vector m_vPos;
	Vector m_vColor;
	float m_flIntensity = 0.0f;

private:
	// Marks the owner's state only when the value really differs, so activating again with
	// unchanged lights causes no needless network update.
	template <class T> void Set(T& field, const T& value)
	{
		if (field != value)
		{
			m_pOwner->NetworkStateChanged();
			field = value;
		}
	}
	// The smoke stack that holds this object, passed in by its constructor. It is not in the data
	// description, so a restore does not touch it, and it would point at the wrong stack if this
	// object were copied into another one.
	CBaseEntity* m_pOwner;
};

DATA_BEGIN_PLAIN(CSmokeStackLightInfo)
DATA_FIELD(m_vPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vColor, FIELD_VECTOR)
DATA_FIELD(m_flIntensity, FIELD_FLOAT)
DATA_END()

class CSmokeStack : public CBaseParticleEntity
{
public:
	QV_CLASS(CSmokeStack, CBaseParticleEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// The lights only store the pointer here; using it before the stack is fully constructed would
	// be too early.
	CSmokeStack() : m_AmbientLight(this), m_DirLight(this) { m_clrRender = color32{0, 0, 0, 255}; }

	// Takes the keys whose values have to be converted or combined, and hands the rest to the base
	// class.
	bool KeyValue(const char* keyName, const char* value) override
	{
		if (Q_strcasecmp(keyName, "Wind") == 0)
		{
			// Writes three floats starting at x. This sets the wind directly, so a WindAngle or
			// WindSpeed key that comes later replaces it: the last of these keys wins.
			UTIL_StringToVector(&m_vWind.x, value);
			NetworkStateChanged();
			return true;
		}
		if (Q_strcasecmp(keyName, "WindAngle") == 0 || Q_strcasecmp(keyName, "WindSpeed") == 0)
		{
			(Q_strcasecmp(keyName, "WindAngle") == 0 ? m_WindAngle : m_WindSpeed) = MapEntity_KeyInteger(keyName, value);
			// The two keys can come in either order. After WindAngle 90 alone the speed is still 0
			// and so is the wind; once WindSpeed 10 follows, it becomes about (0, 10, 0).
			UpdateWindVector();
			return true;
		}
		if (Q_strcasecmp(keyName, "SmokeMaterial") == 0)
		{
			char name[512];
			// The extension is looked for anywhere in the name and in any case: "smoke" becomes
			// "smoke.vmt", while "SMOKE.VMT" is kept. Longer names are cut to the buffer.
			if (Q_stristr(value, ".vmt"))
				snprintf(name, sizeof(name), "%s", value);
			else
				snprintf(name, sizeof(name), "%s.vmt", value);
			// The buffer ends with this block, so the name is pooled; Precache later looks up the
			// model index from it again.
			m_strMaterialModel = AllocPooledString(name);
			NetworkSet(m_iMaterialModel, PrecacheModel(name));
			return true;
		}
		return BaseClass::KeyValue(keyName, value);
	}
	void Spawn() override
	{
		BaseClass::Spawn();
		// InitialState only decides whether the stack starts out emitting; after that the inputs
		// drive m_bEmit.
		if (m_InitialState)
			Set(m_bEmit, 1);
	}
	void Precache() override
	{
		BaseClass::Precache();
		NetworkSet(m_iMaterialModel, PrecacheModel(m_strMaterialModel ? STRING(m_strMaterialModel) : nullptr));
	}
	// Collects the lights here and not in Spawn, since a light can only be found once it is in the
	// entity list, wherever the map places it.
	void Activate() override
	{
		DetectInSkyArea();
		for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "env_particlelight"); entity;
			 entity = gEntList.FindEntityByClassname(entity, "env_particlelight"))
		{
			// Relies on each entity of this classname being a CParticleLight; the cast itself
			// checks nothing.
			auto* light = static_cast<CParticleLight*>(entity);
			// Either name may be unset, so both are tested before they are compared. A stack
			// without a name takes no lights.
			if (!light->m_PSName || !GetEntityName() ||
				Q_strcasecmp(STRING(light->m_PSName), STRING(GetEntityName())) != 0)
				continue;
			// There is one slot for each kind of light. When several lights of a kind name this
			// stack, the last one in the entity list overwrites the others.
			CSmokeStackLightInfo& info = light->m_bDirectional ? m_DirLight : m_AmbientLight;
			info.SetIntensity(light->m_flIntensity);
			info.SetColor(light->m_vColor);
			info.SetPos(light->GetAbsOrigin());
		}
		// Brings the copied colours from 0..255 to 0..1, so 51 becomes 0.2. It runs after the
		// search because scaling both slots for each light found would shrink a colour more than
		// once.
		for (CSmokeStackLightInfo* info : {&m_DirLight, &m_AmbientLight})
			info->SetColor(info->m_vColor * (1.0f / 255.0f));
		BaseClass::Activate();
		// Tested last, when the key and Precache have both had their chance to set the index.
		if (m_iMaterialModel == -1)
			Set(m_iMaterialModel, PrecacheModel(kDefaultSmokeMaterial));
	}
	// Turns an angle in degrees and a speed into a level wind: angle 0 with speed 20 gives (20, 0,
	// 0), and angle 180 about (-20, 0, 0). It replaces any vector set by the Wind key.
	void UpdateWindVector()
	{
		constexpr float kRadians = 3.14159265358979323846f / 180.0f;
		const float angle = static_cast<float>(m_WindAngle) * kRadians;
		m_vWind = Vector(m_WindSpeed * std::cos(angle), m_WindSpeed * std::sin(angle), 0.0f);
		NetworkStateChanged();
	}

	void InputTurnOn(InputData&) { Set(m_bEmit, 1); }
	void InputTurnOff(InputData&) { Set(m_bEmit, 0); }
	void InputToggle(InputData&) { Set(m_bEmit, m_bEmit ? 0 : 1); }

	float m_StartSize = 0.0f;
	float m_EndSize = 0.0f;
	bool m_InitialState = false;
	float m_flBaseSpread = 0.0f;
	float m_flTwist = 0.0f;
	string_t m_strMaterialModel;
	// -1 means no material yet. The index is sent as 16 unsigned bits, which cannot carry -1, so
	// Activate puts the default in its place.
	int m_iMaterialModel = -1;
	CSmokeStackLightInfo m_AmbientLight;
	CSmokeStackLightInfo m_DirLight;
	// Angle and speed are kept next to the vector so that a change of either can rebuild it from
	// both.
	int m_WindAngle = 0;
	int m_WindSpeed = 0;
	Vector m_vWind;
	// Only 0 or 1, since it is sent as a single unsigned bit.
	int m_bEmit = 0;
	// This length and the three rates below are also inputs, so the map can change them while the
	// smoke is running.
	float m_JetLength = 0.0f;
	float m_SpreadSpeed = 0.0f;
	float m_Speed = 0.0f;
	float m_Rate = 0.0f;

private:
	// Writes the field and marks the network state only on a real change; turning on a stack that
	// already emits sends nothing new.
	template <class T> void Set(T& field, T value)
	{
		if (field != value)
		{
			field = value;
			NetworkStateChanged();
		}
	}
};

DATA_BEGIN(CSmokeStack)
DATA_KEYFIELD(m_StartSize, FIELD_FLOAT, "StartSize")
DATA_KEYFIELD(m_EndSize, FIELD_FLOAT, "EndSize")
DATA_KEYFIELD(m_InitialState, FIELD_BOOLEAN, "InitialState")
DATA_KEYFIELD(m_flBaseSpread, FIELD_FLOAT, "BaseSpread")
DATA_KEYFIELD(m_flTwist, FIELD_FLOAT, "Twist")
DATA_FIELD(m_strMaterialModel, FIELD_STRING)
DATA_FIELD(m_iMaterialModel, FIELD_INTEGER)
DATA_EMBEDDED(m_AmbientLight)
DATA_EMBEDDED(m_DirLight)
DATA_FIELD(m_WindAngle, FIELD_INTEGER)
DATA_FIELD(m_WindSpeed, FIELD_INTEGER)
DATA_FIELD(m_vWind, FIELD_VECTOR)
DATA_FIELD(m_bEmit, FIELD_INTEGER)
DATA_INPUT(m_JetLength, FIELD_FLOAT, "JetLength")
DATA_INPUT(m_SpreadSpeed, FIELD_FLOAT, "SpreadSpeed")
DATA_INPUT(m_Speed, FIELD_FLOAT, "Speed")
DATA_INPUT(m_Rate, FIELD_FLOAT, "Rate")
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()

QV_SERVER_CLASS_IMPL(CSmokeStack, DT_SmokeStack)
SEND_TABLE_BEGIN(CSmokeStack, DT_SmokeStack)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseParticleEntity)),
	SendPropFloat(SEND_MEMBER(m_SpreadSpeed), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_Speed), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_StartSize), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_EndSize), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_Rate), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_JetLength), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_bEmit), 1, PROPF_UNSIGNED), SendPropFloat(SEND_MEMBER(m_flBaseSpread), 0, PROPF_NOSCALE),
	SendPropVector("m_DirLight.m_vPos", static_cast<int>(offsetof(CSmokeStack, m_DirLight.m_vPos)), 12, -1, PROPF_NOSCALE),
	SendPropVector("m_DirLight.m_vColor", static_cast<int>(offsetof(CSmokeStack, m_DirLight.m_vColor)), 12, -1,
				   PROPF_NOSCALE),
	SendPropFloat("m_DirLight.m_flIntensity", static_cast<int>(offsetof(CSmokeStack, m_DirLight.m_flIntensity)), 4, 0,
				  PROPF_NOSCALE),
	SendPropVector("m_AmbientLight.m_vPos", static_cast<int>(offsetof(CSmokeStack, m_AmbientLight.m_vPos)), 12, -1,
				   PROPF_NOSCALE),
	SendPropVector("m_AmbientLight.m_vColor", static_cast<int>(offsetof(CSmokeStack, m_AmbientLight.m_vColor)), 12, -1,
				   PROPF_NOSCALE),
	SendPropFloat("m_AmbientLight.m_flIntensity",
				  static_cast<int>(offsetof(CSmokeStack, m_AmbientLight.m_flIntensity)), 4, 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vWind), -1, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_flTwist), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_iMaterialModel), 16, PROPF_UNSIGNED), SEND_TABLE_END()

QV_ENTITY_FACTORY(env_smokestack, CSmokeStack);

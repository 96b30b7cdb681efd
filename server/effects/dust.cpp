// Dust: brush volumes whose motes or clouds the client spawns from these
// settings, and a one-shot puff sent through the effects interface.
#include <cstdlib>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "server/effects/effect_dispatch.h"
#include "server/entity/pointentity.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/entry/mapentities.h"
#include "server/world/brushes.h"
#include "shared/effects/ieffects.h"

EXTERN_SEND_TABLE(DT_CollisionProperty);

namespace
{
// Bits combined in m_DustFlags, which the network table sends in 3 bits. All three together make
// 7, the largest value that fits, so a further flag needs a wider property.
enum DustFlags
{
	DUSTF_ON = 1,
	DUSTF_MOTES = 2,
	DUSTF_FROZEN = 4,
};
} // namespace

// The shared base of motes and clouds; no entity name is bound to it directly. Settings arrive
// through KeyValue, Spawn completes the colour, and the inputs then switch only the ON bit.
class CFunc_Dust : public CBaseEntity
{
public:
	QV_CLASS(CFunc_Dust, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	bool KeyValue(const char* key, const char* value) override;
	void Spawn() override;
	void InputTurnOn(InputData&) { SetFlag(DUSTF_ON, true); }
	void InputTurnOff(InputData&) { SetFlag(DUSTF_ON, false); }

	color32 m_Color;
	// Sent as 12 unsigned bits, so usable values run from 0 to 4095; m_SpeedMax has the same
	// limit.
	int m_SpawnRate = 0;
	float m_flSizeMin = 0.0f;
	float m_flSizeMax = 0.0f;
	int m_SpeedMax = 0;
	// Both lifetimes travel in 4 unsigned bits, which hold 0 to 15.
	int m_LifetimeMin = 0;
	int m_LifetimeMax = 0;
	int m_DistMax = 0;
	int m_DustFlags = DUSTF_ON;
	// Held apart from m_Color because the two come from separate keys in whatever order the map
	// lists them; Spawn joins them. It is not sent by itself.
	int m_iAlpha = 0;

protected:
	// Touches one bit only: turning off motes with flags 3 leaves 2, so they remain motes. The
	// entity is marked as changed even if the bit already had that state.
	void SetFlag(int flag, bool on)
	{
		m_DustFlags = on ? (m_DustFlags | flag) : (m_DustFlags & ~flag);
		NetworkStateChanged();
	}
};

// m_DustFlags and m_iAlpha have no key name here because KeyValue fills them from keys of its own.
DATA_BEGIN(CFunc_Dust)
DATA_FIELD(m_DustFlags, FIELD_INTEGER)
DATA_KEYFIELD(m_Color, FIELD_COLOR32, "Color")
DATA_KEYFIELD(m_SpawnRate, FIELD_INTEGER, "SpawnRate")
DATA_KEYFIELD(m_flSizeMin, FIELD_FLOAT, "SizeMin")
DATA_KEYFIELD(m_flSizeMax, FIELD_FLOAT, "SizeMax")
DATA_KEYFIELD(m_SpeedMax, FIELD_INTEGER, "SpeedMax")
DATA_KEYFIELD(m_LifetimeMin, FIELD_INTEGER, "LifetimeMin")
DATA_KEYFIELD(m_LifetimeMax, FIELD_INTEGER, "LifetimeMax")
DATA_KEYFIELD(m_DistMax, FIELD_INTEGER, "DistMax")
DATA_FIELD(m_iAlpha, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_END()

QV_SERVER_CLASS_IMPL(CFunc_Dust, DT_Func_Dust)
SEND_TABLE_BEGIN(CFunc_Dust, DT_Func_Dust)
SendPropInt(SEND_MEMBER(m_Color), 32, PROPF_UNSIGNED, SendProxy_Color32ToInt),
	SendPropInt(SEND_MEMBER(m_SpawnRate), 12, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_SpeedMax), 12, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flSizeMin), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_flSizeMax), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_DistMax), 16, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_LifetimeMin), 4, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_LifetimeMax), 4, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_DustFlags), 3, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nModelIndex), 11, 0),
	SendPropDataTable("m_Collision", static_cast<int>(offsetof(CFunc_Dust, m_Collision)),
					  &REFERENCE_SEND_TABLE(DT_CollisionProperty), SendProxy_DataTableToDataTable),
	SEND_TABLE_END()

bool CFunc_Dust::KeyValue(const char* key, const char* value)
{
	// Only the first character counts: '1' clears the ON bit, and any other value, even an empty
	// one, sets it. The sense is reversed because the key says disabled while the flag says on.
	if (!std::strcmp(key, "StartDisabled"))
	{
		NetworkSet(m_DustFlags, value[0] == '1' ? (m_DustFlags & ~DUSTF_ON) : (m_DustFlags | DUSTF_ON));
		return true;
	}
	if (!std::strcmp(key, "Alpha"))
	{
		m_iAlpha = MapEntity_KeyInteger(key, value);
		return true;
	}
	if (!std::strcmp(key, "Frozen"))
	{
		NetworkSet(m_DustFlags, value[0] == '1' ? (m_DustFlags | DUSTF_FROZEN) : (m_DustFlags & ~DUSTF_FROZEN));
		return true;
	}
	// Keys not handled above, among them those named in the data table, are left to the base
	// class.
	return BaseClass::KeyValue(key, value);
}

void CFunc_Dust::Spawn()
{
	UseOwnModel(this);
	AddSolidFlags(SOLIDF_VOLUME_CONTENTS);
	NetworkStateChanged();
	// Done at spawn, once the keys are in, so a Color key cannot overwrite the alpha. Without an
	// Alpha key the result is 0. The cast keeps the low 8 bits, so 128 stays 128.
	m_Color.a = static_cast<uint8_t>(m_iAlpha);
	BaseClass::Spawn();
}

class CFunc_DustMotes : public CFunc_Dust
{
public:
	QV_CLASS(CFunc_DustMotes, CFunc_Dust);
	// Motes start with flags 1 | 2 = 3, while clouds keep the base's 1. No key or input here
	// clears the motes bit.
	CFunc_DustMotes() { m_DustFlags |= DUSTF_MOTES; }
};

class CFunc_DustCloud : public CFunc_Dust
{
public:
	QV_CLASS(CFunc_DustCloud, CFunc_Dust);
};

QV_ENTITY_FACTORY(func_dustmotes, CFunc_DustMotes);
QV_ENTITY_FACTORY(func_dustcloud, CFunc_DustCloud);

class CEnvDustPuff : public CPointEntity
{
public:
	QV_CLASS(CEnvDustPuff, CPointEntity);
	DATA_DECLARE();

	// Sends one puff per input from where the entity stands, along the way it faces at that
	// moment, so a moved or turned entity puffs from its new place.
	void InputSpawnDust(InputData&)
	{
		Vector direction;
		AnglesToForward(GetAbsAngles(), direction);
		const float length = direction.Length();
		// Guards the division; a zero vector is passed on as it is.
		if (length > 0.0f)
			direction = direction * (1.0f / length);
		// With no effects interface the input does nothing.
		if (g_pEffectsInterface)
			g_pEffectsInterface->Dust(GetAbsOrigin(), direction, m_flScale, m_flSpeed);
	}

	float m_flScale = 0.0f;
	color32 m_rgbaColor;
};

DATA_BEGIN(CEnvDustPuff)
DATA_KEYFIELD(m_flScale, FIELD_FLOAT, "scale")
DATA_KEYFIELD(m_rgbaColor, FIELD_COLOR32, "color")
DATA_INPUTFUNC(FIELD_VOID, "SpawnDust", InputSpawnDust)
DATA_END()

QV_ENTITY_FACTORY(env_dustpuff, CEnvDustPuff);

// A directed jet of vapour or heat that mappers switch on and off; the client
// simulates and draws its particles.
#include <cstring>

#include "server/effects/particle_entity.h"
#include "server/entity/sendprop.h"
#include "server/entry/entityfactory.h"

// Keeps the settings of a particle jet and sends them to clients, with m_bEmit as the switch.
// Spawn sets the starting state from the class name and the InitialState key; after that the
// TurnOn, TurnOff and Toggle inputs change only m_bEmit. Those paths go through Set, which reports
// a network change only when the value differs.
class CSteamJet : public CBaseParticleEntity
{
public:
	QV_CLASS(CSteamJet, CBaseParticleEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override
	{
		BaseClass::Spawn();
		// Both entity names at the end share this class, so the name is the only thing that tells
		// them apart: env_steamjet faces left, env_steam keeps false.
		if (GetClassname() && !std::strcmp(GetClassname(), "env_steamjet"))
			Set(m_bFaceLeft, true);
		// InitialState is read only here. Later switching lives in m_bEmit, which is saved.
		if (m_InitialState)
			Set(m_bEmit, 1);
	}
	void InputTurnOn(InputData&) { Set(m_bEmit, 1); }
	void InputTurnOff(InputData&) { Set(m_bEmit, 0); }
	void InputToggle(InputData&) { Set(m_bEmit, m_bEmit ? 0 : 1); }

	float m_StartSize = 0.0f;
	float m_EndSize = 0.0f;
	bool m_InitialState = false;
	int m_nType = 0;
	int m_bEmit = 0;
	bool m_bFaceLeft = false;
	float m_JetLength = 0.0f;
	float m_SpreadSpeed = 0.0f;
	float m_Speed = 0.0f;
	float m_Rate = 0.0f;

private:
	// T is deduced from both arguments, so their types must agree: the int m_bEmit takes 0 or 1,
	// the bool m_bFaceLeft takes true or false.
	template <class T> void Set(T& field, T value)
	{
		if (field != value)
		{
			field = value;
			NetworkStateChanged();
		}
	}
};

DATA_BEGIN(CSteamJet)
DATA_KEYFIELD(m_StartSize, FIELD_FLOAT, "StartSize")
DATA_KEYFIELD(m_EndSize, FIELD_FLOAT, "EndSize")
DATA_KEYFIELD(m_InitialState, FIELD_BOOLEAN, "InitialState")
DATA_KEYFIELD(m_nType, FIELD_INTEGER, "Type")
DATA_FIELD(m_bEmit, FIELD_INTEGER)
DATA_FIELD(m_bFaceLeft, FIELD_BOOLEAN)
DATA_INPUT(m_JetLength, FIELD_FLOAT, "JetLength")
DATA_INPUT(m_SpreadSpeed, FIELD_FLOAT, "SpreadSpeed")
DATA_INPUT(m_Speed, FIELD_FLOAT, "Speed")
DATA_INPUT(m_Rate, FIELD_FLOAT, "Rate")
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()

QV_SERVER_CLASS_IMPL(CSteamJet, DT_SteamJet)
SEND_TABLE_BEGIN(CSteamJet, DT_SteamJet)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseParticleEntity)),
	SendPropFloat(SEND_MEMBER(m_SpreadSpeed), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_Speed), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_StartSize), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_EndSize), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_Rate), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_JetLength), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_bEmit), 1, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_bFaceLeft), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nType), 32, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_spawnflags), 8, PROPF_UNSIGNED),
	SEND_TABLE_END()

QV_ENTITY_FACTORY(env_steam, CSteamJet);
QV_ENTITY_FACTORY(env_steamjet, CSteamJet);

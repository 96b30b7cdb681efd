// "point_tesla": decides when a burst of electric arcs happens and draws its
// random numbers; the client picks the arc ends, draws them and plays the sound.
#include <algorithm>

#include "platform/engine/globalvars.h"
#include "platform/quenlib/random.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/usermessages.h"

// Times bursts of arcs and sends each one to the clients as an entity message. Activate installs
// ShootArcThink, which sends a burst through DoSpark and then lets SetupForNextArc choose the next
// think time, with m_bOn deciding whether there is one. TurnOn and TurnOff change m_bOn and the
// think time together, while the DoSpark input sends a burst without touching either. Sound and
// sprite names reach the client as networked properties; the values of a single burst travel in
// the message, where the order of the writes is the format.
EXTERN_SEND_TABLE(DT_BaseEntity);

namespace
{
const char* const kDefaultSprite = "sprites/physbeam.vmt";
} // namespace

class CTesla : public CBaseEntity
{
public:
	QV_CLASS(CTesla, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CTesla();
	void Spawn() override;
	void Precache() override;
	void Activate() override;

	void SetupForNextArc();
	void ShootArcThink();
	void DoSpark();

	// When the entity is already on, this only draws a new time for the pending think, so repeated
	// inputs put the next burst off and never add a second one.
	void InputTurnOn(InputData&)
	{
		m_bOn = true;
		ScheduleNextArc();
	}
	void InputTurnOff(InputData&)
	{
		m_bOn = false;
		SetNextThink(-1.0f);
	}
	void InputDoSpark(InputData&) { DoSpark(); }

	string_t m_SourceEntityName;
	string_t m_SoundName;
	color32 m_Color;
	// Each pair holds the minimum at [0] and the maximum at [1], and a fresh number is drawn
	// between them for each burst.
	int m_NumBeams[2] = {6, 6};
	float m_flRadius = 200.0f;
	float m_flThickness[2] = {5.0f, 5.0f};
	float m_flTimeVisible[2] = {0.3f, 0.55f};
	float m_flArcInterval[2] = {0.5f, 0.5f};
	bool m_bOn = false;
	string_t m_iszSpriteName;

private:
	void ScheduleNextArc() { SetNextThink(Now() + RandomFloat(m_flArcInterval[0], m_flArcInterval[1])); }
};

DATA_BEGIN(CTesla)
DATA_KEYFIELD(m_SourceEntityName, FIELD_STRING, "m_SourceEntityName")
DATA_KEYFIELD(m_SoundName, FIELD_STRING, "m_SoundName")
DATA_KEYFIELD(m_iszSpriteName, FIELD_STRING, "texture")
DATA_KEYFIELD(m_Color, FIELD_COLOR32, "m_Color")
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "m_flRadius")
DATA_KEYFIELD(m_NumBeams[0], FIELD_INTEGER, "beamcount_min")
DATA_KEYFIELD(m_NumBeams[1], FIELD_INTEGER, "beamcount_max")
DATA_KEYFIELD(m_flThickness[0], FIELD_FLOAT, "thick_min")
DATA_KEYFIELD(m_flThickness[1], FIELD_FLOAT, "thick_max")
DATA_KEYFIELD(m_flTimeVisible[0], FIELD_FLOAT, "lifetime_min")
DATA_KEYFIELD(m_flTimeVisible[1], FIELD_FLOAT, "lifetime_max")
DATA_KEYFIELD(m_flArcInterval[0], FIELD_FLOAT, "interval_min")
DATA_KEYFIELD(m_flArcInterval[1], FIELD_FLOAT, "interval_max")
DATA_KEYFIELD(m_bOn, FIELD_BOOLEAN, "m_bOn")
DATA_THINKFUNC(ShootArcThink)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "DoSpark", InputDoSpark)
DATA_END()

QV_SERVER_CLASS_IMPL(CTesla, DT_Tesla)
SEND_TABLE_BEGIN(CTesla, DT_Tesla)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropPooledString("m_SoundName", static_cast<int>(offsetof(CTesla, m_SoundName))),
	SendPropPooledString("m_iszSpriteName", static_cast<int>(offsetof(CTesla, m_iszSpriteName))),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(point_tesla, CTesla);

CTesla::CTesla()
{
	AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
	UpdateTransmitState();
}

void CTesla::Spawn()
{
	// Must come before Precache, which passes the sprite name on without testing it. NetworkSet is
	// used because the name is a networked property.
	if (!m_iszSpriteName)
		NetworkSet(m_iszSpriteName, AllocPooledString(kDefaultSprite));
	Precache();
	BaseClass::Spawn();
}

void CTesla::Precache()
{
	PrecacheModel(STRING(m_iszSpriteName));
	if (m_SoundName)
		PrecacheScriptSound(STRING(m_SoundName));
}

void CTesla::Activate()
{
	BaseClass::Activate();
	// TurnOn sets only a think time, so the think function has to be in place even when the entity
	// starts off.
	SetThink(&CTesla::ShootArcThink);
	SetupForNextArc();
}

void CTesla::SetupForNextArc()
{
	if (m_bOn)
		ScheduleNextArc();
	else
		SetNextThink(-1.0f);
}

void CTesla::ShootArcThink()
{
	DoSpark();
	SetupForNextArc();
}

void CTesla::DoSpark()
{
	// The name is looked up again for each burst, so a source that is created later is still
	// found. With no name or no match the arcs start from this entity.
	const char* sourceName = m_SourceEntityName ? STRING(m_SourceEntityName) : "";
	CBaseEntity* source = sourceName[0] ? gEntList.FindEntityByName(nullptr, sourceName) : nullptr;
	if (!source)
		source = this;
	// The count travels in a signed byte: a map range beyond it is held to 0..127, not wrapped.
	const int beams = std::max(0, std::min(RandomInt(m_NumBeams[0], m_NumBeams[1]), 127));
	if (!EntityMessageBegin(this, false))
		return;
	WriteVec3Coord(source->GetAbsOrigin());
	WRITE_SHORT(source->entindex());
	WriteFloat(m_flRadius);
	// Colour bytes go as their eight bits: a signed byte would lose the top bit of 128..255.
	WRITE_BYTE(m_Color.r);
	WRITE_BYTE(m_Color.g);
	WRITE_BYTE(m_Color.b);
	WRITE_BYTE(m_Color.a);
	// With a map range of 200 to 300 every draw is held to 127; a draw of -3 is sent as 0.
	WRITE_CHAR(beams);
	WriteFloat(RandomFloat(m_flThickness[0], m_flThickness[1]));
	WriteFloat(RandomFloat(m_flTimeVisible[0], m_flTimeVisible[1]));
	MessageEnd();
}

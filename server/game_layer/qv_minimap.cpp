// What the client's minimap is drawn from: volumes that name the picture of
// their floor and tie two of its points to the world, and labelled markers.
#include "platform/engine/engine_server.h"
#include "platform/engine/game_events.h"
#include "server/entity/sendprop.h"
#include "server/entry/entityfactory.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/world/triggers.h"

EXTERN_SEND_TABLE(DT_BaseEntity);

// The client keeps both kinds whether or not the player can see them: a volume is
// invisible and a marker has no model, yet the minimap needs them at all times.

// --- qv_minimap_info ------------------------------------------------------------------

class QVMinimapInfo : public CBaseTrigger
{
public:
	QV_CLASS(QVMinimapInfo, CBaseTrigger);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override
	{
		BaseClass::Spawn();
		InitTrigger();
		m_bTouched = false;
	}

	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }

	// Called for every entity in the volume, whatever the trigger's filters say: the
	// first of a contact announces the volume's picture to the client.
	void Touch(CBaseEntity* other) override
	{
		BaseClass::Touch(other);
		if (m_bTouched)
			return;
		m_bTouched = true;
		IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("minimap_trigger", false) : nullptr;
		if (!event)
			return;
		event->SetString("imagepath", STRING(m_ImagePath));
		const struct
		{
			const char* key;
			int value;
		} points[] = {{"mapA_x", m_MapA_x},     {"mapA_y", m_MapA_y},     {"mapB_x", m_MapB_x},
					  {"mapB_y", m_MapB_y},     {"worldA_x", m_WorldA_x}, {"worldA_y", m_WorldA_y},
					  {"worldB_x", m_WorldB_x}, {"worldB_y", m_WorldB_y}};
		for (const auto& point : points)
			event->SetInt(point.key, point.value);
		gameeventmanager->FireEvent(event, false);
	}

	// Any contact that ends arms the volume again, whoever else is still inside.
	void EndTouch(CBaseEntity* other) override
	{
		BaseClass::EndTouch(other);
		m_bTouched = false;
	}

	string_t m_ImagePath;
	int m_MapA_x = 0, m_MapA_y = 0, m_MapB_x = 0, m_MapB_y = 0;
	int m_WorldA_x = 0, m_WorldA_y = 0, m_WorldB_x = 0, m_WorldB_y = 0;
	float m_Zoom = 0.0f;
	bool m_bTouched = false;
};

DATA_BEGIN(QVMinimapInfo)
DATA_KEYFIELD(m_ImagePath, FIELD_STRING, "imagePath")
DATA_KEYFIELD(m_MapA_x, FIELD_INTEGER, "mapA_x")
DATA_KEYFIELD(m_MapA_y, FIELD_INTEGER, "mapA_y")
DATA_KEYFIELD(m_MapB_x, FIELD_INTEGER, "mapB_x")
DATA_KEYFIELD(m_MapB_y, FIELD_INTEGER, "mapB_y")
DATA_KEYFIELD(m_WorldA_x, FIELD_INTEGER, "worldA_x")
DATA_KEYFIELD(m_WorldA_y, FIELD_INTEGER, "worldA_y")
DATA_KEYFIELD(m_WorldB_x, FIELD_INTEGER, "worldB_x")
DATA_KEYFIELD(m_WorldB_y, FIELD_INTEGER, "worldB_y")
DATA_KEYFIELD(m_Zoom, FIELD_FLOAT, "zoom")
DATA_END()

QV_SERVER_CLASS_IMPL(QVMinimapInfo, DT_MinimapInfo)
SEND_TABLE_BEGIN(QVMinimapInfo, DT_MinimapInfo)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropPooledString("m_ImagePath", static_cast<int>(offsetof(QVMinimapInfo, m_ImagePath))),
	SendPropInt(SEND_MEMBER(m_MapA_x), 32), SendPropInt(SEND_MEMBER(m_MapA_y), 32), SendPropInt(SEND_MEMBER(m_MapB_x), 32),
	SendPropInt(SEND_MEMBER(m_MapB_y), 32), SendPropInt(SEND_MEMBER(m_WorldA_x), 32), SendPropInt(SEND_MEMBER(m_WorldA_y), 32),
	SendPropInt(SEND_MEMBER(m_WorldB_x), 32), SendPropInt(SEND_MEMBER(m_WorldB_y), 32),
	SendPropFloat(SEND_MEMBER(m_Zoom), 0, PROPF_NOSCALE),
SEND_TABLE_END()

QV_ENTITY_FACTORY(qv_minimap_info, QVMinimapInfo);

// --- qv_minimap_marker ----------------------------------------------------------------

class QVMinimapMarker : public CBaseEntity
{
public:
	QV_CLASS(QVMinimapMarker, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override {}
	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }

	string_t m_text;
};

DATA_BEGIN(QVMinimapMarker)
DATA_KEYFIELD(m_text, FIELD_STRING, "text")
DATA_END()

QV_SERVER_CLASS_IMPL(QVMinimapMarker, DT_MinimapMarker)
SEND_TABLE_BEGIN(QVMinimapMarker, DT_MinimapMarker)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropPooledString("m_text", static_cast<int>(offsetof(QVMinimapMarker, m_text))),
SEND_TABLE_END()

QV_ENTITY_FACTORY(qv_minimap_marker, QVMinimapMarker);

/*
 * Registers the emitter entity, saves its two fields, sends the altitude on top of the base
 * entity's table, and offers one function that creates an emitter, places it, attaches it to a
 * parent and sets its altitude.
 */
#include "server/npc_machines/rotorwash_emitter.h"

#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"

EXTERN_SEND_TABLE(DT_BaseEntity);

DATA_BEGIN(CRotorWashEmitter)
DATA_FIELD(m_bEmit, FIELD_BOOLEAN)
DATA_FIELD(m_flAltitude, FIELD_FLOAT)
DATA_END()

QV_SERVER_CLASS_IMPL(CRotorWashEmitter, DT_RotorWashEmitter)
SEND_TABLE_BEGIN(CRotorWashEmitter, DT_RotorWashEmitter)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flAltitude), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(env_rotorwash_emitter, CRotorWashEmitter);

CBaseEntity* CreateRotorWashEmitter(const Vector& origin, const QAngle& angles, CBaseEntity* parent, float altitude)
{
	auto* emitter = dynamic_cast<CRotorWashEmitter*>(CreateEntityByName("env_rotorwash_emitter"));
	// A failed creation and an entity of another class both end here as null.
	if (!emitter)
		return nullptr;
	emitter->SetAbsOrigin(origin);
	emitter->SetAbsAngles(angles);
	emitter->FollowEntity(parent);
	emitter->SetAltitude(altitude);
	emitter->SetEmit(false);
	return emitter;
}

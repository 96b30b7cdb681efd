// The entity conversions and touch notices the engine asks of the server. The
// send decisions stay empty until entities are networked.
#include "server/entry/gameents.h"

#include "brodel1/interface/interface.h"
#include "brodel1/math/collision.h"
#include "platform/engine/eiface.h"
#include "server/entity/baseentity.h"
#include "server/entry/util.h"

CServerGameEnts g_ServerGameEnts;
EXPOSE_SINGLE_INTERFACE_GLOBALVAR(CServerGameEnts, IServerGameEnts, INTERFACEVERSION_SERVERGAMEENTS, g_ServerGameEnts);

void CServerGameEnts::SetDebugEdictBase(edict_t* base) { m_pDebugEdictBase = base; }

void CServerGameEnts::MarkEntitiesAsTouching(edict_t* edict1, edict_t* edict2)
{
	CBaseEntity* entity = EdictToBaseEntity(edict1);
	CBaseEntity* other = EdictToBaseEntity(edict2);
	if (!entity || !other)
		return;
	TraceResult trace;
	trace.endpos = (entity->GetAbsOrigin() + other->GetAbsOrigin()) * 0.5f;
	entity->PhysicsTouchPair(other, trace);
}

void CServerGameEnts::FreeContainingEntity(edict_t* edict)
{
	CBaseEntity* entity = EdictToBaseEntity(edict);
	if (!entity)
		return;
	edict->m_pUnk = nullptr;
	edict->m_fStateFlags = 0;
	CBaseEntity::PhysicsRemoveAllTouchLinks(entity);
	CBaseEntity::PhysicsRemoveAllGroundLinks(entity);
	UTIL_RemoveImmediate(entity);
}

edict_t* CServerGameEnts::BaseEntityToEdict(CBaseEntity* entity) { return entity ? entity->edict() : nullptr; }

CBaseEntity* CServerGameEnts::EdictToBaseEntity(edict_t* edict)
{
	return edict ? CBaseEntity::FromEdict(edict) : nullptr;
}

void CServerGameEnts::CheckTransmit(CCheckTransmitInfo*, const unsigned short*, int) {}

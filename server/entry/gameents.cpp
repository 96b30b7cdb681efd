// The server's entity interface: edicts and entities, the touch notices of
// moved entities, and for each client and snapshot the choice of which
// entities to send.
#include "server/entry/gameents.h"

#include "brodel1/interface/interface.h"
#include "brodel1/math/collision.h"
#include "platform/engine/engine_server.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/player/player.h"

CServerGameEnts g_ServerGameEnts;
QV_INTERFACE_GLOBAL(CServerGameEnts, IServerGameEntities, QV_VERSION_SERVER_GAME_ENTS, g_ServerGameEnts);

void CServerGameEnts::SetDebugEdictBase(EdictSlot* base) { m_pDebugEdictBase = base; }

void CServerGameEnts::MarkEntitiesAsTouching(EdictSlot* edict1, EdictSlot* edict2)
{
	CBaseEntity* entity = EdictToBaseEntity(edict1);
	CBaseEntity* other = EdictToBaseEntity(edict2);
	if (!entity || !other)
		return;
	TraceResult trace;
	// The contact point is taken halfway between the origins: (0,0,0) and (10,0,0) give (5,0,0).
	trace.endpos = (entity->GetAbsOrigin() + other->GetAbsOrigin()) * 0.5f;
	entity->PhysicsTouchPair(other, trace);
}

void CServerGameEnts::FreeContainingEntity(EdictSlot* edict)
{
	CBaseEntity* entity = EdictToBaseEntity(edict);
	if (!entity)
		return;
	// The entity was looked up before the slot is cleared here. Its touch and ground links must go
	// while it still exists, so the removal comes last.
	edict->m_pUnk = nullptr;
	edict->m_fStateFlags = 0;
	CBaseEntity::PhysicsRemoveAllTouchLinks(entity);
	CBaseEntity::PhysicsRemoveAllGroundLinks(entity);
	UTIL_RemoveImmediate(entity);
}

EdictSlot* CServerGameEnts::BaseEntityToEdict(CBaseEntity* entity) { return entity ? entity->edict() : nullptr; }

CBaseEntity* CServerGameEnts::EdictToBaseEntity(EdictSlot* edict)
{
	return edict ? CBaseEntity::FromEdict(edict) : nullptr;
}

// Decides for one recipient which of the listed edicts to send, marking them in the info's bit
// sets. Tests on the edict's flags come first; the entity is asked only when they do not settle
// the matter.
void CServerGameEnts::CheckTransmit(TransmitCheck* info, const uint16_t* edictIndices, int count)
{
	CBaseEntity* recipient = CBaseEntity::FromEdict(info->m_pClientEnt);
	if (!recipient || !engine)
		return;
	CBasePlayer* recipientPlayer = ToBasePlayer(recipient);
	const int skyBoxArea = recipientPlayer ? recipientPlayer->m_Local.m_skybox3d.area : -1;
	const bool isRelay = recipientPlayer && recipientPlayer->pl.relay;
	// The engine's edicts are one array.
	EdictSlot* edicts = engine->PEntityOfEntIndex(0);

	for (int i = 0; i < count; ++i)
	{
		const int index = edictIndices[i];
		EdictSlot* edict = &edicts[index];
		int state = edict->m_fStateFlags;
		// An index already marked needs no second decision.
		if ((state & FL_EDICT_DONTSEND) || info->m_pTransmitEdict->Get(index))
			continue;
		if (state & FL_EDICT_ALWAYS)
		{
			info->m_pTransmitEdict->Set(index);
			// A relay also gets these edicts in a separate set, when the caller supplies one.
			if (isRelay && info->m_pTransmitAlways)
				info->m_pTransmitAlways->Set(index);
			continue;
		}
		CBaseEntity* entity = EdictToBaseEntity(edict);
		if (!entity)
			continue;
		// Without the PVS flag on the edict, the entity's own answer replaces the state: "always"
		// sends it at once, the PVS flag leads on to the area tests below, and neither of them
		// leaves it out.
		if (!(state & FL_EDICT_PVSCHECK))
		{
			state = entity->ShouldTransmit(info);
			if (state & FL_EDICT_ALWAYS)
			{
				entity->SetTransmit(info, true);
				continue;
			}
			if (!(state & FL_EDICT_PVSCHECK))
				continue;
		}
		// Past this point position decides, except for a relay, which takes the entity without a
		// PVS test.
		CServerNetworkProperty* network = entity->NetworkProp();
		// What stands in the viewer's 3D sky box is seen wherever the viewer stands.
		if (network->AreaNum() == skyBoxArea)
			entity->SetTransmit(info, true);
		else if (isRelay || network->IsInPVS(info))
			entity->SetTransmit(info, false);
	}
}

/*
 * Declares the object through which the engine turns edict slots into entities and back, reports
 * touches, frees entities and fills a client's transmit set.
 */
#pragma once
// The server's entity interface to the engine ("ServerGameEnts001").
#include "platform/engine/server_game_entities.h"

class CServerGameEnts final : public IServerGameEntities
{
public:
	void SetDebugEdictBase(EdictSlot* base) override;
	void MarkEntitiesAsTouching(EdictSlot* edict1, EdictSlot* edict2) override;
	void FreeContainingEntity(EdictSlot* edict) override;
	EdictSlot* BaseEntityToEdict(CBaseEntity* entity) override;
	// Null for a null slot, so callers test only the result.
	CBaseEntity* EdictToBaseEntity(EdictSlot* edict) override;
	void CheckTransmit(TransmitCheck* info, const uint16_t* edictIndices, int count) override;

	EdictSlot* m_pDebugEdictBase = nullptr;
};

extern CServerGameEnts g_ServerGameEnts;

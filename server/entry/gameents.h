#pragma once
// The server's entity interface to the engine ("ServerGameEnts001").
#include "platform/engine/iservergameents.h"

class CServerGameEnts final : public IServerGameEnts
{
public:
	void SetDebugEdictBase(edict_t* base) override;
	void MarkEntitiesAsTouching(edict_t* edict1, edict_t* edict2) override;
	void FreeContainingEntity(edict_t* edict) override;
	edict_t* BaseEntityToEdict(CBaseEntity* entity) override;
	CBaseEntity* EdictToBaseEntity(edict_t* edict) override;
	void CheckTransmit(CCheckTransmitInfo* info, const uint16_t* edictIndices, int count) override;

	edict_t* m_pDebugEdictBase = nullptr;
};

extern CServerGameEnts g_ServerGameEnts;

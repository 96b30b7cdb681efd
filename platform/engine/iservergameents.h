#pragma once
// The server library's entity interface as the engine calls it, by slot:
// edict and entity conversions, the touch notices of moved solids and
// triggers, and what each client is sent.
#define INTERFACEVERSION_SERVERGAMEENTS "ServerGameEnts001"

class CBaseEntity;
class CCheckTransmitInfo;
struct edict_t;

class IServerGameEnts
{
public:
	virtual ~IServerGameEnts() = default;
	virtual void SetDebugEdictBase(edict_t* base) = 0;
	// The two entities overlap; each refreshes (or makes) its touch link to the other.
	virtual void MarkEntitiesAsTouching(edict_t* edict1, edict_t* edict2) = 0;
	virtual void FreeContainingEntity(edict_t* edict) = 0;
	virtual edict_t* BaseEntityToEdict(CBaseEntity* entity) = 0;
	virtual CBaseEntity* EdictToBaseEntity(edict_t* edict) = 0;
	virtual void CheckTransmit(CCheckTransmitInfo* info, const unsigned short* edictIndices, int count) = 0;
};

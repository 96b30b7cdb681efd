#pragma once
// The client's entities as the engine finds them ("VClientEntityList003").
class CHandleBase;
class IClientNetworkable;
class IClientUnknown;
class IClientEntity;

#define QV_VERSION_CLIENT_ENTITY_LIST "VClientEntityList003"

class IClientEntityList
{
public:
	// Null for free and client-only slots.
	virtual IClientNetworkable* NetworkableAtIndex(int index) = 0;
	virtual IClientNetworkable* NetworkableFromHandle(CHandleBase handle) = 0;
	virtual IClientUnknown* ResolveClientUnknown(CHandleBase handle) = 0;
	virtual IClientEntity* ClientEntityAtIndex(int index) = 0;
	virtual IClientEntity* ClientEntityFromHandle(CHandleBase handle) = 0;
	// The networked entities, and the client-only ones kept in saved games when asked.
	virtual int CountEntities(bool includeClientOnly) = 0;
	virtual int GetHighestServerIndex() = 0;
	virtual void SetMaxServerEntities(int count) = 0;
	virtual int GetMaxServerEntities() = 0;

protected:
	~IClientEntityList() = default;
};

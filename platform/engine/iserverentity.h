#pragma once
// How the engine sees a server entity: a handle entity that knows its own
// handle, its collision shape, its network face and its model.
#include "platform/engine/ihandleentity.h"

class CHandleBase;
class CBaseEntity;
class ICollideable;
class IServerNetworkable;

class IServerUnknown : public IHandleEntity
{
public:
	virtual ICollideable* GetCollideable() = 0;
	virtual IServerNetworkable* GetNetworkable() = 0;
	virtual CBaseEntity* GetBaseEntity() = 0;
};

struct string_t;

class IServerEntity : public IServerUnknown
{
public:
	virtual int GetModelIndex() const = 0;
	virtual string_t GetModelName() const = 0;
	virtual void SetModelIndex(int index) = 0;
};

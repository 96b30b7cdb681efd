#pragma once
// The client's classes under the names the shared entity-link code uses.
#include "platform/engine/handle_base.h"

class C_BaseEntity;
using CSharedEntity = C_BaseEntity;

C_BaseEntity* ClientEntityFromHandle(CHandleBase handle);
// The handle of an entity, none for null.
CHandleBase ClientHandleOfEntity(const C_BaseEntity* entity);

// A handle that resolves to the client entity it names, null once it is gone.
class CSharedHandle : public CHandleBase
{
public:
	CSharedHandle() = default;
	CSharedHandle(const C_BaseEntity* entity) : CHandleBase(ClientHandleOfEntity(entity)) {}
	C_BaseEntity* Get() const { return ClientEntityFromHandle(*this); }
	CSharedHandle& operator=(const C_BaseEntity* entity)
	{
		*static_cast<CHandleBase*>(this) = ClientHandleOfEntity(entity);
		return *this;
	}
};

#pragma once
// Typed entity handles of the game's entities, on the engine's handle.
#include <cstdint>

#include "platform/engine/handle_base.h"

class CBaseEntity;
class IHandleEntity;

// The live entity a handle names, or null.
CBaseEntity* EntityFromHandle(const CHandleBase& handle);
// The handle of an entity, none for null.
CHandleBase HandleOfEntity(const CBaseEntity* entity);

template <class T> class CHandle : public CHandleBase
{
public:
	CHandle() = default;
	CHandle(const CHandleBase& other) : CHandleBase(other) {}
	CHandle(T* entity) { Set(entity); }
	CHandle(int entry, int serial) : CHandleBase(entry, serial) {}

	static CHandle FromIndex(uint32_t value) { return CHandle(CHandleBase(value)); }

	T* Get() const { return static_cast<T*>(EntityFromHandle(*this)); }
	void Set(const T* entity) { *static_cast<CHandleBase*>(this) = HandleOfEntity(entity); }

	operator T*() const { return Get(); }
	T* operator->() const { return Get(); }
	CHandle& operator=(const T* entity)
	{
		Set(entity);
		return *this;
	}
	bool operator!() const { return Get() == nullptr; }
	bool operator==(T* entity) const { return Get() == entity; }
	bool operator!=(T* entity) const { return Get() != entity; }
	bool operator==(const CHandleBase& other) const { return m_Index == other.ToInt(); }
	bool operator!=(const CHandleBase& other) const { return m_Index != other.ToInt(); }
};

typedef CHandle<CBaseEntity> EHANDLE;

#pragma once
// Typed entity handles of the game's entities, on the engine's handle.
#include <cstdint>

#include "platform/engine/basehandle.h"

class CBaseEntity;
class IHandleEntity;

// The live entity a handle names, or null.
CBaseEntity* EntityFromHandle(const CBaseHandle& handle);
// The handle of an entity, none for null.
CBaseHandle HandleOfEntity(const CBaseEntity* entity);

template <class T> class CHandle : public CBaseHandle
{
public:
	CHandle() = default;
	CHandle(const CBaseHandle& other) : CBaseHandle(other) {}
	CHandle(T* entity) { Set(entity); }
	CHandle(int entry, int serial) : CBaseHandle(entry, serial) {}

	static CHandle FromIndex(uint32_t value) { return CHandle(CBaseHandle(value)); }

	T* Get() const { return static_cast<T*>(EntityFromHandle(*this)); }
	void Set(const T* entity) { *static_cast<CBaseHandle*>(this) = HandleOfEntity(entity); }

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
	bool operator==(const CBaseHandle& other) const { return m_Index == other.ToInt(); }
	bool operator!=(const CBaseHandle& other) const { return m_Index != other.ToInt(); }
};

typedef CHandle<CBaseEntity> EHANDLE;

#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/quenlib/quenlib_api.h"

typedef int32_t HKeySymbol;
#define INVALID_KEY_SYMBOL (-1)

// Name symbols for key-value nodes: one symbol per name, compared without
// case ("Name" and "NAME" give the same symbol; the first spelling is kept).
class IKeySymbolSystem
{
public:
	virtual HKeySymbol GetSymbolForString(const char* name) = 0;
	// The same for the first length bytes of name, which need not end there.
	virtual HKeySymbol GetSymbolForString(const char* name, size_t length) = 0;
	// Looks up without adding; INVALID_KEY_SYMBOL when the name was never seen.
	virtual HKeySymbol FindSymbolForString(const char* name) const = 0;
	virtual const char* GetStringForSymbol(HKeySymbol symbol) const = 0;
	// Node memory; small requests come from a pool of fixed-size blocks.
	virtual void* AllocKeyValuesMemory(size_t size) = 0;
	virtual void FreeKeyValuesMemory(void* mem) = 0;

protected:
	~IKeySymbolSystem() = default;
};

QUENLIB_API IKeySymbolSystem* KeyValuesSystem();

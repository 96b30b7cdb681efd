#pragma once
#include <cstddef>

#include "platform/brodel0/brodel0_api.h"

class IAllocator
{
public:
	virtual void* Alloc(size_t size) = 0;
	virtual void* Realloc(void* mem, size_t size) = 0;
	virtual void Free(void* mem) = 0;
	// Bytes currently handed out through this allocator and not yet freed
	// (usable sizes, so at least what was asked); tests use it to find leaks.
	virtual size_t BytesInUse() const = 0;

protected:
	~IAllocator() = default;
};

BRODEL0_API extern IAllocator* g_pMemAlloc;

// Short-lived buffers, released in the reverse order of their allocation.
BRODEL0_API void* MemAllocScratch(size_t size);
BRODEL0_API void MemFreeScratch();

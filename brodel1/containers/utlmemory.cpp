#include "brodel1/containers/utlmemory.h"

#include "platform/brodel0/dbg.h"
#include "platform/brodel0/memalloc.h"

// The mark of this allocation layer: code that relies on the library's
// allocations going through it (the toolkit's start) checks that it is linked.
extern "C" const int g_qvFoundationAllocLayer = 1;

namespace utl
{
void* MemRealloc(void* mem, size_t bytes)
{
	void* result = mem ? g_pMemAlloc->Realloc(mem, bytes) : g_pMemAlloc->Alloc(bytes);
	if (!result)
		Error("CUtlMemory: out of memory allocating %zu bytes\n", bytes);
	return result;
}

void* MemAllocOrNull(size_t bytes) { return g_pMemAlloc->Alloc(bytes); }

void MemFree(void* mem) { g_pMemAlloc->Free(mem); }

int32_t GrowCount(int32_t allocated, int32_t growSize, int64_t target, size_t elemSize)
{
	int64_t count = allocated;
	while (count < target)
	{
		if (count == 0)
			count = int64_t((31 + elemSize) / elemSize);
		else if (growSize > 0)
			count += growSize;
		else
			count *= 2;
	}
	// The count is a signed 32-bit number and the byte size must fit size_t.
	if (count > INT32_MAX || uint64_t(count) > SIZE_MAX / elemSize)
	{
		if (target > INT32_MAX || uint64_t(target) > SIZE_MAX / elemSize)
			Overflow("CUtlMemory overflow!\n");
		count = target; // doubling overshot the range; take exactly what is needed
	}
	return int32_t(count);
}

void Overflow(const char* text) { Error("%s", text); }
} // namespace utl

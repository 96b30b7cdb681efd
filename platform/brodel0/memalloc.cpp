#include "platform/brodel0/memalloc.h"

#include <cstdlib>
#include <malloc.h>
#include <vector>

namespace
{
// Plain malloc underneath, with no header of our own: memory the game libraries
// allocate here may be freed by the C++ runtime and the other way round.
class CMallocAlloc final : public IAllocator
{
public:
	void* Alloc(size_t size) override
	{
		void* mem = malloc(size ? size : 1);
		if (mem)
			m_inUse += malloc_usable_size(mem);
		return mem;
	}
	void* Realloc(void* mem, size_t size) override
	{
		if (!mem)
			return Alloc(size);
		size_t oldSize = malloc_usable_size(mem);
		void* grown = realloc(mem, size ? size : 1);
		if (!grown)
			return nullptr;
		m_inUse = m_inUse - oldSize + malloc_usable_size(grown);
		return grown;
	}
	void Free(void* mem) override
	{
		if (!mem)
			return;
		m_inUse -= malloc_usable_size(mem);
		free(mem);
	}
	size_t BytesInUse() const override { return m_inUse; }

private:
	size_t m_inUse = 0;
};

CMallocAlloc g_alloc;
thread_local std::vector<void*> t_scratch;
} // namespace

IAllocator* g_pMemAlloc = &g_alloc;

void* MemAllocScratch(size_t size)
{
	void* p = malloc(size ? size : 1);
	t_scratch.push_back(p);
	return p;
}

void MemFreeScratch()
{
	if (t_scratch.empty())
		return;
	free(t_scratch.back());
	t_scratch.pop_back();
}

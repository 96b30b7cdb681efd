#include "platform/brodel0/memalloc.h"

#include <cstdlib>
#include <vector>

namespace
{
// A size header in front of each block lets BytesInUse stay exact without a map.
struct Header
{
	size_t size;
	size_t pad; // keeps the user block 16-aligned like malloc's
};

class CMallocAlloc final : public IMemAlloc
{
public:
	void* Alloc(size_t size) override
	{
		auto* h = static_cast<Header*>(malloc(sizeof(Header) + size));
		if (!h)
			return nullptr;
		h->size = size;
		m_inUse += size;
		return h + 1;
	}
	void* Realloc(void* mem, size_t size) override
	{
		if (!mem)
			return Alloc(size);
		Header* old = static_cast<Header*>(mem) - 1;
		size_t oldSize = old->size;
		auto* h = static_cast<Header*>(realloc(old, sizeof(Header) + size));
		if (!h)
			return nullptr;
		h->size = size;
		m_inUse = m_inUse - oldSize + size;
		return h + 1;
	}
	void Free(void* mem) override
	{
		if (!mem)
			return;
		Header* h = static_cast<Header*>(mem) - 1;
		m_inUse -= h->size;
		free(h);
	}
	size_t BytesInUse() const override { return m_inUse; }

private:
	size_t m_inUse = 0;
};

CMallocAlloc g_alloc;
thread_local std::vector<void*> t_scratch;
} // namespace

IMemAlloc* g_pMemAlloc = &g_alloc;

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

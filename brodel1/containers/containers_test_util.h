#pragma once
// Test helpers: an allocator that counts (or refuses) what the containers ask
// of the host allocator, installed for the lifetime of the object.
#include <vector>

#include "platform/brodel0/memalloc.h"

namespace qv_test
{
class ScopedCountingAlloc final : public IAllocator
{
public:
	ScopedCountingAlloc() : m_inner(g_pMemAlloc) { g_pMemAlloc = this; }
	~ScopedCountingAlloc() { g_pMemAlloc = m_inner; }
	ScopedCountingAlloc(const ScopedCountingAlloc&) = delete;
	ScopedCountingAlloc& operator=(const ScopedCountingAlloc&) = delete;

	void* Alloc(size_t size) override
	{
		if (failing)
			return nullptr;
		++allocs;
		sizes.push_back(size);
		return m_inner->Alloc(size);
	}
	void* Realloc(void* mem, size_t size) override
	{
		if (failing)
			return nullptr;
		++reallocs;
		sizes.push_back(size);
		return m_inner->Realloc(mem, size);
	}
	void Free(void* mem) override
	{
		if (mem)
			++frees;
		m_inner->Free(mem);
	}
	size_t BytesInUse() const override { return m_inner->BytesInUse(); }

	// Allocations and reallocations together.
	int Requests() const { return allocs + reallocs; }

	int allocs = 0;
	int reallocs = 0;
	int frees = 0;
	std::vector<size_t> sizes; // of every request, in order
	bool failing = false;

private:
	IAllocator* m_inner;
};
} // namespace qv_test

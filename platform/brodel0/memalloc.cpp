#include "platform/brodel0/memalloc.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
// Entities come from here and every frame walks all of them, a few cache lines each spread
// over many pages: on 4 KB pages a thousand entities miss the TLB on most of those walks, and
// the more so once a larger level has been loaded and freed and the heap is wide. So the heap
// is asked for transparent huge pages as it grows. Only a hint (the kernel may keep small
// pages); the memory and its contents are the same either way.
class CHeapPageAdvice
{
public:
	// The heap below the top at load time was the loader's and the runtime's; it stays as it is.
	CHeapPageAdvice() : m_page(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE))), m_advisedTo(Top())
	{
		// Grown a few huge pages at a time, each growth is advised while most of it is still
		// untouched; grown by the default 128 KB, its pages are in use before the advice comes.
		mallopt(M_TOP_PAD, 4 << 20);
		// Setting the pad stops the C library raising its mapping threshold as large blocks come
		// and go; fixed at 128 KB, a parse or a save that takes and frees a large buffer again and
		// again would map fresh pages each time. The threshold and the trim are set where the
		// library's own rule lets them rise to.
		mallopt(M_MMAP_THRESHOLD, 32 << 20);
		mallopt(M_TRIM_THRESHOLD, 64 << 20);
	}
	void Follow()
	{
		const uintptr_t top = Top();
		if (top <= m_advisedTo)
		{
			// A trimmed heap grows back as new memory, to be advised again.
			m_advisedTo = top;
			return;
		}
		madvise(reinterpret_cast<void*>(m_advisedTo), top - m_advisedTo, MADV_HUGEPAGE);
		m_advisedTo = top;
	}

private:
	uintptr_t Top() const { return reinterpret_cast<uintptr_t>(sbrk(0)) & ~(m_page - 1); }
	const uintptr_t m_page;
	uintptr_t m_advisedTo;
};

// Plain malloc underneath, with no header of our own: memory the game libraries
// allocate here may be freed by the C++ runtime and the other way round.
class CMallocAlloc final : public IAllocator
{
public:
	void* Alloc(size_t size) override
	{
		void* mem = malloc(size ? size : 1);
		if (mem)
		{
			m_inUse += malloc_usable_size(mem);
			m_pages.Follow();
		}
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
		m_pages.Follow();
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
	CHeapPageAdvice m_pages;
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

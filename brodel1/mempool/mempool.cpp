/*
 * Blobs are taken from g_pMemAlloc and cut into equal blocks, which a free list threads together
 * through their own first bytes. AllocBlock pops the head and calls AddBlob only when the list is
 * empty; Free pushes a block back and leaves its blob in place. Blobs go back to the allocator
 * only through FreeAllSilently, which Clear and the destructor use. There is no locking, and the
 * report function is shared by every pool.
 */
#include "brodel1/mempool/mempool.h"

#include <cstring>

#include "platform/brodel0/memalloc.h"

namespace
{
CMemoryPool::ReportFunc_t g_ReportFunc = nullptr;

// A free block keeps the next free block's address in its first bytes, and
// blocks sit back to back after a pointer-aligned header, so every block size
// is a whole number of pointers.
constexpr uint32_t kBlockAlign = sizeof(void*);

// The signed comparison comes first so that negative requests do not turn into huge sizes. With
// 8-byte pointers, 12 becomes (12 + 7) & ~7 = 16.
uint32_t RoundBlockSize(int requested)
{
	if (requested < static_cast<int>(kBlockAlign))
		return kBlockAlign;
	uint32_t size = static_cast<uint32_t>(requested);
	return (size + kBlockAlign - 1) & ~(kBlockAlign - 1);
}

inline void* NextFree(void* block)
{
	void* next;
	memcpy(&next, block, sizeof(next));
	return next;
}

inline void SetNextFree(void* block, void* next) { memcpy(block, &next, sizeof(next)); }
} // namespace

CMemoryPool::CMemoryPool(int blockSize, int blocksPerBlob, int growMode, const char* ownerName)
	: m_BlockSize(RoundBlockSize(blockSize)), m_BlocksPerBlob(blocksPerBlob), m_GrowMode(growMode),
	  m_pszOwner(ownerName ? ownerName : "brodel1\\mempool")
{
	InitState();
	AddBlob();
}

CMemoryPool::~CMemoryPool() { Clear(); }

void CMemoryPool::InitState()
{
	ResetLists();
	m_BlocksAllocated = 0;
	m_PeakAlloc = 0;
}

void CMemoryPool::ResetLists()
{
	// An empty list is a sentinel pointing at itself, so linking a blob needs no null checks.
	m_BlobHead.m_pPrev = &m_BlobHead;
	m_BlobHead.m_pNext = &m_BlobHead;
	m_BlobHead.m_NumBytes = 0;
	m_pHeadOfFreeList = nullptr;
	m_NumBlobs = 0;
}

void CMemoryPool::SetReportFunction(ReportFunc_t func) { g_ReportFunc = func; }

void CMemoryPool::AddBlob()
{
	if (m_GrowMode == GROW_NONE && m_NumBlobs != 0)
		return;
	if (m_NumBlobs == UINT16_MAX || m_BlocksPerBlob <= 0)
		return;

	uint64_t blocks = static_cast<uint64_t>(m_BlocksPerBlob);
	if (m_GrowMode == GROW_FAST)
		blocks *= static_cast<uint64_t>(m_NumBlobs) + 1;

	// Refuse sizes that would wrap instead of handing out a short blob.
	const uint64_t maxBytes = static_cast<uint64_t>(SIZE_MAX) - sizeof(CBlob);
	// Dividing the limit avoids the overflow that multiplying first could cause.
	if (blocks > maxBytes / m_BlockSize)
		return;
	size_t dataBytes = static_cast<size_t>(blocks * m_BlockSize);

	auto* blob = static_cast<CBlob*>(g_pMemAlloc->Alloc(sizeof(CBlob) + dataBytes));
	if (!blob)
		return;
	blob->m_NumBytes = dataBytes;

	blob->m_pNext = m_BlobHead.m_pNext;
	blob->m_pPrev = &m_BlobHead;
	m_BlobHead.m_pNext->m_pPrev = blob;
	m_BlobHead.m_pNext = blob;

	char* data = reinterpret_cast<char*>(blob + 1);
	char* last = data + dataBytes - m_BlockSize;
	for (char* block = data; block < last; block += m_BlockSize)
		SetNextFree(block, block + m_BlockSize);
	SetNextFree(last, nullptr);
	// Replaces the list head outright, which loses nothing because callers arrive with an empty
	// free list.
	m_pHeadOfFreeList = data;

	++m_NumBlobs;
}

void* CMemoryPool::Alloc(size_t bytes)
{
	if (bytes > m_BlockSize)
		return nullptr;
	return AllocBlock();
}

void* CMemoryPool::AllocZero(size_t bytes)
{
	void* block = Alloc(bytes);
	if (block)
		memset(block, 0, bytes);
	return block;
}

void* CMemoryPool::AllocZero() { return AllocZero(m_BlockSize); }

void* CMemoryPool::AllocBlock()
{
	if (!m_pHeadOfFreeList)
	{
		if (m_GrowMode == GROW_NONE)
			return nullptr;
		AddBlob();
		if (!m_pHeadOfFreeList)
			return nullptr;
	}

	++m_BlocksAllocated;
	if (m_BlocksAllocated > m_PeakAlloc)
		m_PeakAlloc = m_BlocksAllocated;

	void* block = m_pHeadOfFreeList;
	m_pHeadOfFreeList = NextFree(block);
	return block;
}

// Nothing checks the block: it must come from this pool and not already be free, or the list and
// count are corrupted.
void CMemoryPool::Free(void* block)
{
	if (!block)
		return;
	SetNextFree(block, m_pHeadOfFreeList);
	m_pHeadOfFreeList = block;
	--m_BlocksAllocated;
}

void CMemoryPool::ReportLeaks()
{
	if (g_ReportFunc)
		g_ReportFunc("Memory leak: mempool blocks left in memory: %d\n", m_BlocksAllocated);
}

void CMemoryPool::Clear()
{
	if (m_BlocksAllocated > 0)
		ReportLeaks();
	FreeAllSilently();
}

void CMemoryPool::FreeAllSilently()
{
	CBlob* blob = m_BlobHead.m_pNext;
	while (blob != &m_BlobHead)
	{
		// The link lives inside the blob, so it must be read before the blob is freed.
		CBlob* next = blob->m_pNext;
		g_pMemAlloc->Free(blob);
		blob = next;
	}
	ResetLists();
	// The peak count survives, since only InitState resets it.
	m_BlocksAllocated = 0;
}

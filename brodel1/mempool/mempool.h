#pragma once
#include <cstddef>
#include <cstdint>

// Hands out fixed-size blocks carved from large allocations ("blobs") through an
// intrusive free list, so records made and destroyed by the thousand cost no
// heap call each.
class CMemoryPool
{
public:
	enum
	{
		GROW_NONE = 0, // only the first blob; the pool never grows
		GROW_FAST = 1, // each new blob is one blocks-per-blob larger than the last
		GROW_SLOW = 2, // every new blob holds blocks-per-blob blocks
	};

	typedef void (*ReportFunc_t)(const char* format, int count);

	CMemoryPool(int blockSize, int blocksPerBlob, int growMode = GROW_FAST, const char* ownerName = nullptr);
	~CMemoryPool();

	CMemoryPool(const CMemoryPool&) = delete;
	CMemoryPool& operator=(const CMemoryPool&) = delete;

	// Null when bytes exceeds the block size or the pool is exhausted.
	void* Alloc(size_t bytes);
	void* AllocZero(size_t bytes);
	void* AllocZero();
	void* AllocBlock();
	void Free(void* block);

	void Clear();
	void FreeAllSilently();
	void InitState();
	void ReportLeaks();

	static void SetReportFunction(ReportFunc_t func);

	int Count() const { return m_BlocksAllocated; }
	int PeakCount() const { return m_PeakAlloc; }
	unsigned int BlockSize() const { return m_BlockSize; }
	int BlobCount() const { return m_NumBlobs; }
	const char* OwnerName() const { return m_pszOwner; }

private:
	struct CBlob
	{
		CBlob* m_pPrev;
		CBlob* m_pNext;
		size_t m_NumBytes;
		// the blocks follow the header
	};

	void AddBlob();
	void ResetLists();

	uint32_t m_BlockSize;
	int32_t m_BlocksPerBlob;
	int32_t m_GrowMode;
	CBlob m_BlobHead; // sentinel of the circular blob list, newest first
	void* m_pHeadOfFreeList;
	int32_t m_BlocksAllocated;
	int32_t m_PeakAlloc;
	uint16_t m_NumBlobs;
	const char* m_pszOwner;
};

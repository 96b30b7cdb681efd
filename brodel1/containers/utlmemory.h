#pragma once
// Growable block of equal-sized elements under the library's containers.
// Elements are plain data: the block moves them byte-wise when it reallocates
// and never runs their constructors or destructors itself.
#include <cstddef>
#include <cstdint>
#include <new>

namespace utl
{
// Through the host allocator. A failed allocation is fatal, so callers never see null.
void* MemRealloc(void* mem, size_t bytes);
void MemFree(void* mem);
// Null when the host allocator fails, for callers that report it themselves.
void* MemAllocOrNull(size_t bytes);
// New allocation count for a block that must hold at least `target` elements
// (first growth one 32-byte line of elements, then the grow size or doubling).
// Fatal when the count no longer fits a signed 32-bit number.
int32_t GrowCount(int32_t allocated, int32_t growSize, int64_t target, size_t elemSize);
[[noreturn]] void Overflow(const char* text);

// True when [p, p + n) shares memory with [base, base + count): an argument
// that aliases storage about to move must be copied first.
template <class T> inline bool Overlaps(const T* p, int n, const T* base, int count)
{
	if (!p || !base || n <= 0 || count <= 0)
		return false;
	uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(base);
	return a < b + uintptr_t(count) * sizeof(T) && b < a + uintptr_t(n) * sizeof(T);
}
} // namespace utl

template <class T> class CUtlMemory
{
public:
	enum
	{
		EXTERNAL_BUFFER_MARKER = -1
	};

	explicit CUtlMemory(int nGrowSize = 0, int nInitAllocationCount = 0)
		: m_pMemory(nullptr), m_nAllocationCount(0), m_nGrowSize(nGrowSize)
	{
		if (nInitAllocationCount > 0)
			Reallocate(nInitAllocationCount);
	}
	// Wraps memory owned by the caller; it is never grown or freed.
	CUtlMemory(T* pMemory, int numElements)
		: m_pMemory(pMemory), m_nAllocationCount(numElements), m_nGrowSize(EXTERNAL_BUFFER_MARKER)
	{
	}
	~CUtlMemory() { Purge(); }

	CUtlMemory(const CUtlMemory&) = delete;
	CUtlMemory& operator=(const CUtlMemory&) = delete;

	T& operator[](int i) { return m_pMemory[i]; }
	const T& operator[](int i) const { return m_pMemory[i]; }
	T& Element(int i) { return m_pMemory[i]; }
	const T& Element(int i) const { return m_pMemory[i]; }
	T* Base() { return m_pMemory; }
	const T* Base() const { return m_pMemory; }

	int NumAllocated() const { return m_nAllocationCount; }
	int Count() const { return m_nAllocationCount; }
	int GrowSize() const { return m_nGrowSize; }
	bool IsExternallyAllocated() const { return m_nGrowSize == EXTERNAL_BUFFER_MARKER; }
	bool IsIdxValid(int i) const { return i >= 0 && i < m_nAllocationCount; }

	void SetGrowSize(int size)
	{
		if (!IsExternallyAllocated())
			m_nGrowSize = size;
	}

	// Frees owned memory, then wraps the caller's.
	void SetExternalBuffer(T* pMemory, int numElements)
	{
		Purge();
		m_pMemory = pMemory;
		m_nAllocationCount = numElements;
		m_nGrowSize = EXTERNAL_BUFFER_MARKER;
	}

	// Room for at least the current allocation count plus num elements.
	void Grow(int num = 1)
	{
		if (IsExternallyAllocated())
			return;
		int64_t target = int64_t(m_nAllocationCount) + num;
		if (target <= m_nAllocationCount)
			return;
		Reallocate(utl::GrowCount(m_nAllocationCount, m_nGrowSize, target, sizeof(T)));
	}

	// Grows by the growth rule until num elements fit.
	void EnsureCapacity(int num)
	{
		if (num > m_nAllocationCount)
			Grow(num - m_nAllocationCount);
	}

	// Reallocates to exactly num elements when the block is owned and smaller.
	void GrowToAtLeast(int num)
	{
		if (IsExternallyAllocated() || num <= m_nAllocationCount)
			return;
		Reallocate(num);
	}

	void Purge()
	{
		if (IsExternallyAllocated())
			return;
		if (m_pMemory)
		{
			utl::MemFree(m_pMemory);
			m_pMemory = nullptr;
		}
		m_nAllocationCount = 0;
	}

private:
	void Reallocate(int count)
	{
		m_pMemory = static_cast<T*>(utl::MemRealloc(m_pMemory, size_t(count) * sizeof(T)));
		m_nAllocationCount = count;
	}

	T* m_pMemory;
	int32_t m_nAllocationCount;
	int32_t m_nGrowSize;
};

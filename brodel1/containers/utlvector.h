#pragma once
// Growable array over CUtlMemory. Elements are copied in with their copy
// constructor, moved byte-wise, and never destroyed by the array: an array
// of owned pointers deletes them itself (PurgeAndDeleteElements).
#include <cstring>

#include "brodel1/containers/utlmemory.h"

template <class T, class A = CUtlMemory<T>> class CUtlVector
{
public:
	typedef T ElemType_t;
	typedef A Allocator_t;

	explicit CUtlVector(int growSize = 0, int initSize = 0) : m_Memory(growSize, initSize), m_Size(0)
	{
		ResetDbgInfo();
	}
	// Over memory the caller owns: never grows beyond numAllocated.
	CUtlVector(T* pMemory, int numAllocated, int numElements = 0) : m_Memory(pMemory, numAllocated), m_Size(numElements)
	{
		ResetDbgInfo();
	}
	~CUtlVector() { Purge(); }

	CUtlVector(const CUtlVector& other)
		: m_Memory(other.m_Memory.GrowSize() < 0 ? 0 : other.m_Memory.GrowSize()), m_Size(0)
	{
		ResetDbgInfo();
		CopyArray(other.Base(), other.Count());
	}
	CUtlVector& operator=(const CUtlVector& other)
	{
		if (this != &other)
			CopyArray(other.Base(), other.Count());
		return *this;
	}

	T& operator[](int i) { return m_Memory[i]; }
	const T& operator[](int i) const { return m_Memory[i]; }
	T& Element(int i) { return m_Memory[i]; }
	const T& Element(int i) const { return m_Memory[i]; }
	T& Head() { return m_Memory[0]; }
	const T& Head() const { return m_Memory[0]; }
	T& Tail() { return m_Memory[m_Size - 1]; }
	const T& Tail() const { return m_Memory[m_Size - 1]; }
	T* Base() { return m_Memory.Base(); }
	const T* Base() const { return m_Memory.Base(); }

	int Count() const { return m_Size; }
	int Size() const { return m_Size; }
	int NumAllocated() const { return m_Memory.NumAllocated(); }
	bool IsExternallyAllocated() const { return m_Memory.IsExternallyAllocated(); }
	bool IsValidIndex(int i) const { return i >= 0 && i < m_Size; }
	static int InvalidIndex() { return -1; }

	// Forms without an element value-construct it in place (zero-fill for plain records).
	int AddToHead() { return InsertBefore(0); }
	int AddToTail() { return InsertBefore(m_Size); }
	int InsertAfter(int elem) { return InsertBefore(elem + 1); }
	int InsertBefore(int elem)
	{
		GrowVector(1);
		ShiftElementsRight(elem, 1);
		new (&Element(elem)) T();
		return elem;
	}

	int AddToHead(const T& src) { return InsertBefore(0, src); }
	int AddToTail(const T& src) { return InsertBefore(m_Size, src); }
	int InsertAfter(int elem, const T& src) { return InsertBefore(elem + 1, src); }
	int InsertBefore(int elem, const T& src)
	{
		if (utl::Overlaps(&src, 1, Base(), m_Size))
		{
			// src lives in this array and would move (or be overwritten) below.
			T copy(src);
			return InsertBefore(elem, copy);
		}
		GrowVector(1);
		ShiftElementsRight(elem, 1);
		new (&Element(elem)) T(src);
		return elem;
	}

	int AddMultipleToTail(int num, const T* pToCopy = nullptr) { return InsertCountBefore(m_Size, num, pToCopy); }

	// Without a source each new element is default-initialised (a plain number stays unset).
	int InsertCountBefore(int elem, int num, const T* pToCopy = nullptr)
	{
		if (num <= 0)
			return elem;
		if (pToCopy && utl::Overlaps(pToCopy, num, Base(), m_Size))
		{
			CUtlVector<T> copy;
			copy.CopyArray(pToCopy, num);
			return InsertCountBefore(elem, num, copy.Base());
		}
		GrowVector(num);
		ShiftElementsRight(elem, num);
		for (int i = 0; i < num; ++i)
		{
			if (pToCopy)
				new (&Element(elem + i)) T(pToCopy[i]);
			else
				new (&Element(elem + i)) T;
		}
		return elem;
	}

	// The array holds count default-initialised elements, for the caller to fill.
	void Resize(int count)
	{
		m_Size = 0;
		InsertCountBefore(0, count);
	}
	void SetCount(int count) { Resize(count); }

	// Raises the count without constructing the new elements.
	void ExtendBy(int num)
	{
		if (num <= 0)
			return;
		GrowVector(num);
	}

	void EnsureCapacity(int num)
	{
		m_Memory.EnsureCapacity(num);
		ResetDbgInfo();
	}

	// Replaces the contents with copies of the given elements.
	void CopyArray(const T* pArray, int size)
	{
		if (pArray && utl::Overlaps(pArray, size, Base(), m_Size))
		{
			CUtlVector<T> copy;
			copy.CopyArray(pArray, size);
			CopyArray(copy.Base(), copy.Count());
			return;
		}
		m_Size = 0;
		if (size > 0)
		{
			GrowVector(size);
			for (int i = 0; i < size; ++i)
				new (&Element(i)) T(pArray[i]);
		}
	}

	int Find(const T& src) const
	{
		for (int i = 0; i < m_Size; ++i)
		{
			if (Element(i) == src)
				return i;
		}
		return -1;
	}
	bool HasElement(const T& src) const { return Find(src) >= 0; }

	bool FindAndRemove(const T& src)
	{
		int elem = Find(src);
		if (elem < 0)
			return false;
		Remove(elem);
		return true;
	}

	// Removes keeping the order of the others; the removed element is not destroyed.
	void Remove(int elem) { RemoveMultiple(elem, 1); }
	void RemoveMultiple(int elem, int num)
	{
		if (elem < 0 || num <= 0 || elem + num > m_Size)
			return;
		ShiftElementsLeft(elem, num);
		m_Size -= num;
	}

	void RemoveAll() { m_Size = 0; }

	void Purge()
	{
		m_Size = 0;
		m_Memory.Purge();
		ResetDbgInfo();
	}

	// For arrays of owned pointers.
	void PurgeAndDeleteElements()
	{
		for (int i = 0; i < m_Size; ++i)
			delete Element(i);
		Purge();
	}

private:
	void GrowVector(int num)
	{
		int64_t needed = int64_t(m_Size) + num;
		if (needed > m_Memory.NumAllocated())
		{
			if (needed > INT32_MAX)
				utl::Overflow("CUtlVector overflow!\n");
			m_Memory.Grow(int(needed - m_Memory.NumAllocated()));
			if (needed > m_Memory.NumAllocated())
				utl::Overflow("CUtlVector overflow!\n"); // external memory is full
		}
		m_Size += num;
		ResetDbgInfo();
	}

	// Called after the count has been raised by num.
	void ShiftElementsRight(int elem, int num)
	{
		int numToMove = m_Size - elem - num;
		if (numToMove > 0)
			memmove(static_cast<void*>(&Element(elem + num)), static_cast<const void*>(&Element(elem)),
					size_t(numToMove) * sizeof(T));
	}
	void ShiftElementsLeft(int elem, int num)
	{
		int numToMove = m_Size - elem - num;
		if (numToMove > 0)
			memmove(static_cast<void*>(&Element(elem)), static_cast<const void*>(&Element(elem + num)),
					size_t(numToMove) * sizeof(T));
	}

	void ResetDbgInfo() { m_pElements = m_Memory.Base(); }

	A m_Memory;
	int32_t m_Size;
	// Kept only for inspection in a debugger.
	T* m_pElements;
};

#pragma once
// Doubly linked list whose records live in the slots of one growable block and
// link to each other by slot index, so an index survives reallocation and the
// list costs one allocation per growth step. Freed slots are reused first.
//
// Slot states: never used (at or above the slots-used mark); linked; allocated
// and unlinked (previous == next == itself); free (previous == itself, next =
// next free slot).
#include <limits>

#include "brodel1/containers/utlmemory.h"

template <class T, class I = unsigned short> class CUtlLinkedList
{
public:
	typedef T ElemType_t;
	typedef I IndexType_t;

	struct ListRecord
	{
		T m_Element;
		I m_Previous;
		I m_Next;
	};

	explicit CUtlLinkedList(int growSize = 0, int initSize = 0) : m_Memory(growSize, initSize)
	{
		m_Head = m_Tail = m_FirstFree = InvalidIndex();
		m_ElementCount = m_TotalElements = 0;
		ResetDbgInfo();
	}
	~CUtlLinkedList()
	{
		RemoveAll();
		m_Memory.Purge();
	}

	CUtlLinkedList(const CUtlLinkedList&) = delete;
	CUtlLinkedList& operator=(const CUtlLinkedList&) = delete;

	T& operator[](I i) { return Record(i).m_Element; }
	const T& operator[](I i) const { return Record(i).m_Element; }
	T& Element(I i) { return Record(i).m_Element; }
	const T& Element(I i) const { return Record(i).m_Element; }

	I Head() const { return m_Head; }
	I Tail() const { return m_Tail; }
	I Previous(I i) const { return Record(i).m_Previous; }
	I Next(I i) const { return Record(i).m_Next; }

	int Count() const { return int(m_ElementCount); }
	// The slots-used mark: every slot ever handed out lies below it.
	I MaxElementIndex() const { return m_TotalElements; }
	int NumAllocated() const { return m_Memory.NumAllocated(); }
	static I InvalidIndex() { return I(~I(0)); }

	// Linked, or allocated and unlinked.
	bool IsValidIndex(I i) const
	{
		if (!InRange(i))
			return false;
		const ListRecord& r = Record(i);
		return r.m_Previous != i || r.m_Next == i;
	}
	bool IsInList(I i) const { return InRange(i) && Record(i).m_Previous != i; }

	// A slot, allocated and unlinked.
	I Alloc()
	{
		I elem;
		if (m_FirstFree == InvalidIndex())
		{
			if (m_TotalElements == MaxSlots())
				utl::Overflow("CUtlLinkedList overflow!\n");
			if (int64_t(m_TotalElements) >= m_Memory.NumAllocated())
			{
				m_Memory.Grow(1);
				if (int64_t(m_TotalElements) >= m_Memory.NumAllocated())
					utl::Overflow("CUtlLinkedList overflow!\n"); // external storage is full
			}
			elem = m_TotalElements;
			m_TotalElements = I(m_TotalElements + 1);
		}
		else
		{
			elem = m_FirstFree;
			m_FirstFree = Record(elem).m_Next;
		}
		Record(elem).m_Previous = Record(elem).m_Next = elem;
		ResetDbgInfo();
		return elem;
	}

	// Returns an allocated slot to the free list; anything else is left alone.
	void Free(I elem)
	{
		if (!IsValidIndex(elem))
			return;
		Unlink(elem);
		ListRecord& r = Record(elem);
		r.m_Previous = elem;
		r.m_Next = m_FirstFree;
		m_FirstFree = elem;
	}

	void Unlink(I elem)
	{
		if (!IsInList(elem))
			return;
		ListRecord& r = Record(elem);
		if (r.m_Previous == InvalidIndex())
			m_Head = r.m_Next;
		else
			Record(r.m_Previous).m_Next = r.m_Next;
		if (r.m_Next == InvalidIndex())
			m_Tail = r.m_Previous;
		else
			Record(r.m_Next).m_Previous = r.m_Previous;
		r.m_Previous = r.m_Next = elem;
		m_ElementCount = I(m_ElementCount - 1);
	}

	// An invalid `before` links at the tail.
	void LinkBefore(I before, I elem)
	{
		if (!IsValidIndex(elem))
			return;
		Unlink(elem);
		ListRecord& r = Record(elem);
		r.m_Next = before;
		if (before == InvalidIndex())
		{
			r.m_Previous = m_Tail;
			m_Tail = elem;
		}
		else
		{
			r.m_Previous = Record(before).m_Previous;
			Record(before).m_Previous = elem;
		}
		if (r.m_Previous == InvalidIndex())
			m_Head = elem;
		else
			Record(r.m_Previous).m_Next = elem;
		m_ElementCount = I(m_ElementCount + 1);
	}

	// An invalid `after` links at the head.
	void LinkAfter(I after, I elem)
	{
		if (!IsValidIndex(elem))
			return;
		Unlink(elem);
		ListRecord& r = Record(elem);
		r.m_Previous = after;
		if (after == InvalidIndex())
		{
			r.m_Next = m_Head;
			m_Head = elem;
		}
		else
		{
			r.m_Next = Record(after).m_Next;
			Record(after).m_Next = elem;
		}
		if (r.m_Next == InvalidIndex())
			m_Tail = elem;
		else
			Record(r.m_Next).m_Previous = elem;
		m_ElementCount = I(m_ElementCount + 1);
	}

	void LinkToHead(I elem) { LinkAfter(InvalidIndex(), elem); }
	void LinkToTail(I elem) { LinkBefore(InvalidIndex(), elem); }

	// Forms without an element default-initialise it for the caller to fill.
	I InsertBefore(I before)
	{
		I elem = Alloc();
		LinkBefore(before, elem);
		new (&Element(elem)) T;
		return elem;
	}
	I InsertAfter(I after)
	{
		I elem = Alloc();
		LinkAfter(after, elem);
		new (&Element(elem)) T;
		return elem;
	}
	I AddToHead() { return InsertAfter(InvalidIndex()); }
	I AddToTail() { return InsertBefore(InvalidIndex()); }

	I InsertBefore(I before, const T& src)
	{
		if (AliasesStorage(src))
		{
			T copy(src);
			return InsertBefore(before, copy);
		}
		I elem = Alloc();
		LinkBefore(before, elem);
		new (&Element(elem)) T(src);
		return elem;
	}
	I InsertAfter(I after, const T& src)
	{
		if (AliasesStorage(src))
		{
			T copy(src);
			return InsertAfter(after, copy);
		}
		I elem = Alloc();
		LinkAfter(after, elem);
		new (&Element(elem)) T(src);
		return elem;
	}
	I AddToHead(const T& src) { return InsertAfter(InvalidIndex(), src); }
	I AddToTail(const T& src) { return InsertBefore(InvalidIndex(), src); }

	// Only an allocated slot (linked or unlinked) is removed; others are ignored.
	void Remove(I elem) { Free(elem); }

	I Find(const T& src) const
	{
		for (I i = m_Head; i != InvalidIndex(); i = Next(i))
		{
			if (Element(i) == src)
				return i;
		}
		return InvalidIndex();
	}
	bool FindAndRemove(const T& src)
	{
		I i = Find(src);
		if (i == InvalidIndex())
			return false;
		Remove(i);
		return true;
	}

	// Every used slot becomes free, in ascending order; storage and the
	// slots-used mark stay. Elements are not destroyed.
	void RemoveAll()
	{
		if (m_TotalElements == 0)
			return;
		I prev = InvalidIndex();
		for (int64_t i = int64_t(m_TotalElements) - 1; i >= 0; --i)
		{
			ListRecord& r = Record(I(i));
			r.m_Previous = I(i);
			r.m_Next = prev;
			prev = I(i);
		}
		m_FirstFree = 0;
		m_Head = m_Tail = InvalidIndex();
		m_ElementCount = 0;
	}

	void Purge()
	{
		RemoveAll();
		m_Memory.Purge();
		m_FirstFree = InvalidIndex();
		m_TotalElements = 0;
		ResetDbgInfo();
	}

	// For lists of owned pointers.
	void PurgeAndDeleteElements()
	{
		I next;
		for (I i = m_Head; i != InvalidIndex(); i = next)
		{
			next = Next(i);
			delete Element(i);
		}
		Purge();
	}

private:
	ListRecord& Record(I i) { return m_Memory[int(i)]; }
	const ListRecord& Record(I i) const { return m_Memory[int(i)]; }

	bool InRange(I i) const { return int64_t(i) >= 0 && int64_t(i) < int64_t(m_TotalElements); }

	// The highest slot count the index type can express with the all-ones value left invalid.
	static constexpr I MaxSlots()
	{
		return std::numeric_limits<I>::is_signed ? std::numeric_limits<I>::max() : InvalidIndexConst();
	}
	static constexpr I InvalidIndexConst() { return I(~I(0)); }

	bool AliasesStorage(const T& src) const
	{
		const char* p = reinterpret_cast<const char*>(&src);
		const char* base = reinterpret_cast<const char*>(m_Memory.Base());
		return base && p >= base && p < base + size_t(m_Memory.NumAllocated()) * sizeof(ListRecord);
	}

	void ResetDbgInfo() { m_pElements = m_Memory.Base(); }

	CUtlMemory<ListRecord> m_Memory;
	I m_Head;
	I m_Tail;
	I m_FirstFree;
	I m_ElementCount;
	I m_TotalElements;
	// Kept only for inspection in a debugger.
	ListRecord* m_pElements;
};

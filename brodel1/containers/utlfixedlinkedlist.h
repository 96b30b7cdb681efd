/*
 * Hands out list records from blocks that stay in place until Purge frees them, so a record's
 * address can serve as its index. A record comes from the free chain or, failing that, from the
 * spare chain, which GrowStorage extends with a new block; LinkBefore and LinkAfter then join it
 * to the list. The two link fields also encode the record's state, which is how Free, Unlink and
 * the Link methods ignore a record in the wrong state.
 */
#pragma once
// Linked list whose records never move: storage is a chain of blocks and an
// element is addressed by its record's address (null is the invalid index).
#include <cstdint>
#include <new>

#include "brodel1/containers/utlmemory.h"

template <class T> class CUtlFixedLinkedList
{
public:
	// Linked when m_Previous is not the record itself, null at the head included; allocated but
	// unlinked when both fields point to the record; free when only m_Previous does.
	struct ListRecord
	{
		T m_Element;
		ListRecord* m_Previous;
		ListRecord* m_Next;
	};
	typedef T ElemType_t;
	typedef ListRecord* IndexType_t;

	explicit CUtlFixedLinkedList(int growSize = 0, int initSize = 0) : m_nGrowSize(growSize)
	{
		if (initSize > 0)
			AddBlock(initSize);
	}
	~CUtlFixedLinkedList() { Purge(); }

	CUtlFixedLinkedList(const CUtlFixedLinkedList&) = delete;
	CUtlFixedLinkedList& operator=(const CUtlFixedLinkedList&) = delete;

	T& operator[](IndexType_t i) { return i->m_Element; }
	const T& operator[](IndexType_t i) const { return i->m_Element; }
	T& Element(IndexType_t i) { return i->m_Element; }
	const T& Element(IndexType_t i) const { return i->m_Element; }

	IndexType_t Head() const { return m_Head; }
	IndexType_t Tail() const { return m_Tail; }
	IndexType_t Previous(IndexType_t i) const { return i->m_Previous; }
	IndexType_t Next(IndexType_t i) const { return i->m_Next; }

	int Count() const { return m_ElementCount; }
	int NumAllocated() const { return m_nAllocated; }
	static IndexType_t InvalidIndex() { return nullptr; }

	bool IsInList(IndexType_t i) const { return i && i->m_Previous != i; }
	// Linked, or allocated and unlinked. Only addresses of this list's records may be asked.
	bool IsValidIndex(IndexType_t i) const { return i && (i->m_Previous != i || i->m_Next == i); }

	IndexType_t Alloc()
	{
		IndexType_t elem;
		if (m_FirstFree)
		{
			elem = m_FirstFree;
			m_FirstFree = elem->m_Next;
		}
		else
		{
			if (!m_pSpare)
				GrowStorage(1);
			// GrowStorage adds nothing when the count would pass INT32_MAX or memory runs out, so
			// the chain is tested again.
			if (!m_pSpare)
				utl::Overflow("CUtlFixedLinkedList overflow!\n");
			elem = m_pSpare;
			m_pSpare = elem->m_Next;
			// Counts records taken from the spare chain, not reused ones; 0 tells RemoveAll that
			// the chain still holds every record.
			++m_nRecordsUsed;
		}
		elem->m_Previous = elem->m_Next = elem;
		return elem;
	}

	void Free(IndexType_t elem)
	{
		if (!IsValidIndex(elem))
			return;
		Unlink(elem);
		// A record on the free chain fails IsValidIndex, so freeing it again before its reuse does
		// nothing. The last one freed is the first reused.
		elem->m_Previous = elem;
		elem->m_Next = m_FirstFree;
		m_FirstFree = elem;
	}

	void Unlink(IndexType_t elem)
	{
		if (!IsInList(elem))
			return;
		if (elem->m_Previous)
			elem->m_Previous->m_Next = elem->m_Next;
		else
			m_Head = elem->m_Next;
		if (elem->m_Next)
			elem->m_Next->m_Previous = elem->m_Previous;
		else
			m_Tail = elem->m_Previous;
		elem->m_Previous = elem->m_Next = elem;
		--m_ElementCount;
	}

	// A null before means the tail. Unlinking first lets this move a linked element: with A, B, C,
	// LinkBefore(A, C) gives C, A, B and the count ends at 3 again. A non-null before must be
	// linked and must not be elem itself.
	void LinkBefore(IndexType_t before, IndexType_t elem)
	{
		if (!IsValidIndex(elem))
			return;
		Unlink(elem);
		elem->m_Next = before;
		if (!before)
		{
			elem->m_Previous = m_Tail;
			m_Tail = elem;
		}
		else
		{
			elem->m_Previous = before->m_Previous;
			before->m_Previous = elem;
		}
		if (elem->m_Previous)
			elem->m_Previous->m_Next = elem;
		else
			m_Head = elem;
		++m_ElementCount;
	}

	void LinkAfter(IndexType_t after, IndexType_t elem)
	{
		if (!IsValidIndex(elem))
			return;
		Unlink(elem);
		elem->m_Previous = after;
		if (!after)
		{
			elem->m_Next = m_Head;
			m_Head = elem;
		}
		else
		{
			elem->m_Next = after->m_Next;
			after->m_Next = elem;
		}
		if (elem->m_Next)
			elem->m_Next->m_Previous = elem;
		else
			m_Tail = elem;
		++m_ElementCount;
	}

	void LinkToHead(IndexType_t elem) { LinkAfter(nullptr, elem); }
	void LinkToTail(IndexType_t elem) { LinkBefore(nullptr, elem); }

	IndexType_t InsertBefore(IndexType_t before)
	{
		IndexType_t elem = Alloc();
		LinkBefore(before, elem);
		// Without parentheses T is default-initialized, so a plain type such as int starts with no
		// defined value.
		new (&elem->m_Element) T;
		return elem;
	}
	IndexType_t InsertAfter(IndexType_t after)
	{
		IndexType_t elem = Alloc();
		LinkAfter(after, elem);
		new (&elem->m_Element) T;
		return elem;
	}
	IndexType_t AddToHead() { return InsertAfter(nullptr); }
	IndexType_t AddToTail() { return InsertBefore(nullptr); }

	// Records never move, so src may be an element of this list.
	IndexType_t InsertBefore(IndexType_t before, const T& src)
	{
		IndexType_t elem = Alloc();
		LinkBefore(before, elem);
		new (&elem->m_Element) T(src);
		return elem;
	}
	IndexType_t InsertAfter(IndexType_t after, const T& src)
	{
		IndexType_t elem = Alloc();
		LinkAfter(after, elem);
		new (&elem->m_Element) T(src);
		return elem;
	}
	IndexType_t AddToHead(const T& src) { return InsertAfter(nullptr, src); }
	IndexType_t AddToTail(const T& src) { return InsertBefore(nullptr, src); }

	void Remove(IndexType_t elem) { Free(elem); }

	IndexType_t Find(const T& src) const
	{
		for (IndexType_t i = m_Head; i; i = i->m_Next)
		{
			if (i->m_Element == src)
				return i;
		}
		return nullptr;
	}
	bool FindAndRemove(const T& src)
	{
		IndexType_t i = Find(src);
		if (!i)
			return false;
		Remove(i);
		return true;
	}

	// Rebuilds the spare chain over every block, oldest block first, so the
	// oldest records are handed out first again. Elements are not destroyed.
	void RemoveAll()
	{
		if (m_nRecordsUsed == 0)
			return;
		// Walks from the newest block, and in each from the last record, pushing every record in
		// front. With records 0 and 1 in the old block and 2 and 3 in the new, the chain ends as
		// 0, 1, 2, 3.
		ListRecord* chain = nullptr;
		for (BlockHeader* b = m_pBlocks; b; b = b->m_pNext)
		{
			ListRecord* recs = Records(b);
			for (int32_t i = b->m_nCount - 1; i >= 0; --i)
			{
				// Marked free, so an address kept from before answers not valid.
				recs[i].m_Previous = &recs[i];
				recs[i].m_Next = chain;
				chain = &recs[i];
			}
		}
		m_pSpare = chain;
		m_nRecordsUsed = 0;
		m_FirstFree = m_Head = m_Tail = nullptr;
		m_ElementCount = 0;
	}

	// Addresses kept from before point to freed memory afterwards. The list can be used again and
	// grows from zero.
	void Purge()
	{
		RemoveAll();
		while (m_pBlocks)
		{
			BlockHeader* next = m_pBlocks->m_pNext;
			utl::MemFree(m_pBlocks);
			m_pBlocks = next;
		}
		m_pSpare = nullptr;
		m_nAllocated = 0;
	}

	// For lists whose elements are pointers made with new. Linked elements are deleted, not those
	// allocated and left unlinked.
	void PurgeAndDeleteElements()
	{
		IndexType_t next;
		for (IndexType_t i = m_Head; i; i = next)
		{
			next = i->m_Next;
			delete i->m_Element;
		}
		Purge();
	}

private:
	struct BlockHeader
	{
		BlockHeader* m_pNext; // next older block
		int32_t m_nCount;
	};
	// Records start at this offset so they keep their own alignment.
	static constexpr size_t HeaderSize()
	{
		return (sizeof(BlockHeader) + alignof(ListRecord) - 1) / alignof(ListRecord) * alignof(ListRecord);
	}
	static ListRecord* Records(BlockHeader* b)
	{
		return reinterpret_cast<ListRecord*>(reinterpret_cast<char*>(b) + HeaderSize());
	}

	// With no grow size, 24-byte records start at (31 + 24) / 24 = 2, then the total doubles to 4,
	// 8 and 16. The sums are 64-bit so that passing INT32_MAX is seen and does not wrap.
	void GrowStorage(int num)
	{
		int64_t target = int64_t(m_nAllocated) + num;
		int64_t count = m_nAllocated;
		while (count < target)
		{
			if (m_nGrowSize > 0)
				count += m_nGrowSize;
			else if (count == 0)
				count = int64_t((31 + sizeof(ListRecord)) / sizeof(ListRecord));
			else
				count *= 2;
		}
		if (count > INT32_MAX)
			return; // Alloc reports the overflow
		AddBlock(int32_t(count - m_nAllocated));
	}

	void AddBlock(int32_t num)
	{
		// Keeps the byte count below from wrapping round to a small allocation. Both early returns
		// leave the list as it was.
		if (uint64_t(num) > (SIZE_MAX - HeaderSize()) / sizeof(ListRecord))
			return;
		void* mem = utl::MemAllocOrNull(HeaderSize() + size_t(num) * sizeof(ListRecord));
		if (!mem)
			return;
		BlockHeader* b = static_cast<BlockHeader*>(mem);
		b->m_pNext = m_pBlocks;
		b->m_nCount = num;
		m_pBlocks = b;
		ListRecord* recs = Records(b);
		for (int32_t i = num - 1; i >= 0; --i)
		{
			recs[i].m_Previous = &recs[i];
			recs[i].m_Next = m_pSpare;
			m_pSpare = &recs[i];
		}
		m_nAllocated += num;
	}

	// Block storage.
	BlockHeader* m_pBlocks = nullptr; // newest block
	int32_t m_nAllocated = 0;
	int32_t m_nGrowSize;
	ListRecord* m_pSpare = nullptr; // records not yet handed out, chained through m_Next

	IndexType_t m_Head = nullptr;
	IndexType_t m_Tail = nullptr;
	IndexType_t m_FirstFree = nullptr;
	// Linked records only; allocated but unlinked ones are not counted.
	int32_t m_ElementCount = 0;
	int32_t m_nRecordsUsed = 0;
};

#include "platform/quenlib/keyvaluessystem.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/brodel0/memalloc.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A block on the free list is poisoned past its link, so that the sanitizer
// build still catches a node used after it was freed.
#define QV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QV_POISON(p, n) ((void)0)
#define QV_UNPOISON(p, n) ((void)0)
#endif

namespace
{
struct FoldTable
{
	unsigned char to[256];
	constexpr FoldTable() : to()
	{
		for (int c = 0; c < 256; ++c)
			to[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
	}
};
constexpr FoldTable kFold;

inline uint32_t FoldedHash(const char* name, size_t length)
{
	uint32_t h = 2166136261u; // FNV-1a over the folded bytes
	for (size_t i = 0; i < length; ++i)
		h = (h ^ kFold.to[static_cast<unsigned char>(name[i])]) * 16777619u;
	h ^= h >> 16;
	h *= 0x85ebca6bu;
	h ^= h >> 13;
	return h;
}

inline bool FoldedEqual(const char* a, const char* b, size_t length)
{
	for (size_t i = 0; i < length; ++i)
	{
		if (kFold.to[static_cast<unsigned char>(a[i])] != kFold.to[static_cast<unsigned char>(b[i])])
			return false;
	}
	return true;
}

// Node memory: fixed-size blocks carved from slabs, so a file of thousands of
// nodes costs a handful of heap calls. Each slab keeps its own free list and
// goes back to the general allocator once all its blocks are free, so memory
// (and the allocator's count of bytes in use, which tests read to find leaks)
// returns when the trees are gone. Larger requests (none of today's callers
// make one) go to the general allocator directly.
class CNodePool
{
public:
	static constexpr size_t kBlockSize = 80; // a key-value node, rounded up to 16 bytes

	void* Alloc(size_t size)
	{
		if (size > kBlockSize)
			return g_pMemAlloc->Alloc(size);
		if (m_current >= m_slabs.size() || !m_slabs[m_current].free)
		{
			m_current = 0;
			while (m_current < m_slabs.size() && !m_slabs[m_current].free)
				++m_current;
			if (m_current == m_slabs.size() && !AddSlab())
				return nullptr;
		}
		Slab& slab = m_slabs[m_current];
		FreeBlock* block = slab.free;
		slab.free = block->next;
		++slab.used;
		QV_UNPOISON(block, kBlockSize);
		return block;
	}

	void Free(void* memory)
	{
		size_t index = SlabOf(memory);
		if (index == m_slabs.size())
		{
			g_pMemAlloc->Free(memory);
			return;
		}
		Slab& slab = m_slabs[index];
		Push(slab, memory);
		if (--slab.used == 0)
		{
			m_capacity -= slab.capacity;
			QV_UNPOISON(slab.begin, slab.end - slab.begin);
			g_pMemAlloc->Free(slab.begin);
			m_slabs.erase(m_slabs.begin() + static_cast<std::ptrdiff_t>(index));
			m_current = m_slabs.size();
		}
		else
			m_current = index;
	}

private:
	struct FreeBlock
	{
		FreeBlock* next;
	};
	struct Slab
	{
		char* begin;
		char* end;
		FreeBlock* free;
		size_t used;
		size_t capacity;
	};

	static void Push(Slab& slab, void* memory)
	{
		FreeBlock* block = static_cast<FreeBlock*>(memory);
		block->next = slab.free;
		slab.free = block;
		QV_POISON(reinterpret_cast<char*>(block) + sizeof(FreeBlock), kBlockSize - sizeof(FreeBlock));
	}

	// A new slab as large as all the others together (256 to 64 Ki blocks), so
	// a large file needs few of them; sets m_current to it.
	bool AddSlab()
	{
		size_t blocks = m_capacity < 256 ? 256 : m_capacity < 65536 ? m_capacity : 65536;
		char* memory = static_cast<char*>(g_pMemAlloc->Alloc(blocks * kBlockSize));
		if (!memory)
			return false;
		Slab slab = {memory, memory + blocks * kBlockSize, nullptr, 0, blocks};
		for (size_t i = blocks; i-- > 0;)
			Push(slab, memory + i * kBlockSize);
		auto at = m_slabs.begin();
		while (at != m_slabs.end() && at->begin < memory)
			++at;
		m_current = static_cast<size_t>(at - m_slabs.begin());
		m_slabs.insert(at, slab);
		m_capacity += blocks;
		return true;
	}

	// The index of the slab holding memory; the slab count when none does.
	size_t SlabOf(const void* memory) const
	{
		const char* p = static_cast<const char*>(memory);
		size_t low = 0, high = m_slabs.size();
		while (low < high)
		{
			size_t mid = (low + high) / 2;
			if (p < m_slabs[mid].begin)
				high = mid;
			else if (p >= m_slabs[mid].end)
				low = mid + 1;
			else
				return mid;
		}
		return m_slabs.size();
	}

	std::vector<Slab> m_slabs; // sorted by address
	size_t m_current = 0;      // the slab the next block comes from, when it has one
	size_t m_capacity = 0;     // blocks in all slabs
};

class CKeySymbolSystem final : public IKeySymbolSystem
{
public:
	HKeySymbol GetSymbolForString(const char* name) override
	{
		return name ? GetSymbolForString(name, strlen(name)) : INVALID_KEY_SYMBOL;
	}

	HKeySymbol GetSymbolForString(const char* name, size_t length) override
	{
		uint32_t hash = FoldedHash(name, length);
		size_t slot = Lookup(name, length, hash);
		if (m_slots[slot].symbol != INVALID_KEY_SYMBOL)
			return m_slots[slot].symbol;

		HKeySymbol symbol = static_cast<HKeySymbol>(m_names.size());
		m_names.emplace_back(name, length);
		m_slots[slot] = {hash, symbol};
		if (++m_used * 2 > m_slots.size())
			Grow();
		return symbol;
	}

	HKeySymbol FindSymbolForString(const char* name) const override
	{
		if (!name)
			return INVALID_KEY_SYMBOL;
		size_t length = strlen(name);
		return m_slots[Lookup(name, length, FoldedHash(name, length))].symbol;
	}

	const char* GetStringForSymbol(HKeySymbol symbol) const override
	{
		if (symbol < 0 || static_cast<size_t>(symbol) >= m_names.size())
			return "";
		return m_names[symbol].c_str();
	}

	void* AllocKeyValuesMemory(size_t size) override { return m_pool.Alloc(size); }
	void FreeKeyValuesMemory(void* mem) override { m_pool.Free(mem); }

private:
	struct Slot
	{
		uint32_t hash;
		HKeySymbol symbol; // INVALID_KEY_SYMBOL: empty
	};

	// The slot holding the name, or the empty slot where it would go (open
	// addressing with linear probing; the table is never more than half full).
	size_t Lookup(const char* name, size_t length, uint32_t hash) const
	{
		size_t mask = m_slots.size() - 1;
		for (size_t i = hash & mask;; i = (i + 1) & mask)
		{
			const Slot& slot = m_slots[i];
			if (slot.symbol == INVALID_KEY_SYMBOL)
				return i;
			if (slot.hash != hash)
				continue;
			const std::string& known = m_names[slot.symbol];
			if (known.size() == length && FoldedEqual(known.data(), name, length))
				return i;
		}
	}

	void Grow()
	{
		std::vector<Slot> old(m_slots.size() * 2, Slot{0, INVALID_KEY_SYMBOL});
		old.swap(m_slots);
		size_t mask = m_slots.size() - 1;
		for (const Slot& slot : old)
		{
			if (slot.symbol == INVALID_KEY_SYMBOL)
				continue;
			size_t i = slot.hash & mask;
			while (m_slots[i].symbol != INVALID_KEY_SYMBOL)
				i = (i + 1) & mask;
			m_slots[i] = slot;
		}
	}

	std::deque<std::string> m_names; // by symbol; stable addresses for GetStringForSymbol
	std::vector<Slot> m_slots = std::vector<Slot>(1024, Slot{0, INVALID_KEY_SYMBOL});
	size_t m_used = 0;
	CNodePool m_pool;
};
} // namespace

IKeySymbolSystem* KeyValuesSystem()
{
	// Never destroyed: nodes held by other libraries' static objects may be
	// freed after this library's statics are gone.
	static CKeySymbolSystem* system = new CKeySymbolSystem;
	return system;
}

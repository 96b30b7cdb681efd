#pragma once
// The entity list's index of names: for each name (compared without regard to
// case, as the name search compares), the slots of the entities bearing it in
// list order, so a search for a plain name visits only those entities.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/entity/ehandle.h"

class CEntityNameIndex
{
public:
	CEntityNameIndex();
	CEntityNameIndex(const CEntityNameIndex&) = delete;
	CEntityNameIndex& operator=(const CEntityNameIndex&) = delete;

	// An entity took the slot, at the end of the list order; it has no name yet.
	void OnAdd(int slot);
	// The slot's entity left the list.
	void OnRemove(int slot) { SetName(slot, nullptr); }
	// The slot's entity now bears name; null or empty for none.
	void SetName(int slot, const char* name);
	// The slot's entity went to the end of the list order.
	void MoveToEnd(int slot);

	// The first slot after afterSlot in list order (from the start for -1)
	// whose entity bears name; -1 when there is none.
	int FindNext(const char* name, int afterSlot) const;

private:
	struct Bucket
	{
		std::string name; // as first indexed; the map's key views it
		std::vector<int> slots;
	};
	struct FoldedHash
	{
		size_t operator()(std::string_view name) const;
	};
	struct FoldedEqual
	{
		bool operator()(std::string_view a, std::string_view b) const;
	};

	bool Earlier(int a, int b) const { return m_order[a] < m_order[b]; }

	uint64_t m_nextOrder = 0;
	uint64_t m_order[NUM_ENT_ENTRIES]; // position in the list order, by slot
	int m_bucketOf[NUM_ENT_ENTRIES];   // index into m_buckets, -1 for none
	std::vector<std::unique_ptr<Bucket>> m_buckets;
	std::vector<int> m_freeBuckets;
	std::unordered_map<std::string_view, int, FoldedHash, FoldedEqual> m_byName;
};

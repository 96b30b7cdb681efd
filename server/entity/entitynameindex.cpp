/*
 * Finds the slots bearing a name with one hash lookup, then a binary search inside that name's
 * bucket. Each bucket keeps its slots sorted by the stamps in m_order, which OnAdd and MoveToEnd
 * draw from the rising m_nextOrder. SetName moves a slot between buckets, and m_bucketOf must name
 * the bucket that holds the slot.
 */
#include "server/entity/entitynameindex.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
// The folding the name test applies character by character (tolower), read
// from a table made once rather than called for every character.
struct FoldTable
{
	unsigned char to[256];
	FoldTable()
	{
		for (int c = 0; c < 256; ++c)
			to[c] = static_cast<unsigned char>(tolower(c));
	}
};

inline unsigned char Fold(char c)
{
	static const FoldTable table;
	// Plain char may be signed; without the cast, a byte above 127 could index before the table.
	return table.to[static_cast<unsigned char>(c)];
}
} // namespace

size_t CEntityNameIndex::FoldedHash::operator()(std::string_view name) const
{
	// Folded bytes are hashed so that "Door" and "door", equal to FoldedEqual, also hash alike, as
	// the map requires.
	size_t h = 14695981039346656037ull;
	for (char c : name)
		h = (h ^ Fold(c)) * 1099511628211ull;
	return h;
}

bool CEntityNameIndex::FoldedEqual::operator()(std::string_view a, std::string_view b) const
{
	if (a.size() != b.size())
		return false;
	for (size_t i = 0; i < a.size(); ++i)
	{
		if (Fold(a[i]) != Fold(b[i]))
			return false;
	}
	return true;
}

CEntityNameIndex::CEntityNameIndex()
{
	std::fill(std::begin(m_order), std::end(m_order), 0);
	std::fill(std::begin(m_bucketOf), std::end(m_bucketOf), -1);
}

void CEntityNameIndex::OnAdd(int slot)
{
	// A leftover name goes first: restamping a slot still in a bucket would break that bucket's
	// sorting.
	SetName(slot, nullptr);
	m_order[slot] = ++m_nextOrder;
}

void CEntityNameIndex::SetName(int slot, const char* name)
{
	if (slot < 0 || slot >= NUM_ENT_ENTRIES)
		return;
	std::string_view key = name ? std::string_view(name) : std::string_view();
	int old = m_bucketOf[slot];
	if (old >= 0)
	{
		Bucket& bucket = *m_buckets[static_cast<size_t>(old)];
		// A change of case only keeps the bucket, its first spelling and the slot's place.
		if (!key.empty() && FoldedEqual()(bucket.name, key))
			return;
		bucket.slots.erase(std::find(bucket.slots.begin(), bucket.slots.end(), slot));
		m_bucketOf[slot] = -1;
		if (bucket.slots.empty())
		{
			// The map's key views bucket.name, so the entry must go before the string is cleared.
			m_byName.erase(bucket.name);
			bucket.name.clear();
			m_freeBuckets.push_back(old);
		}
	}
	if (key.empty())
		return;

	int index;
	auto found = m_byName.find(key);
	if (found != m_byName.end())
	{
		index = found->second;
	}
	else
	{
		if (m_freeBuckets.empty())
		{
			index = static_cast<int>(m_buckets.size());
			m_buckets.emplace_back(new Bucket);
		}
		else
		{
			index = m_freeBuckets.back();
			m_freeBuckets.pop_back();
		}
		Bucket& fresh = *m_buckets[static_cast<size_t>(index)];
		fresh.name.assign(key.data(), key.size());
		// The key views the bucket's own copy, not the caller's text; the bucket is held by
		// pointer, so it stays put when m_buckets grows.
		m_byName.emplace(fresh.name, index);
	}
	// Entities are mostly named right after they join the list, so the new
	// slot usually goes at the end.
	std::vector<int>& slots = m_buckets[static_cast<size_t>(index)]->slots;
	auto at = std::upper_bound(slots.begin(), slots.end(), slot, [this](int a, int b) { return Earlier(a, b); });
	slots.insert(at, slot);
	m_bucketOf[slot] = index;
}

void CEntityNameIndex::MoveToEnd(int slot)
{
	if (slot < 0 || slot >= NUM_ENT_ENTRIES)
		return;
	m_order[slot] = ++m_nextOrder;
	const int index = m_bucketOf[slot];
	if (index < 0)
		return;
	std::vector<int>& slots = m_buckets[static_cast<size_t>(index)]->slots;
	// The stamp has already changed, so the slot is found by value, not by binary search.
	slots.erase(std::find(slots.begin(), slots.end(), slot));
	slots.push_back(slot); // latest in the order of all
}

int CEntityNameIndex::FindNext(const char* name, int afterSlot) const
{
	auto found = m_byName.find(std::string_view(name));
	if (found == m_byName.end())
		return -1;
	const std::vector<int>& slots = m_buckets[static_cast<size_t>(found->second)]->slots;
	auto next = slots.begin();
	// Stamps are compared, so afterSlot need not bear the name: with stamps 2, 5 and 8 in the
	// bucket, a slot stamped 6 leads to 8.
	if (afterSlot >= 0)
		next = std::upper_bound(slots.begin(), slots.end(), afterSlot, [this](int a, int b) { return Earlier(a, b); });
	return next == slots.end() ? -1 : *next;
}

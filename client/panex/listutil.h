#pragma once
// What the list controls share about their items.
#include "brodel1/containers/utllinkedlist.h"
#include "platform/engine/panex/panex_types.h"

namespace panex
{
// Whether the keyboard focus is on the row, on the list, or inside the list.
bool IsFocusInList(PanelHandle row, PanelHandle list);

// Item IDs are the list's 16-bit indices: an int beyond them must not wrap onto a live item.
template <class T> bool IsLiveItemID(const CUtlLinkedList<T>& items, int itemID)
{
	return itemID >= 0 && itemID < static_cast<int>(items.MaxElementIndex()) &&
		   items.IsValidIndex(static_cast<unsigned short>(itemID));
}
} // namespace panex

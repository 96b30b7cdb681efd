/*
 * Keeps an inventory in two parallel arrays, the item records and the comma-separated text each is
 * saved as, both filled from the front up to qvNumItems. Adding, replacing and removing change
 * both arrays together, so a slot's text and record agree. After a restore the count and texts are
 * the source, and RebuildItemsFromSaveText must run to make the records again. Text messages are
 * cut to length, split at colons and passed to the same add, remove and replace methods. Names are
 * matched without regard to case.
 */
#include "client/player/qv_itemlist.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>

#include "platform/brodel0/dbg.h"

namespace
{
const char* OrEmpty(const char* text) { return text ? text : ""; }

std::string Cut(const char* text, size_t limit)
{
	std::string out = OrEmpty(text);
	if (out.size() > limit)
		out.resize(limit);
	return out;
}

// Word n of a comma-separated saved text, empty when missing.
std::string Word(const std::string& text, int n, char separator)
{
	// In "a,b,,true" word 2 is empty and word 3 is "true"; asking for word 4 runs out of
	// separators and gives an empty string.
	size_t start = 0;
	for (int i = 0; i < n; ++i)
	{
		size_t next = text.find(separator, start);
		if (next == std::string::npos)
			return std::string();
		start = next + 1;
	}
	size_t end = text.find(separator, start);
	return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
}  // namespace

std::string QVMessagePiece(const std::string& text, int n) { return Word(text, n, ':'); }

std::string CQVItemList::BuildSaveText(const QVItemRecord& item)
{
	// RebuildItemsFromSaveText reads these four pieces back by position, so the two must change
	// together. The name is the third piece.
	return item.qv_Icons[0] + "," + item.qv_Icons[1] + "," + item.qv_Icons[2] + "," +
		   (item.qv_Immediate ? "true" : "false");
}

int CQVItemList::IndexOf(const char* name) const
{
	if (!name)
		return -1;
	for (int i = 0; i < qvNumItems; ++i)
		if (strcasecmp(m_pItems[i].Name().c_str(), name) == 0)
			return i;
	return -1;
}

const QVItemRecord* CQVItemList::FindItem(const char* name) const
{
	int i = IndexOf(name);
	return i < 0 ? nullptr : &m_pItems[i];
}

const QVItemRecord* CQVItemList::GetItem(int index) const
{
	return index >= 0 && index < qvNumItems ? &m_pItems[index] : nullptr;
}

bool CQVItemList::Append(QVItemRecord record)
{
	if (qvNumItems >= kMaxItems)
	{
		Warning("Inventory is full: %s not added\n", record.Name().c_str());
		return false;
	}
	// Checked before anything is stored, so a refused item leaves the count and both arrays as
	// they were.
	std::string text = BuildSaveText(record);
	if (text.size() > kMaxSaveText)
	{
		Warning("Inventory: %s not added, its saved text would pass %d characters\n", record.Name().c_str(),
			static_cast<int>(kMaxSaveText));
		return false;
	}
	int index = qvNumItems++;
	record.listIndex = index;
	m_pItems[index] = std::move(record);
	qvInvSaveData[index] = std::move(text);
	// Called last, so the callback can already read the new item at this index.
	if (m_Added)
		m_Added(m_AddedContext, index);
	return true;
}

// Returns the item already held under this name, unchanged. Null means the name was not held
// before, not that the item went in: Append may have refused it.
const QVItemRecord* CQVItemList::AddItem(const char* name, const char* image, const char* image2, bool immediate)
{
	if (const QVItemRecord* held = FindItem(OrEmpty(name)))
		return held;
	QVItemRecord record;
	record.qv_Icons[0] = OrEmpty(image);
	record.qv_Icons[1] = OrEmpty(image2);
	record.qv_Icons[2] = OrEmpty(name);
	record.qv_Immediate = immediate;
	Append(std::move(record));
	return nullptr;
}

void CQVItemList::AddWorldItem(const QVItemRecord& worldItem)
{
	if (FindItem(worldItem.Name().c_str()))
		return;
	Append(worldItem);
}

void CQVItemList::RemoveItem(const char* name)
{
	int i = IndexOf(name);
	if (i < 0)
		return;
	// Closes the gap and renumbers: removing B from A, B, C moves C and its text to slot 1 with
	// listIndex 1, and slot 2 is emptied below.
	for (int j = i; j < qvNumItems - 1; ++j)
	{
		m_pItems[j] = std::move(m_pItems[j + 1]);
		m_pItems[j].listIndex = j;
		qvInvSaveData[j] = std::move(qvInvSaveData[j + 1]);
	}
	--qvNumItems;
	m_pItems[qvNumItems] = QVItemRecord();
	qvInvSaveData[qvNumItems].clear();
}

const QVItemRecord* CQVItemList::ReplaceItem(const char* oldName, const char* newName, const char* image,
	const char* image2, bool immediate)
{
	int i = IndexOf(oldName);
	if (i < 0)
		return nullptr;
	// Changed on a copy, so listIndex carries over and a text that is too long leaves the old item
	// whole; that item is then returned. Null means oldName was not held.
	QVItemRecord changed = m_pItems[i];
	changed.qv_Icons[0] = OrEmpty(image);
	changed.qv_Icons[1] = OrEmpty(image2);
	changed.qv_Icons[2] = OrEmpty(newName);
	changed.qv_Immediate = immediate;
	std::string text = BuildSaveText(changed);
	if (text.size() > kMaxSaveText)
	{
		Warning("Inventory: %s not replaced by %s, its saved text would pass %d characters\n",
			m_pItems[i].Name().c_str(), changed.Name().c_str(), static_cast<int>(kMaxSaveText));
		return &m_pItems[i];
	}
	m_pItems[i] = std::move(changed);
	qvInvSaveData[i] = std::move(text);
	return &m_pItems[i];
}

void CQVItemList::Clear()
{
	for (int i = 0; i < kMaxItems; ++i)
	{
		m_pItems[i] = QVItemRecord();
		qvInvSaveData[i].clear();
	}
	qvNumItems = 0;
}

void CQVItemList::OnAddItemMessage(const char* text)
{
	const std::string message = Cut(text, kMaxMessageText);
	AddItem(QVMessagePiece(message, 0).c_str(), QVMessagePiece(message, 1).c_str(),
		QVMessagePiece(message, 2).c_str(), false);
}

void CQVItemList::OnRemoveItemMessage(const char* text) { RemoveItem(Cut(text, kMaxMessageText).c_str()); }

void CQVItemList::OnReplaceItemMessage(const char* text)
{
	const std::string message = Cut(text, kMaxMessageText);
	ReplaceItem(QVMessagePiece(message, 0).c_str(), QVMessagePiece(message, 1).c_str(),
		QVMessagePiece(message, 2).c_str(), QVMessagePiece(message, 3).c_str(), false);
}

// GCC warns about offsetof on a class that is not standard layout; the warning is silenced for
// these two functions only.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
int CQVItemList::SavedCountOffset() { return static_cast<int>(offsetof(CQVItemList, qvNumItems)); }
int CQVItemList::SavedTextsOffset() { return static_cast<int>(offsetof(CQVItemList, qvInvSaveData)); }
_Pragma("GCC diagnostic pop")

void CQVItemList::RebuildItemsFromSaveText()
{
	// The count is clamped before it is used as a bound: a saved -3 becomes 0, and the loop below
	// then empties all the slots.
	if (qvNumItems < 0 || qvNumItems > kMaxItems)
	{
		int clamped = std::clamp(qvNumItems, 0, kMaxItems);
		Warning("Inventory: saved item count %d out of range, using %d\n", qvNumItems, clamped);
		qvNumItems = clamped;
	}
	for (int i = 0; i < kMaxItems; ++i)
	{
		QVItemRecord record;
		if (i < qvNumItems)
		{
			if (qvInvSaveData[i].size() > kMaxSaveText)
				qvInvSaveData[i].resize(kMaxSaveText);
			const std::string& text = qvInvSaveData[i];
			record.qv_Icons[0] = Word(text, 0, ',');
			record.qv_Icons[1] = Word(text, 1, ',');
			record.qv_Icons[2] = Word(text, 2, ',');
			// Only the exact word "true" sets the flag; a missing fourth piece reads as false.
			record.qv_Immediate = Word(text, 3, ',') == "true";
			record.listIndex = i;
		}
		else
		{
			qvInvSaveData[i].clear();
		}
		m_pItems[i] = std::move(record);
	}
}

#pragma once
// The player's inventory: up to 50 item records in the order they arrived, with
// the saved text of each (the two fields a saved game keeps). Records are plain
// values, so nothing outside can hold on to one past a remove or a restore:
// callers keep an item's name and look it up again.
#include <array>
#include <string>

// The fields of an item that the inventory keeps.
struct QVItemRecord
{
	// [0] image, [1] second image, [2] item name (the key, any letter case),
	// [3] display name (the item name when empty).
	std::array<std::string, 4> qv_Icons;
	bool qv_Immediate = false;
	int qvAnimItemPickup = 0;
	bool qvShowInMinimap = false;
	bool qvEnabled = false;
	int listIndex = 0;

	const std::string& Name() const { return qv_Icons[2]; }
	const std::string& DisplayName() const { return qv_Icons[3].empty() ? qv_Icons[2] : qv_Icons[3]; }
};

class CQVItemList
{
public:
	static constexpr int kMaxItems = 50;
	// Longest saved text a saved game brings back (its field holds 255 bytes).
	static constexpr size_t kMaxSaveText = 254;
	// Longest message string: the reader's 255-byte buffer, cut at 254.
	static constexpr size_t kMaxMessageText = 254;

	// Told of every new entry with its index (the UI controller's item-added).
	using AddedFunc = void (*)(void* context, int index);
	void SetAddedNotify(AddedFunc func, void* context)
	{
		m_Added = func;
		m_AddedContext = context;
	}

	int Count() const { return qvNumItems; }
	// First entry whose name equals name in any letter case; null for a null name.
	const QVItemRecord* FindItem(const char* name) const;
	// Null outside 0 .. Count()-1.
	const QVItemRecord* GetItem(int index) const;
	const std::string& SaveText(int index) const { return qvInvSaveData[index]; }

	// The existing entry when the name is held (nothing changes); else null, and
	// a new entry is added unless the list is full or its saved text would be
	// too long (each refused with a warning naming the item).
	const QVItemRecord* AddItem(const char* name, const char* image, const char* image2, bool immediate);
	// A copy of a world item's fields; nothing when its name is already held.
	void AddWorldItem(const QVItemRecord& worldItem);
	void RemoveItem(const char* name);
	// Null when the old name is not held. The entry keeps its place and display
	// name; a replacement whose saved text would be too long is refused.
	const QVItemRecord* ReplaceItem(const char* oldName, const char* newName, const char* image,
		const char* image2, bool immediate);
	void Clear();

	// The messages' strings, as the server sends them (cut at 254 characters):
	// "name:image:image2", "name", "old:new:image:image2".
	void OnAddItemMessage(const char* text);
	void OnRemoveItemMessage(const char* text);
	void OnReplaceItemMessage(const char* text);

	// Saved-game fields. The restore trusts neither: the count is clamped to
	// 0..50 and a text with missing words gives empty fields.
	int& SavedCount() { return qvNumItems; }
	std::string* SavedTexts() { return qvInvSaveData.data(); }
	void RebuildItemsFromSaveText();
	// Where the two saved fields sit inside the list, for the owner's save description.
	static int SavedCountOffset();
	static int SavedTextsOffset();

	// Image, second image, name and "true"/"false", joined by commas.
	static std::string BuildSaveText(const QVItemRecord& item);

private:
	bool Append(QVItemRecord record);
	int IndexOf(const char* name) const;

	std::array<QVItemRecord, kMaxItems> m_pItems;
	std::array<std::string, kMaxItems> qvInvSaveData;
	int qvNumItems = 0;
	AddedFunc m_Added = nullptr;
	void* m_AddedContext = nullptr;
};

// Message strings split at colons: piece n (0-based) of text, empty when missing.
std::string QVMessagePiece(const std::string& text, int n);

// The player's item list fed outside text: a saved game's count and 50 saved
// texts (lines of the input, the count from its first byte), then the lines
// again as the server's add, remove and replace messages. The list never passes
// 50 entries, every saved text fits the saved field, and indices stay in step.
#include <string>

#include "client/player/qv_itemlist.h"
#include "fuzz/fuzz_support.h"

namespace
{
void CheckList(const CQVItemList& list)
{
	QV_FUZZ_CHECK(list.Count() >= 0 && list.Count() <= CQVItemList::kMaxItems);
	for (int i = 0; i < CQVItemList::kMaxItems; ++i)
	{
		QV_FUZZ_CHECK(list.SaveText(i).size() <= CQVItemList::kMaxSaveText);
		if (i >= list.Count())
			QV_FUZZ_CHECK(list.SaveText(i).empty());
		else
			QV_FUZZ_CHECK(list.GetItem(i)->listIndex == i);
	}
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	if (size == 0)
		return 0;
	const int count = static_cast<int>(static_cast<int8_t>(data[0]));
	const std::string text = qvfuzz::Text(data + 1, size - 1);

	CQVItemList list;
	list.SavedCount() = count;
	size_t start = 0;
	for (int i = 0; i < CQVItemList::kMaxItems && start <= text.size(); ++i)
	{
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		list.SavedTexts()[i] = text.substr(start, end - start);
		start = end + 1;
	}
	list.RebuildItemsFromSaveText();
	CheckList(list);

	start = 0;
	int line = 0;
	while (start < text.size())
	{
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		const std::string message = text.substr(start, end - start);
		switch (line++ % 3)
		{
		case 0:
			list.OnAddItemMessage(message.c_str());
			break;
		case 1:
			list.OnReplaceItemMessage(message.c_str());
			break;
		default:
			list.OnRemoveItemMessage(message.c_str());
			break;
		}
		CheckList(list);
		start = end + 1;
	}
	return 0;
}

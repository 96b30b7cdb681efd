// The player's item list: messages, order, the limits of the list and its saved
// text, and a restore from hand-written save fields.
#include "client/player/qv_itemlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/brodel0/dbg.h"

namespace
{
// Capture is a plain function with no context argument, so the running test's vector reaches it
// through this global. It is null outside a test.
std::vector<std::string>* g_warnings = nullptr;

// Keeps warnings and drops other kinds of log output. The text is copied into a string, so the
// vector doesn't depend on the caller's buffer.
void Capture(LogKind type, int, const char* text)
{
	if (g_warnings && type == LOGKIND_WARNING)
		g_warnings->push_back(text);
}

// Each test starts with an empty list of its own. Only that list has the added-notify set, so
// lists made inside a test leave no trace in added, while warnings from any list end up in
// warnings.
class ItemListTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_warnings = &warnings;
		// The handler that was in place is kept, so that TearDown can put it back for whatever
		// runs next.
		m_previous = SpewOutputFunc(Capture);
		// A lambda without captures converts to the plain function pointer the list takes, and the
		// fixture travels through the context pointer.
		list.SetAddedNotify([](void* self, int index) { static_cast<ItemListTest*>(self)->added.push_back(index); },
			this);
	}
	void TearDown() override
	{
		SpewOutputFunc(m_previous);
		g_warnings = nullptr;
	}
	// Besides collecting names, each call checks two rules for every entry: its listIndex equals
	// its position, and its saved text equals one built afresh from the record. The checks don't
	// stop the test, so the names come back even when one fails.
	std::vector<std::string> Names() const
	{
		std::vector<std::string> names;
		for (int i = 0; i < list.Count(); ++i)
		{
			EXPECT_EQ(list.GetItem(i)->listIndex, i);
			EXPECT_EQ(list.SaveText(i), CQVItemList::BuildSaveText(*list.GetItem(i)));
			names.push_back(list.GetItem(i)->Name());
		}
		return names;
	}

	CQVItemList list;
	std::vector<int> added;
	std::vector<std::string> warnings;
	LogOutputFn m_previous = nullptr;
};

TEST_F(ItemListTest, AddMessagesSplitAtColonsAndIgnoreLetterCase)
{
	// The name comes first in the message but third in the saved text, after both images. The
	// fourth piece is dropped.
	list.OnAddItemMessage("Stapler:ui/stapler:ui/stapler_big:ignored");
	ASSERT_EQ(list.Count(), 1);
	const QVItemRecord* item = list.GetItem(0);
	EXPECT_EQ(item->qv_Icons[0], "ui/stapler");
	EXPECT_EQ(item->qv_Icons[1], "ui/stapler_big");
	EXPECT_EQ(item->Name(), "Stapler");
	EXPECT_EQ(list.SaveText(0), "ui/stapler,ui/stapler_big,Stapler,false");
	EXPECT_EQ(added, std::vector<int>{0});

	list.OnAddItemMessage("Memo");
	// A held name in other letters neither adds an entry nor changes the images, and the notify
	// stays silent: added still ends as 0, 1.
	list.OnAddItemMessage("STAPLER:other");
	list.OnAddItemMessage("memo");
	EXPECT_EQ(Names(), (std::vector<std::string>{"Stapler", "Memo"}));
	EXPECT_EQ(list.GetItem(1)->qv_Icons[0], "");
	EXPECT_EQ(list.SaveText(1), ",,Memo,false");
	EXPECT_EQ(added, (std::vector<int>{0, 1}));
	EXPECT_EQ(list.FindItem("sTaPlEr"), list.GetItem(0));
	EXPECT_EQ(list.FindItem(nullptr), nullptr);
	EXPECT_EQ(list.GetItem(-1), nullptr);
	EXPECT_EQ(list.GetItem(2), nullptr);
}

TEST_F(ItemListTest, RemovingTheMiddleKeepsOrderIndicesAndTexts)
{
	for (const char* name : {"a:ia", "b:ib", "c:ic"})
		list.OnAddItemMessage(name);
	// Removing index 1 moves c from 2 to 1 together with its saved text. The freed last slot must
	// be emptied, or its old text would go into the next save.
	list.OnRemoveItemMessage("B");
	EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
	EXPECT_EQ(list.SaveText(1), "ic,,c,false");
	EXPECT_EQ(list.SaveText(2), "");
	// The remove message names the whole string: a colon is part of the name.
	list.OnRemoveItemMessage("a:ia");
	EXPECT_EQ(list.Count(), 2);
	list.OnRemoveItemMessage("nothing");
	EXPECT_EQ(list.Count(), 2);
}

TEST_F(ItemListTest, ReplaceKeepsThePlace)
{
	list.OnAddItemMessage("CoffeeCup:cup");
	list.OnAddItemMessage("Memo");
	// The old name is matched in any letter case, and the new name is stored as sent. Replacing
	// isn't adding, so added keeps its two entries.
	list.OnReplaceItemMessage("coffeecup:CoffeeCupFull:cupfull:cupfull2");
	EXPECT_EQ(Names(), (std::vector<std::string>{"CoffeeCupFull", "Memo"}));
	EXPECT_EQ(list.SaveText(0), "cupfull,cupfull2,CoffeeCupFull,false");
	EXPECT_EQ(added.size(), 2u);
	list.OnRemoveItemMessage("CoffeeCup");
	EXPECT_EQ(list.Count(), 2);
	// An unknown old name makes the message do nothing; the new name isn't added in its place.
	list.OnReplaceItemMessage("nothing:other");
	EXPECT_EQ(Names(), (std::vector<std::string>{"CoffeeCupFull", "Memo"}));
	list.OnRemoveItemMessage("coffeecupfull");
	EXPECT_EQ(Names(), (std::vector<std::string>{"Memo"}));
}

TEST_F(ItemListTest, MessagesHandledTwiceLeaveTheListAsOnce)
{
	CQVItemList once;
	// The third message repeats a name with another image, so it must change neither list.
	for (const char* text : {"a:1:2", "b", "a:9"})
	{
		once.OnAddItemMessage(text);
		list.OnAddItemMessage(text);
		list.OnAddItemMessage(text);
	}
	once.OnReplaceItemMessage("a:z:3:4");
	list.OnReplaceItemMessage("a:z:3:4");
	// By now a has become z, so the second replacement finds no old name and leaves the entry
	// alone.
	list.OnReplaceItemMessage("a:z:3:4");
	once.OnRemoveItemMessage("b");
	list.OnRemoveItemMessage("b");
	list.OnRemoveItemMessage("b");
	ASSERT_EQ(list.Count(), once.Count());
	// Goes through all 50 slots and not just Count(), so text left behind in an unused slot would
	// be caught too.
	for (int i = 0; i < 50; ++i)
		EXPECT_EQ(list.SaveText(i), once.SaveText(i));
}

TEST_F(ItemListTest, AFullListAndOverlongTextsAreRefused)
{
	for (int i = 0; i < 50; ++i)
		list.AddItem(("item" + std::to_string(i)).c_str(), "", "", false);
	ASSERT_EQ(list.Count(), 50);
	// Forgets the 50 notifications from filling the list, so that one for the refused item would
	// show.
	added.clear();
	list.OnAddItemMessage("one_too_many");
	EXPECT_EQ(list.Count(), 50);
	EXPECT_TRUE(added.empty());
	ASSERT_EQ(warnings.size(), 1u);
	EXPECT_EQ(warnings[0], "Inventory is full: one_too_many not added\n");

	CQVItemList other;
	warnings.clear();
	// 240 + 10 + 3 commas + "false" passes 254; 230 fits.
	const std::string longName(240, 'n');
	// The saved text would be 240 + 10 + 3 + 5 = 258 characters. The 230-letter name below gives
	// 248.
	other.AddItem(longName.c_str(), "0123456789", "", false);
	EXPECT_EQ(other.Count(), 0);
	ASSERT_EQ(warnings.size(), 1u);
	EXPECT_NE(warnings[0].find(longName), std::string::npos);
	other.AddItem(std::string(230, 'm').c_str(), "0123456789", "", false);
	EXPECT_EQ(other.Count(), 1);
	EXPECT_LE(other.SaveText(0).size(), CQVItemList::kMaxSaveText);
	// A replacement that would not fit keeps the entry as it was.
	other.ReplaceItem(std::string(230, 'm').c_str(), longName.c_str(), "0123456789", "", false);
	EXPECT_EQ(other.GetItem(0)->Name(), std::string(230, 'm'));

	// A message string past the reader's buffer: never a cut name in the list.
	CQVItemList cut;
	// The string is cut to 254 letters, all of them name. Three commas and "false" bring the saved
	// text to 262, so the entry is refused.
	cut.OnAddItemMessage(std::string(400, 'x').c_str());
	EXPECT_EQ(cut.Count(), 0);
}

TEST_F(ItemListTest, SaveAndRestoreBringBackNamesPicturesOrderAndFlags)
{
	list.AddItem("Stapler", "ui/stapler", "ui/big", true);
	list.AddItem("Memo", "ui/memo", "", false);
	QVItemRecord world;
	// The display name and qvEnabled have no place in the saved text, so the restored copy must
	// come back with both at their defaults.
	world.qv_Icons = {"ui/key", "ui/key2", "Key", "The office key"};
	world.qvEnabled = true;
	list.AddWorldItem(world);
	EXPECT_EQ(list.GetItem(2)->DisplayName(), "The office key");

	CQVItemList restored;
	// Both saved fields are written straight into the list, as a loaded game would do. The records
	// exist only after the rebuild reads them.
	restored.SavedCount() = list.Count();
	for (int i = 0; i < 50; ++i)
		restored.SavedTexts()[i] = list.SaveText(i);
	restored.RebuildItemsFromSaveText();
	ASSERT_EQ(restored.Count(), 3);
	for (int i = 0; i < 3; ++i)
	{
		const QVItemRecord& was = *list.GetItem(i);
		const QVItemRecord& now = *restored.GetItem(i);
		EXPECT_EQ(now.qv_Icons[0], was.qv_Icons[0]);
		EXPECT_EQ(now.qv_Icons[1], was.qv_Icons[1]);
		EXPECT_EQ(now.Name(), was.Name());
		EXPECT_EQ(now.qv_Immediate, was.qv_Immediate);
		EXPECT_EQ(now.qv_Icons[3], "");
		EXPECT_FALSE(now.qvEnabled);
		EXPECT_EQ(now.listIndex, i);
	}
	EXPECT_TRUE(warnings.empty());
}

TEST_F(ItemListTest, HandWrittenSaveFieldsAreNotTrusted)
{
	struct Case
	{
		int count;
		std::vector<std::string> texts;
		int expectCount;
		std::vector<std::string> expectNames;
		std::vector<bool> expectImmediate;
		bool warns;
	};
	// "TRUE" gives false because the flag's letter case counts. Empty words keep their place, so
	// in ",,,true,extra" the fourth word is still the flag. A count of 51 is clamped to 50 with a
	// warning, and the slots without text become entries with empty names. In the last row the
	// text past the count must not come back.
	const Case cases[] = {
		{2, {"i,j,Cup,TRUE", "i,j,Pen,true"}, 2, {"Cup", "Pen"}, {false, true}, false},
		{1, {"only_image"}, 1, {""}, {false}, false},
		{1, {""}, 1, {""}, {false}, false},
		{1, {",,,true,extra"}, 1, {""}, {true}, false},
		{-3, {"a,b,c,true"}, 0, {}, {}, true},
		{51, {"a,b,c,true"}, 50, {"c"}, {true}, true},
		{1, {"a,b,c,false", "x,y,Stale,true"}, 1, {"c"}, {false}, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.count);
		warnings.clear();
		CQVItemList restored;
		restored.SavedCount() = c.count;
		for (size_t i = 0; i < c.texts.size(); ++i)
			restored.SavedTexts()[i] = c.texts[i];
		restored.RebuildItemsFromSaveText();
		ASSERT_EQ(restored.Count(), c.expectCount);
		// Only the listed names are compared, so the clamped row checks the first of its 50
		// entries.
		for (size_t i = 0; i < c.expectNames.size(); ++i)
		{
			EXPECT_EQ(restored.GetItem(static_cast<int>(i))->Name(), c.expectNames[i]);
			EXPECT_EQ(restored.GetItem(static_cast<int>(i))->qv_Immediate, c.expectImmediate[i]);
		}
		// The rebuild must also empty the slots past the count, such as the one holding Stale.
		for (int i = c.expectCount; i < 50; ++i)
			EXPECT_EQ(restored.SaveText(i), "");
		EXPECT_EQ(!warnings.empty(), c.warns);
	}
}
}  // namespace

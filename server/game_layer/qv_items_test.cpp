// Items, item triggers, clickable triggers and the inventory manager under the
// host: what the client's pick-up and use events do, and what the map's inputs send.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/entity/entitylist.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/createentity.h"
#include "server/game_layer/gamelayer_test_util.h"
#include "server/game_layer/qv_items.h"

namespace
{
// Being clickable is read off the solid shape and being hidden off the EFFECTF_NODRAW flag,
// because those are the two states that a pick-up, a use and the inputs change.
class ItemsTest : public GameLayerTest
{
protected:
	// The key list is a copy, so adding the model leaves the caller's list alone. Without a model
	// the item would remove itself in Spawn.
	CBaseEntity* Item(const char* name, KeyList keys)
	{
		keys.push_back({"model", "models/props/crate.mdl"});
		return Make("QV_Item", name, keys);
	}
	static bool Clickable(CBaseEntity* entity) { return entity->GetSolid() != SHAPE_NONE; }
	static bool Hidden(CBaseEntity* entity) { return entity->IsEffectActive(EFFECTF_NODRAW); }
	// Returns what was heard since the last call: it settles the host first, copies the log before
	// clearing it, and sorts the copy so that a test does not depend on the order in which
	// entities answered.
	std::vector<std::string> HeardSorted()
	{
		Settle();
		std::vector<std::string> heard = Heard();
		Heard().clear();
		std::sort(heard.begin(), heard.end());
		return heard;
	}
};
} // namespace

TEST(ItemTriggerSlot, TheLastMatchingItemWinsAndNoMatchMeansTheFirst)
{
	struct Row
	{
		// A null entry is skipped before the comparison, since strcasecmp must not be given null.
		const char* items[3];
		const char* used;
		// The slot starts at 1 and each match overwrites it: "mug" against key, mug, MUG goes from
		// 1 to 2 and then to 3, while "stapler" matches nothing and leaves 1.
		int slot;
	} rows[] = {
		{{"key", "mug", "pen"}, "mug", 2},
		{{"key", "mug", "MUG"}, "mug", 3}, // letter case is ignored; the last match wins
		{{"key", "mug", "pen"}, "stapler", 1},
		{{nullptr, "mug", nullptr}, "mug", 2},
		{{"key", "key", "pen"}, "KEY", 2},
		{{"key", "mug", "pen"}, "", 1},
	};
	for (const Row& row : rows)
		EXPECT_EQ(QV_ItemTriggerSlot(row.used, row.items), row.slot) << row.used;
}

TEST_F(ItemsTest, AnItemIsClickableAsItsStartSaysAndByTheInputs)
{
	// StartEnabled fills qvEnabled before Spawn runs, and Spawn chooses the box or no solidity
	// from it.
	CBaseEntity* shown = Item("shown", {{"itemName", "Key"}, {"StartEnabled", "1"}});
	CBaseEntity* later = Item("later", {{"itemName", "Mug"}, {"StartEnabled", "0"}});
	ASSERT_TRUE(shown && later);
	EXPECT_EQ(shown->GetSolid(), SHAPE_BBOX);
	EXPECT_FALSE(Clickable(later));
	for (CBaseEntity* item : {shown, later})
	{
		// The type and the inventory flag are set for a disabled item as well; only solidity and
		// qvEnabled tell the two apart.
		EXPECT_EQ(item->cqvType, 1);
		EXPECT_TRUE(item->cqvIsOurInv);
		EXPECT_FALSE(item->cqvIsOurInvTrig);
	}
	Fire(later, "MakeQVItemClickable");
	EXPECT_EQ(later->GetSolid(), SHAPE_BBOX);
	Fire(shown, "MakeQVItem_NON_Clickable");
	EXPECT_FALSE(Clickable(shown));
}

TEST_F(ItemsTest, AnItemWithoutAModelIsRemovedWithAWarning)
{
	qv::LogCapture log;
	// Made and spawned by hand, because the Item helper would add a model.
	CBaseEntity* item = CreateEntityByName("QV_Item");
	ASSERT_NE(item, nullptr);
	item->KeyValue("origin", "10 -20 30.4");
	DispatchSpawn(item);
	// The entity is only marked at this point, so its pointer can still be read.
	EXPECT_TRUE(item->IsMarkedForDeletion());
	// The coordinates are printed without decimals, so 30.4 comes out as 30.
	EXPECT_EQ(log.Warnings(), "prop at 10 -20 30 missing modelname\n");
}

TEST_F(ItemsTest, APickUpHidesEveryItemOfThatNameAndFiresOnlyWithOutputAndLogicalEntity)
{
	Make("logic_probe", "desk");
	// The first three items share a name in different letter case and all have a connected output.
	// Only this one has both the output flag and a logical entity that exists: "b" lacks the flag
	// and "c" names an entity nobody made.
	CBaseEntity* reporting =
		Item("a", {{"itemName", "Stapler"}, {"qvItemOutput", "1"}, {"logicalEntity", "desk"}, {"StartEnabled", "1"},
				   {"OnItemPickUp", "probe,Hear,picked"}});
	CBaseEntity* silent = Item("b", {{"itemName", "stapler"}, {"StartEnabled", "1"}, {"OnItemPickUp", "probe,Hear,b"}});
	CBaseEntity* lost = Item("c", {{"itemName", "STAPLER"}, {"qvItemOutput", "1"}, {"logicalEntity", "nobody"},
								   {"StartEnabled", "1"}, {"OnItemPickUp", "probe,Hear,c"}});
	CBaseEntity* other = Item("d", {{"itemName", "Mug"}, {"StartEnabled", "1"}});
	ASSERT_TRUE(reporting && silent && lost && other);

	ClientFires("QV_item_delete", {{"myName", "stapler"}});
	for (CBaseEntity* item : {reporting, silent, lost})
	{
		EXPECT_TRUE(Hidden(item));
		EXPECT_FALSE(Clickable(item));
		EXPECT_FALSE(item->IsMarkedForDeletion()) << "it stays in the world";
	}
	EXPECT_FALSE(Hidden(other));
	EXPECT_TRUE(Clickable(other));
	// The caller is the logical entity the item names.
	EXPECT_EQ(HeardSorted(), std::vector<std::string>{"desk:picked"});

	ClientFires("QV_item_delete", {{"myName", "nothing"}});
	// The name fits the item "d", but FireGameEvent compares the event's own name first and
	// returns.
	ClientFires("QV_trigger", {{"myName", "Mug"}}); // another event of the family
	EXPECT_EQ(HeardSorted(), std::vector<std::string>{});
	EXPECT_FALSE(Hidden(other));
}

TEST_F(ItemsTest, ItemTriggersFireTheChosenSlotAtTheEntityItNames)
{
	Make("logic_probe", "copier");
	Make("logic_probe", "shredder");
	// Item2 and Item3 differ only in letter case, so a use of paper has to choose slot 3. Slot 2
	// is left without an entity, so choosing it by mistake would fire nothing.
	KeyList keys = {{"itemTrigName", "Office"},   {"Item1", "key"},       {"Item2", "paper"},
					{"Item3", "PAPER"},           {"usedOnMe1", "copier"}, {"usedOnMe3", "shredder"},
					{"OnItemuse1", "probe,Hear,1"}, {"OnItemuse2", "probe,Hear,2"}, {"OnItemuse3", "probe,Hear,3"}};
	// Spawned before deleteTrigger joins the list, so this trigger stays clickable after a use and
	// the second one does not.
	CBaseEntity* first = Make("QV_Item_Trigger", "first", keys);
	keys.push_back({"deleteTrigger", "1"});
	CBaseEntity* second = Make("QV_Item_Trigger", "second", keys);
	ASSERT_TRUE(first && second);
	for (CBaseEntity* trigger : {first, second})
	{
		EXPECT_EQ(trigger->cqvType, 2);
		EXPECT_TRUE(trigger->cqvIsOurInvTrig);
		EXPECT_EQ(trigger->GetSolid(), SHAPE_BBOX);
		EXPECT_EQ(trigger->GetMoveType(), MOVETYPE_NONE);
	}

	// Slot 3 (the last "paper") at the shredder, by both triggers of that name.
	ClientFires("QV_item_trigger", {{"myName", "office"}, {"itemName", "Paper"}});
	EXPECT_EQ(HeardSorted(), (std::vector<std::string>{"shredder:3", "shredder:3"}));
	EXPECT_TRUE(Clickable(first));
	EXPECT_FALSE(Clickable(second)) << "used up, but still there";
	EXPECT_FALSE(second->IsMarkedForDeletion());

	// An item none of the three: slot 1, at the copier.
	ClientFires("QV_item_trigger", {{"myName", "Office"}, {"itemName", "stapler"}});
	// The second trigger answers too, although it is no longer solid: a use event is matched by
	// name alone, and solidity is not looked at.
	EXPECT_EQ(HeardSorted(), (std::vector<std::string>{"copier:1", "copier:1"}));

	// Slot 2 has no entity: nothing fires, and the trigger stays clickable.
	CBaseEntity* third = Make("QV_Item_Trigger", "third", {{"itemTrigName", "desk"}, {"Item2", "paper"},
															{"deleteTrigger", "1"}, {"OnItemuse2", "probe,Hear,2"}});
	// deleteTrigger is set to show that it counts only after an output has fired: FireUseOutput
	// returns on a missing target before it reaches SetSolid.
	ClientFires("QV_item_trigger", {{"myName", "desk"}, {"itemName", "paper"}});
	EXPECT_EQ(HeardSorted(), std::vector<std::string>{});
	EXPECT_TRUE(Clickable(third));
}

TEST_F(ItemsTest, ClickableTriggersFireAtTheirTargetAndFollowTheInputs)
{
	Make("logic_probe", "lamp");
	CBaseEntity* trigger = Make("QV_Trigger", "switch",
								{{"QVTrigName", "LightSwitch"}, {"TargetEntity", "lamp"}, {"OnQVTrigUse", "probe,Hear,on"}});
	CBaseEntity* once = Make("QV_Trigger", "once",
							 {{"QVTrigName", "Button"}, {"TargetEntity", "lamp"}, {"deleteTrigger", "1"},
							  {"OnQVTrigUse", "probe,Hear,once"}});
	// It has no TargetEntity, so the lookup gives null and neither the output nor deleteTrigger
	// takes effect.
	CBaseEntity* aimless =
		Make("QV_Trigger", "aimless", {{"QVTrigName", "Nothing"}, {"deleteTrigger", "1"}, {"OnQVTrigUse", "probe,Hear,x"}});
	ASSERT_TRUE(trigger && once && aimless);
	EXPECT_EQ(trigger->cqvType, 4);
	// The item trigger sets this flag in its own Spawn, not in the base class the two share, so a
	// plain clickable trigger must not have it.
	EXPECT_FALSE(trigger->cqvIsOurInvTrig);

	ClientFires("QV_trigger", {{"myName", "lightswitch"}});
	ClientFires("QV_trigger", {{"myName", "button"}});
	ClientFires("QV_trigger", {{"myName", "nothing"}});
	EXPECT_EQ(HeardSorted(), (std::vector<std::string>{"lamp:on", "lamp:once"}));
	EXPECT_TRUE(Clickable(trigger));
	EXPECT_FALSE(Clickable(once));
	EXPECT_TRUE(Clickable(aimless)) << "no target: nothing fired, still clickable";

	// These inputs change the solid shape and nothing else, so they can be repeated in either
	// order.
	Fire(trigger, "MakeQVTrigger_NON_Clickable");
	EXPECT_FALSE(Clickable(trigger));
	Fire(trigger, "MakeQVTriggerClickable");
	EXPECT_EQ(trigger->GetSolid(), SHAPE_BBOX);
}

TEST_F(ItemsTest, TheInventoryManagerSendsItsThreeMessagesToTheLocalPlayer)
{
	CBaseEntity* manager = Make("QV_Aux_Inventory_Manager", "inventory", {{"InvMgr", "main"}});
	ASSERT_NE(manager, nullptr);
	ASSERT_NE(ConnectPlayer(), nullptr);
	std::vector<HostUserMessage>& sent = TestHost().Clients().Messages();
	// Drops whatever was sent up to now, so that the three inputs account for the whole list.
	sent.clear();
	Fire(manager, "Add_QVItem", "Key:ui/key:ui/key_big");
	// An integer is accepted by the input, but only a string's text is sent, so this message
	// carries an empty text.
	FireValue(manager, "Remove_QVItem", Int(3));
	Fire(manager, "Replace_QVItem", "Mug");
	ASSERT_EQ(sent.size(), 3u);
	const char* names[] = {"QVAddItemData", "QVRemoveItemData", "QVReplaceItemData"};
	// The lengths count the closing zero byte: 21 characters make 22 bytes, the empty text is a
	// single byte and "Mug" takes 4.
	const std::string bytes[] = {std::string("Key:ui/key:ui/key_big", 22), std::string("", 1), std::string("Mug", 4)};
	for (size_t i = 0; i < 3; ++i)
	{
		EXPECT_EQ(sent[i].name, names[i]);
		EXPECT_TRUE(sent[i].reliable);
		EXPECT_EQ(sent[i].recipients, std::vector<int>{1});
		EXPECT_EQ(std::string(sent[i].bytes.begin(), sent[i].bytes.end()), bytes[i]);
	}
}

TEST_F(ItemsTest, TheListenersComeAndGoWithTheirEntities)
{
	// The capture must begin before the entities are made, because the listeners are hooked, and
	// the messages logged, in their constructors.
	qv::LogCapture log;
	CBaseEntity* item = Item("i", {{"itemName", "Key"}});
	CBaseEntity* trigger = Make("QV_Item_Trigger", "t", {});
	CBaseEntity* clickable = Make("QV_Trigger", "c", {});
	EXPECT_NE(log.Text().find("Item Listener hooked!\n"), std::string::npos);
	EXPECT_NE(log.Text().find("Item Trigger Listener hooked!\n"), std::string::npos);
	EXPECT_NE(log.Text().find("QVTrigger Listener hooked!\n"), std::string::npos);
	// Removal must be immediate: an entity merely marked for deletion would still exist when the
	// events below are fired.
	for (CBaseEntity* entity : {item, trigger, clickable})
		UTIL_RemoveImmediate(entity);
	// Nobody is left to be called on freed memory.
	ClientFires("QV_item_delete", {{"myName", "Key"}});
	ClientFires("QV_item_trigger", {{"myName", ""}});
	ClientFires("QV_trigger", {{"myName", ""}});
	Settle();
}

// The supply crate breaking open, and the suit picked up.
#include "server/items/items_test_util.h"

#include <string>

#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/items/item_crate.h"
#include "server/vehicles/vehicle_base.h"

namespace
{
// Stands in the test for anything a player drives.
class CTestCar : public CBaseEntity
{
public:
	QV_CLASS(CTestCar, CBaseEntity);
	// A vehicle that is not null is what OnBreaking looks for in the breaker, so this entity takes
	// the path that skips ActivateWhenAtRest.
	IServerVehicle* GetServerVehicle() override { return &m_vehicle; }
	CBaseServerVehicle m_vehicle;
};
QV_ENTITY_FACTORY(test_car, CTestCar);

class ItemCrateTest : public ItemsTest
{
protected:
	// Spawns a crate through its map keys, as a level would. The count's text lives in a local
	// string because the key list holds only a pointer to it. The result is null if the spawned
	// entity is no crate.
	CItem_ItemCrate* Crate(const char* itemClass, int count)
	{
		const std::string text = std::to_string(count);
		return dynamic_cast<CItem_ItemCrate*>(
			Spawn("item_item_crate", {{"ItemClass", itemClass}, {"ItemCount", text.c_str()}}, Vector(-200, 200, 0)));
	}

	// Removed entities can still turn up in the list, so they are filtered out here and the counts
	// cover live ones only.
	std::vector<CBaseEntity*> All(const char* className)
	{
		std::vector<CBaseEntity*> found;
		for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, className); entity;
			 entity = gEntList.FindEntityByClassname(entity, className))
			if (!Removed(entity))
				found.push_back(entity);
		return found;
	}
};

// Runs one crate per case and checks how many items come out, whether they wait to settle, and
// where they start.
TEST_F(ItemCrateTest, ABrokenCrateReleasesItsItemsReadyOnlyForADriver)
{
	CBaseEntity* car = Spawn("test_car");
	const struct
	{
		const char* itemClass;
		int count;
		bool byCar;
		size_t released;
	} cases[] = {
		{"item_healthvial", 3, false, 3},
		{"item_healthvial", 2, true, 2},
		{"item_box_buckshot", 0, false, 0},
		{"item_nothing_at_all", 2, false, 0},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::string(c.itemClass) + (c.byCar ? " by a car" : ""));
		// Leftovers of the previous case would be counted as released: the three vials of the
		// first case would turn the second case's 2 into 5.
		for (CBaseEntity* old : All(c.itemClass))
			UTIL_Remove(old);
		CItem_ItemCrate* crate = Crate(c.itemClass, c.count);
		ASSERT_NE(crate, nullptr);
		Vector mins, maxs;
		// The bounds are read before the break, while the crate still stands, and serve as the
		// reference for the item positions.
		crate->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		// Capturing starts after the crate has spawned, so only warnings from the break itself
		// count.
		qv::LogCapture log;
		// The breaker alone decides whether the items settle first. The damage names the player in
		// both cases, so a car as breaker is the one difference.
		crate->Break(c.byCar ? car : player, CTakeDamageInfo(player, player, 100.0f, 0x80));
		EXPECT_TRUE(Removed(crate));
		EXPECT_EQ(log.Warnings(), "") << "a class nothing makes breaks quietly";
		const std::vector<CBaseEntity*> released = All(c.itemClass);
		ASSERT_EQ(released.size(), c.released);
		for (CBaseEntity* item : released)
		{
			CItem* pickup = dynamic_cast<CItem*>(item);
			ASSERT_NE(pickup, nullptr);
			EXPECT_EQ(pickup->m_bActivateWhenAtRest, !c.byCar);
			const Vector at = item->GetAbsOrigin();
			for (int axis = 0; axis < 3; ++axis)
			{
				// Works out the same middle half that OnBreaking draws from. With mins at -20 and
				// maxs at 20 the limits are -10 and 10, and 0.01 allows for float rounding.
				const float low = mins[axis] + 0.25f * (maxs[axis] - mins[axis]);
				const float high = mins[axis] + 0.75f * (maxs[axis] - mins[axis]);
				EXPECT_GE(at[axis], low - 0.01f);
				EXPECT_LE(at[axis], high + 0.01f);
			}
		}
	}
}

TEST_F(ItemCrateTest, ACrateWithoutAnItemClassIsRemovedWithAWarning)
{
	for (const char* itemClass : {static_cast<const char*>(nullptr), ""})
	{
		qv::LogCapture log;
		// A null entry stands for leaving the key out altogether.
		CBaseEntity* crate =
			itemClass ? Spawn("item_item_crate", {{"ItemClass", itemClass}}) : Spawn("item_item_crate");
		ASSERT_NE(crate, nullptr);
		EXPECT_TRUE(Removed(crate));
		// The removed crate can still be asked for its index here, since no tick has run since the
		// spawn.
		const std::string expected = "CItem_ItemCrate(" + std::to_string(crate->entindex()) +
									 "):  CRATE_SPECIFIC_ITEM with NULL ItemClass string (deleted)!!!\n";
		EXPECT_NE(log.Warnings().find(expected), std::string::npos) << log.Text();
	}
}

TEST_F(ItemCrateTest, TheSuitLogsOnOnceWithTheSentenceItsFlagChooses)
{
	const struct
	{
		int spawnFlags;
		const char* sentence;
	} cases[] = {{0, "!VUX_AAx"}, {1, "!VUX_A0"}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.sentence);
		// The suit worn since the previous case has to come off, or MyTouch would refuse the new
		// one.
		player->RemoveAllItems(true);
		ASSERT_FALSE(player->IsSuitEquipped());
		Sounds().clear();
		const std::string flags = std::to_string(c.spawnFlags);
		CItem* suit = dynamic_cast<CItem*>(Spawn("item_suit", {{"spawnflags", flags.c_str()}}));
		ASSERT_NE(suit, nullptr);
		suit->Touch(player);
		EXPECT_TRUE(player->IsSuitEquipped());
		EXPECT_TRUE(Removed(suit));
		EXPECT_EQ(Played(c.sentence), 1);

		// Worn already: the next suit stays where it lies.
		CItem* spare = dynamic_cast<CItem*>(Spawn("item_suit"));
		// Clears the log-on sentence of the first suit, so the count below belongs to the spare
		// alone.
		Sounds().clear();
		spare->Touch(player);
		EXPECT_FALSE(Removed(spare));
		EXPECT_EQ(Played("!VUX_"), 0);
		UTIL_Remove(spare);
	}
}

TEST_F(ItemCrateTest, ThePickupsOtherEntitiesAskForByNameAreMade)
{
	// A breakable's item list, the world item's two types, the resupply drop and its tables.
	for (const char* className :
		 {"item_battery", "item_healthkit", "item_healthvial", "item_suit", "item_ammo_pistol",
		  "item_ammo_pistol_large", "item_ammo_smg1", "item_ammo_smg1_large", "item_ammo_ar2", "item_ammo_ar2_large",
		  "item_box_buckshot", "item_flare_round", "item_box_flare_rounds", "item_rpg_round", "item_box_sniper_rounds",
		  "item_ammo_smg1_grenade", "item_ammo_357", "item_ammo_crossbow", "item_dynamic_resupply"})
	{
		// Creating without spawning is enough to prove that a factory is registered under the
		// name.
		CBaseEntity* made = CreateEntityByName(className);
		ASSERT_NE(made, nullptr) << className;
		UTIL_Remove(made);
	}
	// A world item of type 45 is the suit.
	CBaseEntity* world = Spawn("world_items", {{"type", "45"}}, Vector(0, 300, 0));
	// The world item replaces itself: it is gone, and an item_suit exists in its place.
	EXPECT_TRUE(Removed(world));
	EXPECT_NE(gEntList.FindEntityByClassname(nullptr, "item_suit"), nullptr);
}
} // namespace

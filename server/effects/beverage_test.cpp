// The vending machine under the host: cans dropped one at a time, their
// skins, and who may take one.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/host/host_services.h"
#include "server/effects/beverage.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
class BeverageTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		ConnectViewers();
	}
	static std::vector<CItemSoda*> Cans()
	{
		std::vector<CItemSoda*> cans;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "item_sodacan"); e;
			 e = gEntList.FindEntityByClassname(e, "item_sodacan"))
			cans.push_back(static_cast<CItemSoda*>(e));
		return cans;
	}
};

TEST_F(BeverageTest, CansDropOneAtATimeUntilTheCountRunsOut)
{
	auto* machine = static_cast<CEnvBeverage*>(Make("env_beverage", "machine", {{"health", "2"}, {"origin", "300 300 64"}}));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	player->SetHealth(50);

	Fire(machine, "Activate");
	Fire(machine, "Activate"); // a can is waiting
	ASSERT_EQ(Cans().size(), 1u);
	EXPECT_EQ(machine->GetHealth(), 1);
	CItemSoda* can = Cans()[0];
	EXPECT_EQ(can->GetOwnerEntity(), machine);
	RunFor(0.6f); // it becomes a trigger

	// A non-player's touch leaves the can and the dispenser waiting.
	can->CanTouch(machine);
	EXPECT_TRUE(machine->m_CanInDispenser);
	RunTicks(1);
	ASSERT_EQ(Cans().size(), 1u);

	can->CanTouch(player);
	EXPECT_EQ(player->GetHealth(), 51);
	EXPECT_FALSE(machine->m_CanInDispenser);
	RunTicks(1);
	EXPECT_TRUE(Cans().empty());

	Fire(machine, "Activate");
	ASSERT_EQ(Cans().size(), 1u);
	Cans()[0]->CanTouch(player);
	RunTicks(1);
	Fire(machine, "Activate"); // empty
	EXPECT_TRUE(Cans().empty());
	EXPECT_EQ(machine->GetHealth(), 0);
	UTIL_Remove(machine);
	RunTicks(1);
}

// Type 6 draws each can's skin from the engine's stream; the map's key is matched whatever its case.
TEST_F(BeverageTest, NoHealthHoldsTenAndTypeSixDrawsEverySkin)
{
	auto* machine = static_cast<CEnvBeverage*>(Make("env_beverage", "machine", {{"BeverageType", "6"}}));
	EXPECT_EQ(machine->GetHealth(), 10);
	machine->m_iHealth = 1000;
	CHostRandom replay;
	enginerandom->SetSeed(5309);
	replay.SetSeed(5309);
	std::set<int> skins;
	for (int i = 0; i < 200; ++i)
	{
		Fire(machine, "Activate");
		std::vector<CItemSoda*> cans = Cans();
		ASSERT_EQ(cans.size(), 1u);
		EXPECT_EQ(cans[0]->m_nSkin, replay.RandomInt(0, 5)) << "can " << i;
		skins.insert(cans[0]->m_nSkin);
		machine->m_CanInDispenser = false;
		UTIL_RemoveImmediate(cans[0]);
	}
	EXPECT_EQ(skins, (std::set<int>{0, 1, 2, 3, 4, 5}));

	auto* fixed = static_cast<CEnvBeverage*>(Make("env_beverage", "fixed", {{"beveragetype", "3"}}));
	Fire(fixed, "Activate");
	ASSERT_EQ(Cans().size(), 1u);
	EXPECT_EQ(Cans()[0]->m_nSkin, 3);
	UTIL_RemoveImmediate(Cans()[0]);
	UTIL_Remove(machine);
	UTIL_Remove(fixed);
	RunTicks(1);
}
} // namespace

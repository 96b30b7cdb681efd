// The entity maker under the host with two players: when it stamps its
// template by itself, and what a player in front of it or behind it changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/entity_maker.h"
#include "server/entity/entitylist.h"
#include "server/entry/mapentities.h"
#include "server/player/player.h"

namespace
{
// Gives each test two connected players who look away from the maker and a point template called
// "crates", and counts spawns through the maker's output.
class EntityMakerTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		// Comes before the Look calls, which need the players to exist.
		ConnectViewers();
		// Both players stand west of the maker, looking further west: nobody faces it.
		Look(1, Vector(-200, 0, 0), 180.0f);
		Look(2, Vector(-200, 60, 0), 180.0f);
		MapEntity_ParseAllEntities("{ \"classname\" \"point_template\" \"targetname\" \"crates\" \"Template01\" \"crate\" }\n"
								   "{ \"classname\" \"info_target\" \"targetname\" \"crate\" \"origin\" \"0 0 0\" }\n",
								   nullptr, true);
	}
	// The angle goes into the next command as well as the player, because a command carries its
	// own view angles and would otherwise turn the player back on the next tick.
	void Look(int client, const Vector& origin, float yaw)
	{
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(client));
		ASSERT_NE(player, nullptr);
		player->SetAbsOrigin(origin);
		player->pl.v_angle = QAngle(0, yaw, 0);
		Clients().NextCommand(client).viewAngles = QAngle(0, yaw, 0);
	}
	// The flags are the decimal sum of the maker's spawn flags. The output sends "spawned" to the
	// probe, which is what Spawned counts.
	CEnvEntityMaker* Maker(const char* flags)
	{
		return static_cast<CEnvEntityMaker*>(Make("env_entity_maker", "maker",
												  {{"origin", "0 0 40"},
												   {"EntityTemplate", "crates"},
												   {"spawnflags", flags},
												   {"OnEntitySpawned", "probe,Hear,spawned,0,-1"}}));
	}
	// Clears what was heard, so each call reports just the spawns since the last one.
	int Spawned()
	{
		int count = 0;
		for (const std::string& heard : Heard())
			count += heard == "maker:spawned";
		Heard().clear();
		return count;
	}
};
} // namespace

TEST_F(EntityMakerTest, AnAutomaticMakerThatWaitsSpawnsAgainOnlyOnceItsInstanceIsGone)
{
	// 7 is automatic (1), wait for destruction (2) and ignore facing (4).
	CEnvEntityMaker* maker = Maker("7");
	RunTicks(1);
	EXPECT_EQ(Spawned(), 1) << "an automatic maker spawns at activation";
	CBaseEntity* first = maker->m_hCurrentInstance.Get();
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->GetAbsOrigin(), Vector(0, 0, 40));
	// Long enough for several half-second checks, each of which must be held back by the living
	// instance.
	RunFor(2.0f);
	EXPECT_EQ(Spawned(), 0);
	UTIL_Remove(first);
	RunFor(1.0f);
	EXPECT_EQ(Spawned(), 1);
	EXPECT_NE(maker->m_hCurrentInstance.Get(), nullptr);
}

TEST_F(EntityMakerTest, ABlockerThatHasNotMovedBlocksUntilItMoves)
{
	// 5 is automatic (1) and ignore facing (4). Without the waiting flag, the unmoved blocker is
	// what holds the maker back.
	CEnvEntityMaker* maker = Maker("5");
	RunTicks(1);
	ASSERT_EQ(Spawned(), 1);
	CBaseEntity* first = maker->m_hCurrentInstance.Get();
	RunFor(2.0f);
	EXPECT_EQ(Spawned(), 0) << "the instance still stands where it was made";
	first->SetAbsOrigin(Vector(500, 500, 40));
	// Just over the half-second interval, so one check falls inside; the new instance then blocks
	// the spot in turn.
	RunFor(0.6f);
	EXPECT_EQ(Spawned(), 1) << "moved away, the spot is traced and found clear";
}

TEST_F(EntityMakerTest, APlayerFacingTheMakerStopsAnAutomaticSpawnAndOneBehindDoesNot)
{
	// 3 is automatic (1) and wait for destruction (2), so facing players count.
	CEnvEntityMaker* maker = Maker("3");
	RunTicks(1);
	ASSERT_EQ(Spawned(), 1);
	// Player 1 turns towards the maker; a wall between them would not matter.
	Look(1, Vector(-200, 0, 0), 30.0f);
	// With the instance gone, neither the waiting flag nor a blocker can explain a missing spawn;
	// the facing player is what remains.
	UTIL_Remove(maker->m_hCurrentInstance.Get());
	RunFor(2.0f);
	EXPECT_EQ(Spawned(), 0) << "faced from anywhere in front";
	EXPECT_TRUE(maker->IsFacedByPlayer());
	Look(1, Vector(-200, 0, 0), 180.0f);
	RunFor(0.6f);
	EXPECT_FALSE(maker->IsFacedByPlayer());
	EXPECT_EQ(Spawned(), 1) << "turned away, the maker spawns";

	// "ForceSpawn" minds the player only with its own flag.
	Look(2, Vector(-200, 60, 0), 0.0f);
	// Player 2 now faces the maker, but flags of 3 lack the 16 that would make the input care.
	Fire(maker, "ForceSpawn");
	RunTicks(1);
	EXPECT_EQ(Spawned(), 1);
	CEnvEntityMaker* shy = static_cast<CEnvEntityMaker*>(Make(
		"env_entity_maker", "shy",
		{{"origin", "0 200 40"}, {"EntityTemplate", "crates"}, {"spawnflags", "16"}, {"OnEntitySpawned", "probe,Hear,spawned,0,-1"}}));
	// Flag 16 alone makes the input refuse while player 2, looking east, has this maker in the
	// front half of the view.
	Fire(shy, "ForceSpawn");
	RunTicks(1);
	EXPECT_TRUE(Heard().empty());
}

TEST_F(EntityMakerTest, MissingTemplatesWarn)
{
	{
		qv::LogCapture log;
		CBaseEntity* bare = Make("env_entity_maker", "bare", {{"spawnflags", "1"}});
		// A handle reads null once its entity is gone, where the raw pointer would dangle after
		// the tick.
		EHANDLE handle(bare);
		EXPECT_TRUE(log.Contains("env_entity_maker bare has no template entity!")) << log.Text();
		RunTicks(1);
		EXPECT_EQ(handle.Get(), nullptr) << "removed at activation";
	}
	qv::LogCapture log;
	CBaseEntity* lost = Make("env_entity_maker", "lost", {{"EntityTemplate", "nowhere"}});
	Fire(lost, "ForceSpawn");
	// The second request shows that a failed search is not remembered: it looks and warns again.
	Fire(lost, "ForceSpawn");
	const std::string warning = "env_entity_maker lost failed to find template nowhere.";
	int warnings = 0;
	for (size_t at = log.Text().find(warning); at != std::string::npos; at = log.Text().find(warning, at + 1))
		++warnings;
	EXPECT_EQ(warnings, 2) << "one warning per attempt: " << log.Text();
}

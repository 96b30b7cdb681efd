// The player's double under the host: the take-over states the player keeps,
// a "QV_playerScripted" sequence that carries the player along with it, a load
// in the middle of a take-over, and the model switch.
#include "server/game_layer/qv_playernpc.h"

#include <gtest/gtest.h>

#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/game_layer/gamelayer_test_util.h"
#include "server/game_layer/qv_player.h"
#include "shared/entity/entity_consts.h"

namespace
{
// The order of the two helpers matters: the player links to a double that already exists when he
// spawns, so a test that wants the pair calls SpawnDouble before Player.
class PlayerDoubleTest : public GameLayerTest
{
protected:
	void SetUp() override
	{
		GameLayerTest::SetUp();
		// The top of the box lies at z = 0, the height the double is spawned at, so there is
		// ground under it and the player.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	QVplayerNPC* SpawnDouble()
	{
		return static_cast<QVplayerNPC*>(Make("qv_PlayerNPC", "double", {{"origin", "0 0 0"}}));
	}
	QVplayer* Player() { return ToQVPlayer(ConnectPlayer()); }
	static bool Hidden(CBaseEntity* entity) { return (entity->GetEffects() & EFFECTF_NODRAW) != 0; }
};
} // namespace

// The states form a ring: a take-over request moves 0 to 1, PreThink moves 1 to 2, where the
// double has the player's place, a request moves 2 to 3, and PreThink moves 3 back to 0. A release
// asked for in state 0 or 1 changes nothing, while in state 2 either kind of request leads to 3.
TEST_F(PlayerDoubleTest, TakeOverAndReleaseRequestsMoveTheStatesTheyMay)
{
	QVplayerNPC* npc = SpawnDouble();
	QVplayer* player = Player();
	ASSERT_EQ(player->GetCompanion(), npc) << "linked at the player's spawn";
	EXPECT_TRUE(Hidden(npc));
	// The mask is 0x02801801 plus 0x58000000, so this one comparison demands the first group of
	// bits and rules out the second, which the next check requires in the entity flags.
	EXPECT_EQ(npc->CapabilitiesGet() & 0x5A801801, 0x02801801);
	EXPECT_EQ(npc->GetEFlags() & 0x58000000, 0x58000000) << "engine-side flags, not capabilities";
	struct
	{
		int from;
		bool takeOver;
		int to;
	} cases[] = {{0, true, 1}, {1, true, 1}, {2, true, 3}, {3, true, 3},
				 {0, false, 0}, {1, false, 1}, {2, false, 3}, {3, false, 3}};
	for (const auto& c : cases)
	{
		// Walk the player to the starting state by the requests and pre-thinks themselves.
		while (player->GetCompanionState() != c.from)
		{
			// The fourth case leaves state 3, for example, so one PreThink gives the 0 that the
			// fifth starts from. The walk can only end with a linked double, because PreThink
			// stays at 1 without one; the ASSERT on GetCompanion keeps this loop from running
			// forever.
			if (player->GetCompanionState() == 0 || player->GetCompanionState() == 2)
				player->RequestCompanionTakeover(true);
			else
				player->PreThink();
		}
		player->RequestCompanionTakeover(c.takeOver);
		EXPECT_EQ(player->GetCompanionState(), c.to) << c.from << (c.takeOver ? " take-over" : " release");
	}
}

TEST_F(PlayerDoubleTest, WithoutADoubleThePreThinkChangesNothing)
{
	QVplayer* player = Player();
	ASSERT_EQ(g_pPlayerNPC, nullptr);
	const Vector where = player->GetAbsOrigin();
	player->RequestCompanionTakeover(true);
	EXPECT_EQ(player->GetCompanionState(), 1);
	player->PreThink();
	EXPECT_EQ(player->GetCompanionState(), 1);
	EXPECT_FALSE(Hidden(player));
	EXPECT_EQ(player->GetAbsOrigin(), where);
}

TEST_F(PlayerDoubleTest, AScriptedSequenceOnTheDoubleCarriesThePlayerAndGivesHimBack)
{
	QVplayerNPC* npc = SpawnDouble();
	QVplayer* player = Player();
	EXPECT_EQ(npc->Classify(), 0);
	EXPECT_EQ(npc->GetSoundInterests(), 0);
	CBaseEntity* sequence = Make("QV_playerScripted", "scene",
								 {{"m_iszEntity", "double"}, {"m_iszPlay", "nod"}, {"m_fMoveTo", "4"},
								  {"origin", "200 40 0"}, {"angles", "0 90 0"}});
	ASSERT_NE(sequence, nullptr);
	RunTicks(2); // the node graph finishes its start first
	Fire(sequence, "BeginSequence");
	RunTicks(2);
	// The sequence's start only asks for the take-over; it is the player's PreThink that hides
	// him, makes him non-solid and moves him to the double.
	player->PreThink();
	EXPECT_EQ(player->GetCompanionState(), 2);
	EXPECT_TRUE(Hidden(player));
	EXPECT_EQ(player->GetSolid(), SHAPE_NONE);
	EXPECT_FALSE(Hidden(npc));
	EXPECT_LT((player->GetAbsOrigin() - Vector(200, 40, 0)).Length(), 1.0f) << "carried to the double";

	// The limit of 200 ticks makes a sequence that never gives the player back fail at the state
	// check below instead of hanging the test.
	for (int i = 0; i < 200 && player->GetCompanionState() != 0; ++i)
	{
		RunTicks(1);
		player->PreThink();
	}
	EXPECT_EQ(player->GetCompanionState(), 0);
	EXPECT_FALSE(Hidden(player));
	EXPECT_EQ(player->GetSolid(), SHAPE_BBOX);
	EXPECT_TRUE(Hidden(npc));
	EXPECT_NEAR(player->GetAbsAngles().y, 90.0f, 0.01f) << "facing the double's way";
	// Length2D leaves height out, so only the horizontal place has to match after the release.
	EXPECT_LT((player->GetAbsOrigin() - Vector(200, 40, 0)).Length2D(), 1.0f) << "where the double stands";
}

TEST_F(PlayerDoubleTest, AGoalGivenWhileTakenOverEndsTheTakeOver)
{
	QVplayerNPC* npc = SpawnDouble();
	QVplayer* player = Player();
	player->RequestCompanionTakeover(true);
	player->PreThink();
	ASSERT_EQ(player->GetCompanionState(), 2);
	// The goal is stored as usual and also acts as a release: the state goes to 3 at once, but the
	// player is only shown again by the PreThink that follows.
	npc->SetGoalEnt(m_probe);
	EXPECT_EQ(npc->GetGoalEnt(), m_probe);
	EXPECT_EQ(player->GetCompanionState(), 3);
	player->PreThink();
	EXPECT_EQ(player->GetCompanionState(), 0);
	EXPECT_FALSE(Hidden(player));
}

// The player takes the double at his spawn; one that spawns later is never his.
TEST_F(PlayerDoubleTest, ADoubleSpawnedAfterThePlayerIsNotLinked)
{
	QVplayer* player = Player();
	QVplayerNPC* late = SpawnDouble();
	// The global pointer follows the double's own spawn, while GetCompanion is the player's link,
	// so the first can be set with the second still null.
	ASSERT_EQ(g_pPlayerNPC, late);
	RunTicks(5);
	EXPECT_EQ(player->GetCompanion(), nullptr);
	EXPECT_FALSE(Hidden(late)) << "it stays as it spawned";
}

TEST_F(PlayerDoubleTest, ALoadInTheMiddleOfATakeOverKeepsTheDouble)
{
	SpawnDouble();
	QVplayer* player = Player();
	player->RequestCompanionTakeover(true);
	player->PreThink();
	ASSERT_TRUE(Hidden(player));
	// The load replaces the entities, so npc and player pointers from before it must not be used;
	// both are looked up again below.
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());

	auto* restored = dynamic_cast<QVplayerNPC*>(gEntList.FindEntityByName(nullptr, "double"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(g_pPlayerNPC, restored) << "the restored double is the player's";
	// Edict 0 is the world and the first client has edict 1, so this finds the restored player.
	player = ToQVPlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	player->PreThink();
	EXPECT_EQ(player->GetCompanion(), restored);
	EXPECT_EQ(player->GetCompanionState(), 0);
	EXPECT_FALSE(Hidden(player)) << "seen again";
	EXPECT_EQ(player->GetSolid(), SHAPE_BBOX);

	// And it can take the player's place again.
	player->RequestCompanionTakeover(true);
	player->PreThink();
	EXPECT_EQ(player->GetCompanionState(), 2);
}

// The switch precaches nothing of its own: one of the player's character models is set, any other is named
// and changes nothing.
TEST_F(PlayerDoubleTest, TheModelSwitchSetsAPrecachedModelAndRefusesAnyOther)
{
	QVplayerNPC* npc = SpawnDouble();
	QVplayer* player = Player();
	CBaseEntity* modelSwitch = Make("qv_PlayerModelSwitch", "dress", {{"model", "models/characters/boss.mdl"}});
	Fire(modelSwitch, "Enable");
	EXPECT_STREQ(STRING(player->GetModelName()), "models/characters/boss.mdl");
	EXPECT_STREQ(STRING(npc->GetModelName()), "models/characters/boss.mdl") << "passed on to the double";

	// Two ways to be refused: a switch with no model key, and one whose model is not among the
	// player's character models.
	for (const char* name : {"bare", "mannequin"})
	{
		CBaseEntity* other = std::string(name) == "bare"
								 ? Make("qv_PlayerModelSwitch", name)
								 : Make("qv_PlayerModelSwitch", name, {{"model", "models/characters/mannequin.mdl"}});
		// The capture starts after the switch is made, so the message must come from the Enable
		// input and not from the spawn.
		qv::LogCapture log;
		Fire(other, "Enable");
		EXPECT_TRUE(log.Contains(std::string("qv_PlayerModelSwitch ") + name + ": model")) << log.Text();
		EXPECT_STREQ(STRING(player->GetModelName()), "models/characters/boss.mdl") << "nothing changes";
	}
}

// The enemy finder under the in-process host: its distance window, sight
// through walls, the class of its squad, its view cone check and switching.
#include "server/npc/npc_enemyfinder.h"

#include <string>

#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/damage_test_util.h"
#include "server/entry/entityfactory.h"
#include "server/player/kr2_classes.h"

namespace
{
// A squad member of a class other than the finder's.
class CFinderSquadMate : public CTestSampleNPC
{
public:
	QV_CLASS(CFinderSquadMate, CTestSampleNPC);
	void Spawn() override
	{
		// Added before the base Spawn, so the capability is already there while the NPC is set up.
		CapabilitiesAdd(bits_CAP_SQUAD);
		BaseClass::Spawn();
	}
	int Classify() override { return CLASS_COMBINE; }
};

class EnemyFinderTest : public EntityLevelTest
{
protected:
	// Spawn reads the field of view and the maximum distance, so the keys must be in place before
	// DispatchSpawn. The finder sits at the world origin, which makes a target's coordinate its
	// distance.
	CNPC_EnemyFinder* MakeFinder(NPCKeys keys, int spawnFlags = 0)
	{
		auto* finder = static_cast<CNPC_EnemyFinder*>(CreateEntityByName("npc_enemyfinder"));
		finder->KeyValue("spawnflags", std::to_string(spawnFlags).c_str());
		for (const auto& key : keys)
			finder->KeyValue(key.first, key.second);
		finder->SetAbsOrigin(vec3_origin);
		DispatchSpawn(finder);
		return finder;
	}
};
} // namespace
// Registers the class under the name that the squad test passes to SpawnGenericNPC.
QV_ENTITY_FACTORY(test_finder_squadmate, CFinderSquadMate);

// No spawn flag asks for sight, so the window alone decides and FVisible must agree with
// IsValidEnemy in each row.
TEST_F(EnemyFinderTest, SensesOnlyWithinItsDistanceWindow)
{
	struct Case
	{
		const char* minDist;
		const char* maxDist;
		float distance;
		bool senses;
	} cases[] = {
		{"0", "0", 5000.0f, true},	   // no upper limit
		{"200", "0", 150.0f, false},   // the lower limit holds without an upper one
		{"200", "0", 200.0f, true},
		{"100", "300", 300.0f, true},
		{"100", "300", 301.0f, false},
		{"100", "300", 99.0f, false},
	};
	CDamageTarget* target = CreateDamageTarget("target", vec3_origin);
	for (const Case& c : cases)
	{
		// A fresh finder for each row, since the limits are given as keys before the spawn.
		CNPC_EnemyFinder* finder = MakeFinder({{"MinSearchDist", c.minDist}, {"MaxSearchDist", c.maxDist}});
		target->SetAbsOrigin(Vector(c.distance, 0, 0));
		EXPECT_EQ(finder->FVisible(target), c.senses) << c.minDist << ".." << c.maxDist << " at " << c.distance;
		EXPECT_EQ(finder->IsValidEnemy(target), c.senses) << c.minDist << ".." << c.maxDist << " at " << c.distance;
		UTIL_Remove(finder);
	}
}

TEST_F(EnemyFinderTest, AWallHidesTheTargetOnlyWhenSightIsAskedFor)
{
	CDamageTarget* target = CreateDamageTarget("target", Vector(200, 0, 0));
	// The wall fills x from 90 to 110 and y from -50 to 50, across the line from the finder to the
	// target at x = 200. Moved to y = 200, the target is clear of it.
	TestHost().EngineTrace().AddWorldBox(Vector(90, -50, -50), Vector(110, 50, 100), 1);
	CNPC_EnemyFinder* blind = MakeFinder({});
	EXPECT_TRUE(blind->FVisible(target));
	EXPECT_TRUE(blind->IsValidEnemy(target));
	// The first value sends FVisible through the base class, the second through the finder's own
	// trace. IsValidEnemy traces in both cases.
	for (int flags : {static_cast<int>(CNPC_EnemyFinder::SF_ENEMY_FINDER_CHECK_VIS),
					  CNPC_EnemyFinder::SF_ENEMY_FINDER_CHECK_VIS | CNPC_EnemyFinder::SF_ENEMY_FINDER_APC_VIS})
	{
		CNPC_EnemyFinder* seeing = MakeFinder({}, flags);
		EXPECT_FALSE(seeing->FVisible(target)) << flags;
		EXPECT_FALSE(seeing->IsValidEnemy(target)) << flags;
		target->SetAbsOrigin(Vector(0, 200, 0));
		EXPECT_TRUE(seeing->FVisible(target)) << flags;
		EXPECT_TRUE(seeing->IsValidEnemy(target)) << flags;
		// Back behind the wall for the next set of flags.
		target->SetAbsOrigin(Vector(200, 0, 0));
	}
}

TEST_F(EnemyFinderTest, TakesTheClassOfItsSquadAndNoneAlone)
{
	CNPC_EnemyFinder* alone = MakeFinder({});
	EXPECT_EQ(alone->Classify(), CLASS_NONE);
	CNPC_EnemyFinder* finder = MakeFinder({{"squadname", "alpha"}});
	// The finder is in a squad, but Classify passes over finders, so it still has no class to
	// take.
	EXPECT_EQ(finder->Classify(), CLASS_NONE);
	SpawnGenericNPC("mate", Vector(0, 100, 0), {{"squadname", "alpha"}}, "test_finder_squadmate");
	// Gives the mate time to start up and join the squad before the class is asked for again.
	RunTicks(2);
	EXPECT_EQ(finder->Classify(), CLASS_COMBINE);
}

TEST_F(EnemyFinderTest, AFieldOfViewOutOfRangeIsCorrectedWithAMessage)
{
	// The message goes out through DevMsg, which needs the developer level raised to reach the
	// log.
	DeveloperLevel developer(1);
	struct Case
	{
		const char* given;
		float kept;
		bool message;
	} cases[] = {{"-1.5", 0.5f, true}, {"1.2", 1.0f, true}, {"-1", -1.0f, false}, {"0.25", 0.25f, false}};
	// The row with exactly -1 shows that the bound itself is accepted without a message.
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		CNPC_EnemyFinder* finder = MakeFinder({{"FieldOfView", c.given}});
		EXPECT_FLOAT_EQ(finder->GetFieldOfView(), c.kept) << c.given;
		EXPECT_EQ(log.Contains("ERROR: EnemyFinder field of view must be between -1.0 and 1.0\n"), c.message)
			<< c.given;
		UTIL_Remove(finder);
	}
}

TEST_F(EnemyFinderTest, StartsOffUntilTurnedOnAndTurnsOffAgain)
{
	CNPC_EnemyFinder* finder = MakeFinder({{"StartOn", "0"}});
	// The think is cleared in StartNPC and not in Spawn, so a few ticks have to pass before the
	// check means anything.
	RunTicks(3);
	EXPECT_EQ(finder->GetThink(), nullptr);
	finder->AcceptInput("TurnOn", nullptr, nullptr, variant_t(), 0);
	// Checked without a tick in between: the input itself sets the think.
	EXPECT_NE(finder->GetThink(), nullptr);
	RunTicks(3);
	finder->AcceptInput("TurnOff", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(finder->GetThink(), nullptr);

	CNPC_EnemyFinder* on = MakeFinder({{"StartOn", "1"}});
	RunTicks(3);
	EXPECT_NE(on->GetThink(), nullptr);
	EXPECT_EQ(on->GetState(), NPC_STATE_ALERT);
}

// The antlion spawner under the in-process host: its pool and refill, where
// it will and will not put an antlion, the skins it hands out, the outputs of
// a used-up spawner, the orders it gives its antlions, orphans reclaimed, and
// props pushed off a spawn box.
#include "server/npc_creatures/antlion_template_maker.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/entity/entitylist.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "platform/host/qvhost.h"
#include "server/npc_creatures/antlion_repellant.h"
#include "server/npc_creatures/npc_antlion.h"
#include "server/physics/physics_hook.h"
#include "server/world/logic_test_util.h"
#include "server/world/templates.h"

namespace
{
// Each test starts with a sand slab whose top is at z 0, a stored template "bug" and a target
// "camp" at the origin. Spawners from MakeSpawner start disabled, so antlions come only from the
// inputs a test fires.
class AntlionSpawnerTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		sand = physprops->GetSurfaceIndex("sand");
		dirt = physprops->GetSurfaceIndex("dirt");
		// Index 0 is the surface given to the concrete block below, so sand has to be a different
		// number for that case to mean anything.
		ASSERT_GT(sand, 0);
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1, sand);
		health = std::make_unique<ConVarValue>("sk_antlion_health", "30");
		// The text is the entity's keys without an opening brace but with the closing one. Its
		// "spawnflags" belong to the antlion, not to the spawner.
		const char* text = "\"classname\" \"npc_antlion\" \"targetname\" \"bug\" \"spawnflags\" \"2048\" }";
		CBaseEntity* holder = Make("info_target", "bug");
		RegisterTemplateEntity(holder, text, static_cast<int>(std::strlen(text)));
		target = Make("info_target", "camp", {{"origin", "0 0 0"}});
	}
	void TearDown() override
	{
		TemplateStore_Clear();
		health.reset();
		LogicTest::TearDown();
	}
	// A spawner that places antlions on sand around "camp", made by the "Spawn" input only.
	CAntlionTemplateMaker* MakeSpawner(const char* name, const KeyList& extra = {})
	{
		// 2048 is SF_ANTLIONMAKER_SPAWN_CLOSE_TO_TARGET (0x800), so spots are searched on the
		// ground around "camp" and no burrow hints are needed.
		KeyList keys = {{"TemplateName", "bug"}, {"spawnflags", "2048"}, {"spawntarget", "camp"},
						{"spawnradius", "256"}, {"MaxLiveChildren", "-1"}, {"StartDisabled", "1"}};
		// Extras go after the defaults, so a key given twice relies on the later one winning:
		// "aimer" replaces spawnflags 2048 with 0 and "camp" with "walker" this way.
		for (const auto& key : extra)
			keys.push_back(key);
		qv::LogCapture quiet;
		// The cast is unchecked and a failed Make comes through as null, hence the
		// ASSERT_TRUE(maker) in the tests.
		return static_cast<CAntlionTemplateMaker*>(Make("npc_antlion_template_maker", name, keys));
	}
	std::vector<CNPC_Antlion*> Children(CAntlionTemplateMaker* maker)
	{
		std::vector<CNPC_Antlion*> found;
		// A handle whose antlion is gone yields null and is skipped, so the result can be shorter
		// than m_Children. It keeps the list's order, and tests take back() as the newest antlion.
		for (int i = 0; i < maker->m_Children.Count(); ++i)
			if (auto* antlion = static_cast<CNPC_Antlion*>(maker->m_Children[i].Get()))
				found.push_back(antlion);
		return found;
	}
	int sand = 0, dirt = 0;
	CBaseEntity* target = nullptr;
	std::unique_ptr<ConVarValue> health;
};
} // namespace

TEST_F(AntlionSpawnerTest, APoolStopsSpawningAtZeroUntilARefillAndNeverRunsOut)
{
	CAntlionTemplateMaker* maker =
		MakeSpawner("hive", {{"pool_start", "2"}, {"pool_max", "3"}, {"pool_regen_amount", "1"},
							 {"pool_regen_time", "1"}, {"MaxNPCCount", "1"}, {"OnAllSpawned", "probe,Hear,all"}});
	ASSERT_TRUE(maker);
	// Three requests meet a pool of two: it goes 2, 1, 0 and the third request makes nothing.
	for (int i = 0; i < 3; ++i)
		Fire(maker, "Spawn");
	EXPECT_EQ(Children(maker).size(), 2u) << "the pool held two";
	EXPECT_EQ(maker->m_iPool, 0);
	EXPECT_EQ(maker->m_nMaxNumNPCs, 1) << "a pool leaves the count alone";
	EXPECT_FALSE(maker->IsUsedUp());
	// 1.1 s covers one refill period of 1 s, so the pool goes from 0 to 1, and the next spawn can
	// use it.
	RunFor(1.1f);
	EXPECT_EQ(maker->m_iPool, 1);
	Fire(maker, "Spawn");
	EXPECT_EQ(Children(maker).size(), 3u);
	EXPECT_TRUE(Heard().empty()) << "a pool never fires OnAllSpawned";

	// A maximum of 0 makes UsesPool() false. The 2.1 s that follow would otherwise have held two
	// refills.
	Fire(maker, "SetMaxPool", "0");
	RunFor(2.1f);
	EXPECT_EQ(maker->m_iPool, 0) << "no refill after SetMaxPool 0";
}

TEST_F(AntlionSpawnerTest, PoolStartAboveTheMaximumStandsUntilAddToPoolClampsIt)
{
	// With a capacity of 3 and a refill of 2, the second case goes 0 + 2 = 2, then 2 - 4 = -2,
	// raised to 0. The third goes 1 + 2 = 3, then 3 + 1 = 4, cut to 3.
	struct Case
	{
		const char* start;
		const char* add;
		int afterRefill;
		int afterAdd;
	} cases[] = {
		{"5", "0", 5, 3},	// over the capacity: no refill, and the add clamps
		{"0", "-4", 2, 0},	// refilled by 2, then clamped at 0
		{"1", "1", 3, 3},	// refilled up to the capacity, then clamped there
	};
	int index = 0;
	for (const Case& c : cases)
	{
		const std::string name = "pool" + std::to_string(index++);
		CAntlionTemplateMaker* maker =
			MakeSpawner(name.c_str(), {{"pool_start", c.start}, {"pool_max", "3"}, {"pool_regen_amount", "2"},
									   {"pool_regen_time", "1"}});
		ASSERT_TRUE(maker);
		EXPECT_EQ(maker->m_iPool, std::atoi(c.start)) << "not clamped at load";
		// Just over one period, so each case sees a single refill before the add.
		RunFor(1.05f);
		EXPECT_EQ(maker->m_iPool, c.afterRefill) << c.start;
		Fire(maker, "AddToPool", c.add);
		EXPECT_EQ(maker->m_iPool, c.afterAdd) << c.start << " + " << c.add;
		// Turns this spawner's refills off while the later cases run the clock.
		Fire(maker, "SetMaxPool", "0");
	}
}

TEST_F(AntlionSpawnerTest, APoolWithoutARefillPeriodWarnsAndRefillsEveryTenthOfASecond)
{
	// Made directly and not through MakeSpawner, whose own capture would take the warning this
	// test reads.
	qv::LogCapture log;
	CAntlionTemplateMaker* maker = static_cast<CAntlionTemplateMaker*>(Make(
		"npc_antlion_template_maker", "hasty",
		{{"TemplateName", "bug"}, {"pool_max", "5"}, {"pool_regen_amount", "1"}, {"StartDisabled", "1"}}));
	ASSERT_TRUE(maker);
	EXPECT_TRUE(log.Contains("npc_antlion_template_maker using pool behavior without a specified pool regen time."))
		<< log.Text();
	EXPECT_FLOAT_EQ(maker->m_flPoolRegenTime, 0.1f);
	// About three periods of 0.1 s fit in here. Asking for at least 2 leaves room for tick
	// rounding, and the capacity of 5 is not reached.
	RunFor(0.35f);
	EXPECT_GE(maker->m_iPool, 2);
}

// The nth antlion gets skin n modulo 4, so the fourth gets 0 and the fifth starts again at 1. Five
// spawns are the fewest that show the wrap.
TEST_F(AntlionSpawnerTest, SkinsCycleOneTwoThreeZero)
{
	CAntlionTemplateMaker* maker = MakeSpawner("painter", {{"MaxNPCCount", "5"}});
	ASSERT_TRUE(maker);
	std::vector<int> skins;
	for (int i = 0; i < 5; ++i)
	{
		Fire(maker, "Spawn");
		skins.push_back(Children(maker).back()->m_nSkin);
	}
	EXPECT_EQ(skins, std::vector<int>({1, 2, 3, 0, 1}));
	// Without a pool each spawn takes one off the count: 5 down to 0. The pool test above shows
	// the count left alone.
	EXPECT_EQ(maker->m_nMaxNumNPCs, 0);
}

TEST_F(AntlionSpawnerTest, SpotsOverWaterOtherGroundFarDropsOrRepellantsAreNeverUsed)
{
	CAntlionTemplateMaker* maker = MakeSpawner("surveyor");
	ASSERT_TRUE(maker);
	TestHost().EngineTrace().AddWorldBox(Vector(500, -100, 0), Vector(700, 100, 50), 0x20);		// water over sand
	// The patch rises one unit above the sand, so a trace from above meets dirt first.
	TestHost().EngineTrace().AddWorldBox(Vector(-700, -100, -16), Vector(-500, 100, 1), 1, dirt); // a dirt patch
	TestHost().EngineTrace().AddWorldBox(Vector(-100, 500, 0), Vector(100, 700, 100), 1, 0);	// a concrete block
	// The top at 20 shows that the final height follows the ground that was hit: the spot must end
	// at 30, not at 10.
	TestHost().EngineTrace().AddWorldBox(Vector(-100, -700, 0), Vector(100, -500, 20), 1, sand); // low sand, a crate beside
	Make("prop_physics", "crate", {{"model", "models/props/crate.mdl"}, {"origin", "-1000 -1000 0"}});
	// The probe at (1050, 1000, 96) is about 108 units from this point, well inside the radius of
	// 200.
	Make("point_antlion_repellant", "ward", {{"origin", "1000 1000 0"}, {"repelradius", "200"}});
	struct Case
	{
		const char* what;
		Vector spot;
		bool usable;
		// Read only for usable spots; the zeros in the refused cases are fillers.
		float groundZ;
	} cases[] = {
		{"open sand", Vector(0, 0, 96), true, 0.0f},
		{"sand under water", Vector(600, 0, 96), false, 0},
		{"dirt", Vector(-600, 0, 96), false, 0},
		{"concrete", Vector(0, 600, 196), false, 0},
		{"sand on a block", Vector(0, -600, 96), true, 20.0f},
		{"more than 1024 above the ground", Vector(0, 0, 1100), false, 0},
		{"within a repellant", Vector(1050, 1000, 96), false, 0},
		{"a crate in the way", Vector(-1000, -1000, 96), false, 0},
	};
	for (const Case& c : cases)
	{
		// IsSpawnSpotUsable moves the spot it is given, so it works on a copy and the table stays
		// as written.
		Vector spot = c.spot;
		EXPECT_EQ(maker->IsSpawnSpotUsable(spot, nullptr), c.usable) << c.what;
		if (c.usable)
		{
			EXPECT_NEAR(spot.z, c.groundZ + 10.0f, 0.1f) << c.what << ": the end of the 5-unit sweep, raised by 5";
		}
	}
}

TEST_F(AntlionSpawnerTest, SixDeathsAfterExhaustionFireOnAllSpawnedDeadSixTimes)
{
	CAntlionTemplateMaker* maker =
		MakeSpawner("swarm", {{"MaxNPCCount", "6"}, {"OnAllSpawned", "probe,Hear,all"},
							  {"OnAllSpawnedDead", "probe,Hear,dead"}});
	ASSERT_TRUE(maker);
	// The seventh request comes after the count of 6 is used up and adds no antlion.
	for (int i = 0; i < 7; ++i)
		Fire(maker, "Spawn");
	const std::vector<CNPC_Antlion*> children = Children(maker);
	ASSERT_EQ(children.size(), 6u);
	EXPECT_EQ(maker->m_nLiveChildren, 6);
	for (CNPC_Antlion* antlion : children)
	{
		EXPECT_EQ(antlion->GetOwnerEntity(), maker);
		EXPECT_STREQ(STRING(antlion->m_strParentSpawner), "swarm");
		UTIL_Remove(antlion);
	}
	// UTIL_Remove only marks the entities. The ticks let them be deleted and report to their
	// owner, and the short run after that lets the queued outputs reach the probe.
	RunTicks(2);
	RunFor(0.1f);
	EXPECT_EQ(maker->m_nLiveChildren, 0);
	std::vector<std::string> expected = {"swarm:all"};
	for (int i = 0; i < 6; ++i)
		expected.push_back("swarm:dead");
	// The comparison also fixes the order: "all" comes from the spawning and stands before every
	// "dead".
	EXPECT_EQ(Heard(), expected);
}

TEST_F(AntlionSpawnerTest, OrdersReachEveryLiveAntlionAndNamedTargetsThatDoNotExistChangeNothing)
{
	// Three allows two antlions that are alive when the orders come and one made afterwards.
	CAntlionTemplateMaker* maker = MakeSpawner("commander", {{"MaxNPCCount", "3"}});
	CBaseEntity* hill = Make("info_target", "hill", {{"origin", "900 0 0"}});
	ASSERT_TRUE(maker && hill);
	Fire(maker, "Spawn");
	Fire(maker, "Spawn");
	Fire(maker, "SetFightTarget", "hill");
	for (CNPC_Antlion* antlion : Children(maker))
	{
		EXPECT_EQ(antlion->m_hFightGoalTarget.Get(), hill);
		EXPECT_EQ(antlion->m_MoveState, ANTLION_MOVE_FIGHT_TO_GOAL);
	}
	Fire(maker, "SetFightTarget", "nowhere");
	EXPECT_EQ(maker->m_hFightTarget.Get(), hill) << "the old handle stays";
	// The later order decides the move state: antlions sent to fight at "hill" now follow "camp".
	Fire(maker, "SetFollowTarget", "camp");
	for (CNPC_Antlion* antlion : Children(maker))
	{
		EXPECT_EQ(antlion->m_hFollowTarget.Get(), target);
		EXPECT_EQ(antlion->m_MoveState, ANTLION_MOVE_FOLLOW);
	}
	// A new antlion gets the standing orders.
	Fire(maker, "Spawn");
	EXPECT_EQ(Children(maker).back()->m_hFollowTarget.Get(), target);
	EXPECT_EQ(Children(maker).back()->m_MoveState, ANTLION_MOVE_FOLLOW);
}

TEST_F(AntlionSpawnerTest, ARestoredSpawnerTakesBackItsOrphans)
{
	CAntlionTemplateMaker* maker = MakeSpawner("mother", {{"MaxNPCCount", "2"}});
	ASSERT_TRUE(maker);
	Fire(maker, "Spawn");
	Fire(maker, "Spawn");
	std::vector<CNPC_Antlion*> children = Children(maker);
	ASSERT_EQ(children.size(), 2u);
	// As after a restore: the list is empty and the owners are unknown.
	maker->m_Children.RemoveAll();
	// Adoption counts each child again, so the count must start from zero for the 2 expected
	// below.
	maker->m_nLiveChildren = 0;
	// The owner is cleared but m_strParentSpawner stays, and that name is what ties an orphan to
	// its spawner.
	for (CNPC_Antlion* antlion : children)
		antlion->SetOwnerEntity(nullptr);
	children[1]->m_lifeState = LIFESTATE_DEAD;
	// This one was never made by the spawner; only the name set on the next line, in other letter
	// case, links it.
	CNPC_Antlion* stranger = static_cast<CNPC_Antlion*>(Make("npc_antlion", "stranger"));
	stranger->m_strParentSpawner = AllocPooledString("MOTHER");
	maker->Activate();
	std::vector<CNPC_Antlion*> adopted = Children(maker);
	EXPECT_EQ(adopted.size(), 2u) << "the live child, and the one naming the spawner in any case";
	EXPECT_EQ(maker->m_nLiveChildren, 2);
	EXPECT_EQ(children[0]->GetOwnerEntity(), maker);
	EXPECT_EQ(stranger->GetOwnerEntity(), maker);
	EXPECT_EQ(children[1]->GetOwnerEntity(), nullptr) << "a dead one stays an orphan";
}

TEST_F(AntlionSpawnerTest, PropsInTheSpawnBoxArePushedUpAndOutAndOneAtThePushPointIsLeftStill)
{
	CBaseEntity* side = Make("prop_physics", "side", {{"model", "models/props/crate.mdl"}, {"origin", "10 0 0"}});
	CBaseEntity* centred = Make("prop_physics", "centred", {{"model", "models/props/crate.mdl"}, {"origin", "0 0 0"}});
	ASSERT_TRUE(side && centred);
	// The crate's centre lies 16 above its origin: the push point of a spot 112 below it is its centre.
	const Vector spot = centred->WorldSpaceCenter() - Vector(0, 0, 128);
	// The spot is at z -112, so the box spans z -112 to 144 and 32 units to each side, with both
	// crates in it. The velocities are read before any simulation step, so the overlapping crates
	// cannot disturb each other.
	CAntlionTemplateMaker::ClearSpawnBox(spot, Vector(-32, -32, 0), Vector(32, 32, 256));
	Vector linear, angular;
	centred->VPhysicsGetObject()->GetVelocity(&linear, &angular);
	// The crate's centre is the push point itself, so the direction has zero length; normalizing
	// it by plain division would give NaN.
	EXPECT_TRUE(std::isfinite(linear.x) && std::isfinite(linear.y) && std::isfinite(linear.z));
	EXPECT_EQ(linear, Vector(0, 0, 0));
	side->VPhysicsGetObject()->GetVelocity(&linear, &angular);
	// From a centre at (10, 0, 16) to the push point (0, 0, 16) the direction is (-1, 0, 0), so
	// the whole speed of 800 lies along negative x.
	EXPECT_NEAR(linear.Length(), 800.0f, 1.0f);
	EXPECT_LT(linear.x, 0.0f) << "toward the point above the spot";
}

TEST_F(AntlionSpawnerTest, ASavedSpawnerComesBackWithItsAntlionsPoolAndTemplate)
{
	// The refill period of 100 s keeps refills out of the test: 3 at the start less two spawns
	// leaves the 1 expected after the load.
	CAntlionTemplateMaker* maker =
		MakeSpawner("keeper", {{"pool_start", "3"}, {"pool_max", "5"}, {"pool_regen_time", "100"}});
	ASSERT_TRUE(maker);
	Fire(maker, "Spawn");
	Fire(maker, "Spawn");
	ASSERT_EQ(Children(maker).size(), 2u);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("antlion_spawner")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("antlion_spawner")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// Pointers taken before the load are not used again; the spawner is looked up by name and its
	// antlions through its restored list.
	auto* restored = dynamic_cast<CAntlionTemplateMaker*>(gEntList.FindEntityByName(nullptr, "keeper"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->m_iPool, 1);
	EXPECT_EQ(restored->m_iMaxPool, 5);
	EXPECT_EQ(restored->m_iSkinCount, 2);
	EXPECT_NE(restored->m_iszTemplateData, STRING_NONE);
	const std::vector<CNPC_Antlion*> children = Children(restored);
	ASSERT_EQ(children.size(), 2u);
	for (CNPC_Antlion* antlion : children)
	{
		EXPECT_EQ(antlion->GetOwnerEntity(), restored);
		EXPECT_STREQ(STRING(antlion->m_strParentSpawner), "keeper");
	}
	// The load brought back the map's own world: the sand again, for the next antlion.
	TestHost().EngineTrace().ClearWorld();
	TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1, sand);
	// Uses the last unit in the restored pool.
	Fire(restored, "Spawn");
	EXPECT_EQ(Children(restored).size(), 3u) << "it goes on spawning from the saved text";
}

TEST_F(AntlionSpawnerTest, ASpawnerAimsAtTheBurrowPointWhereItsWalkingTargetWillBe)
{
	// A walking NPC, just placed, has no smoothed velocity yet, but its walk carries it along its yaw: the
	// spawner looks for its burrow point 1.5 s ahead of it, not where it stands.
	CAI_BaseNPC* walker = SpawnGenericNPC("walker", Vector(0, 0, 0), {{"angles", "0 90 0"}});
	walker->ResetSequence(walker->LookupSequence("walk"));
	const Vector motion = walker->GetGroundMotionVelocity();
	// More than 40 units a second puts the point ahead over 60 units away. That is over 100 from
	// the one behind, so a search of radius 64 around the predicted position cannot reach the
	// wrong hint.
	ASSERT_GT(motion.Length(), 40.0f) << "the walk has ground speed";
	EXPECT_EQ(walker->GetSmoothedVelocity(), Vector(0, 0, 0));
	const Vector ahead = walker->GetAbsOrigin() + motion * 1.5f;
	EXPECT_NEAR((UTIL_PredictedPosition(walker, 1.5f) - ahead).Length(), 0.0f, 0.01f);

	// Scaled to lie 40 units behind the walker whatever its speed. A search around where it stands
	// would find this hint within 64 units, so the test tells the two aims apart.
	const Vector behind = walker->GetAbsOrigin() - motion * (40.0f / motion.Length());
	for (const Vector& at : {behind, ahead})
	{
		HintNodeData data;
		data.vecPosition = at + Vector(0, 0, 2);
		data.nHintType = static_cast<int16_t>(HINT_ANTLION_BURROW_POINT);
		data.strGroup = AllocPooledString("nest");
		ASSERT_TRUE(CAI_HintManager::CreateHint(&data));
	}
	// Spawnflags 0 drops the search for open sand, so the spawner uses the burrow hints of group
	// "nest".
	CAntlionTemplateMaker* maker = MakeSpawner("aimer", {{"spawnflags", "0"}, {"spawntarget", "walker"},
														  {"spawngroup", "nest"}, {"spawnradius", "64"}, {"MaxNPCCount", "1"}});
	ASSERT_TRUE(maker);
	Fire(maker, "Spawn");
	const std::vector<CNPC_Antlion*> spawned = Children(maker);
	ASSERT_EQ(spawned.size(), 1u);
	const Vector at = spawned[0]->GetAbsOrigin();
	EXPECT_NEAR(at.x, ahead.x, 1.0f);
	EXPECT_NEAR(at.y, ahead.y, 1.0f) << "the burrow point ahead, not the one just behind where it stands";
}

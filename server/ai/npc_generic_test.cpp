// The generic NPC: a body from the map, sized by its model, that hears nothing,
// is made harmless when placed in solid, and shoots a tracer on its animation's
// fire event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/mapentities.h"
#include "server/entry/util_shared.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Spawns generic NPCs and actors from map text on a small test level and checks the results
// through entity state, the captured log and recorded effects and sounds. The fixture lays a floor
// with its top at height 0 and a pillar that one body is placed inside. Named finds a spawned NPC
// by its target name, and gives null if there is none or it is another kind of entity. A test that
// connects a client sets the connected flag, so that TearDown disconnects it before the level
// goes.
class GenericNPCTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		AddAITestGameFolder();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		// A pillar one of them is placed inside.
		TestHost().EngineTrace().AddWorldBox(Vector(400, -50, 0), Vector(500, 50, 200), 1);
	}
	void TearDown() override
	{
		if (connected)
			TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	static CAI_BaseNPC* Named(const char* name)
	{
		return dynamic_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, name));
	}
	bool connected = false;
};

// The pillar spans 400 to 500 in x, so "walled" at 450 starts inside it. The 65536 on "ghost" is
// 0x10000, the not-solid spawn flag. The 50 health on "open" is there to be overridden.
const char* const kMap = R"(
{ "classname" "monster_generic" "targetname" "open" "origin" "0 0 0" "model" "models/npc_sample.mdl" "health" "50" }
{ "classname" "monster_generic" "targetname" "walled" "origin" "450 0 0" "model" "models/npc_sample.mdl" }
{ "classname" "monster_generic" "targetname" "ghost" "origin" "0 200 0" "model" "models/npc_sample.mdl" "spawnflags" "65536" }
)";
} // namespace

TEST_F(GenericNPCTest, ABodyFromTheMapSizedByItsHullThatHearsNothing)
{
	// Capturing has to start before the map is parsed, as the message is printed while the bodies
	// spawn.
	qv::LogCapture log;
	MapEntity_ParseAllEntities(kMap, nullptr, true);
	CAI_BaseNPC* open = Named("open");
	ASSERT_NE(open, nullptr);
	EXPECT_EQ(open->CollisionProp()->OBBMins(), AI_HullMins(0));
	EXPECT_EQ(open->CollisionProp()->OBBMaxs(), AI_HullMaxs(0));
	EXPECT_TRUE(open->IsSolid());
	EXPECT_TRUE(open->GetSolidFlags() & SOLIDF_NOT_STANDABLE) << "nothing stands on it";
	EXPECT_EQ(open->BloodColor(), BLOOD_COLOR_RED);
	EXPECT_EQ(open->GetHealth(), 8) << "whatever the map says";
	EXPECT_FLOAT_EQ(open->m_flFieldOfView, 0.5f);
	EXPECT_EQ(open->MaxYawSpeed(), 90.0f);
	EXPECT_EQ(open->GetSoundInterests(), 0);
	EXPECT_EQ(open->Classify(), 0);
	// Shows that a normal body can take damage, which gives the zeros checked below their meaning.
	EXPECT_NE(open->GetTakeDamage(), 0);

	// Placed inside the pillar: reported, and neither solid nor hurt by anything.
	CAI_BaseNPC* walled = Named("walled");
	ASSERT_NE(walled, nullptr);
	EXPECT_TRUE(log.Contains("Placed npc_generic in solid!!! (models/npc_sample.mdl)\n")) << log.Text();
	// The spawn sets the same flag a map can set, and the not-solid handling then follows from it.
	EXPECT_TRUE(walled->m_spawnflags & 0x10000);
	EXPECT_FALSE(walled->IsSolid());
	EXPECT_EQ(walled->GetTakeDamage(), 0);

	// Flagged by the map: not tested, not solid, and not reported.
	CAI_BaseNPC* ghost = Named("ghost");
	ASSERT_NE(ghost, nullptr);
	EXPECT_FALSE(ghost->IsSolid());
	EXPECT_EQ(ghost->GetTakeDamage(), 0);
	// Counts every report in the log. The single one belongs to "walled", so neither "open" nor
	// "ghost" was reported.
	size_t reports = 0;
	for (size_t at = log.Text().find("Placed npc_generic"); at != std::string::npos;
		 at = log.Text().find("Placed npc_generic", at + 1))
		++reports;
	EXPECT_EQ(reports, 1u) << log.Text();
}

TEST_F(GenericNPCTest, TheFireEventShootsATracerFromTheMuzzleAndPlaysTheGunSound)
{
	// Gives the tracer and the gun sound a client to be sent to.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Watcher"));
	// Set straight after connecting, so that a later failed ASSERT, which leaves the test at once,
	// still gets the client disconnected.
	connected = true;
	MapEntity_ParseAllEntities(R"({ "classname" "monster_generic" "targetname" "gunner" "origin" "-300 0 0"
"model" "models/tests/generic_gunner.mdl" })",
							   nullptr, true);
	CAI_BaseNPC* gunner = Named("gunner");
	ASSERT_NE(gunner, nullptr);
	// Drops what was recorded up to the spawn, so that the checks see only what the ticks below
	// produce.
	ClearEffectLines();
	TestHost().EngineSound().m_log.clear();
	// Two seconds as whole ticks, rounded down: an interval of 0.015 gives 133.
	RunTicks(static_cast<int>(2.0f / g_engineGlobals->interval_per_tick));
	const std::vector<std::string> tracers = TempEntLines("effect Tracer");
	// This must stop the test when it fails, because tracers[0] is read below.
	ASSERT_FALSE(tracers.empty()) << "the idle's event fired";
	// The gun points along the NPC's facing: from 64 past the muzzle (20 ahead, 48 up) to 4096 past it.
	Vector forward;
	AnglesToForward(gunner->GetAbsAngles(), forward);
	const Vector muzzle = gunner->GetAbsOrigin() + forward * 20.0f + Vector(0, 0, 48);
	// At yaw 0 the muzzle is at x -280 and height 48, so the tracer runs from x -216 to 3816.
	const Vector start = muzzle + forward * 64.0f, end = muzzle + forward * 4096.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		const std::string index = "[" + std::to_string(axis) + "]";
		EXPECT_NEAR(TempEntValue(tracers[0], "m_EffectData.m_vStart" + index), start[axis], 0.2f) << tracers[0];
		// The effect keeps its end point in m_vOrigin. The tolerance is wider than for the start,
		// because a small error in direction grows with distance.
		EXPECT_NEAR(TempEntValue(tracers[0], "m_EffectData.m_vOrigin" + index), end[axis], 0.5f) << tracers[0];
	}
	// The scale field carries the speed that was passed to UTIL_Tracer.
	EXPECT_EQ(TempEntValue(tracers[0], "m_EffectData.m_flScale"), 5500.0f) << tracers[0];
	bool heard = false;
	// One matching line is enough, so other sounds in the log do not matter.
	for (const std::string& line : TestHost().EngineSound().m_log)
		heard = heard || line.find("qvsfx/npc/generic/gun1.wav") != std::string::npos;
	EXPECT_TRUE(heard);
}

// A generic actor's hull comes from its "hull_name", whatever its case; an unknown name or none gives the first.
TEST_F(GenericNPCTest, AnActorTakesTheHullItsMapKeyNames)
{
	MapEntity_ParseAllEntities(R"(
{ "classname" "generic_actor" "targetname" "tiny" "origin" "-300 0 0" "model" "models/npc_sample.mdl" "hull_name" "tiny_HULL" }
{ "classname" "generic_actor" "targetname" "odd" "origin" "-300 200 0" "model" "models/npc_sample.mdl" "hull_name" "ROUND_HULL" }
{ "classname" "generic_actor" "targetname" "plain" "origin" "-300 -200 0" "model" "models/npc_sample.mdl" }
)",
							   nullptr, true);
	// "tiny" is found although its case is mixed, which tells the lookup apart from the fallback
	// to hull 0 in the other two rows.
	const struct
	{
		const char* name;
		int hull;
	} cases[] = {{"tiny", HULL_TINY}, {"odd", 0}, {"plain", 0}};
	for (const auto& c : cases)
	{
		CAI_BaseNPC* actor = Named(c.name);
		ASSERT_NE(actor, nullptr) << c.name;
		EXPECT_EQ(actor->GetHullType(), c.hull) << c.name;
	}
}

// The ground turret under the in-process host: it needs a parent, only missiles
// (and itself) hurt it, it fires at most every 0.09 s, and it reports the area
// clear once, 7 s after its last sighting.
#include "server/npc/npc_turret_ground.h"

#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/npc/defences_test_util.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// Spawns real turrets in an emptied trace world with only a floor, then checks them through
// damage, inputs and simulated time. MakeTurret parents the turret to a lift and raises that lift
// only after spawning, since the turret takes its spawn position as its lowered one. The cases
// cover removal without a parent, the damage filter with the start of the death sequence, and the
// pace of firing followed by a single area-clear report.
class GroundTurretTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().ClearWorld();
		// The slab's top is at z 0, level with the lift and the turret at spawn.
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
	}
	// A turret on a lift, raised 10 units above where it rests.
	CNPC_GroundTurret* MakeTurret(bool parented = true)
	{
		CBaseEntity* lift = CreateTestEntity("lift");
		lift->SetAbsOrigin(Vector(0, 0, 0));
		auto* turret = static_cast<CNPC_GroundTurret*>(CreateEntityByName("npc_turret_ground"));
		turret->SetAbsOrigin(Vector(0, 0, 0));
		if (parented)
			turret->SetParent(lift);
		// No player here: it senses all the same.
		turret->KeyValue("spawnflags", "1024");
		qv::LogCapture quiet;
		DispatchSpawn(turret);
		if (parented)
			lift->SetAbsOrigin(Vector(0, 0, 10));
		return turret;
	}
	static bool Input(CBaseEntity* entity, const char* name)
	{
		variant_t none;
		return entity->AcceptInput(name, nullptr, nullptr, none, 0);
	}
};
} // namespace

TEST_F(GroundTurretTest, WithoutAParentItRemovesItself)
{
	qv::LogCapture log;
	// The message is printed with DevMsg, which needs a developer level of at least 1 to show.
	DeveloperLevel developer(1);
	auto* turret = static_cast<CNPC_GroundTurret*>(CreateEntityByName("npc_turret_ground"));
	DispatchSpawn(turret);
	EXPECT_TRUE(log.Contains("ERROR! npc_ground_turret with no parent!\n")) << log.Text();
	EXPECT_TRUE(turret->IsMarkedForDeletion());
}

TEST_F(GroundTurretTest, OnlyMissilesAndItsOwnDamageHurtIt)
{
	CNPC_GroundTurret* turret = MakeTurret();
	ASSERT_FALSE(turret->IsMarkedForDeletion());
	EXPECT_EQ(turret->Classify(), CLASS_COMBINE) << "raised";
	CBaseEntity* rock = CreateTestEntity(nullptr);
	CBaseEntity* missile = CreateEntityByName("grenade_pathfollower");
	{
		qv::LogCapture quiet;
		DispatchSpawn(missile);
	}
	struct Case
	{
		CBaseEntity* inflictor;
		int type;
		int healthAfter;
	} cases[] = {
		{nullptr, 0x2, 125}, {rock, 0x2, 125}, {rock, 0x40, 125}, {missile, 0x40, 85},
	};
	// Health is put back after each hit so the cases stay independent; only the missile's 40
	// points count, 125 - 40 = 85.
	for (const Case& c : cases)
	{
		CTakeDamageInfo hit(c.inflictor, c.inflictor, 40.0f, c.type);
		turret->TakeDamage(hit);
		EXPECT_EQ(turret->GetHealth(), c.healthAfter) << c.type;
		turret->SetHealth(125);
	}
	// One point is enough, because the turret turns its own damage into a blow of its whole
	// health.
	CTakeDamageInfo own(turret, turret, 1.0f, 0x2);
	{
		qv::LogCapture quiet;
		turret->TakeDamage(own);
	}
	EXPECT_LE(turret->GetHealth(), 0);
	EXPECT_NE(turret->Smoke(), nullptr) << "it smokes";
	// No tick has run since the kill, so the counter still holds its random starting value.
	EXPECT_GE(turret->DeathSparks(), 6);
	EXPECT_LE(turret->DeathSparks(), 12);
}

TEST_F(GroundTurretTest, ItFiresAtMostEveryPoint09SecondsAndReportsTheAreaClearOnce)
{
	CDefenceTally* tally = MakeDefenceTally();
	CNPC_GroundTurret* turret = MakeTurret();
	NoteOutput(turret, "OnAreaClear");
	CAI_BaseNPC* target = SpawnGenericNPC("intruder", Vector(300, 0, 0));
	turret->AddEntityRelationship(target, D_HT, 0);
	Input(turret, "Enable");
	const int before = SoundsPlayed("floorturret/shotsounds");
	const float start = TestNow();
	// The predicate never holds, so this simply runs the full two seconds.
	RunTicksUntil([] { return false; }, 2.0f);
	const int shots = SoundsPlayed("floorturret/shotsounds") - before;
	EXPECT_GT(shots, 0);
	// Two seconds allow 2 / 0.09 = 22 whole gaps, and one more shot for the one that opens the
	// first gap: 23.
	EXPECT_LE(shots, static_cast<int>((TestNow() - start) / 0.09f) + 1);
	const float lastSeen = turret->TimeLastSawEnemy();
	EXPECT_NEAR(lastSeen, TestNow(), 0.2f);

	UTIL_Remove(target);
	ASSERT_TRUE(RunTicksUntil([&] { return tally->Count("OnAreaClear") == 1; }, 8.0f));
	EXPECT_NEAR(TestNow() - lastSeen, 7.0f, 0.25f);
	// Another 8 s is longer than the 7 s wait, so a repeated report would show up here.
	RunTicksUntil([] { return false; }, 8.0f);
	EXPECT_EQ(tally->Count("OnAreaClear"), 1) << "again only after a new sighting";
}


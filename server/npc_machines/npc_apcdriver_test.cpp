// The armoured car's driver under the in-process host: its car, the inputs that
// silence and blind it, a car lifted by a crane, how long a ducking player stays
// seen, what it likes, its guns, and its end with the car.
#include "server/npc_machines/npc_apcdriver.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/physics_engine.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/relationships.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_apc.h"

namespace
{
class APCDriverTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		static bool added = false;
		if (!added)
		{
			TestHost();
			HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/npc_machines/testdata/game").c_str(), "GAME",
										   true);
			added = true;
		}
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("tests/apc_yard")) << TestHost().LastError();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
	static CNPC_APCDriver* Gunner()
	{
		return dynamic_cast<CNPC_APCDriver*>(gEntList.FindEntityByName(nullptr, "gunner"));
	}
	static CPropAPC* APC() { return dynamic_cast<CPropAPC*>(gEntList.FindEntityByName(nullptr, "apc")); }
	static CBaseEntity* Named(const char* name) { return gEntList.FindEntityByName(nullptr, name); }
	static void Send(CBaseEntity* target, const char* input)
	{
		target->AcceptInput(input, nullptr, nullptr, variant_t(), 0);
	}
	static void SetAPCVelocity(const Vector& velocity)
	{
		IPhysicsObject* body = APC()->VPhysicsGetObject();
		ASSERT_NE(body, nullptr);
		body->SetVelocity(&velocity, nullptr);
	}
};
} // namespace

// The gunner takes its car, sits in it and reaches as far as its rockets; a
// driver given a plain car warns and goes.
TEST_F(APCDriverTest, ItNeedsAnArmouredCar)
{
	CNPC_APCDriver* gunner = Gunner();
	ASSERT_NE(gunner, nullptr);
	EXPECT_EQ(gunner->GetAPC(), APC());
	EXPECT_EQ(gunner->GetMoveParent(), APC());
	EXPECT_EQ(gunner->GetDistTooFar(), 5500.0f);
	EXPECT_EQ(gunner->Classify(), 9);
	EXPECT_EQ(gunner->CapabilitiesGet(), bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_INNATE_RANGE_ATTACK2);

	CBaseEntity* driver = CreateEntityByName("npc_apcdriver");
	driver->KeyValue("targetname", "wrong");
	driver->KeyValue("vehicle", "car");
	qv::LogCapture log;
	DispatchSpawn(driver);
	driver->Activate();
	EXPECT_TRUE(log.Contains("npc_apcdriver wrong couldn't find his apc named car.\n")) << log.Text();
	EHANDLE handle(driver);
	TestHost().RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);
}

// "DisableFiring" silences and blinds the gunner; "EnableFiring" gives both back.
TEST_F(APCDriverTest, DisableFiringAlsoBlinds)
{
	CNPC_APCDriver* gunner = Gunner();
	CBaseEntity* mark = Named("mark");
	ASSERT_TRUE(gunner && mark);
	gunner->SetEnemy(mark);
	gunner->SetCondition(COND_SEE_ENEMY);
	APC()->m_bInFiringCone = true;
	EXPECT_TRUE(gunner->FVisible(mark));
	EXPECT_EQ(gunner->RangeAttack1Conditions(1.0f, 800.0f), COND_CAN_RANGE_ATTACK1);
	EXPECT_EQ(gunner->RangeAttack2Conditions(1.0f, 2000.0f), COND_CAN_RANGE_ATTACK2);
	EXPECT_EQ(gunner->RangeAttack2Conditions(1.0f, 800.0f), 0) << "too near for rockets";

	Send(gunner, "DisableFiring");
	EXPECT_FALSE(gunner->FVisible(mark));
	EXPECT_EQ(gunner->RangeAttack1Conditions(1.0f, 800.0f), 0);
	EXPECT_EQ(gunner->RangeAttack2Conditions(1.0f, 2000.0f), 0);
	EXPECT_FALSE(gunner->WeaponLOSCondition(gunner->GetAbsOrigin(), mark->GetAbsOrigin(), false));

	Send(gunner, "EnableFiring");
	EXPECT_TRUE(gunner->FVisible(mark));
	EXPECT_EQ(gunner->RangeAttack1Conditions(1.0f, 800.0f), COND_CAN_RANGE_ATTACK1);
	EXPECT_TRUE(gunner->WeaponLOSCondition(gunner->GetAbsOrigin(), mark->GetAbsOrigin(), false));
	EXPECT_FALSE(gunner->WeaponLOSCondition(Vector(0, 0, 0), Vector(5501, 0, 0), false)) << "beyond the car's reach";
}

// A car moving up or down at 15 units a second or more is being carried: no sight, no shots.
TEST_F(APCDriverTest, ACarLiftedByACraneStopsFiring)
{
	CNPC_APCDriver* gunner = Gunner();
	CBaseEntity* mark = Named("mark");
	ASSERT_TRUE(gunner && mark);
	gunner->SetEnemy(mark);
	gunner->SetCondition(COND_SEE_ENEMY);
	APC()->m_bInFiringCone = true;
	const struct
	{
		float rise;
		bool carried;
	} cases[] = {{0.0f, false}, {14.9f, false}, {15.0f, true}, {40.0f, true}, {-14.9f, false}, {-40.0f, true}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.rise);
		SetAPCVelocity(Vector(0, 0, c.rise));
		EXPECT_EQ(gunner->IsAPCCarried(), c.carried);
		EXPECT_EQ(gunner->FVisible(mark), !c.carried);
		EXPECT_EQ(gunner->RangeAttack1Conditions(1.0f, 800.0f), c.carried ? 0 : COND_CAN_RANGE_ATTACK1);
	}
}

// A player who ducks behind a wall stays seen for 4 seconds; an NPC is lost at once.
TEST_F(APCDriverTest, ADuckingPlayerStaysSeenFourSeconds)
{
	CNPC_APCDriver* gunner = Gunner();
	ASSERT_NE(gunner, nullptr);
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Runner"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(0, -900, 0));
	CAI_BaseNPC* walker = SpawnGenericNPC("walker", Vector(200, -900, 0));
	ASSERT_NE(walker, nullptr);

	gunner->SetEnemy(player);
	ASSERT_TRUE(gunner->FVisible(player));
	const float seen = gunner->GetTimeLastSeenEnemy();
	EXPECT_FLOAT_EQ(seen, g_engineGlobals->curtime);
	ASSERT_TRUE(gunner->FVisible(walker));

	// A wall between the car and both of them.
	TestHost().EngineTrace().AddWorldBox(Vector(-2000, -500, 0), Vector(2000, -450, 400), 1);
	EXPECT_TRUE(gunner->FVisible(player)) << "just ducked";
	EXPECT_FALSE(gunner->FVisible(walker)) << "an NPC is not remembered";
	TestHost().RunTicks(static_cast<int>(3.5f / g_engineGlobals->interval_per_tick));
	EXPECT_TRUE(gunner->FVisible(player));
	TestHost().RunTicks(static_cast<int>(1.0f / g_engineGlobals->interval_per_tick));
	EXPECT_FALSE(gunner->FVisible(player)) << "four seconds on, the player is gone";
}

// What the car owns is liked: the car itself and anything it fired.
TEST_F(APCDriverTest, WhatTheCarOwnsIsLiked)
{
	CNPC_APCDriver* gunner = Gunner();
	ASSERT_NE(gunner, nullptr);
	EXPECT_EQ(gunner->GetRelationshipDisposition(APC()), D_LI);
	CBaseEntity* rocket = CreateEntityByName("info_target");
	DispatchSpawn(rocket);
	const int before = gunner->GetRelationshipDisposition(rocket);
	rocket->SetOwnerEntity(APC());
	EXPECT_EQ(gunner->GetRelationshipDisposition(rocket), D_LI);
	rocket->SetOwnerEntity(nullptr);
	EXPECT_EQ(gunner->GetRelationshipDisposition(rocket), before);
}

// With an enemy in reach the gunner aims the car's guns at it and fires them
// from its schedules; when the car dies the gunner goes.
TEST_F(APCDriverTest, FiresAtItsEnemyAndGoesWithItsCar)
{
	CNPC_APCDriver* gunner = Gunner();
	CBaseEntity* mark = Named("mark");
	ASSERT_TRUE(gunner && mark);
	gunner->AddEntityRelationship(mark, D_HT, 99);
	TestHost().RunTicks(200);
	EXPECT_EQ(APC()->GetRocketTarget(), mark);
	EXPECT_TRUE(APC()->IsInFiringCone());
	EXPECT_GT(APC()->MachineGunTime(), 0.0f) << "the mark is 800 away: machine-gun range";
	EXPECT_EQ(APC()->RocketSalvoLeft(), CPropAPC::kSalvoRockets) << "no rocket fired";
	EXPECT_EQ(CountEntitiesOfClass("apc_missile"), 0);

	EHANDLE handle(gunner);
	APC()->SetLifeState(LIFESTATE_DEAD);
	TestHost().RunTicks(20);
	EXPECT_EQ(handle.Get(), nullptr);
}

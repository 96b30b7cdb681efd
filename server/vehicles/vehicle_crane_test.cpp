// The magnet crane under the host, its magnet on a physics spring: a player who
// drops the magnet onto a crate, hauls it up and lets it fall (in the lock-out
// too); locking and forcing a player in; an NPC's steering; the load sound; a
// game saved with a load on the magnet; and cranes that find no usable magnet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/physics_engine.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/ai/ai_basenpc.h"
#include "server/physics/physbox.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_crane.h"
#include "server/vehicles/vehicle_test_util.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/takedamageinfo.h"
#include "brodel1/math/collision.h"

namespace
{
class CraneTest : public VehicleYardTest
{
protected:
	const char* MapName() const override { return "tests/crane_dock"; }
	static CPropCrane* Crane() { return dynamic_cast<CPropCrane*>(Named("crane")); }
	static void Send(CBaseEntity* target, const char* input)
	{
		variant_t none;
		target->AcceptInput(input, nullptr, nullptr, none, 0);
	}
	static int Count(const char* className)
	{
		int count = 0;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, className); e;
			 e = gEntList.FindEntityByClassname(e, className))
			++count;
		return count;
	}
	static void Place(CBaseEntity* entity, const Vector& at)
	{
		const Vector still(0, 0, 0);
		entity->Teleport(&at, nullptr, &still);
	}
	// Client 1's player, standing by the cab; forced in when asked, through the entry animation.
	CBasePlayer* Player(bool seated)
	{
		CBasePlayer* player = Connect(1, "Craneman");
		RunTicks(210);
		player->SetAbsOrigin(Vector(0, -120, 0));
		if (seated)
		{
			Send(Crane(), "ForcePlayerIn");
			RunTicks(30);
		}
		return player;
	}
	void Press(int buttons)
	{
		Clients().NextCommand(1).buttons = buttons;
		RunTicks(1);
		Clients().NextCommand(1).buttons = 0;
		RunTicks(1);
	}
	// Ticks until the test holds, at most the given number; answers whether it came to hold.
	template <typename Test> bool RunUntil(int most, Test test)
	{
		for (int i = 0; i < most && !test(); ++i)
			RunTicks(1);
		return test();
	}
	static int Played(const char* entry)
	{
		int count = 0;
		for (const std::string& line : ClientsTestHost().EngineSound().m_log)
			count += line.find(entry) != std::string::npos ? 1 : 0;
		return count;
	}
};
} // namespace

// Attack drops the softened magnet; touching the crate stiffens the spring, bars
// new drops for 3 s and the haul brings the crate up. Attack in the lock-out
// still lets the load fall; a press in the lock-out with nothing held does
// nothing, one after it drops again.
TEST_F(CraneTest, APlayerLiftsTheCrateAndLetsItFall)
{
	CPropCrane* crane = Crane();
	ASSERT_NE(crane, nullptr);
	CBaseEntity* crate = Named("crate");
	CBasePlayer* player = Player(true);
	ASSERT_EQ(crane->GetDriver(), player);
	ASSERT_FALSE(crane->IsEnterAnimOn());
	EXPECT_FALSE(crane->IsMagnetOn()) << "the magnet starts off";
	const float hangZ = crane->GetMagnet()->GetAbsOrigin().z;
	EXPECT_NEAR(hangZ, 300.0f, 5.0f) << "held where the map hung it";

	Press(BUTTON_ATTACK);
	EXPECT_TRUE(crane->IsDropping());
	EXPECT_TRUE(crane->IsMagnetOn());
	ASSERT_TRUE(RunUntil(200, [&] { return !crane->IsDropping(); })) << "the magnet falls onto the crate";
	const float touched = Now();
	EXPECT_NEAR(crane->GetNextDropAllowedTime(), touched + 3.0f, 0.1f);
	EXPECT_FLOAT_EQ(crane->GetTotalMassAttached(), 800.0f);
	EXPECT_LT(crane->GetMagnet()->GetAbsOrigin().z, 100.0f);

	RunTicks(120); // 1.8 s of the haul
	const float hauled = crate->GetAbsOrigin().z;
	EXPECT_GT(hauled, 50.0f) << "the stiffening spring hauls the crate up";
	ASSERT_LT(Now(), crane->GetNextDropAllowedTime());
	Press(BUTTON_ATTACK);
	EXPECT_EQ(crane->GetTotalMassAttached(), 0.0f) << "a held load is let go, lock-out or not";
	EXPECT_FALSE(crane->IsMagnetOn());
	RunTicks(60);
	EXPECT_LT(crate->GetAbsOrigin().z, 5.0f) << "and falls";

	ASSERT_LT(Now(), crane->GetNextDropAllowedTime());
	Press(BUTTON_ATTACK2);
	EXPECT_FALSE(crane->IsDropping()) << "no new drop in the lock-out";
	RunTicks(static_cast<int>((crane->GetNextDropAllowedTime() - Now()) / 0.015f) + 2);
	Press(BUTTON_ATTACK2);
	EXPECT_TRUE(crane->IsDropping());
}

// A locked crane lets nobody in, "ForcePlayerIn" included, and nobody out;
// "ForcePlayerIn" leaves a crane someone drives as it is.
TEST_F(CraneTest, LockingAndForcingAPlayerIn)
{
	CPropCrane* crane = Crane();
	ASSERT_NE(crane, nullptr);
	CBasePlayer* player = Player(false);
	Send(crane, "Lock");
	EXPECT_FALSE(crane->CanEnterVehicle(player));
	Send(crane, "ForcePlayerIn");
	RunTicks(2);
	EXPECT_EQ(crane->GetDriver(), nullptr);

	Send(crane, "Unlock");
	Send(crane, "ForcePlayerIn");
	ASSERT_EQ(crane->GetDriver(), player);
	RunTicks(30);
	ASSERT_FALSE(crane->IsEnterAnimOn());
	Send(crane, "ForcePlayerIn");
	EXPECT_FALSE(crane->IsEnterAnimOn()) << "someone drives: nothing happens";
	EXPECT_EQ(crane->GetDriver(), player);

	Send(crane, "Lock");
	EXPECT_FALSE(crane->CanExitVehicle(player));
	Press(BUTTON_USE);
	RunTicks(30);
	EXPECT_EQ(crane->GetDriver(), player) << "a locked crane keeps its driver";
	Send(crane, "Unlock");
	EXPECT_TRUE(crane->CanExitVehicle(player));
}

// The crane takes no damage: a player at the controls takes every kind but
// crushing in its place, and a shot reaches him only on the cab's hit box 1.
TEST_F(CraneTest, DamageReachesOnlyTheDriver)
{
	CPropCrane* crane = Crane();
	ASSERT_NE(crane, nullptr);
	CBasePlayer* player = Player(true);
	ASSERT_EQ(crane->GetDriver(), player);
	struct Row
	{
		int type;
		int reaches;
	} rows[] = {{0x2, 20}, {0x8, 20}, {0x1, 0}, {0x9, 0}}; // (blasts the seat itself shields)
	for (const Row& row : rows)
	{
		RunTicks(1);
		player->SetHealth(100);
		EXPECT_EQ(crane->OnTakeDamage(CTakeDamageInfo(nullptr, nullptr, 20.0f, row.type)), 0) << row.type;
		EXPECT_EQ(100 - player->GetHealth(), row.reaches) << row.type;
	}
	for (int hitbox : {0, 1})
	{
		RunTicks(1);
		player->SetHealth(100);
		TraceResult trace;
		trace.hitbox = hitbox;
		crane->TraceAttack(CTakeDamageInfo(nullptr, nullptr, 20.0f, 0x2), Vector(0, 1, 0), &trace);
		EXPECT_EQ(100 - player->GetHealth(), hitbox == 1 ? 20 : 0) << "hit box " << hitbox;
	}
	const Vector eyes = crane->BodyTarget(Vector(0, 0, 0), false);
	const Vector noisy = crane->BodyTarget(Vector(0, 0, 0), true);
	EXPECT_LE((noisy - eyes).Length(), 8.0f * 1.7321f + 1e-3f) << "aimed at the cab, up to 8 off on each axis";
	Vector forward, right;
	crane->GetVectors(&forward, &right, nullptr);
	EXPECT_NEAR(forward.y, 1.0f, 1e-4f) << "the arm's way, its local y";
	EXPECT_NEAR(right.x, 1.0f, 1e-4f);
}

// An NPC's steering is the turn rate at once; without it a turn key speeds up
// as for a player; no key slows down. An NPC driver brings its own speeds, and
// they go back to the player's when it leaves.
TEST_F(CraneTest, SteeringAndTheDriversSpeeds)
{
	CPropCrane* crane = Crane();
	ASSERT_NE(crane, nullptr);
	struct Step
	{
		int buttons;
		float steering;
		float turn;
	} steps[] = {
		{BUTTON_MOVELEFT, 1.5f, 1.5f},	 // steering replaces the rate
		{BUTTON_MOVELEFT, 0.0f, 1.54f},	 // accelerates at 0.4 a second
		{0, 0.0f, 1.44f},				 // slows at 1.0 a second
		{BUTTON_MOVERIGHT, -0.7f, -0.7f}, // steering again, whatever the rate was
		{BUTTON_MOVERIGHT, 0.0f, -0.74f},
	};
	for (const Step& step : steps)
	{
		crane->UpdateControls(step.buttons, 0, step.steering, 0.1f);
		EXPECT_NEAR(crane->GetTurn(), step.turn, 1e-4f) << step.buttons << " " << step.steering;
	}
	CBaseEntity* npc = CreateEntityByName("npc_cranedriver");
	crane->GetServerVehicle()->NPC_SetDriver(dynamic_cast<CAI_BaseNPC*>(npc));
	EXPECT_EQ(crane->GetDriver(), npc);
	EXPECT_FLOAT_EQ(crane->GetMaxTurnSpeed(), 1.8f);
	EXPECT_FLOAT_EQ(crane->GetTurnDecel(), 5.0f);
	EXPECT_FLOAT_EQ(crane->GetExtensionDecel(), 0.4f);
	EXPECT_FALSE(crane->m_bSimulatedEveryTick);
	crane->GetServerVehicle()->NPC_SetDriver(nullptr);
	EXPECT_EQ(crane->GetDriver(), nullptr);
	EXPECT_FLOAT_EQ(crane->GetMaxTurnSpeed(), 2.4f);
	EXPECT_FLOAT_EQ(crane->GetTurnDecel(), 1.0f);
	EXPECT_TRUE(crane->m_bSimulatedEveryTick);
	UTIL_RemoveImmediate(npc);
}

// The crane's think drives for an NPC every 0.1 s: the controls step by one
// frame, as a player's do, and the arm's motion by the think.
TEST_F(CraneTest, AnNPCsDriveStepMovesTheControlsByAFrame)
{
	CPropCrane* crane = Crane();
	ASSERT_NE(crane, nullptr);
	CBaseEntity* npc = CreateEntityByName("npc_cranedriver");
	crane->GetServerVehicle()->NPC_SetDriver(dynamic_cast<CAI_BaseNPC*>(npc));
	crane->UpdateControls(0, 0, 0.0f, 10.0f); // at rest
	ASSERT_EQ(crane->GetExtensionRate(), 0.0f);
	crane->GetServerVehicle()->NPC_ThrottleForward();
	for (int tick = 0; tick < 10 && crane->GetExtensionRate() == 0.0f; ++tick)
		RunTicks(1);
	EXPECT_NEAR(crane->GetExtensionRate(), 0.012f * TickInterval(), 1e-6f) << "one frame's acceleration a think";
	crane->GetServerVehicle()->NPC_SetDriver(nullptr);
	UTIL_RemoveImmediate(npc);
}

// The strain of a load sounds only above 100 units of mass, and at most once in 5 s.
TEST_F(CraneTest, TheLoadSoundNeedsWeightAndRests)
{
	CPropCrane* crane = Crane();
	ASSERT_NE(crane, nullptr);
	CBaseEntity* crate = Named("crate");
	CBaseEntity* tin = Named("tin");
	RunTicks(400); // past the first haul the level starts with
	struct Load
	{
		CBaseEntity* held;
		CBaseEntity* away;
		bool sounds;
	} loads[] = {{tin, crate, false}, {crate, tin, true}};
	for (const Load& load : loads)
	{
		SCOPED_TRACE(load.held->GetEntityName() != STRING_NONE ? STRING(load.held->GetEntityName()) : "");
		crane->SwitchMagnetOff();
		RunTicks(400); // past any lock-out and the last sound's rest
		Place(load.away, Vector(800, 800, 0));
		Place(load.held, Vector(0, 500, 0));
		crane->UpdateControls(0, BUTTON_ATTACK, 0.0f, 0.1f);
		ASSERT_TRUE(RunUntil(300, [&] { return crane->GetTotalMassAttached() > 0.0f; }));
		ClientsTestHost().EngineSound().m_log.clear();
		RunTicks(800); // 12 s
		const int played = Played("Vehicle.Crane.LoadStrain");
		if (load.sounds)
		{
			EXPECT_GE(played, 1);
			EXPECT_LE(played, 3) << "at most once in any 5 s";
		}
		else
		{
			EXPECT_EQ(played, 0) << "100 units are not enough";
		}
	}
}

// A game saved while a player drives with the crate on the magnet comes back
// with one tip, one rope and the constraint group (the magnet's too), the crate
// still carried on the spring; attack then lets it fall.
TEST_F(CraneTest, SavedWhileDrivingWithALoad)
{
	CPropCrane* crane = Crane();
	ASSERT_NE(crane, nullptr);
	Player(true);
	Press(BUTTON_ATTACK);
	ASSERT_TRUE(RunUntil(200, [&] { return crane->GetTotalMassAttached() > 0.0f; }));
	RunTicks(400);
	const float carried = Named("crate")->GetAbsOrigin().z;
	ASSERT_GT(carried, 100.0f);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().SaveGame("crane_roundtrip")) << ClientsTestHost().LastError();
		ASSERT_TRUE(ClientsTestHost().LoadGame("crane_roundtrip")) << ClientsTestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	CPropCrane* restored = Crane();
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->GetDriver(), ToBasePlayer(CBaseEntity::FromEdictIndex(1)));
	EXPECT_EQ(Count("crane_tip"), 1);
	EXPECT_EQ(Count("keyframe_rope"), 1);
	EXPECT_NE(restored->GetConstraintGroup(), nullptr);
	EXPECT_EQ(restored->GetMagnet()->m_pConstraintGroup, restored->GetConstraintGroup());
	ASSERT_NE(restored->GetTip(), nullptr);
	EXPECT_NE(restored->GetTip()->GetSpring(), nullptr);
	EXPECT_TRUE(restored->IsMagnetOn());
	EXPECT_FLOAT_EQ(restored->GetTotalMassAttached(), 800.0f);
	EXPECT_EQ(restored->GetMagnet()->GetAttachedObject(0), Named("crate"));
	RunTicks(130);
	EXPECT_NEAR(Named("crate")->GetAbsOrigin().z, carried, 30.0f) << "still carried on the spring";
	// The host does not hand a restored client's commands to his vehicle: the press is driven here.
	restored->UpdateControls(0, BUTTON_ATTACK, 0.0f, 0.1f);
	EXPECT_EQ(restored->GetTotalMassAttached(), 0.0f);
	RunTicks(80);
	EXPECT_LT(Named("crate")->GetAbsOrigin().z, 5.0f) << "let go, it falls";
}

// Without a magnet name, with a name nothing has, or with a magnet that has no
// physics, the crane says so and removes itself.
TEST_F(CraneTest, ACraneWithoutAUsableMagnetGoes)
{
	CBaseEntity* bare = CreateEntityByName("phys_magnet");
	bare->KeyValue("targetname", "bare");
	{
		qv::LogCapture quiet;
		DispatchSpawn(bare);
	}
	ASSERT_EQ(bare->VPhysicsGetObject(), nullptr);
	struct Case
	{
		const char* magnet;
		const char* message;
	} cases[] = {
		{nullptr, "prop_vehicle_crane lonely has no magnet entity specified!\n"},
		{"nothing", "prop_vehicle_crane lonely failed to find magnet nothing.\n"},
		{"bare", " Error: Tried to create a crane_tip with a crane magnet that has no physics model.\n"},
	};
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		CBaseEntity* crane = CreateEntityByName("prop_vehicle_crane");
		crane->KeyValue("targetname", "lonely");
		crane->KeyValue("model", "models/vehicles/magnet_crane.mdl");
		crane->KeyValue("vehiclescript", "scripts/vehicles/crane.txt");
		if (c.magnet)
			crane->KeyValue("magnetname", c.magnet);
		crane->SetAbsOrigin(Vector(-800, -800, 0));
		DispatchSpawn(crane);
		crane->Activate();
		EXPECT_TRUE(log.Contains(c.message)) << log.Text();
		EXPECT_TRUE(crane->IsMarkedForDeletion()) << (c.magnet ? c.magnet : "(none)");
		RunTicks(1);
	}
	EXPECT_EQ(Count("crane_tip"), 1) << "only the dock's crane has a tip";
}

// A crane removed before its magnet takes its constraint group along and leaves
// the magnet holding none, and the magnet no longer hangs on a spring.
TEST_F(CraneTest, ARemovedCraneLeavesItsMagnetNoGroup)
{
	CPropCrane* crane = Crane();
	ASSERT_NE(crane, nullptr);
	CPhysMagnet* magnet = crane->GetMagnet();
	ASSERT_NE(magnet, nullptr);
	EXPECT_EQ(magnet->m_pConstraintGroup, crane->GetConstraintGroup());
	UTIL_Remove(crane);
	UTIL_Remove(crane->GetTip());
	RunTicks(1);
	EXPECT_EQ(Crane(), nullptr);
	EXPECT_EQ(magnet->m_pConstraintGroup, nullptr);
	RunTicks(100);
	EXPECT_LT(magnet->GetAbsOrigin().z, 100.0f) << "with the tip gone the magnet falls onto the crate";
}

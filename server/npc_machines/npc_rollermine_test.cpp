// The rollermine under the in-process host, in a flat yard with a driveable
// car: burying and waking, the damage it takes, waking its neighbours, water,
// its spikes while charging, rolling on the floor, shocks, the player's hands,
// latching onto a car and jolting it, and a game saved while it clings on.
#include "server/npc_machines/npc_rollermine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_savefile.h"
#include "platform/host/host_services.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/damage_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/physics/physics_collision.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"
#include "server/vehicles/vehicle_test_util.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/takedamageinfo.h"

// The mine with the fields the tests set opened up.
class CTestRollerMine : public CNPC_RollerMine
{
public:
	QV_CLASS(CTestRollerMine, CNPC_RollerMine);
	using CNPC_RollerMine::m_flShockTime;
	using CNPC_RollerMine::m_flPreventUnstickUntil;
	using CAI_BaseNPC::m_ScheduleState;
};
// The test class has its own entity name, so the cast in MakeMine is sound. A mine from
// SpawnDroppedRollermine comes from "npc_rollermine" instead, and the tests treat it as a plain
// CNPC_RollerMine.
QV_ENTITY_FACTORY(test_rollermine, CTestRollerMine);

namespace
{
using R = CTestRollerMine;

// Refuses to make anything, as an engine out of entities would.
class CRefusingFactory final : public IEntityFactory
{
public:
	// Null for every class name, so whoever creates through this factory takes its failure path.
	IServerNetworkable* Create(const char*) override { return nullptr; }
	void Destroy(IServerNetworkable*) override {}
};

// The tests drive a mine in one of two ways. Either RunTicks lets it think for itself, or
// SetThink(nullptr) stops its thinking and the test calls Start, Run or ShockTouch directly, so
// that one step can be measured without a schedule interfering.
class RollermineTest : public VehicleYardTest
{
protected:
	void SetUp() override
	{
		VehicleYardTest::SetUp();
		// Waited for before any mine exists, so a test that sets a navigation goal finds the graph
		// ready.
		RunUntilNodeGraphReady(ClientsTestHost());
	}
	// Keys, name, flags and origin are all set before DispatchSpawn, because spawning acts on
	// them: with StartBuried set, a mine placed at z 100 ends up in the ground.
	R* MakeMine(const Vector& origin, const char* name = nullptr, int spawnFlags = 0, Keys keys = {})
	{
		auto* mine = static_cast<R*>(CreateEntityByName("test_rollermine"));
		EXPECT_NE(mine, nullptr);
		// EXPECT_NE records a failure but carries on, so the null still has to be stopped here.
		if (!mine)
			return nullptr;
		for (const auto& key : keys)
			mine->KeyValue(key.first, key.second);
		if (name)
			mine->KeyValue("targetname", name);
		// Or'd in rather than assigned, so that flags already on the mine, for example from the
		// keys, are kept.
		mine->m_spawnflags |= spawnFlags;
		mine->SetAbsOrigin(origin);
		qv::LogCapture quiet;
		DispatchSpawn(mine);
		mine->Activate();
		return mine;
	}
	CBaseEntity* MakeCar(const Vector& origin, const char* angles = "0 0 0")
	{
		return SpawnVehicle("prop_vehicle_jeep", origin,
							{{"targetname", "car"},
							 {"angles", angles},
							 {"model", "models/buggy.mdl"},
							 {"VehicleScript", "scripts/vehicles/jeep_test.txt"}});
	}
	// A target the mine hates, standing still.
	CDamageTarget* MakeVictim(R* mine, const Vector& origin)
	{
		CDamageTarget* victim = CreateDamageTarget("victim", origin);
		// Nothing may shift the victim, or the distances the tests choose would no longer be
		// exact.
		victim->SetMoveType(MOVETYPE_NONE);
		mine->AddEntityRelationship(victim, D_HT, 0);
		return victim;
	}
	// Performs a single step of a task with zero as its data, outside any schedule. Start has to
	// be called first for the same task.
	static void Run(R* mine, int task)
	{
		const ScheduleTask t = {task, 0.0f};
		mine->RunTask(&t);
	}
	static void Start(R* mine, int task)
	{
		const ScheduleTask t = {task, 0.0f};
		mine->StartTask(&t);
	}
	// Yields zero for an entity without a physics object, so a test expecting movement fails
	// instead of dereferencing null.
	static Vector Velocity(CBaseEntity* entity)
	{
		Vector velocity(0, 0, 0);
		if (IPhysicsObject* physics = entity->VPhysicsGetObject())
			physics->GetVelocity(&velocity, nullptr);
		return velocity;
	}
	// Looks for the text anywhere in the host's sound log. It can't tell which entity made the
	// sound, and earlier entries count too, so a check that a sound was not played belongs before
	// the step that plays it.
	static bool Played(const char* entry)
	{
		for (const std::string& line : ClientsTestHost().EngineSound().m_log)
			if (line.find(entry) != std::string::npos)
				return true;
		return false;
	}
	// Deals 50 points with the same entity as inflictor and attacker, placed at the victim's own
	// origin.
	static void Damage(CBaseEntity* victim, CBaseEntity* from, int type)
	{
		CTakeDamageInfo info(from, from, 50.0f, type);
		info.SetDamagePosition(victim->GetAbsOrigin());
		victim->TakeDamage(info);
	}
};
} // namespace

TEST_F(RollermineTest, SpawnsClosedWithItsTableAndItsClass)
{
	R* mine = MakeMine(Vector(0, 0, 24));
	ASSERT_NE(mine, nullptr);
	EXPECT_FALSE(mine->IsOpen());
	EXPECT_FALSE(mine->IsBuried());
	// The sign is part of the rule: a ball rolls toward +x by turning positively about +y, which
	// is the opposite of its right axis. The path test sees this speed as a torque of +1200 about
	// y.
	EXPECT_EQ(mine->GetForwardSpeed(), -1200.0f);
	EXPECT_EQ(mine->Classify(), 9);
	EXPECT_STREQ(mine->GetNetworkClassName(), "CNPC_RollerMine");
	EXPECT_TRUE(mine->AreClassSchedulesLoaded());
	EXPECT_EQ(mine->GetMoveType(), MOVETYPE_VPHYSICS);
	ASSERT_NE(mine->GetMotionController(), nullptr);
	EXPECT_TRUE(IsRollerMine(mine));
	EXPECT_FALSE(IsRollerMine(nullptr));
	EXPECT_FALSE(IsRollerMine(MakeCar(Vector(400, 0, 40))));
	EXPECT_FALSE(mine->IsPrimed()) << "nothing primes a mine";
}

TEST_F(RollermineTest, ABuriedMineWaitsUntilHurtThenHopsOut)
{
	R* mine = MakeMine(Vector(0, 0, 100), "buried", 0, {{"StartBuried", "1"}});
	ASSERT_NE(mine, nullptr);
	EXPECT_TRUE(mine->IsBuried());
	EXPECT_EQ(mine->GetMoveType(), MOVETYPE_NONE);
	// The mine was made at z 100, so a height below the floor at 0 shows that spawning itself
	// moved it down.
	EXPECT_LT(mine->GetAbsOrigin().z, 0.0f) << "sunk into the ground by half its hull";
	ASSERT_NE(mine->VPhysicsGetObject(), nullptr);
	EXPECT_FALSE(mine->VPhysicsGetObject()->IsMoveable()) << "a buried mine is static";
	RunTicks(200);
	EXPECT_TRUE(mine->IsBuried()) << "nothing to see, nothing hurts: it waits";
	EXPECT_TRUE(mine->IsCurSchedule(R::SCHED_ROLLERMINE_BURIED_WAIT));

	// The mine is its own attacker, so no second entity is needed that it might notice; the damage
	// is the one thing that changed since the quiet wait.
	Damage(mine, mine, 0x2);
	RunTicks(100);
	EXPECT_FALSE(mine->IsBuried()) << "hurt, it unburrows";
	EXPECT_EQ(mine->GetMoveType(), MOVETYPE_VPHYSICS);
	EXPECT_TRUE(mine->VPhysicsGetObject()->IsMoveable());
	EXPECT_TRUE(mine->IsOpen()) << "it comes out with its spikes";
}

// Each row hurts a fresh mine and then checks it twice, soon after the hit and again once a
// detonation must be over. Health stays full in every row: a blast or fire starts a delayed
// explosion rather than draining health.
TEST_F(RollermineTest, BulletsNeverKillBlastsDetonateAnotherMinesBlastOnlyStuns)
{
	struct Case
	{
		const char* what;
		int type;
		bool fromMine;
		bool explodes;
		bool stunned;
	};
	const Case cases[] = {
		{"bullet", 0x2, false, false, false},
		{"club", 0x80, false, false, false},
		{"grenade blast", 0x40, false, true, false},
		{"fire", 0x8, false, true, false},
		{"another mine's blast", 0x40, true, false, true},
	};
	CBaseEntity* grenade = CreateDamageTarget("grenade", Vector(0, 900, 0));
	for (const Case& c : cases)
	{
		// Made for every row, though just the last one uses it as the attacker, so that the scene
		// is the same throughout.
		R* other = MakeMine(Vector(500, 500, 24));
		R* mine = MakeMine(Vector(0, 0, 24));
		RunTicks(2);
		// A detonated mine is deleted, which would leave the raw pointer dangling; the handle
		// turns null instead.
		EHANDLE handle = mine;
		Damage(mine, c.fromMine ? static_cast<CBaseEntity*>(other) : grenade, c.type);
		EXPECT_EQ(mine->GetHealth(), mine->GetMaxHealth()) << c.what;
		// Fire (bit 0x8) is exempt: that row isn't required to raise the light damage condition.
		EXPECT_TRUE(mine->HasCondition(COND_LIGHT_DAMAGE) || (c.type & 0x8)) << c.what;
		// Being stunned means having an active time in the future. Both sides are booleans, so the
		// rows that must not stun are checked as well.
		EXPECT_EQ(mine->GetActiveTime() > Now() + 0.5f, c.stunned) << c.what;
		// Within 0.1 s it is still whole; by 1.1 s (0.5 at most, then 0.5 of warning) a detonating one is gone.
		RunTicks(5);
		EXPECT_NE(handle.Get(), nullptr) << c.what;
		RunTicks(70);
		EXPECT_EQ(handle.Get() == nullptr, c.explodes) << c.what;
		// The raw pointer is used again just when the handle proves the mine still exists.
		if (handle.Get())
			UTIL_Remove(mine);
		UTIL_Remove(other);
		// A tick for the removals to take effect before the next row puts new mines in the same
		// places.
		RunTicks(1);
	}
}

TEST_F(RollermineTest, LeavingIdleWakesAtMostTwoIdleMinesInItsBox)
{
	R* waker = MakeMine(Vector(0, 0, 24));
	R* near1 = MakeMine(Vector(100, 0, 24));
	R* near2 = MakeMine(Vector(-100, 0, 24));
	R* near3 = MakeMine(Vector(0, 100, 24));
	R* high = MakeMine(Vector(0, 0, 200)); // above the box's 64
	R* far = MakeMine(Vector(300, 0, 24)); // beyond its 256
	RunTicks(2);
	for (R* mine : {waker, near1, near2, near3, high, far})
	{
		// Without thinking, no mine picks a new state by itself, so a change of ideal state below
		// can come only from the waker.
		mine->SetThink(nullptr);
		mine->SetState(NPC_STATE_IDLE);
		// Cleared along with the current state, since waking a neighbour shows up in its ideal
		// state.
		mine->m_IdealNPCState = NPC_STATE_IDLE;
	}
	EXPECT_TRUE(waker->WantsWakeUp()) << "entering idle arms the wake-up";
	waker->SetState(NPC_STATE_ALERT);
	int woken = 0;
	// Counts instead of naming the two: three mines are in reach and the test leaves open which of
	// them are found first.
	for (R* mine : {near1, near2, near3})
		woken += mine->m_IdealNPCState == NPC_STATE_ALERT ? 1 : 0;
	EXPECT_EQ(woken, 2);
	EXPECT_EQ(high->m_IdealNPCState, NPC_STATE_IDLE);
	EXPECT_EQ(far->m_IdealNPCState, NPC_STATE_IDLE);
	EXPECT_FALSE(waker->WantsWakeUp());

	// A stunned mine keeps its wake-up for later.
	near3->SetState(NPC_STATE_ALERT);
	// Going back into idle arms the wake-up again. With the active time then set 5 s ahead,
	// leaving idle must not use it up.
	near3->SetState(NPC_STATE_IDLE);
	near3->m_flActiveTime = Now() + 5.0f;
	near3->SetState(NPC_STATE_ALERT);
	EXPECT_TRUE(near3->WantsWakeUp());
}

TEST_F(RollermineTest, UnderWaterItExplodesWithTheWaterEffect)
{
	// The box spans x 200 to 600 and z 0 to 300, so the mine at (400, 0, 100) starts inside it and
	// the one at x -400 well outside.
	ClientsTestHost().EngineTrace().AddWorldBox(Vector(200, -200, 0), Vector(600, 200, 300), 0x20);
	R* wet = MakeMine(Vector(400, 0, 100), "wet");
	R* dry = MakeMine(Vector(-400, 0, 24), "dry");
	EHANDLE wetHandle = wet, dryHandle = dry;
	// Drops whatever the spawning produced, so the splash found below belongs to the ticks that
	// follow.
	ClearEffectLines(&ClientsTestHost());
	RunTicks(30);
	EXPECT_EQ(wetHandle.Get(), nullptr);
	EXPECT_NE(dryHandle.Get(), nullptr);
	bool splash = false;
	for (const std::string& line : TempEntLines("", &ClientsTestHost()))
		splash |= line.find("WaterSurfaceExplosion") != std::string::npos;
	EXPECT_TRUE(splash);
}

// The dust of a dropped mine rises where its burying hull trace stopped, the hull's centre resting on
// the ground, and no second line is traced to the floor for it.
TEST_F(RollermineTest, ADroppedMinesDustRisesWhereItsBuryingTraceStopped)
{
	CBaseEntity* owner = CreateDamageTarget("owner", Vector(0, 0, 500));
	ClearEffectLines(&ClientsTestHost());
	CBaseEntity* dropped = SpawnDroppedRollermine(Vector(0, 0, 300), owner);
	ASSERT_NE(dropped, nullptr);
	// Time enough to fall from 300, land and finish burying.
	RunTicks(150);
	ASSERT_TRUE(static_cast<CNPC_RollerMine*>(dropped)->IsBuried());
	std::vector<std::string> dust;
	for (const std::string& line : TempEntLines("te AntlionDust", &ClientsTestHost()))
		dust.push_back(line);
	// Exactly one burst; the drop must not raise dust a second time.
	ASSERT_EQ(dust.size(), 1u);
	const size_t at = dust[0].find("m_vecOrigin=");
	ASSERT_NE(at, std::string::npos) << dust[0];
	float x = 0.0f, y = 0.0f, z = 0.0f;
	// 12 is the length of "m_vecOrigin=", so the scan starts at the first coordinate.
	ASSERT_EQ(std::sscanf(dust[0].c_str() + at + 12, "%f %f %f", &x, &y, &z), 3) << dust[0];
	EXPECT_NEAR(z, 16.0f, 0.5f) << "the hull's half height above the floor: " << dust[0];
}

TEST_F(RollermineTest, ADroppedMineBuriesItselfWhereItLandsAndAFailedOneSaysSo)
{
	CBaseEntity* owner = CreateDamageTarget("owner", Vector(0, 0, 500));
	CBaseEntity* dropped = SpawnDroppedRollermine(Vector(0, 0, 300), owner);
	ASSERT_NE(dropped, nullptr);
	auto* mine = static_cast<CNPC_RollerMine*>(dropped);
	EXPECT_EQ(mine->GetOwnerEntity(), owner);
	EXPECT_TRUE(mine->EmbedsOnGroundImpact());
	RunTicks(150);
	EXPECT_TRUE(mine->IsBuried()) << "it buried itself on landing";
	// Landing uses the flag up, so a mine that later comes out of the ground doesn't bury itself
	// again on its next impact.
	EXPECT_FALSE(mine->EmbedsOnGroundImpact());
	EXPECT_LT(mine->GetAbsOrigin().z, 0.0f);

	IEntityFactoryDictionary* factories = EntityFactoryDictionary();
	// Kept so that it can be put back: the dictionary outlives this test, while the refusing
	// factory is a local that dies with it.
	IEntityFactory* real = factories->FindFactory("npc_rollermine");
	CRefusingFactory refusing;
	factories->InstallFactory(&refusing, "npc_rollermine");
	qv::LogCapture log;
	// EXPECT, not ASSERT, because a failing ASSERT would leave the test before the real factory is
	// reinstalled.
	EXPECT_EQ(SpawnDroppedRollermine(Vector(0, 0, 300), owner), nullptr);
	factories->InstallFactory(real, "npc_rollermine");
	EXPECT_TRUE(log.Contains("NULL Ent in Rollermine Create!")) << log.Text();
}

// Charging a target that stands still: the spikes open within a Manhattan
// distance of 256 and close at or beyond it.
TEST_F(RollermineTest, SpikesOpenAndCloseByManhattanDistanceWhileCharging)
{
	struct Case
	{
		Vector target;
		bool openBefore;
		bool stunned;
		bool openAfter;
	};
	// The mine stands at the origin, so the distance is |x| + |y|. The target at (200, 100) tells
	// the two measures apart: it is 300 away by Manhattan distance but about 224 in a straight
	// line, which would wrongly count as within 256.
	const Case cases[] = {
		{Vector(100, 100, 0), false, false, true},  // 200: opens
		{Vector(128, 128, 0), false, false, true},  // 256: opens at the limit
		{Vector(200, 100, 0), false, false, false}, // 300: stays closed
		{Vector(200, 100, 0), false, true, true},	 // stunned: opens anyway
		{Vector(100, 100, 0), true, false, true},	 // 200: stays open
		{Vector(200, 100, 0), true, false, false},  // 300: closes
	};
	for (const Case& c : cases)
	{
		R* mine = MakeMine(Vector(0, 0, 0));
		mine->SetThink(nullptr);
		CDamageTarget* victim = MakeVictim(mine, c.target);
		mine->SetEnemy(victim);
		if (c.openBefore)
			mine->Open();
		// Confirms the starting state, so a row that begins open can't pass or fail because Open
		// had no effect.
		ASSERT_EQ(mine->IsOpen(), c.openBefore);
		// An active time in the future makes the mine stunned; zero lies in the past and leaves it
		// free to act.
		mine->m_flActiveTime = c.stunned ? Now() + 1.0f : 0.0f;
		Start(mine, R::TASK_ROLLERMINE_CHARGE_ENEMY);
		Run(mine, R::TASK_ROLLERMINE_CHARGE_ENEMY);
		EXPECT_EQ(mine->IsOpen(), c.openAfter) << c.target.x << " " << c.target.y << " stunned " << c.stunned;
		UTIL_Remove(mine);
		UTIL_Remove(victim);
		RunTicks(1);
	}

	// A friendly mine never opens.
	R* friendly = MakeMine(Vector(0, 0, 0), nullptr, R::SF_ROLLERMINE_FRIENDLY);
	// The refusal sits in Open itself, so it holds for any caller, not just for the charge task.
	friendly->Open();
	EXPECT_FALSE(friendly->IsOpen());
}

TEST_F(RollermineTest, AfterASecondRollingAwayEndsTheCharge)
{
	R* mine = MakeMine(Vector(0, 0, 24));
	RunTicks(2);
	mine->SetThink(nullptr);
	CDamageTarget* victim = MakeVictim(mine, Vector(150, 0, 0));
	mine->SetEnemy(victim);
	Start(mine, R::TASK_ROLLERMINE_CHARGE_ENEMY);
	// The victim is at x +150, so a velocity toward -x carries the mine away from it.
	const Vector away(-200, 50, 0);
	mine->VPhysicsGetObject()->SetVelocity(&away, nullptr);
	Run(mine, R::TASK_ROLLERMINE_CHARGE_ENEMY);
	EXPECT_FALSE(mine->TaskIsComplete()) << "within the first second it keeps charging";

	// Gets past the first second of the charge. Thinking is off, so no task step runs meanwhile
	// and the verdict comes from the single Run below.
	RunTicks(80);
	// Set anew because the physics has been moving the mine during those ticks, and the check
	// needs a known velocity.
	mine->VPhysicsGetObject()->SetVelocity(&away, nullptr);
	Run(mine, R::TASK_ROLLERMINE_CHARGE_ENEMY);
	EXPECT_TRUE(mine->TaskIsComplete()) << "past it and rolling away: the charge is over";
	EXPECT_FALSE(mine->IsOpen());
}

// Along a path the torque turns the ball about its right axis toward the
// waypoint; within 64 of the goal it brakes with five times that and is done.
TEST_F(RollermineTest, OnAPathItRollsTowardTheWaypointAndBrakesNearTheGoal)
{
	struct Case
	{
		Vector goal;
		float torqueY; // in the ball's frame, still level
		bool done;
	};
	// At 500 the goal is beyond 64, giving the plain 1200. At 40 it is within reach, so the torque
	// is five times as large and reversed, -5 x 1200 = -6000, and the task completes.
	const Case cases[] = {
		{Vector(500, 0, 24), 1200.0f, false},
		{Vector(40, 0, 24), -6000.0f, true},
	};
	for (const Case& c : cases)
	{
		R* mine = MakeMine(Vector(0, 0, 24));
		RunTicks(2);
		mine->SetThink(nullptr);
		const QAngle level(0, 0, 0);
		const Vector still(0, 0, 0);
		// Two ticks of physics may have turned the ball. Levelled, its own frame matches the
		// world's, so the expected torque lies purely on y.
		mine->Teleport(nullptr, &level, &still);
		mine->VPhysicsGetObject()->SetVelocity(&still, &still);
		ASSERT_TRUE(mine->GetNavigator()->SetGoal(AI_NavGoal_t(c.goal))) << c.goal.x;
		// No schedule is running here, so the status is set by hand; completion afterwards then
		// reflects what the task itself decided.
		mine->m_ScheduleState.fTaskStatus = TASKSTATUS_RUN_TASK;
		Start(mine, TASK_RUN_PATH);
		Run(mine, TASK_RUN_PATH);
		const Vector torque = mine->Controller().m_vecAngular;
		EXPECT_NEAR(torque.y, c.torqueY, 1.0f) << c.goal.x;
		EXPECT_NEAR(torque.x, 0.0f, 1.0f) << c.goal.x;
		EXPECT_EQ(mine->TaskIsComplete(), c.done) << c.goal.x;
		UTIL_Remove(mine);
		RunTicks(1);
	}
}

TEST_F(RollermineTest, ItRollsAtItsEnemyAcrossTheFloor)
{
	R* mine = MakeMine(Vector(0, 0, 24));
	CBasePlayer* player = Connect(1, "Target");
	ASSERT_NE(player, nullptr);
	// On foot, an idle mine sees him only within 300.
	player->SetAbsOrigin(Vector(290, 0, 0));
	float closest = 1e9f;
	float fastest = 0.0f;
	// Samples every ten ticks and keeps the nearest approach and highest speed. A mine bounces
	// back after a shock, so its final position would say little.
	for (int i = 0; i < 40; ++i)
	{
		RunTicks(10);
		closest = std::min(closest, (mine->GetAbsOrigin() - player->GetAbsOrigin()).Length2D());
		fastest = std::max(fastest, mine->RollingSpeed());
	}
	// Nobody called SetEnemy: the mine had to find the player by its own senses.
	EXPECT_EQ(mine->GetEnemy(), player);
	EXPECT_LT(closest, 100.0f) << "it rolled up to the player";
	EXPECT_TRUE(Played("NPC_RollerMine.Shock")) << "and shocked him";
	EXPECT_GT(fastest, 0.0f);
}

TEST_F(RollermineTest, AShockHurtsAndPushesAFriendlyOneOnlyPushes)
{
	CBasePlayer* player = Connect(1, "Victim");
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(40, 0, 0));
	SetConVar("sk_rollermine_shock", "10");
	R* mine = MakeMine(Vector(0, 0, 24));
	RunTicks(2);
	mine->SetThink(nullptr);
	mine->Open();
	ASSERT_TRUE(mine->IsOpen());
	const int health = player->GetHealth();
	ClearEffectLines(&ClientsTestHost());
	// Called directly instead of through a collision, so the shock happens at a known moment and
	// exactly once.
	mine->ShockTouch(player);
	EXPECT_EQ(player->GetHealth(), health - 10);
	EXPECT_GT(mine->GetActiveTime(), Now() + 0.5f) << "stunned after shocking";
	EXPECT_GT(Velocity(mine).z, 0.0f) << "it bounces back and up";
	EXPECT_TRUE(Played("NPC_RollerMine.Shock"));
	bool gauss = false;
	for (const std::string& line : TempEntLines("te ", &ClientsTestHost()))
		gauss |= line.find("GaussExplosion") != std::string::npos;
	EXPECT_TRUE(gauss);
	const int afterShock = player->GetHealth();
	mine->ShockTouch(player);
	EXPECT_EQ(player->GetHealth(), afterShock) << "no second shock within 1.25 s";

	// Open, then made friendly: only a push at half strength.
	R* turned = MakeMine(Vector(0, 200, 24));
	RunTicks(2);
	turned->SetThink(nullptr);
	// Has to come before the friendly flag, because a friendly mine ignores Open.
	turned->Open();
	turned->m_spawnflags |= R::SF_ROLLERMINE_FRIENDLY;
	player->SetAbsOrigin(Vector(40, 200, 0));
	// Clears the push left by the first shock, so the length measured below is this push alone:
	// 600 x 0.5 = 300.
	player->SetAbsVelocity(Vector(0, 0, 0));
	turned->ShockTouch(player);
	EXPECT_EQ(player->GetHealth(), afterShock);
	EXPECT_NEAR(player->GetAbsVelocity().Length(), 300.0f, 1.0f) << "half of the 600 push";
	// Back to 0, so that the 10 doesn't linger for a test that runs after this one.
	SetConVar("sk_rollermine_shock", "0");
}

TEST_F(RollermineTest, HeldItIsAnotherClassThrownItKeepsItsSpikes)
{
	CBasePlayer* player = Connect(1, "Catcher");
	R* mine = MakeMine(Vector(0, 0, 24));
	RunTicks(2);
	mine->SetThink(nullptr);
	mine->Open();
	mine->OnPhysGunPickup(player, 0);
	EXPECT_TRUE(mine->IsHeld());
	// It was 9 when free, so others judge a held mine by a different class for as long as it is
	// carried.
	EXPECT_EQ(mine->Classify(), 2);
	// The rolling motor is off in the hand, as its torque would work against the carrier; dropping
	// switches it on again.
	EXPECT_FALSE(mine->Controller().IsOn());
	EXPECT_EQ(mine->RollingSpeed(), 0.0f);

	mine->OnPhysGunDrop(player, 3);
	EXPECT_FALSE(mine->IsHeld());
	EXPECT_TRUE(mine->Controller().IsOn());
	EXPECT_TRUE(mine->IsOpen()) << "thrown open, it stays open";
	// Compared with the whole mask, since a nonzero result would pass with just one of the two
	// bits set.
	EXPECT_EQ(mine->VPhysicsGetObject()->GetCallbackFlags() & 0xC, 0xC) << "and feels what it hits";
	EXPECT_GT(mine->GetActiveTime(), Now() + 0.5f);
	EXPECT_TRUE(Played("NPC_RollerMine.Tossed"));

	// A punt only stuns.
	R* punted = MakeMine(Vector(0, 200, 24));
	// The second argument decides: 0 above began a hold, while 1 is a punt and never makes the
	// mine held.
	punted->OnPhysGunPickup(player, 1);
	EXPECT_FALSE(punted->IsHeld());
	EXPECT_GT(punted->GetActiveTime(), Now() + 0.5f);
}

TEST_F(RollermineTest, ItLatchesOntoAMovingCarJoltsItAndTwoOnOneCarChirp)
{
	CBaseEntity* car = MakeCar(Vector(0, 0, 40));
	ASSERT_NE(car, nullptr);
	CBasePlayer* driver = SeatDriver(car);
	ASSERT_NE(driver, nullptr);
	R* first = MakeMine(car->GetAbsOrigin() + Vector(0, 48, 30), "first");
	R* second = MakeMine(car->GetAbsOrigin() + Vector(0, -48, 30), "second");
	RunTicks(2);
	// A vehicle counts as an enemy through its driver, so the driver must be seated before the
	// mines can latch on.
	ASSERT_TRUE(first->IsEnemyVehicle(car)) << "it hates the driver";

	// Reports a collision as the physics would: the index 0 passed along says that the mine is the
	// first of the pair, which makes the car the other one.
	const auto hit = [&](R* mine) {
		gamevcollisionevent_t event;
		event.pObjects[0] = mine->VPhysicsGetObject();
		event.pObjects[1] = car->VPhysicsGetObject();
		event.pEntities[0] = mine;
		event.pEntities[1] = car;
		mine->VPhysicsCollision(0, &event);
	};
	hit(first);
	EXPECT_EQ(first->GetVehicleStuckTo(), car);
	EXPECT_NE(first->GetConstraint(), nullptr);
	EXPECT_TRUE(first->IsOpen());
	EXPECT_TRUE(g_EventQueue.HasPendingEvent(first, "JoltVehicle"));
	// Must be checked before the second mine hits, because the sound log keeps everything from
	// then on.
	EXPECT_FALSE(Played("NPC_RollerMine.Chirp")) << "alone, it has nobody to chirp to";

	hit(second);
	EXPECT_TRUE(Played("NPC_RollerMine.Chirp"));
	// The newcomer chirps and the mine already on the car is the one given an answer to make.
	EXPECT_TRUE(g_EventQueue.HasPendingEvent(first, "RespondToChirp"));

	// The car drives off; the mines ride along and jolt it every 3 to 6 s.
	const Vector offset = first->GetAbsOrigin() - car->GetAbsOrigin();
	const Vector start = car->GetAbsOrigin();
	Clients().NextCommand(1).buttons = BUTTON_FORWARD;
	Clients().NextCommand(1).forwardMove = 400.0f;
	RunTicks(120);
	Clients().NextCommand(1).buttons = 0;
	Clients().NextCommand(1).forwardMove = 0.0f;
	EXPECT_GT((car->GetAbsOrigin() - start).Length2D(), 100.0f) << "the car drove off";
	EXPECT_LT((first->GetAbsOrigin() - car->GetAbsOrigin() - offset).Length(), 24.0f) << "and the mine with it";
	// Together with the 120 ticks of driving, this outlasts the longest wait of 6 s before a first
	// jolt.
	RunTicks(300);
	EXPECT_TRUE(Played("NPC_RollerMine.JoltVehicle"));
	EXPECT_EQ(first->GetVehicleStuckTo(), car) << "jolts never shake its own group loose";

	// A break within a second of the group's chirp or jolt is the group's own doing; later ones let go.
	first->m_flShockTime = 0.0f;
	// Half a second of protection is left, so the broken joint is ignored and the mine stays on.
	// Zero, set below, is long past, and the same input then releases it.
	first->m_flPreventUnstickUntil = Now() + 0.5f;
	first->AcceptInput("ConstraintBroken", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(first->GetVehicleStuckTo(), car);
	first->m_flPreventUnstickUntil = 0.0f;
	first->AcceptInput("ConstraintBroken", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(first->GetVehicleStuckTo(), nullptr);
	EXPECT_EQ(first->GetConstraint(), nullptr);
	// Letting go also withdraws the queued jolt, which would otherwise reach a mine that has no
	// vehicle.
	EXPECT_FALSE(g_EventQueue.HasPendingEvent(first, "JoltVehicle"));
	EXPECT_GT(first->GetActiveTime(), Now() + 0.5f);
}

// The latch is a breakable joint of the physics engine: torn hard enough, it
// breaks and the engine tells the mine, which lets go.
TEST_F(RollermineTest, TornHardTheLatchBreaksAndTheMineLetsGo)
{
	CBaseEntity* car = MakeCar(Vector(0, 0, 40));
	ASSERT_NE(car, nullptr);
	ASSERT_NE(SeatDriver(car), nullptr);
	R* mine = MakeMine(car->GetAbsOrigin() + Vector(0, 48, 30));
	RunTicks(2);
	mine->StickToVehicle(car);
	ASSERT_NE(mine->GetConstraint(), nullptr);
	// First shows that the joint survives ordinary riding, so the break below is due to the pull.
	RunTicks(10);
	EXPECT_EQ(mine->GetVehicleStuckTo(), car) << "riding along, the joint holds";

	// Clears both times that would make the break look like the group's own doing and keep the
	// mine attached.
	mine->m_flPreventUnstickUntil = 0.0f;
	mine->m_flShockTime = 0.0f;
	// The mine sits at +y and above the car's origin, so this velocity tears it outward and up.
	const Vector torn(0, 30000, 30000);
	mine->VPhysicsGetObject()->SetVelocity(&torn, nullptr);
	RunTicks(2);
	EXPECT_EQ(mine->GetVehicleStuckTo(), nullptr);
	EXPECT_EQ(mine->GetConstraint(), nullptr);
	EXPECT_FALSE(mine->IsOpen()) << "it closes as it lets go";
	EXPECT_GT(mine->GetActiveTime(), Now() + 0.5f);
}

// Charging a driven car, the mine aims at the point of the car's next second
// nearest to it, unless that point is inside something solid.
TEST_F(RollermineTest, AgainstADrivenCarItAimsWhereTheCarWillBe)
{
	CBaseEntity* car = MakeCar(Vector(-1500, 0, 40), "0 -90 0");
	ASSERT_NE(car, nullptr);
	CBasePlayer* driver = SeatDriver(car);
	ASSERT_NE(driver, nullptr);
	Clients().NextCommand(1).buttons = BUTTON_FORWARD;
	Clients().NextCommand(1).forwardMove = 400.0f;
	RunTicks(60);
	Clients().NextCommand(1).buttons = 0;
	Clients().NextCommand(1).forwardMove = 0.0f;
	const Vector carAt = car->GetAbsOrigin();
	const Vector velocity = car->GetSmoothedVelocity();
	// The mine stands beside the point 0.6 s ahead, 300 to the side. At speed 100 that point leads
	// the car by 60, about 11 degrees as seen from the mine, while 0.99 allows about 8, so the two
	// aims can't be mistaken for each other.
	ASSERT_GT(velocity.x, 100.0f) << "the car is under way";

	// Beside the car's next second, 300 to its left: the nearest point lies straight ahead of the mine's -y.
	const Vector ahead = carAt + velocity * 0.6f;
	// The unblocked round goes first because the box, once added to the world, stays there.
	for (bool blocked : {false, true})
	{
		if (blocked)
			ClientsTestHost().EngineTrace().AddWorldBox(Vector(ahead.x - 20, -20, 0), Vector(ahead.x + 20, 20, 80), 1);
		R* mine = MakeMine(Vector(ahead.x, ahead.y + 300.0f, 24));
		RunTicks(1);
		mine->SetThink(nullptr);
		const QAngle level(0, 0, 0);
		const Vector still(0, 0, 0);
		mine->Teleport(nullptr, &level, &still);
		mine->VPhysicsGetObject()->SetVelocity(&still, &still);
		// The car rolled on while the mine was made, so it is put back where the lead point was
		// worked out from. Its velocity is not given, only the position.
		car->Teleport(&carAt, nullptr, nullptr);
		mine->SetEnemy(driver);
		ASSERT_TRUE(mine->ShouldIntercept());
		Start(mine, R::TASK_ROLLERMINE_CHARGE_ENEMY);
		Run(mine, R::TASK_ROLLERMINE_CHARGE_ENEMY);
		// The torque is -boost x 1200 about the right of the aim: the aim is (torque.y, -torque.x).
		const Vector torque = mine->Controller().m_vecAngular;
		// For example, a torque purely about +x gives (0, -1): the ball rolls toward -y.
		Vector aim(torque.y, -torque.x, 0.0f);
		NormalizeVector(aim);
		Vector toCar = carAt - mine->GetAbsOrigin();
		toCar.z = 0.0f;
		NormalizeVector(toCar);
		if (blocked)
			EXPECT_GT(DotProduct(aim, toCar), 0.99f) << "the lead point is in a wall: at the car itself";
		else
			EXPECT_GT(DotProduct(aim, Vector(0, -1, 0)), 0.99f) << "at the car's path ahead, not at the car";
		UTIL_Remove(mine);
		RunTicks(1);
	}
}

TEST_F(RollermineTest, AMineOnACarComesBackFromASavedGameAndJoltsAgain)
{
	CBaseEntity* car = MakeCar(Vector(0, 0, 40));
	ASSERT_NE(car, nullptr);
	ASSERT_NE(SeatDriver(car), nullptr);
	R* mine = MakeMine(car->GetAbsOrigin() + Vector(0, 48, 30), "clinger");
	RunTicks(2);
	mine->StickToVehicle(car);
	ASSERT_NE(mine->GetConstraint(), nullptr);
	// Takes the jolt out before saving, so that one found after loading must have been queued by
	// the restore.
	g_EventQueue.CancelEventsForTarget(mine, "JoltVehicle");

	HostSaveFile save;
	ASSERT_TRUE(ClientsTestHost().CaptureSave(save)) << ClientsTestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << ClientsTestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// The old pointers belong to the world before the load, so the mine is found again by its
	// name, and its vehicle is checked for presence rather than against the old car.
	auto* restored = dynamic_cast<CNPC_RollerMine*>(gEntList.FindEntityByName(nullptr, "clinger"));
	ASSERT_NE(restored, nullptr);
	EXPECT_NE(restored->GetVehicleStuckTo(), nullptr);
	EXPECT_NE(restored->GetConstraint(), nullptr);
	ASSERT_NE(restored->GetMotionController(), nullptr);
	EXPECT_TRUE(restored->IsOpen());
	EXPECT_TRUE(g_EventQueue.HasPendingEvent(restored, "JoltVehicle")) << "restored without a jolt, it queues one";
}

TEST_F(RollermineTest, WhichVehiclesItTakesAsEnemiesFromAfar)
{
	CBaseEntity* car = MakeCar(Vector(0, 0, 40));
	ASSERT_NE(car, nullptr);
	CBasePlayer* driver = SeatDriver(car);
	ASSERT_NE(driver, nullptr);
	CBasePlayer* walker = Connect(2, "Walker");
	ASSERT_NE(walker, nullptr);
	walker->SetAbsOrigin(Vector(0, 400, 0));
	struct Case
	{
		const char* what;
		bool buried;
		float headingDegrees; // between the car's velocity and its direction to the mine
		bool valid;
	};
	// The same 30 degrees is accepted by a free mine and refused by a buried one, which wants the
	// car coming more directly at it.
	const Case cases[] = {
		{"buried, straight at it", true, 0.0f, true},
		{"buried, 30 degrees off", true, 30.0f, false},
		{"free, 30 degrees off", false, 30.0f, true},
		{"free, driving away", false, 180.0f, false},
	};
	for (const Case& c : cases)
	{
		R* mine = MakeMine(Vector(1000, 0, 24), nullptr, 0, {{"StartBuried", c.buried ? "1" : "0"}});
		mine->SetThink(nullptr);
		const float radians = c.headingDegrees * 0.017453292f;
		const Vector toMine = mine->GetAbsOrigin() - car->GetAbsOrigin();
		const float yaw = std::atan2(toMine.y, toMine.x) + radians;
		const Vector velocity(400.0f * std::cos(yaw), 400.0f * std::sin(yaw), 0.0f);
		// No tick follows, so the car stays where it is and the check sees exactly this heading.
		car->VPhysicsGetObject()->SetVelocity(&velocity, nullptr);
		EXPECT_EQ(mine->IsValidEnemy(driver), c.valid) << c.what;
		UTIL_Remove(mine);
	}
	R* mine = MakeMine(Vector(1000, 400, 24));
	// 1000 away, well beyond the 300 within which a player on foot is noticed.
	EXPECT_FALSE(mine->IsValidEnemy(walker)) << "far off on foot";
}

// A mine beside the road charges a car driving past, intercepts it and latches
// on; the drive and the roll drawn from above into build/bin/shots/rollermine_car.png.
TEST_F(RollermineTest, APictureOfAMineRollingOntoAPassingCar)
{
	// The car's nose is its +y: turned a quarter right it drives along +x.
	CBaseEntity* car = MakeCar(Vector(-1900, 0, 40), "0 -90 0");
	ASSERT_NE(car, nullptr);
	ASSERT_NE(SeatDriver(car), nullptr);
	R* mine = MakeMine(Vector(0, 250, 24), "roadside");
	RunTicks(2);
	std::vector<Vector> drive, roll;
	Vector latchedAt;
	bool latched = false;
	Clients().NextCommand(1).buttons = BUTTON_FORWARD;
	Clients().NextCommand(1).forwardMove = 400.0f;
	// Ends at the latch, or after 400 rounds if the mine never catches the car.
	for (int i = 0; i < 400 && !latched; ++i)
	{
		RunTicks(2);
		drive.push_back(car->GetAbsOrigin());
		roll.push_back(mine->GetAbsOrigin());
		if (mine->GetVehicleStuckTo() == car)
		{
			latched = true;
			latchedAt = mine->GetAbsOrigin();
		}
	}
	Clients().NextCommand(1).buttons = 0;
	Clients().NextCommand(1).forwardMove = 0.0f;
	// Keeps recording past the latch, so the picture also shows the two paths running together.
	for (int i = 0; i < 60; ++i)
	{
		RunTicks(2);
		drive.push_back(car->GetAbsOrigin());
		roll.push_back(mine->GetAbsOrigin());
	}
	EXPECT_TRUE(latched) << "the mine caught the car";

	// World x -2000..1600 and y -600..600, a pixel per 3 units, +y up.
	const auto px = [](float x) { return static_cast<int>(std::lround((x + 2000.0f) / 3.0f)); };
	const auto py = [](float y) { return static_cast<int>(std::lround((600.0f - y) / 3.0f)); };
	CGuiRaster picture(1200, 400);
	const auto path = [&](const std::vector<Vector>& points, Color color) {
		// Starts at the second point, since each line joins a point to the one before; a path with
		// fewer than two points draws nothing.
		for (size_t i = 1; i < points.size(); ++i)
			picture.DrawLine(px(points[i - 1].x), py(points[i - 1].y), px(points[i].x), py(points[i].y), color, 230);
	};
	path(drive, Color(80, 160, 255, 255));
	path(roll, Color(255, 140, 30, 255));
	picture.Dot(px(roll.front().x), py(roll.front().y), 4, Color(150, 80, 20, 255), 255);
	// Without a latch there is no position to mark.
	if (latched)
		picture.Dot(px(latchedAt.x), py(latchedAt.y), 5, Color(255, 255, 255, 255), 255);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/rollermine_car.png").c_str()));
}

// The ceiling turret under the in-process host: which spawn flags make it think,
// how much damage it takes, how it acquires, fires at, loses and forgets an
// enemy, how it aims, and how it dies.
#include "server/npc/npc_turret_ceiling.h"

#include <algorithm>
#include <cfloat>
#include <string>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/sprite.h"
#include "server/ai/ai_memory.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"
#include "server/entity/variant.h"
#include "server/npc/defences_test_util.h"
#include "server/npc/npc_turret_common.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// Steps real turret entities tick by tick and reads their state from outside. Since a turret's
// state is its think function, the tests compare GetThink with a member pointer, mostly through
// RunUntil, and then check enemy, deadline, hull or outputs. MakeTurret spawns the turret,
// MakeTarget adds a character it hates, and Input sends it named inputs. Loops that place targets
// or walls must remove them before the next pass, because all passes of a test share one world.
class CeilingTurretTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// A floor whose top is at z = 0, where the targets stand. There is no ceiling: a turret
		// stays at the origin it is given.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	CNPC_CeilingTurret* MakeTurret(const Vector& origin, int flags, NPCKeys keys = {})
	{
		auto* turret = static_cast<CNPC_CeilingTurret*>(CreateEntityByName("npc_turret_ceiling"));
		turret->SetAbsOrigin(origin);
		// The keys must be set before DispatchSpawn, as Spawn reads the flags to choose the first
		// think.
		turret->KeyValue("spawnflags", std::to_string(flags).c_str());
		for (const auto& key : keys)
			turret->KeyValue(key.first, key.second);
		qv::LogCapture quiet;
		DispatchSpawn(turret);
		turret->Activate();
		// No tick has run yet, so callers see the turret exactly as Spawn left it.
		return turret;
	}
	// A target the turret hates, standing on the floor.
	CAI_BaseNPC* MakeTarget(CNPC_CeilingTurret* turret, const Vector& at, const char* name = "target")
	{
		CAI_BaseNPC* target = SpawnGenericNPC(name, at);
		turret->AddEntityRelationship(target, D_HT, 0);
		return target;
	}
	// FireShot plays this sound once per shot, so the count stands for shots fired.
	int Shots() { return SoundsPlayed("ceilingturret/shotsounds"); }
	// Runs ticks until the turret thinks the given think, at most seconds long; false when it never does.
	bool RunUntil(CNPC_CeilingTurret* turret, void (CNPC_CeilingTurret::*think)(), float seconds)
	{
		const float end = TestNow() + seconds;
		while (TestNow() < end)
		{
			// Checked before the tick, so a turret already in the wanted think costs no time.
			if (turret->GetThink() == static_cast<BASEPTR>(think))
				return true;
			RunTicks(1);
		}
		// Catches a change made by the very last tick.
		return turret->GetThink() == static_cast<BASEPTR>(think);
	}
	static bool Input(CBaseEntity* entity, const char* name)
	{
		variant_t none;
		return entity->AcceptInput(name, nullptr, nullptr, none, 0);
	}
};

using Think = void (CNPC_CeilingTurret::*)();
} // namespace

TEST_F(CeilingTurretTest, SpawnFlagsChooseWhetherItWaitsForEnemiesOrRestsUntilEnabled)
{
	// Flags and class are independent of each other: with 0 the turret counts as Combine yet has
	// no think, because it is enabled but not auto-starting.
	struct Case
	{
		int flags;
		bool thinks;
		int classify;
	} cases[] = {
		{0x20, true, CLASS_COMBINE},
		{0x20 | 0x40, false, CLASS_NONE},
		{0x40, false, CLASS_NONE},
		{0, false, CLASS_COMBINE},
	};
	for (const Case& c : cases)
	{
		CNPC_CeilingTurret* turret = MakeTurret(Vector(0, 0, 200), c.flags);
		EXPECT_EQ(turret->GetThink() == static_cast<BASEPTR>(&CNPC_CeilingTurret::AutoSearchThink), c.thinks)
			<< c.flags;
		EXPECT_EQ(turret->Classify(), c.classify) << c.flags;
		EXPECT_EQ(turret->GetHealth(), 1000);
		EXPECT_EQ(turret->m_iAmmoType, GetAmmoDef()->Index("AR2"));
		ASSERT_NE(turret->EyeGlow(), nullptr);
		EXPECT_EQ(turret->EyeGlow()->m_hAttachedToEntity.Get(), turret);
		EXPECT_EQ(turret->CollisionProp()->OBBMaxs().z - turret->CollisionProp()->OBBMins().z, 24.0f) << "closed hull";
	}
	// Auto-starting but disabled: a hated enemy right in front of it is never acquired.
	CNPC_CeilingTurret* asleep = MakeTurret(Vector(0, 0, 200), 0x60);
	MakeTarget(asleep, Vector(200, 0, 0));
	RunTicks(60);
	EXPECT_FALSE(asleep->IsActive());
	EXPECT_EQ(asleep->GetEnemy(), nullptr);
	Input(asleep, "Enable");
	// The input itself sets Deploy, so this holds before the opening has begun.
	EXPECT_TRUE(RunUntil(asleep, &CNPC_CeilingTurret::Deploy, 0.2f)) << "enabled, it opens at once";
	EXPECT_EQ(asleep->Classify(), CLASS_COMBINE);
}

TEST_F(CeilingTurretTest, DamageCountsFromItsMinimumAndATenthWhileClosed)
{
	// A closed turret takes a tenth: 500 becomes 50, just enough for the minimum, and 2000 becomes
	// 200, leaving 800 of 1000.
	struct Case
	{
		bool open;
		float damage;
		int healthAfter;
	} cases[] = {
		{true, 50.0f, 950},	 // exactly the minimum is taken
		{true, 49.0f, 1000}, // one less is ignored
		{false, 500.0f, 950},
		{false, 499.0f, 1000}, // 49.9 after the reduction: below the minimum
		{false, 2000.0f, 800},
	};
	for (const Case& c : cases)
	{
		// Flags 0 leave it without a think, so unless it is enabled it stays closed for the whole
		// case.
		CNPC_CeilingTurret* turret = MakeTurret(Vector(0, 0, 200), 0, {{"minhealthdmg", "50"}});
		// Waiting for SearchThink means the opening is complete before the hit lands.
		if (c.open)
			Input(turret, "Enable"), RunUntil(turret, &CNPC_CeilingTurret::SearchThink, 3.0f);
		ASSERT_EQ(turret->IsActive(), c.open);
		CTakeDamageInfo hit(nullptr, nullptr, c.damage, 0x2);
		turret->OnTakeDamage(hit);
		EXPECT_EQ(turret->GetHealth(), c.healthAfter) << c.damage << (c.open ? " open" : " closed");
	}
}

TEST_F(CeilingTurretTest, FirstShotsWaitLongerForAPlayerAndAlwaysComeFromAGunOnTarget)
{
	// The delays are those SearchThink adds to the clock when it finds an enemy.
	struct Case
	{
		bool player;
		float delay;
	} cases[] = {{false, 0.1f}, {true, 0.5f}};
	for (const Case& c : cases)
	{
		CNPC_CeilingTurret* turret = MakeTurret(Vector(0, 0, 200), 0x20);
		CBaseEntity* target = nullptr;
		if (c.player)
		{
			ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
			CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
			player->SetAbsOrigin(Vector(300, 60, 0));
			// Keeps the player where it was put, so the aim is measured against a still target.
			player->SetMoveType(MOVETYPE_NONE);
			turret->AddEntityRelationship(player, D_HT, 0);
			target = player;
		}
		else
		{
			target = MakeTarget(turret, Vector(300, 60, 0));
		}
		ASSERT_TRUE(RunUntil(turret, &CNPC_CeilingTurret::ActiveThink, 3.0f)) << c.player;
		EXPECT_EQ(turret->GetEnemy(), target);
		// The moment SearchThink hands over, which is also when the reaction time starts.
		const float acquired = TestNow();
		const int before = Shots();
		float firstShot = 0.0f;
		while (TestNow() < acquired + 2.0f && !firstShot)
		{
			RunTicks(1);
			if (Shots() > before)
			{
				firstShot = TestNow();
				Vector muzzle, forward;
				turret->GetAttachmentVectors(turret->LookupAttachment("eyes"), muzzle, &forward, nullptr, nullptr);
				// Measured from the eye position to the target's origin, the same line ActiveThink
				// tests before a shot. The bound of 0.95 allows about 18 degrees.
				Vector toEnemy = target->GetAbsOrigin() - turret->EyePosition();
				NormalizeVector(toEnemy);
				// The gun may have turned a step since the shot; it was within 10 degrees then.
				EXPECT_GT(toEnemy.Dot(forward), 0.95f);
			}
		}
		ASSERT_GT(firstShot, 0.0f) << c.player;
		// The slack of 0.02 covers tick rounding. ActiveThink first runs 0.05 seconds after the
		// handover and then every 0.1, so the shots are expected near 0.15 and 0.55 seconds.
		EXPECT_GE(firstShot - acquired, c.delay - 0.02f) << c.player;
		// Both are removed so that the next case's turret cannot find the old target and the old
		// turret cannot add to the shot count.
		UTIL_Remove(turret);
		if (c.player)
			TestHost().Clients().Disconnect(1, "done");
		else
			UTIL_Remove(target);
		RunTicks(1);
	}
}

TEST_F(CeilingTurretTest, AnEnemyBehindCoverIsDroppedAndTheSweepEndsFiveSecondsLaterOrNever)
{
	for (int neverRetire : {0, 0x80})
	{
		CNPC_CeilingTurret* turret = MakeTurret(Vector(0, 0, 200), 0x20 | neverRetire);
		CAI_BaseNPC* target = MakeTarget(turret, Vector(400, 0, 0), neverRetire ? "held" : "lost");
		ASSERT_TRUE(RunUntil(turret, &CNPC_CeilingTurret::ActiveThink, 3.0f));
		RunTicks(10);
		// A wall drops between them.
		TestHost().EngineTrace().AddWorldBox(Vector(200, -300, -16), Vector(216, 300, 400), 1);
		const float walled = TestNow();
		ASSERT_TRUE(RunUntil(turret, &CNPC_CeilingTurret::SearchThink, 0.5f));
		// ActiveThink runs every 0.1 seconds, so one interval plus a little slack is enough to
		// notice the wall.
		EXPECT_LE(TestNow() - walled, 0.15f) << "dropped on the next think";
		EXPECT_EQ(turret->GetEnemy(), nullptr);
		// Had the memory stayed, the next search could take the hidden target straight back.
		EXPECT_FALSE(turret->GetEnemies()->Knows(target)) << "forgotten, not only out of sight";
		if (neverRetire)
		{
			EXPECT_EQ(turret->LastSight(), FLT_MAX);
			// Eight seconds, well past the five after which a turret without the flag gives up.
			RunTicks(static_cast<int>(8.0f / g_engineGlobals->interval_per_tick));
			EXPECT_TRUE(turret->GetThink() == static_cast<BASEPTR>(&CNPC_CeilingTurret::SearchThink));
		}
		else
		{
			// The deadline is written by the same think that drops the enemy, so it lies five
			// seconds from now within a tick or so.
			EXPECT_NEAR(turret->LastSight(), TestNow() + 5.0f, 0.15f);
			EXPECT_TRUE(RunUntil(turret, &CNPC_CeilingTurret::Retire, 5.3f));
			// Counted from the wall, which falls slightly before the deadline is set, so the lower
			// bound holds with room to spare.
			EXPECT_GE(TestNow() - walled, 4.9f);
		}
		UTIL_Remove(turret);
		UTIL_Remove(target);
		RunTicks(1);
		// The wall can only go together with the floor, which is then laid again. A wall left
		// standing would hide the second pass's target and ActiveThink would never start.
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
}

TEST_F(CeilingTurretTest, AHatedCharacterInTheWayDoesNotBlockItsView)
{
	// Without a think the turret changes nothing by itself; only the direct FVisible calls are
	// tested.
	CNPC_CeilingTurret* turret = MakeTurret(Vector(0, 0, 80), 0);
	CAI_BaseNPC* far = SpawnGenericNPC("far", Vector(400, 0, 0));
	CAI_BaseNPC* near = SpawnGenericNPC("near", Vector(200, 0, 0));
	// Makes the nearer character, halfway along the line to the far one, able to stop the sight
	// line.
	near->SetBlocksLineOfSight(true);
	CBaseEntity* blocker = nullptr;
	turret->AddEntityRelationship(far, D_HT, 0);
	turret->AddEntityRelationship(near, D_NU, 0);
	EXPECT_FALSE(turret->FVisible(far, 0x4081, &blocker));
	EXPECT_EQ(blocker, near);
	// The new relationship replaces the neutral one. Nothing has moved, so the change of result
	// comes from the hatred alone.
	turret->AddEntityRelationship(near, D_HT, 0);
	EXPECT_TRUE(turret->FVisible(far, 0x4081, &blocker));
}

TEST_F(CeilingTurretTest, TheAimStepConvergesOnTheGoalWithoutOvershoot)
{
	CNPC_CeilingTurret* turret = MakeTurret(Vector(0, 0, 200), 0);
	const int eyes = turret->LookupAttachment("eyes");
	ASSERT_GT(eyes, 0);
	struct Case
	{
		// The goals run on one turret, each starting where the last one ended, so they include
		// wide turns such as from -120 to 170.
		QAngle goal;
	} cases[] = {{QAngle(15, 40, 0)}, {QAngle(40, -120, 0)}, {QAngle(-20, 170, 0)}, {QAngle(0, 0, 0)}};
	for (const Case& c : cases)
	{
		int steps = 0;
		// Each step is at most 36 degrees; 2/3 of it is taken, so far goals take several steps.
		while (TurretTurnTowardGoal(turret, eyes, c.goal, 36.0f, false) && steps < 40)
			++steps;
		Vector muzzle, forward, goal;
		turret->GetAttachmentVectors(eyes, muzzle, &forward, nullptr, nullptr);
		AnglesToForward(c.goal, goal);
		// A dot product of 0.9995 is an error of less than 2 degrees.
		EXPECT_GT(forward.Dot(goal), 0.9995f) << c.goal.x << " " << c.goal.y << " after " << steps;
		// The loop stops at 40 by itself, so this tells a gun that settled from one that was cut
		// off while still turning.
		EXPECT_LT(steps, 40);
	}
}

TEST_F(CeilingTurretTest, DeadItSmokesUntilClosedAndNeverReportsADeath)
{
	CNPC_CeilingTurret* turret = MakeTurret(Vector(0, 0, 200), 0);
	CDefenceTally* tally = MakeDefenceTally();
	NoteOutput(turret, "OnDeath");
	NoteOutput(turret, "OnDamaged");
	ClearEffectLines();
	// The turret is closed, so 20000 counts as 2000, still twice its health of 1000.
	CTakeDamageInfo blast(nullptr, nullptr, 20000.0f, 0x40);
	EXPECT_EQ(turret->OnTakeDamage(blast), 0);
	EXPECT_EQ(turret->GetHealth(), 0);
	EXPECT_EQ(turret->GetTakeDamage(), DAMAGEABLE_NO);
	// Only the think has changed so far; the life state turns dead when DeathThink first runs, 0.1
	// seconds later.
	EXPECT_TRUE(turret->GetThink() == static_cast<BASEPTR>(&CNPC_CeilingTurret::DeathThink));
	int ticks = 0;
	// The cap keeps a turret that never finishes closing from hanging the test.
	while (turret->GetThink() && ticks < 200)
		RunTicks(1), ++ticks;
	EXPECT_EQ(turret->GetThink(), nullptr) << "stops thinking once closed";
	EXPECT_EQ(turret->GetLifeState(), LIFESTATE_DEAD);
	const auto smoke = TempEntLines("te Smoke");
	EXPECT_GE(static_cast<int>(smoke.size()), 5) << "a puff on every tick while closing";
	// Each death think makes one puff and one burst of sparks, so the counts must match.
	EXPECT_EQ(TempEntLines("te Sparks").size(), smoke.size());
	EXPECT_EQ(tally->m_log, "OnDamaged;") << "never OnDeath";
}


TEST_F(CeilingTurretTest, EnableOpensItAndDisableAlwaysRetiresItToRest)
{
	CDefenceTally* tally = MakeDefenceTally();
	CNPC_CeilingTurret* turret = MakeTurret(Vector(0, 0, 200), 0);
	NoteOutput(turret, "OnDeploy");
	NoteOutput(turret, "OnRetire");
	EXPECT_EQ(turret->GetThink(), nullptr) << "without auto-start it rests";
	Input(turret, "Enable");
	ASSERT_TRUE(RunUntil(turret, &CNPC_CeilingTurret::SearchThink, 3.0f));
	EXPECT_TRUE(turret->IsActive());
	EXPECT_EQ(turret->CollisionProp()->OBBMaxs().z - turret->CollisionProp()->OBBMins().z, 64.0f) << "open hull";
	Input(turret, "Disable");
	// The class drops with the input, while the turret is still open.
	EXPECT_EQ(turret->Classify(), CLASS_NONE);
	ASSERT_TRUE(RunUntil(turret, &CNPC_CeilingTurret::Retire, 0.5f));
	// A null think can only come after the closing sequence, because Retire clears it as its last
	// step when auto-start is off.
	EXPECT_TRUE(RunTicksUntil([&] { return turret->GetThink() == nullptr; }, 5.0f)) << "closed, it rests";
	EXPECT_FALSE(turret->IsActive());
	EXPECT_EQ(turret->CollisionProp()->OBBMaxs().z - turret->CollisionProp()->OBBMins().z, 24.0f);
	RunTicks(2);
	// One of each, although Deploy and Retire run on many ticks: each fires its output only on the
	// pass that starts its sequence.
	EXPECT_EQ(tally->m_log, "OnDeploy;OnRetire;");
}

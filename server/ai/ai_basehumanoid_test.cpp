// The humanoid layer: paced ranged attacks, ammunition conditions and the surprise head shot.
#include "server/ai/ai_basehumanoid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entity_test_util.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"

namespace
{
// Drives a single task by hand, without a schedule choosing it, and exposes the failure code and
// last attack time for the tests to read.
class CTestHumanoid : public CAI_BaseHumanoid
{
public:
	QV_CLASS(CTestHumanoid, CAI_BaseHumanoid);
	void Spawn() override
	{
		Precache();
		PrecacheModel("models/npc_sample.mdl");
		SetModel("models/npc_sample.mdl");
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_STEP);
		SetHealth(50);
		InitializeNPC();
	}
	// Resets the schedule state first, so that FailCode tells of this start and not of an earlier
	// one. The task is kept in m_task because Run continues with the same one.
	void Start(int task)
	{
		m_ScheduleState = AIScheduleState_t();
		ClearCondition(COND_TASK_FAILED);
		m_task = {task, 0.0f};
		StartTask(&m_task);
	}
	void Run() { RunTask(&m_task); }
	int FailCode() const { return m_ScheduleState.taskFailureCode; }
	float LastAttack() const { return m_flLastAttackTime; }
	ScheduleTask m_task = {0, 0.0f};
};

// The maximum of 30 is what PickupWeaponHook derives its threshold for a low clip from.
class CClipWeapon : public CBaseCombatWeapon
{
public:
	QV_CLASS(CClipWeapon, CBaseCombatWeapon);
	int GetMaxClip1() const override { return 30; }
};
} // namespace
QV_ENTITY_FACTORY(test_humanoid, CTestHumanoid);
QV_ENTITY_FACTORY(test_clip_weapon, CClipWeapon);

namespace
{
class HumanoidTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		qv::LogCapture lateModelPrecache;
		npc = static_cast<CTestHumanoid*>(CreateEntityByName("test_humanoid"));
		DispatchSpawn(npc);
	}
	CTestHumanoid* npc = nullptr;
};
} // namespace

TEST_F(HumanoidTest, ARestingShooterFailsItsRangeAttackAndAReadyOneShoots)
{
	// Without this capability the task would go to the base class and the regulator would have no
	// say.
	npc->CapabilitiesAdd(bits_CAP_USE_SHOT_REGULATOR);
	// A rest lasts until the next shot time.
	RestShotRegulatorUntil(npc->GetShotRegulator(), g_engineGlobals->curtime + 1.0f);
	npc->Start(TASK_RANGE_ATTACK1);
	EXPECT_EQ(npc->FailCode(), FAIL_NO_SHOOT);

	ReadyShotRegulatorAt(npc->GetShotRegulator(), g_engineGlobals->curtime + 1.0f);
	npc->Start(TASK_RANGE_ATTACK1);
	EXPECT_EQ(npc->GetIdealActivity(), ACT_IDLE_ANGRY) << "waiting for the next shot";
	// A shot due exactly now counts as due, since the task compares with less than or equal.
	ReadyShotRegulatorAt(npc->GetShotRegulator(), g_engineGlobals->curtime);
	npc->Start(TASK_RANGE_ATTACK1);
	EXPECT_EQ(npc->GetIdealActivity(), ACT_RANGE_ATTACK1);
}

// Between shots a regulated shooter turns toward where its enemy was last seen within the same run, at the
// yaw speed it has.
TEST_F(HumanoidTest, AShooterBetweenShotsTurnsTowardItsEnemyAtOnce)
{
	npc->CapabilitiesAdd(bits_CAP_USE_SHOT_REGULATOR);
	CBaseEntity* enemy = CreateEntityByName("info_target");
	DispatchSpawn(enemy);
	// Straight along +y from the NPC, which is a yaw of 90.
	enemy->SetAbsOrigin(npc->GetAbsOrigin() + Vector(0, 300, 0));
	npc->SetEnemy(enemy, false);
	// RunTaskRangeAttack1 turns toward the last known position, not the enemy itself, so the
	// memory has to hold one.
	npc->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	ReadyShotRegulatorAt(npc->GetShotRegulator(), g_engineGlobals->curtime + 5.0f);
	npc->Start(TASK_RANGE_ATTACK1);
	TestHost().RunTicks(1);
	// Steps the host until at least 0.03 seconds lie between the clock and the NPC's last think.
	// The limit of 20 ticks keeps the loop finite if the NPC thinks more often than that.
	for (int i = 0; i < 20 && g_engineGlobals->curtime - npc->GetLastThink() < 0.03f; ++i)
		TestHost().RunTicks(1);
	const float yaw = npc->GetLocalAngles().y;
	npc->GetMotor()->SetIdealYawAndUpdate(yaw, -1.0f); // nothing left to turn, at the NPC's own speed
	ASSERT_GT(npc->GetMotor()->GetYawSpeed(), 0.0f);
	npc->Run();
	EXPECT_GT(AngleDifference(npc->GetLocalAngles().y, yaw), 0.5f) << "turned toward the enemy in this very run";
}

TEST_F(HumanoidTest, EachShotIsCountedAndTheNextAttackWaitsForTheRegulator)
{
	CAI_ShotRegulator& regulator = npc->GetShotRegulator();
	regulator.SetParameters(2, 2, 1.0f, 1.0f); // bursts of two, a second's rest between them
	regulator.SetBurstInterval(0.1f, 0.1f);
	regulator.Reset(true);
	const float now = g_engineGlobals->curtime;
	// No tick runs between the two shots, so both waits are measured from the same time: 0.1
	// seconds inside the burst, then the full second of rest.
	npc->OnRangeAttack1();
	EXPECT_EQ(npc->LastAttack(), now);
	EXPECT_EQ(regulator.GetBurstShotsRemaining(), 1);
	EXPECT_NEAR(npc->m_flNextAttack, now + 0.1f, 1e-4f) << "the next shot of the burst";
	npc->OnRangeAttack1();
	EXPECT_TRUE(regulator.IsInRestInterval()) << "the burst is done";
	EXPECT_NEAR(npc->m_flNextAttack, now + 1.0f, 1e-4f);
}

// An empty clip is out of ammunition only when the shooter carries no rounds of its type either.
TEST_F(HumanoidTest, AClipOfThirtyIsLowAtSevenNotAtEightAndEmptyOnlyWithoutRoundsToReload)
{
	auto* weapon = static_cast<CClipWeapon*>(CreateEntityByName("test_clip_weapon"));
	DispatchSpawn(weapon);
	weapon->m_iPrimaryAmmoType = 1;
	weapon->SetOwner(npc);
	npc->SetActiveWeapon(weapon);
	// The limit is 30 / 4 + 1 = 8, so 8 rounds pass and 7 are low. An empty clip with 60 rounds
	// carried is low, not out; with none carried it is out, and not low as well, because the hook
	// sets one or the other.
	struct
	{
		int clip;
		int carried;
		bool low;
		bool none;
	} cases[] = {{8, 0, false, false}, {7, 0, true, false}, {0, 0, false, true}, {0, 60, true, false}};
	for (const auto& c : cases)
	{
		weapon->m_iClip1 = c.clip;
		npc->SetAmmoCount(c.carried, 1);
		// The hook only sets conditions and never clears them, so the result of the previous case
		// would otherwise carry over.
		npc->ClearCondition(COND_LOW_PRIMARY_AMMO);
		npc->ClearCondition(COND_NO_PRIMARY_AMMO);
		npc->PickupWeaponHook();
		EXPECT_EQ(npc->HasCondition(COND_LOW_PRIMARY_AMMO), c.low) << c.clip << " in the clip, " << c.carried;
		EXPECT_EQ(npc->HasCondition(COND_NO_PRIMARY_AMMO), c.none) << c.clip << " in the clip, " << c.carried;
	}
	npc->SetAmmoCount(0, 1);
	npc->ClearActiveWeapon();
}

namespace
{
class HumanoidHeadShotTest : public HumanoidTest
{
protected:
	void SetUp() override
	{
		HumanoidTest::SetUp();
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Shooter"));
		// Set only once the connection has succeeded. TearDown runs even after a failed assertion
		// in SetUp, and must not disconnect a client that never joined.
		connected = true;
		shooter = CBaseEntity::FromEdictIndex(1);
		ASSERT_TRUE(shooter && shooter->IsPlayer());
		// 200 units away, well inside the 360 within which TraceAttack makes a head shot lethal.
		shooter->SetAbsOrigin(npc->GetAbsOrigin() + Vector(200, 0, 0));
	}
	void TearDown() override
	{
		if (connected)
			TestHost().Clients().Disconnect(1, "done");
		HumanoidTest::TearDown();
	}
	// One point of bullet damage in the head.
	void ShootHead()
	{
		TraceResult trace;
		trace.hitgroup = 1;
		trace.endpos = npc->EyePosition();
		// Traced hits are gathered and take effect only in ApplyMultiDamage. Clearing first keeps
		// damage left from earlier hits out of this shot.
		ClearMultiDamage();
		npc->DispatchTraceAttack(CTakeDamageInfo(shooter, shooter, Vector(100, 0, 0), trace.endpos, 1.0f, DMG_BULLET),
								 Vector(-1, 0, 0), &trace);
		ApplyMultiDamage();
	}
	CBaseEntity* shooter = nullptr;
	bool connected = false;
};
} // namespace

TEST_F(HumanoidHeadShotTest, OnlyAStrangerKillsWithOneShotInTheHead)
{
	// Only the memory record is made, without setting an enemy, so it is the lookup in GetEnemies
	// that spares the NPC here.
	npc->GetEnemies()->UpdateRecord(nullptr, shooter, shooter->GetAbsOrigin(), 0.0f, true);
	ShootHead();
	// The NPC spawned with 50 health, so an ordinary 1 point head shot has to cost it less than
	// 10.
	EXPECT_GT(npc->GetHealth(), 40) << "a remembered player is no surprise";

	// The surviving shot has to come first, as the second one kills. Forgetting the player is the
	// one change between them, which pins the different outcome on memory.
	npc->GetEnemies()->Forget(shooter);
	qv::LogCapture quiet;
	ShootHead();
	EXPECT_LE(npc->GetHealth(), 0) << "a stranger's shot kills";
}

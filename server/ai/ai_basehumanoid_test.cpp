// The humanoid layer: paced ranged attacks, ammunition conditions and the surprise head shot.
#include "server/ai/ai_basehumanoid.h"

#include <gtest/gtest.h>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_schedule.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entity_test_util.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"

namespace
{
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
	void Start(int task)
	{
		m_ScheduleState = AIScheduleState_t();
		ClearCondition(COND_TASK_FAILED);
		m_task = {task, 0.0f};
		StartTask(&m_task);
	}
	int FailCode() const { return m_ScheduleState.taskFailureCode; }
	Task_t m_task = {0, 0.0f};
};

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
	npc->CapabilitiesAdd(bits_CAP_USE_SHOT_REGULATOR);
	// A rest lasts until the next shot time.
	npc->GetShotRegulator().SetRestInterval(true);
	npc->GetShotRegulator().SetNextShotTime(g_engineGlobals->curtime + 1.0f);
	npc->Start(TASK_RANGE_ATTACK1);
	EXPECT_EQ(npc->FailCode(), FAIL_NO_SHOOT);

	npc->GetShotRegulator().SetRestInterval(false);
	npc->GetShotRegulator().SetNextShotTime(g_engineGlobals->curtime + 1.0f);
	npc->Start(TASK_RANGE_ATTACK1);
	EXPECT_EQ(npc->GetIdealActivity(), ACT_IDLE_ANGRY) << "waiting for the next shot";
	npc->GetShotRegulator().SetNextShotTime(g_engineGlobals->curtime);
	npc->Start(TASK_RANGE_ATTACK1);
	EXPECT_EQ(npc->GetIdealActivity(), ACT_RANGE_ATTACK1);
}

TEST_F(HumanoidTest, AClipOfThirtyIsLowAtSevenNotAtEight)
{
	auto* weapon = static_cast<CClipWeapon*>(CreateEntityByName("test_clip_weapon"));
	DispatchSpawn(weapon);
	weapon->m_iPrimaryAmmoType = 1;
	npc->SetActiveWeapon(weapon);
	for (int clip : {8, 7, 0})
	{
		weapon->m_iClip1 = clip;
		npc->ClearCondition(COND_LOW_PRIMARY_AMMO);
		npc->ClearCondition(COND_NO_PRIMARY_AMMO);
		npc->PickupWeaponHook();
		EXPECT_EQ(npc->HasCondition(COND_LOW_PRIMARY_AMMO), clip == 7) << clip;
		EXPECT_EQ(npc->HasCondition(COND_NO_PRIMARY_AMMO), clip == 0) << clip;
	}
	npc->ClearActiveWeapon();
}

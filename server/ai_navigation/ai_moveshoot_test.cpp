// Shooting on the move, through the NPC's task overlay: who may, the aiming walk and run with the 0.3 s hold on
// a change, shots as the regulator allows them, the rest or a failed task that ends it, the enemy faced.
#include <gtest/gtest.h>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_moveshoot.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_utils.h"
#include "server/ai_navigation/nav_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "shared/animation/activities.h"

namespace
{
// An NPC whose model plays the aiming walk and run (and the firing gesture) with sequences it has anyway.
class CAimingWalker : public CNavTestNPC
{
public:
	QV_CLASS(CAimingWalker, CNavTestNPC);
	int NPC_TranslateActivity(int activity) override
	{
		if (!aims)
			return activity;
		switch (activity)
		{
		case ACT_WALK_AIM:
			return ACT_WALK;
		case ACT_RUN_AIM:
			return ACT_RUN;
		case ACT_GESTURE_RANGE_ATTACK1:
			return ACT_GESTURE_BIG_FLINCH;
		default:
			return activity;
		}
	}
	void OnRangeAttack1() override { ++shots; }
	bool OnFriendUsed() override { return true; }
	void MarkConditionsGathered() { m_bConditionsGathered = true; }

	bool aims = true;
	int shots = 0;
};
} // namespace
QV_ENTITY_FACTORY(test_aiming_walker, CAimingWalker);

namespace
{
class MoveAndShootTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(1000, -1000, -16), Vector(3000, 1000, 0), 1);
		walker = static_cast<CAimingWalker*>(CreateEntityByName("test_aiming_walker"));
		walker->KeyValue("model", "models/npc_sample.mdl");
		walker->SetAbsOrigin(Vector(2000, 0, 0));
		enemy = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
		enemy->KeyValue("model", "models/npc_sample.mdl");
		enemy->SetAbsOrigin(Vector(2400, 200, 0));
		{
			qv::LogCapture lateModelPrecache;
			DispatchSpawn(walker);
			DispatchSpawn(enemy);
		}
		walker->CapabilitiesAdd(0x40); // aims on the move
	}
	void Arm()
	{
		CBaseEntity* gun = CreateEntityByName("weapon_testgun");
		qv::LogCapture quiet;
		DispatchSpawn(gun);
		walker->Weapon_Equip(static_cast<CBaseCombatWeapon*>(gun));
	}
	// Walking toward a point east, with the enemy in range.
	void WalkWithEnemy()
	{
		ASSERT_TRUE(walker->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, Vector(2600, 0, 0), ACT_WALK, 0.1f)));
		walker->SetEnemy(enemy);
		walker->MarkConditionsGathered();
		walker->SetCondition(COND_CAN_RANGE_ATTACK1);
	}

	CAimingWalker* walker = nullptr;
	CAI_BaseNPC* enemy = nullptr;
};
} // namespace

TEST_F(MoveAndShootTest, OnlyAnArmedNPCWithAimingMovementTakesPart)
{
	struct Case
	{
		const char* what;
		bool armed, aims, scripted, takesPart;
	};
	const Case cases[] = {
		{"unarmed", false, true, false, false},
		{"armed, with aiming walk and run", true, true, false, true},
		{"no aiming run in its model", true, false, false, false},
		{"in a script", true, true, true, false},
	};
	CAI_ShotRegulator& regulator = walker->GetShotRegulator();
	CAI_MoveAndShootOverlay& overlay = walker->GetMoveAndShootOverlay();
	for (const Case& c : cases)
	{
		if (c.armed && !walker->GetActiveWeapon())
			Arm();
		walker->aims = c.aims;
		walker->SetState(c.scripted ? NPC_STATE_SCRIPT : NPC_STATE_IDLE);
		overlay.SetInitialDelay(0.5f);
		regulator.Reset(true);
		walker->StartTaskOverlay();
		EXPECT_EQ(overlay.CanShootWhileMoving(), c.takesPart) << c.what;
		if (c.takesPart)
		{
			EXPECT_FLOAT_EQ(regulator.NextShotTime(), g_engineGlobals->curtime + 0.5f) << c.what << ": the first shot waits";
		}
	}
	// Without the capability to aim on the move the NPC never takes part; shut out, a move's thinks do nothing.
	walker->SetState(NPC_STATE_IDLE);
	walker->CapabilitiesRemove(0x40);
	walker->StartTaskOverlay();
	EXPECT_FALSE(overlay.CanShootWhileMoving());
	WalkWithEnemy();
	walker->RunTaskOverlay();
	EXPECT_EQ(walker->GetNavigator()->GetMovementActivity(), ACT_WALK);
	EXPECT_EQ(walker->shots, 0);
}

TEST_F(MoveAndShootTest, ShotsFollowTheRegulatorAndAimingChangesHoldThem)
{
	Arm();
	CAI_ShotRegulator& regulator = walker->GetShotRegulator();
	CAI_MoveAndShootOverlay& overlay = walker->GetMoveAndShootOverlay();
	regulator.SetParameters(2, 2, 1.0f, 1.0f);
	regulator.Reset(true);
	walker->StartTaskOverlay();
	ASSERT_TRUE(overlay.CanShootWhileMoving());
	WalkWithEnemy();
	const float start = g_engineGlobals->curtime;

	// Aiming replaces the walk, and the change holds the next shot 0.3 s.
	walker->RunTaskOverlay();
	EXPECT_EQ(walker->GetNavigator()->GetMovementActivity(), ACT_WALK_AIM);
	EXPECT_EQ(walker->shots, 0);
	EXPECT_FLOAT_EQ(regulator.NextShotTime(), start + 0.3f);
	EXPECT_EQ(walker->GetMotor()->FacingTargetCount(), 1) << "the enemy is faced";

	// Due: a shot as a gesture; the regulator's burst of two, then its rest ends the shooting.
	g_engineGlobals->curtime = start + 0.3f;
	walker->RunTaskOverlay();
	EXPECT_EQ(walker->shots, 1);
	EXPECT_TRUE(overlay.IsMovingAndShooting());
	EXPECT_TRUE(walker->HasActivityLayer(ACT_GESTURE_BIG_FLINCH));
	regulator.OnFiredWeapon();
	regulator.OnFiredWeapon();
	ASSERT_TRUE(regulator.IsInRestInterval());
	walker->RunTaskOverlay();
	EXPECT_FALSE(overlay.IsMovingAndShooting());
	EXPECT_EQ(walker->shots, 1);

	// The enemy out of sight: back to the plain walk, the next shot held again.
	g_engineGlobals->curtime = regulator.NextShotTime();
	walker->ClearCondition(COND_CAN_RANGE_ATTACK1);
	walker->SetCondition(COND_ENEMY_OCCLUDED);
	walker->RunTaskOverlay();
	EXPECT_EQ(walker->GetNavigator()->GetMovementActivity(), ACT_WALK);
	EXPECT_FLOAT_EQ(regulator.NextShotTime(), g_engineGlobals->curtime + 0.3f);
	EXPECT_EQ(walker->shots, 1);

	// A failed task ends the shooting, and the regulator rests.
	walker->ClearCondition(COND_ENEMY_OCCLUDED);
	walker->SetCondition(COND_CAN_RANGE_ATTACK1);
	walker->RunTaskOverlay(); // aiming again holds the shot
	g_engineGlobals->curtime = regulator.NextShotTime();
	walker->RunTaskOverlay();
	ASSERT_TRUE(overlay.IsMovingAndShooting());
	walker->TaskFail(FAIL_NO_ROUTE);
	EXPECT_FALSE(overlay.IsMovingAndShooting());
	EXPECT_TRUE(regulator.IsInRestInterval());
	g_engineGlobals->curtime = start;
}

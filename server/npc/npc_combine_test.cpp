// The soldier under the in-process host: posture heights, the look inputs,
// activity translation and the squad's alternate-fire pause.
#include "server/npc/npc_combine.h"

#include "platform/host/world/host_trace.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/damage_test_util.h"
#include "server/entry/entityfactory.h"
#include "server/player/kr2_classes.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"

namespace
{
// A soldier in the sample body, as the spawnable soldier gives it a model first.
class CTestSoldier : public CNPC_Combine
{
public:
	QV_CLASS(CTestSoldier, CNPC_Combine);
	void Spawn() override
	{
		GiveSampleBody(this);
		SetHealth(50);
		BaseClass::Spawn();
	}
	// Sets the elite flag directly on a soldier that has already spawned.
	void MakeElite() { m_fIsElite = true; }
};

class SoldierTest : public EntityLevelTest
{
protected:
	CTestSoldier* MakeSoldier(const char* name, const Vector& origin, NPCKeys keys = {})
	{
		// The cast holds because the factory registered below makes a CTestSoldier for
		// "test_soldier"; the two names must stay in step.
		auto* soldier = static_cast<CTestSoldier*>(SpawnGenericNPC(name, origin, keys, "test_soldier"));
		soldier->Activate();
		return soldier;
	}
	static void Arm(CNPC_Combine* soldier, const char* weaponClass)
	{
		qv::LogCapture quiet;
		auto* gun = static_cast<CBaseCombatWeapon*>(CreateEntityByName(weaponClass));
		// A fatal assertion needs a function returning void, and it leaves only this helper: the
		// calling test carries on with an unarmed soldier.
		ASSERT_NE(gun, nullptr) << weaponClass;
		DispatchSpawn(gun);
		soldier->Weapon_Equip(gun);
	}
};
} // namespace
QV_ENTITY_FACTORY(test_soldier, CTestSoldier);

// Checks that eye height depends on posture alone, while the height shots leave from also depends
// on the weapon.
TEST_F(SoldierTest, EyeAndShootHeightsFollowPostureAndWeapon)
{
	CTestSoldier* soldier = MakeSoldier("grunt", Vector(0, 0, 0));
	CTestSoldier* blast = MakeSoldier("blast", Vector(0, 200, 0));
	Arm(soldier, "weapon_smg1");
	Arm(blast, "weapon_shotgun");
	// A second activation, now with weapons in hand; the one in MakeSoldier came before either
	// soldier was armed.
	soldier->Activate();
	blast->Activate();
	// Heights are above the soldier's origin. Standing, the shotgun fires from 36 where the other
	// gun fires from 57; crouched, both fire from 36.
	struct Case
	{
		CTestSoldier* who;
		bool standing;
		float eye, shot;
	} cases[] = {
		{soldier, true, 66.0f, 57.0f},
		{soldier, false, 40.0f, 36.0f},
		{blast, true, 66.0f, 36.0f},
		{blast, false, 40.0f, 36.0f},
	};
	for (const Case& c : cases)
	{
		// Rows share the two soldiers, so each row sets its own posture.
		c.who->SetStanding(c.standing);
		const Vector origin = c.who->GetAbsOrigin();
		EXPECT_FLOAT_EQ(c.who->EyePosition().z - origin.z, c.eye) << c.who->GetDebugName() << " " << c.standing;
		EXPECT_FLOAT_EQ(c.who->Weapon_ShootPosition().z - origin.z, c.shot)
			<< c.who->GetDebugName() << " " << c.standing;
		// For an idle activity the shoot offset follows the eye, not the muzzle: 66 standing, even
		// for the shotgun that fires from 36.
		EXPECT_FLOAT_EQ(c.who->GetShootOffset(ACT_IDLE).z, c.eye) << c.who->GetDebugName() << " " << c.standing;
	}
	// A low firing activity counts as crouched even for a standing soldier.
	soldier->SetStanding(true);
	EXPECT_FLOAT_EQ(soldier->GetShootOffset(ACT_RANGE_ATTACK1_LOW).z, 40.0f);
	EXPECT_EQ(soldier->Classify(), CLASS_COMBINE);
}

// Checks that LookOff hides just those enemies marked as having eluded the soldier, that it also
// stops their remembered position from moving, and that LookOn undoes both.
TEST_F(SoldierTest, LookOffBlindsToElusiveEnemiesAndFreezesMemory)
{
	CTestSoldier* soldier = MakeSoldier("sarge", Vector(0, 0, 0));
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(200, 0, 0));
	ASSERT_TRUE(soldier->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin()));
	AI_EnemyInfo_t* memory = soldier->GetEnemies()->Find(enemy);
	ASSERT_NE(memory, nullptr);
	// Marked by hand, as no chase takes place here. The next assertion shows that the mark alone
	// hides nothing while looking is on.
	memory->bEludedMe = true;
	ASSERT_TRUE(soldier->FVisible(enemy));

	soldier->AcceptInput("LookOff", nullptr, nullptr, variant_t(), 0);
	EXPECT_FALSE(soldier->FVisible(enemy));
	// The refused update must report false and leave the stored 200 in place rather than write
	// 300. The record fetched earlier is read again to prove it.
	EXPECT_FALSE(soldier->UpdateEnemyMemory(enemy, Vector(300, 0, 0)));
	EXPECT_EQ(memory->vLastKnownLocation, Vector(200, 0, 0));
	// One that never eluded it is still seen.
	CDamageTarget* other = CreateDamageTarget("other", Vector(150, -60, 0));
	EXPECT_TRUE(soldier->FVisible(other));

	soldier->AcceptInput("LookOn", nullptr, nullptr, variant_t(), 0);
	EXPECT_TRUE(soldier->FVisible(enemy));
	// The same update that was refused above now goes through to the same record.
	soldier->UpdateEnemyMemory(enemy, Vector(300, 0, 0));
	EXPECT_EQ(memory->vLastKnownLocation, Vector(300, 0, 0));
}

// Each row gives a posture and a state, the activity asked for, the one expected back, and the
// posture afterwards. Running and walking must bring a crouched soldier to his feet, while firing
// and reloading keep him down and use the low versions.
TEST_F(SoldierTest, TranslatesActivitiesByPostureAndState)
{
	CTestSoldier* soldier = MakeSoldier("grunt", Vector(0, 0, 0));
	struct Case
	{
		bool standing;
		NPC_STATE state;
		int given, expected;
		bool standsAfter;
	} cases[] = {
		{false, NPC_STATE_IDLE, ACT_IDLE, ACT_CROUCHIDLE, false},
		{true, NPC_STATE_IDLE, ACT_IDLE, ACT_IDLE, true},
		{true, NPC_STATE_ALERT, ACT_IDLE, ACT_IDLE_ANGRY, true},
		{true, NPC_STATE_COMBAT, ACT_IDLE, ACT_IDLE_ANGRY, true},
		{false, NPC_STATE_COMBAT, ACT_RUN, ACT_RUN, true},
		{false, NPC_STATE_COMBAT, ACT_WALK, ACT_WALK, true},
		{false, NPC_STATE_COMBAT, ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK1_LOW, false},
		{true, NPC_STATE_COMBAT, ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK1, true},
		{false, NPC_STATE_COMBAT, ACT_RELOAD, ACT_RELOAD_LOW, false},
		{true, NPC_STATE_COMBAT, ACT_RANGE_ATTACK2, -2, true}, // the soldier's own throw
	};
	for (const Case& c : cases)
	{
		// Translation can change the posture, as the run and walk rows show, so nothing may carry
		// over from the row before.
		soldier->SetStanding(c.standing);
		soldier->SetState(c.state);
		const int translated = soldier->NPC_TranslateActivity(c.given);
		// The throw's number is known only by name at run time, so the table holds -2 as a marker
		// that is replaced here.
		const int expected = c.expected == -2 ? ActivityList_IndexForName("ACT_COMBINE_THROW_GRENADE") : c.expected;
		EXPECT_EQ(translated, expected)
			<< ActivityList_NameForIndex(c.given) << " standing " << c.standing << " state " << c.state;
		EXPECT_EQ(soldier->IsStanding(), c.standsAfter) << ActivityList_NameForIndex(c.given);
	}
	// Guards the throw row: without it, a failed lookup and a failed translation could agree on
	// the same negative number and pass.
	EXPECT_GE(ActivityList_IndexForName("ACT_COMBINE_THROW_GRENADE"), 0);
}

// Checks that the pause spreads through the squad to elites and passes over an ordinary member.
TEST_F(SoldierTest, OneElitesPauseHoldsEveryEliteOfTheSquad)
{
	CTestSoldier* sarge = MakeSoldier("sarge", Vector(0, 0, 0), {{"squadname", "alpha"}});
	CTestSoldier* second = MakeSoldier("second", Vector(0, 100, 0), {{"squadname", "alpha"}});
	CTestSoldier* grunt = MakeSoldier("grunt", Vector(0, 200, 0), {{"squadname", "alpha"}});
	sarge->MakeElite();
	second->MakeElite();
	RunTicks(2);
	// Read after the ticks, because the expected times are counted from this moment.
	const float now = g_engineGlobals->curtime;
	sarge->DelaySquadAltFireAttack(10.0f);
	EXPECT_NEAR(sarge->GetNextAltFireTime(), now + 10.0f, 0.01f);
	EXPECT_NEAR(second->GetNextAltFireTime(), now + 10.0f, 0.01f);
	// The grunt shares the squad but is no elite, so his time must not have moved ten seconds
	// ahead.
	EXPECT_LT(grunt->GetNextAltFireTime(), now + 1.0f);
	// A shorter pause never shortens a longer one.
	second->DelayAltFireAttack(2.0f);
	// Had the two-second pause replaced the longer one, this would read about now + 2.
	EXPECT_NEAR(second->GetNextAltFireTime(), now + 10.0f, 0.01f);
}

TEST_F(SoldierTest, ItsOwnConditionsComeFromBugbaitAndFire)
{
	CTestSoldier* soldier = MakeSoldier("grunt", Vector(0, 0, 0));
	// Zero would mean that the interaction never received a number.
	EXPECT_NE(CNPC_Combine::g_interactionCombineKick, 0);
	EXPECT_GE(soldier->GetClassScheduleIdSpace()->ConditionLocalToGlobal(CNPC_Combine::COND_COMBINE_ON_FIRE), 0);
	// The condition must be there straight after the input, with no think in between.
	soldier->AcceptInput("HitByBugbait", nullptr, nullptr, variant_t(), 0);
	EXPECT_TRUE(soldier->HasCondition(CNPC_Combine::COND_COMBINE_HIT_BY_BUGBAIT));
	EXPECT_FALSE(soldier->HasCondition(CNPC_Combine::COND_COMBINE_DROP_GRENADE));

	soldier->AddFlag(FL_ONFIRE);
	// The burning condition follows the flag when PrescheduleThink runs, so the test calls it
	// after setting the flag and again after clearing it, to see both directions.
	soldier->PrescheduleThink();
	EXPECT_TRUE(soldier->HasCondition(CNPC_Combine::COND_COMBINE_ON_FIRE));
	soldier->RemoveFlag(FL_ONFIRE);
	soldier->PrescheduleThink();
	EXPECT_FALSE(soldier->HasCondition(CNPC_Combine::COND_COMBINE_ON_FIRE));
}

TEST_F(SoldierTest, ASoldierWaitingToRappelHangsWhereItWasPlaced)
{
	// The floor's top face lies at height 0, and both soldiers start 300 above it.
	TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	CTestSoldier* hanging = MakeSoldier("hanging", Vector(0, 0, 300), {{"waitingtorappel", "1"}});
	// The control: same height but no rappel key, so it has to fall.
	CTestSoldier* standing = MakeSoldier("standing", Vector(0, 200, 300));
	EXPECT_TRUE(hanging->IsWaitingToRappel());
	EXPECT_FALSE(standing->IsWaitingToRappel());
	qv::LogCapture quiet;
	RunTicks(30);
	EXPECT_GT(hanging->GetAbsOrigin().z, 290.0f) << "it waits on the rope for its order";
	EXPECT_LT(standing->GetAbsOrigin().z, 1.0f) << "one that does not rappel stands on the floor";
	hanging->AcceptInput("BeginRappel", nullptr, nullptr, variant_t(), 0);
	// The limit of 600 ticks lets a soldier who never lands fail the checks below instead of
	// hanging the test.
	for (int tick = 0; tick < 600 && hanging->IsWaitingToRappel(); ++tick)
		RunTicks(1);
	// Extra ticks to settle, since the wait may end before the feet reach the floor.
	RunTicks(300);
	EXPECT_LT(hanging->GetAbsOrigin().z, 1.0f) << "told to begin, it slides down to the floor";
	EXPECT_FALSE(hanging->GetFlags() & FL_FLY);
}

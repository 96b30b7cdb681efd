// The stalker under the in-process host: its reach, the beam burning a target
// for a second, the cone that ends the beam and the recharge after, a
// bullseye burned like a wall, water bubbles, and hatred of a player who hurts it.
#include "server/npc/npc_stalker.h"

#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/beam.h"
#include "server/effects/sprite.h"
#include "server/entity/damage_test_util.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedtarget.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/player/kr2_classes.h"
#include "server/animation/relationships.h"
#include "server/player/player.h"

namespace
{
float StalkerNow() { return g_engineGlobals->curtime; }

// Something that burns: the sample character with plenty of health.
class CBurnTarget : public CAI_BaseNPC
{
public:
	QV_CLASS(CBurnTarget, CAI_BaseNPC);
	void Spawn() override
	{
		GiveSampleBody(this);
		SetHealth(1000);
		SetMaxHealth(1000);
		InitializeNPC();
		// Eyes at the middle of the body's hit boxes, so the beam that wanders about them stays on it.
		SetViewOffset(Vector(0, 0, 52));
	}
	int Classify() override { return m_class; }
	int m_class = CLASS_CITIZEN_REBEL;
};

class StalkerTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -64), Vector(4096, 4096, -16), 1);
		// A wall behind the targets, for a beam that starts over their heads.
		TestHost().EngineTrace().AddWorldBox(Vector(600, -1000, -16), Vector(616, 1000, 300), 1);
	}
	CNPC_Stalker* MakeStalker(const Vector& origin, const char* power = "1")
	{
		auto* stalker = static_cast<CNPC_Stalker*>(CreateEntityByName("npc_stalker"));
		stalker->KeyValue("BeamPower", power);
		stalker->SetAbsOrigin(origin);
		{
			qv::LogCapture quiet;
			DispatchSpawn(stalker);
			stalker->Activate();
		}
		stalker->SetHealth(100);
		stalker->SetMaxHealth(100);
		RunTicks(1);
		return stalker;
	}
	CBurnTarget* MakeTarget(const Vector& origin, int classify = CLASS_CITIZEN_REBEL)
	{
		auto* target = static_cast<CBurnTarget*>(SpawnGenericNPC("victim", origin, {}, "test_burn_target"));
		target->m_class = classify;
		return target;
	}
	void TearDown() override
	{
		if (m_watching)
			TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	// The stalker is made to hate the target and finds it itself; a player it ignores stands far
	// behind, so that the level is watched and the stalker looks about.
	void Attack(CNPC_Stalker* stalker, CBaseEntity* target)
	{
		if (!m_watching)
		{
			ASSERT_TRUE(TestHost().Clients().Connect(1, "Watcher"));
			CBaseEntity::FromEdictIndex(1)->SetAbsOrigin(Vector(-1500, 0, 0));
			m_watching = true;
		}
		stalker->AddClassRelationship(CLASS_PLAYER, 4, 99);
		stalker->AddEntityRelationship(target, 1, 99);
	}
	bool m_watching = false;
	static int SoundsNamed(const char* wave)
	{
		int count = 0;
		for (const std::string& line : TestHost().EngineSound().m_log)
			count += line.find(wave) != std::string::npos;
		return count;
	}
};
} // namespace
QV_ENTITY_FACTORY(test_burn_target, CBurnTarget);

TEST_F(StalkerTest, TheBeamReachesFromSixtyFiveToTwoThousandFortyEightUnitsAndTheSwipeToSixtyFour)
{
	CNPC_Stalker* stalker = MakeStalker(Vector(0, 0, 0));
	struct
	{
		float distance;
		int range, melee;
	} cases[] = {
		{64.0f, COND_TOO_CLOSE_TO_ATTACK, COND_CAN_MELEE_ATTACK1},
		{65.0f, COND_CAN_RANGE_ATTACK1, COND_TOO_FAR_TO_ATTACK},
		{2048.0f, COND_CAN_RANGE_ATTACK1, COND_TOO_FAR_TO_ATTACK},
		{2049.0f, COND_TOO_FAR_TO_ATTACK, COND_TOO_FAR_TO_ATTACK},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(stalker->RangeAttack1Conditions(1.0f, c.distance), c.range) << c.distance;
		EXPECT_EQ(stalker->MeleeAttack1Conditions(1.0f, c.distance), c.melee) << c.distance;
	}
	EXPECT_EQ(stalker->RangeAttack1Conditions(0.69f, 500.0f), COND_NOT_FACING_ATTACK);
	EXPECT_EQ(stalker->Classify(), CLASS_STALKER);
	EXPECT_EQ(stalker->TranslateSchedule(SCHED_RANGE_ATTACK1), CNPC_Stalker::SCHED_STALKER_RANGE_ATTACK);
}

TEST_F(StalkerTest, AMediumBeamBurnsThreeAtMostEveryTenthOfASecondWithAnOrangeGlow)
{
	CNPC_Stalker* stalker = MakeStalker(Vector(0, 0, 0), "1");
	CBurnTarget* target = MakeTarget(Vector(300, 0, 0));
	TestHost().EngineSound().m_log.clear();
	Attack(stalker, target);
	float firstBurn = -1.0f;
	for (int i = 0; i < 400 && firstBurn < 0.0f; ++i)
	{
		RunTicks(1);
		if (target->GetHealth() < 1000)
			firstBurn = StalkerNow();
	}
	ASSERT_GE(firstBurn, 0.0f) << "the beam never reached the target";
	ASSERT_NE(stalker->GetBeam(), nullptr);
	ASSERT_NE(stalker->GetGlow(), nullptr);
	EXPECT_STREQ(STRING(stalker->GetGlow()->GetModelName()), "sprites/orangeglow1.vmt");
	EXPECT_EQ(target->GetHealth(), 997);
	// The beam wanders about its aim, on and off the thin sample body: every burn is 3, never two
	// within a tenth of a second, so a second on flesh is at most 30.
	int health = target->GetHealth();
	float lastBurn = firstBurn;
	int burns = 1;
	while (StalkerNow() < firstBurn + 0.99f)
	{
		RunTicks(1);
		if (target->GetHealth() == health)
			continue;
		EXPECT_EQ(health - target->GetHealth(), 3);
		EXPECT_GE(StalkerNow() - lastBurn, 0.0999f);
		health = target->GetHealth();
		lastBurn = StalkerNow();
		++burns;
	}
	EXPECT_GE(burns, 5);
	EXPECT_LE(1000 - target->GetHealth(), 30);
	EXPECT_GE(SoundsNamed("burn_flesh.wav"), 1);
}

TEST_F(StalkerTest, LeavingTheConeEndsTheBeamAndTheNextWaitsTwoSeconds)
{
	CNPC_Stalker* stalker = MakeStalker(Vector(0, 0, 0), "2");
	CBurnTarget* target = MakeTarget(Vector(300, 0, 0));
	Attack(stalker, target);
	for (int i = 0; i < 400 && !stalker->GetBeam(); ++i)
		RunTicks(1);
	ASSERT_NE(stalker->GetBeam(), nullptr);
	// A step sideways far out of the 0.8 cone, known at once.
	target->SetAbsOrigin(Vector(0, 400, 0));
	stalker->UpdateEnemyMemory(target, target->GetAbsOrigin());
	for (int i = 0; i < 20 && stalker->GetBeam(); ++i)
		RunTicks(1);
	EXPECT_EQ(stalker->GetBeam(), nullptr);
	EXPECT_EQ(stalker->GetGlow(), nullptr);
	EXPECT_NEAR(stalker->GetBeamRechargeTime(), StalkerNow() + 2.0f, 0.3f);
	EXPECT_EQ(stalker->RangeAttack1Conditions(1.0f, 400.0f), COND_NONE);
}

TEST_F(StalkerTest, ABullseyeBurnsLikeAWall)
{
	CNPC_Stalker* stalker = MakeStalker(Vector(0, 0, 0), "1");
	CBurnTarget* bullseye = MakeTarget(Vector(300, 0, 0), CLASS_BULLSEYE);
	TestHost().EngineSound().m_log.clear();
	Attack(stalker, bullseye);
	for (int i = 0; i < 400 && bullseye->GetHealth() == 1000; ++i)
		RunTicks(1);
	EXPECT_LT(bullseye->GetHealth(), 1000) << "it still takes the damage";
	EXPECT_EQ(SoundsNamed("burn_flesh.wav"), 0);
	EXPECT_EQ(SoundsNamed("burn_wall.wav"), 1);
}

TEST_F(StalkerTest, AStalkerHurtByAPlayerHatesPlayers)
{
	CNPC_Stalker* stalker = MakeStalker(Vector(0, 0, 0));
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Visitor"));
	m_watching = true;
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	player->SetAbsOrigin(Vector(300, 0, 0));
	stalker->AddClassRelationship(CLASS_PLAYER, 4, 0);
	EXPECT_NE(stalker->GetRelationshipDisposition(player), 1);
	CTakeDamageInfo hurt(player, player, 1.0f, DMG_CLUB);
	stalker->TakeDamage(hurt);
	EXPECT_EQ(stalker->GetRelationshipDisposition(player), 1);
}

TEST_F(StalkerTest, ABeamThatHitsNothingNeverStarts)
{
	CNPC_Stalker* stalker = MakeStalker(Vector(0, 0, 0));
	CBurnTarget* target = MakeTarget(Vector(300, 0, 0));
	Attack(stalker, target);
	UTIL_Remove(target);
	RunTicks(1);
	stalker->SetEnemy(nullptr);
	{
		DeveloperLevel developer(2);
		qv::LogCapture log;
		stalker->StalkerThink();
		EXPECT_NE(log.Text().find("In StalkerThink() but no stalker beam found?"), std::string::npos);
	}
	EXPECT_EQ(stalker->GetBeam(), nullptr);
}

TEST_F(StalkerTest, UnderWaterTheBeamsEndBubblesInsteadOfSmoking)
{
	for (const bool water : {false, true})
	{
		CNPC_Stalker* stalker = MakeStalker(Vector(0, 0, 0), "1");
		CBurnTarget* target = MakeTarget(Vector(300, 0, 0));
		if (water)
			TestHost().EngineTrace().AddWorldBox(Vector(200, -200, -16), Vector(700, 200, 200), 0x20);
		Attack(stalker, target);
		ClearEffectLines();
		for (int i = 0; i < 400 && !stalker->GetBeam(); ++i)
			RunTicks(1);
		RunTicks(20);
		ASSERT_NE(stalker->GetBeam(), nullptr) << water;
		EXPECT_EQ(TempEntLines("te Bubbles").empty(), !water) << water;
		if (!water)
		{
			EXPECT_FALSE(TempEntLines("te Smoke").empty());
		}
		UTIL_Remove(stalker);
		UTIL_Remove(target);
		RunTicks(1);
	}
}

TEST_F(StalkerTest, ABarnacleSeizesTheStalkerWhichGoesLimpButIsNotTakenInByTheDangle)
{
	ConVarValue health("sk_barnacle_health", "35");
	auto* barnacle = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_barnacle"));
	barnacle->SetAbsOrigin(Vector(0, 0, 200));
	{
		qv::LogCapture quiet;
		DispatchSpawn(barnacle);
		barnacle->Activate();
	}
	CNPC_Stalker* stalker = MakeStalker(Vector(0, 0, 0));
	ASSERT_GT(g_interactionBarnacleDangle, 0);
	EXPECT_FALSE(stalker->HandleInteraction(g_interactionBarnacleDangle, nullptr, barnacle));
	EXPECT_FALSE(stalker->HandleInteraction(g_interactionBarnacleRelease + 100, nullptr, barnacle));

	barnacle->AddEntityRelationship(stalker, D_HT, 0);
	for (int i = 0; i < 200 && barnacle->GetEnemy() != stalker; ++i)
		RunTicks(1);
	ASSERT_EQ(barnacle->GetEnemy(), stalker);
	EXPECT_EQ(stalker->m_IdealNPCState, NPC_STATE_PRONE);
	EXPECT_EQ(stalker->GetGroundEntity(), nullptr);
	UTIL_Remove(barnacle);
	RunTicks(1);
}

TEST_F(StalkerTest, AtTheEndOfAScriptedChainTheStalkerLetsGo)
{
	CNPC_Stalker* stalker = MakeStalker(Vector(0, 0, 0));
	// The chain's one point, before a wall so the beam has something to burn; it looks for no user itself.
	auto* last = static_cast<CScriptedTarget*>(CreateEntityByName("scripted_target"));
	last->KeyValue("StartDisabled", "1");
	last->KeyValue("MoveSpeed", "400");
	last->KeyValue("PauseDuration", "0");
	last->SetAbsOrigin(Vector(400, 0, 40));
	DispatchSpawn(last);
	stalker->SetScriptedTarget(last);
	const ScheduleTask attack = {TASK_RANGE_ATTACK1, 0.0f};
	stalker->StartTask(&attack);
	ASSERT_NE(stalker->GetBeam(), nullptr);
	ASSERT_EQ(stalker->GetScriptedTarget(), last);
	RunTicks(1); // the beam's think sweeps onto the point and asks the chain for the next
	EXPECT_EQ(stalker->GetScriptedTarget(), nullptr) << "no next point: let go";
}

// A second scripted target that names a stalker busy with another chain is answered yes and holds it as its
// user; the stalker keeps burning along the chain it has.
TEST_F(StalkerTest, ABusyStalkerAnswersASecondScriptedTargetYetKeepsItsOwnChain)
{
	CNPC_Stalker* stalker = MakeStalker(Vector(0, 0, 0));
	stalker->KeyValue("targetname", "stalker");
	auto* mine = static_cast<CScriptedTarget*>(CreateEntityByName("scripted_target"));
	mine->KeyValue("StartDisabled", "1");
	mine->KeyValue("PauseDuration", "100"); // the stalker pauses on it for the whole test
	mine->SetAbsOrigin(Vector(400, 0, 40));
	DispatchSpawn(mine);
	stalker->SetScriptedTarget(mine);

	auto* other = static_cast<CScriptedTarget*>(CreateEntityByName("scripted_target"));
	other->KeyValue("m_iszEntity", "stalker");
	other->SetAbsOrigin(Vector(400, 200, 40));
	DispatchSpawn(other);
	for (int i = 0; i < 40 && !other->GetUser(); ++i)
		RunTicks(1);
	EXPECT_EQ(other->GetUser(), stalker) << "the second target takes the stalker as its user";
	EXPECT_EQ(stalker->GetScriptedTarget(), mine) << "the stalker stays on its own chain";
}

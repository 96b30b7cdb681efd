// NPC attack ranges, the spread draw and its focus on a new enemy, and where the
// shots go.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/icvar.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_shot.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitytypes.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

namespace
{
class ConVarValue
{
public:
	ConVarValue(const char* name, const char* value) : m_var(cvar->FindVar(name)), m_old(m_var->GetString())
	{
		m_var->SetValueString(value);
	}
	~ConVarValue() { m_var->SetValueString(m_old.c_str()); }

private:
	ConVar* m_var;
	std::string m_old;
};

class NPCCombatTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		npc = Spawn("shooter", Vector(0, 0, 0));
		enemy = Spawn("enemy", Vector(500, 0, 0));
		RunTicks(2);
	}
	CAI_BaseNPC* Spawn(const char* name, const Vector& origin)
	{
		auto* spawned = static_cast<CAI_BaseNPC*>(CreateEntityByName("monster_generic"));
		spawned->KeyValue("targetname", name);
		spawned->KeyValue("model", "models/npc_sample.mdl");
		spawned->SetAbsOrigin(origin);
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(spawned);
		return spawned;
	}
	CAI_BaseNPC* npc = nullptr;
	CAI_BaseNPC* enemy = nullptr;
};
} // namespace

TEST_F(NPCCombatTest, AttackRangeTestsApplyTooCloseThenTooFarThenFacing)
{
	struct Case
	{
		int test; // 0 range 1, 1 range 2, 2 melee 1, 3 melee 2
		float dot, distance;
		int expected;
	};
	const Case cases[] = {
		{0, 1.0f, 63.9f, COND_TOO_CLOSE_TO_ATTACK}, {0, 0.0f, 64.0f, COND_NOT_FACING_ATTACK},
		{0, 0.5f, 784.0f, COND_CAN_RANGE_ATTACK1},  {0, 0.0f, 784.1f, COND_TOO_FAR_TO_ATTACK},
		{0, 0.49f, 300.0f, COND_NOT_FACING_ATTACK}, {1, 1.0f, 512.0f, COND_CAN_RANGE_ATTACK2},
		{1, 1.0f, 512.5f, COND_TOO_FAR_TO_ATTACK},  {1, 1.0f, 10.0f, COND_TOO_CLOSE_TO_ATTACK},
		{2, 1.0f, 64.5f, COND_TOO_FAR_TO_ATTACK},   {2, 0.69f, 10.0f, COND_NONE},
		{2, 0.7f, 10.0f, COND_CAN_MELEE_ATTACK1},   {3, 0.7f, 64.0f, COND_CAN_MELEE_ATTACK2},
		{3, 0.69f, 64.0f, COND_NONE},               {3, 1.0f, 65.0f, COND_TOO_FAR_TO_ATTACK},
	};
	npc->SetEnemy(enemy);
	enemy->AddFlag(FL_ONGROUND);
	for (const Case& c : cases)
	{
		int got = 0;
		switch (c.test)
		{
		case 0: got = npc->RangeAttack1Conditions(c.dot, c.distance); break;
		case 1: got = npc->RangeAttack2Conditions(c.dot, c.distance); break;
		case 2: got = npc->MeleeAttack1Conditions(c.dot, c.distance); break;
		default: got = npc->MeleeAttack2Conditions(c.dot, c.distance); break;
		}
		EXPECT_EQ(got, c.expected) << "test " << c.test << " dot " << c.dot << " distance " << c.distance;
	}
	enemy->RemoveFlag(FL_ONGROUND);
	EXPECT_EQ(npc->MeleeAttack1Conditions(1.0f, 10.0f), COND_NONE) << "an enemy in the air is not clawed";
	npc->SetEnemy(nullptr);
	EXPECT_EQ(npc->MeleeAttack1Conditions(1.0f, 10.0f), COND_NONE);
}

TEST_F(NPCCombatTest, SpreadBiasShapesTheDrawAndBadNumbersNeverHangIt)
{
	CShotSpread spread(Vector(1, 0, 0));
	const Vector cone(1.0f, 1.0f, 0.0f);
	// Mean squared radius over the unit disc: 1/2 for a uniform draw, less when pulled to the middle.
	auto meanSquaredRadius = [&](float bias) {
		double sum = 0.0;
		int quadrant[4] = {};
		constexpr int kDraws = 20000;
		for (int i = 0; i < kDraws; ++i)
		{
			const Vector d = spread.ApplySpread(cone, bias);
			EXPECT_LE(d.y * d.y + d.z * d.z, 1.0f + 1e-5f);
			sum += d.y * d.y + d.z * d.z;
			++quadrant[(d.y >= 0 ? 1 : 0) + (d.z >= 0 ? 2 : 0)];
		}
		for (int q : quadrant)
			EXPECT_NEAR(q, kDraws / 4, kDraws / 20) << "bias " << bias;
		return sum / kDraws;
	};
	EXPECT_NEAR(meanSquaredRadius(0.5f), 0.5, 0.02) << "bias 0.5 maps to none: uniform in the disc";
	EXPECT_LT(meanSquaredRadius(1.0f), 0.4) << "full bias pulls towards the middle";
	EXPECT_GT(meanSquaredRadius(0.0f), 0.6) << "no bias pushes towards the rim";

	{
		ConVarValue badLimit("ai_shot_bias_min", "nan");
		const Vector d = spread.ApplySpread(cone, 0.3f);
		EXPECT_LE(d.y * d.y + d.z * d.z, 1.0f + 1e-5f) << "a limit that is not a number counts as no bias";
	}
	const float nan = std::nanf("");
	EXPECT_EQ(spread.ApplySpread(Vector(nan, nan, 0), 1.0f), Vector(1, 0, 0)) << "a spread that is not a number";
	EXPECT_EQ(spread.ApplySpread(Vector(1, 1, 0), nan).x, 1.0f);
}

TEST_F(NPCCombatTest, ANewEnemyGetsALooseWideConeThatFocusesOverTime)
{
	ConVarValue weaponBias("ai_shot_bias", "0.5");
	EXPECT_FLOAT_EQ(npc->GetSpreadBias(nullptr, enemy), 0.5f) << "no record: the bias itself";
	npc->GetEnemies()->UpdateMemory(enemy, enemy->GetAbsOrigin(), 0.0f, true);
	npc->GetEnemies()->SetTimeValidEnemy(enemy, gpGlobals->curtime - 0.4f);
	EXPECT_NEAR(npc->GetSpreadBias(nullptr, enemy), 0.25f, 1e-4f) << "0.4 s of the 0.8 s focus";
	npc->GetEnemies()->SetTimeValidEnemy(enemy, gpGlobals->curtime + 5.0f);
	EXPECT_FLOAT_EQ(npc->GetSpreadBias(nullptr, enemy), 0.0f) << "a validity still to come counts from 0";
	npc->GetEnemies()->SetTimeValidEnemy(enemy, gpGlobals->curtime - 10.0f);
	EXPECT_FLOAT_EQ(npc->GetSpreadBias(nullptr, enemy), 0.5f * std::min(1.0f, (gpGlobals->curtime -
		npc->GetEnemies()->TimeLastReacquired(enemy)) / 0.8f)) << "then the reacquisition time rules";
}

TEST_F(NPCCombatTest, WithoutSpreadTheShotGoesToTheEnemysBodyAndWithoutAnEnemyAhead)
{
	npc->SetAbsAngles(QAngle(0, 90, 0));
	const Vector origin = npc->EyePosition();
	const Vector ahead = npc->GetActualShootTrajectory(origin);
	EXPECT_NEAR(ahead.y, 1.0f, 1e-4f) << "no enemy: along the NPC's facing";

	npc->GetEnemies()->UpdateMemory(enemy, enemy->GetAbsOrigin(), 0.0f, true);
	npc->SetEnemy(enemy);
	for (int i = 0; i < 20; ++i)
	{
		const Vector d = npc->GetActualShootTrajectory(origin);
		EXPECT_NEAR(d.Length(), 1.0f, 1e-3f);
		// The body target lies between the enemy's lowered centre and its eyes.
		const Vector point = origin + d * ((enemy->GetAbsOrigin() - origin).x / d.x);
		EXPECT_NEAR(point.y, 0.0f, 1.0f);
		EXPECT_GE(point.z, 0.0f);
		EXPECT_LE(point.z, 72.0f);
	}
}

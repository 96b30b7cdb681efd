// Area damage: falloff with distance, what blocks a blast and what soaks part
// of it, water, skill scaling for a player's blasts, and the sound NPCs hear.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/physics_engine.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/animation/combat_damage.h"
#include "server/animation/combat_test_util.h"
#include "server/effects/explosion_shake.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/player/gamerules.h"

namespace
{
// Blasts of 100 damage and 200 units' reach from just above the origin lose half a point a unit.
constexpr float kDamage = 100.0f;
constexpr float kRadius = 200.0f;

class RadiusDamageTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().ClearWorld();
		bomber = CreateTestCharacter(9, Vector(0, -1000, 0));
		ClearEffectLines();
	}

	// A 32-unit box whose centre is at the blast's height; an NPC unless asked otherwise.
	static CTestCharacter* Target(const Vector& centre, bool npc = true)
	{
		CTestCharacter* target = CreateTestCharacter(9, centre - Vector(0, 0, 16));
		target->SetSolid(SHAPE_BBOX);
		target->SetTakeDamage(DAMAGEABLE_YES);
		target->SetMaxHealth(1000);
		target->SetHealth(1000);
		target->m_bNPC = npc;
		return target;
	}

	// A box in the way: a physics object of that mass, or none for mass 0.
	static CTestEntity* Blocker(const Vector& centre, float mass, const char* className = nullptr,
								int moveType = MOVETYPE_NONE)
	{
		CTestEntity* blocker = CreateTestEntity("blocker");
		if (className)
			blocker->SetClassname(className);
		blocker->SetSolid(SHAPE_BBOX);
		UTIL_SetSize(blocker, Vector(-4, -40, -40), Vector(4, 40, 40));
		UTIL_SetOrigin(blocker, centre);
		blocker->SetMoveType(moveType);
		// Debris is stopped by blasts but not by solid-only lines.
		blocker->SetCollisionGroup(1);
		if (mass > 0.0f)
		{
			IPhysicsObject* physics = PhysModelCreateBox(blocker, Vector(-4, -40, -40), Vector(4, 40, 40), centre, true);
			physics->SetMass(mass);
			blocker->VPhysicsSetObject(physics);
		}
		return blocker;
	}

	void Blast(const Vector& centre, int type = DMG_BLAST)
	{
		RadiusDamage(CTakeDamageInfo(bomber, bomber, kDamage, type), centre, kRadius, 0, nullptr);
	}

	static int Lost(CTestCharacter* target) { return 1000 - target->GetHealth(); }
	// The sounds NPCs hear.
	static std::vector<std::string> SoundRecords()
	{
		return AISoundLines("sound ");
	}

	CTestCharacter* bomber = nullptr;
};
} // namespace

TEST_F(RadiusDamageTest, DamageFallsOffToNothingAtTheRadius)
{
	// The line ends on the near face of the box, 16 units short of its centre.
	CTestCharacter* near = Target(Vector(100, 0, 1));
	CTestCharacter* edge = Target(Vector(0, 216, 1));
	CTestCharacter* beyond = Target(Vector(-230, 0, 1));
	Blast(Vector(0, 0, 0));
	EXPECT_NEAR(Lost(near), 58, 1) << "100 - 84 x 0.5";
	EXPECT_EQ(Lost(edge), 0) << "its face lies exactly at the radius";
	EXPECT_EQ(Lost(beyond), 0);
	EXPECT_EQ(SoundRecords(), std::vector<std::string>{"sound type=33554433 origin=(0.0 0.0 0.0) volume=300 "
														"duration=1.00 owner=" +
													std::to_string(bomber->entindex()) + " channel=0"});
	ClearEffectLines();
	Blast(Vector(0, 0, 0), DMG_BULLET);
	EXPECT_TRUE(SoundRecords().empty()) << "only blasts are heard as explosions";
}

TEST_F(RadiusDamageTest, WhatStandsInBetween)
{
	struct Case
	{
		const char* name;
		float mass;
		const char* className;
		int moveType;
		float share; // of the damage where the blocker stands
	};
	// The line ends on the blocker's face, 36 units out: 100 - 36 x 0.5 = 82 reach the target, less what is soaked.
	const Case cases[] = {
		{"175-mass prop soaks half", 175.0f, nullptr, MOVETYPE_VPHYSICS, 0.5f},
		{"350-mass prop soaks all", 350.0f, nullptr, MOVETYPE_VPHYSICS, 0.0f},
		{"non-physics blocker soaks a quarter", 0.0f, nullptr, MOVETYPE_NONE, 0.75f},
		{"a closed door stops it", 0.0f, "func_door", MOVETYPE_PUSH, 0.0f},
		{"a rotating door too", 0.0f, "prop_door_rotating", MOVETYPE_PUSH, 0.0f},
		{"a door that does not move by pushing is a plain blocker", 0.0f, "func_door", MOVETYPE_NONE, 0.75f},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Not an NPC: robust damage would look round the door.
		CTestCharacter* target = Target(Vector(100, 0, 1), false);
		CTestEntity* blocker = Blocker(Vector(40, 0, 1), c.mass, c.className, c.moveType);
		Blast(Vector(0, 0, 0));
		EXPECT_NEAR(Lost(target), 82 * c.share, 1.0f);
		UTIL_RemoveImmediate(blocker);
		UTIL_RemoveImmediate(target);
	}
}

TEST_F(RadiusDamageTest, WallsBlockButANearNPCIsReachedRoundTheEdge)
{
	// A wall ending at y = 20 stands across the line to targets up and to the right.
	TestHost().EngineTrace().AddWorldBox(Vector(20, -5, -100), Vector(30, 20, 100), CONTAINS_SOLID);
	for (bool isNPC : {true, false})
	{
		CTestCharacter* target = Target(Vector(60, 30, 1), isNPC);
		Blast(Vector(0, 0, 0));
		if (isNPC)
			EXPECT_GT(Lost(target), 0) << "robust damage looks 16 units along the wall";
		else
			EXPECT_EQ(Lost(target), 0) << "only NPCs are reached round the edge";
		UTIL_RemoveImmediate(target);
	}

	CTestCharacter* farNPC = Target(Vector(130, 65, 1));
	Blast(Vector(0, 0, 0));
	EXPECT_EQ(Lost(farNPC), 0) << "beyond half the radius the wall holds";

	CTestCharacter* straightBehind = Target(Vector(60, 0, 1));
	Blast(Vector(0, 0, 0));
	EXPECT_EQ(Lost(straightBehind), 0) << "square on, the way round leads into the wall";
}

TEST_F(RadiusDamageTest, UnderWaterTheBlastReachesOnlyTheSameSide)
{
	TestHost().EngineTrace().AddWorldBox(Vector(-500, -500, -500), Vector(500, 500, 0), CONTAINS_WATER);
	CTestCharacter* dry = Target(Vector(50, 0, 1));
	CTestCharacter* wet = Target(Vector(-50, 0, 1));
	dry->SetWaterLevel(0);
	wet->SetWaterLevel(3);

	Blast(Vector(0, 0, -10));
	EXPECT_GT(Lost(dry), 0) << "10 units down the probe 24 units up finds air";
	EXPECT_EQ(Lost(wet), 0);

	int dryBefore = Lost(dry);
	Blast(Vector(0, 0, -50));
	EXPECT_EQ(Lost(dry), dryBefore) << "a deep blast spares what is out of water";
	EXPECT_GT(Lost(wet), 0);
}

TEST_F(RadiusDamageTest, APlayersBlastOnNPCsIsScaledBySkill)
{
	CTestCharacter* player = CreateTestCharacter(1, Vector(0, 1000, 0));
	player->m_bPlayer = true;
	CTestCharacter* npc = Target(Vector(100, 0, 1));
	CTestCharacter* otherPlayer = Target(Vector(-100, 0, 1), false);
	otherPlayer->m_bPlayer = true;
	RadiusDamage(CTakeDamageInfo(player, player, kDamage, DMG_BLAST), Vector(0, 0, 0), kRadius, 0, nullptr);
	float open = kDamage - 84.0f * 0.5f;
	EXPECT_NEAR(Lost(npc), std::trunc(g_gameRules->AdjustPlayerDamageInflicted(open)), 1.0f);
	EXPECT_NEAR(Lost(otherPlayer), open, 1.0f);
}

TEST_F(RadiusDamageTest, SparedClassesAndEntities)
{
	CTestCharacter* spared = Target(Vector(100, 0, 1));
	CTestCharacter* citizen = Target(Vector(-100, 0, 1));
	citizen->m_class = 7;
	CTestCharacter* ignored = Target(Vector(0, 100, 1));
	citizen->m_class = 7;
	RadiusDamage(CTakeDamageInfo(bomber, bomber, kDamage, DMG_BLAST), Vector(0, 0, 0), kRadius, 9, ignored);
	EXPECT_EQ(Lost(spared), 0) << "class 9 is spared";
	EXPECT_EQ(Lost(ignored), 0);
	EXPECT_GT(Lost(citizen), 0);
}

TEST_F(RadiusDamageTest, ACreatedExplosionDealsItsBlastOnlyWhenAskedTo)
{
	CTestCharacter* target = Target(Vector(60, 0, 1));
	ExplosionCreateByOptions(Vector(0, 0, 0), QAngle(0, 0, 0), bomber, 100, 0, false);
	EXPECT_EQ(Lost(target), 0);
	ExplosionCreateByOptions(Vector(0, 0, 0), QAngle(0, 0, 0), bomber, 100, 0, true);
	EXPECT_NEAR(Lost(target), 100 - 44 * 100.0f / 250.0f, 1.0f) << "no radius: 2.5 x the magnitude";
}

// The Ziri among zombies: when he calls for help, when an enemy is close enough
// to back away from, which jumps and enemies he accepts, whom he cannot be hurt
// by, and where his shots at zombies go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/entry/engine_interfaces.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/entityfactory.h"
#include "server/npc_allies/npc_ziri.h"
#include "server/player/player.h"
#include "platform/host/host_clients.h"
#include "server/entry/util.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// A Ziri whose every line is noted instead of looked up.
class CListeningZiri : public CNPC_Ziri
{
public:
	QV_CLASS(CListeningZiri, CNPC_Ziri);
	bool Speak(const char* concept, const char* modifiers = nullptr) override
	{
		// Each line is noted by name and reported as spoken, so the checks do not depend on any
		// response being found for it.
		spoken.push_back(concept);
		return true;
	}
	bool Said(const char* concept) const
	{
		for (const std::string& line : spoken)
			if (line == concept)
				return true;
		return false;
	}
	std::vector<std::string> spoken;
};
QV_ENTITY_FACTORY(test_listening_ziri, CListeningZiri);

// A zombie whose head is well above its body's centre.
class CZiriTestZombie : public CTestSampleNPC
{
public:
	QV_CLASS(CZiriTestZombie, CTestSampleNPC);
	int Classify() override { return 19; }
	Vector HeadTarget(const Vector&) override { return GetAbsOrigin() + Vector(0, 0, 70); }
};
QV_ENTITY_FACTORY(test_ziri_zombie, CZiriTestZombie);

class ZiriTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The slab's top face is at z 0, so whatever is spawned at that height stands on ground.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	CListeningZiri* Ziri(const Vector& origin = Vector(0, 0, 0))
	{
		return static_cast<CListeningZiri*>(
			SpawnGenericNPC("ziri", origin, {{"additionalequipment", "weapon_smg1"}}, "test_listening_ziri"));
	}
	CAI_BaseNPC* Zombie(const Vector& origin, CBaseEntity* enemy = nullptr)
	{
		CAI_BaseNPC* zombie = SpawnGenericNPC(nullptr, origin, {}, "test_ziri_zombie");
		if (enemy)
			zombie->SetEnemy(enemy);
		return zombie;
	}
};

TEST_F(ZiriTest, ThreeZombiesCrowdingHimMakeHimCallForHelp)
{
	const struct
	{
		// These are offsets from the Ziri. The point (90, 40, 0) is about 98.5 units off, so each
		// listed zombie is inside the 128 units that count as crowding.
		std::vector<Vector> zombies;
		int dangerous;
		bool callsForHelp;
	} cases[] = {
		{{Vector(100, 0, 0), Vector(90, 40, 0), Vector(90, -40, 0)}, 3, true},
		{{Vector(100, 0, 0), Vector(90, 40, 0)}, 2, false},
	};
	// Allies speak only where a player may hear them.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Listener"));
	int n = 0;
	for (const auto& c : cases)
	{
		SCOPED_TRACE(n);
		// Nothing is removed between the cases, so each gets its own ground: x is -1000 for the
		// first and 0 for the second. The first case's zombies then stand some 900 units from the
		// second Ziri.
		const Vector base(n++ * 1000 - 1000, 1000, 0);
		if (CBasePlayer* player = UTIL_GetLocalPlayer())
			player->SetAbsOrigin(base + Vector(-200, 0, 0));
		CListeningZiri* ziri = Ziri(base);
		for (const Vector& offset : c.zombies)
			Zombie(base + offset, ziri);
		// At about 117 units this one is inside the crowding range, so only its lack of an enemy
		// can keep it out of both counts.
		Zombie(base + Vector(60, -100, 0)); // not after him: never counted
		// No think runs between the spawning and the checks, so the look is made by hand before
		// the conditions are gathered.
		ziri->GetSenses()->Look(2048);
		// Out of the quiet that follows a spawn, and alert.
		g_engineGlobals->curtime += 10.0f;
		ziri->SetState(NPC_STATE_ALERT);
		ziri->GatherConditions();
		EXPECT_EQ(ziri->m_iNumZombies, static_cast<int>(c.zombies.size()));
		EXPECT_EQ(ziri->m_iDangerousZombies, c.dangerous);
		EXPECT_EQ(ziri->Said("TLK_HELP_ME"), c.callsForHelp);
	}
}

TEST_F(ZiriTest, ACloseEnemyOnHisLevelMakesHimBackAwayInsteadOfShooting)
{
	CListeningZiri* ziri = Ziri();
	const struct
	{
		// The first coordinates 179 and 181 sit on either side of the 180 limit, and -30 is past
		// the 24 units that count as well below him.
		Vector enemyAt;
		bool close;
	} cases[] = {
		{Vector(150, 0, 0), true},
		{Vector(179, 0, 0), true},
		{Vector(181, 0, 0), false},
		{Vector(10, 0, -30), false}, // well below him, however near
		{Vector(100, 0, 60), true},	 // above him counts
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.enemyAt.x << " " << c.enemyAt.z);
		CAI_BaseNPC* enemy = Zombie(c.enemyAt);
		ziri->SetEnemy(enemy);
		EXPECT_EQ(ziri->IsEnemyClose(), c.close);
		EXPECT_EQ(ziri->TranslateSchedule(SCHED_RANGE_ATTACK1),
				  c.close ? static_cast<int>(SCHED_MOVE_AWAY) : static_cast<int>(CNPC_Ziri::SCHED_ZIRI_RANGE_ATTACK1));
		EXPECT_EQ(ziri->TranslateSchedule(SCHED_RELOAD),
				  c.close ? static_cast<int>(CNPC_Ziri::SCHED_ZIRI_BACK_AWAY_AND_RELOAD) : static_cast<int>(SCHED_RELOAD));
		// The next case brings its own enemy to the same Ziri, so this one has to go.
		UTIL_Remove(enemy);
	}
	// These two checks follow a retreat that goes wrong: a failed move away becomes his own
	// back-away schedule, and if that fails as well while he can shoot, he attacks.
	EXPECT_EQ(ziri->TranslateSchedule(SCHED_MOVE_AWAY_FAIL), CNPC_Ziri::SCHED_ZIRI_BACK_AWAY_FROM_ENEMY);
	ziri->SetCondition(COND_CAN_RANGE_ATTACK1);
	EXPECT_EQ(ziri->SelectFailSchedule(CNPC_Ziri::SCHED_ZIRI_BACK_AWAY_FROM_ENEMY, 0, 0),
			  CNPC_Ziri::SCHED_ZIRI_RANGE_ATTACK1)
		<< "cornered, he shoots";
}

TEST_F(ZiriTest, HeNeverJumpsUpAndIgnoresEnemiesBeyondHisWeaponsReach)
{
	CListeningZiri* ziri = Ziri();
	// The landing is a single unit higher than the start, which is already enough for a refusal.
	EXPECT_FALSE(ziri->IsJumpLegal(Vector(0, 0, 0), Vector(20, 0, 40), Vector(40, 0, 1)));
	// A jump downwards is compared with the base class's answer instead of a fixed one, so the
	// check holds whatever jump limits the base class sets.
	EXPECT_EQ(ziri->IsJumpLegal(Vector(0, 0, 0), Vector(20, 0, 10), Vector(40, 0, -20)),
			  ziri->CAI_BaseNPC::IsJumpLegal(Vector(0, 0, 0), Vector(20, 0, 10), Vector(40, 0, -20)));

	CBaseCombatWeapon* weapon = ziri->GetActiveWeapon();
	ASSERT_NE(weapon, nullptr);
	weapon->m_fMaxRange1 = 500.0f;
	// Hating the zombies makes them fit to be enemies, which leaves distance as the difference
	// between the checks at 400 and 600 units.
	ziri->AddRelationship("test_ziri_zombie D_HT 0", nullptr);
	EXPECT_TRUE(ziri->IsValidEnemy(Zombie(Vector(400, 0, 0))));
	EXPECT_FALSE(ziri->IsValidEnemy(Zombie(Vector(600, 0, 0))));
}

TEST_F(ZiriTest, BlackAndPoisonHeadcrabsCannotHurtHim)
{
	CListeningZiri* ziri = Ziri();
	for (const char* kind : {"npc_headcrab_black", "npc_headcrab_poison", "npc_headcrab"})
	{
		// The crab is a generic entity that merely carries the class name, so the filter has to
		// decide by name. The plain headcrab is the control: its damage must still get through.
		CBaseEntity* crab = CreateTestEntity(nullptr);
		crab->SetClassname(kind);
		EXPECT_EQ(ziri->PassesDamageFilter(CTakeDamageInfo(crab, crab, 10.0f, DMG_SLASH)),
				  std::string(kind) == "npc_headcrab")
			<< kind;
	}
}

TEST_F(ZiriTest, EveryShotAtAZombieGoesForTheHeadWithPerfectAccuracyOrAHeadshotFrequencyOfOne)
{
	CListeningZiri* ziri = Ziri();
	CAI_BaseNPC* zombie = Zombie(Vector(200, 0, 0), ziri);
	ziri->SetEnemy(zombie);
	const Vector origin(0, 0, 50);
	// The head is at (200, 0, 70) and the shot starts at (0, 0, 50), so the direction is (200, 0,
	// 20) before it is scaled to length one.
	Vector toHead = zombie->HeadTarget(origin) - origin;
	toHead = toHead / toHead.Length();
	{
		ConVarValue always("ziri_headshot_freq", "1");
		// Several shots are tried, since a single one could find the head by luck if the choice
		// were random.
		for (int shot = 0; shot < 5; ++shot)
			EXPECT_LT((ziri->GetShootEnemyDir(origin) - toHead).Length(), 0.001f);
	}
	// Head shots by chance are rare at this setting, so the hit below has to come from perfect
	// accuracy.
	ConVarValue rarely("ziri_headshot_freq", "1000000");
	ziri->AcceptInput("PerfectAccuracyOn", nullptr, nullptr, variant_t(), 0);
	EXPECT_TRUE(ziri->m_bPerfectAccuracy);
	EXPECT_LT((ziri->GetShootEnemyDir(origin) - toHead).Length(), 0.001f);
}
} // namespace

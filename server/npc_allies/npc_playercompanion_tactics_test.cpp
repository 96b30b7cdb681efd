// Companions against particular dangers: fire, incoming shells, shotguns at
// close range, turrets and zombies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/speech/ai_criteria.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_planesolver.h"
#include "server/effects/soundent.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/npc_allies/npc_citizen_test_util.h"
#include "server/weapons/bounce_bomb.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// A shambler of the zombie class whose head is well above its body's centre.
class CTestZombie : public CTestSampleNPC
{
public:
	QV_CLASS(CTestZombie, CTestSampleNPC);
	// Has to equal CLASS_ZOMBIE, or BodyTarget would not ask for the head.
	int Classify() override { return 19; }
	// A fixed point that ignores the shooter's position, so the head shot test can work out the
	// same spot and count exact matches.
	Vector HeadTarget(const Vector&) override { return GetAbsOrigin() + Vector(0, 0, 70); }
};
QV_ENTITY_FACTORY(test_zombie, CTestZombie);

// A marksman of the protosniper class.
class CTestSniper : public CTestSampleNPC
{
public:
	QV_CLASS(CTestSniper, CTestSampleNPC);
	// Has to equal CLASS_PROTOSNIPER, which IsProtoSniper compares with.
	int Classify() override { return 20; }
};
QV_ENTITY_FACTORY(test_protosniper, CTestSniper);

// Switches off automatic recruiting for the length of a test, so that a citizen standing near the
// player does not join his squad unasked. The setting goes on after the base fixture is up and
// comes off before it is taken down.
class CompanionDangerTest : public PlayerSquadTest
{
protected:
	void SetUp() override
	{
		PlayerSquadTest::SetUp();
		m_noAuto = std::make_unique<ConVarValue>("npc_citizen_auto_player_squad", "0");
	}
	void TearDown() override
	{
		m_noAuto.reset();
		PlayerSquadTest::TearDown();
	}
	std::unique_ptr<ConVarValue> m_noAuto;
};

TEST_F(CompanionDangerTest, AFireHurtsOnlyThoseStandingInItButEveryoneItTouchesMovesAway)
{
	// With 50 health and 10 damage, 40 afterwards means the whole blow landed and 50 means it was
	// refused.
	ConVarValue health("sk_citizen_health", "50");
	// The first two rows lie either side of the 25 unit limit. The third is four times as far as
	// the limit and still hurts, because an entityflame is not tested for distance.
	const struct
	{
		const char* fireClass;
		float distance;
		int healthAfter;
	} cases[] = {
		{"env_fire", 20.0f, 40},
		{"env_fire", 30.0f, 50}, // beside the fire: a human hull's half width and 12 is 25
		{"entityflame", 100.0f, 40},
	};
	int n = 0;
	for (const auto& c : cases)
	{
		const std::string name = "burnt" + std::to_string(n++);
		CNPC_Citizen* citizen = Townsman(name.c_str(), Vector(300, 0, 0), {});
		CBaseEntity* fire = CreateTestEntity((name + "_fire").c_str());
		fire->SetClassname(c.fireClass);
		fire->SetAbsOrigin(citizen->GetAbsOrigin() + Vector(c.distance, 0, 0));
		// The fire is given as both inflictor and attacker; the companion's check looks at the
		// attacker's class.
		citizen->OnTakeDamage_Alive(CTakeDamageInfo(fire, fire, 10.0f, 0x8));
		EXPECT_EQ(citizen->GetHealth(), c.healthAfter) << c.fireClass << " at " << c.distance;
		// Expected in the 30 unit row as well, where no health is lost. It has to be checked
		// before SpeakIfDangerHeard, which clears the condition.
		EXPECT_TRUE(citizen->HasCondition(CNPC_PlayerCompanion::COND_PC_HURTBYFIRE));
		EXPECT_EQ(citizen->SpeakIfDangerHeard(), SCHED_MOVE_AWAY) << "it gets away from the flames";
		EXPECT_FALSE(citizen->HasCondition(CNPC_PlayerCompanion::COND_PC_HURTBYFIRE));
		UTIL_Remove(citizen);
		UTIL_Remove(fire);
		RunTicks(1);
	}
}

TEST_F(CompanionDangerTest, AShotgunCloseByIsFearedUnlessItIsFarAboveOrTheCompanionHasOneToo)
{
	// Each later row breaks one condition of the first. In the second the foe is about 277 away in
	// a straight line, still within 300, so the height of 120 alone removes the fear.
	const struct
	{
		Vector foeOffset;
		const char* ownWeapon;
		int disposition;
	} cases[] = {
		{Vector(250, 0, 0), nullptr, D_FR},
		{Vector(250, 0, 120), nullptr, D_HT},
		{Vector(350, 0, 0), nullptr, D_HT},
		{Vector(250, 0, 0), "weapon_shotgun", D_HT},
	};
	int n = 0;
	for (const auto& c : cases)
	{
		const std::string name = "fighter" + std::to_string(n++);
		CNPC_Citizen* fighter = Townsman(name.c_str(), Vector(0, 300, 0), {});
		if (c.ownWeapon)
			SendString(fighter, "GiveWeapon", c.ownWeapon);
		CNPC_Citizen* foe = Townsman((name + "_foe").c_str(), Vector(0, 300, 0) + c.foeOffset, {});
		SendString(foe, "GiveWeapon", "weapon_shotgun");
		// Both fighters are citizens, and the shotgun rule turns only hatred into fear, so the
		// hatred has to be set by hand.
		fighter->AddRelationship((name + "_foe D_HT 0").c_str(), nullptr);
		EXPECT_EQ(fighter->GetRelationshipDisposition(foe), c.disposition)
			<< c.foeOffset.x << " " << c.foeOffset.z << (c.ownWeapon ? " with its own shotgun" : "");
		EXPECT_EQ(fighter->GetRelationshipDisposition(nullptr), D_NU);
		UTIL_Remove(fighter);
		UTIL_Remove(foe);
		RunTicks(1);
	}
}

TEST_F(CompanionDangerTest, AnIncomingShellIsHeardOverALouderDanger)
{
	CNPC_Citizen* listener = Townsman("listener", Vector(100, 0, 0), {});
	RunTicks(10);
	const Vector at = listener->GetAbsOrigin();
	// Nearer and five times as loud as the shell below, so a choice by loudness or distance would
	// pick this one.
	CSoundEnt::InsertSound(SOUND_DANGER, at + Vector(100, 0, 0), 2000, 5.0f);
	// Bit 22 has to be the mortar context that GetBestSound looks for. A volume of 400 still
	// reaches the listener 300 units away.
	CSoundEnt::InsertSound(SOUND_DANGER | (1 << 22), at + Vector(0, 300, 0), 400, 5.0f);
	// Waits for the senses to gather the sounds, but for 200 ticks at most; the assertion after it
	// then fails instead of the test hanging.
	for (int tick = 0; tick < 200 && !listener->HasCondition(COND_HEAR_DANGER); ++tick)
		RunTicks(1);
	ASSERT_TRUE(listener->HasCondition(COND_HEAR_DANGER));
	CSound* best = listener->GetBestSound(SOUND_DANGER);
	ASSERT_NE(best, nullptr);
	EXPECT_NE(best->SoundType() & (1 << 22), 0) << "the shell, not the nearer, louder danger";
}

TEST_F(CompanionDangerTest, DangerSendsACompanionToCoverOrMakesItCower)
{
	// The rows cover plain danger, a shell with the safety condition, and a sound that itself asks
	// for cowering. The last cowers without the condition being set.
	const struct
	{
		int soundType;
		bool safeFromShell;
		int schedule;
	} cases[] = {
		{SOUND_DANGER, false, SCHED_TAKE_COVER_FROM_BEST_SOUND},
		{SOUND_DANGER | (1 << 22), true, SCHED_COWER}, // far enough from where the shell lands
		{SOUND_DANGER | (1 << 20), false, SCHED_COWER},
	};
	int n = 0;
	for (const auto& c : cases)
	{
		const std::string name = "wary" + std::to_string(n++);
		CNPC_Citizen* wary = Townsman(name.c_str(), Vector(100, 0, 0), {});
		RunTicks(10);
		CSoundEnt::InsertSound(c.soundType, wary->GetAbsOrigin() + Vector(150, 0, 8), 1000, 5.0f);
		// Heard at its next gathering, whenever a busy frame lets it think.
		for (int tick = 0; tick < 200 && !wary->HasCondition(COND_HEAR_DANGER); ++tick)
			RunTicks(1);
		ASSERT_TRUE(wary->HasCondition(COND_HEAR_DANGER)) << c.soundType;
		// Set by hand because the sound lies about 150 units away, well inside the distance
		// UpdateMortarSafety demands. No tick runs between this and the question below, so nothing
		// can withdraw it.
		if (c.safeFromShell)
			wary->SetCondition(CNPC_PlayerCompanion::COND_PC_SAFE_FROM_MORTAR);
		EXPECT_EQ(wary->SpeakIfDangerHeard(), c.schedule) << c.soundType;
		// The general schedule is then exchanged for the companion's own version of it.
		EXPECT_EQ(wary->TranslateSchedule(c.schedule),
				  c.schedule == SCHED_COWER ? CNPC_PlayerCompanion::SCHED_PC_COWER
											: CNPC_PlayerCompanion::SCHED_PC_TAKE_COVER_FROM_BEST_SOUND);
		UTIL_Remove(wary);
		// Without the wait, the next citizen could hear this row's sound and answer to the wrong
		// type.
		RunTicks(400); // the sound dies away
	}
}

TEST_F(CompanionDangerTest, AboutOneShotInThreeAtAZombieGoesToItsHead)
{
	CNPC_Citizen* shooter = Townsman("shooter", Vector(100, 0, 0), {});
	CAI_BaseNPC* zombie = SpawnGenericNPC("shambler", kCentre + Vector(400, 0, 0), {}, "test_zombie");
	// BodyTarget decides by the current enemy, so without this no shot would go to the head.
	shooter->SetEnemy(zombie);
	const Vector head = zombie->GetAbsOrigin() + Vector(0, 0, 70);
	int heads = 0;
	const int shots = 600;
	// A one in three chance gives about 200 heads in 600 shots, with a standard deviation near
	// 11.5. The margin of 60 on either side is over five deviations, so chance alone hardly ever
	// fails the test.
	for (int i = 0; i < shots; ++i)
		heads += (shooter->BodyTarget(shooter->EyePosition(), false) - head).Length() < 0.01f ? 1 : 0;
	EXPECT_GT(heads, shots / 3 - 60);
	EXPECT_LT(heads, shots / 3 + 60);
}
TEST_F(CompanionDangerTest, ASquadMemberWarnsThePlayerWhereAnAttackerHeMayNotSeeIs)
{
	// Lets the player's Use recruit the citizen, which the fixture's setting would otherwise leave
	// out of the squad.
	ConVarValue allowUse("npc_citizen_auto_player_squad_allow_use", "1");
	// Together with the developer level this puts the matched response rules in the log, the only
	// place where the test looks for what was said.
	ConVarValue rules("sv_debugresponses", "1");
	DeveloperLevel developer(1);
	m_player->SnapEyeAngles(QAngle(0, 0, 0));
	// The rows sit around the limits. At 60 degrees to the side, 500 units exceeds 480 and brings
	// a warning while 400 does not; straight ahead, 1300 exceeds 1200 and 600 does not. The
	// attacker 200 up is still inside the view cone, at about 34 degrees.
	const struct
	{
		Vector attacker; // from the player, who faces +x with a cone of 40 degrees either side
		const char* rule; // null: nothing said
	} cases[] = {
		{Vector(250, 433, 0), "CitizenWatchOutFar"}, // 500 away, in front but outside his view
		{Vector(-500, 0, 0), "CitizenWatchOutBehind"},
		{Vector(300, 0, 200), "CitizenWatchOutAbove"},
		{Vector(1300, 0, 0), "CitizenWatchOutFar"},
		{Vector(600, 0, 0), nullptr}, // he sees it coming
		{Vector(200, 346, 0), nullptr}, // outside his view, in front, but near
	};
	int n = 0;
	for (const auto& c : cases)
	{
		const std::string name = "lookout" + std::to_string(n++);
		// 100 units from the player, inside the 300 within which a companion warns him.
		CNPC_Citizen* lookout = Townsman(name.c_str(), Vector(-100, 0, 0), {});
		CAI_BaseNPC* attacker = SpawnGenericNPC((name + "_foe").c_str(), kCentre + c.attacker);
		RunTicks(60); // out of the spawn's lines
		lookout->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
		ASSERT_TRUE(lookout->IsInPlayerSquad());
		RunTicks(100);
		attacker->SetAbsOrigin(kCentre + c.attacker); // one up high would have dropped to the floor
		// Opened just before the call, so lines from spawning and recruiting are not counted.
		qv::LogCapture log;
		lookout->OnFriendDamaged(m_player, attacker);
		// Every rule is looked for in every row, so a wrong warning fails the test just as a
		// missing one does, and a null rule demands silence.
		for (const char* rule : {"CitizenWatchOutFar", "CitizenWatchOutBehind", "CitizenWatchOutAbove"})
		{
			const bool said = log.Text().find(std::string("Matched rule '") + rule + "'") != std::string::npos;
			// The null test comes first because a std::string must not be built from a null
			// pointer.
			EXPECT_EQ(said, c.rule && std::string(c.rule) == rule) << rule << " for " << c.attacker.x << " "
																   << c.attacker.y << " " << c.attacker.z;
		}
		// Each case starts with the squad's warnings ready again.
		UTIL_Remove(lookout);
		UTIL_Remove(attacker);
		if (CBaseEntity* manager = gEntList.FindEntityByClassname(nullptr, "ai_ally_speech_manager"))
			UTIL_Remove(manager);
		RunTicks(1);
	}
}
} // namespace

namespace
{
// An armed enemy mine near the way is steered round; a sleeping one, one the player laid or one far off is not.
TEST_F(CompanionDangerTest, AwakeEnemyMinesNearTheWayAreSteeredRound)
{
	// The first row meets every condition for avoidance, and each later one changes a single
	// thing: sleep, owner or distance.
	const struct
	{
		const char* what;
		float distance;
		bool awake, playerPlaced, avoided;
	} cases[] = {
		{"armed, near", 100.0f, true, false, true},
		{"asleep", 100.0f, false, false, false},
		{"the player's", 100.0f, true, true, false},
		{"beyond 216 units", 260.0f, true, false, false},
	};
	int n = 0;
	for (const auto& c : cases)
	{
		CNPC_Citizen* walker = Townsman(("walker" + std::to_string(n++)).c_str(), Vector(0, 300, 0), {});
		// The way runs 400 units along x, and the mine is put on that same line, so distance is
		// the one thing about its place that varies.
		ASSERT_TRUE(walker->GetNavigator()->SetGoal(
			AI_NavGoal_t(GOALTYPE_LOCATION, walker->GetAbsOrigin() + Vector(400, 0, 0))))
			<< c.what;
		auto* mine = static_cast<CBounceBomb*>(CreateEntityByName("combine_mine"));
		{
			// Swallows what spawning prints, and ends with the block so that later output is
			// unaffected.
			qv::LogCapture quiet;
			DispatchSpawn(mine);
		}
		mine->SetAbsOrigin(walker->GetAbsOrigin() + Vector(c.distance, 0, 8));
		// Set after the spawn, so that spawning cannot overwrite the state the row asks for.
		mine->m_bAwake = c.awake;
		mine->m_bPlacedByPlayer = c.playerPlaced;
		// This call also fills the steering solver, so it must come before the check for
		// obstacles. Its own result is false in each row, avoided or not.
		EXPECT_FALSE(walker->ShouldAvoidHazards(NAV_GROUND)) << "the answer stays the base's";
		EXPECT_EQ(walker->GetLocalNavigator()->GetSteerSolver()->HasObstacles(), c.avoided) << c.what;
		UTIL_Remove(walker);
		UTIL_Remove(mine);
		RunTicks(1);
	}
}

// Under a sniper's eye a way he cannot see costs a tenth, and the sniper is never forgotten.
TEST_F(CompanionDangerTest, UnderASniperAWayOutOfHisSightCostsATenth)
{
	CNPC_Citizen* citizen = Townsman("crouching", Vector(0, 0, 0), {});
	auto* sniper = static_cast<CTestSniper*>(CreateEntityByName("test_protosniper"));
	{
		qv::LogCapture quiet;
		DispatchSpawn(sniper);
	}
	const Vector& at = citizen->GetAbsOrigin();
	sniper->SetAbsOrigin(at + Vector(600, 0, 0));
	citizen->AddRelationship("test_protosniper D_HT 0", nullptr);
	// The sniper must be both the enemy and in memory: the check below follows the pointer from
	// Find without testing it.
	citizen->SetEnemy(sniper);
	citizen->UpdateEnemyMemory(sniper, sniper->GetAbsOrigin());
	// A wall hides the spot to the left from the sniper; the spot to the right lies open.
	TestHost().EngineTrace().AddWorldBox(at + Vector(300, 40, 0), at + Vector(310, 200, 200), 1);
	citizen->KeepSnipersAndMortarsInMind();
	EXPECT_TRUE(citizen->GetEnemies()->Find(sniper)->bUnforgettable);

	// The line from the sniper at x 600 to the left spot crosses the wall at a y of about 70 to
	// 72, within its span of 40 to 200. To the right the same line passes at -72 and stays open.
	// The hidden way falls from 100 to 10 and reports a change; the open one keeps its 100 and
	// reports none.
	float hidden = 100.0f, open = 100.0f, jump = 100.0f;
	EXPECT_TRUE(citizen->MovementCost(bits_CAP_MOVE_GROUND_BIT, at, at + Vector(100, 120, 0), &hidden));
	EXPECT_FLOAT_EQ(hidden, 10.0f);
	EXPECT_FALSE(citizen->MovementCost(bits_CAP_MOVE_GROUND_BIT, at, at + Vector(100, -120, 0), &open));
	EXPECT_FLOAT_EQ(open, 100.0f);
	// The same hidden spot as the first call, so the kind of move is the only difference.
	EXPECT_FALSE(citizen->MovementCost(bits_CAP_MOVE_JUMP_BIT, at, at + Vector(100, 120, 0), &jump))
		<< "only ground moves are priced";
}

// Cover searches meet the deadliest and the longest-known threats first.
TEST(CompanionThreatOrder, LiveDeadlyAndLongKnownThreatsComeFirst)
{
	AI_EnemyInfo_t gone, plain, seenLong, seenLately;
	// A threat must not come before itself, as sorting needs a strict order.
	EXPECT_FALSE(CNPC_PlayerCompanion::CompareThreats(&gone, &gone));
	seenLong.timeLastSeen = 5.0f;
	seenLately.timeLastSeen = 50.0f;
	EXPECT_TRUE(CNPC_PlayerCompanion::CompareThreats(&seenLong, &seenLately));
	// The reversed pair is checked too, since a comparison true both ways would also break a sort.
	EXPECT_FALSE(CNPC_PlayerCompanion::CompareThreats(&seenLately, &seenLong));
	// Damage at 60 is later than the sighting at 50, so this threat sorts after seenLately
	// although no sighting time was set for it.
	plain.timeLastReceivedDamageFrom = 60.0f;
	EXPECT_TRUE(CNPC_PlayerCompanion::CompareThreats(&seenLately, &plain)) << "damage counts as contact";
}
} // namespace

namespace
{
// The enemies the companions' schedule rules single out: a mortar's crew, a gunship, a turret, and anyone else.
enum EnemyKind
{
	PLAIN,
	MORTAR_CREW,
	GUNSHIP,
	TURRET,
};

// Builds enemies that carry just what the schedule rules look at, a class name or a parent, and
// one companion of each kind to face them.
class CompanionScheduleTest : public CompanionDangerTest
{
protected:
	CBaseEntity* Enemy(EnemyKind kind)
	{
		const std::string name = "foe" + std::to_string(m_made++);
		CBaseEntity* enemy = CreateTestEntity(name.c_str());
		enemy->SetAbsOrigin(kCentre + Vector(600, 0, 0));
		if (kind == GUNSHIP)
			enemy->SetClassname("npc_combinegunship");
		if (kind == TURRET)
			enemy->SetClassname("npc_turret_floor");
		if (kind == MORTAR_CREW)
		{
			CBaseEntity* mortar = CreateTestEntity((name + "_mortar").c_str());
			mortar->SetClassname("func_tankmortar");
			mortar->SetAbsOrigin(enemy->GetAbsOrigin());
			// The attachment is what makes a crew: IsManningMortar reads the class of the move
			// parent, not that of the enemy.
			enemy->SetParent(mortar);
		}
		return enemy;
	}
	// Each kind of companion, the citizens and the two story companions alike.
	std::vector<CNPC_PlayerCompanion*> Companions(const char* prefix, const char* squad = nullptr)
	{
		// A null squad leaves the key out altogether, so those companions are spawned without a
		// squad name.
		return squad ? Companions(prefix, {{"squadname", squad}}) : Companions(prefix, NPCKeys{});
	}
	// The order is fixed, the citizen first, then npc_ilvane and npc_dorvin, and tests pick
	// companions by index. The two story companions stand 100 and 200 units to the side. The cast
	// requires both classes to derive from CNPC_PlayerCompanion.
	std::vector<CNPC_PlayerCompanion*> Companions(const char* prefix, NPCKeys keys)
	{
		std::vector<CNPC_PlayerCompanion*> made;
		made.push_back(Townsman((std::string(prefix) + "_citizen").c_str(), Vector(-200, 0, 0), keys));
		int n = 0;
		for (const char* className : {"npc_ilvane", "npc_dorvin"})
			made.push_back(static_cast<CNPC_PlayerCompanion*>(
				SpawnGenericNPC((std::string(prefix) + "_" + className).c_str(),
								kCentre + Vector(-200, 100.0f * ++n, 0), keys, className)));
		return made;
	}
	// Counts on through a test, so enemies made for different rows and companions have different
	// names.
	int m_made = 0;
};

TEST_F(CompanionScheduleTest, MortarCrewsAreHiddenFromGunshipsShotAtAndTurretsFledByEveryCompanion)
{
	// Marks rows where the companion adds no rule of its own and must give the same answer as
	// CAI_PlayerAlly.
	constexpr int AS_THE_ALLY = -1;
	const struct
	{
		int requested;
		EnemyKind enemy;
		int expected;
	} rows[] = {
		{SCHED_CHASE_ENEMY, MORTAR_CREW, SCHED_TAKE_COVER_FROM_ENEMY},
		{SCHED_CHASE_ENEMY, GUNSHIP, SCHED_ESTABLISH_LINE_OF_FIRE},
		{SCHED_CHASE_ENEMY, PLAIN, AS_THE_ALLY},
		{SCHED_ESTABLISH_LINE_OF_FIRE_FALLBACK, GUNSHIP, SCHED_ESTABLISH_LINE_OF_FIRE},
		{SCHED_ESTABLISH_LINE_OF_FIRE_FALLBACK, MORTAR_CREW, AS_THE_ALLY},
		{SCHED_FAIL_TAKE_COVER, TURRET, CNPC_PlayerCompanion::SCHED_PC_FAIL_TAKE_COVER_TURRET},
		{SCHED_FAIL_TAKE_COVER, PLAIN, AS_THE_ALLY},
		{SCHED_MOVE_TO_WEAPON_RANGE, MORTAR_CREW, SCHED_TAKE_COVER_FROM_ENEMY},
		{SCHED_MOVE_TO_WEAPON_RANGE, GUNSHIP, AS_THE_ALLY},
		{SCHED_ESTABLISH_LINE_OF_FIRE, MORTAR_CREW, SCHED_TAKE_COVER_FROM_ENEMY},
		{SCHED_ESTABLISH_LINE_OF_FIRE, PLAIN, AS_THE_ALLY},
		{SCHED_RANGE_ATTACK1, MORTAR_CREW, SCHED_TAKE_COVER_FROM_ENEMY},
		{SCHED_RANGE_ATTACK1, PLAIN, AS_THE_ALLY}, // alone, an attack slot is always there
	};
	for (CNPC_PlayerCompanion* companion : Companions("ruled"))
	{
		for (const auto& row : rows)
		{
			// Set before the expected value is worked out, so both translations are asked about
			// the same enemy.
			companion->SetEnemy(Enemy(row.enemy));
			// Naming the class in the call goes past the companion's override and gives the ally's
			// own answer.
			const int expected = row.expected == AS_THE_ALLY
									 ? companion->CAI_PlayerAlly::TranslateSchedule(row.requested)
									 : row.expected;
			EXPECT_EQ(companion->TranslateSchedule(row.requested), expected)
				<< companion->GetClassname() << ": schedule " << row.requested << " against enemy kind " << row.enemy;
		}
	}
}

TEST_F(CompanionScheduleTest, BetweenBurstsOrWithoutAnAttackSlotACompanionStandsOff)
{
	CBaseEntity* enemy = Enemy(PLAIN);
	const std::vector<CNPC_PlayerCompanion*> squad = Companions("squad", "threesome");
	RunTicks(2); // they take their places in the squad
	for (CNPC_PlayerCompanion* companion : squad)
	{
		ASSERT_NE(companion->GetSquad(), nullptr) << companion->GetClassname();
		companion->SetEnemy(enemy);
	}
	// The order of these three calls matters: the first two take the attack slots, so whoever asks
	// third is turned down.
	EXPECT_EQ(squad[0]->TranslateSchedule(SCHED_RANGE_ATTACK1), SCHED_RANGE_ATTACK1);
	EXPECT_EQ(squad[1]->TranslateSchedule(SCHED_RANGE_ATTACK1), SCHED_RANGE_ATTACK1);
	EXPECT_EQ(squad[2]->TranslateSchedule(SCHED_RANGE_ATTACK1), SCHED_STANDOFF) << "two already shoot";

	// Taken from a group without a squad name, so a lack of attack slots cannot explain the
	// standoff; the rest set below must.
	CNPC_PlayerCompanion* resting = Companions("rest")[1];
	resting->SetEnemy(enemy);
	// The rest ends two seconds from now and no tick runs before the check, so the companion is
	// still between bursts.
	RestShotRegulatorUntil(resting->GetShotRegulator(), g_engineGlobals->curtime + 2.0f);
	EXPECT_EQ(resting->TranslateSchedule(SCHED_RANGE_ATTACK1), SCHED_STANDOFF);
}

TEST_F(CompanionScheduleTest, LinesCanTellAMortarCrewAndTheFlames)
{
	CNPC_Citizen* citizen = Townsman("speaker", Vector(-200, 0, 0), {});
	// Taken before the burn, to show that the criterion comes from the damage and is not there
	// from the start.
	AI_CriteriaSet before;
	citizen->AppendResponseCriteria(before);
	EXPECT_EQ(before.IndexOfCriterion("hurt_by_fire"), -1);

	citizen->SetEnemy(Enemy(MORTAR_CREW));
	CBaseEntity* flame = CreateTestEntity("flame");
	flame->SetClassname("entityflame");
	// One point of damage is enough, since the condition depends on the attacker's class.
	// SpeakIfDangerHeard is not called afterwards, as it would clear the condition before the
	// lines are asked for.
	citizen->OnTakeDamage_Alive(CTakeDamageInfo(flame, flame, 1.0f, 0x8));
	AI_CriteriaSet set;
	citizen->AppendResponseCriteria(set);
	// Asserted rather than expected, because a missing criterion gives -1, which must not be
	// passed on to ValueAt.
	ASSERT_GE(set.IndexOfCriterion("enemy"), 0);
	EXPECT_STREQ(set.ValueAt(set.IndexOfCriterion("enemy")), "func_tankmortar");
	ASSERT_GE(set.IndexOfCriterion("hurt_by_fire"), 0);
	EXPECT_STREQ(set.ValueAt(set.IndexOfCriterion("hurt_by_fire")), "1");
}
} // namespace

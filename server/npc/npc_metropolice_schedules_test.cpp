// Officers choosing schedules and keeping a player in line under the
// in-process host: shoot slots, the low-health and heavy-damage rules, the
// charge, the warning ladder, the chase and its search, the walk back, the
// nearness rules, the arrest a squad gives up, and a save in mid-chase.
#include "server/npc/npc_metropolice_test_util.h"

#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/entity/damage_test_util.h"
#include "server/entry/entityfactory.h"
#include "server/player/kr2_classes.h"
#include "shared/animation/activities.h"

namespace
{
// Adds only the precriminal switch and a short way to use an officer; host, player and officer
// making come from the base fixture.
class MetroPoliceScheduleTest : public MetroPoliceTest
{
protected:
	void TearDown() override
	{
		// Tests switch the state on and leave it on. TearDown runs even after an ASSERT has ended
		// a test early, so the next one starts with it off.
		SetPrecriminal(false);
		MetroPoliceTest::TearDown();
	}
	// The user passes as both activator and caller, as when a player presses use on the officer
	// directly.
	static void Use(CNPC_MetroPolice* cop, CBaseEntity* user) { cop->Use(user, user, USEMODE_TOGGLE, 0.0f); }
};
} // namespace

TEST_F(MetroPoliceScheduleTest, AHeldShootSlotIsKeptUntilTheYieldTimerRunsOut)
{
	CTestMetroPolice* cop = MakeCop("shooter", Vector(0, 0, 0), "weapon_pistol", {{"weapondrawn", "1"}});
	EXPECT_TRUE(cop->TakeShootSlot(SQUAD_SLOT_ATTACK1));
	EXPECT_EQ(cop->LastShootSlot(), SQUAD_SLOT_ATTACK1);
	// Some time passes, so the next take renews a slot already held under a running timer.
	RunTicks(5);
	EXPECT_TRUE(cop->TakeShootSlot(SQUAD_SLOT_ATTACK1)) << "kept before the 2 to 6 s run out";
	// The hold lasts anywhere from 2 to 6 s, so the timer is ended by hand instead of guessing how
	// many ticks to run.
	cop->ExpireShootSlotTimer();
	EXPECT_FALSE(cop->TakeShootSlot(SQUAD_SLOT_ATTACK1)) << "must yield it";
	EXPECT_TRUE(cop->TakeShootSlot(SQUAD_SLOT_ATTACK2)) << "the other slot restarts the timer";
	// Taking the same slot twice shows the restart: with the timer still expired, this second take
	// would be refused as the one on ATTACK1 was.
	EXPECT_TRUE(cop->TakeShootSlot(SQUAD_SLOT_ATTACK2));
}

TEST_F(MetroPoliceScheduleTest, ThreeQuartersHealthIsLowAndOneFifthRecentDamageIsNotHeavy)
{
	CTestMetroPolice* cop = MakeCop("shooter", Vector(0, 0, 0), "weapon_pistol", {{"weapondrawn", "1"}});
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(600, 0, 0));
	Face(cop, enemy);
	// The clip stays at 5 rounds for all rows, so health alone decides. Against a full health of
	// 40, 30 is exactly three quarters and counts as low, while 31 does not.
	cop->GetActiveWeapon()->m_iClip1 = 5;
	struct
	{
		int health;
		bool hides;
	} health[] = {{30, true}, {31, false}, {29, true}};
	for (const auto& c : health)
	{
		cop->SetHealth(c.health);
		// A false row says only that this schedule was not chosen; which other one came out is
		// left open.
		EXPECT_EQ(cop->SelectSchedule() == SCHED_HIDE_AND_RELOAD, c.hides) << c.health;
	}
	cop->SetHealth(40);
	// Full health and 18 rounds take away the reason to hide and reload, leaving recent damage to
	// decide. One fifth of 40 is 8, which is not yet heavy; 9 is.
	cop->GetActiveWeapon()->m_iClip1 = 18;
	struct
	{
		int damage;
		bool cover;
	} recent[] = {{8, false}, {9, true}};
	for (const auto& c : recent)
	{
		cop->SetRecentDamage(c.damage);
		EXPECT_EQ(cop->ChooseCombatSchedule() == SCHED_TAKE_COVER_FROM_ENEMY, c.cover) << c.damage;
	}
}

TEST_F(MetroPoliceScheduleTest, APistolChargeNeedsMoreThanThreeHundredUnits)
{
	CTestMetroPolice* cop = MakeCop("runner", Vector(0, 0, 0), "weapon_pistol", {{"weapondrawn", "1"}});
	struct
	{
		float distance;
		bool charges;
	} cases[] = {{300.0f, false}, {301.0f, true}};
	// The order of the rows matters: the 300 row must come first, because a charge that is granted
	// starts the timer and would hold back a later row.
	for (const auto& c : cases)
	{
		CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(c.distance, 0, 0));
		Face(cop, enemy);
		const int schedule = cop->TranslateSchedule(CNPC_MetroPolice::SCHED_METROPOLICE_ADVANCE);
		EXPECT_EQ(schedule == CNPC_MetroPolice::SCHED_METROPOLICE_CHARGE, c.charges) << c.distance;
		UTIL_Remove(enemy);
		// A tick passes after the removal, before the next enemy of the same name is made.
		RunTicks(1);
	}
	// The charge timer now runs: no second charge at once.
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(800, 0, 0));
	Face(cop, enemy);
	// At 800 units the distance rule is met, so distance cannot explain the refusal.
	EXPECT_NE(cop->TranslateSchedule(CNPC_MetroPolice::SCHED_METROPOLICE_ADVANCE),
			  CNPC_MetroPolice::SCHED_METROPOLICE_CHARGE);
}

TEST_F(MetroPoliceScheduleTest, PhysicsDangerFlinchesAtMostEveryFourSecondsAndTheAlertLineIsSaidOnce)
{
	CTestMetroPolice* cop = MakeCop("jumpy", Vector(0, 0, 0), "weapon_pistol", {{"weapondrawn", "1"}});
	cop->SetState(NPC_STATE_ALERT);
	// Exactly 4.0 s since the last flinch is enough; the 3.9 s further down is not.
	cop->SetLastPhysicsFlinchTime(PoliceNow() - 4.0f);
	cop->SetCondition(COND_HEAR_PHYSICS_DANGER);
	EXPECT_EQ(cop->SelectSchedule(), SCHED_FLINCH_PHYSICS);
	// The flinch just chosen counts as the latest one, so the same danger heard again at once
	// brings no second flinch. The condition is set afresh before each choice so that elapsed time
	// decides.
	cop->SetCondition(COND_HEAR_PHYSICS_DANGER);
	EXPECT_NE(cop->SelectSchedule(), SCHED_FLINCH_PHYSICS);
	cop->SetLastPhysicsFlinchTime(PoliceNow() - 3.9f);
	cop->SetCondition(COND_HEAR_PHYSICS_DANGER);
	EXPECT_NE(cop->SelectSchedule(), SCHED_FLINCH_PHYSICS);

	EXPECT_EQ(cop->TranslateSchedule(SCHED_ALERT_FACE_BESTSOUND), CNPC_MetroPolice::SCHED_METROPOLICE_ALERT_FACE_BESTSOUND);
	// Once the officer's own version is the current schedule, the same request translates to
	// something else, which keeps the line from being said again.
	cop->SetSchedule(CNPC_MetroPolice::SCHED_METROPOLICE_ALERT_FACE_BESTSOUND);
	EXPECT_NE(cop->TranslateSchedule(SCHED_ALERT_FACE_BESTSOUND), CNPC_MetroPolice::SCHED_METROPOLICE_ALERT_FACE_BESTSOUND);
}

TEST_F(MetroPoliceScheduleTest, ThreeUsesWarnThenReadyTheBatonThenStartAChase)
{
	SetPrecriminal(true);
	CBasePlayer* citizen = ConnectPlayer(Vector(100, 0, 0));
	// This spawn flag lets the officer answer with a chase; the caller in the next test goes
	// without it.
	CTestMetroPolice* cop = MakeCop("gate", Vector(0, 0, 0), "weapon_stunstick", {{"spawnflags", "16777216"}});
	cop->SetState(NPC_STATE_IDLE);
	EXPECT_EQ(cop->GetRelationshipDisposition(citizen), 4) << "no chase, no hate";
	struct
	{
		int warnings;
		bool targeted;
		bool chasing;
	} ladder[] = {{1, false, false}, {2, true, false}, {3, true, true}};
	// Each row builds on the one before: the second use makes the citizen the target and asks for
	// the baton, and the third sets a chase time in the future.
	for (const auto& step : ladder)
	{
		Use(cop, citizen);
		EXPECT_EQ(cop->GetNumWarnings(), step.warnings);
		EXPECT_EQ(cop->GetTarget() == citizen, step.targeted) << step.warnings;
		EXPECT_EQ(cop->ShouldActivateBaton(), step.targeted) << step.warnings;
		EXPECT_EQ(cop->GetChasePlayerTime() > PoliceNow(), step.chasing) << step.warnings;
		EXPECT_TRUE(cop->KeepFacingPlayer());
	}
	EXPECT_EQ(cop->GetEnemy(), citizen);
	EXPECT_EQ(cop->GetState(), NPC_STATE_COMBAT);
	// No tick has run since the third use, so the officer still stands where the chase began and
	// its present origin is the stored post.
	EXPECT_EQ(cop->GetPreChaseOrigin(), Vector(0, 0, 0) + cop->GetAbsOrigin());
	EXPECT_EQ(cop->GetRelationshipDisposition(citizen), 1) << "hated while the chase runs";
	// The baton comes on first, then the chase.
	EXPECT_EQ(cop->SelectSchedule(), CNPC_MetroPolice::SCHED_METROPOLICE_ACTIVATE_BATON);
	// The animation event is fired by hand, since no animation plays here. With the baton on, the
	// same SelectSchedule call moves on to the chase.
	cop->FireNamed("AE_METROPOLICE_BATON_ON");
	EXPECT_EQ(cop->SelectSchedule(), SCHED_CHASE_ENEMY);
	EXPECT_EQ(cop->TranslateSchedule(SCHED_CHASE_ENEMY), CNPC_MetroPolice::SCHED_METROPOLICE_CHASE_ENEMY);

	// The chase over and out of combat: the walk back to the post.
	cop->SetChaseTime(PoliceNow() - 1.0f);
	cop->SetState(NPC_STATE_ALERT);
	cop->SetEnemy(nullptr);
	// At 900 units the citizen is far outside the nearness rule, so a shove does not compete with
	// the walk back.
	citizen->SetAbsOrigin(Vector(900, 0, 0));
	cop->SetPlayerHits(1);
	EXPECT_EQ(cop->GetRelationshipDisposition(citizen), 4);
	EXPECT_EQ(cop->SelectSchedule(), CNPC_MetroPolice::SCHED_METROPOLICE_RETURN_TO_PRECHASE);
}

TEST_F(MetroPoliceScheduleTest, AnOfficerThatMayNotAnswerCallsAFellowWhoSeesBoth)
{
	SetPrecriminal(true);
	CBasePlayer* citizen = ConnectPlayer(Vector(100, 0, 0));
	CTestMetroPolice* caller = MakeCop("caller", Vector(0, 0, 0), "weapon_stunstick");
	// The far officer is made before the near one, so being first in order cannot explain who
	// answers. From the caller at the origin they stand 600 and 200 units away, on either side of
	// the 512 limit.
	CTestMetroPolice* far = MakeCop("far", Vector(0, 600, 0), "weapon_stunstick", {{"spawnflags", "16777216"}});
	CTestMetroPolice* near = MakeCop("near", Vector(0, 200, 0), "weapon_stunstick", {{"spawnflags", "16777216"}});
	// With two warnings given, the next use is the third, the one that calls for a chase.
	caller->SetWarnings(2);
	caller->SetState(NPC_STATE_IDLE);
	Use(caller, citizen);
	EXPECT_EQ(caller->GetChasePlayerTime(), 0.0f);
	EXPECT_TRUE(caller->KeepFacingPlayer());
	EXPECT_GT(near->GetChasePlayerTime(), PoliceNow()) << "the fellow within 512 units answers";
	EXPECT_EQ(near->GetEnemy(), citizen);
	EXPECT_EQ(far->GetChasePlayerTime(), 0.0f);
}

TEST_F(MetroPoliceScheduleTest, AChaseSearchAmongOfficersWhoAllSeeOneAnotherEnds)
{
	SetPrecriminal(true);
	ConnectPlayer(Vector(100, 0, 0));
	CTestMetroPolice* caller = MakeCop("caller", Vector(0, 0, 0), "weapon_stunstick");
	CTestMetroPolice* ring[3];
	// Each spot is 100 units from the caller and at most 200 from another officer, so all are
	// within the 512 units of one another.
	const Vector spots[] = {Vector(0, 100, 0), Vector(0, -100, 0), Vector(-100, 0, 0)};
	for (int i = 0; i < 3; ++i)
		ring[i] = MakeCop(nullptr, spots[i], "weapon_stunstick", {{"spawnflags", "16777216"}});
	// Allowed to answer, but busy in a script: each passes the call on.
	for (CTestMetroPolice* cop : ring)
		cop->SetState(NPC_STATE_SCRIPT);
	// The main check is that this call returns: officers passing the call on to one another must
	// not send it round the ring for ever.
	caller->StartPlayerChase();
	EXPECT_TRUE(caller->KeepFacingPlayer());
	for (CTestMetroPolice* cop : ring)
	{
		// Facing the player shows that the call reached this officer; a chase time still at zero
		// shows that it did not take the chase.
		EXPECT_TRUE(cop->KeepFacingPlayer());
		EXPECT_EQ(cop->GetChasePlayerTime(), 0.0f);
	}
}

TEST_F(MetroPoliceScheduleTest, CloserThanFortyTwoUnitsOrOnTheHeadIsTooClose)
{
	CBasePlayer* citizen = ConnectPlayer(Vector(41, 0, 0));
	CTestMetroPolice* cop = MakeCop("post", Vector(0, 0, 0), "weapon_stunstick");
	struct
	{
		float x;
		bool tooClose;
	} cases[] = {{41.0f, true}, {42.0f, false}, {20.0f, true}};
	for (const auto& c : cases)
	{
		citizen->SetAbsOrigin(Vector(c.x, 0, 0));
		// Clearing the condition first keeps a row from passing on what an earlier row left set.
		// The limit itself is outside the range: 42.0 is not too close.
		cop->ClearCondition(CNPC_MetroPolice::COND_METROPOLICE_PLAYER_TOO_CLOSE);
		cop->GatherPlayerProximity();
		EXPECT_EQ(cop->HasCondition(CNPC_MetroPolice::COND_METROPOLICE_PLAYER_TOO_CLOSE), c.tooClose) << c.x;
	}
	// Three stun hits and a post to go back to: closeness no longer counts...
	cop->SetPlayerHits(3);
	cop->SetPreChaseOrigin(Vector(5, 5, 0));
	cop->SetLastAttackTime(PoliceNow());
	// The same 20 units counted as too close in the table above, so the hits, the post and the
	// recent attack make the difference.
	citizen->SetAbsOrigin(Vector(20, 0, 0));
	cop->ClearCondition(CNPC_MetroPolice::COND_METROPOLICE_PLAYER_TOO_CLOSE);
	cop->GatherPlayerProximity();
	EXPECT_FALSE(cop->HasCondition(CNPC_MetroPolice::COND_METROPOLICE_PLAYER_TOO_CLOSE));
	// ...except for a player standing on the officer's head, whose count starts again.
	citizen->SetAbsOrigin(Vector(0, 0, 80));
	// The ground link is set by hand, as no movement code runs to land the player on the officer.
	citizen->SetGroundEntity(cop);
	cop->GatherPlayerProximity();
	EXPECT_TRUE(cop->HasCondition(CNPC_MetroPolice::COND_METROPOLICE_PLAYER_TOO_CLOSE));
	EXPECT_EQ(cop->GetNumPlayerHits(), 0);
	citizen->SetGroundEntity(nullptr);
}

TEST_F(MetroPoliceScheduleTest, TooCloseWhilePrecriminalIsAWarningShoveAndWithTheStateOffAFight)
{
	SetPrecriminal(true);
	CBasePlayer* citizen = ConnectPlayer(Vector(30, 0, 0));
	CTestMetroPolice* cop = MakeCop("post", Vector(0, 0, 0), "weapon_stunstick");
	cop->SetState(NPC_STATE_IDLE);
	cop->SetCondition(CNPC_MetroPolice::COND_METROPOLICE_PLAYER_TOO_CLOSE);
	// One call does three things: it picks the shove, adds a warning and uses up the condition, so
	// a single approach is not counted twice.
	EXPECT_EQ(cop->SelectSchedule(), CNPC_MetroPolice::SCHED_METROPOLICE_SHOVE);
	EXPECT_EQ(cop->GetNumWarnings(), 1);
	EXPECT_FALSE(cop->HasCondition(CNPC_MetroPolice::COND_METROPOLICE_PLAYER_TOO_CLOSE));
	// The third warning turns the push into a strike.
	cop->SetWarnings(3);
	EXPECT_EQ(cop->NPC_TranslateActivity(CAI_BaseNPC::GetActivityID("ACT_PUSH_PLAYER")), ACT_MELEE_ATTACK1);
	cop->SetWarnings(2);
	EXPECT_NE(cop->NPC_TranslateActivity(CAI_BaseNPC::GetActivityID("ACT_PUSH_PLAYER")), ACT_MELEE_ATTACK1);

	SetPrecriminal(false);
	EXPECT_TRUE(cop->IsPlayerTreatedAsCriminal());
	EXPECT_EQ(cop->GetRelationshipDisposition(citizen), 1);
	// The same condition as before, but with the state off the player is already an enemy and gets
	// no warning shove.
	cop->SetCondition(CNPC_MetroPolice::COND_METROPOLICE_PLAYER_TOO_CLOSE);
	EXPECT_NE(cop->SelectSchedule(), CNPC_MetroPolice::SCHED_METROPOLICE_SHOVE);
}

TEST_F(MetroPoliceScheduleTest, OneShotAtAnySquadMemberEndsTheArrestForTheSquad)
{
	CDamageTarget* suspect = CreateDamageTarget("suspect", Vector(400, 0, 0));
	// The flag is the arrest flag checked at the end, and the shared squad name puts both officers
	// in one squad.
	const NPCKeys keys = {{"spawnflags", "2097152"}, {"squadname", "arrest"}, {"weapondrawn", "1"}};
	CTestMetroPolice* lead = MakeCop("lead", Vector(0, 0, 0), "weapon_pistol", keys);
	CTestMetroPolice* other = MakeCop("other", Vector(0, 100, 0), "weapon_pistol", keys);
	for (CTestMetroPolice* cop : {lead, other})
	{
		Face(cop, suspect);
		cop->SetCondition(COND_SEE_ENEMY);
	}
	// The order of these two calls decides the roles: the first to choose gives the warning, the
	// second joins the arrest without one.
	const int first = lead->ChooseNewEnemySchedule();
	const int second = other->ChooseNewEnemySchedule();
	EXPECT_EQ(first, CNPC_MetroPolice::SCHED_METROPOLICE_WARN_AND_ARREST_ENEMY);
	EXPECT_EQ(second, CNPC_MetroPolice::SCHED_METROPOLICE_ARREST_ENEMY);
	CTakeDamageInfo shot(suspect, suspect, 1.0f, DMG_BULLET);
	// Only this officer is hit, for a single point, yet both must lose the arrest flag and learn
	// that the suspect resists.
	other->TakeDamage(shot);
	for (CTestMetroPolice* cop : {lead, other})
	{
		EXPECT_FALSE(cop->m_spawnflags & CNPC_MetroPolice::SF_METROPOLICE_ARREST_ENEMY);
		EXPECT_TRUE(cop->HasCondition(CNPC_MetroPolice::COND_METROPOLICE_ENEMY_RESISTING_ARREST));
	}
	EXPECT_NE(lead->ChooseNewEnemySchedule(), CNPC_MetroPolice::SCHED_METROPOLICE_WARN_AND_ARREST_ENEMY);
}

TEST_F(MetroPoliceScheduleTest, ASaveInMidChaseKeepsTheChaseAndThePost)
{
	SetPrecriminal(true);
	CBasePlayer* citizen = ConnectPlayer(Vector(100, 0, 0));
	// The post lies away from the origin, so a position lost in the save and read back as zero
	// would show.
	CTestMetroPolice* cop = MakeCop("gate", Vector(10, 20, 0), "weapon_stunstick", {{"spawnflags", "16777216"}});
	cop->SetState(NPC_STATE_IDLE);
	cop->SetWarnings(2);
	Use(cop, citizen);
	const float chaseUntil = cop->GetChasePlayerTime();
	// Without a running chase the comparisons after the reload would prove nothing, so the test
	// stops here.
	ASSERT_GT(chaseUntil, PoliceNow());
	const Vector post = cop->GetPreChaseOrigin();
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// The reload makes new entities, so the officer is looked up by name and the old pointer is
	// not used again; the values to compare were copied beforehand.
	auto* restored = CNPC_MetroPolice::FromEntity(gEntList.FindEntityByName(nullptr, "gate"));
	ASSERT_NE(restored, nullptr);
	EXPECT_NEAR(restored->GetChasePlayerTime(), chaseUntil, 0.01f);
	EXPECT_EQ(restored->GetPreChaseOrigin(), post);
	EXPECT_EQ(restored->GetNumWarnings(), 3);
	// The fixture's pointer dates from before the reload and must not be used afterwards.
	player = nullptr;
}

// The AI core's own combat choice makes an officer win one of the squad's two attack slots before it shoots.
TEST_F(MetroPoliceScheduleTest, OnlyTwoOfficersOfASquadOpenFireTheThirdFacesTheEnemy)
{
	CBaseEntity* target = CreateTestEntity("target");
	target->SetAbsOrigin(Vector(600, 0, 0));
	CTestMetroPolice* cops[3];
	for (int i = 0; i < 3; ++i)
		cops[i] = MakeCop(("beat" + std::to_string(i)).c_str(), Vector(0, 100.0f * i, 0), "weapon_pistol",
						  {{"squadname", "beat"}, {"weapondrawn", "1"}});
	// All three choose in one frame, as a squad seeing its enemy at once does.
	int schedules[3];
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_TRUE(cops[i]->WantsAttackSlot());
		// Attack slots are shared through the squad; without one the limit of two would not be put
		// to use.
		ASSERT_NE(cops[i]->GetSquad(), nullptr);
		Face(cops[i], target);
		cops[i]->SetCondition(COND_SEE_ENEMY);
		cops[i]->SetCondition(COND_CAN_RANGE_ATTACK1);
		cops[i]->ClearCondition(COND_NEW_ENEMY);
		// The qualified name skips the officer's own override and runs the base class's choice.
		// Results are stored first and compared after all three have chosen.
		schedules[i] = cops[i]->CAI_BaseNPC::SelectCombatSchedule();
	}
	EXPECT_EQ(schedules[0], SCHED_RANGE_ATTACK1);
	EXPECT_EQ(schedules[1], SCHED_RANGE_ATTACK1);
	// This officer could shoot as well as the others, but the first two hold both slots, so it
	// turns to the enemy instead.
	EXPECT_EQ(schedules[2], SCHED_COMBAT_FACE);
}

// A new level starts the AI's names afresh, and the officer's three interaction ids with them: the first officer of
// each level takes three new ones, one after the other (stitch, idle chatter, sentence); the second takes none.
TEST(MetroPoliceLevels, EachLevelsFirstOfficerTakesThreeNewInteractionIds)
{
	int lastOfLevelBefore = 0;
	for (int level = 0; level < 2; ++level)
	{
		{
			// The capture lives only in this inner block, so log output is taken in just while the
			// level starts.
			qv::LogCapture quiet;
			ASSERT_TRUE(TestHost().StartLevel("office1")) << TestHost().LastError();
		}
		// Creating the officer is enough to take the ids; neither officer is spawned here.
		CBaseEntity* cop = CreateEntityByName("npc_metropolice");
		ASSERT_NE(cop, nullptr);
		CBaseEntity* second = CreateEntityByName("npc_metropolice");
		ASSERT_NE(second, nullptr);
		const int first = CNPC_MetroPolice::InteractionStitch();
		EXPECT_EQ(CNPC_MetroPolice::InteractionIdleChatter(), first + 1) << "level " << level;
		EXPECT_EQ(CNPC_MetroPolice::InteractionSentence(), first + 2) << "level " << level;
		if (level > 0)
		{
			EXPECT_GT(first, lastOfLevelBefore) << "the new level's ids are new";
		}
		lastOfLevelBefore = CNPC_MetroPolice::InteractionSentence();
		// Asking for an id uses one up. If the first officer took 10, 11 and 12, this gives 13;
		// had the second taken three of its own, it would give 16.
		EXPECT_EQ(CBaseCombatCharacter::NewInteractionId(), lastOfLevelBefore + 1)
			<< "the second officer of the level took none";
		UTIL_Remove(cop);
		UTIL_Remove(second);
		// This is a plain TEST with no fixture to end the level, so each round ends its own before
		// the next starts.
		TestHost().EndLevel();
	}
}

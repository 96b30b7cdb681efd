// The citizen's own choices: riding a train, patrolling, holding position on
// orders, mourning the player and looking for health for itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_motor.h"
#include "platform/engine/globalvars.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/entry/gamestringpool.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/npc_allies/npc_citizen_test_util.h"
#include "server/player/player.h"
#include "server/animation/basecombatweapon.h"
#include "server/weapons/weapon_rpg.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"

namespace
{
// Keeps citizens from joining the player's squad by themselves while still letting the player
// recruit them by use, so each test decides who is in the squad.
class CitizenChoiceTest : public PlayerSquadTest
{
protected:
	void SetUp() override
	{
		// The base fixture comes up first and goes down last, so both settings are changed and
		// released while its world exists.
		PlayerSquadTest::SetUp();
		m_noAuto = std::make_unique<ConVarValue>("npc_citizen_auto_player_squad", "0");
		m_allowUse = std::make_unique<ConVarValue>("npc_citizen_auto_player_squad_allow_use", "1");
	}
	void TearDown() override
	{
		// Released in the reverse order of their creation.
		m_allowUse.reset();
		m_noAuto.reset();
		PlayerSquadTest::TearDown();
	}

	std::unique_ptr<ConVarValue> m_noAuto;
	std::unique_ptr<ConVarValue> m_allowUse;
};

TEST_F(CitizenChoiceTest, ACitizenOnATrainSitsUntilItIsLetOffAndThenWalksAgain)
{
	CNPC_Citizen* rider = Townsman("rider", Vector(200, 0, 0), {});
	RunTicks(1);
	// The movement type alone makes a rider of the citizen; no train entity is needed for
	// SelectSchedule to answer with the seat.
	rider->SetMoveType(MOVETYPE_NONE);
	EXPECT_EQ(rider->SelectSchedule(), CNPC_Citizen::SCHED_CITIZEN_SIT_ON_TRAIN);
	const ScheduleTask sit = {CNPC_Citizen::TASK_CIT_SIT_ON_TRAIN, 0.0f};
	// The citizen has no move parent, so a single run of the task counts as being let off and
	// restores walking.
	rider->RunTask(&sit);
	EXPECT_EQ(rider->GetMoveType(), MOVETYPE_STEP) << "no train under it: it walks again";
	EXPECT_NE(rider->SelectSchedule(), CNPC_Citizen::SCHED_CITIZEN_SIT_ON_TRAIN);
}

TEST_F(CitizenChoiceTest, APatrollingCitizenWandersWhenIdle)
{
	CNPC_Citizen* walker = Townsman("walker", Vector(200, 0, 0), {});
	RunTicks(1);
	ASSERT_TRUE(walker->AreClassSchedulesLoaded());
	// Walks the enum from the first citizen schedule named here to the last, so every value
	// between them has to have a loaded schedule; the number is printed to show which one is
	// absent.
	for (int schedule = CNPC_Citizen::SCHED_CITIZEN_PLAY_INSPECT_ACTIVITY;
		 schedule <= CNPC_Citizen::SCHED_CITIZEN_STRIDER_RANGE_ATTACK1_RPG; ++schedule)
		EXPECT_NE(walker->GetSchedule(schedule), nullptr) << schedule;
	// Idle with no patrol order gives 0, which is the baseline the two inputs are compared with.
	walker->SetState(NPC_STATE_IDLE);
	EXPECT_EQ(walker->SelectScheduleNonCombat(), 0);
	walker->AcceptInput("StartPatrolling", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(walker->SelectScheduleNonCombat(), CNPC_Citizen::SCHED_CITIZEN_PATROL);
	walker->AcceptInput("StopPatrolling", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(walker->SelectScheduleNonCombat(), 0);
	// The value is the angry post's hint type, and the angry idle replaces the plain one that was
	// passed in.
	EXPECT_EQ(walker->GetHintActivity(106, ACT_IDLE), ACT_IDLE_ANGRY);
}

TEST_F(CitizenChoiceTest, ACitizenOnAMoveOrderHoldsItsGroundInsteadOfChasing)
{
	CNPC_Citizen* guard = Townsman("guard", Vector(100, 0, 0), {});
	RunTicks(1);
	// The same request is made before and after the order, so the order alone accounts for the
	// different answer.
	EXPECT_NE(guard->TranslateSchedule(SCHED_CHASE_ENEMY), SCHED_STANDOFF);
	guard->SetCommandGoal(kCentre + Vector(300, 0, 0));
	EXPECT_EQ(guard->TranslateSchedule(SCHED_CHASE_ENEMY), SCHED_STANDOFF);
	EXPECT_EQ(guard->TranslateSchedule(SCHED_MOVE_TO_WEAPON_RANGE), SCHED_STANDOFF) << "unarmed";
}

// A mortar crew overrides the citizen's own answers: on a move order or with a
// rocket launcher it hides from the crew as any companion does, and a failed
// approach falls back on the companion's answer, not a standoff.
TEST_F(CitizenChoiceTest, AgainstAMortarCrewACitizenHidesAsAnyCompanionDoes)
{
	CNPC_Citizen* guard = Townsman("guard", Vector(100, 0, 0), {});
	CNPC_Citizen* rocketeer = Townsman("rocketeer", Vector(-100, 0, 0), {});
	SendString(rocketeer, "GiveWeapon", "weapon_rpg");
	RunTicks(1);
	// The crew is an entity parented to a mortar and standing at the same spot. The plain enemy
	// has no mortar and serves as the control.
	CBaseEntity* crew = CreateTestEntity("crew");
	CBaseEntity* mortar = CreateTestEntity("crew_mortar");
	mortar->SetClassname("func_tankmortar");
	mortar->SetAbsOrigin(kCentre + Vector(800, 0, 0));
	crew->SetAbsOrigin(mortar->GetAbsOrigin());
	crew->SetParent(mortar);
	CBaseEntity* plain = CreateTestEntity("plain");
	plain->SetAbsOrigin(kCentre + Vector(800, 200, 0));
	guard->SetCommandGoal(kCentre + Vector(300, 0, 0));
	// Each row gives a citizen, its enemy, the schedule asked for and the one expected. The guard
	// is unarmed and under a move order throughout, so only the enemy changes its answer; likewise
	// the rocketeer always carries the launcher.
	const struct
	{
		CNPC_Citizen* who;
		CBaseEntity* enemy;
		int asked;
		int expected;
	} cases[] = {
		{guard, crew, SCHED_CHASE_ENEMY, SCHED_TAKE_COVER_FROM_ENEMY},
		{guard, crew, SCHED_MOVE_TO_WEAPON_RANGE, SCHED_TAKE_COVER_FROM_ENEMY},
		{guard, plain, SCHED_CHASE_ENEMY, SCHED_STANDOFF},
		{rocketeer, crew, SCHED_RANGE_ATTACK1, SCHED_TAKE_COVER_FROM_ENEMY},
		{rocketeer, plain, SCHED_RANGE_ATTACK1, CNPC_Citizen::SCHED_CITIZEN_RANGE_ATTACK1_RPG},
	};
	for (const auto& c : cases)
	{
		// The enemy has to be set before the call, since the translation reads it from the
		// citizen.
		c.who->SetEnemy(c.enemy);
		EXPECT_EQ(c.who->TranslateSchedule(c.asked), c.expected) << c.asked << " against " << STRING(c.enemy->GetEntityName());
	}
	guard->SetEnemy(plain);
	EXPECT_EQ(guard->SelectFailSchedule(SCHED_MOVE_TO_WEAPON_RANGE, 0, 0), SCHED_STANDOFF) << "unarmed";
	guard->SetEnemy(crew);
	// The mortar check breaks out ahead of the check for a weapon, so even this unarmed guard does
	// not reach the standoff.
	EXPECT_NE(guard->SelectFailSchedule(SCHED_MOVE_TO_WEAPON_RANGE, 0, 0), SCHED_STANDOFF) << "the crew: the companion's answer";
}

// A medic whose heal fails waits an ally's recharge before it tries the player
// again, from the failing task itself.
TEST_F(CitizenChoiceTest, AFailedHealDelaysTheNextOneAtTheFailure)
{
	ConVarValue delay("sk_citizen_heal_ally_delay", "20");
	CNPC_Citizen* medic = Townsman("medic", Vector(100, 0, 0), {{"spawnflags", "131072"}, {"additionalequipment", "weapon_smg1"}});
	RunTicks(1);
	ASSERT_TRUE(medic->SetSchedule(CNPC_Citizen::SCHED_CITIZEN_HEAL));
	// Cleared after the schedule is set, so whatever is found in it afterwards was written by the
	// failure.
	medic->m_flPlayerHealTime = 0.0f;
	medic->TaskFail(FAIL_NO_TARGET);
	// With the delay set to 20, a failure at time 5 would allow the next attempt at 25. The
	// failure is given by code here and by text below, which covers both overloads.
	EXPECT_NEAR(medic->m_flPlayerHealTime, g_engineGlobals->curtime + 20.0f, 0.01f);
	// The same medic fails again under a schedule that is not a heal, and the timer has to stay at
	// zero.
	ASSERT_TRUE(medic->SetSchedule(SCHED_IDLE_STAND));
	medic->m_flPlayerHealTime = 0.0f;
	medic->TaskFail("Player moved away");
	EXPECT_EQ(medic->m_flPlayerHealTime, 0.0f) << "only a heal's failure";
}

// Fighting a manhack with a crowbar, a citizen on the move keeps facing it.
TEST_F(CitizenChoiceTest, ACrowbarFighterOnTheMoveKeepsFacingTheManhack)
{
	CNPC_Citizen* fighter = Townsman("fighter", Vector(100, 0, 0), {});
	SendString(fighter, "GiveWeapon", "weapon_crowbar");
	RunTicks(1);
	auto* manhack = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_manhack"));
	ASSERT_NE(manhack, nullptr);
	manhack->SetAbsOrigin(kCentre + Vector(300, 0, 40));
	{
		qv::LogCapture quiet;
		DispatchSpawn(manhack);
	}
	fighter->SetEnemy(manhack);
	// Makes sure the pairing of crowbar and manhack is recognised, or the facing count below would
	// prove nothing about it.
	ASSERT_TRUE(fighter->IsCrowbarVersusManhack());
	// Facing targets are counted rather than inspected: one run of the movement wait has to add
	// exactly one.
	const int before = fighter->GetMotor()->FacingTargetCount();
	const ScheduleTask wait = {TASK_WAIT_FOR_MOVEMENT, 0.0f};
	fighter->RunTask(&wait);
	EXPECT_EQ(fighter->GetMotor()->FacingTargetCount(), before + 1);
}

TEST_F(CitizenChoiceTest, ACitizenNearTheDeadPlayerMournsHimAndTakesNoMoreOrders)
{
	// The two distances lie on either side of the 600-unit mourning range.
	CNPC_Citizen* near = Townsman("near", Vector(300, 0, 0), {});
	CNPC_Citizen* far = Townsman("far", Vector(700, 0, 0), {});
	RunTicks(1);
	// Asked while the player lives, because a mourner is marked as not commandable and the mark is
	// not taken off again.
	EXPECT_NE(near->TranslateSchedule(SCHED_IDLE_STAND), CNPC_Citizen::SCHED_CITIZEN_MOURN_PLAYER) << "he lives";
	// Any life state other than zero counts as no longer alive for the mourning check.
	m_player->m_lifeState = 2;
	EXPECT_EQ(near->TranslateSchedule(SCHED_ALERT_STAND), CNPC_Citizen::SCHED_CITIZEN_MOURN_PLAYER);
	// The flag is set by the translation itself, so no schedule has to run before it shows.
	EXPECT_NE(near->m_spawnflags & CNPC_Citizen::SF_CITIZEN_NOT_COMMANDABLE, 0);
	EXPECT_NE(far->TranslateSchedule(SCHED_IDLE_STAND), CNPC_Citizen::SCHED_CITIZEN_MOURN_PLAYER);
	// Brings the player back to life before the fixture is taken down.
	m_player->m_lifeState = 0;
}

TEST_F(CitizenChoiceTest, ASquadMemberLooksForHealthOnlyWhileThePlayerIsWell)
{
	CNPC_Citizen* member = Townsman("member", Vector(100, 0, 0), {});
	RunTicks(1);
	// The member stands at half health, 20 of 40, so it has a reason to want an item in every row
	// of the table.
	member->SetMaxHealth(40);
	member->SetHealth(20);
	m_player->SetMaxHealth(100);
	// The row outside the squad comes first because nothing in the loop takes the member out again
	// once it has joined. The last two rows pin the limit: at 76 of 100 the player is well enough,
	// at 75 he is not.
	const struct
	{
		bool inSquad;
		int playerHealth;
		bool wants;
	} cases[] = {
		{false, 100, false},
		{true, 100, true},
		{true, 76, true},
		{true, 75, false}, // the player needs it more
	};
	for (const auto& c : cases)
	{
		// Joins through the player's use, and only once; a second toggle could undo the first.
		if (c.inSquad && !member->IsInPlayerSquad())
			member->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
		m_player->SetHealth(c.playerHealth);
		// Makes the next search due at once, so the answer depends on health and squad and not on
		// the time since the previous row.
		member->m_flNextHealthSearchTime = 0.0f;
		EXPECT_EQ(member->WantsHealthItem(), c.wants) << c.inSquad << " " << c.playerHealth;
	}
	member->SetHealth(40);
	EXPECT_FALSE(member->WantsHealthItem()) << "unhurt";
}
TEST_F(CitizenChoiceTest, ThePackageEventPutsAParcelInHandAndTheMoodPicksTheStateScene)
{
	CNPC_Citizen* porter = Townsman("porter", Vector(200, 0, 0), {{"expressiontype", "3"}});
	RunTicks(1);
	animevent_t event;
	// The event number is asked of the class instead of being written out, so the test follows it
	// if it changes.
	event.event = CNPC_Citizen::PackageEvent();
	porter->HandleAnimEvent(&event);
	ASSERT_NE(porter->GetActiveWeapon(), nullptr);
	EXPECT_STREQ(porter->GetActiveWeapon()->GetClassname(), "weapon_citizenpackage");
	// The parcel takes its name from its bearer, with a suffix added: porter becomes
	// porter_weapon.
	EXPECT_STREQ(STRING(porter->GetActiveWeapon()->GetEntityName()), "porter_weapon");

	EXPECT_STREQ(porter->SelectRandomExpressionForState(NPC_STATE_ALERT), "scenes/Expressions/citizen_angry_alert_01.vcd");
	// A scripted state has no expression of its own, so the answer is null and not a default
	// scene.
	EXPECT_EQ(porter->SelectRandomExpressionForState(NPC_STATE_SCRIPT), nullptr);
}
TEST_F(CitizenChoiceTest, AtMostTwoRocketCitizensOfASquadFireAtAStriderAtOnce)
{
	CBaseEntity* strider = CreateTestEntity("walker_of_doom");
	strider->SetClassname("npc_strider");
	strider->SetAbsOrigin(kCentre + Vector(800, 0, 0));
	// An enemy at a like distance that is not a strider, to show that the limit depends on the
	// target's class.
	CBaseEntity* other = CreateTestEntity("something_else");
	other->SetAbsOrigin(kCentre + Vector(800, 200, 0));
	std::vector<CNPC_Citizen*> rockets;
	for (int i = 0; i < 3; ++i)
	{
		CNPC_Citizen* citizen = Townsman(("rocket" + std::to_string(i)).c_str(), Vector(0, 100.0f * i, 0), {});
		SendString(citizen, "GiveWeapon", "weapon_rpg");
		// All three share one squad because the rocket slots are counted per squad; in separate
		// squads none would find them taken.
		citizen->AddToSquad("launchers");
		rockets.push_back(citizen);
	}
	RunTicks(1);
	for (CNPC_Citizen* citizen : rockets)
		citizen->SetEnemy(strider);
	// Asking is what claims a slot, so the order of these three calls matters: the first two fill
	// both slots and the third finds none left.
	EXPECT_EQ(rockets[0]->TranslateSchedule(SCHED_RANGE_ATTACK1), CNPC_Citizen::SCHED_CITIZEN_STRIDER_RANGE_ATTACK1_RPG);
	EXPECT_EQ(rockets[1]->TranslateSchedule(SCHED_RANGE_ATTACK1), CNPC_Citizen::SCHED_CITIZEN_STRIDER_RANGE_ATTACK1_RPG);
	EXPECT_EQ(rockets[2]->TranslateSchedule(SCHED_RANGE_ATTACK1), SCHED_STANDOFF) << "the third stands off";
	// Against any other enemy no rocket slot is asked for, so the third citizen may fire although
	// both are still held.
	rockets[2]->SetEnemy(other);
	EXPECT_EQ(rockets[2]->TranslateSchedule(SCHED_RANGE_ATTACK1), CNPC_Citizen::SCHED_CITIZEN_RANGE_ATTACK1_RPG);
}

// Steering a rocket fails for a citizen without a launcher as for a missing weapon, and without an enemy as for
// a missing enemy.
TEST_F(CitizenChoiceTest, SteeringARocketFailsWithTheCodeOfWhatIsMissing)
{
	CNPC_Citizen* unarmed = Townsman("unarmed", Vector(0, 0, 0), {});
	CNPC_Citizen* launcher = Townsman("launcher", Vector(0, 100, 0), {});
	SendString(launcher, "GiveWeapon", "weapon_rpg");
	RunTicks(1);
	// Neither citizen has an enemy, and the unarmed one lacks a launcher too. It still reports the
	// missing item, because the launcher is checked before the enemy.
	const struct
	{
		CNPC_Citizen* citizen;
		int code;
		const char* text;
	} cases[] = {
		{unarmed, FAIL_ITEM_NO_FIND, "Weapon/Item doesn't exist"},
		{launcher, FAIL_NO_ENEMY, "Don't have an enemy"},
	};
	const ScheduleTask auger = {CNPC_Citizen::TASK_CIT_RPG_AUGER, 1.0f};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.text);
		c.citizen->SetEnemy(nullptr);
		// Starting the task sets its time limit, and the run after it meets the missing piece at
		// once, so one pass is enough to fail.
		c.citizen->StartTask(&auger);
		c.citizen->RunTask(&auger);
		ASSERT_TRUE(c.citizen->HasCondition(COND_TASK_FAILED));
		EXPECT_EQ(c.citizen->ScheduleState().taskFailureCode, c.code);
		EXPECT_STREQ(TaskFailureText(c.citizen->ScheduleState().taskFailureCode), c.text);
	}
}

// With its enemy behind a wall the rocket citizen turns its laser off and keeps steering, but its time runs out all
// the same: fifteen seconds after the start the task fails, never running on for as long as the rocket flies.
TEST_F(CitizenChoiceTest, SteeringARocketAtAHiddenEnemyKeepsTheLaserOffAndStillTimesOut)
{
	CNPC_Citizen* gunner = Townsman("gunner", Vector(0, 0, 0), {});
	SendString(gunner, "GiveWeapon", "weapon_rpg");
	CAI_BaseNPC* target = SpawnGenericNPC("target", kCentre + Vector(0, -600, 0));
	RunTicks(3);
	auto* launcher = dynamic_cast<CWeaponRPG*>(gunner->GetActiveWeapon());
	ASSERT_NE(launcher, nullptr);
	gunner->AddRelationship("target D_HT 0", nullptr);
	gunner->GetEnemies()->UpdateRecord(nullptr, target, target->GetAbsOrigin(), 0.0f, true);
	gunner->SetEnemy(target);
	animevent_t fire;
	fire.event = 3002;
	fire.options[0] = '\0';
	fire.pSource = nullptr;
	launcher->Operator_HandleAnimEvent(&fire, gunner);
	// A missile must be in flight: without one the task would complete on its first run and never
	// reach the time limit.
	ASSERT_NE(launcher->m_hMissile.Get(), nullptr);

	// The wall spans y from -320 to -300, between the gunner at 0 and the target at -600, so it
	// cuts the line of sight.
	TestHost().EngineTrace().AddWorldBox(kCentre + Vector(-200, -320, 0), kCentre + Vector(200, -300, 400), 1);
	// Conditions are worked out again now that the wall stands, which is what marks the enemy as
	// occluded while it remains the gunner's enemy.
	gunner->GatherConditions();
	ASSERT_EQ(gunner->GetEnemy(), target);
	ASSERT_TRUE(gunner->HasCondition(COND_ENEMY_OCCLUDED));
	const ScheduleTask auger = {CNPC_Citizen::TASK_CIT_RPG_AUGER, 1.0f};
	gunner->StartTask(&auger);
	gunner->RunTask(&auger);
	// Losing sight alone does not fail the task; only the laser changes.
	EXPECT_FALSE(gunner->HasCondition(COND_TASK_FAILED));
	EXPECT_FALSE(launcher->IsGuiding()) << "the laser is off while the enemy is hidden";

	// Sixteen seconds passes the fifteen-second limit set by StartTask, without running any ticks
	// in which the rocket could fly on or hit something.
	g_engineGlobals->curtime += 16.0f;
	gunner->RunTask(&auger);
	ASSERT_TRUE(gunner->HasCondition(COND_TASK_FAILED)) << "out of time with the rocket still in the air";
	EXPECT_EQ(gunner->ScheduleState().taskFailureCode, FAIL_NO_SHOOT);
	EXPECT_FALSE(launcher->IsGuiding());
}
} // namespace

TEST_F(CitizenChoiceTest, ACitizenAtAnAngryPostIdlesAngrilyThere)
{
	CNPC_Citizen* guard = Townsman("post", Vector(200, 0, 0), {});
	RunTicks(1);
	HintNodeData data;
	data.nHintType = 106; // an angry post
	data.vecPosition = guard->GetAbsOrigin();
	// The node asks for the plain idle, so the angry one found below can only come from the
	// citizen's own answer for this hint type.
	data.iszActivityName = AllocPooledString("ACT_IDLE");
	CAI_Hint* post = CAI_HintManager::CreateHint(&data);
	ASSERT_NE(post, nullptr);
	guard->SetHintNode(post);
	const ScheduleTask play = {TASK_PLAY_HINT_ACTIVITY, 0.0f};
	guard->StartTask(&play);
	EXPECT_EQ(guard->GetIdealActivity(), ACT_IDLE_ANGRY) << "the post's idle, as a citizen plays it there";
	// Lets go of the node so that the guard no longer holds it when the test ends.
	guard->ClearHintNode();
}

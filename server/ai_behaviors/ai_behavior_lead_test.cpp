// Leading the player: distances, nags, a lead from a wait point to the goal with a lagging and a lost player,
// success only on request, the weapon lead and a saved lead.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_behavior_lead.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
// Each test gets a flat floor, one connected player and a helper that spawns the guide. The tests
// mix two styles: some call the behavior's methods directly with no tick between, so nothing moves
// on its own, and others run ticks and let the NPC choose its schedules.
class LeadTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The box ends at z = 0, so its top face is the floor on which every origin in these tests
		// lies.
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
		// Both talk semaphores are globals, so a hold left by an earlier test would otherwise
		// carry over into this one.
		g_FriendlyTalkSemaphore.Release();
		g_HostileTalkSemaphore.Release();
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Walker"));
		player = UTIL_GetLocalPlayer();
		ASSERT_NE(player, nullptr);
		// The guide mostly spawns at the origin, which puts the player 400 units away until a test
		// moves him.
		player->SetAbsOrigin(Vector(-400, 0, 0));
		// The sample lines are print lines, which play in developer mode.
		m_developer = std::make_unique<DeveloperLevel>(1);
	}
	void TearDown() override
	{
		// Undone in the reverse order of SetUp: the developer level first, then the client, and
		// the level last.
		m_developer.reset();
		TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	static CBaseEntity* Spawn(const char* className, NPCKeys keys)
	{
		CBaseEntity* entity = CreateEntityByName(className);
		// Key values must be in place before DispatchSpawn, because the entity's spawn code works
		// from them.
		for (const auto& key : keys)
			entity->KeyValue(key.first, key.second);
		DispatchSpawn(entity);
		return entity;
	}
	static CBaseEntity* Target(const char* name, const Vector& origin)
	{
		CBaseEntity* target = Spawn("info_target", {{"targetname", name}});
		target->SetAbsOrigin(origin);
		return target;
	}
	static void Input(CBaseEntity* target, const char* name)
	{
		target->AcceptInput(name, nullptr, nullptr, variant_t(), 0);
	}
	// The tick count is rounded up so that the wait is never shorter than asked. At an interval of
	// 0.015, for example, 2 seconds is 133.3 ticks and 134 are run.
	void RunSeconds(float seconds)
	{
		RunTicks(static_cast<int>(std::ceil(seconds / g_engineGlobals->interval_per_tick)));
	}
	// The name "guide" is what the goal entities put in their Actor key and what the tests search
	// for after a reload. The 20 ticks let the NPC settle before a test touches its behavior.
	CAI_BaseNPC* Leader(const Vector& origin)
	{
		CAI_BaseNPC* npc = SpawnGenericNPC("guide", origin, {}, "npc_behavior_sample");
		RunTicks(20);
		return npc;
	}
	static bool Has(CAI_LeadBehavior* lead, int condition) { return lead->HasCondition(condition); }

	std::unique_ptr<DeveloperLevel> m_developer;
	CBasePlayer* player = nullptr;
};
} // namespace

TEST_F(LeadTest, ALeadWithoutItsGoalEntityNeverStarts)
{
	CAI_BaseNPC* npc = Leader(Vector(0, 0, 0));
	CAI_LeadBehavior* lead = FindLeadBehavior(npc);
	AI_LeadArgs_t args;
	args.pszGoal = "nowhere";
	// The capture has to exist before LeadPlayer runs, since the warning is printed during that
	// call.
	qv::LogCapture log;
	lead->LeadPlayer(args);
	EXPECT_TRUE(log.Contains("*** Warning! LeadPlayer() has a NULL Goal Ent")) << log.Text();
	EXPECT_FALSE(lead->HasGoal());
	EXPECT_FALSE(lead->CanSelectSchedule());
}

// The args leave the lead distance unset, and the behavior ends up with 64. The table then probes
// around multiples of that: 257 lies just past 4 x 64 = 256 and counts as lagging, while 63 and 65
// lie on either side of 64 and only 63 is very close.
TEST_F(LeadTest, LeadDistanceZeroActsAsSixtyFourAndAnUnseenPlayerIsLostAtOnce)
{
	CAI_BaseNPC* npc = Leader(Vector(0, 0, 0));
	Target("goal", Vector(400, 0, 0));
	CAI_LeadBehavior* lead = FindLeadBehavior(npc);
	AI_LeadArgs_t args;
	args.pszGoal = "goal";
	lead->LeadPlayer(args);
	ASSERT_TRUE(lead->HasGoal());
	EXPECT_EQ(lead->m_leaddistance, 64.0f);

	const struct
	{
		float distance;
		bool lagging;
		bool veryClose;
	} cases[] = {{300, true, false}, {257, true, false}, {200, false, false}, {63, false, true}, {65, false, false}};
	for (const auto& c : cases)
	{
		// The guide's own origin is added so that the distance stays exact even if it shifted
		// while settling. For the first row the player stands 300 units behind wherever the guide
		// is now.
		player->SetAbsOrigin(Vector(-c.distance, 0, 0) + (npc->GetAbsOrigin() - Vector(0, 0, 0)));
		lead->GatherConditions();
		EXPECT_EQ(Has(lead, CAI_LeadBehavior::COND_LEAD_FOLLOWER_LAGGING), c.lagging) << c.distance;
		EXPECT_EQ(Has(lead, CAI_LeadBehavior::COND_LEAD_FOLLOWER_NOT_LAGGING), !c.lagging) << c.distance;
		EXPECT_EQ(Has(lead, CAI_LeadBehavior::COND_LEAD_FOLLOWER_VERY_CLOSE), c.veryClose) << c.distance;
		// Before the start speech a lagging player counts as lost straight away.
		EXPECT_EQ(Has(lead, CAI_LeadBehavior::COND_LEAD_FOLLOWER_LOST), c.lagging) << c.distance;
	}

	// After it, lagging turns into lost only when it lasts.
	lead->m_hasspokenstart = true;
	player->SetAbsOrigin(npc->GetAbsOrigin() - Vector(300, 0, 0));
	// This first lagging pass after the speech only starts the lost timer; a later pass, once the
	// timer has run out, sets the lost condition.
	lead->GatherConditions();
	EXPECT_FALSE(Has(lead, CAI_LeadBehavior::COND_LEAD_FOLLOWER_LOST));
	ASSERT_TRUE(lead->m_LostTimer.IsRunning());
	// The wait is checked as a range of 3 to 4 seconds, not as one value, so the test does not
	// depend on the exact length chosen.
	const float wait = lead->m_LostTimer.GetNext() - g_engineGlobals->curtime;
	EXPECT_GE(wait, 3.0f);
	EXPECT_LE(wait, 4.0f);
	// Moving the deadline into the past avoids running ticks, during which the guide could walk or
	// change schedule and spoil the distance.
	lead->m_LostTimer.m_next = g_engineGlobals->curtime - 0.01f; // as if it had lasted that long
	lead->GatherConditions();
	EXPECT_TRUE(Has(lead, CAI_LeadBehavior::COND_LEAD_FOLLOWER_LOST));
}

TEST_F(LeadTest, NagsWaitForTheStartSpeechAndComeAtMostEveryThreeSeconds)
{
	CAI_BaseNPC* npc = Leader(Vector(0, 0, 0));
	Target("goal", Vector(400, 0, 0));
	CAI_LeadBehavior* lead = FindLeadBehavior(npc);
	AI_LeadArgs_t args;
	args.pszGoal = "goal";
	lead->LeadPlayer(args);
	EXPECT_FALSE(lead->SpeakLeadConcept("TLK_LEAD_CATCHUP")) << "silent before the start speech";
	lead->m_hasspokenstart = true;
	EXPECT_TRUE(lead->SpeakLeadConcept("TLK_LEAD_CATCHUP"));
	RunSeconds(2.0f);
	EXPECT_FALSE(lead->SpeakLeadConcept("tlk_lead_retrieve")) << "a nag of any case waits for the timer";
	// The two waits add up to about 3.1 seconds since the nag that was spoken. The refused attempt
	// at 2 seconds must not restart the timer, or only 1.1 seconds would have passed here and the
	// next check would fail.
	RunSeconds(1.1f);
	EXPECT_TRUE(lead->SpeakLeadConcept("TLK_LEAD_RETRIEVE"));
}

// The whole lead runs on ticks, in stages: wait, set off, lag, come back, arrive, succeed. Each
// stage relies on the positions left by the one before, so the blocks cannot be reordered.
TEST_F(LeadTest, ALeadFromAWaitPointToTheGoalWithALaggingAndALostPlayer)
{
	CAI_BaseNPC* npc = Leader(Vector(0, 0, 0));
	Target("waitpoint", Vector(-100, 0, 0));
	Target("goal", Vector(400, 0, 0));
	// These two entities are witnesses. The goal's outputs send Kill to them by name, so a name
	// that can no longer be found proves that the output fired.
	CreateTestEntity("arrived");
	CreateTestEntity("succeeded");
	CBaseEntity* goal = Spawn("ai_goal_lead", {{"targetname", "lead"},
											   {"Actor", "guide"},
											   {"Goal", "goal"},
											   {"WaitPointName", "waitpoint"},
											   {"WaitDistance", "128"},
											   {"OnArrival", "arrived,Kill,,0,-1"},
											   {"OnSuccess", "succeeded,Kill,,0,-1"}});
	Input(goal, "Activate");
	CAI_LeadBehavior* lead = FindLeadBehavior(npc);
	ASSERT_TRUE(lead->HasGoal());
	CAI_Expresser* expresser = npc->GetExpresser();
	qv::LogCapture quiet;
	// The player is still at x = -400, 300 units from the wait point and well outside the wait
	// distance of 128, so the guide walks there and stays silent.
	RunSeconds(3.0f);
	EXPECT_LT((npc->GetAbsOrigin() - Vector(-100, 0, 0)).Length2D(), 40.0f) << "it waits at the wait point";
	EXPECT_FALSE(lead->m_hasspokenstart);

	// The player comes within the wait distance: the guide sets off.
	player->SetAbsOrigin(Vector(-200, 0, 0));
	// At x = -200 he is 100 units from the wait point, inside 128. The loop steps one tick at a
	// time to stop as soon as the line is spoken, and its limit turns a guide that never speaks
	// into a failed check, not a hang.
	for (int tick = 0; tick < 1000 && !expresser->HasSpokenConcept("TLK_LEAD_WAITOVER"); ++tick)
		RunTicks(1);
	EXPECT_TRUE(expresser->HasSpokenConcept("TLK_LEAD_WAITOVER"));
	EXPECT_TRUE(lead->m_hasspokenstart);

	// He stays behind: the guide pauses and nags, then comes back for him.
	for (int tick = 0; tick < 1500 && !expresser->HasSpokenConcept("TLK_LEAD_COMINGBACK"); ++tick)
		RunTicks(1);
	EXPECT_TRUE(expresser->HasSpokenConcept("TLK_LEAD_CATCHUP")) << "lagging comes before lost";
	EXPECT_TRUE(expresser->HasSpokenConcept("TLK_LEAD_COMINGBACK"));

	// He catches up and then keeps a little behind the guide while it leads; once it has arrived he steps up.
	player->SetAbsOrigin(npc->GetAbsOrigin() - Vector(50, 0, 0));
	// The player is moved along only while one of the two leading schedules runs. In any other
	// schedule he stands still, so the guide can finish its approach or speech without its target
	// shifting.
	for (int tick = 0; tick < 2000 && lead->HasGoal(); ++tick)
	{
		RunTicks(1);
		const bool leading = lead->IsCurSchedule(CAI_LeadBehavior::SCHED_LEAD_PLAYER, false) ||
							 lead->IsCurSchedule(CAI_LeadBehavior::SCHED_LEAD_AWAIT_SUCCESS, false);
		if (leading)
			player->SetAbsOrigin(
				npc->GetAbsOrigin() - Vector(expresser->HasSpokenConcept("TLK_LEAD_ARRIVAL") ? 40.0f : 100.0f, 0, 0));
	}
	EXPECT_FALSE(lead->HasGoal()) << "the lead ended in success";
	EXPECT_TRUE(expresser->HasSpokenConcept("TLK_LEAD_ARRIVAL"));
	EXPECT_TRUE(expresser->HasSpokenConcept("TLK_LEAD_SUCCESS"));
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "arrived"), nullptr) << "OnArrival fired";
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "succeeded"), nullptr) << "OnSuccess fired";
	// Arrival is also recorded on the goal entity itself, which uses it to choose speech
	// modifiers.
	EXPECT_TRUE(static_cast<CAI_LeadGoal*>(goal)->m_fArrived);
	EXPECT_LT((npc->GetAbsOrigin() - Vector(400, 0, 0)).Length2D(), 64.0f);
}

TEST_F(LeadTest, WithFlagOneOnlySetSuccessEndsTheLead)
{
	// Starting 20 units short of the goal, with the start speech marked as spoken below, skips the
	// walk and takes the test straight to the arrival.
	CAI_BaseNPC* npc = Leader(Vector(380, 0, 0));
	Target("goal", Vector(400, 0, 0));
	CBaseEntity* goal = Spawn("ai_goal_lead", {{"Actor", "guide"}, {"Goal", "goal"}, {"spawnflags", "1"}});
	Input(goal, "Activate");
	CAI_LeadBehavior* lead = FindLeadBehavior(npc);
	lead->m_hasspokenstart = true;
	player->SetAbsOrigin(Vector(340, 0, 0));
	qv::LogCapture quiet;
	RunSeconds(3.0f);
	player->SetAbsOrigin(npc->GetAbsOrigin() - Vector(40, 0, 0));
	RunSeconds(2.0f);
	EXPECT_TRUE(lead->HasGoal()) << "at the goal with the player, the lead still waits";
	EXPECT_TRUE(lead->m_hasspokenarrival);

	qv::LogCapture log;
	// The fixture runs at developer level 1; this raises it to 2 for the SetFailure message.
	DeveloperLevel developer(2);
	Input(goal, "SetFailure");
	EXPECT_TRUE(log.Contains("SetFailure unimplemented")) << log.Text();
	EXPECT_TRUE(lead->HasGoal()) << "failure is never reported";
	Input(goal, "SetSuccess");
	// SetSuccess does not have to end the lead within the input call, so the NPC gets 5 seconds of
	// ticks to finish it.
	RunSeconds(5.0f);
	EXPECT_FALSE(lead->HasGoal());
}

TEST_F(LeadTest, AWeaponLeadInsistsForSixtySecondsThenHandsTheSafetyWeaponOver)
{
	CAI_BaseNPC* npc = Leader(Vector(0, 0, 0));
	Target("goal", Vector(400, 0, 0));
	CBaseEntity* goal = Spawn("ai_goal_lead_weapon", {{"Actor", "guide"}, {"Goal", "goal"}, {"WeaponName", "weapon_none_carried"}});
	Input(goal, "Activate");
	CAI_LeadBehavior* lead = FindLeadBehavior(npc);
	ASSERT_NE(lead->m_weaponname, STRING_NONE);
	// The safety time is stored as an absolute game time, not as a countdown, which is why the
	// test can expire it below by setting it just before curtime.
	EXPECT_NEAR(lead->m_flWeaponSafetyTimeOut, g_engineGlobals->curtime + 60.0f, 0.1f);
	EXPECT_EQ(lead->SelectSchedule(), CAI_LeadBehavior::SCHED_LEAD_PLAYERNEEDSWEAPON);
	lead->m_flWeaponSafetyTimeOut = g_engineGlobals->curtime - 0.1f;
	EXPECT_NE(lead->SelectSchedule(), CAI_LeadBehavior::SCHED_LEAD_PLAYERNEEDSWEAPON) << "past the minute it leads on";
}

TEST_F(LeadTest, ASavedLeadKeepsItsStateAndReconnectsToItsGoalEntity)
{
	CAI_BaseNPC* npc = Leader(Vector(0, 0, 0));
	Target("goal", Vector(400, 0, 0));
	CBaseEntity* goal = Spawn("ai_goal_lead", {{"targetname", "lead"}, {"Actor", "guide"}, {"Goal", "goal"},
											   {"LeadDistance", "100"}, {"Run", "1"}, {"spawnflags", "4"}});
	Input(goal, "Activate");
	CAI_LeadBehavior* lead = FindLeadBehavior(npc);
	lead->m_hasspokenstart = true;
	// The reload replaces the level's entities, so npc, lead and goal from above must not be used
	// after this line. The guide and the goal entity are found again by their names, which is why
	// this goal has a targetname.
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());

	auto* restored = static_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "guide"));
	ASSERT_NE(restored, nullptr);
	lead = FindLeadBehavior(restored);
	EXPECT_EQ(lead->m_goal, Vector(400, 0, 0));
	EXPECT_EQ(lead->m_leaddistance, 100.0f);
	EXPECT_TRUE(lead->m_run);
	EXPECT_TRUE(lead->m_hasspokenstart);
	EXPECT_EQ(lead->m_args.flags, 4);
	// GetHandler returns the handler interface, and dynamic_cast crosses from it to the entity
	// side of the same object so that the two pointers can be compared.
	EXPECT_EQ(dynamic_cast<CBaseEntity*>(lead->GetHandler()), gEntList.FindEntityByName(nullptr, "lead"));
}

TEST_F(LeadTest, AHandlerThatIsNoEntityIsNotReconnectedAfterALoad)
{
	// The handler is a plain local object with no entity behind it, so a save has nothing by which
	// to find it again. It is declared before the lead starts and so outlives its use.
	struct CountingHandler : CAI_LeadBehaviorHandler
	{
		void HandleLeadEvent(int event) override { ++events[event]; }
		int events[5] = {};
	} handler;
	CAI_BaseNPC* npc = Leader(Vector(0, 0, 0));
	Target("goal", Vector(400, 0, 0));
	CAI_LeadBehavior* lead = FindLeadBehavior(npc);
	AI_LeadArgs_t args;
	args.pszGoal = "goal";
	{
		// The inner block limits the raised developer level and this capture to the LeadPlayer
		// call, before the level is saved.
		DeveloperLevel developer(2);
		qv::LogCapture log;
		lead->LeadPlayer(args, &handler);
		EXPECT_TRUE(log.Contains("Note: CAI_LeadBehaviorHandler connected to a sink that isn't an entity.")) << log.Text();
	}
	EXPECT_EQ(lead->GetHandler(), &handler);
	// The entity handle stays empty for such a handler, and that leaves nothing to reconnect after
	// the load.
	EXPECT_EQ(lead->m_hSinkImplementor.Get(), nullptr);

	qv::LogCapture log;
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	lead = FindLeadBehavior(static_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "guide")));
	ASSERT_NE(lead, nullptr);
	EXPECT_EQ(lead->GetHandler(), nullptr) << "the lead goes on without events";
	EXPECT_TRUE(lead->HasGoal());
}

TEST_F(LeadTest, TheGoalRefinesEachConceptWithItsOwnModifierAndAfterArrivalWithThePostArrivalOne)
{
	// The goal is never activated and needs no guide: the test sets m_fArrived by hand and asks
	// for the modifiers directly.
	auto* goal = static_cast<CAI_LeadGoal_Weapon*>(Spawn("ai_goal_lead_weapon",
														 {{"StartConceptModifier", "mood:eager"},
														  {"ArrivalConceptModifier", "mood:proud"},
														  {"PostArrivalConceptModifier", "mood:done"},
														  {"FailureConceptModifier", "mood:sad"},
														  {"MissingWeaponConceptModifier", "mood:stern"}}));
	// A concept's own modifier wins even after arrival, as the START row with arrived set shows.
	// SUCCESS and CATCHUP have none of their own, so they get "mood:done" after arrival, and
	// SUCCESS gets null before it.
	const struct
	{
		bool arrived;
		const char* concept;
		const char* modifier; // null: none
	} cases[] = {
		{false, "TLK_LEAD_START", "mood:eager"},
		{false, "tlk_lead_start", nullptr}, // matched exactly
		{false, "TLK_LEAD_ARRIVAL", "mood:proud"},
		{false, "TLK_LEAD_SUCCESS", nullptr},
		{false, "lead_fail", "mood:sad"},
		{false, "TLK_LEAD_MISSING_WEAPON", "mood:stern"},
		{true, "TLK_LEAD_START", "mood:eager"},
		{true, "TLK_LEAD_SUCCESS", "mood:done"},
		{true, "TLK_LEAD_CATCHUP", "mood:done"},
	};
	for (const auto& c : cases)
	{
		goal->m_fArrived = c.arrived;
		const char* modifier = goal->ModifiersForConcept(c.concept);
		if (c.modifier)
			EXPECT_STREQ(modifier, c.modifier) << c.concept << " arrived " << c.arrived;
		else
			EXPECT_EQ(modifier, nullptr) << c.concept << " arrived " << c.arrived;
	}
}

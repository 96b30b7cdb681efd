// The police post: finding its target, which warning each level announces,
// and when a target is to be knocked out; and the officer posted there: which
// closeness warns or suppresses, the warning sequence with its outputs,
// gestures and sentences, the walk back to the post, and a missing target.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host_clients.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_behavior_police.h"
#include "server/ai_behaviors/ai_goal_police.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"

namespace
{
// Builds posts whose outputs can be followed in the developer log. The outputs aim at an entity
// named "heard" that no test creates, so the log line written for the firing is the evidence, not
// an effect on a receiver.
class PoliceGoalTest : public EntityLevelTest
{
protected:
	// Keys are set before DispatchSpawn so that the post spawns with them in place. The radius of
	// 128 fixes the limits used throughout the tests: suppress below 128 units, warn below 256.
	// Each post gets the same name, so a test that makes two must tell them apart by pointer.
	CAI_PoliceGoal* Post(const char* target, int spawnFlags = 0)
	{
		auto* goal = static_cast<CAI_PoliceGoal*>(CreateEntityByName("ai_goal_police"));
		goal->KeyValue("targetname", "post");
		goal->KeyValue("PoliceRadius", "128");
		goal->KeyValue("PoliceTarget", target);
		goal->KeyValue("spawnflags", std::to_string(spawnFlags).c_str());
		goal->KeyValue("angles", "0 0 0"); // faces +x
		// The value reads as target, input, parameter, delay and number of firings, where -1 means
		// without limit. Using the output's own name as the input makes each log line show which
		// output fired.
		for (const char* output : {"OnFirstWarning", "OnSecondWarning", "OnLastWarning", "OnSupressingTarget"})
			goal->KeyValue(output, (std::string("heard,") + output + ",,0,-1").c_str());
		DispatchSpawn(goal);
		return goal;
	}
};
} // namespace

TEST_F(PoliceGoalTest, FindsItsTargetByNameAndReportsEachFailedLookup)
{
	CAI_PoliceGoal* goal = Post("walker");
	DeveloperLevel developer(1);
	{
		qv::LogCapture log;
		// Asked twice because a failure leaves the handle empty: the second call has to search and
		// report again. Searching the log from one past the first match proves that there are two
		// messages.
		EXPECT_EQ(goal->GetTarget(), nullptr);
		EXPECT_EQ(goal->GetTarget(), nullptr);
		size_t first = log.Text().find("Unable to find ai_goal_police target: walker\n");
		ASSERT_NE(first, std::string::npos);
		EXPECT_NE(log.Text().find("Unable to find ai_goal_police target: walker\n", first + 1), std::string::npos)
			<< "every failed lookup says so";
	}
	CBaseEntity* walker = CreateTestEntity("walker");
	EXPECT_EQ(goal->GetTarget(), walker);
	EXPECT_EQ(goal->GetRadius(), 128.0f);

	UTIL_Remove(walker);
	// The tick lets the queued removal finish. Until then the handle could still resolve to the
	// old walker, and the name search would not run again.
	RunTicks(1);
	CBaseEntity* second = CreateTestEntity("walker");
	EXPECT_EQ(goal->GetTarget(), second) << "a target gone is looked up again";
}

TEST_F(PoliceGoalTest, WarningLevelsFireTheirOwnOutputs)
{
	CAI_PoliceGoal* goal = Post("walker");
	const struct
	{
		// Level 0 is listed beside 4 to show that the default branch takes values on both sides of
		// 1 to 3, not just the step after the last warning.
		int level;
		const char* output;
	} cases[] = {{1, "OnFirstWarning"}, {2, "OnSecondWarning"}, {3, "OnLastWarning"}, {4, "OnSupressingTarget"},
				 {0, "OnSupressingTarget"}};
	for (const auto& c : cases)
	{
		DeveloperLevel developer(2);
		qv::LogCapture log;
		goal->FireWarningOutput(c.level);
		// The tick runs inside the capture, so an extra output handled with the event queue would
		// also be in the text searched below.
		RunTicks(1);
		EXPECT_NE(log.Text().find(std::string("-> (heard,") + c.output + ")"), std::string::npos) << c.level;
		// Starting one character past the first "output:" skips that line itself, so a match can
		// only be a second firing from the same post.
		EXPECT_EQ(log.Text().find("output: (ai_goal_police,post) -> (heard,", log.Text().find("output:") + 1),
				  std::string::npos)
			<< "one output for level " << c.level;
	}
}

TEST_F(PoliceGoalTest, KnocksOutBehindThePostOnlyWhenSeenOrWhenForced)
{
	const Vector behind(-50, 0, 0);
	const Vector ahead(50, 0, 0);
	CAI_PoliceGoal* plain = Post("walker");
	// Both posts stand at the origin facing +x, so the sign of a target's x decides whether it is
	// behind. The flag is the only difference between them, and (0, 50, 0) is the border case:
	// level with the post is not behind.
	CAI_PoliceGoal* guarded = Post("walker", CAI_PoliceGoal::SF_POLICE_GOAL_KNOCKOUT_BEHIND);
	const struct
	{
		CAI_PoliceGoal* goal;
		Vector where;
		bool visible;
		bool knockOut;
	} cases[] = {
		{plain, behind, true, false},	{guarded, behind, true, true},	{guarded, behind, false, false},
		{guarded, ahead, true, false},	{guarded, Vector(0, 50, 0), true, false},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.goal->ShouldKnockOutTarget(c.where, c.visible), c.knockOut)
			<< (c.goal == guarded) << " " << c.where.x << "," << c.where.y << " " << c.visible;

	plain->AcceptInput("EnableKnockOut", nullptr, nullptr, variant_t(), 0);
	// The override is tried on the case that fails each other condition: no spawn flag, target
	// ahead and unseen. Disabling it must bring the ordinary rule back, hence the second check
	// with a visible target behind.
	EXPECT_TRUE(plain->ShouldKnockOutTarget(ahead, false)) << "forced, whatever the position";
	plain->AcceptInput("DisableKnockOut", nullptr, nullptr, variant_t(), 0);
	EXPECT_FALSE(plain->ShouldKnockOutTarget(behind, true));
}

TEST_F(PoliceGoalTest, WarnsWithinTwiceTheRadiusAndSuppressesWithinItOnlyNearItsHeight)
{
	CAI_PoliceGoal* goal = Post("walker");
	// Offsets are added to the post's world space centre because TargetProximity measures from
	// there, not from the origin. The rows then sit exactly on or just beside the limits: 255.9
	// warns and 256 does not, 31.9 units of height passes and 33 fails.
	const Vector post = goal->WorldSpaceCenter();
	const struct
	{
		Vector offset;
		bool harass;
		bool suppress;
	} cases[] = {
		{Vector(256, 0, 0), false, false}, // exactly twice the radius
		{Vector(255.9f, 0, 0), true, false},
		{Vector(0, -200, 31.9f), true, false},
		{Vector(128, 0, 0), true, false}, // exactly the radius
		{Vector(90, 90, 0), true, true},
		{Vector(10, 0, 33), false, false}, // too far above, however close
		{Vector(10, 0, -33), false, false},
	};
	for (const auto& c : cases)
	{
		// Both results start as the opposite of what is expected, so a value that TargetProximity
		// left unwritten would fail the case.
		bool harass = !c.harass;
		bool suppress = !c.suppress;
		goal->TargetProximity(post + c.offset, &harass, &suppress);
		EXPECT_EQ(harass, c.harass) << c.offset.x << "," << c.offset.y << "," << c.offset.z;
		EXPECT_EQ(suppress, c.suppress) << c.offset.x << "," << c.offset.y << "," << c.offset.z;
	}
}

namespace
{
// Adds a floor and an officer to the post. Tests drive the officer in one of two ways:
// PostedBehavior hands it a goal and the test calls GatherConditions and SelectSchedule itself, in
// that order, or Enable or the map input posts it and RunTicks lets it think for itself.
class PolicingTest : public PoliceGoalTest
{
protected:
	using B = CAI_PolicingBehavior;

	void SetUp() override
	{
		PoliceGoalTest::SetUp();
		// The slab's top lies at z 0, the height at which officers are spawned, and it reaches
		// 2048 units each way, enough for the farthest walker position used.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	CAI_BaseNPC* Officer(const Vector& where = Vector(0, 0, 0))
	{
		CAI_BaseNPC* npc = SpawnGenericNPC("officer", where, {}, "npc_behavior_sample");
		RunTicks(2);
		return npc;
	}
	// Returns null if the NPC carries no policing behavior. Only the conditions test asserts the
	// result; the others rely on npc_behavior_sample having one.
	static B* Policing(CAI_BaseNPC* npc)
	{
		CAI_BehaviorBase** behaviors = npc->AccessBehaviors();
		for (int i = 0; i < npc->NumBehaviors(); ++i)
			if (auto* policing = dynamic_cast<B*>(behaviors[i]))
				return policing;
		return nullptr;
	}
	// Posted, but left to the test's own calls rather than the officer's thinking.
	static B* PostedBehavior(CAI_BaseNPC* npc, CAI_PoliceGoal* goal)
	{
		B* policing = Policing(npc);
		// Only the goal handle is written. Enable is not called, so a test that needs the enabled
		// state has to use Enable or the map input instead.
		policing->m_hPoliceGoal = goal;
		return policing;
	}
};
} // namespace

TEST_F(PolicingTest, ClosenessSightAndTheForcedKnockOutSetTheConditions)
{
	CAI_PoliceGoal* plain = Post("walker");
	CAI_PoliceGoal* behind = Post("walker", CAI_PoliceGoal::SF_POLICE_GOAL_KNOCKOUT_BEHIND);
	CBaseEntity* walker = CreateTestEntity("walker");
	CAI_BaseNPC* npc = Officer();
	B* policing = Policing(npc);
	ASSERT_NE(policing, nullptr);
	EXPECT_STREQ(policing->GetName(), "Policing");
	EXPECT_TRUE(policing->AreClassSchedulesLoaded());

	// The walker at x -600 is far outside both distances, so a suppress condition there can come
	// only from the knock-out rule. The same spot is tried without the flag, with it, and with the
	// view blocked, to separate the two causes.
	const struct
	{
		CAI_PoliceGoal* goal;
		Vector where;
		bool wall; // a wall between the officer and the walker
		bool harass;
		bool suppress;
	} cases[] = {
		{plain, Vector(256, 0, 0), false, false, false}, // exactly twice the radius
		{plain, Vector(200, 0, 0), false, true, false},
		{plain, Vector(100, 0, 0), false, true, true},
		{plain, Vector(100, 0, 33), false, false, false},
		{plain, Vector(-600, 0, 0), false, false, false}, // behind, but no knock-out asked
		{behind, Vector(-600, 0, 0), false, false, true},
		{behind, Vector(-600, 0, 0), true, false, false}, // behind, unseen
	};
	for (const auto& c : cases)
	{
		// Clearing removes the floor along with any wall from the case before, so the floor is put
		// back each time.
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		if (c.wall)
			TestHost().EngineTrace().AddWorldBox(Vector(-300, -512, 0), Vector(-290, 512, 256), 1);
		walker->SetAbsOrigin(c.where);
		PostedBehavior(npc, c.goal)->GatherConditions();
		EXPECT_EQ(policing->HasCondition(B::COND_POLICE_TARGET_TOO_CLOSE_HARASS), c.harass)
			<< c.where.x << "," << c.where.z << " wall " << c.wall;
		EXPECT_EQ(policing->HasCondition(B::COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS), c.suppress)
			<< c.where.x << "," << c.where.z << " wall " << c.wall;
	}

	// Forced, the target is suppressed wherever it stands, on every think.
	plain->AcceptInput("EnableKnockOut", nullptr, nullptr, variant_t(), 0);
	// This spot is too far and too high for either distance check, and the post lacks the
	// knock-out flag, so only the override can set the condition. Repeating the call shows that it
	// is not used up by the first think.
	walker->SetAbsOrigin(Vector(1500, 1500, 400));
	for (int think = 0; think < 3; ++think)
	{
		PostedBehavior(npc, plain)->GatherConditions();
		EXPECT_TRUE(policing->HasCondition(B::COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS)) << think;
	}
}

TEST_F(PolicingTest, WarnsThreeTimesThenTurnsOnTheTarget)
{
	CAI_PoliceGoal* goal = Post("walker");
	CBaseEntity* walker = CreateTestEntity("walker");
	walker->SetAbsOrigin(Vector(200, 0, 0)); // within twice the radius, outside it
	CAI_BaseNPC* npc = Officer();
	B* policing = PostedBehavior(npc, goal);

	// Each row is one call to SelectSchedule. At 200 units the walker is never near enough to be
	// suppressed, so the turn to hostility in the fourth row comes from the number of warnings
	// alone. That row passes level 4, which the goal announces as suppressing.
	const struct
	{
		int schedule;
		const char* output;
		int gesture;
		const char* sentence;
	} steps[] = {
		{B::SCHED_POLICE_WARN_TARGET, "OnFirstWarning", ACT_POLICE_HARASS1, "METROPOLICE_MOVE_ALONG_A"},
		{B::SCHED_POLICE_WARN_TARGET, "OnSecondWarning", ACT_POLICE_HARASS2, "METROPOLICE_MOVE_ALONG_B"},
		{B::SCHED_POLICE_HARASS_TARGET, "OnLastWarning", ACT_POLICE_HARASS2, "METROPOLICE_MOVE_ALONG_C"},
		{SCHED_COMBAT_FACE, "OnSupressingTarget", ACT_POLICE_HARASS2, nullptr},
	};
	int warnings = 0;
	float turnedAt = 0.0f;
	for (const auto& step : steps)
	{
		++warnings;
		policing->GatherConditions();
		ASSERT_TRUE(policing->HasCondition(B::COND_POLICE_TARGET_TOO_CLOSE_HARASS));
		DeveloperLevel developer(2);
		qv::LogCapture log;
		// Taken just before the choice that may record the enemy. After the loop it holds the time
		// of the fourth step, and the memory's valid time must lie later than that.
		turnedAt = g_engineGlobals->curtime;
		EXPECT_EQ(policing->SelectSchedule(), step.schedule) << warnings;
		RunTicks(1);
		EXPECT_NE(log.Text().find(std::string("-> (heard,") + step.output + ")"), std::string::npos) << warnings;
		EXPECT_EQ(log.Text().find("-> (heard,", log.Text().find("-> (heard,") + 1), std::string::npos)
			<< "one warning output at warning " << warnings;
		EXPECT_EQ(policing->m_nNumWarnings, warnings);
		EXPECT_EQ(policing->NPC_TranslateActivity(ACT_POLICE_HARASS1), step.gesture) << warnings;
		if (step.sentence)
		{
			EXPECT_STREQ(B::WarningSentence(policing->m_nNumWarnings), step.sentence);
		}
	}
	EXPECT_TRUE(policing->TargetIsHostile());
	EXPECT_EQ(npc->GetEnemy(), walker);
	EXPECT_EQ(npc->GetTarget(), walker);
	// A target the officer never knew is remembered like any new enemy: valid after the reaction delay.
	const AI_EnemyInfo_t* memory = npc->GetEnemies()->Find(walker);
	ASSERT_NE(memory, nullptr);
	EXPECT_GT(memory->timeValidEnemy, turnedAt);
	// Kept in a string so that both comparisons look at the same pick; a second call could return
	// the other sentence.
	const std::string afterFour = B::WarningSentence(4);
	EXPECT_TRUE(afterFour == "METROPOLICE_MOVE_ALONG_A" || afterFour == "METROPOLICE_MOVE_ALONG_B");

	// Hostile and free to leave its post, the officer chases; holding the post it only faces the target.
	policing->GatherConditions();
	EXPECT_EQ(policing->SelectSchedule(), SCHED_CHASE_ENEMY);
	// The flag is added while the officer is already hostile, which shows that it is read when the
	// schedule is translated and not only when the officer is posted.
	goal->m_spawnflags |= CAI_PoliceGoal::SF_POLICE_GOAL_DO_NOT_LEAVE_POST;
	EXPECT_EQ(policing->TranslateSchedule(SCHED_CHASE_ENEMY), SCHED_COMBAT_FACE);
}

TEST_F(PolicingTest, CalmOfficerWalksBackToItsPostThenFacesAlongIt)
{
	CAI_PoliceGoal* goal = Post("walker");
	CreateTestEntity("walker")->SetAbsOrigin(Vector(1000, 0, 0));
	// The rows bracket the tolerances: 20 units off sends the officer walking while 10 does not,
	// and 30 degrees off makes it turn while 10 does not. The walker at 1000 units is far outside
	// the warning distance, so nothing else competes.
	const struct
	{
		Vector where;
		float yaw;
		int schedule;
	} cases[] = {
		{Vector(20, 0, 0), 0.0f, B::SCHED_POLICE_RETURN_FROM_HARASS},
		{Vector(0, 0, 0), 30.0f, B::SCHED_POLICE_FACE_ALONG_GOAL},
		{Vector(10, 0, 0), 10.0f, SCHED_IDLE_STAND},
	};
	int n = 0;
	for (const auto& c : cases)
	{
		// Each officer spawns at its own y of 300, 600 or 900 and is then moved to the case's
		// position. The old one is removed and a tick run before the next, so that they do not
		// meet at the post.
		CAI_BaseNPC* npc = Officer(Vector(0, 300.0f * ++n, 0));
		npc->SetAbsOrigin(c.where);
		npc->SetAbsAngles(QAngle(0, c.yaw, 0));
		B* policing = PostedBehavior(npc, goal);
		policing->GatherConditions();
		EXPECT_EQ(policing->SelectSchedule(), c.schedule) << c.where.x << " yaw " << c.yaw;
		UTIL_Remove(npc);
		RunTicks(1);
	}
}

TEST_F(PolicingTest, OfficerPostedAtTheDoorWarnsThroughTheHostAndAMissingTargetUnpostsIt)
{
	Post("walker");
	CBaseEntity* walker = CreateTestEntity("walker");
	walker->SetAbsOrigin(Vector(200, 0, 0));
	CAI_BaseNPC* npc = Officer();
	{
		DeveloperLevel developer(2);
		ConVarValue report("npc_sentences", "1");
		qv::LogCapture log;
		variant_t value;
		value.SetString(AllocPooledString("post"));
		// Posts the officer as a map would, by the name of the goal entity, so the lookup, the
		// enabling and the first warning all happen in its own thinking.
		npc->AcceptInput("SetPoliceGoal", nullptr, nullptr, value, 0);
		RunTicks(20);
		EXPECT_TRUE(Policing(npc)->IsEnabled());
		EXPECT_EQ(npc->GetRunningBehavior(), Policing(npc));
		EXPECT_EQ(Policing(npc)->m_nNumWarnings, 1);
		EXPECT_NE(log.Text().find("-> (heard,OnFirstWarning)"), std::string::npos);
		// Reported by the sentence of the group that played.
		EXPECT_TRUE(log.Contains("Speaking: METROPOLICE_MOVE_ALONG_A0\n") ||
					log.Contains("Speaking: METROPOLICE_MOVE_ALONG_A1\n"))
			<< log.Text();
		EXPECT_EQ(log.Text().find("Speaking: METROPOLICE_MOVE_ALONG_B"), std::string::npos) << "one warning so far";
	}

	UTIL_Remove(walker);
	RunTicks(1);
	DeveloperLevel developer(1);
	qv::LogCapture log;
	// Switched on right before the call, so the disabled state checked below must be the work of
	// SelectSchedule. With the walker removed, GetTarget finds its handle empty, searches by name,
	// fails and logs; the behavior then adds its own message and drops the goal.
	Policing(npc)->m_bEnabled = true;
	EXPECT_EQ(Policing(npc)->SelectSchedule(), SCHED_NONE);
	EXPECT_NE(log.Text().find("ai_goal_police with NULL target entity!\n"), std::string::npos);
	EXPECT_NE(log.Text().find("Unable to find ai_goal_police target: walker\n"), std::string::npos);
	EXPECT_FALSE(Policing(npc)->IsEnabled());
	EXPECT_EQ(Policing(npc)->m_hPoliceGoal.Get(), nullptr);
}

TEST_F(PolicingTest, OfficerLeftBesideItsPostWalksBackAndKnocksOutThroughTheGoal)
{
	CAI_PoliceGoal* goal = Post("walker");
	// Post does not connect this output, so it is wired here, before anything can fire it.
	goal->KeyValue("OnKnockOut", "heard,OnKnockOut,,0,-1");
	CBaseEntity* walker = CreateTestEntity("walker");
	walker->SetAbsOrigin(Vector(1200, 0, 0));
	CAI_BaseNPC* npc = Officer(Vector(0, 60, 0));
	Policing(npc)->Enable(goal);
	RunTicks(200);
	const Vector off = npc->GetAbsOrigin() - goal->GetAbsOrigin();
	// Compares squares, so 16 units becomes 256 and no root is needed. Height is left out because
	// the post and the officer need not share one.
	EXPECT_LE(off.x * off.x + off.y * off.y, 16.0f * 16.0f) << off.x << "," << off.y;

	DeveloperLevel developer(2);
	qv::LogCapture log;
	// Called directly, as the walker at 1200 units gives the officer no reason to act. It checks
	// only that the knock-out reaches the map through the goal's output.
	Policing(npc)->KnockOutTarget(walker);
	RunTicks(1);
	EXPECT_NE(log.Text().find("-> (heard,OnKnockOut)"), std::string::npos);
}

TEST_F(PolicingTest, HarassWalkStopsShortOfTheTargetOrAtTheZoneEdge)
{
	CAI_PoliceGoal* goal = Post("walker");
	CBaseEntity* walker = CreateTestEntity("walker");
	// The task's 64 is the distance to keep from the target. At 150 the walk ends at 150 - 64 =
	// 86; at 400 it would end at 336, beyond the radius, so it stops at 128. At 40 the officer is
	// already within 64 and needs no path.
	const struct
	{
		Vector officer;
		Vector target;
		bool completesInPlace;
		float goalX; // where the walk ends along x
	} cases[] = {
		{Vector(0, 0, 0), Vector(40, 0, 36), true, 0.0f},	  // already within the task's distance
		{Vector(0, 0, 0), Vector(150, 0, 36), false, 86.0f},  // 64 short of the target, inside the zone
		{Vector(0, 0, 0), Vector(400, 0, 36), false, 128.0f}, // the zone's edge is nearer the post
	};
	int n = 0;
	for (const auto& c : cases)
	{
		CAI_BaseNPC* npc = Officer(Vector(0, 300.0f * ++n, 0));
		npc->SetAbsOrigin(c.officer);
		walker->SetAbsOrigin(c.target);
		B* policing = PostedBehavior(npc, goal);
		const ScheduleTask task = {B::TASK_POLICE_GET_PATH_TO_HARASS_GOAL, 64.0f};
		policing->StartTask(&task);
		// Holds for each row: the task completes at once whether it found nothing to do or built a
		// path. The navigator's goal is therefore checked only where a walk is expected.
		EXPECT_TRUE(npc->TaskIsComplete()) << c.target.x;
		if (!c.completesInPlace)
		{
			EXPECT_NEAR(npc->GetNavigator()->GetGoalPos().x, c.goalX, 1.0f) << c.target.x;
			EXPECT_EQ(npc->GetNavigator()->GetMovementActivity(), ACT_WALK_ANGRY) << c.target.x;
		}
		UTIL_Remove(npc);
		RunTicks(1);
	}
}

TEST_F(PolicingTest, APostedOfficerKeepsItsPostAndWarningsAcrossASave)
{
	CAI_PoliceGoal* goal = Post("walker");
	CreateTestEntity("walker")->SetAbsOrigin(Vector(1200, 0, 0));
	CAI_BaseNPC* npc = Officer();
	B* policing = Policing(npc);
	policing->Enable(goal);
	// Set after Enable to values that a newly posted officer would not show, so a field lost in
	// the save cannot pass by chance.
	policing->m_nNumWarnings = 3;
	policing->m_bTargetIsHostile = true;
	policing->m_flNextHarassTime = g_engineGlobals->curtime + 5.0f;

	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// Looked up again by name because the load replaces the entities; the pointers from before it
	// must not be used from here on.
	auto* restored = dynamic_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "officer"));
	ASSERT_NE(restored, nullptr);
	B* back = Policing(restored);
	EXPECT_TRUE(back->m_bEnabled);
	EXPECT_TRUE(back->m_bStartPolicing);
	EXPECT_EQ(back->m_nNumWarnings, 3);
	EXPECT_TRUE(back->m_bTargetIsHostile);
	// Compared as time remaining rather than as an absolute value, so the check holds even if the
	// clock differs after the load.
	EXPECT_NEAR(back->m_flNextHarassTime - g_engineGlobals->curtime, 5.0f, 0.1f);
	EXPECT_EQ(back->m_hPoliceGoal.Get(), gEntList.FindEntityByName(nullptr, "post"));
	// Without this the comparison above would also pass if both the handle and the lookup gave
	// null.
	EXPECT_NE(back->m_hPoliceGoal.Get(), nullptr);
}

TEST_F(PolicingTest, AnOfficerStandingCalmIsInterruptedWhenTheTargetWalksUp)
{
	CAI_PoliceGoal* goal = Post("walker");
	CBaseEntity* walker = CreateTestEntity("walker");
	walker->SetAbsOrigin(Vector(1200, 0, 0));
	CAI_BaseNPC* npc = Officer();
	Policing(npc)->Enable(goal);
	// Lets the officer settle with the walker out of range. The schedule and the zero count are
	// the baseline that shows the later warning was caused by the walker's approach.
	RunTicks(30);
	ASSERT_NE(npc->GetCurSchedule(), nullptr);
	EXPECT_EQ(Policing(npc)->m_nNumWarnings, 0);

	walker->SetAbsOrigin(Vector(200, 0, 0));
	RunTicks(10);
	EXPECT_EQ(Policing(npc)->m_nNumWarnings, 1);
	walker->SetAbsOrigin(Vector(100, 0, 0)); // inside the radius: hostile at once
	RunTicks(10);
	EXPECT_TRUE(Policing(npc)->TargetIsHostile());
	// The count goes from 1 straight to 4: coming inside the radius skips the second and third
	// warnings and leaves the same count as the full sequence does.
	EXPECT_EQ(Policing(npc)->m_nNumWarnings, 4);
}

TEST_F(PolicingTest, AnOfficerThatTurnsOnItsTargetHatesItUntilItCalmsDown)
{
	CAI_PoliceGoal* goal = Post("walker");
	goal->SetAbsOrigin(Vector(0, 0, 36)); // level with a standing walker's centre
	// Someone the officer's senses see, as they see the player.
	CBaseEntity* walker = SpawnGenericNPC("walker", Vector(100, 0, 0)); // inside the radius: hostile at once
	CAI_BaseNPC* npc = Officer();
	// Recorded before the officer is posted, since the end of the test expects exactly this
	// disposition to return.
	const int calm = npc->GetRelationshipDisposition(walker);
	ASSERT_NE(calm, D_HT) << "the officer has no quarrel with the walker of its own";
	// A player in view keeps the officer's senses awake, as the player it polices does in the game.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Onlooker"));
	UTIL_PlayerByIndex(1)->SetAbsOrigin(Vector(-1500, 0, 0));
	Policing(npc)->Enable(goal);
	{
		DeveloperLevel developer(2);
		qv::LogCapture log;
		RunTicks(60);
		EXPECT_TRUE(Policing(npc)->TargetIsHostile());
		EXPECT_EQ(npc->GetRelationshipDisposition(walker), D_HT);
		// A target it had no record of waits out the reaction delay like any new enemy, then is its enemy.
		EXPECT_EQ(npc->GetEnemy(), walker);
	}

	// Gone far away once the aggressive span is over, the next choice calms the officer and the quarrel ends.
	walker->SetAbsOrigin(Vector(1500, 0, 0));
	// Moves the end of the aggressive span into the past instead of waiting for it. Conditions
	// must then be gathered afresh, or the choice would still rest on the walker having been
	// close.
	Policing(npc)->m_flAggressiveTime = g_engineGlobals->curtime - 1.0f;
	Policing(npc)->GatherConditions();
	Policing(npc)->SelectSchedule();
	EXPECT_FALSE(Policing(npc)->TargetIsHostile());
	EXPECT_EQ(npc->GetEnemy(), nullptr);
	EXPECT_EQ(npc->GetRelationshipDisposition(walker), calm);
	TestHost().Clients().Disconnect(1, "done");
}

TEST_F(PolicingTest, AHostileOfficerAtItsPostCalmsDownOnceItsStandEnds)
{
	// Starts without players because one in the level lets the stand end by itself; the first half
	// needs the stand to last.
	TestHost().Clients().DisconnectAll("no one in view");
	CAI_PoliceGoal* goal = Post("walker");
	goal->SetAbsOrigin(Vector(0, 0, 36)); // level with a standing walker's centre
	CBaseEntity* walker = SpawnGenericNPC("walker", Vector(100, 0, 0));
	CAI_BaseNPC* npc = Officer();
	Policing(npc)->Enable(goal);
	RunTicks(30);
	ASSERT_TRUE(Policing(npc)->TargetIsHostile());

	// The walker goes far away; the officer's chase leads nowhere and it stands at its post, still hostile.
	walker->SetAbsOrigin(Vector(1500, 0, 0));
	// Converts eight seconds to ticks, so the limit holds at any tick length; at 0.02 seconds it
	// would be 400. The limit keeps the wait from running on if the officer never takes its stand.
	const int limit = static_cast<int>(8.0f / g_engineGlobals->interval_per_tick);
	int tick = 0;
	for (; tick < limit && !(npc->IsCurSchedule(SCHED_IDLE_STAND) && Policing(npc)->TargetIsHostile()); ++tick)
		RunTicks(1);
	ASSERT_LT(tick, limit) << "it took its stand while still aggressive";
	// Its aggressive span runs out during the stand: a stand is no chase, nothing cuts it short.
	const float standing = g_engineGlobals->curtime;
	// Leaves either when the span has run out or when the stand is cut short. The schedule check
	// that follows tells the two apart.
	for (; npc->IsCurSchedule(SCHED_IDLE_STAND) && Policing(npc)->m_flAggressiveTime >= g_engineGlobals->curtime;)
		RunTicks(1);
	ASSERT_LT(g_engineGlobals->curtime - standing, 4.5f) << "the span ran out within the stand's wait";
	RunTicks(static_cast<int>(0.4f / g_engineGlobals->interval_per_tick)); // a few of the officer's thinks
	EXPECT_TRUE(npc->IsCurSchedule(SCHED_IDLE_STAND)) << npc->GetCurSchedule()->GetName();
	EXPECT_TRUE(Policing(npc)->TargetIsHostile());

	// With a player in the level the stand ends by itself, and the next choice calms the officer.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Visitor"));
	if (CBasePlayer* player = UTIL_GetLocalPlayer())
		player->SetAbsOrigin(Vector(0, -300, 0));
	// Seven seconds outlasts what is left of the stand, so the officer makes a new choice. Only
	// such a choice calms it, as the checks before the player joined showed it still hostile after
	// the span had ended.
	RunTicks(static_cast<int>(7.0f / g_engineGlobals->interval_per_tick));
	EXPECT_FALSE(Policing(npc)->TargetIsHostile()) << "still in " << npc->GetCurSchedule()->GetName();
	EXPECT_EQ(npc->GetEnemy(), nullptr);
	EXPECT_NE(npc->GetState(), NPC_STATE_COMBAT);
	TestHost().Clients().Disconnect(1, "done");
}

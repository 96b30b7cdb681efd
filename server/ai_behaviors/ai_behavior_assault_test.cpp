// Staged assaults: rally point choice, cues, and an NPC walking a chain of assault points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/brodel0/profile.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"
#include "server/entity/entitylist.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_network.h"
#include "server/entry/gamestringpool.h"

namespace
{
// Scenes are built from entities created by class name and fed text key values, so the key names
// and their parsing are under test along with the behavior itself.
class AssaultTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The slab's top lies at z = 0, the height at which most NPCs here are spawned, and it
		// reaches 2048 units out from the origin, well past the farthest point used at 900.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	// Keys go in before DispatchSpawn so that the entity's spawn code already sees them. The class
	// name must be a registered one, as the new entity is used at once.
	static CBaseEntity* Spawn(const char* className, const char* name, const Vector& origin, NPCKeys keys = {})
	{
		CBaseEntity* entity = CreateEntityByName(className);
		entity->KeyValue("targetname", name);
		for (const auto& key : keys)
			entity->KeyValue(key.first, key.second);
		entity->SetAbsOrigin(origin);
		DispatchSpawn(entity);
		return entity;
	}
	// The default assault point name is "ap1", so a test that keeps the default must also spawn a
	// point of that name for SetParameters to find. The numbers are passed as text because they
	// travel as key values.
	static CRallyPoint* Rally(const char* name, const Vector& origin, const char* priority,
							  const char* assaultPoint = "ap1", const char* delay = "0")
	{
		return static_cast<CRallyPoint*>(Spawn("assault_rallypoint", name, origin,
											   {{"priority", priority}, {"assaultpoint", assaultPoint},
												{"assaultdelay", delay}}));
	}
	static CAssaultPoint* Point(const char* name, const Vector& origin, NPCKeys keys = {})
	{
		return static_cast<CAssaultPoint*>(Spawn("assault_assaultpoint", name, origin, keys));
	}
	// Spawns the sample class that carries the assault behavior; SpawnGenericNPC without that
	// class name gives an NPC with no such behavior.
	static CAI_BaseNPC* Soldier(const char* name, const Vector& origin)
	{
		return SpawnGenericNPC(name, origin, {}, "npc_behavior_sample");
	}
	// FindAssaultBehavior returns null for an NPC without the behavior, and the result is
	// dereferenced here, so pass only NPCs that have one.
	static CAI_AssaultBehavior& Assault(CAI_BaseNPC* npc) { return *FindAssaultBehavior(npc); }
};
} // namespace

// Four NPCs choose from the same spot, one after another. Priority 2 beats the priority 1 point
// only 10 units away, and among the two of priority 2 the one at 200 units beats the one at 500.
TEST_F(AssaultTest, RallyPointsGoByPriorityThenDistanceAndNeverBelowZero)
{
	CRallyPoint* low = Rally("rally", Vector(10, 0, 0), "1");
	CRallyPoint* farHigh = Rally("rally", Vector(500, 0, 0), "2");
	CRallyPoint* nearHigh = Rally("rally", Vector(200, 0, 0), "2");
	Rally("rally", Vector(0, 10, 0), "-1");
	Point("ap1", Vector(800, 0, 0));

	// The order of the rows matters: every successful claim locks its point, which takes it out of
	// the next NPC's choice. The fourth finds just the point of priority -1 free and gets nothing.
	const struct
	{
		const char* npc;
		CRallyPoint* claimed;
	} cases[] = {{"first", nearHigh}, {"second", farHigh}, {"third", low}, {"fourth", nullptr}};
	DeveloperLevel developer(1);
	const CProfileNode* scope = ProfileGetNode("CAI_AssaultBehavior::SetParameters", "NPCs");
	// The profile node may already hold entries from earlier choices in the same process, so only
	// the growth of its counter is compared.
	const uint64_t entered = scope->m_nEntries;
	for (const auto& c : cases)
	{
		// The NPCs stay alive through the loop. A lock is a handle to its holder, so removing one
		// would free its point for the next row.
		CAI_BaseNPC* npc = Soldier(c.npc, Vector(0, 0, 0));
		qv::LogCapture log;
		Assault(npc).SetParameters("rally", CUE_ENTITY_INPUT);
		EXPECT_EQ(Assault(npc).GetRallyPoint(), c.claimed) << c.npc;
		if (c.claimed)
		{
			EXPECT_EQ(c.claimed->m_hLockedBy.Get(), npc) << c.npc;
			EXPECT_EQ(Assault(npc).m_AssaultCue, CUE_ENTITY_INPUT);
		}
		else
		{
			EXPECT_TRUE(log.Contains("npc_behavior_sample Didn't find a best rally point!")) << log.Text();
			EXPECT_EQ(Assault(npc).m_AssaultCue, CUE_NO_ASSAULT);
		}
	}
	// One entry per row, which includes the fourth, whose search fails.
	EXPECT_EQ(scope->m_nEntries, entered + 4) << "each choice is timed under the NPCs' budget";
	// Unlocking belongs to the holder alone.
	EXPECT_FALSE(low->Unlock(nullptr));
	// The holder by now is the third NPC, whose handle is read back from the point itself.
	EXPECT_TRUE(low->Unlock(low->m_hLockedBy.Get()));
	EXPECT_TRUE(low->Lock(nullptr));
	EXPECT_FALSE(low->IsLocked()) << "a lock by nobody leaves the point free";
}

// Two ways to end up without an assault: a name that belongs to another kind of entity, and a
// rally point whose assault point does not exist. In both the cue stays at CUE_NO_ASSAULT.
TEST_F(AssaultTest, MissingRallyOrAssaultPointsGiveNoAssault)
{
	Point("ap1", Vector(800, 0, 0));
	Rally("rally", Vector(100, 0, 0), "0", "nowhere");
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	DeveloperLevel developer(1);
	{
		qv::LogCapture log;
		Assault(npc).SetParameters("ap1", CUE_DONT_WAIT); // the first of that name is no rally point
		EXPECT_TRUE(log.Contains("Didn't find a best rally point!")) << log.Text();
	}
	// The earlier capture ended with its block, so this one holds the second call's output alone.
	qv::LogCapture log;
	Assault(npc).SetParameters("rally", CUE_DONT_WAIT);
	EXPECT_TRUE(log.Contains("**ERROR: Can't find assault point named: nowhere")) << log.Text();
	EXPECT_EQ(Assault(npc).m_AssaultCue, CUE_NO_ASSAULT);
	EXPECT_FALSE(Assault(npc).CanSelectSchedule());
}

// The rows write both cue fields directly, past SetParameters and ReceiveAssaultCue, so that
// PollAssaultCue is judged on its own. A commander's cue makes the NPC ready even when it waits
// for something else or for nothing, while an entity input does not help an NPC that expects no
// assault.
TEST_F(AssaultTest, CuesArePolledByWhatTheNPCWaitsFor)
{
	Rally("rally", Vector(100, 0, 0), "0");
	Point("ap1", Vector(800, 0, 0));
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	CAI_AssaultBehavior& assault = Assault(npc);
	const struct
	{
		int expected;
		int received;
		bool hearCombat;
		bool ready;
	} cases[] = {
		{CUE_ENTITY_INPUT, CUE_NO_ASSAULT, false, false}, {CUE_ENTITY_INPUT, CUE_ENTITY_INPUT, false, true},
		{CUE_ENTITY_INPUT, CUE_COMMANDER, false, true},	  {CUE_PLAYER_GUNFIRE, CUE_NO_ASSAULT, false, false},
		{CUE_PLAYER_GUNFIRE, CUE_NO_ASSAULT, true, true}, {CUE_DONT_WAIT, CUE_NO_ASSAULT, false, true},
		{CUE_NO_ASSAULT, CUE_ENTITY_INPUT, true, false},  {CUE_NO_ASSAULT, CUE_COMMANDER, false, true},
	};
	for (const auto& c : cases)
	{
		assault.m_AssaultCue = c.expected;
		assault.m_ReceivedAssaultCue = c.received;
		// One NPC serves every row, so the condition has to be cleared as well as set, or the
		// gunfire row would leak into those after it.
		if (c.hearCombat)
			npc->SetCondition(COND_HEAR_COMBAT);
		else
			npc->ClearCondition(COND_HEAR_COMBAT);
		EXPECT_EQ(assault.PollAssaultCue(), c.ready) << c.expected << " " << c.received << " " << c.hearCombat;
	}
	// Polling also writes: with CUE_DONT_WAIT expected, it records that cue as received.
	assault.m_AssaultCue = CUE_DONT_WAIT;
	assault.m_ReceivedAssaultCue = CUE_NO_ASSAULT;
	assault.PollAssaultCue();
	EXPECT_EQ(assault.m_ReceivedAssaultCue, CUE_DONT_WAIT) << "going at once counts as the cue received";
}

// Exactly 36 units still counts as being at the point, and 37 does not. The NPC is spawned 40
// units up: measured in three dimensions the first row would be about 53.8 units away and would
// fail.
TEST_F(AssaultTest, AtTheRallyPointANPCPushedAwayReturnsOnlyPast36Units)
{
	CRallyPoint* rally = Rally("rally", Vector(0, 0, 0), "0");
	Point("ap1", Vector(800, 0, 0));
	const struct
	{
		float offset;
		int schedule;
	} cases[] = {{36.0f, CAI_AssaultBehavior::SCHED_HOLD_RALLY_POINT},
				 {37.0f, CAI_AssaultBehavior::SCHED_MOVE_TO_RALLY_POINT}};
	for (const auto& c : cases)
	{
		CAI_BaseNPC* npc = Soldier("grunt", Vector(c.offset, 0, 40)); // height does not count
		CAI_AssaultBehavior& assault = Assault(npc);
		// Frees the point by hand, so that this row's claim does not hang on when the previous
		// holder's handle went null.
		rally->m_hLockedBy = nullptr;
		assault.SetParameters("rally", CUE_ENTITY_INPUT);
		// Arrival is faked, since the distance check concerns an NPC that has already reached the
		// point.
		assault.m_bHitRallyPoint = true;
		EXPECT_EQ(assault.SelectSchedule(), c.schedule) << c.offset;
		// SelectSchedule clears the flag as it sends the NPC back, so the NPC has to arrive anew.
		EXPECT_EQ(assault.m_bHitRallyPoint, c.offset <= 36.0f);
		UTIL_Remove(npc);
		// The tick lets the removal take effect before the next NPC is spawned under the same
		// name.
		RunTicks(1);
	}
}

TEST_F(AssaultTest, DiversionSuspendsTheBehaviorForFourSecondsAfterAnEnemy)
{
	Rally("rally", Vector(100, 0, 0), "0");
	Point("ap1", Vector(800, 0, 0), {{"allowdiversion", "1"}});
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	CAI_AssaultBehavior& assault = Assault(npc);
	assault.SetParameters("rally", CUE_DONT_WAIT);
	EXPECT_TRUE(assault.CanSelectSchedule());
	const float now = g_engineGlobals->curtime;
	assault.m_flLastSawAnEnemyAt = now - 3.9f;
	EXPECT_FALSE(assault.CanSelectSchedule());
	EXPECT_TRUE(assault.m_bDiverting);
	// Cleared first, so that finding the condition set below proves that the return from the
	// diversion raised it.
	npc->ClearCondition(COND_PROVOKED);
	assault.m_flLastSawAnEnemyAt = now - 4.0f;
	EXPECT_TRUE(assault.CanSelectSchedule());
	EXPECT_FALSE(assault.m_bDiverting);
	EXPECT_TRUE(npc->HasCondition(COND_PROVOKED)) << "back from a diversion the NPC reconsiders at once";

	// A deferred behavior declines until the time has passed.
	assault.m_flTimeDeferScheduleSelection = now + 1.0f;
	EXPECT_FALSE(assault.CanSelectSchedule());
	assault.m_flTimeDeferScheduleSelection = 0.0f;

	// A vanished point ends the assault.
	UTIL_Remove(gEntList.FindEntityByName(nullptr, "ap1"));
	// After the tick the behavior's handle to the removed point reads null, which is what the next
	// call has to notice.
	RunTicks(1);
	EXPECT_FALSE(assault.CanSelectSchedule());
	EXPECT_EQ(assault.m_AssaultCue, CUE_NO_ASSAULT);
}

// ClearAssaultPoint is called directly, with no walking. The first two calls move on to ap2 and
// ap3 and keep both the cue and the rally point's lock; the third finds no next point and gives
// both up.
TEST_F(AssaultTest, ClearingWalksTheChainAndFiresTheClearOnlyAtTheEnd)
{
	Rally("rally", Vector(100, 0, 0), "0");
	Point("ap1", Vector(300, 0, 0), {{"nextassaultpoint", "ap2"}, {"assaultgroup", "squadhints"}});
	Point("ap2", Vector(500, 0, 0), {{"nextassaultpoint", "ap3"}});
	CAssaultPoint* last = Point("ap3", Vector(700, 0, 0), {{"assaultgroup", "squadhints"}});
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	CAI_AssaultBehavior& assault = Assault(npc);
	assault.SetParameters("rally", CUE_DONT_WAIT);
	// Kept in a local so that the lock can still be checked after the assault has ended.
	CRallyPoint* rally = assault.GetRallyPoint();
	// This equals the assaultgroup of ap3, so the last clear has a matching group to take off the
	// NPC.
	npc->SetHintGroup(AllocPooledString("squadhints"));

	const char* expected[] = {"ap2", "ap3"};
	for (const char* name : expected)
	{
		// Set by hand before each clear, so that the reset checked below is a real change.
		assault.m_bHitAssaultPoint = true;
		assault.ClearAssaultPoint();
		EXPECT_STREQ(STRING(assault.GetAssaultPoint()->GetEntityName()), name);
		EXPECT_FALSE(assault.m_bHitAssaultPoint);
		EXPECT_EQ(assault.m_AssaultCue, CUE_DONT_WAIT);
	}
	EXPECT_TRUE(rally->IsLocked());
	assault.ClearAssaultPoint();
	EXPECT_EQ(assault.GetAssaultPoint(), last);
	EXPECT_EQ(assault.m_AssaultCue, CUE_NO_ASSAULT);
	EXPECT_FALSE(rally->IsLocked());
	EXPECT_EQ(npc->GetHintGroup(), STRING_NONE) << "the assault group is given up at the end";
}

// The goal hands its rally point name and cue to its actors on Activate, and BeginAssault then
// delivers the cue they wait for. Key value "1" is CUE_ENTITY_INPUT, so the poll says no until
// that input arrives.
TEST_F(AssaultTest, AGoalStartsTheAssaultAndBeginAssaultCuesItsActors)
{
	Rally("rally", Vector(100, 0, 0), "0");
	// A rally point has room for one holder, so two actors with the behavior need two points of
	// the same name.
	Rally("rally", Vector(100, 100, 0), "0");
	Point("ap1", Vector(300, 0, 0));
	CAI_BaseNPC* first = Soldier("squad", Vector(0, 0, 0));
	CAI_BaseNPC* second = Soldier("squad", Vector(0, 100, 0));
	SpawnGenericNPC("squad", Vector(0, 200, 0)); // no assault behavior: nothing happens to it
	CBaseEntity* goal =
		Spawn("ai_goal_assault", "goal", Vector(0, 0, 0), {{"Actor", "squad"}, {"rallypoint", "rally"}, {"AssaultCue", "1"}});
	goal->AcceptInput("Activate", nullptr, nullptr, variant_t(), 0);
	for (CAI_BaseNPC* npc : {first, second})
	{
		EXPECT_NE(Assault(npc).GetRallyPoint(), nullptr);
		EXPECT_EQ(Assault(npc).m_AssaultCue, CUE_ENTITY_INPUT);
		EXPECT_FALSE(Assault(npc).PollAssaultCue());
	}
	EXPECT_NE(Assault(first).GetRallyPoint(), Assault(second).GetRallyPoint());

	goal->AcceptInput("BeginAssault", nullptr, nullptr, variant_t(), 0);
	for (CAI_BaseNPC* npc : {first, second})
	{
		EXPECT_TRUE(Assault(npc).PollAssaultCue());
		EXPECT_TRUE(npc->HasCondition(COND_PROVOKED));
	}

	// Read before Deactivate, because the test needs the point itself to see that its lock was
	// freed.
	CRallyPoint* held = Assault(first).GetRallyPoint();
	goal->AcceptInput("Deactivate", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(Assault(first).m_AssaultCue, CUE_NO_ASSAULT);
	EXPECT_FALSE(held->IsLocked()) << "losing the goal frees the rally point";
}

// The whole route is run by the schedules and the navigator, with no state set by hand after
// SetParameters. The short delay and timeouts of 0.5 seconds keep the waits from filling the tick
// limit.
TEST_F(AssaultTest, AnNPCRunsTheWholeChainFromRallyPointToTheLastClear)
{
	Rally("rally", Vector(100, 0, 0), "0", "ap1", "0.5");
	Point("ap1", Vector(250, 0, 0), {{"nextassaultpoint", "ap2"}, {"assaulttimeout", "0.5"}});
	Point("ap2", Vector(250, 150, 0), {{"nextassaultpoint", "ap3"}, {"assaulttimeout", "0.5"}});
	Point("ap3", Vector(100, 150, 0), {{"assaulttimeout", "0.5"}});
	// Each output removes a marker of its own, so a marker gone is an output fired.
	const char* arrivals[][2] = {{"rally", "arrived_rally"}, {"ap1", "arrived_1"}, {"ap2", "arrived_2"}, {"ap3", "arrived_3"}};
	for (const auto& arrival : arrivals)
	{
		CreateTestEntity(arrival[1]);
		// The text holds target, input, parameter, delay and the number of times to fire, where -1
		// means without limit. "arrived_1,Kill,,0,-1" therefore removes the entity arrived_1 at
		// once.
		gEntList.FindEntityByName(nullptr, arrival[0])->KeyValue("OnArrival", (std::string(arrival[1]) + ",Kill,,0,-1").c_str());
	}
	// Both middle points aim their clear output at this one marker, so a single early firing by
	// either is enough to remove it.
	CreateTestEntity("cleared_early");
	CreateTestEntity("cleared_last");
	for (const char* name : {"ap1", "ap2"})
		gEntList.FindEntityByName(nullptr, name)->KeyValue("OnAssaultClear", "cleared_early,Kill,,0,-1");
	gEntList.FindEntityByName(nullptr, "ap3")->KeyValue("OnAssaultClear", "cleared_last,Kill,,0,-1");
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	CAI_AssaultBehavior& assault = Assault(npc);
	RunTicks(2);
	assault.SetParameters("rally", CUE_DONT_WAIT);
	bool hitRally = false;
	qv::LogCapture quiet; // the sample model lacks the turning gestures
	// The limit of 3000 ticks turns a stuck NPC into a failed check instead of an endless loop.
	for (int tick = 0; tick < 3000 && assault.m_AssaultCue != CUE_NO_ASSAULT; ++tick)
	{
		RunTicks(1);
		// Remembered across ticks, since the flag's value after the assault need not show that the
		// rally point was reached.
		hitRally = hitRally || assault.m_bHitRallyPoint;
	}
	EXPECT_TRUE(hitRally);
	EXPECT_EQ(assault.m_AssaultCue, CUE_NO_ASSAULT) << "the chain was not finished";
	EXPECT_LT((npc->GetAbsOrigin() - Vector(100, 150, 0)).Length2D(), 40.0f);
	// Outputs may still be queued when the loop ends; two more ticks deliver them before the
	// markers are looked up.
	RunTicks(2);
	for (const auto& arrival : arrivals)
		EXPECT_EQ(gEntList.FindEntityByName(nullptr, arrival[1]), nullptr) << arrival[0] << " fired no OnArrival";
	EXPECT_NE(gEntList.FindEntityByName(nullptr, "cleared_early"), nullptr) << "OnAssaultClear fired before the last point";
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "cleared_last"), nullptr);
}

// Of the four rows only the second holds the NPC: its point has no time limit, is not cleared on
// arrival and has nothing after it. Changing one of these three is enough to let the announcement
// clear it.
TEST_F(AssaultTest, TheLastPointHoldsTheNPCOnlyWhenItNeverTimesOut)
{
	const struct
	{
		const char* neverTimeout;
		const char* spawnflags;
		const char* next;
		bool cleared;
	} cases[] = {
		{"0", "0", "", true},
		{"1", "0", "", false},
		{"1", "1", "", true},	// cleared on arrival wins
		{"1", "0", "ap9", true}, // a next point to go to
	};
	// The last row names this point as the next one, so it has to exist for the chain to move on.
	Point("ap9", Vector(900, 0, 0));
	Rally("rally", Vector(100, 0, 0), "0");
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	CAI_AssaultBehavior& assault = Assault(npc);
	const ScheduleTask announce = {CAI_AssaultBehavior::TASK_ANNOUNCE_CLEAR, 0.0f};
	for (const auto& c : cases)
	{
		CAssaultPoint* point = Point("ap1", Vector(300, 0, 0),
									 {{"nevertimeout", c.neverTimeout}, {"spawnflags", c.spawnflags}, {"nextassaultpoint", c.next}});
		// The second row leaves the NPC holding the rally point, and SetParameters passes over
		// locked points. Before the first row there is no rally point yet, hence the test for
		// null.
		assault.GetRallyPoint() ? (void)assault.GetRallyPoint()->Unlock(npc) : (void)0;
		assault.SetParameters("rally", CUE_DONT_WAIT);
		ASSERT_EQ(assault.GetAssaultPoint(), point);
		assault.StartTask(&announce);
		// A clear shows in one of two ways: the assault is over, or, as in the last row, the
		// behavior has moved on to another point.
		const bool cleared = assault.m_AssaultCue == CUE_NO_ASSAULT || assault.GetAssaultPoint() != point;
		EXPECT_EQ(cleared, c.cleared) << c.neverTimeout << " " << c.spawnflags << " " << c.next;
		// The old "ap1" must be gone before the next row spawns its own, or the lookup by name
		// could find the wrong one.
		UTIL_Remove(point);
		RunTicks(1);
	}
}

TEST_F(AssaultTest, ClearOnContactEndsTheWaitAtTheSightOfAnEnemy)
{
	Rally("rally", Vector(100, 0, 0), "0");
	// Sixty seconds cannot pass within the test, so a clear seen here comes from the contact and
	// not from the timeout.
	CAssaultPoint* point = Point("ap1", Vector(300, 0, 0), {{"assaulttimeout", "60"}});
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	CAI_AssaultBehavior& assault = Assault(npc);
	assault.SetParameters("rally", CUE_DONT_WAIT);
	const ScheduleTask wait = {CAI_AssaultBehavior::TASK_AWAIT_ASSAULT_TIMEOUT, 0.0f};
	const ScheduleTask move = {TASK_WAIT_FOR_MOVEMENT, 0.0f};
	npc->SetCondition(COND_SEE_ENEMY);
	assault.StartTask(&wait);
	assault.RunTask(&wait);
	EXPECT_FALSE(npc->IsWaitFinished());
	EXPECT_EQ(assault.m_AssaultCue, CUE_DONT_WAIT) << "without clear on contact the NPC waits on";

	variant_t yes;
	yes.SetBool(true);
	point->AcceptInput("SetClearOnContact", nullptr, nullptr, yes, 0);
	ASSERT_TRUE(point->m_bClearOnContact);
	// The enemy is noticed in the movement task too, not just while waiting at the point. With no
	// next point, the clear ends the assault.
	assault.RunTask(&move);
	EXPECT_EQ(assault.m_AssaultCue, CUE_NO_ASSAULT) << "seeing an enemy on the way clears the point";
}

TEST_F(AssaultTest, TheAssaultAndTheStandoffSurviveASaveAndLoad)
{
	Rally("rally", Vector(100, 0, 0), "0");
	Point("ap1", Vector(300, 0, 0), {{"nextassaultpoint", "ap2"}});
	Point("ap2", Vector(500, 0, 0));
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	Assault(npc).SetParameters("rally", CUE_ENTITY_INPUT);
	// Set to values that differ from the defaults, so that a field left out of the save would
	// show.
	Assault(npc).m_bHitRallyPoint = true;
	Assault(npc).m_flLastSawAnEnemyAt = 1.5f;
	CBaseEntity* goal = Spawn("ai_goal_standoff", "standoff", Vector(0, 0, 0),
							  {{"Actor", "grunt"}, {"Aggressiveness", "5"}, {"CustomMinShots", "7"}});
	goal->AcceptInput("Activate", nullptr, nullptr, variant_t(), 0);
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());

	// Pointers from before the reload no longer refer to live entities, so the NPC is found again
	// by name.
	auto* restored = static_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "grunt"));
	ASSERT_NE(restored, nullptr);
	CAI_AssaultBehavior& assault = Assault(restored);
	EXPECT_EQ(assault.m_AssaultCue, CUE_ENTITY_INPUT);
	EXPECT_TRUE(assault.m_bHitRallyPoint);
	EXPECT_FLOAT_EQ(assault.m_flLastSawAnEnemyAt, 1.5f);
	ASSERT_NE(assault.GetRallyPoint(), nullptr);
	EXPECT_EQ(assault.GetRallyPoint()->m_hLockedBy.Get(), restored) << "the lock is a handle and comes back as one";
	EXPECT_STREQ(STRING(assault.GetAssaultPoint()->m_NextAssaultPointName), "ap2");

	CAI_StandoffBehavior* standoff = FindStandoffBehavior(restored);
	ASSERT_NE(standoff, nullptr);
	EXPECT_TRUE(standoff->IsActive());
	EXPECT_EQ(standoff->GetParameters().minShots, 7);
	EXPECT_FLOAT_EQ(standoff->GetParameters().minTimeShots, 2.5f) << "the custom set starts from the default one";
	EXPECT_FALSE(standoff->HasStandoffGoalPosition()) << "no goal position stays none";
	EXPECT_EQ(standoff->GetStandoffGoal(), gEntList.FindEntityByName(nullptr, "standoff"));
}

// At the rally point a position must lie closer than 36 units, so 35 passes and 36 fails; away
// from it the distance does not matter. The positions are 50 units up, where the first row would
// be about 61 units off if height counted.
TEST_F(AssaultTest, WaitingAtAPointTheNPCShootsFromNowhereFartherThan36Units)
{
	CRallyPoint* rally = Rally("rally", Vector(100, 0, 0), "0");
	Point("ap1", Vector(800, 0, 0));
	CAI_BaseNPC* npc = Soldier("grunt", Vector(100, 0, 0));
	CAI_AssaultBehavior& assault = Assault(npc);
	assault.SetParameters("rally", CUE_ENTITY_INPUT);
	// A plain node's position counts as much as a hint's.
	const struct
	{
		float offset;
		bool hinted;
		bool atRally;
		bool match;
	} cases[] = {{35.0f, true, true, true},	   {36.0f, true, true, false},	{36.0f, false, true, false},
				 {35.0f, false, true, true},   {36.0f, true, false, true},	{500.0f, false, false, true}};
	for (const auto& c : cases)
	{
		const Vector position = rally->GetAbsOrigin() + Vector(c.offset, 0, 50); // height does not count
		CAI_Hint* hint = nullptr;
		if (c.hinted)
		{
			HintNodeData data;
			data.vecPosition = position;
			hint = CAI_HintManager::CreateHint(&data);
			ASSERT_NE(hint, nullptr);
		}
		CAI_Node node(0, position, 0.0f);
		assault.m_bHitRallyPoint = c.atRally;
		EXPECT_EQ(assault.IsHintGroupMatch(position, &node, hint), c.match)
			<< c.offset << (c.hinted ? " hint " : " node ") << c.atRally;
		// Removed so that no later row meets a hint left over from this one.
		if (hint)
			UTIL_Remove(hint);
		RunTicks(1);
	}
}

// Hints under the host: the search's criteria steps and cursor, the nearest of
// equals, locks and their owners, the hint's field of view and the dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"

namespace
{
// Takes every hint type below 50.
class CHintUserNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CHintUserNPC, CAI_BaseNPC);
	// The cut at 50 lets a test have a hint refused by the NPC itself: type 60 fails here while
	// type 5 passes.
	bool IsValidHintType(CAI_Hint* hint) override { return hint->HintType() < 50; }
};
} // namespace
QV_ENTITY_FACTORY(test_hint_user, CHintUserNPC);

namespace
{
class HintTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// Set before a test spawns its NPCs, so their AI does not run and cannot take or release a
		// hint by itself.
		CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
		// The cursor is static and outlives a test; left over, it would decide where the first
		// search of the next one begins.
		CAI_HintManager::ResetCursor();
	}
	void TearDown() override
	{
		// Clears the whole word, so a test may set further debug bits without undoing them.
		CAI_BaseNPC::m_nDebugBits = 0;
		EntityLevelTest::TearDown();
	}
	// Builds a hint with no node behind it: nNodeID keeps its -1. The node data is assigned whole,
	// after the key value and before the spawn. The field of view is a member outside that data,
	// so the assignment leaves it alone; without fov it keeps its 360 degrees.
	static CAI_Hint* Hint(int type, const Vector& origin, const char* fov = nullptr, float yaw = 0.0f)
	{
		HintNodeData data;
		data.nHintType = static_cast<int16_t>(type);
		data.vecPosition = origin;
		CAI_Hint* hint = static_cast<CAI_Hint*>(CreateEntityByName("ai_hint"));
		if (fov)
			hint->KeyValue("nodeFOV", fov);
		hint->SetAbsOrigin(origin);
		hint->SetLocalAngles(QAngle(0, yaw, 0));
		hint->m_NodeData = data;
		DispatchSpawn(hint);
		return hint;
	}
	static CAI_BaseNPC* User(const char* name, const Vector& origin = Vector(0, 0, 0))
	{
		return SpawnGenericNPC(name, origin, {}, "test_hint_user");
	}
};

// A search without the nearest flag goes on from the cursor, so two fitting hints are handed out
// alternately and the third search is back at the first. The test does not fix which of the two
// comes first.
TEST_F(HintTest, FirstValidSearchesTakeTurnsAndNearestTakesTheLaterOfEquals)
{
	CAI_Hint* a = Hint(5, Vector(100, 0, 0));
	CAI_Hint* b = Hint(5, Vector(-100, 0, 0));
	Hint(6, Vector(10, 0, 0)); // another type: never found
	CHintCriteria criteria;
	criteria.SetHintType(5);
	CAI_Hint* first = CAI_HintManager::FindHint(Vector(0, 0, 0), criteria);
	CAI_Hint* second = CAI_HintManager::FindHint(Vector(0, 0, 0), criteria);
	CAI_Hint* third = CAI_HintManager::FindHint(Vector(0, 0, 0), criteria);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_NE(first, second);
	EXPECT_EQ(third, first);
	EXPECT_TRUE((first == a || first == b) && (second == a || second == b));

	// Newest first: the walk meets b, then a; a, as near, comes later and wins.
	CAI_HintManager::ResetCursor();
	criteria.SetFlags(bits_HINT_NODE_NEAREST);
	EXPECT_EQ(CAI_HintManager::FindHint(Vector(0, 0, 0), criteria), a);
	EXPECT_EQ(CAI_HintManager::Cursor(), a);
	// From here b is 10 units away and a 190, so distance decides even though the cursor stands on
	// a.
	EXPECT_EQ(CAI_HintManager::FindHint(Vector(-90, 0, 0), criteria), b);

	CHintCriteria range;
	range.SetHintTypeRange(6, 5);
	EXPECT_EQ(range.GetFirstHintType(), 5);
	EXPECT_EQ(range.GetLastHintType(), 6);
}

// Each case bends one thing, in the hint or in the criteria, and asks whether the hint still
// passes for an idle NPC at the origin, 100 units away.
TEST_F(HintTest, CriteriaStepsRejectInOrder)
{
	CAI_BaseNPC* npc = User("npc");
	npc->SetState(NPC_STATE_IDLE);
	CAI_Hint* hint = Hint(5, Vector(100, 0, 0));
	struct Case
	{
		const char* name;
		// A plain function pointer: the lambdas in the table capture nothing and can change only
		// the two objects they are given.
		void (*prepare)(CAI_Hint*, CHintCriteria&);
		bool valid;
	} cases[] = {
		{"plain", [](CAI_Hint*, CHintCriteria&) {}, true},
		{"default states take any state", [](CAI_Hint* h, CHintCriteria&) { h->m_NodeData.minState = 1; }, true},
		{"alert and up rejects idle", [](CAI_Hint* h, CHintCriteria&) { h->m_NodeData.minState = 2; }, false},
		{"disabled", [](CAI_Hint* h, CHintCriteria&) { h->m_NodeData.iDisabled = 1; }, false},
		{"wrong type", [](CAI_Hint*, CHintCriteria& c) { c.SetHintType(7); }, false},
		{"type in range", [](CAI_Hint*, CHintCriteria& c) { c.SetHintTypeRange(4, 6); }, true},
		{"type not handled", [](CAI_Hint* h, CHintCriteria&) { h->m_NodeData.nHintType = 60; }, false},
		{"other group", [](CAI_Hint*, CHintCriteria& c) { c.SetGroup(AllocPooledString("lobby")); }, false},
		{"inside include", [](CAI_Hint*, CHintCriteria& c) { c.AddIncludePosition(Vector(0, 0, 0), 101); }, true},
		{"on the include's edge", [](CAI_Hint*, CHintCriteria& c) { c.AddIncludePosition(Vector(0, 0, 0), 100); },
		 false},
		{"inside exclude", [](CAI_Hint*, CHintCriteria& c) { c.AddExcludePosition(Vector(90, 0, 0), 20); }, false},
	};
	// Zones compare squared distances strictly. The hint is 100 units from the include's centre:
	// radius 101 gives 10000 < 10201 and passes, radius 100 gives 10000 < 10000 and fails. The
	// exclude at x = 90 is 10 units away, well within its 20.
	for (const Case& test : cases)
	{
		// Wipes what the previous case changed. The stored vecPosition goes too, so the zone cases
		// rest on the entity's own origin.
		hint->m_NodeData = HintNodeData();
		hint->m_NodeData.nHintType = 5;
		CHintCriteria criteria;
		test.prepare(hint, criteria);
		// Declared inside the loop, so nothing a call writes through the pointer reaches the next
		// case.
		float best = 56755.84f;
		EXPECT_EQ(hint->IsValidForNPC(npc, criteria, npc->GetAbsOrigin(), &best), test.valid) << test.name;
	}

	// Without an NPC the state and type acceptance are not asked.
	hint->m_NodeData.minState = 2;
	// Either this type or the raised minState would turn the idle NPC away; with a null NPC both
	// pass.
	hint->m_NodeData.nHintType = 60;
	CHintCriteria any;
	float best = 56755.84f;
	EXPECT_TRUE(hint->IsValidForNPC(nullptr, any, Vector(0, 0, 0), &best));
}

TEST_F(HintTest, FindHintForAnNPCSearchesItsRadiusAndLocks)
{
	CAI_BaseNPC* npc = User("npc");
	CAI_Hint* hint = Hint(5, Vector(100, 0, 0));
	const Vector at(0, 0, 0);
	EXPECT_EQ(CAI_HintManager::FindHint(npc, 5, 0, 0.0f, &at), nullptr) << "a zone of radius 0 holds nothing";
	EXPECT_EQ(CAI_HintManager::FindHint(npc, 5, 0, 200.0f), hint);
	// This overload needs an NPC and answers null without one, unlike the search by position and
	// criteria.
	EXPECT_EQ(CAI_HintManager::FindHint(nullptr, 5, 0, 200.0f), nullptr);
	// With a single fitting hint the random pick has one possible result.
	EXPECT_EQ(CAI_HintManager::FindHint(npc, 5, bits_HINT_NODE_RANDOM, 200.0f), hint);

	CAI_BaseNPC* other = User("other");
	ASSERT_TRUE(hint->Lock(npc));
	EXPECT_TRUE(hint->IsLocked());
	EXPECT_TRUE(hint->IsLockedBy(npc));
	EXPECT_TRUE(hint->Lock(npc)) << "its own lock again";
	EXPECT_FALSE(hint->Lock(other));
	EXPECT_EQ(CAI_HintManager::FindHint(other, 5, 0, 200.0f), nullptr);

	// Unlocking with a delay gives up the owner but keeps the hint closed until the delay has run
	// out, and IsLocked reports both conditions alike.
	hint->Unlock(2.0f);
	EXPECT_TRUE(hint->IsLocked()) << "timed out";
	// Half a second past the delay; moving the clock is enough, no think has to run.
	g_engineGlobals->curtime += 2.5f;
	EXPECT_FALSE(hint->IsLocked());

	// An owner that is gone holds nothing.
	ASSERT_TRUE(hint->Lock(npc));
	// The hint holds its owner through an entity handle, which stops resolving once the NPC is
	// removed, so the lock lapses without an Unlock.
	UTIL_RemoveImmediate(npc);
	EXPECT_FALSE(hint->IsLocked());
	EXPECT_TRUE(hint->Lock(other));
}

// The angle is the full width of the cone: 90 degrees reach 45 to each side of the hint's yaw of
// 0, so an NPC at 40 degrees is inside and one at 50 outside.
TEST_F(HintTest, TheHintsFieldOfViewIsHalfItsAngleEachSide)
{
	CAI_Hint* hint = Hint(5, Vector(0, 0, 0), "90");
	CAI_Hint* all = Hint(5, Vector(0, 0, 0));
	// Places an NPC on a circle of 100 units round the hint, at an angle measured from +X, the way
	// the hint faces.
	auto at = [](float degrees) {
		const float r = degrees * 3.14159265f / 180.0f;
		return User(nullptr, Vector(100 * std::cos(r), 100 * std::sin(r), 0));
	};
	CAI_BaseNPC* inside = at(40.0f);
	CAI_BaseNPC* outside = at(50.0f);
	EXPECT_TRUE(hint->IsInNodeFOV(inside));
	EXPECT_FALSE(hint->IsInNodeFOV(outside));
	EXPECT_TRUE(all->IsInNodeFOV(outside));

	CHintCriteria criteria;
	// With this flag the validity check applies the same cone to the NPC.
	criteria.SetFlags(bits_HINT_NPC_IN_NODE_FOV);
	float best = 56755.84f;
	EXPECT_FALSE(hint->IsValidForNPC(outside, criteria, Vector(0, 0, 0), &best));
	EXPECT_TRUE(hint->IsValidForNPC(inside, criteria, Vector(0, 0, 0), &best));
}

TEST_F(HintTest, DisabledHintsComeBackAndTheDumpListsEveryHint)
{
	CAI_Hint* hint = Hint(13, Vector(1, 2, 3));
	hint->m_NodeData.nEDNodeID = 7;
	EXPECT_TRUE(hint->IsViewable());
	hint->DisableForSeconds(1.0f);
	EXPECT_TRUE(hint->IsLocked());
	EXPECT_FALSE(hint->IsViewable());
	// Called directly in place of waiting out the second; the clock has not moved, yet the hint is
	// free again.
	hint->EnableThink();
	EXPECT_FALSE(hint->IsLocked());

	// Must exist before the dump, since it collects what is logged during its lifetime.
	qv::LogCapture log;
	CAI_HintManager::DumpHints();
	EXPECT_TRUE(log.Contains("(1.0, 2.0, 3.0) -- Node ID: -1; ED id 7; type 13\n")) << log.Text();
}
TEST_F(HintTest, HintTasksFindLockAndReleaseHints)
{
	CAI_BaseNPC* npc = User("npc");
	CAI_BaseNPC* other = User("other");
	CAI_Hint* hint = Hint(5, Vector(100, 0, 0));
	// Starts one task outside any schedule. The failure condition is cleared first, so a failure
	// from an earlier task does not carry over.
	auto start = [](CAI_BaseNPC* who, int taskId) {
		ScheduleTask task;
		task.iTask = taskId;
		task.flTaskData = 0.0f;
		who->ClearCondition(COND_TASK_FAILED);
		who->StartTask(&task);
	};
	start(npc, TASK_LOCK_HINTNODE);
	EXPECT_EQ(npc->ScheduleState().taskFailureCode, FAIL_NO_HINT_NODE) << "nothing held to lock";

	start(npc, TASK_FIND_LOCK_HINTNODE);
	ASSERT_TRUE(npc->TaskIsComplete());
	EXPECT_EQ(npc->GetHintNode(), hint);
	EXPECT_TRUE(hint->IsLockedBy(npc));

	// Handed over without a lock, so the task fails because of npc's lock and not for want of a
	// hint.
	other->SetHintNode(hint);
	start(other, TASK_LOCK_HINTNODE);
	EXPECT_EQ(other->ScheduleState().taskFailureCode, FAIL_ALREADY_LOCKED);
	EXPECT_EQ(other->GetHintNode(), nullptr) << "a hint it cannot lock is dropped";

	// Locking alone does not tie the hint to the schedule: a new schedule keeps it.
	npc->OnScheduleChange();
	EXPECT_EQ(npc->GetHintNode(), hint);
	EXPECT_TRUE(hint->IsLockedBy(npc));
	// A schedule that remembers the lock gives the hint up when it changes.
	ScheduleTask remember;
	remember.iTask = TASK_REMEMBER;
	// Task data is a float, so the memory's id travels as one.
	remember.flTaskData = static_cast<float>(CAI_SchedulesManager::GetMemoryID("LOCKED_HINT"));
	npc->StartTask(&remember);
	npc->OnScheduleChange();
	EXPECT_EQ(npc->GetHintNode(), nullptr);
	// The release has no delay, which is why the other NPC can find the hint right away.
	EXPECT_FALSE(hint->IsLocked());
	start(other, TASK_FIND_HINTNODE);
	EXPECT_EQ(other->GetHintNode(), hint);
	EXPECT_FALSE(hint->IsLocked()) << "finding alone does not lock";
}
// Four hints, one per state: free, owned, waiting and disabled. Their types and x positions
// differ, so each expected line belongs to exactly one of them.
TEST_F(HintTest, TheDisplayColoursEachHintByItsState)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	CAI_BaseNPC* npc = User("npc", Vector(0, 100, 0));
	Hint(5, Vector(10, 0, 0));
	CAI_Hint* owned = Hint(6, Vector(20, 0, 0));
	CAI_Hint* waiting = Hint(7, Vector(30, 0, 0));
	CAI_Hint* disabled = Hint(8, Vector(40, 0, 0));
	owned->Lock(npc);
	// Nobody held this hint; the call serves only to start its waiting time.
	waiting->Unlock(5.0f);
	disabled->m_NodeData.iDisabled = 1;
	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	// Drops whatever was drawn during the setup.
	log.clear();
	CAI_HintManager::DrawHintOverlays(0.5f, 0);
	// Compares whole lines, so position, colour and duration must all match exactly.
	auto has = [&log](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
	EXPECT_TRUE(has("text (10 6 8) (5)"));
	EXPECT_TRUE(has("box (10 0 0) (-3 -3 -3) (3 3 3) (0 0 0) rgba 0 0 255 0 0.5"));
	EXPECT_TRUE(has("line (10 0 0) (22 0 0) rgb 0 0 255 depth 0.5")) << "twelve units along its yaw";
	EXPECT_TRUE(has("box (20 0 0) (-3 -3 -3) (3 3 3) (0 0 0) rgba 255 0 0 0 0.5"));
	EXPECT_TRUE(has("box (30 0 0) (-3 -3 -3) (3 3 3) (0 0 0) rgba 200 150 10 0 0.5"));
	EXPECT_TRUE(has("box (40 0 0) (-3 -3 -3) (3 3 3) (0 0 0) rgba 100 100 100 0 0.5"));
	// The owned hint stands at (20, 0, 0); the name is drawn 6 units off on each axis.
	EXPECT_TRUE(has(std::string("text (26 6 6) ") + npc->GetDebugName())) << "the owner's name beside it";
}
} // namespace

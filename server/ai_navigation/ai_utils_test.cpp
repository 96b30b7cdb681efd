// The free pass: earned behind cover, drained while seen on its mark, lost by moving off it, refilled while
// hidden; and the peek test that keeps a long-hidden target unseen until both sides of its head show.
#include <gtest/gtest.h>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_utils.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"

namespace
{
class FreePassTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(1000, -1000, -16), Vector(3000, 1000, 0), 1);
		watcher = SpawnGenericNPC("watcher", Vector(2000, 0, 0));
		sneaker = SpawnGenericNPC("sneaker", Vector(2300, 0, 0));
		start = g_engineGlobals->curtime;
		g_engineGlobals->curtime = 100.0f;
		AI_FreePassParams_t params;
		params.timeToTrigger = 1.0f;
		params.duration = 3.0f;
		params.moveTolerance = 50.0f;
		params.refillRate = 0.5f;
		params.coverDist = 60.0f;
		pass.SetOuter(watcher);
		pass.SetParams(params);
		pass.SetPassTarget(sneaker);
		watcher->UpdateEnemyMemory(sneaker, sneaker->GetAbsOrigin());
	}
	void TearDown() override
	{
		g_engineGlobals->curtime = start;
		EntityLevelTest::TearDown();
	}
	AI_EnemyInfo_t* Memory() { return watcher->GetEnemies()->Find(sneaker); }
	// A wall across the line between the two, its near face this far in front of the sneaker.
	// Answers the wall's index among the world's boxes.
	int WallInFrontOfSneaker(float distance)
	{
		const Vector at = sneaker->GetAbsOrigin() - Vector(distance, 0, 0);
		TestHost().EngineTrace().AddWorldBox(at + Vector(-10, -40, 0), at + Vector(0, 40, 200), 1);
		return static_cast<int>(TestHost().EngineTrace().World().size()) - 1;
	}
	static void RemoveWorldBox(int index)
	{
		auto& trace = TestHost().EngineTrace();
		auto boxes = trace.World();
		boxes.erase(boxes.begin() + index);
		trace.ClearWorld();
		for (const auto& box : boxes)
			trace.AddWorldBox(box.mins, box.maxs, box.contents);
	}

	CAI_BaseNPC* watcher = nullptr;
	CAI_BaseNPC* sneaker = nullptr;
	CAI_FreePass pass;
	float start = 0.0f;
};
} // namespace

TEST_F(FreePassTest, APassIsEarnedOnlyCloseBehindCoverAfterAQuietWhile)
{
	struct Case
	{
		const char* what;
		float wallDistance; // in front of the sneaker; 0: no wall
		float seenAgo, hurtAgo;
		bool granted;
	};
	const Case cases[] = {
		{"in cover, long unseen and harmless", 20.0f, 2.0f, 50.0f, true},
		{"in the open", 0.0f, 2.0f, 50.0f, false},
		{"behind a wall far from it", 250.0f, 2.0f, 50.0f, false},
		{"seen a moment ago", 20.0f, 0.1f, 50.0f, false},
		{"seen within the trigger time", 20.0f, 0.5f, 50.0f, false},
		{"hurt the NPC within the trigger time", 20.0f, 2.0f, 0.5f, false},
	};
	for (const Case& c : cases)
	{
		const int wall = c.wallDistance > 0.0f ? WallInFrontOfSneaker(c.wallDistance) : -1;
		Memory()->timeLastSeen = g_engineGlobals->curtime - c.seenAgo;
		Memory()->timeLastReceivedDamageFrom = g_engineGlobals->curtime - c.hurtAgo;
		pass.SetTimeRemaining(0.0f);
		pass.Update();
		EXPECT_EQ(pass.HasPass(), c.granted) << c.what;
		if (c.granted)
		{
			EXPECT_FLOAT_EQ(pass.GetTimeRemaining(), 3.0f) << c.what;
		}
		if (wall >= 0)
			RemoveWorldBox(wall);
	}
}

TEST_F(FreePassTest, APassDrainsWhileSeenRefillsWhileHiddenAndEndsWhenTheTargetMovesOff)
{
	pass.SetTimeRemaining(3.0f);
	watcher->GetSenses()->SetDistLook(2048.0f);
	// Seen standing on its mark: 0.1 less each update.
	for (int i = 0; i < 5; ++i)
		pass.Update();
	EXPECT_NEAR(pass.GetTimeRemaining(), 2.5f, 1e-4f);
	EXPECT_FALSE(pass.ShouldAllowFVisible(true)) << "never seen during a pass";

	// Hidden: regained at half a second a second, never past the full pass; the mark follows the target.
	const int wall = WallInFrontOfSneaker(20.0f);
	sneaker->SetAbsOrigin(sneaker->GetAbsOrigin() + Vector(0, 30, 0));
	for (int i = 0; i < 4; ++i)
		pass.Update();
	EXPECT_NEAR(pass.GetTimeRemaining(), 2.7f, 1e-4f);
	for (int i = 0; i < 100; ++i)
		pass.Update();
	EXPECT_FLOAT_EQ(pass.GetTimeRemaining(), 3.0f);
	RemoveWorldBox(wall);

	// Seen again within the tolerance of where it hid: still draining.
	sneaker->SetAbsOrigin(sneaker->GetAbsOrigin() + Vector(0, -40, 0));
	pass.Update();
	EXPECT_NEAR(pass.GetTimeRemaining(), 2.9f, 1e-4f);
	// Beyond it: the pass ends and the NPC learns where the target is.
	const Vector off = sneaker->GetAbsOrigin() + Vector(0, -20, 0);
	sneaker->SetAbsOrigin(off);
	pass.Update();
	EXPECT_FALSE(pass.HasPass());
	EXPECT_EQ(watcher->GetEnemies()->LastKnownPosition(sneaker), off);
}

TEST_F(FreePassTest, ALongHiddenTargetIsSeenOnlyWhenBothPeekPointsShow)
{
	AI_FreePassParams_t params = pass.GetParams();
	params.peekTime = 1.0f;
	params.peekTimeAfterDamage = 1.0f;
	params.peekEyeDist = 12.0f;
	params.peekEyeDistZ = 4.0f;
	pass.SetParams(params);
	Memory()->timeLastSeen = g_engineGlobals->curtime - 5.0f;
	Memory()->timeLastReceivedDamageFrom = g_engineGlobals->curtime - 5.0f;

	EXPECT_TRUE(pass.ShouldAllowFVisible(true)) << "nothing in the way of either point";
	EXPECT_FALSE(pass.ShouldAllowFVisible(false)) << "never more than the NPC's own test";
	// A post hides one side of the head: the eyes alone are not enough.
	const float x = sneaker->GetAbsOrigin().x - 30.0f;
	TestHost().EngineTrace().AddWorldBox(Vector(x, 4, 0), Vector(x + 4, 20, 200), 1);
	EXPECT_FALSE(pass.ShouldAllowFVisible(true));
	// Seen or hurt recently, the eyes are enough.
	Memory()->timeLastSeen = g_engineGlobals->curtime - 0.5f;
	EXPECT_TRUE(pass.ShouldAllowFVisible(true));
	Memory()->timeLastSeen = g_engineGlobals->curtime - 5.0f;
	Memory()->timeLastReceivedDamageFrom = g_engineGlobals->curtime - 0.5f;
	EXPECT_TRUE(pass.ShouldAllowFVisible(true));
}

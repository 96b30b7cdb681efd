/*
 * Exercises entity think scheduling end to end inside a level fixture. A typical test creates an
 * entity, schedules thinks at whole-tick offsets from Now(), advances the world with RunTicks and
 * then compares the strings gathered in EntityEvents(). That log keeps growing within a test until
 * it is cleared, so expected lists hold everything since the last clear. Bookkeeping is checked
 * beside the events: next and last think ticks, the no-think flag and membership of the think list
 * must agree with one another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"

namespace
{
// Takes a snapshot of the think list into a local array large enough for NUM_ENT_ENTRIES and
// compares pointers, so the answer holds just for the moment of the call.
bool InThinkList(CBaseEntity* entity)
{
	CBaseEntity* list[NUM_ENT_ENTRIES];
	int count = gEntList.SimThink_ListCopy(list, NUM_ENT_ENTRIES);
	for (int i = 0; i < count; ++i)
	{
		if (list[i] == entity)
			return true;
	}
	return false;
}

// Both helpers read the engine globals afresh, so Now() gives a later time after RunTicks; offsets
// must be computed after the ticks they follow.
float Now() { return g_engineGlobals->curtime; }
float Tick() { return g_engineGlobals->interval_per_tick; }
} // namespace

TEST(ThinkTicks, TimesRoundToTheNearestTick)
{
	// The switch lies at 84.5 * 0.015 = 1.2675. 1.26 is 84 ticks, 1.2674 is about 84.49 and stays
	// at 84, and 1.2676 is about 84.51 and becomes 85.
	EXPECT_EQ(TimeToTicks(1.26f, 0.015f), 84);
	EXPECT_EQ(TimeToTicks(1.2674f, 0.015f), 84);
	EXPECT_EQ(TimeToTicks(1.2676f, 0.015f), 85);
}

class ThinkTest : public EntityLevelTest
{
};

TEST_F(ThinkTest, SchedulingKeepsTheNoThinkFlagAndTheThinkListInStep)
{
	CTestEntity* e = CreateTestEntity("e");
	EXPECT_TRUE(e->IsEFlagSet(EFLAG_NO_THINK_FUNCTION));
	EXPECT_FALSE(InThinkList(e));

	// A callback without a context leaves the schedule alone.
	e->SetThink(&CTestEntity::ThinkA, 5.0f);
	EXPECT_EQ(e->GetNextThinkTick(), -1);
	EXPECT_TRUE(e->IsEFlagSet(EFLAG_NO_THINK_FUNCTION));

	// A context with time 0 is registered but not scheduled.
	e->SetThink(&CTestEntity::ThinkB, 0.0f, "b");
	// The first registered context gets index 0. Its next tick is 0 here and -1 after being
	// cancelled below; neither counts as a pending think.
	EXPECT_EQ(e->GetIndexForThinkContext("b"), 0);
	EXPECT_EQ(e->GetNextThinkTick("b"), 0);
	EXPECT_FALSE(e->WillThink());

	e->SetNextThink(Now() + 1.0f, "b");
	EXPECT_FALSE(e->IsEFlagSet(EFLAG_NO_THINK_FUNCTION));
	EXPECT_TRUE(InThinkList(e));
	// The expected time is rebuilt from the rounded tick, because the stored schedule is a tick
	// number and the exact float passed in is not kept.
	EXPECT_FLOAT_EQ(e->GetNextThink("b"), static_cast<float>(TimeToTicks(Now() + 1.0f, Tick())) * Tick());

	// A time of -1 cancels the think. "b" held the sole schedule, so the flag comes back and the
	// entity leaves the list.
	e->SetNextThink(-1.0f, "b");
	EXPECT_EQ(e->GetNextThinkTick("b"), -1);
	EXPECT_TRUE(e->IsEFlagSet(EFLAG_NO_THINK_FUNCTION));
	EXPECT_FALSE(InThinkList(e));

	EXPECT_EQ(e->GetNextThinkTick("unknown"), -1);
	EXPECT_FLOAT_EQ(e->GetNextThink("unknown"), -1.0f);

	// Names compare over at most 32 characters.
	std::string prefix(32, 'x');
	int index = e->RegisterThinkContext((prefix + "one").c_str());
	// The two names differ from the 33rd character on, so the second finds the first one's slot.
	// The count is then 2: "b" and this one, the "unknown" lookups having added nothing.
	EXPECT_EQ(e->RegisterThinkContext((prefix + "two").c_str()), index);
	EXPECT_EQ(e->ThinkContextCount(), 2);
}

TEST_F(ThinkTest, DefaultThinkThenContextsInOrderEachTick)
{
	CTestEntity* e = CreateTestEntity("e");
	// "b" is scheduled before the default think on purpose: the expected order, A then B, must not
	// depend on the order of these calls.
	e->SetThink(&CTestEntity::ThinkB, Now() + Tick(), "b");
	e->SetThink(&CTestEntity::ThinkA);
	e->SetNextThink(Now() + Tick());
	int start = g_engineGlobals->tickcount;
	RunTicks(1);
	EXPECT_EQ(EntityEvents(),
			  (std::vector<std::string>{"e:A@" + std::to_string(start + 1), "e:B@" + std::to_string(start + 1)}));
	EXPECT_EQ(e->GetNextThinkTick(), -1); // cleared before the call; nothing rescheduled
	EXPECT_EQ(e->GetLastThinkTick(), start + 1);
	EXPECT_EQ(e->GetLastThinkTick("b"), start + 1);
	EXPECT_TRUE(e->IsEFlagSet(EFLAG_NO_THINK_FUNCTION));

	// A think scheduled three ticks ahead runs on that tick, not before.
	EntityEvents().clear();
	// One tick has already run, so the current tick is start + 1 and three more give start + 4.
	e->SetNextThink(Now() + 3 * Tick());
	RunTicks(2);
	EXPECT_TRUE(EntityEvents().empty());
	RunTicks(1);
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"e:A@" + std::to_string(start + 4)}));
}

TEST_F(ThinkTest, ReschedulingForTheCurrentTickRunsOncePerPass)
{
	CTestEntity* e = CreateTestEntity("e");
	e->SetThink(&CTestEntity::ThinkRescheduleNow, Now() + Tick(), "now");
	RunTicks(3);
	// The three ticks have run by now, so subtracting 3 recovers the tick count from before them.
	int start = g_engineGlobals->tickcount - 3;
	EXPECT_EQ(EntityEvents(),
			  (std::vector<std::string>{"e:now@" + std::to_string(start + 1), "e:now@" + std::to_string(start + 2),
										"e:now@" + std::to_string(start + 3)}));
}

TEST_F(ThinkTest, AThinkThatRemovesItsEntityStopsTheRestAndTheFrameDeletesIt)
{
	CTestEntity* e = CreateTestEntity("e");
	// The entity is deleted during the tick, so the raw pointer must not be used afterwards; the
	// handle can still be asked and then gives null.
	EHANDLE handle = e;
	e->SetThink(&CTestEntity::ThinkRemoveSelf);
	e->SetNextThink(Now() + Tick());
	e->SetThink(&CTestEntity::ThinkB, Now() + Tick(), "b");
	int next = g_engineGlobals->tickcount + 1;
	RunTicks(1);
	// "e:B" is due on the same tick and must be absent, since the default think has already
	// removed the entity.
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"e:kill@" + std::to_string(next), "e:remove", "e:destroyed"}));
	EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(ThinkTest, ManyEntitiesThinkOverSeveralTicksAndEdictlessOnesToo)
{
	std::vector<CTestEntity*> thinkers;
	for (int i = 0; i < 20; ++i)
	{
		CTestEntity* e = CreateTestEntity(("t" + std::to_string(i)).c_str());
		e->SetThink(&CTestEntity::ThinkA);
		// Spreads the 20 entities over ticks 1 to 4, five on each; i = 7 gives 1 + 3 = 4 ticks
		// ahead. Running 5 ticks goes one past the last, which would expose a second think.
		e->SetNextThink(Now() + (1 + i % 4) * Tick());
		thinkers.push_back(e);
	}
	CBaseEntity* logical = CreateEntityByName("test_logical");
	logical->SetThink(&CBaseEntity::SUB_Remove);
	logical->SetNextThink(Now() + 2 * Tick());
	EHANDLE logicalHandle = logical;

	RunTicks(5);
	for (CTestEntity* e : thinkers)
		EXPECT_EQ(e->m_thinks, 1) << e->m_tag;
	EXPECT_EQ(logicalHandle.Get(), nullptr);
	// Only the level's sound list and the player resource think on, all level long.
	EXPECT_EQ(gEntList.SimThink_ListCount(), 2);
}

TEST_F(ThinkTest, ADormantEntityThatThinksIsReported)
{
	qv::LogCapture log;
	CTestEntity* e = CreateTestEntity("sleeper");
	e->MakeDormant();
	e->SetThink(&CTestEntity::ThinkB, Now() + Tick(), "b");
	RunTicks(1);
	EXPECT_TRUE(log.Contains("Dormant entity test_entity (sleeper) is thinking!!\n")) << log.Text();
}

TEST_F(ThinkTest, ShadowDistanceBlendsThroughItsContext)
{
	CTestEntity* e = CreateTestEntity("e");
	// The blend lasts two ticks: the distance is still 0 after the first and reaches 64 on the
	// second, when the context's function is cleared while its slot remains.
	e->SetShadowCastDistance(64.0f, 2 * Tick());
	EXPECT_EQ(e->GetIndexForThinkContext("ShadowCastDistThink"), 0);
	RunTicks(1);
	EXPECT_FLOAT_EQ(e->m_flShadowCastDistance, 0.0f);
	RunTicks(1);
	EXPECT_FLOAT_EQ(e->m_flShadowCastDistance, 64.0f);
	EXPECT_EQ(e->m_aThinkFunctions[0].m_pfnThink, nullptr);
}

TEST_F(ThinkTest, AStartedFadeIsOpaqueAndDrawnNormally)
{
	CTestEntity* e = CreateTestEntity("e");
	// The starting values differ from the expected mode 0 and alpha 255, so the test shows that
	// the fade start resets those two and keeps effect 5.
	e->KeyValue("renderfx", "5");
	e->KeyValue("rendermode", "2");
	e->KeyValue("renderamt", "100");
	e->SetThink(&CBaseEntity::SUB_StartFadeOut);
	e->SetNextThink(Now() + Tick());
	RunTicks(1);
	EXPECT_EQ(e->m_nRenderMode, 0) << "drawn normally until the fade itself begins";
	EXPECT_EQ(e->m_nRenderFX, 5) << "the render effect is the entity's own";
	EXPECT_EQ(e->m_clrRender.a, 255);
	EXPECT_EQ(e->GetThink(), static_cast<BASEPTR>(&CBaseEntity::SUB_FadeOut));
	EXPECT_NEAR(e->GetNextThink(), Now() + 10.0f, Tick());
}

TEST_F(ThinkTest, RemovingALivingEntityIsALevelTwoDeveloperWarningAndANeverThinkIsMinusATick)
{
	CTestEntity* e = CreateTestEntity("e");
	e->SetLastThink(-1, -1.0f);
	EXPECT_FLOAT_EQ(e->GetLastThink(), -Tick()) << "tick -1 times the interval";
	// The warning is said from developer level 2 up, never below.
	for (int level : {1, 2})
	{
		SCOPED_TRACE(level);
		CTestEntity* living = CreateTestEntity("living");
		living->SetHealth(10);
		// A new capture for each pass keeps one level's text from answering for the other. The
		// entity is removed at both levels; just the warning depends on the level.
		qv::LogCapture log;
		SetDeveloperLevel(level);
		living->SetThink(&CBaseEntity::SUB_Remove);
		living->SetNextThink(Now() + Tick());
		const EHANDLE handle = living;
		RunTicks(1);
		SetDeveloperLevel(0);
		EXPECT_EQ(log.Contains("SUB_Remove called on entity with health > 0\n"), level >= 2) << log.Text();
		EXPECT_EQ(handle.Get(), nullptr);
	}
}

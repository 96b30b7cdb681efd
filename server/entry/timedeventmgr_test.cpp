/*
 * Checks the timed-event queue against a clock the tests move by hand. The fixture points the
 * engine globals at its own copy, each test sets curtime and calls FireEvents, and the counters
 * record their names in the shared g_fired list. Expectations then read that list, the queue's
 * length and the registration's own fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/timedeventmgr.h"

namespace
{
std::vector<std::string> g_fired;

struct CCounter : IEventRegisterCallback
{
	explicit CCounter(const char* name) : m_name(name) {}
	void FireEvent() override { g_fired.push_back(m_name); }
	std::string m_name;
};

struct TimedEvents : ::testing::Test
{
	void SetUp() override
	{
		g_engineGlobals = &globals;
		// The list is global, so names from an earlier test would otherwise still be in it.
		g_fired.clear();
	}
	// The globals die with the fixture, so the engine pointer must not outlast them.
	void TearDown() override { g_engineGlobals = nullptr; }
	ServerGlobals globals;
	CTimedEventMgr mgr;
};
} // namespace

TEST_F(TimedEvents, DueEventsFireInOrderOfTheirTimes)
{
	CCounter slow("slow"), fast("fast");
	TimedEventRegistration a, b;
	a.Init(&mgr, &slow);
	b.Init(&mgr, &fast);
	// The later event is registered first, so the expected order can come only from the times. By
	// 0.6 several of the fast intervals have passed, yet it appears once.
	a.SetUpdateInterval(0.5f);
	b.SetUpdateInterval(0.2f);
	globals.curtime = 0.1f;
	mgr.FireEvents();
	EXPECT_TRUE(g_fired.empty());
	globals.curtime = 0.6f;
	mgr.FireEvents();
	EXPECT_EQ(g_fired, (std::vector<std::string>{"fast", "slow"}));
}

TEST_F(TimedEvents, LateEventFiresOnceAndMovesPastNow)
{
	CCounter counter("c");
	TimedEventRegistration r;
	r.Init(&mgr, &counter);
	r.SetUpdateInterval(1.0f); // due at 1.0
	globals.curtime = 4.5f;    // 3.5 intervals late
	mgr.FireEvents();
	EXPECT_EQ(g_fired.size(), 1u);
	EXPECT_FLOAT_EQ(r.m_flNextEventTime, 5.0f);
	EXPECT_TRUE(r.m_bRegistered);
}

TEST_F(TimedEvents, TinyIntervalFiresOnceAndLeavesTheQueue)
{
	CCounter counter("c");
	TimedEventRegistration r;
	r.Init(&mgr, &counter);
	// Below the one-millionth limit, so this is a one-shot; the second FireEvents call shows that
	// nothing is left to fire.
	r.SetUpdateInterval(0.0000001f);
	globals.curtime = 1.0f;
	mgr.FireEvents();
	mgr.FireEvents();
	EXPECT_EQ(g_fired.size(), 1u);
	EXPECT_FALSE(r.m_bRegistered);
	EXPECT_EQ(mgr.Count(), 0);
}

TEST_F(TimedEvents, SmallIntervalAgainstALargeClockStillEnds)
{
	CCounter counter("c");
	TimedEventRegistration r;
	r.Init(&mgr, &counter);
	globals.curtime = 0.0f;
	// Just above the one-shot limit, so the event is re-armed. Floats near 100000 lie about 0.0078
	// apart, far more than this interval.
	r.SetUpdateInterval(0.00001f);
	globals.curtime = 100000.0f; // adding the interval no longer changes a float this large
	mgr.FireEvents();
	EXPECT_EQ(g_fired.size(), 1u);
	EXPECT_GT(r.m_flNextEventTime, globals.curtime);
}

TEST_F(TimedEvents, StopUpdatesAndReRegistrationKeepOneEntry)
{
	CCounter counter("c");
	TimedEventRegistration r;
	r.Init(&mgr, &counter);
	r.SetUpdateInterval(1.0f);
	// The second interval replaces the first rather than adding an entry.
	r.SetUpdateInterval(2.0f);
	EXPECT_EQ(mgr.Count(), 1);
	r.StopUpdates();
	EXPECT_EQ(mgr.Count(), 0);
	globals.curtime = 10.0f;
	mgr.FireEvents();
	EXPECT_TRUE(g_fired.empty());
}

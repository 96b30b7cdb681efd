/*
 * Checks how schedule names get their numbers and how a bit set treats indexes outside its range.
 * Most cases start from a fresh Spaces: a root id space with three schedules and two conditions,
 * and a derived space whose parent is that root, both writing into one symbol table. The cases add
 * schedules to the derived space and read the numbers back, either through a space (local to
 * global and back) or through the table (name to global).
 */
#include "server/ai/ai_namespaces.h"

#include <gtest/gtest.h>

#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"

namespace
{
struct Spaces
{
	CAI_GlobalScheduleNamespace symbols;
	CAI_ClassScheduleIdSpace root{true};
	CAI_ClassScheduleIdSpace derived;
	Spaces()
	{
		symbols.Clear();
		root.Init("CAI_BaseNPC", &symbols);
		// Locals 0, 1 and 2 become SCHED_NONE, SCHED_IDLE_STAND and SCHED_IDLE_WALK, which leaves
		// 1000000003 as the next free global id.
		for (int i = 0; i < 3; ++i)
			root.AddSchedule(i == 1 ? "SCHED_IDLE_STAND" : (i == 0 ? "SCHED_NONE" : "SCHED_IDLE_WALK"), i,
							 "CAI_BaseNPC");
		root.AddCondition("COND_NONE", 0, "CAI_BaseNPC");
		root.AddCondition("COND_IN_PVS", 1, "CAI_BaseNPC");
		// Set up once the root has its schedules, so the first derived schedule, local 3, follows
		// on at 1000000003.
		derived.Init("CNPC_Derived", &symbols, &root);
	}
};
} // namespace

TEST(AIIdSpaces, RootSymbolsStartAtTheGlobalBaseAndNamesIgnoreCase)
{
	Spaces s;
	EXPECT_EQ(s.symbols.ScheduleSymbolToId("SCHED_IDLE_STAND"), 1000000001);
	EXPECT_EQ(s.symbols.ScheduleSymbolToId("sched_idle_stand"), 1000000001);
	EXPECT_EQ(s.symbols.ScheduleSymbolToId("SCHED_MISSING"), -1);
	EXPECT_STREQ(s.symbols.ScheduleIdToSymbol(1000000002), "SCHED_IDLE_WALK");
	// The not-found id gives a printable text, while an id that was not handed out gives a null
	// pointer.
	EXPECT_STREQ(s.symbols.ScheduleIdToSymbol(-1), "<<null>>");
	EXPECT_EQ(s.symbols.ScheduleIdToSymbol(1000000077), nullptr);
	EXPECT_EQ(s.symbols.m_ScheduleNamespace.NextGlobalBase(), 1000000003);
}

TEST(AIIdSpaces, DerivedClassContinuesItsParentsNumbering)
{
	Spaces s;
	ASSERT_TRUE(s.derived.AddSchedule("SCHED_DERIVED_A", 3, "CNPC_Derived"));
	// Added as 3, 5, 4: the global id follows the local id and not the order of the calls.
	ASSERT_TRUE(s.derived.AddSchedule("SCHED_DERIVED_C", 5, "CNPC_Derived"));
	ASSERT_TRUE(s.derived.AddSchedule("SCHED_DERIVED_B", 4, "CNPC_Derived"));
	struct Case
	{
		int local;
		int global;
	};
	// 0 and 2 are the root's and are reached through the parent; 6 lies past the last added id.
	const Case cases[] = {
		{-1, -1}, {0, 1000000000}, {2, 1000000002}, {3, 1000000003}, {4, 1000000004}, {5, 1000000005}, {6, -1},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(s.derived.ScheduleLocalToGlobal(c.local), c.global) << c.local;
		// Both -1 and 6 map to -1, so that value has no single way back.
		if (c.global != -1)
		{
			EXPECT_EQ(s.derived.ScheduleGlobalToLocal(c.global), c.local) << c.global;
		}
	}
	EXPECT_EQ(s.derived.ScheduleGlobalToLocal(-1), -1);
	EXPECT_EQ(s.root.ScheduleLocalToGlobal(3), -1) << "the root does not see its children's ids";
	EXPECT_EQ(s.symbols.ScheduleSymbolToId("sched_derived_b"), 1000000004);
}

TEST(AIIdSpaces, RefusalsAreReportedByKindAndClass)
{
	// A refusal is printed whatever the developer level.
	DeveloperLevel developer(0);
	struct Case
	{
		const char* what;
		int firstId;
		// -2 means there is no second add, and the first one is expected to fail.
		int secondId;
		const char* message;
	};
	// In the first row the parent already holds 0 to 2, so 0 is refused; in the second, 10 fixes
	// the base and 9 falls below it.
	const Case cases[] = {
		{"first id not above the parent's base", 0, -2, "ERROR: Bad schedule LOCALID for CNPC_Derived\n"},
		{"id below the fixed base", 10, 9, "ERROR: schedule First added CNPC_Derived must be first LOCALID!\n"},
	};
	for (const Case& c : cases)
	{
		Spaces s;
		qv::LogCapture log;
		bool ok = s.derived.AddSchedule("SCHED_X", c.firstId, "CNPC_Derived");
		if (c.secondId != -2)
		{
			EXPECT_TRUE(ok) << c.what;
			ok = s.derived.AddSchedule("SCHED_Y", c.secondId, "CNPC_Derived");
		}
		EXPECT_FALSE(ok) << c.what;
		EXPECT_TRUE(log.Contains(c.message)) << c.what << ": " << log.Text();
	}

	CAI_LocalIdSpace uninitialised;
	qv::LogCapture log;
	EXPECT_FALSE(uninitialised.AddSymbol("SCHED_X", 0, "schedule", "CNPC_Lost"));
	EXPECT_TRUE(log.Contains("ERROR: Adding symbol to uninitialized table CNPC_Lost\n"));
}

TEST(AIIdSpaces, ReinitialisingAfterAClearStartsAFreshNumbering)
{
	Spaces s;
	s.derived.AddSchedule("SCHED_DERIVED_A", 3, "CNPC_Derived");
	s.symbols.Clear();
	s.root.Init("CAI_BaseNPC", &s.symbols);
	s.root.AddSchedule("SCHED_NONE", 0, "CAI_BaseNPC");
	EXPECT_EQ(s.symbols.ScheduleSymbolToId("SCHED_NONE"), 1000000000);
	EXPECT_EQ(s.symbols.ScheduleSymbolToId("SCHED_DERIVED_A"), -1);
	// After a clear both spaces are set up again, parent first.
	s.derived.Init("CNPC_Derived", &s.symbols, &s.root);
	ASSERT_TRUE(s.derived.AddSchedule("SCHED_DERIVED_A", 3, "CNPC_Derived"));
	// The root now has one schedule, at 1000000000, so local 3 gets 1000000001: the distance
	// between local and global ids differs from one setup to the next.
	EXPECT_EQ(s.derived.ScheduleLocalToGlobal(3), 1000000001) << "global ids follow the classes set up before";
}

TEST(AIConditionSet, BitsOutsideTheSetAreNeverTouched)
{
	CAI_ScheduleBits bits;
	EXPECT_TRUE(bits.IsAllClear());
	// The set holds bits 0 to 255. The third value is -1 again, which is what an id just below the
	// base turns into.
	for (int bit : {-1, 256, 999999999 - AI_GLOBAL_BASE, 1 << 30})
	{
		bits.Set(bit);
		EXPECT_FALSE(bits.IsBitSet(bit)) << bit;
	}
	EXPECT_TRUE(bits.IsAllClear());
	bits.Set(33);
	bits.Set(255);
	EXPECT_EQ(bits.Word(1), 0x2u) << "condition 33 is bit 1 of word 1";
	// 255 is 7 * 32 + 31, the top bit of word 7.
	EXPECT_EQ(bits.Word(7), 0x80000000u);
	CAI_ScheduleBits mask;
	mask.Set(33);
	CAI_ScheduleBits both;
	bits.And(mask, &both);
	EXPECT_EQ(both, mask);
	bits.Clear(33);
	bits.Clear(-5);
	EXPECT_FALSE(bits.IsBitSet(33));
	EXPECT_TRUE(bits.IsBitSet(255));
}

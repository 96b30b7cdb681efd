// The global state: its rules, its field set "GLOBAL" and the console dump.
#include <gtest/gtest.h>

#include "platform/host/host_console.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/globalstate.h"
#include "shared/entity/saverecord_test_util.h"
#include "server/entry/gamestringpool.h"
#include "shared/entry/gamesystem.h"

namespace
{
// The list is shared by the whole process, so it is emptied before and after each test; otherwise
// indexes and counts would depend on which tests ran earlier.
class GlobalStateTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		TestHost();
		ResetGlobalState();
	}
	void TearDown() override { ResetGlobalState(); }
};

TEST_F(GlobalStateTest, NamesAreAddedOnceAndCompareWithCase)
{
	int lift = GlobalEntity_Add("lift", "office1", GLOBAL_ON);
	EXPECT_EQ(GlobalEntity_Add("lift", "office2", GLOBAL_DEAD), lift) << "an existing name keeps its level and state";
	EXPECT_STREQ(GlobalEntity_GetMap(lift), "office1");
	EXPECT_EQ(GlobalEntity_GetState(lift), GLOBAL_ON);
	// Differs from the first name only in its capital, and must get an entry of its own.
	int other = GlobalEntity_Add("Lift", "office2", GLOBAL_OFF);
	EXPECT_NE(other, lift);
	EXPECT_EQ(GlobalEntity_GetIndex("LIFT"), -1) << "never interned";
	EXPECT_EQ(GlobalEntity_GetIndex(STRING_NONE), -1);
	EXPECT_EQ(GlobalEntity_GetNumGlobals(), 2);

	// Sets the state through the overload that takes a pooled name, and reads it back by index.
	GlobalEntity_SetState(AllocPooledString("Lift"), GLOBAL_DEAD);
	EXPECT_EQ(GlobalEntity_GetState(other), GLOBAL_DEAD);
	// A null level is stored as the empty text, so the getter returns "" here; null is kept for a
	// bad index.
	GlobalEntity_SetMap(lift, nullptr);
	EXPECT_STREQ(GlobalEntity_GetMap(lift), "");
	EXPECT_STREQ(GlobalEntity_GetName(other), "Lift");
	// With two globals the valid indexes are 0 and 1, so 2 is the first one past the end.
	EXPECT_EQ(GlobalEntity_GetName(2), nullptr);
	EXPECT_EQ(GlobalEntity_GetMap(-1), nullptr);
	EXPECT_EQ(GlobalEntity_GetState(5), GLOBAL_OFF);
}

TEST_F(GlobalStateTest, StatesHoldStillWhileALevelShutsDown)
{
	int lift = GlobalEntity_Add("lift", "office1", GLOBAL_ON);
	// Goes through the call for all game systems, so the test also shows that the global state is
	// registered as one.
	IGameSystem::LevelShutdownPreEntityAllSystems();
	GlobalEntity_SetState(lift, GLOBAL_DEAD);
	EXPECT_EQ(GlobalEntity_GetState(lift), GLOBAL_ON);
	IGameSystem::LevelShutdownPostEntityAllSystems();
	// The same call as before now takes effect, which proves that the block ends with the second
	// notification.
	GlobalEntity_SetState(lift, GLOBAL_DEAD);
	EXPECT_EQ(GlobalEntity_GetState(lift), GLOBAL_DEAD);
}

TEST_F(GlobalStateTest, TheGlobalSetSavesTextsAndLeavesOutAnOffState)
{
	// One global is off and one is not, to cover both a left-out state and a written one.
	GlobalEntity_Add("door", "office1", GLOBAL_OFF);
	GlobalEntity_Add("lift", "office2", GLOBAL_DEAD);
	CTestSaveRecord record;
	SaveGlobalState(record.Get());
	std::map<std::string, std::string> set = FieldsOfSet(record.Get(), 0);
	ASSERT_EQ(set.size(), 1u);
	// The count; per global the set "uv" holding the block "elems" with the set "globalentity_t":
	// its name and level as texts and, unless off, its state.
	EXPECT_EQ(set["m_list"], "02000000"
							 "0400c10001000000"
							 "1d00780b"
							 "04008b0402000000"
							 "05001a0f646f6f7200"
							 "0800b6096f66666963653100"
							 "0400c10001000000"
							 "2500780b"
							 "04008b0403000000"
							 "05001a0f6c69667400"
							 "0800b6096f66666963653200"
							 "0400b80302000000");

	CTestSaveRecord empty;
	ResetGlobalState();
	SaveGlobalState(empty.Get());
	EXPECT_TRUE(FieldsOfSet(empty.Get(), 0).empty()) << "an empty list writes a set of no fields";

	// Symbols in memory differ from the saving run's: the texts decide.
	GlobalEntity_Add("first", "elsewhere", GLOBAL_ON);
	record.RewindForReading();
	RestoreGlobalState(record.Get());
	ASSERT_EQ(GlobalEntity_GetNumGlobals(), 2);
	EXPECT_EQ(GlobalEntity_GetIndex("first"), -1) << "a restore replaces the list";
	int index = GlobalEntity_GetIndex("door");
	// Index 0 again: the restore keeps the saved order.
	ASSERT_EQ(index, 0);
	EXPECT_EQ(GlobalEntity_GetState(index), GLOBAL_OFF);
	EXPECT_STREQ(GlobalEntity_GetMap(index), "office1");
	EXPECT_EQ(GlobalEntity_GetState(GlobalEntity_GetIndex("lift")), GLOBAL_DEAD);
	EXPECT_STREQ(GlobalEntity_GetMap(GlobalEntity_GetIndex("lift")), "office2");
}

TEST_F(GlobalStateTest, DumpListsEveryGlobal)
{
	GlobalEntity_Add("door", "office1", GLOBAL_OFF);
	GlobalEntity_Add("lift", "office2", GLOBAL_DEAD);
	// The capture starts after the setup and before the command, so the exact comparison sees the
	// dump alone.
	qv::LogCapture log;
	HostConsole().ExecuteLine("dump_globals");
	// Globals appear in the order they were added, each as name, level and state.
	EXPECT_EQ(log.Text(), "-- Globals --\ndoor: office1 (Off)\nlift: office2 (Dead)\n");
}
} // namespace

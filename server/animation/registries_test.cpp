// The activity list and the animation-event registry: shared names, private
// numbering, collisions, versions, and activity fields saved by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/qv_testing.h"
#include "server/ai/activity_saveops.h"
#include "server/animation/animation_test_util.h"
#include "server/animation/baseanimating.h"
#include "shared/animation/bone_ik.h"
#include "shared/animation/eventlist.h"
#include "shared/entity/isaverestore.h"
#include "server/entity/saverestore_test_util.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"

namespace
{
TEST(ActivityList, SharedNamesHaveFixedIdsAndPrivateNamesFollowThem)
{
	ResetAnimationRegistries();
	EXPECT_EQ(ActivityList_IndexForName("ACT_IDLE"), 1);
	EXPECT_EQ(ActivityList_IndexForName("act_dieragdoll"), 24) << "names ignore case";
	EXPECT_EQ(ActivityList_IndexForName("ACT_DEPLOY"), 401);
	EXPECT_STREQ(ActivityList_NameForIndex(855), "ACT_KR2MP_JUMP_SLAM");
	EXPECT_EQ(ActivityList_HighestIndex(), 855);

	// Private numbering begins one past the highest shared id: 855 + 1 = 856. Asking again for a
	// known name, in whatever case, uses up no number.
	EXPECT_EQ(ActivityList_RegisterPrivateActivity("ACT_WALKER_STOMP"), 856);
	EXPECT_EQ(ActivityList_RegisterPrivateActivity("ACT_WALKER_SPIN"), 857);
	EXPECT_EQ(ActivityList_RegisterPrivateActivity("act_walker_stomp"), 856) << "the same private name keeps its id";
	EXPECT_EQ(ActivityList_IndexForName("ACT_NOT_THERE"), -1);
}

TEST(ActivityList, CollisionsAreRefusedWithTheWarning)
{
	ResetAnimationRegistries();
	struct Case
	{
		const char* name;
		int id;
		const char* warning;
	};
	// The first case brings a taken name with a new id, the second a new name with a taken id, so
	// each half of the check is tried alone. The warning puts the newcomer's name first and the
	// holder's second.
	const Case cases[] = {
		{"ACT_IDLE", 900, "Shared activity collision! ACT_IDLE<->ACT_IDLE"},
		{"ACT_BRAND_NEW", 1, "Shared activity collision! ACT_BRAND_NEW<->ACT_IDLE"},
	};
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		EXPECT_FALSE(ActivityList_RegisterSharedActivity(c.name, c.id)) << c.name;
		EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
	}
	// A refused registration must leave nothing behind, or the name would later resolve to an id
	// that belongs to another activity.
	EXPECT_EQ(ActivityList_IndexForName("ACT_BRAND_NEW"), -1);

	qv::LogCapture log;
	// The comparison with shared names ignores case as well, so the lower-case spelling collides
	// with ACT_IDLE.
	EXPECT_EQ(ActivityList_RegisterPrivateActivity("act_idle"), -1);
	EXPECT_TRUE(log.Contains("Shared<->Private Activity collision!")) << log.Text();
}

TEST(ActivityList, EmptyingRaisesTheVersion)
{
	int version = ActivityList_Version();
	ActivityList_Free();
	// The second call finds the list already empty and still counts, so the version tells how
	// often the list was emptied, not whether its contents changed.
	ActivityList_Free();
	EXPECT_EQ(ActivityList_Version(), version + 2);
	// The list is shared by the whole process, so the shared names go back in for whatever runs
	// next.
	ActivityList_RegisterSharedActivities();
}

int32_t RestoreActivity(CRecordingSaveRestore& stream)
{
	// A value no case expects, so a Restore that wrote nothing cannot be mistaken for one that
	// wrote 0.
	int32_t activity = -99;
	SaveRestoreFieldInfo_t info = {&activity, nullptr, nullptr};
	CActivityDataOps::GetInstance()->Restore(info, &stream);
	return activity;
}

// Lowest byte first, built by shifts so the result does not depend on the machine's byte order:
// 0x80800009 becomes 09 00 80 80.
std::vector<unsigned char> Le32(uint32_t v)
{
	return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
			static_cast<unsigned char>(v >> 24)};
}

// Emptied from a destructor that runs after the program's other statics are gone, as a
// world released by an entity list's static destructor does.
struct CLateEmptier
{
	~CLateEmptier()
	{
		ActivityList_Free();
		EventList_Clear();
	}
};

TEST(ActivityListDeathTest, EmptyingFromALateStaticDestructorIsSafe)
{
	// In this style the child process runs the test binary afresh instead of going on from a fork,
	// so its statics do not carry over from earlier tests.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// Statics are destroyed in reverse order of construction. The emptier is made before the
	// registration calls, so any static those calls create is destroyed before the emptier's
	// destructor empties the lists. std::exit runs the static destructors, and exit code 0 shows
	// that they got through.
	EXPECT_EXIT(
		{
			static CLateEmptier emptier;
			ActivityList_RegisterSharedActivities();
			EventList_AddSharedEvents();
			std::exit(0);
		},
		::testing::ExitedWithCode(0), "");
}

TEST(ActivitySave, FieldsTravelByName)
{
	ResetAnimationRegistries();
	int32_t idle = ACT_IDLE;
	CRecordingSaveRestore stream;
	SaveRestoreFieldInfo_t info = {&idle, nullptr, nullptr};
	CActivityDataOps::GetInstance()->Save(info, &stream);
	// The low part of the header is the length with the terminator: 8 characters of ACT_IDLE and
	// one null make 9. Those 9 bytes follow the header, 13 bytes in all.
	std::vector<unsigned char> expected = Le32(0x80800000u | 9);
	for (const char* c = "ACT_IDLE"; *c; ++c)
		expected.push_back(static_cast<unsigned char>(*c));
	expected.push_back(0);
	std::vector<char> written = stream.Bytes();
	EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.end()), expected);
	EXPECT_EQ(RestoreActivity(stream), ACT_IDLE);

	// A private id restores under the id the name has now.
	int32_t stomp = ActivityList_RegisterPrivateActivity("ACT_WALKER_STOMP");
	// The name is saved while its id is 856. After the reset another private name takes 856 first,
	// so the same name is now 857, and a restore by number would bring back the wrong activity.
	CRecordingSaveRestore saved;
	info.pField = &stomp;
	CActivityDataOps::GetInstance()->Save(info, &saved);
	ResetAnimationRegistries();
	ActivityList_RegisterPrivateActivity("ACT_SOMETHING_FIRST");
	int32_t now = ActivityList_RegisterPrivateActivity("ACT_WALKER_STOMP");
	EXPECT_NE(now, stomp);
	EXPECT_EQ(RestoreActivity(saved), now);
}

TEST(ActivitySave, RestoreEdgeCases)
{
	ResetAnimationRegistries();
	// The header word, then the name as the save stream holds it.
	auto stream = [](uint32_t header, const std::string& name)
	{
		CRecordingSaveRestore s;
		s.Put("", &header, sizeof(header));
		// A plain id is the header word alone, with no text after it.
		if (!name.empty())
			s.Put("", name.data(), name.size());
		return s;
	};
	struct Case
	{
		const char* what;
		CRecordingSaveRestore saved;
		int32_t expected;
	};
	// The lengths in the headers match the text except in the last case. ACT_NOT_THERE has 13
	// characters and two nulls, 15 bytes, and needs the explicit length because a string made from
	// the literal alone would stop at the first null. The long name is 8 + 1491 + 1 = 1500 bytes.
	// The last header promises 200 bytes where one follows.
	Case cases[] = {
		{"a plain id", stream(10, ""), 10},
		{"an unregistered name", stream(0x80800000u | 15, std::string("ACT_NOT_THERE\0\0", 15)), 0},
		// Cut to the 1023 characters the buffer holds, which name nothing.
		{"a name longer than the buffer", stream(0x80800000u | 1500, "ACT_IDLE" + std::string(1491, 'A') + '\0'), 0},
		{"a name beyond the data", stream(0x80800000u | 200, "A"), 0},
	};
	for (Case& c : cases)
	{
		EXPECT_EQ(RestoreActivity(c.saved), c.expected) << c.what;
		// A name that cannot be resolved must still be read to its end, or the next field would
		// start in the middle of it.
		EXPECT_EQ(c.saved.readPos, c.saved.records.size()) << c.what << ": the whole value is consumed";
	}

	int32_t value = 5;
	SaveRestoreFieldInfo_t info = {&value, nullptr, nullptr};
	EXPECT_FALSE(CActivityDataOps::GetInstance()->IsEmpty(info));
	CActivityDataOps::GetInstance()->MakeEmpty(info);
	EXPECT_EQ(value, 0);
	EXPECT_TRUE(CActivityDataOps::GetInstance()->IsEmpty(info));
}

TEST(EventList, SharedEventsAndPrivateNumbers)
{
	ResetAnimationRegistries();
	EXPECT_EQ(EventList_FindNumber("AE_NPC_LEFTFOOT"), 1);
	EXPECT_EQ(EventList_TypeOfNumber(19), AE_TYPE_CLIENT);
	EXPECT_STREQ(EventList_NameOfNumber(23), "AE_NPC_RAGDOLL");
	// AE_EMPTY comes with a number not in use and AE_NEW with a name not in use, so each refusal
	// has a single cause.
	EXPECT_FALSE(EventList_AddSharedEvent("AE_EMPTY", 30, AE_TYPE_SERVER)) << "a name already registered";
	EXPECT_FALSE(EventList_AddSharedEvent("AE_NEW", 5, AE_TYPE_SERVER)) << "a number already used";

	// The last shared number is 23, so private events start at 24. Repeating a name returns its
	// number without taking a new one.
	EXPECT_EQ(EventList_AddModelPrivateEvent("AE_WALKER_STOMP"), 24);
	EXPECT_EQ(EventList_AddModelPrivateEvent("AE_WALKER_HOWL"), 25);
	EXPECT_EQ(EventList_AddModelPrivateEvent("AE_WALKER_STOMP"), 24);
	EXPECT_EQ(EventList_TypeOfNumber(24), AE_TYPE_SERVER);

	qv::LogCapture log;
	EXPECT_EQ(EventList_AddModelPrivateEvent("AE_NPC_LEFTFOOT"), -1);
	EXPECT_TRUE(log.Contains("***\nShared<->Private Event collision!\n***\n"));

	int version = EventList_Version();
	ResetAnimationRegistries();
	// One reset empties the event list once, so the version rises by exactly 1, and the private
	// names are gone with it.
	EXPECT_EQ(EventList_Version(), version + 1);
	EXPECT_EQ(EventList_FindNumber("AE_WALKER_STOMP"), -1);
}
TEST(IKStateSave, OneBooleanAndAFreshState)
{
	ISaveRestoreOps* ops = GetIKSaveRestoreOps();
	CIKState* state = new CIKState;
	// Initialised with values of its own, so that the -1 expected below shows a new state was made
	// rather than this one copied.
	state->Init(nullptr, QAngle(0, 0, 0), Vector(0, 0, 0), 5.0f, 7, 0);
	CIKState* none = nullptr;
	CRecordingSaveRestore stream;
	// The field is the pointer itself, so the operations get the address of a CIKState pointer and
	// can replace or clear it.
	SaveRestoreFieldInfo_t info = {&state, nullptr, nullptr};
	ops->Save(info, &stream);
	info.pField = &none;
	ops->Save(info, &stream);
	EXPECT_EQ(stream.Bytes(), (std::vector<char>{1, 0}));
	EXPECT_TRUE(ops->IsEmpty(info));

	CIKState* restored = nullptr;
	// Starts out holding a state, so that restoring a saved 0 has something to clear. The test
	// deletes only the restored state; the others are left to Restore and MakeEmpty.
	CIKState* cleared = new CIKState;
	info.pField = &restored;
	ops->Restore(info, &stream);
	info.pField = &cleared;
	ops->Restore(info, &stream);
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->FrameCounter(), -1) << "a fresh state: the contents are not saved";
	EXPECT_EQ(cleared, nullptr);
	info.pField = &state;
	EXPECT_FALSE(ops->IsEmpty(info));
	ops->MakeEmpty(info);
	EXPECT_EQ(state, nullptr);
	delete restored;
}
} // namespace

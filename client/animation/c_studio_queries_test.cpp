// The shared model queries in the client's build: a predicted command draws the
// sequence the server draws for the same seed, and outside prediction the
// engine's stream decides.
#include <gtest/gtest.h>

#include "client/entry/c_baseentity.h"
#include "platform/host/host_modeldesc.h"
#include "platform/host/host_studiomodel.h"
#include "platform/quenlib/random.h"
#include "platform/testing/qv_testing.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/sequence_choice_golden.h"
#include "shared/animation/studio_queries.h"

TEST(ClientSequenceChoice, PredictedDrawsMatchTheServersTable)
{
	ActivityList_Free();
	ActivityList_RegisterSharedActivities();
	CHostStudioModelBuilder builder("models/tests/choice.mdl");
	ASSERT_TRUE(HostModelDesc_Parse("choice.mdesc", sequence_choice_golden::kModel, builder));
	std::vector<unsigned char> image = builder.Build();
	const auto* header = reinterpret_cast<const StudioHdr*>(image.data());

	EXPECT_FALSE(IsCommandRunning());
	for (const auto& c : sequence_choice_golden::kCases)
	{
		C_BaseEntity::SetPredictionRandomSeed(c.seed);
		RandomSeed(c.seed * 31 + 7);
		EXPECT_TRUE(IsCommandRunning());
		EXPECT_EQ(SelectWeightedSequence(header, ACT_IDLE, -1), c.pick) << c.seed;
		EXPECT_EQ(SelectWeightedSequence(header, ACT_IDLE, 3), 3) << c.seed;
	}
	C_BaseEntity::SetPredictionRandomSeed(-1);
	EXPECT_FALSE(IsCommandRunning());
	EXPECT_EQ(SelectWeightedSequence(header, ACT_WALK, -1), 2);
	EXPECT_EQ(SelectWeightedSequence(header, ACT_RUN, -1), -1);
}

// The client's own rules of the shared queries: an activity name the registry does not know stays
// unresolved for a later try, sequences of weight 0 may be the heaviest, and a motion asked of no
// model leaves its output alone.
TEST(ClientSequenceRules, UnknownActivitiesWaitWeightlessOnesCountAndNoModelMovesNothing)
{
	ActivityList_Free();
	ActivityList_RegisterSharedActivities();
	CHostStudioModelBuilder builder("models/tests/rules.mdl");
	ASSERT_TRUE(HostModelDesc_Parse("rules.mdesc", R"(
bone root -1 0 0 0 0 0 0
animation still frames 1
sequence guard loop activity ACT_OFFICE_GUARD_DOZE 1
anim still
sequence rest loop activity ACT_IDLE 0
anim still
sequence stand loop activity ACT_IDLE 0
anim still
)",
									builder));
	std::vector<unsigned char> image = builder.Build();
	const auto* header = reinterpret_cast<const StudioHdr*>(image.data());
	StudioHdr_IndexSequenceActivity(header, 0);
	EXPECT_EQ(StudioSeq_Flags(StudioHeader_GetSequenceDesc(header, 0)) & 0x1000, 0) << "to be looked up again";
	EXPECT_EQ(ActivityList_IndexForName("ACT_OFFICE_GUARD_DOZE"), -1) << "nothing registered on the client";

	EXPECT_EQ(StudioHdr_SelectHeaviestSequence(header, ACT_IDLE), 1) << "all weigh 0: the first";

	Vector motion(1, 2, 3);
	GetSequenceLinearMotion(nullptr, 0, nullptr, &motion);
	EXPECT_EQ(motion, Vector(1, 2, 3));
}

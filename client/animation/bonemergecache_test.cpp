// Bone merge on the client: an item that follows a holder takes the bones it
// shares by name from the holder, asks the holder only for the bones marked for
// it, and stands where those bones put it.
#include <gtest/gtest.h>

#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseanimating.h"
#include "platform/testing/qv_testing.h"
#include "shared/entity/entity_consts.h"

namespace
{
// The holder's chain, marked for bone merge (flags 0x40400), and the same chain unmarked.
const char* const kMarkedHolder = R"(
bone root -1 0 0 0 0 0 0 flags 263168
bone arm root 10 0 0 0 0 0 flags 263168
bone hand arm 10 0 0 0 0 0 flags 263168
animation still frames 1
sequence idle loop
anim still
)";
const char* const kPlainHolder = R"(
bone root -1 0 0 0 0 0 0
bone arm root 10 0 0 0 0 0
bone hand arm 10 0 0 0 0 0
animation still frames 1
sequence idle loop
anim still
)";
// The item: its root is the hand, which its own animation would move far away.
const char* const kItem = R"(
bone hand -1 0 0 0 0 0 0
bone barrel hand 5 0 0 0 0 0
animation drift frames 1
key hand 0 50 50 50 0 0 0
sequence hold loop
anim drift
)";
const char* const kStranger = R"(
bone grip -1 0 0 0 0 0 0
animation still frames 1
sequence idle loop
anim still
)";

class CHeld final : public C_BaseAnimating
{
public:
	CHeld() { InitializeAsClientEntity(nullptr, 0); }
};

class ClientBoneMerge : public ClientModelTest
{
protected:
	void SetUp() override
	{
		ClientModelTest::SetUp();
		UseModel(kMarkedHolder);
		UseModel(2, kPlainHolder);
		UseModel(3, kItem);
	}
	CHeld* Holder(int model)
	{
		auto* holder = new CHeld;
		PlaceModel(holder, Vector(100, 0, 0), model);
		return holder;
	}
	CHeld* ItemOn(CHeld* holder, int model = 3)
	{
		auto* item = new CHeld;
		PlaceModel(item, Vector(), model);
		item->SetParent(holder);
		item->AddEffects(EFFECTF_BONEMERGE);
		return item;
	}
};

} // namespace

TEST_F(ClientBoneMerge, SharedBonesComeFromTheHolder)
{
	CHeld* holder = Holder(1);
	CHeld* item = ItemOn(holder);
	qv::LogCapture log;
	Matrix3x4 bones[2];
	ASSERT_TRUE(item->SetupBones(bones, 2, BONE_USED_BY_ANYTHING, 1.0f));
	EXPECT_EQ(item->BoneMerge().MergedBoneCount(), 1);
	EXPECT_EQ(item->BoneMerge().ParentBoneMask(), 0x40000);
	EXPECT_EQ(log.Warnings(), "");
	EXPECT_TRUE(Near(Origin(bones[0]), Vector(120, 0, 0))) << "the holder's hand, not the item's own animation";
	EXPECT_TRUE(Near(Origin(bones[1]), Vector(125, 0, 0))) << "the item's own bones hang on it";
	EXPECT_TRUE(item->BoneMerge().IsBoneMerged(0));
	EXPECT_FALSE(item->BoneMerge().IsBoneMerged(1));

	// Where its root must be for its hand to be the holder's, as the cache works it out.
	Vector origin;
	QAngle angles;
	ASSERT_TRUE(item->BoneMerge().GetRootBoneFromParent(origin, angles));
	EXPECT_TRUE(Near(origin, Vector(70, -50, -50)));
	// A bone-merged follower itself stands at the middle of its holder, where its render box is put.
	item->GetFollowOrigin(holder, origin, angles);
	EXPECT_TRUE(Near(origin, holder->WorldSpaceCenter()));
	EXPECT_EQ(angles, holder->GetRenderAngles());
}

TEST_F(ClientBoneMerge, AnUnmarkedBoneAsksForEveryBoneAndWarns)
{
	CHeld* item = ItemOn(Holder(2));
	qv::LogCapture log;
	ASSERT_TRUE(item->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f));
	EXPECT_EQ(item->BoneMerge().ParentBoneMask(), BONE_USED_BY_ANYTHING);
	EXPECT_TRUE(log.Contains("Performance warning: Mark bone 'hand' in model 'models/tests/anim2.mdl' as being used "
							 "by bone merge in the .qc!"))
		<< log.Text();
	EXPECT_TRUE(Near(Origin(item->CachedBones()[0]), Vector(120, 0, 0)));
}

TEST_F(ClientBoneMerge, NoSharedBoneLeavesTheItemToItself)
{
	UseModel(2, kStranger);
	CHeld* holder = Holder(1);
	CHeld* item = ItemOn(holder);
	// The holder changes its model: the pairs are built again on the next setup.
	ASSERT_TRUE(item->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f));
	EXPECT_EQ(item->BoneMerge().MergedBoneCount(), 1);
	holder->SetModelIndex(2);
	NextFrame(1.1f);
	ASSERT_TRUE(item->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.1f));
	EXPECT_EQ(item->BoneMerge().MergedBoneCount(), 0);
	EXPECT_EQ(item->BoneMerge().ParentBoneMask(), 0);
	EXPECT_FALSE(item->BoneMerge().IsBoneMerged(0));
	EXPECT_TRUE(Near(Origin(item->CachedBones()[0]), Vector(50, 50, 50))) << "its own animation again";

	Vector origin;
	QAngle angles;
	item->GetFollowOrigin(holder, origin, angles);
	EXPECT_TRUE(Near(origin, holder->GetAbsOrigin())) << "the base rule: the followed entity's origin";
}

TEST_F(ClientBoneMerge, AnItemTakesAndLeavesTheHoldersBonesAsItIsPickedUpAndDropped)
{
	CHeld* holder = Holder(1);
	auto* item = new CHeld;
	PlaceModel(item, Vector(), 3);
	// Alone, then held, then dropped, then held again: each frame's bones follow.
	const struct
	{
		bool held;
		int merged;
		Vector root;
	} steps[] = {{false, 0, Vector(50, 50, 50)},
				 {false, 0, Vector(50, 50, 50)},
				 {true, 1, Vector(120, 0, 0)},
				 {false, 0, Vector(50, 50, 50)},
				 {true, 1, Vector(120, 0, 0)}};
	float time = 1.0f;
	for (const auto& step : steps)
	{
		if (step.held)
		{
			item->SetParent(holder);
			item->AddEffects(EFFECTF_BONEMERGE);
		}
		else
		{
			item->RemoveEffects(EFFECTF_BONEMERGE);
			item->SetParent(nullptr);
			item->SetAbsOrigin(Vector());
		}
		NextFrame(time);
		ASSERT_TRUE(item->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, time));
		EXPECT_EQ(item->BoneMerge().MergedBoneCount(), step.merged) << time;
		EXPECT_EQ(item->BoneMerge().IsBoneMerged(0), step.merged != 0) << time;
		EXPECT_TRUE(Near(Origin(item->CachedBones()[0]), step.root)) << time;
		time += 0.1f;
	}
}

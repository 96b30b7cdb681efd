// What an animated entity answers about its model, and the neutral answers of
// one without a model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/dt_recv.h"
#include "client/entry/prediction_fields.h"
#include "shared/entity/datadesc.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"

namespace
{
// Checks the model queries against a small figure written as text, with two of most things so that
// an index of 1 can be told from a default of 0. The first test asks the same kind of questions of
// an entity with the model and of one without. The second saves, changes and restores the
// animation state as prediction does. The last needs no model and compares the names in the
// receive table.
const char* const kFigure = R"(
bone root -1 0 0 0 0 0 0
bone head root 0 0 60 0 0 0
attachment eyes head 0 4 0 0 0 0
attachment muzzle_left root 0 0 30 0 0 0
poseparam mouth 0 1
poseparam aim -45 45
bodygroup hat 3
bodygroup boots 2
hitboxset default
hitbox head 0 -4 -4 -4 4 4 4
hitboxset ragdoll
hitbox root 0 -8 -8 -8 8 8 8
animation still frames 1
sequence idle loop activity ACT_IDLE 1
anim still
sequence wave activity ACT_WALK 1
anim still
)";

class CFigure final : public C_BaseAnimating
{
public:
	CFigure() { InitializeAsClientEntity(nullptr, 0); }
	// Lets the prediction test read the flash counter.
	int MuzzleFlashParity() const { return m_nMuzzleFlashParity; }
};

class ClientModelQueries : public ClientModelTest
{
protected:
	void SetUp() override
	{
		ClientModelTest::SetUp();
		// The list is emptied and filled again for each test, before the model whose sequences
		// name ACT_IDLE and ACT_WALK is put to use.
		ActivityList_Free();
		ActivityList_RegisterSharedActivities();
		UseModel(kFigure);
	}
};
} // namespace

TEST_F(ClientModelQueries, AnswersFromTheModelAndNeutralOnesWithout)
{
	auto* figure = new CFigure;
	PlaceModel(figure, Vector());
	// Never given to PlaceModel, so it stays without a model.
	auto* bare = new CFigure;

	// Names match whatever their case, and the first attachment is number 1.
	EXPECT_EQ(figure->LookupAttachment("EYES"), 1);
	EXPECT_EQ(figure->GetEyesAttachment(), 1);
	// With a model, a missing attachment is 0, not -1.
	EXPECT_EQ(figure->LookupAttachment("nose"), 0);
	EXPECT_EQ(figure->PickAttachmentContaining("muzzle"), 2);
	EXPECT_EQ(figure->LookupPoseParameter("Aim"), 1);
	EXPECT_EQ(figure->LookupPoseParameter("tail"), -1);
	EXPECT_NEAR(figure->SetPoseParameter("aim", 45.0f), 45.0f, 1e-3f);
	// Set in the model's units but read back as a share of the range: aim runs from -45 to 45, so
	// 45 gives (45 + 45) / 90 = 1.
	EXPECT_NEAR(figure->GetPoseParameter(1), 1.0f, 1e-4f);
	EXPECT_EQ(figure->LookupSequence("WAVE"), 1);
	EXPECT_EQ(figure->SelectWeightedSequence(ACT_WALK), 1);
	EXPECT_STREQ(figure->GetSequenceName(1), "wave");
	EXPECT_STREQ(figure->GetSequenceName(-1), "Not Found!");
	EXPECT_STREQ(figure->GetSequenceActivityName(0), "ACT_IDLE");
	EXPECT_EQ(figure->GetSequenceActivity(-1), -1);
	EXPECT_EQ(figure->GetSequenceFlags(0) & 1, 1);

	figure->SetBodygroup(1, 1);
	EXPECT_EQ(figure->GetBodygroup(1), 1);
	// The hat is at choice 0 and the boots at 1, so the body is 0 + 1 * 3 = 3.
	EXPECT_EQ(figure->GetBody(), 3) << "boots count by the hat's three choices";
	// Boots have two choices, 0 and 1, so 2 is the first one out of range.
	figure->SetBodygroup(1, 2);
	EXPECT_EQ(figure->GetBodygroup(1), 1) << "a choice the group does not have changes nothing";
	EXPECT_EQ(figure->FindBodygroupByName("BOOTS"), 1);
	EXPECT_STREQ(figure->GetBodygroupName(0), "hat");
	EXPECT_EQ(figure->GetBodygroupCount(), 2);
	EXPECT_EQ(figure->GetBodygroupChoiceCount(0), 3);

	EXPECT_EQ(figure->GetHitboxSetCount(), 2);
	figure->SetHitboxSetByName("Ragdoll");
	EXPECT_STREQ(figure->GetHitboxSetName(), "ragdoll");

	// Without a model.
	EXPECT_EQ(bare->LookupAttachment("eyes"), -1);
	EXPECT_EQ(bare->PickAttachmentContaining("muzzle"), -1);
	// 0 and not -1, although the figure's own aim is 1; LookupSequence below does the same.
	EXPECT_EQ(bare->LookupPoseParameter("aim"), 0);
	// With no range to fit it to, the value comes back as given.
	EXPECT_EQ(bare->SetPoseParameter(0, 3.0f), 3.0f);
	EXPECT_EQ(bare->SelectWeightedSequence(ACT_WALK), -1);
	EXPECT_STREQ(bare->GetSequenceName(0), "No model!");
	EXPECT_EQ(bare->LookupSequence("wave"), 0);
	EXPECT_EQ(bare->GetSequenceActivity(0), -1);
	EXPECT_STREQ(bare->GetHitboxSetName(), "");
	EXPECT_EQ(bare->SequenceDuration(0), 0.1f);
}

TEST_F(ClientModelQueries, PredictionPutsBackTheAnimationStateAndUndoesAMuzzleFlash)
{
	auto* figure = new CFigure;
	PlaceModel(figure, Vector());
	datadesc_t* table = figure->GetPredictionDescMap();
	EXPECT_STREQ(table->dataClassName, "C_BaseAnimating");
	// Counts only the fields this class adds; those of C_BaseEntity are reached through baseMap.
	EXPECT_EQ(table->dataNumFields, 10);
	ASSERT_NE(table->baseMap, nullptr);
	EXPECT_STREQ(table->baseMap->dataClassName, "C_BaseEntity");

	// Makes room for the saved copies, so it comes before SaveData.
	figure->AllocatePredictionStorage();
	figure->SetSequence(1);
	figure->SetCycle(0.25f);
	figure->SetPlaybackRate(2.0f);
	figure->SaveData("before the shot", 0, PC_EVERYTHING);
	// A command predicted again: the flash and the animation it started are rolled back.
	figure->DoMuzzleFlash();
	// Each value set from here on differs from the saved one, so a field left out of the restore
	// would fail its check.
	figure->SetSequence(0);
	figure->SetCycle(0.75f);
	figure->SetPlaybackRate(1.0f);
	figure->RestoreData("before the shot", 0, PC_EVERYTHING);
	EXPECT_EQ(figure->GetSequence(), 1);
	EXPECT_FLOAT_EQ(figure->GetCycle(), 0.25f);
	EXPECT_FLOAT_EQ(figure->GetPlaybackRate(), 2.0f);
	// The flash moved the counter from 0 to 1 after the save; 0 shows it was restored too.
	EXPECT_EQ(figure->MuzzleFlashParity(), 0);
	figure->Release();
}

// The animated entity's receive table lists its properties in the order the server sends them (an
// array's element property, named as the array, stands before it).
TEST(ClientAnimatingTable, PropertiesComeInTheirNetworkOrder)
{
	// Looked up by the server's class name, without the C_ of the client class.
	ClientClass* clientClass = FindClientClass("CBaseAnimating");
	ASSERT_NE(clientClass, nullptr);
	const RecvTable* table = clientClass->m_pRecvTable;
	std::vector<std::string> names;
	for (int i = 0; i < table->m_nProps; ++i)
		names.push_back(table->m_pProps[i].m_pVarName);
	const std::vector<std::string> expected = {
		"baseclass", "m_nSequence", "m_nForceBone", "m_vecForce", "m_nSkin", "m_nBody", "m_nHitboxSet",
		"m_flModelWidthScale", "m_flPoseParameter", "m_flPoseParameter", "m_flPlaybackRate",
		"m_flEncodedController", "m_flEncodedController", "m_bClientSideAnimation", "m_bClientSideFrameReset",
		"m_nNewSequenceParity", "m_nResetEventsParity", "m_nMuzzleFlashParity", "m_hLightingOrigin", "serveranimdata"};
	// Comparing whole lists catches a missing, extra or misplaced property at once. Only names are
	// compared, not types or offsets.
	EXPECT_EQ(names, expected);
}

// The client's frames: advancing the cycle (wrapping, stopping, the shortest and
// longest steps), the list of entities that animate themselves, and what a
// network update does to a cycle the client keeps.
#include <gtest/gtest.h>

#include "brodel1/studio/studio.h"
#include "client/animation/bone_setup.h"
#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseanimating.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/testing/qv_testing.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
// Ten frames at ten a second: one cycle a second.
const char* const kClock = R"(
bone root -1 0 0 0 0 0 0
bone hand root 10 0 0 0 0 0
poseparam turn -90 90
animation tick frames 11 fps 10
key hand 0 10 0 0 0 0 0
key hand 10 10 0 0 0 90 0
sequence spin loop
anim tick
sequence once
anim tick
sequence slow loop
anim tick
)";

// Opens the protected fields to the tests. Set writes sequence and cycle directly, without
// SetSequence or SetCycle, so a case starts from exactly the numbers it names.
class CAnimated final : public C_BaseAnimating
{
public:
	void Set(int sequence, float cycle, float animTime)
	{
		m_nSequence = sequence;
		m_flCycle = cycle;
		SetAnimTime(animTime);
	}
	void SetClientSide(bool on) { m_bClientSideAnimation = on ? 1 : 0; }
	bool CycleHistoryLoops() { return m_iv_flCycle.ElementFlags()[0] != 0; }
	const uint8_t* PoseLoops() { return m_iv_flPoseParameter.ElementFlags(); }
	const uint8_t* ControllerLoops() { return m_iv_flEncodedController.ElementFlags(); }
	int PoseHistoryCount() const { return m_iv_flPoseParameter.GetMaxCount(); }
	int ControllerHistoryCount() const { return m_iv_flEncodedController.GetMaxCount(); }
	// What the server's packet writes into the networked fields.
	void Receive(float cycle, int sequence, bool frameReset)
	{
		// Both calls must come before the fields are written. They note the old cycle, sequence
		// and reset flag; called later, they would note the packet's values and no change would be
		// seen.
		PreDataUpdate(UPDATE_KIND_CHANGED);
		OnPreDataChanged(UPDATE_KIND_CHANGED);
		m_flCycle = cycle;
		m_nSequence = sequence;
		// The flag is flipped, not set, because OnDataChanged looks for a difference. Two packets
		// in a row with frameReset would each restart the cycle.
		if (frameReset)
			m_bClientSideFrameReset ^= 1;
		// PostDataUpdate puts the client's own cycle back and OnDataChanged may then set it to 0.
		// In the other order the restart would be overwritten.
		PostDataUpdate(UPDATE_KIND_CHANGED);
		OnDataChanged(UPDATE_KIND_CHANGED);
	}
};

// Each test starts with the clock model as model 1. A test that needs more adds it to the builder
// and calls Rebuild before it spawns an entity.
class ClientFrames : public ClientModelTest
{
protected:
	void SetUp() override
	{
		ClientModelTest::SetUp();
		UseModel(kClock);
	}
	CAnimated* Spawn(int sequence, float cycle, float animTime)
	{
		auto* entity = new CAnimated;
		entity->InitializeAsClientEntity(nullptr, 0);
		PlaceModel(entity, Vector());
		// The values are written last, so whatever placing the model does to them is replaced.
		entity->Set(sequence, cycle, animTime);
		return entity;
	}
};
} // namespace

// The model plays one cycle a second, so seconds and cycles are the same number. In the third case
// 0.9 + 2.35 = 3.25 leaves 0.25. In the fourth 0.9 + 0.3 = 1.2 is held at 1.
TEST_F(ClientFrames, FrameAdvanceWrapsLoopsAndStopsTheRest)
{
	// sequence, cycle, last advance, now; the cycle and the interval used after.
	const struct
	{
		int sequence;
		float cycle, animTime, now;
		float expectCycle, expectInterval;
	} kCases[] = {
		{0, 0.5f, 10.0f, 10.25f, 0.75f, 0.25f}, // plain step
		{0, 0.9f, 10.0f, 10.3f, 0.2f, 0.3f},    // a loop keeps the fraction
		{0, 0.9f, 10.0f, 12.35f, 0.25f, 2.35f}, // however far past
		{1, 0.9f, 10.0f, 10.3f, 1.0f, 0.3f},    // one that does not loop stops at the end
		{0, 0.5f, 10.0f, 10.0005f, 0.5f, 0.0f}, // too short: only the time is stamped
		{0, 0.5f, 0.0f, 10.0f, 0.5f, 0.0f},     // never advanced: no step
	};
	for (const auto& c : kCases)
	{
		// Each case gets a new entity, so none starts from the time an earlier one stamped.
		CAnimated* entity = Spawn(c.sequence, c.cycle, c.animTime);
		m_globals.curtime = c.now;
		// Passing 0 makes the entity measure the step itself. The result is the interval used, and
		// 2.35 comes back whole because FrameAdvance has no upper limit.
		EXPECT_NEAR(entity->FrameAdvance(0.0f), c.expectInterval, 1e-4f) << c.now;
		EXPECT_NEAR(entity->GetCycle(), c.expectCycle, 1e-4f) << c.now;
		EXPECT_EQ(entity->GetAnimTime(), c.now) << "the time is stamped in every case";
	}
}

TEST_F(ClientFrames, StudioFrameAdvanceCapsTheStepAndReportsTheEnd)
{
	// The step is cut from 1 second to 0.2, so the cycle ends at 0.2 and has not passed the end.
	CAnimated* entity = Spawn(0, 0.0f, 10.0f);
	m_globals.curtime = 11.0f;
	entity->StudioFrameAdvance();
	EXPECT_NEAR(entity->GetCycle(), 0.2f, 1e-4f) << "a second's gap moves a fifth of a second";
	EXPECT_FALSE(entity->IsSequenceFinished());

	// 0.15 seconds are below the limit, so the whole step counts: 0.9 + 0.15 = 1.05 is held at 1.
	// The held value is a constant, so it can be compared exactly.
	CAnimated* once = Spawn(1, 0.9f, 10.0f);
	m_globals.curtime = 10.15f;
	once->StudioFrameAdvance();
	EXPECT_EQ(once->GetCycle(), 1.0f);
	EXPECT_TRUE(once->IsSequenceFinished());

	// 0.0005 seconds are under the shortest step. The animation time stays at 10, which leaves
	// this time to be counted in the next step; FrameAdvance would have stamped it.
	CAnimated* early = Spawn(0, 0.5f, 10.0f);
	m_globals.curtime = 10.0005f;
	early->StudioFrameAdvance();
	EXPECT_EQ(early->GetCycle(), 0.5f);
	EXPECT_EQ(early->GetAnimTime(), 10.0f) << "a step this short does nothing at all";

	// The client's own animation is not the server's to advance.
	CAnimated* own = Spawn(0, 0.5f, 10.0f);
	// Only the flag is set and the entity is not listed, so nothing else could move its cycle
	// either.
	own->SetClientSide(true);
	m_globals.curtime = 10.1f;
	own->StudioFrameAdvance();
	EXPECT_EQ(own->GetCycle(), 0.5f);
}

TEST_F(ClientFrames, AClientSideCycleIsKeptUntilTheServerRestartsIt)
{
	CAnimated* entity = Spawn(0, 0.0f, 10.0f);
	entity->SetClientSide(true);
	// The packet itself brings nothing new. It is sent because PostDataUpdate is what lists the
	// entity and computes its flags.
	entity->Receive(0.0f, 0, false);
	ASSERT_NE(entity->ClientSideAnimationListIndex(), -1) << "it joins the list";
	// FrameAdvance takes no step from an animation time of 0, so a time other than 0 is set before
	// the clock moves.
	entity->Set(0, 0.0f, 10.0f); // the packet's time, which this test has no packet for

	m_globals.curtime = 10.3f;
	// The list update passes the frame time on as the step, so this gives the 0.3. The current
	// time is only stamped.
	m_globals.frametime = 0.3f;
	UpdateClientSideAnimations();
	EXPECT_NEAR(entity->GetCycle(), 0.3f, 1e-4f);

	// The packet writes 0.9 over the field, and PostDataUpdate puts back the 0.3 noted before it.
	entity->Receive(0.9f, 0, false);
	EXPECT_NEAR(entity->GetCycle(), 0.3f, 1e-4f) << "the server's cycle is not taken";
	// The cycle goes from 0.9 back to 0.3 and only then to 0, so the packet's own cycle has no
	// part in the restart.
	entity->Receive(0.9f, 0, true);
	EXPECT_EQ(entity->GetCycle(), 0.0f) << "a toggled frame reset restarts at 0";

	// The flag is cleared before the packet, so PostDataUpdate takes the other branch: it removes
	// the entry and leaves 0.6 in place.
	entity->SetClientSide(false);
	entity->Receive(0.6f, 0, false);
	EXPECT_EQ(entity->ClientSideAnimationListIndex(), -1) << "it leaves the list";
	EXPECT_NEAR(entity->GetCycle(), 0.6f, 1e-4f) << "the server's cycle again";
}

TEST_F(ClientFrames, TheListSwapsTheLastEntryIntoAFreedPlace)
{
	CAnimated* a = Spawn(0, 0.0f, 1.0f);
	CAnimated* b = Spawn(0, 0.0f, 1.0f);
	CAnimated* c = Spawn(0, 0.0f, 1.0f);
	for (CAnimated* e : {a, b, c})
	{
		e->SetClientSide(true);
		e->AddToClientSideAnimationList();
	}
	// The three joined in order, so a, b and c hold 0, 1 and 2.
	EXPECT_EQ(c->ClientSideAnimationListIndex(), 2);
	// The last entry, c, moves into place 0, while b keeps its place in the middle.
	a->RemoveFromClientSideAnimationList();
	EXPECT_EQ(a->ClientSideAnimationListIndex(), -1);
	EXPECT_EQ(c->ClientSideAnimationListIndex(), 0);
	EXPECT_EQ(b->ClientSideAnimationListIndex(), 1);
	// The list is now c, b. Removing c moves b from 1 to 0, which works only if c's index was
	// corrected by the removal before.
	c->RemoveFromClientSideAnimationList();
	EXPECT_EQ(b->ClientSideAnimationListIndex(), 0);

	// Only listed entities move; a released entity leaves the list itself.
	m_globals.curtime = 1.5f;
	// Half a second is half a cycle for b. a stays at 0 although its client-side flag is still on:
	// being listed is what counts.
	m_globals.frametime = 0.5f;
	UpdateClientSideAnimations();
	EXPECT_NEAR(b->GetCycle(), 0.5f, 1e-4f);
	EXPECT_EQ(a->GetCycle(), 0.0f);
	// Had the release left b's entry behind, the update that follows would call into a destroyed
	// entity.
	b->Release();
	UpdateClientSideAnimations();
}

TEST_F(ClientFrames, OnlyFourControllersAreKept)
{
	// Six rotation controllers, 0..90 degrees each (more than a description may give).
	for (int i = 0; i < 6; ++i)
		builder.m_controllers.push_back({i % 2, 0x20, 0.0f, 90.0f, i});
	Rebuild();
	// The model does hold six controllers, so the limit seen below is the entity's own and not the
	// model's.
	ASSERT_EQ(StudioHeader_BoneControllerCount(Header()), 6);
	CAnimated* entity = Spawn(0, 0.0f, 1.0f);
	// Controller 0 ranges 0..90 degrees: 45 is half way.
	EXPECT_NEAR(entity->SetBoneController(0, 45.0f), 45.0f, 1e-3f);
	// The stored value is a fraction of the range: 45 of 0..90 degrees is 0.5.
	EXPECT_NEAR(entity->GetEncodedController(0), 0.5f, 1e-4f);
	// The value passed in comes back unchanged, so the result alone does not tell that nothing was
	// kept; the stored value read next does.
	EXPECT_EQ(entity->SetBoneController(4, 45.0f), 45.0f) << "a fifth controller is not stored";
	EXPECT_EQ(entity->GetEncodedController(4), 0.0f);

	// The pose parameter "turn" ranges -90..90: a new model starts it at 0, the middle.
	EXPECT_NEAR(entity->GetPoseParameter(0), 0.5f, 1e-4f);
	// The two ends differ: a number past the model's parameters returns 0, a negative one returns
	// the value passed in.
	EXPECT_EQ(entity->SetPoseParameter(1, 10.0f), 0.0f) << "beyond the model's parameters";
	EXPECT_EQ(entity->SetPoseParameter(-1, 10.0f), 10.0f);
}

TEST_F(ClientFrames, TheHistoriesTakeTheModelsCountsAndLoopFlags)
{
	builder.m_controllers.push_back({0, 0x20, 0.0f, 360.0f, 0}); // a rotation: it wraps
	builder.m_controllers.push_back({1, 0x1, 0.0f, 10.0f, 1});	  // a movement: it does not
	// The rebuild comes before the spawn, because the histories are sized and flagged for the
	// model the entity is given.
	Rebuild();
	CAnimated* entity = Spawn(0, 0.0f, 1.0f);
	EXPECT_EQ(entity->PoseHistoryCount(), 1);
	EXPECT_EQ(entity->PoseLoops()[0], 0) << "\"turn\" has no loop period";
	EXPECT_EQ(entity->ControllerHistoryCount(), 2);
	// The flags follow the order of the controllers: the full turn wraps from 360 to 0, while the
	// movement from 0 to 10 has two real ends.
	EXPECT_EQ(entity->ControllerLoops()[0], 1);
	EXPECT_EQ(entity->ControllerLoops()[1], 0);
}

TEST(ModelRopes, EachCablesBlockBecomesARopeAndBrokenTextNone)
{
	// Blocks beside the cables are passed over, and a cable with no keys still gives a rope. Text
	// that breaks off inside a block gives none, not even the "hose" it had begun.
	const struct
	{
		const char* text;
		std::vector<std::string> names;
	} cases[] = {
		{R"(Cables { "hose" { "StartAttachment" "tank" "EndAttachment" "nozzle" } "strap" { "Width" "2" } })",
		 {"hose", "strap"}},
		{R"(physgun_interactions { "onbreak" "explode" } Cables { "leash" { } })", {"leash"}},
		{R"(Cables { "hose" { "StartAttachment" )", {}},
		{"", {}},
	};
	for (const auto& c : cases)
	{
		qv::LogCapture quiet;
		std::vector<std::string> names;
		for (const CModelRope& rope : ReadModelRopes("models/tests/anim.mdl", c.text))
			names.push_back(rope.name);
		EXPECT_EQ(names, c.names) << c.text;
	}
	// Only the key that was written is kept; no start attachment is filled in for the missing one.
	std::vector<CModelRope> ropes = ReadModelRopes("m", R"(Cables { "hose" { "EndAttachment" "nozzle" } })");
	// The count is asserted, since the next line reads the first element and must not run on an
	// empty list.
	ASSERT_EQ(ropes.size(), 1u);
	EXPECT_EQ(ropes[0].keys, (std::vector<std::pair<std::string, std::string>>{{"EndAttachment", "nozzle"}}));
}

TEST_F(ClientFrames, TheMouthOpensByItsEnvelopeAndTheHistoryKeepsIt)
{
	builder.m_poseParameters.push_back({"mouth", 0.0f, 20.0f, 0.0f, 0});
	Rebuild();
	CAnimated* entity = Spawn(0, 0.0f, 1.0f);
	const int mouth = entity->LookupPoseParameter("mouth");
	ASSERT_GE(mouth, 0);
	// An envelope of 64 is a fully open mouth and 32 gives 32 / 64 = 0.5. Larger values are held
	// at 1, as 200 shows.
	const struct
	{
		uint8_t envelope;
		float open;
	} cases[] = {{0, 0.0f}, {32, 0.5f}, {64, 1.0f}, {200, 1.0f}};
	for (const auto& c : cases)
	{
		entity->GetMouth()->mouthopen = c.envelope;
		entity->ControlMouth(Header());
		EXPECT_NEAR(entity->GetPoseParameter(mouth), c.open, 1e-4f) << int(c.envelope);
	}
	// Each bone set-up moves the mouth, one answered from the frame's cache too.
	entity->GetMouth()->mouthopen = 0;
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f));
	EXPECT_NEAR(entity->GetPoseParameter(mouth), 0.0f, 1e-4f);
	entity->GetMouth()->mouthopen = 64;
	// Mask and time are those of the call before and only the envelope differs, so the bones need
	// no new set-up, yet the mouth must still go from 0 to 1.
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f));
	EXPECT_NEAR(entity->GetPoseParameter(mouth), 1.0f, 1e-4f);
	// Model 2 is the plain clock, whose only pose parameter is "turn".
	UseModel(2, kClock);
	auto* mute = new CAnimated;
	mute->InitializeAsClientEntity(nullptr, 0);
	PlaceModel(mute, Vector(), 2);
	mute->GetMouth()->mouthopen = 64;
	mute->ControlMouth(mute->GetModelPtr());
	// "turn" stays at its middle, so a failed lookup does not end up writing to parameter 0.
	EXPECT_NEAR(mute->GetPoseParameter(0), 0.5f, 1e-4f) << "without a \"mouth\" nothing moves";
}

TEST_F(ClientFrames, TheMouthFollowsTheModelItIsFoundIn)
{
	// The mouth is the second pose parameter here, the first in model 2, and model 3 has none.
	builder.m_poseParameters.push_back({"mouth", 0.0f, 20.0f, 0.0f, 0});
	Rebuild();
	// The name is written "Mouth" here and looked up as "mouth", so the steps also need a lookup
	// that ignores case.
	UseModel(2, R"(
bone root -1 0 0 0 0 0 0
poseparam Mouth 0 40
poseparam turn -90 90
animation still frames 1 fps 10
sequence idle loop
anim still
)");
	UseModel(3, kClock);
	CAnimated* entity = Spawn(0, 0.0f, 1.0f);
	// The steps go back to model 1 after models 2 and 3, and stay on model 2 once. An index
	// remembered from the previous model would open "turn" in place of the mouth, or write where
	// the model has no mouth.
	const struct
	{
		int model;
		uint8_t envelope;
		int mouth;
	} steps[] = {{1, 32, 1}, {2, 64, 0}, {2, 16, 0}, {1, 48, 1}, {3, 64, -1}, {1, 64, 1}};
	for (const auto& step : steps)
	{
		PlaceModel(entity, Vector(), step.model);
		ASSERT_EQ(entity->LookupPoseParameter("mouth"), step.mouth) << step.model;
		// Read after the model is placed, so a start value set by the new model is not taken for a
		// change made by the mouth.
		float before[2] = {entity->GetPoseParameter(0), entity->GetPoseParameter(1)};
		entity->GetMouth()->mouthopen = step.envelope;
		ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f));
		for (int i = 0; i < 2; ++i)
		{
			// Only the mouth may move: an envelope of 48 gives 0.75 in its parameter, and the
			// other must keep its value. For model 3 the index is -1, so neither may change.
			const float expect = i == step.mouth ? step.envelope / 64.0f : before[i];
			EXPECT_NEAR(entity->GetPoseParameter(i), expect, 1e-4f) << "model " << step.model << " parameter " << i;
		}
	}
}

TEST_F(ClientFrames, TheCycleHistoryLoopsWithTheSequenceItInterpolates)
{
	// Model 2 plays its first sequence once; model 1's first loops and its second does not.
	UseModel(2, R"(
bone root -1 0 0 0 0 0 0
animation still frames 1
sequence still
anim still
)");
	CAnimated* entity = Spawn(0, 0.0f, 1.0f);
	// The steps change one thing at a time: nothing in the second, only the sequence in the third,
	// only the model between {2, 0} and {1, 0}. An answer kept by sequence number alone would fail
	// at that last change.
	const struct
	{
		int model, sequence;
		bool loops;
	} steps[] = {{1, 0, true}, {1, 0, true}, {1, 1, false}, {1, 2, true}, {2, 0, false}, {1, 0, true}, {1, 1, false}};
	for (const auto& step : steps)
	{
		// The model is placed only when it differs, so a repeated step meets the kept answer
		// untouched.
		if (entity->GetModelIndex() != step.model)
			PlaceModel(entity, Vector(), step.model);
		entity->Set(step.sequence, 0.5f, 1.0f);
		ASSERT_TRUE(entity->Interpolate(1.0f));
		EXPECT_EQ(entity->CycleHistoryLoops(), step.loops) << "model " << step.model << " sequence " << step.sequence;
	}
}

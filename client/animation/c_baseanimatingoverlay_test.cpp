// Layers over a client character's main sequence: which are blended and how
// hard, how their histories follow the network and repair a sequence change,
// and which client events a looping layer fires.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/studio/studio.h"
#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseanimatingoverlay.h"
#include "shared/animation/studio_queries.h"

namespace
{
// "raise" lifts the arm 10 units, "reach" moves it 10 along x; "walk" loops
// with client events, "clap" does not loop.
const char* const kLayered = R"(
bone root -1 0 0 0 0 0 0
bone arm root 0 0 0 0 0 0
animation still
animation raise
key arm 0 0 0 10 0 0 0
animation reach
key arm 0 10 0 0 0 0 0
animation ramp frames 11 fps 10
key arm 0 0 0 0 0 0 0
key arm 10 0 0 20 0 0 0
sequence idle loop
anim still
sequence raise loop
anim raise
bbox -5 -5 0 5 5 90
sequence reach loop
anim reach
sequence clap
anim ramp
sequence walk loop
anim still
event 0 6004 client Walker
event 0.25 5004 Step.Scuff
event 0.96 9001 client spark_burst
)";

// Records the event numbers in the order they fire, in place of the entity's own handling.
class CLayered final : public C_BaseAnimatingOverlay
{
public:
	void FireEvent(const Vector&, const QAngle&, int event, const char*) override
	{
		fired.push_back(event);
	}
	std::vector<int> fired;
};

// One entity at the origin with the model above. Tests append layers to it with Layer() and then
// call the entity's own methods.
class ClientLayers : public ClientModelTest
{
protected:
	void SetUp() override
	{
		ClientModelTest::SetUp();
		UseModel(kLayered);
		PlaceModel(&m_entity, Vector(0, 0, 0));
	}
	int Sequence(const char* name) { return StudioHdr_LookupSequence(Header(), name); }
	// The arm after the layers are blended over a pose that has it at the origin.
	Vector Arm()
	{
		// Zero positions and identity rotations, so that what Arm() returns comes from the
		// blending alone.
		Vector pos[STUDIO_MAX_BONES] = {};
		Quaternion q[STUDIO_MAX_BONES];
		for (Quaternion& r : q)
			r = Quaternion(0, 0, 0, 1);
		const float poses[STUDIO_MAX_POSE_PARAMS] = {};
		m_entity.AccumulateLayers(Header(), pos, q, poses, 0.0f, BONE_USED_BY_ANYTHING);
		// Bone 1 is the arm, the second bone of the model text.
		return pos[1];
	}
	// Appends one layer. The returned reference points into the entity's array, so it holds only
	// until another layer is added.
	C_AnimationLayer& Layer(int sequence, float weight, int order, float cycle = 0.0f)
	{
		m_entity.SetNumAnimOverlays(m_entity.GetNumAnimOverlays() + 1);
		C_AnimationLayer& layer = *m_entity.GetAnimOverlay(m_entity.GetNumAnimOverlays() - 1);
		layer.m_nSequence = sequence;
		layer.m_flWeight = weight;
		layer.m_nOrder = order;
		layer.m_flCycle = cycle;
		return layer;
	}
	CLayered m_entity;
};

TEST_F(ClientLayers, LayersBlendByOrderWithTheirWeightKeptWithinOne)
{
	struct Case
	{
		const char* name;
		float raiseWeight;
		int raiseOrder, reachOrder;
		Vector arm;
	};
	// "reach" has weight 1 throughout. Where its order is 15 it lies outside the table and is not
	// blended, so the arm shows "raise" alone.
	const Case cases[] = {
		{"both, raise first", 1.0f, 0, 1, Vector(10, 0, 0)},	 // reach last, at full weight
		{"both, reach first", 1.0f, 1, 0, Vector(0, 0, 10)},
		{"a shared order: the lower index keeps it", 1.0f, 3, 3, Vector(0, 0, 10)},
		{"weight 1.7 blends at 1", 1.7f, 0, 15, Vector(0, 0, 10)},
		{"weight 0 is skipped", 0.0f, 0, 15, Vector(0, 0, 0)},
		{"a negative weight is skipped", -0.5f, 0, 15, Vector(0, 0, 0)},
		{"half weight", 0.5f, 0, 15, Vector(0, 0, 5)},
		{"a negative order from the network is not in use", 1.0f, -4, 15, Vector(0, 0, 0)},
		{"an order past the table is not in use", 1.0f, 40, 15, Vector(0, 0, 0)},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each case starts from an empty array, which makes "raise" index 0 and "reach" index 1.
		m_entity.SetNumAnimOverlays(0);
		Layer(Sequence("raise"), c.raiseWeight, c.raiseOrder);
		Layer(Sequence("reach"), 1.0f, c.reachOrder);
		EXPECT_TRUE(Near(Arm(), c.arm)) << Arm().x << " " << Arm().y << " " << Arm().z;
	}
	// The last case's layers are still in place here.
	EXPECT_EQ(m_entity.GetAnimOverlay(0)->m_nOrder, 40) << "an order outside the table takes no slot and is left";

	// A duplicate loses its order for good; sequences outside the model are skipped.
	m_entity.SetNumAnimOverlays(0);
	Layer(Sequence("raise"), 1.0f, 2);
	Layer(Sequence("reach"), 1.0f, 2);
	// Called for its side effect: blending is what takes the order from the duplicate.
	Arm();
	EXPECT_EQ(m_entity.GetAnimOverlay(1)->m_nOrder, 15);
	// One index below zero and one past the five sequences of the model.
	for (int sequence : {-3, 99})
	{
		m_entity.SetNumAnimOverlays(0);
		Layer(sequence, 1.0f, 0);
		EXPECT_TRUE(Near(Arm(), Vector(0, 0, 0))) << sequence;
	}
}

TEST_F(ClientLayers, ANonLoopingLayerAtItsEndHoldsItsLastFrame)
{
	// "clap" ramps the arm from 0 to 20 over ten frames.
	for (float cycle : {1.0f, 1.5f})
	{
		m_entity.SetNumAnimOverlays(0);
		Layer(Sequence("clap"), 1.0f, 0, cycle);
		// The cycle is held at 0.999, which gives 19.98. If 1.5 wrapped to 0.5, the arm would be
		// at 10.
		EXPECT_NEAR(Arm().z, 20.0f * 0.999f, 0.01f) << cycle;
	}
	m_entity.SetNumAnimOverlays(0);
	// A negative cycle is held at 0; wrapped, it would be 0.5 and lift the arm to 10.
	Layer(Sequence("clap"), 1.0f, 0, -0.5f);
	EXPECT_NEAR(Arm().z, 0.0f, 0.01f);
}

TEST_F(ClientLayers, TheNetworkCountRebuildsHistoriesAndTheirVariables)
{
	// Counts the mapping entries that point at a current layer. After a resize this shows that the
	// registrations followed the array.
	auto layerVars = [&]
	{
		int count = 0;
		for (int i = 0; i < m_entity.GetVarMapping()->m_Entries.Count(); ++i)
			for (int k = 0; k < m_entity.GetNumAnimOverlays(); ++k)
				count += m_entity.GetVarMapping()->m_Entries[i].data == m_entity.GetAnimOverlay(k);
		return count;
	};
	// The entity has variables of its own in the mapping, so the total is compared with this
	// starting count.
	const int before = m_entity.GetVarMapping()->m_Entries.Count();
	m_entity.ResizeAnimationLayers(4);
	EXPECT_EQ(m_entity.GetNumAnimOverlays(), 4);
	EXPECT_EQ(layerVars(), 4);
	ASSERT_NE(m_entity.LayerHistory(3), nullptr);
	m_entity.ResizeAnimationLayers(2);
	EXPECT_EQ(m_entity.GetNumAnimOverlays(), 2);
	EXPECT_EQ(m_entity.LayerHistory(2), nullptr) << "the dropped layers' histories go";
	EXPECT_EQ(layerVars(), 2);
	// The total also catches an entry whose address no longer belongs to a layer, which
	// layerVars() cannot see.
	EXPECT_EQ(m_entity.GetVarMapping()->m_Entries.Count(), before + 2) << "no entry is left for a dropped layer";
	// A count past the table is cut to its size, 15.
	m_entity.ResizeAnimationLayers(40);
	EXPECT_EQ(m_entity.GetNumAnimOverlays(), 15);

	// The player animation state sizes the array alone.
	m_entity.SetNumAnimOverlays(17);
	EXPECT_EQ(m_entity.GetNumAnimOverlays(), 17);
	EXPECT_NE(m_entity.LayerHistory(14), nullptr);
	// The histories stay at the 15 from the network: index 14 has the last one and index 16 has
	// none.
	EXPECT_EQ(m_entity.LayerHistory(16), nullptr);
}

TEST_F(ClientLayers, AHistoryThatChangedSequenceInterpolatesOnlyWithinTheNewOne)
{
	m_entity.ResizeAnimationLayers(1);
	CInterpolatedVar<C_AnimationLayer>* history = m_entity.LayerHistory(0);
	// With this delay, a current time of 1.15 shows the layer as it was at 1.05, halfway between
	// the two samples.
	history->SetDelay(0.1f);
	// The second value is the previous cycle, the third the weight and the sixth the cycle.
	C_AnimationLayer before{Sequence("reach"), 0.7f, 1.0f, 0, 0, 0.8f, 0, 0};
	C_AnimationLayer after{Sequence("clap"), 0.1f, 0.6f, 0, 0, 0.3f, 0, 0};
	history->AddToHead(1.0f, &before, false);
	history->AddToHead(1.1f, &after, false);

	m_entity.FixupLayerHistory(0, Header(), 1.15f);
	const C_AnimationLayer& layer = *m_entity.GetAnimOverlay(0);
	EXPECT_EQ(layer.m_nSequence, Sequence("clap"));
	// Halfway from 0.1 to 0.3. Starting from the old cycle 0.8 would give 0.55.
	EXPECT_NEAR(layer.m_flCycle, 0.2f, 1e-4f) << "from the new sequence's previous cycle, not the old cycle";
	// Both samples carry the newer weight after the repair; unrepaired, halfway from 1.0 to 0.6
	// would be 0.8.
	EXPECT_NEAR(layer.m_flWeight, 0.6f, 1e-4f);
	// The newer sample's previous cycle 0.1, less 0.01.
	EXPECT_NEAR(m_entity.PreviousEventCycle(0), 0.09f, 1e-4f);

	// A looping history blends the short way round; a blended weight is kept within 5.
	C_AnimationLayer wrapA{Sequence("reach"), 0, 3.0f, 0, 0, 0.9f, 0, 0};
	C_AnimationLayer wrapB{Sequence("reach"), 0.9f, 9.0f, 0, 0, 0.1f, 0, 0};
	// Cleared so that the earlier samples cannot serve as the one before the pair.
	history->ClearHistory();
	history->AddToHead(2.0f, &wrapA, false);
	history->AddToHead(2.1f, &wrapB, false);
	// Less the delay this is 2.066, 0.66 of the way: the cycle runs from 0.9 towards 1.1, reaches
	// 1.032 and wraps to 0.032. The weight would be 3 + 0.66 * 6 = 6.96.
	m_entity.FixupLayerHistory(0, Header(), 2.166f);
	EXPECT_NEAR(layer.m_flCycle, 0.032f, 0.002f);
	EXPECT_EQ(layer.m_flWeight, 5.0f) << "about 7, clamped";

	// With no change of sequence, the sample before the bracketing pair still takes the newer
	// one's sequence and weight, and a cycle carried back along the newer one's step.
	C_AnimationLayer first{Sequence("clap"), 0.0f, 0.2f, 0, 0, 0.1f, 0, 0};
	C_AnimationLayer second{Sequence("reach"), 0.2f, 0.4f, 0, 0, 0.3f, 0, 0};
	C_AnimationLayer third{Sequence("reach"), 0.4f, 0.8f, 0, 0, 0.5f, 0, 0};
	history->ClearHistory();
	history->AddToHead(3.0f, &first, false);
	history->AddToHead(3.1f, &second, false);
	history->AddToHead(3.2f, &third, false);
	m_entity.FixupLayerHistory(0, Header(), 3.25f); // between 3.1 and 3.2
	// Index 0 is the newest sample, so 2 is the first one added.
	const C_AnimationLayer& oldest = *history->SampleValues(2);
	EXPECT_EQ(oldest.m_nSequence, Sequence("reach"));
	EXPECT_NEAR(oldest.m_flWeight, 0.8f, 1e-4f);
	// The factor is (3.0 - 3.1) / (3.2 - 3.1) = -1: one step of 0.1 back from the previous
	// cycle 0.4, the short way round for the looping "reach".
	EXPECT_NEAR(oldest.m_flCycle, 0.3f, 1e-4f);
	// The older sample is rewritten only when its sequence differs from the newer one's.
	EXPECT_EQ(history->SampleValues(1)->m_flWeight, 0.4f) << "the older sample keeps its own";
}

TEST(LoopingLerp, TakesTheShortWayRound)
{
	struct Case
	{
		float t, from, to, expected;
	};
	// The pairs 0.8 apart cross the wrap in both directions. The last case has t past 1 and
	// carries on beyond the end: 0.2 + 1.5 * 0.2 = 0.5.
	const Case cases[] = {{0.5f, 0.2f, 0.4f, 0.3f}, {0.5f, 0.9f, 0.1f, 0.0f}, {0.25f, 0.9f, 0.1f, 0.95f},
						  {0.5f, 0.1f, 0.9f, 0.0f}, {1.5f, 0.2f, 0.4f, 0.5f}};
	for (const Case& c : cases)
		EXPECT_NEAR(LoopingLerp(c.t, c.from, c.to), c.expected, 1e-5f) << c.t << " " << c.from << " " << c.to;
}

TEST_F(ClientLayers, ALoopingLayerFiresItsClientEventsAcrossTheLoop)
{
	// A frame time of zero would return before any event is looked at.
	m_globals.frametime = 0.015f;
	// "idle" has no events, so what is recorded comes from the layer.
	m_entity.SetSequence(Sequence("idle"));
	// The layer has no history, so the repair leaves it alone and the cycles set below are the
	// ones read.
	C_AnimationLayer& walk = Layer(Sequence("walk"), 1.0f, 0, 0.3f);
	m_entity.FireAnimationEvents();
	// The previous cycle starts at 0 and the range leaves out its lower end, so the event at 0
	// does not fire yet.
	EXPECT_EQ(m_entity.fired, (std::vector<int>{5004})) << "from the start up to 0.3";
	m_entity.fired.clear();
	walk.m_flCycle = 0.9f;
	m_entity.FireAnimationEvents();
	// No event lies between 0.3 and 0.9: the step is at 0.25 and the spark at 0.96.
	EXPECT_TRUE(m_entity.fired.empty());
	// A drop of 0.8 is more than half a loop and counts as a restart.
	walk.m_flCycle = 0.1f;
	m_entity.FireAnimationEvents();
	EXPECT_EQ(m_entity.fired, (std::vector<int>{9001, 6004})) << "above 0.9, then up to 0.1";
	m_entity.fired.clear();
	// A drop of 0.05 is within half a loop and is not taken for a restart.
	walk.m_flCycle = 0.05f;
	m_entity.FireAnimationEvents();
	EXPECT_TRUE(m_entity.fired.empty()) << "a small step back fires nothing";
	m_globals.frametime = 0.0f;
	// The previous cycle is still 0.1, so in a running frame this move would pass the event at
	// 0.25.
	walk.m_flCycle = 0.5f;
	m_entity.FireAnimationEvents();
	EXPECT_TRUE(m_entity.fired.empty()) << "a paused frame fires nothing";
}

TEST_F(ClientLayers, AWeightedLayerWidensTheRenderBounds)
{
	Vector mins, maxs;
	m_entity.GetRenderBounds(mins, maxs);
	EXPECT_LT(maxs.z, 90.0f);
	C_AnimationLayer& raise = Layer(Sequence("raise"), 0.0f, 0);
	m_entity.GetRenderBounds(mins, maxs);
	EXPECT_LT(maxs.z, 90.0f) << "a layer of weight 0 adds nothing";
	// A small weight is enough: the sequence's whole box is taken in, up to 90.
	raise.m_flWeight = 0.2f;
	m_entity.GetRenderBounds(mins, maxs);
	EXPECT_EQ(maxs.z, 90.0f);
	EXPECT_LE(mins.x, -5.0f);
}
} // namespace

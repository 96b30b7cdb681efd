// Animation layers on an entity of the face model, in-process under the host:
// allocation orders, kill and blend timing, events, the skeleton and restore.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/animation_test_util.h"
#include "server/animation/baseanimatingoverlay.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"

// A layered entity that keeps the events it is handed; the tests drive its frames.
class CTestOverlay : public CBaseAnimatingOverlay
{
public:
	QV_CLASS(CTestOverlay, CBaseAnimatingOverlay);

	// Spawn calls this before SetModel, so the model named by the map entity is precached by the
	// time it is set.
	void Precache() override { PrecacheModel(STRING(GetModelName())); }
	void Spawn() override
	{
		Precache();
		SetModel(STRING(GetModelName()));
		// The main sequence under the layers is idle; the gesture test further down relies on idle
		// being sequence 0.
		ResetSequence(LookupSequence("idle"));
	}
	// Events are recorded by number and not passed on to the base class, so a test can compare the
	// whole list with what it expects.
	void HandleAnimEvent(animevent_t* event) override { m_events.push_back(event->event); }

	std::vector<int> m_events;
};
QV_ENTITY_FACTORY(test_overlay, CTestOverlay);

namespace
{
CQvHost& Host() { return AnimationTestHost(); }

class LayerTest : public ::testing::Test
{
protected:
	// Each test starts the level afresh and takes its entity from there, so no layers carry over
	// from one test to the next. The ASSERTs stop the set-up at the first failure, before m_entity
	// is dereferenced.
	void SetUp() override
	{
		qv::LogCapture log;
		ASSERT_TRUE(Host().StartLevel("faces")) << Host().LastError();
		// The cast gives null both when no entity has this name and when the one found is of
		// another class; the next line catches either.
		m_entity = dynamic_cast<CTestOverlay*>(gEntList.FindEntityByName(nullptr, "layered"));
		ASSERT_NE(m_entity, nullptr);
		// The animation clock starts at the present moment, so the first Advance covers exactly
		// its own dt and not the time since the entity spawned.
		m_entity->m_flAnimTime = g_engineGlobals->curtime;
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		Host().EndLevel();
	}
	// One frame advance dt seconds after the last.
	void Advance(float dt)
	{
		// The clock has to move before the frame advance, which works out its interval from
		// curtime. Nothing else in these tests moves time by hand.
		g_engineGlobals->curtime += dt;
		m_entity->StudioFrameAdvance();
	}
	int Sequence(const char* name) { return m_entity->LookupSequence(name); }
	// The result is indexed by layer slot, not sorted by order: element i is the order of layer i,
	// and 15 marks a slot not in use.
	std::vector<int> Orders()
	{
		std::vector<int> orders;
		for (int i = 0; i < m_entity->GetNumAnimOverlays(); ++i)
			orders.push_back(m_entity->m_AnimOverlay[i].m_nOrder);
		return orders;
	}

	CTestOverlay* m_entity = nullptr;
};

TEST_F(LayerTest, OrdersStayDenseByPriority)
{
	// The orders of active layers run from 0 without gaps, lower priorities first, and a new layer
	// goes above those of equal priority. With a, b at priority 0 and c at 5, the fourth layer d
	// (priority 0) takes order 2 and pushes c from 2 to 3.
	int wave = Sequence("wave");
	int a = m_entity->AddLayeredSequence(wave, 0);
	EXPECT_EQ(m_entity->GetNumAnimOverlays(), 2) << "a spare layer is kept at hand";
	int b = m_entity->AddLayeredSequence(wave, 0);
	int c = m_entity->AddLayeredSequence(wave, 5);
	EXPECT_EQ(Orders(), (std::vector<int>{0, 1, 2, 15}));
	int d = m_entity->AddLayeredSequence(wave, 0);
	EXPECT_EQ(d, 3);
	EXPECT_EQ(Orders(), (std::vector<int>{0, 1, 3, 2, 15})) << "the priority-5 layer moves above the new one";

	// Raising the first layer's priority above every other puts it last; the rest close up.
	m_entity->SetLayerPriority(a, 9);
	EXPECT_EQ(Orders(), (std::vector<int>{3, 0, 2, 1, 15}));
	// Layer b had order 0, so each remaining active layer moves down by one: a from 3 to 2, c from
	// 2 to 1, d from 1 to 0. The slots themselves stay put, which keeps the indices held by
	// callers valid.
	m_entity->FastRemoveLayer(b);
	EXPECT_EQ(Orders(), (std::vector<int>{2, 15, 1, 0, 15}));
	EXPECT_EQ(m_entity->GetLayerSequence(b), -1) << "a removed layer answers as invalid";
	EXPECT_EQ(m_entity->GetLayerCycle(c), 0.0f);
	EXPECT_EQ(m_entity->AddLayeredSequence(wave, 0), b) << "the first free layer is reused";
}

TEST_F(LayerTest, KillDelayThenKillRateThenRemovalAndADyingFrame)
{
	int layer = m_entity->AddLayeredSequence(Sequence("nodding"), 0);
	// With the playback rate at 0 the cycle stands still, so the weight changes through the fade
	// alone.
	m_entity->SetLayerPlaybackRate(layer, 0.0f);
	m_entity->FadeOutLayer(layer, 0.25f, 0.5f);
	EXPECT_FLOAT_EQ(m_entity->m_AnimOverlay[layer].m_flKillRate, 4.0f) << "weight 1 over 0.25 s";
	// Ten advances of 0.05 s make up the 0.5 s delay, during which the weight must not move.
	for (int i = 0; i < 10; ++i)
	{
		Advance(0.05f);
		EXPECT_FLOAT_EQ(m_entity->GetLayerWeight(layer), 1.0f) << "during the delay, advance " << i;
	}
	// At a kill rate of 4 per second each advance of 0.05 s takes 0.2 off the weight: 0.8, 0.6,
	// 0.4, 0.2, 0.
	std::vector<float> weights;
	for (int i = 0; i < 5; ++i)
	{
		Advance(0.05f);
		weights.push_back(m_entity->GetLayerWeight(layer));
	}
	EXPECT_NEAR(weights[0], 0.8f, 1e-4f);
	EXPECT_NEAR(weights[3], 0.2f, 1e-4f);
	EXPECT_EQ(weights[4], 0.0f) << "weight 0 within 0.25 s";
	EXPECT_TRUE(m_entity->IsValidLayer(layer)) << "removed only at the next advance";
	// Removal takes two further advances: the first turns the weightless layer into a dying one,
	// which is no longer valid but still holds its slot, and the second frees the slot.
	Advance(0.05f);
	EXPECT_FALSE(m_entity->IsValidLayer(layer));
	EXPECT_TRUE(m_entity->m_AnimOverlay[layer].IsDying());
	EXPECT_NE(m_entity->AddLayeredSequence(Sequence("wave"), 0), layer) << "not reused in the frame it died";
	Advance(0.05f);
	EXPECT_TRUE(m_entity->m_AnimOverlay[layer].IsFree());
}

TEST_F(LayerTest, LoopingAutokillGestureWrapsThenDies)
{
	int layer = m_entity->AddGesture(ACT_SIGNAL2);
	ASSERT_GE(layer, 0);
	EXPECT_TRUE(m_entity->m_AnimOverlay[layer].m_bLooping);
	EXPECT_EQ(m_entity->AddGesture(ACT_SIGNAL2), layer) << "a playing gesture is not started again";
	// Nine advances of 0.1 s bring the cycle to 0.9, as this sequence lasts one second.
	for (int i = 0; i < 9; ++i)
		Advance(0.1f);
	EXPECT_EQ(m_entity->AddGesture(ACT_SIGNAL2), layer);
	EXPECT_NEAR(m_entity->GetLayerCycle(layer), 0.9f, 1e-4f) << "not restarted by the repeated start";
	// The cycle reaches 0.9 + 0.15 = 1.05 and wraps to 0.05. Passing the end also counts as
	// finishing, which is what triggers the auto-kill even though the sequence loops.
	Advance(0.15f);
	EXPECT_NEAR(m_entity->GetLayerCycle(layer), 0.05f, 1e-4f) << "a looping layer wraps";
	EXPECT_TRUE(m_entity->m_AnimOverlay[layer].m_bSequenceFinished);
	EXPECT_EQ(m_entity->GetLayerWeight(layer), 0.0f) << "auto-kill drops the weight at once";
	EXPECT_EQ(m_entity->LayerForActivity(ACT_SIGNAL2), -1) << "a killed layer no longer plays the activity";
	Advance(0.1f);
	EXPECT_FALSE(m_entity->IsValidLayer(layer));

	qv::LogCapture log;
	// The message about the missing activity is looked for at developer level 1; the level goes
	// back to 0 straight after so that later tests are not affected.
	SetDeveloperLevel(1);
	EXPECT_EQ(m_entity->AddGesture(ACT_WALK), -1);
	SetDeveloperLevel(0);
	EXPECT_TRUE(
		log.Contains("CBaseAnimatingOverlay::AddGesture:  model models/tests/face.mdl missing activity ACT_WALK\n"))
		<< log.Text();
	EXPECT_EQ(m_entity->AddGesture(ACT_IDLE), -1) << "sequence 0 counts as missing";
}

TEST_F(LayerTest, ReplayingAndFadingGestures)
{
	int wave = m_entity->AddGesture(ACT_SIGNAL1);
	int nod = m_entity->AddGesture(ACT_SIGNAL2);
	Advance(0.5f);
	m_entity->ReplayGesture(ACT_SIGNAL1);
	EXPECT_EQ(m_entity->GetLayerCycle(wave), 0.0f) << "a playing gesture starts over";
	// From this call on the layer no longer counts as playing the activity, although its weight is
	// still 1 and no time has passed.
	m_entity->FadeOutGesture(ACT_SIGNAL1);
	EXPECT_FLOAT_EQ(m_entity->m_AnimOverlay[wave].m_flKillRate, 5.0f) << "weight 1 over 0.2 s";
	EXPECT_FALSE(m_entity->HasActivityLayer(ACT_SIGNAL1));
	m_entity->ReplayGesture(ACT_SIGNAL1, false);
	EXPECT_FALSE(m_entity->HasActivityLayer(ACT_SIGNAL1)) << "not added when not asked to";
	m_entity->ReplayGesture(ACT_SIGNAL1);
	int again = m_entity->LayerForActivity(ACT_SIGNAL1);
	EXPECT_NE(again, -1);
	EXPECT_NE(again, wave) << "the fading layer is left to fade";

	// The kill rate depends on the weight at the time of the call: 0.5 over the same 0.2 s gives
	// 2.5, so a half-weighted layer ends its fade together with the full ones.
	m_entity->SetLayerWeight(nod, 0.5f);
	m_entity->FadeOutAllLayers();
	EXPECT_FLOAT_EQ(m_entity->m_AnimOverlay[nod].m_flKillRate, 2.5f);
	// Two advances of 0.1 s complete the 0.2 s fade and the third removes the layers.
	for (int i = 0; i < 3; ++i)
		Advance(0.1f);
	for (int layer : {wave, nod, again})
		EXPECT_FALSE(m_entity->IsValidLayer(layer)) << layer;
}

TEST_F(LayerTest, BlendRampsBySmoothstep)
{
	// The ramp position w is cycle / blendIn on the way in and (1 - cycle) / blendOut on the way
	// out, and the weight is 3w² - 2w³. For cycle 0.05 and blend-in 0.2, w is 0.25 and the weight
	// 0.1875 - 0.03125 = 0.15625. A blend of 0 means no ramp on that side.
	struct Case
	{
		float blendIn, blendOut, cycle, weight;
	} cases[] = {
		{0.2f, 0.0f, 0.1f, 0.5f},      // w 0.5 stays 0.5
		{0.2f, 0.0f, 0.05f, 0.15625f}, // w 0.25
		{0.0f, 0.5f, 0.75f, 0.5f},     // w 0.5 on the way out
		{0.0f, 0.4f, 0.9f, 0.15625f},  // w 0.25
		{0.2f, 0.2f, 0.5f, 1.0f},      // between the ramps
	};
	int wave = Sequence("wave"); // two seconds
	for (const Case& c : cases)
	{
		int layer = m_entity->AddLayeredSequence(wave, 0);
		m_entity->SetLayerBlendIn(layer, c.blendIn);
		m_entity->SetLayerBlendOut(layer, c.blendOut);
		// The weight is worked out during the advance, so the layer starts 0.05 short of the
		// wanted cycle: 0.1 s of a two-second sequence is 0.05 of its cycle.
		m_entity->SetLayerCycle(layer, c.cycle - 0.05f);
		Advance(0.1f);
		EXPECT_NEAR(m_entity->GetLayerCycle(layer), c.cycle, 1e-4f);
		EXPECT_NEAR(m_entity->GetLayerWeight(layer), c.weight, 1e-4f)
			<< c.blendIn << " " << c.blendOut << " " << c.cycle;
		// The layer is taken out at once, with no fade, so that each case runs on its own.
		m_entity->FastRemoveLayer(layer);
	}
}

TEST_F(LayerTest, DurationsTimesAndEvents)
{
	int wave = Sequence("wave");
	int layer = m_entity->StartGestureSequenceTimed(wave, 1.0f, false);
	EXPECT_FLOAT_EQ(m_entity->m_AnimOverlay[layer].m_flPlaybackRate, 2.0f) << "a 2 s sequence in 1 s";
	EXPECT_FLOAT_EQ(m_entity->GetLayerDuration(layer), 1.0f);
	// At double rate 0.2 s moves the cycle by 0.2, so this first dispatch comes before the event
	// at 0.5.
	Advance(0.2f);
	m_entity->DispatchAnimEvents(m_entity);
	EXPECT_TRUE(m_entity->m_events.empty());
	// These two advances carry the cycle from 0.2 to 0.6, past the event. What remains is 0.4 of a
	// 2 s sequence at rate 2, hence the duration of 0.4 s: GetLayerDuration answers the time left,
	// not the full length.
	Advance(0.2f);
	Advance(0.2f);
	EXPECT_NEAR(m_entity->GetLayerDuration(layer), 0.4f, 1e-4f);
	m_entity->DispatchAnimEvents(m_entity);
	EXPECT_EQ(m_entity->m_events, std::vector<int>{101}) << "the layer's event at 0.5";
	m_entity->DispatchAnimEvents(m_entity);
	EXPECT_EQ(m_entity->m_events.size(), 1u) << "once";

	// Clamped setters; getters of a layer that is not active answer neutral values.
	m_entity->SetLayerCycle(layer, 1.5f);
	EXPECT_EQ(m_entity->GetLayerCycle(layer), 1.0f);
	m_entity->SetLayerWeight(layer, -2.0f);
	EXPECT_EQ(m_entity->GetLayerWeight(layer), 0.0f);
	// The three indices cover one below the list, the spare slot next to the layer, and one far
	// past the end. Writing to them must do nothing, not even to the spare slot that does exist.
	for (int bad : {-1, layer + 1, 99})
	{
		m_entity->SetLayerWeight(bad, 1.0f);
		EXPECT_EQ(m_entity->GetLayerWeight(bad), 0.0f);
		EXPECT_EQ(m_entity->GetLayerActivity(bad), -1);
		EXPECT_EQ(m_entity->GetLayerDuration(bad), 0.0f);
	}
}

TEST_F(LayerTest, LayerAtClampsIntoTheList)
{
	EXPECT_EQ(m_entity->GetNumAnimOverlays(), 0);
	CAnimationLayer* only = m_entity->LayerAt(-1);
	EXPECT_EQ(m_entity->GetNumAnimOverlays(), 1) << "an empty list first gets one default layer";
	EXPECT_EQ(only->m_nOrder, 15);
	// Growing the list to 4 makes index 3 the last, so LayerAt(7) answers layer 3 and LayerAt(-3)
	// layer 0.
	m_entity->ResizeLayerList(4);
	EXPECT_EQ(m_entity->LayerAt(7), &m_entity->m_AnimOverlay[3]);
	EXPECT_EQ(m_entity->LayerAt(-3), &m_entity->m_AnimOverlay[0]);
	m_entity->ResizeLayerList(2);
	EXPECT_EQ(m_entity->GetNumAnimOverlays(), 2);
}

TEST_F(LayerTest, LayersAccumulateOverTheMainSequence)
{
	int arm = m_entity->LookupBone("arm_r");
	Vector pos[STUDIO_MAX_BONES];
	Quaternion before[STUDIO_MAX_BONES], after[STUDIO_MAX_BONES];
	// The pose without layers is the baseline; the positions share one array because only the
	// rotations are compared.
	m_entity->GetSkeleton(pos, before, BONE_USED_BY_ANYTHING);
	int layer = m_entity->AddLayeredSequence(Sequence("sit"), 0);
	// The last frame of the sequence is used, where the arm has its full 90-degree roll.
	m_entity->SetLayerCycle(layer, 1.0f);
	m_entity->SetLayerWeight(layer, 0.0f);
	m_entity->GetSkeleton(pos, after, BONE_USED_BY_ANYTHING);
	EXPECT_TRUE(SameRotation(after[arm], before[arm])) << "a layer of weight 0 adds nothing";
	m_entity->SetLayerWeight(layer, 1.0f);
	m_entity->GetSkeleton(pos, after, BONE_USED_BY_ANYTHING);
	Quaternion rolled;
	AnglesToQuaternion(QAngle(0, 0, 90), rolled);
	EXPECT_TRUE(SameRotation(after[arm], rolled)) << "the arm rolled 90 degrees";
}

TEST_F(LayerTest, RestoreDropsLayersItCannotKeep)
{
	// Four layers plus the spare one make a list of five. Two of the middle layers are made unfit
	// for restoring in different ways, one by its flag and one by its sequence, so that the
	// surviving orders 0 and 3 have a gap to close.
	int wave = Sequence("wave");
	int kept = m_entity->AddLayeredSequence(wave, 0);
	int transient = m_entity->AddLayeredSequence(wave, 1);
	int lost = m_entity->AddLayeredSequence(wave, 2);
	int top = m_entity->AddLayeredSequence(wave, 3);
	m_entity->SetLayerNoRestore(transient, true);
	m_entity->m_AnimOverlay[lost].m_nSequence = 99; // beyond the model's sequences
	m_entity->m_AnimOverlay[top].m_nActivity = ACT_SIGNAL1;
	m_entity->SetLayerCycle(top, 0.25f);
	{
		qv::LogCapture log;
		HostSaveFile save;
		ASSERT_TRUE(Host().CaptureSave(save)) << Host().LastError();
		ASSERT_TRUE(Host().LoadGameFrom(WriteHostSaveFile(save), "layers")) << Host().LastError();
		CServerGameDLL::EndRestoreEntities(); // as the client's arrival ends it
	}
	// The load brings in entities of its own, so the entity is looked up by name again rather than
	// through m_entity, which was found before the load.
	auto* restored = dynamic_cast<CTestOverlay*>(gEntList.FindEntityByName(nullptr, "layered"));
	ASSERT_NE(restored, nullptr);
	ASSERT_EQ(restored->GetNumAnimOverlays(), 5);
	EXPECT_TRUE(restored->IsValidLayer(kept));
	EXPECT_FALSE(restored->IsValidLayer(transient));
	EXPECT_FALSE(restored->IsValidLayer(lost));
	EXPECT_EQ(restored->m_AnimOverlay[kept].m_nOrder, 0);
	EXPECT_EQ(restored->m_AnimOverlay[top].m_nOrder, 1) << "order gaps are closed";
	EXPECT_EQ(restored->GetLayerActivity(top), ACT_SIGNAL1) << "saved by name";
	EXPECT_FLOAT_EQ(restored->GetLayerCycle(top), 0.25f);
	EXPECT_EQ(restored->m_AnimOverlay[4].m_nOrder, 15);
}
} // namespace

// A plain TEST without the fixture: only the class's send tables are read, so no level has to run.
TEST(LayerNetworking, TheLayersTravelAsAVectorOfFifteen)
{
	ServerClass* overlay = FindServerClass("CBaseAnimatingOverlay");
	ASSERT_NE(overlay, nullptr);
	SendTable* table = overlay->m_pTable;
	EXPECT_STREQ(table->GetName(), "DT_BaseAnimatingOverlay");
	ASSERT_EQ(table->GetNumProps(), 2);
	EXPECT_STREQ(table->GetProp(0)->m_pDataTable->GetName(), "DT_BaseAnimating");
	SendTable* vars = table->GetProp(1)->m_pDataTable;
	EXPECT_STREQ(table->GetProp(1)->GetName(), "overlay_vars");
	ASSERT_STREQ(vars->GetName(), "DT_OverlayVars");
	SendTable* list = vars->GetProp(0)->m_pDataTable;
	ASSERT_EQ(list->GetNumProps(), 16) << "a length and 15 layers";
	// Property 0 is the length, so the layers sit at 1 to 15 and this is the last of them.
	SendTable* layer = list->GetProp(15)->m_pDataTable;
	ASSERT_STREQ(layer->GetName(), "DT_Animationlayer");
	const char* names[] = {"sequence", "cycle", "prevcycle", "weight", "order"};
	// These widths belong to the names above, index by index. Four bits for the order give 16
	// values, just enough for the orders 0 to 14 and the 15 of an unused layer.
	int bits[] = {10, 15, 15, 8, 4};
	ASSERT_EQ(layer->GetNumProps(), 5);
	for (int i = 0; i < 5; ++i)
	{
		EXPECT_STREQ(layer->GetProp(i)->GetName(), names[i]);
		EXPECT_EQ(layer->GetProp(i)->m_nBits, bits[i]);
	}
}

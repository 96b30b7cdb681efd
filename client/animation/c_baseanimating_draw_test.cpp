// Animated entities handed to the host's model renderer: what is drawn, with
// what, and when nothing is.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "brodel1/convar/convar.h"
#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseanimating.h"
#include "client/animation/c_info_lighting_relative.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_services.h"

namespace
{
// No pose parameter here: that absence is what separates this figure, model 1, from the posed one
// below, model 2, when a shadow kind is chosen.
const char* const kDrawnFigure = R"(
bone root -1 0 0 0 0 0 0
bone hand root 10 0 0 0 0 0
animation still frames 1
sequence idle loop
anim still
)";

// The figure with a pose parameter: a character whose bones follow more than its sequence.
const char* const kPosedFigure = R"(
bone root -1 0 0 0 0 0 0
bone hand root 10 0 0 0 0 0
poseparam aim -90 90
animation still frames 1
sequence idle loop
anim still
)";

// Opens protected state of the animated entity to the tests, so that each one sets exactly the
// condition it is about instead of running the code that would lead to it. A fresh one has no
// model until PlaceModel gives it one.
class CDrawnAnimating final : public C_BaseAnimating
{
public:
	CDrawnAnimating() { InitializeAsClientEntity(nullptr, 0); }
	// Writes the flag DrawModel checks; with it false DrawModel returns 0 and the renderer is not
	// asked.
	void MarkInterpolated(bool interpolated) { m_bReadyToDraw = interpolated; }
	// The entity keeps a handle, not the pointer, so origin must be a live entity when this is
	// called.
	void LitBy(C_BaseEntity* origin) { m_hLightingOrigin = origin->GetRefEHandle(); }
	void SetLooks(int skin, int body, int hitboxSet)
	{
		m_nSkin = skin;
		m_nBody = body;
		m_nHitboxSet = hitboxSet;
	}
};

// Puts a recording renderer in the global modelrender for the length of a test. What DrawModel
// asks for lands in m_render.m_draws in order, so a test can check both what was drawn and that
// nothing was. Tests that swap other globals save and restore those themselves.
class ClientModelDrawing : public ClientModelTest
{
protected:
	void SetUp() override
	{
		ClientModelTest::SetUp();
		UseModel(kDrawnFigure);
		UseModel(2, kPosedFigure);
		m_savedRender = modelrender;
		modelrender = &m_render;
	}
	void TearDown() override
	{
		modelrender = m_savedRender;
		// The variable outlives the test: without this, a test that turned it off would leave
		// later ones drawing nothing.
		Var()->SetValueInt(1);
		ClientModelTest::TearDown();
	}
	static ConVar* Var() { return static_cast<ConVar*>(ConCommandBase::FindByName("r_drawothermodels")); }
	CDrawnAnimating* Spawn(const Vector& origin, bool interpolated = true)
	{
		auto* entity = new CDrawnAnimating;
		PlaceModel(entity, origin);
		// Set after placing, so the caller's choice holds whatever placing did to the flag.
		entity->MarkInterpolated(interpolated);
		return entity;
	}

	CHostModelRender m_render;
	IModelRender* m_savedRender = nullptr;
};

} // namespace

TEST_F(ClientModelDrawing, AnInterpolatedModelIsDrawnWithItsLooksAndGivesItsBones)
{
	m_render.m_time = 1.0f;
	CDrawnAnimating* entity = Spawn(Vector(30, 0, 0));
	entity->SetLooks(2, 5, 0);
	// The caller's flags, 4, reach the renderer unchanged for an entity that follows nothing; a
	// follower's do not.
	EXPECT_EQ(entity->DrawModel(4), 1);
	ASSERT_EQ(m_render.m_draws.size(), 1u);
	const CHostModelDraw& draw = m_render.m_draws[0];
	EXPECT_EQ(draw.entityIndex, entity->entindex());
	EXPECT_EQ(draw.model, entity->GetModel());
	EXPECT_EQ(draw.flags, 4);
	EXPECT_TRUE(Near(draw.origin, Vector(30, 0, 0)));
	EXPECT_EQ(draw.skin, 2);
	EXPECT_EQ(draw.body, 5);
	EXPECT_EQ(draw.hitboxSet, 0);
	EXPECT_TRUE(draw.bones) << "the renderer asks the entity for its bones";

	// Not interpolated this frame: not drawn.
	entity->MarkInterpolated(false);
	EXPECT_EQ(entity->DrawModel(0), 0);
	EXPECT_EQ(m_render.m_draws.size(), 1u);
}

TEST_F(ClientModelDrawing, OtherModelsOffDrawsNothing)
{
	CDrawnAnimating* entity = Spawn(Vector());
	// The entity is interpolated and has a model, so the variable alone accounts for the 0.
	Var()->SetValueInt(0);
	EXPECT_EQ(entity->DrawModel(0), 0);
	EXPECT_TRUE(m_render.m_draws.empty());
}

// Only the item is asked to draw, yet with an interpolated parent two draws are recorded: drawing
// a follower draws its parent first. If the parent returns 0, the item is left out too, although
// it is ready itself.
TEST_F(ClientModelDrawing, AFollowerIsDrawnOnlyAfterTheEntityItFollowsDrew)
{
	struct Case
	{
		bool parentInterpolated;
		size_t draws;
	};
	for (const Case& c : {Case{false, 0u}, Case{true, 2u}})
	{
		// The recorder outlives one pass of the loop, and the checks below count from index 0.
		m_render.m_draws.clear();
		CDrawnAnimating* parent = Spawn(Vector(100, 0, 0), c.parentInterpolated);
		CDrawnAnimating* item = Spawn(Vector());
		item->SetParent(parent);
		item->AddEffects(EFFECTF_BONEMERGE);
		SCOPED_TRACE(c.parentInterpolated ? "parent drawn" : "parent not drawn");
		// The 8 passed here shows up in neither draw: the parent gets flags 0 and the item flags
		// 1.
		EXPECT_EQ(item->DrawModel(8), c.draws ? 1 : 0);
		ASSERT_EQ(m_render.m_draws.size(), c.draws);
		if (c.draws)
		{
			EXPECT_EQ(m_render.m_draws[0].entityIndex, parent->entindex());
			EXPECT_EQ(m_render.m_draws[0].flags, 0);
			EXPECT_EQ(m_render.m_draws[1].entityIndex, item->entindex());
			EXPECT_EQ(m_render.m_draws[1].flags, 1) << "a follower is drawn with flags 1";
		}
	}
}

TEST_F(ClientModelDrawing, APlainPropCastsATextureShadowAndACharacterADynamicOne)
{
	struct Case
	{
		int model;
		int effects;
		ShadowKind expected;
	};
	// The last two rows repeat an earlier one with a single effect added: row three is row two
	// with no shadow, row four is row one with no drawing. Either effect alone is enough for no
	// shadow.
	const Case cases[] = {
		{1, 0, SHADOW_CAST_RENDER_TO_TEXTURE},
		{2, 0, SHADOW_CAST_RENDER_TO_TEXTURE_DYNAMIC},
		{2, EFFECTF_NOSHADOW, SHADOW_CAST_NONE},
		{1, EFFECTF_NODRAW, SHADOW_CAST_NONE},
	};
	for (const Case& c : cases)
	{
		auto* entity = new CDrawnAnimating;
		PlaceModel(entity, Vector(), c.model);
		entity->AddEffects(c.effects);
		EXPECT_EQ(entity->GetShadowCastType(), c.expected) << "model " << c.model << " effects " << c.effects;
	}
	// Never placed, so it has no model to cast a shadow.
	CDrawnAnimating empty;
	EXPECT_EQ(empty.GetShadowCastType(), SHADOW_CAST_NONE) << "no model";
}

TEST_F(ClientModelDrawing, TheRenderBoxFollowsTheSequenceAndTheModelWithinAFrame)
{
	// One still bone; each sequence with its own box, its top and its side given.
	auto model = [](std::initializer_list<std::pair<const char*, int>> sequences, int side)
	{
		std::string text = "bone root -1 0 0 0 0 0 0\nanimation still frames 1\n";
		for (const auto& [name, top] : sequences)
		{
			const std::string s = std::to_string(side), t = std::to_string(top);
			text += std::string("sequence ") + name + " loop\nanim still\nbbox -" + s + " -" + s + " 0 " + s + " " + s +
					" " + t + "\n";
			// Gives each sequence its own side as well as its own top: starting from 2, "low" is 2
			// wide and "high" is 8.
			side *= 4;
		}
		return text;
	};
	UseModel(2, model({{"low", 40}, {"high", 80}}, 2).c_str());
	UseModel(3, model({{"low", 50}}, 3).c_str());
	auto* entity = new CDrawnAnimating;
	PlaceModel(entity, Vector(), 2);
	// model, sequence, frame; the box's top and side asked twice each time.
	const struct
	{
		// The order matters. A box remembered by frame alone would fail at the second step, where
		// the sequence changes within frame 7; one remembered by frame and sequence would fail at
		// the fourth, where model 3 also plays sequence 0 but is 50 high, not 40.
		int model, sequence, frame;
		float top, side;
	} steps[] = {{2, 0, 7, 40, 2}, {2, 1, 7, 80, 8}, {2, 0, 7, 40, 2}, {3, 0, 7, 50, 3},
				 {2, 1, 7, 80, 8}, {2, 1, 8, 80, 8}, {3, 0, 8, 50, 3}};
	for (const auto& step : steps)
	{
		m_globals.framecount = step.frame;
		// Placed again only when the model differs, so the steps between sequences of one model
		// change nothing but the sequence.
		if (entity->GetModelIndex() != step.model)
			PlaceModel(entity, Vector(), step.model);
		entity->SetSequence(step.sequence);
		// The second ask has the same model, sequence and frame, and must give the same box as the
		// first.
		for (int ask = 0; ask < 2; ++ask)
		{
			Vector mins, maxs;
			entity->GetRenderBounds(mins, maxs);
			EXPECT_EQ(maxs.z, step.top) << "model " << step.model << " sequence " << step.sequence;
			EXPECT_EQ(maxs.x, step.side) << "model " << step.model << " sequence " << step.sequence;
			EXPECT_EQ(mins.x, -step.side) << "model " << step.model << " sequence " << step.sequence;
		}
	}
}

TEST_F(ClientModelDrawing, WithOtherModelsOffTheDebugBoxesAreStillDrawn)
{
	CHostDebugOverlay overlay;
	IDebugOverlay* saved = debugoverlay;
	debugoverlay = &overlay;
	CDrawnAnimating* entity = Spawn(Vector());
	entity->m_nDebugOverlayBits = 1;
	Var()->SetValueInt(0);
	EXPECT_EQ(entity->DrawModel(0), 0);
	// This second call must add nothing to the overlay's log: the boxes need an interpolated
	// entity, though not the variable.
	entity->MarkInterpolated(false);
	entity->DrawModel(0);
	// Restored before the local overlay goes away, so the global never points at a dead object.
	debugoverlay = saved;
	EXPECT_TRUE(m_render.m_draws.empty());
	EXPECT_EQ(overlay.m_log.size(), 1u) << "once, for the interpolated draw only";
}

namespace
{
// A bare entity that serves only as a place to measure from.
class CLandmark final : public C_BaseEntity
{
public:
	CLandmark() { InitializeAsClientEntity(nullptr, 0); }
};
} // namespace

// The offset is the lighting entity's place less the landmark's: (10, 20, 0) - (4, 0, 0) = (6, 20,
// 0). Without a landmark its own place does not count, and the transform stays the identity. The
// last part checks that an entity lit by it passes an offset on to the renderer.
TEST_F(ClientModelDrawing, ALightingOriginOffsetsByItsPlaceFromTheLandmark)
{
	auto* lighting = new C_InfoLightingRelative;
	lighting->InitializeAsClientEntity(nullptr, 0);
	lighting->SetAbsOrigin(Vector(10, 20, 0));
	Matrix3x4 transform;
	lighting->GetLightingOriginTransform(transform);
	EXPECT_TRUE(Near(Origin(transform), Vector())) << "no landmark: the identity";
	EXPECT_EQ(transform[0][0], 1.0f);

	auto* landmark = new CLandmark;
	landmark->SetAbsOrigin(Vector(4, 0, 0));
	lighting->m_hLightingLandmark = landmark->GetRefEHandle();
	lighting->GetLightingOriginTransform(transform);
	EXPECT_TRUE(Near(Origin(transform), Vector(6, 20, 0)));

	CDrawnAnimating* entity = Spawn(Vector());
	entity->LitBy(lighting);
	entity->DrawModel(0);
	ASSERT_EQ(m_render.m_draws.size(), 1u);
	EXPECT_TRUE(m_render.m_draws[0].lightingOffset);
}

TEST_F(ClientModelDrawing, CollisionWireframesShowOnlyWhileAskedFor)
{
	CHostGui gui;
	CHostEngineClient client(gui);
	IEngineClient* saved = engine;
	engine = &client;
	ConVar* wireframe = static_cast<ConVar*>(ConCommandBase::FindByName("vcollide_wireframe"));
	ASSERT_NE(wireframe, nullptr);
	ClientClass* followerClass = nullptr;
	// The class is found by its network name and made through its own factory, so the test needs
	// no declaration of it.
	for (ClientClass* c = GetClientClassListHead(); c; c = c->m_pNext)
		if (std::string(c->GetName()) == "CBoneFollower")
			followerClass = c;
	ASSERT_NE(followerClass, nullptr);
	IClientNetworkable* networkable = followerClass->m_pCreateFn(40, 1);
	ASSERT_NE(networkable, nullptr);
	IClientRenderable* follower = networkable->GetIClientUnknown()->GetClientRenderable();
	EXPECT_FALSE(follower->ShouldDraw());
	wireframe->SetValueInt(1);
	EXPECT_TRUE(follower->ShouldDraw());
	// The return value alone would not show that nothing was drawn; the empty wireframe list
	// checked at the end does.
	EXPECT_EQ(follower->DrawModel(0), 1) << "a model without collision data draws nothing, but says it drew";
	wireframe->SetValueInt(0);
	engine = saved;
	EXPECT_TRUE(client.m_wireframes.empty());
	networkable->Release();
}

// What a plain client entity answers as a renderable: its blend, render group,
// partition category, shadow, lights, brush drawing, decals and debug boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/box_recording_overlay.h"
#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/viewrender_state.h"
#include "platform/host/host_shadowmgr.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/random.h"
#include "platform/testing/qv_testing.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Model 1 "*1" a brush model, 2 a sprite, 3 a studio model, 4 a translucent studio model,
// 5 a two-pass one with material proxies.
class CRenderModels final : public IModelInfo
{
public:
	const model_t* GetModel(int index) override
	{
		// The pointer handed out is only the address of a byte in tokens, so it must not be
		// followed. Model 3 is &tokens[3], and Index turns it back into 3. Index 0 and anything
		// above 5 have no model.
		return index >= 1 && index <= 5 ? reinterpret_cast<const model_t*>(&tokens[index]) : nullptr;
	}
	int GetModelIndex(const char*) const override { return 1; }
	const char* GetModelName(const model_t* model) const override
	{
		static const char* const names[] = {"", "*1", "sprites/glow.vmt", "models/crate.mdl", "models/glass.mdl",
											"models/water.mdl"};
		return names[Index(model)];
	}
	int GetModelType(const model_t* model) const override
	{
		static const int types[] = {0, 1, 2, 3, 3, 3};
		return types[Index(model)];
	}
	const StudioHdr* GetStudiomodel(const model_t*) override { return nullptr; }
	void GetModelBounds(const model_t*, Vector& mins, Vector& maxs) const override
	{
		mins = Vector(-1, -2, -3);
		maxs = Vector(4, 5, 6);
	}
	PhysModelCollide_t* GetVCollide(int) override { return nullptr; }
	const char* GetModelKeyValueText(const model_t*) override { return ""; }
	int GetModelContents(int) override { return 0; }
	int GetModelFrameCount(const model_t*) const override { return 1; }
	// Models 4 and 5 both count as translucent; only 5 also has two passes and material proxies.
	bool IsTranslucent(const model_t* model) const override { return Index(model) >= 4; }
	bool IsTranslucentTwoPass(const model_t* model) const override { return Index(model) == 5; }
	bool ModelHasMaterialProxy(const model_t* model) const override { return Index(model) == 5; }
	// Counted so that a test can see ChooseRenderGroup ask for it.
	void RecomputeTranslucency(const model_t*) override { ++recomputed; }

	int Index(const model_t* model) const
	{
		const char* token = reinterpret_cast<const char*>(model);
		// Null or a foreign pointer falls outside the array and becomes 0, the slot with an empty
		// name and type 0 in the tables above.
		return token >= tokens && token < tokens + 6 ? static_cast<int>(token - tokens) : 0;
	}
	// Six bytes for the indices 0 to 5. Only their addresses matter, not what they hold.
	char tokens[6] = {};
	int recomputed = 0;
};

class CRecordingView final : public IRenderView
{
public:
	void DrawBrushModel(IClientEntity* entity, const model_t*, const Vector& origin, const QAngle&,
						bool translucent) override
	{
		// The call is noted instead of drawn; a null entity is noted as 0.
		draws.push_back({entity ? entity->entindex() : 0, origin, translucent});
	}
	int GetViewEntity() override { return viewEntity; }
	void SetBlend(float) override {}
	float GetBlend() override { return 1.0f; }
	struct Draw
	{
		int entity;
		Vector origin;
		bool translucent;
	};
	std::vector<Draw> draws;
	// Entities here have index 7, so none of them is the view entity until a test sets this.
	int viewEntity = 0;
};

class CRecordingEffects final : public IEngineEffects
{
public:
	int32_t DecalIndexFromName(const char*) override { return -1; }
	DynamicLight* AllocateDynamicLight(int32_t key) override
	{
		lights.emplace_back();
		lights.back().key = key;
		// Points into the vector, so it holds only until the next light is added.
		// CreateLightEffects fills in one light before it asks for another, which keeps within
		// that.
		return &lights.back();
	}
	void DecalShoot(int decalIndex, int entityIndex, const model_t*, const Vector&, const QAngle&, const Vector&,
					const Vector*, int) override
	{
		// Only the decal and the entity are kept; the placement is not checked through this
		// recorder.
		decals.push_back({decalIndex, entityIndex});
	}
	std::vector<DynamicLight> lights;
	std::vector<std::pair<int, int>> decals;
};

// Hits whatever it is asked about unless told to miss.
class CDecalTrace final : public IEngineTrace
{
public:
	int GetPointContents(const Vector&, IHandleEntity**) override { return 0; }
	// No shape here is asked about on its own.
	int GetPointContents_Collideable(ICollideable*, const Vector&) override { return 0; }
	void ClipRayToCollideable(const Ray&, unsigned int, ICollideable*, TraceResult* trace) override { *trace = TraceResult(); }
	void ClipRayToEntity(const Ray& ray, unsigned int mask, IHandleEntity*, TraceResult* trace) override
	{
		lastMask = mask;
		*trace = TraceResult();
		// A hit lies halfway along the ray it is given. PlaceDecal lengthens 0 to 100 into 0 to
		// 110, so the hit is at x 55. A miss is a fraction of 1, the value ClipDecalRay tests for.
		trace->fraction = hit ? 0.5f : 1.0f;
		trace->endpos = ray.m_vecStart + ray.m_vecDelta * trace->fraction;
		// Faces back against a ray travelling along +x, the direction the decal test shoots in.
		trace->plane.normal = Vector(-1, 0, 0);
	}
	void TraceRay(const Ray&, unsigned int, ITraceFilter*, TraceResult*) override {}
	void SetupLeafAndEntityListRay(const Ray&, CTraceListData*) override {}
	void TraceRayAgainstLeafAndEntityList(const Ray&, CTraceListData*, unsigned int, ITraceFilter*,
										  TraceResult*) override
	{
	}
	void SweepCollideable(ICollideable*, const Vector&, const Vector&, const QAngle&, unsigned int, ITraceFilter*,
						  TraceResult*) override
	{
	}
	int GetStatByIndex(int, bool) override { return 0; }
	bool hit = true;
	unsigned int lastMask = 0;
};

class CDecalRender final : public IModelRender
{
public:
	int DrawModel(const ModelDrawInfo&) override { return 0; }
	unsigned char ComputeViewScreenFade(const Vector&, float, float) override { return 255; }
	unsigned char ComputeLevelScreenFade(const Vector&, float, float) override { return 255; }
	// Handles count up from 0, so 0 is a real instance; the entity's mark for none is 0xFFFF.
	unsigned short CreateInstance(IClientRenderable*) override { return static_cast<unsigned short>(next++); }
	void DestroyInstance(unsigned short instance) override { destroyed.push_back(instance); }
	// Agrees to every change of owner, so SnatchModelInstance is not refused by the renderer in
	// these tests.
	bool ChangeInstance(unsigned short, IClientRenderable*) override { return true; }
	void AddDecal(unsigned short instance, const Ray&, const Vector&, int decalIndex, int body) override
	{
		decals.push_back({instance, decalIndex});
	}
	void RemoveAllDecals(unsigned short instance) override { cleared.push_back(instance); }
	int next = 0;
	std::vector<unsigned short> destroyed, cleared;
	std::vector<std::pair<int, int>> decals;
};

// A stream whose integers are always the lowest asked for, and floats the middle.
class CLowRandom final : public IUniformRandomStream
{
public:
	void SetSeed(int) override {}
	// For the bright light's 400 to 431 this gives 415.5, for the dim light's 200 to 231 it gives
	// 215.5.
	float RandomFloat(float low, float high) override { return (low + high) * 0.5f; }
	// The distance fade asks for -32 to 31 and so gets -32 each time, which makes its blend
	// predictable.
	int RandomInt(int low, int) override { return low; }
};

class CRendered : public C_BaseEntity
{
public:
	explicit CRendered(int model = 3)
	{
		InitializeAsClientEntity(nullptr, 0);
		// Set by hand, so all entities made here share index 7. The recorded draws, lights and
		// decals are checked against it.
		m_nEntityIndex = 7;
		SetDormant(false);
		SetModelIndex(model);
		// Without this DrawModel takes the entity as not interpolated this frame and returns 0 at
		// once.
		m_bReadyToDraw = true;
	}
	// Lets a test choose the fade. At 255 ComputeFxBlend skips the scaling, so the other tests see
	// the plain blend.
	int GetFadeAlpha() override { return fade; }
	int fade = 255;
};

class EntityRendering : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Filled by position: this list must keep the order of the members of m_saved.
		m_saved = {modelinfo, render, effects, debugoverlay, enginetrace, modelrender, enginerandom, g_engineGlobals,
				   shadowmgr};
		shadowmgr = &m_shadows;
		modelinfo = &m_models;
		render = &m_view;
		effects = &m_effects;
		debugoverlay = &m_overlay;
		enginetrace = &m_trace;
		modelrender = &m_render;
		enginerandom = &m_random;
		g_engineGlobals = &m_globals;
	}
	void TearDown() override
	{
		g_EntityList.ReleaseAllEntities();
		ClientShadowMgr()->LevelShutdownPostEntity();
		shadowmgr = m_saved.shadowmgr;
		modelinfo = m_saved.modelinfo;
		render = m_saved.render;
		effects = m_saved.effects;
		debugoverlay = m_saved.overlay;
		enginetrace = m_saved.trace;
		modelrender = m_saved.modelrender;
		enginerandom = m_saved.random;
		g_engineGlobals = m_saved.globals;
	}

	// GoogleTest builds a new fixture for each test, so these recorders start empty every time.
	CRenderModels m_models;
	CRecordingView m_view;
	CRecordingEffects m_effects;
	CBoxRecordingOverlay m_overlay;
	CDecalTrace m_trace;
	CDecalRender m_render;
	CLowRandom m_random;
	ClientGlobals m_globals;
	CHostShadowMgr m_shadows;

private:
	struct
	{
		// What the globals held before SetUp. The fakes die with the fixture, so leaving the
		// globals on them would let later code reach dead objects.
		IModelInfo* modelinfo;
		IRenderView* render;
		IEngineEffects* effects;
		IDebugOverlay* overlay;
		IEngineTrace* trace;
		IModelRender* modelrender;
		IUniformRandomStream* random;
		ClientGlobals* globals;
		IEngineShadows* shadowmgr;
	} m_saved = {};
};
} // namespace

TEST_F(EntityRendering, RenderEffectsGiveTheirBlendAndTheFadingOnesChangeTheStoredAlpha)
{
	const struct
	{
		int fx;
		int mode;
		uint8_t alpha;
		int blend;
		uint8_t alphaAfter;
	} cases[] = {
		{0, 0, 90, 255, 90},   // a normal entity is drawn whole whatever its alpha
		{0, 1, 90, 90, 90},	   // a blended one at its alpha
		{5, 1, 0, 0, 0},	   // fading out stops at 0
		{5, 1, 10, 9, 9},	   //
		{6, 1, 3, 0, 0},	   // a fast fade never wraps below 0
		{7, 1, 255, 255, 255}, // fading in stops at 255
		{8, 1, 252, 255, 255}, //
		{8, 1, 100, 104, 104}, //
	};
	// Each case runs the effect once. Under effect 8 an alpha of 100 becomes 104, both as the
	// blend and as the stored alpha. 252 is not below 252, so it goes straight to 255 and not to
	// 256, which a byte would hold as 0.
	for (const auto& c : cases)
	{
		// Not deleted here: TearDown releases the entities through the entity list.
		CRendered* entity = new CRendered;
		entity->m_nRenderFX = c.fx;
		entity->m_nRenderMode = c.mode;
		entity->SetRenderAlpha(c.alpha);
		entity->ComputeFxBlend();
		EXPECT_EQ(entity->GetFxBlend(), c.blend) << "fx " << c.fx << " alpha " << int(c.alpha);
		EXPECT_EQ(entity->GetRenderColor().a, c.alphaAfter) << "fx " << c.fx << " alpha " << int(c.alpha);
	}
}

TEST_F(EntityRendering, ADistanceFadeHidesWhatIsBehindTheViewAndAddsNoiseToWhatIsNear)
{
	// The main view looks along +x from the origin; the view being drawn may be another (a monitor's
	// camera at x 100 looking back along -x), and that one measures.
	SetMainViewOrigin(Vector(0, 0, 0));
	SetMainViewAngles(QAngle(0, 0, 0));
	const struct
	{
		bool monitor;
		int fx;
		Vector origin;
		int blend;
	} cases[] = {
		{false, 16, Vector(-50, 0, 0), 0},	 // behind the viewer
		{false, 16, Vector(50, 0, 0), 148},	 // within 100 units: 180, with the stream's lowest noise (-32)
		{false, 16, Vector(300, 0, 0), 58},	 // (1 - 200 * 0.0025) * 180 - 32
		{false, 15, Vector(-300, 0, 0), 148}, // the constant form counts every distance as 1
		{true, 16, Vector(-50, 0, 0), 125},	 // 150 in front of the monitor: 0.875 * 180 - 32
		{true, 16, Vector(300, 0, 0), 0},	 // behind it
	};
	// The render mode stays 0 and the alpha is not set, because effects 15 and 16 use neither for
	// their blend.
	for (const auto& c : cases)
	{
		if (c.monitor)
			BeginCurrentView(5, Vector(100, 0, 0), QAngle(0, 180, 0));
		else
			BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 0), QAngle(0, 0, 0));
		// Built inside the begun view. ComputeFxBlend must run before EndCurrentView, since it
		// reads the origin and direction of the view being drawn.
		CRendered* entity = new CRendered;
		entity->m_nRenderFX = c.fx;
		entity->SetAbsOrigin(c.origin);
		entity->ComputeFxBlend();
		EndCurrentView();
		// The product is cut to a whole number before the noise is added: at 150 units, 0.875 *
		// 180 = 157.5 becomes 157, and 157 - 32 = 125.
		EXPECT_EQ(entity->GetFxBlend(), c.blend) << "fx " << c.fx << " at x " << c.origin.x << (c.monitor ? " on the monitor" : "");
	}
}

TEST_F(EntityRendering, AFadeScalesTheBlendAndTheShadowFadesWithIt)
{
	CRendered* entity = new CRendered;
	// A normal entity has blend 255, so the fade alone decides: 128 / 255 * 255 rounds to 128, and
	// the shadow's bias becomes 255 - 128 = 127.
	entity->fade = 128;
	// The shadow has to exist before the blend is computed, because ComputeFxBlend sends the bias
	// only to a shadow the entity already holds.
	entity->UpdateShadow();
	ASSERT_NE(entity->GetShadowHandle(), SHADOW_HANDLE_INVALID);
	entity->ComputeFxBlend();
	EXPECT_EQ(entity->GetFxBlend(), 128);
	const CClientShadowMgr::ShadowRecord* shadow = ClientShadowMgr()->Find(entity->GetShadowHandle());
	ASSERT_NE(shadow, nullptr);
	// Two lookups are needed: the entity's handle finds the client record, and the handle in that
	// record finds the engine's shadow.
	EXPECT_EQ(m_shadows.Find(shadow->m_ShadowHandle)->info.falloffBias, 127);
}

TEST_F(EntityRendering, TheRenderGroupFollowsTheBlendTheModeAndTheModelsTranslucency)
{
	const struct
	{
		int model;
		int mode;
		uint8_t alpha;
		int group;
	} cases[] = {
		{3, 0, 255, RENDER_GROUP_OPAQUE},	  // blend 255, opaque model: not blended
		{4, 0, 255, RENDER_GROUP_TRANSLUCENT}, // a translucent model is blended even at 255
		{3, 1, 128, RENDER_GROUP_TRANSLUCENT}, //
		{3, 1, 0, RENDER_GROUP_OPAQUE},		  // nothing to blend
		{3, 6, 128, RENDER_GROUP_OTHER},			  //
		{5, 0, 255, RENDER_GROUP_TWOPASS},			  //
		{4, 10, 128, RENDER_GROUP_OPAQUE},	  // never drawn
	};
	for (const auto& c : cases)
	{
		CRendered* entity = new CRendered(c.model);
		entity->m_nRenderMode = c.mode;
		entity->SetRenderAlpha(c.alpha);
		// ChooseRenderGroup works from the stored blend, so it must be computed for this mode and
		// alpha first.
		entity->ComputeFxBlend();
		EXPECT_EQ(entity->ChooseRenderGroup(), c.group) << "model " << c.model << " mode " << c.mode;
	}
	// Only model 5 has proxies. The exact count is left open, since ComputeFxBlend also chooses a
	// group when the entity is in the leaf system.
	EXPECT_GT(m_models.recomputed, 0) << "a model with material proxies is asked again before it is sorted";
}

TEST_F(EntityRendering, TheLeafSystemHearsTheGroupEachBlendChoosesAndAnUndrawnEntityHasNone)
{
	CRendered* entity = new CRendered;
	// Checked first because ComputeFxBlend tells the leaf system nothing about an entity outside
	// it.
	ASSERT_TRUE(entity->IsInLeafSystem());
	entity->m_nRenderMode = 1;
	// Blend 100 with mode 1 makes the opaque crate model translucent.
	entity->SetRenderAlpha(100);
	entity->ComputeFxBlend();
	EXPECT_EQ(ClientLeafSystem()->Group(entity->RenderHandle()), RENDER_GROUP_TRANSLUCENT);

	// The model table answers null for index 0, so this entity has nothing to draw.
	CRendered* modelless = new CRendered(0);
	EXPECT_FALSE(modelless->ShouldDraw()) << "an index without a model record";
	EXPECT_FALSE(modelless->IsInLeafSystem());
}

TEST_F(EntityRendering, OnlySolidBrushAndStudioModelsWithSizeAreInTheSolidPartitionCategory)
{
	const struct
	{
		int model;
		int solid;
		int solidFlags;
		Vector maxs;
		int category;
	} cases[] = {
		{3, SHAPE_BBOX, 0, Vector(8, 8, 8), 1},
		{3, SHAPE_BBOX, 0, Vector(0, 0, 0), 0}, // no size
		{1, SHAPE_BSP, 0, Vector(0, 0, 0), 1},	// the world's first brush model counts without a size
		{3, SHAPE_NONE, 0, Vector(8, 8, 8), 0},
		{3, SHAPE_BBOX, SOLIDF_NOT_SOLID, Vector(8, 8, 8), 0},
		{2, SHAPE_BBOX, 0, Vector(8, 8, 8), 0}, // a sprite
		{0, SHAPE_BBOX, 0, Vector(8, 8, 8), 0}, // no model
	};
	for (const auto& c : cases)
	{
		CRendered* entity = new CRendered(c.model);
		// The collision fields are written directly, and the mins are left as they were made. With
		// maxs at 0 the box shrinks to a point, so its radius is 0 and only model index 1 still
		// passes.
		entity->CollisionProp()->m_Solid = static_cast<uint8_t>(c.solid);
		entity->CollisionProp()->m_usSolidFlags = static_cast<uint16_t>(c.solidFlags);
		entity->CollisionProp()->m_vecMaxs = c.maxs;
		// Each refused row differs from the first in one respect, so a failure points to the
		// condition that broke: size, solidity, flag, kind or model.
		EXPECT_EQ(entity->GetPartitionCategory(), c.category) << "model " << c.model << " solid " << c.solid;
	}
}

TEST_F(EntityRendering, AShadowIsMadeForItsCastTypeAndGoesWhenTheEntityHidesOrLeaves)
{
	CRendered* entity = new CRendered;
	entity->UpdateShadow();
	const ShadowId id = entity->GetShadowHandle();
	ASSERT_NE(id, SHADOW_HANDLE_INVALID);
	EXPECT_EQ(ClientShadowMgr()->Find(id)->m_Flags, SHADOW_FLAG_SHADOW | SHADOW_FLAG_USE_TEXTURE | SHADOW_FLAG_TEXTURE_DIRTY)
		<< "a studio model casts a texture shadow, to be drawn";
	// The second call finds a live handle and returns before it creates anything.
	entity->UpdateShadow();
	EXPECT_EQ(entity->GetShadowHandle(), id) << "one shadow per entity";

	// The effect turns the cast type to none, and the next UpdateShadow then destroys the shadow.
	// Adding the effect is not what this test relies on for that: UpdateShadow is called after it.
	entity->AddEffects(EFFECTF_NOSHADOW);
	entity->UpdateShadow();
	EXPECT_EQ(entity->GetShadowHandle(), SHADOW_HANDLE_INVALID);
	EXPECT_EQ(ClientShadowMgr()->LiveCount(), 0);

	entity->RemoveEffects(EFFECTF_NOSHADOW);
	// A fresh shadow is needed here; otherwise the count would already be 0 and the release would
	// prove nothing.
	entity->UpdateShadow();
	// The entity must not be used after this, so only the manager's count is looked at.
	entity->Release();
	EXPECT_EQ(ClientShadowMgr()->LiveCount(), 0) << "released with its entity";

	CRendered* brush = new CRendered(1);
	brush->UpdateShadow();
	EXPECT_EQ(brush->GetShadowHandle(), SHADOW_HANDLE_INVALID) << "a brush model casts none";
}

TEST_F(EntityRendering, ABrushModelIsDrawnByTheRenderViewAndOtherModelsAreReported)
{
	CRendered* brush = new CRendered(1);
	brush->SetAbsOrigin(Vector(1, 2, 3));
	EXPECT_TRUE(brush->IsBrushModel());
	// DrawModel takes a signed int, so the top bit is cast on the way in; it is read back as
	// unsigned there.
	EXPECT_EQ(brush->DrawModel(static_cast<int>(0x80000000u)), 1);
	// Stops the test if nothing was recorded, as the lines below index into the list.
	ASSERT_EQ(m_view.draws.size(), 1u);
	EXPECT_EQ(m_view.draws[0].entity, 7);
	EXPECT_EQ(m_view.draws[0].origin, Vector(1, 2, 3));
	EXPECT_TRUE(m_view.draws[0].translucent) << "the top bit of the flags";

	// Set up before the draws, so that it catches the warnings they give.
	qv::LogCapture log;
	CRendered* sprite = new CRendered(2);
	EXPECT_EQ(sprite->DrawModel(1), 0);
	CRendered* studio = new CRendered(3);
	EXPECT_EQ(studio->DrawModel(1), 0);
	EXPECT_NE(log.Text().find("Sprite model's not supported any more except in legacy temp ents"), std::string::npos);
	// Matched only up to the class name, which this test leaves open.
	EXPECT_NE(log.Text().find("Can't draw studio model models/crate.mdl because"), std::string::npos);

	CRendered* late = new CRendered(1);
	late->m_bReadyToDraw = false;
	EXPECT_EQ(late->DrawModel(1), 0) << "not yet interpolated this frame";
	// Still the one draw from the start: neither the reported models nor the late brush reached
	// the render view.
	EXPECT_EQ(m_view.draws.size(), 1u);
}

TEST_F(EntityRendering, DebugBoxesFollowTheEntitysBitsAndTheRenderBoxVariable)
{
	// A sprite has no drawing of its own here, yet DrawModel still goes on to the debug boxes, so
	// they can be seen alone.
	CRendered* entity = new CRendered(2);
	// Takes in the sprite warning that each DrawModel below gives.
	qv::LogCapture quiet;
	entity->m_nDebugOverlayBits = 1 | 2;
	entity->DrawModel(1);
	// The boxes come in the order of their bits: the collision box for 1, then the surrounding box
	// for 2. The render box is missing, as neither bit 4 nor the variable asks for it.
	EXPECT_EQ(m_overlay.Colours(), (std::vector<std::string>{"190/190/0", "0/255/255"}));
	EXPECT_FLOAT_EQ(m_overlay.boxes.back().duration, 0.01f);

	m_overlay.boxes.clear();
	// With no bits set, the box that follows can only come from the variable.
	entity->m_nDebugOverlayBits = 0;
	ConVar* renderBoxes = static_cast<ConVar*>(ConCommandBase::FindByName("r_drawrenderboxes"));
	ASSERT_NE(renderBoxes, nullptr);
	renderBoxes->SetValueInt(1);
	entity->DrawModel(1);
	// Put back at once, before the check, because the variable is shared by the whole process and
	// would add boxes to later tests.
	renderBoxes->SetValueInt(0);
	EXPECT_EQ(m_overlay.Colours(), (std::vector<std::string>{"255/0/255"}));
}

TEST_F(EntityRendering, LightEffectsShineAboveABrightEntityButNotFromTheViewEntity)
{
	m_globals.curtime = 5.0f;
	CRendered* entity = new CRendered;
	entity->SetAbsOrigin(Vector(10, 0, 0));
	// Both effects at once give two lights: the bright one is made first, so it is at index 0.
	entity->AddEffects(EFFECTF_BRIGHTLIGHT | EFFECTF_DIMLIGHT);
	entity->Simulate();
	ASSERT_EQ(m_effects.lights.size(), 2u);
	// This and dim refer into the recorder's vector, so they are last read before Simulate runs
	// again and might add to it.
	const DynamicLight& bright = m_effects.lights[0];
	EXPECT_EQ(bright.key, 7);
	EXPECT_EQ(bright.origin, Vector(10, 0, 16));
	EXPECT_EQ(bright.red, 250);
	EXPECT_FLOAT_EQ(bright.radius, 415.5f);
	// The light dies 0.001 after the current time of 5.
	EXPECT_FLOAT_EQ(bright.dieTime, 5.001f);
	const DynamicLight& dim = m_effects.lights[1];
	EXPECT_EQ(dim.origin, Vector(10, 0, 0));
	EXPECT_EQ(dim.blue, 100);
	EXPECT_FLOAT_EQ(dim.radius, 215.5f);

	// The entity becomes the view entity, so the second Simulate adds no light and the count stays
	// at 2.
	m_view.viewEntity = 7;
	entity->Simulate();
	EXPECT_EQ(m_effects.lights.size(), 2u);
}

TEST_F(EntityRendering, DecalsLandOnlyWhereTheTraceMeetsTheModel)
{
	TraceResult trace;
	CRendered* studio = new CRendered(3);
	// The fake then reports a fraction of 1, and the method leaves before a model instance is
	// made.
	m_trace.hit = false;
	studio->PlaceDecal(Vector(0, 0, 0), Vector(100, 0, 0), Vector(), 0, 4, true, trace);
	EXPECT_TRUE(m_render.decals.empty()) << "a trace that misses adds nothing";

	m_trace.hit = true;
	studio->PlaceDecal(Vector(0, 0, 0), Vector(100, 0, 0), Vector(), 0, 4, true, trace);
	// Pins the number behind HITS_SHOT, the mask ClipDecalRay traces with.
	EXPECT_EQ(m_trace.lastMask, 0x46004003u);
	// The fake trace does not name an entity, so this shows that AddDecalToStudioModel fills it in
	// after a hit.
	EXPECT_EQ(trace.m_pEnt, static_cast<IHandleEntity*>(studio));
	ASSERT_EQ(m_render.decals.size(), 1u);
	EXPECT_EQ(m_render.decals[0].second, 4);
	// The instance was made on demand by this second shot, which makes it the first one handed
	// out, number 0.
	EXPECT_EQ(m_render.decals[0].first, studio->GetModelInstance());

	CRendered* brush = new CRendered(1);
	brush->PlaceDecal(Vector(0, 0, 0), Vector(100, 0, 0), Vector(50, 0, 0), 0, 9, true, trace);
	// Brush decals go through the engine effects, not the model renderer: decal 9 on entity 7.
	EXPECT_EQ(m_effects.decals, (std::vector<std::pair<int, int>>{{9, 7}}));

	CRendered* sprite = new CRendered(2);
	// Planted so that the change to 1 can be seen. No trace is asked for below, yet the fraction
	// is still written.
	trace.fraction = 0.25f;
	sprite->PlaceDecal(Vector(0, 0, 0), Vector(100, 0, 0), Vector(), 0, 9, false, trace);
	EXPECT_EQ(trace.fraction, 1.0f) << "other models are never hit";

	CRendered* taker = new CRendered(3);
	// The taker has no instance of its own to lose, so instance 0 simply changes hands.
	ASSERT_TRUE(studio->SnatchModelInstance(taker));
	EXPECT_EQ(studio->GetModelInstance(), 0xFFFF);
	taker->RemoveModelDecals();
	// Clearing instance 0 shows that the taker used the one it was given; a newly made one would
	// have been 1.
	EXPECT_EQ(m_render.cleared, (std::vector<unsigned short>{0}));
}

TEST_F(EntityRendering, ProjectedTexturesAndShadowQueriesFollowEffectsAndTheShadowParent)
{
	CRendered* brush = new CRendered(1);
	CRendered* studio = new CRendered(3);
	EXPECT_TRUE(brush->ShouldReceiveProjectedTextures(0));
	EXPECT_FALSE(studio->ShouldReceiveProjectedTextures(0)) << "studio models take no shadows";
	EXPECT_TRUE(studio->ShouldReceiveProjectedTextures(1)) << "but a flashlight's texture";
	brush->AddEffects(EFFECTF_NORECEIVESHADOW);
	EXPECT_FALSE(brush->ShouldReceiveProjectedTextures(0));
	studio->m_nRenderMode = 1;
	studio->SetRenderAlpha(0);
	// Refused only because both hold: the mode is not normal and the alpha is 0. With mode 0 the
	// same studio model was accepted above.
	EXPECT_FALSE(studio->ShouldReceiveProjectedTextures(1));

	float distance = 0.0f;
	// With the distance still at 0 the entity has none to give.
	EXPECT_FALSE(brush->GetShadowCastDistance(&distance, SHADOW_CAST_RENDER_TO_TEXTURE));
	brush->m_flShadowCastDistance = 75.0f;
	EXPECT_TRUE(brush->GetShadowCastDistance(&distance, SHADOW_CAST_RENDER_TO_TEXTURE));
	EXPECT_EQ(distance, 75.0f);

	Vector direction;
	EXPECT_FALSE(studio->QueryShadowDirection(&direction, SHADOW_CAST_RENDER_TO_TEXTURE));
	studio->SetShadowParent(brush);
	EXPECT_EQ(studio->GetShadowParentEntity(), brush);
	// The question now reaches the brush, which has no shadow parent, so the answer is still no.
	EXPECT_FALSE(studio->QueryShadowDirection(&direction, SHADOW_CAST_RENDER_TO_TEXTURE));

	float color[3];
	brush->SetRenderColor(255, 0, 51);
	brush->GetColorModulation(color);
	EXPECT_FLOAT_EQ(color[0], 1.0f);
	// 51 / 255 is 0.2; the channels are scaled to the range from 0 to 1.
	EXPECT_FLOAT_EQ(color[2], 0.2f);
}

TEST_F(EntityRendering, AHiddenParentWithAVisibleGrandchildIsVisibleInItsHierarchy)
{
	CRendered* parent = new CRendered;
	CRendered* child = new CRendered;
	CRendered* grandchild = new CRendered;
	child->SetParent(parent);
	grandchild->SetParent(child);
	// Both upper levels are hidden, so only the grandchild can make the hierarchy visible, and it
	// must be found through a hidden child.
	parent->AddEffects(EFFECTF_NODRAW);
	child->AddEffects(EFFECTF_NODRAW);
	EXPECT_FALSE(parent->IsInLeafSystem());
	EXPECT_TRUE(parent->IsInHierarchyVisible());
	// Hiding the last visible one is the only change, so it alone turns the answer to no.
	grandchild->AddEffects(EFFECTF_NODRAW);
	EXPECT_FALSE(parent->IsInHierarchyVisible());
}

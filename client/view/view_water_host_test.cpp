// Water in view: the decision between cheap and expensive water, the passes each
// case draws (reflection, refraction, the main pass and the gap pass) with their
// flags, the 3-D sky box, and the world's and sky box's fog.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/c_lights.h"
#include "client/effects/glow_overlay.h"
#include "client/effects/particles_simple.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/fake_material_test_util.h"
#include "client/view/viewrender.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/material_system.h"
#include "platform/engine/viewsetup.h"
#include "platform/brodel0/profile.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_materials.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
class ScopedWaterVar
{
public:
	ScopedWaterVar(const char* name, const char* value) : m_var(*cvar->FindVar(name)), m_old(m_var.GetString())
	{
		m_var.SetValueString(value);
	}
	~ScopedWaterVar() { m_var.SetValueString(m_old.c_str()); }

private:
	ConVar& m_var;
	std::string m_old;
};

// A water material of the test's own: its variables and whether it blends.
class FakeVar final : public IMaterialVar
{
public:
	FakeVar(MaterialVarKind type, int value) : m_type(type), m_value(value) {}
	MaterialVarKind GetType() const override { return m_type; }
	float GetFloat() const override { return static_cast<float>(m_value); }
	void SetFloat(float value) override { m_value = static_cast<int>(value); }
	int GetInt() const override { return m_value; }
	void SetInt(int value) override { m_value = value; }
	void SetString(const char*) override {}
	const char* GetStringValue() const override { return ""; }
	void GetVector(float*, int) const override {}
	void SetVector(const float*, int) override {}
	int ComponentCount() const override { return 1; }
	void SetMatrix(const float*) override {}
	void GetMatrixValue(float*) const override {}

private:
	MaterialVarKind m_type;
	int m_value;
};

class FakeWater final : public CFakeMaterial
{
public:
	FakeWater() : CFakeMaterial("water/test") {}
	FakeWater& Flag(const char* name, int value)
	{
		m_vars.emplace(name, FakeVar(MATERIAL_VAR_TYPE_INT, value));
		return *this;
	}
	FakeWater& Texture(const char* name)
	{
		m_vars.emplace(name, FakeVar(MATERIAL_VAR_TYPE_TEXTURE, 0));
		return *this;
	}
	FakeWater& Translucent()
	{
		m_translucent = true;
		return *this;
	}
	bool IsTranslucent() const override { return m_translucent; }
	IMaterialVar* FindMaterialVariable(const char* name, bool* found, bool) override
	{
		auto it = m_vars.find(name);
		if (found)
			*found = it != m_vars.end();
		return it == m_vars.end() ? nullptr : &it->second;
	}

private:
	std::map<std::string, FakeVar> m_vars;
	bool m_translucent = false;
};

struct Decision
{
	bool cheap, reflect, refract, reflectEntities, drawWater, opaque;
};

TEST(WaterDecision, CheapOrExpensiveByMaterialDistanceAndSettings)
{
	ClientTestHost();
	FakeWater plain;
	plain.Texture("$reflecttexture").Texture("$refracttexture");
	FakeWater expensive;
	expensive.Flag("$forceexpensive", 1).Texture("$reflecttexture").Texture("$refracttexture");
	FakeWater expensiveEntities;
	expensiveEntities.Flag("$forceexpensive", 1).Flag("$reflectentities", 1).Texture("$reflecttexture");
	FakeWater cheap;
	cheap.Flag("$forcecheap", 1).Flag("$forceexpensive", 1).Texture("$reflecttexture").Texture("$refracttexture");
	FakeWater translucent;
	translucent.Translucent();
	struct Row
	{
		const char* what;
		IMaterial* material;
		int volume;
		float distance;
		int level;
		std::vector<std::pair<const char*, const char*>> vars;
		Decision expected;
	};
	const Row rows[] = {
		{"no water in view", &expensive, -1, 0.0f, 90, {}, {true, false, false, false, false, true}},
		{"water without a material", nullptr, 0, 0.0f, 90, {}, {true, false, false, false, false, true}},
		{"water surfaces off", &expensive, 0, 0.0f, 90, {{"mat_drawwater", "0"}},
		 {true, false, false, false, false, false}},
		{"old hardware", &translucent, 0, 0.0f, 70, {}, {true, false, false, false, true, false}},
		{"forced cheap wins over forced expensive", &cheap, 0, 0.0f, 90, {{"r_waterforceexpensive", "1"}},
		 {true, false, false, false, true, true}},
		{"near, refracting only", &plain, 0, 0.05f, 90, {}, {false, false, true, false, true, false}},
		{"at the cheap end distance", &plain, 0, 0.1f, 90, {}, {true, false, false, false, true, true}},
		{"forced expensive far away", &expensive, 0, 5000.0f, 90, {}, {false, true, true, false, true, false}},
		{"every water forced expensive", &plain, 0, 5000.0f, 90, {{"r_waterforceexpensive", "1"}},
		 {false, true, true, false, true, false}},
		{"reflecting entities", &expensiveEntities, 0, 5000.0f, 90, {}, {false, true, false, true, true, true}},
		{"every reflection with entities", &expensive, 0, 5000.0f, 90, {{"r_waterforcereflectentities", "1"}},
		 {false, true, true, true, true, false}},
		{"reflection off, far away", &expensive, 0, 5000.0f, 90, {{"r_WaterDrawReflection", "0"}},
		 {true, false, false, false, true, true}},
		{"refraction off", &expensive, 0, 5000.0f, 90, {{"r_WaterDrawRefraction", "0"}},
		 {false, true, false, false, true, true}},
	};
	for (const Row& row : rows)
	{
		std::vector<std::unique_ptr<ScopedWaterVar>> vars;
		for (const auto& var : row.vars)
			vars.emplace_back(new ScopedWaterVar(var.first, var.second));
		FogVolumeInView fog;
		fog.m_nVisibleFogVolume = row.volume;
		fog.m_flDistanceToWater = row.distance;
		fog.m_pFogVolumeMaterial = row.material;
		WaterDrawPlan info;
		DetermineWaterRenderInfo(fog, 0.1f, row.level, info);
		const Decision got{info.m_bCheapWater, info.m_bReflect,			  info.m_bRefract,
						   info.m_bReflectEntities, info.m_bDrawWaterSurface, info.m_bOpaqueWater};
		EXPECT_EQ(got.cheap, row.expected.cheap) << row.what;
		EXPECT_EQ(got.reflect, row.expected.reflect) << row.what;
		EXPECT_EQ(got.refract, row.expected.refract) << row.what;
		EXPECT_EQ(got.reflectEntities, row.expected.reflectEntities) << row.what;
		EXPECT_EQ(got.drawWater, row.expected.drawWater) << row.what;
		EXPECT_EQ(got.opaque, row.expected.opaque) << row.what;
	}
}

TEST(WaterDecision, AnEyeAtTheWaterMovesTheClipPlaneOnlyWithUserClipPlanes)
{
	struct Row
	{
		float eye, water;
		bool userClip;
		float expected, offset;
	} rows[] = {
		{-32.0f, -32.0f, true, -39.0f, -7.0f}, // exactly at the water: 7 below the eye
		{-30.0f, -32.0f, true, -37.0f, -5.0f},
		{-35.0f, -32.0f, true, -28.0f, 4.0f}, // under: 7 above the eye
		{-32.0f, -32.0f, false, -32.0f, 0.0f},
		{20.0f, -32.0f, true, -32.0f, 0.0f}, // far enough
	};
	for (const Row& row : rows)
	{
		float offset = 99.0f;
		EXPECT_FLOAT_EQ(WaterHeightForEye(row.eye, row.water, row.userClip, 7.0f, offset), row.expected) << row.eye;
		EXPECT_FLOAT_EQ(offset, row.offset) << row.eye;
	}
}

TEST(FogColour, BlendedAlongTheViewAndOverriddenByTheNumbersGiven)
{
	fogparams_t fog;
	fog.colorPrimary = 200 | (100u << 8) | (0u << 16);
	fog.colorSecondary = 0 | (100u << 8) | (200u << 16);
	fog.dirPrimary = Vector(1, 0, 0);
	struct Row
	{
		const char* what;
		bool blend;
		Vector forward;
		bool override;
		const char* text;
		float r, g, b; // 0..255
	} rows[] = {
		{"primary without blend", false, Vector(-1, 0, 0), false, "", 200, 100, 0},
		{"looking along the direction", true, Vector(1, 0, 0), false, "", 200, 100, 0},
		{"looking against it", true, Vector(-1, 0, 0), false, "", 0, 100, 200},
		{"across it, half of each", true, Vector(0, 1, 0), false, "", 100, 100, 100},
		{"overridden", false, Vector(1, 0, 0), true, "10 20 30", 10, 20, 30},
		{"overridden in part", false, Vector(1, 0, 0), true, "10 20", 10, 20, 0},
		{"an override text of no numbers", false, Vector(1, 0, 0), true, "grey", 200, 100, 0},
		{"override off", false, Vector(1, 0, 0), false, "10 20 30", 200, 100, 0},
	};
	for (const Row& row : rows)
	{
		fog.blend = row.blend;
		float rgb[3];
		ComputeFogColor(fog, row.forward, row.override, row.text, rgb);
		EXPECT_NEAR(rgb[0] * 255.0f, row.r, 0.01f) << row.what;
		EXPECT_NEAR(rgb[1] * 255.0f, row.g, 0.01f) << row.what;
		EXPECT_NEAR(rgb[2] * 255.0f, row.b, 0.01f) << row.what;
	}
}

size_t FindEvent(const std::vector<std::string>& events, const std::string& word, size_t from = 0)
{
	for (size_t i = from; i < events.size(); ++i)
		if (events[i].rfind(word, 0) == 0)
			return i;
	return std::string::npos;
}

// The pool: a water box from z -112 to -32 north-east of the office, its material reflecting and refracting.
class PoolTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_level.Started());
		Host().RunTicks(2);
	}
	CQvHost& Host() { return ClientTestHost(); }
	CHostClientRenderServices::RenderView& Record() { return Host().ClientRender().renderView; }
	// One scene from that eye, looking down at 25 degrees along yaw.
	void DrawFrom(const Vector& eye, float yaw, bool skybox = false)
	{
		CViewRender& renderer = ViewRender();
		viewsetup_t view = *renderer.GetViewSetup();
		view.origin = eye;
		view.angles = QAngle(25.0f, yaw, 0.0f);
		view.clearColor = false;
		Record().BeginFrame();
		renderer.ViewDrawScene(false, skybox, view, VIEW_ID_MAIN, 0);
	}
	std::vector<std::pair<int, int>> Passes()
	{
		std::vector<std::pair<int, int>> passes;
		for (const HostViewRecord& view : Record().views)
			passes.emplace_back(view.id, view.flags);
		return passes;
	}
	ClientLevel m_level{"pool_demo"};
};

TEST_F(PoolTest, EachWaterCaseDrawsItsPassesWithTheirFlags)
{
	using Passes_t = std::vector<std::pair<int, int>>;
	// Above the water looking at it: reflection, refraction, then the main pass over both.
	DrawFrom(Vector(250, 500, 64), 0.0f);
	EXPECT_EQ(Passes(), (Passes_t{{3, 0xD2E}, {4, 0xF515}, {0, 0xA160}}));
	DrawFrom(Vector(250, 500, 64), 0.0f, true);
	EXPECT_EQ(Passes(), (Passes_t{{3, 0xD2E}, {4, 0xF515}, {0, 0xA960}})) << "the 2-D sky box instead of clearing";

	// Under the water: refraction of what is above, then the main pass under water.
	DrawFrom(Vector(250, 500, -64), 0.0f);
	EXPECT_EQ(Passes(), (Passes_t{{4, 0x4ED2C}, {0, 0xB150}}));
	EXPECT_NE(FindEvent(Record().events, "fog-volume 0 in"), std::string::npos);
	EXPECT_NE(FindEvent(Record().events, "fog-volume 0 out"), std::string::npos);

	// Looking away from the pool: cheap, one pass over the world above water.
	DrawFrom(Vector(0, 0, 64), 180.0f);
	EXPECT_EQ(Passes(), (Passes_t{{0, 0x2520}}));
	// With the water's surface not drawn the water is cheap, and not opaque: both sides.
	{
		ScopedWaterVar off("mat_drawwater", "0");
		DrawFrom(Vector(250, 500, 64), 0.0f);
		EXPECT_EQ(Passes(), (Passes_t{{0, 0x2530}}));
	}
}

TEST_F(PoolTest, TheReflectionMirrorsTheEyeAndOcclusionIsOffOnlyWhileItDraws)
{
	ScopedWaterVar occlusion("r_visocclusion", "1");
	DrawFrom(Vector(250, 500, 64), 0.0f);
	ASSERT_GE(Record().views.size(), 1u);
	const HostViewRecord& reflection = Record().views[0];
	ASSERT_EQ(reflection.id, 3);
	EXPECT_FLOAT_EQ(reflection.origin.z, -128.0f) << "64 above the water at -32 becomes 96 below it";
	EXPECT_FLOAT_EQ(reflection.angles.x, -25.0f);
	EXPECT_EQ(cvar->FindVar("r_visocclusion")->GetInt(), 1) << "restored after the reflection";
	CHostMaterialSystem& materials = Host().Materials();
	bool reflectionTarget = false, refractionTarget = false;
	for (const std::string& line : materials.m_targetLog)
	{
		reflectionTarget = reflectionTarget || line == "target _rt_WaterReflection";
		refractionTarget = refractionTarget || line == "target _rt_WaterRefraction";
	}
	EXPECT_TRUE(reflectionTarget && refractionTarget);
}

namespace
{
// What the effects read while each pass draws its world: the pass's id, the current view's eye
// and where the material system's view matrix puts the mirrored eye.
struct PassLook
{
	int id;
	Vector eye;
	Vector mirroredInView;
};
std::vector<PassLook> g_looks;
void NoteWorldDraw(const char* name, const char*)
{
	if (std::string(name) != "DrawWorld")
		return;
	float m[16];
	materials->GetMatrix(MATERIAL_VIEW, m);
	const Vector mirrored(250, 500, -128);
	Vector inView;
	for (int row = 0; row < 3; ++row)
		(&inView.x)[row] = m[row * 4] * mirrored.x + m[row * 4 + 1] * mirrored.y + m[row * 4 + 2] * mirrored.z +
						   m[row * 4 + 3];
	g_looks.push_back({CurrentViewID(), CurrentViewOrigin(), inView});
}
} // namespace

// While the reflection draws, the effects still see the scene's eye (sprites, particles and
// detail props face it); only the engine's view, and with it the view matrix, is mirrored.
TEST_F(PoolTest, TheReflectionPassKeepsTheScenesEyeForTheEffects)
{
	g_looks.clear();
	ProfileSetListener(NoteWorldDraw);
	DrawFrom(Vector(250, 500, 64), 0.0f);
	ProfileSetListener(nullptr);
	ASSERT_GE(g_looks.size(), 3u);
	EXPECT_EQ(g_looks[0].id, VIEW_ID_REFLECTION);
	for (const PassLook& look : g_looks)
		EXPECT_EQ(look.eye, Vector(250, 500, 64)) << "pass " << look.id;
	EXPECT_LT(g_looks[0].mirroredInView.Length(), 0.01f) << "the reflection's view matrix looks from the mirror";
	EXPECT_GT(g_looks.back().mirroredInView.Length(), 100.0f) << "the main pass's from the eye";
}

// Effects drawn after the world (a muzzle flash) draw once a view, at the end of its world and
// entities: not again in the sky box's view, nor once for each pass over the water.
TEST_F(PoolTest, AfterWorldEffectsDrawOnceAView)
{
	CViewRender& renderer = ViewRender();
	viewsetup_t view = *renderer.GetViewSetup();
	view.origin = Vector(250, 500, 64);
	view.angles = QAngle(25.0f, 0.0f, 0.0f);
	ASSERT_TRUE(renderer.Draw3dSkyboxworld(view)) << "the sky box shows from here";
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("after the world");
	emitter->SetDrawAfterWorld(true);
	Vector forward;
	AnglesToVectors(view.angles, &forward, nullptr, nullptr);
	SimpleParticle* flash =
		emitter->AddSimpleParticle(emitter->GetPMaterial("effects/after_world_probe"), view.origin + forward * 100.0f, 5.0f);
	ASSERT_NE(flash, nullptr);
	flash->m_uchColor[0] = flash->m_uchColor[1] = flash->m_uchColor[2] = 255;
	flash->m_uchStartAlpha = flash->m_uchEndAlpha = 255;
	flash->m_uchStartSize = flash->m_uchEndSize = 8;
	CHostMaterialSystem& materials = Host().Materials();
	materials.BeginFrame(materials.Frame() + 1);
	Record().BeginFrame();
	renderer.RenderView(view, false);
	int draws = 0;
	for (const HostMeshDraw& draw : materials.Draws())
		draws += draw.material == "effects/after_world_probe";
	EXPECT_EQ(draws, 1) << ::testing::PrintToString(Passes());
	emitter->SetDrawAfterWorld(false);
}

// Cheap opaque water draws only the eye's side of it, unless the near plane straddles the water:
// then both sides, whether or not the hardware clips by user planes (the host's does).
TEST_F(PoolTest, CheapOpaqueWaterAtTheNearPlaneDrawsBothSides)
{
	ASSERT_GT(Host().Materials().MaxUserClipPlanes(), 0);
	CViewRender& renderer = ViewRender();
	// The near plane a unit before the eye, whatever projection an earlier test left.
	materials->MatrixMode(MATERIAL_PROJECTION);
	materials->PushMatrix();
	materials->LoadIdentity();
	WaterDrawPlan cheapOpaque;
	cheapOpaque.m_bDrawWaterSurface = true;
	const struct
	{
		const char* what;
		Vector eye;
		float pitch;
		int flags;
	} rows[] = {
		{"well above the water", Vector(250, 500, 64), 25.0f, 0x2560},
		{"just above the surface", Vector(250, 500, -30), 0.0f, 0x2570},
	};
	for (const auto& row : rows)
	{
		viewsetup_t view = *renderer.GetViewSetup();
		view.origin = row.eye;
		view.angles = QAngle(row.pitch, 0.0f, 0.0f);
		view.clearColor = false;
		Record().BeginFrame();
		SetupCurrentView(view.origin, view.angles, VIEW_ID_MAIN, &view);
		Record().SetCurrentView(view, VIEW_ID_MAIN, 0);
		FogVolumeInView water;
		Record().GetVisibleFogVolume(view.origin, &water);
		ASSERT_GE(water.m_nVisibleFogVolume, 0) << row.what;
		renderer.ViewDrawScene_NoWater(false, view, water, cheapOpaque);
		EXPECT_EQ(Passes(), (std::vector<std::pair<int, int>>{{0, row.flags}})) << row.what;
	}
	materials->MatrixMode(MATERIAL_PROJECTION);
	materials->PopMatrix();
}

TEST_F(PoolTest, AnEyeAtTheWaterHeightMovesTheClipPlaneAndAddsTheGapPass)
{
	CHostMaterialSystem& materials = Host().Materials();
	auto lastWorldFlags = [this]()
	{
		std::string last;
		for (const std::string& event : Record().events)
			if (event.rfind("world ", 0) == 0)
				last = event.substr(event.rfind(' ') + 1);
		return last;
	};
	// Well above the water the refraction clips 2 units over the surface and no pass follows the main one.
	DrawFrom(Vector(250, 500, 64), 0.0f);
	EXPECT_FLOAT_EQ(materials.m_fogZ, -30.0f);
	EXPECT_EQ(lastWorldFlags(), "0x8000000d") << "the main pass, above water with the water's surface";
	// Exactly at the surface the plane moves 7 below the eye, and a pass under water covers the gap.
	DrawFrom(Vector(250, 500, -32), 0.0f);
	EXPECT_FLOAT_EQ(materials.m_fogZ, -37.0f);
	EXPECT_EQ(lastWorldFlags(), "0x6") << ::testing::PrintToString(Record().events);
}

TEST_F(PoolTest, TheSkyBoxDrawsFromTheSkyCameraUnlessSomethingSaysNo)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	sky3dparams_t& sky = player->m_Local.m_skybox3d;
	ASSERT_EQ(sky.scale, 16);
	ASSERT_NE(sky.area, 255);
	CViewRender& renderer = ViewRender();
	viewsetup_t view = *renderer.GetViewSetup();
	view.origin = Vector(160, -320, 48);
	Record().BeginFrame();
	ASSERT_TRUE(renderer.Draw3dSkyboxworld(view));
	ASSERT_EQ(Record().views.size(), 1u);
	const HostViewRecord& skyView = Record().views[0];
	EXPECT_EQ(skyView.id, 1);
	EXPECT_FLOAT_EQ(skyView.farZ, 18000.0f);
	EXPECT_NEAR((skyView.origin - (view.origin * (1.0f / 16.0f) + sky.origin)).Length(), 0.0f, 0.01f);
	EXPECT_NE(FindEvent(Record().events, "area-bits 1"), std::string::npos) << "only the sky's area";
	// And back to the areas the server lets the player see.
	int playerAreas = 0;
	for (uint8_t byte : player->m_Local.m_chAreaBits)
		playerAreas += __builtin_popcount(byte);
	std::string lastAreaBits;
	for (const std::string& event : Record().events)
		if (event.rfind("area-bits ", 0) == 0)
			lastAreaBits = event;
	EXPECT_EQ(lastAreaBits, "area-bits " + std::to_string(playerAreas));

	const int area = sky.area;
	sky.area = 255;
	EXPECT_FALSE(renderer.Draw3dSkyboxworld(view)) << "no sky area";
	sky.area = area;
	{
		ScopedWaterVar off("r_3dsky", "0");
		EXPECT_FALSE(renderer.Draw3dSkyboxworld(view));
	}
	// A full frame draws the sky box before the main view.
	Host().RunTicks(1);
	ASSERT_GE(Record().views.size(), 2u);
	EXPECT_EQ(Record().views.front().id, 1);
}

TEST_F(PoolTest, TheSkyBoxViewWorksOutHowMuchOfASunInTheSkyShows)
{
	// A sun straight overhead and one that is switched off: only the one shining is looked at.
	C_SunGlowOverlay overhead, dark;
	for (C_SunGlowOverlay* sun : {&overhead, &dark})
	{
		sun->m_vDirection = Vector(0, 0, 1);
		sun->m_flSkyObstructionScale = 0.5f; // neither seen nor hidden yet
	}
	overhead.Activate();
	Host().RunTicks(1);
	EXPECT_TRUE(overhead.m_flSkyObstructionScale == 0.0f || overhead.m_flSkyObstructionScale == 1.0f)
		<< overhead.m_flSkyObstructionScale;
	EXPECT_EQ(dark.m_flSkyObstructionScale, 0.5f);
	overhead.Deactivate();
	{
		// No sky box to draw: nothing is looked at.
		ScopedWaterVar off("r_3dsky", "0");
		overhead.Activate();
		overhead.m_flSkyObstructionScale = 0.5f;
		Host().RunTicks(1);
		EXPECT_EQ(overhead.m_flSkyObstructionScale, 0.5f);
		overhead.Deactivate();
	}
}

namespace
{
// A lamp's glow that counts the times it is drawn.
class CCountedGlow final : public CGlowOverlay
{
public:
	void Draw() override { ++draws; }
	int draws = 0;
};
} // namespace

// The sky box view draws only the glows that stand in the sky box's area; a lamp of the level
// is drawn with the scene alone. (The host puts every point in area 0.)
TEST_F(PoolTest, TheSkyBoxViewDrawsOnlyTheGlowsInTheSkyBox)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	sky3dparams_t& sky = player->m_Local.m_skybox3d;
	const int area = sky.area;
	CViewRender& renderer = ViewRender();
	viewsetup_t view = *renderer.GetViewSetup();
	view.origin = Vector(160, -320, 48);
	CCountedGlow lamp;
	lamp.m_vPos = Vector(160, -300, 64);
	lamp.Activate();
	sky.area = 7;
	ASSERT_TRUE(renderer.Draw3dSkyboxworld(view));
	EXPECT_EQ(lamp.draws, 0) << "a lamp outside the sky box";
	sky.area = 0;
	ASSERT_TRUE(renderer.Draw3dSkyboxworld(view));
	EXPECT_EQ(lamp.draws, 1) << "a glow in the sky box's area";
	lamp.Deactivate();
	ASSERT_TRUE(renderer.Draw3dSkyboxworld(view));
	EXPECT_EQ(lamp.draws, 1) << "switched off";
	sky.area = area;
}

TEST_F(PoolTest, WorldFogTakesThePlayersValuesUnlessOverridden)
{
	CViewRender& renderer = ViewRender();
	CHostMaterialSystem& materials = Host().Materials();
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	ASSERT_TRUE(player->m_Local.m_fog.enable);
	renderer.EnableWorldFog();
	EXPECT_EQ(materials.m_fogMode, 1);
	EXPECT_FLOAT_EQ(materials.m_fogStart, 300.0f);
	EXPECT_FLOAT_EQ(materials.m_fogEnd, 2000.0f);
	EXPECT_EQ(materials.m_fogColor[0], 140);
	{
		ScopedWaterVar over("fog_override", "1");
		ScopedWaterVar end("fog_end", "800");
		ScopedWaterVar colour("fog_color", "0 255");
		renderer.EnableWorldFog();
		EXPECT_FLOAT_EQ(materials.m_fogStart, 300.0f) << "fog_start -1 keeps the player's";
		EXPECT_FLOAT_EQ(materials.m_fogEnd, 800.0f);
		EXPECT_EQ(materials.m_fogColor[0], 0);
		EXPECT_EQ(materials.m_fogColor[1], 255);
		EXPECT_EQ(materials.m_fogColor[2], 160) << "the component not given keeps the player's";
		ScopedWaterVar disable("fog_enable", "0");
		renderer.EnableWorldFog();
		EXPECT_EQ(materials.m_fogMode, 0);
	}
	{
		ScopedWaterVar overview("cl_leveloverview", "1");
		renderer.EnableWorldFog();
		EXPECT_EQ(materials.m_fogMode, 0) << "the level overview has no fog";
	}
}
} // namespace

// The animated-materials sample under the host: the belt's scroll follows the
// speed the server sends, the sign pulses, and the window breaks pane by pane
// into edge pieces the client draws in the engine's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/materialproxies/c_breakablesurface.h"
#include "client/materialproxies/c_func_conveyor.h"
#include "client/materialproxies/entity_proxies.h"
#include "client/view/cliententitylist.h"
#include "platform/testing/qv_testing.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_materials.h"
#include "platform/host/qvhost.h"

namespace
{
template <class T> T* FindClientEntity()
{
	for (int i = 0; i <= g_EntityList.GetHighestServerIndex(); ++i)
		if (T* found = dynamic_cast<T*>(g_EntityList.GetBaseEntity(i)))
			return found;
	return nullptr;
}

float ShownFloat(IMaterial* material, const char* name, int component)
{
	bool found = false;
	IMaterialVar* var = material ? material->FindMaterialVariable(name, &found, false) : nullptr;
	if (!var)
		return NAN;
	float v[4] = {0, 0, 0, 0};
	if (var->GetType() == MATERIAL_VAR_TYPE_VECTOR)
	{
		var->GetVector(v, 4);
		return v[component];
	}
	return var->GetFloat();
}
} // namespace

TEST(MaterialsDemo, TheBeltScrollsWithItsSpeedTheSignPulsesAndTheWindowBreaksIntoPieces)
{
	CHostMaterialSystem& materials = ClientTestHost().Materials();
	materials.m_shownVariables = {"$basetexture"};
	qv::LogCapture log;
	ClientLevel level("materials_demo");
	ASSERT_TRUE(level.Started());
	ClientTestHost().RunTicks(20);

	auto* belt = FindClientEntity<C_FuncConveyor>();
	ASSERT_NE(belt, nullptr);
	EXPECT_FLOAT_EQ(belt->m_flConveyorSpeed, 64.0f);
	IMaterial* beltMaterial = materials.Peek("demo/belt");
	ASSERT_NE(beltMaterial, nullptr) << "the host drew the belt's box with its material";
	EXPECT_EQ(materials.ProxyCount("demo/belt"), 1);
	const float s1 = ShownFloat(beltMaterial, "$texturescroll", 0);
	ClientTestHost().RunTicks(10);
	const float s2 = ShownFloat(beltMaterial, "$texturescroll", 0);
	EXPECT_NE(s1, s2) << "the scroll moves";
	EXPECT_EQ(materials.ProxyCount("demo/sign"), 1);
	const float a1 = ShownFloat(materials.Peek("demo/sign"), "$alpha", 0);
	EXPECT_GE(a1, 0.2f - 1e-4f);
	EXPECT_LE(a1, 1.0f + 1e-4f);

	// The window: intact, the engine draws it; the timer's first shot comes at 1 s.
	auto* window = FindClientEntity<C_BreakableSurface>();
	ASSERT_NE(window, nullptr);
	ASSERT_NE(window->CrackedMaterial(), nullptr);
	EXPECT_STREQ(window->CrackedMaterial()->GetName(), "demo/window");
	EXPECT_TRUE(window->Edges().empty());
	const float tick = g_engineGlobals->interval_per_tick;
	ClientTestHost().RunTicks(static_cast<int>(5.0f / tick));
	EXPECT_TRUE(window->m_bIsBroken);
	EXPECT_FALSE(window->Edges().empty()) << "the broken panes have edge pieces";

	// Broken, the client draws the window itself: the intact runs with the solid texture,
	// then each batch of edge pieces with its own, all through the crack material.
	const CHostClientRenderServices::RenderView& view = ClientTestHost().ClientRender().renderView;
	bool drawnByClient = false;
	for (const CHostBrushDraw& draw : view.brushDraws)
		drawnByClient |= draw.entityIndex == window->entindex() && draw.surfacesByRenderer > 0;
	EXPECT_TRUE(drawnByClient);
	std::set<std::string> textures;
	for (const HostMeshDraw& draw : materials.Draws())
		if (draw.material == "demo/window")
			textures.insert(draw.shownVariables);
	EXPECT_TRUE(textures.count(" $basetexture=models/brokenglass/glassbroken_solid")) << textures.size();
	bool edgeTexture = false;
	for (const std::string& t : textures)
		edgeTexture |= t.find("models/brokenglass/glassbroken_0") != std::string::npos;
	EXPECT_TRUE(edgeTexture);
	EXPECT_FALSE(log.Contains("more than one surface"));
	materials.m_shownVariables.clear();
}

TEST(MaterialsDemo, APlayersLogoShowsOnTheSprayMaterialByItsIdentifier)
{
	ClientLevel level("materials_demo");
	ASSERT_TRUE(level.Started());
	CHostMaterialSystem& materials = ClientTestHost().Materials();
	CHostEngineClient& engineClient = ClientTestHost().EngineClient();
	IMaterial* spray = materials.LookupMaterial("demo/logo", "Decal textures");
	bool found = false;
	IMaterialVar* base = spray->FindMaterialVariable("$basetexture", &found, false);
	ASSERT_NE(base, nullptr);
	auto bindFor = [&](intptr_t player)
	{
		materials.Bind(spray, reinterpret_cast<void*>(player));
		return std::string(base->GetStringValue());
	};
	struct Case
	{
		const char* what;
		uint32_t logo;
		intptr_t player;
		const char* texture;
	};
	const Case cases[] = {
		{"no logo keeps the texture", 0, 1, "decals/YBlood1"},
		{"a known logo shows", 0x12345678u, 1, "temp/78563412"},
		{"index 0 changes nothing", 0x9abcdef0u, 0, "temp/78563412"},
		{"an index above the clients changes nothing", 0x9abcdef0u, 2, "temp/78563412"},
		{"a logo not there yet shows the default", 0x9abcdef0u, 1, "decals/yblood1"},
		{"without a logo the last texture stays", 0, 1, "decals/yblood1"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		engineClient.m_customSoundChecksum = c.logo;
		EXPECT_EQ(bindFor(c.player), c.texture);
	}
	engineClient.m_customSoundChecksum = 0;
	char name[32];
	PlayerLogoTextureName(0x0000000Au, name, sizeof(name));
	EXPECT_STREQ(name, "temp/0a000000");
}

TEST(MaterialsDemo, ABrushWithoutExactlyOneMaterialBreaksWithTheEmptyDebugMaterial)
{
	ClientLevel level("materials_demo");
	ASSERT_TRUE(level.Started());
	qv::LogCapture log;
	C_BreakableSurface surface; // no brush model: no material of its own
	surface.InitMaterials();
	ASSERT_NE(surface.CrackedMaterial(), nullptr);
	EXPECT_STREQ(surface.CrackedMaterial()->GetName(), "debug/debugempty");
	EXPECT_TRUE(log.Contains("Encountered func_breakablesurf that has a material applied to more than one surface!"));
	// The material's reference goes with the surface.
	const int held = ClientTestHost().Materials().ReferenceCount("debug/debugempty");
	surface.InitMaterials();
	EXPECT_EQ(ClientTestHost().Materials().ReferenceCount("debug/debugempty"), held);
}

namespace
{
// A flat surface whose texture coordinates are the world's y and z.
class FlatSurface final : public IBrushSurface
{
public:
	void ComputeTextureCoordinate(const Vector& p, Vector2D& uv) override { uv = Vector2D(p.y, p.z); }
	void ComputeLightmapCoordinate(const Vector& p, Vector2D& uv) override { uv = Vector2D(p.y, p.z); }
	IMaterial* GetMaterial() override { return nullptr; }
};
} // namespace

TEST(MaterialsDemo, TileDrawsItsOwnEdgeSetWithOffsetBlocksAndGlassDoesNot)
{
	ClientLevel level("materials_demo");
	ASSERT_TRUE(level.Started());
	CHostMaterialSystem& materials = ClientTestHost().Materials();
	for (int type : {0, 1})
	{
		SCOPED_TRACE(type == 1 ? "tile" : "glass");
		auto* surface = new C_BreakableSurface;
		surface->m_nSurfaceType = type;
		surface->m_nNumWide = surface->m_nNumHigh = 3;
		surface->m_flPanelWidth = surface->m_flPanelHeight = 12.0f;
		surface->m_vNormal = Vector(-1, 0, 0);
		surface->m_vCorner = Vector(0, 18, 0);
		memset(surface->m_RawPanelBitVec, 1, sizeof(surface->m_RawPanelBitVec));
		surface->OnDataChanged(UPDATE_KIND_CREATED);
		surface->m_RawPanelBitVec[1 + 1 * 3] = 0; // the middle panel
		surface->m_bIsBroken = 1;
		surface->OnDataChanged(UPDATE_KIND_CHANGED);
		ASSERT_EQ(surface->Edges().size(), 4u);

		materials.BeginFrame(1);
		FlatSurface flat;
		EXPECT_FALSE(surface->RenderBrushModelSurface(nullptr, &flat)) << "the engine leaves the surface to us";
		int blocks = 0, glassOwn = 0, crackQuads = 0;
		for (const HostMeshDraw& draw : materials.Draws())
		{
			if (draw.material.find("models/brokentile/tilebroken_0") == 0)
			{
				blocks += static_cast<int>(draw.vertices.size()) / 4;
				EXPECT_EQ(draw.vertices[0].color[0], 105) << "the blocks' brown, 0.41 of full red";
				EXPECT_NEAR(draw.vertices[0].position.x, -0.3f, 1e-4f) << "lifted off the surface along its normal";
			}
			glassOwn += draw.material.find("models/brokenglass/glassbroken_0") == 0;
			if (draw.material == "debug/debugempty")
				crackQuads += static_cast<int>(draw.vertices.size()) / 4;
		}
		EXPECT_EQ(blocks, type == 1 ? 4 : 0);
		EXPECT_EQ(glassOwn, 0) << "glass edges only go through the crack material";
		// Columns 0 and 2 whole, column 1 in two runs around the hole: four solid quads, and the
		// four edge pieces, all through the crack material.
		EXPECT_EQ(crackQuads, 4 + 4);
		const std::string edgeName = type == 1 ? "models/brokentile/tilebroken_0" : "models/brokenglass/glassbroken_0";
		EXPECT_GT(materials.ReferenceCount((edgeName + "1a").c_str()), 0) << "its own edge set is held";
		surface->Release();
	}
}

TEST(MaterialsDemo, EveryShardOfABrokenPaneStaysNearTheWindowWhileItLives)
{
	// The timer shatters a pane a second from 1 s on. A shard is flung at its push (500 units a
	// second) times 40 over its squared distance from where the push struck, 8 at the least: at
	// most 2500 units a second and a jitter of 25 per axis, then gravity 500 pulls it down. So
	// t seconds after the first shards appear none lies farther than the pane's size plus
	// 2550 t + 250 t^2 from the window.
	qv::LogCapture log;
	ClientLevel level("materials_demo");
	ASSERT_TRUE(level.Started());
	const Vector window(0.0f, 0.0f, 48.0f);
	const float tick = g_engineGlobals->interval_per_tick;
	CHostMaterialSystem& materials = ClientTestHost().Materials();
	int shardFrames = 0, firstShardTick = -1;
	for (int i = 0; i < static_cast<int>(10.0f / tick); ++i)
	{
		ClientTestHost().RunTicks(1);
		float farthest = 0.0f;
		bool shards = false;
		for (const HostMeshDraw& draw : materials.Draws())
		{
			if (draw.material.rfind("effects/fleck_glass", 0) != 0)
				continue;
			shards = true;
			for (const HostDrawVertex& vertex : draw.vertices)
				farthest = std::max(farthest, (vertex.position - window).Length());
		}
		if (!shards)
			continue;
		++shardFrames;
		if (firstShardTick < 0)
			firstShardTick = i;
		const float t = static_cast<float>(i - firstShardTick + 1) * tick;
		ASSERT_LT(farthest, 60.0f + 2550.0f * t + 250.0f * t * t) << "a shard flew off, " << t << " s after the first";
	}
	EXPECT_GT(shardFrames, static_cast<int>(2.0f / tick)) << "the shards were drawn for seconds";
	EXPECT_FALSE(log.Contains("panels is kept within")) << "an unbroken window has no panels, and says nothing";
}

// What shines on the client, under the host: visibility of spots, beam shapes
// and halos, sprites, the view beams and the beam entity, sprite trails, glow
// overlays, light entities and the flashlight. Each test drives the client's
// clock and views itself and reads what the host's material system recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/effects/beamdraw.h"
#include "client/effects/c_beam.h"
#include "client/effects/c_lights.h"
#include "client/effects/c_sprite.h"
#include "client/effects/c_spritetrail.h"
#include "client/effects/fx_overlays.h"
#include "client/effects/glow_overlay.h"
#include "client/effects/pixelvisibility.h"
#include "client/effects/spritemodel.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/collisionproperty.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientshadowmgr.h"
#include "platform/host/host_shadowmgr.h"
#include "client/view/flashlighteffect.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/commandline.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"

// These variables are shared by the whole test program. r_pixelvis_partial is defined outside the
// anonymous namespace in pixelvisibility.cpp, which is what lets this declaration link; a test
// that changes it has to set it back to 1.
extern ConVar r_pixelvis_partial;
extern ConVar r_drawsprites;
extern ConVar cl_sun_decay_rate;
extern ConVar r_newflashlight;
extern ConVar r_flashlightlockposition;

namespace
{
// High above the office, where nothing of its world stands.
const Vector kEye(0.0f, 0.0f, 6000.0f);
const QAngle kLookNorth(0.0f, 0.0f, 0.0f); // along +x

CHostMaterialSystem& Materials() { return ClientTestHost().Materials(); }
CHostClientRenderServices& Render() { return ClientTestHost().ClientRender(); }

// Starts a level for each test with a known clock and an empty beam pool, and gives access to the
// current record of draws. Tests move time through Step.
class ShineTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Must be set before the level starts: the visibility system probes for occlusion queries
		// once, at level start, and keeps that answer for the level.
		Materials().m_noOcclusionQueries = NoQueries();
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
		m_globals = g_engineGlobals;
		m_globals->curtime = 100.0f;
		beams->ClearBeams();
		m_laser = SpriteIndex("sprites/laserbeam.vmt");
		m_glow = SpriteIndex("sprites/glow01.vmt");
	}
	void TearDown() override
	{
		// Several tests leave their view open; it is closed here before the level goes. The
		// material settings are put back because the same host serves the next test.
		EndCurrentView();
		m_level.reset();
		Materials().m_noOcclusionQueries = false;
		Materials().m_countedPixels = -1;
	}
	// Called from SetUp, when the object is fully built, so a derived fixture's override is
	// reached.
	virtual bool NoQueries() const { return false; }

	// A new frame of dt seconds: the clock moves and the host starts a new record of draws.
	void Step(float dt)
	{
		// Frame count and frame time move together: the first ages sets and queries, the second
		// drives the fades. Step(0) opens a new record of draws without moving the clock.
		m_globals->curtime += dt;
		m_globals->frametime = dt;
		++m_globals->framecount;
		Render().effects.time = m_globals->curtime;
		Materials().BeginFrame(m_globals->framecount);
	}
	// The fraction after 20 frames of 1/16 s with the request in each: long enough to settle.
	float Settle(const PixelVisQueryParams& params);
	static int SpriteIndex(const char* name) { return ClientTestHost().Engine().PrecacheModel(name, false); }
	static const model_t* Model(int index) { return modelinfo->GetModel(index); }
	static const std::vector<HostMeshDraw>& Draws() { return Materials().Draws(); }
	// The largest red byte among the frame's vertices; -1 without draws.
	static int BrightestRed()
	{
		int red = -1;
		for (const HostMeshDraw& draw : Draws())
			for (const HostDrawVertex& v : draw.vertices)
				red = std::max(red, static_cast<int>(v.color[0]));
		return red;
	}

	std::unique_ptr<ClientLevel> m_level;
	ClientGlobals* m_globals = nullptr;
	int m_laser = -1;
	int m_glow = -1;
};

// The probe at level start fails here, so requests are answered by the line trace for the whole
// level.
class ShineWithoutQueriesTest : public ShineTest
{
protected:
	bool NoQueries() const override { return true; }
};

// One frame of the main view at the eye: the request, then the view's proxies, then the scene's end.
float VisibleThisFrame(const PixelVisQueryParams& params, PixelVisHandle* handle, const Vector& eye = kEye)
{
	// The fraction is read before this call's proxies are drawn, so it reflects the previous
	// frame's proxies; with a fresh handle the first answer is 0. Ending the scene last lets the
	// set survive, since the request has just marked it used.
	BeginCurrentView(VIEW_ID_MAIN, eye, kLookNorth);
	const float fraction = PixelVis_FractionVisible(params, handle);
	PixelVis_EndView();
	EndCurrentView();
	PixelVis_EndScene();
	return fraction;
}
// Starts from an empty handle, hence from 0. With the default fade time of 1/16 s a frame of 1/16
// s allows a full step of 1, or 0.5 in single mode while fading in, so 20 frames are plenty.
float ShineTest::Settle(const PixelVisQueryParams& params)
{
	PixelVisHandle handle = 0;
	float fraction = 0.0f;
	for (int frame = 0; frame < 20; ++frame)
	{
		Step(1.0f / 16.0f);
		fraction = VisibleThisFrame(params, &handle);
	}
	return fraction;
}
} // namespace

// --- pixel visibility ----------------------------------------------------------------------------

TEST_F(ShineTest, VisibilityFadesInOverItsFadeTimeTwiceAsSlowlyInSingleMode)
{
	// The default fade time of 1/16 s gives speed 16, so 1/64 s moves the fraction by 0.25 with
	// the ratio of counts and by 0.125 in single mode. The first frame reads 0, as no proxy has
	// been drawn yet.
	struct Row
	{
		int partial;
		std::vector<float> fractions; // frame by frame, 1/64 s each
	} rows[] = {{1, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
				{0, {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f}}};
	for (const Row& row : rows)
	{
		r_pixelvis_partial.SetValueInt(row.partial);
		PixelVisQueryParams params;
		params.Init(kEye + Vector(200, 0, 0), 4.0f);
		// A new handle per row, so the second mode does not inherit the first one's finished fade.
		PixelVisHandle handle = 0;
		for (size_t frame = 0; frame < row.fractions.size(); ++frame)
		{
			Step(1.0f / 64.0f);
			EXPECT_NEAR(VisibleThisFrame(params, &handle), row.fractions[frame], 1e-4f)
				<< "partial " << row.partial << " frame " << frame;
		}
	}
	// The variable outlives the test; other tests expect the ratio mode.
	r_pixelvis_partial.SetValueInt(1);
}

// A share of 0.95 or more counts as fully visible: 0.96 settles at 1, while 0.9 stays 0.9. The
// large proxy of 40 units keeps the rounding to whole pixels within the tolerance of 0.02.
TEST_F(ShineTest, ASpotSeenAlmostWhollyReadsFullyVisible)
{
	struct Row
	{
		float share; // of the proxy's pixels the host sees
		float settled;
	} rows[] = {{0.96f, 1.0f}, {0.9f, 0.9f}, {0.5f, 0.5f}};
	for (const Row& row : rows)
	{
		Materials().m_visibleShare = row.share;
		PixelVisQueryParams params;
		params.Init(kEye + Vector(200, 0, 0), 40.0f);
		const float fraction = Settle(params);
		EXPECT_NEAR(fraction, row.settled, 0.02f) << row.share;
	}
	Materials().m_visibleShare = 1.0f;
}

TEST_F(ShineTest, AFarTinySpotIsCountedAtFivePixelsWide)
{
	// Far away a 1-unit spot covers a small fraction of a pixel; its proxy is drawn five pixels wide instead, so it
	// still counts, in both modes.
	for (int partial : {1, 0})
	{
		// In ratio mode a proxy that covered no pixel would read 0, in single mode it would fade
		// to 0; the five-pixel floor prevents both.
		r_pixelvis_partial.SetValueInt(partial);
		PixelVisQueryParams params;
		params.Init(kEye + Vector(4000, 0, 0), 1.0f);
		const float fraction = Settle(params);
		EXPECT_NEAR(fraction, 1.0f, 1e-4f) << "partial " << partial;
	}
	r_pixelvis_partial.SetValueInt(1);
}

TEST_F(ShineTest, HandlesAreKeptWhileAskedForAndGoStaleTwoFramesAfter)
{
	PixelVisQueryParams params;
	params.Init(kEye + Vector(200, 0, 0), 4.0f);
	PixelVisHandle handle = 0;
	Step(0.05f);
	VisibleThisFrame(params, &handle);
	const PixelVisHandle first = handle;
	EXPECT_NE(first, 0u);
	Step(0.05f);
	VisibleThisFrame(params, &handle);
	EXPECT_EQ(handle, first) << "the next frame reuses the set";
	// A frame of 0.05 s at speed 16 moves the fraction by 0.8, so the second request already
	// stores a value above 0.
	EXPECT_GT(PixelVis_StoredFraction(handle, VIEW_ID_MAIN), 0.0f);

	// Two frames without a request: the set is freed, its serial moves on.
	for (int i = 0; i < 2; ++i)
	{
		// Last used in frame n, the set survives the scene end of n+1, where the age is 1, and is
		// freed at n+2, where it is 2.
		Step(0.05f);
		PixelVis_EndScene();
	}
	Step(0.05f);
	EXPECT_EQ(VisibleThisFrame(params, &handle), 0.0f) << "a new set starts from 0";
	// The slot may be the same one again; the serial in the upper 16 bits is what makes the handle
	// differ.
	EXPECT_NE(handle, first);

	// Outside a view nothing is made.
	PixelVisHandle none = 0;
	// Without a view the request returns before it makes a set, so the handle stays 0.
	EXPECT_EQ(PixelVis_FractionVisible(params, &none), 0.0f);
	EXPECT_EQ(none, 0u);
}

// Hiding is as gradual as showing, and one frame late: the first request after the wall still
// reads proxies drawn before it came.
TEST_F(ShineTest, AWallBetweenTheEyeAndTheSpotHidesIt)
{
	PixelVisQueryParams params;
	params.Init(kEye + Vector(200, 0, 0), 4.0f);
	PixelVisHandle handle = 0;
	for (int i = 0; i < 6; ++i)
	{
		Step(1.0f / 64.0f);
		VisibleThisFrame(params, &handle);
	}
	EXPECT_EQ(PixelVis_StoredFraction(handle, VIEW_ID_MAIN), 1.0f);
	// The box spans 90 to 110 units ahead, between the eye and the spot at 200. Steps of 0.25 are
	// exact in binary, so the list can be compared for equality.
	ClientTestHost().EngineTrace().AddWorldBox(kEye + Vector(90, -50, -50), kEye + Vector(110, 50, 50), 1);
	std::vector<float> seen;
	for (int i = 0; i < 6; ++i)
	{
		Step(1.0f / 64.0f);
		seen.push_back(VisibleThisFrame(params, &handle));
	}
	// The proxies of the frame the wall came are read the frame after.
	EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f}));
}

// The trace has no memory: the first request answers 1 without a fade, and the wall shows in the
// very next request of the same frame. The handle is not used on this path.
TEST_F(ShineWithoutQueriesTest, WithoutQueriesTheTraceAnswersAllOrNothing)
{
	EXPECT_FALSE(PixelVis_IsAvailable());
	PixelVisQueryParams params;
	params.Init(kEye + Vector(200, 0, 0), 4.0f);
	PixelVisHandle handle = 0;
	Step(0.05f);
	EXPECT_EQ(VisibleThisFrame(params, &handle), 1.0f);
	ClientTestHost().EngineTrace().AddWorldBox(kEye + Vector(90, -50, -50), kEye + Vector(110, 50, 50), 1);
	EXPECT_EQ(VisibleThisFrame(params, &handle), 0.0f);
}

// The falloff is 1440000 over the distance squared: 600 units give 4, clamped to 1, and 2400 give
// 0.25. Effect 14 skips it and uses alpha instead, 128 of 255. The expected values take the local
// player's zoom ratio as 1.
TEST_F(ShineTest, GlowBlendFallsOffPastTwelveHundredUnitsUnlessTheEffectIgnoresDistance)
{
	struct Row
	{
		float distance;
		int renderFx;
		float blend;
	} rows[] = {{600.0f, 0, 1.0f}, {1200.0f, 0, 1.0f}, {2400.0f, 0, 0.25f}, {2400.0f, 14, 128.0f / 255.0f}};
	BeginCurrentView(VIEW_ID_MAIN, kEye, kLookNorth);
	for (const Row& row : rows)
	{
		PixelVisQueryParams params;
		params.Init(kEye + Vector(row.distance, 0, 0), 2.0f, true);
		float scale = 1.0f;
		// Without a handle the trace answers: nothing is in the way.
		EXPECT_NEAR(PixelVis_GlowBlend(params, nullptr, 3, row.renderFx, 128, &scale), row.blend, 1e-5f)
			<< row.distance << " fx " << row.renderFx;
	}
	PixelVisQueryParams params;
	params.Init(kEye + Vector(1000, 0, 0), 2.0f, true);
	float scale = 0.0f;
	PixelVis_GlowBlend(params, nullptr, 3, 0, 255, &scale);
	EXPECT_FLOAT_EQ(scale, 5.0f) << "a glow keeps its size on screen: a scale of 0 counts as 1, times d x 0.005";
}

// --- shapes ---------------------------------------------------------------------------------------

TEST_F(ShineTest, ShapesWriteTheVertexCountsTheirSegmentsAsk)
{
	BeginCurrentView(VIEW_ID_MAIN, kEye, kLookNorth);
	// The engine's culling looks from the same view.
	CHostEngineClient& host = ClientTestHost().EngineClient();
	// The engine's view is set apart from the client's current view, so both must agree or the
	// culling below would judge from elsewhere. It is put back at the end.
	const Vector savedOrigin = host.m_viewOrigin;
	const QAngle savedAngles = host.m_cullAngles;
	const float savedRadius = host.m_viewClusterRadius;
	host.m_viewOrigin = kEye;
	host.m_cullAngles = kLookNorth;
	const float white[3] = {1.0f, 1.0f, 1.0f};
	float noise[NOISE_DIVISIONS + 1] = {};
	const Vector centre = kEye + Vector(300, 0, 0);

	// A step before a shape empties the record of draws, so the sizes checked afterwards belong to
	// that shape alone.
	Step(0.01f);
	// Two segments give two pairs of centre and rim, at angle 0 and after a full turn; the rim has
	// the odd places, so vertices 1 and 3 meet.
	DrawDisk(NOISE_DIVISIONS, noise, Model(m_laser), 0, 5, centre, Vector(0, 0, 40), 4, 0, 1, 0, 2, white);
	ASSERT_EQ(Draws().size(), 1u);
	EXPECT_EQ(Draws()[0].primitive, MATERIAL_TRIANGLE_STRIP);
	ASSERT_EQ(Draws()[0].vertices.size(), 4u);
	EXPECT_NEAR((Draws()[0].vertices[1].position - Draws()[0].vertices[3].position).Length(), 0.0f, 1e-3f)
		<< "the rim at angle 0 and at 2 pi";

	Step(0.01f);
	// A lambda that converts to a plain function pointer cannot capture, so its counter is static
	// and has to be cleared by hand.
	static int regenerated;
	regenerated = 0;
	pfnBeamNoise counter = [](float*, int, float) { ++regenerated; };
	DrawRing(NOISE_DIVISIONS, noise, counter, Model(m_laser), 0, 5, centre, Vector(0, 100, 0), 4, 0, 1, 0, 10, white);
	ASSERT_EQ(Draws().size(), 1u);
	EXPECT_EQ(Draws()[0].vertices.size(), 62u) << "10 segments become 31: 32 points, 31 vertex pairs";
	EXPECT_EQ(regenerated, 0) << "a ring without noise keeps its noise";
	DrawRing(NOISE_DIVISIONS, noise, counter, Model(m_laser), 0, 5, centre, Vector(0, 100, 0), 4, 1, 1, 0, 10, white);
	EXPECT_GT(regenerated, 0);
	// The engine answers whether the ring's box may be seen: outside the view's visible set, or
	// behind the view, nothing is drawn.
	struct Seen
	{
		float clusterRadius;
		float yaw;
		size_t draws;
	};
	// The ring stands 300 units ahead: a radius of 100 leaves it outside the visible set, and a
	// yaw of 180 puts it behind the view. The first row shows that the setup draws at all.
	for (const Seen& seen : {Seen{1.0e9f, 0.0f, 1u}, Seen{100.0f, 0.0f, 0u}, Seen{1.0e9f, 180.0f, 0u}})
	{
		Step(0.01f);
		host.m_viewClusterRadius = seen.clusterRadius;
		host.m_cullAngles = QAngle(0.0f, seen.yaw, 0.0f);
		DrawRing(NOISE_DIVISIONS, noise, counter, Model(m_laser), 0, 5, centre, Vector(0, 100, 0), 4, 0, 1, 0, 10,
				 white);
		EXPECT_EQ(Draws().size(), seen.draws) << "cluster radius " << seen.clusterRadius << ", yaw " << seen.yaw;
	}

	Step(0.01f);
	BeamTrail_t node;
	node.org = centre + Vector(0, 50, 0);
	// The node dies in 1 s and the trail's life below is 2 s, so half is left: 0.5 x 255 gives 127
	// on the near edge.
	node.die = m_globals->curtime + 1.0f;
	Vector screenStart, screenNext;
	UTIL_WorldToScreen(centre, screenStart);
	UTIL_WorldToScreen(node.org, screenNext);
	DrawBeamFollow(Model(m_laser), &node, 0, 5, centre, screenNext, screenStart, m_globals->curtime + 1.0f, 0, 0, 4, 2,
				   0, white);
	ASSERT_EQ(Draws().size(), 1u);
	ASSERT_EQ(Draws()[0].vertices.size(), 4u) << "one quad for one node";
	EXPECT_EQ(Draws()[0].vertices[0].color[0], 127) << "half its life left";
	EXPECT_EQ(Draws()[0].vertices[2].color[0], 0) << "the far edge is black";
	EXPECT_EQ(Draws()[0].vertices[3].color[0], 0);

	// A trail whose life is 0 draws as fully aged instead of dividing by it.
	Step(0.01f);
	DrawBeamFollow(Model(m_laser), &node, 0, 5, centre, screenNext, screenStart, m_globals->curtime + 1.0f, 0, 0, 4, 0,
				   0, white);
	ASSERT_EQ(Draws().size(), 1u);
	EXPECT_EQ(Draws()[0].vertices[0].color[0], 0);

	Step(0.01f);
	// Scale 8 reaches 8 to each side, so opposite corners 0 and 2 lie 16 times the square root of
	// 2 apart, about 22.6. The view looks along +x, which leaves x equal to the centre's.
	DrawHaloQuad(nullptr, centre, 8.0f, white);
	ASSERT_EQ(Draws().size(), 1u);
	const std::vector<HostDrawVertex>& quad = Draws()[0].vertices;
	ASSERT_EQ(quad.size(), 4u);
	EXPECT_NEAR((quad[2].position - quad[0].position).Length(), std::sqrt(2.0f) * 16.0f, 1e-3f) << "16 x 16";
	EXPECT_NEAR(quad[0].position.x, centre.x, 1e-3f) << "facing the view";

	Step(0.01f);
	CClientSpriteModel* record = SpriteRecordOf(Model(m_glow));
	ASSERT_NE(record, nullptr);
	DrawSpriteModel(nullptr, record, centre, -1.0f, 0, 5, 255, 255, 255, 255, Vector(1, 0, 0), Vector(0, -1, 0),
					Vector(0, 0, 1));
	ASSERT_EQ(Draws().size(), 1u);
	EXPECT_NEAR((Draws()[0].vertices[2].position - Draws()[0].vertices[0].position).Length(),
				std::sqrt(2.0f) * 64.0f, 1e-3f)
		<< "scale -1 draws at 1: the sprite's own 64 units";
	host.m_viewOrigin = savedOrigin;
	host.m_cullAngles = savedAngles;
	host.m_viewClusterRadius = savedRadius;
}

TEST_F(ShineTest, SpriteRecordsCentreTheirQuadWithoutAnOriginAndCountAtLeastOneFrame)
{
	CClientSpriteModel record;
	ASSERT_TRUE(record.Init("sprites/glow01.vmt"));
	EXPECT_EQ(record.GetOriginCode(), 0);
	// A 64-unit sprite without an origin reaches 32 to each side of its centre; up and right are
	// positive, down and left negative.
	EXPECT_EQ(std::vector<float>({record.GetUp(), record.GetDown(), record.GetLeft(), record.GetRight()}),
			  std::vector<float>({32.0f, -32.0f, -32.0f, 32.0f}));
	EXPECT_EQ(record.ReadOrientation(), 2);
	Materials().SetMissing("sprites/nowhere");
	EXPECT_FALSE(CClientSpriteModel().Init("sprites/nowhere.vmt")) << "no material, no record";
	EXPECT_EQ(ClientTestHost().Client()->GetSpriteSize(), static_cast<int>(sizeof(CClientSpriteModel)));

	// The engine keeps one record per sprite model, which the client filled; its sizes agree.
	const model_t* glow = Model(m_glow);
	CClientSpriteModel* kept = modelinfo->GetSpriteRecord(glow);
	ASSERT_NE(kept, nullptr);
	// Asking twice returns the same record, so it is made once and its pointer may be compared.
	EXPECT_EQ(modelinfo->GetSpriteRecord(glow), kept);
	EXPECT_EQ(kept->GetWidth(), 64);
	EXPECT_EQ(modelinfo->GetModelSpriteWidth(glow), kept->GetWidth());
	EXPECT_EQ(modelinfo->GetModelSpriteHeight(glow), kept->GetHeight());
	EXPECT_NE(kept->GetMaterial(), nullptr);
}

// --- sprites ---------------------------------------------------------------------------------------

TEST_F(ShineTest, SpriteScaleBlendsFromThePreviousTarget)
{
	C_Sprite* sprite = static_cast<C_Sprite*>(C_BaseEntity::CreateEntityByName("env_sprite"));
	ASSERT_NE(sprite, nullptr);
	ASSERT_TRUE(sprite->InitializeAsClientEntity(nullptr, 0));
	sprite->m_flSpriteScale = 1.0f;
	sprite->OnDataChanged(UPDATE_KIND_CREATED);

	sprite->m_flSpriteScale = 3.0f;
	sprite->m_flScaleTime = 0.0f;
	sprite->ClientThink();
	EXPECT_EQ(sprite->GetBlendedScale(), 3.0f) << "scale time 0 shows the new scale at once";

	sprite->m_flSpriteScale = 1.0f;
	// This think, with scale time still 0, makes 1 the previous target. The next change then
	// blends 1 to 3 over 1 s and stands at 2 after half of it.
	sprite->ClientThink();
	sprite->m_flSpriteScale = 3.0f;
	sprite->m_flScaleTime = 1.0f;
	sprite->ClientThink();
	Step(0.5f);
	EXPECT_FLOAT_EQ(sprite->GetBlendedScale(), 2.0f);
	// A second change blends from the first target, not from what shows.
	sprite->m_flSpriteScale = 5.0f;
	// Changed to 5 when 2 was showing, the blend starts from the target 3: halfway to 5 that is 4.
	// Starting from what shows would give 3.5.
	sprite->ClientThink();
	Step(0.5f);
	EXPECT_FLOAT_EQ(sprite->GetBlendedScale(), 4.0f);
	sprite->Release();
}

// SpriteInit holds the scale between 0 and 64: 100 becomes 64, -1 becomes 0 and 0.5 passes
// unchanged. The scale must be set before the call.
TEST_F(ShineTest, SpawnedSpritesClampTheirScaleAndDrawOnlyWhileSpritesAreOn)
{
	struct Row
	{
		float scale, clamped;
	} rows[] = {{100.0f, 64.0f}, {-1.0f, 0.0f}, {0.5f, 0.5f}};
	for (const Row& row : rows)
	{
		C_Sprite* sprite = static_cast<C_Sprite*>(C_BaseEntity::CreateEntityByName("env_sprite"));
		ASSERT_TRUE(sprite->InitializeAsClientEntity(nullptr, 0));
		sprite->m_flSpriteScale = row.scale;
		sprite->SpriteInit("sprites/glow01.vmt", kEye + Vector(300, 0, 0));
		EXPECT_EQ(sprite->m_flSpriteScale, row.clamped) << row.scale;
		sprite->Release();
	}
	BeginCurrentView(VIEW_ID_MAIN, kEye, kLookNorth);
	C_SpriteRenderer renderer;
	for (int on : {1, 0})
	{
		r_drawsprites.SetValueInt(on);
		Step(0.01f);
		const int drawn = renderer.DrawSprite(nullptr, Model(m_glow), kEye + Vector(300, 0, 0), QAngle(), 0, nullptr,
											  0, 5, 0, 255, 255, 255, 255, 1.0f);
		EXPECT_EQ(drawn, on);
		EXPECT_EQ(Draws().size(), static_cast<size_t>(on));
	}
	r_drawsprites.SetValueInt(1);

	// A sprite draws until an interpolation of it fails; none has for one a fire holds, never
	// interpolated.
	C_Sprite held;
	held.m_nRenderMode = 5;
	held.SetModel("sprites/glow01.vmt");
	held.SetAbsOrigin(kEye + Vector(300, 0, 0));
	held.AddToLeafSystem();
	Step(0.01f);
	EXPECT_EQ(held.DrawModel(0), 1);
	// This flag stands for an interpolation that failed; the sprite then answers 0 and draws
	// nothing.
	held.m_bReadyToDraw = false;
	Step(0.01f);
	EXPECT_EQ(held.DrawModel(0), 0);
	EXPECT_TRUE(Draws().empty());
	// The sprite lives on the stack, so it is taken out of the leaf system before it goes.
	held.RemoveFromLeafSystem();
}

// The blinking sprite of beams_demo (scale 0.5 at -100 0 80): the box the client files it
// under spans its scaled size, and follows a new scale from the server.
TEST(NetworkedSprite, ItsSurroundingBoxSpansItsScaledSizeAndFollowsANewScale)
{
	// Runs on a map of its own and through real server ticks, because scale and box have to arrive
	// as network state.
	ClientLevel level("beams_demo");
	ASSERT_TRUE(level.Started());
	CQvHost& host = ClientTestHost();
	host.RunTicks(3);
	const Vector origin(-100.0f, 0.0f, 80.0f);
	C_Sprite* blinker = nullptr;
	const auto& all = ClientEntityList().BaseEntities();
	for (unsigned short i = all.Head(); i != all.InvalidIndex(); i = all.Next(i))
		if (auto* sprite = dynamic_cast<C_Sprite*>(all[i]))
			if (sprite->GetAbsOrigin() == origin)
				blinker = sprite;
	ASSERT_NE(blinker, nullptr);
	const CClientSpriteModel* record = SpriteRecordOf(blinker->GetModel());
	ASSERT_NE(record, nullptr);
	// The larger side counts in every direction, so the box is a cube: a 64-unit sprite at scale
	// 0.5 would reach 16 units each way, at scale 2 it would reach 64.
	const float size = static_cast<float>(std::max(record->GetWidth(), record->GetHeight()));
	ASSERT_GT(size, 1.0f);

	for (float scale : {0.5f, 2.0f})
	{
		if (scale != 0.5f)
		{
			// The command goes to the server, which changes the scale there; two ticks carry it
			// back to the client.
			HostConsole().ExecuteLine(("cmd ent_fire blinker SetScale " + std::to_string(scale)).c_str());
			host.RunTicks(2);
		}
		const Vector half(scale * 0.5f * size, scale * 0.5f * size, scale * 0.5f * size);
		Vector mins, maxs;
		blinker->CollisionProp()->WorldSpaceSurroundingBounds(&mins, &maxs);
		EXPECT_EQ(mins, origin - half) << scale;
		EXPECT_EQ(maxs, origin + half) << scale;
	}
}

// With an unknown orientation the axes keep the zeros they started with. The quad is still drawn,
// but its four corners fall on one point.
TEST_F(ShineTest, AnUnknownOrientationWritesNoAxesSoCallersZeroedOnesDrawNothing)
{
	Vector forward, right, up;
	C_SpriteRenderer::GetSpriteAxes(7, Vector(), QAngle(), forward, right, up);
	EXPECT_EQ(right, Vector());
	EXPECT_EQ(up, Vector());
	Step(0.01f);
	CClientSpriteModel* record = SpriteRecordOf(Model(m_glow));
	DrawSpriteModel(nullptr, record, kEye, 1.0f, 0, 5, 255, 255, 255, 255, forward, right, up);
	ASSERT_EQ(Draws().size(), 1u);
	for (const HostDrawVertex& v : Draws()[0].vertices)
		EXPECT_EQ(v.position, kEye) << "a quad of no size";
}

// --- view beams ---------------------------------------------------------------------------------------

TEST_F(ShineTest, ThePoolHolds128BeamsAndTakesANewOneWhenOneDies)
{
	BeamInfo_t info;
	info.modelIndex = m_laser;
	info.start = kEye + Vector(100, 0, 0);
	info.end = kEye + Vector(100, 0, 50);
	info.life = 10.0f;
	// 127 long-lived beams and one short one fill the pool of 128 exactly; the next request gets
	// null, not an older beam's place.
	for (int i = 0; i < 127; ++i)
		ASSERT_NE(beams->CreateBeamPoints(info), nullptr);
	info.life = 0.5f;
	Beam_t* shortLived = beams->CreateBeamPoints(info);
	ASSERT_NE(shortLived, nullptr);
	EXPECT_EQ(beams->CreateBeamPoints(info), nullptr) << "the 129th is refused";
	EXPECT_EQ(ViewBeams_ActiveCount(), 128);

	// Paused, nothing moves or dies.
	Step(1.0f);
	// A frame time of 0 stands for a paused game. The clock has passed the short beam's 0.5 s, yet
	// the update leaves it alone, and its frequency does not advance either.
	m_globals->frametime = 0.0f;
	const float freq = shortLived->freq;
	beams->UpdateTempEntBeams();
	EXPECT_EQ(ViewBeams_ActiveCount(), 128);
	EXPECT_EQ(shortLived->freq, freq);

	m_globals->frametime = 0.1f;
	beams->UpdateTempEntBeams();
	EXPECT_EQ(ViewBeams_ActiveCount(), 127);
	EXPECT_NE(beams->CreateBeamPoints(info), nullptr);
}

TEST_F(ShineTest, APointsBeamOutsideTheViewsClusterIsNotMadeUnlessItLivesForever)
{
	CHostEngineClient& host = ClientTestHost().EngineClient();
	const Vector savedOrigin = host.m_viewOrigin;
	const float savedRadius = host.m_viewClusterRadius;
	host.m_viewOrigin = kEye;
	// At 100 units the beam is inside the radius of 500, at 2000 outside. Life 0 marks beams that
	// are made without the test, so the third request succeeds at the same far place.
	host.m_viewClusterRadius = 500.0f;
	BeamInfo_t info;
	info.modelIndex = m_laser;
	info.life = 1.0f;
	info.start = kEye + Vector(100, 0, 0);
	info.end = kEye + Vector(100, 0, 50);
	EXPECT_NE(beams->CreateBeamPoints(info), nullptr);
	info.start = kEye + Vector(2000, 0, 0);
	info.end = kEye + Vector(2000, 0, 50);
	EXPECT_EQ(beams->CreateBeamPoints(info), nullptr) << "out of the potentially visible set";
	info.life = 0.0f;
	EXPECT_NE(beams->CreateBeamPoints(info), nullptr) << "a beam of no life is not tested";
	host.m_viewOrigin = savedOrigin;
	host.m_viewClusterRadius = savedRadius;
}

TEST_F(ShineTest, LifeZeroPointsBeamsGoAtTheNextUpdateUnlessTheyNeverDie)
{
	// Updated at the very client time it was made, a beam's die time is not ahead either.
	struct Row
	{
		int flags;
		bool clockMoves;
		int left;
	} rows[] = {{0, true, 0}, {FBEAM_FOREVER, true, 1}, {0, false, 0}};
	for (const Row& row : rows)
	{
		beams->ClearBeams();
		BeamInfo_t info;
		info.modelIndex = m_laser;
		info.start = kEye + Vector(100, 0, 0);
		info.end = kEye + Vector(100, 0, 50);
		info.life = 0.0f;
		info.flags = row.flags;
		ASSERT_NE(beams->CreateBeamPoints(info), nullptr);
		// Without a step the clock stands still, but the frame time must be above 0, or the update
		// would take the game as paused and remove nothing.
		if (row.clockMoves)
			Step(0.05f);
		else
			m_globals->frametime = 0.05f;
		beams->UpdateTempEntBeams();
		EXPECT_EQ(ViewBeams_ActiveCount(), row.left) << row.flags << (row.clockMoves ? "" : " same time");
	}
}

TEST_F(ShineTest, SegmentsFollowTheLengthAndTheNoise)
{
	// All three beams are 400 units long. An amplitude of 0.5 is enough for the finer split of 103
	// segments; 0.4 gets the same 33 as no noise at all.
	struct Row
	{
		float amplitude;
		int segments;
	} rows[] = {{0.4f, 33}, {0.5f, 103}, {0.0f, 33}};
	for (const Row& row : rows)
	{
		BeamInfo_t info;
		info.modelIndex = m_laser;
		info.start = kEye;
		info.end = kEye + Vector(400, 0, 0);
		info.amplitude = row.amplitude;
		info.life = 1.0f;
		Beam_t* beam = beams->CreateBeamPoints(info);
		ASSERT_NE(beam, nullptr);
		EXPECT_EQ(beam->segments, row.segments) << row.amplitude;
	}
}

TEST_F(ShineTest, TheParticlesSwitchSetsTheTrailNodesButNotBelow512)
{
	// InitBeams reads the command line, which is global: it is saved here, and at the end the
	// beams are set up again so the pool returns to its former size.
	const std::string saved = CommandLine()->GetCmdLine();
	struct Row
	{
		const char* line;
		// Requests under 512, negative ones too, get 512; without the switch there are 2048.
		int nodes;
	} rows[] = {{"qvhost -particles 100", 512},
				{"qvhost -particles 4000", 4000},
				{"qvhost -particles -5", 512},
				{"qvhost", 2048}};
	for (const Row& row : rows)
	{
		CommandLine()->CreateCmdLine(row.line);
		beams->InitBeams();
		EXPECT_EQ(ViewBeams_TrailNodeCount(), row.nodes) << row.line;
		EXPECT_EQ(ViewBeams_FreeTrailNodes(), row.nodes);
	}
	CommandLine()->CreateCmdLine(saved.c_str());
	beams->InitBeams();
}

TEST_F(ShineTest, ARingAroundAPointGrowsOverItsLife)
{
	BeamInfo_t info;
	info.modelIndex = m_laser;
	info.centre = kEye + Vector(300, 0, 0);
	info.startRadius = 0.0f;
	info.endRadius = 100.0f;
	info.life = 2.0f;
	Beam_t* ring = beams->CreateBeamRingPoint(info);
	ASSERT_NE(ring, nullptr);
	// Half of the 2 s life has gone, so the radius stands halfway from 0 to 100; the update, not
	// the draw, writes it to delta.
	Step(1.0f);
	beams->UpdateTempEntBeams();
	EXPECT_NEAR(ring->delta.Length(), 50.0f, 1e-3f);
}

TEST_F(ShineTest, RemovingAnEntityEndsItsBeamsButLetsItsTrailFade)
{
	// A slot the server never fills stands for an entity it sent; a client-only entity's beams
	// are not told, and end on the next frames by finding their entity gone.
	for (const bool networked : {true, false})
	{
		SCOPED_TRACE(networked ? "networked" : "client-only");
		beams->ClearBeams();
		C_BaseEntity* owner = C_BaseEntity::CreateEntityByName("env_sprite");
		if (networked)
			ASSERT_TRUE(owner->Init(1500, 1));
		else
			ASSERT_TRUE(owner->InitializeAsClientEntity(nullptr, 0));
		owner->SetModelIndex(m_glow);
		owner->SetAbsOrigin(kEye + Vector(200, 0, 0));
		// A trail follows one entity and can outlast it; the beam between two ends needs both.
		// That beam's life of 5 s is long enough that its end here must come from the owner's
		// removal.
		BeamInfo_t follow;
		follow.modelIndex = m_laser;
		follow.startEntity = owner;
		follow.life = 2.0f;
		follow.amplitude = 2.0f;
		Beam_t* trail = beams->CreateBeamFollow(follow);
		BeamInfo_t ends;
		ends.modelIndex = m_laser;
		ends.startEntity = owner;
		ends.endEntity = owner;
		ends.life = 5.0f;
		ASSERT_NE(beams->CreateBeamEnts(ends), nullptr);
		ASSERT_NE(trail, nullptr);
		EXPECT_EQ(ViewBeams_ActiveCount(), 2);
		owner->Release();
		if (networked)
		{
			EXPECT_EQ(ViewBeams_ActiveCount(), 1) << "only the trail is left";
			EXPECT_EQ(trail->flags & (FBEAM_STARTENTITY | FBEAM_ENDENTITY), 0);
		}
		else
		{
			EXPECT_EQ(ViewBeams_ActiveCount(), 2) << "nothing told the beams";
			// Two updates of 0.1 s stay well inside the trail's life of 2 s, so a missing trail
			// could not be put down to age.
			for (int frame = 0; frame < 2; ++frame)
			{
				Step(0.1f);
				beams->UpdateTempEntBeams();
			}
			EXPECT_EQ(ViewBeams_ActiveCount(), 1) << "the beam between its ends died with them";
			EXPECT_EQ(trail->flags & FBEAM_STARTENTITY, 0);
		}
		EXPECT_EQ(trail->kind, BEAMKIND_FOLLOW);
	}
}

// --- beam drawing ------------------------------------------------------------------------------------

TEST_F(ShineTest, ALaserFadesWithTheViewsDistanceFromItsLine)
{
	// The fade runs from 30 units off the line to 94. At 62, halfway, the red byte is 32, an
	// eighth of 255 and not half, so the brightness does not fall in a straight line.
	struct Row
	{
		float offset; // of the eye from the laser's line
		bool behind;  // looking along the beam, away from its source
		int red;	  // brightest byte drawn, -1 for nothing
	} rows[] = {{0.0f, false, 255}, {30.0f, false, 255}, {62.0f, false, 32}, {94.0f, false, -1}, {0.0f, true, -1}};
	for (const Row& row : rows)
	{
		beams->ClearBeams();
		BeamInfo_t info;
		info.kind = BEAMKIND_LASER;
		info.modelIndex = m_laser;
		info.start = kEye + Vector(400, 0, 0);
		info.end = kEye + Vector(1000, 0, 0);
		info.width = info.endWidth = 2.0f;
		info.brightness = 255.0f;
		info.red = info.green = info.blue = 255.0f;
		info.life = 1.0f;
		// Created through the circle call because it keeps the kind of the record, which the laser
		// needs.
		Beam_t* laser = beams->CreateBeamCircle(info);
		ASSERT_NE(laser, nullptr);
		// Head-on: from past the end, looking back at the source.
		const Vector eye = kEye + Vector(1200, 0, row.offset);
		// The beam runs from 400 to 1000 along +x and the eye is at 1200, so a yaw of 180 looks
		// back at the source and a yaw of 0 looks away from it.
		BeginCurrentView(VIEW_ID_MAIN, eye, row.behind ? QAngle(0, 0, 0) : QAngle(0, 180, 0));
		Step(0.01f);
		beams->DrawBeam(laser);
		EXPECT_EQ(BrightestRed(), row.red) << "offset " << row.offset << (row.behind ? " behind" : "");
		EndCurrentView();
	}
}

TEST_F(ShineTest, SpriteFramesRunAtTheFrameRateAndUnknownKindsDrawNothing)
{
	BeginCurrentView(VIEW_ID_MAIN, kEye, kLookNorth);
	BeamInfo_t info;
	info.modelIndex = m_laser;
	info.start = kEye + Vector(300, 0, 0);
	info.end = kEye + Vector(300, 0, 100);
	info.frameRate = 10.0f;
	info.life = 5.0f;
	info.brightness = 255.0f;
	info.red = 255.0f;
	Beam_t* beam = beams->CreateBeamPoints(info);
	ASSERT_NE(beam, nullptr);
	// 2.5 frames have passed at 10 a second after 0.25 s, which shows frame 2. Step(0) opens a new
	// record without moving the clock.
	m_globals->curtime = 0.25f;
	Step(0.0f);
	beams->DrawBeam(beam);
	IMaterial* material = Materials().Peek("sprites/laserbeam");
	ASSERT_NE(material, nullptr);
	bool found = false;
	EXPECT_EQ(material->FindMaterialVariable("$frame", &found, false)->GetFloat(), 2.0f) << "4 frames at 10 a second";

	// A model that reports no frames is drawn as one frame, not divided by.
	beam->frameCount = 0;
	Step(0.01f);
	beams->DrawBeam(beam);
	EXPECT_EQ(Draws().size(), 1u);
	EXPECT_EQ(material->FindMaterialVariable("$frame", &found, false)->GetFloat(), 0.0f);

	beam->kind = 1;
	Step(0.01f);
	beams->DrawBeam(beam);
	EXPECT_TRUE(Draws().empty());

	// A circle takes the record's kind as given, an unknown one too.
	info.kind = -1;
	Beam_t* circle = beams->CreateBeamCircle(info);
	ASSERT_NE(circle, nullptr);
	EXPECT_EQ(circle->kind, -1);
	Step(0.01f);
	beams->DrawBeam(circle);
	EXPECT_TRUE(Draws().empty());
}

TEST_F(ShineTest, BeamEntitiesReadTheirFieldsSafelyAndDrawTheirKinds)
{
	// The scroll speed arrives ten times over; a count of ends is kept to the arrays.
	RecvTable* table = FindClientClass("CBeam")->m_pRecvTable;
	// Finds a property by its network name and feeds it a value as if it had come off the wire.
	// Integer properties get i, others f; a misspelt or missing name is reported as a failure
	// instead of leaving out silently untouched.
	auto receive = [&](const char* name, float f, int i, void* out)
	{
		for (int p = 0; p < table->m_nProps; ++p)
			if (std::string(table->m_pProps[p].m_pVarName) == name)
			{
				RecvProxyInput data;
				data.m_pRecvProp = &table->m_pProps[p];
				data.m_Value.m_Float = f;
				if (table->m_pProps[p].m_RecvType == DPT_Int)
					data.m_Value.m_Int = i;
				table->m_pProps[p].m_ProxyFn(&data, nullptr, out);
				return;
			}
		ADD_FAILURE() << name;
	};
	float speed = 0.0f;
	receive("m_fSpeed", 25.0f, 0, &speed);
	EXPECT_FLOAT_EQ(speed, 2.5f);
	// Counts below 0 or above 10 are held to that range, the size of the arrays the count runs
	// over.
	for (int wire : {-3, 7, 10, 31})
	{
		int ends = -1;
		receive("m_nNumBeamEnts", 0.0f, wire, &ends);
		EXPECT_EQ(ends, std::clamp(wire, 0, 10)) << wire;
	}

	// A width of 200 is beyond what a beam holds and is cut to 102.3; the end width follows the
	// start.
	C_Beam* beam = C_Beam::BeamCreate("sprites/laserbeam.vmt", 200.0f);
	ASSERT_NE(beam, nullptr);
	EXPECT_FLOAT_EQ(beam->m_fWidth, 102.3f);
	EXPECT_FLOAT_EQ(beam->m_fEndWidth, 102.3f);

	// A laser whose far entity is gone ends at its end point.
	C_BaseEntity* source = C_BaseEntity::CreateEntityByName("env_sprite");
	ASSERT_TRUE(source->InitializeAsClientEntity(nullptr, 0));
	source->SetAbsOrigin(kEye + Vector(100, 0, 0));
	// With no second entity the laser still has an end: the stored end point. Its start is read
	// from the source entity.
	beam->LaserInit(source, nullptr);
	beam->m_vecEndPos = kEye + Vector(500, 0, 0);
	EXPECT_EQ(beam->GetAbsEndPos(), kEye + Vector(500, 0, 0));
	EXPECT_EQ(beam->GetAbsStartPos(), kEye + Vector(100, 0, 0));

	// A hose is drawn as a plain points beam between its two points.
	beam->SetWidth(4.0f);
	beam->SetEndWidth(4.0f);
	beam->SetType(BEAM_HOSE);
	beam->SetAbsOrigin(kEye + Vector(300, 0, 0));
	beam->m_vecEndPos = kEye + Vector(300, 0, 80);
	BeginCurrentView(VIEW_ID_MAIN, kEye, kLookNorth);
	Step(0.01f);
	beams->DrawBeam(beam);
	ASSERT_EQ(Draws().size(), 1u);
	EXPECT_EQ(Draws()[0].primitive, MATERIAL_TRIANGLE_STRIP);
	EXPECT_NEAR(Draws()[0].centre.z, kEye.z + 40.0f, 1.0f);

	// More than ten spline ends keep the first ten after the message.
	C_BaseEntity* ends[12];
	int attachments[12] = {};
	// Taken by reference, so the loop fills the array; 12 entries are passed for 10 places, and
	// the surplus must not be written past them.
	for (C_BaseEntity*& end : ends)
		end = source;
	beam->SplineInit(12, ends, attachments);
	EXPECT_EQ(beam->m_nNumBeamEnts, 10);
	EXPECT_EQ(beam->m_nBeamType, BEAM_SPLINE);
	beam->Release();
	source->Release();
}

// A beam entity's halo asks how much of it shows with a proxy square of its halo scale over its end
// width, times its width, plus one, at most 8: a beam that narrows to nothing, as the sniper's laser
// does, gets the largest.
TEST_F(ShineTest, ABeamNarrowingToNothingTestsItsHaloWithTheLargestProxy)
{
	// The proxy is drawn its own size towards the eye from the spot: the host is asked whether the
	// line to its centre is clear, the newest query's first.
	std::vector<Vector> proxyCentres;
	// The callback captures a local list by reference, so it has to be removed from the host
	// before the test ends.
	Materials().m_lineClear = [&](const Vector&, const Vector& to)
	{
		proxyCentres.push_back(to);
		return true;
	};
	const Vector spot = kEye + Vector(100, 0, 0);
	struct Row
	{
		// Scale 4 over end width 4, times width 2, plus 1 makes 3. With an end width of 0 the
		// quotient has no bound and the limit of 8 applies, while a width of 0 leaves the plus
		// one.
		float width, endWidth, haloScale, proxy;
	} rows[] = {{0.5f, 0.0f, 4.0f, 8.0f}, {2.0f, 4.0f, 4.0f, 3.0f}, {0.0f, 0.0f, 4.0f, 1.0f}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(std::to_string(row.width) + " to " + std::to_string(row.endWidth));
		C_Beam* beam = C_Beam::BeamCreate("sprites/laserbeam.vmt", row.width);
		ASSERT_NE(beam, nullptr);
		beam->SetEndWidth(row.endWidth);
		beam->m_nHaloIndex = m_glow;
		beam->m_fHaloScale = row.haloScale;
		beam->SetType(BEAM_POINTS);
		beam->SetAbsOrigin(spot);
		beam->m_vecEndPos = spot + Vector(200, 0, 0);
		proxyCentres.clear();
		Step(0.01f);
		BeginCurrentView(VIEW_ID_MAIN, kEye, kLookNorth);
		beams->DrawBeam(beam);
		PixelVis_EndView();
		EndCurrentView();
		PixelVis_EndScene();
		ASSERT_FALSE(proxyCentres.empty());
		// The proxy is drawn its own size from the spot, so this distance is the size. Sets are
		// pushed at the head of their list, so the first centre recorded belongs to the beam made
		// last.
		EXPECT_NEAR((proxyCentres.front() - spot).Length(), row.proxy, 0.01f);
		beam->Release();
	}
	Materials().m_lineClear = nullptr;
}

TEST_F(ShineTest, ABeamReceivesItsPredictionIdAndEachEndIsAValueOfItsOwn)
{
	// The server's nested id table reaches the beam's own fields.
	RecvTable* table = FindClientClass("CBeam")->m_pRecvTable;
	RecvTable* ids = nullptr;
	for (int p = 0; p < table->m_nProps; ++p)
		if (std::string(table->m_pProps[p].m_pVarName) == "beampredictable_id")
			ids = table->m_pProps[p].m_pDataTable;
	ASSERT_NE(ids, nullptr);
	std::set<std::string> names;
	for (int p = 0; p < ids->m_nProps; ++p)
		names.insert(ids->m_pProps[p].m_pVarName);
	EXPECT_EQ(names, (std::set<std::string>{"m_PredictableID", "m_bIsPlayerSimulated"}));


	// Two beams' ends are their own, not one place both answers point at.
	C_Beam* first = C_Beam::BeamCreate("sprites/laserbeam.vmt", 2.0f);
	C_Beam* second = C_Beam::BeamCreate("sprites/laserbeam.vmt", 2.0f);
	ASSERT_TRUE(first && second);
	first->PointsInit(Vector(1, 2, 3), Vector(4, 5, 6));
	second->PointsInit(Vector(7, 8, 9), Vector(10, 11, 12));
	// The references are taken before the first comparison. Were the ends returned through shared
	// storage, the later calls would have overwritten the earlier answers and the checks would
	// fail.
	const Vector& firstStart = first->GetAbsStartPos();
	const Vector& secondStart = second->GetAbsStartPos();
	const Vector& firstEnd = first->GetAbsEndPos();
	const Vector& secondEnd = second->GetAbsEndPos();
	EXPECT_EQ(firstStart, Vector(1, 2, 3));
	EXPECT_EQ(secondStart, Vector(7, 8, 9));
	EXPECT_EQ(firstEnd, Vector(4, 5, 6));
	EXPECT_EQ(secondEnd, Vector(10, 11, 12));
	for (C_Beam* beam : {first, second})
		beam->Release();
}

TEST_F(ShineTest, ABeamFromTheLocalPlayersWeaponStartsOnItsViewModel)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	const CHandleBase savedViewModel = player->m_hViewModel[0];
	// A plain animating entity serves as the view model; the player's slot is saved above and put
	// back before this entity is released.
	C_BaseAnimating* viewModel = new C_BaseAnimating;
	ASSERT_TRUE(viewModel->InitializeAsClientEntity(nullptr, 0));
	C_BaseCombatWeapon* held = new C_BaseCombatWeapon;
	ASSERT_TRUE(held->InitializeAsClientEntity(nullptr, 0));
	held->m_hOwnerEntity = player->GetRefEHandle();
	C_BaseCombatWeapon* dropped = new C_BaseCombatWeapon;
	ASSERT_TRUE(dropped->InitializeAsClientEntity(nullptr, 0));
	C_BaseEntity* notAWeapon = C_BaseEntity::CreateEntityByName("env_sprite");
	ASSERT_TRUE(notAWeapon->InitializeAsClientEntity(nullptr, 0));
	notAWeapon->m_hOwnerEntity = player->GetRefEHandle();

	struct Row
	{
		// The end moves only when three things hold: it is a weapon, the local player owns it and
		// the player has a view model. Three of the rows break one of these each.
		C_BaseEntity* end;
		bool playerHasViewModel;
		C_BaseEntity* expected;
	} rows[] = {
		{held, true, viewModel},        // the local player's weapon: moved to the view model
		{held, false, held},            // no view model to move to
		{dropped, true, dropped},       // nobody carries it
		{notAWeapon, true, notAWeapon}, // owned by the player but no weapon
	};
	for (const Row& row : rows)
	{
		player->m_hViewModel[0] = row.playerHasViewModel ? viewModel->GetRefEHandle() : CHandleBase();
		C_Beam* beam = C_Beam::BeamCreate("sprites/laserbeam.vmt", 2.0f);
		ASSERT_NE(beam, nullptr);
		beam->EntsInit(row.end, notAWeapon);
		beam->m_nAttachIndex[0] = 3;
		// The swap happens in this update, so entities and attachment have to be set before it.
		beam->OnDataChanged(UPDATE_KIND_CHANGED);
		EXPECT_EQ(beam->EndEntity(0), row.expected) << (row.end == held) << row.playerHasViewModel;
		EXPECT_EQ(beam->m_nAttachIndex[0], 3) << "the same attachment, now on the view model";
		EXPECT_EQ(beam->EndEntity(1), notAWeapon);
		beam->Release();
	}
	EXPECT_EQ(player->GetViewModel(2), nullptr) << "a player has two view model slots";
	EXPECT_EQ(player->GetViewModel(-1), nullptr);
	// Restored before the view model is released, so the player does not keep a handle to it.
	player->m_hViewModel[0] = savedViewModel;
	notAWeapon->Release();
	dropped->Release();
	held->Release();
	viewModel->Release();
}

// --- sprite trails ---------------------------------------------------------------------------------------

TEST_F(ShineTest, TrailsSampleAtMostEveryHundredthOfTheirLifeAndKeep64Points)
{
	C_SpriteTrail* trail = static_cast<C_SpriteTrail*>(C_BaseEntity::CreateEntityByName("env_spritetrail"));
	ASSERT_NE(trail, nullptr);
	ASSERT_TRUE(trail->InitializeAsClientEntity(nullptr, 0));
	trail->SetModelIndex(m_laser);
	// A hundredth of 6.4 s is 0.064 s. Steps of 0.05 s are shorter, so every second one adds a
	// point, while the later steps of 0.1 s add one each.
	trail->m_flLifeTime = 6.4f;
	trail->m_flStartWidth = 8.0f;
	trail->SetAbsOrigin(kEye + Vector(300, 0, 0));

	// Standing still: one point, however often it thinks.
	for (int i = 0; i < 5; ++i)
	{
		Step(0.2f);
		trail->ClientThink();
	}
	EXPECT_EQ(trail->StepCount(), 1);

	// Moving every 0.05 s, a point is added every 0.1 s.
	for (int i = 1; i <= 4; ++i)
	{
		Step(0.05f);
		trail->SetAbsOrigin(kEye + Vector(300, 10.0f * static_cast<float>(i), 0));
		trail->ClientThink();
	}
	EXPECT_EQ(trail->StepCount(), 3);

	// 70 moves: the ring keeps the newest 64.
	for (int i = 0; i < 70; ++i)
	{
		Step(0.1f);
		trail->SetAbsOrigin(kEye + Vector(300, 100.0f + 10.0f * static_cast<float>(i), 0));
		trail->ClientThink();
	}
	EXPECT_EQ(trail->StepCount(), 64);
	// The last move is i = 69, at 100 + 690 = 790. The oldest of the 64 kept points is i = 6, at
	// 160; Point counts from the oldest.
	EXPECT_EQ(trail->Point(63).m_vecScreenPos, kEye + Vector(300, 790, 0));
	EXPECT_EQ(trail->Point(0).m_vecScreenPos, kEye + Vector(300, 160, 0));
	trail->Release();
}

TEST_F(ShineTest, AnExpiredTrailPointIsDrawnOnceMoreThenGoes)
{
	C_SpriteTrail* trail = static_cast<C_SpriteTrail*>(C_BaseEntity::CreateEntityByName("env_spritetrail"));
	ASSERT_TRUE(trail->InitializeAsClientEntity(nullptr, 0));
	trail->SetModelIndex(m_laser);
	trail->m_flLifeTime = 1.0f;
	trail->m_flStartWidth = 8.0f;
	trail->m_nBrightness = 255;
	trail->m_clrRender = {255, 255, 255, 255};
	// The points are laid at 0.1 s and 0.2 s and live for 1 s. After another 0.95 s the first is
	// 1.05 s old and the second 0.95 s.
	for (int i = 0; i < 2; ++i)
	{
		Step(0.1f);
		trail->SetAbsOrigin(kEye + Vector(300, 20.0f * static_cast<float>(i), 0));
		trail->ClientThink();
	}
	ASSERT_EQ(trail->StepCount(), 2);
	BeginCurrentView(VIEW_ID_MAIN, kEye, kLookNorth);
	Step(0.95f); // the first point has run out, the second has not
	EXPECT_EQ(trail->DrawModel(1), 1);
	ASSERT_EQ(Draws().size(), 1u);
	// Three pairs of vertices: two points and the head, which is the trail's present place. The
	// expired point is dropped by this draw, so the count is 1 afterwards.
	EXPECT_EQ(Draws()[0].vertices.size(), 6u) << "both points and the head";
	EXPECT_EQ(trail->StepCount(), 1);
	trail->Release();
}

TEST_F(ShineTest, ASavedTrailComesBackWithItsRingAndItsTimesMovedToTheNewClock)
{
	datadesc_t* map = C_SpriteTrail().GetDataDescMap();
	EXPECT_STREQ(map->dataClassName, "CSpriteTrail");
	ASSERT_EQ(map->dataNumFields, 16);
	EXPECT_STREQ(map->dataDesc[0].fieldName, "m_flLifeTime");
	EXPECT_STREQ(map->dataDesc[8].fieldName, "m_vecSteps");
	EXPECT_EQ(map->dataDesc[8].fieldSize, C_SpriteTrail::MAX_SPRITE_TRAIL_POINTS);
	EXPECT_STREQ(map->dataDesc[8].td->dataClassName, "TrailPoint_t");
	EXPECT_STREQ(map->dataDesc[15].fieldName, "m_vecRenderMaxs");

	// A ring that has wrapped: 70 points laid, the newest 64 kept from slot 6.
	C_SpriteTrail* trail = static_cast<C_SpriteTrail*>(C_BaseEntity::CreateEntityByName("env_spritetrail"));
	ASSERT_TRUE(trail->InitializeAsClientEntity(nullptr, 0));
	trail->SetModelIndex(m_laser);
	trail->m_flLifeTime = 6.4f;
	trail->m_flStartWidth = 8.0f;
	// More than 64 points are laid so that the ring's start is not slot 0; a restore that lost the
	// start would return the points in another order.
	for (int i = 0; i < 70; ++i)
	{
		Step(0.1f);
		trail->SetAbsOrigin(kEye + Vector(300, 10.0f * static_cast<float>(i), 0));
		trail->ClientThink();
	}
	const C_SpriteTrail& saved = *trail;
	ASSERT_EQ(saved.StepCount(), 64);
	CTestSaveRecord record(64 * 1024);
	// Times are stored relative to this base. Reading with a base 50 s later moves the expiry
	// times by 50, while positions and texture coordinates stay as saved.
	record->baseTime = m_globals->curtime;
	ASSERT_TRUE(CSave(record.Get()).WriteAll(trail, map));

	record.RewindForReading();
	record->baseTime = m_globals->curtime + 50.0f; // the game is loaded 50 s later on the clock
	C_SpriteTrail loaded;
	ASSERT_TRUE(CRestore(record.Get()).ReadAll(&loaded, map));
	EXPECT_FLOAT_EQ(loaded.m_flLifeTime, 6.4f);
	EXPECT_FLOAT_EQ(loaded.m_flStartWidth, 8.0f);
	ASSERT_EQ(loaded.StepCount(), 64);
	// Oldest, middle and newest point, on both sides of the wrap.
	for (int k : {0, 31, 63})
	{
		EXPECT_EQ(loaded.Point(k).m_vecScreenPos, saved.Point(k).m_vecScreenPos) << k;
		EXPECT_NEAR(loaded.Point(k).m_flExpireTime, saved.Point(k).m_flExpireTime + 50.0f, 1e-3f) << k;
		EXPECT_FLOAT_EQ(loaded.Point(k).m_flTexCoord, saved.Point(k).m_flTexCoord) << k;
	}
	trail->Release();
}

// --- glow overlays and lights ---------------------------------------------------------------------------

TEST_F(ShineTest, GlowsDimToNothingFortyDegreesOffTheViewAxis)
{
	CGlowOverlay overlay;
	// Full obstruction scale leaves the angle as the one thing that can dim the glow. The angle is
	// passed as its cosine, and past 40 degrees the result stays at 0 instead of turning negative.
	overlay.m_flGlowObstructionScale = 1.0f;
	CGlowSprite sprite;
	sprite.m_vColor = Vector(1, 1, 1);
	struct Row
	{
		float degrees;
		float brightness;
	} rows[] = {{0.0f, 1.0f}, {40.0f, 0.0f}, {60.0f, 0.0f}};
	for (const Row& row : rows)
	{
		float width, height;
		Vector colour;
		overlay.CalcSpriteColorAndSize(std::cos(row.degrees * 3.14159265f / 180.0f), &sprite, &width, &height, &colour);
		EXPECT_NEAR(colour.x, row.brightness, 1e-4f) << row.degrees;
	}
}

TEST_F(ShineTest, AFlashInTheSkyBoxAgesOnceAFrameWithTheScene)
{
	BeginCurrentView(VIEW_ID_MAIN, kEye, kLookNorth);
	// The flash ages by the frame time when the scene's overlays are drawn. The sky box may be
	// drawn besides, and ageing there too would make the flash fade too fast.
	CExplosionOverlay* flash = FX_ExplosionOverlay(kEye + Vector(0, 300, 0), 1.0f, 1.0f);
	ASSERT_NE(flash, nullptr);
	Step(0.02f);
	// Whichever area the sky box view stands in, its pass only draws.
	for (int area : {-1, 0, 1, 2})
		CGlowOverlay::DrawSkyboxOverlays(area);
	EXPECT_FLOAT_EQ(flash->m_flLifetime, 0.0f);
	CGlowOverlay::DrawOverlays();
	EXPECT_FLOAT_EQ(flash->m_flLifetime, 0.02f);
	Step(0.1f);
	// The pass deletes the faded flash, so its pointer must not be used afterwards; the length of
	// the list is checked instead.
	const int listed = CGlowOverlay::ListedCount();
	CGlowOverlay::DrawOverlays();
	EXPECT_EQ(CGlowOverlay::ListedCount(), listed - 1) << "faded, the scene's pass deletes it";
}

TEST_F(ShineTest, AnOverlayKeepsOneSlotAndAStraightUpSunDrawsNothingWithoutFault)
{
	const int listed = CGlowOverlay::ListedCount();
	{
		CGlowOverlay overlay;
		overlay.Activate();
		overlay.Deactivate();
		overlay.Activate();
		EXPECT_EQ(CGlowOverlay::ListedCount(), listed + 1);
	}
	EXPECT_EQ(CGlowOverlay::ListedCount(), listed) << "destruction leaves the list";

	// A new overlay draws after those listed before it, even in a slot a removed one freed.
	struct Counted : CGlowOverlay
	{
		Counted(std::vector<int>& order, int id) : m_order(order), m_id(id) {}
		void Draw() override { m_order.push_back(m_id); }
		std::vector<int>& m_order;
		int m_id;
	};
	std::vector<int> order;
	auto first = std::make_unique<Counted>(order, 1);
	Counted second(order, 2);
	first->Activate();
	second.Activate();
	// Frees the first place before the third overlay asks for one. Filling that gap would draw 3
	// before 2.
	first.reset();
	Counted third(order, 3);
	third.Activate();
	CGlowOverlay::DrawOverlays();
	EXPECT_EQ(order, (std::vector<int>{2, 3}));

	CGlowOverlay sun;
	sun.m_bDirectional = true;
	// The sun stands straight up and the view looks straight up, so there is no sideways direction
	// to derive; right stays zero and the quad collapses onto its centre.
	sun.m_vDirection = Vector(0, 0, 1);
	sun.m_nSprites = 1;
	sun.m_Sprites[0].m_vColor = Vector(1, 1, 1);
	Vector centre, up, right;
	BeginCurrentView(VIEW_ID_MAIN, kEye, QAngle(-90, 0, 0));
	sun.CalcBasis(sun.m_vDirection, 10, 10, centre, up, right);
	EXPECT_EQ(right, Vector());
	sun.m_flGlowObstructionScale = 1.0f;
	Step(0.01f);
	sun.Draw();
	for (const HostMeshDraw& draw : Draws())
		for (const HostDrawVertex& v : draw.vertices)
			EXPECT_EQ(v.position, centre) << "a degenerate quad";
}

TEST_F(ShineWithoutQueriesTest, WithoutQueriesAGlowFadesInAtTheDecayRate)
{
	// A decay of 0.05 s with frames of 0.0125 s raises the scale by 0.25 a frame. The trace itself
	// answers 0 or 1, so this fade is the overlay's own.
	cl_sun_decay_rate.SetValueString("0.05");
	CGlowOverlay glow;
	glow.m_vPos = kEye + Vector(300, 0, 0);
	glow.m_nSprites = 1;
	glow.m_Sprites[0].m_vColor = Vector(1, 1, 1);
	glow.Activate();
	BeginCurrentView(VIEW_ID_MAIN, kEye, kLookNorth);
	std::vector<float> seen;
	for (int i = 0; i < 5; ++i)
	{
		Step(0.0125f);
		glow.Draw();
		seen.push_back(glow.m_flGlowObstructionScale);
	}
	EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
}

TEST_F(ShineTest, ALightGlowFadesInBetweenItsDistancesAndHidesItsBackWhenOneSided)
{
	C_LightGlowOverlay glow;
	glow.m_vecGlowOrigin = kEye + Vector(300, 0, 0);
	glow.m_vecGlowDirection = Vector(-1, 0, 0); // shines towards the eye's side
	glow.m_nMinDist = 100;
	glow.m_nMaxDist = 200;
	glow.m_flGlowObstructionScale = 1.0f;
	CGlowSprite sprite;
	sprite.m_vColor = Vector(1, 1, 1);
	struct Row
	{
		// Between 100 and 200 units brightness rises evenly: 150 gives 0.5. A one-sided glow seen
		// from behind gives 0 at the same distance.
		float distance;
		bool oneSided;
		bool behind;
		float brightness;
	} rows[] = {{100, false, false, 0.0f}, {150, false, false, 0.5f}, {200, false, false, 1.0f},
				{400, false, false, 1.0f}, {150, true, true, 0.0f},	  {150, true, false, 0.5f}};
	for (const Row& row : rows)
	{
		glow.m_bOneSided = row.oneSided;
		const float side = row.behind ? 1.0f : -1.0f;
		BeginCurrentView(VIEW_ID_MAIN, glow.m_vecGlowOrigin + Vector(side * row.distance, 0, 0), QAngle(0, 33, 0));
		float width, height;
		Vector colour;
		// A cosine of 0.2 is about 78 degrees, where a plain overlay would be dark; the light glow
		// is not dimmed by the view's angle, which is also why the odd yaw of 33 does not matter.
		glow.CalcSpriteColorAndSize(0.2f, &sprite, &width, &height, &colour);
		EXPECT_NEAR(colour.x, row.brightness, 1e-4f) << row.distance << (row.behind ? " behind" : "");
	}
}

TEST_F(ShineTest, ALightGlowShowsWhileTheServerSendsItAndLeavesTheListWithIt)
{
	const int listed = CGlowOverlay::ListedCount();
	C_LightGlow* lamp = new C_LightGlow;
	ASSERT_TRUE(lamp->InitializeAsClientEntity(nullptr, 0));
	lamp->m_clrRender = {255, 128, 0, 255};
	lamp->m_nHorizontalSize = 20;
	lamp->m_nVerticalSize = 10;
	lamp->m_nMinDist = 100;
	lamp->m_nMaxDist = 300;
	lamp->m_spawnflags = 1;
	lamp->m_flGlowProxySize = 4.0f;
	lamp->OnDataChanged(UPDATE_KIND_CREATED);
	EXPECT_TRUE(lamp->m_Glow.IsActivated());
	EXPECT_EQ(CGlowOverlay::ListedCount(), listed + 1);
	EXPECT_EQ(lamp->m_Glow.m_nSprites, 1);
	EXPECT_NEAR(lamp->m_Glow.m_Sprites[0].m_vColor.y, 128.0f / 255.0f, 1e-6f);
	EXPECT_EQ(lamp->m_Glow.m_Sprites[0].m_flHorzSize, 20.0f);
	EXPECT_TRUE(lamp->m_Glow.m_bOneSided);
	EXPECT_EQ(lamp->m_Glow.m_flProxyRadius, 4.0f);

	// A later update refreshes the colour only.
	lamp->m_clrRender = {0, 255, 0, 255};
	lamp->m_nHorizontalSize = 99;
	lamp->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(lamp->m_Glow.m_Sprites[0].m_vColor, Vector(0, 1, 0));
	EXPECT_EQ(lamp->m_Glow.m_Sprites[0].m_flHorzSize, 20.0f);

	lamp->NotifyShouldTransmit(TRANSMIT_CHANGE_END);
	EXPECT_FALSE(lamp->m_Glow.IsActivated());
	EXPECT_EQ(CGlowOverlay::ListedCount(), listed + 1) << "out of the client's set, still listed";
	lamp->NotifyShouldTransmit(TRANSMIT_CHANGE_START);
	EXPECT_TRUE(lamp->m_Glow.IsActivated());
	lamp->Release();
	EXPECT_EQ(CGlowOverlay::ListedCount(), listed);
}

TEST_F(ShineTest, ADynamicLightSwitchedOffLetsItsLightGo)
{
	C_DynamicLight* light = new C_DynamicLight;
	ASSERT_TRUE(light->InitializeAsClientEntity(nullptr, 0));
	light->SetAbsOrigin(kEye);
	light->m_clrRender = {200, 100, 50, 255};
	light->m_Radius = 300.0f;
	light->m_Exponent = 2;
	Step(0.01f);
	light->ClientThink();
	const DynamicLight* shining = Render().effects.Find(light->entindex());
	ASSERT_NE(shining, nullptr);
	EXPECT_EQ(shining->radius, 300.0f);
	EXPECT_EQ(shining->exponent, 2);
	EXPECT_EQ(shining->flags & 0x1, 0) << "no outer angle, no spotlight";
	// The flag turns the light off at the next think. It is gone from the host's list a frame
	// later, so the lookup follows one more step.
	light->m_Flags = 0x2;
	Step(0.01f);
	light->ClientThink();
	Step(0.01f);
	EXPECT_EQ(Render().effects.Find(light->entindex()), nullptr);
	light->Release();
}

TEST_F(ShineTest, ABlackSunShinesWhite)
{
	C_Sun* sun = new C_Sun;
	ASSERT_TRUE(sun->InitializeAsClientEntity(nullptr, 0));
	// A colour of 0 in all channels would draw no sun, so it is taken as white. Size 16 becomes an
	// overlay 32 wide.
	sun->m_clrRender = {0, 0, 0, 255};
	sun->m_vDirection = Vector(0, 0, 1);
	sun->m_nSize = 16;
	sun->m_bOn = false;
	sun->OnDataChanged(UPDATE_KIND_CREATED);
	EXPECT_EQ(sun->m_Overlay.m_Sprites[0].m_vColor, Vector(1, 1, 1));
	EXPECT_EQ(sun->m_Overlay.m_Sprites[0].m_flHorzSize, 32.0f);
	EXPECT_TRUE(sun->m_GlowOverlay.m_bModulateByDot);
	EXPECT_FALSE(sun->m_Overlay.IsActivated()) << "off: listed but not drawn";
	sun->Release();
}

TEST_F(ShineTest, ASpotEndLightDimsWithTheSquareOfItsReach)
{
	// The wall is at half the radius of 200, so the falloff is 0.5, squared 0.25, and 0.25 x 255
	// gives 63. No outer angle or nothing hit means no light at the end.
	struct Row
	{
		float outerAngle;
		float wallAt; // 0 for no wall
		int red;	  // -1 for no spot end light
	} rows[] = {{30.0f, 100.0f, 63}, {0.0f, 100.0f, -1}, {30.0f, 0.0f, -1}};
	const Vector origin = kEye + Vector(0, 0, -3000);
	for (const Row& row : rows)
	{
		if (row.wallAt > 0.0f)
			ClientTestHost().EngineTrace().AddWorldBox(origin + Vector(row.wallAt, -50, -50),
													   origin + Vector(row.wallAt + 20, 50, 50), 1);
		C_DynamicLight* light = new C_DynamicLight;
		ASSERT_TRUE(light->InitializeAsClientEntity(nullptr, 0));
		light->SetAbsOrigin(origin);
		light->m_clrRender = {255, 255, 255, 255};
		light->m_Radius = 200.0f;
		light->m_SpotRadius = 50.0f;
		light->m_OuterAngle = row.outerAngle;
		Step(0.01f);
		light->ClientThink();
		// The end light is kept under the negative index, beside the main light under the positive
		// one.
		const DynamicLight* end = Render().effects.Find(-light->entindex());
		EXPECT_EQ(end ? end->red : -1, row.red) << row.outerAngle << " wall " << row.wallAt;
		ASSERT_NE(Render().effects.Find(light->entindex()), nullptr) << "the main light shines regardless";
		light->Release();
		// Boxes stay until cleared, and the last row needs an empty path.
		ClientTestHost().EngineTrace().ClearWorld();
	}
}

TEST_F(ShineTest, TheSpotEndInterpolatesThroughItsOwnMapChainedToTheEntitys)
{
	C_SpotlightEnd* end = new C_SpotlightEnd;
	ASSERT_TRUE(end->InitializeAsClientEntity(nullptr, 0));
	InterpVarMap* own = end->GetVarMapping();
	InterpVarMap* base = end->C_BaseEntity::GetVarMapping();
	ASSERT_NE(own, base) << "its own map";
	EXPECT_EQ(end->GetVarMapping(), own) << "made once";
	EXPECT_EQ(own->m_pBaseClassVarMapping, base) << "chained to the entity's on first use";

	// The origin and angles still reach interpolation through the chain.
	bool originSeen = false;
	// An entry is recognised by the address it writes to, so the walk proves that the origin is
	// still reached from the entity's map.
	for (InterpVarMap* map = own; map; map = map->m_pBaseClassVarMapping)
		for (int i = 0; i < map->m_Entries.Count(); ++i)
			originSeen |= map->m_Entries[i].data == &end->GetLocalOrigin();
	EXPECT_TRUE(originSeen);
	end->Release();
}

namespace
{
// A spot's end as the network leaves it: no model, two places a second apart in its history.
class CReceivedSpotEnd final : public C_SpotlightEnd
{
public:
	void Received(float t0, const Vector& at0, float t1, const Vector& at1)
	{
		Interp_SetupAll();
		// Old samples are dropped so that just the two given remain, and a delay of 0 makes the
		// asked time fall between them: 10.5 is halfway from 10 to 11.
		m_iv_vecOrigin.ClearHistory();
		m_iv_vecOrigin.SetDelay(0.0f);
		m_iv_vecOrigin.AddToHead(t0, &at0, true);
		m_iv_vecOrigin.AddToHead(t1, &at1, true);
	}
};
} // namespace

// The spot's end has no model, and still moves smoothly between the places the server sends: its
// dynamic light follows a beam's end without jumps.
TEST_F(ShineTest, TheSpotEndMovesSmoothlyBetweenItsNetworkPlacesWithoutAModel)
{
	ASSERT_TRUE(C_BaseEntity::IsInterpolationEnabled());
	CReceivedSpotEnd* end = new CReceivedSpotEnd;
	ASSERT_TRUE(end->InitializeAsClientEntity(nullptr, 0));
	ASSERT_EQ(end->GetModelIndex(), 0);
	end->Received(10.0f, Vector(0, 0, 0), 11.0f, Vector(100, 0, 0));
	EXPECT_TRUE(end->Interpolate(10.5f));
	EXPECT_NEAR(end->GetLocalOrigin().x, 50.0f, 0.01f);
	EXPECT_NEAR(end->GetAbsOrigin().x, 50.0f, 0.01f) << "the place is rebuilt with the change";
	end->Release();
}

// --- flashlight ------------------------------------------------------------------------------------------

TEST_F(ShineTest, TheFlashlightBacksAwayFromAWallThirtyPercentAnUpdate)
{
	const Vector eye = kEye + Vector(0, 0, -3000);
	const Vector forward(1, 0, 0), right(0, -1, 0), up(0, 0, 1);
	// The swept box stops 64 units from the start, which sits 20 below the eye.
	ClientTestHost().EngineTrace().AddWorldBox(eye + Vector(68, -100, -100), eye + Vector(90, 100, 100), 1);
	CFlashlightEffect light(1);
	light.TurnOn();
	std::vector<float> pulls;
	// The pull starts at 1 and closes 30 percent of the remaining way to 64 at each update: 19.9,
	// 33.13, 42.39.
	float expected = 1.0f;
	for (int i = 0; i < 3; ++i)
	{
		light.UpdateLight(eye, forward, right, up, 1000.0f);
		expected += (64.0f - expected) * 0.3f;
		// The host's sweep stops a hair short of the wall.
		EXPECT_NEAR(light.DistanceMod(), expected, 0.05f) << i;
	}
	// What the engine was told of a flashlight of the shadow manager.
	auto engineRecord = [](uint16_t id) -> const CHostShadowMgr::Record* {
		// Two steps: the shadow manager's id leads to its own record, whose handle leads to the
		// engine's. Null is returned if the first is gone, which the last check relies on.
		const CClientShadowMgr::ShadowRecord* record = ClientShadowMgr()->Find(id);
		return record ? ClientTestHost().ClientRender().shadowMgr.Find(record->m_ShadowHandle) : nullptr;
	};
	const CHostShadowMgr::Record* projected = engineRecord(light.ProjectionHandle());
	ASSERT_NE(projected, nullptr);
	EXPECT_EQ(projected->kind, 2);
	EXPECT_NEAR(projected->flashlight.origin.x, eye.x - expected, 0.05f);
	EXPECT_EQ(projected->projections, 4) << "once when made, then once an update";

	// Locked, the projection stays where it is; a headlight pays no heed.
	r_flashlightlockposition.SetValueInt(1);
	// The headlight is updated at the same places as the flashlight, which shows that the lock
	// holds one and not the other.
	CHeadlightEffect headlight;
	headlight.TurnOn();
	headlight.UpdateLight(eye, forward, right, up, 1000.0f);
	light.UpdateLight(eye + Vector(0, 30, 0), forward, right, up, 1000.0f);
	headlight.UpdateLight(eye + Vector(0, 30, 0), forward, right, up, 1000.0f);
	// Looked up again: the headlight's shadow made the engine's list of records grow.
	projected = engineRecord(light.ProjectionHandle());
	ASSERT_NE(projected, nullptr);
	EXPECT_NEAR(projected->flashlight.origin.y, eye.y, 1e-3f);
	// The headlight sits where a line from the eye through right + up + forward ends.
	ASSERT_NE(engineRecord(headlight.ProjectionHandle()), nullptr);
	// The eye moved 30 and the direction right + up + forward has -1 in y, which makes 29.
	EXPECT_NEAR(engineRecord(headlight.ProjectionHandle())->flashlight.origin.y, eye.y + 29.0f, 1e-2f);
	r_flashlightlockposition.SetValueInt(0);
	// Read before the light is turned off, so the old id can still be looked up.
	const uint16_t handle = light.ProjectionHandle();
	light.TurnOff();
	EXPECT_EQ(engineRecord(handle), nullptr);
}

TEST_F(ShineTest, TheOldFlashlightLightsWhereItsBeamEnds)
{
	r_newflashlight.SetValueInt(0);
	CFlashlightEffect light(7);
	light.TurnOn();
	Step(0.01f);
	light.UpdateLight(kEye, Vector(1, 0, 0), Vector(0, -1, 0), Vector(0, 0, 1), 1000.0f);
	ASSERT_NE(light.PointLight(), nullptr);
	const DynamicLight& point = *light.PointLight();
	EXPECT_EQ(point.key, 7);
	EXPECT_EQ(point.radius, 80.0f);
	EXPECT_EQ(point.red, 63) << "falloff 0.5 at 1000 units, squared";
	EXPECT_EQ(point.origin, kEye + Vector(1000, 0, 0));
	EXPECT_FLOAT_EQ(point.dieTime, m_globals->curtime + 0.2f);
	r_newflashlight.SetValueInt(1);
}

TEST_F(ShineTest, OldGraphicsKeepTheOldFlashlight)
{
	CHostEngineClient& engineClient = ClientTestHost().EngineClient();
	// With this support level the effect switches the variable to 0, and setting it to 1 while the
	// effect exists has no lasting result.
	engineClient.m_graphicsSupportLevel = 60;
	{
		CFlashlightEffect light(1);
		EXPECT_EQ(r_newflashlight.GetInt(), 0);
		r_newflashlight.SetValueInt(1);
		EXPECT_EQ(r_newflashlight.GetInt(), 0) << "the variable is put back";
	}
	// The level is raised first, or the next line would be put back again. The variable ends at 1,
	// as other tests expect.
	engineClient.m_graphicsSupportLevel = 90;
	r_newflashlight.SetValueInt(1);
	EXPECT_EQ(r_newflashlight.GetInt(), 1);
}

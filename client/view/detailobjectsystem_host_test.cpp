// The detail object system under the host, in the view demo's office: fading
// with distance, facing the viewer, lighting, sprite quads, the per-leaf
// back-to-front pass, the level's controller and the lumps' warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entities/c_env_detail_controller.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clientleafsystem.h"
#include "client/view/detaillump_test_util.h"
#include "client/view/detailobjectsystem.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

extern ConVar cl_detaildist;
extern ConVar cl_detailfade;
extern ConVar mat_fullbright;

namespace
{
// Keeps the first leaf reported and ends the enumeration there by returning false; found stays -1
// when no leaf is reported.
class CFirstLeaf final : public ISpatialLeafEnumerator
{
public:
	bool EnumerateLeaf(int leaf, intptr_t) override
	{
		found = leaf;
		return false;
	}
	int found = -1;
};

// Each test gets a started level, the view's origin and the leaf that holds it, then loads details
// of its own through Load and At. Details already in the system are dropped first, so Count and
// the object indices speak only of what the test loaded.
class DetailObjects : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_level.Started());
		m_origin = CurrentViewOrigin();
		CFirstLeaf first;
		engine->GetBSPTreeQuery()->EnumerateLeavesInBox(m_origin, m_origin, &first, 0);
		m_leaf = first.found;
		ASSERT_GE(m_leaf, 0);
		System().LevelShutdownPreEntity();
	}
	void TearDown() override
	{
		System().LevelShutdownPreEntity();
		ClientLeafSystem()->SetLeafDetailObjects(m_leaf, 0, 0);
		cl_detaildist.SetValueFloat(1200.0f);
		cl_detailfade.SetValueFloat(400.0f);
		mat_fullbright.SetValueInt(0);
	}
	static CDetailObjectSystem& System() { return *DetailObjectSystem(); }
	// Writes one lump with model names, sprite rectangles and objects, each group after its count,
	// and a second with the light styles. Both dictionaries hold a single entry, so index 0 serves
	// for a model and for a sprite.
	void Load(const std::vector<DetailObjectRecord>& objects, const std::vector<DetailLightStyleRecord>& styles = {},
			  int version = 4, const char* model = "models/props/chair.mdl")
	{
		CDetailLumpWriter lump;
		lump.Int32(1).Name(model);
		DetailSpriteEntry grass;
		// The rectangle is 16 by 16 and takes u from 0 to 0.5, so a mirrored sprite shows in its u
		// values.
		grass.ulx = -8;
		grass.uly = 16;
		grass.lrx = 8;
		grass.lry = 0;
		grass.ulu = 0.0f;
		grass.lru = 0.5f;
		grass.ulv = 0.0f;
		grass.lrv = 1.0f;
		lump.Int32(1).Sprite(grass);
		lump.Int32(static_cast<int>(objects.size()));
		for (const DetailObjectRecord& object : objects)
			lump.Object(object);
		CDetailLumpWriter lighting;
		lighting.Int32(static_cast<int>(styles.size()));
		for (const DetailLightStyleRecord& style : styles)
			lighting.Style(style);
		System().LoadFromLumps(version, lump.bytes.data(), lump.bytes.size(), lighting.bytes.data(),
							   lighting.bytes.size());
	}
	// Places an object along the world's x axis from the eye, so at height 0 the given distance is
	// the exact one. It is filed under the view's leaf wherever it stands, even 1500 units out, so
	// that the leaf is visited and the distance alone decides.
	DetailObjectRecord At(float distance, int type = DETAIL_TYPE_MODEL, float height = 0.0f) const
	{
		return DetailObjectAt(m_origin + Vector(distance, 0, height), type, 0, m_leaf);
	}

	ClientLevel m_level{"view_demo"};
	Vector m_origin;
	int m_leaf = -1;
};
} // namespace

// Fading runs on squared distances. At 1000, with distance 1200 and fade 400, the band starts at
// 800 and alpha is 255 * (1440000 - 1000000) / (1440000 - 640000) = 140.25, cut to 140; a linear
// fade would give 127. A fade as long as the distance or longer leaves no band, so those rows stay
// at 255 up to the distance.
TEST_F(DetailObjects, AlphaFallsOffAcrossTheFadeBandAndIsZeroBeyondTheDistance)
{
	const struct
	{
		float dist, fade;
		float at;
		int alpha;
	} rows[] = {
		{1200, 400, 800, 255},	{1200, 400, 1000, 140}, {1200, 400, 1190, 7},	 {1200, 400, 1200, 0},
		{1200, 400, 1500, 0},	{1200, 400, 10, 255},	{1200, 1200, 1100, 255}, {1200, 2000, 1199, 255},
		{600, 300, 450, 148},	{600, 300, 700, 0},
	};
	for (const auto& row : rows)
	{
		Load({At(row.at)});
		ASSERT_EQ(System().Count(), 1);
		// No row expects 77, so a row passes only if the build wrote the alpha.
		System().Object(0).m_Alpha = 77;
		cl_detaildist.SetValueFloat(row.dist);
		cl_detailfade.SetValueFloat(row.fade);
		System().BuildDetailObjectRenderLists();
		EXPECT_EQ(System().Object(0).m_Alpha, row.alpha)
			<< "distance " << row.dist << " fade " << row.fade << " at " << row.at;
		System().LevelShutdownPreEntity();
	}
}

namespace
{
class CLeafList final : public ISpatialLeafEnumerator
{
public:
	bool EnumerateLeaf(int leaf, intptr_t) override
	{
		leaves.push_back(leaf);
		return true;
	}
	std::vector<int> leaves;
};
} // namespace

// Shows that the build visits the leaves of a sphere and not of the box around it: both objects
// are beyond the distance, but only the one in a visited leaf is set to 0.
TEST_F(DetailObjects, OnlyLeavesWithinTheDistanceAreFadedTheOthersKeepTheirAlpha)
{
	// A leaf in a corner of the box around the view that the sphere of the distance misses.
	ISpatialQuery* query = engine->GetBSPTreeQuery();
	int corner = -1;
	float reach = 0.0f;
	// The half-size grows from 260 in steps of 20 until a leaf lies in the box but not in the
	// sphere; that leaf and that distance serve the rest of the test.
	for (float dist = 260.0f; dist <= 1200.0f && corner < 0; dist += 20.0f)
	{
		CLeafList box, sphere;
		query->EnumerateLeavesInBox(m_origin - Vector(dist, dist, dist), m_origin + Vector(dist, dist, dist), &box, 0);
		query->EnumerateLeavesInSphere(m_origin, dist, &sphere, 0);
		EXPECT_LE(sphere.leaves.size(), box.leaves.size());
		for (int leaf : box.leaves)
			if (std::find(sphere.leaves.begin(), sphere.leaves.end(), leaf) == sphere.leaves.end())
			{
				corner = leaf;
				reach = dist;
				break;
			}
	}
	ASSERT_GE(corner, 0) << "the office has a leaf in a corner of some box";
	ASSERT_NE(corner, m_leaf);
	cl_detaildist.SetValueFloat(reach);
	cl_detailfade.SetValueFloat(0.0f);
	// One far object in the view's leaf, one in the corner leaf.
	Load({At(reach + 500.0f), DetailObjectAt(m_origin + Vector(reach + 500.0f, 0, 0), DETAIL_TYPE_MODEL, 0, corner)});
	ASSERT_EQ(System().Count(), 2);
	System().Object(0).m_Alpha = System().Object(1).m_Alpha = 77;
	System().BuildDetailObjectRenderLists();
	EXPECT_EQ(System().Object(0).m_Alpha, 0) << "faded out: beyond the distance";
	EXPECT_EQ(System().Object(1).m_Alpha, 77) << "its leaf was not visited";
	// TearDown empties only the view's leaf, so the corner leaf is emptied here.
	ClientLeafSystem()->SetLeafDetailObjects(corner, 0, 0);
}

// An object at 1500 is past the normal limit of 1200 and gets 0; at 45 degrees against a default
// of 90 it lies short of the stretched band and gets 255.
TEST_F(DetailObjects, AZoomedPlayerSeesTheGrassFarther)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	const int savedFov = player->m_Local.m_iFOV, savedDefault = player->m_Local.m_iDefaultFOV;
	Load({At(1500)});
	ASSERT_EQ(System().Count(), 1);
	const struct
	{
		int fov, defaultFov;
		int alpha;
	} rows[] = {{90, 90, 0}, {45, 90, 255}};
	for (const auto& row : rows)
	{
		player->m_Local.m_iFOV = player->m_Local.m_iFOVStart = row.fov;
		player->m_Local.m_iDefaultFOV = row.defaultFov;
		System().Object(0).m_Alpha = 77;
		System().BuildDetailObjectRenderLists();
		// At half the view angle the fade band (800 to 1200) reaches out to 1600 to 1697.
		EXPECT_EQ(System().Object(0).m_Alpha, row.alpha) << "field of view " << row.fov;
	}
	// TearDown does not touch the player, so the test puts the field of view back itself.
	player->m_Local.m_iFOV = player->m_Local.m_iFOVStart = savedFov;
	player->m_Local.m_iDefaultFOV = savedDefault;
}

// The three sprites share one spot, 200 units out and 150 below the eye, so only their orientation
// sets their angles apart.
TEST_F(DetailObjects, SpritesFaceTheViewerUprightOnesTurnOnlyAboutTheVerticalAndNeighboursMirror)
{
	DetailObjectRecord facing = At(200, DETAIL_TYPE_SPRITE, -150);
	facing.orientation = DETAIL_ORIENT_FACE_VIEWER;
	DetailObjectRecord upright = At(200, DETAIL_TYPE_SPRITE, -150);
	upright.orientation = DETAIL_ORIENT_FACE_VIEWER_UPRIGHT;
	DetailObjectRecord fixed = At(200, DETAIL_TYPE_SPRITE, -150);
	fixed.angles = QAngle(10, 20, 30);
	Load({facing, upright, fixed});
	ASSERT_EQ(System().Count(), 3);
	System().BuildDetailObjectRenderLists();
	// The viewer is above: the facing sprite tilts up to it, the upright one does not.
	const float tilt = System().Object(0).m_Angles.x * 3.14159265f / 180.0f;
	EXPECT_LT(std::sin(tilt), -0.5f) << "pitched up towards the eye";
	EXPECT_EQ(System().Object(1).m_Angles.x, 0.0f);
	EXPECT_NEAR(System().Object(1).m_Angles.y, 180.0f, 1e-3f);
	EXPECT_EQ(System().Object(2).m_Angles, QAngle(10, 20, 30));

	// Consecutive sprites mirror each other: the same corners, the texture's u swapped.
	EXPECT_NE(System().Object(0).Mirrored(), System().Object(1).Mirrored());
	// With equal angles at the same place, mirroring is the one difference left between the two
	// quads.
	System().Object(1).m_Angles = System().Object(0).m_Angles;
	CDetailObjectSystem::SpriteQuad a, b;
	ASSERT_TRUE(System().BuildSpriteQuad(0, a));
	ASSERT_TRUE(System().BuildSpriteQuad(1, b));
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ(a.corners[i], b.corners[i]);
		// Index 3 - i pairs corner 0 with 3 and 1 with 2, the ends of the width, so u values 0 and
		// 0.5 change places while v stays.
		EXPECT_EQ(a.u[i], b.u[3 - i]) << i;
		EXPECT_EQ(a.v[i], b.v[i]);
	}
	// A sprite's quad spans its rectangle: 16 wide, 16 high at scale 1.
	EXPECT_NEAR((a.corners[3] - a.corners[0]).Length(), 16.0f, 1e-3f);
	EXPECT_NEAR((a.corners[1] - a.corners[0]).Length(), 16.0f, 1e-3f);
}

// The plain object shows its own light, 128 / 255 = 0.502; the lit one adds 51 / 255 = 0.2 in red
// only. Style 0 is white, so reading from the wrong first style would show in all three channels.
TEST_F(DetailObjects, LightingAddsTheObjectsOwnAndItsStylesAndFullbrightIsWhite)
{
	DetailObjectRecord lit = At(100);
	lit.lightStyles = 1;
	lit.lightStyleCount = 5; // runs past the two styles there are
	DetailObjectRecord plain = At(100);
	Load({lit, plain}, {{{255, 255, 255}, 0, 0}, {{51, 0, 0}, 0, 0}});
	float colour[3];
	System().ComputeLighting(System().Object(1), colour);
	EXPECT_NEAR(colour[0], 128.0f / 255.0f, 1e-4f);
	System().ComputeLighting(System().Object(0), colour);
	EXPECT_NEAR(colour[0], 128.0f / 255.0f + 0.2f, 1e-4f) << "only the style the list holds";
	EXPECT_NEAR(colour[1], 128.0f / 255.0f, 1e-4f);
	mat_fullbright.SetValueInt(1);
	System().Object(0).GetColorModulation(colour);
	EXPECT_EQ(colour[0], 1.0f);
	EXPECT_EQ(colour[2], 1.0f);
}

// Sprite i stands at 10 + 0.1 * i, from 10 to 509.9 units, so farthest first is simply the indices
// in reverse.
TEST_F(DetailObjects, ALeafsSpritesAreDrawnFarthestFirstAllOfThemWhenThereAreManyAndAroundAPoint)
{
	std::vector<DetailObjectRecord> sprites;
	for (int i = 0; i < 5000; ++i)
		sprites.push_back(At(10.0f + 0.1f * static_cast<float>(i), DETAIL_TYPE_SPRITE));
	Load(sprites);
	ASSERT_EQ(System().Count(), 5000);
	std::vector<CDetailObjectSystem::SortInfo> sorted;
	ASSERT_EQ(System().SortSpritesBackToFront(m_leaf, m_origin, sorted), 5000);
	EXPECT_EQ(sorted.front().index, 4999);
	EXPECT_EQ(sorted.back().index, 0);

	// Starts the pass afresh; the calls for the leaf below then share one cursor, each going on
	// where the last one stopped.
	System().BeginTranslucentDetailRendering();
	const int before = System().SpritesDrawn();
	// The sprites beyond a point 300 units out go before what stands there, the rest after.
	const Vector point = m_origin + Vector(300, 0, 0);
	System().RenderTranslucentDetailObjectsInLeaf(m_origin, Vector(1, 0, 0), m_leaf, &point);
	// Sprite 2900 stands at 300 units, level with the point, and goes with those beyond it:
	// indices 4999 down to 2900 make 2100.
	EXPECT_EQ(System().SpritesDrawn() - before, 2100);
	System().RenderTranslucentDetailObjectsInLeaf(m_origin, Vector(1, 0, 0), m_leaf, nullptr);
	EXPECT_EQ(System().SpritesDrawn() - before, 5000) << "every sprite once, past the 4096 of one batch";
	System().RenderTranslucentDetailObjectsInLeaf(m_origin, Vector(1, 0, 0), m_leaf, nullptr);
	EXPECT_EQ(System().SpritesDrawn() - before, 5000) << "the cursor stays at the end";
}

// Each LevelInitPostEntity starts again from the user's saved distances and takes the smaller of
// those and the controller's, so a shortened value does not stick once the controller changes or
// goes.
TEST_F(DetailObjects, TheControllerOnlyShortensTheUsersDistances)
{
	const float savedFade = System().SavedFadeDist(), savedDist = System().SavedMaxDist();
	C_EnvDetailController* first = new C_EnvDetailController;
	first->InitializeAsClientEntity(nullptr, 0);
	C_EnvDetailController* controller = new C_EnvDetailController;
	controller->InitializeAsClientEntity(nullptr, 0);
	controller->m_flFadeStartDist = 300.0f;
	controller->m_flFadeEndDist = savedDist + 800.0f;
	first->Release();
	EXPECT_EQ(GetDetailController(), controller) << "an older one going leaves the current one";
	System().LevelInitPostEntity();
	EXPECT_EQ(cl_detailfade.GetFloat(), std::min(300.0f, savedFade));
	EXPECT_EQ(cl_detaildist.GetFloat(), savedDist) << "a larger end keeps the user's";
	controller->m_flFadeEndDist = 600.0f;
	System().LevelInitPostEntity();
	EXPECT_EQ(cl_detaildist.GetFloat(), std::min(600.0f, savedDist));
	controller->Release();
	EXPECT_EQ(GetDetailController(), nullptr);
	System().LevelInitPostEntity();
	EXPECT_EQ(cl_detailfade.GetFloat(), savedFade);
	EXPECT_EQ(cl_detaildist.GetFloat(), savedDist);
}

// Version 3 yields no objects at all, while a vertex-lit model is replaced within its dictionary
// slot, so the object that refers to the slot still finds a model.
TEST_F(DetailObjects, OldLumpsAreIgnoredAndVertexLitPropsBecomeTheErrorModel)
{
	qv::LogCapture log;
	Load({At(100)}, {}, 3);
	EXPECT_EQ(System().Count(), 0);
	EXPECT_TRUE(log.Contains("Map uses old detail prop file format.. ignoring detail props\n") ||
				log.Warnings().find("Map uses old detail prop file format.. ignoring detail props\n") !=
					std::string::npos);

	ClientTestHost().ModelInfo().m_vertexLitModels.insert("models/props/pebble_lit.mdl");
	Load({At(100)}, {}, 4, "models/props/pebble_lit.mdl");
	// Cleared before the assertions, since a failing ASSERT leaves the test at once and the name
	// would stay in the host's model info.
	ClientTestHost().ModelInfo().m_vertexLitModels.clear();
	ASSERT_EQ(System().ModelDictionary().size(), 1u);
	ASSERT_NE(System().ModelDictionary()[0], nullptr);
	EXPECT_STREQ(modelinfo->GetModelName(System().ModelDictionary()[0]), "models/error.mdl");
	EXPECT_NE(log.Warnings().find("Detail prop model models/props/pebble_lit.mdl is using vertex-lit materials!\n"
								  "It must use unlit materials!\n"),
			  std::string::npos)
		<< log.Warnings();
	EXPECT_EQ(System().Object(0).GetModel(), System().ModelDictionary()[0]);
}

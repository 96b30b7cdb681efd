// Smoke on the client under the host, on a test level that holds one of each: the volume of
// smoke in a brush, the screen overlays, a smoke grenade's cloud, a smoke stack and a steam jet.
// The server's entities arrive through their send tables; the numbers the effects promise are
// checked on those and on entities the tests make themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/effects/c_screen_overlay.h"
#include "client/effects/c_smoke_grenade.h"
#include "client/effects/c_smoke_stack.h"
#include "client/effects/c_steam_jet.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_overlays.h"
#include "client/effects/meshbuilder.h"
#include "shared/effects/effect_data.h"
#include "client/effects/smoke_fog_overlay.h"
#include "client/player/c_baseplayer.h"
#include "client/effects/c_smoke_volume.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/collisionproperty.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientthinklist.h"
#include "client/view/iviewrender.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/material_system.h"
#include "platform/engine/random.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_prototype_args.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
// SetUp calls this for each test, but the host's file system outlives them, so the static flag
// lets the folder join the GAME path a single time instead of once per test.
void AddSmokeTestGame()
{
	static bool added = false;
	if (added)
		return;
	HostFileSystem().AddSearchPath((qv::SourceDir() + "/client/effects/testdata/game").c_str(), "GAME", true);
	added = true;
}

// The first client entity of that class.
template <class T> T* FindClient()
{
	// The walk uses the list's own Head and Next, ending at InvalidIndex. The dynamic_cast also
	// matches classes derived from T, and a caller gets null when nothing matches, so the tests
	// assert on the result before using it.
	const auto& list = ClientEntityList().BaseEntities();
	for (unsigned short i = list.Head(); i != list.InvalidIndex(); i = list.Next(i))
		if (T* found = dynamic_cast<T*>(list[i]))
			return found;
	return nullptr;
}

// Each test gets a freshly loaded level with the server's entities already received, and may add
// client entities of its own through the Make helpers. The host, its material system and the view
// are shared between tests, so whatever a test changes there has to be put back by TearDown or by
// the test itself.
class SmokeHostTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		AddSmokeTestGame();
		m_level = std::make_unique<ClientLevel>("tests/smoke_host");
		ASSERT_TRUE(m_level->Started());
		ClientTestHost().RunTicks(1); // the first update's data-changed hooks
		// Saved after the first tick, so that tests can set curtime and frametime freely and
		// TearDown can return to a running level's values.
		m_saved = *g_engineGlobals;
	}
	void TearDown() override
	{
		// The tests' own entities are released while the level still exists, then the view's
		// overlay is cleared and the clock restored, and the level goes last. Dropping the level
		// first would leave these entities to be released without the world they were made in.
		for (C_BaseEntity* entity : m_made)
			entity->Release();
		view->SetScreenOverlayMaterial(nullptr);
		*g_engineGlobals = m_saved;
		m_level.reset();
	}
	// A volume of the tests' own over a box of the world, started as a received one would be.
	C_FuncSmokeVolume* MakeVolume(const Vector& mins, const Vector& maxs, float spacing, float movementSpeed)
	{
		C_FuncSmokeVolume* volume = new C_FuncSmokeVolume;
		volume->InitializeAsClientEntity(nullptr, 0);
		m_made.push_back(volume);
		// The entity is never moved here, so the box is given directly in world coordinates.
		// Bounds, spacing and speeds must be in place before OnDataChanged, because the created
		// update is what starts the volume and builds its grid from them.
		volume->CollisionProp()->m_vecMins = mins;
		volume->CollisionProp()->m_vecMaxs = maxs;
		volume->m_ParticleDrawWidth = 32.0f;
		volume->m_ParticleSpacingDistance = spacing;
		volume->m_MovementSpeed = movementSpeed;
		volume->m_RotationSpeed = 10.0f;
		volume->m_Density = 1.0f;
		volume->m_DensityRampSpeed = 1.0f;
		snprintf(volume->m_MaterialName, sizeof(volume->m_MaterialName), "particle/particle_smokegrenade");
		volume->OnDataChanged(UPDATE_KIND_CREATED);
		return volume;
	}

	// An overlay set of the tests' own: names and times, the rest empty.
	C_EnvScreenOverlay* MakeOverlays(std::vector<std::pair<const char*, float>> overlays)
	{
		C_EnvScreenOverlay* entity = new C_EnvScreenOverlay;
		entity->InitializeAsClientEntity(nullptr, 0);
		m_made.push_back(entity);
		// The caller must pass no more pairs than the entity has slots, as the loop has no bound
		// of its own. Slots that are not written keep their constructed state, which the tests
		// count on to end a sequence: two pairs play as indexes 0 and 1, and index 2 stops it.
		for (size_t i = 0; i < overlays.size(); ++i)
		{
			snprintf(entity->m_iszOverlayNames[i], C_EnvScreenOverlay::kNameSize, "%s", overlays[i].first);
			entity->m_flOverlayTimes[i] = overlays[i].second;
		}
		return entity;
	}
	// One update from the server: the change happens between the two hooks.
	template <class Change> void Receive(C_EnvScreenOverlay* entity, Change&& change)
	{
		// The hooks have to enclose the change. The first runs on the old values and the second on
		// the new ones, so a start, a stop or a new desired overlay has already taken effect when
		// this returns, without a think in between.
		entity->PreDataUpdate(UPDATE_KIND_CHANGED);
		change(*entity);
		entity->PostDataUpdate(UPDATE_KIND_CHANGED);
	}
	// The start time is taken from the current clock, so a test that cares about timing sets
	// curtime before calling this. An overlay of 1 second started at 10 is then due to end at 11.
	void Start(C_EnvScreenOverlay* entity)
	{
		Receive(entity,
				[&](C_EnvScreenOverlay& e)
				{
					e.m_bIsActive = true;
					e.m_flStartTime = g_engineGlobals->curtime;
				});
	}
	// The entity's think at that time.
	void ThinkAt(C_EnvScreenOverlay* entity, float time)
	{
		// The clock stays at this time afterwards, so successive calls in one test should use
		// rising times. ClientThink is called directly, whether or not the entity is still on the
		// think list.
		g_engineGlobals->curtime = time;
		entity->ClientThink();
	}
	// True for an entity set to think every frame. One scheduled for a single later time counts as
	// not thinking. The handle is tested first so that the list is never asked about an invalid
	// one.
	static bool Thinking(C_BaseEntity* entity)
	{
		const unsigned short think = entity->GetThinkHandle();
		return think != INVALID_THINK_HANDLE && ClientThinkList()->NextThinkTime(think) == CLIENT_THINK_ALWAYS;
	}
	// The name of the view's current overlay material, or an empty string when there is none, so
	// tests can compare text without a null check.
	static std::string Shown()
	{
		IMaterial* material = view->GetScreenOverlayMaterial();
		return material ? material->GetName() : "";
	}

	// A cloud of the tests' own at a point, started as a received one would be; the stage change
	// may come before the start.
	C_ParticleSmokeGrenade* MakeCloud(const Vector& origin, bool fillBeforeStart = false)
	{
		// The cloud's age is measured from the present clock, so its fade runs from 17 to 22
		// seconds after this call. With fillBeforeStart the stage arrives while the effect is not
		// yet started, and the fill has to wait for OnDataChanged.
		C_ParticleSmokeGrenade* cloud = new C_ParticleSmokeGrenade;
		cloud->InitializeAsClientEntity(nullptr, 0);
		m_made.push_back(cloud);
		cloud->SetAbsOrigin(origin);
		cloud->m_flSpawnTime = g_engineGlobals->curtime;
		cloud->m_FadeStartTime = 17.0f;
		cloud->m_FadeEndTime = 22.0f;
		if (fillBeforeStart)
			cloud->ReceiveStage(1);
		cloud->OnDataChanged(UPDATE_KIND_CREATED);
		return cloud;
	}
	// Counts cells holding a particle. A full cloud has 6 x 6 x 6 = 216; cells whose point lies in
	// solid stay null and are not counted.
	static int Puffs(C_ParticleSmokeGrenade* cloud)
	{
		int puffs = 0;
		for (int32_t i = 0; i < C_ParticleSmokeGrenade::kCells; ++i)
			puffs += cloud->GetCell(i).m_pParticle != nullptr;
		return puffs;
	}
	// The quads one draw of the effect makes, seen from the origin looking down the -z axis (the
	// identity view: a point's depth is minus its height).
	static std::vector<HostDrawVertex> DrawEffect(CParticleEffectBinding& binding)
	{
		// A new host frame is begun first so that the draws read back belong to this call and not
		// to an earlier one. The vertices of every draw are joined into one list, four to a quad,
		// so its size divided by 4 is the number of puffs drawn.
		CHostMaterialSystem& host = ClientTestHost().Materials();
		host.BeginFrame(host.Frame() + 1);
		float saved[16];
		materials->GetMatrix(MATERIAL_VIEW, saved);
		materials->MatrixMode(MATERIAL_VIEW);
		materials->LoadIdentity();
		binding.DrawModel(1);
		// The matrix mode is selected again because drawing may have left another one current, and
		// LoadMatrix writes to whichever is selected. Without it the saved view could overwrite a
		// different matrix and the identity view would leak into later drawing.
		materials->MatrixMode(MATERIAL_VIEW);
		materials->LoadMatrix(saved);
		std::vector<HostDrawVertex> vertices;
		for (const HostMeshDraw& draw : host.Draws())
			vertices.insert(vertices.end(), draw.vertices.begin(), draw.vertices.end());
		return vertices;
	}

	std::unique_ptr<ClientLevel> m_level;
	ClientGlobals m_saved;
	// Entities the Make helpers and some tests create with new. Each is pushed right after it is
	// initialised, so a failed assertion later in the test still leaves it to TearDown to release.
	std::vector<C_BaseEntity*> m_made;
};

// --- the smoke volume ----------------------------------------------------------------------

TEST_F(SmokeHostTest, AReceivedVolumeFillsItsGridAndDarkensCellsNearTheFloor)
{
	C_FuncSmokeVolume* volume = FindClient<C_FuncSmokeVolume>();
	ASSERT_NE(volume, nullptr) << "the server's func_smokevolume arrives";
	EXPECT_TRUE(volume->Started());
	EXPECT_STREQ(volume->m_MaterialName, "particle/particle_smokegrenade");
	EXPECT_EQ(volume->m_Color2.g, 200);
	EXPECT_FLOAT_EQ(volume->m_vColor1.x, 100.0f / 255.0f);
	EXPECT_FLOAT_EQ(volume->m_ParticleRadius, 16.0f);
	// 64 x 64 x 32 at spacing 32.
	EXPECT_EQ(volume->m_xCount, 2);
	EXPECT_EQ(volume->m_yCount, 2);
	EXPECT_EQ(volume->m_zCount, 1);
	ASSERT_EQ(volume->CellCount(), 4);
	// With two cells of 32 over a 64 unit side, the centres lie 16 either side of the middle. The
	// height of 8 is what puts these puffs close enough to the floor at z 0 to be darkened.
	EXPECT_EQ(volume->CellCentre(1, 1, 0), Vector(16, 16, 8));
	for (int32_t i = 0; i < volume->CellCount(); ++i)
	{
		C_FuncSmokeVolume::Cell& cell = volume->GetCell(i);
		ASSERT_NE(cell.m_pParticle, nullptr) << i;
		// The floor 8 units below a puff of radius 16: (8/16) cubed.
		EXPECT_NEAR(cell.m_flAlpha, 0.125f, 1e-6f) << i;
	}
}

// The box is 64 units on each side at spacing 32, so 2 x 2 x 2 = 8 puffs and 32 vertices are
// expected. One volume is drawn with multiplied light, then added light, then at no density, so
// only one setting differs between the readings.
TEST_F(SmokeHostTest, AVolumeDrawsItsPuffsAtItsDensityAndFadesThemNearTheCamera)
{
	// Far below the camera (depth is minus the height): every puff at full strength.
	C_FuncSmokeVolume* volume = MakeVolume(Vector(-32, -32, -1032), Vector(32, 32, -968), 32.0f, 0.0f);
	volume->m_Color1 = volume->m_Color2 = color32{255, 255, 255, 255};
	volume->OnDataChanged(UPDATE_KIND_CHANGED);
	// Current and target density are set together so that the updates have no ramp left to run and
	// the drawn alpha stays at 255 x 0.5, about 128.
	volume->m_CurrentDensity = volume->m_Density = 0.5f;
	// The first step pairs every puff (a partner taken before its turn keeps its colour); the
	// second blends each pair, at speed 0 each puff wholly its own cell's.
	volume->Update(0.0f);
	volume->Update(0.0f);
	std::vector<HostDrawVertex> drawn = DrawEffect(volume->ParticleBinding());
	ASSERT_EQ(drawn.size(), 8u * 4u);
	for (const HostDrawVertex& v : drawn)
		EXPECT_NEAR(v.color[3], 128, 1) << "alpha 1 x density 0.5";
	// Added light saturates white smoke; multiplied light is the cell's light itself.
	const unsigned char light = volume->GetCell(0).m_Color[0];
	EXPECT_NEAR(drawn[0].color[0], light, 1);
	// This spawn flag switches the same puffs to added light, which pushes white smoke to 255
	// where the multiplied form gave the cell's own light.
	volume->m_spawnflags = 1;
	drawn = DrawEffect(volume->ParticleBinding());
	ASSERT_FALSE(drawn.empty());
	EXPECT_EQ(drawn[0].color[0], 255);
	// Nothing at density 0; a volume within 10 units of the camera's depth draws nothing either.
	volume->m_CurrentDensity = volume->m_Density = 0.0f;
	EXPECT_TRUE(DrawEffect(volume->ParticleBinding()).empty());
	C_FuncSmokeVolume* near = MakeVolume(Vector(-32, -32, -8), Vector(32, 32, 24), 32.0f, 0.0f);
	// The four puffs are confirmed to exist before the draw, so that an empty result below means
	// they were faded out and not that the grid came out empty.
	ASSERT_EQ(near->ParticleBinding().GetNumActiveParticles(), 4);
	near->Update(0.0f);
	EXPECT_TRUE(DrawEffect(near->ParticleBinding()).empty());
}

TEST(SmokeVolumeGrid, AxisCountsRoundToTheNearestCellAndRefuseWhatMakesNoGrid)
{
	struct Row
	{
		float extent, spacing;
		int32_t cells;
	} rows[] = {{64, 32, 2},  {32, 32, 1},		 {80, 32, 3}, {70, 32, 2},	{10, 32, 0},
				{64, 0, 0},	  {64, -32, 0},		 {0, 32, 0},  {-64, 32, 0}, {1e7f, 1, (1 << 18) + 1}, {1e30f, 1e-30f, 0},
				{NAN, 32, 0}, {64, INFINITY, 0}};
	for (const Row& row : rows)
		EXPECT_EQ(SmokeVolumeAxisCount(row.extent, row.spacing), row.cells) << row.extent << " / " << row.spacing;
	// The share is distance over radius, cubed and held between 0 and 1: 8 / 16 gives 0.125, a
	// puff touching or past the wall gives 0, and one a radius or more away keeps its full alpha.
	struct Wall
	{
		float distance, alpha;
	} walls[] = {{8, 0.125f}, {16, 1.0f}, {0, 0.0f}, {-1, 0.0f}, {100, 1.0f}};
	for (const Wall& wall : walls)
		EXPECT_FLOAT_EQ(SmokeVolumeWallAlpha(1.0f, wall.distance, 16.0f), wall.alpha) << wall.distance;
}

// Two ways a volume can end up with missing puffs: single cells whose centre is in solid, which
// keep their place in the grid with a null particle, and a grid too large to build, which has no
// cells. Code that walks the cells must therefore expect null particles.
TEST_F(SmokeHostTest, CellsInSolidStayEmptyAndAHugeGridIsRefused)
{
	// Lower cells' centres at z -8, inside the floor; upper ones at 24, clear of it.
	C_FuncSmokeVolume* volume = MakeVolume(Vector(-32, -32, -24), Vector(32, 32, 40), 32.0f, 10.0f);
	ASSERT_EQ(volume->CellCount(), 8);
	for (int32_t i = 0; i < 8; ++i)
	{
		// The height is the slowest part of a cell's index, x + (y + z * 2) * 2, so 0 to 3 are the
		// lower layer and 4 to 7 the upper one.
		const bool lower = i < 4;
		EXPECT_EQ(volume->GetCell(i).m_pParticle == nullptr, lower) << i;
		if (!lower)
		{
			EXPECT_FLOAT_EQ(volume->GetCell(i).m_flAlpha, 1.0f) << "24 units from the floor: no darkening";
		}
	}
	qv::LogCapture log;
	// The sides alone, 8192, 8192 and 4096 cells, are each under the per-axis limit of 262144, so
	// it is their product that has to be refused. It is 2^38, which would wrap to 0 in 32 bits.
	C_FuncSmokeVolume* huge = MakeVolume(Vector(-4096, -4096, 0), Vector(4096, 4096, 4096), 1.0f, 10.0f);
	EXPECT_EQ(huge->CellCount(), 0);
	EXPECT_TRUE(huge->Started()) << "an empty volume is still an effect";
}

// The received volume moves by 0.5 a second. From 0 towards 1 that gives 0.5, 1 and then no
// change; down towards 0.25 the second step would reach 0 and has to stop at the target instead.
TEST_F(SmokeHostTest, DensityRampsAtItsSpeedAndStopsAtTheTarget)
{
	C_FuncSmokeVolume* volume = FindClient<C_FuncSmokeVolume>();
	ASSERT_NE(volume, nullptr);
	volume->m_CurrentDensity = 0.0f;
	const float expected[] = {0.5f, 1.0f, 1.0f};
	for (float density : expected)
	{
		volume->Update(1.0f);
		EXPECT_FLOAT_EQ(volume->m_CurrentDensity, density);
	}
	volume->m_Density = 0.25f;
	volume->Update(1.0f);
	EXPECT_FLOAT_EQ(volume->m_CurrentDensity, 0.5f) << "down at the same speed";
	volume->Update(1.0f);
	EXPECT_FLOAT_EQ(volume->m_CurrentDensity, 0.25f);
}

// A box two cells long and one cell wide and high leaves each puff a single possible partner, so
// the swap can be followed exactly in spite of the random choice of neighbour.
TEST_F(SmokeHostTest, TwoSwappingPuffsMeetHalfWayAndChangeCellsAtTheEnd)
{
	C_FuncSmokeVolume* volume = MakeVolume(Vector(-32, -16, 16), Vector(32, 16, 48), 32.0f, 10.0f);
	ASSERT_EQ(volume->CellCount(), 2);
	// A step of no time pairs the resting cells and draws their durations without moving anything.
	// The durations lie between half and all of 32 / 10 = 3.2 seconds.
	volume->Update(0.0f);
	C_FuncSmokeVolume::Cell& a = volume->GetCell(0);
	C_FuncSmokeVolume::Cell& b = volume->GetCell(1);
	ASSERT_EQ(a.m_iTarget, 1) << "the only neighbour";
	ASSERT_EQ(b.m_iTarget, 0);
	EXPECT_GE(a.m_flDuration, 1.6f) << "half of spacing / speed at least";
	EXPECT_LE(a.m_flDuration, 3.2f);
	// The drawn duration is replaced on both sides of the pair by 1 second, so that two steps of
	// 0.5 land exactly on the half-way point and on the end. The particles are remembered by
	// pointer because the cells exchange theirs.
	a.m_flDuration = b.m_flDuration = 1.0f;
	SmokeVolumeParticle* first = a.m_pParticle;
	SmokeVolumeParticle* second = b.m_pParticle;
	const Vector midpoint = (volume->CellCentre(0) + volume->CellCentre(1)) * 0.5f;
	volume->Update(0.5f);
	EXPECT_NEAR((first->m_Pos - midpoint).Length(), 0.0f, 1e-3f);
	EXPECT_NEAR((second->m_Pos - midpoint).Length(), 0.0f, 1e-3f);
	volume->Update(0.5f);
	EXPECT_EQ(a.m_pParticle, second) << "the puffs changed cells";
	EXPECT_EQ(b.m_pParticle, first);
	EXPECT_EQ(first->m_Pos, volume->CellCentre(1));
	EXPECT_EQ(second->m_Pos, volume->CellCentre(0));
	// The later cell comes to rest in the same pass and pairs again at once.
	EXPECT_EQ(b.m_iTarget, 0);
	// Cell 0 is stepped first and ends the swap for both. Cell 1, reached later in the same pass,
	// is then at rest and takes cell 0 as its partner again with its time at 0.
	EXPECT_EQ(b.m_flTime, 0.0f);
}

// A speed of 0 or NaN gives no finite swap time, yet the volume must still draw the same random
// numbers as a moving one. Otherwise everything that shares the engine's stream afterwards would
// come out differently.
TEST_F(SmokeHostTest, WithoutAMovementSpeedSwapsPairButNeverEndAndThePuffsStay)
{
	// What a volume that moves draws from the engine's stream in its first step.
	enginerandom->SetSeed(4242);
	MakeVolume(Vector(-32, -32, 16), Vector(32, 32, 80), 32.0f, 10.0f)->Update(0.1f);
	// The next number out of the stream stands for how far it has been drawn: it matches in the
	// later runs only if they took the same draws from the same seed. The volume is made after
	// seeding because filling the grid draws numbers too.
	const int afterMoving = enginerandom->RandomInt(0, 1 << 30);
	for (float speed : {0.0f, NAN})
	{
		enginerandom->SetSeed(4242);
		C_FuncSmokeVolume* volume = MakeVolume(Vector(-32, -32, 16), Vector(32, 32, 80), 32.0f, speed);
		ASSERT_EQ(volume->CellCount(), 8);
		volume->Update(0.1f);
		EXPECT_EQ(enginerandom->RandomInt(0, 1 << 30), afterMoving)
			<< "the same rotations and durations are drawn: " << speed;
		// With the first step this makes 2.1 seconds, longer than the 1.6 seconds in which the
		// shortest swap at speed 10 could end, so a swap that did advance would have a chance to
		// show.
		for (int frame = 0; frame < 20; ++frame)
			volume->Update(0.1f);
		int paired = 0;
		for (int32_t i = 0; i < volume->CellCount(); ++i)
		{
			paired += volume->GetCell(i).m_iTarget != -1;
			ASSERT_NE(volume->GetCell(i).m_pParticle, nullptr);
			EXPECT_EQ(volume->GetCell(i).m_pParticle->m_Pos, volume->CellCentre(i)) << speed;
		}
		EXPECT_EQ(paired, 8) << "every puff is in a swap that never ends: " << speed;
	}
}

// A negative speed gives swaps a negative duration: each ends on its first step, the two puffs
// trading cells with nothing in between.
TEST_F(SmokeHostTest, ANegativeMovementSpeedSwapsPuffsAtOnce)
{
	C_FuncSmokeVolume* volume = MakeVolume(Vector(-32, -32, 16), Vector(32, 32, 80), 32.0f, -5.0f);
	ASSERT_EQ(volume->CellCount(), 8);
	// Kept as plain addresses, since they serve just to tell afterwards which cell holds a
	// different puff.
	std::vector<const void*> before;
	for (int32_t i = 0; i < volume->CellCount(); ++i)
		before.push_back(volume->GetCell(i).m_pParticle);
	volume->Update(0.1f);
	// The first update leaves swaps open and the second ends them, so a pair has to be seen in
	// between. Without this check a volume that never paired would fail below with no hint of the
	// reason.
	bool paired = false;
	for (int32_t i = 0; i < volume->CellCount(); ++i)
		paired = paired || volume->GetCell(i).m_iTarget != -1;
	EXPECT_TRUE(paired);
	volume->Update(0.1f);
	int moved = 0;
	for (int32_t i = 0; i < volume->CellCount(); ++i)
	{
		const auto* particle = volume->GetCell(i).m_pParticle;
		ASSERT_NE(particle, nullptr);
		moved += particle != before[static_cast<size_t>(i)];
		EXPECT_EQ(particle->m_Pos, volume->CellCentre(i)) << "a puff is at its cell's centre, never on the way";
	}
	EXPECT_GT(moved, 0) << "puffs traded cells";
}

// The cells fill in the order of their grid numbers, the first number outermost: the engine's
// random numbers go to the cells in that order.
TEST_F(SmokeHostTest, AVolumeFillsItsCellsFirstNumberOutermost)
{
	enginerandom->SetSeed(1234);
	struct Draws
	{
		int blend;
		float spin, roll;
	};
	std::vector<Draws> draws;
	for (int i = 0; i < 8; ++i)
	{
		Draws d;
		// These three draws must stay in this order: blend, spin, roll. The blend is integer
		// arithmetic that scales 0 to 32767 onto 0 to 255, rounding down: 16384 x 255 / 32767
		// gives 127.
		d.blend = enginerandom->RandomInt(0, 32767) * 255 / 32767;
		d.spin = enginerandom->RandomFloat(-1.0f, 1.0f);
		d.roll = enginerandom->RandomFloat(-10.0f, 10.0f);
		draws.push_back(d);
	}
	enginerandom->SetSeed(1234);
	C_FuncSmokeVolume* volume = MakeVolume(Vector(-32, -32, 16), Vector(32, 32, 80), 32.0f, 0.0f);
	ASSERT_EQ(volume->CellCount(), 8);
	int visit = 0;
	for (int32_t x = 0; x < 2; ++x)
		for (int32_t y = 0; y < 2; ++y)
			for (int32_t z = 0; z < 2; ++z, ++visit)
			{
				SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
				// Visiting order and storage order differ. The cell at (0, 0, 1) is filled second
				// but stored at index 4, while (1, 0, 0) is filled fifth and stored at index 1, so
				// the index is worked out here and not taken from visit.
				const auto* particle = volume->GetCell(x + (y + z * 2) * 2).m_pParticle;
				ASSERT_NE(particle, nullptr);
				EXPECT_EQ(particle->m_uchBlend, draws[static_cast<size_t>(visit)].blend);
				EXPECT_FLOAT_EQ(particle->m_flSpin, draws[static_cast<size_t>(visit)].spin);
				EXPECT_FLOAT_EQ(particle->m_flRoll, draws[static_cast<size_t>(visit)].roll);
			}
}

// --- the screen overlays ------------------------------------------------------------------

TEST_F(SmokeHostTest, TheMapsOverlaysPlayInTurnOnceTheTimerStartsThem)
{
	C_EnvScreenOverlay* overlays = FindClient<C_EnvScreenOverlay>();
	ASSERT_NE(overlays, nullptr) << "the server's env_screenoverlay arrives";
	EXPECT_STREQ(overlays->m_iszOverlayNames[1], "effects/overlay_two");
	EXPECT_FLOAT_EQ(overlays->m_flOverlayTimes[1], 2.0f);
	EXPECT_EQ(overlays->m_iszOverlayNames[2][0], '\0');
	std::vector<std::string> seen;
	// The loop must last long enough for the timer to fire and both overlays to finish. A name is
	// recorded when it differs from the last one seen, so an overlay held for many ticks counts
	// once.
	for (int tick = 0; tick < 400; ++tick)
	{
		ClientTestHost().RunTicks(1);
		const std::string shown = Shown();
		if (!shown.empty() && (seen.empty() || seen.back() != shown))
			seen.push_back(shown);
	}
	EXPECT_EQ(seen, (std::vector<std::string>{"effects/overlay_one", "effects/overlay_two"}));
	// Reaching the end of the list stops the thinking but leaves the entity active; the server is
	// the one to switch it off.
	EXPECT_TRUE(overlays->m_bIsActive);
	EXPECT_EQ(overlays->m_iCurrentOverlay, 2) << "the empty third name ended the sequence";
	EXPECT_FALSE(Thinking(overlays));
}

// An overlay gives way once the clock is past its end, not at it. The first runs from 10 and still
// shows at 11.0. The second takes its 2 seconds from 11.01, when the change was made, so it lasts
// past 13.0 and has ended at 13.02.
TEST_F(SmokeHostTest, EachOverlayShowsForItsTimeAndAnEmptyNameEndsTheSequence)
{
	C_EnvScreenOverlay* entity = MakeOverlays({{"effects/overlay_one", 1.0f}, {"effects/overlay_two", 2.0f}});
	g_engineGlobals->curtime = 10.0f;
	Start(entity);
	EXPECT_TRUE(Thinking(entity));
	struct Row
	{
		float time;
		const char* shown;
		int current;
	} rows[] = {{10.5f, "effects/overlay_one", 0}, {11.0f, "effects/overlay_one", 0},
				{11.01f, "effects/overlay_two", 1}, {13.0f, "effects/overlay_two", 1},
				{13.02f, "effects/overlay_two", 2}};
	for (const Row& row : rows)
	{
		ThinkAt(entity, row.time);
		EXPECT_EQ(Shown(), row.shown) << row.time;
		EXPECT_EQ(entity->m_iCurrentOverlay, row.current) << row.time;
	}
	EXPECT_FALSE(Thinking(entity)) << "stopped at the empty name";
	EXPECT_EQ(entity->GetThinkHandle(), INVALID_THINK_HANDLE) << "a stop leaves the think list";
	EXPECT_EQ(entity->m_flStartTime, 0.0f);
	// Switched off by the server: the view's overlay goes.
	Receive(entity, [](C_EnvScreenOverlay& e) { e.m_bIsActive = false; e.m_flStartTime = -1.0f; });
	EXPECT_EQ(Shown(), "");
}

// A time of -1 means no end. The value is carried over as it is and not added to the clock, so a
// think 495 seconds after the start changes nothing and the entity goes on thinking.
TEST_F(SmokeHostTest, AnOverlayWithoutATimeHoldsUntilTheStopSignal)
{
	C_EnvScreenOverlay* entity = MakeOverlays({{"effects/overlay_one", -1.0f}, {"effects/overlay_two", 1.0f}});
	g_engineGlobals->curtime = 5.0f;
	Start(entity);
	EXPECT_EQ(entity->m_flCurrentOverlayTime, -1.0f);
	ThinkAt(entity, 500.0f);
	EXPECT_EQ(Shown(), "effects/overlay_one");
	EXPECT_TRUE(Thinking(entity));
	Receive(entity, [](C_EnvScreenOverlay& e) { e.m_bIsActive = false; e.m_flStartTime = -1.0f; });
	EXPECT_FALSE(Thinking(entity));
	EXPECT_EQ(entity->GetThinkHandle(), INVALID_THINK_HANDLE) << "the stop signal leaves the think list";
	EXPECT_EQ(Shown(), "");
}

// The change arrives at time 2, part way through the first overlay, and jumps over the second. The
// new end is 2 + 5 = 7, so by 7.5 the index has moved to the empty fourth slot and the sequence is
// over.
TEST_F(SmokeHostTest, ANewDesiredOverlayShowsAtOnce)
{
	C_EnvScreenOverlay* entity = MakeOverlays(
		{{"effects/overlay_one", 5.0f}, {"effects/overlay_two", 5.0f}, {"effects/overlay_three", 5.0f}});
	g_engineGlobals->curtime = 1.0f;
	Start(entity);
	ThinkAt(entity, 2.0f);
	Receive(entity, [](C_EnvScreenOverlay& e) { e.m_iDesiredOverlay = 2; });
	EXPECT_EQ(Shown(), "effects/overlay_three");
	EXPECT_FLOAT_EQ(entity->m_flCurrentOverlayTime, 7.0f) << "its own time from now";
	ThinkAt(entity, 7.5f);
	EXPECT_EQ(entity->m_iCurrentOverlay, 3);
	EXPECT_FALSE(Thinking(entity));
}

TEST_F(SmokeHostTest, AMissingOverlayWarnsAndStops)
{
	// Marks the name as missing in the host's materials, so that looking it up fails. The second
	// overlay in the list exists, which shows that the sequence stops at the missing one and does
	// not skip to the next.
	ClientTestHost().Materials().SetMissing("effects/overlay_gone");
	C_EnvScreenOverlay* entity = MakeOverlays({{"effects/overlay_gone", 1.0f}, {"effects/overlay_two", 1.0f}});
	qv::LogCapture log;
	Start(entity);
	EXPECT_NE(log.Text().find("env_screenoverlay couldn't find overlay effects/overlay_gone.\n"), std::string::npos)
		<< log.Text();
	EXPECT_FALSE(Thinking(entity));
	EXPECT_EQ(Shown(), "");
	// A name that climbs out of the materials folder is no overlay either.
	C_EnvScreenOverlay* climbing = MakeOverlays({{"../../cfg/config", 1.0f}});
	Start(climbing);
	// The capture still holds the first warning, so the search has to name this overlay to be sure
	// that a new one was logged.
	EXPECT_NE(log.Text().find("couldn't find overlay ../../cfg/config."), std::string::npos);
	EXPECT_EQ(Shown(), "");
}

TEST_F(SmokeHostTest, ADesiredOverlayOutsideTheListStopsTheSequence)
{
	// Indexes on both sides of the list, close to it and far off. The last is the smallest int,
	// written as a subtraction because 2147483648 by itself does not fit an int.
	for (int desired : {-1, -16, 10, 15, 1000, -2147483647 - 1})
	{
		C_EnvScreenOverlay* entity = MakeOverlays({{"effects/overlay_one", 1.0f}, {"effects/overlay_two", 1.0f}});
		g_engineGlobals->curtime = 1.0f;
		Start(entity);
		ASSERT_TRUE(Thinking(entity));
		Receive(entity, [&](C_EnvScreenOverlay& e) { e.m_iDesiredOverlay = desired; });
		EXPECT_FALSE(Thinking(entity)) << desired;
		EXPECT_EQ(entity->m_flStartTime, 0.0f) << desired;
		// The refused index is kept as it arrived, so m_iCurrentOverlay cannot be taken as a valid
		// index and every read of the lists has to check it first.
		EXPECT_EQ(entity->m_iCurrentOverlay, desired);
		ThinkAt(entity, 50.0f); // a late think reads nothing past the list either
		// Leaves no overlay on the view for the next round, as the view is shared by all the
		// entities this loop makes.
		view->SetScreenOverlayMaterial(nullptr);
	}
}

// --- the smoke grenade's cloud -------------------------------------------------------------

TEST_F(SmokeHostTest, AReceivedGrenadeTrailsSmokeUntilItsCloudFills)
{
	C_ParticleSmokeGrenade* grenade = FindClient<C_ParticleSmokeGrenade>();
	ASSERT_NE(grenade, nullptr) << "the server's env_particlesmokegrenade arrives";
	EXPECT_TRUE(grenade->Started());
	EXPECT_EQ(grenade->m_CurrentStage, 0);
	EXPECT_FLOAT_EQ(grenade->m_FadeStartTime, 17.0f);
	EXPECT_TRUE(grenade->Trail().m_bEmit);
	EXPECT_EQ(grenade->m_nGridX, 0);
	grenade->ReceiveStage(1);
	EXPECT_EQ(grenade->m_CurrentStage, 1);
	EXPECT_EQ(grenade->m_nGridX, 6);
	EXPECT_FALSE(grenade->Trail().m_bEmit) << "the trail stops as the cloud fills";
	EXPECT_EQ(Puffs(grenade), 216);
}

TEST_F(SmokeHostTest, AStageChangeBeforeTheStartFillsAtTheStartAndOnlyOnce)
{
	C_ParticleSmokeGrenade* early = MakeCloud(Vector(0, 0, 300), true);
	EXPECT_EQ(early->m_CurrentStage, 1);
	EXPECT_EQ(Puffs(early), 216);
	C_ParticleSmokeGrenade* late = MakeCloud(Vector(0, 0, 300));
	EXPECT_EQ(Puffs(late), 0);
	late->ReceiveStage(1);
	EXPECT_EQ(Puffs(late), 216);
	// An opacity written by hand serves as a mark: a second fill would set the cell anew and wipe
	// it out. The stages sent afterwards include a repeat, a higher one and a return to 0.
	late->GetCell(0).m_flOpacity = 0.5f;
	for (int stage : {1, 2, 0})
		late->ReceiveStage(stage);
	EXPECT_EQ(late->GetCell(0).m_flOpacity, 0.5f) << "no second fill";
}

// The points reach 165 units from the centre on each axis, in five steps of 66. At height 157 the
// lowest layer is at 157 - 165 = -8 and loses its 36 puffs, leaving 216 - 36 = 180, while the next
// layer at 58 is clear of the floor.
TEST_F(SmokeHostTest, GridPointsInsideSolidHoldNoPuff)
{
	// The lowest layer of points lies at z -8, inside the floor.
	C_ParticleSmokeGrenade* cloud = MakeCloud(Vector(0, 0, 157), true);
	EXPECT_EQ(Puffs(cloud), 180);
	for (int x = 0; x < 6; ++x)
		for (int y = 0; y < 6; ++y)
			EXPECT_EQ(cloud->GetCell(C_ParticleSmokeGrenade::CellIndex(x, y, 0)).m_pParticle, nullptr);
	EXPECT_EQ(cloud->m_flSpacing, 165.0f) << "set as it fills";
	EXPECT_EQ(cloud->CellOffset(C_ParticleSmokeGrenade::CellIndex(1, 0, 5)), Vector(-99, -165, 165))
		<< "a grid step of 66";
	// Until a swap blends it, a puff wears its own cell's light.
	for (int32_t i = 0; i < C_ParticleSmokeGrenade::kCells; ++i)
	{
		const auto& cell = cloud->GetCell(i);
		if (!cell.m_pParticle)
			continue;
		for (int c = 0; c < 3; ++c)
			EXPECT_EQ(cell.m_pParticle->m_Color[c], cell.m_Color[c]) << i;
	}
}

// Update is called directly, without the particle manager, so any new trail puffs must come from
// the grenade's own step. A loose grenade adds none this way; one that follows another adds its
// own on top of the manager's.
TEST_F(SmokeHostTest, AFollowingGrenadeStepsItsTrailOnTopOfTheManager)
{
	C_ParticleSmokeGrenade* leader = MakeCloud(Vector(0, 0, 300));
	C_ParticleSmokeGrenade* loose = MakeCloud(Vector(100, 0, 300));
	C_ParticleSmokeGrenade* following = MakeCloud(Vector(200, 0, 300));
	following->StartFollowing(leader, true);
	const auto trailPuffs = [](C_ParticleSmokeGrenade* g)
	{ return g->Trail().TrailEmitter()->GetBinding().GetNumActiveParticles(); };
	const int looseBefore = trailPuffs(loose);
	const int followingBefore = trailPuffs(following);
	loose->Update(0.5f);
	following->Update(0.5f);
	EXPECT_EQ(trailPuffs(loose), looseBefore) << "only the manager steps a loose grenade's trail";
	EXPECT_GE(trailPuffs(following) - followingBefore, 20) << "40 a second for half a second";
}

// The radius follows the first quarter of a sine over 5.5 seconds: after 1 second it is sin(pi /
// 11) x 330, about 93, and at 5.5 it is the full 330. Seven seconds are stepped here, so the
// expansion time also has to stop at 5.5.
TEST_F(SmokeHostTest, TheCloudSwellsForFiveAndAHalfSecondsAndFadesWithItsLife)
{
	g_engineGlobals->curtime = 100.0f;
	C_ParticleSmokeGrenade* cloud = MakeCloud(Vector(0, 0, 300), true);
	cloud->Update(1.0f);
	EXPECT_NEAR(cloud->m_flCurrentRadius, std::sin(3.14159265f / 11.0f) * 330.0f, 1e-3f);
	for (int second = 0; second < 6; ++second)
		cloud->Update(1.0f);
	EXPECT_FLOAT_EQ(cloud->m_flExpandTime, 5.5f);
	EXPECT_NEAR(cloud->m_flCurrentRadius, 330.0f, 1e-3f);
	EXPECT_NEAR(cloud->m_flCloudAlpha, 1.0f, 1e-5f) << "full size, before its fade";
	g_engineGlobals->curtime = 100.0f + 19.5f;
	// The fade goes by the clock since the spawn time and not by the time stepped, so moving
	// curtime and updating by 0 is enough. At 19.5 seconds, (22 - 19.5) / (22 - 17) = 0.5.
	cloud->Update(0.0f);
	EXPECT_NEAR(cloud->m_flCloudAlpha, 0.5f, 1e-5f) << "half-way through the fade";
	struct Row
	{
		float t, fade;
	} rows[] = {{0, 1}, {16.9f, 1}, {17, 1}, {19.5f, 0.5f}, {22, 0}, {30, 0}};
	for (const Row& row : rows)
		EXPECT_NEAR(SmokeCloudLifeFade(row.t, 17.0f, 22.0f), row.fade, 1e-5f) << row.t;
}

TEST_F(SmokeHostTest, PuffsNearTheCameraAreHiddenAndFarOnesFull)
{
	// A puff is hidden up to 100 units ahead and rises evenly to full at 200, so 150 gives 0.5.
	// The view looks along -z, which makes a positive depth a point behind the camera, hidden as
	// well.
	struct Row
	{
		float viewZ, fade;
	} rows[] = {{0, 0}, {-50, 0}, {-100, 0}, {-150, 0.5f}, {-200, 1}, {-201, 1}, {-5000, 1}, {50, 0}};
	for (const Row& row : rows)
		EXPECT_NEAR(SmokeCloudDepthFade(row.viewZ), row.fade, 1e-5f) << row.viewZ;
	// A cloud far below the camera draws every puff; one whose points come near it loses those.
	C_ParticleSmokeGrenade* far = MakeCloud(Vector(0, 0, -1000), true);
	for (int second = 0; second < 6; ++second)
		far->Update(1.0f);
	EXPECT_EQ(DrawEffect(far->ParticleBinding()).size(), 216u * 4u);
	// Close enough that part of the cloud falls within the fading distance. The count must drop
	// without reaching 0, since the fade is worked out for each puff and not for the cloud as a
	// whole.
	C_ParticleSmokeGrenade* near = MakeCloud(Vector(0, 0, -250), true);
	for (int second = 0; second < 6; ++second)
		near->Update(1.0f);
	const size_t nearQuads = DrawEffect(near->ParticleBinding()).size() / 4;
	EXPECT_LT(nearQuads, 216u);
	EXPECT_GT(nearQuads, 0u);
}

TEST_F(SmokeHostTest, AtMostThirtyTwoDynamicLightsTintTheCloud)
{
	// This is the host's own list, which outlives the test, so it is emptied at the end as well as
	// here. The time of 0 and a die time of 1e6 keep the lights alive throughout.
	std::vector<DynamicLight>& lights = ClientTestHost().ClientRender().effects.lights;
	ClientTestHost().ClientRender().effects.time = 0.0f;
	lights.clear();
	C_ParticleSmokeGrenade* cloud = MakeCloud(Vector(0, 0, -1000), true);
	for (int second = 0; second < 6; ++second)
		cloud->Update(1.0f);
	// Drawn before any light is added, as the grey to compare with: red equal to green here, red
	// above green in some puffs later.
	const std::vector<HostDrawVertex> plain = DrawEffect(cloud->ParticleBinding());
	ASSERT_FALSE(plain.empty());
	EXPECT_EQ(plain[0].color[0], plain[0].color[1]) << "grey without lights";
	auto light = [&](const Vector& origin, uint8_t red, int8_t exponent)
	{
		DynamicLight l;
		l.key = static_cast<int32_t>(lights.size()) + 1;
		l.origin = origin;
		l.radius = 100.0f;
		l.red = red;
		l.exponent = exponent;
		l.dieTime = 1e6f;
		lights.push_back(l);
	};
	light(Vector(0, 0, 5000), 255, 1); // far from the cloud
	light(Vector(0, 0, -1000), 0, 1);  // black
	light(Vector(0, 0, -1000), 255, 0); // no exponent
	// Forty identical lights, eight more than the cloud keeps. They come after three that should
	// not count, so those must not use up places.
	for (int i = 0; i < 40; ++i)
		light(Vector(0, 0, -1000), 255, 1);
	cloud->Update(0.0f);
	EXPECT_EQ(cloud->m_nLights, 32);
	EXPECT_FLOAT_EQ(cloud->m_Lights[0].m_vColor.x, 2.0f) << "255 x 2^1 / 255";
	// A light of radius 100 counts up to 155 units from a puff. The square is stored, so distances
	// can be compared without a square root.
	EXPECT_FLOAT_EQ(cloud->m_Lights[0].m_flReachSqr, 155.0f * 155.0f);
	const std::vector<HostDrawVertex> lit = DrawEffect(cloud->ParticleBinding());
	ASSERT_EQ(lit.size(), plain.size());
	int redder = 0;
	for (const HostDrawVertex& v : lit)
		redder += v.color[0] > v.color[1];
	EXPECT_GT(redder, 0) << "puffs near the lights turn red";
	lights.clear();
}

// The amounts fit a straight fall from full at 49.5 units, 15% of a 330 radius, to nothing at the
// edge: 189.75 is the middle and gives 0.5. The cloud's fade multiplies the result, and a radius
// of 0 must give 0 and no division by it.
TEST_F(SmokeHostTest, ThePlayersEyesInsideTheCloudFogTheView)
{
	struct Row
	{
		float eye, radius, fade, amount;
	} rows[] = {{0, 330, 1, 1}, {49, 330, 1, 1}, {189.75f, 330, 1, 0.5f}, {189.75f, 330, 0.5f, 0.25f},
				{330, 330, 1, 0}, {400, 330, 1, 0}, {0, 0, 1, 0}};
	for (const Row& row : rows)
		EXPECT_NEAR(SmokeCloudFogAmount(row.eye, row.radius, row.fade), row.amount, 1e-5f) << row.eye;
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	// The centre is 20 units above the eyes, well inside the part that fogs fully. A new cloud has
	// no radius yet, so its first think adds nothing; seven one-second steps bring it to full
	// size.
	C_ParticleSmokeGrenade* cloud = MakeCloud(player->EyePosition() + Vector(0, 0, 20), true);
	g_SmokeFogOverlay.m_flFogAmount = 0.0f;
	cloud->ClientThink();
	EXPECT_EQ(g_SmokeFogOverlay.m_flFogAmount, 0.0f) << "no size yet";
	for (int second = 0; second < 7; ++second)
		cloud->Update(1.0f);
	cloud->ClientThink();
	EXPECT_NEAR(g_SmokeFogOverlay.m_flFogAmount, 1.0f, 1e-5f);
	C_ParticleSmokeGrenade* trailing = MakeCloud(player->EyePosition());
	trailing->Update(1.0f);
	trailing->ClientThink();
	EXPECT_NEAR(g_SmokeFogOverlay.m_flFogAmount, 1.0f, 1e-5f) << "a flying grenade's trail adds no fog";
	// The overlay is a global that TearDown does not restore, so the fog is taken off here before
	// another test sees it.
	g_SmokeFogOverlay.m_flFogAmount = 0.0f;
}

// --- smoke stacks ---------------------------------------------------------------------------

TEST_F(SmokeHostTest, AReceivedStackKeepsItsParticlesForLengthOverSpeedAndFillsUnseenAtFirst)
{
	C_SmokeStack* stack = FindClient<C_SmokeStack>();
	ASSERT_NE(stack, nullptr) << "the server's env_smokestack arrives";
	EXPECT_FLOAT_EQ(stack->m_Speed, 30.0f);
	EXPECT_FLOAT_EQ(stack->m_JetLength, 180.0f);
	EXPECT_FLOAT_EQ(stack->m_flTwist, 90.0f);
	EXPECT_EQ(stack->m_bEmit, 1);
	EXPECT_STRCASEEQ(stack->m_szMaterialName, "particle/SmokeStack") << "the material model's name without \".vmt\"";
	EXPECT_FLOAT_EQ(stack->m_flLifetimeReciprocal, 1.0f / 6.0f);
	CParticleEffectBinding& binding = stack->ParticleBinding();
	EXPECT_TRUE(binding.HasFlag(EFFECT_OWN_MARKER)) << "fills unseen for its first seconds";
	// The frame time is set to match the step passed to Update, so that the two agree whichever of
	// them the code reads.
	g_engineGlobals->frametime = 0.1f;
	const int before = binding.GetNumActiveParticles();
	for (int frame = 0; frame < 10; ++frame)
		stack->Update(0.1f);
	EXPECT_EQ(binding.GetNumActiveParticles() - before, 20) << "20 a second while filling";
	stack->ClientThink();
	EXPECT_FALSE(binding.HasFlag(EFFECT_OWN_MARKER));

	// Six seconds of life: 5.9 lives, 6 dies.
	stack->m_bEmit = 0;
	Particle* all[MAX_TOTAL_PARTICLES];
	// Gathers the live particles so that two can be given known ages and the rest removed. After a
	// step of 0.1 one stands at 5.9 and one at 6, so the count left tells on which side of the
	// limit each fell. Emission is off, as a new puff would spoil the count.
	const int count = binding.GetParticles(MAX_TOTAL_PARTICLES, all);
	ASSERT_GE(count, 2);
	static_cast<StackParticle*>(all[0])->m_Lifetime = 5.8f;
	static_cast<StackParticle*>(all[1])->m_Lifetime = 5.9f;
	for (int i = 2; i < count; ++i)
		binding.RemoveParticle(all[i]);
	binding.SimulateParticles(0.1f);
	EXPECT_EQ(binding.GetNumActiveParticles(), 1);
}

TEST_F(SmokeHostTest, AfterItsFillAStackSmokesOnlyWhileTheViewDrawsIt)
{
	// One ahead of the player's view (it looks along +x from -300 -300), one behind it.
	auto make = [&](const Vector& at)
	{
		C_SmokeStack* stack = new C_SmokeStack;
		stack->InitializeAsClientEntity(nullptr, 0);
		m_made.push_back(stack);
		stack->SetAbsOrigin(at);
		stack->m_Speed = 30.0f;
		stack->m_JetLength = 180.0f;
		stack->m_Rate = 20.0f;
		stack->m_bEmit = 1;
		stack->OnDataChanged(UPDATE_KIND_CREATED);
		// Ends the fill by hand for both stacks, so that from here on being drawn is what decides
		// whether they smoke.
		stack->ClientThink(); // its first seconds are over
		return stack;
	};
	C_SmokeStack* seen = make(Vector(0, -300, 0));
	C_SmokeStack* unseen = make(Vector(-700, -300, 0));
	// More than one frame is needed: within a frame the update comes before the drawing, so a
	// stack first drawn in one frame can smoke from the next one on.
	for (int frame = 0; frame < 3; ++frame)
		ClientTestHost().RunTicks(1);
	const int seenBefore = seen->ParticleBinding().GetNumActiveParticles();
	EXPECT_GT(seenBefore, 0) << "the frames drew it, so it smoked";
	EXPECT_EQ(unseen->ParticleBinding().GetNumActiveParticles(), 0);
	seen->Update(1.0f);
	unseen->Update(1.0f);
	EXPECT_EQ(seen->ParticleBinding().GetNumActiveParticles() - seenBefore, 20) << "20 a second while seen";
	EXPECT_EQ(unseen->ParticleBinding().GetNumActiveParticles(), 0) << "unseen and filled: none";
}

TEST_F(SmokeHostTest, ParticlesOfARefractingMaterialSeeWhatWasDrawnBeforeThem)
{
	// A particle ahead of the player's view, of a material that samples the frame buffer.
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("RefractProbe");
	// A life of 60 seconds and full alpha from start to end keep the particle visible through both
	// frames below.
	SimpleParticle* p =
		emitter->AddSimpleParticle(emitter->GetPMaterial("effects/refract_probe"), Vector(0, -300, 64), 60.0f, 16);
	ASSERT_NE(p, nullptr);
	p->m_uchStartAlpha = p->m_uchEndAlpha = 255;
	// This local hides the global materials interface for the rest of the test. It is the host's
	// own class, which also offers the log of copies between render targets.
	CHostMaterialSystem& materials = ClientTestHost().Materials();
	auto copies = [&]()
	{
		int count = 0;
		for (const std::string& line : materials.m_targetLog)
			count += line == "copy _rt_PowerOfTwoFB";
		return count;
	};
	ClientTestHost().RunTicks(1);
	const int refreshed = copies();
	EXPECT_GE(refreshed, 1);
	ConVar* update = cvar->FindVar("r_updaterefracttexture");
	update->SetValueInt(0);
	ClientTestHost().RunTicks(1);
	// A count back at 0 after at least 1 also relies on the log holding the latest frame alone.
	EXPECT_EQ(copies(), 0) << "unless the refresh is turned off";
	// The variable belongs to the whole process, so it is turned on again for later tests. The
	// emitter is marked for removal for the same reason: the manager would otherwise go on running
	// it.
	update->SetValueInt(1);
	emitter->GetBinding().SetFlag(EFFECT_REMOVE_PENDING, true);
}

// The clouds start through Start with arguments and get no OnDataChanged, as in a tool without a
// server. The option is matched without regard to case and may stand among others; a filled cloud
// must also be in stage 1, or a later stage message would fill it again.
TEST_F(SmokeHostTest, APrototypingToolCanStartACloudFull)
{
	// The tool's spawn options, as the host hands them to the effect it starts.
	const struct
	{
		std::vector<std::string> options;
		int puffs;
	} rows[] = {{{"-FillVolume"}, 216}, {{"-fillvolume", "-Rate", "20"}, 216}, {{"-Rate", "20"}, 0}, {{}, 0}};
	for (const auto& row : rows)
	{
		C_ParticleSmokeGrenade* cloud = new C_ParticleSmokeGrenade;
		cloud->InitializeAsClientEntity(nullptr, 0);
		m_made.push_back(cloud);
		cloud->SetAbsOrigin(Vector(0, 0, 300));
		CHostPrototypeArgs options(row.options);
		cloud->Start(&g_ParticleMgr, &options);
		EXPECT_EQ(Puffs(cloud), row.puffs) << row.options.size();
		EXPECT_EQ(cloud->m_CurrentStage, row.puffs ? 1 : 0);
	}
}

// The curve is not symmetrical: a quarter of the way in it has reached a half, while at three
// quarters it is already down to a quarter. Both ends are 0, so puffs neither appear nor vanish
// suddenly.
TEST(SmokeStackShading, AlphaRisesToFullAtMidLifeAndFallsFaster)
{
	ClientTestHost(); // the client's start fills the math library's sine table
	struct Row
	{
		float t, share;
	} rows[] = {{0, 0}, {0.25f, 0.5f}, {0.5f, 1}, {0.75f, 0.25f}, {1, 0}};
	for (const Row& row : rows)
		EXPECT_NEAR(SmokeStackAlphaShare(row.t), row.share, 1e-4f) << row.t;
	EXPECT_LT(SmokeStackAlphaShare(0.6f), SmokeStackAlphaShare(0.4f)) << "falls faster than it rose";
	// A trailing extension is dropped in either case, a name without one passes unchanged, and a
	// null pointer gives the unset material, so the output always holds a usable name.
	struct Name
	{
		const char* model;
		const char* material;
	} names[] = {{"particle/SmokeStack.vmt", "particle/SmokeStack"}, {"sprites/Steam.VMT", "sprites/Steam"},
				 {"plain/name", "plain/name"}, {"", "unset_material"}, {nullptr, "unset_material"}};
	for (const Name& name : names)
	{
		char out[64];
		SmokeStackMaterialName(name.model, out, static_cast<int>(sizeof(out)));
		EXPECT_STREQ(out, name.material) << (name.model ? name.model : "(none)");
	}
}

TEST_F(SmokeHostTest, AStackOfAModelIndexNamingNothingUsesTheUnsetMaterialAndTwistsAQuarterTurnASecond)
{
	// Indexes that no model has, on both sides of the range. Each has to lead to the unset
	// material and not to a read outside the model table.
	for (int index : {65535, -1, -7, 1 << 20})
	{
		C_SmokeStack* stack = new C_SmokeStack;
		stack->InitializeAsClientEntity(nullptr, 0);
		m_made.push_back(stack);
		stack->m_iMaterialModel = index;
		stack->OnDataChanged(UPDATE_KIND_CREATED);
		EXPECT_STREQ(stack->m_szMaterialName, "unset_material") << index;
	}
	// The last stack of the loop is used again, which the cast relies on: nothing else has been
	// added to the list since.
	C_SmokeStack* stack = static_cast<C_SmokeStack*>(m_made.back());
	EXPECT_EQ(stack->GetRenderColor().a, 255) << "opaque black from construction";
	stack->SetAbsOrigin(Vector(100, 100, 0));
	stack->m_bEmit = 0;
	stack->m_flTwist = 90.0f;
	CParticleEffectBinding& binding = stack->ParticleBinding();
	StackParticle* p = static_cast<StackParticle*>(binding.AddParticle(sizeof(StackParticle), nullptr));
	ASSERT_NE(p, nullptr);
	// The particle starts 10 units from the stack along +x with no velocity or acceleration of its
	// own, and emission is off, so the twist is the only thing that can move it. Ten frames of 0.1
	// at 90 degrees a second turn it to 10 units along -y, from (110, 100) to (100, 90).
	p->m_Pos = Vector(110, 100, 0);
	p->m_Velocity = Vector(0, 0, 0);
	p->m_vAccel = Vector(0, 0, 0);
	p->m_Lifetime = 0.0f;
	g_engineGlobals->frametime = 0.1f;
	for (int frame = 0; frame < 10; ++frame)
	{
		// Update goes first because it decides from m_flTwist whether the stack is twisting, and
		// the simulation then uses that. This is also why one more Update is needed below before
		// the twist is really off.
		stack->Update(0.1f);
		binding.SimulateParticles(0.1f);
	}
	EXPECT_NEAR(p->m_Pos.x, 100.0f, 1e-3f);
	EXPECT_NEAR(p->m_Pos.y, 90.0f, 1e-3f) << "a quarter turn about the stack";
	stack->m_flTwist = 0.0f;
	stack->Update(0.1f);
	EXPECT_FALSE(stack->m_bTwisting);
	// The wind accelerates what it carries: half a t squared.
	p->m_vAccel = Vector(10, 0, 0);
	// With the twist off, one second at 10 units per second squared moves the particle 0.5 x 10 x
	// 1 = 5 units, from 100 to 105, and leaves it at a speed of 10.
	binding.SimulateParticles(1.0f);
	EXPECT_NEAR(p->m_Pos.x, 105.0f, 1e-3f);
	EXPECT_NEAR(p->m_Velocity.x, 10.0f, 1e-3f);
}

// --- steam jets -----------------------------------------------------------------------------

TEST_F(SmokeHostTest, AStillJetSamplesTheLightOnceAndSmallMovesKeepTheRamp)
{
	C_SteamJet* jet = FindClient<C_SteamJet>();
	ASSERT_NE(jet, nullptr) << "the server's env_steam arrives";
	EXPECT_FLOAT_EQ(jet->m_Speed, 120.0f);
	EXPECT_FLOAT_EQ(jet->m_JetLength, 80.0f);
	EXPECT_FLOAT_EQ(jet->m_flJetLifetime, 80.0f / 120.0f);
	EXPECT_EQ(jet->m_nType, 0);
	// The level has already run a tick, so the count is compared with this starting value and not
	// with a fixed number.
	const int samples = jet->LightSamples();
	EXPECT_GE(samples, 1);
	for (int frame = 0; frame < 5; ++frame)
		jet->Update(0.1f);
	EXPECT_EQ(jet->LightSamples(), samples) << "a still jet samples once";
	jet->SetAbsOrigin(jet->GetAbsOrigin() + Vector(0.05f, 0, 0));
	jet->Update(0.1f);
	EXPECT_EQ(jet->LightSamples(), samples) << "under 0.1 unit keeps the ramp";
	jet->SetAbsOrigin(jet->GetAbsOrigin() + Vector(0.5f, 0, 0));
	jet->Update(0.1f);
	EXPECT_EQ(jet->LightSamples(), samples + 1);
	jet->SetAbsAngles(jet->GetAbsAngles() + QAngle(0, 5, 0));
	jet->Update(0.1f);
	EXPECT_EQ(jet->LightSamples(), samples + 2) << "turning samples again";
}

TEST_F(SmokeHostTest, AJetEmitsOnlyWhenSeenAlongItsForwardAxisOrToItsLeft)
{
	// One ahead of the player's view (it looks along +x from -300 -300), one behind it.
	auto make = [&](const Vector& at)
	{
		C_SteamJet* jet = new C_SteamJet;
		jet->InitializeAsClientEntity(nullptr, 0);
		m_made.push_back(jet);
		jet->SetAbsOrigin(at);
		jet->SetAbsAngles(QAngle(0, 0, 0));
		// Without spread a particle leaves exactly along the jet's forward axis, so its speed
		// along x can be checked against the jet's. Speed, length and rate are left as
		// constructed: 120, 80 and 26 a second.
		jet->m_SpreadSpeed = 0.0f;
		jet->OnDataChanged(UPDATE_KIND_CREATED);
		return jet;
	};
	C_SteamJet* jet = make(Vector(0, -300, 64));
	C_SteamJet* behind = make(Vector(-700, -300, 64));
	CParticleEffectBinding& binding = jet->ParticleBinding();
	jet->Update(1.0f);
	EXPECT_EQ(binding.GetNumActiveParticles(), 0) << "not drawn yet";
	// One frame is run to have the jet drawn. The Update calls after it then see a jet that was
	// visible last frame, which is the condition for emitting.
	ClientTestHost().RunTicks(1);
	EXPECT_EQ(binding.GetNumActiveParticles(), 0) << "the frame's update came before its drawing";
	jet->Update(1.0f);
	behind->Update(1.0f);
	EXPECT_EQ(binding.GetNumActiveParticles(), 26) << "drawn last frame: 26 a second";
	EXPECT_EQ(behind->ParticleBinding().GetNumActiveParticles(), 0) << "behind the view: none";
	Particle* first = nullptr;
	binding.GetParticles(1, &first);
	ASSERT_NE(first, nullptr);
	EXPECT_NEAR(static_cast<JetParticle*>(first)->m_Velocity.x, 120.0f, 1e-3f);
	EXPECT_FLOAT_EQ(static_cast<JetParticle*>(first)->m_DieTime, 80.0f / 120.0f);
	Vector forward, right, up;
	jet->m_bFaceLeft = true;
	jet->JetAxes(forward, right, up);
	EXPECT_NEAR(forward.y, 1.0f, 1e-5f) << "a quarter turn left of +x is +y";
	EXPECT_NEAR(right.x, 1.0f, 1e-5f);
	// The ramp blends between its five points and caps each channel at 1.
	for (int i = 0; i < C_SteamJet::kRampPoints; ++i)
		jet->m_LightRamp[i] = Vector(0.25f * static_cast<float>(i), 0.5f, 2.0f);
	const Vector mid = jet->RampColour(0.375f);
	EXPECT_NEAR(mid.x, 0.375f, 1e-5f);
	EXPECT_EQ(mid.z, 1.0f);
	EXPECT_NEAR(jet->RampColour(0.999f).x, 0.999f, 1e-3f);
}

TEST_F(SmokeHostTest, AHeatWaveQuadShowsNothingBelowItsLeastAlpha)
{
	CHostMaterialSystem& host = ClientTestHost().Materials();
	// One alpha on each side of the 0.001 limit. Below it no vertices may be written at all, and
	// the mesh is still begun and ended as usual.
	for (float alpha : {0.0009f, 0.5f})
	{
		host.BeginFrame(host.Frame() + 1);
		CMeshBuilder builder;
		builder.Begin(materials->DynamicMeshFor(true), MATERIAL_QUADS, 1);
		ParticleDraw draw;
		draw.m_pMeshBuilder = &builder;
		RenderParticle_HeatWave(&draw, Vector(10, 20, -100), Vector(1.0f, 0.5f, 0.0f), alpha, 4.0f);
		// Read before End, while the builder still holds the count of the quad being built.
		const int written = builder.VertexCount();
		builder.End(false, true);
		if (alpha < 0.001f)
		{
			EXPECT_EQ(written, 0);
			continue;
		}
		ASSERT_EQ(written, 4);
		ASSERT_FALSE(host.Draws().empty());
		const std::vector<HostDrawVertex>& v = host.Draws().back().vertices;
		ASSERT_EQ(v.size(), 4u);
		// Channels are scaled by 254.9 and rounded, so 1.0 gives 255 and 0.5 gives 127.45, rounded
		// to 127. Alpha goes through the same steps.
		EXPECT_EQ(v[0].color[0], 255);
		EXPECT_EQ(v[0].color[1], 127) << "rint(0.5 x 254.9)";
		EXPECT_EQ(v[0].color[3], 127);
		// The corners lie one size away from the centre on each axis: 10 - 4 = 6 and 20 + 4 = 24.
		// Corner 3 is opposite corner 1 and has the opposite texture coordinates.
		EXPECT_EQ(v[1].position.x, 6.0f);
		EXPECT_EQ(v[1].position.y, 24.0f);
		EXPECT_EQ(v[1].u, 0.0f);
		EXPECT_EQ(v[1].v, 0.0f);
		EXPECT_EQ(v[3].u, 1.0f);
		EXPECT_EQ(v[3].v, 1.0f);
	}
}

// --- the flash of a missile shot down -------------------------------------------------------

TEST_F(SmokeHostTest, AMissileShotDownFlashesWarmForATenthOfASecond)
{
	// The list of overlays is global, so it is emptied first to make the count of 1 mean
	// something. The flash is made once by effect name, to check that the name is registered, and
	// once directly, to get a pointer to it.
	CGlowOverlay::DeleteAllListed();
	CEffectData data;
	data.m_vOrigin = Vector(0, 0, 200);
	DispatchEffectToCallback("RPGShotDown", data);
	EXPECT_EQ(CGlowOverlay::ListedCount(), 1);
	CGlowOverlay::DeleteAllListed();
	CExplosionOverlay* flash = FX_RPGShotDown(Vector(0, 0, 200));
	EXPECT_NE(dynamic_cast<CWarpOverlay*>(flash), nullptr) << "it warps the screen behind it";
	EXPECT_EQ(flash->m_vPos, Vector(0, 0, 200));
	g_engineGlobals->frametime = 0.05f;
	// ShouldDraw is not a plain question: each call ages the flash by the frame time. After 0.05
	// of its 0.1 seconds the colour has fallen from 0.9 to 0.45 and the size has grown by 16 x
	// 0.05 = 0.8. The second call, at 0.1, ends it.
	ASSERT_TRUE(flash->ShouldDraw());
	EXPECT_NEAR(flash->m_Sprites[0].m_vColor.y, 0.45f, 1e-4f) << "half way to black";
	EXPECT_NEAR(flash->m_Sprites[0].m_flHorzSize, 0.01f + 0.8f, 1e-4f) << "16 a second";
	EXPECT_NEAR(flash->m_Sprites[0].m_flVertSize, 0.005f + 0.8f, 1e-4f);
	EXPECT_FALSE(flash->ShouldDraw()) << "gone at 0.1 s";
	CGlowOverlay::DeleteAllListed();
}
} // namespace


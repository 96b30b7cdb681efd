// Smoke on the client under the host, on a test level that holds one of each: the volume of
// smoke in a brush, the screen overlays, a smoke grenade's cloud, a smoke stack and a steam jet.
// The server's entities arrive through their send tables; the numbers the effects promise are
// checked on those and on entities the tests make themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/effects/c_smoke_volume.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/collisionproperty.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_materials.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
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
	const auto& list = ClientEntityList().BaseEntities();
	for (unsigned short i = list.Head(); i != list.InvalidIndex(); i = list.Next(i))
		if (T* found = dynamic_cast<T*>(list[i]))
			return found;
	return nullptr;
}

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
		m_saved = *g_engineGlobals;
	}
	void TearDown() override
	{
		for (C_BaseEntity* entity : m_made)
			entity->Release();
		*g_engineGlobals = m_saved;
		m_level.reset();
	}
	// A volume of the tests' own over a box of the world, started as a received one would be.
	C_FuncSmokeVolume* MakeVolume(const Vector& mins, const Vector& maxs, float spacing, float movementSpeed)
	{
		C_FuncSmokeVolume* volume = new C_FuncSmokeVolume;
		volume->InitializeAsClientEntity(nullptr);
		m_made.push_back(volume);
		volume->CollisionProp()->m_vecMins = mins;
		volume->CollisionProp()->m_vecMaxs = maxs;
		volume->m_ParticleDrawWidth = 32.0f;
		volume->m_ParticleSpacingDistance = spacing;
		volume->m_MovementSpeed = movementSpeed;
		volume->m_RotationSpeed = 10.0f;
		volume->m_Density = 1.0f;
		volume->m_DensityRampSpeed = 1.0f;
		snprintf(volume->m_MaterialName, sizeof(volume->m_MaterialName), "particle/particle_smokegrenade");
		volume->OnDataChanged(DATA_UPDATE_CREATED);
		return volume;
	}

	std::unique_ptr<ClientLevel> m_level;
	ClientGlobals m_saved;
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
	EXPECT_EQ(volume->CellCentre(1, 1, 0), Vector(16, 16, 8));
	for (int32_t i = 0; i < volume->CellCount(); ++i)
	{
		C_FuncSmokeVolume::Cell& cell = volume->GetCell(i);
		ASSERT_NE(cell.m_pParticle, nullptr) << i;
		// The floor 8 units below a puff of radius 16: (8/16) cubed.
		EXPECT_NEAR(cell.m_flAlpha, 0.125f, 1e-6f) << i;
	}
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
	struct Wall
	{
		float distance, alpha;
	} walls[] = {{8, 0.125f}, {16, 1.0f}, {0, 0.0f}, {-1, 0.0f}, {100, 1.0f}};
	for (const Wall& wall : walls)
		EXPECT_FLOAT_EQ(SmokeVolumeWallAlpha(1.0f, wall.distance, 16.0f), wall.alpha) << wall.distance;
}

TEST_F(SmokeHostTest, CellsInSolidStayEmptyAndAHugeGridIsRefused)
{
	// Lower cells' centres at z -8, inside the floor; upper ones at 24, clear of it.
	C_FuncSmokeVolume* volume = MakeVolume(Vector(-32, -32, -24), Vector(32, 32, 40), 32.0f, 10.0f);
	ASSERT_EQ(volume->CellCount(), 8);
	for (int32_t i = 0; i < 8; ++i)
	{
		const bool lower = i < 4;
		EXPECT_EQ(volume->GetCell(i).m_pParticle == nullptr, lower) << i;
		if (!lower)
		{
			EXPECT_FLOAT_EQ(volume->GetCell(i).m_flAlpha, 1.0f) << "24 units from the floor: no darkening";
		}
	}
	qv::LogCapture log;
	C_FuncSmokeVolume* huge = MakeVolume(Vector(-4096, -4096, 0), Vector(4096, 4096, 4096), 1.0f, 10.0f);
	EXPECT_EQ(huge->CellCount(), 0);
	EXPECT_TRUE(huge->Started()) << "an empty volume is still an effect";
}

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

TEST_F(SmokeHostTest, TwoSwappingPuffsMeetHalfWayAndChangeCellsAtTheEnd)
{
	C_FuncSmokeVolume* volume = MakeVolume(Vector(-32, -16, 16), Vector(32, 16, 48), 32.0f, 10.0f);
	ASSERT_EQ(volume->CellCount(), 2);
	volume->Update(0.0f);
	C_FuncSmokeVolume::Cell& a = volume->GetCell(0);
	C_FuncSmokeVolume::Cell& b = volume->GetCell(1);
	ASSERT_EQ(a.m_iTarget, 1) << "the only neighbour";
	ASSERT_EQ(b.m_iTarget, 0);
	EXPECT_GE(a.m_flDuration, 1.6f) << "half of spacing / speed at least";
	EXPECT_LE(a.m_flDuration, 3.2f);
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
	EXPECT_EQ(b.m_flTime, 0.0f);
}

TEST_F(SmokeHostTest, WithoutAMovementSpeedNoSwapStartsAndThePuffsStay)
{
	for (float speed : {0.0f, -5.0f, NAN})
	{
		C_FuncSmokeVolume* volume = MakeVolume(Vector(-32, -32, 16), Vector(32, 32, 80), 32.0f, speed);
		ASSERT_EQ(volume->CellCount(), 8);
		for (int frame = 0; frame < 20; ++frame)
			volume->Update(0.1f);
		for (int32_t i = 0; i < volume->CellCount(); ++i)
		{
			EXPECT_EQ(volume->GetCell(i).m_iTarget, -1) << speed;
			ASSERT_NE(volume->GetCell(i).m_pParticle, nullptr);
			EXPECT_EQ(volume->GetCell(i).m_pParticle->m_Pos, volume->CellCentre(i)) << speed;
		}
	}
}
} // namespace

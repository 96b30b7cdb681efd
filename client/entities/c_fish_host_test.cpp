// Fish and hairballs on the client: the fish's wiggle, death and float, and the
// hairball's hop and the command that makes hairballs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brodel1/math/math_pi.h"
#include "client/entities/c_fish.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/random.h"
#include "platform/host/host_console.h"
#include "platform/host/host_materials.h"
#include "platform/host/qvhost.h"

namespace
{
class ClientFish : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_saved = *g_engineGlobals;
		g_engineGlobals->frametime = 0.05f;
		m_fish = new C_Fish;
		m_fish->InitializeAsClientEntity(nullptr, 0);
		m_fish->Spawn();
	}
	void TearDown() override
	{
		m_fish->Release();
		*g_engineGlobals = m_saved;
	}
	// Seconds of the fish's own think at 20 frames a second.
	void Swim(float seconds)
	{
		for (int i = 0; i < static_cast<int>(seconds * 20.0f + 0.5f); ++i)
		{
			g_engineGlobals->curtime += g_engineGlobals->frametime;
			m_fish->ClientThink();
		}
	}

	C_Fish* m_fish = nullptr;
	ClientGlobals m_saved;
};

std::vector<C_Hairball*> Hairballs()
{
	std::vector<C_Hairball*> found;
	const auto& list = ClientEntityList().BaseEntities();
	for (unsigned short i = list.Head(); i != list.InvalidIndex(); i = list.Next(i))
		if (auto* ball = dynamic_cast<C_Hairball*>(list[i]))
			found.push_back(ball);
	return found;
}
} // namespace

TEST_F(ClientFish, AFarGoalWigglesForFiveSeconds)
{
	m_fish->m_angle = 90.0f;
	m_fish->m_x = 100.0f;
	Swim(0.05f);
	EXPECT_FLOAT_EQ(m_fish->m_wiggleRate, 30.0f) << "twice the distance, at most 30";
	bool swung = false;
	for (int i = 0; i < 40; ++i)
	{
		Swim(0.1f);
		swung = swung || fabsf(m_fish->m_angles.y - 90.0f) > 0.5f;
	}
	EXPECT_TRUE(swung) << "the tail swings while the timer runs";
	Swim(1.5f);
	EXPECT_FLOAT_EQ(m_fish->m_angles.y, 90.0f) << "five seconds on the wiggle is over";
	EXPECT_NEAR(m_fish->m_pos.x, 100.0f, 10.0f) << "the spring brought it near its goal";
	EXPECT_LT(m_fish->m_averageError, 30.0f);
}

TEST_F(ClientFish, ADeadFishRollsOverAndFloatsJustUnderTheSurface)
{
	struct Row
	{
		float depth, waterLevel;
	} rows[] = {
		{0.0f, 100.0f},
		{100.0f, 100.0f}, // dying at the surface itself: it counts as surfaced, no division by nothing
	};
	for (const Row& row : rows)
	{
		m_fish->m_deathState = 0;
		m_fish->m_z = row.depth;
		m_fish->m_pos = m_fish->m_vel = Vector(0, 0, 0);
		m_fish->m_waterLevel = row.waterLevel;
		Swim(0.05f);
		m_fish->m_lifeState = 1;
		Swim(120.0f);
		EXPECT_EQ(m_fish->m_deathState, 2);
		EXPECT_TRUE(std::isfinite(m_fish->m_angles.z));
		EXPECT_GE(fabsf(m_fish->m_deathAngle), 87.0f);
		EXPECT_LE(fabsf(m_fish->m_deathAngle), 93.0f);
		EXPECT_NEAR(fabsf(m_fish->m_angles.z), fabsf(m_fish->m_deathAngle), 2.0f) << "rolled over";
		EXPECT_NEAR(m_fish->m_pos.z, row.waterLevel - 0.5f, 0.4f) << "bobbing half a unit under";
		m_fish->m_lifeState = 0;
	}
}

// The fish's and the hairball's chances are the engine's random stream: the same seed gives the
// same buoyancy, death angle and hairs, whatever the library's own stream holds.
TEST_F(ClientFish, TheFishAndTheHairballDrawFromTheEnginesStream)
{
	enginerandom->SetSeed(4321);
	const float buoyancy = enginerandom->RandomFloat(0.4f, 1.0f);
	const float angle = enginerandom->RandomFloat(87.0f, 93.0f);
	const bool negated = enginerandom->RandomInt(0, 100) >= 50;
	enginerandom->SetSeed(4321);
	m_fish->Spawn();
	EXPECT_FLOAT_EQ(m_fish->m_buoyancy, buoyancy);
	m_fish->m_lifeState = 1;
	Swim(0.05f);
	EXPECT_FLOAT_EQ(m_fish->m_deathAngle, negated ? -angle : angle);
	m_fish->m_lifeState = 0;

	enginerandom->SetSeed(99);
	const float a = enginerandom->RandomFloat(-MATH_PI, MATH_PI);
	const float e = enginerandom->RandomFloat(-MATH_PI * 0.5f, MATH_PI * 0.5f);
	enginerandom->SetSeed(99);
	C_Hairball* ball = new C_Hairball;
	const Vector root = ball->m_HairPositions[0];
	EXPECT_NEAR(root.x, 20.0f * std::cos(e) * std::cos(a), 1e-3f);
	EXPECT_NEAR(root.y, 20.0f * std::cos(e) * std::sin(a), 1e-3f);
	EXPECT_NEAR(root.z, 20.0f * std::sin(e), 1e-3f);
	ASSERT_TRUE(ball->InitializeAsClientEntity(nullptr, 0));
	ball->Release();
}

TEST(ClientHairball, OpenSkyFliesAlongXAndTheCommandWithoutAPlayerMakesOne)
{
	ClientTestHost();
	ASSERT_EQ(C_BasePlayer::GetLocalPlayer(), nullptr);
	ASSERT_TRUE(Hairballs().empty());
	HostConsole().ExecuteLine("sv_cheats 1");
	HostConsole().ExecuteLine("CreateHairball");
	std::vector<C_Hairball*> balls = Hairballs();
	ASSERT_EQ(balls.size(), 1u) << "no player: the first hairball only";
	C_Hairball* ball = balls[0];
	EXPECT_EQ(ball->GetAbsOrigin(), Vector(0, 0, 0));
	EXPECT_FLOAT_EQ(ball->m_flSitStillTime, 5.0f);
	ASSERT_NE(ball->m_pMaterial, nullptr);

	// High above any level's boxes nothing lies in any direction: after its rest it flies off along x.
	C_BaseEntity::EnableAbsRecomputations(true);
	ball->SetLocalOrigin(Vector(0, 0, 100000));
	ClientGlobals saved = *g_engineGlobals;
	g_engineGlobals->frametime = 0.1f;
	for (int i = 0; i < 51; ++i)
		ball->ClientThink();
	EXPECT_EQ(ball->m_vVelocity, Vector(650, 0, 0));
	const float x = ball->GetLocalOrigin().x;
	ball->ClientThink();
	EXPECT_NEAR(ball->GetLocalOrigin().x - x, 65.0f, 1e-3f);
	// Each hair keeps its root on the ball.
	EXPECT_NEAR((ball->m_Nodes[0].position - ball->GetLocalOrigin()).Length(), 20.0f, 1e-2f);
	// Drawn, every hair is one strip of three segments.
	CHostMaterialSystem& record = ClientTestHost().Materials();
	record.BeginFrame(record.Frame() + 1);
	EXPECT_EQ(ball->DrawModel(1), 1);
	ASSERT_EQ(record.Draws().size(), 100u);
	EXPECT_EQ(record.Draws()[0].material, "cable/cable");
	EXPECT_EQ(record.Draws()[0].vertices.size(), 6u);
	*g_engineGlobals = saved;
	ball->Release();
}

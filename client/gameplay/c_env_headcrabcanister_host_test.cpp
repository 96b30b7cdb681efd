// The canister on the client under the host: each frame's think puts it where the
// flight record says (hand-computed points of a world flight and a sky-box flight),
// a landed canister thinks no more, and a damaged sky flight still has a pose.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_env_headcrabcanister.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"

namespace
{
class CanisterTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = std::make_unique<ClientLevel>("office1");
		ASSERT_TRUE(m_level->Started());
		m_canister = new C_EnvHeadcrabCanister;
		ASSERT_TRUE(m_canister->InitializeAsClientEntity(nullptr, 0));
		m_canister->m_Shared.m_flFlightSpeed = 100.0f;
		m_canister->m_Shared.m_flFlightTime = 10.0f;
	}
	void TearDown() override
	{
		m_canister->Release();
		m_level.reset();
	}
	// One frame at game time T.
	void ThinkAt(float time)
	{
		g_engineGlobals->curtime = time;
		m_canister->ClientThink();
	}
	static void ExpectNear(const Vector& a, const Vector& b, const char* what, float time)
	{
		EXPECT_NEAR(a.x, b.x, 1e-3f) << what << " at " << time;
		EXPECT_NEAR(a.y, b.y, 1e-3f) << what << " at " << time;
		EXPECT_NEAR(a.z, b.z, 1e-3f) << what << " at " << time;
	}

	std::unique_ptr<ClientLevel> m_level;
	C_EnvHeadcrabCanister* m_canister = nullptr;
};

struct PoseRow
{
	float time;
	Vector position;
	float roll; // -1000: not checked
};

TEST_F(CanisterTest, AWorldFlightIsPlacedAndSpunFromItsRecord)
{
	// 1000 units out (speed × time) on the line from the impact at the origin through the start.
	m_canister->m_Shared.InitInWorld(5.0f, Vector(3000, 0, 0), QAngle(0, 180, 0), Vector(-1, 0, 0), Vector(0, 0, 0));
	const PoseRow rows[] = {
		{5.0f, Vector(1000, 0, 0), 0.0f},
		{6.0f, Vector(900, 0, 0), 90.0f}, // a quarter turn a second about the long axis
		{10.0f, Vector(500, 0, 0), 90.0f},
		{15.0f, Vector(0, 0, 0), 180.0f},
		{40.0f, Vector(0, 0, 0), 180.0f},   // past the flight time: the end of the path
		{4.0f, Vector(1100, 0, 0), -90.0f}, // before the launch it runs backwards
	};
	for (const PoseRow& row : rows)
	{
		ThinkAt(row.time);
		ExpectNear(m_canister->GetAbsOrigin(), row.position, "position", row.time);
		const QAngle& angles = m_canister->GetAbsAngles();
		EXPECT_NEAR(std::fabs(std::remainder(angles.y - 180.0f, 360.0f)), 0.0f, 1e-3f) << row.time;
		EXPECT_NEAR(std::fabs(std::remainder(angles.z - row.roll, 360.0f)), 0.0f, 1e-2f) << row.time;
	}
}

TEST_F(CanisterTest, ASkyFlightMeetsTheWorldAtItsEntryTime)
{
	// Horizontal speed 60 covers 600 units; the start is 300 from the impact, so the sky part
	// lasts 300 / 60 = 5 s. Scale 16: the sky speed is 3.75, the world's vertical speed -80 is -5
	// there, so the parabola has z'' = -2 and z'(0) = 5, starting 18.75 back from the image
	// (12.5, 0, 0) of the entry point.
	CEnvHeadcrabCanisterShared& shared = m_canister->m_Shared;
	shared.InitInSkybox(0.0f, Vector(200, 0, 0), QAngle(0, 180, 0), Vector(-0.6f, 0, -0.8f), Vector(-100, 0, -400),
						Vector(0, 0, 0), 16.0f);
	ASSERT_TRUE(shared.m_bInSkybox);
	EXPECT_NEAR(shared.m_flWorldEnterTime, 5.0f, 1e-5f);
	EXPECT_NEAR(shared.m_flZAcceleration, -2.0f, 1e-5f);
	EXPECT_NEAR(shared.m_flInitialZSpeed, 5.0f, 1e-5f);
	const PoseRow rows[] = {
		{0.0f, Vector(31.25f, 0, 0), -1000},
		{2.5f, Vector(21.875f, 0, 6.25f), -1000},
		{5.0f, Vector(12.5f, 0, 0), -1000}, // the image of the entry point, O + S / k
	};
	for (const PoseRow& row : rows)
	{
		ThinkAt(row.time);
		ExpectNear(m_canister->GetAbsOrigin(), row.position, "position", row.time);
	}
	// At the entry its nose points back along the world flight: down at the world's slope.
	ThinkAt(5.0f);
	Vector forward;
	AnglesToForward(m_canister->GetAbsAngles(), forward);
	ExpectNear(forward, Vector(0.6f, 0, 0.8f), "reversed heading", 5.0f);

	// The server takes it out of the sky box: the world line from the entry point on.
	shared.ConvertFromSkyboxToWorld();
	ThinkAt(6.0f);
	ExpectNear(m_canister->GetAbsOrigin(), Vector(140, 0, -80), "world position", 6.0f);
}

TEST_F(CanisterTest, OutOfTheSkyBoxTheClientsCanisterKeepsTheSpinOfItsWholeFlight)
{
	// The sky part of this flight lasts 5 s (as above); in the world the canister keeps its
	// start angles turned a quarter a second from the launch on, not from the world entry.
	CEnvHeadcrabCanisterShared& shared = m_canister->m_Shared;
	shared.InitInSkybox(0.0f, Vector(200, 0, 0), QAngle(0, 180, 0), Vector(-0.6f, 0, -0.8f), Vector(-100, 0, -400),
						Vector(0, 0, 0), 16.0f);
	ASSERT_NEAR(shared.m_flWorldEnterTime, 5.0f, 1e-5f);
	shared.ConvertFromSkyboxToWorld();
	const PoseRow rows[] = {
		{5.0f, Vector(200, 0, 0), 90.0f}, // 450 degrees at the world entry
		{6.0f, Vector(140, 0, -80), 180.0f},
		{7.5f, Vector(50, 0, -200), -45.0f}, // 675 degrees
		{20.0f, Vector(-100, 0, -400), 180.0f}, // the impact at the flight time, 900 degrees
	};
	for (const PoseRow& row : rows)
	{
		ThinkAt(row.time);
		ExpectNear(m_canister->GetAbsOrigin(), row.position, "position", row.time);
		const QAngle& angles = m_canister->GetAbsAngles();
		EXPECT_NEAR(std::fabs(std::remainder(angles.x, 360.0f)), 0.0f, 1e-3f) << row.time;
		EXPECT_NEAR(std::fabs(std::remainder(angles.y - 180.0f, 360.0f)), 0.0f, 1e-3f) << row.time;
		EXPECT_NEAR(std::fabs(std::remainder(angles.z - row.roll, 360.0f)), 0.0f, 1e-2f) << row.time;
	}
}

TEST_F(CanisterTest, ASkyFlightWithoutHorizontalSpeedKeepsItsStartAngles)
{
	CEnvHeadcrabCanisterShared& shared = m_canister->m_Shared;
	shared.InitInSkybox(0.0f, Vector(200, 0, 0), QAngle(30, 45, 0), Vector(-0.6f, 0, -0.8f), Vector(-100, 0, -400),
						Vector(0, 0, 0), 16.0f);
	shared.m_flHorizSpeed = 0.0f; // as a damaged update can leave it
	ThinkAt(1.0f);
	const QAngle& angles = m_canister->GetAbsAngles();
	ASSERT_TRUE(std::isfinite(angles.x) && std::isfinite(angles.y) && std::isfinite(angles.z));
	EXPECT_NEAR(angles.x, 30.0f, 1e-3f);
	EXPECT_NEAR(angles.y, 45.0f, 1e-3f);
	EXPECT_NEAR(angles.z, 90.0f, 1e-3f);
	EXPECT_TRUE(std::isfinite(m_canister->GetAbsOrigin().x));
}

TEST_F(CanisterTest, ALandedCanisterThinksNoMore)
{
	const int before = ClientThinkList()->Count();
	m_canister->OnDataChanged(UPDATE_KIND_CREATED);
	EXPECT_EQ(ClientThinkList()->Count(), before + 1);
	m_canister->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(ClientThinkList()->Count(), before + 1);
	m_canister->m_bLanded = true;
	m_canister->m_Shared.m_flLaunchTime = 99.0f; // other fields change with it
	m_canister->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(ClientThinkList()->Count(), before);
	m_canister->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(ClientThinkList()->Count(), before);
}
} // namespace

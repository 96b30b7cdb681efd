// A bullet under water: a bubble and a splash every 5 units of its path, at
// least one pair a frame.
#include <gtest/gtest.h>

#include "client/effects/c_te_kinds.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/gameplay/c_te_concussive.h"
#include "client/gameplay/c_water_bullet.h"
#include "platform/host/qvhost.h"

TEST(WaterBullet, OnePairEveryFiveUnitsAtLeastOne)
{
	struct Row
	{
		Vector last, now;
		int pairs;
		float step;
	} rows[] = {
		{Vector(0, 0, 0), Vector(0, 0, 0), 1, 0.0f},
		{Vector(0, 0, 0), Vector(4.9f, 0, 0), 1, 4.9f},
		{Vector(0, 0, 0), Vector(23, 0, 0), 4, 5.75f},
		{Vector(10, 10, 10), Vector(10, 10, 60), 10, 5.0f},
	};
	for (const Row& row : rows)
	{
		Vector direction;
		float step = -1.0f;
		EXPECT_EQ(C_WaterBullet::TrailSteps(row.last, row.now, direction, step), row.pairs);
		EXPECT_NEAR(step, row.step, 1e-4f);
	}

	ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	ClearParticles();
	C_WaterBullet* bullet = new C_WaterBullet;
	ASSERT_TRUE(bullet->InitializeAsClientEntity(nullptr, 0));
	bullet->OnDataChanged(UPDATE_KIND_CREATED);
	bullet->Simulate();
	Found found = EffectParticles("FX_Bubble");
	EXPECT_EQ(CountOf(found, "effects/bubble"), 1u) << "a bullet at rest";
	EXPECT_EQ(CountOf(found, "effects/splash2"), 1u);

	bullet->SetAbsOrigin(bullet->GetAbsOrigin() + Vector(23, 0, 0));
	bullet->Simulate();
	found = EffectParticles("FX_Bubble");
	EXPECT_EQ(CountOf(found, "effects/bubble"), 5u) << "four more along 23 units";
	EXPECT_EQ(CountOf(found, "effects/splash2"), 5u);
	bullet->Release();
}

// Clearing every effect while the bullet holds its emitter leaves the bullet a
// live (if silent) emitter, which it lets go of safely when it goes.
TEST(WaterBullet, AClearWhileTheBulletHoldsItsEmitterLeavesItSafe)
{
	ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	ClearParticles();
	C_WaterBullet* bullet = new C_WaterBullet;
	ASSERT_TRUE(bullet->InitializeAsClientEntity(nullptr, 0));
	bullet->OnDataChanged(UPDATE_KIND_CREATED);
	bullet->Simulate();
	ASSERT_FALSE(EffectParticles("FX_Bubble").particles.empty());

	ClearParticles();
	bullet->SetAbsOrigin(bullet->GetAbsOrigin() + Vector(23, 0, 0));
	bullet->Simulate();
	EXPECT_TRUE(EffectParticles("FX_Bubble").particles.empty()) << "its emitter left the manager";
	EXPECT_EQ(AllLiveParticles(), 0u);
	bullet->Release();
}

// A concussive explosion plays its burst always, and asks for a ragdoll push
// only with both a radius and a magnitude.
TEST(ConcussiveExplosion, PushesOnlyWithRadiusAndMagnitude)
{
	ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	struct Row
	{
		int radius, magnitude;
		bool pushes;
	} rows[] = {{0, 50, false}, {120, 0, false}, {120, 50, true}};
	for (const Row& row : rows)
	{
		ClearParticles();
		// The events live as long as the library, as the received ones do.
		static C_TEConcussiveExplosion blast;
		blast.m_vecOrigin = Vector(10, 20, 30);
		blast.m_vecNormal = Vector(0, 0, 1);
		blast.m_nRadius = row.radius;
		blast.m_nMagnitude = row.magnitude;
		blast.PostDataUpdate(UPDATE_KIND_CREATED);
		EXPECT_FALSE(EffectParticles("FX_ConcussiveExplosion 1").particles.empty()) << row.radius << " " << row.magnitude;
		EXPECT_EQ(PushRagdollsNear(blast.m_vecOrigin, row.radius, row.magnitude), row.pushes)
			<< row.radius << " " << row.magnitude;
	}
}

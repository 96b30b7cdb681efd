// The tracer counter every shooter shares, from the first bullet the world fires. A program of its
// own, so that no other test has fired before it in this process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "server/entity/damage_test_util.h"
#include "shared/entity/bulletinfo.h"
#include "shared/gameplay/ammodef.h"

namespace
{
class TracerTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		ClearEffectLines();
		CAmmoDef* ammo = GetAmmoDef();
		if (ammo->Index("tracer_bullets") < 0)
			ammo->AddAmmoTypeByValue("tracer_bullets", DMG_BULLET, 1, 0, 0, 100, 100.0f, 0);
		CreateDamageTarget("target", Vector(200, 0, 0), 200.0f);
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Watcher"));
		CBaseEntity::FromEdictIndex(1)->SetAbsOrigin(Vector(0, -400, 0));
	}
	void TearDown() override
	{
		TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
};
} // namespace

// With a frequency of 2 a tracer goes with every second bullet fired in the world, starting with the
// first: the counter's value before each bullet counts.
TEST_F(TracerTest, TheWorldsFirstBulletDrawsATracer)
{
	CDamageTarget* first = CreateDamageTarget("first", Vector(-300, 0, 0));
	CDamageTarget* second = CreateDamageTarget("second", Vector(-300, 100, 0));
	BulletFireInfo_t info;
	info.m_vecDirShooting = Vector(1, 0, 0);
	info.m_iAmmoType = GetAmmoDef()->Index("tracer_bullets");
	info.m_iDamage = 5;
	info.m_iTracerFreq = 2;
	for (int round = 0; round < 2; ++round)
	{
		info.m_vecSrc = Vector(-250, 0, 36);
		first->FireBullets(info);
		info.m_vecSrc = Vector(-250, 100, 36);
		second->FireBullets(info);
	}
	std::vector<std::string> tracers = EffectLines("effect Tracer");
	ASSERT_EQ(tracers.size(), 2u);
	for (const std::string& line : tracers)
		EXPECT_NEAR(TempEntValue(line, "m_EffectData.m_vStart[1]"), 0.0f, 0.25f) << "the first shooter's: " << line;
}

// Sight between entities, through the host's traces, in both line-of-sight modes.
#include <gtest/gtest.h>

#include "brodel1/convar/convar.h"
#include "server/ai/ai_los.h"
#include "server/entity/damage_test_util.h"
#include "server/player/player.h"
#include "shared/entity/entity_consts.h"
#include "shared/physics/contents.h"

namespace
{
// Short of the target's box: a point trace into the box would stop on the target.
const Vector kInFrontOfTarget(270, 0, 64);

class VisibilityTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		looker = CreateDamageTarget("looker", Vector(0, 0, 0));
		target = CreateDamageTarget("target", Vector(300, 0, 0));
		for (CBaseEntity* eyes : {looker, target})
			eyes->SetViewOffset(Vector(0, 0, 64));
	}
	void TearDown() override
	{
		ai_LOS_mode.SetValueInt(0);
		EntityLevelTest::TearDown();
	}
	CDamageTarget* looker = nullptr;
	CDamageTarget* target = nullptr;
};
} // namespace

TEST_F(VisibilityTest, AClearLineSeesTheTargetAndABoxInBetweenBlocksIt)
{
	EXPECT_TRUE(looker->FVisible(target));
	EXPECT_TRUE(looker->FVisiblePoint(Vector(200, 0, 64)));

	CDamageTarget* wall = CreateDamageTarget("wall", Vector(150, 0, 0));
	CBaseEntity* blocker = nullptr;
	EXPECT_FALSE(looker->FVisible(target, HITS_OPAQUE, &blocker));
	EXPECT_EQ(blocker, wall);
	blocker = nullptr;
	EXPECT_FALSE(looker->FVisiblePoint(kInFrontOfTarget, HITS_OPAQUE, &blocker));
	EXPECT_EQ(blocker, wall);

	wall->SetAbsOrigin(Vector(150, 500, 0));
	EXPECT_TRUE(looker->FVisible(target));
	target->AddFlag(FL_NOTARGET);
	EXPECT_FALSE(looker->FVisible(target)) << "a target flagged as no target is never seen";
}

TEST_F(VisibilityTest, TheModeChoosesBetweenLookingThroughAndPlainTraces)
{
	CDamageTarget* glass = CreateDamageTarget("glass", Vector(150, 0, 0));
	glass->SetBlocksLineOfSight(false);
	struct Case
	{
		int mode;
		int mask;
		bool seesTarget;
		bool seesPoint;
	};
	// Mode 0 looks through entities that do not block sight and traces points
	// with the sight mask whatever mask is given; mode 1 hits every entity the
	// given mask hits, and only the entity test widens the opaque mask by the
	// characters' contents.
	const Case cases[] = {
		{0, HITS_OPAQUE, true, true},
		{1, HITS_OPAQUE, false, true},
		{1, HITS_OPAQUE | CONTAINS_MONSTER, false, false},
		{1, 0, true, true},
	};
	for (const Case& c : cases)
	{
		ai_LOS_mode.SetValueInt(c.mode);
		EXPECT_EQ(looker->FVisible(target, c.mask), c.seesTarget) << c.mode << " " << c.mask;
		EXPECT_EQ(looker->FVisiblePoint(kInFrontOfTarget, c.mask), c.seesPoint) << c.mode << " " << c.mask;
	}

	glass->SetBlocksLineOfSight(true);
	ai_LOS_mode.SetValueInt(0);
	EXPECT_FALSE(looker->FVisiblePoint(kInFrontOfTarget, 0)) << "mode 0 traces points with the sight mask";
}

TEST_F(VisibilityTest, APlayerIsSeenThroughTheVehicleHeSitsIn)
{
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::Create("player", Vector(300, 200, 0), vec3_angle));
	ASSERT_TRUE(player && player->IsPlayer());
	// Spawned at the level's player start, the origin: put him behind the car.
	player->SetAbsOrigin(Vector(300, 200, 0));
	player->SetViewOffset(Vector(0, 0, 64));
	CDamageTarget* car = CreateDamageTarget("car", Vector(150, 100, 0));
	CBaseEntity* blocker = nullptr;
	EXPECT_FALSE(looker->FVisible(player, HITS_OPAQUE, &blocker));
	EXPECT_EQ(blocker, car);
	player->m_hVehicle = car;
	EXPECT_TRUE(looker->FVisible(player)) << "the vehicle he sits in hides him not";
}

// The pulse-laser bolt and its chaser: a hit on something that takes damage,
// bounces off what does not, the chaser's lag, and the one bounce point kept.
#include <gtest/gtest.h>

#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/weapons/grenade_beam.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// Counts the hits it takes.
class CBeamTarget : public CBaseEntity
{
public:
	QV_CLASS(CBeamTarget, CBaseEntity);
	void Spawn() override
	{
		SetSolid(SHAPE_BBOX);
		UTIL_SetSize(this, Vector(-16, -64, -64), Vector(16, 64, 64));
		m_takedamage = DAMAGEABLE_YES;
		SetHealth(100000);
	}
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		++hits;
		damage = info.GetDamage();
		type = info.GetDamageType();
		return 1;
	}
	int hits = 0;
	float damage = 0.0f;
	int type = 0;
};
QV_ENTITY_FACTORY(test_beam_target, CBeamTarget);

class GrenadeBeamTest : public HandWeaponTest
{
protected:
	CGrenadeBeam* Shoot(const Vector& from, const Vector& dir, float life, float lag)
	{
		CGrenadeBeam* bolt = CGrenadeBeam::Create(player, from);
		EXPECT_NE(bolt, nullptr);
		bolt->SetBeamStyle(color32{255, 0, 0, 255}, 3.0f);
		bolt->Shoot(dir, 1500.0f, life, lag, 12.0f);
		return bolt;
	}
};

TEST_F(GrenadeBeamTest, ABoltHurtsWhatTakesDamageOnceAndGoesWithItsStreak)
{
	auto* target = static_cast<CBeamTarget*>(CBaseEntity::Create("test_beam_target", Vector(700, 0, 64), QAngle()));
	CGrenadeBeam* bolt = Shoot(Vector(400, 0, 64), Vector(1, 0, 0), 5.0f, 0.1f);
	const EHANDLE handles[] = {bolt, bolt->m_hBeamChaser, bolt->m_pBeam[0], bolt->m_pBeam[1]};
	for (const EHANDLE& handle : handles)
		ASSERT_NE(handle.Get(), nullptr);
	RunSeconds(0.5f);
	EXPECT_EQ(target->hits, 1);
	EXPECT_EQ(target->damage, 12.0f);
	EXPECT_EQ(target->type, 8);
	for (const EHANDLE& handle : handles)
		EXPECT_EQ(handle.Get(), nullptr) << "bolt, chaser and both beams go together";
	UTIL_Remove(target);
}

TEST_F(GrenadeBeamTest, ABoltBouncesOffAWallAndKeepsOneBouncePoint)
{
	// A long lag holds the chaser at the launch point, so the bounce point stays.
	CGrenadeBeam* bolt = Shoot(Vector(800, 0, 64), Vector(1, 0, 0), 5.0f, 10.0f);
	EHANDLE handle = bolt;
	ClearSounds();
	RunSeconds(0.3f);
	ASSERT_NE(handle.Get(), nullptr) << "a wall takes no damage: the bolt flies on";
	EXPECT_EQ(Played("GrenadeBeam.HitSound"), 1);
	EXPECT_EQ(bolt->m_nNumHits, 1);
	EXPECT_LT(bolt->GetAbsVelocity().x, 0.0f) << "bounced back";

	// A second bounce sends the chaser to the first point and keeps only the new one.
	const Vector first = bolt->m_pHitLocation[0];
	bolt->SetLocalOrigin(Vector(600, 0, 64));
	bolt->m_flLastTouchTime = Now() - 1.0f;
	bolt->GrenadeBeamTouch(nullptr);
	EXPECT_EQ(bolt->m_nNumHits, 1);
	EXPECT_EQ(bolt->m_pHitLocation[0], Vector(600, 0, 64));
	EXPECT_EQ(bolt->m_hBeamChaser->GetLocalOrigin(), first);
	// Two touches at once end it.
	bolt->GrenadeBeamTouch(nullptr);
	RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(GrenadeBeamTest, TheChaserWaitsOutTheLagAndGoesWhenItsBoltIsGone)
{
	struct Row
	{
		float lag;
		bool moving;
	} rows[] = {{0.0f, true}, {10.0f, false}};
	for (const Row& row : rows)
	{
		CGrenadeBeam* bolt = Shoot(Vector(0, 0, 64), Vector(0, 1, 0), 5.0f, row.lag);
		CBaseEntity* chaser = bolt->m_hBeamChaser.Get();
		ASSERT_NE(chaser, nullptr);
		RunTicks(2);
		EXPECT_EQ(chaser->GetAbsOrigin().y > 1.0f, row.moving) << row.lag;
		EHANDLE chaserHandle = chaser;
		UTIL_RemoveImmediate(bolt);
		RunTicks(2);
		EXPECT_EQ(chaserHandle.Get(), nullptr) << "no chaser without its bolt";
	}
}
} // namespace

// The base entity's damage entry point and its knock-back and health rules.
#include <gtest/gtest.h>

#include <cmath>

#include "server/entity/damage_test_util.h"
#include "server/entry/takedamageinfo.h"

namespace
{
class EntityDamageTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		inflictor = CreateDamageTarget("inflictor", Vector(-100, 0, 0), 16, 72);
	}
	CDamageTarget* inflictor = nullptr;
};
} // namespace

TEST_F(EntityDamageTest, PushIsSharedOutOverTheBoxVolume)
{
	struct Case
	{
		float half, height, damage, push;
		int takeDamage;
		int health;
	} cases[] = {
		{16, 72, 10, 50, DAMAGEABLE_YES, 90},         // 73728 / (32 x 32 x 72) x 10 x 5
		{16, 72, 10, 50, DAMAGEABLE_EVENTS_ONLY, 100}, // pushed, health kept
		{1, 1, 10, 1000, DAMAGEABLE_YES, 90},         // a tiny box takes the cap
		{0, 0, 10, 1000, DAMAGEABLE_YES, 90},         // no volume: the cap, never a division by zero
		{16, 72, 0, 0, DAMAGEABLE_YES, 100},          // no damage, no push
		{16, 72, 0.9f, 4.5f, DAMAGEABLE_YES, 100},    // the health loss is truncated
	};
	for (const Case& c : cases)
	{
		CDamageTarget* target = CreateDamageTarget("target", Vector(0, 0, 0), c.half, c.height);
		target->SetTakeDamage(c.takeDamage);
		// The inflictor's centre level with the target's: a push along +x.
		inflictor->SetAbsOrigin(Vector(-100, 0, c.height * 0.5f - 36.0f));
		int result = target->TakeDamage(CTakeDamageInfo(inflictor, inflictor, c.damage, DMG_CLUB));
		EXPECT_EQ(result, 1) << c.half << " " << c.damage;
		EXPECT_NEAR(target->GetAbsVelocity().x, c.push, 0.01f) << c.half << " " << c.damage;
		EXPECT_EQ(target->GetHealth(), c.health) << c.half << " " << c.damage;
		EXPECT_TRUE(std::isfinite(target->GetAbsVelocity().y));
	}
}

TEST_F(EntityDamageTest, KillingBlowAndRefusals)
{
	CDamageTarget* target = CreateDamageTarget("target", Vector(0, 0, 0));
	target->SetHealth(10);
	EXPECT_EQ(target->TakeDamage(CTakeDamageInfo(inflictor, inflictor, 10.0f, DMG_CLUB)), 0);
	EXPECT_EQ(target->GetLifeState(), LIFESTATE_DEAD);
	EXPECT_TRUE(target->IsMarkedForDeletion());

	// No damage forces: health only. Damage scales of both sides multiply.
	CDamageTarget* heavy = CreateDamageTarget("heavy", Vector(0, 0, 0));
	heavy->AddEFlags(EFLAG_NO_DAMAGE_FORCES);
	CDamageModifier outgoing;
	outgoing.m_flModifier = 2.0f;
	inflictor->AddDamageModifier(&outgoing);
	CDamageModifier incoming;
	incoming.m_flModifier = 1.5f;
	incoming.m_bIncoming = true;
	heavy->AddDamageModifier(&incoming);
	heavy->TakeDamage(CTakeDamageInfo(inflictor, inflictor, 10.0f, DMG_CLUB));
	EXPECT_EQ(heavy->GetAbsVelocity(), vec3_origin);
	EXPECT_EQ(heavy->GetHealth(), 70);
	inflictor->RemoveDamageModifier(&outgoing);
	heavy->RemoveDamageModifier(&incoming);

	CDamageTarget* untouchable = CreateDamageTarget("untouchable", Vector(0, 0, 0));
	untouchable->SetTakeDamage(DAMAGEABLE_NO);
	EXPECT_EQ(untouchable->TakeDamage(CTakeDamageInfo(inflictor, inflictor, 10.0f, DMG_CLUB)), 0);
	EXPECT_EQ(untouchable->GetHealth(), 100);
}

// The sprite projectile on touch: what it deals, who is blamed, and that it goes.
#include <gtest/gtest.h>

#include "server/entity/entity_test_util.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/weapons/sprite_projectile.h"
#include "server/world/world.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// Remembers the last damage it was offered.
class CDamageTarget : public CBaseEntity
{
public:
	QV_CLASS(CDamageTarget, CBaseEntity);
	// Records the offer without calling the base class, so no health is taken here and one target
	// can serve several hits.
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		++hits;
		damage = info.GetDamage();
		attacker = info.GetAttacker();
		return 1;
	}
	int hits = 0;
	// Starts at a value no test deals, so a hit for zero damage can be told from no hit.
	float damage = -1.0f;
	CBaseEntity* attacker = nullptr;
};
QV_ENTITY_FACTORY(test_sprite_damage_target, CDamageTarget);

class SpriteProjectileTest : public ClientsLevelTest
{
protected:
	// Spawns first and then makes the target damageable, so that the setting stands whatever
	// spawning does.
	CDamageTarget* Target()
	{
		auto* target = static_cast<CDamageTarget*>(CreateEntityByName("test_sprite_damage_target"));
		DispatchSpawn(target);
		target->SetTakeDamage(DAMAGEABLE_YES);
		return target;
	}
};
} // namespace

TEST_F(SpriteProjectileTest, OneMadeWithoutSetUpDealsNothingYetStillGoesAndBlamesItself)
{
	auto* projectile = static_cast<CBaseSpriteProjectile*>(CreateEntityByName("baseprojectile"));
	ASSERT_NE(projectile, nullptr);
	CDamageTarget* target = Target();
	// Touch is called directly, with no flight or collision. The damage fields still hold their
	// initial zeros, yet the target must be offered the damage once.
	projectile->Touch(target);
	EXPECT_EQ(target->hits, 1);
	EXPECT_EQ(target->damage, 0.0f);
	EXPECT_EQ(target->attacker, projectile) << "no owner: its own attacker";
	EXPECT_TRUE(projectile->IsMarkedForDeletion());
}

TEST_F(SpriteProjectileTest, ASetUpProjectileHurtsForItsOwnerOrForTheWorld)
{
	CDamageTarget* owner = Target();
	CDamageTarget* target = Target();
	// The first case passes the owner's edict and expects that entity to be blamed; the second
	// passes null and expects the world.
	struct Case
	{
		EdictSlot* edict;
		CBaseEntity* blamed;
	} cases[] = {{owner->edict(), owner}, {nullptr, static_cast<CBaseEntity*>(GetWorldEntity())}};
	for (const Case& c : cases)
	{
		// Each case needs a new projectile because a touch uses it up. The target is shared, and
		// its recorded damage and attacker are overwritten by each hit.
		auto* projectile = static_cast<CBaseSpriteProjectile*>(CreateEntityByName("baseprojectile"));
		projectile->SetupProjectile("sprites/redglow1.vmt", Vector(0, 0, 64), Vector(300, 0, 0), c.edict,
									MOVETYPE_FLY, COLLIDEMODE_FLY_BOUNCE, 12, DMG_BURN);
		EXPECT_EQ(projectile->GetAbsVelocity(), Vector(300, 0, 0));
		EXPECT_EQ(projectile->GetMoveType(), MOVETYPE_FLY);
		projectile->Touch(target);
		EXPECT_EQ(target->damage, 12.0f);
		EXPECT_EQ(target->attacker, c.blamed);
	}
}

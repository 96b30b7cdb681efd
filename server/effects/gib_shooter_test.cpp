// Gib shooters under the host: the rhythm of their shots, their reloads, and
// the keys that choose a shooter's material, model kind and timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/gib_shooter.h"
#include "server/entity/entitylist.h"
#include "server/effects/sprite.h"
#include "server/physics/ragdoll_gibs.h"

namespace
{
// Judges a shooter by the "gib" entities it leaves in the world, so no gib of an earlier check may
// linger: the exact counts below depend on RemoveGibs.
class GibShooterTest : public EffectEntityTest
{
protected:
	void TearDown() override
	{
		RemoveGibs();
		EffectEntityTest::TearDown();
	}
	// The pointers are good only until a tick deletes a gib; beyond that an EHANDLE is needed.
	static std::vector<CBaseEntity*> Gibs()
	{
		std::vector<CBaseEntity*> gibs;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "gib"); e;
			 e = gEntList.FindEntityByClassname(e, "gib"))
			gibs.push_back(e);
		return gibs;
	}
	void RemoveGibs()
	{
		// The list is complete before the first removal, so the search never continues from a gib
		// that is on its way out.
		for (CBaseEntity* gib : Gibs())
			UTIL_Remove(gib);
		RunTicks(1);
	}
	// The times at which new gibs appeared over that much game time.
	std::vector<float> GibTimes(float seconds)
	{
		std::vector<float> times;
		// Growth of the count is taken as new gibs. One that vanished just as another appeared
		// would hide it, so the gibs must outlive the measured span.
		size_t known = Gibs().size();
		// The added half rounds to the nearest tick: with ticks of 0.015 s, 2 s is 133.33 and
		// becomes 133, while 1 s is 66.67 and becomes 67.
		const int ticks = static_cast<int>(seconds / g_engineGlobals->interval_per_tick + 0.5f);
		for (int i = 0; i < ticks; ++i)
		{
			RunTicks(1);
			const size_t now = Gibs().size();
			for (; known < now; ++known)
				times.push_back(Now());
		}
		return times;
	}
};
} // namespace

// Shots are due at about 0, 0.5 and 1 s, so a span of 2 s leaves room for a fourth that must not
// come.
TEST_F(GibShooterTest, ThreeGibsHalfASecondApartThenTheShooterGoes)
{
	CBaseEntity* shooter = Make("gibshooter", "gibs",
								{{"origin", "0 0 64"}, {"m_iGibs", "3"}, {"delay", "0.5"}, {"m_flVelocity", "200"},
								 {"m_flGibLife", "10"}});
	// The shooter removes itself after its last gib; the handle then reads null where the pointer
	// would dangle.
	EHANDLE handle(shooter);
	const float fired = Now();
	Fire(shooter, "Shoot");
	std::vector<float> times = GibTimes(2.0f);
	ASSERT_EQ(times.size(), 3u);
	EXPECT_LE(times[0] - fired, g_engineGlobals->interval_per_tick + 1e-4f) << "the first at the next think";
	EXPECT_NEAR(times[1] - times[0], 0.5f, g_engineGlobals->interval_per_tick);
	EXPECT_NEAR(times[2] - times[1], 0.5f, g_engineGlobals->interval_per_tick);
	EXPECT_EQ(handle.Get(), nullptr) << "spent without flag 1";
	for (CBaseEntity* gib : Gibs())
	{
		EXPECT_EQ(static_cast<CGib*>(gib)->BloodColor(), 247);
		// The key is a middle value: a life of 10 s may come out between 9.5 and 10.5.
		EXPECT_NEAR(static_cast<CGib*>(gib)->m_flLifetime, 10.0f, 0.5f + 1e-3f);
	}
}

TEST_F(GibShooterTest, ARepeatableShooterReloadsAndWaitsForTheNextShoot)
{
	CBaseEntity* shooter =
		Make("gibshooter", "gibs", {{"origin", "0 0 64"}, {"m_iGibs", "2"}, {"delay", "-3"}, {"spawnflags", "1"}});
	EXPECT_EQ(Field<float>(shooter, "m_flDelay"), 0.0f) << "a negative delay acts as 0";
	EXPECT_EQ(Field<float>(shooter, "m_flGibLife"), 25.0f) << "no life acts as 25 s";
	Fire(shooter, "Shoot");
	EXPECT_EQ(GibTimes(1.0f).size(), 2u);
	EXPECT_EQ(Field<int>(shooter, "m_iGibs"), 2);
	EXPECT_EQ(GibTimes(1.0f).size(), 0u) << "waiting for the next Shoot";
	Fire(shooter, "Shoot");
	EXPECT_EQ(GibTimes(1.0f).size(), 2u);

	// Without flesh gibs the shots still count.
	ConVar* gore = cvar->FindVar("violence_hgibs");
	ASSERT_NE(gore, nullptr);
	const int before = gore->GetInt();
	// The setting outlasts this shooter, so its old value is put back at the end for the tests
	// that follow.
	gore->SetValueInt(0);
	Fire(shooter, "Shoot");
	EXPECT_EQ(GibTimes(1.0f).size(), 0u);
	EXPECT_EQ(Field<int>(shooter, "m_iGibs"), 2) << "both shots spent and reloaded";
	gore->SetValueInt(before);
}

// The cases cover the ends of the sound key, where 4 becomes material 8 and both -1 and 9 become
// 10, and a .vmt ending in either letter case, which makes a sprite.
TEST_F(GibShooterTest, ShootKeysChooseMaterialAndModelKind)
{
	struct Case
	{
		const char* sounds;
		const char* model;
		int material;
		bool sprite;
	} cases[] = {
		{"0", "models/crate.mdl", 0, false}, {"3", "models/crate.mdl", 3, false},
		{"4", "models/crate.mdl", 8, false}, {"-1", "sprites/glow.VMT", 10, true},
		{"9", "sprites/glow.vmt", 10, true},
	};
	for (const Case& c : cases)
	{
		CBaseEntity* shooter = Make("env_shooter", "shooter",
									{{"origin", "0 0 64"}, {"shootsounds", c.sounds}, {"shootmodel", c.model},
									 {"m_iGibs", "1"}, {"skin", "2"}, {"rendermode", "5"}});
		EXPECT_EQ(Field<int>(shooter, "m_iGibMaterial"), c.material) << c.sounds;
		EXPECT_EQ(Field<bool>(shooter, "m_bIsSprite"), c.sprite) << c.model;
		Fire(shooter, "Shoot");
		RunTicks(2);
		std::vector<CBaseEntity*> gibs = Gibs();
		ASSERT_EQ(gibs.size(), 1u) << c.model;
		auto* gib = static_cast<CGib*>(gibs[0]);
		EXPECT_EQ(gib->m_nMaterial, c.material);
		EXPECT_EQ(gib->BloodColor(), -1);
		EXPECT_EQ(gib->m_nRenderMode, 5);
		RemoveGibs();
	}
}

TEST_F(GibShooterTest, ASpriteGibThatDiesTakesItsSpriteWithIt)
{
	CBaseEntity* shooter = Make("env_shooter", "sparkles",
								{{"origin", "0 0 64"}, {"shootmodel", "sprites/glow.vmt"}, {"m_iGibs", "1"},
								 {"m_flGibLife", "0.5"}, {"spawnflags", "4"}});
	ASSERT_NE(shooter, nullptr);
	Fire(shooter, "Shoot");
	RunTicks(2);
	std::vector<CBaseEntity*> gibs = Gibs();
	ASSERT_EQ(gibs.size(), 1u);
	// Handles, since both entities are gone by the end.
	const EHANDLE gib = gibs[0];
	const EHANDLE sprite(static_cast<CBaseEntity*>(static_cast<CGib*>(gibs[0])->m_hSprite.Get()));
	ASSERT_NE(sprite.Get(), nullptr) << "the sprite riding on the gib is the gib's";
	EXPECT_EQ(sprite->GetMoveParent(), gib.Get());
	// If the life strays by the 5 percent allowed for above, the gib ends by 0.525 s, so 0.7 s is
	// past that but well short of the sprite's 1.5 s.
	RunFor(0.7f);
	EXPECT_EQ(gib.Get(), nullptr) << "a point gib with flag 4 removes itself at its lifetime";
	EXPECT_EQ(sprite.Get(), nullptr) << "and its sprite, long before the sprite's own end at life + 1 s";
}

// A push throws when its wash start time differs from the last one, or when rotortime has passed
// since the last piece; the variance of 0 makes that wait exactly 1 s.
TEST_F(GibShooterTest, ARotorWashThrowsOnePiecePerPush)
{
	CBaseEntity* shooter = Make("env_rotorshooter", "rotor",
								{{"origin", "0 0 64"}, {"shootmodel", "models/crate.mdl"}, {"m_iGibs", "5"},
								 {"rotortime", "1"}, {"rotortimevariance", "0"}, {"m_flVelocity", "100"}});
	IRotorWashShooter* rotor = ToRotorWashShooter(shooter);
	ASSERT_NE(rotor, nullptr);
	EXPECT_EQ(ToRotorWashShooter(m_probe), nullptr);
	EXPECT_NE(rotor->OnRotorWash(3.0f, Vector(0, 0, -1)), nullptr);
	EXPECT_EQ(rotor->OnRotorWash(3.0f, Vector(0, 0, -1)), nullptr) << "the same push, too soon";
	EXPECT_NE(rotor->OnRotorWash(4.0f, Vector(0, 0, -1)), nullptr) << "a new wash";
	RunFor(1.1f);
	EXPECT_NE(rotor->OnRotorWash(4.0f, Vector(0, 0, -1)), nullptr) << "the same wash, after its time";
	// Of four pushes three threw, and each took one from the stock: 5 - 3 = 2.
	EXPECT_EQ(Gibs().size(), 3u);
	EXPECT_EQ(Field<int>(shooter, "m_iGibs"), 2);

	// A shooter without a model still throws (invisible) pieces rather than failing.
	CBaseEntity* bare = Make("env_shooter", "bare", {{"origin", "0 0 64"}, {"m_iGibs", "1"}});
	Fire(bare, "Shoot");
	RunTicks(2);
	EXPECT_EQ(Gibs().size(), 4u);
}

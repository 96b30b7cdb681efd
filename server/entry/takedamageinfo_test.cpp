// The damage record, its force helpers and the multi-damage accumulator.
#include <gtest/gtest.h>

#include "brodel1/convar/convar.h"
#include "platform/testing/qv_testing.h"
#include "shared/gameplay/ammodef.h"
#include "server/entity/damage_test_util.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/kr2_gamerules.h"
#include "server/effects/temp_entities.h"

extern ConVar phys_pushscale;

namespace
{
// Places three damage targets along the x axis: a and b to be hit, and shooter as inflictor and
// attacker of the hits.
class MultiDamageTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The accumulator is global, so a sum left by an earlier test would otherwise leak into
		// this one.
		ClearMultiDamage();
		a = CreateDamageTarget("a", Vector(0, 0, 0));
		b = CreateDamageTarget("b", Vector(100, 0, 0));
		shooter = CreateDamageTarget("shooter", Vector(-200, 0, 0));
	}
	// Each hit pushes by one unit along x, so the force of a sum counts its hits.
	CTakeDamageInfo Hit(float damage, const Vector& position)
	{
		return CTakeDamageInfo(shooter, shooter, Vector(1, 0, 0), position, damage, DMG_BULLET);
	}
	CDamageTarget* a = nullptr;
	CDamageTarget* b = nullptr;
	CDamageTarget* shooter = nullptr;
};
} // namespace

TEST(TakeDamageInfo, SetCreditsTheInflictorWithoutAnAttackerAndResetsTheRest)
{
	CTakeDamageInfo info;
	EXPECT_FALSE(info.BaseDamageIsValid());
	EXPECT_EQ(info.GetAmmoType(), -1);
	// Dirties the ammo type and the base damage, so that Set has something to reset.
	info.m_iAmmoType = 4;
	info.KeepDamageAsBase();
	info.Set(nullptr, nullptr, 25.0f, DMG_BLAST);
	EXPECT_EQ(info.GetMaxDamage(), 25.0f);
	EXPECT_FALSE(info.BaseDamageIsValid());
	EXPECT_EQ(info.GetAmmoType(), -1);
	EXPECT_EQ(info.GetDamageForce(), vec3_origin);
}

TEST_F(MultiDamageTest, HitsOnOneTargetBecomeOneDamageCall)
{
	AddMultiDamage(Hit(10, Vector(1, 2, 3)), a);
	AddMultiDamage(Hit(10, Vector(4, 5, 6)), a);
	AddMultiDamage(Hit(10, Vector(7, 8, 9)), a);
	// Adding only gathers; the target hears nothing until the sum is applied.
	EXPECT_TRUE(a->m_taken.empty());
	ApplyMultiDamage();
	ASSERT_EQ(a->m_taken.size(), 1u);
	const CTakeDamageInfo& sum = a->m_taken[0];
	// Damage and force add up over the three hits, while the maximum stays at one hit's 10 and the
	// position is that of the last hit.
	EXPECT_EQ(sum.GetDamage(), 30.0f);
	EXPECT_EQ(sum.GetDamageForce(), Vector(3, 0, 0));
	EXPECT_EQ(sum.GetMaxDamage(), 10.0f);
	EXPECT_EQ(sum.GetDamagePosition(), Vector(7, 8, 9));
	EXPECT_EQ(sum.GetAttacker(), shooter);
	EXPECT_EQ(a->GetHealth(), 70);
	EXPECT_EQ(g_MultiDamage.GetTarget(), nullptr);
}

TEST_F(MultiDamageTest, TheSumReachesTheShootersOwnClientToo)
{
	IPredictionSystem::SuppressHostEvents(shooter);
	AddMultiDamage(Hit(10, Vector(1, 0, 0)), a);
	ApplyMultiDamage();
	ASSERT_EQ(a->m_taken.size(), 1u);
	// The suppressed host was lifted while the damage was delivered; the next check shows it was
	// put back afterwards.
	EXPECT_EQ(a->m_hostDuringDamage, nullptr);
	EXPECT_EQ(g_pTempEntsSystem->GetSuppressHost(), shooter);
	// Ends the suppression, so it does not outlast this test.
	IPredictionSystem::SuppressHostEvents(nullptr);
}

TEST_F(MultiDamageTest, ANewTargetAppliesTheOldSumFirst)
{
	AddMultiDamage(Hit(10, Vector(1, 0, 0)), a);
	AddMultiDamage(Hit(10, Vector(1, 0, 0)), a);
	AddMultiDamage(Hit(5, Vector(1, 0, 0)), b);
	// The hit on b made the pending 10 + 10 go to a at once, leaving only b's 5 in the
	// accumulator.
	ASSERT_EQ(a->m_taken.size(), 1u);
	EXPECT_EQ(a->m_taken[0].GetDamage(), 20.0f);
	EXPECT_TRUE(b->m_taken.empty());
	EXPECT_EQ(g_MultiDamage.GetTarget(), b);
	EXPECT_EQ(g_MultiDamage.GetDamage(), 5.0f);
	ApplyMultiDamage();
	ASSERT_EQ(b->m_taken.size(), 1u);
	EXPECT_EQ(b->m_taken[0].GetDamage(), 5.0f);
}

TEST_F(MultiDamageTest, ApplyingForARemovedTargetKeepsTheSum)
{
	AddMultiDamage(Hit(10, Vector(1, 0, 0)), a);
	UTIL_RemoveImmediate(a);
	ApplyMultiDamage();
	// With its target gone the sum is neither delivered nor reset; it stays at 10 until
	// ClearMultiDamage.
	EXPECT_EQ(g_MultiDamage.GetDamage(), 10.0f);
	ClearMultiDamage();
	EXPECT_EQ(g_MultiDamage.GetDamage(), 0.0f);
}

TEST_F(MultiDamageTest, ASumLeftAtTheEndOfAFrameIsReportedAndApplied)
{
	AddMultiDamage(Hit(10, Vector(1, 0, 0)), a);
	AddMultiDamage(Hit(15, Vector(1, 0, 0)), a);
	// Capturing starts before the tick, because the warning is written during it.
	qv::LogCapture log;
	RunTicks(1);
	ASSERT_EQ(a->m_taken.size(), 1u) << "the frame's end delivers what nobody applied";
	EXPECT_EQ(a->m_taken[0].GetDamage(), 25.0f);
	EXPECT_EQ(a->GetHealth(), 75);
	EXPECT_EQ(g_MultiDamage.GetTarget(), nullptr);
	std::string report = std::string("Unapplied multidamage left in the system:\nTarget: ") + a->GetDebugName() +
						 "\nInflictor: " + shooter->GetDebugName() + "\nAttacker: " + shooter->GetDebugName() +
						 "\nDamage: 25.00\n";
	EXPECT_NE(log.Warnings().find(report), std::string::npos) << log.Text();

	// Nothing pending: a quiet frame.
	log.Clear();
	RunTicks(1);
	EXPECT_FALSE(log.Contains("Unapplied multidamage"));
	EXPECT_EQ(a->m_taken.size(), 1u);
}

TEST_F(MultiDamageTest, NewRulesStartWithNothingPending)
{
	AddMultiDamage(Hit(10, Vector(1, 0, 0)), a);
	CGameRules* installed = g_gameRules;
	// The installed rules are set aside while a second set is built, and put back once that one is
	// deleted, so the tick below runs with the original rules.
	g_gameRules = nullptr;
	CKestrune2* rules = new CKestrune2;
	EXPECT_EQ(g_MultiDamage.GetTarget(), nullptr);
	EXPECT_EQ(g_MultiDamage.GetDamage(), 0.0f);
	delete rules;
	g_gameRules = installed;
	// A frame's end delivers any pending sum, so a tick without damage proves that nothing was
	// left.
	RunTicks(1);
	EXPECT_TRUE(a->m_taken.empty()) << "the sum from before the rules was dropped by them, not applied later";
}

TEST_F(MultiDamageTest, MissingBulletForceIsReportedNineTimesAtMost)
{
	qv::LogCapture log;
	for (int i = 0; i < 20; ++i)
	{
		CTakeDamageInfo noForce(shooter, shooter, vec3_origin, Vector(1, 1, 1), 1.0f, DMG_BULLET);
		AddMultiDamage(noForce, a);
	}
	size_t count = 0;
	// Counts the warnings by searching again from just past the start of each match.
	for (size_t at = log.Text().find("GetDamageForce() == vec3_origin"); at != std::string::npos;
		 at = log.Text().find("GetDamageForce() == vec3_origin", at + 1))
		++count;
	EXPECT_GE(count, 1u);
	EXPECT_LE(count, 9u);
	// Kinds that carry no push (crushing here) never warn.
	log.Clear();
	// Drops what is still pending on a; otherwise the hit on b would apply it first.
	ClearMultiDamage();
	AddMultiDamage(CTakeDamageInfo(shooter, shooter, 1.0f, DMG_CRUSH), b);
	EXPECT_FALSE(log.Contains("AddMultiDamage"));
}

TEST_F(MultiDamageTest, ForceHelpers)
{
	CAmmoDef* ammo = GetAmmoDef();
	int type = ammo->Index("test_force_ammo");
	// A negative index means the type is not known yet, so a repeated run does not add it twice.
	if (type < 0)
	{
		ammo->AddAmmoTypeByValue("test_force_ammo", DMG_BULLET, 0, 1, 1, 10, 750.0f, 0);
		type = ammo->Index("test_force_ammo");
	}
	phys_pushscale.SetValueFloat(2.0f);

	CTakeDamageInfo bullet(shooter, shooter, 10.0f, DMG_BULLET);
	CalculateBulletDamageForce(&bullet, type, Vector(0, 0, 5), Vector(1, 2, 3), 0.5f);
	// The length of the direction does not count: 750 for the ammo, times 0.5 for the scale, times
	// 2 for the push scale is 750 along z.
	EXPECT_EQ(bullet.GetDamageForce(), Vector(0, 0, 750.0f));
	EXPECT_EQ(bullet.GetDamagePosition(), Vector(1, 2, 3));

	CTakeDamageInfo melee(shooter, shooter, 10.0f, DMG_CLUB);
	CalculateMeleeDamageForce(&melee, Vector(3, 0, 0), vec3_origin, 1.0f);
	// 10 damage with a push scale of 2 gives 6000, which is 300 per point of damage at scale 1.
	EXPECT_EQ(melee.GetDamageForce(), Vector(6000.0f, 0, 0));

	// Explosions push with the base damage when there is one, capped and jittered by 15 %.
	for (float base : {0.0f, 50.0f})
	{
		CTakeDamageInfo blast(shooter, shooter, 200.0f, DMG_BLAST);
		if (base > 0.0f)
			blast.m_flBaseDamage = base;
		CalculateExplosiveDamageForce(&blast, Vector(0, 1, 0), vec3_origin, 1.0f);
		// A base of 50 at 300 per point is 15000. Without a base the 200 damage would give 60000
		// and is capped at 30000. The push scale of 2 doubles both, so the first case accepts
		// 25500 to 34500, with 1 unit of slack for rounding.
		float expected = (base > 0.0f ? 15000.0f : 30000.0f) * 2.0f;
		EXPECT_GE(blast.GetDamageForce().y, expected * 0.85f - 1.0f);
		EXPECT_LE(blast.GetDamageForce().y, expected * 1.15f + 1.0f);
	}
	// The console variable outlives the test, so the scale is set back to 1.
	phys_pushscale.SetValueFloat(1.0f);
}

// Burning and dissolving entities under the host: the flame's size, what it
// hurts and heats, how long it burns; the dissolver's timing and the names
// its final blow carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/entityflame.h"
#include "server/effects/fire.h"
#include "server/entity/damage_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"

namespace
{
const Vector kPlace(3000, -3000, 3000);

// No movement type means the target stays where it was put, so the distances the tests rely on
// hold while time runs.
CDamageTarget* Still(const char* tag, const Vector& at, float half = 16.0f)
{
	CDamageTarget* target = CreateDamageTarget(tag, at, half);
	target->SetMoveType(MOVETYPE_NONE);
	return target;
}

// Adds up the hits whose damage type is exactly 0x10000008. The match is on the whole value, so a
// hit of plain type 8 counts only in Burnt and none is counted twice.
float Direct(const CDamageTarget* target)
{
	float total = 0.0f;
	for (const CTakeDamageInfo& info : target->m_taken)
		if (info.GetDamageType() == 0x10000008)
			total += info.GetDamage();
	return total;
}

float Burnt(const CDamageTarget* target)
{
	float total = 0.0f;
	for (const CTakeDamageInfo& info : target->m_taken)
		if (info.GetDamageType() == 8)
			total += info.GetDamage();
	return total;
}

using BurnTest = EffectEntityTest;

TEST_F(BurnTest, TheFlameSizeComesFromTheBox)
{
	// 48 is the mean of the first box's widths, (64 + 32) / 2, and its height of 72 plays no part.
	// The second box is only 10 wide yet expects 16, so small boxes get a minimum size.
	struct Row
	{
		Vector mins, maxs;
		float size;
	} rows[] = {{{-32, -16, 0}, {32, 16, 72}, 48.0f}, {{-5, -5, 0}, {5, 5, 10}, 16.0f}};
	for (const Row& row : rows)
	{
		CDamageTarget* target = Still("boxed", kPlace);
		target->SetCollisionBounds(row.mins, row.maxs);
		CEntityFlame* flame = CEntityFlame::Create(target);
		ASSERT_NE(flame, nullptr);
		EXPECT_EQ(flame->m_flSize, row.size);
		EXPECT_EQ(flame->GetMoveParent(), target);
		EXPECT_TRUE(flame->m_bUseHitboxes);
		UTIL_Remove(target);
	}
}

TEST_F(BurnTest, OneSecondOfBurning)
{
	CDamageTarget* target = Still("burning", kPlace);
	target->SetCollisionBounds(Vector(-32, -16, 0), Vector(32, 16, 72));
	// The flame's size is 48, so its reach is 24. This box's nearest face is 18 away and gets
	// burnt; the next one's is 28 away and does not.
	CDamageTarget* near = Still("near", kPlace + Vector(20, 0, 0), 2.0f);
	CDamageTarget* far = Still("far", kPlace + Vector(30, 0, 0), 2.0f);
	// An unlit fire whose absorb reserve counts the heat that reaches it (3 per unit).
	CBaseEntity* fire = Make("env_fire", "kindling",
							 {{"origin", "3000 -3010 3000"}, {"firesize", "128"}, {"ignitionpoint", "1000"},
							  {"spawnflags", "16"}});
	CEntityFlame* flame = CEntityFlame::Create(target);
	flame->SetLifetime(10.0f);
	// The extra 0.05 s lets the fifth 0.2 s think land inside the run without reaching the sixth.
	RunFor(1.05f);
	EXPECT_FLOAT_EQ(Direct(target), 5.0f) << "one point every 0.2 s";
	EXPECT_GT(Burnt(near), 0.0f);
	EXPECT_LE(Burnt(near), 20.0f);
	EXPECT_EQ(Burnt(far), 0.0f) << "beyond half the size";
	EXPECT_EQ(Burnt(target), 0.0f) << "the area damage spares the burning entity";
	// Ten units of heat at 3 each take 30 from a reserve of 50, leaving 20.
	EXPECT_NEAR(static_cast<CFire*>(fire)->m_flHeatAbsorb, 50.0f - 10.0f * 3.0f, 1e-3f);
}

TEST_F(BurnTest, LifetimesAndEndings)
{
	// Without SetLifetime: two seconds, then removed half a second later.
	CDamageTarget* plain = Still("plain", kPlace);
	// A handle reads null once its entity is deleted, so it can be checked after the removal where
	// a raw pointer could not.
	const EHANDLE flame = CEntityFlame::Create(plain);
	RunFor(2.1f);
	ASSERT_NE(flame.Get(), nullptr);
	// At 2.1 s the flame has burnt out but still exists, with only its removal pending; by 2.7 s
	// it must be gone.
	EXPECT_EQ(flame->GetThink(), static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
	RunFor(0.6f);
	EXPECT_EQ(flame.Get(), nullptr);

	// A vanished target takes its flame at the next think.
	CDamageTarget* gone = Still("gone", kPlace + Vector(200, 0, 0));
	const EHANDLE orphan = CEntityFlame::Create(gone);
	// Only the flame's handle is cleared. The target itself lives on, so the flame must go because
	// of the null handle and not along with its parent.
	static_cast<CEntityFlame*>(orphan.Get())->m_hEntAttached = nullptr;
	RunFor(0.2f);
	EXPECT_EQ(orphan.Get(), nullptr);

	// Under water: bubbles every think.
	CDamageTarget* wet = Still("wet", kPlace + Vector(400, 0, 0));
	wet->m_nWaterLevel = 1;
	CEntityFlame::Create(wet)->SetLifetime(5.0f);
	ClearEffectLines();
	RunFor(1.05f);
	// Bubbles may be logged in either of two forms, so both are counted; together they must match
	// the five thinks in 1.05 s.
	EXPECT_EQ(EffectLines("te Bubbles").size() + EffectLines("bubbles").size(), 5u);
}

TEST_F(BurnTest, TheIgniterBurnsPropsForItsLifetimeAndNPCsOnlyByTheirRules)
{
	CDamageTarget* crate = Still("crate", kPlace);
	// The NPC shares the crate's name, so one Ignite reaches both and only their own rules tell
	// them apart.
	CAI_BaseNPC* npc = SpawnGenericNPC("crate", kPlace + Vector(300, 0, 0));
	CBaseEntity* igniter = Make("env_entity_igniter", "igniter", {{"target", "crate"}, {"lifetime", "10"}});
	Fire(igniter, "Ignite");
	CEntityFlame* flame = nullptr;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "entityflame"); e;
		 e = gEntList.FindEntityByClassname(e, "entityflame"))
	{
		EXPECT_NE(static_cast<CEntityFlame*>(e)->m_hEntAttached.Get(), npc) << "a plain NPC does not let itself burn";
		flame = static_cast<CEntityFlame*>(e);
	}
	ASSERT_NE(flame, nullptr);
	EXPECT_EQ(flame->m_hEntAttached.Get(), crate);
	// m_flLifetime holds the time at which the flame ends, not a duration, hence the current time
	// is added.
	EXPECT_NEAR(flame->m_flLifetime, Now() + 10.0f, 0.02f);
	EXPECT_FALSE(npc->IsOnFire());
}

// What the dissolving test target took, kept past its removal: "attacker inflictor type damage".
std::vector<std::string> g_blows;

// Writes each blow to g_blows before the base class handles it. A missing attacker or inflictor is
// written as "none", so a blow from nobody starts with "none none".
class CDissolveTarget : public CBaseAnimating
{
public:
	QV_CLASS(CDissolveTarget, CBaseAnimating);
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		auto name = [](CBaseEntity* entity) { return std::string(entity ? entity->GetClassname() : "none"); };
		char rest[64];
		snprintf(rest, sizeof(rest), " %#x %g", info.GetDamageType(), info.GetDamage());
		g_blows.push_back(name(info.GetAttacker()) + " " + name(info.GetInflictor()) + rest);
		return BaseClass::OnTakeDamage(info);
	}
};
QV_ENTITY_FACTORY(test_dissolve_target, CDissolveTarget);

using DissolveTest = EffectEntityTest;

// The final blow names player 1 as inflictor and attacker, and nobody when slot 1 holds no player.
TEST_F(DissolveTest, TheFinalBlowNamesTheFirstPlayerOrNobody)
{
	// The pass without a player has to come first, because a player connected by ConnectViewers is
	// still there in later passes.
	for (bool withPlayer : {false, true})
	{
		SCOPED_TRACE(withPlayer ? "player 1 present" : "no player 1");
		if (withPlayer)
			ConnectViewers();
		auto* target = static_cast<CDissolveTarget*>(CreateEntityByName("test_dissolve_target"));
		ASSERT_NE(target, nullptr);
		target->SetAbsOrigin(kPlace);
		DispatchSpawn(target);
		target->SetTakeDamage(DAMAGEABLE_YES);
		target->SetHealth(50);
		// The list is global and would still hold the previous pass's blow.
		g_blows.clear();
		const EHANDLE dissolver = CEntityDissolve::Create(target, nullptr, Now(), 0, nullptr);
		ASSERT_NE(dissolver.Get(), nullptr);
		RunFor(2.05f);
		const std::string by = withPlayer ? UTIL_PlayerByIndex(1)->GetClassname() : "none";
		// Comparing the whole list also proves that exactly one blow was dealt.
		EXPECT_EQ(g_blows, std::vector<std::string>{by + " " + by + " 0x1ffc829 10000"});
	}
}

TEST_F(DissolveTest, APlayerDiesAtOnceWithoutADissolver)
{
	ConnectViewers();
	CBaseEntity* player = UTIL_PlayerByIndex(1);
	ASSERT_NE(player, nullptr);
	// Starts as true so that the false checked below can only have been written by Create.
	bool ragdoll = true;
	EXPECT_EQ(CEntityDissolve::Create(player, nullptr, Now(), 0, &ragdoll), nullptr);
	EXPECT_FALSE(ragdoll);
	EXPECT_LT(player->GetHealth(), 100) << "its whole health, as the rules scale it";
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "env_entity_dissolver"), nullptr);
}

TEST_F(DissolveTest, TheTargetGoesTwoSecondsAfterTheStart)
{
	for (bool withPlayer : {false, true})
	{
		SCOPED_TRACE(withPlayer ? "player 1 present" : "no player 1");
		if (withPlayer)
			ConnectViewers();
		CAI_BaseNPC* npc = SpawnGenericNPC("doomed_npc", kPlace + Vector(100, 0, 0));
		const EHANDLE handle = npc;
		const float start = Now();
		CEntityDissolve* dissolver = CEntityDissolve::Create(npc, nullptr, start, 0, nullptr);
		ASSERT_NE(dissolver, nullptr);
		EXPECT_EQ(dissolver->GetMoveParent(), npc);
		EXPECT_EQ(STRING(dissolver->GetModelName()), std::string("sprites/blueglow1.vmt"));
		EXPECT_EQ(dissolver->m_flFadeInLength, 1.0f);
		// The model's fade starts at 1.9 s and takes about 0.1 s, so it finishes as the 2.0 s
		// fade-out begins.
		EXPECT_EQ(dissolver->m_flFadeOutModelStart, 1.9f);
		EXPECT_EQ(dissolver->m_flFadeOutModelLength, 0.10000002f) << "one float step above 0.1f";
		EXPECT_EQ(dissolver->m_flFadeOutStart, 2.0f);
		const EHANDLE dissolverHandle = dissolver;
		// The two runs bracket the two-second mark: the NPC must still exist at 1.97 s, and both
		// it and its dissolver must be gone by 2.03 s.
		RunFor(1.97f);
		EXPECT_NE(handle.Get(), nullptr);
		RunFor(0.06f);
		EXPECT_EQ(handle.Get(), nullptr);
		EXPECT_EQ(dissolverHandle.Get(), nullptr);
	}
}

TEST_F(DissolveTest, APastStartEndsTheTargetDuringSpawn)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("struck", kPlace);
	// A start long past: the first think runs inside Spawn and ends the target there.
	const EHANDLE handle = npc;
	CEntityDissolve::Create(npc, "", Now() - 5.0f, 0, nullptr);
	// Either outcome passes, since an entity marked for deletion can still be reached through its
	// handle until it is really deleted.
	EXPECT_TRUE(handle.Get() == nullptr || handle->IsMarkedForDeletion());
	EXPECT_LE(npc->GetHealth(), 0) << "no player 1: the dissolver deals the blow itself";
}

TEST_F(DissolveTest, TheInputDissolvesCharactersOnlyOnce)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("victim", kPlace);
	// The box has the same name as the NPC, so the dissolver's target matches both and must pass
	// over the box.
	CDamageTarget* box = Still("victim", kPlace + Vector(100, 0, 0));
	CBaseEntity* dissolver = Make("env_entity_dissolver", "trap", {{"target", "victim"}});
	CBaseEntity* idle = Make("env_entity_dissolver", "idle");
	// This dissolver has no target key, so its input must leave the NPC alone.
	Fire(idle, "Dissolve");
	EXPECT_FALSE(npc->IsDissolving());
	Fire(dissolver, "Dissolve");
	EXPECT_TRUE(npc->IsDissolving());
	Fire(dissolver, "Dissolve");
	// The two dissolvers made above share this classname but have no parent. Counting only
	// parented ones leaves those attached to a victim, and a second Dissolve must not add another.
	int dissolvers = 0;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "env_entity_dissolver"); e;
		 e = gEntList.FindEntityByClassname(e, "env_entity_dissolver"))
		dissolvers += e->GetMoveParent() ? 1 : 0;
	EXPECT_EQ(dissolvers, 1) << "once on the NPC, never on the box";
	EXPECT_TRUE(box->m_taken.empty());
}
} // namespace

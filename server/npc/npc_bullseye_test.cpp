// The bullseye under the in-process host: who may hurt it, blood without
// harm, decals on the wall behind, pain partners and the list of bullseyes.
#include "server/npc/npc_bullseye.h"

#include "brodel1/math/collision.h"
#include "platform/host/host_clients.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/damage_test_util.h"
#include "server/entry/takedamageinfo.h"
#include "server/player/kr2_classes.h"
#include "shared/entity/bulletinfo.h"
#include "shared/gameplay/ammodef.h"

namespace
{
// Puts real bullseyes into a hosted level, hits them with bullets, traces and damage records, and
// judges the outcome by health, list counts and recorded effect lines. The fixture connects one
// client for the length of a test, and its helpers build a ready bullseye and fire a single bullet
// down the line y 0. Effect lines pile up, so a test clears them just before the step whose
// effects it counts.
int BullseyeTestAmmo()
{
	CAmmoDef* ammo = GetAmmoDef();
	// A negative index means the type is not registered yet; the check keeps repeated shots from
	// adding it again.
	if (ammo->Index("bullseye_test_bullets") < 0)
		ammo->AddAmmoTypeByValue("bullseye_test_bullets", DMG_BULLET, 1, 0, 0, 100, 100.0f, 0);
	return ammo->Index("bullseye_test_bullets");
}

class BullseyeTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		ClearEffectLines();
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Watcher"));
		// Moves the client off the line y 0, along which Shoot fires.
		CBaseEntity::FromEdictIndex(1)->SetAbsOrigin(Vector(0, -400, 0));
	}
	void TearDown() override
	{
		TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	CNPC_Bullseye* MakeBullseye(const char* name, const Vector& origin, int spawnFlags, const char* health = "50")
	{
		// Must be set before the entity is created, because the bullseye's constructor copies the
		// convar into its health.
		ConVarValue hp("sk_bullseye_health", health);
		auto* bullseye = static_cast<CNPC_Bullseye*>(CreateEntityByName("npc_bullseye"));
		bullseye->KeyValue("targetname", name);
		// Flags go in before DispatchSpawn and Activate, since both read them.
		bullseye->KeyValue("spawnflags", std::to_string(spawnFlags).c_str());
		bullseye->SetAbsOrigin(origin);
		qv::LogCapture quiet;
		DispatchSpawn(bullseye);
		bullseye->Activate();
		return bullseye;
	}
	// One bullet along +x through the middle of the bullseyes.
	static void Shoot(CBaseEntity* shooter, float fromX)
	{
		BulletFireInfo_t info;
		// A height of 20 meets a bullseye placed at z 20 in the middle of its box, which spans z 4
		// to 36.
		info.m_vecSrc = Vector(fromX, 0, 20);
		info.m_vecDirShooting = Vector(1, 0, 0);
		info.m_iAmmoType = BullseyeTestAmmo();
		info.m_iDamage = 10;
		info.m_iTracerFreq = 0;
		shooter->FireBullets(info);
	}
};
} // namespace

TEST_F(BullseyeTest, SpawnsAsAnInvisibleTargetOfItsOwnClass)
{
	CNPC_Bullseye* bullseye = MakeBullseye("dummy", Vector(200, 0, 36), 0, "0");
	EXPECT_EQ(bullseye->Classify(), CLASS_BULLSEYE);
	// The health comes straight from the convar text "0" given above; spawning does not raise it.
	EXPECT_EQ(bullseye->GetHealth(), 0);
	EXPECT_TRUE(bullseye->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_EQ(bullseye->BloodColor(), -1);
	EXPECT_FALSE(bullseye->UsePerfectAccuracy());
	CNPC_Bullseye* exact =
		MakeBullseye("exact", Vector(200, 100, 36), CNPC_Bullseye::SF_BULLSEYE_PERFECTACC | CNPC_Bullseye::SF_BULLSEYE_BLEED);
	EXPECT_TRUE(exact->UsePerfectAccuracy());
	EXPECT_EQ(exact->BloodColor(), 247);
	// The strider's focus is the same class under its own name.
	CBaseEntity* focus = CreateEntityByName("bullseye_strider_focus");
	ASSERT_NE(dynamic_cast<CNPC_Bullseye*>(focus), nullptr);
	UTIL_Remove(focus);
}

TEST_F(BullseyeTest, FlagsDecideWhoHurtsItAndWhetherItBleeds)
{
	CAI_BaseNPC* gunner = SpawnGenericNPC("gunner", Vector(-300, 200, 0));
	CDamageTarget* bystander = CreateDamageTarget("bystander", Vector(-300, -200, 0));
	// Each row gives the flags, who shoots and whom the gunner has as enemy, then the expected
	// loss out of 50 and whether a blood decal appears.
	struct Case
	{
		const char* what;
		int flags;
		bool npcAimsAtIt;
		bool fromNPC;
		int healthLost;
		bool bleeds;
	} cases[] = {
		{"plain, anyone", 0, false, false, 10, false},
		{"enemy-only, a non-NPC", CNPC_Bullseye::SF_BULLSEYE_ENEMYDAMAGEONLY, false, false, 0, false},
		{"enemy-only, an NPC aiming elsewhere", CNPC_Bullseye::SF_BULLSEYE_ENEMYDAMAGEONLY, false, true, 0, false},
		{"enemy-only, its own enemy", CNPC_Bullseye::SF_BULLSEYE_ENEMYDAMAGEONLY, true, true, 10, false},
		{"no damage, bleeding", CNPC_Bullseye::SF_BULLSEYE_NODAMAGE | CNPC_Bullseye::SF_BULLSEYE_BLEED, false, false, 0,
		 true},
		{"no damage, dry", CNPC_Bullseye::SF_BULLSEYE_NODAMAGE, false, false, 0, false},
	};
	for (const Case& c : cases)
	{
		// Near the office's east wall, where its blood lands.
		CNPC_Bullseye* bullseye = MakeBullseye("dummy", Vector(420, 0, 20), c.flags);
		// Enemy-only damage depends on the gunner's current enemy, so it is set or cleared for
		// each row.
		gunner->SetEnemy(c.npcAimsAtIt ? bullseye : nullptr);
		ClearEffectLines();
		CBaseEntity* shooter = c.fromNPC ? static_cast<CBaseEntity*>(gunner) : bystander;
		shooter->SetAbsOrigin(Vector(-300, 0, 0));
		Shoot(shooter, -250);
		// Sends the shooter back to its own side, so that gunner and bystander never share the
		// firing spot.
		shooter->SetAbsOrigin(Vector(-300, c.fromNPC ? 200 : -200, 0));
		EXPECT_EQ(50 - bullseye->GetHealth(), c.healthLost) << c.what;
		EXPECT_EQ(!EffectLines("te WorldDecal").empty(), c.bleeds) << c.what;
		UTIL_Remove(bullseye);
		// A tick lets the removal finish before the next row puts a new bullseye in the same
		// place.
		RunTicks(1);
	}
}

TEST_F(BullseyeTest, ItsDecalsGoOnTheWallBehindAndItsImpactsOnlyBeforeBrushes)
{
	// The office's east wall stands beyond x 480, far behind the bullseye.
	CNPC_Bullseye* bullseye = MakeBullseye("dummy", Vector(280, 0, 20), CNPC_Bullseye::SF_BULLSEYE_NODAMAGE);
	TraceResult incoming;
	incoming.startpos = Vector(-250, 0, 20);
	// x 264 is the near face of the box: the centre at 280 less 16.
	incoming.endpos = Vector(264, 0, 20);
	incoming.fraction = 0.5f;
	incoming.m_pEnt = bullseye;
	bullseye->DecalTrace(&incoming, "Impact.Concrete");
	std::vector<std::string> decals = EffectLines("te ");
	ASSERT_EQ(decals.size(), 1u);
	// A decal on the bullseye would sit near x 264; beyond 480 it can only have come from the
	// second trace.
	EXPECT_GT(TempEntValue(decals[0], "m_vecOrigin"), 480.0f) << decals[0];

	// Behind it the world: the impact is the bullseye's own; behind it another entity: none.
	ClearEffectLines();
	bullseye->ImpactTrace(&incoming, DMG_BULLET);
	EXPECT_EQ(EffectLines("effect Impact").size(), 1u);
	// At x 380 the crate stands between the bullseye and the wall, so the trace behind meets it
	// first and finds no brush.
	CreateDamageTarget("crate", Vector(380, 0, 0));
	ClearEffectLines();
	bullseye->ImpactTrace(&incoming, DMG_BULLET);
	EXPECT_TRUE(EffectLines("effect Impact").empty());
}

TEST_F(BullseyeTest, PainPartnersPassTheDamageOnAndARingEnds)
{
	CNPC_Bullseye* front = MakeBullseye("front", Vector(0, 0, 20), 0);
	CDamageTarget* partner = CreateDamageTarget("partner", Vector(0, 300, 0));
	front->SetPainPartner(partner);
	CTakeDamageInfo hit(partner, partner, 12.0f, DMG_BULLET);
	front->TakeDamage(hit);
	// The partner gets the full 12 in one record, while the bullseye's own share is 0 and its
	// health stays at 50.
	ASSERT_EQ(partner->m_taken.size(), 1u);
	EXPECT_EQ(partner->m_taken[0].GetDamage(), 12.0f);
	EXPECT_EQ(front->GetHealth(), 50);

	// Two bullseyes each other's partners: the record comes back to the first and stops.
	CNPC_Bullseye* back = MakeBullseye("back", Vector(0, -300, 20), 0);
	front->SetPainPartner(back);
	back->SetPainPartner(front);
	// The front passes the record to the back, which passes it to the front again; the front is
	// still passing, so it returns 0, and both finish with 0 damage of their own.
	front->TakeDamage(hit);
	back->TakeDamage(hit);
	EXPECT_EQ(front->GetHealth(), 50);
	EXPECT_EQ(back->GetHealth(), 50);
	EXPECT_EQ(partner->m_taken.size(), 1u);
}

TEST_F(BullseyeTest, TheListFindsInConesNewestFirstAndEmptiesAtLevelEnd)
{
	CBullseyeList& list = CBullseyeList::Get();
	// Counts are compared with this starting value, so bullseyes already in the level do no harm.
	int before = list.Count();
	CNPC_Bullseye* first = MakeBullseye("first", Vector(100, 0, 0), 0);
	CNPC_Bullseye* behind = MakeBullseye("behind", Vector(-100, 0, 0), 0);
	CNPC_Bullseye* last = MakeBullseye("last", Vector(200, 10, 0), 0);
	CNPC_Bullseye* far = MakeBullseye("far", Vector(900, 0, 0), 0);
	ASSERT_EQ(list.Count(), before + 4);
	CNPC_Bullseye* found[4] = {};
	EXPECT_EQ(list.FindInCone(found, 0, vec3_origin, Vector(1, 0, 0), 0.9f, 500.0f), 0);
	// The search meets "far" first and drops it, as 900 exceeds 500, then takes "last", whose
	// cosine is about 0.999, and stops at one.
	ASSERT_EQ(list.FindInCone(found, 1, vec3_origin, Vector(1, 0, 0), 0.9f, 500.0f), 1);
	EXPECT_EQ(found[0], last);
	// With room for four, "behind" still fails at cosine -1, which leaves "last" and "first".
	ASSERT_EQ(list.FindInCone(found, 4, vec3_origin, Vector(1, 0, 0), 0.9f, 500.0f), 2);
	EXPECT_EQ(found[1], first);
	(void)behind;
	(void)far;

	// A removed bullseye leaves the list.
	UTIL_Remove(last);
	// The entity leaves the list in its destructor, so the removal needs a tick to show in the
	// count.
	RunTicks(1);
	EXPECT_EQ(list.Count(), before + 3);
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
	EXPECT_EQ(list.Count(), 0);
	qv::LogCapture quiet;
	// Puts a running level back in place of the one this test ended.
	ASSERT_TRUE(TestHost().StartLevel("office1")) << TestHost().LastError();
}

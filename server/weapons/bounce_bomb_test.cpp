// The hopping mine with a test soldier and a connected player: dormant start,
// settling, its light for friends and foes, the jump, the cannon's grip and
// the jump's push.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/sprite.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entity/entitylist.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/entry/util.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "server/weapons/bounce_bomb.h"
#include "server/weapons/open_world_test_util.h"
#include "server/world/world.h"

namespace
{
// Tests drive a mine by calling its think, touch and grab methods directly, or by running host
// ticks, and then read its state, light, grip and flip count. Mine() spawns one that is still
// deploying, or dormant if disarmed, with its body frozen so that it stays where it was put.
// ArmedMine() goes straight to the armed state, while tests that need a real grip lay a solid
// floor, put the body to sleep and call SettleThink. The soldier class reports CLASS_COMBINE,
// which a mine takes for a friend until a player has placed it. The player waits far off until a
// test brings him near.
class CTestMineSoldier : public CTestSampleNPC
{
public:
	QV_CLASS(CTestMineSoldier, CTestSampleNPC);
	int Classify() override { return CLASS_COMBINE; }
};
// SpawnGenericNPC finds the soldier by this name, so it must match the string the tests pass.
QV_ENTITY_FACTORY(test_mine_soldier, CTestMineSoldier);

class MineTest : public OpenWorldTest
{
protected:
	void SetUp() override
	{
		OpenWorldTest::SetUp();
		player->SetAbsOrigin(Vector(2000, 0, 0));
	}

	static float Now() { return g_engineGlobals->curtime; }

	CBounceBomb* Mine(const Vector& origin, bool disarmed = false)
	{
		auto* mine = static_cast<CBounceBomb*>(CreateEntityByName("combine_mine"));
		mine->SetAbsOrigin(origin);
		// Key values go in before DispatchSpawn, because spawning already chooses between dormant
		// and deploying by them.
		if (disarmed)
			mine->KeyValue("StartDisarmed", "1");
		mine->KeyValue("OnPulledUp", "!self,FireUser1,,0,-1");
		DispatchSpawn(mine);
		// Without this the body would fall or be pushed between ticks, and the distances the tests
		// rely on would drift.
		if (IPhysicsObject* physics = mine->VPhysicsGetObject())
			physics->EnableMotion(false);
		return mine;
	}

	// Armed where it lies, as if it had settled.
	CBounceBomb* ArmedMine(const Vector& origin)
	{
		CBounceBomb* mine = Mine(origin);
		// SettleThink is not run, so this path needs neither a floor nor a sleeping body.
		mine->CloseHooks();
		mine->SetMineState(MINE_STATE_ARMED);
		return mine;
	}

	// The mine looks for the local player, as in a single-player game: the
	// program's four client slots are narrowed to one for the search.
	static void Search(CBounceBomb* mine)
	{
		const int slots = g_engineGlobals->maxClients;
		g_engineGlobals->maxClients = 1;
		mine->SearchThink();
		// Put back at once, so that just this one think sees a single slot.
		g_engineGlobals->maxClients = slots;
	}

	static color32 Light(CBounceBomb* mine)
	{
		// A mine without a sprite reads as all zeros; a test that must tell "no sprite" from
		// "black" looks at m_hSprite itself.
		CSprite* sprite = mine->m_hSprite.Get();
		return sprite ? sprite->m_clrRender : color32{0, 0, 0, 0};
	}

};
} // namespace

TEST_F(MineTest, AMineThatStartsDisarmedIsDormantDarkAndSilent)
{
	CBounceBomb* mine = Mine(Vector(0, 0, 0), true);
	EXPECT_EQ(mine->m_iMineState, MINE_STATE_DORMANT);
	EXPECT_EQ(mine->m_hSprite.Get(), nullptr);
	EXPECT_EQ(mine->m_LastSpriteColor.a, 0);
	RunTicks(20);
	EXPECT_EQ(mine->m_iMineState, MINE_STATE_DORMANT) << "no think wakes it";
	EXPECT_EQ(mine->m_hSprite.Get(), nullptr);

	// The control case: the same spawn without StartDisarmed deploys and is lit.
	CBounceBomb* live = Mine(Vector(300, 0, 0));
	EXPECT_EQ(live->m_iMineState, MINE_STATE_DEPLOY);
	EXPECT_EQ(Light(live).b, 255) << "blue while it settles";
}

TEST_F(MineTest, LandingOnALightPropOrADamageableThingHopsOffAndGivesUpAfterSixFlips)
{
	struct Case
	{
		const char* name;
		bool damageable;
		bool creature;
	} cases[] = {{"a creature below", true, true},
				 {"a light prop below", false, false},
				 {"an unhurtable creature's light shadow below", false, true}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CBaseEntity* below;
		if (c.creature)
		{
			below = SpawnGenericNPC(nullptr, Vector(600, 0, -80), {}, "test_mine_soldier");
			below->SetTakeDamage(c.damageable ? DAMAGEABLE_YES : DAMAGEABLE_NO);
			if (!c.damageable)
			{
				// These checks rule out the other reasons for a refusal: the creature cannot be
				// hurt and does not move by physics, so its body of at most 1000 mass units is
				// what is left to turn the mine away.
				ASSERT_NE(below->VPhysicsGetObject(), nullptr);
				ASSERT_LE(below->VPhysicsGetObject()->GetMass(), 1000.0f);
				ASSERT_NE(below->GetMoveType(), MOVETYPE_VPHYSICS);
			}
		}
		else
			below = Mine(Vector(600, 0, -40), true); // 40 mass units of physics
		CBounceBomb* mine = Mine(Vector(600, 0, 0));
		IPhysicsObject* physics = mine->VPhysicsGetObject();
		ASSERT_NE(physics, nullptr);
		for (int attempt = 1; attempt <= 7; ++attempt)
		{
			// A hop may wake the body, and each attempt is meant to start from a mine at rest.
			physics->Sleep();
			mine->SettleThink();
			// The count rises by one a call and stops at six: the sixth call gives 6, and so does
			// the seventh. The mine stays in the deploy state even after giving up.
			EXPECT_EQ(mine->m_iFlipAttempts, std::min(attempt, 6));
			EXPECT_EQ(mine->m_iMineState, MINE_STATE_DEPLOY);
		}
		EXPECT_EQ(mine->m_pConstraint, nullptr) << "never gripped";
		UTIL_Remove(mine);
		UTIL_Remove(below);
		// Removal is finished by the tick, so the next row finds the spot empty.
		RunTicks(1);
	}
}

TEST_F(MineTest, AMineSettlingBesideAnotherHopsAwayAndOneAloneGrips)
{
	// The floor's top is at 0 and the mines lie one unit above it, near enough for the hooks.
	TestHost().EngineTrace().AddWorldBox(Vector(-500, -500, -100), Vector(500, 500, 0), CONTAINS_SOLID);
	CBounceBomb* first = Mine(Vector(0, 0, 1));
	CBounceBomb* second = Mine(Vector(20, 0, 1));
	// Not a plain query: refusing the spot also makes the mine hop, which is why one flip is
	// counted before any SettleThink has run.
	EXPECT_FALSE(second->IsValidLocation());
	EXPECT_EQ(second->m_iFlipAttempts, 1);
	// The neighbour has to be gone before the first mine settles, or the same closeness would
	// count against that one too.
	UTIL_Remove(second);
	RunTicks(1);

	first->VPhysicsGetObject()->Sleep();
	first->SettleThink();
	EXPECT_EQ(first->m_iMineState, MINE_STATE_ARMED);
	EXPECT_NE(first->m_pConstraint, nullptr) << "the hooks' grip";
	EXPECT_EQ(first->m_iFlipAttempts, 0);
}

TEST_F(MineTest, ItGlowsGreenForASoldierRedForThePlayerAndJumpsAtHimClose)
{
	CBounceBomb* mine = ArmedMine(Vector(0, 0, 0));
	CAI_BaseNPC* soldier = SpawnGenericNPC(nullptr, Vector(200, 0, 0), {}, "test_mine_soldier");
	Search(mine);
	EXPECT_TRUE(mine->m_bAwake);
	EXPECT_EQ(mine->m_hNearestNPC.Get(), soldier);
	EXPECT_EQ(Light(mine).g, 255);
	EXPECT_EQ(Light(mine).r, 0);

	// With the soldier moved out of reach, the player is the nearest creature left.
	soldier->SetAbsOrigin(Vector(2000, 2000, 0));
	player->SetAbsOrigin(Vector(0, 200, 0));
	Search(mine);
	EXPECT_EQ(mine->m_hNearestNPC.Get(), player);
	EXPECT_EQ(Light(mine).r, 255);
	EXPECT_EQ(mine->m_iMineState, MINE_STATE_ARMED) << "a foe at 200 only wakes it";

	// The jump distance lies somewhere between 90 and 200 units; the test does not pin it closer.
	player->SetAbsOrigin(Vector(0, 90, 0));
	Search(mine);
	EXPECT_EQ(mine->m_iMineState, MINE_STATE_TRIGGERED);
	// A grip left in place would hold the mine down against its own jump.
	EXPECT_EQ(mine->m_pConstraint, nullptr);
}

// The mine sees from its origin on the ground, lifted only clear of the floor it rests a hair inside: a
// ledge a few units high just beside it hides a soldier it would see over from a few units up.
TEST_F(MineTest, ItLooksFromWhereItLiesSoLowCoverBesideItHidesASoldier)
{
	// The origin lies just under the floor's top at 0, so a look from exactly there would start
	// inside solid.
	CBounceBomb* mine = ArmedMine(Vector(0, 0, -1e-4f));
	const Vector eye = mine->EyePosition() - mine->GetAbsOrigin();
	EXPECT_EQ(eye.x, 0.0f);
	EXPECT_EQ(eye.y, 0.0f);
	EXPECT_LT(eye.z, 0.1f);
	TestHost().EngineTrace().AddWorldBox(Vector(-500, -500, -16), Vector(500, 500, 0), CONTAINS_SOLID);
	// The ledge ends at x = 14 and is 5 high. A line from the floor to a point 64 high and 200
	// away has climbed only about 4.5 by then, so it is blocked; from a height of 5 it would pass.
	TestHost().EngineTrace().AddWorldBox(Vector(4, -50, -10), Vector(14, 50, 5), CONTAINS_SOLID);
	CAI_BaseNPC* soldier = SpawnGenericNPC(nullptr, Vector(200, 0, 0), {}, "test_mine_soldier");
	Search(mine);
	EXPECT_FALSE(mine->m_bAwake);
	EXPECT_EQ(mine->m_hNearestNPC.Get(), nullptr);
	TestHost().EngineTrace().ClearWorld();
	// ClearWorld took the floor away too. It is laid again so that the two looks differ in nothing
	// but the ledge.
	TestHost().EngineTrace().AddWorldBox(Vector(-500, -500, -16), Vector(500, 500, 0), CONTAINS_SOLID);
	Search(mine);
	EXPECT_EQ(mine->m_hNearestNPC.Get(), soldier) << "in the open, from the floor it rests in, it sees him";
	TestHost().EngineTrace().ClearWorld();
}

TEST_F(MineTest, APlayerPlacedMineSwapsFriendsAndFoes)
{
	CBounceBomb* mine = Mine(Vector(0, 0, 0));
	CAI_BaseNPC* soldier = SpawnGenericNPC(nullptr, Vector(400, 0, 0), {}, "test_mine_soldier");
	EXPECT_TRUE(mine->IsFriend(soldier));
	EXPECT_FALSE(mine->IsFriend(player));
	// A grab followed by a release is what marks the mine as the player's.
	mine->OnPhysGunPickup(player, 0);
	EXPECT_TRUE(mine->m_bHeldByPhysgun);
	mine->OnPhysGunDrop(player, 2);
	EXPECT_TRUE(mine->m_bPlacedByPlayer);
	// It has to settle anew where it was put down, now with the sides swapped.
	EXPECT_EQ(mine->m_iMineState, MINE_STATE_DEPLOY);
	EXPECT_FALSE(mine->IsFriend(soldier));
	EXPECT_TRUE(mine->IsFriend(player));
}

TEST_F(MineTest, HeldArmedForASecondItTearsLooseOnce)
{
	TestHost().EngineTrace().AddWorldBox(Vector(-500, -500, -100), Vector(500, 500, 0), CONTAINS_SOLID);
	CBounceBomb* mine = Mine(Vector(0, 0, 1));
	// ArmedMine will not do here: the test needs a constraint that can be torn.
	mine->VPhysicsGetObject()->Sleep();
	mine->SettleThink();
	ASSERT_EQ(mine->m_iMineState, MINE_STATE_ARMED);
	ASSERT_NE(mine->m_pConstraint, nullptr);

	mine->OnPhysGunPickup(player, 0);
	EXPECT_EQ(Light(mine).r, 255);
	EXPECT_EQ(Light(mine).g, 255) << "yellow while held";
	const float grabbed = Now();
	int pulled = 0;
	while (Now() - grabbed < 1.5f)
	{
		RunTicks(1);
		// Only the first captive tick is timed, so the measured time is that of the change; the
		// tolerance allows for ticks and thinks not falling exactly on the second.
		if (mine->m_iMineState == MINE_STATE_CAPTIVE && pulled == 0)
		{
			pulled = 1;
			EXPECT_NEAR(Now() - grabbed, 1.0f, 0.15f);
		}
	}
	EXPECT_EQ(pulled, 1);
	EXPECT_EQ(mine->m_iMineState, MINE_STATE_CAPTIVE);
	EXPECT_EQ(mine->m_pConstraint, nullptr);
}

TEST_F(MineTest, AfterItsJumpItIgnoresTheWorldForASecondButNotACreature)
{
	CBounceBomb* mine = ArmedMine(Vector(0, 0, 0));
	mine->SetMineState(MINE_STATE_TRIGGERED);
	mine->ExplodeTouch(GetWorldEntity());
	EXPECT_FALSE(mine->IsMarkedForDeletion());
	CAI_BaseNPC* soldier = SpawnGenericNPC(nullptr, Vector(40, 0, 0), {}, "test_mine_soldier");
	mine->ExplodeTouch(soldier);
	EXPECT_TRUE(mine->IsMarkedForDeletion());

	CBounceBomb* late = ArmedMine(Vector(500, 0, 0));
	late->SetMineState(MINE_STATE_TRIGGERED);
	// This is a point in time, not a length. Setting it just behind the clock stands for the
	// waited second without ticks in which the mine could move or think.
	late->m_flIgnoreWorldTime = Now() - 0.01f;
	late->ExplodeTouch(GetWorldEntity());
	EXPECT_TRUE(late->IsMarkedForDeletion()) << "the world counts once the second is over";
}

TEST_F(MineTest, ItsBlastDealsDamageWithoutLightSparksOrSmoke)
{
	CBounceBomb* mine = ArmedMine(Vector(0, 0, 0));
	mine->ExplodeThink();
	EXPECT_TRUE(mine->IsMarkedForDeletion());
	CBaseEntity* blast = gEntList.FindEntityByClassname(nullptr, "env_explosion");
	ASSERT_NE(blast, nullptr);
	// The mask looks at six bits: 0x400, 0x20 and 0x8 must be set, the lowest three clear. Other
	// flags are left open.
	EXPECT_EQ(blast->m_spawnflags & 0x42F, 0x428) << "damage on; no dynamic light, sparks or smoke";
}

TEST_F(MineTest, TheJumpsPushNeedsPositiveGravity)
{
	struct Row
	{
		float gravity;
		float impulse;
	} rows[] = {{600.0f, 40.0f * 600.0f * std::sqrt(100.0f / 300.0f)}, {0.0f, 0.0f}, {-600.0f, 0.0f}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.gravity);
		// The expected push is mass x gravity x fall time, and 300 is half the gravity of 600: 600
		// x sqrt(100 / 300) is about 346 units a second, times 40 about 13856. Zero gravity would
		// divide by zero and a negative one would take the root of a negative number, so both must
		// give 0.
		const float impulse = CBounceBomb::JumpImpulse(40.0f, 100.0f, row.gravity);
		EXPECT_TRUE(std::isfinite(impulse));
		EXPECT_NEAR(impulse, row.impulse, 0.5f);
	}

	// With no gravity the mine still jumps through its think: spin, no push, no fault.
	ConVarValue noGravity("sv_gravity", "0");
	CBounceBomb* mine = ArmedMine(Vector(0, 0, 0));
	mine->SetMineState(MINE_STATE_TRIGGERED);
	mine->BounceThink();
	Vector velocity;
	mine->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	// A push that was infinite or not a number would show up in the body's velocity.
	EXPECT_TRUE(std::isfinite(velocity.z));
}

TEST_F(MineTest, AnArmedMineKeepsItsGripAndItsLightThroughASavedGame)
{
	TestHost().EngineTrace().AddWorldBox(Vector(-500, -500, -100), Vector(500, 500, 0), CONTAINS_SOLID);
	CBounceBomb* mine = Mine(Vector(0, 0, 1));
	// After the reload the old pointer must not be used; the name is how the restored mine is
	// found.
	mine->KeyValue("targetname", "mine");
	mine->VPhysicsGetObject()->Sleep();
	mine->SettleThink();
	ASSERT_NE(mine->m_pConstraint, nullptr);
	mine->UpdateLight(true, 255, 0, 0, 190);
	RunTicks(1);

	// A fatal failure inside a helper only leaves the helper; the wrapper lets it end this test as
	// well.
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	auto* restored = dynamic_cast<CBounceBomb*>(gEntList.FindEntityByName(nullptr, "mine"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->m_iMineState, MINE_STATE_ARMED);
	EXPECT_NE(restored->m_pConstraint, nullptr) << "the hooks' grip comes back";
	ASSERT_NE(restored->m_hSprite.Get(), nullptr);
	EXPECT_EQ(restored->m_LastSpriteColor.r, 255);
	EXPECT_EQ(restored->m_LastSpriteColor.g, 0);
}

TEST_F(MineTest, AMineNearAMineSpotHintMovesOnAndOneBeyondItsReachStays)
{
	HintNodeData data;
	data.vecPosition = Vector(1000, 1000, 0);
	data.nHintType = 15;
	ASSERT_NE(CAI_HintManager::CreateHint(&data), nullptr);
	// One distance on either side of the hint's reach, which therefore lies between 170 and 190
	// units.
	const struct
	{
		float distance;
		bool valid;
	} rows[] = {{170.0f, false}, {190.0f, true}};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.distance);
		CBounceBomb* mine = Mine(Vector(1000 + row.distance, 1000, 0));
		EXPECT_EQ(mine->IsValidLocation(), row.valid);
		EXPECT_EQ(mine->m_iFlipAttempts, row.valid ? 0 : 1);
		// The next mine lands 20 units from this one, close enough for a neighbour alone to make
		// it hop.
		UTIL_Remove(mine);
		RunTicks(1);
	}
}

// The barnacle under the in-process host: what its tongue takes from the column
// below it, the tongue's spring and search aids, lifting and biting a player
// who is held and let go through his own interaction handling, tasting and
// spitting a crate, dying, and the interaction ids that the other characters
// answer.
#include "server/npc_creatures/npc_barnacle.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_physics.h"
#include "server/ai/ai_basehumanoid.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/damage_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/physics/ragdoll_prop.h"
#include "server/npc_creatures/creature_test_util.h"
#include "server/player/player.h"
#include "server/world/world.h"
#include "shared/entity/entity_consts.h"

namespace
{
constexpr int kPlayerOnBarnacle = 0x20;

// A humanoid with the sample body, to see how the humanoid layer answers a barnacle.
class CBarnacleTestHumanoid : public CAI_BaseHumanoid
{
public:
	QV_CLASS(CBarnacleTestHumanoid, CAI_BaseHumanoid);
	void Spawn() override
	{
		GiveSampleBody(this);
		SetHealth(100);
		InitializeNPC();
	}
	int Classify() override { return 0; }
};
QV_ENTITY_FACTORY(test_barnacle_humanoid, CBarnacleTestHumanoid);

// A ragdoll-bodied character that counts as a zombie, which barnacles will not eat.
class CBarnacleTestZombieBody : public CAI_BaseNPC
{
public:
	QV_CLASS(CBarnacleTestZombieBody, CAI_BaseNPC);
	void Spawn() override
	{
		PrecacheModel("models/characters/mannequin.mdl");
		SetModel("models/characters/mannequin.mdl");
		UTIL_SetSize(this, Vector(-16, -16, 0), Vector(16, 16, 72));
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_STEP);
		SetHealth(50);
		InitializeNPC();
	}
	int Classify() override { return 19; }
};
QV_ENTITY_FACTORY(test_barnacle_zombie_body, CBarnacleTestZombieBody);

class BarnacleTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		vars.emplace_back(std::make_unique<ConVarValue>("sk_barnacle_health", "35"));
	}
	void TearDown() override
	{
		if (connected)
			TestHost().Clients().Disconnect(1, "done");
		vars.clear();
		EntityLevelTest::TearDown();
	}

	// A barnacle on a ceiling at the height given, over the office's floor at 0.
	CNPC_Barnacle* MakeBarnacle(float height, int spawnFlags = 0)
	{
		return SpawnCreature<CNPC_Barnacle>("npc_barnacle", Vector(0, 0, height), {}, spawnFlags);
	}
	CBaseEntity* MakeCrate(const Vector& origin, float mass = 0.0f)
	{
		CBaseEntity* crate = CreateEntityByName("prop_physics");
		crate->KeyValue("model", "models/props/crate.mdl");
		crate->SetAbsOrigin(origin);
		qv::LogCapture quiet;
		DispatchSpawn(crate);
		crate->Activate();
		if (mass > 0.0f && crate->VPhysicsGetObject())
			crate->VPhysicsGetObject()->SetMass(mass);
		return crate;
	}
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Prey"));
		connected = true;
		auto* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		if (player)
			player->SetAbsOrigin(origin);
		return player;
	}
	static int Gibs() { return CountEntitiesOfClass("gib"); }

	std::vector<std::unique_ptr<ConVarValue>> vars;
	bool connected = false;
};
} // namespace

TEST_F(BarnacleTest, TheTongueHangsToItsRestingPlaceOnASpringThatGravitySags)
{
	CNPC_Barnacle* barnacle = MakeBarnacle(128.0f);
	ASSERT_NE(barnacle, nullptr);
	// The floor is 128 below; the tip rests 16 above it.
	EXPECT_NEAR(barnacle->Altitude(), 112.0f, 0.1f);
	ASSERT_NE(barnacle->TongueRoot(), nullptr);
	ASSERT_NE(barnacle->TongueTip(), nullptr);
	EXPECT_EQ(barnacle->TongueRoot()->GetMoveType(), MOVETYPE_NONE);
	EXPECT_TRUE(barnacle->TongueTip()->GetEffects() & EFFECTF_NODRAW);

	// The spring is set shorter than the altitude by g x 100 x 0.0001 + 4: ten units at the usual gravity.
	EXPECT_FLOAT_EQ(CNPC_Barnacle::TongueSag(600.0f), 10.0f);
	EXPECT_FLOAT_EQ(CNPC_Barnacle::TongueSag(800.0f), 12.0f);
	auto* spring = static_cast<CHostSpring*>(barnacle->TongueTip()->GetSpring());
	ASSERT_NE(spring, nullptr);
	RunTicks(40);
	EXPECT_NEAR(spring->m_params.naturalLength, 102.0f, 0.1f);
	EXPECT_FLOAT_EQ(spring->m_params.constant, 10000.0f);
}

TEST_F(BarnacleTest, ATipMadeAtItsRootHasASpringOfNoLengthThatGoesOnceHowEverOftenDestroyed)
{
	CBarnacleTongueTip* root = nullptr;
	CBarnacleTongueTip* tip = nullptr;
	{
		qv::LogCapture latePrecache;
		root = CBarnacleTongueTip::CreateTongueRoot(Vector(0, 0, 100), QAngle(90, 0, 0));
		tip = CBarnacleTongueTip::CreateTongueTip(nullptr, root, Vector(0, 0, 100), QAngle(0, 0, 0));
	}
	ASSERT_NE(root, nullptr);
	ASSERT_NE(tip, nullptr);
	auto* spring = static_cast<CHostSpring*>(tip->GetSpring());
	ASSERT_NE(spring, nullptr);
	EXPECT_FLOAT_EQ(spring->m_params.naturalLength, 0.0f);
	EXPECT_FLOAT_EQ(root->VPhysicsGetObject()->GetMass(), 50000.0f);
	EXPECT_FLOAT_EQ(tip->VPhysicsGetObject()->GetMass(), 100.0f);
	EXPECT_EQ(tip->VPhysicsGetObject()->GetCallbackFlags() & 0x1000, 0);
	EXPECT_FALSE(tip->m_hBarnacle.Get());

	tip->DestroySpring();
	EXPECT_EQ(tip->GetSpring(), nullptr);
	tip->DestroySpring();
	UTIL_Remove(tip);
	UTIL_Remove(root);
	RunTicks(2);
	EXPECT_EQ(CountEntitiesOfClass("npc_barnacle_tongue_tip"), 0);
}

TEST_F(BarnacleTest, TheEnumeratorStopsAtItsCapacityAndTheFilterAlwaysHitsItsExtraEntity)
{
	std::vector<CBaseEntity*> crates;
	for (int i = 0; i < 12; ++i)
		crates.push_back(MakeCrate(Vector(-200, -200 + 40.0f * i, 0)));
	for (int capacity : {0, 1, 10, 20})
	{
		CBaseEntity* list[20] = {};
		CTongueEntitiesEnum found(list, capacity);
		partition->EnumerateElementsInBox(SPATIAL_SERVER_SOLID_EDICTS, Vector(-220, -220, 0), Vector(-180, 260, 40),
										  false, &found);
		EXPECT_EQ(found.GetCount(), std::min(capacity, 12)) << capacity;
		for (int i = found.GetCount(); i < 20; ++i)
			EXPECT_EQ(list[i], nullptr) << "written past the count at " << i;
	}

	// The pass entity is skipped by the simple rules, but not when it is also the one always hit.
	CBaseEntity* crate = crates[0];
	CBarnacleTongueFilter plain(nullptr, crate, 0);
	CBarnacleTongueFilter always(crate, crate, 0);
	EXPECT_FALSE(plain.ShouldHitEntity(crate, 0x400b));
	EXPECT_TRUE(always.ShouldHitEntity(crate, 0x400b));
}

TEST_F(BarnacleTest, TheColumnSearchTakesHatedCharactersLightObjectsAndItemsRightUnderTheMouth)
{
	CNPC_Barnacle* barnacle = MakeBarnacle(128.0f);
	ASSERT_NE(barnacle, nullptr);
	struct Case
	{
		const char* what;
		float mass;		// a crate of this mass; 0: a character
		Vector offset;	// of the crate's centre from the barnacle's axis
		bool trigger;	// the crate has pick-up bounds, as items do
		int disposition; // of the barnacle towards the character
		bool taken;
	} cases[] = {
		{"crate of 70", 70.0f, Vector(0, 0, 0), false, 0, true},
		{"crate of 71", 71.0f, Vector(0, 0, 0), false, 0, false},
		{"item 16 off the axis", 30.0f, Vector(10, 6, 0), true, 0, true},
		{"item 17 off the axis", 30.0f, Vector(10, 7, 0), true, 0, false},
		{"crate 17 off the axis", 30.0f, Vector(10, 7, 0), false, 0, true},
		{"hated character", 0.0f, Vector(0, 0, 0), false, D_HT, true},
		{"neutral character", 0.0f, Vector(0, 0, 0), false, D_NU, false},
		{"liked character", 0.0f, Vector(0, 0, 0), false, D_LI, false},
	};
	for (const Case& c : cases)
	{
		CBaseEntity* thing = nullptr;
		if (c.mass > 0.0f)
		{
			thing = MakeCrate(c.offset, c.mass);
			if (c.trigger)
				thing->AddSolidFlags(SOLIDF_TRIGGER);
		}
		else
		{
			thing = SpawnGenericNPC(nullptr, c.offset, {}, "npc_sample");
			barnacle->AddEntityRelationship(thing, c.disposition, 0);
		}
		float length = 0.0f;
		EXPECT_EQ(barnacle->FindPreyUnderTongue(&length) == thing, c.taken) << c.what;
		EXPECT_NEAR(length, 112.0f, 0.1f) << c.what;
		UTIL_Remove(thing);
		RunTicks(1);
	}
}

TEST_F(BarnacleTest, TheLastThingSpatOutStopsTheTongueAndIsNotTakenAgain)
{
	CNPC_Barnacle* barnacle = MakeBarnacle(128.0f);
	CBaseEntity* crate = MakeCrate(Vector(0, 0, 0));
	ASSERT_NE(barnacle, nullptr);
	barnacle->m_hLastSpitEnemy = crate;
	float length = 0.0f;
	barnacle->FindPreyUnderTongue(&length);
	// The crate's top is 32 above the floor: the tongue stops 16 above it.
	EXPECT_NEAR(length, 80.0f, 0.1f);
	RunTicks(100);
	EXPECT_EQ(barnacle->GetEnemy(), nullptr);
	EXPECT_NEAR(barnacle->Altitude(), 80.0f, 0.1f);
}

TEST_F(BarnacleTest, TheInteractionIdsAreTheOnesThePlayerAndTheHumanoidsAnswer)
{
	CNPC_Barnacle* barnacle = MakeBarnacle(128.0f);
	ASSERT_NE(barnacle, nullptr);
	ASSERT_GT(g_interactionBarnacleDangle, 0);
	EXPECT_EQ(g_interactionBarnacleRelease, g_interactionBarnacleDangle + 1);
	EXPECT_EQ(g_interactionBarnacleGrab, g_interactionBarnacleDangle + 2);

	CBasePlayer* player = ConnectPlayer(Vector(300, 0, 0));
	ASSERT_NE(player, nullptr);
	EXPECT_FALSE(player->HandleInteraction(g_interactionBarnacleDangle, nullptr, barnacle));
	EXPECT_TRUE(player->HandleInteraction(g_interactionBarnacleGrab, nullptr, barnacle));
	EXPECT_TRUE(player->m_afPhysicsFlags & kPlayerOnBarnacle);
	EXPECT_TRUE(player->HandleInteraction(g_interactionBarnacleRelease, nullptr, barnacle));
	EXPECT_FALSE(player->m_afPhysicsFlags & kPlayerOnBarnacle);
	EXPECT_EQ(player->GetMoveType(), MOVETYPE_WALK);

	auto* humanoid = static_cast<CBarnacleTestHumanoid*>(CreateEntityByName("test_barnacle_humanoid"));
	humanoid->SetAbsOrigin(Vector(-300, 0, 0));
	{
		qv::LogCapture quiet;
		DispatchSpawn(humanoid);
	}
	EXPECT_TRUE(humanoid->HandleInteraction(g_interactionBarnacleDangle, nullptr, barnacle));
	EXPECT_EQ(humanoid->GetCurSchedule(), nullptr);
	// A neck broken by the grab: the NPC base stops the humanoid's thinking.
	EXPECT_TRUE(humanoid->HandleInteraction(g_interactionBarnacleGrab, nullptr, barnacle));
	EXPECT_TRUE(humanoid->HandleInteraction(g_interactionBarnacleRelease, nullptr, barnacle));
	EXPECT_TRUE(humanoid->IsEFlagSet(EFLAG_KILLME));
	EXPECT_FALSE(humanoid->HandleInteraction(g_interactionBarnacleGrab + 1000, nullptr, barnacle));
}

TEST_F(BarnacleTest, APlayerIsPulledUpBittenUntilTheBarnacleDiesAndThenLetGo)
{
	CNPC_Barnacle* barnacle = MakeBarnacle(300.0f);
	ASSERT_NE(barnacle, nullptr);
	// Off the axis (his box still reaches into the column): the grab brings him in to twenty.
	CBasePlayer* player = ConnectPlayer(Vector(23, 0, 0));
	ASSERT_NE(player, nullptr);
	barnacle->AddEntityRelationship(player, D_HT, 0);
	const int health = player->GetHealth();

	RunTicks(40);
	ASSERT_EQ(barnacle->GetEnemy(), player);
	EXPECT_TRUE(player->m_afPhysicsFlags & kPlayerOnBarnacle);
	// Placed under the mouth, where his box fits.
	EXPECT_NEAR(std::hypot(player->GetAbsOrigin().x, player->GetAbsOrigin().y), 0.0f, 0.01f);
	EXPECT_TRUE(barnacle->m_bLiftingPrey);
	// His eyes are 236 units from the mouth: the pull is slowed so that the lift still takes three seconds.
	EXPECT_NEAR(barnacle->m_flBarnaclePullSpeed, 236.0f / 3.0f, 0.05f);

	// Up he goes until his eyes are 85 below the barnacle; then the bites begin.
	const float start = player->GetAbsOrigin().z;
	for (int i = 0; i < 800 && barnacle->m_bLiftingPrey; ++i)
		RunTicks(1);
	EXPECT_FALSE(barnacle->m_bLiftingPrey);
	EXPECT_GT(player->GetAbsOrigin().z, start + 100.0f);
	EXPECT_GT(300.0f - player->EyePosition().z, 80.0f);
	RunTicks(150);
	EXPECT_LT(player->GetHealth(), health);
	EXPECT_EQ((health - player->GetHealth()) % 15, 0);
	EXPECT_EQ(barnacle->GetEnemy(), player);

	// One blow of a club kills it, whatever its health; the player drops free.
	barnacle->TakeDamage(CTakeDamageInfo(player, player, 1.0f, DMG_CLUB));
	EXPECT_NE(barnacle->GetLifeState(), LIFESTATE_ALIVE);
	EXPECT_EQ(barnacle->GetEnemy(), nullptr);
	EXPECT_FALSE(player->m_afPhysicsFlags & kPlayerOnBarnacle);
	EXPECT_EQ(player->GetMoveType(), MOVETYPE_WALK);
}

TEST_F(BarnacleTest, ACrateIsLiftedShakenSixTimesThenSpatOutAndNotTakenAgain)
{
	CNPC_Barnacle* barnacle = MakeBarnacle(300.0f);
	CBaseEntity* crate = MakeCrate(Vector(0, 0, 0));
	ASSERT_NE(barnacle, nullptr);
	RunTicks(40);
	ASSERT_EQ(barnacle->GetEnemy(), crate);
	EXPECT_NE(barnacle->Constraint(), nullptr);
	// Nobody watches: the grab's think put the next one a second or more away.
	RunTicks(110);
	EXPECT_TRUE(crate->IsEFlagSet(0x100000));
	EXPECT_LT(barnacle->Altitude(), 300.0f);

	std::vector<float> shakes;
	for (int i = 0; i < 1500 && barnacle->GetEnemy(); ++i)
	{
		const int before = barnacle->m_nShakeCount;
		RunTicks(1);
		if (barnacle->m_nShakeCount != before)
			shakes.push_back(barnacle->Altitude());
	}
	ASSERT_EQ(shakes.size(), 6u);
	// The altitude alternates between fifteen below the bite height and the bite height.
	for (size_t i = 0; i < shakes.size(); ++i)
		EXPECT_FLOAT_EQ(shakes[i], (i % 2 == 0) ? 70.0f : 55.0f) << i;
	EXPECT_EQ(barnacle->GetEnemy(), nullptr);
	EXPECT_EQ(barnacle->m_hLastSpitEnemy.Get(), crate);
	EXPECT_EQ(barnacle->Constraint(), nullptr);
	EXPECT_FALSE(crate->IsEFlagSet(0x100000));
	RunTicks(100);
	EXPECT_NE(barnacle->GetEnemy(), crate);
}

TEST_F(BarnacleTest, DeathRestsTheTongueLowerUnderALowCeilingAndGibsHalfTheTimeWhenFlagged)
{
	struct
	{
		float length;
		bool hit;
		float rest;
	} rests[] = {
		{256.0f, false, 164.0f}, {242.0f, true, 164.0f}, {241.0f, true, 163.0f},
		{200.0f, true, 122.0f},	 {100.0f, true, 50.0f},	 {0.0f, true, 0.0f},
	};
	for (const auto& r : rests)
		EXPECT_FLOAT_EQ(CNPC_Barnacle::DeathRestHeight(r.length, r.hit), r.rest) << r.length;

	int gibbedPlain = 0, gibbedFlagged = 0;
	for (int i = 0; i < 16; ++i)
	{
		for (bool flagged : {false, true})
		{
			CNPC_Barnacle* barnacle = MakeBarnacle(128.0f, flagged ? SF_BARNACLE_AMBUSH : 0);
			const int before = Gibs();
			barnacle->TakeDamage(CTakeDamageInfo(GetWorldEntity(), GetWorldEntity(), 1.0f, DMG_CLUB));
			(flagged ? gibbedFlagged : gibbedPlain) += Gibs() > before;
			UTIL_Remove(barnacle);
			RunTicks(1);
		}
	}
	EXPECT_EQ(gibbedPlain, 16);
	EXPECT_GT(gibbedFlagged, 2);
	EXPECT_LT(gibbedFlagged, 14);
}

TEST_F(BarnacleTest, ANPCIsHauledUpAsARagdollAndSwallowedButAZombieIsSpatOutUnbitten)
{
	struct
	{
		bool zombie;
		const char* swallowMode; // "npc_barnacle_swallow": the swallowed prey bleeds
	} rows[] = {{false, "0"}, {true, "0"}, {false, "1"}};
	for (const auto& row : rows)
	{
		const bool zombie = row.zombie;
		const bool bleeding = row.swallowMode[0] == '1';
		ConVarValue swallowMode("npc_barnacle_swallow", row.swallowMode);
		CNPC_Barnacle* barnacle = MakeBarnacle(300.0f);
		// A body with ragdoll pieces, so that the tongue has something to hold.
		CAI_BaseNPC* prey = zombie ? SpawnCreature<CAI_BaseNPC>("test_barnacle_zombie_body", Vector(0, 0, 0))
								   : SpawnGenericNPC(nullptr, Vector(0, 0, 0), {{"model", "models/characters/mannequin.mdl"}});
		ASSERT_NE(prey, nullptr);
		barnacle->AddEntityRelationship(prey, D_HT, 0);
		TestHost().EngineSound().m_log.clear();
		bool ragdolled = false, swallowing = false, digesting = false, hidden = false;
		int swallowTicks = 0;
		ClearEffectLines();
		auto done = [&] { return zombie ? barnacle->m_hLastSpitEnemy.IsValid() : digesting && !barnacle->Ragdoll(); };
		for (int i = 0; i < 3000 && !done(); ++i)
		{
			RunTicks(1);
			swallowTicks += barnacle->m_bSwallowingPrey;
			ragdolled = ragdolled || barnacle->Ragdoll() != nullptr;
			hidden = hidden || (barnacle->Ragdoll() && (prey->GetEffects() & EFFECTF_NODRAW));
			swallowing = swallowing || barnacle->m_bSwallowingPrey;
			digesting = digesting || barnacle->m_flDigestFinish > 0.0f;
		}
		EXPECT_TRUE(ragdolled) << zombie;
		EXPECT_TRUE(hidden) << zombie;
		EXPECT_EQ(swallowing, !zombie);
		EXPECT_EQ(digesting, !zombie);
		int bites = 0;
		for (const std::string& line : TestHost().EngineSound().m_log)
			bites += line.find("NPC_Barnacle.FinalBite") != std::string::npos;
		EXPECT_EQ(bites, zombie ? 0 : 1);
		// Bleeding while it goes down, a spray at most every 0.2 s (and one at the bite).
		const size_t sprays = EffectLines("bloodspray").size() + EffectLines("effect bloodspray").size();
		if (bleeding)
		{
			EXPECT_GE(sprays, 2u);
			EXPECT_LE(sprays, static_cast<size_t>(swallowTicks * 0.015f / 0.2f) + 2u);
		}
		else
		{
			EXPECT_EQ(sprays, 0u);
		}
		EXPECT_EQ(barnacle->Ragdoll(), nullptr) << zombie;
		EXPECT_EQ(barnacle->GetEnemy(), nullptr) << zombie;
		// The tongue hangs free on its spring again, a little slacker than before.
		IPhysicsObject* tip = barnacle->TongueTip()->VPhysicsGetObject();
		EXPECT_EQ(tip->GetShadowPosition(nullptr, nullptr), 0);
		EXPECT_EQ(barnacle->TongueTip()->GetMoveType(), MOVETYPE_VPHYSICS);
		EXPECT_FLOAT_EQ(static_cast<CHostSpring*>(barnacle->TongueTip()->GetSpring())->m_params.constant, 7000.0f);
		UTIL_Remove(barnacle);
		RunTicks(2);
	}
}

TEST_F(BarnacleTest, ASavedGameBringsBackTheTongueAndItsHoldOnACrateWithoutMakingAnother)
{
	CNPC_Barnacle* barnacle = MakeBarnacle(300.0f);
	CBaseEntity* crate = MakeCrate(Vector(0, 0, 0));
	ASSERT_NE(barnacle, nullptr);
	RunTicks(150);
	ASSERT_EQ(barnacle->GetEnemy(), crate);
	ASSERT_NE(barnacle->Constraint(), nullptr);
	const float altitude = barnacle->Altitude();
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	SwitchTheAIBackOnAfterTheLoad();

	auto* restored = dynamic_cast<CNPC_Barnacle*>(gEntList.FindEntityByClassname(nullptr, "npc_barnacle"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(CountEntitiesOfClass("npc_barnacle_tongue_tip"), 2);
	ASSERT_NE(restored->TongueTip(), nullptr);
	ASSERT_NE(restored->TongueRoot(), nullptr);
	EXPECT_NE(restored->TongueTip()->GetSpring(), nullptr);
	EXPECT_NE(restored->Constraint(), nullptr);
	EXPECT_FLOAT_EQ(restored->Altitude(), altitude);
	ASSERT_NE(restored->GetEnemy(), nullptr);
	EXPECT_STREQ(restored->GetEnemy()->GetClassname(), "prop_physics");
	RunTicks(100);
	EXPECT_LT(restored->Altitude(), altitude);
}

TEST_F(BarnacleTest, APlayerWhoCannotBePutUnderTheMouthIsDrawnToTwentyUnitsFromIt)
{
	// A post beside the axis: the player's box fits neither under the mouth nor 24 units higher.
	TestHost().EngineTrace().AddWorldBox(Vector(-14, -4, 0), Vector(-10, 4, 100), 1);
	CNPC_Barnacle* barnacle = MakeBarnacle(300.0f);
	CBasePlayer* player = ConnectPlayer(Vector(23, 0, 0));
	ASSERT_NE(player, nullptr);
	barnacle->AddEntityRelationship(player, D_HT, 0);
	RunTicks(40);
	ASSERT_EQ(barnacle->GetEnemy(), player);
	EXPECT_NEAR(std::hypot(player->GetAbsOrigin().x, player->GetAbsOrigin().y), 20.0f, 0.01f);
}

// Killed while it swallows a body whose owner is gone, the barnacle lets the body become loose debris at the
// tongue's tip; the body stays tied to the tip until the tip goes.
TEST_F(BarnacleTest, KilledWhileSwallowingTheBodyStaysTiedToTheTip)
{
	CNPC_Barnacle* barnacle = MakeBarnacle(300.0f);
	CAI_BaseNPC* prey = SpawnGenericNPC(nullptr, Vector(0, 0, 0), {{"model", "models/characters/mannequin.mdl"}});
	ASSERT_NE(prey, nullptr);
	barnacle->AddEntityRelationship(prey, D_HT, 0);
	for (int i = 0; i < 3000 && !barnacle->m_bSwallowingPrey; ++i)
		RunTicks(1);
	ASSERT_TRUE(barnacle->m_bSwallowingPrey) << "bitten, the body goes down";
	// The map takes the victim away; the barnacle is left with the body it swallows and no enemy.
	UTIL_Remove(prey);
	RunTicks(1);
	ASSERT_EQ(barnacle->GetEnemy(), nullptr);
	auto* body = dynamic_cast<CRagdollPropAttached*>(barnacle->Ragdoll());
	ASSERT_NE(body, nullptr);
	ASSERT_TRUE(body->IsAttached());
	barnacle->TakeDamage(CTakeDamageInfo(barnacle, barnacle, 10000.0f, DMG_CLUB));
	RunTicks(3);
	EXPECT_EQ(body->GetMoveType(), MOVETYPE_VPHYSICS);
	EXPECT_EQ(body->GetCollisionGroup(), 1) << "debris";
	EXPECT_TRUE(body->IsAttached()) << "still on the tongue's tip";
}


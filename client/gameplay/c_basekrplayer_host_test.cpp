// The base game's client player and the push-away under the host: steering
// around NPCs, the nearby-character query it runs, the field-of-view floor, and
// the push away from light props, each against a partition of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/c_descfield.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/client_host_test_util.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/physics/c_playerandobjectenumerator.h"
#include "client/view/cliententitylist.h"
#include "client/player/c_ai_basenpc.h"
#include "client/player/movehelper_client.h"
#include "client/physics/multiplayer_physics.h"
#include "client/player/input.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_partition.h"
#include "shared/gameplay/ammodef.h"
#include "shared/movement/player_consts.h"
#include "shared/entry/usercmd.h"

namespace
{
// A prop with physics: its mode and mass.
class TestProp : public C_BaseEntity, public IMultiplayerPhysics
{
public:
	explicit TestProp(float mass) : m_mass(mass) { InitializeAsClientEntity(nullptr, 0); }
	int GetMultiplayerPhysicsMode() override { return mode; }
	float GetMass() override { return m_mass; }
	bool IsAsleep() override { return false; }
	int mode = 1;

private:
	float m_mass;
};

// A level with a local player, and a partition of the test's own in place of the engine's.
class KRPlayerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("movement_demo"));
		ClientTestHost().RunTicks(2);
		C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
		ASSERT_NE(local, nullptr);
		m_origin = local->GetAbsOrigin();
		m_enginePartition = partition;
		partition = &m_partition;
		m_player = new C_BaseKRPlayer;
		m_player->InitializeAsClientEntity(nullptr, 0);
		m_player->SetMoveType(MOVETYPE_WALK);
		m_player->SetAbsOrigin(m_origin);
		m_player->CollisionProp()->m_vecMins.Init(-16, -16, 0);
		m_player->CollisionProp()->m_vecMaxs.Init(16, 16, 72);
		HostConsole().ExecuteLine("cl_forwardspeed 400");
		HostConsole().ExecuteLine("cl_backspeed 400");
		HostConsole().ExecuteLine("cl_sidespeed 400");
	}
	void TearDown() override
	{
		for (C_BaseEntity* entity : m_entities)
			entity->Release();
		if (m_player)
			m_player->Release();
		partition = m_enginePartition;
		m_level.reset();
	}
	// Puts the entity, with that box, into the client's solid list of the test's partition.
	template <class T> T* Place(T* entity, const Vector& offset, const Vector& mins, const Vector& maxs, int group)
	{
		entity->SetAbsOrigin(m_origin + offset);
		entity->CollisionProp()->m_vecMins = mins;
		entity->CollisionProp()->m_vecMaxs = maxs;
		entity->m_CollisionGroup = group;
		const PartitionHandle handle = m_partition.CreateHandle(entity);
		m_partition.Insert(SPATIAL_CLIENT_SOLID_EDICTS, handle);
		m_partition.ElementMoved(handle, m_origin + offset + mins, m_origin + offset + maxs);
		m_entities.push_back(entity);
		return entity;
	}
	C_AI_BaseNPC* Npc(const Vector& offset, bool moving, bool avoids = true, int group = 0)
	{
		auto* npc = new C_AI_BaseNPC;
		npc->InitializeAsClientEntity(nullptr, 0);
		npc->m_bIsMoving = moving;
		npc->m_bPerformAvoidance = avoids;
		return Place(npc, offset, Vector(-13, -13, 0), Vector(13, 13, 72), group);
	}
	CUserCmd Steer(float forward, float side)
	{
		CUserCmd cmd;
		cmd.viewAngles.Init(0, 0, 0); // facing +x: right is -y
		cmd.forwardMove = forward;
		cmd.sideMove = side;
		m_player->AvoidNPCs(0.015f, &cmd);
		return cmd;
	}

	std::unique_ptr<ClientLevel> m_level;
	CHostSpatialPartition m_partition;
	ISpatialPartition* m_enginePartition = nullptr;
	C_BaseKRPlayer* m_player = nullptr;
	std::vector<C_BaseEntity*> m_entities;
	Vector m_origin;
};

TEST_F(KRPlayerTest, TheGamesPlayerArrivesAsTheBaseGamesClientPlayer)
{
	auto* local = dynamic_cast<C_BaseKRPlayer*>(C_BasePlayer::GetLocalPlayer());
	ASSERT_NE(local, nullptr);
	EXPECT_STREQ(local->GetClientClass()->m_pNetworkName, "QVplayer");
	EXPECT_FALSE(local->m_KR2Local.m_hLadder.IsValid()) << "no ladder arrives as no handle";
	EXPECT_FALSE(local->IsSprinting());
	EXPECT_EQ(local->GetHealth(), 100) << "the common player's fields arrive beneath";
}

TEST_F(KRPlayerTest, DropPrimaryGoesToTheServerAsTheLocalPlayersCommand)
{
	// Queued at the client's own console it would be an unknown command there.
	CHostEngineClient& engineClient = ClientTestHost().EngineClient();
	engineClient.m_serverCommands.clear();
	const size_t consoleLines = engineClient.m_commands.size();
	HostConsole().ExecuteLine("dropprimary");
	EXPECT_EQ(engineClient.m_serverCommands, std::vector<std::string>{"DropPrimary"});
	EXPECT_EQ(engineClient.m_commands.size(), consoleLines);
}

TEST_F(KRPlayerTest, PredictionRestoresTheSprintFlagAndTheLadder)
{
	// A command replayed after a sprint ended must not run with the later flag.
	datadesc_t* map = m_player->GetPredictionDescMap();
	ASSERT_STREQ(map->dataClassName, "C_BaseKRPlayer");
	EXPECT_STREQ(map->baseMap->dataClassName, "C_BasePlayer");
	bool sprint = false;
	for (int i = 0; i < map->dataNumFields; ++i)
		if (std::string(map->dataDesc[i].fieldName) == "m_fIsSprinting")
			sprint = map->dataDesc[i].fieldType == FIELD_BOOLEAN && (map->dataDesc[i].flags & FDESC_NETWORKED);
	EXPECT_TRUE(sprint);
	ASSERT_EQ(map->dataDesc[0].td, m_player->m_KR2Local.GetPredictionDescMap());
	EXPECT_STREQ(map->dataDesc[0].td->dataDesc[0].fieldName, "m_hLadder");
	// With the forced slide's record, without which a predicted mount replays from the wrong place.
	ASSERT_EQ(map->dataDesc[0].td->dataNumFields, 2);
	EXPECT_STREQ(map->dataDesc[0].td->dataDesc[1].fieldName, "m_LadderMove");
}

namespace
{
// Another player of the game, placed as a frame's interpolation would have placed it.
class CPlacedKRPlayer final : public C_BaseKRPlayer
{
public:
	void Place() { m_bReadyToDraw = true; }
};
} // namespace

TEST_F(KRPlayerTest, TheBodyIsDrawnUprightWhereverTheEyesLook)
{
	// Seen from outside, a player looking down still stands; its angles come back after.
	auto* other = new CPlacedKRPlayer;
	ASSERT_TRUE(other->InitializeAsClientEntity(nullptr, 0));
	m_entities.push_back(other);
	ClientTestHost().Engine().PrecacheModel("models/barnacle.mdl", true); // any body will do
	ASSERT_TRUE(other->SetModel("models/barnacle.mdl"));
	other->SetLocalAngles(QAngle(30, 45, 0));
	other->Place();
	CHostModelRender& models = ClientTestHost().ModelRender();
	models.BeginFrame(g_engineGlobals->curtime);
	input->SetThirdPerson(true);
	const int drawn = other->DrawModel(1);
	input->SetThirdPerson(false);
	EXPECT_NE(drawn, 0);
	ASSERT_EQ(models.m_draws.size(), 1u);
	EXPECT_EQ(models.m_draws[0].angles.x, 0.0f);
	EXPECT_EQ(models.m_draws[0].angles.y, 45.0f);
	EXPECT_EQ(other->GetLocalAngles(), QAngle(30, 45, 0));
}

TEST_F(KRPlayerTest, AStandingPlayerIsPushedSidewaysAtStrengthTwoAndAMovingOneAtSix)
{
	// A moving NPC 30 units to the player's left (+y); the player's right is -y.
	Npc(Vector(0, 30, 0), true);
	const CUserCmd standing = Steer(0, 0);
	EXPECT_NEAR(standing.forwardMove, 0.0f, 0.01f);
	// Pushed to the right: side = 2 x (right . push) x 2000, capped at cl_sidespeed.
	EXPECT_FLOAT_EQ(standing.sideMove, 400.0f);
	HostConsole().ExecuteLine("cl_sidespeed 100000");
	EXPECT_FLOAT_EQ(Steer(0, 0).sideMove, 4000.0f);
	EXPECT_FLOAT_EQ(Steer(0, 1).sideMove, 1.0f + 12000.0f) << "pressing a key: strength 6";
}

TEST_F(KRPlayerTest, WhichNPCsCount)
{
	HostConsole().ExecuteLine("cl_sidespeed 100000");
	// The standing radius is 45.25 x 0.7 = 31.7; pressing a key makes it 41.2.
	Npc(Vector(0, 38, 0), true);
	EXPECT_FLOAT_EQ(Steer(0, 0).sideMove, 0.0f) << "beyond the standing radius";
	EXPECT_GT(Steer(0, 1).sideMove, 1000.0f) << "within the larger radius of a player moving";
	Npc(Vector(0, -20, 0), false);
	Npc(Vector(0, -20, 0), true, false);
	Npc(Vector(0, -20, 0), true, true, 7);
	EXPECT_FLOAT_EQ(Steer(0, 0).sideMove, 0.0f)
		<< "still, not avoiding or in the debris group: none of them steers the player";
	m_player->SetMoveType(MOVETYPE_NOCLIP);
	Npc(Vector(0, 10, 0), true);
	EXPECT_FLOAT_EQ(Steer(0, 0).sideMove, 0.0f) << "a noclip player is not steered";
}

TEST_F(KRPlayerTest, InsideAnNPCsFootprintThePlayerBacksOutAndTheNPCHides)
{
	HostConsole().ExecuteLine("cl_forwardspeed 100000");
	HostConsole().ExecuteLine("cl_backspeed 100000");
	// Standing still 5 units inside an NPC that faces the player's way (+x): pushed along -x.
	C_AI_BaseNPC* npc = Npc(Vector(5, 0, 0), false);
	const CUserCmd cmd = Steer(0, 0);
	EXPECT_FLOAT_EQ(cmd.forwardMove, -2000.0f) << "the forward push has no strength factor";
	EXPECT_NEAR(cmd.sideMove, 0.0f, 0.01f);
	EXPECT_EQ(npc->GetEffects(), 32);
}

TEST_F(KRPlayerTest, AnNPCsFootprintIsItsWorldSpaceCollisionBox)
{
	// A still NPC with an oriented 4 x 56 box 29 units ahead, within the standing radius of 31.7.
	// Unturned, its footprint radius is sqrt(4^2 + 56^2) / 2 = 28.1 and the player stands outside
	// it; turned 45 degrees, its world box is 42.4 units square, radius 30, and the player is inside.
	struct Case
	{
		float yaw;
		int solidType; // 3: an oriented box; 2: a plain bounding box, never turned
		bool inside;
	} cases[] = {{0.0f, 3, false}, {45.0f, 3, true}, {45.0f, 2, false}};
	for (const Case& c : cases)
	{
		auto* npc = new C_AI_BaseNPC;
		npc->InitializeAsClientEntity(nullptr, 0);
		npc->m_bIsMoving = false;
		npc->m_bPerformAvoidance = true;
		npc->CollisionProp()->m_Solid = static_cast<uint8_t>(c.solidType);
		npc->SetAbsAngles(QAngle(0, c.yaw, 0));
		npc->SetAbsOrigin(m_origin + Vector(29, 0, 0));
		npc->CollisionProp()->m_vecMins.Init(-2, -28, 0);
		npc->CollisionProp()->m_vecMaxs.Init(2, 28, 72);
		Vector mins, maxs;
		npc->WorldSpaceAABB(&mins, &maxs);
		// The partition knows the entity by the box it takes up in the world.
		const PartitionHandle handle = m_partition.CreateHandle(npc);
		m_partition.Insert(SPATIAL_CLIENT_SOLID_EDICTS, handle);
		m_partition.ElementMoved(handle, mins, maxs);
		m_entities.push_back(npc);
		const float expectedWidth = c.solidType == 3 && c.yaw != 0.0f ? 42.43f : 4.0f;
		EXPECT_NEAR(maxs.x - mins.x, expectedWidth, 0.01f) << c.yaw << " " << c.solidType;
		EXPECT_NEAR((mins + maxs).x * 0.5f, (m_origin + Vector(29, 0, 0)).x, 0.01f);

		const CUserCmd cmd = Steer(0, 0);
		EXPECT_EQ(npc->GetEffects() == 32, c.inside) << c.yaw << " " << c.solidType << ": the NPC hides";
		EXPECT_EQ(cmd.forwardMove != 0.0f, c.inside) << c.yaw << " " << c.solidType << ": the player backs out";
		npc->m_bPerformAvoidance = false; // out of the next case's way
	}
}

TEST_F(KRPlayerTest, AmmunitionDoesThePlayersDamageWhenAPlayerShootsElseTheNPCs)
{
	HostConsole().ExecuteLine("sk_plr_dmg_pistol 8");
	HostConsole().ExecuteLine("sk_npc_dmg_pistol 3");
	ASSERT_NE(GameRules(), nullptr);
	const int pistol = GetAmmoDef()->Index("Pistol");
	ASSERT_GT(pistol, 0);
	C_AI_BaseNPC* npc = Npc(Vector(200, 0, 0), false);
	EXPECT_EQ(GameRules()->GetAmmoDamage(m_player, npc, pistol), 8.0f);
	EXPECT_EQ(GameRules()->GetAmmoDamage(npc, m_player, pistol), 3.0f);
	EXPECT_EQ(GameRules()->GetAmmoDamage(nullptr, m_player, pistol), 3.0f) << "no attacker is no player";
	EXPECT_EQ(GameRules()->GetAmmoDamage(m_player, npc, 0), 0.0f) << "slot 0 is no ammunition";
	HostConsole().ExecuteLine("sk_plr_dmg_pistol 0");
	HostConsole().ExecuteLine("sk_npc_dmg_pistol 0");
}

TEST_F(KRPlayerTest, SteeredMovesAreCutToTheInputSpeeds)
{
	HostConsole().ExecuteLine("cl_forwardspeed 320");
	HostConsole().ExecuteLine("cl_backspeed 250");
	Npc(Vector(60, 0, 0), true); // nowhere near: only the cut applies
	Npc(Vector(0, 30, 0), true);
	EXPECT_FLOAT_EQ(Steer(10000, 0).forwardMove, 320.0f);
	EXPECT_FLOAT_EQ(Steer(-10000, 0).forwardMove, -250.0f);
}

TEST_F(KRPlayerTest, TheNearbyQueryKeepsHandlesThatOutliveNothing)
{
	C_AI_BaseNPC* npc = Npc(Vector(0, 20, 0), true);
	Npc(Vector(0, 50, 0), true); // beyond the radius
	CPlayerAndObjectEnumerator nearby(30.0f);
	m_partition.EnumerateElementsInSphere(SPATIAL_CLIENT_SOLID_EDICTS, m_origin, 60.0f, false, &nearby);
	ASSERT_EQ(nearby.GetObjectCount(), 1);
	EXPECT_EQ(nearby.GetObject(0), npc);
	EXPECT_EQ(nearby.GetObject(1), nullptr);
	EXPECT_EQ(nearby.GetObject(-1), nullptr);
	m_entities.erase(m_entities.begin());
	npc->Release();
	EXPECT_EQ(nearby.GetObjectCount(), 1);
	EXPECT_EQ(nearby.GetObject(0), nullptr) << "the entity is gone";
}

TEST_F(KRPlayerTest, TheFieldOfViewHasAFloorOfFiveInSinglePlayer)
{
	m_player->m_Local.m_iFOV = 2;
	EXPECT_FLOAT_EQ(m_player->GetFOV(), 5.0f);
	m_player->m_Local.m_iFOV = 60;
	EXPECT_FLOAT_EQ(m_player->GetFOV(), 60.0f);
}

TEST_F(KRPlayerTest, PushAwayFromProps)
{
	// Each prop touches the player's box 18 units behind its centre: the push is straight
	// forward, 200000 / 18 for a full mass, under a cap raised out of the way.
	HostConsole().ExecuteLine("sv_pushaway_max_player_force 100000");
	const Vector mins(-4, -4, 32), maxs(4, 4, 40);
	auto push = [&](TestProp* prop)
	{
		Place(prop, Vector(-18, 0, 0), mins, maxs, COLGROUP_PUSHAWAY);
		CUserCmd cmd;
		AvoidPushawayProps(m_player, &cmd);
		prop->m_CollisionGroup = 0; // out of the next sum
		return cmd.forwardMove;
	};
	const float full = push(new TestProp(30.0f));
	EXPECT_FLOAT_EQ(full, 200000.0f / 18.0f);
	EXPECT_FLOAT_EQ(push(new TestProp(5.0f)), push(new TestProp(10.0f))) << "mass 5 pushes as 10";
	EXPECT_FLOAT_EQ(push(new TestProp(10.0f)), full / 3.0f);
	auto* other = new TestProp(30.0f);
	other->mode = 0;
	EXPECT_FLOAT_EQ(push(other), 0.0f) << "a prop in another physics mode does not push";

	// A prop at the player's centre adds nothing.
	Place(new TestProp(30.0f), Vector(0, 0, 0), mins, maxs, COLGROUP_PUSHAWAY);
	CUserCmd centred;
	AvoidPushawayProps(m_player, &centred);
	EXPECT_FLOAT_EQ(centred.forwardMove, 0.0f);
	EXPECT_FLOAT_EQ(centred.sideMove, 0.0f);
	HostConsole().ExecuteLine("sv_pushaway_max_player_force 10000");
}

TEST_F(KRPlayerTest, EachCommandAWalkingLivePlayerMakesSteersAwayFromProps)
{
	HostConsole().ExecuteLine("sv_pushaway_max_player_force 100000");
	Place(new TestProp(30.0f), Vector(-18, 0, 0), Vector(-4, -4, 32), Vector(4, 4, 40), COLGROUP_PUSHAWAY);
	struct Case
	{
		const char* what;
		int moveType;
		int observerMode;
		int lifeState;
		bool pushed;
	} cases[] = {
		{"walking", MOVETYPE_WALK, 0, 0, true},	  {"noclip", MOVETYPE_NOCLIP, 0, 0, false},
		{"observer", MOVETYPE_OBSERVER, 0, 0, false}, {"observing", MOVETYPE_WALK, 4, 0, false},
		{"dead", MOVETYPE_WALK, 0, 2, false},
	};
	for (const Case& c : cases)
	{
		m_player->SetMoveType(c.moveType);
		m_player->m_iObserverMode = c.observerMode;
		m_player->m_lifeState = c.lifeState;
		CUserCmd cmd;
		m_player->CreateMove(0.015f, &cmd);
		EXPECT_EQ(cmd.forwardMove > 0.0f, c.pushed) << c.what << ": " << cmd.forwardMove;
	}
	m_player->SetMoveType(MOVETYPE_WALK);
	m_player->m_iObserverMode = 0;
	m_player->m_lifeState = 0;
	HostConsole().ExecuteLine("sv_pushaway_max_player_force 10000");
}

TEST_F(KRPlayerTest, OnlyTheFirst512PushAwayPropsCount)
{
	std::vector<C_BaseEntity*> found(600);
	for (int i = 0; i < 600; ++i)
		Place(new TestProp(30.0f), Vector(-10, 0, 0), Vector(-1, -1, 35), Vector(1, 1, 37), COLGROUP_PUSHAWAY);
	Place(new TestProp(30.0f), Vector(-10, 0, 0), Vector(-1, -1, 35), Vector(1, 1, 37), 0); // another group
	EXPECT_EQ(GetPushawayEnts(m_player, found.data(), 600, 0.0f, SPATIAL_CLIENT_SOLID_EDICTS), 600);
	EXPECT_EQ(GetPushawayEnts(m_player, found.data(), 512, 0.0f, SPATIAL_CLIENT_SOLID_EDICTS), 512);
	C_BaseEntity* mine[3] = {};
	CPushAwayEnumerator collector(mine, 3);
	EXPECT_EQ(GetPushawayEnts(m_player, nullptr, 0, 0.0f, SPATIAL_CLIENT_SOLID_EDICTS, &collector), 3)
		<< "the caller's enumerator fills its own array";
	EXPECT_NE(mine[2], nullptr);
	CUserCmd cmd;
	AvoidPushawayProps(m_player, &cmd);
	// Each prop alone pushes 10000 (capped); 512 of them count.
	EXPECT_FLOAT_EQ(cmd.forwardMove, 512.0f * 10000.0f);
}

TEST(ClientMoveHelper, ARepeatedTouchIsKeptOnce)
{
	CMoveHelperClient* helper = MoveHelperClient();
	helper->ResetTouchList();
	std::unique_ptr<C_BaseEntity> a(new C_BaseEntity), b(new C_BaseEntity);
	TraceResult first, second, again;
	first.m_pEnt = a.get();
	second.m_pEnt = b.get();
	again.m_pEnt = a.get();
	EXPECT_TRUE(helper->AddToTouched(first, Vector(1, 0, 0)));
	EXPECT_TRUE(helper->AddToTouched(second, Vector(2, 0, 0)));
	EXPECT_FALSE(helper->AddToTouched(again, Vector(3, 0, 0)));
	EXPECT_EQ(helper->TouchCount(), 2);
	helper->ResetTouchList();
	EXPECT_EQ(helper->TouchCount(), 0);
	EXPECT_EQ(MoveHelper(), helper);
	EXPECT_TRUE(helper->PlayerFallingDamage());
	EXPECT_STREQ(helper->GetName(CHandleBase()), "");
}

TEST(PlayerAndObjectEnumerator, WithoutALocalPlayerTheFirstElementStopsTheQuery)
{
	ClientTestHost();
	ASSERT_EQ(C_BasePlayer::GetLocalPlayer(), nullptr);
	CPlayerAndObjectEnumerator nearby(100.0f);
	std::unique_ptr<C_AI_BaseNPC> npc(new C_AI_BaseNPC);
	EXPECT_EQ(nearby.EnumElement(npc.get()), ITERATION_STOP);
	EXPECT_EQ(nearby.GetObjectCount(), 0);
}
} // namespace

TEST_F(KRPlayerTest, DebugBoxesWithoutAnIndexGoToTheEntityUnderTheCrosshair)
{
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(local, nullptr);
	// The local player looks straight down at the floor, which belongs to the world.
	local->SetEyeAngles(QAngle(89, 0, 0));
	C_BaseEntity* world = g_EntityList.GetBaseEntity(0);
	ASSERT_NE(world, nullptr);
	const uint8_t before = world->m_nDebugOverlayBits;
	HostConsole().ExecuteLine("cl_ent_absbox");
	EXPECT_EQ(world->m_nDebugOverlayBits, before ^ 2);
	HostConsole().ExecuteLine("cl_ent_absbox -1");
	EXPECT_EQ(world->m_nDebugOverlayBits, before) << "-1 also means the crosshair";
}

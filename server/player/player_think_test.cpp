// The player's per-command thinks and what they drive: body animation choice,
// train controls, the simulation list, the corpse ring, field of view and the
// lag-compensation interest; in-process under the host.
#include <gtest/gtest.h>
#include <algorithm>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/random.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/soundent.h"
#include "server/entity/entityhandlelist.h"
#include "server/entity/entitylist.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/player/kr2_client.h"
#include "server/player/kr2_gamerules.h"
#include "server/player/player.h"
#include "server/player/player_resource.h"
#include "shared/animation/activities.h"
#include "shared/physics/physics_flags.h"

namespace
{
// A train whose controls any player may take; it remembers what it was told.
class CTestTrain : public CBaseEntity
{
public:
	// The factory macro below registers this type under a class name, which is how the tests reach
	// it through CreateEntityByName.
	QV_CLASS(CTestTrain, CBaseEntity);
	int ObjectCaps() override { return BaseClass::ObjectCaps() | CAPS_DIRECTIONAL_USE; }
	bool OnControls(CBaseEntity*) override { return true; }
	void Use(CBaseEntity*, CBaseEntity*, UseMode type, float value) override
	{
		// Every Use call is kept in order, so a test can compare the whole history as well as the
		// latest value.
		uses.push_back(value);
		lastType = type;
	}
	std::vector<float> uses;
	UseMode lastType = USEMODE_OFF;
};
QV_ENTITY_FACTORY(test_player_train, CTestTrain);

// An entity the player simulates: it counts its simulations.
class CTestSimulated : public CBaseEntity
{
public:
	QV_CLASS(CTestSimulated, CBaseEntity);
	// The base simulation isn't called, so the entity never moves by itself and the counter shows
	// exactly how often something ran it.
	void PhysicsSimulate() override { ++simulated; }
	int simulated = 0;
};
QV_ENTITY_FACTORY(test_player_simulated, CTestSimulated);

// A weapon that counts the per-frame updates its operator gives it.
class CTestFrameWeapon : public CBaseCombatWeapon
{
public:
	QV_CLASS(CTestFrameWeapon, CBaseCombatWeapon);
	void Operator_FrameUpdate(CBaseCombatCharacter* operatorCharacter) override
	{
		// A separate count is needed besides the operator pointer: the pointer alone could not
		// tell one update from several.
		++updates;
		lastOperator = operatorCharacter;
	}
	int updates = 0;
	CBaseCombatCharacter* lastOperator = nullptr;
};
QV_ENTITY_FACTORY(test_frame_weapon, CTestFrameWeapon);

// Fixture for the tests below. It adds to the clients' level fixture a helper that creates and
// spawns an entity in one step.
class PlayerThinkTest : public ClientsLevelTest
{
protected:
	// Returns the entity already spawned, or null when the name creates nothing or creates
	// something that is not a T. Callers check the result before using it.
	template <class T> T* Make(const char* className)
	{
		T* entity = dynamic_cast<T*>(CreateEntityByName(className));
		if (entity)
			DispatchSpawn(entity);
		return entity;
	}
};

TEST_F(PlayerThinkTest, AnimationsChooseTheirActivity)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	struct Row
	{
		// The rows cover three outcomes: animations with a matching named activity, animations
		// with a numbered activity, and animations that end in idle. Death, the first attack and
		// the bare value 21 belong to the last group.
		int animation, activity;
	} rows[] = {{PLAYER_IDLE, ACT_IDLE},		{PLAYER_WALK, ACT_WALK},		 {PLAYER_WALK_BACKWARDS, ACT_STEP_BACK},
				{PLAYER_PICKUP_LOW, 856},		{PLAYER_TESTING_HIGH, 860},		 {PLAYER_SLEDGEHAMMER, 865},
				{PLAYER_DIE, ACT_IDLE},			{PLAYER_ATTACK1, ACT_IDLE},		 {21, ACT_IDLE}};
	for (const Row& row : rows)
	{
		player->SetAnimation(row.animation);
		EXPECT_EQ(player->m_nPlayerActivity, row.activity) << row.animation;
	}
	// The last row already left the activity at idle, so what is tested is that a walk no longer
	// replaces it. The same call gave ACT_WALK in the second row, before the flag was set.
	player->AddFlag(FL_FROZEN);
	player->SetAnimation(PLAYER_WALK);
	EXPECT_EQ(player->m_nPlayerActivity, ACT_IDLE) << "a frozen player only idles";
}

TEST_F(PlayerThinkTest, TrainControlsFollowTheGroundAndTheButtons)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	CTestTrain* train = Make<CTestTrain>("test_player_train");
	ASSERT_NE(train, nullptr);
	// Both the ground entity and the on-ground flag are set by hand, because no movement code runs
	// here to find the train under the player.
	player->SetGroundEntity(train);
	player->AddFlag(FL_ONGROUND);
	// The use key takes the controls of the train underfoot.
	player->UpdateButtonState(BUTTON_USE);
	// PlayerUse is called directly after the button update, so taking the controls is checked
	// apart from the rest of PreThink.
	player->PlayerUse();
	EXPECT_TRUE(player->m_afPhysicsFlags & PLAYERF_ONTRAIN);
	// The mask keeps only bits 6 and 7, so the check does not depend on what the lower bits of
	// m_iTrain hold.
	EXPECT_EQ(player->m_iTrain & 0xC0, TRAIN_NEW);

	player->UpdateButtonState(BUTTON_FORWARD);
	player->PreThink();
	// Comparing the whole vector proves two things: forward sent a single 1.0, and the earlier
	// press of the use key took the controls without calling Use on the train.
	ASSERT_EQ(train->uses, std::vector<float>{1.0f});
	EXPECT_EQ(train->lastType, USEMODE_SET);
	EXPECT_TRUE(player->GetFlags() & FL_ATCONTROLS);
	player->UpdateButtonState(BUTTON_BACK);
	player->PreThink();
	// Going straight from forward to back must give the full opposite value, not a stop in
	// between.
	EXPECT_EQ(train->uses.back(), -1.0f);

	// A strafe lets go of the controls.
	player->UpdateButtonState(BUTTON_MOVELEFT);
	player->PreThink();
	EXPECT_FALSE(player->m_afPhysicsFlags & PLAYERF_ONTRAIN);
	// Here the whole value is compared, not just the masked bits: after letting go, nothing but
	// these two flags may remain.
	EXPECT_EQ(player->m_iTrain, TRAIN_NEW | TRAIN_OFF);
	// This PreThink starts with PLAYERF_ONTRAIN already cleared, and the at-controls flag is
	// expected to be gone once it has run.
	player->PreThink();
	EXPECT_FALSE(player->GetFlags() & FL_ATCONTROLS);
}

TEST_F(PlayerThinkTest, TheSimulationListRunsLiveEntriesAndDropsTheRest)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	CTestSimulated* a = Make<CTestSimulated>("test_player_simulated");
	CTestSimulated* b = Make<CTestSimulated>("test_player_simulated");
	ASSERT_TRUE(a && b);
	// The flags are set by hand to test the list on its own. Entity a gets no owner, which shows
	// that the pass over the list runs an entry on its flag alone; b gets one, so that
	// StopPlayerSimulation can find the list it must leave.
	a->m_bIsPlayerSimulated = true;
	b->m_bIsPlayerSimulated = true;
	b->m_hPlayerSimulationOwner = player;
	player->AddToPlayerSimulationList(a);
	player->AddToPlayerSimulationList(b);
	// Adding a again must change nothing. A second entry would make the size 3 and would simulate
	// a twice in one pass.
	player->AddToPlayerSimulationList(a);
	EXPECT_EQ(player->GetPlayerSimulationList().size(), 2u) << "an entity is listed once";
	player->SimulatePlayerSimulatedEntities();
	EXPECT_EQ(a->simulated, 1);
	EXPECT_EQ(b->simulated, 1);
	// Stopping takes b off the list at once, with no pass over the list in between.
	b->StopPlayerSimulation();
	EXPECT_EQ(player->GetPlayerSimulationList().size(), 1u) << "an entity that stops leaves its player's list";
	// Clearing only the flag leaves a on the list until the next pass. That pass must drop it
	// without running it, so its count stays at 1 while the list becomes empty.
	a->m_bIsPlayerSimulated = false;
	player->SimulatePlayerSimulatedEntities();
	EXPECT_EQ(a->simulated, 1);
	EXPECT_TRUE(player->GetPlayerSimulationList().empty());
}

TEST_F(PlayerThinkTest, StartedSimulationRunsInThePlayersFrameUntilStopped)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	CTestSimulated* a = Make<CTestSimulated>("test_player_simulated");
	ASSERT_NE(a, nullptr);
	// One call does what the previous test set up by hand: it raises the flag, records the owner
	// and enters the entity in the player's list.
	a->StartPlayerSimulation(player);
	EXPECT_TRUE(a->IsPlayerSimulated());
	EXPECT_EQ(a->GetSimulatingPlayer(), player);
	ASSERT_EQ(player->GetPlayerSimulationList().size(), 1u);
	player->SimulatePlayerSimulatedEntities();
	EXPECT_EQ(a->simulated, 1);
	a->StopPlayerSimulation();
	EXPECT_FALSE(a->IsPlayerSimulated());
	EXPECT_EQ(a->GetSimulatingPlayer(), nullptr);
	EXPECT_TRUE(player->GetPlayerSimulationList().empty());

	// A client that leaves gives back what it predicted.
	a->StartPlayerSimulation(player);
	// The checks after the disconnect go through the entity alone, since the player it belonged to
	// has left.
	Clients().Disconnect(1, "gone");
	EXPECT_FALSE(a->IsPlayerSimulated());
	EXPECT_EQ(a->GetSimulatingPlayer(), nullptr);
}

TEST_F(PlayerThinkTest, PunchesAndPushesReachOnlyPlayers)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	// Any entity that is not a player will do here; the simulated test class is simply at hand.
	CBaseEntity* thing = Make<CTestSimulated>("test_player_simulated");
	ASSERT_NE(thing, nullptr);
	thing->NotifyPlayerIfPlayer(QAngle(5, 0, 0));
	thing->PushPlayerIfPlayer(Vector(0, 0, 300));
	EXPECT_EQ(thing->GetAbsVelocity(), vec3_origin) << "nothing happens to what is not a player";

	// Starting from zero makes the punch below exact. The expected values are the angles times 20:
	// 2 becomes 40 and -1 becomes -20.
	player->m_Local.m_vecPunchAngleVel = QAngle(0, 0, 0);
	player->SetAbsVelocity(Vector(10, 0, 0));
	// The player needs a ground to lose, so that the null ground after the push means something.
	player->SetGroundEntity(CBaseEntity::FromEdictIndex(0));
	player->NotifyPlayerIfPlayer(QAngle(2, -1, 0));
	EXPECT_EQ(player->m_Local.m_vecPunchAngleVel, QAngle(40, -20, 0)) << "a view punch";
	player->PushPlayerIfPlayer(Vector(0, 0, 300));
	// The push is added to the velocity and does not replace it: the 10 along x survives beside
	// the new 300 along z.
	EXPECT_EQ(player->GetAbsVelocity(), Vector(10, 0, 300));
	EXPECT_EQ(player->GetGroundEntity(), nullptr) << "knocked off the ground";
}

// The corpses of a level that starts from a saved game are its own: a ring is never saved, so a load
// makes the one ring again, as the level's start did, and the scoreboard's resource with it.
TEST_F(PlayerThinkTest, EveryLevelStartsWithThePlayerResourceAndARingOfFourCorpsesAndALoadMakesThemOnce)
{
	ASSERT_TRUE(g_gameRules && !g_gameRules->IsMultiplayer()) << "a single-player game";
	// Each search continues from the entity found before it, and null starts at the head of the
	// list, so the loop visits each match once.
	auto count = [](const char* className)
	{
		int found = 0;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, className); e;
			 e = gEntList.FindEntityByClassname(e, className))
			++found;
		return found;
	};
	// The ASSERT inside returns from this lambda only, not from the test, which is also why the
	// lambda must return void. The label says which of the two calls failed.
	auto expectLevel = [&](const char* when)
	{
		EXPECT_EQ(count("player_manager"), 1) << when;
		// Together with the count of one, this shows that the global handle names the living
		// resource and not one from before a load.
		EXPECT_EQ(g_hPlayerResource.Get(), gEntList.FindEntityByClassname(nullptr, "player_manager")) << when;
		EXPECT_EQ(count("bodyque"), 4) << when;
		// The ring: four owner links from the head come back to it, through four corpses.
		CBaseEntity* corpse = BodyQueueHead();
		ASSERT_NE(corpse, nullptr) << when;
		std::vector<CBaseEntity*> seen;
		for (int i = 0; i < 4 && corpse; ++i, corpse = corpse->GetOwnerEntity())
		{
			EXPECT_TRUE(corpse->ClassMatches("bodyque")) << when;
			// Without this check a shorter ring could pass. Two corpses owning each other also
			// lead back to the head after four links, but the third step would meet a corpse
			// already seen.
			EXPECT_EQ(std::count(seen.begin(), seen.end(), corpse), 0) << when;
			seen.push_back(corpse);
		}
		// The head is known to be non-null here, so a chain that ends early in null fails too.
		EXPECT_EQ(corpse, BodyQueueHead()) << when;
	};
	expectLevel("before anyone died");
	ASSERT_NE(Connect(1), nullptr);
	RunTicks(2);
	{
		// The capture lasts only for the save and the load, so log output from the checks after it
		// is not swallowed.
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().SaveGame("corpse_ring_roundtrip")) << ClientsTestHost().LastError();
		ASSERT_TRUE(ClientsTestHost().LoadGame("corpse_ring_roundtrip")) << ClientsTestHost().LastError();
		// The test makes this call itself after loading, before it looks at the restored level.
		CServerGameDLL::EndRestoreEntities();
	}
	expectLevel("after a load");
}

// The scoreboard's resource is made anew by a load and refreshes in its first tick, as at any
// time but the new level's first instant.
TEST_F(PlayerThinkTest, TheScoreboardRefreshesInTheFirstTickAfterALoad)
{
	ASSERT_NE(Connect(1), nullptr);
	// Enough ticks pass before the save that the loaded game does not resume at the level's very
	// start.
	RunTicks(20);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().SaveGame("resource_refresh")) << ClientsTestHost().LastError();
		ASSERT_TRUE(ClientsTestHost().LoadGame("resource_refresh")) << ClientsTestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// The resource is looked up only after the load, because a pointer taken earlier would not
	// refer to the new one.
	auto* resource = dynamic_cast<CPlayerResource*>(gEntList.FindEntityByClassname(nullptr, "player_manager"));
	ASSERT_NE(resource, nullptr);
	// A counter of zero shows that no refresh has run yet, so the 1 after the next tick comes from
	// that tick alone.
	EXPECT_EQ(resource->m_nUpdateCounter, 0);
	RunTicks(1);
	EXPECT_EQ(resource->m_nUpdateCounter, 1) << "the first refresh runs at once";
}

TEST_F(PlayerThinkTest, TheCorpseRingReusesItsOldestBody)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	for (int death = 0; death < 5; ++death)
	{
		// Each death gets its own place, at x = 0, 100, 200, 300 and 400, so a corpse can be told
		// by its position.
		player->SetAbsOrigin(Vector(100.0f * death, 0, 0));
		CopyToBodyQueue(player);
	}
	int corpses = 0;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "bodyque"); e;
		 e = gEntList.FindEntityByClassname(e, "bodyque"))
		++corpses;
	EXPECT_EQ(corpses, 4) << "five deaths, four corpses";
	CCorpse* first = nullptr;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "bodyque"); e;
		 e = gEntList.FindEntityByClassname(e, "bodyque"))
	{
		// An exact float comparison works here: 100 times 4 is represented without rounding, and
		// the origin is expected to be copied unchanged.
		if (e->GetAbsOrigin().x == 400.0f)
			first = static_cast<CCorpse*>(e);
	}
	ASSERT_NE(first, nullptr) << "the fifth body lies in one of the ring's corpses";
	// The corpse records whose body it shows by entity index, so it must match the player who was
	// copied.
	EXPECT_EQ(first->m_nReferencePlayer, player->entindex());
	EXPECT_EQ(first->GetMoveType(), MOVETYPE_FLYGRAVITY);

	// An invisible player leaves nothing; a ring broken by a removal is left alone.
	CCorpse* head = BodyQueueHead();
	ASSERT_NE(head, nullptr);
	// The player is moved as well as hidden. An unchanged head is the sign that no corpse was used
	// up for him.
	player->AddEffects(EFFECTF_NODRAW);
	player->SetAbsOrigin(Vector(0, 0, 900));
	CopyToBodyQueue(player);
	EXPECT_EQ(BodyQueueHead(), head);
	// He is made visible again, so that the next copies are stopped by the broken ring and not by
	// the effect.
	player->RemoveEffects(EFFECTF_NODRAW);
	UTIL_Remove(head);
	// UTIL_Remove leaves the deletion to a later cleanup. Running it here makes the head really
	// gone before the next copy.
	gEntList.CleanupDeleteList();
	CopyToBodyQueue(player);
	EXPECT_EQ(BodyQueueHead(), nullptr);
	CopyToBodyQueue(player); // no head: nothing is touched
}

TEST_F(PlayerThinkTest, FieldOfViewBelongsToItsRequester)
{
	CBasePlayer* player = Connect(1);
	CBasePlayer* other = Connect(2);
	ASSERT_TRUE(player && other);
	// A request with no requester is refused, as there would be nobody to own the zoom.
	EXPECT_FALSE(player->SetFOV(nullptr, 40));
	EXPECT_TRUE(player->SetFOV(other, 40, 0.5f));
	// GetFOV gives the requested value straight away, although the request passed a rate of 0.5
	// and no tick has run.
	EXPECT_EQ(player->GetFOV(), 40);
	EXPECT_EQ(player->m_hZoomOwner.Get(), other);
	// Even the player himself cannot change his view while another entity owns the zoom.
	EXPECT_FALSE(player->SetFOV(player, 60)) << "the zoom's owner holds it";
	// A value of 0 from the owner ends the zoom: the default view returns and the ownership is
	// cleared, so that someone else may ask next.
	EXPECT_TRUE(player->SetFOV(other, 0));
	EXPECT_EQ(player->GetFOV(), player->GetDefaultFOV());
	EXPECT_EQ(player->m_hZoomOwner.Get(), nullptr);
	EXPECT_FLOAT_EQ(player->GetFOVDistanceAdjustFactor(), 1.0f);
	// A known default makes the factor easy to follow: 40 over 80 gives 0.5, while at the default
	// view it was 1.
	player->SetDefaultFOV(80);
	player->SetFOV(player, 40);
	EXPECT_FLOAT_EQ(player->GetFOVDistanceAdjustFactor(), 0.5f);
}

TEST_F(PlayerThinkTest, LagCompensationWantsNearOrAheadOthers)
{
	CBasePlayer* player = Connect(1);
	CBasePlayer* other = Connect(2);
	ASSERT_TRUE(player && other);
	// The qualified call goes straight to the base version and skips any override.
	other->CBaseEntity::ChangeTeam(3); // no team entity exists to join
	other->m_flMaxspeed = 320.0f;
	CUserCmd command;
	command.viewAngles = QAngle(0, 0, 0); // looking along +x
	struct Row
	{
		// Direction does not matter at 200 units, where the player behind is still wanted. At 500
		// it decides: the one ahead is wanted, while those behind and to the side are not.
		Vector at;
		bool wanted;
	} rows[] = {{Vector(200, 0, 0), true}, {Vector(-200, 0, 0), true}, {Vector(500, 0, 0), true},
				{Vector(-500, 0, 0), false}, {Vector(0, 500, 0), false}};
	for (const Row& row : rows)
	{
		player->SetAbsOrigin(Vector(0, 0, 0));
		other->SetAbsOrigin(row.at);
		EXPECT_EQ(player->WantsLagCompensationOnEntity(other, &command, nullptr), row.wanted) << row.at.x << " "
																							  << row.at.y;
	}
	// At 100 units straight ahead the position alone would be accepted, so the answers that follow
	// depend only on the teams and the friendly fire setting.
	other->SetAbsOrigin(Vector(100, 0, 0));
	other->CBaseEntity::ChangeTeam(player->GetTeamNumber());
	EXPECT_FALSE(player->WantsLagCompensationOnEntity(other, &command, nullptr)) << "both unassigned, one team";
	player->CBaseEntity::ChangeTeam(3);
	other->CBaseEntity::ChangeTeam(3);
	EXPECT_FALSE(player->WantsLagCompensationOnEntity(other, &command, nullptr)) << "a teammate without friendly fire";
	cvar->FindVar("mp_friendlyfire")->SetValueString("1");
	EXPECT_TRUE(player->WantsLagCompensationOnEntity(other, &command, nullptr)) << "friendly fire: teammates count";
	// The setting is global and outlives this test, so it is put back for the tests that run
	// later.
	cvar->FindVar("mp_friendlyfire")->SetValueString("0");
	player->CBaseEntity::ChangeTeam(0);
}

TEST_F(PlayerThinkTest, CalcRollLeansWithTheSideSpeed)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	struct Row
	{
		// With a roll angle of 2 and a roll speed of 200, the lean is side * 2 / 200, held between
		// -2 and 2. A side speed of 100 gives 1, while 400 would give 4 and is cut to 2.
		float side, expected;
	} rows[] = {{0.0f, 0.0f}, {100.0f, 1.0f}, {200.0f, 2.0f}, {400.0f, 2.0f}, {-100.0f, -1.0f}, {-400.0f, -2.0f}};
	for (const Row& row : rows)
	{
		Vector right;
		// Only the right vector is needed. Scaling it by the row's speed gives a purely sideways
		// velocity, positive to the right.
		AnglesToVectors(QAngle(0, 0, 0), nullptr, &right, nullptr);
		EXPECT_NEAR(player->CalcRoll(QAngle(0, 0, 0), right * row.side, 2.0f, 200.0f), row.expected, 1e-4f)
			<< row.side;
	}
}
} // namespace

namespace
{
// Adds control of the turbo physics setting and makes sure no later test inherits it.
class PlayerShadowTest : public PlayerThinkTest
{
protected:
	void SetTurbo(const char* value)
	{
		// A missing variable is passed over, which matters because TearDown calls this after every
		// test of the fixture.
		if (ConVar* turbo = cvar->FindVar("sv_turbophysics"))
			turbo->SetValueString(value);
	}
	void TearDown() override
	{
		// TearDown runs even when an ASSERT ended the test early, so the reset belongs here and
		// not at the end of the test that changes the setting.
		SetTurbo("0");
		PlayerThinkTest::TearDown();
	}
};

TEST_F(PlayerShadowTest, TheShadowFollowsThePostureAndTurboPhysicsHasNone)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	IPhysicsObject* stand = player->VPhysicsGetObject();
	ASSERT_NE(stand, nullptr);
	EXPECT_STREQ(stand->GetName(), "player_stand");
	EXPECT_FLOAT_EQ(stand->GetMass(), 85.0f);
	EXPECT_EQ(stand->GetGameData(), player);
	ASSERT_NE(player->m_pShadowController, nullptr);
	EXPECT_FLOAT_EQ(player->m_pShadowController->GetPushMassLimit(), 350.0f);
	EXPECT_TRUE(stand->IsCollisionEnabled());

	struct Row
	{
		// The crouching row comes first so that the second one has a posture to change back from.
		// The third keeps the standing object but expects its own collision state, 2.
		int flags, moveType, state;
		const char* object;
	} rows[] = {{FL_DUCKING, MOVETYPE_WALK, 1, "player_crouch"},
				{0, MOVETYPE_WALK, 0, "player_stand"},
				{0, MOVETYPE_NOCLIP, 2, "player_stand"}};
	for (const Row& row : rows)
	{
		// The duck flag is cleared before each row adds its own, otherwise the first row's posture
		// would carry over. Adding 0 sets nothing.
		player->RemoveFlag(FL_DUCKING);
		player->AddFlag(row.flags);
		player->SetMoveType(row.moveType);
		// The flags and move type alone do not switch the shadow; the player's PostThink does.
		player->PostThink();
		EXPECT_EQ(player->m_nShadowCollisionState, row.state);
		EXPECT_STREQ(player->VPhysicsGetObject()->GetName(), row.object) << row.state;
	}
	EXPECT_FALSE(player->m_pShadowStand->IsCollisionEnabled()) << "no-clip: neither shadow collides";
	EXPECT_FALSE(player->m_pShadowCrouch->IsCollisionEnabled());
	player->SetMoveType(MOVETYPE_WALK);

	SetTurbo("1");
	// The setting is applied when the collision is set up again, so the test calls this itself
	// after changing it.
	player->InitVCollision();
	EXPECT_EQ(player->VPhysicsGetObject(), nullptr);
	EXPECT_EQ(player->m_pShadowController, nullptr);
}

TEST_F(PlayerShadowTest, TheShadowIsListedFromTheSharedHandleListPool)
{
	// The count is taken before the client connects, so the test does not depend on what else
	// already uses the pool.
	const int before = EntityListPoolCount();
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	ASSERT_NE(player->VPhysicsGetObject(), nullptr);
	EXPECT_EQ(EntityListPoolCount(), before + 1) << "the physics updates the player's shadow from one list item";
	{
		qv::LogCapture quiet;
		Clients().Disconnect(1, "gone");
	}
	// A tick runs before the count is read, so that a removal which waits for the frame to finish
	// is included.
	RunTicks(1);
	EXPECT_EQ(EntityListPoolCount(), before) << "the item goes back with the shadow";
}

TEST_F(PlayerShadowTest, ThePlayerFollowsItsShadowOnlyWhenItMust)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	ASSERT_NE(player->m_pShadowController, nullptr);
	player->SetMoveType(MOVETYPE_WALK);
	player->AddFlag(FL_ONGROUND);
	const Vector home(0, 0, 64);
	// A sentinel outside the move types is needed, because MOVETYPE_NONE is itself used by a row
	// with a real penetrator.
	constexpr int kNobody = -1;
	struct Row
	{
		float offset;
		int penetratorMoveType; // of an entity the shadow is stuck in, or nobody
		float expectedX;
	} rows[] = {
		{1.0f, kNobody, 0.0f},			   // small error, free: stays
		{3.0f, kNobody, 0.0f},			   // large error, free and not stuck: stays
		{3.0f, MOVETYPE_VPHYSICS, 3.0f}, // large error inside something physics moves: goes to the shadow
		{3.0f, MOVETYPE_NONE, 0.0f},	   // inside something that stands still: stays
	};
	for (const Row& row : rows)
	{
		// Position and velocity start afresh in each row, so a player moved by one row does not
		// distort the next.
		player->SetAbsOrigin(home);
		player->SetAbsVelocity(vec3_origin);
		IPhysicsObject* shadow = player->VPhysicsGetObject();
		shadow->SetPosition(home + Vector(row.offset, 0, 0), vec3_angle, true);
		shadow->SetVelocity(&vec3_origin, nullptr);
		player->m_pShadowController->GetShadowPosition(nullptr, nullptr); // forget earlier steps
		// The controller is aimed at the very spot where the shadow was just put. The shadow
		// therefore stays displaced by the row's offset instead of being drawn back to the player
		// during the step.
		player->m_pShadowController->Update(home + Vector(row.offset, 0, 0), vec3_origin, 1.0f, true, nullptr);
		CBaseEntity* penetrator = nullptr;
		if (row.penetratorMoveType != kNobody)
		{
			// What the physics engine reports of two objects stuck in each other.
			penetrator = Make<CBaseEntity>("test_player_simulated");
			ASSERT_NE(penetrator, nullptr);
			penetrator->SetMoveType(row.penetratorMoveType);
			// The penetration is reported by hand, so the two objects need not really overlap. The
			// assertion after it confirms that the shadow was marked, since without the mark the
			// row would only repeat the free case.
			g_Collisions.ShouldSolvePenetration(shadow, nullptr, player, penetrator, 0.015f);
			ASSERT_TRUE(shadow->GetGameFlags() & PHYSF_PENETRATING);
		}
		physenv->Simulate(0.015f);
		// The update must follow the simulated step: it compares the player with where the shadow
		// ended up. In the third row he is expected to move 3 units to it.
		player->VPhysicsShadowUpdate(shadow);
		EXPECT_NEAR(player->GetAbsOrigin().x, row.expectedX, 0.05f) << row.offset << " " << row.penetratorMoveType;
		if (penetrator)
		{
			UTIL_Remove(penetrator);
			// The penetrator is deleted at once, so the next row does not start with it still in
			// the level.
			gEntList.CleanupDeleteList();
		}
	}
}
} // namespace

namespace
{
// Deathmatch rules whose spawn spots are all accepted or all refused.
class CTestDeathmatchRules : public CKestrune2
{
public:
	bool IsDeathmatch() override { return true; }
	bool IsMultiplayer() override { return true; }
	// The flag is read at each call, so a test can turn from accepting to refusing partway
	// through.
	bool IsSpawnPointValid(CBaseEntity*, CBaseEntity*) override { return accept; }
	bool accept = true;
};

class DeathmatchSpawnTest : public PlayerThinkTest
{
protected:
	void SetUp() override
	{
		PlayerThinkTest::SetUp();
		// The rules in force are remembered before the new ones take their place, as TearDown
		// needs them back.
		m_installed = g_gameRules;
		m_rules = new CTestDeathmatchRules; // installs itself
	}
	void TearDown() override
	{
		delete m_rules;
		// The pointer is restored after the delete and before the base TearDown, which would
		// otherwise run with rules that no longer exist.
		g_gameRules = m_installed;
		PlayerThinkTest::TearDown();
	}
	CBaseEntity* Spot(const char* className, const Vector& at)
	{
		CBaseEntity* spot = CreateEntityByName(className);
		if (spot)
		{
			// The origin is set before the spawn, so spawn code already finds the spot in its
			// final place.
			spot->SetAbsOrigin(at);
			DispatchSpawn(spot);
		}
		return spot;
	}
	CGameRules* m_installed = nullptr;
	CTestDeathmatchRules* m_rules = nullptr;
};

// The deathmatch walk's steps, a noisy body target and the test position's punch are the engine's
// draws: the library's own stream is left alone.
TEST_F(DeathmatchSpawnTest, TheWalkABodyTargetAndTheTestPunchDrawFromTheEnginesStream)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	ASSERT_NE(Spot("info_player_deathmatch", Vector(100, 0, 0)), nullptr);
	ASSERT_NE(Spot("info_player_deathmatch", Vector(200, 0, 0)), nullptr);
	// Seeding, drawing once and seeding again tells the test what the next library draw must be.
	// If anything in between took a number from that stream, the last draw would be a later one
	// and differ.
	RandomSeed(5);
	const float untouched = RandomFloat(0.0f, 1.0f);
	RandomSeed(5);
	EXPECT_NE(player->EntSelectSpawnPoint(), nullptr);
	player->BodyTarget(Vector(0, 0, 0), true);
	player->SetTestPosition(player->GetAbsOrigin());
	RunTicks(1);
	// This guards against an empty success: the punch must really have happened for the untouched
	// stream to prove anything.
	EXPECT_NE(player->m_Local.m_vecPunchAngle, QAngle(0, 0, 0)) << "the test position punched the view";
	EXPECT_EQ(RandomFloat(0.0f, 1.0f), untouched) << "a draw came from the library's stream";
}

TEST_F(DeathmatchSpawnTest, SpotsAtTheOriginAreSkippedAndRefusedSpotsTelefrag)
{
	CBasePlayer* player = Connect(1);
	CBasePlayer* bystander = Connect(2);
	ASSERT_TRUE(player && bystander);
	// The level's own start goes: the test places its own.
	while (CBaseEntity* own = gEntList.FindEntityByClassname(nullptr, "info_player_start"))
		UTIL_RemoveImmediate(own);
	CBaseEntity* start = Spot("info_player_start", Vector(-500, 0, 0));
	// Only starts: the start spot.
	EXPECT_EQ(player->EntSelectSpawnPoint(), start);

	CBaseEntity* origin = Spot("info_player_deathmatch", Vector(0, 0, 0));
	CBaseEntity* away = Spot("info_player_deathmatch", Vector(100, 0, 0));
	ASSERT_TRUE(origin && away);
	// The walk takes random steps, so one call could miss the origin by chance; several make the
	// result more telling.
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(player->EntSelectSpawnPoint(), away) << "the spot at the origin is never walked to";

	// Every spot refused: the walk's start is used, and whoever stands there makes room.
	m_rules->accept = false;
	bystander->SetAbsOrigin(Vector(50, 0, 0)); // within 128 of both spots
	// The health is noted before the call, because the blast that clears the spot must spare the
	// player who is spawning there.
	const int playerHealth = player->GetHealth();
	CBaseEntity* chosen = player->EntSelectSpawnPoint();
	// Either spot is right here. With everything refused, the origin is no longer ruled out and
	// the random start decides.
	EXPECT_TRUE(chosen == origin || chosen == away);
	EXPECT_TRUE(bystander->GetHealth() <= 0 || bystander->GetLifeState() != LIFESTATE_ALIVE) << "300 points of damage";
	EXPECT_EQ(player->GetHealth(), playerHealth) << "the spawning player takes none";
}
} // namespace

namespace
{
TEST_F(PlayerThinkTest, SpectatorCommandsChooseModesAndTargets)
{
	CBasePlayer* watcher = Connect(1);
	CBasePlayer* watched = Connect(2, "Watched");
	ASSERT_TRUE(watcher && watched);
	watcher->StartObserverMode(OBSERVE_ROAMING);
	EXPECT_EQ(watcher->GetObserverMode(), OBSERVE_ROAMING);
	EXPECT_TRUE(watcher->IsObserver());
	EXPECT_EQ(watcher->GetLifeState(), LIFESTATE_DEAD);

	Console("cmd spec_mode 7"); // outside 3..5: in eye
	EXPECT_EQ(watcher->GetObserverMode(), OBSERVE_IN_EYE);
	// No target was named; entering the in-eye mode has to find one by itself.
	EXPECT_EQ(watcher->GetObserverTarget(), watched) << "the next valid player is taken";
	Console("cmd spec_next");
	// The search for the next player wraps around, so with a single candidate it comes back to the
	// same one instead of ending with no target.
	EXPECT_EQ(watcher->GetObserverTarget(), watched) << "nobody else to watch";
	Console("cmd spec_mode 5");
	EXPECT_EQ(watcher->GetObserverMode(), OBSERVE_ROAMING);
	Console("cmd spec_mode");
	EXPECT_EQ(watcher->GetObserverMode(), OBSERVE_IN_EYE) << "after roaming comes in-eye";

	Console("cmd spec_mode 5");
	const Vector before = watcher->GetAbsOrigin();
	Console("cmd spec_goto 10 20 30 0"); // five arguments: nothing
	EXPECT_EQ(watcher->GetAbsOrigin(), before);
	// With the command's own name this makes six arguments: three for the position, then pitch and
	// yaw. The 90 is therefore checked in the y part of the view angles.
	Console("cmd spec_goto 10 20 30 0 90");
	EXPECT_EQ(watcher->GetAbsOrigin(), Vector(10, 20, 30));
	EXPECT_FLOAT_EQ(watcher->pl.v_angle.y, 90.0f);

	watcher->StopObserverMode();
	EXPECT_EQ(watcher->GetObserverMode(), OBSERVE_NONE);
	Console("cmd spec_mode");
	EXPECT_EQ(watcher->GetObserverMode(), OBSERVE_NONE) << "not observing: only remembered";
	EXPECT_EQ(watcher->m_iObserverLastMode, OBSERVE_ROAMING);
}
} // namespace

TEST_F(PlayerThinkTest, AnObserverPutsItsWeaponAway)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	CTestFrameWeapon* weapon = nullptr;
	{
		// Log output is captured only while the weapon is created and spawned, so later messages
		// stay visible.
		qv::LogCapture noScript;
		weapon = Make<CTestFrameWeapon>("test_frame_weapon");
	}
	ASSERT_NE(weapon, nullptr);
	player->Weapon_Equip(weapon);
	player->Weapon_Switch(weapon);
	// The weapon must be seen to be out first, or its being hidden afterwards would prove nothing.
	ASSERT_TRUE(weapon->IsWeaponVisible());
	player->StartObserverMode(OBSERVE_ROAMING);
	EXPECT_FALSE(weapon->IsWeaponVisible()) << "holstered on becoming an observer";
}

TEST_F(PlayerThinkTest, TheActiveWeaponGetsItsFrameUpdateAfterEachCommand)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	CTestFrameWeapon* weapon = nullptr;
	{
		qv::LogCapture noScript;
		weapon = Make<CTestFrameWeapon>("test_frame_weapon");
	}
	ASSERT_NE(weapon, nullptr);
	// The weapon exists but is not yet equipped, so this think shows that the update goes only to
	// what the player holds.
	player->PostThink();
	EXPECT_EQ(weapon->updates, 0) << "not carried";
	player->Weapon_Equip(weapon);
	player->Weapon_Switch(weapon);
	ASSERT_EQ(player->GetActiveWeapon(), weapon);
	player->PostThink();
	EXPECT_EQ(weapon->updates, 1);
	EXPECT_EQ(weapon->lastOperator, player);
}

TEST_F(PlayerThinkTest, ThePlayersNoiseRisesAtOnceAndDiesAwaySlowly)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	// The pointer to the player's sound entry is fetched once, and the later thinks are expected
	// to change that same entry.
	CSound* noise = CSoundEnt::SoundPointerForIndex(player->m_iPlayerSound);
	ASSERT_NE(noise, nullptr);
	// A tick has to run first so that the frame time is set; the decay below is worked out from
	// it.
	RunTicks(1);
	const float frameTime = g_engineGlobals->frametime;
	ASSERT_GT(frameTime, 0.0f);

	player->AddFlag(FL_ONGROUND);
	player->SetAbsVelocity(Vector(300, 0, 0));
	player->PostThink();
	EXPECT_EQ(noise->Volume(), 300);
	player->SetAbsVelocity(vec3_origin);
	player->PostThink();
	// The volume falls by 250 a second. With a frame time of 0.015, for example, 300 loses 3.75
	// and the 296.25 is cut to 296.
	const int decayed = static_cast<int>(300 - 250.0f * frameTime);
	EXPECT_EQ(noise->Volume(), decayed) << "it decays";
	// The new speed lies just under the current volume, so one more step of decay passes below it.
	// In the same example 296 falls to about 292, under the 295 he now makes, and the volume goes
	// to 0; only the next think brings it up to 295.
	player->SetAbsVelocity(Vector(0, static_cast<float>(decayed - 1), 0));
	player->PostThink();
	EXPECT_EQ(noise->Volume(), 0) << "decayed below what he makes now, it drops to nothing";
	player->PostThink();
	EXPECT_EQ(noise->Volume(), decayed - 1);

	// The player is still moving, so without this flag the volume would not be zero.
	player->AddFlag(FL_NOTARGET);
	player->PostThink();
	EXPECT_EQ(noise->Volume(), 0) << "nobody hears a player nobody may target";
}

TEST_F(PlayerThinkTest, NothingThinksOnceTheGameIsOver)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	CTestFrameWeapon* weapon = nullptr;
	{
		qv::LogCapture noScript;
		weapon = Make<CTestFrameWeapon>("test_frame_weapon");
	}
	player->Weapon_Equip(weapon);
	player->Weapon_Switch(weapon);
	g_fGameOver = true;
	player->PreThink();
	player->PostThink();
	// The flag is global, so it is cleared before anything is checked and cannot stay set for
	// later tests.
	g_fGameOver = false;
	EXPECT_EQ(weapon->updates, 0);
	// The same call now updates the weapon, which shows that the zero before it was due to the
	// game being over and not to a weapon that was never active.
	player->PostThink();
	EXPECT_EQ(weapon->updates, 1);
}

// The stun stick switched on and off, and in a test NPC's hand: its decision
// to swing and its blow on the player on the animation event.
#include <gtest/gtest.h>

#include "platform/host/host_clients.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/relationships.h"
#include "server/entity/entity_test_util.h"
#include "server/physics/props.h"
#include "server/player/player.h"
#include "platform/engine/physics_engine.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "server/weapons/weapon_stunstick.h"
#include "shared/entity/entity_consts.h"
#include "shared/movement/player_consts.h"

namespace
{
class StunStickTest : public HandWeaponTest
{
protected:
	void SetUp() override
	{
		HandWeaponTest::SetUp();
		RunPastTheStart();
		npc = SpawnNPC(Vector(0, 0, 0));
		stick = static_cast<CWeaponStunStick*>(CBaseEntity::Create("weapon_stunstick", Vector(0, 0, 0), QAngle()));
		npc->Weapon_Equip(stick);
		ASSERT_EQ(npc->GetActiveWeapon(), stick);
	}
	int Fades()
	{
		int count = 0;
		for (const HostUserMessage& message : Clients().Messages())
			count += message.name == "Fade" ? 1 : 0;
		return count;
	}

	CWeaponTestNPC* npc = nullptr;
	CWeaponStunStick* stick = nullptr;
};

TEST_F(StunStickTest, EverySwitchOnSparksAndHumsEvenWhenAlreadyOn)
{
	ClearEffectLines();
	ClearSounds();
	stick->SetStunActive(true);
	stick->SetStunActive(true);
	EXPECT_TRUE(stick->IsStunActive());
	EXPECT_EQ(Played("Weapon_StunStick.Activate"), 2);
	RunTicks(1);
	EXPECT_EQ(TempEntLines("te Sparks to=1").size(), 2u);
	stick->SetStunActive(false);
	EXPECT_FALSE(stick->IsStunActive());
	EXPECT_EQ(Played("Weapon_StunStick.Deactivate"), 1);

	// A player's baton is on while drawn and off once put away or dropped.
	auto* held = dynamic_cast<CWeaponStunStick*>(GiveActive("weapon_stunstick"));
	ASSERT_NE(held, nullptr);
	EXPECT_TRUE(held->IsStunActive());
	GiveActive("weapon_crowbar");
	EXPECT_FALSE(held->IsStunActive());
	EXPECT_EQ(held->GetRange(), 75.0f);
}

TEST_F(StunStickTest, AnNPCSwingsAtWhatIsOrWillBeWithinItsReach)
{
	ConVarValue lead("sk_crowbar_lead_time", "0.5"); // leads 0.2 to 0.7 s
	CWeaponTestNPC* target = SpawnNPC(Vector(40, 0, 0), 180.0f);
	npc->SetEnemy(target);
	struct Row
	{
		const char* what;
		Vector at;
		float dot, distance;
		int condition;
	} rows[] = {
		{"close", Vector(40, 0, 0), 1.0f, 40.0f, COND_CAN_MELEE_ATTACK1},
		{"given close, predicted far", Vector(70, 0, 0), 1.0f, 40.0f, COND_CAN_MELEE_ATTACK1},
		{"given and predicted beyond 48", Vector(60, 0, 0), 1.0f, 60.0f, COND_TOO_FAR_TO_ATTACK},
		{"far above", Vector(10, 0, 80), 1.0f, 20.0f, COND_TOO_FAR_TO_ATTACK},
		{"behind", Vector(-40, 0, 0), 0.0f, 40.0f, COND_NOT_FACING_ATTACK},
		{"barely ahead counts as faced", Vector(1, 30, 0), 0.0f, 30.0f, COND_CAN_MELEE_ATTACK1},
	};
	for (const Row& row : rows)
	{
		target->SetAbsOrigin(row.at);
		for (int draw = 0; draw < 10; ++draw)
			EXPECT_EQ(stick->WeaponMeleeAttack1Condition(row.dot, row.distance), row.condition) << row.what;
	}

	// A player running in is struck where it will be a third of a second on.
	npc->SetEnemy(player);
	player->SetAbsOrigin(Vector(150, 0, 0));
	player->SetAbsVelocity(Vector(-350, 0, 0));
	EXPECT_EQ(stick->WeaponMeleeAttack1Condition(1.0f, 150.0f), COND_CAN_MELEE_ATTACK1);
	player->SetAbsVelocity(Vector(0, 0, 0));
	EXPECT_EQ(stick->WeaponMeleeAttack1Condition(1.0f, 150.0f), COND_TOO_FAR_TO_ATTACK);
}

// A physics-driven enemy is led by its physics object's velocity, which its
// absolute velocity does not follow.
TEST_F(StunStickTest, APhysicsDrivenEnemyIsLedByItsPhysicsVelocity)
{
	ConVarValue lead("sk_crowbar_lead_time", "0.5"); // leads 0.2 to 0.7 s
	qv::LogCapture latePrecache;
	auto* crate = dynamic_cast<CPhysicsProp*>(CreateEntityByName("prop_physics"));
	ASSERT_NE(crate, nullptr);
	crate->KeyValue("model", "models/props/crate.mdl");
	crate->SetAbsOrigin(Vector(60, 0, 0));
	ASSERT_GE(DispatchSpawn(crate), 0);
	IPhysicsObject* body = crate->VPhysicsGetObject();
	ASSERT_NE(body, nullptr);
	npc->SetEnemy(crate);
	const Vector still(0, 0, 0);
	body->SetVelocity(&still, &still);
	for (int draw = 0; draw < 10; ++draw)
		EXPECT_EQ(stick->WeaponMeleeAttack1Condition(1.0f, 60.0f), COND_TOO_FAR_TO_ATTACK) << "standing still";
	// Coming in at 100 a second it is 10 to 40 units off when the blow lands.
	const Vector coming(-100, 0, 0);
	body->SetVelocity(&coming, &still);
	ASSERT_EQ(crate->GetAbsVelocity(), still);
	for (int draw = 0; draw < 10; ++draw)
		EXPECT_EQ(stick->WeaponMeleeAttack1Condition(1.0f, 60.0f), COND_CAN_MELEE_ATTACK1) << "coming in";
	UTIL_Remove(crate);
}

TEST_F(StunStickTest, ABlowPunchesPushesAndFadesAPlayerUnlessItIsInGodMode)
{
	// Without damage, whose own force would add to the push.
	ConVarValue harmless("sk_npc_dmg_stunstick", "0");
	npc->AddEntityRelationship(player, D_HT, 0);
	npc->SetEnemy(player);
	struct Row
	{
		const char* what;
		Vector at;
		bool god, onTheOperator, onGround;
		bool upward; // the push has a vertical part
	} rows[] = {
		{"in front", Vector(30, 0, 0), false, false, true, false},
		{"above, standing on something else", Vector(10, 0, 72), false, false, true, true},
		{"on top of the operator", Vector(10, 0, 72), false, true, true, false},
		{"in the air above", Vector(10, 0, 72), false, false, false, false},
		{"in god mode", Vector(30, 0, 0), true, false, true, false},
	};
	for (const Row& row : rows)
	{
		player->SetAbsOrigin(row.at);
		player->SetAbsVelocity(Vector(0, 0, 0));
		player->SetGroundEntity(row.onTheOperator ? npc : nullptr);
		if (row.onGround)
			player->AddFlag(FL_ONGROUND);
		else
			player->RemoveFlag(FL_ONGROUND);
		if (row.god)
			player->AddFlag(FL_GODMODE);
		else
			player->RemoveFlag(FL_GODMODE);
		player->m_Local.m_vecPunchAngleVel = QAngle(0, 0, 0);
		Clients().Messages().clear();
		ClearSounds();
		NPCEvent(npc, 3001);
		EXPECT_EQ(Played("StunStick.Zap"), 1) << row.what;
		const Vector push = player->GetAbsVelocity();
		if (row.god)
		{
			EXPECT_EQ(push, Vector(0, 0, 0)) << row.what;
			EXPECT_EQ(player->m_Local.m_vecPunchAngleVel.x, 0.0f) << row.what;
			EXPECT_EQ(Fades(), 0) << row.what;
			continue;
		}
		// 500 units a second, less what a player off the ground loses of the upward part.
		if (row.onGround)
		{
			EXPECT_NEAR(push.Length(), 500.0f, 1.0f) << row.what;
		}
		EXPECT_EQ(push.z != 0.0f, row.upward) << row.what;
		EXPECT_GT(push.x, 0.0f) << row.what;
		EXPECT_LT(player->m_Local.m_vecPunchAngleVel.x, 0.0f) << row.what;
		EXPECT_EQ(Fades(), 1) << row.what;
	}
	player->RemoveFlag(FL_GODMODE);
	player->SetGroundEntity(nullptr);

	player->SetAbsOrigin(Vector(300, 0, 0));
	ClearSounds();
	NPCEvent(npc, 3001);
	EXPECT_EQ(Played("StunStick.Swish"), 1) << "a miss";
}
} // namespace

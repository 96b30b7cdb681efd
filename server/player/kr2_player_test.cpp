// The base game's player in-process under the host on the network sample: its
// suit power, sprint, walk, zoom and flashlight, the use key's deny sound, the
// battery and stunstick, and the cheat impulses behind "sv_cheats".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/icvar.h"
#include "server/animation/basecombatweapon.h"
#include "shared/ammodef.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitytypes.h"
#include "server/entity/globalstate.h"
#include "server/entity/variant.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gameinterface.h"
#include "server/player/gamerules.h"
#include "server/player/kr2_player.h"
#include "brodel1/math/collision.h"
#include "shared/usercmd.h"

namespace
{
class KR2PlayerTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		RunTicks(10);
		player = dynamic_cast<CKR2_Player*>(Connect(1));
		ASSERT_NE(player, nullptr);
		player->EquipSuit();
		gpGlobals->frametime = 0.1f;
		// The suit's first think ends the walk a suitless spawn starts.
		Keys(0);
	}

	void TearDown() override
	{
		sv_cheats->SetValueInt(0);
		sv_infinite_aux_power.SetValueInt(0);
		ClientsLevelTest::TearDown();
	}

	int Played(const std::string& sound) const
	{
		const std::vector<std::string>& log = TestHost().EngineSound().m_log;
		return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line)
											  { return line.size() >= sound.size() &&
													   line.compare(line.size() - sound.size(), sound.size(), sound) == 0; }));
	}

	// One tenth of a second of the suit with these keys pressed this command.
	void Keys(int held, int pressed = 0, int released = 0)
	{
		player->m_nButtons = held;
		player->m_afButtonPressed = pressed;
		player->m_afButtonReleased = released;
		player->HandleSpeedChanges();
		player->SuitPower_Update();
	}

	CKR2_Player* player = nullptr;
};

TEST_F(KR2PlayerTest, ASuitlessSpawnWalksAndTheSuitBringsTheNormalSpeed)
{
	ASSERT_FALSE(player->IsWalking());
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_normspeed.GetFloat());

	player->RemoveAllItems(true);
	player->Spawn();
	EXPECT_TRUE(player->IsWalking());
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_walkspeed.GetFloat());
	Keys(BUTTON_SPEED, BUTTON_SPEED);
	EXPECT_FALSE(player->IsSprinting());
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_walkspeed.GetFloat()) << "keys do nothing without the suit";

	// A suited respawn, even one that died sprinting, starts at the normal speed.
	player->EquipSuit();
	Keys(0);
	EXPECT_FALSE(player->IsWalking()) << "the suit's first think ends the walk";
	Keys(BUTTON_SPEED, BUTTON_SPEED);
	ASSERT_TRUE(player->IsSprinting());
	player->Spawn();
	EXPECT_FALSE(player->IsSprinting());
	EXPECT_FALSE(player->IsWalking());
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_normspeed.GetFloat());
	EXPECT_EQ(player->m_KR2Local.m_bitsActiveDevices, 0);
}

TEST_F(KR2PlayerTest, SprintDrainsOnlyWhileMovingAndPowerRechargesAfterAHalfSecond)
{
	player->SetAbsVelocity(Vector(200, 0, 0));
	Keys(BUTTON_SPEED, BUTTON_SPEED);
	ASSERT_TRUE(player->IsSprinting());
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_sprintspeed.GetFloat());
	EXPECT_NEAR(player->SuitPower(), 100.0f - 1.25f, 0.001f);
	player->SetAbsVelocity(vec3_origin);
	Keys(BUTTON_SPEED);
	EXPECT_NEAR(player->SuitPower(), 98.75f, 0.001f) << "in place: neither drain nor charge";

	Keys(0, 0, BUTTON_SPEED);
	EXPECT_FALSE(player->IsSprinting());
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_normspeed.GetFloat());
	const float afterStop = 98.75f - 1.25f; // switching off costs a tenth of a second of the device
	EXPECT_NEAR(player->SuitPower(), afterStop, 0.001f);
	Keys(0);
	EXPECT_NEAR(player->SuitPower(), afterStop, 0.001f) << "no charge within 0.5 s of the last device";
	player->m_flTimeAllSuitDevicesOff = gpGlobals->curtime - 0.5f;
	Keys(0);
	EXPECT_NEAR(player->SuitPower(), afterStop + 1.25f, 0.001f);
	for (int i = 0; i < 20; ++i)
		Keys(0);
	EXPECT_FLOAT_EQ(player->SuitPower(), 100.0f) << "never above 100";

	// Running dry stops the sprint, and power never goes below 0.
	player->SetSuitPower(0.5f);
	player->SetAbsVelocity(Vector(200, 0, 0));
	player->StopSprinting();
	player->SetSuitPower(10.0f);
	Keys(BUTTON_SPEED, BUTTON_SPEED);
	ASSERT_TRUE(player->IsSprinting());
	player->SetSuitPower(0.5f);
	Keys(BUTTON_SPEED);
	EXPECT_FALSE(player->IsSprinting());
	EXPECT_GE(player->SuitPower(), 0.0f);
}

TEST_F(KR2PlayerTest, SprintNeedsTenPowerAndAKeyThatMayBePressedAgain)
{
	struct Row
	{
		float power;
		bool sprints;
	} rows[] = {{9.9f, false}, {10.0f, true}};
	for (const Row& row : rows)
	{
		player->StopSprinting();
		player->SetSuitPower(row.power);
		const int noPower = Played("KR2Player.SprintNoPower");
		Keys(BUTTON_SPEED, BUTTON_SPEED);
		EXPECT_EQ(player->IsSprinting(), row.sprints) << row.power;
		EXPECT_EQ(Played("KR2Player.SprintNoPower") - noPower, row.sprints ? 0 : 1) << row.power;
	}
	player->StopSprinting();
	player->SetWaterLevel(3);
	Keys(BUTTON_SPEED, BUTTON_SPEED);
	EXPECT_FALSE(player->IsSprinting());
	EXPECT_EQ(player->m_nButtons & BUTTON_SPEED, 0) << "released, so the next press tries again";
	player->SetWaterLevel(0);

	Keys(BUTTON_WALK, BUTTON_WALK);
	EXPECT_TRUE(player->IsWalking());
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_walkspeed.GetFloat());
	Keys(0, 0, BUTTON_WALK);
	EXPECT_FALSE(player->IsWalking());
}

TEST_F(KR2PlayerTest, FlashlightZoomAndDevicesWithAndWithoutTheSuit)
{
	player->FlashlightTurnOn();
	ASSERT_TRUE(player->FlashlightIsOn());
	player->SetSuitPower(50.0f);
	player->FlashlightTurnOff();
	EXPECT_NEAR(player->SuitPower(), 50.0f - 0.2222f, 0.0001f);
	player->SetSuitPower(4.7f);
	player->FlashlightTurnOn();
	Keys(0);
	EXPECT_FALSE(player->FlashlightIsOn()) << "below 4.8 the light goes out";

	sv_infinite_aux_power.SetValueInt(1);
	player->SetSuitPower(50.0f);
	player->FlashlightTurnOn();
	Keys(0);
	player->FlashlightTurnOff();
	EXPECT_FLOAT_EQ(player->SuitPower(), 50.0f);
	EXPECT_FLOAT_EQ(player->m_flSuitPowerLoad, 0.0f) << "the load still counts in and out";
	sv_infinite_aux_power.SetValueInt(0);

	player->m_afButtonPressed = BUTTON_ZOOM;
	player->CheckSuitZoom();
	EXPECT_TRUE(player->m_KR2Local.m_bZooming);
	EXPECT_EQ(player->GetFOV(), 25);
	player->m_afButtonPressed = 0;
	player->m_afButtonReleased = BUTTON_ZOOM;
	player->CheckSuitZoom();
	EXPECT_FALSE(player->m_KR2Local.m_bZooming);

	player->RemoveAllItems(true);
	ASSERT_FALSE(player->IsSuitEquipped());
	EXPECT_FALSE(player->SuitPower_AddDevice(SuitDeviceSprint));
	player->FlashlightTurnOn();
	EXPECT_FALSE(player->FlashlightIsOn());
	Keys(BUTTON_SPEED, BUTTON_SPEED);
	EXPECT_FALSE(player->IsSprinting());
	player->m_afButtonPressed = BUTTON_ZOOM;
	player->CheckSuitZoom();
	EXPECT_FALSE(player->m_KR2Local.m_bZooming);
	player->SetSuitPower(100.0f);
	EXPECT_FALSE(player->CanBreatheUnderwater()) << "no suit, no breather";
}

TEST_F(KR2PlayerTest, UseAtNothingIsDeniedAfterTheCommand)
{
	player->SnapEyeAngles(QAngle(-89, 0, 0));
	player->m_nButtons = player->m_afButtonPressed = BUTTON_USE;
	const int denied = Played("KR2Player.UseDeny");
	player->PlayerUse();
	EXPECT_EQ(Played("KR2Player.UseDeny"), denied) << "not yet";
	player->ItemPostFrame();
	EXPECT_EQ(Played("KR2Player.UseDeny"), denied + 1);
	player->ItemPostFrame();
	EXPECT_EQ(Played("KR2Player.UseDeny"), denied + 1) << "once";
}

TEST_F(KR2PlayerTest, BatteriesAndTheStunstick)
{
	ConVar* battery = cvar->FindVar("sk_battery");
	battery->SetValueInt(15);
	player->SetArmorValue(99);
	EXPECT_TRUE(player->ApplyBattery());
	EXPECT_EQ(player->ArmorValue(), 100);
	EXPECT_FALSE(player->ApplyBattery());

	CBaseEntity* stunstick = CreateEntityByName("weapon_testgun");
	stunstick->SetClassname("weapon_stunstick");
	DispatchSpawn(stunstick);
	EXPECT_FALSE(player->Weapon_CanUse(static_cast<CBaseCombatWeapon*>(stunstick)));
	EXPECT_FALSE(stunstick->IsMarkedForDeletion()) << "full armour: it stays";
	player->SetArmorValue(50);
	EXPECT_FALSE(player->Weapon_CanUse(static_cast<CBaseCombatWeapon*>(stunstick)));
	EXPECT_EQ(player->ArmorValue(), 57);
	EXPECT_TRUE(stunstick->IsMarkedForDeletion());
}

TEST_F(KR2PlayerTest, CheatImpulsesNeedCheatsButTheSquadKeyDoesNot)
{
	for (int cheats : {0, 1})
	{
		sv_cheats->SetValueInt(cheats);
		player->SetAmmoCount(0, GetAmmoDef()->Index("SMG1"));
		player->RemoveAllItems(true);
		player->m_nImpulse = 101;
		player->ImpulseCommands();
		EXPECT_EQ(player->IsSuitEquipped(), cheats == 1) << cheats;
		EXPECT_EQ(player->GetAmmoCount("SMG1") > 0, cheats == 1) << cheats;
	}
	sv_cheats->SetValueInt(0);
	const int denied = Played("KR2Player.UseDeny");
	player->m_nImpulse = 50;
	player->ImpulseCommands();
	EXPECT_EQ(Played("KR2Player.UseDeny"), denied + 1) << "no squad to command";
	EXPECT_TRUE(player->m_KR2Local.m_fSquadInFollowMode);
}
} // namespace

namespace
{
TEST_F(KR2PlayerTest, OneFallIsForgivenAndNothingHurtsTheInvulnerable)
{
	CBaseEntity* world = CBaseEntity::FromEdictIndex(0);
	const CTakeDamageInfo fall(world, world, 20.0f, 0x20);
	inputdata_t input;
	input.value.SetFloat(5.0f);
	player->InputIgnoreFallDamage(input);
	const int health = player->GetHealth();
	EXPECT_EQ(player->OnTakeDamage(fall), 0);
	EXPECT_EQ(player->GetHealth(), health);
	player->OnTakeDamage(fall);
	EXPECT_LT(player->GetHealth(), health) << "the next fall hurts again";

	const int index = GlobalEntity_Add("tamber_invulnerable", "net_demo", GLOBAL_ON);
	const float lastDamage = player->GetLastDamageTime();
	const int before = player->GetHealth();
	EXPECT_EQ(player->OnTakeDamage(CTakeDamageInfo(world, world, 10.0f, 0)), 0);
	EXPECT_EQ(player->GetHealth(), before);
	EXPECT_FLOAT_EQ(player->GetLastDamageTime(), lastDamage) << "no damage time recorded";
	GlobalEntity_SetState(index, GLOBAL_OFF);
}
} // namespace

namespace
{
TEST_F(KR2PlayerTest, TheDamageMessageClampsItsAmountsAndKeepsOnlyLastingKinds)
{
	Clients().Messages().clear();
	player->m_DmgTake = 300.0f;
	player->m_DmgSave = 12.0f;
	player->m_bitsDamageType = 0x8 | 0x8000; // burn, and a kind that lasts
	player->UpdateClientData();
	const HostUserMessage* sent = nullptr;
	for (const HostUserMessage& message : Clients().Messages())
		if (message.name == "Damage")
			sent = &message;
	ASSERT_NE(sent, nullptr);
	EXPECT_TRUE(sent->reliable);
	ASSERT_GE(sent->bytes.size(), 2u);
	EXPECT_EQ(sent->bytes[0], 12) << "saved";
	EXPECT_EQ(sent->bytes[1], 255) << "taken, clamped";
	EXPECT_EQ(player->m_DmgTake, 0.0f);
	EXPECT_EQ(player->m_bitsDamageType, 0x8000);

	Clients().Messages().clear();
	player->m_bitsHUDDamage = player->m_bitsDamageType;
	player->UpdateClientData();
	for (const HostUserMessage& message : Clients().Messages())
		EXPECT_NE(message.name, "Damage") << "nothing new to show";
}
} // namespace

namespace
{
TEST_F(KR2PlayerTest, ShotsMeetACylinderSevenTenthsOfTheBoxWide)
{
	ASSERT_FALSE(g_pGameRules->IsMultiplayer());
	const Vector centre = player->WorldSpaceCenter();
	const float radius = 0.7f * player->CollisionProp()->OBBMaxs().x;
	const float top = player->CollisionProp()->OBBMaxs().z - player->CollisionProp()->OBBMins().z;
	struct Row
	{
		Vector start, end;
		bool hits;
		float fraction;
	} rows[] = {
		{centre + Vector(-100, 0, 0), centre + Vector(100, 0, 0), true, (100.0f - radius) / 200.0f},
		{centre + Vector(-100, radius + 1.0f, 0), centre + Vector(100, radius + 1.0f, 0), false, 1.0f},
		{centre + Vector(-100, 0, top * 0.5f + 1.0f), centre + Vector(100, 0, top * 0.5f + 1.0f), false, 1.0f},
		{centre + Vector(0, 0, 100), centre + Vector(0, 0, -100), true, (100.0f - top * 0.5f) / 200.0f},
		{centre + Vector(-100, 0, 0), centre + Vector(-50, 0, 0), false, 1.0f},
	};
	for (const Row& row : rows)
	{
		Ray ray;
		ray.Init(row.start, row.end);
		TraceResult trace;
		EXPECT_TRUE(player->TestHitboxes(ray, 0x46004003, trace));
		EXPECT_EQ(trace.fraction < 1.0f, row.hits) << row.start.x << " " << row.start.y << " " << row.start.z;
		EXPECT_NEAR(trace.fraction, row.fraction, 0.001f);
		if (row.hits)
		{
			EXPECT_STREQ(trace.surface.name, "**studio**");
			EXPECT_EQ(trace.contents, 1);
		}
	}
}
} // namespace

namespace
{
TEST_F(KR2PlayerTest, AmmunitionThatDoesNotFitIsDenied)
{
	const int smg = GetAmmoDef()->Index("SMG1");
	player->SetAmmoCount(GetAmmoDef()->MaxCarry(smg), smg);
	Clients().Messages().clear();
	EXPECT_EQ(player->GiveAmmo(10, smg), 0);
	int denied = 0;
	for (const HostUserMessage& message : Clients().Messages())
		denied += message.name == "AmmoDenied";
	EXPECT_EQ(denied, 1);
	player->SetAmmoCount(0, smg);
	Clients().Messages().clear();
	EXPECT_EQ(player->GiveAmmo(10, smg), 10);
	for (const HostUserMessage& message : Clients().Messages())
		EXPECT_NE(message.name, "AmmoDenied");
	EXPECT_EQ(player->GiveAmmo(10, -1), 0);
}
} // namespace

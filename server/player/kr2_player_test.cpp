// The base game's player in-process under the host on the network sample: its
// suit power, sprint, walk, zoom and flashlight, the use key's deny sound, the
// battery and stunstick, and the cheat impulses behind "sv_cheats".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "server/animation/basecombatweapon.h"
#include "shared/gameplay/ammodef.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_savefile.h"
#include "platform/host/host_services.h"
#include "platform/host/host_soundscripts.h"
#include "platform/host/qvhost.h"
#include "server/entity/entity_test_util.h"
#include "shared/entity/entity_consts.h"
#include "server/entity/globalstate.h"
#include "server/entity/variant.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/player/gamerules.h"
#include "server/player/kr2_player.h"
#include "brodel1/math/collision.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "platform/host/host_services.h"
#include "platform/host/world/host_trace.h"
#include "server/animation/relationships.h"
#include "server/player/movehelper_server.h"
#include "server/weapons/baseviewmodel.h"
#include "platform/testing/qv_testing.h"
#include "shared/entry/usercmd.h"
#include <cmath>
#include <vector>

namespace
{
// Drives a connected player directly, through impulses, commands and think calls, and compares its
// state and the host's logs of sounds, messages and overlays with expected figures. This fixture
// connects client 1, puts the suit on and fixes the frame time; KR2PlayerWorldTest builds on it
// with a flat floor, a level view, a one-player limit and NPCs it removes afterwards. Timers are
// often tested by moving a stored time or the clock by hand. Steps inside a test build on each
// other, so their order matters.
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
		// Drain and charge depend on the frame time. At 0.1 one update of a moving sprint costs
		// 1.25 power, the figure the tests below count in.
		g_engineGlobals->frametime = 0.1f;
		// The suit's first think ends the walk a suitless spawn starts.
		Keys(0);
	}

	void TearDown() override
	{
		// Console variables outlive a level, so they are put back here; otherwise a test that
		// turns cheats on would change the next one.
		sv_cheats->SetValueInt(0);
		sv_infinite_aux_power.SetValueInt(0);
		ClientsLevelTest::TearDown();
	}

	int Played(const std::string& sound) const
	{
		const std::vector<std::string>& log = TestHost().EngineSound().m_log;
		// Counts the log lines that end with the name. The length is checked first because the
		// subtraction is unsigned and would wrap on a shorter line.
		return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line)
											  { return line.size() >= sound.size() &&
													   line.compare(line.size() - sound.size(), sound.size(), sound) == 0; }));
	}

	// One tenth of a second of the suit with these keys pressed this command.
	void Keys(int held, int pressed = 0, int released = 0)
	{
		// The three button fields are set by hand, so a fresh press has to be given both as held
		// and as pressed.
		player->m_nButtons = held;
		player->m_afButtonPressed = pressed;
		player->m_afButtonReleased = released;
		// Speed comes before power, so a sprint that starts in this call already drains in it.
		player->HandleSpeedChanges();
		player->SuitPower_Update();
	}

	// Set in SetUp; a test that loads a save has to point it at the restored player.
	CKR2_Player* player = nullptr;
};

TEST_F(KR2PlayerTest, ASuitlessSpawnWalksAndTheSuitBringsTheNormalSpeed)
{
	ASSERT_FALSE(player->IsWalking());
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_normspeed.GetFloat());

	// Takes the suit along with the items, so the spawn that follows is a suitless one.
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
	// Asserted so that the spawn below really interrupts a sprint.
	ASSERT_TRUE(player->IsSprinting());
	player->Spawn();
	EXPECT_FALSE(player->IsSprinting());
	EXPECT_FALSE(player->IsWalking());
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_normspeed.GetFloat());
	// The sprint must also leave the active devices, or the suit would go on paying for it.
	EXPECT_EQ(player->m_KR2Local.m_bitsActiveDevices, 0);
}

TEST_F(KR2PlayerTest, MissPositionsComeBackFromASave)
{
	EXPECT_EQ(player->m_nNumMissPositions, 0) << "none at construction";
	const Vector first(12.5f, -40.0f, 8.0f), last(-300.0f, 2.25f, 64.0f);
	// The first and last of the 16 slots are filled, so a save that cuts the array short at either
	// end shows up.
	player->m_vecMissPositions[0] = first;
	player->m_vecMissPositions[15] = last;
	player->m_nNumMissPositions = 16;
	HostSaveFile save;
	ASSERT_TRUE(ClientsTestHost().CaptureSave(save)) << ClientsTestHost().LastError();
	{
		// Takes up what the load logs, so that it does not count against the test.
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().LoadGameFrom(WriteHostSaveFile(save), "misses")) << ClientsTestHost().LastError();
	}
	// The load builds the entities anew, so the player is looked up again by his slot and the old
	// pointer is not used.
	auto* back = dynamic_cast<CKR2_Player*>(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->m_nNumMissPositions, 16);
	EXPECT_EQ(back->m_vecMissPositions[0], first);
	EXPECT_EQ(back->m_vecMissPositions[15], last);
	player = back;
}

TEST_F(KR2PlayerTest, SprintDrainsOnlyWhileMovingAndPowerRechargesAfterAHalfSecond)
{
	// Sprinting drains only in motion, so a velocity is set before the key.
	player->SetAbsVelocity(Vector(200, 0, 0));
	Keys(BUTTON_SPEED, BUTTON_SPEED);
	ASSERT_TRUE(player->IsSprinting());
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_sprintspeed.GetFloat());
	// 1.25 in a tenth of a second is 12.5 a second, so a full suit lasts 8 seconds of running.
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
	// Moves the time of the last device back by exactly the half second and leaves the clock
	// alone, which tests the edge of the delay.
	player->m_flTimeAllSuitDevicesOff = g_engineGlobals->curtime - 0.5f;
	Keys(0);
	// One charging step is as large as a draining one: 97.5 becomes 98.75.
	EXPECT_NEAR(player->SuitPower(), afterStop + 1.25f, 0.001f);
	// Twenty steps would add 25 to 98.75, so the cap at 100 has to act.
	for (int i = 0; i < 20; ++i)
		Keys(0);
	EXPECT_FLOAT_EQ(player->SuitPower(), 100.0f) << "never above 100";

	// Running dry stops the sprint, and power never goes below 0.
	player->SetSuitPower(0.5f);
	player->SetAbsVelocity(Vector(200, 0, 0));
	player->StopSprinting();
	// A sprint can start at 10 but not at 0.5, so it is started first and the power taken away
	// afterwards.
	player->SetSuitPower(10.0f);
	Keys(BUTTON_SPEED, BUTTON_SPEED);
	ASSERT_TRUE(player->IsSprinting());
	// Less than the 1.25 of one step, so the next update runs dry in the middle of the sprint.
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
		// The limit is inclusive: 9.9 is refused and exactly 10 is enough.
		bool sprints;
	} rows[] = {{9.9f, false}, {10.0f, true}};
	for (const Row& row : rows)
	{
		// Stopping comes before the power is set, as switching the device off costs power and
		// would spoil the row's figure.
		player->StopSprinting();
		player->SetSuitPower(row.power);
		// The log keeps growing over the rows, so the difference from this count is what is
		// checked.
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
	// Back on dry land, so that the water has no part in the walk below.
	player->SetWaterLevel(0);

	Keys(BUTTON_WALK, BUTTON_WALK);
	EXPECT_TRUE(player->IsWalking());
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_walkspeed.GetFloat());
	// Walking lasts while its key is held; the release ends it without a second press.
	Keys(0, 0, BUTTON_WALK);
	EXPECT_FALSE(player->IsWalking());
}

TEST_F(KR2PlayerTest, FlashlightZoomAndDevicesWithAndWithoutTheSuit)
{
	player->FlashlightTurnOn();
	ASSERT_TRUE(player->FlashlightIsOn());
	player->SetSuitPower(50.0f);
	player->FlashlightTurnOff();
	// Switching off costs the light 0.2222, as stopping a sprint costs 1.25.
	EXPECT_NEAR(player->SuitPower(), 50.0f - 0.2222f, 0.0001f);
	player->SetSuitPower(4.7f);
	player->FlashlightTurnOn();
	// The light is on after the call above; the power update in here is what puts it out.
	Keys(0);
	EXPECT_FALSE(player->FlashlightIsOn()) << "below 4.8 the light goes out";

	// With endless power the update and the switching off must both leave the figure at 50.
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
	// The press is cleared before the release is given; left set, it would ask for the zoom again
	// in the same check.
	player->m_afButtonPressed = 0;
	player->m_afButtonReleased = BUTTON_ZOOM;
	player->CheckSuitZoom();
	EXPECT_FALSE(player->m_KR2Local.m_bZooming);

	player->RemoveAllItems(true);
	ASSERT_FALSE(player->IsSuitEquipped());
	// Without the suit the device is refused outright, so no load is added for it.
	EXPECT_FALSE(player->SuitPower_AddDevice(SuitDeviceSprint));
	player->FlashlightTurnOn();
	EXPECT_FALSE(player->FlashlightIsOn());
	Keys(BUTTON_SPEED, BUTTON_SPEED);
	EXPECT_FALSE(player->IsSprinting());
	player->m_afButtonPressed = BUTTON_ZOOM;
	// The same press that zoomed above does nothing now, so the suit alone makes the difference.
	player->CheckSuitZoom();
	EXPECT_FALSE(player->m_KR2Local.m_bZooming);
	player->SetSuitPower(100.0f);
	EXPECT_TRUE(player->CanBreatheUnderwater()) << "the breather needs power, not the suit";
	player->SetSuitPower(0.0f);
	EXPECT_FALSE(player->CanBreatheUnderwater());
}

TEST_F(KR2PlayerTest, UseAtNothingIsDeniedAfterTheCommand)
{
	// Looks almost straight up, where there is nothing to use.
	player->SnapEyeAngles(QAngle(-89, 0, 0));
	player->m_nButtons = player->m_afButtonPressed = BUTTON_USE;
	const int denied = Played("KR2Player.UseDeny");
	player->PlayerUse();
	EXPECT_EQ(Played("KR2Player.UseDeny"), denied) << "not yet";
	// The use only notes the refusal; the sound comes from this later step, which also forgets it,
	// so the second call is silent.
	player->ItemPostFrame();
	EXPECT_EQ(Played("KR2Player.UseDeny"), denied + 1);
	player->ItemPostFrame();
	EXPECT_EQ(Played("KR2Player.UseDeny"), denied + 1) << "once";
}

TEST_F(KR2PlayerTest, BatteriesAndTheStunstick)
{
	ConVar* battery = cvar->FindVar("sk_battery");
	battery->SetValueInt(15);
	// One point short of full: a battery set to 15 is still taken, but the armour stops at 100.
	player->SetArmorValue(99);
	EXPECT_TRUE(player->ApplyBattery());
	EXPECT_EQ(player->ArmorValue(), 100);
	EXPECT_FALSE(player->ApplyBattery());

	CBaseEntity* stunstick = CreateEntityByName("weapon_testgun");
	// The test gun gets the other class name before it spawns, and the player's check then treats
	// it as a stunstick.
	stunstick->SetClassname("weapon_stunstick");
	DispatchSpawn(stunstick);
	EXPECT_FALSE(player->Weapon_CanUse(static_cast<CBaseCombatWeapon*>(stunstick)));
	EXPECT_FALSE(stunstick->IsMarkedForDeletion()) << "full armour: it stays";
	player->SetArmorValue(50);
	// The answer is false even when the stick is used up; it becomes armour and never a weapon in
	// the player's hands.
	EXPECT_FALSE(player->Weapon_CanUse(static_cast<CBaseCombatWeapon*>(stunstick)));
	// The stick gives 7, a little under half of the 15 that a battery is set to.
	EXPECT_EQ(player->ArmorValue(), 57);
	EXPECT_TRUE(stunstick->IsMarkedForDeletion());
}

TEST_F(KR2PlayerTest, CheatImpulsesNeedCheatsButTheSquadKeyDoesNot)
{
	for (int cheats : {0, 1})
	{
		sv_cheats->SetValueInt(cheats);
		// Emptied in each pass, so ammunition found afterwards can come only from the impulse.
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
	// This only queues the squad order. With cheats off it still gets through, and the refusal is
	// heard once CommanderUpdate runs.
	player->ImpulseCommands();
	// The order acts once the double-tap time has passed.
	g_engineGlobals->realtime += 1.0f;
	player->CommanderUpdate();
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
	InputData input;
	input.value.SetFloat(5.0f);
	// Forgives a single fall: the first one below costs nothing and the second, with the same
	// damage, hurts.
	player->InputIgnoreFallDamage(input);
	const int health = player->GetHealth();
	EXPECT_EQ(player->OnTakeDamage(fall), 0);
	EXPECT_EQ(player->GetHealth(), health);
	player->OnTakeDamage(fall);
	EXPECT_LT(player->GetHealth(), health) << "the next fall hurts again";

	const int index = GlobalEntity_Add("tamber_invulnerable", "net_demo", GLOBAL_ON);
	// Taken after the fall that hurt, so a damage time recorded by the blow below would differ
	// from it.
	const float lastDamage = player->GetLastDamageTime();
	const int before = player->GetHealth();
	EXPECT_EQ(player->OnTakeDamage(CTakeDamageInfo(world, world, 10.0f, 0)), 0);
	EXPECT_EQ(player->GetHealth(), before);
	EXPECT_FLOAT_EQ(player->GetLastDamageTime(), lastDamage) << "no damage time recorded";
	// Global states are not the player's own, so it is switched off again and does not shield
	// later tests.
	GlobalEntity_SetState(index, GLOBAL_OFF);
}
} // namespace

namespace
{
TEST_F(KR2PlayerTest, TheDamageMessageClampsItsAmountsAndKeepsOnlyLastingKinds)
{
	// Clears what connecting sent, so the search finds just the message of this update.
	Clients().Messages().clear();
	// 300 does not fit a byte and must arrive as 255; the 12 saved passes unchanged.
	player->m_DmgTake = 300.0f;
	player->m_DmgSave = 12.0f;
	player->m_bitsDamageType = 0x8 | 0x8000; // burn, and a kind that lasts
	player->UpdateClientData();
	const HostUserMessage* sent = nullptr;
	for (const HostUserMessage& message : Clients().Messages())
		if (message.name == "Damage")
			sent = &message;
	// Asserted because the lines below read through the pointer.
	ASSERT_NE(sent, nullptr);
	EXPECT_TRUE(sent->reliable);
	ASSERT_GE(sent->bytes.size(), 2u);
	// The saved amount is the first byte and the taken amount the second.
	EXPECT_EQ(sent->bytes[0], 12) << "saved";
	EXPECT_EQ(sent->bytes[1], 255) << "taken, clamped";
	EXPECT_EQ(player->m_DmgTake, 0.0f);
	// Burn, 0x8, is dropped once it is sent; 0x8000 stays for later updates.
	EXPECT_EQ(player->m_bitsDamageType, 0x8000);

	Clients().Messages().clear();
	// The HUD is marked as showing these kinds already and the amounts are zero, so there is
	// nothing to send.
	player->m_bitsHUDDamage = player->m_bitsDamageType;
	player->UpdateClientData();
	for (const HostUserMessage& message : Clients().Messages())
		EXPECT_NE(message.name, "Damage") << "nothing new to show";

	// Amounts far outside a byte (a huge hit, or a restored save) still land at its ends.
	const struct
	{
		float amount;
		int sent;
	} extremes[] = {{1.0e10f, 255}, {-1.0e10f, 0}, {std::nanf(""), 0}};
	// In C++ converting a float that is out of range, or not a number, to an integer is undefined,
	// so the clamp has to come before the conversion. Not a number ends at 0.
	for (const auto& row : extremes)
	{
		// Also ends the life of the message the last row's pointer named, which is why each row
		// searches afresh.
		Clients().Messages().clear();
		player->m_DmgTake = row.amount;
		player->m_DmgSave = row.amount;
		player->UpdateClientData();
		const HostUserMessage* damage = nullptr;
		for (const HostUserMessage& message : Clients().Messages())
			if (message.name == "Damage")
				damage = &message;
		ASSERT_NE(damage, nullptr) << row.amount;
		ASSERT_GE(damage->bytes.size(), 2u);
		EXPECT_EQ(damage->bytes[0], row.sent) << "saved " << row.amount;
		EXPECT_EQ(damage->bytes[1], row.sent) << "taken " << row.amount;
	}
}
} // namespace

namespace
{
TEST_F(KR2PlayerTest, ShotsMeetACylinderSevenTenthsOfTheBoxWide)
{
	// The cylinder belongs to single player; in multiplayer these figures would not apply.
	ASSERT_FALSE(g_gameRules->IsMultiplayer());
	const Vector centre = player->WorldSpaceCenter();
	// For a box that reaches 16 units from the middle this is 11.2.
	const float radius = 0.7f * player->CollisionProp()->OBBMaxs().x;
	const float top = player->CollisionProp()->OBBMaxs().z - player->CollisionProp()->OBBMins().z;
	struct Row
	{
		Vector start, end;
		bool hits;
		// The expected share of the ray before it meets the surface. With a radius of 11.2 a ray
		// that starts 100 units out and is 200 long hits at 88.8 / 200, or 0.444. A ray passing
		// 12.2 units to the side would cross a box 16 wide but misses the cylinder.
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
		// The answer is true for misses too, so a hit is read from the fraction and not from the
		// return value.
		EXPECT_TRUE(player->TestHitboxes(ray, 0x46004003, trace));
		EXPECT_EQ(trace.fraction < 1.0f, row.hits) << row.start.x << " " << row.start.y << " " << row.start.z;
		EXPECT_NEAR(trace.fraction, row.fraction, 0.001f);
		if (row.hits)
		{
			// The surface and contents are filled in for a hit, so they are checked for those rows
			// alone.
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
	// Full to the limit, so nothing of the 10 fits and the player is told so once.
	player->SetAmmoCount(GetAmmoDef()->MaxCarry(smg), smg);
	Clients().Messages().clear();
	EXPECT_EQ(player->GiveAmmo(10, smg), 0);
	int denied = 0;
	for (const HostUserMessage& message : Clients().Messages())
		denied += message.name == "AmmoDenied";
	EXPECT_EQ(denied, 1);
	// With room for all 10 the whole amount is taken and no refusal is sent.
	player->SetAmmoCount(0, smg);
	Clients().Messages().clear();
	EXPECT_EQ(player->GiveAmmo(10, smg), 10);
	for (const HostUserMessage& message : Clients().Messages())
		EXPECT_NE(message.name, "AmmoDenied");
	// An ammunition index of -1 gives nothing.
	EXPECT_EQ(player->GiveAmmo(10, -1), 0);
}
} // namespace

// --- around the command: barnacle, ladder, posture, gloves, autojump ----------------------------------

namespace
{
// An NPC that counts what the player's friends are told, spawned liking or hating the player.
class CKR2TestFriend : public CTestSampleNPC
{
public:
	QV_CLASS(CKR2TestFriend, CTestSampleNPC);
	void OnFriendDamaged(CBaseCombatCharacter* hurt, CBaseEntity* attacker) override
	{
		// Counts before passing the call on, so the NPC still reacts as its base class does.
		++m_notices;
		m_lastAttacker = attacker;
		BaseClass::OnFriendDamaged(hurt, attacker);
	}
	int m_notices = 0;
	CBaseEntity* m_lastAttacker = nullptr;
};
} // namespace
// Registers the name that Friend passes to CreateEntityByName; without it nothing would be
// created.
QV_ENTITY_FACTORY(test_kr2_friend, CKR2TestFriend);

namespace
{
class KR2PlayerWorldTest : public KR2PlayerTest
{
protected:
	void SetUp() override
	{
		// The base connects the player first, as the lines below place and turn him.
		KR2PlayerTest::SetUp();
		TestHost().EngineTrace().ClearWorld();
		// The floor's top is at z 0 and is the one solid thing, so each test adds the walls it
		// needs itself.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		player->SetAbsOrigin(Vector(0, 0, 0));
		player->SnapEyeAngles(QAngle(0, 0, 0));
		// Allies are a one-player game's: the test game has four slots.
		m_slots = g_engineGlobals->maxClients;
		g_engineGlobals->maxClients = 1;
	}
	void TearDown() override
	{
		// The limit is put back and the NPCs removed while the level still stands; the base takes
		// it down last.
		g_engineGlobals->maxClients = m_slots;
		for (CKR2TestFriend* npc : m_npcs)
			UTIL_Remove(npc);
		KR2PlayerTest::TearDown();
	}
	CKR2TestFriend* Friend(const Vector& origin, int disposition)
	{
		auto* npc = static_cast<CKR2TestFriend*>(CreateEntityByName("test_kr2_friend"));
		// Placed before it spawns, so that it comes to life at its spot.
		npc->SetAbsOrigin(origin);
		{
			qv::LogCapture lateModelPrecache;
			DispatchSpawn(npc);
		}
		// Each side keeps its own relationships, so the feeling is entered both ways.
		npc->AddEntityRelationship(player, disposition, 0);
		player->AddEntityRelationship(npc, disposition, 0);
		// Remembered so that TearDown can remove it.
		m_npcs.push_back(npc);
		return npc;
	}
	void RunCommand(CUserCmd& command)
	{
		// Every command gets a new, higher number, so none looks like a repeat of an earlier one.
		command.commandNumber = ++m_commandNumber;
		// The move helper serves one player at a time; he is set for the length of the command and
		// cleared after it.
		MoveHelperServer()->SetHost(player);
		player->PlayerRunCommand(&command, MoveHelperServer());
		MoveHelperServer()->SetHost(nullptr);
	}

	int m_slots = 1;
	int m_commandNumber = 1000;
	std::vector<CKR2TestFriend*> m_npcs;
};

TEST_F(KR2PlayerWorldTest, IdleAndMoveTimesCountTicksWithinFourSeconds)
{
	CUserCmd still;
	// Many more commands than are needed to reach the limit; the time at rest stops at 4 seconds.
	for (int i = 0; i < 400; ++i)
		RunCommand(still);
	EXPECT_NEAR(player->GetIdleTime(), 4.0f, 1e-3f);
	// Rest reads as negative move time, with the same limit of 4.
	EXPECT_NEAR(player->GetMoveTime(), -4.0f, 1e-3f);
	// Rounded up, so that at least two full seconds are run.
	const int twoSeconds = static_cast<int>(std::ceil(2.0f / g_engineGlobals->interval_per_tick));
	for (int i = 0; i < twoSeconds; ++i)
	{
		CUserCmd moving;
		moving.sideMove = 100.0f;
		RunCommand(moving);
	}
	// Two seconds of motion take away 2 x 2 = 4 seconds, exactly the rest saved up above.
	EXPECT_NEAR(player->m_flIdleTime, 0.0f, 1e-3f) << "moving takes idle time away twice as fast";
	EXPECT_NEAR(player->GetMoveTime(), 2.0f, 0.05f);
}

TEST_F(KR2PlayerWorldTest, ABarnacleHoldsThePlayerUntilNoBarnacleHasHim)
{
	// Set by hand with no barnacle in the level, so the hold is in force at first but has nobody
	// behind it.
	player->m_afPhysicsFlags |= PLAYERF_ONBARNACLE;
	EXPECT_TRUE(player->IsPulledByPhysics());
	CUserCmd pulled;
	pulled.forwardMove = 200.0f;
	pulled.sideMove = 50.0f;
	pulled.upMove = 10.0f;
	// Two buttons are held to show that only the use button is taken out of the command.
	pulled.buttons = BUTTON_USE | BUTTON_ATTACK;
	// Past the first seconds of a new game, which hold every command still anyway.
	ConVar* developer = cvar->FindVar("developer");
	developer->SetValueInt(1);
	{
		qv::LogCapture log;
		RunCommand(pulled);
		// No barnacle has the player as its enemy: the command's think lets the hold go, with a warning.
		EXPECT_NE(log.Warnings().find("Attached to barnacle?"), std::string::npos);
	}
	developer->SetValueInt(0);
	// The command itself is changed, not just its effect: the moves are wiped although the hold
	// ends in the same run.
	EXPECT_EQ(pulled.forwardMove, 0.0f);
	EXPECT_EQ(pulled.sideMove, 0.0f);
	EXPECT_EQ(pulled.upMove, 0.0f);
	EXPECT_EQ(pulled.buttons, BUTTON_ATTACK) << "no use while held";
	EXPECT_FALSE(player->IsPulledByPhysics());
	EXPECT_FALSE(player->HandleInteraction(12345, nullptr, nullptr)) << "nothing else speaks to the player";
}

TEST_F(KR2PlayerWorldTest, ExitLadderLeavesOnlyALadder)
{
	// Flying stands for any other way of moving; leaving a ladder must not turn it into walking.
	player->SetMoveType(MOVETYPE_FLY);
	player->ExitLadder();
	EXPECT_EQ(player->GetMoveType(), MOVETYPE_FLY);
	player->SetMoveType(MOVETYPE_LADDER);
	// Any entity will do as the ladder here, so the player serves as his own; what counts is that
	// the handle is emptied.
	player->m_KR2Local.m_hLadder = player;
	player->ExitLadder();
	EXPECT_EQ(player->GetMoveType(), MOVETYPE_WALK);
	EXPECT_EQ(player->m_KR2Local.m_hLadder.Get(), nullptr);
}

TEST_F(KR2PlayerWorldTest, TheWeaponIsLoweredAtAFriendWhoIsNotFighting)
{
	const Vector eye = player->EyePosition();
	// Stands 200 units ahead with its origin 40 below the eye, so the level line of sight meets
	// its body.
	CKR2TestFriend* ally = Friend(Vector(200, 0, eye.z - 40.0f), D_LI);
	ASSERT_GT(ally->m_iHealth, 0);
	player->SnapEyeAngles(QAngle(0, 0, 0));
	struct Row
	{
		const char* what;
		int disposition;
		NPC_STATE state;
		bool lowered;
	} rows[] = {
		{"a liked NPC at rest", D_LI, NPC_STATE_IDLE, true},
		{"a liked NPC fighting", D_LI, NPC_STATE_COMBAT, false},
		{"a hated NPC", D_HT, NPC_STATE_IDLE, false},
	};
	for (const Row& row : rows)
	{
		// Entered again in each row, so it replaces the player's feeling from the row before.
		player->AddEntityRelationship(ally, row.disposition, 0);
		ally->SetState(row.state);
		player->UpdateWeaponPosture();
		EXPECT_EQ(player->m_KR2Local.m_bWeaponLowered, row.lowered) << row.what;
	}
	// Looking away readies it; the first change answers false (no weapon of the base game), then true.
	player->AddEntityRelationship(ally, D_LI, 0);
	ally->SetState(NPC_STATE_IDLE);
	// Lowers the weapon once more, so that turning away below is a real change.
	player->UpdateWeaponPosture();
	player->SnapEyeAngles(QAngle(0, 180, 0));
	// The flag changes here but no weapon of the base game answers, hence false; the second call
	// finds it ready and answers true.
	EXPECT_FALSE(player->UpdateWeaponPosture());
	EXPECT_FALSE(player->m_KR2Local.m_bWeaponLowered);
	EXPECT_TRUE(player->UpdateWeaponPosture()) << "already ready";

	// The crosshair's relationship, when asked.
	ConVar* show = cvar->FindVar("sv_show_crosshair_target");
	show->SetValueInt(1);
	TestHost().DebugOverlay().m_log.clear();
	player->SnapEyeAngles(QAngle(0, 0, 0));
	player->UpdateWeaponPosture();
	// Switched off before the checks, since a failed assertion leaves the test at once and would
	// leave the setting on.
	show->SetValueInt(0);
	const std::vector<std::string>& overlay = TestHost().DebugOverlay().m_log;
	// One line exactly: the text is drawn once per update, for the entity under the crosshair.
	ASSERT_EQ(overlay.size(), 1u);
	EXPECT_NE(overlay[0].find("entitytext " + std::to_string(ally->entindex())), std::string::npos) << overlay[0];
	EXPECT_NE(overlay[0].find("Disposition: Like"), std::string::npos) << overlay[0];
}

TEST_F(KR2PlayerWorldTest, AWallInAnNPCsLineOfFireIsItsEnemyOccluderOnlyWhenAsked)
{
	CKR2TestFriend* shooter = Friend(Vector(0, 400, 0), D_NU);
	CBaseCombatWeapon* gun = dynamic_cast<CBaseCombatWeapon*>(CreateEntityByName("weapon_testgun"));
	ASSERT_NE(gun, nullptr);
	DispatchSpawn(gun);
	shooter->Weapon_Equip(gun);
	ASSERT_EQ(gun->GetOwner(), shooter);
	// The wall stands at x 100 to 120, between the shooter at x 0 and the target at x 300.
	TestHost().EngineTrace().AddWorldBox(Vector(100, 300, 0), Vector(120, 500, 200), 1);
	const Vector target(300, 400, 40);

	for (bool set : {false, true})
	{
		// Both traces of an earlier pass are wiped, so each pass shows its own effect.
		shooter->ClearCondition(COND_WEAPON_SIGHT_OCCLUDED);
		shooter->SetEnemyOccluder(nullptr);
		// The shot is blocked either way; the last argument decides only whether the NPC is told
		// about it.
		EXPECT_FALSE(gun->WeaponLOSCondition(shooter->GetAbsOrigin(), target, set));
		EXPECT_EQ(shooter->HasCondition(COND_WEAPON_SIGHT_OCCLUDED), set);
		CBaseEntity* occluder = shooter->GetEnemyOccluder();
		if (set)
		{
			ASSERT_NE(occluder, nullptr) << "the wall is remembered";
			EXPECT_EQ(occluder->entindex(), 0) << "the world";
		}
		else
		{
			EXPECT_EQ(occluder, nullptr);
		}
	}
}

TEST_F(KR2PlayerWorldTest, TheNPCLookedAtReportsItsStateAndBecomesTheDebugNPCOnlyWithCheats)
{
	CKR2TestFriend* npc = Friend(Vector(100, 0, 0), D_NU);
	DeveloperLevel developer(2);
	// Emptied so that the pass without cheats can show that nobody is picked.
	AIDebugNPC = nullptr;
	for (int cheats : {0, 1})
	{
		SCOPED_TRACE(cheats);
		sv_cheats->SetValueInt(cheats);
		// A new capture in each pass, so the text looked for cannot come from the one before.
		qv::LogCapture log;
		player->m_nImpulse = 103;
		player->ImpulseCommands();
		EXPECT_EQ(log.Contains("test_kr2_friend: "), cheats == 1) << log.Text();
		player->m_nImpulse = 108;
		player->ImpulseCommands();
		EXPECT_EQ(log.Contains("Debugging test_kr2_friend (0x"), cheats == 1) << log.Text();
		// With cheats the NPC in view is taken up; without them the handle stays empty.
		EXPECT_EQ(AIDebugNPC.Get(), cheats ? npc : nullptr);
	}
	// Looking away picks no one and keeps the NPC already picked.
	player->SnapEyeAngles(QAngle(0, 180, 0));
	qv::LogCapture log;
	player->m_nImpulse = 108;
	player->ImpulseCommands();
	EXPECT_FALSE(log.Contains("Debugging"));
	EXPECT_EQ(AIDebugNPC.Get(), npc);
	// This is shared by the whole server, so it must not go on naming an NPC that is about to be
	// removed.
	AIDebugNPC = nullptr;
}

TEST_F(KR2PlayerTest, TheEmitCommandIsHeardOnlyByThePlayerWhoAsked)
{
	// A second listener is needed: with one client, a sound sent to everybody would look the same.
	ASSERT_NE(Connect(2, "Other"), nullptr);
	HostSoundEntry testSound;
	testSound.name = "Test.Sound";
	testSound.waves = {"qvsfx/test/sound.wav"};
	// The command plays a sound by its script name, so the script must exist first.
	TestHost().SoundEmitter().AddScriptEntry(testSound);
	TestHost().EngineSound().m_plays.clear();
	Clients().RunClientCommand(1, "emit");
	ASSERT_EQ(TestHost().EngineSound().m_plays.size(), 1u);
	const auto& play = TestHost().EngineSound().m_plays[0];
	EXPECT_EQ(play.entity, player->entindex());
	// The list holds client 1 alone, though client 2 is connected as well.
	EXPECT_EQ(play.recipients, std::vector<int>{1});
}

TEST_F(KR2PlayerTest, TheCustomSoundMessageGoesToThePlayerOnceASprayInterval)
{
	// The host logs a message sent to an entity under that entity's number, and this is the name
	// to look for.
	const std::string ownEntity = "entity " + std::to_string(player->entindex());
	auto sent = [&]
	{
		int count = 0;
		for (const HostUserMessage& message : Clients().Messages())
		{
			if (message.name != ownEntity)
				continue;
			++count;
			EXPECT_FALSE(message.reliable);
			EXPECT_EQ(message.bytes, std::vector<uint8_t>{1});
		}
		return count;
	};
	Clients().Messages().clear();
	// Zero puts the next allowed time in the past, so the first try goes through.
	player->m_flNextDecalTime = 0.0f;
	const struct
	{
		float advance;
		// The advances add up to 0, 9.9 and 10.1 seconds. With 10 seconds between messages the
		// second try is too early and the third passes, so the totals are 1, 1 and 2.
		int sentSoFar;
	} steps[] = {{0.0f, 1}, {9.9f, 1}, {0.2f, 2}};
	for (const auto& step : steps)
	{
		g_engineGlobals->curtime += step.advance;
		player->m_nImpulse = 202;
		player->ImpulseCommands();
		EXPECT_EQ(sent(), step.sentSoFar) << step.advance;
	}
	// Counted from the last message sent and not from the try that was refused.
	EXPECT_NEAR(player->m_flNextDecalTime, g_engineGlobals->curtime + 10.0f, 1e-3f) << "\"decalfrequency\" from the last";
}

TEST_F(KR2PlayerWorldTest, TheSuitComesWithALookAtTheGloves)
{
	// The fixture has already put the suit on, so it is taken off to be put on again here.
	player->RemoveAllItems(true);
	CBaseViewModel* viewModel = player->GetViewModel(0);
	ASSERT_NE(viewModel, nullptr);
	ASSERT_EQ(player->GetActiveWeapon(), nullptr);
	player->EquipSuit();
	EXPECT_STREQ(STRING(viewModel->m_ModelName), "models/weapons/v_hands.mdl");
	// The time the look ends is now plus the length of the idle.
	EXPECT_NEAR(player->m_flAdmireGlovesAnimTime, g_engineGlobals->curtime + 1.0f, 1e-3f) << "the idle's 1 s";

	player->PostThink();
	EXPECT_FLOAT_EQ(viewModel->GetPlaybackRate(), 1.0f);
	EXPECT_STREQ(STRING(viewModel->m_ModelName), "models/weapons/v_hands.mdl") << "still looking";
	// Puts the end just into the past, so the next think finds the look over without the clock
	// moving.
	player->m_flAdmireGlovesAnimTime = g_engineGlobals->curtime - 0.01f;
	player->PostThink();
	EXPECT_EQ(player->m_flAdmireGlovesAnimTime, 0.0f);
	// The model is cleared and not merely hidden, so its index is 0 as well.
	EXPECT_EQ(viewModel->m_ModelName, STRING_NONE) << "the hands go";
	EXPECT_EQ(viewModel->GetModelIndex(), 0);
}

TEST_F(KR2PlayerWorldTest, TheCylinderBoxComesOnTopOfEveryEntitysOverlays)
{
	// A reference, so it shows the log as it is after every clear and draw below.
	const std::vector<std::string>& overlay = TestHost().DebugOverlay().m_log;
	// The closing space keeps entity 1 from matching entity 10.
	const std::string self = "entitytext " + std::to_string(player->entindex()) + " ";
	auto count = [&](const std::string& part)
	{ return std::count_if(overlay.begin(), overlay.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }); };

	TestHost().DebugOverlay().m_log.clear();
	player->m_debugOverlays = 0x2; // the name
	player->DrawDebugGeometryOverlays();
	EXPECT_EQ(count(self), 1) << "the name, as every entity shows it";
	EXPECT_EQ(count("box "), 0);

	TestHost().DebugOverlay().m_log.clear();
	player->m_debugOverlays = 0x4; // the bounding box
	player->DrawDebugGeometryOverlays();
	// One box comes from the base class and one from the player; the colour below tells them
	// apart.
	EXPECT_EQ(count("box "), 2) << "the collision box and the cylinder's";
	EXPECT_EQ(count("rgba 255 0 0 100"), 1) << "the cylinder's, red";
	player->m_debugOverlays = 0;
}

TEST_F(KR2PlayerWorldTest, TheAutojumpLiftsARunnerOffALedge)
{
	// A platform whose edge is 20 units ahead of the player's centre (the look-ahead is 34), 100 units
	// above the floor.
	TestHost().EngineTrace().AddWorldBox(Vector(-512, -512, 0), Vector(20, 512, 100), 1);
	ConVar* autojump = cvar->FindVar("sv_autojump");
	// The speed must be above 200: 201 jumps and exactly 200 does not, nor does 300 with the
	// setting off.
	struct Row
	{
		float speed;
		int autojump;
		float lift;
	} rows[] = {{201.0f, 1, 250.0f}, {200.0f, 1, 0.0f}, {300.0f, 0, 0.0f}};
	for (const Row& row : rows)
	{
		autojump->SetValueInt(row.autojump);
		// A hair above the platform's top at 100, so the player does not start inside it.
		player->SetAbsOrigin(Vector(0, 0, 100.03125f));
		// No movement code has run to find the ground, so the flag is set by hand; without it no
		// jump is tried.
		player->AddFlag(FL_ONGROUND);
		player->SetAbsVelocity(Vector(row.speed, 0, 0));
		// The jump is tried within the pre-think, so the lift shows in the velocity at once.
		player->PreThink();
		EXPECT_NEAR(player->GetAbsVelocity().z, row.lift, 1e-3f) << row.speed << " autojump " << row.autojump;
	}
	// Over the middle of the platform there is floor ahead.
	autojump->SetValueInt(1);
	// The look-ahead reaches x -266, still over the platform that ends at x 20, so the floor under
	// it forbids the jump.
	player->SetAbsOrigin(Vector(-300, 0, 100.03125f));
	player->AddFlag(FL_ONGROUND);
	player->SetAbsVelocity(Vector(300, 0, 0));
	player->PreThink();
	EXPECT_EQ(player->GetAbsVelocity().z, 0.0f);
	autojump->SetValueInt(0);
}

// --- damage among others ------------------------------------------------------------------------------

TEST_F(KR2PlayerWorldTest, AlliesCannotHurtHimAndNearbyAlliesHearWhoDid)
{
	// Four NPCs, each differing in one respect: near and liked, too high, too far, and near but
	// hostile.
	CKR2TestFriend* near = Friend(Vector(300, 0, 0), D_LI);
	CKR2TestFriend* high = Friend(Vector(0, 300, 150), D_LI);
	CKR2TestFriend* far = Friend(Vector(0, -700, 0), D_LI);
	CKR2TestFriend* enemy = Friend(Vector(-300, 0, 0), D_HT);

	EXPECT_FALSE(player->PassesDamageFilter(CTakeDamageInfo(near, near, 10.0f, DMG_BULLET))) << "an ally's shot";
	EXPECT_TRUE(player->PassesDamageFilter(CTakeDamageInfo(enemy, enemy, 10.0f, DMG_BULLET)));

	// The hostile NPC attacks, so one call tests the distance, the height and the relationship
	// together.
	player->OnTakeDamage(CTakeDamageInfo(enemy, enemy, 5.0f, DMG_BULLET));
	EXPECT_EQ(near->m_notices, 1);
	EXPECT_EQ(near->m_lastAttacker, enemy);
	EXPECT_EQ(high->m_notices, 0) << "150 units above: too high";
	EXPECT_EQ(far->m_notices, 0) << "700 units away";
	EXPECT_EQ(enemy->m_notices, 0) << "not an ally";
	CBaseEntity* world = CBaseEntity::FromEdictIndex(0);
	// The world as attacker is no NPC, so the count of the near ally stays at 1.
	player->OnTakeDamage(CTakeDamageInfo(world, world, 5.0f, DMG_BULLET));
	EXPECT_EQ(near->m_notices, 1) << "only NPCs' attacks are told";
}

TEST_F(KR2PlayerWorldTest, DamageIsScaledByTheSkillSoundedAndSparedUnderWater)
{
	CBaseEntity* world = CBaseEntity::FromEdictIndex(0);
	ASSERT_EQ(g_gameRules->GetSkillLevel(), 1) << "the test game plays at easy";
	struct Row
	{
		const char* what;
		CBaseEntity* attacker;
		int type;
		// All rows deal 20: the bullet costs 10 at this skill, while the fall and the player's own
		// damage cost the full 20.
		int lost;
	} rows[] = {
		{"a bullet, halved at easy", world, DMG_BULLET, 10},
		{"a fall, never scaled", world, 0x20, 20},
		{"health the player sets on himself, never scaled", player, 0, 20},
	};
	for (const Row& row : rows)
	{
		player->SetHealth(100);
		// Armour would take a share of the damage and blur the scaling.
		player->SetArmorValue(0);
		player->OnTakeDamage(CTakeDamageInfo(row.attacker, row.attacker, 20.0f, row.type));
		EXPECT_EQ(100 - player->GetHealth(), row.lost) << row.what;
	}

	const int burn = Played("KR2Player.BurnPain"), start = Played("Player.DrownStart"),
			  more = Played("Player.DrownContinue");
	player->SetHealth(100);
	player->OnTakeDamage(CTakeDamageInfo(world, world, 2.0f, 0x8));
	EXPECT_EQ(Played("KR2Player.BurnPain"), burn + 1);
	// Equal counters mean that no drowning damage is still owed, so the next blow sounds like the
	// start of a drowning.
	player->m_idrowndmg = player->m_idrownrestored = 0;
	player->OnTakeDamage(CTakeDamageInfo(world, world, 2.0f, 0x4000));
	EXPECT_EQ(Played("Player.DrownStart"), start + 1);
	// Now 10 points were lost and none restored, so the same blow sounds like one that goes on.
	player->m_idrowndmg = 10;
	player->OnTakeDamage(CTakeDamageInfo(world, world, 2.0f, 0x4000));
	EXPECT_EQ(Played("Player.DrownContinue"), more + 1);

	// A charge going off at the surface passes over a submerged player.
	player->SetHealth(100);
	// Fully under water; the same 50 points then cost nothing and the call answers 0.
	player->SetWaterLevel(3);
	EXPECT_EQ(player->OnTakeDamage(CTakeDamageInfo(world, world, 50.0f, 0x8000000)), 0);
	EXPECT_EQ(player->GetHealth(), 100);
	player->SetWaterLevel(0);
}

TEST_F(KR2PlayerWorldTest, MissTargetsLeechesAndTheSmallAnswers)
{
	EXPECT_TRUE(player->ShouldShootMissTarget(nullptr));
	const float next = player->m_flTargetFindTime - g_engineGlobals->curtime;
	// The next time lies between 3 and 5 seconds ahead, so the test checks a range and not one
	// value.
	EXPECT_GE(next, 3.0f);
	EXPECT_LE(next, 5.0f);
	EXPECT_FALSE(player->ShouldShootMissTarget(nullptr)) << "not again before then";

	const int bites = Played("coast.leech_bites_loop"), churn = Played("coast.leech_water_churn_loop");
	player->StartWaterDeathSounds();
	EXPECT_EQ(Played("coast.leech_bites_loop"), bites + 1);
	EXPECT_EQ(Played("coast.leech_water_churn_loop"), churn + 1);
	player->StopWaterDeathSounds();
	player->StopWaterDeathSounds(); // nothing left to stop
	// Started again so that StopLoopingSounds has something to stop.
	player->StartWaterDeathSounds();
	player->StopLoopingSounds();

	EXPECT_EQ(player->Classify(), 1);
	// A control class other than 0 takes the place of the usual answer, 1; setting 0 brings that
	// back.
	player->m_nControlClass = 7;
	EXPECT_EQ(player->Classify(), 7);
	player->m_nControlClass = 0;

	// Looks 45 degrees up and along +y, so the flat and the full direction differ.
	player->SnapEyeAngles(QAngle(-45, 90, 0));
	const Vector flat = player->EyeDirection2D();
	EXPECT_NEAR(flat.x, 0.0f, 1e-4f);
	// The flat direction is brought back to length 1; merely dropping z would leave about 0.707.
	EXPECT_NEAR(flat.y, 1.0f, 1e-4f);
	EXPECT_EQ(flat.z, 0.0f);
	EXPECT_NEAR(player->EyeDirection3D().z, std::sqrt(0.5f), 1e-4f);
}

TEST_F(KR2PlayerWorldTest, TheShadowHoldsStillWhileThePlayerTouchesAPhysicsObject)
{
	player->InitVCollision();
	IPhysicsPlayerController* controller = player->m_pShadowController;
	// Asserted because the controller is used directly below.
	ASSERT_NE(controller, nullptr) << "the player carries a physics shadow";
	IPhysicsObject* shadow = controller->GetObject();
	ASSERT_NE(shadow, nullptr);
	Vector target;
	QAngle angles;
	// While the flag is set, the controller's update must not move the shadow's target.
	player->m_bTouchedPhysObject = true;
	controller->Update(Vector(64, 0, 0), vec3_origin, 0.1f, true, nullptr);
	shadow->GetShadowPosition(&target, &angles);
	EXPECT_NE(target.x, 64.0f) << "held";
	player->m_bTouchedPhysObject = false;
	// The same update with the flag cleared moves the target, so the flag alone held it.
	controller->Update(Vector(64, 0, 0), vec3_origin, 0.1f, true, nullptr);
	shadow->GetShadowPosition(&target, &angles);
	EXPECT_EQ(target.x, 64.0f);
}

TEST_F(KR2PlayerWorldTest, VehicleCheatsMakeAJeepAndAnAirboatAndEmitPlaysASound)
{
	sv_cheats->SetValueInt(1);
	Clients().RunClientCommand(1, "ch_createjeep");
	player->m_nImpulse = 83;
	player->ImpulseCommands();
	// Each stands 256 units ahead of the player, turned across his view, from the scripts the cheats name.
	for (const char* className : {"prop_vehicle_jeep", "prop_vehicle_airboat"})
	{
		CBaseEntity* vehicle = gEntList.FindEntityByClassname(nullptr, className);
		ASSERT_NE(vehicle, nullptr) << className;
		// The entity alone is not enough: without its vehicle part nobody could drive it.
		EXPECT_NE(vehicle->GetServerVehicle(), nullptr) << className;
		// Measured flat, so the height at which each is placed does not matter.
		EXPECT_NEAR((vehicle->GetAbsOrigin() - player->GetAbsOrigin()).Length2D(), 256.0f, 1.0f) << className;
	}
	EXPECT_STREQ(STRING(gEntList.FindEntityByClassname(nullptr, "prop_vehicle_jeep")->GetEntityName()), "jeep");

	HostSoundEntry testSound;
	testSound.name = "Test.Sound";
	testSound.waves = {"qvsfx/test/sound.wav"};
	TestHost().SoundEmitter().AddScriptEntry(testSound);
	// The sound may already be in the log, so the difference of one is what counts.
	const int test = Played("Test.Sound");
	Clients().RunClientCommand(1, "emit");
	EXPECT_EQ(Played("Test.Sound"), test + 1);
}
} // namespace

namespace
{
TEST_F(KR2PlayerWorldTest, ADeadPlayersPreThinkIsHisDeathThinkAndLettingGoOfATrainEndsIt)
{
	// Dead, no key held: the pre-think itself lets him respawn.
	player->SetLifeState(LIFESTATE_DEAD);
	player->m_nButtons = 0;
	// No button is held, which is what lets a dead player go on to being respawnable.
	player->PreThink();
	EXPECT_EQ(player->GetLifeState(), 3) << "respawnable";
	player->SetLifeState(LIFESTATE_ALIVE);

	// Holding a train that is not under him: the controls go, and the rest of the think with them.
	player->SnapEyeAngles(QAngle(-89, 0, 0));
	// Lowered by hand while he looks at the sky, where the posture step would ready it; a weapon
	// still lowered shows that this step did not run.
	player->m_KR2Local.m_bWeaponLowered = true;
	player->m_afPhysicsFlags |= PLAYERF_ONTRAIN;
	// The first pre-think ends at the lost train. The second finds no train, gets as far as the
	// posture and readies the weapon.
	player->PreThink();
	EXPECT_FALSE(player->m_afPhysicsFlags & PLAYERF_ONTRAIN);
	EXPECT_EQ(player->m_iTrain, TRAIN_NEW | TRAIN_OFF);
	EXPECT_TRUE(player->m_KR2Local.m_bWeaponLowered) << "the posture waits for the next think";
	player->PreThink();
	EXPECT_FALSE(player->m_KR2Local.m_bWeaponLowered);
}

TEST_F(KR2PlayerWorldTest, ALockedPlayerKeepsHisSuitStillAndADriverThinksOnlyOfHisSuit)
{
	// A full second since the last device, past the half second that charging waits, so the lock
	// alone can hold the power at 50.
	player->m_flTimeAllSuitDevicesOff = g_engineGlobals->curtime - 1.0f;
	player->SetSuitPower(50.0f);
	player->m_iPlayerLocked = 1;
	player->PreThink();
	EXPECT_FLOAT_EQ(player->SuitPower(), 50.0f) << "locked by a scripted sequence";
	player->m_iPlayerLocked = 0;
	player->PreThink();
	// One step of charging, 1.25, once the lock is gone.
	EXPECT_NEAR(player->SuitPower(), 51.25f, 1e-3f);

	// Driving: the suit recharges, but the weapon's posture is the vehicle's business.
	player->SnapEyeAngles(QAngle(-89, 0, 0));
	player->m_KR2Local.m_bWeaponLowered = true;
	// The world stands in as a vehicle, since being in one is all that this think looks at here.
	player->m_hVehicle = CBaseEntity::FromEdictIndex(0);
	player->PreThink();
	// Taken out of the vehicle again, so that the next think is one on foot.
	player->m_hVehicle = nullptr;
	// A second step: 51.25 plus 1.25 is 52.5, so driving does not stop the charge.
	EXPECT_NEAR(player->SuitPower(), 52.5f, 1e-3f);
	EXPECT_TRUE(player->m_KR2Local.m_bWeaponLowered);
	player->PreThink();
	EXPECT_FALSE(player->m_KR2Local.m_bWeaponLowered) << "on foot, aiming at the sky: ready";
}
} // namespace

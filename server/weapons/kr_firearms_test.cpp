// The revolver and the pulse rifle in a player's hands, and the weapons NPCs
// carry in a test NPC's, in-process under the host: what a shot spends and
// locks, the rifle's charged energy ball, and which animation events fire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/ai/npc_sample.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/baseviewmodel.h"
#include "server/weapons/weapon_357.h"
#include "server/weapons/weapon_ar2.h"
#include "server/weapons/weapon_npccarried.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/bulletinfo.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"

namespace
{
// An NPC that keeps the bullets it is asked to fire instead of tracing them.
class CTestShooterNPC : public CNPC_Sample
{
public:
	QV_CLASS(CTestShooterNPC, CNPC_Sample);
	// Nothing is traced and nobody is hurt: a test reads the shot's parameters from m_shots.
	void FireBullets(const BulletFireInfo_t& info) override { m_shots.push_back(info); }
	// Only counted; the base's flash is not run.
	void DoMuzzleFlash() override { ++m_flashes; }
	std::vector<BulletFireInfo_t> m_shots;
	int m_flashes = 0;
};
QV_ENTITY_FACTORY(test_shooter_npc, CTestShooterNPC);

// Tests drive a gun in two ways. Some call its methods directly, with the clock standing still, so
// times can be compared with Now() almost exactly. Others set the buttons of the player's next
// commands and run ticks, which takes the shot through the whole command path at the gun's real
// rate.
class KRFirearmsTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		RunTicks(10);
		player = Connect(1);
		ASSERT_NE(player, nullptr);
	}

	// Null when the item is missing or is not a T, so callers assert on the result before using
	// it.
	template <class T> T* Give(const char* className)
	{
		auto* weapon = dynamic_cast<T*>(player->GiveNamedItem(className));
		EXPECT_NE(weapon, nullptr) << className;
		// Being given the weapon may already have made it active.
		if (weapon && player->GetActiveWeapon() != weapon)
		{
			EXPECT_TRUE(player->Weapon_Switch(weapon));
		}
		return weapon;
	}

	static float Now() { return g_engineGlobals->curtime; }

	static std::vector<std::string>& SoundLog() { return ClientsTestHost().EngineSound().m_log; }
	// How often the script sound was played since the log was last cleared.
	static int Played(const char* entry)
	{
		int count = 0;
		// Counts lines that contain the entry anywhere, so a name that is the beginning of a
		// longer one would count both.
		for (const std::string& line : SoundLog())
			if (line.find(entry) != std::string::npos)
				++count;
		return count;
	}

	// The NPC gets its model before it is spawned and is spawned before it is handed the weapon.
	// Both entities stay in the level until the caller removes them.
	CTestShooterNPC* SpawnShooter(const char* weaponClass)
	{
		auto* npc = static_cast<CTestShooterNPC*>(CreateEntityByName("test_shooter_npc"));
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->SetAbsOrigin(Vector(200, 200, 0));
		{
			qv::LogCapture lateModelPrecache;
			DispatchSpawn(npc);
		}
		auto* weapon = static_cast<CBaseCombatWeapon*>(CreateEntityByName(weaponClass));
		DispatchSpawn(weapon);
		npc->Weapon_Equip(weapon);
		return npc;
	}

	CBasePlayer* player = nullptr;
};

// The named field's save flags in the class's own data description (not its bases'), or -1 when absent.
int SavedFieldFlags(CBaseEntity* entity, const char* name)
{
	// Looks at this one map without following it to the base classes, so a field declared in a
	// base reads as absent.
	const datadesc_t* map = entity->GetDataDescMap();
	for (int i = 0; map && i < map->dataNumFields; ++i)
		if (map->dataDesc[i].fieldName && std::string(map->dataDesc[i].fieldName) == name)
			return map->dataDesc[i].flags;
	return -1;
}

// Sets the number only; the other members stay as animevent_t's own construction leaves them.
animevent_t Event(int number)
{
	animevent_t event;
	event.event = number;
	return event;
}

// --- the revolver ---------------------------------------------------------------------------------------------

TEST_F(KRFirearmsTest, AnEmptyRevolverReloadsUnlessFiringOnEmptyThenClicksEveryPointFifteen)
{
	auto* revolver = Give<CWeapon357>("weapon_357");
	ASSERT_NE(revolver, nullptr);
	// A reserve is needed, or the empty revolver would have nothing to reload from.
	player->SetAmmoCount(12, GetAmmoDef()->Index("357"));
	revolver->m_iClip1 = 0;
	revolver->m_bFireOnEmpty = false;
	SoundLog().clear();
	revolver->PrimaryAttack();
	EXPECT_TRUE(revolver->m_bInReload);
	EXPECT_EQ(revolver->m_IdealActivity, ACT_VM_RELOAD);
	EXPECT_EQ(Played("Revolver.Click"), 0);

	// Undone by hand, so the second pull differs from the first only in m_bFireOnEmpty.
	revolver->m_bInReload = false;
	revolver->m_bFireOnEmpty = true;
	revolver->PrimaryAttack();
	EXPECT_FALSE(revolver->m_bInReload);
	EXPECT_EQ(Played("Revolver.Click"), 1);
	EXPECT_NEAR(revolver->m_flNextPrimaryAttack, Now() + 0.15f, 0.001f);
	EXPECT_EQ(revolver->m_iClip1, 0);
}

TEST_F(KRFirearmsTest, ARevolverShotSpendsOneRoundLocksBothTriggersAndJoltsTheView)
{
	auto* revolver = Give<CWeapon357>("weapon_357");
	ASSERT_NE(revolver, nullptr);
	revolver->m_iClip1 = 6;
	// Cleared so that the punch found afterwards comes from this shot alone.
	player->m_Local.m_vecPunchAngle = QAngle(0, 0, 0);
	player->m_Local.m_vecPunchAngleVel = QAngle(0, 0, 0);
	SoundLog().clear();
	revolver->PrimaryAttack();
	EXPECT_EQ(revolver->m_iClip1, 5);
	EXPECT_EQ(Played("Revolver.Shot"), 1);
	EXPECT_EQ(revolver->m_IdealActivity, ACT_VM_PRIMARYATTACK);
	EXPECT_NEAR(revolver->m_flNextPrimaryAttack, Now() + 0.75f, 0.001f);
	EXPECT_NEAR(revolver->m_flNextSecondaryAttack, Now() + 0.75f, 0.001f);
	EXPECT_NEAR(player->m_flFlashTime, Now() + 0.5f, 0.001f);
	EXPECT_LT(player->m_Local.m_vecPunchAngleVel.x, 0.0f) << "the punch throws the view up";
	EXPECT_EQ(player->LocalEyeAngles().z, 0.0f);

	// Not a player's: the revolver does nothing.
	revolver->m_iClip1 = 6;
	// Dropping it takes away the owner; the attack must then return without spending a round.
	player->Weapon_Drop(revolver);
	ASSERT_EQ(revolver->GetOwner(), nullptr);
	revolver->PrimaryAttack();
	EXPECT_EQ(revolver->m_iClip1, 6);
}

TEST_F(KRFirearmsTest, TheRevolverAnswersOnlyItsShellEventWithSixShells)
{
	auto* revolver = Give<CWeapon357>("weapon_357");
	ASSERT_NE(revolver, nullptr);
	// The first is the shell event; the other three must eject nothing and also raise no
	// "Unhandled" warning, so the revolver swallows them itself.
	for (int number : {3015, 3014, 3007, 1})
	{
		ClearEffectLines();
		animevent_t event = Event(number);
		qv::LogCapture log;
		revolver->Operator_HandleAnimEvent(&event, player);
		// The effect is looked for only after a tick has run.
		RunTicks(1);
		const size_t shells = TempEntLines("effect ShellEject").size();
		EXPECT_EQ(shells, number == 3015 ? 6u : 0u) << number;
		EXPECT_EQ(log.Text().find("Unhandled"), std::string::npos) << number;
	}
}

// --- on the host clock, through the player's commands ----------------------------------------------------------

TEST_F(KRFirearmsTest, HeldTriggersFireAtEachGunsRateOnTheHostClock)
{
	// Each trigger is let go between two shots, so the count is clear: the revolver's third would
	// be due at 1.5 s and the rifle's eighth at 0.7 s.
	struct Row
	{
		const char* weapon;
		const char* ammo;
		int heldTicks; // at 15 ms
		int shots;
	} rows[] = {
		{"weapon_357", "357", 90, 2},	// 1.35 s: at once and after 0.75 s
		{"weapon_ar2", "AR2", 45, 7},	// 0.675 s: every tenth of a second
	};
	for (const Row& row : rows)
	{
		auto* gun = Give<CBaseCombatWeapon>(row.weapon);
		ASSERT_NE(gun, nullptr) << row.weapon;
		// With no reserve the clip cannot be refilled, so what it has lost is exactly the number
		// of shots.
		player->SetAmmoCount(0, GetAmmoDef()->Index(row.ammo));
		gun->m_iClip1 = 20;
		Clients().NextCommand(1).buttons = 0;
		// Drawn and ready, and past the first 3 s of a new game, in which nobody acts.
		RunTicks(200);
		Clients().NextCommand(1).buttons = BUTTON_ATTACK;
		RunTicks(row.heldTicks);
		Clients().NextCommand(1).buttons = 0;
		RunTicks(2);
		EXPECT_EQ(gun->m_iClip1, 20 - row.shots) << row.weapon;
	}
}

// Two bursts of three take the clip from 18 to 12. As above, the reserve is emptied so that no
// reload hides a shot.
TEST_F(KRFirearmsTest, ASelectFireGunInBurstsFiresThreeRoundsAPullOnTheHostClock)
{
	// The machine pistol is a select-fire gun; its second trigger toggles the bursts.
	auto* gun = Give<CWeaponIlvaneGun>("weapon_ilvanegun");
	ASSERT_NE(gun, nullptr);
	player->SetAmmoCount(0, GetAmmoDef()->Index("IlvaneGun"));
	gun->m_iClip1 = 18;
	Clients().NextCommand(1).buttons = 0;
	RunTicks(200);
	Clients().NextCommand(1).buttons = BUTTON_ATTACK2;
	// Pressed for a single tick, which toggles the bursts once.
	RunTicks(1);
	Clients().NextCommand(1).buttons = 0;
	RunTicks(30);
	// Checked before any shot is fired: without the toggle the count at the end would mean
	// nothing.
	ASSERT_EQ(gun->m_iFireMode, 3);

	// Held for 0.675 s: a burst at once and another half a second later, each three rounds
	// over three steps, the last steps after the trigger is let go.
	Clients().NextCommand(1).buttons = BUTTON_ATTACK;
	RunTicks(45);
	Clients().NextCommand(1).buttons = 0;
	RunTicks(30);
	EXPECT_EQ(gun->m_iClip1, 12);
}

// Brackets the half second from both sides: 30 ticks of 15 ms after the pull are 0.45 s, still
// charging, and six more make 0.54 s, by which time the ball is out.
TEST_F(KRFirearmsTest, TheChargedBallGoesOffHalfASecondAfterTheSecondTrigger)
{
	auto* rifle = Give<CWeaponAR2>("weapon_ar2");
	ASSERT_NE(rifle, nullptr);
	const int alt = GetAmmoDef()->Index("AR2AltFire");
	player->SetAmmoCount(2, alt);
	Clients().NextCommand(1).buttons = 0;
	RunTicks(200);
	Clients().NextCommand(1).buttons = BUTTON_ATTACK2;
	RunTicks(1);
	Clients().NextCommand(1).buttons = 0;
	ASSERT_TRUE(rifle->m_bShotDelayed);
	RunTicks(30); // 0.45 s
	EXPECT_TRUE(rifle->m_bShotDelayed);
	// The charge itself costs nothing; the round is spent when the ball leaves.
	EXPECT_EQ(player->GetAmmoCount(alt), 2);
	RunTicks(6);
	EXPECT_FALSE(rifle->m_bShotDelayed);
	EXPECT_EQ(player->GetAmmoCount(alt), 1);
	EXPECT_NE(gEntList.FindEntityByClassname(nullptr, "prop_combine_ball"), nullptr);
}

// --- the pulse rifle -------------------------------------------------------------------------------------------

TEST_F(KRFirearmsTest, ThePulseRifleRecoilsHarderEachShotOfABurstAndOpensItsVent)
{
	auto* rifle = Give<CWeaponAR2>("weapon_ar2");
	ASSERT_NE(rifle, nullptr);
	// Indexed by m_nShotsFired: none or one gives the plain attack, two and three the first two
	// recoils, four and more the hardest.
	const int expected[] = {ACT_VM_PRIMARYATTACK, ACT_VM_PRIMARYATTACK, ACT_VM_RECOIL1, ACT_VM_RECOIL2,
							ACT_VM_RECOIL3,		  ACT_VM_RECOIL3,		ACT_VM_RECOIL3};
	for (int shots = 0; shots < 7; ++shots)
	{
		rifle->m_nShotsFired = shots;
		EXPECT_EQ(rifle->GetPrimaryAttackActivity(), expected[shots]) << shots;
	}

	// Held down through item frames: the fourth shot on plays the hardest recoil.
	rifle->m_iClip1 = 30;
	rifle->m_nShotsFired = 0;
	player->m_nButtons = BUTTON_ATTACK;
	std::vector<int> activities;
	for (int shot = 0; shot < 6; ++shot)
	{
		// The clock does not move in this loop, so both waiting times are pulled back to now
		// before each frame; otherwise only the first frame would fire.
		rifle->m_flNextPrimaryAttack = Now();
		player->m_flNextAttack = Now();
		rifle->ItemPostFrame();
		activities.push_back(rifle->m_IdealActivity);
	}
	EXPECT_EQ(rifle->m_iClip1, 24);
	// The fourth shot matches the table's entry for four, not three: by the time the activity is
	// chosen the shot itself is counted.
	EXPECT_EQ(activities[3], ACT_VM_RECOIL3);
	EXPECT_EQ(activities[5], ACT_VM_RECOIL3);
	// The vent follows the shots of the burst so far, fully open at five.
	CBaseViewModel* viewModel = player->GetViewModel();
	ASSERT_NE(viewModel, nullptr);
	// A negative index would mean that the pose parameter was not found, and it must not be used
	// to read the view model.
	ASSERT_GE(rifle->m_nVentPose, 0);
	EXPECT_NEAR(viewModel->GetPoseParameter(rifle->m_nVentPose), 1.0f, 0.01f);

	player->m_nButtons = 0;
	rifle->ItemPostFrame();
	EXPECT_EQ(rifle->m_nShotsFired, 0) << "letting go ends the burst";
	// The frame in which the trigger is let go clears the count; one more frame is run before the
	// vent is expected to be closed.
	rifle->ItemPostFrame();
	EXPECT_NEAR(viewModel->GetPoseParameter(rifle->m_nVentPose), 0.0f, 0.01f);
}

TEST_F(KRFirearmsTest, TheRifleChargesItsSecondaryUnlessFullyUnderWater)
{
	auto* rifle = Give<CWeaponAR2>("weapon_ar2");
	ASSERT_NE(rifle, nullptr);
	// Level 2 still charges; only 3, fully under, turns the attack into a click.
	struct Row
	{
		int waterLevel;
		bool charges;
	} rows[] = {{0, true}, {2, true}, {3, false}};
	for (const Row& row : rows)
	{
		// A rifle that is already charging ignores a second pull, so the flag left by the previous
		// row has to be cleared.
		rifle->m_bShotDelayed = false;
		rifle->m_flNextPrimaryAttack = Now();
		player->SetWaterLevel(row.waterLevel);
		SoundLog().clear();
		rifle->SecondaryAttack();
		EXPECT_EQ(rifle->m_bShotDelayed, row.charges) << row.waterLevel;
		// Charge and click alike hold the second trigger for half a second.
		EXPECT_NEAR(rifle->m_flNextSecondaryAttack, Now() + 0.5f, 0.001f) << row.waterLevel;
		if (row.charges)
		{
			EXPECT_EQ(rifle->m_IdealActivity, ACT_VM_FIDGET);
			EXPECT_NEAR(rifle->m_flDelayedFire, Now() + 0.5f, 0.001f);
			EXPECT_NEAR(rifle->m_flNextPrimaryAttack, Now() + 0.5f, 0.001f);
			EXPECT_EQ(Played("PulseRifle.Charge"), 1);
		}
		else
		{
			EXPECT_EQ(rifle->m_IdealActivity, ACT_VM_DRYFIRE);
			EXPECT_NEAR(rifle->m_flNextPrimaryAttack, Now(), 0.001f) << "a click holds only the secondary";
			EXPECT_EQ(Played("PulseRifle.Click"), 1);
			EXPECT_EQ(Played("PulseRifle.Charge"), 0);
		}
	}
	player->SetWaterLevel(0);
}

// Follows one charge from pull to launch with the clock standing still: first everything that must
// be refused while it lasts, then the launch, then the same weapon switch again, which must now
// succeed.
TEST_F(KRFirearmsTest, AChargingRifleKeepsItsPlaceThenLaunchesTheBallAndSpendsOneAltRound)
{
	auto* rifle = Give<CWeaponAR2>("weapon_ar2");
	ASSERT_NE(rifle, nullptr);
	CBaseCombatWeapon* other = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem("weapon_testgun"));
	ASSERT_NE(other, nullptr);
	// Being given the second gun may have switched to it.
	if (player->GetActiveWeapon() != rifle)
	{
		ASSERT_TRUE(player->Weapon_Switch(rifle));
	}
	const int alt = GetAmmoDef()->Index("AR2AltFire");
	player->SetAmmoCount(3, alt);
	// With 60 rounds in reserve and only 10 in the clip a reload would otherwise be possible, so
	// the refusal below is due to the charge.
	player->SetAmmoCount(60, GetAmmoDef()->Index("AR2"));
	rifle->m_iClip1 = 10;
	player->m_nButtons = 0;
	rifle->SecondaryAttack();
	ASSERT_TRUE(rifle->m_bShotDelayed);

	// During the charge: no holster, no reload, no second charge.
	EXPECT_FALSE(rifle->CanHolster());
	EXPECT_FALSE(player->Weapon_Switch(other));
	EXPECT_EQ(player->GetActiveWeapon(), rifle);
	EXPECT_FALSE(rifle->Reload());
	const float fire = rifle->m_flDelayedFire;
	rifle->SecondaryAttack();
	// The second pull must not push the launch back either.
	EXPECT_EQ(rifle->m_flDelayedFire, fire);

	// Not yet due: nothing goes off.
	rifle->ItemPostFrame();
	EXPECT_TRUE(rifle->m_bShotDelayed);
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "prop_combine_ball"), nullptr);

	// Moves the due time into the past in place of running ticks; the next item frame then
	// launches the ball.
	rifle->m_flDelayedFire = Now() - 0.01f;
	SoundLog().clear();
	rifle->ItemPostFrame();
	EXPECT_FALSE(rifle->m_bShotDelayed);
	EXPECT_EQ(Played("PulseRifle.Ball"), 1);
	// One of the three alternate rounds is gone.
	EXPECT_EQ(player->GetAmmoCount(alt), 2);
	// After the launch the first trigger waits half a second, the second a whole one.
	EXPECT_NEAR(rifle->m_flNextPrimaryAttack, Now() + 0.5f, 0.001f);
	EXPECT_NEAR(rifle->m_flNextSecondaryAttack, Now() + 1.0f, 0.001f);
	EXPECT_NEAR(player->m_flFlashTime, Now() + 0.5f, 0.001f);
	CBaseEntity* ball = gEntList.FindEntityByClassname(nullptr, "prop_combine_ball");
	ASSERT_NE(ball, nullptr);
	EXPECT_NEAR(ball->GetAbsVelocity().Length(), 1000.0f, 1.0f);
	// The ball is credited to the player, not to the rifle.
	EXPECT_EQ(ball->GetOwnerEntity(), player);
	EXPECT_TRUE(rifle->CanHolster());
	EXPECT_TRUE(player->Weapon_Switch(other));
}

// The rifle is created but not spawned, so the ranges checked at the end must already be set by
// then.
TEST_F(KRFirearmsTest, RifleActivitiesAndAimFollowTheirTables)
{
	auto* rifle = static_cast<CWeaponAR2*>(CreateEntityByName("weapon_ar2"));
	ASSERT_NE(rifle, nullptr);
	struct Row
	{
		int npcActivity, weaponActivity;
		bool required;
	} rows[] = {
		{ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK_AR2, true},
		{ACT_IDLE_RELAXED, ACT_IDLE_SMG1_RELAXED, false},
		{ACT_GESTURE_RELOAD, ACT_GESTURE_RELOAD_SMG1, true},
		{ACT_RANGE_AIM_LOW, ACT_RANGE_AIM_AR2_LOW, false},
		{ACT_JUMP, ACT_JUMP, false}, // no row: unchanged
	};
	for (const Row& row : rows)
	{
		// Starts false, so a row that expects true proves that the call wrote it.
		bool required = false;
		EXPECT_EQ(rifle->ActivityOverride(row.npcActivity, &required), row.weaponActivity) << row.npcActivity;
		EXPECT_EQ(required, row.required) << row.npcActivity;
	}
	const float scales[] = {7.0f, 5.0f, 3.0f, 1.6666666f, 1.0f};
	const float biases[] = {0.75f, 0.75f, 0.85f, 0.75f, 1.0f};
	// Both arrays need an entry for every level up to the perfect one; a new level means a new
	// number in each.
	for (int level = 0; level <= WEAPON_PROFICIENCY_PERFECT; ++level)
	{
		// The base spread times the level's scale: 0.02618 * 7 = 0.18326 at the lowest level,
		// 0.02618 itself at the highest. Only x is compared.
		EXPECT_NEAR(rifle->GetBulletSpreadForProficiency(level).x, 0.02618f * scales[level], 1e-5f) << level;
		EXPECT_FLOAT_EQ(rifle->GetSpreadBias(level), biases[level]) << level;
	}
	EXPECT_EQ(rifle->m_fMinRange2, 256.0f);
	EXPECT_EQ(rifle->m_fMaxRange1, 2048.0f);
	EXPECT_STREQ(rifle->GetTracerType(), "AR2Tracer");
	UTIL_RemoveImmediate(rifle);
}

// --- animation events in an NPC's hands ------------------------------------------------------------------------

TEST_F(KRFirearmsTest, NPCWeaponsFireOnTheirOwnEventAndPassTheRestToTheBase)
{
	// Each gun has its own firing event: 3014 for weapon_ilvanegun, 3004 for weapon_mirabet, 3007
	// for weapon_ar2. The other rows send an event that belongs to another gun, which must cost no
	// round, and 3103, which only the pulse rifle is asked.
	struct Row
	{
		const char* weapon;
		int event;
		int shots;	   // bullets fired
		// Looked at only in rows that fire.
		int tracerFreq; // of the bullet fired
		int flashes;
		const char* sound; // played once, or null for none
	} rows[] = {
		{"weapon_ilvanegun", 3014, 1, 2, 1, "IlvaneGun.NPCShot"},
		{"weapon_ilvanegun", 3004, 0, 0, 0, nullptr},
		{"weapon_ilvanegun", 3007, 0, 0, 0, nullptr},
		{"weapon_mirabet", 3004, 1, 0, 1, "Mirabet.NPCShot"},
		{"weapon_mirabet", 3014, 0, 0, 0, nullptr},
		{"weapon_ar2", 3007, 1, 2, 0, "PulseRifle.NPCShot"},
		{"weapon_ar2", 3103, 0, 0, 0, "PulseRifle.Ball"},
		{"weapon_ar2", 3014, 0, 0, 0, nullptr},
	};
	for (const Row& row : rows)
	{
		// A fresh NPC and weapon for each row, so shots and flashes start from zero.
		CTestShooterNPC* npc = SpawnShooter(row.weapon);
		CBaseCombatWeapon* weapon = npc->GetActiveWeapon();
		ASSERT_NE(weapon, nullptr) << row.weapon;
		weapon->m_iClip1 = 5;
		weapon->m_flPrevAnimTime = Now() - 0.1f;
		weapon->m_flAnimTime = Now();
		animevent_t event = Event(row.event);
		SoundLog().clear();
		std::string warned;
		{
			// The level is raised and the log captured just around the event, so warned holds only
			// what handling it wrote.
			DeveloperLevel developer(2);
			qv::LogCapture log;
			weapon->Operator_HandleAnimEvent(&event, npc);
			warned = log.Text();
		}
		const std::string label = std::string(row.weapon) + " " + std::to_string(row.event);
		// Has to be an assertion that stops the test, because the first shot is read below.
		ASSERT_EQ(static_cast<int>(npc->m_shots.size()), row.shots) << label;
		EXPECT_EQ(weapon->m_iClip1, 5 - row.shots) << label;
		EXPECT_EQ(npc->m_flashes, row.flashes) << label;
		if (row.shots)
		{
			const BulletFireInfo_t& shot = npc->m_shots[0];
			EXPECT_EQ(shot.m_iTracerFreq, row.tracerFreq) << label;
			// The weapon itself adds no spread: the direction it passes on is already the final
			// one.
			EXPECT_EQ(shot.m_vecSpread, Vector(0, 0, 0)) << label;
			EXPECT_EQ(shot.m_iAmmoType, weapon->m_iPrimaryAmmoType) << label;
			EXPECT_NEAR(shot.m_vecDirShooting.Length(), 1.0f, 0.01f) << label;
		}
		if (row.sound)
		{
			EXPECT_GE(Played(row.sound), 1) << label;
		}
		// Only what nobody handles reaches the base and its warning.
		const bool handled = row.shots || row.sound;
		// A warning must be there exactly when the row expects neither a shot nor a sound. Event
		// 3103 fires no bullet but plays its sound, so it counts as handled.
		EXPECT_EQ(warned.find("Unhandled animation event") != std::string::npos, !handled) << label << ": " << warned;
		if (row.event == 3103)
		{
			// The launch sound is heard, yet this plain NPC gets no ball out of the rifle.
			EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "prop_combine_ball"), nullptr) << "no soldier, no ball";
		}
		UTIL_RemoveImmediate(weapon);
		UTIL_RemoveImmediate(npc);
	}
}

// Created without being spawned: ranges and activity table are there from creation on.
TEST_F(KRFirearmsTest, TheMachinePistolReachesFartherThanItsFamily)
{
	auto* pistol = static_cast<CWeaponIlvaneGun*>(CreateEntityByName("weapon_ilvanegun"));
	ASSERT_NE(pistol, nullptr);
	EXPECT_EQ(pistol->m_fMinRange1, 1.0f);
	EXPECT_EQ(pistol->m_fMaxRange1, 5000.0f);
	EXPECT_EQ(pistol->m_fMinRange2, 65.0f);
	EXPECT_EQ(pistol->m_fMaxRange2, 1024.0f);
	bool required = false;
	EXPECT_EQ(pistol->ActivityOverride(ACT_RANGE_ATTACK1, &required), ACT_RANGE_ATTACK_PISTOL);
	EXPECT_TRUE(required);
	// At 100 units, between the second attack's range limits of 65 and 1024, the answer is still
	// 0, no condition, so the range alone does not offer an NPC that attack.
	EXPECT_EQ(pistol->WeaponRangeAttack2Condition(1.0f, 100.0f), 0);
	UTIL_RemoveImmediate(pistol);
}

// --- the rifle loaded a round at a time ------------------------------------------------------------------------

TEST_F(KRFirearmsTest, TheRifleLoadsOneRoundACallAndWarnsWhenCalledOutsideAReload)
{
	auto* rifle = Give<CWeaponMirabet>("weapon_mirabet");
	ASSERT_NE(rifle, nullptr);
	const int buckshot = GetAmmoDef()->Index("Buckshot");
	player->SetAmmoCount(2, buckshot);
	rifle->m_iClip1 = 4;
	// The first call comes outside a reload: it logs the error but loads a round all the same,
	// taking the clip from 4 to 5 and the reserve from 2 to 1.
	rifle->m_bInReload = false;
	{
		qv::LogCapture log;
		EXPECT_TRUE(rifle->Reload());
		EXPECT_NE(log.Text().find("ERROR: Shotgun Reload called incorrectly!"), std::string::npos);
	}
	EXPECT_EQ(rifle->m_iClip1, 5);
	EXPECT_EQ(player->GetAmmoCount(buckshot), 1);
	// Loading a round leaves the player free to act at once.
	EXPECT_NEAR(player->m_flNextAttack, Now(), 0.001f);

	// The same call within a reload loads the sixth round and logs no complaint.
	rifle->m_bInReload = true;
	{
		qv::LogCapture log;
		EXPECT_TRUE(rifle->Reload());
		EXPECT_EQ(log.Text().find("Shotgun Reload"), std::string::npos);
	}
	EXPECT_EQ(rifle->m_iClip1, 6);
	// The reserve was used up by the last round; refilling it leaves the full clip as the only
	// reason to refuse.
	player->SetAmmoCount(5, buckshot);
	EXPECT_FALSE(rifle->Reload()) << "full";
	// The opposite case: room in the clip but nothing in reserve.
	rifle->m_iClip1 = 2;
	player->SetAmmoCount(0, buckshot);
	EXPECT_FALSE(rifle->Reload()) << "nothing to load";

	rifle->FinishReload();
	EXPECT_FALSE(rifle->m_bInReload);
	EXPECT_NEAR(player->m_flNextAttack, Now(), 0.001f);
}

// The fill needs more than three seconds in the holster and moves the smaller of the free room and
// the reserve. From 1 of 6 with 10 in reserve, five rounds move and five remain; with 2 in reserve
// the clip ends at 3 and the reserve at 0.
TEST_F(KRFirearmsTest, AHolsteredRifleFillsItsClipStraightFromTheReserve)
{
	auto* rifle = Give<CWeaponMirabet>("weapon_mirabet");
	ASSERT_NE(rifle, nullptr);
	CBaseCombatWeapon* other = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem("weapon_testgun"));
	ASSERT_NE(other, nullptr);
	if (player->GetActiveWeapon() != other)
	{
		ASSERT_TRUE(player->Weapon_Switch(other));
	}
	const int buckshot = GetAmmoDef()->Index("Buckshot");
	struct Row
	{
		float holsteredFor;
		int clip, reserve;
		int clipAfter, reserveAfter;
	} rows[] = {
		{2.9f, 1, 10, 1, 10}, // not yet
		{3.1f, 1, 10, 6, 5},
		{3.1f, 1, 2, 3, 0}, // what the reserve holds
		{3.1f, 6, 10, 6, 10},
	};
	for (const Row& row : rows)
	{
		rifle->m_iClip1 = row.clip;
		player->SetAmmoCount(row.reserve, buckshot);
		// Backdates the holstering in place of running the clock for three seconds.
		rifle->m_flHolsterTime = Now() - row.holsteredFor;
		rifle->ItemHolsterFrame();
		EXPECT_EQ(rifle->m_iClip1, row.clipAfter) << row.holsteredFor << " " << row.reserve;
		EXPECT_EQ(player->GetAmmoCount(buckshot), row.reserveAfter) << row.holsteredFor << " " << row.reserve;
		if (row.holsteredFor > 3.0f)
		{
			// The wait starts over even when the clip was full and nothing moved, as in the last
			// row.
			EXPECT_NEAR(rifle->m_flHolsterTime, Now(), 0.001f);
		}
	}
}

// A charge or a half-finished action must survive a saved game, while the vent's pose index need
// not be written.
TEST_F(KRFirearmsTest, TheChargeAndTheRiflesFlagsAreSavedButNotTheVentPose)
{
	struct Row
	{
		const char* weapon;
		const char* field;
		bool saved;
	} rows[] = {
		{"weapon_ar2", "m_flDelayedFire", true},  {"weapon_ar2", "m_bShotDelayed", true},
		{"weapon_ar2", "m_nVentPose", false},	  {"weapon_mirabet", "m_bNeedPump", true},
		{"weapon_mirabet", "m_bDelayedFire1", true}, {"weapon_mirabet", "m_bDelayedFire2", true},
	};
	for (const Row& row : rows)
	{
		CBaseEntity* weapon = CreateEntityByName(row.weapon);
		ASSERT_NE(weapon, nullptr) << row.weapon;
		const int flags = SavedFieldFlags(weapon, row.field);
		// The sign is tested first because an absent field gives -1, which has every bit set and
		// would otherwise pass for saved.
		EXPECT_EQ(flags >= 0 && (flags & FDESC_SAVE) != 0, row.saved) << row.weapon << " " << row.field;
		UTIL_RemoveImmediate(weapon);
	}
}

// --- what citizens carry ---------------------------------------------------------------------------------------

TEST_F(KRFirearmsTest, ADroppedPackageOrSuitcaseIsGoneAfterTheFrame)
{
	struct Row
	{
		const char* weapon;
		int idle, walk;
	} rows[] = {
		{"weapon_citizenpackage", ACT_IDLE_PACKAGE, ACT_WALK_PACKAGE},
		{"weapon_citizensuitcase", ACT_IDLE_SUITCASE, ACT_WALK_SUITCASE},
	};
	for (const Row& row : rows)
	{
		CTestShooterNPC* citizen = SpawnShooter(row.weapon);
		CBaseCombatWeapon* parcel = citizen->GetActiveWeapon();
		ASSERT_NE(parcel, nullptr) << row.weapon;
		// Starts true, so the check below proves that the call wrote false.
		bool required = true;
		EXPECT_EQ(parcel->ActivityOverride(ACT_IDLE, &required), row.idle);
		EXPECT_FALSE(required);
		// A caller that does not care whether the activity is required may pass null.
		EXPECT_EQ(parcel->ActivityOverride(ACT_WALK, nullptr), row.walk);
		// Running has no row of its own, so the activity comes back unchanged.
		EXPECT_EQ(parcel->ActivityOverride(ACT_RUN, nullptr), ACT_RUN);

		// Taken before the drop, since the raw pointer is no use once the parcel is removed.
		const EHANDLE handle = parcel;
		citizen->Weapon_Drop(parcel);
		EXPECT_NE(handle.Get(), nullptr) << "still there within the frame";
		{
			// The citizen stands on no floor of its own; its complaint stays out of the output.
			qv::LogCapture quiet;
			RunTicks(1);
		}
		EXPECT_EQ(handle.Get(), nullptr) << row.weapon;
		// Only the citizen is left to remove; the parcel went by itself.
		UTIL_RemoveImmediate(citizen);
	}
}
} // namespace

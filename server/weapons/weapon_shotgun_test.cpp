// The shotgun fired by a player the host drives and by a test NPC on its
// event: pellets per trigger, the pump, the shell-by-shell reload a trigger
// breaks off, water, and the holstered refill.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/random.h"
#include "server/ai/ai_shot.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/soundent.h"
#include "server/animation/relationships.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/player.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "server/weapons/weapon_shotgun.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"

namespace
{
class ShotgunTest : public HandWeaponTest
{
protected:
	void SetUp() override
	{
		HandWeaponTest::SetUp();
		shotgun = dynamic_cast<CWeaponShotgun*>(GiveActive("weapon_shotgun"));
		ASSERT_NE(shotgun, nullptr);
		buckshot = GetAmmoDef()->Index("Buckshot");
		player->SetAmmoCount(20, buckshot);
		// 200 units from the wall, which takes every pellet.
		player->SetAbsOrigin(Vector(800, 0, 0));
		RunPastTheStart();
	}
	// The pellets that struck something since the last count: each leaves a sound NPCs hear.
	int Pellets()
	{
		const int count = static_cast<int>(AISoundLines("sound type=16 ").size());
		ClearEffectLines();
		return count;
	}
	// Presses the buttons for one tick and lets them go.
	void Pull(int buttons)
	{
		ClearEffectLines();
		Hold(buttons);
		RunTicks(1);
		Hold(0);
	}
	// Waits until the weapon may fire again.
	void WaitReady()
	{
		for (int i = 0; i < 200 && (shotgun->m_flNextPrimaryAttack > PlayerNow() || shotgun->m_bInReload); ++i)
			RunTicks(1);
		RunTicks(1);
	}

	CWeaponShotgun* shotgun = nullptr;
	int buckshot = -1;
};

TEST_F(ShotgunTest, EachTriggerFiresItsPelletsAndOnlyASingleShotWantsThePump)
{
	ConVarValue pellets("sk_plr_num_shotgun_pellets", "7");
	struct Row
	{
		const char* what;
		int shells, buttons;
		int pellets, shellsAfter;
		bool pump;
		const char* sound;
	} rows[] = {
		{"primary with three", 3, BUTTON_ATTACK, 7, 2, true, "Shotgun.Boom"},
		{"secondary with two", 2, BUTTON_ATTACK2, 12, 0, false, "Shotgun.DoubleBoom"},
		{"secondary with three", 3, BUTTON_ATTACK2, 12, 1, true, "Shotgun.DoubleBoom"},
		{"secondary with one", 1, BUTTON_ATTACK2, 7, 0, false, "Shotgun.Boom"},
	};
	for (const Row& row : rows)
	{
		WaitReady();
		shotgun->m_iClip1 = row.shells;
		shotgun->m_bNeedPump = false;
		ClearSounds();
		Pull(row.buttons);
		EXPECT_EQ(shotgun->m_iClip1, row.shellsAfter) << row.what;
		EXPECT_EQ(Pellets(), row.pellets) << row.what;
		EXPECT_EQ(Played(row.sound), 1) << row.what;
		EXPECT_EQ(shotgun->m_bNeedPump, row.pump) << row.what;
		WaitReady();
		EXPECT_EQ(Played("Shotgun.Pump"), row.pump ? 1 : 0) << row.what;
	}
}

// The combat sound of a player's shot, at the shotgun: loud, short, owned by nobody, so a second
// shot adds a second sound instead of replacing the first.
TEST_F(ShotgunTest, EachShotLeavesACombatSoundOfItsOwn)
{
	const auto combatSounds = [this]
	{
		std::vector<CSound*> found;
		for (int i = CSoundEnt::ActiveList(); i != SOUNDLIST_EMPTY;)
		{
			CSound* sound = CSoundEnt::SoundPointerForIndex(i);
			if (!sound)
				break;
			if (sound->SoundType() == SOUND_COMBAT && sound->Volume() == 1500 &&
				sound->GetSoundOrigin() == shotgun->GetAbsOrigin())
				found.push_back(sound);
			i = sound->NextSound();
		}
		return found;
	};
	shotgun->m_iClip1 = 2;
	WaitReady();
	shotgun->m_bNeedPump = false;
	Pull(BUTTON_ATTACK);
	std::vector<CSound*> first = combatSounds();
	ASSERT_EQ(first.size(), 1u);
	EXPECT_EQ(first[0]->GetOwner(), nullptr);
	shotgun->m_bNeedPump = false;
	shotgun->m_flNextPrimaryAttack = PlayerNow();
	Pull(BUTTON_ATTACK);
	EXPECT_EQ(combatSounds().size(), 2u) << "the second shot's sound beside the first";
}

namespace
{
// Whether the kick (pitch, yaw) is two draws in turn of a stream a pellet seeds:
// the command's seed (0..255) plus the pellet's number.
bool KickComesFromAPelletsStream(const QAngle& kick, int pellets, float pitchLow, float pitchHigh, float yawLow,
								 float yawHigh)
{
	for (int seed = 0; seed < 256 + pellets; ++seed)
		for (int i = 0; i < 48; ++i)
		{
			if (std::fabs(EngineDrawAt(seed, i, pitchLow, pitchHigh) - kick.x) > 1e-4f)
				continue;
			if (yawLow == yawHigh ? kick.y == yawLow : std::fabs(EngineDrawAt(seed, i + 1, yawLow, yawHigh) - kick.y) <= 1e-4f)
				return true;
		}
	return false;
}
} // namespace

// The view kick is drawn after the pellets, so it comes from the stream the last
// pellet seeded from the command, whatever the stream held before the shot.
TEST_F(ShotgunTest, TheKickFollowsThePelletsOnTheirSeededStream)
{
	ConVarValue pellets("sk_plr_num_shotgun_pellets", "7");
	struct Row
	{
		int buttons, pellets;
		float pitchLow, pitchHigh, yawLow, yawHigh;
	} rows[] = {{BUTTON_ATTACK, 7, -2.0f, -1.0f, -2.0f, 2.0f}, {BUTTON_ATTACK2, 12, -5.0f, 5.0f, 0.0f, 0.0f}};
	for (const Row& row : rows)
	{
		WaitReady();
		WaitReady(); // and the pump after the last shot
		shotgun->m_iClip1 = 2;
		shotgun->m_bNeedPump = false;
		// No kick left over, so the shot's tick reads its own kick alone.
		player->m_Local.m_vecPunchAngle.Init();
		player->m_Local.m_vecPunchAngleVel.Init();
		enginerandom->SetSeed(987654);
		Pull(row.buttons);
		ASSERT_EQ(shotgun->m_iClip1, 2 - (row.buttons == BUTTON_ATTACK ? 1 : 2));
		const QAngle kick = player->m_Local.m_vecPunchAngleVel * (1.0f / 20.0f);
		EXPECT_TRUE(KickComesFromAPelletsStream(kick, row.pellets, row.pitchLow, row.pitchHigh, row.yawLow, row.yawHigh))
			<< "kick " << kick.x << " " << kick.y;
	}
}

TEST_F(ShotgunTest, AnEmptyTubeReloadsShellByShellThenPumps)
{
	shotgun->m_iClip1 = 0;
	player->SetAmmoCount(4, buckshot);
	Pull(BUTTON_ATTACK);
	// The activities in the order they began; each shell replays the reload.
	std::vector<int> seen{shotgun->m_IdealActivity};
	for (int i = 0; i < 400 && seen.back() != ACT_SHOTGUN_PUMP; ++i)
	{
		RunTicks(1);
		if (shotgun->m_IdealActivity != seen.back())
			seen.push_back(shotgun->m_IdealActivity);
	}
	EXPECT_EQ(shotgun->m_iClip1, 4);
	EXPECT_EQ(player->GetAmmoCount(buckshot), 0);
	EXPECT_FALSE(shotgun->m_bInReload);
	EXPECT_EQ(Played("Shotgun.Shell"), 4);
	EXPECT_EQ(Played("Shotgun.Pump"), 1);
	EXPECT_EQ(seen, (std::vector<int>{ACT_SHOTGUN_RELOAD_START, ACT_VM_RELOAD, ACT_SHOTGUN_RELOAD_FINISH,
									  ACT_SHOTGUN_PUMP}));
}

TEST_F(ShotgunTest, ATriggerPulledDuringAReloadFiresAfterTheCurrentShell)
{
	shotgun->m_iClip1 = 0;
	Pull(BUTTON_ATTACK); // starts the reload
	ASSERT_TRUE(shotgun->m_bInReload);
	// The secondary trigger waits for a second shell; the primary stops at the first.
	Hold(BUTTON_ATTACK2);
	for (int i = 0; i < 200 && shotgun->m_iClip1 < 2; ++i)
	{
		RunTicks(1);
		if (shotgun->m_iClip1 == 1)
		{
			EXPECT_TRUE(shotgun->m_bInReload) << "one shell is not enough for both barrels";
		}
	}
	RunTicks(1);
	EXPECT_FALSE(shotgun->m_bInReload);
	EXPECT_TRUE(shotgun->m_bDelayedFire2 || shotgun->m_iClip1 == 0);
	Hold(0);
	WaitReady();
	EXPECT_EQ(shotgun->m_iClip1, 0) << "the double shot went off once the shell was in";
	EXPECT_EQ(Played("Shotgun.DoubleBoom"), 1);
	EXPECT_EQ(Played("Shotgun.Pump"), 0) << "breaking off drops the pump";
}

TEST_F(ShotgunTest, UnderWaterEachPullClicksAndBlocksForAFifthOfASecond)
{
	player->SetAbsOrigin(Vector(-2000, 0, 0));
	shotgun->m_iClip1 = 6;
	WaitReady();
	for (int buttons : {BUTTON_ATTACK, BUTTON_ATTACK2})
	{
		ClearSounds();
		Pull(buttons);
		ASSERT_EQ(player->GetWaterLevel(), 3);
		EXPECT_EQ(Played("Shotgun.Click"), 1) << buttons;
		EXPECT_EQ(shotgun->m_iClip1, 6) << buttons;
		EXPECT_NEAR(shotgun->m_flNextPrimaryAttack - PlayerNow(), 0.2f, 0.02f) << buttons;
		RunSeconds(0.3f);
	}
}

TEST_F(ShotgunTest, AHolsteredShotgunRefillsItsTubeAfterTheAutoReloadTime)
{
	ConVarValue wait("sk_auto_reload_time", "3");
	GiveActive("weapon_crowbar");
	ASSERT_NE(player->GetActiveWeapon(), shotgun);
	struct Row
	{
		int shells, carried;
		float holstered;
		int shellsAfter, carriedAfter;
	} rows[] = {{2, 10, 3.1f, 6, 6}, {2, 3, 3.1f, 5, 0}, {2, 10, 2.9f, 2, 10}, {6, 10, 3.1f, 6, 10}};
	for (const Row& row : rows)
	{
		shotgun->m_iClip1 = row.shells;
		player->SetAmmoCount(row.carried, buckshot);
		shotgun->m_flHolsterTime = Now() - row.holstered;
		shotgun->ItemHolsterFrame();
		EXPECT_EQ(shotgun->m_iClip1, row.shellsAfter) << row.shells << " " << row.carried;
		EXPECT_EQ(player->GetAmmoCount(buckshot), row.carriedAfter) << row.shells << " " << row.carried;
	}
}

TEST_F(ShotgunTest, WithNoShellAnywhereThePlayerSwitchesAway)
{
	CBaseCombatWeapon* crowbar = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem("weapon_crowbar"));
	ASSERT_NE(crowbar, nullptr);
	if (player->GetActiveWeapon() != shotgun)
	{
		ASSERT_TRUE(player->Weapon_Switch(shotgun));
	}
	shotgun->m_iClip1 = 0;
	player->SetAmmoCount(0, buckshot);
	player->m_nButtons = 0;
	shotgun->m_flNextPrimaryAttack = Now() - 1.0f;
	shotgun->ItemPostFrame();
	EXPECT_EQ(player->GetActiveWeapon(), crowbar);
	EXPECT_NEAR(shotgun->m_flNextPrimaryAttack, Now() + 0.3f, 1e-4f);
}

TEST_F(ShotgunTest, AnNPCsEventFiresEightPelletsWhateverThePlayersNumber)
{
	AddBackstopRoom();
	ConVarValue stats("ai_shot_stats", "1");
	ConVarValue pellets("sk_plr_num_shotgun_pellets", "3");
	CWeaponTestNPC* npc = SpawnNPC(Vector(0, 300, 0));
	auto* held = static_cast<CWeaponShotgun*>(CBaseEntity::Create("weapon_shotgun", Vector(0, 300, 0), QAngle()));
	npc->Weapon_Equip(held);
	npc->AddEntityRelationship(player, D_HT, 0);
	npc->SetEnemy(player);
	const int shells = held->m_iClip1;
	NPCEvent(npc, 3004);
	EXPECT_EQ(npc->m_nTotalShots, 8);
	EXPECT_EQ(held->m_iClip1, shells - 1);
	EXPECT_EQ(Played("Shotgun.BoomFar"), 1);
}
} // namespace

// The base game's special volumes and the look door with a connected player,
// in-process under the host: deep water's bites and leeches, the weapon
// dissolver's order, the rocket-fire trigger across a save, the movement
// constraint, the impact's view kick, and where the look door heads for each
// watcher.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/combat_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/entity/variant.h"
#include "server/player/kr2_player.h"
#include "server/world/basetoggle.h"
#include "server/world/logic_test_util.h"
#include "server/world/trigger_rpgfire.h"
#include "server/world/triggers.h"

namespace
{
// Brush models far from the player, so only the test's own touches reach them,
// a door 64 wide centred on (0, 500, 0) that nobody bumps into, and a volume
// around the player that stays where it is when its entity turns.
const char* kWorld = "-2048 -2048 -16   2048 2048 0   1\n"
					 "*1 1000 1000 0   1200 1200 200   0\n"
					 "*2 -32 496 -50   32 504 50   0\n"
					 "*3 -100 -100 0   100 100 100   0\n";

// Clients and everything else may touch.
const KeyList kAnyone = {{"model", "*1"}, {"spawnflags", "65"}};

class SpecialTriggerTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		// Damage reaches the player unscaled at the middle skill.
		Console("skill 2");
		RunTicks(10);
		player = dynamic_cast<CKR2_Player*>(Connect(1));
		ASSERT_NE(player, nullptr);
		TestHost().EngineTrace().LoadWorld("maps/special_triggers.world", kWorld);
		ProbeHeard().clear();
		MakeEntity("logic_probe", "probe");
		player->SetAbsOrigin(vec3_origin);
		player->SetHealth(1000);
		player->SetName(AllocPooledString("watcher"));
	}

	// Runs frames for that long, touching the trigger with each toucher once a frame as the engine would.
	void Touching(CBaseTrigger* trigger, const std::vector<CBaseEntity*>& touchers, float seconds)
	{
		const int ticks = static_cast<int>(seconds / g_engineGlobals->interval_per_tick + 0.5f);
		for (int i = 0; i < ticks; ++i)
		{
			RunTicks(1);
			for (CBaseEntity* toucher : touchers)
				trigger->Touch(toucher);
		}
	}
	int Count(const char* className) const
	{
		int count = 0;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, className); e;
			 e = gEntList.FindEntityByClassname(e, className))
			++count;
		return count;
	}
	CTestCharacter* Victim(int takeDamage)
	{
		auto* victim = static_cast<CTestCharacter*>(CreateEntityByName("test_character"));
		victim->SetAbsOrigin(Vector(1100, 1100, 10));
		DispatchSpawn(victim);
		victim->SetTakeDamage(takeDamage);
		victim->SetHealth(1000);
		return victim;
	}

	void TearDown() override
	{
		Console("skill 1");
		ClientsLevelTest::TearDown();
	}

	CKR2_Player* player = nullptr;
};

// The health an entity lost at each bite, frame by frame, while it touches.
struct Bites
{
	std::vector<int> amounts;
	std::vector<float> times;
};

TEST_F(SpecialTriggerTest, DeepWaterBitesAPlayerHarderEachTimeAndANewcomerStartsItOver)
{
	auto* deep = static_cast<CBaseTrigger*>(MakeEntity("trigger_waterydeath", "deep", kAnyone));
	ASSERT_NE(deep, nullptr);
	CTestCharacter* ghost = Victim(0);
	CTestCharacter* victim = Victim(2);
	// One that cannot be hurt enters first and gets no kill time of its own.
	deep->StartTouch(ghost);
	const float entered = g_engineGlobals->curtime;
	deep->StartTouch(player);
	Bites playerBites, victimBites;
	int playerHealth = player->GetHealth(), victimHealth = victim->GetHealth();
	const float tick = g_engineGlobals->interval_per_tick;
	bool victimIn = false;
	float victimEntered = 0.0f;
	for (int i = 0; i < static_cast<int>(2.6f / tick); ++i)
	{
		RunTicks(1);
		const float now = g_engineGlobals->curtime;
		if (!victimIn && now - entered >= 0.95f)
		{
			deep->StartTouch(victim);
			victimIn = true;
			victimEntered = now - entered;
		}
		for (CBaseEntity* toucher : {static_cast<CBaseEntity*>(ghost), static_cast<CBaseEntity*>(player),
									 static_cast<CBaseEntity*>(victim)})
			deep->Touch(toucher);
		if (player->GetHealth() < playerHealth)
		{
			playerBites.amounts.push_back(playerHealth - player->GetHealth());
			playerBites.times.push_back(now - entered);
			playerHealth = player->GetHealth();
		}
		if (victim->GetHealth() < victimHealth)
		{
			victimBites.amounts.push_back(victimHealth - victim->GetHealth());
			victimBites.times.push_back(now - entered);
			victimHealth = victim->GetHealth();
		}
	}
	EXPECT_EQ(ghost->GetHealth(), 1000);
	// 2, 4, 6; the newcomer at 0.95 s starts the value over (2); its own bite is 15 and leaves it there.
	const std::vector<int> expected = {2, 4, 6, 2, 15, 15, 15, 15};
	ASSERT_GE(playerBites.amounts.size(), expected.size());
	EXPECT_EQ(std::vector<int>(playerBites.amounts.begin(), playerBites.amounts.begin() + 8), expected);
	// A bite comes once 0.3 s have passed: at the first tick after, or one tick later when a tick falls on it.
	for (size_t i = 0; i < playerBites.times.size(); ++i)
	{
		const float since = playerBites.times[i] - (i ? playerBites.times[i - 1] : 0.0f);
		EXPECT_GT(since, 0.3f - tick * 0.5f) << "bite " << i;
		EXPECT_LT(since, 0.3f + tick * 1.5f) << "bite " << i;
	}
	ASSERT_FALSE(victimBites.amounts.empty());
	EXPECT_EQ(victimBites.amounts[0], 15);
	EXPECT_GT(victimBites.times[0], victimEntered + 0.3f - tick * 0.5f);
	EXPECT_LT(victimBites.times[0], victimEntered + 0.3f + tick * 1.5f);
	UTIL_Remove(ghost);
	UTIL_Remove(victim);
}

// No bite until the time is past the kill time: a tick whose time is the kill time itself waits.
TEST_F(SpecialTriggerTest, ABiteWaitsUntilTheKillTimeHasPassed)
{
	auto* deep = static_cast<CBaseTrigger*>(MakeEntity("trigger_waterydeath", "deep", kAnyone));
	deep->StartTouch(player);
	float killTime = g_engineGlobals->curtime + 0.3f; // as the trigger keeps it
	int health = player->GetHealth();
	int onTheKillTime = 0;
	for (int i = 0; i < static_cast<int>(3.0f / g_engineGlobals->interval_per_tick); ++i)
	{
		RunTicks(1);
		deep->Touch(player);
		const float now = g_engineGlobals->curtime;
		const bool bitten = player->GetHealth() < health;
		health = player->GetHealth();
		onTheKillTime += now == killTime;
		EXPECT_EQ(bitten, now > killTime) << "at " << now << ", kill time " << killTime;
		if (bitten)
			killTime = now + 0.3f;
	}
	EXPECT_GT(onTheKillTime, 0) << "some tick fell on a kill time";
}

TEST_F(SpecialTriggerTest, AToucherWithoutAKillTimeIsBittenAtOnceAndThenKeepsTime)
{
	auto* deep = static_cast<CBaseTrigger*>(MakeEntity("trigger_waterydeath", "deep", kAnyone));
	// The touching list holds the player but the kill times do not, as an older save could leave them.
	deep->m_hTouchingEntities.AddToTail(EHANDLE(player));
	RunTicks(1);
	deep->Touch(player);
	EXPECT_EQ(player->GetHealth(), 1000 - 2);
	Touching(deep, {player}, 0.2f);
	EXPECT_EQ(player->GetHealth(), 1000 - 2);
	Touching(deep, {player}, 0.15f);
	EXPECT_EQ(player->GetHealth(), 1000 - 2 - 4);
}

TEST_F(SpecialTriggerTest, LeechesGatherFadeInFollowTheEyesUnderWaterAndFadeAway)
{
	auto* deep = static_cast<CBaseTrigger*>(MakeEntity("trigger_waterydeath", "deep", kAnyone));
	{
		qv::LogCapture quiet;
		deep->StartTouch(player);
	}
	std::vector<CBaseAnimating*> leeches;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "ent_watery_leech"); e;
		 e = gEntList.FindEntityByClassname(e, "ent_watery_leech"))
		leeches.push_back(e->GetBaseAnimating());
	ASSERT_EQ(leeches.size(), 12u);
	const int sequences[] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 5, 6, 7};
	for (size_t i = 0; i < leeches.size(); ++i)
	{
		EXPECT_EQ(leeches[i]->GetOwnerEntity(), player);
		EXPECT_EQ(leeches[i]->GetSequence(), sequences[i]) << "leech " << i;
	}

	Touching(deep, {player}, 0.5f);
	for (CBaseAnimating* leech : leeches)
	{
		EXPECT_GT(leech->m_clrRender.a, 80);
		EXPECT_LT(leech->m_clrRender.a, 140);
		EXPECT_TRUE(leech->IsEffectActive(EFFECTF_NODRAW)) << "the head is above water";
	}
	// Water over the player's head.
	TestHost().EngineTrace().AddWorldBox(Vector(-100, -100, 0), Vector(100, 100, 200), 0x20);
	Touching(deep, {player}, 1.0f);
	ASSERT_EQ(player->GetWaterLevel(), 3);
	for (CBaseAnimating* leech : leeches)
	{
		EXPECT_EQ(leech->m_clrRender.a, 255);
		EXPECT_FALSE(leech->IsEffectActive(EFFECTF_NODRAW));
		EXPECT_EQ(leech->GetAbsOrigin(), player->GetAbsOrigin() + player->GetViewOffset());
	}

	// Fading out, each frame's step is 256 x the frame time (3.84 at this tick) off the byte, which keeps the whole
	// part: 255, 251, 247.
	deep->EndTouch(player);
	CBaseAnimating* first = leeches.front();
	for (int i = 0; i < 20 && first->m_clrRender.a == 255; ++i)
		RunTicks(1);
	EXPECT_EQ(first->m_clrRender.a, 251);
	RunTicks(1);
	EXPECT_EQ(first->m_clrRender.a, 247);
	RunTicks(static_cast<int>(1.5f / g_engineGlobals->interval_per_tick));
	EXPECT_EQ(Count("ent_watery_leech"), 0);
	// The list went with them: the next entry brings a new swarm.
	{
		qv::LogCapture quiet;
		deep->StartTouch(player);
	}
	EXPECT_EQ(Count("ent_watery_leech"), 12);
}

TEST_F(SpecialTriggerTest, TheDissolverTakesOtherWeaponsBeforeChargingTheGravityGunOnce)
{
	MakeEntity("info_target", "emitter", {{"origin", "1100 1300 50"}});
	auto* dissolver = static_cast<CBaseTrigger*>(MakeEntity(
		"trigger_weapon_dissolve", "dissolver",
		{{"model", "*1"}, {"spawnflags", "65"}, {"emittername", "emitter"}, {"OnDissolveWeapon", "probe,Hear,dissolve,0,-1"},
		 {"OnChargingPhyscannon", "probe,Hear,charge,0,-1"}}));
	ASSERT_NE(dissolver, nullptr);
	CBaseEntity *far, *cannon, *pistol;
	{
		qv::LogCapture noWeaponScripts;
		far = CBaseEntity::Create("test_weapon", Vector(6000, 6000, 10), vec3_angle);
		cannon = CBaseEntity::Create("weapon_physcannon", Vector(1100, 1100, 10), vec3_angle);
		pistol = CBaseEntity::Create("test_weapon", Vector(1150, 1100, 10), vec3_angle);
	}
	ClearEffectLines();
	for (CBaseEntity* weapon : {cannon, pistol, pistol, far})
		dissolver->StartTouch(weapon);
	RunTicks(static_cast<int>(0.12f / g_engineGlobals->interval_per_tick));
	const std::vector<std::string> first = TempEntLines("te BeamEntPoint");
	ASSERT_EQ(first.size(), 1u);
	EXPECT_NE(first[0].find("1100"), std::string::npos) << "from the emitter: " << first[0];
	RunTicks(static_cast<int>(6.0f / g_engineGlobals->interval_per_tick));
	// The pistol and the far weapon go, each once; then the gravity gun is charged and the dissolver stops.
	EXPECT_EQ(ProbeHeard(), (std::vector<std::string>{"dissolver:dissolve", "dissolver:dissolve", "dissolver:charge"}));
	const std::vector<std::string> beams = TempEntLines("te BeamEntPoint");
	ASSERT_EQ(beams.size(), 3u);
	EXPECT_NE(beams[1].find("m_vecStartPoint=0 0 0 "), std::string::npos)
		<< "no emitter within reach of the far weapon: the world origin; " << beams[1];
}

// A listed weapon that something else removed no longer keeps the gravity gun waiting.
TEST_F(SpecialTriggerTest, TheGravityGunIsChargedOnceTheOtherListedWeaponIsGone)
{
	MakeEntity("info_target", "emitter", {{"origin", "1100 1300 50"}});
	auto* dissolver = static_cast<CBaseTrigger*>(MakeEntity("trigger_weapon_dissolve", "dissolver",
															{{"model", "*1"},
															 {"spawnflags", "65"},
															 {"emittername", "emitter"},
															 {"OnDissolveWeapon", "probe,Hear,dissolve,0,-1"},
															 {"OnChargingPhyscannon", "probe,Hear,charge,0,-1"}}));
	ASSERT_NE(dissolver, nullptr);
	CBaseEntity *cannon, *pistol;
	{
		qv::LogCapture noWeaponScripts;
		cannon = CBaseEntity::Create("weapon_physcannon", Vector(1100, 1100, 10), vec3_angle);
		pistol = CBaseEntity::Create("test_weapon", Vector(1150, 1100, 10), vec3_angle);
	}
	dissolver->StartTouch(cannon);
	dissolver->StartTouch(pistol);
	UTIL_Remove(pistol);
	RunTicks(static_cast<int>(0.5f / g_engineGlobals->interval_per_tick));
	EXPECT_EQ(ProbeHeard(), (std::vector<std::string>{"dissolver:charge"}));
}

TEST_F(SpecialTriggerTest, AnEmptyDissolverLooksAgainEveryTenthOfASecond)
{
	CBaseEntity* dissolver = MakeEntity("trigger_weapon_dissolve", "dissolver", {{"model", "*1"}});
	RunTicks(static_cast<int>(0.5f / g_engineGlobals->interval_per_tick));
	const float next = dissolver->GetNextThink("DissolveThinkContext");
	EXPECT_GT(next, g_engineGlobals->curtime);
	EXPECT_LE(next - g_engineGlobals->curtime, 0.1f + 1e-4f);
}

TEST_F(SpecialTriggerTest, RocketFireTriggersAnswerOnlyAShotFromInsideAlsoAfterALoad)
{
	auto* rpg = static_cast<CBaseTrigger*>(
		MakeEntity("trigger_rpgfire", "rpg", {{"model", "*1"}, {"spawnflags", "65"}, {"wait", "0.1"}, {"OnTrigger", "probe,Hear,fired,0,-1"}}));
	ASSERT_NE(rpg, nullptr);
	const int listed = CTriggerRPGFire::ListedCount();
	CTriggerRPGFire::OnRocketLaunched(player);
	RunTicks(2);
	EXPECT_TRUE(ProbeHeard().empty()) << "shot from outside";
	rpg->StartTouch(player);
	rpg->Touch(player);
	RunTicks(2);
	EXPECT_TRUE(ProbeHeard().empty()) << "touching alone";
	CTriggerRPGFire::OnRocketLaunched(player);
	RunTicks(2);
	EXPECT_EQ(ProbeHeard(), std::vector<std::string>{"rpg:fired"});

	HostSaveFile save;
	ASSERT_TRUE(ClientsTestHost().CaptureSave(save)) << ClientsTestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().LoadGameFrom(WriteHostSaveFile(save), "rpg_fire")) << ClientsTestHost().LastError();
	}
	// The client's arrival ends the restore.
	player = dynamic_cast<CKR2_Player*>(Connect(1));
	ASSERT_NE(player, nullptr);
	EXPECT_EQ(CTriggerRPGFire::ListedCount(), listed);
	ProbeHeard().clear();
	rpg = static_cast<CBaseTrigger*>(gEntList.FindEntityByName(nullptr, "rpg"));
	ASSERT_NE(rpg, nullptr);
	if (!rpg->IsTouching(player))
		rpg->StartTouch(player);
	// The trigger's wait, restored as a tick, ends a tenth of a second later than saved.
	RunTicks(17);
	CTriggerRPGFire::OnRocketLaunched(player);
	RunTicks(2);
	EXPECT_EQ(ProbeHeard(), std::vector<std::string>{"rpg:fired"});
}

TEST_F(SpecialTriggerTest, TheStripTakesWeaponsAndForbidsPickingUpUntilTheCharacterLeaves)
{
	// The engine-side flag: while set, a character picks up no weapons. The same bit of
	// the gameplay flags marks a client-side ragdoll and stays clear.
	constexpr int kNoPickup = 0x20000000;
	for (const bool kill : {true, false})
	{
		SCOPED_TRACE(kill ? "KillWeapons" : "dropping");
		auto* strip = static_cast<CBaseTrigger*>(
			MakeEntity("trigger_weapon_strip", "strip", {{"model", "*1"}, {"spawnflags", "65"}, {"KillWeapons", kill ? "1" : "0"}}));
		ASSERT_NE(strip, nullptr);
		CTestCharacter* first = Victim(2);
		CTestCharacter* second = Victim(2);
		CBaseCombatWeapon *gun, *bait, *otherGun;
		{
			qv::LogCapture noWeaponScripts;
			gun = static_cast<CBaseCombatWeapon*>(CBaseEntity::Create("test_weapon", first->GetAbsOrigin(), vec3_angle));
			bait = static_cast<CBaseCombatWeapon*>(CBaseEntity::Create("weapon_bugbait", first->GetAbsOrigin(), vec3_angle));
			otherGun =
				static_cast<CBaseCombatWeapon*>(CBaseEntity::Create("test_weapon", second->GetAbsOrigin(), vec3_angle));
		}
		first->Weapon_Equip(gun);
		first->Weapon_Equip(bait);
		second->Weapon_Equip(otherGun);
		strip->StartTouch(first);
		strip->StartTouch(second);
		for (int i = 0; i < CBaseCombatCharacter::WeaponCount(); ++i)
			EXPECT_EQ(first->GetWeapon(i), nullptr) << "slot " << i;
		EXPECT_TRUE(bait->IsMarkedForDeletion()) << "the bug bait goes for good";
		EXPECT_EQ(gun->IsMarkedForDeletion(), kill);
		EXPECT_EQ(otherGun->IsMarkedForDeletion(), kill);
		EXPECT_EQ(first->IsEFlagSet(kNoPickup), !kill);
		EXPECT_EQ(second->IsEFlagSet(kNoPickup), !kill);
		EXPECT_EQ(first->GetFlags() & kNoPickup, 0) << "not marked as a client-side ragdoll";
		strip->EndTouch(first);
		EXPECT_FALSE(first->IsEFlagSet(kNoPickup));
		EXPECT_EQ(second->IsEFlagSet(kNoPickup), !kill) << "only the leaver may pick up again";
		for (CBaseEntity* e : {static_cast<CBaseEntity*>(strip), static_cast<CBaseEntity*>(first),
							   static_cast<CBaseEntity*>(second), static_cast<CBaseEntity*>(gun),
							   static_cast<CBaseEntity*>(otherGun)})
			UTIL_Remove(e);
		RunTicks(2);
	}
}

TEST_F(SpecialTriggerTest, ThePhysicsTrapDissolvesAllButTheGravityGunAndSwitchesOnlyWhenItChanges)
{
	auto* trap = static_cast<CBaseTrigger*>(
		MakeEntity("trigger_physics_trap", "trap", {{"model", "*1"}, {"spawnflags", "65"}, {"dissolvetype", "1"}}));
	ASSERT_NE(trap, nullptr);
	CBaseAnimating *prop, *cannon;
	{
		qv::LogCapture noWeaponScripts;
		prop = CBaseEntity::Create("test_weapon", Vector(1100, 1100, 10), vec3_angle)->GetBaseAnimating();
		cannon = CBaseEntity::Create("weapon_physcannon", Vector(1120, 1100, 10), vec3_angle)->GetBaseAnimating();
	}
	CBaseEntity* plain = CBaseEntity::Create("info_target", Vector(1100, 1120, 10), vec3_angle);
	{
		qv::LogCapture quiet;
		for (CBaseEntity* e : {static_cast<CBaseEntity*>(prop), static_cast<CBaseEntity*>(cannon), plain})
			trap->Touch(e);
	}
	EXPECT_TRUE(prop->IsDissolving());
	EXPECT_FALSE(cannon->IsDissolving()) << "the gravity gun is upgraded, not dissolved";

	struct Step
	{
		const char* input;
		bool enabled;
	};
	const Step steps[] = {{"Enable", true}, {"Disable", false}, {"Disable", false}, {"Toggle", true},
						  {"Enable", true}, {"Toggle", false}, {"Enable", true}};
	for (const Step& step : steps)
	{
		trap->AcceptInput(step.input, nullptr, nullptr, variant_t(), 0);
		EXPECT_EQ(trap->IsEnabled(), step.enabled) << step.input;
		EXPECT_EQ(trap->m_bDisabled, !step.enabled) << step.input;
	}
}

// "TurnOn" holds the player standing within the radius: his movement gets the radius, the soft
// border and the speed factor. Walking out past the radius releases him and is reported once;
// "TurnOff" releases whoever is still held.
TEST_F(SpecialTriggerTest, AMoveConstraintHoldsThePlayerUntilHeWalksOutOfIt)
{
	CBaseEntity* fence = MakeEntity("point_playermoveconstraint", "fence",
									{{"origin", "0 0 0"}, {"radius", "64"}, {"width", "16"}, {"speedfactor", "0.5"},
									 {"OnConstraintBroken", "probe,Hear,broken,0,-1"}});
	ASSERT_NE(fence, nullptr);
	variant_t none;
	fence->AcceptInput("TurnOn", player, player, none, 0);
	EXPECT_EQ(player->m_hConstraintEntity.Get(), fence);
	EXPECT_EQ(player->m_flConstraintRadius, 64.0f);
	EXPECT_EQ(player->m_flConstraintWidth, 16.0f);
	EXPECT_EQ(player->m_flConstraintSpeedFactor, 0.5f);

	for (int i = 0; i < 300 && ProbeHeard().empty(); ++i)
	{
		Clients().NextCommand(1).forwardMove = 400.0f;
		RunTicks(1);
	}
	Clients().NextCommand(1).forwardMove = 0.0f;
	EXPECT_GT(player->GetAbsOrigin().Length(), 64.0f) << "the border slows him but does not stop him";
	EXPECT_EQ(ProbeHeard(), std::vector<std::string>{"watcher:broken"});
	EXPECT_EQ(player->m_hConstraintEntity.Get(), nullptr);
	EXPECT_EQ(player->m_flConstraintRadius, 0.0f);
	RunTicks(20);
	EXPECT_EQ(ProbeHeard().size(), 1u) << "reported once";

	// Held again from where he stands now, and let go by "TurnOff".
	fence->SetAbsOrigin(player->GetAbsOrigin());
	fence->AcceptInput("TurnOn", player, player, none, 0);
	ASSERT_EQ(player->m_hConstraintEntity.Get(), fence);
	fence->AcceptInput("TurnOff", player, player, none, 0);
	EXPECT_EQ(player->m_hConstraintEntity.Get(), nullptr);
	EXPECT_EQ(player->m_flConstraintRadius, 0.0f);
}

// "Impact" opens the volume for a tenth of a second: a player standing in it gets his view kicked
// by Viewkick of the push along the volume's forward direction, whatever the noise: pitch for a
// push along y, roll for one along x. Without a magnitude there is no kick.
TEST_F(SpecialTriggerTest, AnImpactKicksTheViewOfAPlayerInside)
{
	struct
	{
		const char* angles;
		const char* magnitude;
		QAngle kick; // k = magnitude x Viewkick x -0.1, as (k f.y, 0, k f.x)
	} rows[] = {{"0 90 0", "200", QAngle(-10, 0, 0)}, {"0 0 0", "200", QAngle(0, 0, -10)}, {"0 90 0", "0", QAngle(0, 0, 0)}};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(std::string(row.angles) + " magnitude " + row.magnitude);
		CBaseEntity* impact = MakeEntity("trigger_impact", "blast",
										 {{"model", "*3"}, {"Magnitude", row.magnitude}, {"Noise", "1"}, {"Viewkick", "0.5"},
										  {"angles", row.angles}});
		ASSERT_NE(impact, nullptr);
		player->ViewPunchReset();
		variant_t none;
		impact->AcceptInput("Impact", player, player, none, 0);
		RunTicks(1);
		// The kick is taken up as a punch speed twenty times its size, which the tick has begun to
		// slow down.
		const QAngle speed = player->m_Local.m_vecPunchAngleVel;
		for (int axis = 0; axis < 3; ++axis)
		{
			const float full = row.kick[axis] * 20.0f;
			if (full == 0.0f)
				EXPECT_NEAR(speed[axis], 0.0f, 1e-3f) << axis;
			else
			{
				EXPECT_LT(std::fabs(speed[axis]), std::fabs(full)) << axis;
				EXPECT_GT(speed[axis] / full, 0.75f) << axis;
			}
		}
		UTIL_Remove(impact);
		RunTicks(2);
	}
}

// --- the look door ---------------------------------------------------------------------------

class LookDoorTest : public SpecialTriggerTest
{
protected:
	// The player's view, held by the commands his client sends.
	void Look(const QAngle& view)
	{
		player->SnapEyeAngles(view);
		Clients().NextCommand(1).viewAngles = view;
	}
	// Where the door is heading, 0 closed .. 1 open, once its thinker has looked at the watcher.
	float Heading(CBaseEntity* door)
	{
		RunTicks(12);
		auto* mover = static_cast<CBaseToggle*>(door);
		const float span = (mover->m_vecPosition2 - mover->m_vecPosition1).Length();
		return (mover->m_vecFinalDest - mover->m_vecPosition1).Length() / span;
	}
	CBaseEntity* Door(const char* distance, const char* offset, const char* fov, int flags, const char* target)
	{
		char spawnflags[16];
		std::snprintf(spawnflags, sizeof(spawnflags), "%d", flags);
		KeyList keys = {{"model", "*2"},		  {"movedir", "0 0 0"},	   {"MoveDistance", "100"},
						{"speed", "10000"},		  {"ProximityDistance", distance}, {"ProximityOffset", offset},
						{"FieldOfView", fov},	  {"spawnflags", spawnflags}};
		if (target)
			keys.push_back({"target", target});
		return MakeEntity("func_lookdoor", "door", keys);
	}
};

TEST_F(LookDoorTest, TheDoorFollowsHowNearAndHowDirectlyTheWatcherLooks)
{
	// The door's centre, on the floor; nearness counts from the watcher's feet, looking from his eyes.
	const Vector reference(0, 500, 0);
	struct Row
	{
		const char* what;
		const char* distance;
		const char* offset;
		const char* fov;
		int flags;
		float y;		// the watcher stands at (0, y, 0)
		float lookAway; // degrees of yaw off the reference point
		float heading;
	};
	const Row rows[] = {
		{"both parts off", "0", "0", "0", 0, 400, 0, 0.0f},
		{"both parts off, inverted", "0", "0", "0", 0x4000, 400, 0, 1.0f},
		{"at the reference point", "100", "0", "0", 0, 500, 0, 1.0f},
		{"halfway in", "100", "0", "0", 0, 450, 0, 0.5f},
		{"halfway in, inverted", "100", "0", "0", 0x4000, 450, 0, 0.5f},
		{"a quarter in past the offset", "100", "20", "0", 0, 405, 0, 0.25f},
		{"halfway in with the threshold", "100", "0", "0", 0x2000, 450, 0, 1.0f},
		{"outside the distance", "100", "0", "0", 0, 300, 0, 0.0f},
		{"looking straight at it", "0", "0", "0.5", 0, 300, 0, 1.0f},
		{"looking 70 degrees off", "0", "0", "0.5", 0, 300, 70, 0.0f},
		{"a field of view of 1, slightly off", "0", "0", "1", 0, 300, 5, 0.0f},
		{"near and looking: at most 1", "100", "0", "0.5", 0, 450, 0, 1.0f},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		player->SetAbsOrigin(Vector(0, row.y, 0));
		const float eyeHeight = player->GetViewOffset().z;
		const float pitch = std::atan2(eyeHeight, reference.y - row.y) * 57.29578f;
		Look(QAngle(pitch, 90 + row.lookAway, 0));
		CBaseEntity* door = Door(row.distance, row.offset, row.fov, row.flags, "watcher");
		ASSERT_NE(door, nullptr);
		EXPECT_NEAR(Heading(door), row.heading, 0.02f);
		UTIL_Remove(door);
		RunTicks(2);
	}
}

TEST_F(LookDoorTest, AWatcherWithoutEyesOnlyCountsByNearness)
{
	MakeEntity("info_target", "post", {{"origin", "0 450 0"}});
	CBaseEntity* door = Door("100", "0", "0.5", 0, "post");
	EXPECT_NEAR(Heading(door), 0.5f, 0.02f);
}

TEST_F(LookDoorTest, ADoorWithoutTargetWarnsOnceAndItsThinkerGoesWithTheDoor)
{
	qv::LogCapture log;
	CBaseEntity* lonely = Door("100", "0", "0", 0, nullptr);
	ASSERT_NE(lonely, nullptr);
	const std::string text = log.Text();
	const std::string warning = "ERROR: DoorLook (door) given no target.  Rejecting spawn.";
	ASSERT_NE(text.find(warning), std::string::npos) << text;
	EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos);
	EXPECT_EQ(Count("lookdoorthinker"), 0);
	player->SetAbsOrigin(Vector(0, 500, 0));
	EXPECT_NEAR(Heading(lonely), 0.0f, 0.001f);

	CBaseEntity* door = Door("100", "0", "0", 0, "watcher");
	RunTicks(2);
	EXPECT_EQ(Count("lookdoorthinker"), 1);
	UTIL_Remove(door);
	RunTicks(8);
	EXPECT_EQ(Count("lookdoorthinker"), 0);
}
} // namespace

// The kinds of mounted gun under the host: rocket volleys and their pauses, the
// vehicle gun's heavy shots, one rocket a call, the laser and cannister guns
// without their partners, and the mortar with its shell's beams and warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/beam.h"
#include "server/entity/entitylist.h"
#include "shared/sound/soundenvelope.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/env_beam.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/weapons/func_tank_guns.h"
#include "server/weapons/func_tank_mortar.h"
#include "server/weapons/func_tank_projectiles.h"
#include "server/weapons/grenade_beam.h"
#include "server/weapons/apc_missile.h"
#include "shared/entity/bulletinfo.h"

namespace
{
// Keeps the bullets it is asked to fire, with their times, instead of tracing them. Fire itself is
// the real one, so the choice between heavy and light shots is what gets tested.
class CRecordingAirboatGun : public CFuncTankAirboatGun
{
public:
	QV_CLASS(CRecordingAirboatGun, CFuncTankAirboatGun);
	void FireBullets(const BulletFireInfo_t& info) override { bullets.push_back({Now(), info}); }
	static float Now() { return g_engineGlobals->curtime; }
	struct Shot
	{
		float time;
		BulletFireInfo_t info;
	};
	std::vector<Shot> bullets;
};
QV_ENTITY_FACTORY(test_recording_airboat_gun, CRecordingAirboatGun);

// A mark that says what it is and how it moves.
class CTestMark : public CBaseEntity
{
public:
	QV_CLASS(CTestMark, CBaseEntity);
	// The mortar test gives marks different classes and a steady velocity through these overrides,
	// so that aim and lead can be worked out by hand.
	int Classify() override { return classification; }
	Vector GetSmoothedVelocity() override { return velocity; }
	int classification = 0;
	Vector velocity{0.0f, 0.0f, 0.0f};
};
QV_ENTITY_FACTORY(test_tank_mark, CTestMark);

// Sets up a small world and makes guns whose fire output is wired to a probe, so Heard() tells how
// often a gun reported firing.
class FuncTankGunsTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		// Two boxes, each given by its low and high corners: the ground with its top at z 0, and a
		// slab from z 200 to 216 over y 900 to 1300 that acts as a roof in the shell test.
		TestHost().EngineTrace().LoadWorld("maps/guns.world", "-4096 -4096 -16 4096 4096 0 1\n"
															  "-200 900 200 200 1300 216 1\n");
	}
	CFuncTank* Gun(const char* className, KeyList keys, const char* name = "gun")
	{
		KeyList all = {{"origin", "0 0 40"}, {"firerate", "2"}, {"OnFire", "probe,Hear,fire"}};
		all.insert(all.end(), keys.begin(), keys.end());
		return static_cast<CFuncTank*>(Make(className, name, all));
	}
	CTestMark* TestMark(const Vector& origin, int classification)
	{
		auto* mark = static_cast<CTestMark*>(CBaseEntity::Create("test_tank_mark", origin, vec3_angle));
		mark->classification = classification;
		return mark;
	}
};
} // namespace

TEST_F(FuncTankGunsTest, RocketVolleysPauseAfterTheBurstAndKeepTheirSideSequence)
{
	auto* gun = static_cast<CFuncTankAPCRocket*>(
		Gun("func_tankapcrocket", {{"burstcount", "3"}, {"rocketspeed", "1000"}}));
	// The seventh value repeats the first: six rockets use up the table and the next one wraps
	// round.
	const float sides[] = {0.966f, 0.866f, 0.5f, -0.5f, -0.866f, -0.966f, 0.966f};
	for (int volley = 0; volley < 2; ++volley)
	{
		// Set to the present before each volley, so that whatever lies beyond it afterwards is the
		// pause alone.
		gun->m_fireLast = Now();
		for (int i = 0; i < 3; ++i)
			gun->Fire(2, Vector(0, 0, 40), Vector(1, 0, 0), gun);
		const float pause = gun->m_fireLast - Now();
		EXPECT_GE(pause, 2.0f) << "after volley " << volley;
		EXPECT_LE(pause, 3.0f) << "after volley " << volley;
		EXPECT_EQ(gun->m_nBulletCount, 3);
	}
	// Two volleys of three make six rockets; this seventh one shows that the side sequence runs on
	// through the refills.
	gun->Fire(1, Vector(0, 0, 40), Vector(1, 0, 0), gun);
	std::vector<CAPCMissile*> rockets; // the list runs newest first
	for (CAPCMissile* rocket = g_APCMissileList.m_pClassList; rocket; rocket = rocket->m_pNext)
		rockets.insert(rockets.begin(), rocket);
	ASSERT_EQ(rockets.size(), 7u) << "one rocket a call, whatever the count";
	for (size_t i = 0; i < rockets.size(); ++i)
	{
		const Vector v = rockets[i]->GetAbsVelocity();
		// Forward is (1, 0, 0), so a rocket's velocity is (0, lean, 1) scaled to the speed, and y
		// over z gives back the lean from the table.
		EXPECT_NEAR(v.y / v.z, sides[i], 0.01f) << i;
		EXPECT_NEAR(v.Length(), 1000.0f, 1.0f);
		EXPECT_FALSE(rockets[i]->m_bGuidingDisabled) << "the normal start seeks";
		EXPECT_NEAR(rockets[i]->m_flIgnitionTime - Now(), 0.3f, 0.001f);
		EXPECT_EQ(rockets[i]->GetOwnerEntity(), gun);
	}
}

TEST_F(FuncTankGunsTest, TheVehicleGunsHeavyShotComesAtMostEveryFifthOfASecond)
{
	auto* gun = static_cast<CRecordingAirboatGun*>(Gun("test_recording_airboat_gun", {}));
	// One shot a tick is far more often than heavy shots are allowed, so light pairs must fill the
	// gaps.
	for (int i = 0; i < 40; ++i)
	{
		gun->Fire(1, Vector(0, 0, 40), Vector(1, 0, 0), gun);
		RunTicks(1);
	}
	// Negative until a heavy shot has been seen, so the first one has no gap to check.
	float lastHeavy = -1.0f;
	int heavy = 0;
	for (const auto& shot : gun->bullets)
	{
		const bool isHeavy = shot.info.m_flDamageForceScale == 1000.0f;
		if (isHeavy)
		{
			EXPECT_EQ(shot.info.m_iShots, 1);
			EXPECT_EQ(shot.info.m_vecSpread.x, 0.0f);
			if (lastHeavy >= 0.0f)
			{
				// The small allowance covers rounding in the float clock.
				EXPECT_GE(shot.time - lastHeavy, 0.2f - 1e-4f);
			}
			lastHeavy = shot.time;
			++heavy;
		}
		else
		{
			EXPECT_EQ(shot.info.m_iShots, 2) << "pairs of spread bullets between";
			EXPECT_FLOAT_EQ(shot.info.m_vecSpread.x, 0.04362f);
			EXPECT_EQ(shot.info.m_flDamageForceScale, 1.0f) << "only heavy shots push";
		}
		EXPECT_EQ(shot.info.m_iTracerFreq, 4);
		EXPECT_EQ(shot.info.m_flDistance, 4096.0f);
	}
	// Two heavy shots are needed for the gap check to have run at all, and the next line makes
	// sure there were light ones too.
	EXPECT_GE(heavy, 2);
	EXPECT_LT(heavy, static_cast<int>(gun->bullets.size()));
	// Outputs need a tick to reach the probe, so silence counts only after one has passed.
	RunTicks(1);
	EXPECT_TRUE(Heard().empty()) << "the vehicle gun's shots fire no output";
}

TEST_F(FuncTankGunsTest, RocketAndPulseGunsLaunchWhatTheirShotsAre)
{
	CFuncTank* rockets = Gun("func_tankrocket", {{"rocketspeed", "800"}, {"bullet_damage", "90"},
												 {"bullet_damage_vs_player", "40"}});
	// Five shots are asked for and one rocket is expected, since this gun ignores the count.
	rockets->Fire(5, Vector(0, 0, 40), Vector(1, 0, 0), rockets);
	auto* rocket = dynamic_cast<CMissile*>(gEntList.FindEntityByClassname(nullptr, "rpg_missile"));
	ASSERT_NE(rocket, nullptr);
	EXPECT_EQ(gEntList.FindEntityByClassname(rocket, "rpg_missile"), nullptr) << "one rocket a call";
	EXPECT_NEAR(rocket->GetAbsVelocity().x, 800.0f, 0.1f);
	EXPECT_EQ(rocket->GetMoveType(), MOVETYPE_FLY) << "straight, without guidance";
	EXPECT_EQ(rocket->GetDamage(), 40.0f) << "no player holds it: the damage meant for players";
	EXPECT_EQ(rockets->GetShotSpeed(), 800.0f);

	// No spread, so the pulses fly exactly along the given direction and the speed can be read
	// from y alone.
	CFuncTank* pulses = Gun("func_tankpulselaser", {{"PulseSpeed", "1500"}, {"PulseWidth", "6"}, {"firespread", "0"},
													{"bullet_damage", "12"}}, "pulses");
	pulses->Fire(3, Vector(0, 0, 40), Vector(0, 1, 0), pulses);
	std::vector<CGrenadeBeam*> launched;
	for (CBaseEntity* bolt = gEntList.FindEntityByClassname(nullptr, "grenade_beam"); bolt;
		 bolt = gEntList.FindEntityByClassname(bolt, "grenade_beam"))
		launched.push_back(static_cast<CGrenadeBeam*>(bolt));
	ASSERT_EQ(launched.size(), 3u);
	EXPECT_NEAR(launched[0]->GetAbsVelocity().y, 1500.0f, 0.1f);
	EXPECT_EQ(launched[0]->GetDamage(), 12.0f);
	EXPECT_EQ(launched[0]->m_flBeamWidth, 6.0f);
	EXPECT_NE(launched[0]->m_hBeamChaser.Get(), nullptr);
	RunTicks(1);
	// Five and three shots were asked for, yet each Fire call reports just once.
	EXPECT_EQ(Heard().size(), 2u) << "one output a call: the rocket gun's and the pulse gun's";
}

TEST_F(FuncTankGunsTest, GunsWithoutTheirPartnersSaySo)
{
	{
		// Opened before the gun is made, because the warning comes while it is being activated.
		qv::LogCapture log;
		CFuncTank* laser = Gun("func_tanklaser", {{"laserentity", "beam"}}, "laser");
		EHANDLE handle = laser;
		EXPECT_TRUE(log.Contains("Laser tank with no env_laser!")) << log.Text();
		// Removal takes effect with the next tick, and the handle shows it without touching the
		// dead gun.
		RunTicks(1);
		EXPECT_EQ(handle.Get(), nullptr) << "and removes itself";
	}
	{
		// The laser has to exist before the gun, which looks for it on activation and removes
		// itself if there is none.
		Make("env_laser", "beam",
			 {{"origin", "0 0 40"}, {"texture", "sprites/laserbeam.vmt"}, {"damage", "100"}, {"EndSprite", "sprites/glow.vmt"}});
		auto* laser = static_cast<CFuncTankLaser*>(Gun("func_tanklaser", {{"laserentity", "beam"}}, "laser"));
		ASSERT_NE(laser->GetLaser(), nullptr);
		EXPECT_FALSE(laser->GetLaser()->IsOn()) << "off until a shot";
		laser->Fire(1, Vector(0, 0, 40), Vector(1, 0, 0), laser);
		EXPECT_TRUE(laser->GetLaser()->IsOn());
		EXPECT_NEAR(laser->GetLaser()->GetAbsEndPos().x, 56755.84f, 1.0f) << "nothing in the way: the shot's whole reach";
		ASSERT_NE(laser->GetLaser()->EndSprite(), nullptr);
		EXPECT_NEAR(laser->GetLaser()->EndSprite()->GetAbsOrigin().x, 56755.84f, 1.0f) << "its sprite goes with it";
		// Moves the clock past the time of the shot; the think then finds it later than
		// m_laserTime and puts the beam out.
		RunFor(0.3f);
		laser->Think();
		EXPECT_FALSE(laser->GetLaser()->IsOn()) << "gone at the gun's next think";
	}
	{
		CFuncTank* cannon = Gun("func_tankphyscannister", {{"barrel_volume", "nowhere"}}, "cannon");
		qv::LogCapture log;
		cannon->Fire(1, Vector(0, 0, 40), Vector(1, 0, 0), cannon);
		// The second shot shows that a failed lookup isn't remembered: the gun searches again and
		// complains again.
		cannon->Fire(1, Vector(0, 0, 40), Vector(1, 0, 0), cannon);
		const std::string text = log.Text();
		const std::string message = "ERROR: Couldn't find barrel volume for func_tankphyscannister cannon.";
		const size_t first = text.find(message);
		ASSERT_NE(first, std::string::npos) << text;
		EXPECT_NE(text.find(message, first + 1), std::string::npos) << "every shot says it";
	}
}

TEST_F(FuncTankGunsTest, AMortarHitsAMarkOnTheLedPointAndScattersOnAnythingElse)
{
	auto* mortar = static_cast<CFuncTankMortar*>(Gun("func_tankmortar", {{"firedelay", "2"}}));
	struct Row
	{
		int classification;
		bool npc;
		float lead;
		bool scatters;
	} rows[] = {{6, false, 2.2f, false}, {0, false, 2.2f, true}};
	for (const Row& row : rows)
	{
		CTestMark* mark = TestMark(Vector(600, 0, 0), row.classification);
		mark->velocity = Vector(10, 20, 0);
		mortar->m_hTarget = mark;
		// The point expected is the mark's centre moved on by 2.2 s of its velocity: (10, 20, 0)
		// gives 22 units in x and 44 in y.
		const Vector led = mark->WorldSpaceCenter() + mark->velocity * row.lead;
		float widest = 0.0f;
		// The scatter is random, so one draw proves little. Each of the 40 must stay within 72
		// units on both axes, and the widest tells whether there was any scatter.
		for (int i = 0; i < 40; ++i)
		{
			Vector point;
			ASSERT_TRUE(mortar->MortarAimPoint(&point));
			// Scatter is sideways only; the height is that of the led point exactly.
			EXPECT_EQ(point.z, led.z);
			const float dx = point.x - led.x;
			const float dy = point.y - led.y;
			EXPECT_LE(std::fabs(dx), 72.0f);
			EXPECT_LE(std::fabs(dy), 72.0f);
			widest = std::fmax(widest, std::fmax(std::fabs(dx), std::fabs(dy)));
		}
		EXPECT_EQ(widest > 1.0f, row.scatters) << "class " << row.classification << ": " << widest;
		UTIL_Remove(mark);
	}
	// Without a target or a gunner there is nothing to shoot at.
	mortar->m_hTarget = nullptr;
	Vector point;
	EXPECT_FALSE(mortar->MortarAimPoint(&point));
	// With no target the input must not fire the mortar, which the silent probe confirms after a
	// tick.
	Fire(mortar, "ShootGun");
	RunTicks(1);
	EXPECT_TRUE(Heard().empty());
}

TEST_F(FuncTankGunsTest, TheShellsBeamsFollowTheirCurvesAndTheWarningsComeInOrder)
{
	// Under the roof at y 900..1300 the shell comes down without beams of its own.
	CMortarShell* roofed = CMortarShell::Create(Vector(0, 0, 40), Vector(0, 1100, 0), Vector(0, 0, -1), 3.0f, 1.0f,
												AllocPooledString("Weapon_Mortar.Incoming"));
	ASSERT_NE(roofed, nullptr);
	// The first pair of beams exists even under the roof; only the second, descending pair is left
	// out.
	EXPECT_NE(roofed->Beam(0), nullptr);
	EXPECT_NE(roofed->Beam(1), nullptr);
	EXPECT_EQ(roofed->Beam(2), nullptr);
	EXPECT_EQ(roofed->Beam(3), nullptr);
	UTIL_Remove(roofed);

	CMortarShell* shell = CMortarShell::Create(Vector(0, 0, 40), Vector(500, 0, 0), Vector(0, 0, -1), 3.0f, 1.0f,
											   AllocPooledString("Weapon_Mortar.Incoming"));
	// The descending pair shows only under open sky; give the shell both to check their curves.
	shell->m_pBeamEffect[2] = CBeam::BeamCreate("sprites/laserbeam.vmt", 1.0f);
	shell->m_pBeamEffect[3] = CBeam::BeamCreate("sprites/laserbeam.vmt", 1.0f);
	// Share of the flight done, with the width and brightness expected of the four beams. Halfway,
	// the first pair is at three quarters of its full values (48 of 64, 191 of 255) and the second
	// at a tenth (3.2 of 32, 25 of 255). Zero comes last to show that the values depend on the
	// share alone and not on the call before.
	struct Row
	{
		float f;
		float widths[4];
		int brightness[4];
	} rows[] = {
		{0.5f, {48.0f, 6.0f, 3.2f, 0.8f}, {191, 191, 25, 25}},
		{1.0f, {64.0f, 8.0f, 32.0f, 8.0f}, {255, 255, 255, 255}},
		{0.0f, {0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
	};
	for (const Row& row : rows)
	{
		shell->ShowFlight(row.f);
		for (int i = 0; i < 4; ++i)
		{
			EXPECT_NEAR(shell->Beam(i)->GetWidth(), row.widths[i], 0.05f) << "f " << row.f << " beam " << i;
			EXPECT_NEAR(shell->Beam(i)->GetEndWidth(), row.widths[i], 0.05f);
			// Brightness is a whole number, so one step either way is allowed for rounding.
			EXPECT_NEAR(shell->Beam(i)->GetBrightness(), row.brightness[i], 1) << "f " << row.f << " beam " << i;
		}
	}

	// NPCs hear it half a second before players do, once.
	const float created = Now();
	const std::string mortarSound = "sound type=" + std::to_string(0x400008);
	float npcWarned = -1.0f, playersWarned = -1.0f;
	size_t mostHeard = 0;
	std::vector<std::string>& sounds = TestHost().EngineSound().m_log;
	// Emptied so that only sounds made from here on count as the players' warning.
	sounds.clear();
	// The shell removes itself during the loop, so it is watched through a handle; the five-second
	// limit ends the loop if it never does.
	EHANDLE alive = shell;
	while (alive.Get() && Now() < created + 5.0f)
	{
		RunTicks(1);
		const size_t heard = AISoundLines(mortarSound.c_str()).size();
		// The highest number of such sounds present at one time; 1 at the end means the warning
		// was never doubled.
		mostHeard = std::max(mostHeard, heard);
		if (npcWarned < 0.0f && heard > 0)
			npcWarned = Now() - created;
		for (const std::string& line : sounds)
			if (playersWarned < 0.0f && line.find("mortar_incoming.wav") != std::string::npos)
				playersWarned = Now() - created;
	}
	// The times are read once a tick, so each may come out slightly late, which the tolerance
	// allows for.
	EXPECT_NEAR(npcWarned, 1.5f, 0.07f);
	EXPECT_NEAR(playersWarned, 2.0f, 0.07f);
	EXPECT_EQ(mostHeard, 1u);
	EXPECT_EQ(alive.Get(), nullptr) << "gone a second after the impact";
}

TEST_F(FuncTankGunsTest, AShellMadeAtItsImpactTimeIsAllTheWayDown)
{
	// A flight time of 0 leaves nothing to divide by when the share of the flight is worked out.
	// The values expected, 255 and 64, are those of a finished flight in the curve test above.
	CMortarShell* shell =
		CMortarShell::Create(Vector(0, 0, 40), Vector(500, 0, 0), Vector(0, 0, -1), 0.0f, 0.0f, STRING_NONE);
	ASSERT_NE(shell, nullptr);
	shell->FlyThink();
	EXPECT_EQ(shell->Beam(0)->GetBrightness(), 255) << "a flight of no time is over, not undefined";
	EXPECT_EQ(shell->Beam(0)->GetWidth(), 64.0f);
}

TEST_F(FuncTankGunsTest, ARocketGunWhoseSavedSideIsOutOfRangeStartsItsSidesAgain)
{
	// One value far too large, one negative and one just past the last index, so both ends of the
	// range are covered.
	for (const int side : {1929379843, -5, 6})
	{
		SCOPED_TRACE(side);
		auto* gun = static_cast<CFuncTankAPCRocket*>(Gun("func_tankapcrocket", {{"rocketspeed", "1000"}}, "volley"));
		gun->m_nSide = side;
		auto* restored = ReloadWithFieldOutOfRange<CFuncTankAPCRocket>("volley", "m_nSide", side, 0, 5, 0);
		ASSERT_NE(restored, nullptr);
		restored->Fire(1, Vector(0, 0, 40), Vector(1, 0, 0), restored);
		ASSERT_NE(g_APCMissileList.m_pClassList, nullptr);
		// New missiles go to the head of the list, so the head is the rocket just fired.
		const Vector v = g_APCMissileList.m_pClassList->GetAbsVelocity();
		EXPECT_NEAR(v.y / v.z, 0.966f, 0.01f) << "the first side's tilt";
		EXPECT_EQ(restored->m_nSide, 1);
		// Gun and rocket are removed, and time is run so that they are really gone, before the
		// next round makes another gun of the same name.
		UTIL_Remove(restored);
		UTIL_Remove(g_APCMissileList.m_pClassList);
		RunFor(0.05f);
	}
}

TEST_F(FuncTankGunsTest, TheVehicleGunsLoopSurvivesASave)
{
	auto* gun = static_cast<CFuncTankAirboatGun*>(Gun("func_tankairboatgun", {}, "boatgun"));
	ASSERT_NE(gun->m_pGunFiringSound, nullptr) << "made at precache, silent";
	gun->StartFiringSound();
	// Longer than the 0.1 s fade, so the loop has reached full volume when it is read.
	RunFor(0.5f);
	EXPECT_NEAR(CSoundEnvelopeController::GetController().GetVolume(gun->m_pGunFiringSound), 1.0f, 0.01f);
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// The reload makes new entities, so the old pointer is of no use and the gun is found again by
	// name.
	auto* restored = static_cast<CFuncTankAirboatGun*>(gEntList.FindEntityByName(nullptr, "boatgun"));
	ASSERT_NE(restored, nullptr);
	ASSERT_NE(restored->m_pGunFiringSound, nullptr);
	// The flag has to come back with the sound: without it StopFiringSound would return at once
	// and the loop would play on.
	EXPECT_TRUE(restored->m_bIsFiring);
	restored->StopFiringSound();
	EXPECT_FALSE(restored->m_bIsFiring);
}

TEST_F(FuncTankGunsTest, TheRocketVolleyGunsDotMarksWhatItAimsAt)
{
	CTestMark* mark = TestMark(Vector(600, 0, 40), 0);
	mark->SetName(AllocPooledString("mark"));
	// The turning rates of 360 and wide ranges let the gun get onto its mark well within the two
	// seconds run below.
	CFuncTank* gun = Gun("func_tankapcrocket", {{"spawnflags", "1"}, {"burstcount", "2"}, {"rocketspeed", "900"},
											   {"yawrate", "360"}, {"yawrange", "180"}, {"yawtolerance", "10"},
											   {"pitchrate", "360"}, {"pitchrange", "60"}, {"pitchtolerance", "10"},
											   {"persistence", "2"}});
	auto* dot = dynamic_cast<CLaserDot*>(static_cast<CFuncTankAPCRocket*>(gun)->m_hLaserDot.Get());
	ASSERT_NE(dot, nullptr);
	EXPECT_EQ(dot->GetOwnerEntity(), gun);
	EXPECT_FALSE(dot->m_bVisibleLaserDot) << "a hidden dot that still guides";
	// The dot exists from spawn, but it has no target until the gun does.
	EXPECT_EQ(dot->GetTargetEntity(), nullptr);
	Fire(gun, "SetTargetEntityName", "mark");
	RunFor(2.0f);
	EXPECT_EQ(dot->GetTargetEntity(), mark);
	EXPECT_TRUE(dot->IsOn());
	EXPECT_NE(g_APCMissileList.m_pClassList, nullptr) << "and its rockets go";
	// With its mark gone the gun's target handle reads null, and the next think passes that on to
	// the dot.
	UTIL_Remove(mark);
	RunFor(0.5f);
	EXPECT_EQ(dot->GetTargetEntity(), nullptr);
	EXPECT_FALSE(dot->IsOn()) << "off without a target";
	EHANDLE dotHandle = dot;
	UTIL_Remove(gun);
	RunFor(0.1f);
	EXPECT_EQ(dotHandle.Get(), nullptr) << "the dot goes with its gun";
}

TEST_F(FuncTankGunsTest, AFlyingAPCMissileKeepsItsHintNameAcrossASavedGame)
{
	CAPCMissile* rocket = CAPCMissile::Create(Vector(0, 0, 200), QAngle(), Vector(0, 0, 300), nullptr);
	ASSERT_NE(rocket, nullptr);
	rocket->SetName(AllocPooledString("flying_rocket"));
	{
		// This string is destroyed at the end of the block, so a hint kept as a bare pointer to
		// its text would dangle long before the save.
		std::string name = "bend_here";
		rocket->SetGuidanceHint(name.c_str());
	}
	rocket->StartSeeking();
	// Some flight time first, so that the save catches the missile on its way and not at its
	// start.
	RunFor(0.4f);
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	auto* restored = dynamic_cast<CAPCMissile*>(gEntList.FindEntityByName(nullptr, "flying_rocket"));
	ASSERT_NE(restored, nullptr);
	EXPECT_STREQ(STRING(restored->m_strHint), "bend_here");
	// A missile restored without its think function would fly on without steering.
	EXPECT_NE(restored->GetThink(), nullptr) << "still seeking";
	// The list is made of plain pointers between missiles, so the restored one must have been
	// linked in anew.
	EXPECT_EQ(g_APCMissileList.m_pClassList, restored) << "back in the list";
	UTIL_Remove(restored);
}

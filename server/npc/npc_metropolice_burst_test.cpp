// Officers' controlled fire and speech under the in-process host: pistol burst
// pacing by distance, the stitch weights and chooser, the climbing miss shots,
// the ledge check, bursts too short to step and misses from too near; and the
// lines officers say, rate-limited or silenced while pre-criminal.
#include <cmath>

#include "server/npc/npc_metropolice_test_util.h"

#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_utils.h"
#include "server/entity/damage_test_util.h"
#include "server/npc/npc_manhack.h"
#include "server/effects/soundent.h"

namespace
{
// A single NaN or infinite component spoils a direction, so the three are tested one by one. The
// burst maths divides by shot counts and lengths that can be zero, and this is how the tests below
// notice it.
bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class MetroPoliceFireTest : public MetroPoliceTest
{
protected:
	// Pre-criminal is switched off here rather than at the end of each test, because a failed
	// ASSERT leaves a test early and the idle chatter test never switches it off itself. It goes
	// before the base teardown, while the host is still up.
	void TearDown() override
	{
		SetPrecriminal(false);
		MetroPoliceTest::TearDown();
	}
};
} // namespace

TEST_F(MetroPoliceFireTest, PistolBurstsGrowShorterAndRestLongerWithDistance)
{
	CTestMetroPolice* cop = MakeCop("shooter", Vector(0, 0, 0), "weapon_pistol", {{"weapondrawn", "1"}});
	// The rows come in pairs that share their expected values: 100 and 180 units give the near
	// pacing, 1800 and 3000 the far one. So the pacing is held flat at both ends; the slope
	// between them is not pinned down here.
	struct Case
	{
		float distance;
		int minShots, maxShots;
		float minRest, maxRest;
	} cases[] = {
		{100.0f, 4, 8, 0.6f, 1.2f},
		{180.0f, 4, 8, 0.6f, 1.2f},
		{1800.0f, 2, 5, 1.2f, 2.0f},
		{3000.0f, 2, 5, 1.2f, 2.0f},
	};
	for (const Case& c : cases)
	{
		CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(c.distance, 0, 0));
		Face(cop, enemy);
		// Centres level with each other, so the distance is the one given.
		enemy->SetAbsOrigin(Vector(c.distance, 0, cop->WorldSpaceCenter().z - enemy->WorldSpaceCenter().z));
		// The ranges read below are set by this call from the enemy's present distance, so the
		// enemy has to be moved into place first.
		cop->OnUpdateShotRegulator();
		int minShots = 0, maxShots = 0;
		float minRest = 0.0f, maxRest = 0.0f;
		cop->GetShotRegulator().GetBurstShotCountRange(&minShots, &maxShots);
		cop->GetShotRegulator().GetRestInterval(&minRest, &maxRest);
		EXPECT_EQ(minShots, c.minShots) << c.distance;
		EXPECT_EQ(maxShots, c.maxShots) << c.distance;
		EXPECT_NEAR(minRest, c.minRest, 0.01f) << c.distance;
		EXPECT_NEAR(maxRest, c.maxRest, 0.01f) << c.distance;
		// The tick after the removal lets the host finish with this enemy before the next row
		// creates another one under the same name.
		UTIL_Remove(enemy);
		RunTicks(1);
	}
}

TEST_F(MetroPoliceFireTest, StitchWeightsFollowDistanceAndSpeed)
{
	CTestMetroPolice* cop = MakeCop("stitcher", Vector(0, 0, 0), "weapon_smg1");
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(1500, 0, 0));
	Face(cop, enemy);
	const Vector level(1, 0, 0);
	// Each limit is probed from both sides with a still enemy. 2001 units gives nothing while 2000
	// still gives the tiny weight, and 1000.5 gives the tiny weight while 1000 gives the full one,
	// so both limits belong to the nearer band.
	struct
	{
		float dist;
		float weight;
	} tight[] = {{2001.0f, 0.0f}, {2000.0f, 0.0001f}, {1000.5f, 0.0001f}, {1000.0f, 1.0f}};
	for (const auto& c : tight)
		EXPECT_FLOAT_EQ(cop->StitchTightlyWeight(c.dist, 0.0f, level, Vector(0, 1, 0)), c.weight) << c.dist;
	// Coming straight at the officer, the tight stitch is much preferred.
	EXPECT_FLOAT_EQ(cop->StitchTightlyWeight(900.0f, 400.0f, Vector(1, 0, 0), Vector(1, 0, 0)), 8.0f);

	// At 1100 units the enemy must move at 150 or more, and 149 is refused. From 1250 units even a
	// still enemy counts, while at 1249 a speed of 100 is not enough.
	struct
	{
		float dist, speed;
		bool weighted;
	} atBoat[] = {{999.0f, 400.0f, false},
				  {1100.0f, 149.0f, false},
				  {1100.0f, 150.0f, true},
				  {1249.0f, 100.0f, false},
				  {1250.0f, 0.0f, true}};
	for (const auto& c : atBoat)
	{
		// A stitch time in the past keeps the squad's shared pause out of these rows, so distance
		// and speed alone decide. The check after the loop sets it one second ahead, and the
		// weight drops to 0 at 1500 units and speed 400.
		cop->SetValidStitchTime(-1.0f);
		EXPECT_EQ(cop->StitchAtAirboatWeight(c.dist, c.speed, 0.0f, 2.0f, level) > 0.0f, c.weighted)
			<< c.dist << " " << c.speed;
	}
	cop->SetValidStitchTime(PoliceNow() + 1.0f);
	EXPECT_EQ(cop->StitchAtAirboatWeight(1500.0f, 400.0f, 0.0f, 2.0f, level), 0.0f) << "a squad mate just stitched";

	// The row 800, 400, 0 gives the full weight of 2, and each other row spoils one condition: too
	// near at 599, too slow at 299, or a cosine of 0.9 or -0.41, which lies outside the accepted
	// band.
	struct
	{
		float dist, speed, cosine, weight;
	} along[] = {{599.0f, 400.0f, 0.0f, 0.0f}, {800.0f, 299.0f, 0.0f, 0.0f}, {800.0f, 400.0f, 0.0f, 2.0f},
				 {800.0f, 400.0f, 0.9f, 0.0f}, {800.0f, 400.0f, -0.41f, 0.0f}};
	for (const auto& c : along)
		EXPECT_FLOAT_EQ(cop->StitchAlongSideWeight(c.dist, c.speed, c.cosine), c.weight) << c.dist;
}

TEST_F(MetroPoliceFireTest, TheChooserNeverPicksTheFrontOrRearStitch)
{
	CTestMetroPolice* cop = MakeCop("stitcher", Vector(0, 0, 0), "weapon_smg1");
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(1400, 0, 0));
	// The enemy stands along x and moves along y, so it crosses the officer's line of sight
	// instead of coming closer or going away.
	enemy->SetAbsVelocity(Vector(0, 400, 0));
	Face(cop, enemy);
	int picks = 0;
	// One pick would say little about which patterns can come up, so the chooser is asked 200
	// times. The count of non-zero picks matters too: without it, a chooser that returned 0 every
	// time would pass both checks in the loop.
	for (int i = 0; i < 200; ++i)
	{
		// Reset on every turn, so that a stitch time left by an earlier pick cannot hold the
		// weights at zero for the rest of the loop.
		cop->SetValidStitchTime(-1.0f);
		const int pick = cop->SelectStitchSchedule();
		EXPECT_NE(pick, CNPC_MetroPolice::SCHED_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT);
		EXPECT_NE(pick, CNPC_MetroPolice::SCHED_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT);
		picks += pick != 0;
	}
	EXPECT_GT(picks, 0);
}

TEST_F(MetroPoliceFireTest, ASpentBudgetClimbsEightUnitsAShotFromTheTopOfTheBox)
{
	CTestMetroPolice* cop = MakeCop("stitcher", Vector(0, 0, 0), "weapon_smg1");
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(600, 0, 0), 16.0f, 72.0f);
	Face(cop, enemy);
	const Vector muzzle = cop->Weapon_ShootPosition();
	// With 0 and 1 there is still a shot in the budget, so the aim goes to the enemy's centre.
	// With 1 and 1 further down the budget is spent, and the shots must start to miss.
	cop->SetBurst(CNPC_MetroPolice::BURST_LOCKED_ON, 0, 1);
	const Vector atCentre = cop->GetActualShootTrajectory(muzzle);
	Vector toCentre = enemy->WorldSpaceCenter() - muzzle;
	NormalizeVector(toCentre);
	// The dot product of two unit directions reaches 1 when they agree, so one number checks the
	// whole aim.
	EXPECT_NEAR(DotProduct(atCentre, toCentre), 1.0f, 1e-4f) << "within budget: at the centre";
	cop->SetBurst(CNPC_MetroPolice::BURST_LOCKED_ON, 1, 1);
	// Called for what it does to the burst, not for the direction it returns: it switches the mode
	// to the zigzag and moves the target to the top of the 72-unit box plus 8.
	cop->GetActualShootTrajectory(muzzle);
	EXPECT_EQ(cop->GetBurstMode(), CNPC_MetroPolice::BURST_ZIGZAG);
	EXPECT_NEAR(cop->BurstTarget().z, 72.0f + 8.0f, 0.01f);
	cop->GetActualShootTrajectory(muzzle);
	// The second miss climbs on from the first, 72 + 8 + 8 = 88, while x stays at the enemy's 600.
	EXPECT_NEAR(cop->BurstTarget().z, 72.0f + 16.0f, 0.01f);
	EXPECT_NEAR(cop->BurstTarget().x, 600.0f, 0.01f);
}

TEST_F(MetroPoliceFireTest, AOneShotBurstAndAMissFromInsideTheSphereStayFinite)
{
	CTestMetroPolice* cop = MakeCop("stitcher", Vector(0, 0, 0), "weapon_smg1");
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(500, 0, 0));
	Face(cop, enemy);
	// A burst of n shots has n - 1 steps between them: 4 shots over 300 units step by 300 / 3 =
	// 100. With one shot or none there is no step to divide by, and the answer has to be zero
	// rather than an infinity.
	EXPECT_EQ(CNPC_MetroPolice::BurstStep(Vector(300, 0, 0), 1), Vector(0, 0, 0));
	EXPECT_EQ(CNPC_MetroPolice::BurstStep(Vector(300, 0, 0), 0), Vector(0, 0, 0));
	EXPECT_EQ(CNPC_MetroPolice::BurstStep(Vector(300, 0, 0), 4), Vector(100, 0, 0));
	{
		// So short a reaction that the burst has a single shot: 1.4 s times the factor is one shot's time.
		const std::string factor = std::to_string(cop->GetActiveWeapon()->GetFireRate() / 1.4f);
		ConVarValue reaction("sk_metropolice_stitch_reaction", factor.c_str());
		// Burst mode goes on before the aiming call, in the same order as the stitch tasks in
		// StartTask.
		cop->SetBurstMode(true);
		cop->AimBurstAtEnemy(1.4f);
	}
	EXPECT_EQ(cop->GetShotRegulator().GetBurstShotsRemaining(), 1);
	EXPECT_TRUE(Finite(cop->BurstDelta()));
	EXPECT_EQ(cop->BurstDelta(), Vector(0, 0, 0));
	// Kept before the shot is taken, since taking a shot moves the burst target by the step; with
	// a zero step it must not move.
	const Vector start = cop->BurstTarget();
	const Vector shot = cop->GetActualShootTrajectory(cop->Weapon_ShootPosition());
	EXPECT_TRUE(Finite(shot));
	EXPECT_EQ(cop->BurstTarget(), start) << "the one shot went at the line's start";

	// Misses from far and from inside the box's sphere.
	for (const Vector& from : {Vector(0, 0, 40), enemy->WorldSpaceCenter(), enemy->WorldSpaceCenter() + Vector(8, 0, 0)})
	{
		// The second origin is the box's own centre, where the direction to the enemy has no
		// length to normalize. The third lies 8 units beside it, and the first is an ordinary
		// distant muzzle.
		const Vector miss = cop->AimBurstMiss(from);
		EXPECT_TRUE(Finite(miss)) << from.x;
	}
	// The same closeness again, now through the real shot path: the budget of 3 is used up, so the
	// shot has to be a miss although the muzzle is at the enemy's centre.
	cop->SetBurst(CNPC_MetroPolice::BURST_TIGHT_CONTROL, 3, 3);
	EXPECT_TRUE(Finite(cop->GetActualShootTrajectory(enemy->WorldSpaceCenter())));
}

TEST_F(MetroPoliceFireTest, AnUnarmedOfficerSetsUpNoStitchOfAnyPattern)
{
	CTestMetroPolice* cop = MakeCop("unarmed", Vector(0, 0, 0));
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(900, 0, 0));
	enemy->SetAbsVelocity(Vector(0, 300, 0));
	Face(cop, enemy);
	ASSERT_EQ(cop->GetActiveWeapon(), nullptr);
	// An arbitrary marker: an aiming call that wrote a target before noticing the missing weapon
	// would overwrite it.
	const Vector untouched(1, 2, 3);
	using AimFn = void (CNPC_MetroPolice::*)(float);
	// These are the five aiming methods that the stitch tasks in StartTask can call.
	for (AimFn aim : {&CNPC_MetroPolice::AimBurstAtEnemy, &CNPC_MetroPolice::AimBurstTightly,
					  &CNPC_MetroPolice::AimBurstInFrontOfAirboat, &CNPC_MetroPolice::AimBurstBehindAirboat,
					  &CNPC_MetroPolice::AimBurstAlongSideOfAirboat})
	{
		cop->SetBurstTarget(untouched);
		// Switched on before each call, so that finding it off afterwards shows that the aiming
		// call itself ended the burst.
		cop->SetBurstMode(true);
		(cop->*aim)(2.5f);
		EXPECT_EQ(cop->GetBurstMode(), CNPC_MetroPolice::BURST_NOT_ACTIVE);
		EXPECT_EQ(cop->BurstTarget(), untouched);
	}
}

TEST_F(MetroPoliceFireTest, TheLedgeCheckStartsAtOneHundredFiftyUnitsAboveAndWaitsThreeSeconds)
{
	CTestMetroPolice* cop = MakeCop("sniper", Vector(0, 0, 149), "weapon_smg1");
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(600, 0, 0));
	Face(cop, enemy);
	// Set again after spawning and facing, so that the officer is exactly 149 units above the
	// enemy's origin, one short of the height the check asks for.
	cop->SetAbsOrigin(Vector(0, 0, 149));
	// The value -1 makes the check due and also serves as a marker: if it is still there
	// afterwards, the call returned before it stamped the next time.
	cop->SetNextLedgeCheckTime(-1.0f);
	EXPECT_EQ(cop->CheckStitchLedge(), 0);
	EXPECT_EQ(cop->NextLedgeCheckTime(), -1.0f) << "too low: not even checked";
	cop->SetAbsOrigin(Vector(0, 0, 150));
	// Standing in the air: the ground ahead lies far below, so no better place.
	EXPECT_EQ(cop->CheckStitchLedge(), 0);
	EXPECT_NEAR(cop->NextLedgeCheckTime(), PoliceNow() + 3.0f, 0.01f);
	// A floor right under the gun: the way down is no lower than 25 units, a firing place.
	TestHost().EngineTrace().AddWorldBox(Vector(-200, -200, 120), Vector(200, 200, 140), 1);
	// The ground is good now, yet the answer is still 0, because the check just before put the
	// next one three seconds ahead. Setting the time to now makes it due, and the same ground
	// gives the schedule.
	EXPECT_EQ(cop->CheckStitchLedge(), 0) << "at most every 3 s";
	cop->SetNextLedgeCheckTime(PoliceNow());
	EXPECT_EQ(cop->CheckStitchLedge(), CNPC_MetroPolice::SCHED_METROPOLICE_ESTABLISH_STITCH_LINE_OF_FIRE);
}

// --- speech ---------------------------------------------------------------------------------------------------

TEST_F(MetroPoliceFireTest, PrecriminalSilencesCombatLinesButNotPainOrWarnings)
{
	SetPrecriminal(true);
	ConnectPlayer(Vector(300, 0, 0));
	CTestMetroPolice* cop = MakeCop("quiet", Vector(0, 0, 0), "weapon_stunstick");
	ClearSpeech();
	// The timer is cleared before each line, so that a line left out is left out because of the
	// pre-criminal state and not because of the pause between lines.
	cop->SoundTimerOver();
	cop->SpeakSentence(CNPC_MetroPolice::METROPOLICE_SENTENCE_FREEZE);
	EXPECT_EQ(Said("METROPOLICE_FREEZE"), 0);
	cop->SetHealth(36);
	cop->PainSound(nullptr);
	EXPECT_EQ(Said("METROPOLICE_PAIN_LIGHT"), 1);
	cop->SoundTimerOver();
	cop->IssueWarning();
	// IssueWarning draws one of three groups at random, so the sum is checked instead of any one
	// of them.
	EXPECT_EQ(Said("METROPOLICE_BACK_UP_A") + Said("METROPOLICE_BACK_UP_B") + Said("METROPOLICE_BACK_UP_C"), 1);
	SetPrecriminal(false);
	cop->SoundTimerOver();
	cop->SpeakSentence(CNPC_MetroPolice::METROPOLICE_SENTENCE_FREEZE);
	EXPECT_EQ(Said("METROPOLICE_FREEZE"), 1);
}

TEST_F(MetroPoliceFireTest, LightPainIsSaidOnceAtHighHealth)
{
	CTestMetroPolice* cop = MakeCop("hurt", Vector(0, 0, 0), "weapon_pistol");
	ClearSpeech();
	cop->SetHealth(36);
	cop->PainSound(nullptr);
	// Long enough for the one-second limit on pain lines to run out. The third call follows
	// without a pause and is therefore silent.
	RunTicks(70);
	cop->PainSound(nullptr);
	EXPECT_EQ(Said("METROPOLICE_PAIN_LIGHT"), 1);
	EXPECT_EQ(Said("METROPOLICE_PAIN"), 1);
	cop->PainSound(nullptr);
	EXPECT_EQ(Said("METROPOLICE_PAIN"), 1) << "at most once a second";
}

TEST_F(MetroPoliceFireTest, TheIdleCheckIsAnsweredWithTheClearLine)
{
	// Pre-criminal: the plain forms of the lines (a wanted player brings the "_CR" ones).
	SetPrecriminal(true);
	CTestMetroPolice* asker = MakeCop("asker", Vector(0, 0, 0), "weapon_pistol", {{"squadname", "beat"}});
	CTestMetroPolice* other = MakeCop("other", Vector(0, 100, 0), "weapon_pistol", {{"squadname", "beat"}});
	asker->SetState(NPC_STATE_IDLE);
	other->SetState(NPC_STATE_IDLE);
	ClearSpeech();
	// Chatter is not certain on every call, so it is tried up to 200 times. Type 0 means that this
	// officer has asked something and waits, which ends the loop.
	for (int i = 0; i < 200 && asker->GetIdleChatterType() != 0; ++i)
	{
		asker->SoundTimerOver();
		asker->IdleSound();
	}
	ASSERT_EQ(asker->GetIdleChatterType(), 0) << "asked a check or a question";
	const bool check = Said("METROPOLICE_IDLE_CHECK") == 1;
	// The asker's line sets what the fellow owes: type 2 for the answer to a check, type 3 for the
	// answer to a question.
	EXPECT_EQ(other->GetIdleChatterType(), check ? 2 : 3);
	other->SoundTimerOver();
	EXPECT_TRUE(other->ShouldPlayIdleSound());
	other->IdleSound();
	EXPECT_EQ(Said(check ? "METROPOLICE_IDLE_CLEAR" : "METROPOLICE_IDLE_ANSWER"), 1);
	// The answer frees both officers: back at type 1, either of them may ask again.
	EXPECT_EQ(asker->GetIdleChatterType(), 1);
	EXPECT_EQ(other->GetIdleChatterType(), 1);
}

TEST_F(MetroPoliceFireTest, AManhackThePlayerThrowsIsCalledOutButTheSquadsOwnAreNot)
{
	CBasePlayer* thrower = ConnectPlayer(Vector(400, 0, 0));
	CTestMetroPolice* cop = MakeCop("watch", Vector(0, 0, 0), "weapon_pistol");
	auto* hack = static_cast<CNPC_Manhack*>(CreateEntityByName("npc_manhack"));
	hack->SetAbsOrigin(Vector(100, 0, 40));
	{
		qv::LogCapture quiet;
		DispatchSpawn(hack);
	}
	CSoundEnt::InsertSound(SOUND_DANGER, hack->GetAbsOrigin(), 200, 1.0f, hack);
	CSound* sound = nullptr;
	// Other sounds may be in the active list as well, so it is searched for the one whose owner is
	// this manhack.
	for (int i = CSoundEnt::ActiveList(); i != SOUNDLIST_EMPTY; i = CSoundEnt::SoundPointerForIndex(i)->NextSound())
		if (CSoundEnt::SoundPointerForIndex(i)->GetOwner() == hack)
			sound = CSoundEnt::SoundPointerForIndex(i);
	ASSERT_NE(sound, nullptr);
	ClearSpeech();
	cop->SoundTimerOver();
	cop->SpeakDanger(sound);
	EXPECT_EQ(Said("METROPOLICE_DANGER_MANHACK"), 0) << "a manhack nobody threw";
	// The pickup is the one thing that changes between the two calls; the sound and the officer
	// stay the same.
	hack->OnPhysGunPickup(thrower, 0);
	cop->SoundTimerOver();
	cop->SpeakDanger(sound);
	EXPECT_EQ(Said("METROPOLICE_DANGER_MANHACK"), 1);
}

TEST_F(MetroPoliceFireTest, AGroupTheSentenceListLacksIsSilence)
{
	CTestMetroPolice* cop = MakeCop("quiet", Vector(0, 0, 0), "weapon_pistol", {{"squadname", "pair"}});
	// The mate gives the officer a squad to speak in, so the silence below cannot come from his
	// being alone.
	MakeCop("mate", Vector(0, 100, 0), "weapon_pistol", {{"squadname", "pair"}});
	CDamageTarget* zombie = CreateDamageTarget("zombie", Vector(300, 0, 0));
	cop->SoundTimerOver();
	ClearSpeech();
	// There is no "METROPOLICE_KILL_ZOMBIES" line: nothing is said, and the officer's own memory of
	// what it said is untouched (a later kill line is still its first).
	EXPECT_LT(cop->Sentences().Speak("METROPOLICE_KILL_ZOMBIES", 2, SENTENCE_IN_SQUAD), 0);
	EXPECT_EQ(Said("METROPOLICE_KILL_ZOMBIES"), 0);
	cop->SoundTimerOver();
	cop->SpeakEnemyKilled(zombie);
	EXPECT_EQ(Said("METROPOLICE_KILL_MONST"), 1) << "a thing of no known kind gets the plain line";
}

// The attack helicopter under the host: its inputs and map keys, sight, the
// lead-distance and weave rules, the gun's charge and hit budget, bombs and
// their fairness, the damage filter, health steps and the falling chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "shared/entry/usercmd.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/npc_machines/npc_attackhelicopter_chunk.h"
#include "server/npc_machines/npc_attackhelicopter_test_util.h"
#include "server/physics/physics_collision.h"
#include "server/world/pathtrack.h"

// --- inputs and keys -----------------------------------------------------------------------------------------

TEST_F(AttackHelicopterTest, ModeInputsSetTheLeadAndBullrushKeepsItsClock)
{
	// No keys are given, so the mode checked below is the one a plain spawn starts in.
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 600));
	ASSERT_NE(chopper, nullptr);
	EXPECT_EQ(chopper->GetAttackMode(), CNPC_AttackHelicopter::ATTACK_MODE_DEFAULT);

	struct Case
	{
		const char* input;
		int mode;
		float lead;
	};
	// 123 is a marker that no mode input would produce, so the first row proves that the default
	// input leaves the lead untouched.
	chopper->SetLeadOffset(123.0f);
	// The rows share one helicopter and must stay in this order. The second default row expects
	// -1500 because the trailing row before it left that lead behind.
	const Case cases[] = {
		{"StartDefaultBehavior", CNPC_AttackHelicopter::ATTACK_MODE_DEFAULT, 123.0f},
		{"StartBombingVehicle", CNPC_AttackHelicopter::ATTACK_MODE_BOMB_VEHICLE, 1500.0f},
		{"StartTrailingVehicle", CNPC_AttackHelicopter::ATTACK_MODE_TRAIL_VEHICLE, -1500.0f},
		{"StartDefaultBehavior", CNPC_AttackHelicopter::ATTACK_MODE_DEFAULT, -1500.0f},
		{"StartAlwaysLeadingVehicle", CNPC_AttackHelicopter::ATTACK_MODE_ALWAYS_LEAD_VEHICLE, 0.0f},
	};
	for (const Case& c : cases)
	{
		Send(chopper, c.input);
		EXPECT_EQ(chopper->GetAttackMode(), c.mode) << c.input;
		EXPECT_FLOAT_EQ(chopper->GetLeadOffset(), c.lead) << c.input;
	}

	Send(chopper, "StartBullrushBehavior");
	EXPECT_EQ(chopper->GetAttackMode(), CNPC_AttackHelicopter::ATTACK_MODE_BULLRUSH_VEHICLE);
	// The start time is kept for comparison. Half a second passes before the second input, so a
	// restarted clock would read differently from this value.
	const float started = chopper->m_flSecondaryModeStartTime;
	chopper->m_nSecondaryMode = CNPC_AttackHelicopter::BULLRUSH_MODE_GET_DISTANCE;
	RunFor(0.5f);
	Send(chopper, "StartBullrushBehavior");
	EXPECT_EQ(chopper->m_nSecondaryMode, CNPC_AttackHelicopter::BULLRUSH_MODE_GET_DISTANCE) << "a second input changes nothing";
	EXPECT_FLOAT_EQ(chopper->m_flSecondaryModeStartTime, started);
}

// A bombing pass of a bullrush flies at the bomb speed whatever the attack mode: taken back to the default
// behaviour mid-pass, the chopper keeps the pass's speed until its sub-mode moves on.
TEST_F(AttackHelicopterTest, ABombingPassKeepsItsSpeedWhenTheModeChanges)
{
	VarScope bombSpeed("g_helicopter_bullrush_bomb_speed", "850");
	// The patrol speed of 700 differs from the bomb speed of 850, so each speed read below shows
	// which of the two rules chose it.
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 600), 0, {{"PatrolSpeed", "700"}});
	ASSERT_NE(chopper, nullptr);
	Send(chopper, "StartBullrushBehavior");
	chopper->m_nSecondaryMode = CNPC_AttackHelicopter::BULLRUSH_MODE_DROP_BOMBS_FIXED_SPEED;
	EXPECT_FLOAT_EQ(chopper->GetMaxSpeed(), 850.0f);
	Send(chopper, "StartDefaultBehavior");
	EXPECT_EQ(chopper->m_nSecondaryMode, CNPC_AttackHelicopter::BULLRUSH_MODE_DROP_BOMBS_FIXED_SPEED);
	EXPECT_FLOAT_EQ(chopper->GetMaxSpeed(), 850.0f);
	EXPECT_FLOAT_EQ(chopper->GetMaxSpeedFiring(), 850.0f);
	// With the default mode already back in force, the sub-mode alone was holding the 850. Moving
	// it on by hand lets the patrol speed return.
	chopper->m_nSecondaryMode = CNPC_AttackHelicopter::BULLRUSH_MODE_WAIT_FOR_ENEMY;
	EXPECT_FLOAT_EQ(chopper->GetMaxSpeed(), 700.0f);
}

// Covers what the spawn fills in from the keys, then the inputs that change health and shooting on
// the same helicopter.
TEST_F(AttackHelicopterTest, SpawnKeysHealthAndShootingInputs)
{
	// A patrol speed of 0 counts as not set and gives the built-in 1056, while a positive value is
	// used as it stands.
	CTestAttackHelicopter* slow = MakeChopper(Vector(0, 0, 600), 0, {{"PatrolSpeed", "0"}});
	CTestAttackHelicopter* fast = MakeChopper(Vector(300, 0, 600), 0, {{"PatrolSpeed", "700"}});
	ASSERT_NE(slow, nullptr);
	ASSERT_NE(fast, nullptr);
	EXPECT_FLOAT_EQ(slow->GetMaxSpeed(), 1056.0f);
	EXPECT_FLOAT_EQ(fast->GetMaxSpeed(), 700.0f);
	EXPECT_EQ(slow->GetHealth(), 5600);
	// The first mega bomb threshold lies one quarter of full health down: 5600 - 1400 = 4200.
	EXPECT_FLOAT_EQ(slow->GetNextMegaBombHealth(), 4200.0f);
	EXPECT_NE(slow->GetSensor(), nullptr) << "the drop sensor rides along";
	EXPECT_EQ(slow->GetSensor()->GetOwnerEntity(), slow);

	struct Case
	{
		const char* value;
		int health;
	};
	// The first row halves the health, and the next three must leave it at that 2800, so the order
	// matters. The last row shows that the fraction is taken of the maximum and not of the current
	// health: 12.5 percent of 5600 is 700, where 2800 would give 350.
	const Case cases[] = {{"50", 2800}, {"abc", 2800}, {"0", 2800}, {"-5", 2800}, {"12.5", 700}};
	for (const Case& c : cases)
	{
		Send(slow, "SetHealthFraction", c.value);
		EXPECT_EQ(slow->GetHealth(), c.health) << c.value;
	}

	Send(slow, "StartLongCycleShooting");
	EXPECT_EQ(slow->m_nShootingMode, CNPC_AttackHelicopter::SHOOT_MODE_LONG_CYCLE);
	// Enabling deadly shooting does not displace the long cycle: GetShootingMode still reports the
	// mode chosen before.
	Send(slow, "EnableDeadlyShooting");
	EXPECT_EQ(slow->GetShootingMode(), CNPC_AttackHelicopter::SHOOT_MODE_LONG_CYCLE);
	Send(slow, "BecomeIndestructible");
	EXPECT_TRUE(slow->IsIndestructible());
}

// Two helicopters that differ in the lights flag show that the flag alone decides whether the
// light slots are filled.
TEST_F(AttackHelicopterTest, LightsOnlyWithTheirFlagAndUnseenTargets)
{
	CTestAttackHelicopter* dark = MakeChopper(Vector(0, 0, 600));
	CTestAttackHelicopter* lit = MakeChopper(Vector(500, 0, 600), CNPC_AttackHelicopter::SF_HELICOPTER_LIGHTS);
	ASSERT_NE(dark, nullptr);
	ASSERT_NE(lit, nullptr);
	for (int i = 0; i < CNPC_AttackHelicopter::kMaxLights; ++i)
	{
		EXPECT_EQ(dark->GetLight(i), nullptr);
		EXPECT_NE(lit->GetLight(i), nullptr) << i;
	}
	// Asking for the spotlight is harmless without the flag: the call returns and the beam stays
	// null.
	dark->TurnOnSpotlight();
	EXPECT_EQ(dark->Spotlight().Beam(), nullptr) << "no spotlight without the flag";

	CBaseEntity* target = Make("info_target", "mark", {{"origin", "0 0 100"}});
	// The target is first shown to be visible from here, so the refusal after the flag is set
	// can't come from distance or from something in the way.
	EXPECT_TRUE(dark->FVisible(target));
	target->AddFlag(FL_NOTARGET);
	EXPECT_FALSE(dark->FVisible(target)) << "flag 0x8000: never seen, even in plain sight";
}

// --- flight rules ---------------------------------------------------------------------------------------------

TEST_F(AttackHelicopterTest, LeadDistanceMovesAtMost400ASecondTowardItsRemap)
{
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 600));
	ASSERT_NE(chopper, nullptr);
	// One hunt step of 0.1 s.
	const float step = 40.0f;
	// The remap follows a smooth curve, not a straight line. Speed 250 lies 2/3 of the way from
	// 150 to 300, and 3 x (2/3)^2 - 2 x (2/3)^3 = 20/27. The lead then goes from 500 toward -1000
	// by that share: 500 - 1111 = -611. A straight line would give -500.
	const float target = 500.0f + (20.0f / 27.0f) * -1500.0f; // about -611
	struct Case
	{
		float from;
		float expected;
	};
	// The three rows cover both directions and the arrival. From 0 the target is more than 40
	// away, so the lead drops to -40. From -600 only about 11 remain, so it lands on the target
	// without overshooting. From -1000 it climbs to -960.
	const Case cases[] = {{0.0f, -step}, {-600.0f, target}, {-1000.0f, -1000.0f + step}};
	for (const Case& c : cases)
	{
		// The call starts from the stored lead, so each row puts its own starting value in place
		// first.
		chopper->SetLeadOffset(c.from);
		EXPECT_NEAR(chopper->RateLimitedLeadDistance(250.0f, 150.0f, 300.0f, 500.0f, -1000.0f), c.expected, 0.1f)
			<< c.from;
	}

	// Mode 1 remaps the speed along the track without a limit once the driver is fast.
	chopper->SetLeadOffset(0.0f);
	// The stored lead is 0 here, so a rate-limited call could reach no more than 40. Getting 1500
	// and 1000 at once shows that the limit is not applied.
	EXPECT_NEAR(chopper->ComputeBombingLeadDistance(350.0f, 400.0f, true), 1500.0f, 0.1f);
	EXPECT_NEAR(chopper->ComputeBombingLeadDistance(100.0f, 0.0f, false), 1000.0f, 0.1f);
}

// The rule is a static function of speed, so it needs no helicopter, entities or host.
TEST(AttackHelicopterWeave, GrowsFromNothingAt100To200From500)
{
	struct Case
	{
		float speed, amplitude;
	};
	// Between the ends the growth is linear: 300 is halfway from 100 to 500 and gives half of 200.
	// The rows at 99 and 900 check that the value is clamped on both sides and does not go
	// negative or past 200.
	const Case cases[] = {{0, 0}, {99, 0}, {100, 0}, {300, 100}, {500, 200}, {900, 200}};
	for (const Case& c : cases)
		EXPECT_NEAR(CNPC_AttackHelicopter::WeaveAmplitude(c.speed), c.amplitude, 0.01f) << c.speed;
}

// Compares two helicopters with the same place and motion, one of which ignores avoidance, then
// uses the normal one for the spin of a dying machine.
TEST_F(AttackHelicopterTest, AvoidanceFlagRemovesThePushAndTheWreckSpins)
{
	Make("npc_heli_avoidsphere", "tower", {{"origin", "400 0 600"}, {"radius", "200"}});
	CTestAttackHelicopter* normal = MakeChopper(Vector(0, 0, 600));
	CTestAttackHelicopter* ignoring =
		MakeChopper(Vector(0, 0, 600), CNPC_AttackHelicopter::SF_HELICOPTER_IGNORE_AVOID_FORCES);
	ASSERT_NE(normal, nullptr);
	ASSERT_NE(ignoring, nullptr);
	Vector pushed, plain;
	for (CTestAttackHelicopter* chopper : {normal, ignoring})
	{
		// Both get the same velocity toward the sphere, whose near edge is 200 ahead at x = 200.
		// The flag is then the only difference between the two results.
		chopper->SetAbsVelocity(Vector(300, 0, 0));
		chopper->ComputeVelocity(Vector(0, 0, 600), 0.0f, 0.0f, 0.0f, chopper == normal ? &pushed : &plain);
	}
	EXPECT_LT(pushed.x, plain.x) << "the sphere ahead pushes back";

	normal->SetLifeState(LIFESTATE_DYING);
	// One call would show only the first change in the turning rates. Forty calls give the yaw
	// time to come into its range and the pitch rate time to die down.
	for (int i = 0; i < 40; ++i)
		normal->ComputeAngularVelocity(Vector(0, 0, 1), Vector(1, 0, 0));
	const QAngle spin = normal->GetLocalAngularVelocity();
	// In these angles y is the yaw and x the pitch, so the wreck must turn about its vertical axis
	// at 40 to 120 degrees a second.
	EXPECT_GE(spin.y, 40.0f);
	EXPECT_LE(spin.y, 120.0f);
	EXPECT_LT(std::fabs(spin.x), 10.0f) << "pitch levels out";
}

// --- the gun ----------------------------------------------------------------------------------------------------

TEST_F(AttackHelicopterTest, TheGunChargesOnlyInsideHalfTheConeCappedAt15Degrees)
{
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 600));
	ASSERT_NE(player, nullptr);
	ASSERT_NE(chopper, nullptr);
	// The enemy is set by hand and DoGunIdle is called directly, so the result depends on the
	// angle and the cone and not on the helicopter's own thinking.
	chopper->SetEnemy(player);
	struct Case
	{
		const char* cone;
		float degrees;
		bool charges;
	};
	// A cone of 20 allows 10 degrees to either side, so 9 charges and 11 does not. A cone of 40
	// would allow 20, but the cap of 15 applies first, which is why 16 is refused.
	const Case cases[] = {{"20", 9, true}, {"20", 11, false}, {"40", 14, true}, {"40", 16, false}};
	for (const Case& c : cases)
	{
		VarScope cone("sk_helicopter_firingcone", c.cone);
		// A row that charged leaves the gun in another state, so it is set back to idle before the
		// next one.
		chopper->m_nGunState = CNPC_AttackHelicopter::GUN_STATE_IDLE;
		// An attack time of 0 is already past, which leaves the angle as the reason for a refusal.
		chopper->m_flNextAttack = 0.0f;
		// The table is in degrees, and std::cos and std::sin take radians. The two directions
		// passed below are unit vectors in the horizontal plane, exactly this angle apart.
		const float r = c.degrees * static_cast<float>(M_PI) / 180.0f;
		const bool charged = chopper->DoGunIdle(Vector(1, 0, 0), Vector(std::cos(r), std::sin(r), 0));
		EXPECT_EQ(charged, c.charges) << "cone " << c.cone << " at " << c.degrees;
		if (charged)
		{
			// The charge length varies from call to call, so only its range of 1.8 to 2.2 s is
			// checked, with a little slack for float rounding in the time.
			EXPECT_GE(chopper->GetChargeTime() - Now(), 1.8f - 0.001f);
			EXPECT_LE(chopper->GetChargeTime() - Now(), 2.2f + 0.001f);
		}
	}
}

// The first half drives the state machine through its charging step. The second half checks the
// static rules for hits per burst and for a swerving driver with plain numbers.
TEST_F(AttackHelicopterTest, BurstCountsBudgetsAndTheSwervingDriver)
{
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 600));
	ASSERT_NE(chopper, nullptr);
	chopper->SetEnemy(player);
	// Burst and hit counts are drawn anew for each cycle, so the bounds are checked over twenty
	// draws and not just one.
	for (int trial = 0; trial < 20; ++trial)
	{
		chopper->m_nGunState = CNPC_AttackHelicopter::GUN_STATE_CHARGING;
		ASSERT_TRUE(chopper->DoGunCharging());
		EXPECT_GE(chopper->GetRemainingBursts(), 12);
		EXPECT_LE(chopper->GetRemainingBursts(), 24);
		// A longer cycle is followed by a longer rest, at 0.1 s for each burst above 12. With 18
		// bursts the delay is 0.6 s, and with 12 there is none.
		EXPECT_NEAR(chopper->GetIdleTimeDelay(), 0.1f * (chopper->GetRemainingBursts() - 12), 0.001f);
		EXPECT_GE(chopper->GetMaxBurstHits(), 6);
		EXPECT_LE(chopper->GetMaxBurstHits(), 9);
	}

	// Hits a burst may aim at the player: the budget left spread over the bursts left.
	struct Budget
	{
		int maxHits, hits, bursts, allowed;
	};
	// The share is rounded to the nearest whole hit. 6 over 12 bursts is 0.5 and gives 1, 6 over
	// 13 is 0.46 and gives 0, and 200 over 60 is 3.33 and gives 3. A spent budget gives 0, and so
	// do no bursts left, where the division has no answer.
	const Budget budgets[] = {{6, 0, 12, 1}, {6, 0, 13, 0}, {6, 5, 1, 1}, {6, 6, 4, 0}, {9, 0, 0, 0}, {200, 0, 60, 3}};
	for (const Budget& b : budgets)
		EXPECT_EQ(CNPC_AttackHelicopter::HitsAllowedThisBurst(b.maxHits, b.hits, b.bursts), b.allowed)
			<< b.maxHits << "/" << b.hits << "/" << b.bursts;

	// A driver at 600 who swerves hard: measure 1, so 0..1 hits, 0..10 near misses, a 350 disc.
	EXPECT_FLOAT_EQ(CNPC_AttackHelicopter::VehicleAvoidance(600.0f, 400.0f), 1.0f);
	// A slow driver scores nothing even with some swerve, and speed without swerve stops at a
	// half: 1000 straight ahead gives 0.5, less than 600 with a hard swerve.
	EXPECT_FLOAT_EQ(CNPC_AttackHelicopter::VehicleAvoidance(150.0f, 100.0f), 0.0f);
	EXPECT_FLOAT_EQ(CNPC_AttackHelicopter::VehicleAvoidance(1000.0f, 0.0f), 0.5f);
}

// Lets the helicopter run its own cycle of charging, firing and resting, and watches it from
// outside in steps of 0.1 s.
TEST_F(AttackHelicopterTest, ChargesAudiblyThenFiresAtAPlayerOnFootWithinItsBudget)
{
	// Nearly level with him: the gun points where the nose does.
	CBasePlayer* player = ConnectPlayer(Vector(420, 0, 0));
	ASSERT_NE(player, nullptr);
	// The large health keeps him alive for the whole cycle, so what he loses can be read as a
	// measure of the hits.
	player->SetHealth(10000);
	player->SetMaxHealth(10000);
	CTestAttackHelicopter* chopper = MakeChopper(Vector(-300, 0, 100));
	ASSERT_NE(chopper, nullptr);
	chopper->m_hForcedEnemy = player;

	bool charged = false, fired = false;
	// The overrun is the hits made less the hits allowed. It starts at 0 and is only raised, so
	// anything above 0 at the end means the budget was broken at some sampled moment.
	int worstOverrun = 0;
	// The loop ends once the gun has fired and gone idle again, so that a second cycle can't add
	// to the damage checked below. The limit of 200 steps, or 20 s, stops a helicopter that never
	// fires from hanging the test.
	for (int i = 0; i < 200 && !(fired && chopper->GetGunState() == CNPC_AttackHelicopter::GUN_STATE_IDLE); ++i)
	{
		RunFor(0.1f);
		charged |= chopper->GetGunState() == CNPC_AttackHelicopter::GUN_STATE_CHARGING;
		if (chopper->GetGunState() == CNPC_AttackHelicopter::GUN_STATE_FIRING)
		{
			fired = true;
			worstOverrun = std::max(worstOverrun, chopper->GetBurstHits() - chopper->GetMaxBurstHits());
		}
	}
	EXPECT_TRUE(charged) << "a charge before the first shot";
	EXPECT_TRUE(fired);
	EXPECT_LE(worstOverrun, 0) << "no more hits than the cycle's budget";
	EXPECT_LT(player->GetHealth(), 10000) << "some shots hit";
	// A cycle allows at most 9 hits, and the bound allows 3 points for each, so he may lose no
	// more than 27 and must keep at least 9973.
	EXPECT_GE(player->GetHealth(), 10000 - 3 * 9) << "at most the budget of one cycle";
}

// --- bombs ------------------------------------------------------------------------------------------------------

TEST(AttackHelicopterBombs, FairnessSparesAFastPlayerNearHisPredictedPoint)
{
	// Dropped 600 above at 600 gravity the bomb falls sqrt(2) s; the player runs along +x.
	const float fall = std::sqrt(2.0f);
	// landingAhead is how far beyond the player's predicted position the bomb comes down. A row
	// with 0 drops it right on him.
	struct Case
	{
		float speed, landingAhead;
		bool fair;
	};
	// The rows sit closely on either side of the limit. At speed 300 the limit is 320, so 310 is
	// unfair and 330 is fair. At 500 it has reached 600 and it stays there, so 800 is still
	// refused at 590.
	const Case cases[] = {
		{300, 0, false},   {300, 310, false}, {300, 330, true},	 // safe within 600 x 0.5333 = 320
		{500, 590, false}, {500, 610, true},  {800, 590, false}, // from 500 on within 600
	};
	for (const Case& c : cases)
	{
		const Vector player(0, 0, 0), velocity(c.speed, 0, 0);
		// The test point is where he will be when the bomb lands, not where he is now. At 300 that
		// is about 424 further along x.
		const Vector predicted = velocity * fall;
		const Vector drop(0, 0, 600);
		// A bomb velocity that lands it that far ahead of where he will be.
		const Vector bomb((predicted.x + c.landingAhead) / fall, 0, 0);
		// For the row of 300 and 330 the bomb has to cover 424 + 330 = 754 during the fall, which
		// takes a velocity of about 533.
		EXPECT_EQ(CNPC_AttackHelicopter::IsDropFairFor(drop, bomb, player, velocity, 600.0f), c.fair)
			<< c.speed << " " << c.landingAhead;
	}
}

// Bombs are counted as entities against the number present at the start, so each expectation is
// the running total of the drops that got through.
TEST_F(AttackHelicopterTest, BombInputsThrottleAndSuppressorsStopOnlyTheirOwn)
{
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 600));
	ASSERT_NE(chopper, nullptr);
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	chopper->SetEnemy(player);
	const int before = CountEntitiesOfClass("grenade_helicopter");
	// Both inputs arrive in the same tick, and the second must be swallowed. This limit is why the
	// later drops are separated by RunTicks(1).
	Send(chopper, "DropBomb");
	Send(chopper, "DropBomb");
	EXPECT_EQ(CountEntitiesOfClass("grenade_helicopter"), before + 1) << "one bomb per tick";

	Send(chopper, "DropBombDelay", "soon");
	EXPECT_FLOAT_EQ(chopper->GetInputDropBombTime(), Now()) << "no number means now";
	Send(chopper, "DropBombDelay", "5");
	EXPECT_NEAR(chopper->GetInputDropBombTime(), Now() + 5.0f, 0.001f);
	// The time set by the input stands until it is set again, so the five seconds are taken back
	// before the drops below are counted.
	Send(chopper, "DropBombDelay", "0");

	// The sensor relays to its helicopter.
	RunTicks(1);
	Send(chopper->GetSensor(), "DropBomb");
	EXPECT_EQ(CountEntitiesOfClass("grenade_helicopter"), before + 2);

	chopper->SetBombingSuppressed(true);
	// The new tick rules out the one-bomb limit, so a missing bomb here can only be due to the
	// suppression.
	RunTicks(1);
	Send(chopper, "DropBomb");
	EXPECT_EQ(CountEntitiesOfClass("grenade_helicopter"), before + 2) << "suppressed";
	RunTicks(1);
	Send(chopper, "DropBombStraightDown");
	EXPECT_EQ(CountEntitiesOfClass("grenade_helicopter"), before + 3) << "straight down ignores suppression";
}

// Bad targets are reported by a warning and must not break the input. The gravity part guards the
// fall time, which has gravity as its divisor.
TEST_F(AttackHelicopterTest, ATargetedDropWithoutGravityFallsStraightAndBadTargetsWarn)
{
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 600));
	ASSERT_NE(chopper, nullptr);
	Make("info_target", "yard", {{"origin", "400 300 0"}});
	Make("info_target", "roof", {{"origin", "0 0 2000"}});
	const auto drop = [chopper](const char* target) {
		variant_t argument;
		argument.SetString(MAKE_STRING(target));
		chopper->AcceptInput("DropBombAtTargetAlways", nullptr, nullptr, argument, 0);
	};
	{
		// The capture covers just this block, where warnings are expected.
		qv::LogCapture log;
		drop("nowhere");
		EXPECT_TRUE(log.Contains("chopper: Could not find bomb drop target 'nowhere'!"));
		// A fresh tick keeps the limit of one bomb per tick from hiding how the second target is
		// handled.
		RunTicks(1);
		drop("roof");
		EXPECT_TRUE(log.Contains("Bomb target roof is above the chopper!"));
	}
	// With no gravity a bomb never reaches the ground, and a fall time of sqrt(2h/g) would divide
	// by zero. The velocity worked out from it could then be infinite or not a number.
	VarScope gravity("sv_gravity", "0");
	RunTicks(1);
	Send(chopper, "DropBombAtTargetAlways", "yard");
	CBaseEntity* bomb = gEntList.FindEntityByClassname(nullptr, "grenade_helicopter");
	ASSERT_NE(bomb, nullptr);
	const Vector velocity = bomb->GetAbsVelocity();
	EXPECT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y));
	// The yard lies 400 and 300 off to the side, so a zero velocity shows that the aim is given up
	// and the bomb is simply let go.
	EXPECT_EQ(velocity, Vector(0, 0, 0));
	EXPECT_EQ(bomb->GetGravity(), 0.0f) << "the gravity factor is 0 too";
}

// --- damage and death -----------------------------------------------------------------------------------------

TEST_F(AttackHelicopterTest, OnlyMissilesAndTheAirboatGunHurtIt)
{
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 600));
	ASSERT_NE(chopper, nullptr);
	// The missile is a real entity of its class because the filter looks at what dealt the damage
	// as well as at the damage type.
	CBaseEntity* rocket = Make("rpg_missile", "rocket", {{"origin", "0 0 300"}});
	CBaseEntity* crate = Make("info_target", "crate");
	struct Case
	{
		const char* what;
		CBaseEntity* inflictor;
		int type;
		bool hurts;
	};
	// The same type, 0x40, appears with both inflictors: from the crate it does nothing, from the
	// missile it hurts. The airboat type needs no special inflictor and hurts even from the crate.
	const Case cases[] = {
		{"a bullet", crate, 0x2, false},
		{"a blast without a missile", crate, 0x40, false},
		{"the airboat's gun", crate, 0x2000000, true},
		{"a missile", rocket, 0x40, true},
	};
	for (const Case& c : cases)
	{
		// Health is read afresh for each row, since rows that hurt lower it for those that follow.
		const int before = chopper->GetHealth();
		CTakeDamageInfo info(c.inflictor, c.inflictor, 10.0f, c.type);
		chopper->TakeDamage(info);
		EXPECT_EQ(chopper->GetHealth() < before, c.hurts) << c.what;
	}

	Send(chopper, "SetHealthFraction", "100");
	// With 100 points left, hits of 101 and 100 fall on either side of the limit for an
	// indestructible helicopter.
	chopper->SetHealth(100);
	Send(chopper, "BecomeIndestructible");
	CTakeDamageInfo over(rocket, rocket, 101.0f, 0x40);
	chopper->TakeDamage(over);
	EXPECT_EQ(chopper->GetHealth(), 100) << "more than its health is ignored";
	CTakeDamageInfo exact(rocket, rocket, 100.0f, 0x40);
	// The comparison is strict: damage equal to the health is not more than it, so it goes through
	// and takes the health to 0.
	chopper->TakeDamage(exact);
	EXPECT_EQ(chopper->GetHealth(), 0) << "exactly its health still applies";
}

// Wears the helicopter down one point at a time and counts every side effect along the way, so a
// step that is skipped or repeated shows up in the totals.
TEST_F(AttackHelicopterTest, HealthStepsGiveTrailsACorpseExplosionsAndOutputs)
{
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 2000));
	ASSERT_NE(chopper, nullptr);
	// With a maximum of 100, one point is one percent, and the steps below can be read directly as
	// health values.
	chopper->SetHealth(100);
	chopper->SetMaxHealth(100);
	CBaseEntity* rocket = Make("rpg_missile", "rocket", {{"origin", "0 0 300"}});
	{
		// The capture keeps whatever is logged while the output is connected out of the test's own
		// log.
		qv::LogCapture quiet;
		// The fields are target, input, parameter, delay and number of firings. The -1 means no
		// limit; with a limit of 1 only the first health step would be heard.
		chopper->KeyValue("OnHealthChanged", "probe,Hear,,0,-1");
	}
	const int corpses = CountEntitiesOfClass("raggib");
	// Each debris explosion is heard from the helicopter (the host's sound lines start with its index).
	const auto explosions = [chopper]() {
		// The space after the index matters: without it, entity 12 would also count the lines of
		// entity 123.
		const std::string who = std::to_string(chopper->entindex()) + " ";
		const auto& log = TestHost().EngineSound().m_log;
		return std::count_if(log.begin(), log.end(), [&who](const std::string& line) {
			return line.rfind(who, 0) == 0 && line.find("BaseExplosionEffect.Sound") != std::string::npos;
		});
	};
	// The sound log keeps growing, so the count from before the hits is taken off at the end.
	const auto heardBefore = explosions();
	for (int i = 0; i < 100; ++i)
	{
		CTakeDamageInfo hit(rocket, rocket, 1.0f, 0x40);
		hit.SetDamagePosition(chopper->GetAbsOrigin());
		chopper->TakeDamage(hit);
		// A tick after each hit lets the output it fired reach the listener, the last one
		// included.
		RunTicks(1);
	}
	EXPECT_EQ(chopper->GetSmokeTrailCount(), 5);
	EXPECT_EQ(CountEntitiesOfClass("raggib"), corpses + 1) << "one body, thrown at the half";
	// A thirteenth of 100 is about 7.7 points, so wearing off the whole health crosses thirteen
	// such steps, the last of them at 0.
	EXPECT_EQ(explosions() - heardBefore, 13) << "a debris explosion every thirteenth of its health";
	std::vector<std::string> expected;
	// The value is sent on every full ten percent passed on the way down, from 90 to 0. That makes
	// ten messages in falling order, with none for the starting 100.
	for (int p = 90; p >= 0; p -= 10)
		expected.push_back("chopper:" + std::to_string(p));
	EXPECT_EQ(Heard(), expected);
}

// Follows the wreck from the killing hit to the breakup on the ground. The chunks are found by
// class name, since the helicopter hands out no pointers to them.
TEST_F(AttackHelicopterTest, DyingBreaksIntoChunksThatPartWhenOneLands)
{
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 800));
	ASSERT_NE(chopper, nullptr);
	CBaseEntity* rocket = Make("rpg_missile", "rocket", {{"origin", "0 0 300"}});
	// The damage is well above the spawn health of 5600, so a single missile is enough.
	CTakeDamageInfo kill(rocket, rocket, 10000.0f, 0x40);
	chopper->TakeDamage(kill);
	EXPECT_EQ(chopper->GetLifeState(), LIFESTATE_DEAD);
	EXPECT_EQ(CountEntitiesOfClass("helicopter_chunk"), 3);

	CHelicopterChunk* body = nullptr;
	CHelicopterChunk* tail = nullptr;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "helicopter_chunk"); e;
		 e = gEntList.FindEntityByClassname(e, "helicopter_chunk"))
	{
		// The cast relies on the class name used in the search: what is found under it is taken to
		// be a CHelicopterChunk.
		auto* chunk = static_cast<CHelicopterChunk*>(e);
		if (chunk->m_nChunkID == CHelicopterChunk::CHUNK_BODY)
			body = chunk;
		if (chunk->m_nChunkID == CHelicopterChunk::CHUNK_TAIL)
			tail = chunk;
	}
	ASSERT_NE(body, nullptr);
	ASSERT_NE(tail, nullptr);
	// The tail knows the body as its master, and the body holds both constraints. That is the path
	// by which a landing tail can break up the whole wreck.
	EXPECT_EQ(tail->m_hMaster.Get(), body);
	EXPECT_NE(body->m_pTailConstraint, nullptr);
	EXPECT_NE(body->m_pCockpitConstraint, nullptr);

	// The tail lands first: the body's constraints break and the body burns.
	gamevcollisionevent_t event;
	// The collision is made up by hand. Slot 0 holds the tail and matches the index 0 passed to
	// the callback, and slot 1 holds the world, which is edict 0.
	event.pEntities[0] = tail;
	event.pEntities[1] = CBaseEntity::FromEdictIndex(0);
	tail->VPhysicsCollision(0, &event);
	EXPECT_TRUE(tail->m_bLanded);
	// The body had no collision of its own; it counts as landed because its tail did.
	EXPECT_TRUE(body->m_bLanded);
	EXPECT_EQ(body->m_pTailConstraint, nullptr);
	EXPECT_EQ(body->m_pCockpitConstraint, nullptr);
	EXPECT_GE(CountEntitiesOfClass("ar2explosion"), 1);
	// A handle reads null once its entity is gone, while the raw pointer would be left dangling
	// after the removal.
	const EHANDLE handle = chopper;
	RunFor(0.3f);
	EXPECT_EQ(handle.Get(), nullptr) << "the helicopter removed itself";
}

// --- bullrush ---------------------------------------------------------------------------------------------------

TEST_F(AttackHelicopterTest, BullrushWaitsWithoutAnEnemyAndHoversOverASlowOne)
{
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 600));
	ASSERT_NE(chopper, nullptr);
	Send(chopper, "StartBullrushBehavior");
	// A sub-mode and a gun state from the middle of an attack are forced, so the update has
	// something to clean up when it finds no enemy.
	chopper->m_nSecondaryMode = CNPC_AttackHelicopter::BULLRUSH_MODE_SHOOT_GUN;
	chopper->m_nGunState = CNPC_AttackHelicopter::GUN_STATE_FIRING;
	chopper->UpdateBullrushState();
	EXPECT_EQ(chopper->m_nSecondaryMode, CNPC_AttackHelicopter::BULLRUSH_MODE_WAIT_FOR_ENEMY);
	EXPECT_EQ(chopper->GetGunState(), CNPC_AttackHelicopter::GUN_STATE_IDLE) << "the running cycle ends";
	RunFor(1.0f);
	// A second has gone by, but the sub-mode's age stays near one step of 0.1 s because waiting
	// keeps resetting its start time.
	EXPECT_LT(chopper->SecondaryModeTime(), 0.15f) << "the clock restarts every step";

	// A slow enemy keeps the hover; the aim disc shrinks with time.
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	chopper->SetEnemy(player);
	chopper->m_nSecondaryMode = CNPC_AttackHelicopter::BULLRUSH_MODE_SHOOT_IDLE_PLAYER;
	struct Case
	{
		float time, radius;
	};
	// The disc holds 256 for 6 s, then shrinks evenly to 64 at 11 s and stays there. At 8.5 s half
	// of that time has passed, and half of the 192 difference is gone: 256 - 96 = 160.
	const Case cases[] = {{0, 256}, {6, 256}, {8.5f, 160}, {11, 64}, {20, 64}};
	for (const Case& c : cases)
	{
		// The start time is moved into the past to give the sub-mode its age, so no real time has
		// to run and the player stays put.
		chopper->m_flSecondaryModeStartTime = Now() - c.time;
		chopper->UpdateBullrushState();
		EXPECT_NEAR(chopper->GetCircleOfDeathRadius(), c.radius, 0.5f) << c.time;
		EXPECT_EQ(chopper->m_nSecondaryMode, CNPC_AttackHelicopter::BULLRUSH_MODE_SHOOT_IDLE_PLAYER);
	}
	EXPECT_TRUE(chopper->IsDeadlyShooting()) << "hovering over a player on foot";

	// Slow enough to hover over: 250 a second to start, 450 to keep hovering.
	CBaseEntity* runner = Make("info_target", "runner");
	// The runner is a plain entity whose velocity can be set directly, which a player's own
	// movement would interfere with.
	chopper->SetEnemy(runner);
	struct Speed
	{
		int subMode;
		float speed;
		bool slow;
	};
	// The limit depends on whether the helicopter already hovers. An enemy at 400 is too fast to
	// begin a hover over but slow enough to keep one, so small changes of speed don't make it
	// switch back and forth.
	const Speed speeds[] = {{CNPC_AttackHelicopter::BULLRUSH_MODE_SHOOT_GUN, 250, true},
							{CNPC_AttackHelicopter::BULLRUSH_MODE_SHOOT_GUN, 260, false},
							{CNPC_AttackHelicopter::BULLRUSH_MODE_SHOOT_IDLE_PLAYER, 450, true},
							{CNPC_AttackHelicopter::BULLRUSH_MODE_SHOOT_IDLE_PLAYER, 460, false}};
	for (const Speed& c : speeds)
	{
		chopper->m_nSecondaryMode = c.subMode;
		runner->SetAbsVelocity(Vector(c.speed, 0, 0));
		EXPECT_EQ(chopper->IsBullrushTargetSlow(), c.slow) << c.subMode << " at " << c.speed;
	}
}

// Takes a bullrush from the choice of its next run through the bombs themselves, then checks that
// the choice survives a save.
TEST_F(AttackHelicopterTest, HealthBelowAStepMakesTheNextRunAMegaBombPass)
{
	VarScope distance("g_helicopter_bullrush_distance", "1000");
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 600));
	ASSERT_NE(chopper, nullptr);
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	chopper->SetEnemy(player);
	Send(chopper, "StartBullrushBehavior");
	chopper->m_nSecondaryMode = CNPC_AttackHelicopter::BULLRUSH_MODE_GET_DISTANCE;
	// 4000 is below the first threshold of 4200, so the next run becomes a mega bomb pass. The
	// threshold then moves down by another 1400 to 2800, so the same loss of health can't start a
	// second pass.
	chopper->SetHealth(4000);
	chopper->UpdateBullrushState();
	EXPECT_EQ(chopper->m_nSecondaryMode, CNPC_AttackHelicopter::BULLRUSH_MODE_MEGA_BOMB);
	EXPECT_FLOAT_EQ(chopper->GetNextMegaBombHealth(), 2800.0f);

	// Mega bombs: a pair and a single in turn, 0.2 s apart, never refused as unfair.
	const int before = CountEntitiesOfClass("grenade_helicopter");
	// Both calls come at the same time. The first drops the pair and the second falls inside the
	// 0.2 s gap, so the count rises by 2 and not by 3.
	chopper->DropBullrushBombs();
	chopper->DropBullrushBombs();
	EXPECT_EQ(CountEntitiesOfClass("grenade_helicopter"), before + 2);
	// 0.25 s is just past the gap, and the turn has come to the single bomb, which makes three in
	// all.
	RunFor(0.25f);
	chopper->DropBullrushBombs();
	EXPECT_EQ(CountEntitiesOfClass("grenade_helicopter"), before + 3);

	SaveAndReloadLevel();
	// The pointers from before the reload are no longer usable, so the helicopter is looked up
	// again by its name.
	auto* restored = dynamic_cast<CTestAttackHelicopter*>(gEntList.FindEntityByName(nullptr, "chopper"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->GetAttackMode(), CNPC_AttackHelicopter::ATTACK_MODE_BULLRUSH_VEHICLE);
	EXPECT_EQ(restored->m_nSecondaryMode, CNPC_AttackHelicopter::BULLRUSH_MODE_MEGA_BOMB);
	EXPECT_FLOAT_EQ(restored->GetNextMegaBombHealth(), 2800.0f);
}

// Counts a full salvo and one bomb more. The wait written after each drop shows where the pause
// falls.
TEST_F(AttackHelicopterTest, SixAutomaticBombsThenAPause)
{
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 600));
	ASSERT_NE(chopper, nullptr);
	// Not a player: every drop is fair and no track check applies.
	CBaseEntity* mark = Make("info_target", "mark", {{"origin", "0 0 0"}});
	chopper->SetEnemy(mark);
	// The seventh bomb is needed to show that the pause comes once per salvo: after it the wait is
	// back to the short range.
	for (int bomb = 1; bomb <= 7; ++bomb)
	{
		// The wait from the previous bomb is cleared by hand, and a tick is run, so that this call
		// can drop at once.
		chopper->m_flNextAttack = 0.0f;
		RunTicks(1);
		chopper->DropBombs();
		const float wait = chopper->m_flNextAttack - Now();
		if (bomb == 6)
		{
			// The pause of 1.5 to 3.0 s is added to the usual wait of 0.8 to 1.1 s, so the sixth
			// wait lies between 2.3 and 4.1 s.
			EXPECT_GE(wait, 0.8f + 1.5f - 0.001f) << "the salvo's pause";
			EXPECT_LE(wait, 1.1f + 3.0f + 0.001f);
			EXPECT_EQ(chopper->GetGrenadeCount(), 6);
		}
		else
		{
			EXPECT_GE(wait, 0.8f - 0.001f) << bomb;
			EXPECT_LE(wait, 1.1f + 0.001f) << bomb;
		}
	}
}

// Against a player on the run a bomb falls only when the chopper's track point lies within three quarters of the
// lead distance of where it wants to be; with a lead behind the player (negative) no point is that close.
TEST_F(AttackHelicopterTest, ARunningPlayerIsBombedOnlyWithALeadAhead)
{
	VarScope walk("kr2_walkspeed", "400"), run("kr2_normspeed", "400");
	// A floor with its top at z = 0 gives the player ground to run on. It is long enough along x
	// for both rows, starting from -4000.
	TestHost().EngineTrace().AddWorldBox(Vector(-8192, -8192, -32), Vector(8192, 8192, 0), 1);
	CBasePlayer* player = ConnectPlayer(Vector(-4000, 0, 0));
	ASSERT_NE(player, nullptr);
	// A new game takes no commands for its first seconds.
	for (int tick = 0; tick < 600 && player->GetSmoothedVelocity().LengthSqr() <= 62500.0f; ++tick)
	{
		// The forward command is given again before every tick to keep him moving. 62500 is 250
		// squared, so the loop ends once his smoothed speed passes 250.
		TestHost().Clients().NextCommand(1).buttons = BUTTON_FORWARD;
		TestHost().Clients().NextCommand(1).forwardMove = 400.0f;
		RunTicks(1);
	}
	ASSERT_GT(player->GetSmoothedVelocity().LengthSqr(), 62500.0f) << "running";
	struct Case
	{
		const char* input;
		bool bombs;
	};
	for (const Case& c : {Case{"StartBombingVehicle", true}, Case{"StartTrailingVehicle", false}})
	{
		CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 600));
		ASSERT_NE(chopper, nullptr);
		chopper->SetEnemy(player);
		Send(chopper, c.input);
		// The wanted position is put exactly on the track point, so the distance between them is
		// 0. With a lead of 1500 the limit is 1125 and 0 lies within it. With -1500 the limit is
		// -1125, and no distance is below that.
		chopper->SetDesiredPosition(chopper->ClosestPointOnCurrentPath());
		const int before = CountEntitiesOfClass("grenade_helicopter");
		chopper->m_flNextAttack = 0.0f;
		chopper->DropBombs();
		EXPECT_EQ(CountEntitiesOfClass("grenade_helicopter") > before, c.bombs) << c.input;
		// The first helicopter goes before the next row makes its own, and the tick that clears it
		// away gets a forward command too, so the player is still running then.
		UTIL_Remove(chopper);
		TestHost().Clients().NextCommand(1).buttons = BUTTON_FORWARD;
		TestHost().Clients().NextCommand(1).forwardMove = 400.0f;
		RunTicks(1);
	}
}

// Drops one bomb of each kind from the same spot and compares them at three moments: in the air,
// soon after landing and long after.
TEST_F(AttackHelicopterTest, MegaBombsArmOnlyAtRestAndNeverPing)
{
	CTestAttackHelicopter* chopper = MakeChopper(Vector(0, 0, 300));
	ASSERT_NE(chopper, nullptr);
	// A zero velocity makes both bombs fall straight down, so the time to the floor depends on the
	// height of 300 alone.
	const Vector still(0, 0, 0);
	CBaseEntity* mega = chopper->CreateBomb(false, &still, true);
	CBaseEntity* normal = chopper->CreateBomb(false, &still, false);
	ASSERT_NE(mega, nullptr);
	ASSERT_NE(normal, nullptr);
	EXPECT_TRUE(mega->m_spawnflags & 1);
	// The mega bomb is expected to blow up and vanish before the end, so its presence is asked
	// through a handle.
	const EHANDLE megaHandle = mega;
	// The bombs that made a warning ping, by entity (the host's sound lines start with its index).
	const auto pinged = [](CBaseEntity* bomb) {
		// The index with its trailing space must start the line, so another entity whose index
		// begins with the same digits is not counted.
		const std::string who = std::to_string(bomb->entindex()) + " ";
		const auto& log = TestHost().EngineSound().m_log;
		return std::any_of(log.begin(), log.end(), [&who](const std::string& line) {
			return line.rfind(who, 0) == 0 && line.find("bomb_ping.wav") != std::string::npos;
		});
	};
	const EHANDLE normalHandle = normal;
	// At a gravity of 600 the bombs have fallen only 27 of the 300 units by now; the whole fall
	// takes about 1 s.
	RunFor(0.3f);
	EXPECT_NE(megaHandle.Get(), nullptr) << "still falling: not armed";
	EXPECT_NE(normalHandle.Get(), nullptr);
	RunFor(1.5f);
	ASSERT_NE(megaHandle.Get(), nullptr);
	EXPECT_FALSE(pinged(mega)) << "a mega bomb never pings";
	EXPECT_TRUE(pinged(normal)) << "a normal bomb pings once armed";
	// This wait has to outlast the time between arming and the explosion.
	RunFor(5.0f);
	EXPECT_EQ(megaHandle.Get(), nullptr) << "at rest on the floor it armed and went off";
}

// Sets the same helicopter and track against a player far down the line and one close by, to show
// that distance picks the first sub-mode.
TEST_F(AttackHelicopterTest, BullrushRushesAtAnEnemyFarAheadElseRunsOutFirst)
{
	// The far end first, so the near one links to it.
	Make("path_track", "r2", {{"origin", "3000 0 600"}});
	Make("path_track", "r1", {{"origin", "-3000 0 600"}, {"target", "r2"}});
	struct Case
	{
		float playerX;
		int subMode;
	};
	// From the start at -2900 the first player is 5400 ahead, room enough for a rush. The second
	// is just 600 ahead, so distance has to be gained first.
	const Case cases[] = {{2500.0f, CNPC_AttackHelicopter::BULLRUSH_MODE_SHOOT_GUN},
						  {-2300.0f, CNPC_AttackHelicopter::BULLRUSH_MODE_GET_DISTANCE}};
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	ASSERT_NE(player, nullptr);
	for (const Case& c : cases)
	{
		// At the near end, so the track ahead of it runs toward +x.
		CTestAttackHelicopter* chopper = MakeChopper(Vector(-2900, 0, 600), CNPC_AttackHelicopter::SF_HELICOPTER_LIGHTS);
		ASSERT_NE(chopper, nullptr);
		Send(chopper, "SetTrack", "r1");
		player->SetAbsOrigin(Vector(c.playerX, 0, 0));
		chopper->m_hForcedEnemy = player;
		// Leading first, so the track knows where he is; then the rush, flying along +x.
		Send(chopper, "StartAlwaysLeadingVehicle");
		RunFor(1.5f);
		// The choice below depends on the track point nearest the enemy, so the row is pointless
		// without one.
		ASSERT_NE(chopper->GetTargetNearestPath(), nullptr);
		Send(chopper, "StartBullrushBehavior");
		// The sub-mode is made one second old by hand, so the single update below decides as it
		// would after some waiting.
		chopper->m_flSecondaryModeStartTime = Now() - 1.0f;
		chopper->SetAbsVelocity(Vector(300, 0, 0));
		chopper->UpdateBullrushState();
		// Checked before the exact sub-mode, so that a helicopter that never left the wait is told
		// apart from one that chose the wrong run.
		EXPECT_NE(chopper->m_nSecondaryMode, CNPC_AttackHelicopter::BULLRUSH_MODE_WAIT_FOR_ENEMY) << c.playerX;
		EXPECT_EQ(chopper->m_nSecondaryMode, c.subMode) << c.playerX;
		if (c.subMode == CNPC_AttackHelicopter::BULLRUSH_MODE_SHOOT_GUN)
		{
			EXPECT_TRUE(chopper->IsRushingForward());
			EXPECT_NE(chopper->Spotlight().Beam(), nullptr) << "the spotlight comes on for the rush";
		}
		UTIL_Remove(chopper);
		RunTicks(1);
	}
}

// The drone shares FireGun with the gunship, but the call ends in a zap and sets the next attack
// time itself.
TEST_F(AttackHelicopterTest, TheDroneZapsInsteadOfFiringAndRestsBetweenZaps)
{
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	ASSERT_NE(player, nullptr);
	CTestAttackHelicopter* drone = MakeChopper(Vector(0, 0, 400), CNPC_AttackHelicopter::SF_HELICOPTER_ELECTRICAL_DRONE);
	ASSERT_NE(drone, nullptr);
	// No patrol speed is given, yet the result is 450 and not the 1056 of an ordinary helicopter.
	EXPECT_FLOAT_EQ(drone->GetMaxSpeed(), 450.0f) << "the drone's own speed";
	drone->SetEnemy(player);
	drone->m_flNextAttack = 0.0f;
	RunTicks(1);
	EXPECT_TRUE(drone->FireGun()) << "the zap counts as firing";
	const float rest = drone->m_flNextAttack - Now();
	EXPECT_GE(rest, 0.3f - 0.001f);
	EXPECT_LE(rest, 1.0f + 0.001f);
	// The zap just made moved the next attack time ahead by 0.3 to 1 s, and a second try before
	// then must report that nothing was fired.
	EXPECT_FALSE(drone->DoZapAttack()) << "nothing while resting";
	EXPECT_EQ(drone->GetGunState(), CNPC_AttackHelicopter::GUN_STATE_IDLE) << "no gun to charge";
}

// The drone's strike on its enemy crackles over a vehicle's hitboxes only: an enemy on foot is struck and hurt,
// with no hitbox effect on him.
TEST_F(AttackHelicopterTest, TheDronesStrikeOnAnEnemyOnFootHasNoHitboxEffect)
{
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	ASSERT_NE(player, nullptr);
	// His health is raised so that twenty strikes can be made on a living player.
	player->SetMaxHealth(1000);
	player->SetHealth(1000);
	CTestAttackHelicopter* drone = MakeChopper(Vector(0, 0, 400), CNPC_AttackHelicopter::SF_HELICOPTER_ELECTRICAL_DRONE);
	ASSERT_NE(drone, nullptr);
	drone->SetEnemy(player);
	RunTicks(1);
	ClearEffectLines();
	// A strike may miss, so one zap would prove little. Clearing the attack time each round skips
	// the rest between zaps.
	for (int zap = 0; zap < 20; ++zap)
	{
		drone->m_flNextAttack = 0.0f;
		EXPECT_TRUE(drone->DoZapAttack());
	}
	EXPECT_LT(player->GetHealth(), 1000) << "right under the drone most strikes hit him";
	// The effect text names the entity it plays on, so the player's index picks out the lines that
	// would be his.
	const std::string onPlayer = "m_EffectData.m_nEntIndex=" + std::to_string(player->entindex());
	int onHim = 0;
	for (const std::string& line : TempEntLines("effect TeslaHitboxes"))
		onHim += line.find(onPlayer) != std::string::npos;
	EXPECT_EQ(onHim, 0);
}

// A line of tracks p1..p4 with p4 closed, a chopper patrolling it from p1, and the destinations it takes and the
// tracks it passes in turn.
class AttackHelicopterPatrolTest : public AttackHelicopterTest
{
protected:
	void SetUp() override
	{
		AttackHelicopterTest::SetUp();
		// The far end first, so each track links to the next.
		Make("path_track", "p4", {{"origin", "1200 0 600"}, {"spawnflags", "1"}});
		// Kept so that a test can close this track in the middle of a patrol.
		m_p3 = Make("path_track", "p3", {{"origin", "600 0 600"}, {"target", "p4"}});
		Make("path_track", "p2", {{"origin", "0 0 600"}, {"target", "p3"}});
		Make("path_track", "p1", {{"origin", "-600 0 600"}, {"target", "p2"}});
		// It starts right on p1 at 600 a second, with the tracks 600 apart, so each leg takes a
		// second or more.
		m_chopper = MakeChopper(Vector(-600, 0, 600), 0, {{"PatrolSpeed", "600"}});
		ASSERT_NE(m_chopper, nullptr);
		// The track has to be set before the patrol starts, since the patrol runs along it.
		Send(m_chopper, "SetTrack", "p1");
		Send(m_chopper, "StartPatrol");
	}
	// Runs a tenth of a second and notes a new destination and a newly passed track.
	void Step()
	{
		// In 0.1 s the helicopter covers about 60 units at its patrol speed, a tenth of a leg, so
		// looking this often does not miss a track.
		RunFor(0.1f);
		CPathTrack* destination = m_chopper->GetDestPathTarget();
		// A dash stands for having no destination, so losing it shows up in the record as an entry
		// of its own.
		const std::string name = destination ? STRING(destination->GetEntityName()) : "-";
		// A name is added only when it differs from the last one. The list is thus a sequence of
		// changes, and its length does not depend on how many steps a leg took.
		if (m_destinations.empty() || m_destinations.back() != name)
			m_destinations.push_back(name);
		if (CPathTrack* passed = m_chopper->GetLastPathTarget())
			if (m_passed.empty() || m_passed.back() != STRING(passed->GetEntityName()))
				m_passed.push_back(STRING(passed->GetEntityName()));
	}
	std::string Passed() const
	{
		// Each name is followed by a space, which lets the tests compare whole stretches of the
		// route as plain text.
		std::string text;
		for (const std::string& name : m_passed)
			text += name + " ";
		return text;
	}
	// A starting index leaves out the entries from before some event, such as the closing of a
	// track.
	std::string Destinations(size_t from = 0) const
	{
		std::string text;
		for (size_t i = from; i < m_destinations.size(); ++i)
			text += m_destinations[i] + " ";
		return text;
	}
	size_t Count(const char* name, size_t from = 0) const
	{
		return std::count(m_destinations.begin() + from, m_destinations.end(), name);
	}

	CBaseEntity* m_p3 = nullptr;
	CTestAttackHelicopter* m_chopper = nullptr;
	std::vector<std::string> m_destinations;
	std::vector<std::string> m_passed;
};

// The chopper patrols one track at a time and turns at the track before a closed one.
TEST_F(AttackHelicopterPatrolTest, PatrolsCornerByCornerTurningAtADisabledTrack)
{
	// The loop stops as soon as the full turn is on record, or after 20 s, when the checks below
	// fail with the route flown so far.
	for (int i = 0; i < 200 && Destinations().find("p1 p2 p3 p2 p1 ") == std::string::npos; ++i)
		Step();
	// Position 0 is required, not just any match: the patrol must have gone this way from its very
	// first destination.
	EXPECT_EQ(Destinations().find("p1 p2 p3 p2 p1 "), 0u) << "one track at a time: " << Destinations();
	EXPECT_EQ(Count("p4"), 0u) << "never toward the disabled track";
}

// Out along the line and back: the chopper flies all the way to the first track, passes it and sets out again;
// a carry-on taken along the chain's forward direction held it hovering some 260 units short of p1.
TEST_F(AttackHelicopterPatrolTest, FliesBackToTheFirstTrackAndOutAgain)
{
	const Vector first(-600, 0, 600);
	float closest = 1e9f;
	for (int i = 0; i < 600 && Passed().find("p1 p2 p3 p2 p1 p2 ") == std::string::npos; ++i)
	{
		Step();
		// Measuring starts only after p3 has been passed. The helicopter begins on p1, so counting
		// from the start would give a distance near 0 without any return.
		if (Passed().find("p1 p2 p3 ") != std::string::npos)
			closest = std::min(closest, (m_chopper->GetAbsOrigin() - first).Length());
	}
	EXPECT_EQ(Passed().find("p1 p2 p3 p2 p1 p2 "), 0u) << "tracks passed: " << Passed();
	EXPECT_LT(closest, 128.0f) << "on the way back it came within reach of p1";
}

// A track closed while the chopper flies for the one before it turns the patrol there; a destination taken at the far
// end would leave it hovering short of the closed track.
TEST_F(AttackHelicopterPatrolTest, ATrackClosedAheadDuringAPatrolTurnsItAtTheTrackBefore)
{
	// The exact comparison stops the loop at the first step on which p2 is the destination, before
	// p3 can be taken.
	for (int i = 0; i < 100 && Destinations() != "p1 p2 "; ++i)
		Step();
	ASSERT_EQ(Destinations(), "p1 p2 ");
	// -300 is halfway from p1 to p2, so the track is closed while there is still a good way to
	// fly.
	ASSERT_LT(m_chopper->GetAbsOrigin().x, -300.0f) << "still on its way to p2";
	Send(m_p3, "DisablePath");
	// The length of the record at this moment marks where the entries after the closing begin.
	const size_t closed = m_destinations.size();
	for (int i = 0; i < 100 && Count("p1", closed) == 0; ++i)
		Step();
	// The whole remainder must be p1, so even a brief choice of p3 after it was closed would fail
	// here.
	EXPECT_EQ(Destinations(closed), "p1 ") << "turned at p2";
	// Past the halfway point when it turned, so it did not simply reverse on the spot when the
	// track ahead was closed.
	EXPECT_GT(m_chopper->GetAbsOrigin().x, -300.0f) << "having flown on to p2";
}

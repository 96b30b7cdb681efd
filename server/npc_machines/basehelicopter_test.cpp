// The helicopter base under the host: start-up and its emitter, the flight
// model flown toward a desired position, goal speed with the gun, the AI switch,
// enemies that are dropped, which hits reach the NPC base, the cull cube, the
// Doppler shift, dying and the delayed removal.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/engine/engine_server.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/npc_machines/basehelicopter_test_util.h"
#include "server/npc_machines/rotorwash_emitter.h"
#include "shared/sound/soundenvelope.h"

namespace
{
CSoundEnvelopeController& Sounds() { return CSoundEnvelopeController::GetController(); }
} // namespace

TEST_F(HelicopterTest, StartupMakesAFollowingEmitterUnlessTheWashIsOffOrItWaitsForActivate)
{
	// No flags are given, so Spawn itself starts the aircraft and creates the emitter.
	CTestHelicopter* heli = MakeHelicopter(Vector(0, 0, 400));
	EXPECT_NEAR(heli->GetStartupTime(), Now(), 0.001f);
	auto* wash = dynamic_cast<CRotorWashEmitter*>(heli->GetRotorWash());
	ASSERT_NE(wash, nullptr);
	EXPECT_EQ(wash->GetMoveParent(), heli);
	EXPECT_FLOAT_EQ(wash->GetAltitude(), 1024.0f);

	// The emitter rides along: moved with its parent, without moving by itself.
	heli->SetAbsOrigin(Vector(100, 50, 300));
	EXPECT_EQ(wash->GetAbsOrigin(), Vector(100, 50, 300));
	EXPECT_EQ(wash->GetMoveType(), MOVETYPE_NONE);

	CTestHelicopter* quiet = MakeHelicopter(Vector(200, 0, 400), CBaseHelicopter::SF_NOWASH);
	EXPECT_EQ(quiet->GetRotorWash(), nullptr);

	CTestHelicopter* waiting = MakeHelicopter(Vector(-200, 0, 400), CBaseHelicopter::SF_AWAITINPUT);
	// FLT_MAX stands for a start-up that has not happened yet.
	EXPECT_EQ(waiting->GetStartupTime(), FLT_MAX);
	EXPECT_EQ(waiting->GetRotorWash(), nullptr);
	RunFor(0.5f);
	EXPECT_EQ(waiting->GetGoalSpeed(), 0.0f) << "no flying before the input";
	// The input runs Startup, which sets the time and makes the emitter, and then drops the
	// waiting flag.
	Fire(waiting, "Activate");
	EXPECT_NEAR(waiting->GetStartupTime(), Now(), 0.001f);
	EXPECT_NE(waiting->GetRotorWash(), nullptr);
	EXPECT_EQ(waiting->m_spawnflags & CBaseHelicopter::SF_AWAITINPUT, 0);

	// A client that receives the aircraft receives its emitter with it.
	ConnectViewers();
	// Gives the server time to send the entities to the connected clients.
	RunTicks(2);
	EXPECT_TRUE(Sent(1, heli));
	EXPECT_TRUE(Sent(1, wash));

	// Removing the aircraft removes its emitter.
	const EHANDLE washHandle = wash;
	// The handle was taken beforehand, because a plain pointer could not be tested once the entity
	// is gone.
	UTIL_Remove(heli);
	RunTicks(1);
	EXPECT_EQ(washHandle.Get(), nullptr);
}

TEST_F(HelicopterTest, AnUnchangedAltitudeSendsNoUpdate)
{
	CTestHelicopter* heli = MakeHelicopter(Vector(0, 0, 400));
	auto* wash = dynamic_cast<CRotorWashEmitter*>(heli->GetRotorWash());
	ASSERT_NE(wash, nullptr);
	RunTicks(2);
	EdictSlot* edict = wash->edict();
	ASSERT_NE(edict, nullptr);
	// Clearing the flag by hand means that finding it set again can only be the work of
	// SetAltitude. The first call repeats the 1024 given at start-up, the second really changes
	// it.
	edict->m_fStateFlags &= ~FL_EDICT_CHANGED;
	wash->SetAltitude(1024.0f);
	EXPECT_FALSE(edict->m_fStateFlags & FL_EDICT_CHANGED);
	wash->SetAltitude(512.0f);
	EXPECT_TRUE(edict->m_fStateFlags & FL_EDICT_CHANGED);
}

// One flight step from a hovering start: which impulses the model gives.
TEST_F(HelicopterTest, OneFlightStepTurnsRollsPitchesAndLiftsTowardTheDesiredPosition)
{
	// Each row holds the complete input of one Flight call and the turn rates and force it must
	// leave behind.
	struct Row
	{
		const char* what;
		Vector desired; // relative to the aircraft
		Vector face;    // the desired facing
		QAngle angles;  // current
		QAngle angularVelocity;
		float force;
		float goalSpeed;
		// Expected after the step.
		QAngle newAngularVelocity;
		float newForce;
	} rows[] = {
		// Ahead, right and above, facing ahead: nose down (+12), roll right (+4), more lift (+12);
		// the yaw rate falls by 8, then by 2 %.
		{"ahead", Vector(1000, -300, 1000), Vector(1, 0, 0), QAngle(0, 0, 0), QAngle(0, 0, 0), 30, 400,
		 QAngle(12, -7.84f, 4), 42},
		// Behind, left and below, facing left: nose up, roll left, yaw left, less lift (-8).
		{"behind", Vector(-1000, 300, -1000), Vector(0, 1, 0), QAngle(0, 0, 0), QAngle(0, 0, 0), 50, 400,
		 QAngle(-12, 7.84f, -4), 42},
		// Pitch and its rate at the 40-degree limit: it pulls back toward level instead.
		{"pitch limit", Vector(1000, -300, 0), Vector(1, 0, 0), QAngle(36, 0, 0), QAngle(4, 0, 0), 30, 400,
		 QAngle(0, -7.84f, 4), 42},
		// Rolled right to the limit with the target right: the roll rate eases by 2.
		{"roll limit", Vector(0, -1000, 0), Vector(1, 0, 0), QAngle(0, 0, 30), QAngle(0, 0, 0), 30, 400,
		 QAngle(-12, 7.84f, -2), 42},
		// Faster than the goal speed (which only grew to 5): no more nose-down.
		{"at speed", Vector(1000, -300, 0), Vector(1, 0, 0), QAngle(0, 0, 0), QAngle(0, 0, 0), 30, 0,
		 QAngle(0, -7.84f, 4), 42},
		// Enough lift already: the force stays at 80 below the target.
		{"full lift", Vector(1000, -300, 5000), Vector(1, 0, 0), QAngle(0, 0, 0), QAngle(0, 0, 0), 80, 400,
		 QAngle(12, -7.84f, 4), 80},
	};
	// Waiting for its input, the aircraft has no think of its own, so the direct calls to Flight
	// are the only steps it takes.
	CTestHelicopter* heli =
		MakeHelicopter(Vector(0, 0, 400), CBaseHelicopter::SF_AWAITINPUT | CBaseHelicopter::SF_NOWASH);
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		// Flight changes the velocity, the turn rates, the force and the goal speed, so they are
		// all set anew for each row.
		heli->SetAbsOrigin(Vector(0, 0, 400));
		heli->SetLocalAngles(row.angles);
		heli->SetLocalAngularVelocity(row.angularVelocity);
		heli->SetAbsVelocity(Vector(0, 0, 0));
		heli->m_flForce = row.force;
		// A goal of 0 is raised to 5 before it is compared. One step from rest at force 30 gives
		// about 2.6 forward and 8.5 down, a speed near 8.9, which already counts as too fast and
		// stops the nose-down push.
		heli->SetGoalSpeed(row.goalSpeed);
		heli->SetDesiredPosition(Vector(0, 0, 400) + row.desired);
		// In the roll limit row the 30 degrees of roll and the 5-degree pitch bias tip the right
		// vector slightly backward, to an x of about -0.04. Facing straight ahead then reads as
		// left, hence +7.84 where the other rows with that facing expect -7.84.
		heli->m_vecDesiredFaceDir = row.face;
		// Called directly, without the hunt around it, so nothing else changes the desired
		// position or facing set above.
		heli->Flight();
		const QAngle spin = heli->GetLocalAngularVelocity();
		EXPECT_NEAR(spin.x, row.newAngularVelocity.x, 0.01f);
		EXPECT_NEAR(spin.y, row.newAngularVelocity.y, 0.01f);
		EXPECT_NEAR(spin.z, row.newAngularVelocity.z, 0.01f);
		EXPECT_NEAR(heli->GetForce(), row.newForce, 0.01f);
	}
}

TEST_F(HelicopterTest, FlownTowardADesiredPointItClimbsAndClosesInWithinItsAttitudeLimits)
{
	ConnectViewers();
	// Clear of the players, who stand at the origin.
	CTestHelicopter* heli = MakeHelicopter(Vector(-200, -200, 150));
	const Vector goal(300, 200, 700);
	heli->SetDesiredPosition(goal);
	float closest = FLT_MAX;
	float highest = 0.0f;
	// Checks the limits all along the flight, since a single look at the end would miss a swing in
	// between.
	for (int i = 0; i < 200; ++i)
	{
		RunTicks(10);
		heli->SetDesiredPosition(goal); // the track pather has no chain to follow
		const QAngle angles = heli->GetLocalAngles();
		// The flight model reverses its roll push at 30 degrees and its forward pitch push at 40,
		// but the rates carry the aircraft past those points, so the bounds here are wider.
		EXPECT_LT(std::fabs(AngleNormalize(angles.z)), 60.0f) << "roll at step " << i;
		EXPECT_LT(std::fabs(AngleNormalize(angles.x)), 70.0f) << "pitch at step " << i;
		// Keeps the nearest approach, because the aircraft may overshoot the goal and need not be
		// near it at the end.
		closest = std::min(closest, heli->GetAbsOrigin().DistTo(goal));
		highest = std::max(highest, heli->GetAbsOrigin().z);
		// Below 80 the force can still gain 12, so 92 bounds it.
		EXPECT_LE(heli->GetForce(), 92.0f);
		EXPECT_GE(heli->GetForce(), 0.0f);
	}
	EXPECT_GT(highest, 600.0f);
	EXPECT_LT(closest, 150.0f);
}

TEST_F(HelicopterTest, TheGunHoldsTheGoalSpeedAtTheFiringLimitAndItClimbsBackByFiveAThink)
{
	ConnectViewers();
	CTestHelicopter* heli = MakeHelicopter(Vector(0, 0, 400));
	Fire(heli, "GunOn");
	float highest = 0.0f;
	for (int i = 0; i < 100; ++i)
	{
		RunFor(0.1f);
		// Within one think the goal goes up to 255 and is cut back to 250, so a look between
		// thinks must not find more than 250.
		highest = std::max(highest, heli->GetGoalSpeed());
	}
	// Starting from 0, the climb to 250 takes 50 thinks, well within the 10 seconds run.
	EXPECT_FLOAT_EQ(highest, 250.0f);

	Fire(heli, "GunOff");
	std::vector<float> steps;
	// Ten rounds more than the climb needs, so the goal is also seen to stop at 400.
	for (int i = 0; i < 40; ++i)
	{
		const float before = heli->GetGoalSpeed();
		RunFor(0.1f);
		// Rounds that leave the goal unchanged are not recorded, so the list holds just the rises.
		if (heli->GetGoalSpeed() != before)
			steps.push_back(heli->GetGoalSpeed() - before);
	}
	EXPECT_FLOAT_EQ(heli->GetGoalSpeed(), 400.0f);
	// From 250 to 400 in steps of 5 makes 30.
	ASSERT_EQ(steps.size(), 30u);
	for (float step : steps)
		EXPECT_FLOAT_EQ(step, 5.0f);

	// A path's speed limit holds in both cases.
	heli->m_flPathMaxSpeed = 120.0f;
	// Flight does not lower a goal that is too high; it is the gun's cap, which uses the path's
	// limit when there is one, that brings 400 down to 120.
	Fire(heli, "GunOn");
	RunFor(0.2f);
	EXPECT_FLOAT_EQ(heli->GetGoalSpeed(), 120.0f);

	Fire(heli, "MissileOn");
	RunFor(0.3f);
	// The launcher is called at every think, about three times in 0.3 seconds; asking for two
	// leaves room for the timing of the ticks.
	EXPECT_GE(heli->m_missileShots, 2);
}

TEST_F(HelicopterTest, WithTheAISwitchedOffItHangsStillAndDoesNotHunt)
{
	ConnectViewers();
	CTestHelicopter* heli = MakeHelicopter(Vector(0, 0, 400));
	// The first think comes a second after spawning, so by now the aircraft is hunting.
	RunFor(1.5f);
	CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
	// Gives it motion to lose, or the zero velocities below would prove little.
	heli->SetAbsVelocity(Vector(100, 0, 0));
	heli->SetLocalAngularVelocity(QAngle(0, 30, 0));
	const float goal = heli->GetGoalSpeed();
	const Vector origin = heli->GetAbsOrigin();
	RunFor(1.0f);
	EXPECT_EQ(heli->GetAbsVelocity(), Vector(0, 0, 0));
	EXPECT_EQ(heli->GetLocalAngularVelocity(), QAngle(0, 0, 0));
	// A hunt would have gone on raising the goal by 5 a think, so an unchanged goal shows that
	// Flight did not run.
	EXPECT_EQ(heli->GetGoalSpeed(), goal);
	// Up to one think passes before the motion is stopped, and 100 units a second for 0.1 seconds
	// is 10 units.
	EXPECT_LT(heli->GetAbsOrigin().DistTo(origin), 20.0f);
}

TEST_F(HelicopterTest, AnEnemyThatDiesTurnsNeutralOrHidesIsDroppedAtTheNextThink)
{
	struct Row
	{
		const char* what;
		bool dead;
		bool noTarget;
		int disposition;
		// Whether the target should still be the enemy after one think.
		bool kept;
	} rows[] = {
		{"hated and alive", false, false, 1, true},
		{"dead", true, false, 1, false},
		{"no target", false, true, 1, false},
		{"neutral", false, false, 4, false},
	};
	ConnectViewers();
	CTestHelicopter* heli = MakeHelicopter(Vector(0, 0, 400));
	RunFor(1.2f);
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		CBaseEntity* target = MakeVisible("target", Vector(200, 0, 40));
		target->SetLifeState(row.dead ? LIFESTATE_DEAD : LIFESTATE_ALIVE);
		if (row.noTarget)
			target->AddFlag(FL_NOTARGET);
		heli->m_disposition = row.disposition;
		heli->m_hForcedEnemy = target;
		// One think is enough, since the check that drops enemies follows the hunt in the same
		// think.
		RunFor(0.1f);
		EXPECT_EQ(heli->GetEnemy() == target, row.kept);
		// Another think without a forced enemy lets the aircraft let go before the target is
		// removed, so the next row starts clean.
		heli->m_hForcedEnemy = nullptr;
		RunFor(0.1f);
		UTIL_Remove(target);
	}
}

TEST_F(HelicopterTest, OnlyBlastsAndHeavyRoundsReachTheNPCBasesHitHandling)
{
	// The row with two types passes because one matching bit is enough.
	struct Row
	{
		int damageType;
		bool reaches;
	} rows[] = {
		{DMG_BULLET, false}, {DMG_CLUB, false}, {DMG_BLAST, true}, {0x2000000, true}, {DMG_BULLET | DMG_BLAST, true}};
	CTestHelicopter* heli = MakeHelicopter(Vector(0, 0, 400));
	qv::LogCapture multiDamageNotes;
	for (const Row& row : rows)
	{
		// A value no row's trace carries. The NPC base copies the trace's hit group, so finding 2
		// afterwards shows that the hit got through.
		heli->m_LastHitGroup = -1;
		TraceResult trace{};
		trace.hitgroup = 2;
		CTakeDamageInfo info(m_probe, m_probe, 10.0f, row.damageType);
		heli->TraceAttack(info, Vector(1, 0, 0), &trace);
		EXPECT_EQ(heli->m_LastHitGroup == 2, row.reaches) << std::hex << row.damageType;
	}
}

TEST_F(HelicopterTest, TheCullBoxBecomesACubeOfItsLargestExtent)
{
	// The rows cover a largest component in the lower corner, an empty box and one in the upper
	// corner.
	struct Row
	{
		Vector mins, maxs;
		float extent;
	} rows[] = {{Vector(-100, -50, -20), Vector(80, 60, 10), 100},
				{Vector(0, 0, 0), Vector(0, 0, 0), 0},
				{Vector(-1, -2, -3), Vector(4, 5, 250), 250}};
	for (const Row& row : rows)
	{
		Vector mins, maxs;
		HelicopterCullCube(row.mins, row.maxs, &mins, &maxs);
		EXPECT_EQ(mins, Vector(-row.extent, -row.extent, -row.extent));
		EXPECT_EQ(maxs, Vector(row.extent, row.extent, row.extent));
	}
	CTestHelicopter* heli = MakeHelicopter(Vector(0, 0, 400));
	Vector worldMins, worldMaxs;
	heli->CollisionProp()->WorldSpaceSurroundingBounds(&worldMins, &worldMaxs);
	// Around the aircraft at height 400, a cube with an extent of 100 spans 300 to 500 in z.
	EXPECT_EQ(worldMins, Vector(-100, -100, 300));
	EXPECT_EQ(worldMaxs, Vector(100, 100, 500));
	EXPECT_TRUE(heli->GetSolidFlags() & SOLIDF_CUSTOMRAYTEST);
	EXPECT_TRUE(heli->GetSolidFlags() & SOLIDF_CUSTOMBOXTEST);
}

TEST(HelicopterDoppler, PitchIs100AtRestAndStaysWithin50To250)
{
	// The player lies along +x from the aircraft, so only the x parts of the velocities count and
	// motion across leaves 100.
	struct Row
	{
		const char* what;
		Vector playerVelocity, aircraftVelocity;
		int pitch;
	} rows[] = {
		{"both still", Vector(0, 0, 0), Vector(0, 0, 0), 100},
		{"moving across", Vector(0, 300, 0), Vector(0, -400, 0), 100},
		{"aircraft closing at 1305", Vector(0, 0, 0), Vector(1304.9f, 0, 0), 111},
		{"player receding at 1305", Vector(1304.9f, 0, 0), Vector(0, 0, 0), 90},
		{"closing very fast", Vector(0, 0, 0), Vector(12000, 0, 0), 250},
		{"faster than sound", Vector(0, 0, 0), Vector(20000, 0, 0), 250},
		{"receding very fast", Vector(0, 0, 0), Vector(-40000, 0, 0), 50},
		{"player running away fast", Vector(12000, 0, 0), Vector(0, 0, 0), 50},
	};
	// The extreme rows go well past the limits: closing at 12000 would give about 1240 and is held
	// at 250, while receding at 40000 would give about 25 and is held at 50.
	for (const Row& row : rows)
		EXPECT_EQ(CBaseHelicopter::DopplerPitch(Vector(1, 0, 0), row.playerVelocity, row.aircraftVelocity), row.pitch)
			<< row.what;
}

TEST_F(HelicopterTest, RotorSoundsStartOnTheFirstHuntAndWithoutAPlayerItSaysSo)
{
	CTestHelicopter* heli = MakeHelicopter(Vector(0, 0, 400));
	qv::LogCapture log;
	// The first think, at one second, starts the sounds; the ones after it look for a player and
	// print the message.
	RunFor(1.3f);
	EXPECT_NE(log.Text().find("Chopper didn't find a player!\n"), std::string::npos);
	ASSERT_NE(heli->GetRotorSound(), nullptr);
	// The blast is playing but turned down.
	EXPECT_FLOAT_EQ(Sounds().GetVolume(heli->GetRotorBlast()), 0.0f);

	ConnectViewers();
	log.Clear();
	// More than the 3 seconds of the full fade.
	RunFor(4.0f);
	EXPECT_EQ(log.Text().find("Chopper didn't find a player"), std::string::npos);
	EXPECT_NEAR(Sounds().GetVolume(heli->GetRotorSound()), 1.0f, 0.01f) << "faded in over 3 s";
	// The wide tolerance allows for the Doppler shift of the aircraft's own motion.
	EXPECT_NEAR(Sounds().GetPitch(heli->GetRotorSound()), 100.0f, 15.0f);

	Fire(heli, "DisableRotorSound");
	// The fade out starts at the next think and takes 3 seconds, so 0.2 seconds are added.
	RunFor(3.2f);
	EXPECT_NEAR(Sounds().GetVolume(heli->GetRotorSound()), 0.0f, 0.01f);
}

TEST_F(HelicopterTest, KillLeavesItFlyingSilentForThreeSeconds)
{
	ConnectViewers();
	CTestHelicopter* heli = MakeHelicopter(Vector(0, 0, 400));
	RunFor(1.5f);
	// Handles turn null when their entity is removed, so they can still be asked at the end.
	const EHANDLE handle = heli;
	const EHANDLE wash = heli->GetRotorWash();
	CTestEntity* owner = CreateTestEntity("owner");
	// With an owner set, the delayed removal also goes through its death notice.
	heli->SetOwnerEntity(owner);
	Fire(heli, "Kill");
	RunTicks(1);
	EXPECT_EQ(wash.Get(), nullptr);
	EXPECT_TRUE(heli->IsSoundSuppressed());
	// Just short of the 3 seconds; the further 0.3 below passes them.
	RunFor(2.8f);
	ASSERT_NE(handle.Get(), nullptr);
	// The input removes the aircraft without killing it, so it stays alive until then.
	EXPECT_EQ(heli->GetLifeState(), LIFESTATE_ALIVE);
	RunFor(0.3f);
	EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(HelicopterTest, DyingItFallsUnderReducedGravitySpinningTwoPercentFasterEachTenthAndFiresOnDeath)
{
	ConnectViewers();
	CTestHelicopter* heli = MakeHelicopter(Vector(0, 0, 600));
	RunFor(1.5f);
	// Connects the output to the probe's Hear input, with no parameter, no delay and no limit on
	// how often it fires.
	heli->KeyValue("OnDeath", "probe,Hear,,0,-1");
	CTakeDamageInfo info(m_probe, m_probe, 1000.0f, DMG_BLAST);
	// Called directly, so the result does not depend on how damage is dealt.
	heli->OnKilled(info);
	EXPECT_EQ(heli->GetLifeState(), LIFESTATE_DYING);
	EXPECT_EQ(heli->GetMoveType(), MOVETYPE_FLYGRAVITY);
	EXPECT_NEAR(heli->GetGravity(), 0.4f, 1e-5f) << "240 / 600";
	EXPECT_EQ(heli->GetRotorWash(), nullptr);
	EXPECT_EQ(heli->GetRotorSound(), nullptr);
	EXPECT_EQ(heli->GetTakeDamage(), DAMAGEABLE_NO);
	EXPECT_EQ(heli->GetHealth(), 0);

	heli->SetLocalAngularVelocity(QAngle(0, 100, 0));
	// Moves the samples away from the moment of a think, so that the second between them holds ten
	// thinks, a factor of about 1.219.
	RunFor(0.05f);
	const float before = heli->GetLocalAngularVelocity().y;
	RunFor(1.0f);
	EXPECT_NEAR(heli->GetLocalAngularVelocity().y / before, std::pow(1.02f, 10.0f), 0.001f);
	// One more tick lets the queued output arrive.
	RunTicks(1);
	EXPECT_EQ(Heard(), (std::vector<std::string>{"chopper:"}));
}

TEST_F(HelicopterTest, MoveTopSpeedAndSetAnglesSetTheMotionAtOnce)
{
	// Left waiting for its input, the aircraft has no flight step that could alter the velocity or
	// angles being checked.
	CTestHelicopter* heli = MakeHelicopter(Vector(0, 0, 400), CBaseHelicopter::SF_AWAITINPUT);
	heli->SetDesiredPosition(Vector(0, 2000, 400));
	Fire(heli, "MoveTopSpeed");
	const Vector velocity = heli->GetAbsVelocity();
	EXPECT_NEAR(velocity.Length(), 400.0f, 0.01f);
	// The aim point is 400 units off, with a jitter of up to 25 on each axis. At worst y gets 375
	// of a length of about 377, or some 398 of the 400.
	EXPECT_GT(velocity.y, 390.0f) << "toward the desired position, give or take the jitter";

	Fire(heli, "SetAngles", "10 20 30");
	// The three numbers are taken in the order pitch, yaw, roll.
	EXPECT_EQ(heli->GetAbsAngles(), QAngle(10, 20, 30));
}

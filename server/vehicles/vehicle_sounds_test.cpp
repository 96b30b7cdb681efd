// A vehicle's script blocks as the readers take them, and the engine sound's
// states, gears, crashes and loops as a drive goes on.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_physics.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/sound/soundenvelope.h"

namespace
{
// Checks script reading, state choice, gears, crash sounds and loops through a subclass that lets
// a test set and read the vehicle's sound state directly. The script tests parse text with the
// host's physics parser and need no level. The fixture tests run in a level, with an entity to
// sound from, and judge by the state, the sound patches and the host's sound log. Time moves only
// where a test changes curtime itself, so a state's age is set by dating back its start.
class CSoundsVehicle final : public CBaseServerVehicle
{
public:
	vehiclesounds_t& Sounds() { return m_vehicleSounds; }
	// Puts the vehicle in a state as if it had been there for the given seconds.
	// SoundState_OnNewState does not run, so no sound starts and the last speed is kept.
	void Enter(int state, float since)
	{
		m_soundState = state;
		m_soundStateStartTime = g_engineGlobals->curtime - since;
	}
	void SetGear(int gear) { m_iSoundGear = gear; }
	void SetSoundSpeed(float speed) { m_flSpeedPercentage = speed; }
	void SetLastSpeed(float speed) { m_lastSpeed = speed; }
	float LastSpeed() const { return m_lastSpeed; }
	int Choose(vehicle_sound_params& params) { return SoundState_ChooseState(params); }
	// Runs the state machine alone, without the speed and gear steps that SoundUpdate takes first.
	void Update(vehicle_sound_params& params) { SoundState_Update(params); }
};

// Walks the blocks as Initialize does, but from a string and without precaching. Blocks other than
// "vehicle_sounds" are skipped, and the names of all blocks come back in order.
std::string ReadSounds(const std::string& text, vehiclesounds_t* sounds)
{
	CHostPhysics physics;
	IPhysicsKeyParser* parser = physics.VPhysicsKeyParserCreate(text.c_str());
	std::string blocks;
	while (!parser->Finished())
	{
		blocks += std::string(parser->GetCurrentBlockName()) + " ";
		if (!strcmp(parser->GetCurrentBlockName(), "vehicle_sounds"))
		{
			CVehicleSoundsParser handler;
			parser->ParseCustom(sounds, &handler);
		}
		else
			parser->SkipBlock();
	}
	physics.VPhysicsKeyParserDestroy(parser);
	return blocks;
}

TEST(VehicleScriptTest, SoundBlockGearsStatesCrashesAndKeys)
{
	vehiclesounds_t sounds;
	// Set beforehand to show that reading a block clears one-off sounds it does not mention.
	sounds.iszSound[VS_MISC1] = MAKE_STRING("Stale");
	// The script holds the awkward cases on purpose: a gear without an approach factor, a state
	// name in lower case, a state without a name, an unknown state, a number that is a word, and a
	// one-off key in capitals after the last block.
	ReadSounds(R"(
		vehicle { "wheelsperaxle" "2" }
		vehicle_sounds
		{
			gear { "max_speed" "0.3" "speed_approach_factor" "2" }
			gear { "max_speed" "0.6" }
			state { "name" "ss_gear_2" "sound" "Car.High" "min_time" "0.5" }
			state { "sound" "Car.Zero" }
			state { "name" "SS_WARP" "sound" "Car.Lost" "min_time" "9" "skid_highfriction" "Car.Skid" }
			crashsound { "min_speed" "200" "min_speed_change" "150" "sound" "Car.Crash" "gear_limit" "1" }
			crashsound { "min_speed" "fast" }
			"ENGINE2_START" "Car.Start"
		})",
			   &sounds);
	ASSERT_EQ(sounds.pGears.Count(), 2);
	EXPECT_FLOAT_EQ(sounds.pGears[0].flMinSpeed, 0.0f);
	EXPECT_FLOAT_EQ(sounds.pGears[0].flSpeedApproachFactor, 2.0f);
	// Taken from the first gear's maximum, as the script gives no minimum.
	EXPECT_FLOAT_EQ(sounds.pGears[1].flMinSpeed, 0.3f);
	EXPECT_FLOAT_EQ(sounds.pGears[1].flMaxSpeed, 0.6f);
	// The value a gear starts with when the script is silent.
	EXPECT_FLOAT_EQ(sounds.pGears[1].flSpeedApproachFactor, 1.0f);
	EXPECT_STREQ(STRING(sounds.iszStateSounds[SS_GEAR_2]), "Car.High");
	EXPECT_FLOAT_EQ(sounds.minStateTime[SS_GEAR_2], 0.5f);
	// A state without a name fills state 0; an unknown name selects none, and
	// its keys are read as keys outside any block.
	EXPECT_STREQ(STRING(sounds.iszStateSounds[SS_NONE]), "Car.Zero");
	for (int state = 0; state < SS_NUM_STATES; ++state)
		EXPECT_STRNE(STRING(sounds.iszStateSounds[state]), "Car.Lost") << state;
	// This key stood inside the unknown state's block and still reached the one-off sounds.
	EXPECT_STREQ(STRING(sounds.iszSound[VS_SKID_FRICTION_HIGH]), "Car.Skid");
	ASSERT_EQ(sounds.crashSounds.Count(), 2);
	EXPECT_FLOAT_EQ(sounds.crashSounds[0].flMinDeltaSpeed, 150.0f);
	EXPECT_EQ(sounds.crashSounds[0].gearLimit, 1);
	EXPECT_STREQ(STRING(sounds.crashSounds[0].iszCrashSound), "Car.Crash");
	EXPECT_FLOAT_EQ(sounds.crashSounds[1].flMinSpeed, 0.0f); // a bad number reads as 0
	EXPECT_STREQ(STRING(sounds.iszSound[VS_ENGINE2_START]), "Car.Start");
	EXPECT_STREQ(STRING(sounds.iszSound[VS_MISC1]), ""); // the block starts from no vehicle sounds
}

// Covers the host parser's reading of the "vehicle" block: nested blocks, repeated keys, too many
// axles, and keys it does not know.
TEST(VehicleScriptTest, VehicleBlockFillsTheControllerRecord)
{
	CHostPhysics physics;
	const char* text = R"(
		vehicle
		{
			"wheelsperaxle" "2"
			body { "massCenterOverride" "0 0 12" "massoverride" "heavy" }
			engine { "maxspeed" "40" "throttletime" "0.5" "gear" "3" "gear" "2" boost { "force" "1.5" } }
			steering { "degrees" "30" "dustcloud" "1" }
			axle { wheel { "radius" "12" } suspension { "travel" "8" } "torquefactor" "0.6" }
			axle { wheel { "radius" "14" } }
			axle { wheel { "radius" "99" } }
			"horn" "loud"
		})";
	// Receives the keys the parser does not recognise and records them in order, so the test can
	// tell exactly which ones were passed on.
	struct Unknown final : IVPhysicsKeyHandler
	{
		void ParseKeyValue(void*, const char* key, const char* value) override { keys += std::string(key) + "=" + value + " "; }
		void SetDefaults(void*) override { ++defaults; }
		std::string keys;
		int defaults = 0;
	} unknown;
	vehicleparams_t params;
	// Starts before the parse so that the axle warning is caught.
	qv::LogCapture log;
	IPhysicsKeyParser* parser = physics.VPhysicsKeyParserCreate(text);
	ASSERT_STREQ(parser->GetCurrentBlockName(), "vehicle");
	parser->ParseVehicle(&params, &unknown);
	EXPECT_TRUE(parser->Finished());
	physics.VPhysicsKeyParserDestroy(parser);
	// Once for the whole block, in spite of the nested blocks inside it.
	EXPECT_EQ(unknown.defaults, 1);
	EXPECT_EQ(unknown.keys, "horn=loud ");
	// Three axles are given but two are kept, with a warning; the radius of 99 belongs to the
	// third.
	EXPECT_EQ(params.axleCount, 2);
	EXPECT_NE(log.Warnings().find("3 axles"), std::string::npos);
	EXPECT_FLOAT_EQ(params.axles[0].wheelRadius, 12.0f);
	EXPECT_FLOAT_EQ(params.axles[0].wheelTravel, 8.0f);
	EXPECT_FLOAT_EQ(params.axles[0].torqueFactor, 0.6f);
	EXPECT_FLOAT_EQ(params.axles[1].wheelRadius, 14.0f);
	EXPECT_EQ(params.body.massCenterOverride, Vector(0, 0, 12));
	// The word "heavy" is no number and reads as 0.
	EXPECT_FLOAT_EQ(params.body.massOverride, 0.0f);
	EXPECT_FLOAT_EQ(params.engine.maxSpeed, 40.0f);
	// Each repeated "gear" key adds a ratio, so 3 and 2 make two gears.
	EXPECT_EQ(params.engine.gearCount, 2);
	EXPECT_FLOAT_EQ(params.engine.boostForce, 1.5f);
	EXPECT_FLOAT_EQ(params.steering.degrees, 30.0f);
	EXPECT_TRUE(params.steering.dustCloud);
}

TEST(VehicleScriptTest, StateNamesBothWays)
{
	EXPECT_STREQ(SoundStateIndexToName(SS_SLOWDOWN_HIGHSPEED), "SS_SLOWDOWN_HIGHSPEED");
	EXPECT_STREQ(SoundStateIndexToName(-3), "SS_NONE");
	// There are 20 states, numbered 0 to 19, so 40 is clamped to 19, the last one.
	EXPECT_STREQ(SoundStateIndexToName(40), "SS_REVERSE");
	EXPECT_EQ(SoundStateNameToIndex("ss_turbo"), SS_TURBO);
	// The names stop at gear 4, so this one is unknown.
	EXPECT_EQ(SoundStateNameToIndex("SS_GEAR_5"), -1);
}

class VehicleSoundsTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		// The entity the sounds come from. Without one the vehicle would play nothing and make no
		// patches, and the sound tests would have nothing to look at.
		body = CreateEntityByName("info_target");
		ASSERT_NE(body, nullptr);
		DispatchSpawn(body);
		vehicle.SetVehicle(body);
		// One second for every state, so ages of 0.5 and 2 fall on either side of it. A script
		// read later changes only the states it names.
		for (float& time : vehicle.Sounds().minStateTime)
			time = 1.0f;
	}
	void TearDown() override
	{
		// The patches are released while the level still stands, before the base class takes it
		// down.
		vehicle.SoundShutdown(0.0f);
		ClientsLevelTest::TearDown();
	}
	// Returned by reference, so a test can clear the log just before the step it wants to observe.
	static std::vector<std::string>& SoundLog() { return ClientsTestHost().EngineSound().m_log; }
	static vehicle_sound_params Params(bool throttle, bool reverse = false, bool turbo = false, bool water = false)
	{
		vehicle_sound_params params;
		// A tenth of a second makes the approach easy to follow: a factor of 1 moves the sound
		// speed by 0.1 per update. Both speeds stay 0 unless a test sets them.
		params.flFrameTime = 0.1f;
		params.bThrottleDown = throttle;
		params.bReverse = reverse;
		params.bTurbo = turbo;
		params.bVehicleInWater = water;
		return params;
	}
	static std::string PatchName(CSoundPatch* patch)
	{
		// A missing patch reads as an empty name, so name checks fail plainly instead of reading
		// through null.
		return patch ? STRING(CSoundEnvelopeController::GetController().GetPatchName(patch)) : "";
	}
	CBaseEntity* body = nullptr;
	CSoundsVehicle vehicle;
};

// Every state's next state: the minimum time (1 s) holds a state where the table says so.
TEST_F(VehicleSoundsTest, StateChoiceTable)
{
	// Some rows set two causes at once to fix their order: idle with throttle, reverse and turbo
	// gives turbo, and turbo with water gives the water shutdown. In gear 4 after 0.5 s with sound
	// gear 2 the result is SS_GEAR_2_RESUME, since the minimum time there holds back only a
	// released throttle.
	struct Row
	{
		int from;
		// Seconds already spent in the state, against the minimum of 1.
		float since;
		// The sound gear. The 7 in one row shows that gears above 4 are treated as gear 4.
		int gear;
		bool throttle, reverse, turbo, water, exiting;
		int expected;
	} rows[] = {
		{SS_NONE, 0, 0, false, false, false, true, false, SS_START_WATER},
		{SS_NONE, 0, 0, false, false, false, false, false, SS_START_IDLE},
		{SS_NONE, 0, 0, false, false, false, false, true, SS_NONE},
		{SS_START_IDLE, 0, 0, false, false, false, false, false, SS_IDLE},
		{SS_START_WATER, 5, 0, false, false, false, true, false, SS_START_WATER},
		{SS_SHUTDOWN_WATER, 0, 0, false, false, false, false, false, SS_START_IDLE},
		{SS_SHUTDOWN_WATER, 0, 0, false, false, false, false, true, SS_SHUTDOWN_WATER},
		{SS_IDLE, 0.5f, 0, true, false, false, false, false, SS_IDLE},
		{SS_IDLE, 2, 0, true, false, false, false, false, SS_GEAR_0},
		{SS_IDLE, 2, 0, true, true, false, false, false, SS_REVERSE},
		{SS_IDLE, 2, 0, true, true, true, false, false, SS_TURBO},
		{SS_IDLE, 0, 0, false, false, false, true, false, SS_SHUTDOWN_WATER},
		{SS_IDLE, 0, 0, false, false, false, false, true, SS_SHUTDOWN},
		{SS_GEAR_0, 2, 0, false, false, false, false, false, SS_IDLE},
		{SS_GEAR_0, 0.5f, 0, true, true, false, false, false, SS_IDLE},
		{SS_GEAR_0, 0.5f, 1, true, false, false, false, false, SS_GEAR_1},
		{SS_GEAR_0_RESUME, 0.5f, 0, false, false, false, false, false, SS_GEAR_0_RESUME},
		// In gear 1 a gear change is taken at once, a released throttle waits for the minimum time.
		{SS_GEAR_1, 0.5f, 2, false, false, false, false, false, SS_GEAR_2},
		{SS_GEAR_1, 0.5f, 1, false, false, false, false, false, SS_GEAR_1},
		{SS_GEAR_1, 2, 1, false, false, false, false, false, SS_SLOWDOWN},
		{SS_GEAR_1_RESUME, 0.5f, 0, true, true, false, false, false, SS_REVERSE},
		// Gears 2 and 3 change nothing before their minimum time.
		{SS_GEAR_2, 0.5f, 3, false, false, false, false, false, SS_GEAR_2},
		{SS_GEAR_2, 2, 2, false, false, false, false, false, SS_SLOWDOWN},
		{SS_GEAR_2, 2, 3, true, false, false, false, false, SS_GEAR_3},
		{SS_GEAR_3_RESUME, 2, 3, true, false, false, false, false, SS_GEAR_3_RESUME},
		{SS_GEAR_3, 0.5f, 2, true, false, true, false, false, SS_TURBO},
		{SS_GEAR_3, 0.5f, 2, true, false, false, true, false, SS_SHUTDOWN_WATER},
		{SS_GEAR_4, 0.5f, 2, true, false, false, false, false, SS_GEAR_2_RESUME},
		{SS_GEAR_4, 2, 4, false, false, false, false, false, SS_SLOWDOWN},
		{SS_GEAR_4_RESUME, 0.5f, 7, true, false, false, false, false, SS_GEAR_4_RESUME},
		{SS_SLOWDOWN, 0, 1, true, false, false, false, false, SS_GEAR_1_RESUME},
		{SS_SLOWDOWN_HIGHSPEED, 0, 0, true, true, false, false, false, SS_REVERSE},
		{SS_SLOWDOWN, 0, 0, false, false, false, false, false, SS_IDLE},
		{SS_SLOWDOWN, 0, 2, false, false, false, false, false, SS_SLOWDOWN},
		{SS_TURBO, 0.5f, 3, true, false, false, false, false, SS_TURBO},
		{SS_TURBO, 2, 3, true, false, true, false, false, SS_TURBO},
		{SS_TURBO, 2, 3, true, false, false, false, false, SS_GEAR_3_RESUME},
		{SS_TURBO, 0, 3, true, false, true, true, false, SS_SHUTDOWN_WATER},
		{SS_REVERSE, 2, 0, true, true, false, false, false, SS_REVERSE},
		{SS_REVERSE, 0.5f, 0, false, false, false, false, false, SS_REVERSE},
		{SS_REVERSE, 2, 0, false, false, false, false, false, SS_SLOWDOWN},
		{SS_SHUTDOWN, 5, 0, true, false, false, false, false, SS_SHUTDOWN},
	};
	for (const Row& row : rows)
	{
		// State, age and gear are set anew for each row, so the rows do not depend on each other.
		// No crash sounds are loaded, so the crash check in driving states finds nothing.
		vehicle.Enter(row.from, row.since);
		vehicle.SetGear(row.gear);
		vehicle_sound_params params = Params(row.throttle, row.reverse, row.turbo, row.water);
		params.bExitVehicle = row.exiting;
		// Only the choice is made; the vehicle does not enter the state it returns.
		EXPECT_EQ(vehicle.Choose(params), row.expected)
			<< SoundStateIndexToName(row.from) << " after " << row.since << " s in gear " << row.gear;
	}
}

// The sound speed follows the vehicle down at once but up only by the gear's
// approach factor, and not at all with the throttle released; gears change
// strictly above their minimum speed, and reversing is always gear 0.
TEST_F(VehicleSoundsTest, SoundSpeedAndGear)
{
	// The third gear leaves out its approach factor and so gets 1, like the other two. The gears
	// start at 0, 0.3 and 0.6.
	ReadSounds(R"(vehicle_sounds { gear { "max_speed" "0.3" "speed_approach_factor" "1" }
		gear { "max_speed" "0.6" "speed_approach_factor" "1" } gear { "max_speed" "1" } })",
			   &vehicle.Sounds());
	// The clock does not advance in the loop below, so the vehicle stays in idle throughout and
	// only the speed and gear change.
	vehicle.Enter(SS_IDLE, 0.0f);
	// The steps form one drive, each going on from the speed the last one left. From 0.25 towards
	// 0.3 the result is 0.3 and not 0.35, because the approach stops at its target.
	struct Step
	{
		float fraction;
		bool throttle, reverse;
		float soundSpeed;
		// Expected after the step. At 0.7 the speed is above the third gear's minimum of 0.6, so
		// gear 2 is chosen; the last step is 0.65 and still gives gear 0 because of reverse.
		int gear;
	} steps[] = {
		{0.5f, true, false, 0.1f, 0},  // approaches by 1.0 x 0.1 s
		{0.5f, false, false, 0.1f, 0}, // no throttle: no rise
		{0.05f, false, false, 0.05f, 0},
		{0.3f, true, false, 0.15f, 0},
		{0.3f, true, false, 0.25f, 0},
		{0.3f, true, false, 0.3f, 0}, // exactly gear 1's minimum: gear 0 is kept
		{0.4f, true, false, 0.4f, 1},
		{0.9f, true, false, 0.5f, 1},
		{0.9f, true, false, 0.6f, 1},
		{0.9f, true, false, 0.7f, 2},
		{0.65f, true, true, 0.65f, 0},
	};
	for (const Step& step : steps)
	{
		vehicle_sound_params params = Params(step.throttle, step.reverse);
		params.flCurrentSpeedFraction = step.fraction;
		vehicle.SoundUpdate(params);
		// Compared with a tolerance, as repeated steps of 0.1 are not exact in floating point.
		EXPECT_NEAR(vehicle.GetSoundSpeed(), step.soundSpeed, 1e-5f) << step.fraction;
		EXPECT_EQ(vehicle.GetSoundGear(), step.gear) << step.fraction;
	}
	EXPECT_EQ(vehicle.GetSoundState(), SS_IDLE); // the idle minimum (1 s) has not passed
}

// A gear-limited crash sound plays in low gears on the first pass; in higher
// gears the second pass, from the last crash sound back, may still choose it.
TEST_F(VehicleSoundsTest, CrashSoundsByGearAndSpeedDrop)
{
	// The first sound needs a drop above 150 and is limited to gear 1; the second needs a drop
	// above 100 and has no limit. Both need a last speed above 200.
	ReadSounds(R"(vehicle_sounds {
		crashsound { "min_speed" "200" "min_speed_change" "150" "sound" "Player.FallDamage" "gear_limit" "1" }
		crashsound { "min_speed" "200" "min_speed_change" "100" "sound" "Player.Death" } })",
			   &vehicle.Sounds());
	// From 500 to 300 the drop is 200: gear 1 takes the limited sound, gear 2 the other. From 500
	// to 380 it is 120, enough only for the second. From 500 to 450 it is too small for both, from
	// 150 the vehicle was too slow, and from 300 to 320 it gained speed.
	struct Row
	{
		int gear;
		float last, speed;
		// Part of the wave name expected in the sound log.
		const char* wave; // null: no crash
	} rows[] = {
		{1, 500, 300, "fallpain"}, {0, -500, -300, "fallpain"}, {2, 500, 300, "die1"}, {1, 500, 380, "die1"},
		{1, 500, 450, nullptr},	   {1, 150, 0, nullptr},		{1, 300, 320, nullptr},
	};
	for (const Row& row : rows)
	{
		// Just entered, so the minimum time holds gear 2 whatever the sound gear says, and only a
		// crash can change the state.
		vehicle.Enter(SS_GEAR_2, 0.0f);
		vehicle.SetGear(row.gear);
		vehicle.SetLastSpeed(row.last);
		// Cleared for each row, so a sound from the row before cannot pass as this one's.
		SoundLog().clear();
		vehicle_sound_params params = Params(true);
		params.flWorldSpaceSpeed = row.speed;
		vehicle.Update(params);
		std::string played;
		for (const std::string& line : SoundLog())
			played += line + ";";
		if (row.wave)
		{
			EXPECT_EQ(vehicle.GetSoundState(), SS_IDLE) << row.last << " -> " << row.speed;
			EXPECT_NE(played.find(row.wave), std::string::npos) << played;
			EXPECT_FLOAT_EQ(vehicle.LastSpeed(), -1.0f); // entering idle forgets the speed
		}
		else
		{
			EXPECT_EQ(vehicle.GetSoundState(), SS_GEAR_2) << row.last << " -> " << row.speed;
			// Without a crash the speed is kept with its sign for the next comparison.
			EXPECT_FLOAT_EQ(vehicle.LastSpeed(), row.speed);
		}
	}
}

// The engine loops: a state sound replaces the one before (which fades), the
// same sound in two states in a row is kept, water shuts the engine down, and
// the leaving driver's update shuts it down for good.
TEST_F(VehicleSoundsTest, LoopsFollowTheStates)
{
	// Gears 0 and 1 name the same sound on purpose, to test that the loop carries on. A minimum
	// time of 0 lets a state be left as soon as the clock has moved.
	ReadSounds(R"(vehicle_sounds {
		state { "name" "SS_START_IDLE" "sound" "Car.Start" "min_time" "0" }
		state { "name" "SS_IDLE" "sound" "Car.Idle" "min_time" "0" }
		state { "name" "SS_GEAR_0" "sound" "Car.Low" "min_time" "0" }
		state { "name" "SS_GEAR_1" "sound" "Car.Low" "min_time" "0" }
		state { "name" "SS_SHUTDOWN_WATER" "sound" "Car.Drown" } })",
			   &vehicle.Sounds());
	// Counted before the start, so patches that belong to others do not matter.
	const int patches = SoundPatchCount();
	vehicle.SoundStart();
	EXPECT_EQ(vehicle.GetSoundState(), SS_START_IDLE);
	EXPECT_EQ(PatchName(vehicle.GetStateSound()), "Car.Start");
	vehicle_sound_params idle = Params(false);
	vehicle.SoundUpdate(idle);
	// The start state passes to idle on the next update without waiting.
	EXPECT_EQ(vehicle.GetSoundState(), SS_IDLE);
	EXPECT_EQ(PatchName(vehicle.GetStateSound()), "Car.Idle");
	EXPECT_EQ(PatchName(vehicle.GetFadingStateSound()), "Car.Start");
	// Idle may be left only when more time than its minimum has passed. With a minimum of 0 the
	// clock still has to move, or the throttle would be ignored.
	g_engineGlobals->curtime += 0.1f;
	vehicle_sound_params drive = Params(true);
	vehicle.SoundUpdate(drive);
	ASSERT_EQ(vehicle.GetSoundState(), SS_GEAR_0);
	// Kept to compare the patch itself later, not just its name.
	CSoundPatch* low = vehicle.GetStateSound();
	EXPECT_EQ(PatchName(low), "Car.Low");
	// By now "Car.Start" has been destroyed, "Car.Idle" is fading and "Car.Low" plays.
	EXPECT_LE(SoundPatchCount() - patches, 2); // the loop and the one fading out
	vehicle.SetGear(1);
	vehicle.Update(drive);
	EXPECT_EQ(vehicle.GetSoundState(), SS_GEAR_1);
	// The very same patch, so the loop was not restarted on the gear change.
	EXPECT_EQ(vehicle.GetStateSound(), low);
	// Keeping the loop also drops the idle sound that was still fading.
	EXPECT_EQ(vehicle.GetFadingStateSound(), nullptr);
	vehicle_sound_params water = Params(true, false, false, true);
	vehicle.SoundUpdate(water);
	EXPECT_EQ(vehicle.GetSoundState(), SS_SHUTDOWN_WATER);
	// The water shutdown plays its sound once, so no loop is current; the old one has moved to the
	// fading slot.
	EXPECT_EQ(vehicle.GetStateSound(), nullptr);
	vehicle.SoundUpdate(idle);
	// Out of the water the engine starts again by itself, with no new SoundStart.
	EXPECT_EQ(vehicle.GetSoundState(), SS_START_IDLE);
	vehicle_sound_params leaving = Params(false);
	leaving.bExitVehicle = true;
	vehicle.SoundUpdate(leaving);
	// The start state is not one of those a leaving driver keeps, so it shuts down.
	EXPECT_EQ(vehicle.GetSoundState(), SS_SHUTDOWN);
	vehicle.SoundShutdown(0.0f);
	// Both pointers are dropped, the fading one too, since the controller now owns what is left of
	// the patches.
	EXPECT_EQ(vehicle.GetStateSound(), nullptr);
	EXPECT_EQ(vehicle.GetFadingStateSound(), nullptr);
}

// A server vehicle that goes away stops its sounds at once: the arm's one-shot
// sound still playing and its looping state sound.
TEST_F(VehicleSoundsTest, AVehicleThatGoesAwayStopsItsSoundsAtOnce)
{
	// Made on the heap so that its destruction can happen in the middle of the test.
	auto* doomed = new CSoundsVehicle();
	doomed->SetVehicle(body);
	ReadSounds(R"(vehicle_sounds {
		state { "name" "SS_START_IDLE" "sound" "Car.Start" "min_time" "0" }
		"engine2_start" "Vehicle.Crane.ArmStart" })",
			   &doomed->Sounds());
	// The baseline the count must return to once the vehicle is deleted.
	const int patches = SoundPatchCount();
	doomed->SoundStart();
	ASSERT_NE(doomed->GetStateSound(), nullptr);
	doomed->PlaySound(VS_ENGINE2_START);
	// Cleared just before the deletion, so the lines counted below come from it alone.
	SoundLog().clear();
	delete doomed;
	EXPECT_EQ(SoundPatchCount(), patches) << "the state sound is gone";
	// Counts the log lines that stop this wave on this entity. Exactly one is expected, so a
	// missing stop and a repeated one both fail.
	int stops = 0;
	for (const std::string& line : SoundLog())
		stops += line.rfind("stop " + std::to_string(body->entindex()) + " ", 0) == 0 &&
				 line.find("qvsfx/vehicles/crane_arm_start.wav") != std::string::npos;
	EXPECT_EQ(stops, 1) << "the arm's sound";
}

// Scripts are files inside the game folder: a name from the map that leaves it
// is refused, naming the entity; an unreadable one is only answered false.
TEST_F(VehicleSoundsTest, ScriptPathsFromTheMap)
{
	// A name of its own, so the warning can be checked for naming the right entity.
	body->SetName(AllocPooledString("car7"));
	// One readable script, one absolute path, one path that climbs out through "..", and one
	// proper path with no file behind it. Only the two that leave the game folder may warn.
	struct Row
	{
		const char* path;
		bool read;
		const char* warning; // null: no warning at all
	} rows[] = {
		{"scripts/vehicles/test_car.txt", true, nullptr},
		{"/etc/passwd", false, "car7"},
		{"scripts/../../secret.txt", false, "car7"},
		{"scripts/vehicles/missing.txt", false, nullptr},
	};
	for (const Row& row : rows)
	{
		// A new vehicle for each row, so sounds read from the good script cannot carry over to the
		// refused ones.
		CSoundsVehicle fresh;
		fresh.SetVehicle(body);
		qv::LogCapture log;
		EXPECT_EQ(fresh.Initialize(row.path), row.read) << row.path;
		if (row.warning)
			EXPECT_NE(log.Warnings().find(row.warning), std::string::npos) << row.path << ": " << log.Warnings();
		else
			EXPECT_EQ(log.Warnings(), "") << row.path;
		if (row.read)
		{
			// Shows that the file's text went through the parser and into the vehicle's sounds,
			// not merely that it could be opened.
			EXPECT_EQ(fresh.Sounds().pGears.Count(), 3);
			EXPECT_STREQ(STRING(fresh.Sounds().iszSound[VS_SKID_FRICTION_NORMAL]), "Vehicle.TestCar.Skid");
		}
	}
}
} // namespace

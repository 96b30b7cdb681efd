// Track trains under the host: the speed inputs, the player's notches, the
// speed blend between tracks, "InPass" along a loop and the dead end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/host_services.h"
#include "platform/host/host_soundscripts.h"
#include "platform/host/world/host_physics.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/server_game.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/world/logic_test_util.h"
#include "server/entry/takedamageinfo.h"
#include "server/world/pathtrack.h"
#include "server/world/rope.h"
#include "server/world/tanktrain.h"
#include "server/world/tracktrain.h"
#include "shared/sound/soundenvelope.h"

namespace
{
// One row of a track layout. A null target or speed leaves that key unset, so a row with no target
// ends its chain.
struct TrackSpec
{
	const char* name;
	Vector origin;
	const char* target;
	const char* speed;
};

// Shared setup for the tests below: the tracks report to the probe, the trains start on track "a",
// and a test reads what was passed, and in which order, from Heard().
class TrackTrainTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		// Train gives each train the model "*1", so the world that defines it has to be loaded
		// before a test makes one.
		TestHost().EngineTrace().LoadWorld("maps/tracktrain.world", "*1 -16 -16 -16 16 16 16 1\n");
	}
	// Lays the tracks out and links them as a map's activation would.
	std::vector<CPathTrack*> Tracks(const std::vector<TrackSpec>& layouts)
	{
		std::vector<CPathTrack*> tracks;
		for (const TrackSpec& layout : layouts)
		{
			auto* track = static_cast<CPathTrack*>(CreateEntityByName("path_track"));
			track->KeyValue("targetname", layout.name);
			if (layout.target)
				track->KeyValue("target", layout.target);
			if (layout.speed)
				track->KeyValue("speed", layout.speed);
			// Each pass of a track reaches the probe as an entry in Heard() made of the track's
			// name and a colon, such as "b:".
			track->KeyValue("OnPass", "probe,Hear,,0");
			DispatchSpawn(track);
			track->SetLocalOrigin(layout.origin);
			tracks.push_back(track);
		}
		// A second pass, because a track may name one that is made after it: a targets b, and on
		// the loop only the last track, d, leads back to a.
		for (CPathTrack* track : tracks)
			track->Activate();
		return tracks;
	}
	// A square loop of side 400: a (0,0) b (400,0) c (400,400) d (0,400).
	std::vector<CPathTrack*> Loop()
	{
		return Tracks({{"a", Vector(0, 0, 0), "b", nullptr},
					   {"b", Vector(400, 0, 0), "c", nullptr},
					   {"c", Vector(400, 400, 0), "d", nullptr},
					   {"d", Vector(0, 400, 0), "a", nullptr}});
	}
	// The layout must hold a track named "a" and be laid out first, since the train looks for it
	// in the ticks run here. The class name has to be that of CFuncTrackTrain or a class derived
	// from it, as the cast is not checked.
	CFuncTrackTrain* Train(KeyList keys, const char* className = "func_tracktrain")
	{
		keys.push_back({"model", "*1"});
		keys.push_back({"target", "a"});
		auto* train = static_cast<CFuncTrackTrain*>(Make(className, "train", keys));
		RunTicks(3); // finds its first track
		return train;
	}
	// Sends the number as a float variant. The case of an input that gets no float is tested
	// through Fire with a word instead.
	void FireFloat(CBaseEntity* entity, const char* input, float value)
	{
		variant_t variant;
		variant.SetFloat(value);
		FireValue(entity, input, variant);
	}
};
} // namespace

TEST_F(TrackTrainTest, SpeedInputsTable)
{
	Loop();
	CFuncTrackTrain* train = Train({{"startspeed", "200"}});
	ASSERT_NE(train->GetPath(), nullptr);
	struct Row
	{
		const char* input;
		float value;
		float speed;
	};
	// The rows share one train with a top speed of 200. "SetSpeed" takes a fraction held to 0..1:
	// 1.5 gives 200, 0.25 gives 50. "SetSpeedDir" takes -1..1 and keeps the sign: -0.5 gives -100.
	// "SetSpeedReal" takes units per second held to 0..200, so 500 gives 200 and -3 gives 0.
	const Row rows[] = {
		{"SetSpeed", 1.5f, 200},      {"SetSpeed", -0.5f, 0},        {"SetSpeed", 0.25f, 50},
		{"SetSpeedDir", -0.5f, -100}, {"SetSpeedDir", 2.0f, 200},    {"SetSpeedReal", 500, 200},
		{"SetSpeedReal", 120, 120},   {"SetSpeedReal", -3, 0},
	};
	for (const Row& row : rows)
	{
		// Names the row in a failure message, as all rows fail on the same line.
		SCOPED_TRACE(std::string(row.input) + " " + std::to_string(row.value));
		FireFloat(train, row.input, row.value);
		EXPECT_FLOAT_EQ(train->m_flSpeed, row.speed);
	}
	// Not a float: "SetSpeed" stops.
	FireFloat(train, "SetSpeed", 1);
	// The call before this one brought the train to 200, so the 0 expected next cannot be left
	// over from the last row, which also ended at 0.
	Fire(train, "SetSpeed", "fast");
	EXPECT_FLOAT_EQ(train->m_flSpeed, 0);
	// "Reverse" while stopped changes only the direction.
	Fire(train, "Reverse");
	EXPECT_FALSE(train->IsTravellingForward());
	EXPECT_FLOAT_EQ(train->m_flSpeed, 0);
}

// The engine loop must reach every player; the start clank may be dropped.
TEST_F(TrackTrainTest, TheEngineLoopIsSentReliably)
{
	Loop();
	CFuncTrackTrain* train = Train({{"startspeed", "200"}, {"MoveSound", "qvsfx/train_loop.wav"},
									{"StartSound", "qvsfx/train_start.wav"}});
	auto& plays = TestHost().EngineSound().m_plays;
	// Drops whatever was played while the train spawned and found its track, so that the counts
	// below cover the start alone.
	plays.clear();
	Fire(train, "StartForward");
	RunTicks(3);
	int loops = 0, starts = 0;
	for (const auto& play : plays)
	{
		// Only a play with no flags counts as a start of the loop; entries for the same wave that
		// carry flags are passed over.
		if (play.wave == "qvsfx/train_loop.wav" && play.flags == 0)
		{
			++loops;
			EXPECT_TRUE(play.reliable);
			EXPECT_EQ(play.channel, 6);
		}
		if (play.wave == "qvsfx/train_start.wav")
		{
			++starts;
			EXPECT_FALSE(play.reliable);
			EXPECT_EQ(play.channel, 3);
		}
	}
	// Three ticks have run, so a loop started anew on each tick would be counted more than once.
	EXPECT_EQ(loops, 1);
	EXPECT_EQ(starts, 1);
}

TEST_F(TrackTrainTest, ThePlayersNotchStepsInQuarters)
{
	Loop();
	struct Row
	{
		const char* what;
		const char* flags;
		const char* top;
		float start; // set through "SetSpeedDir" first
		float use;
		float speed;
	};
	// A notch is a quarter of the top speed: at 200 it is 50, at 0.5 it is 0.125. From a start of
	// 0.5 the train runs at 100 and one notch makes 150. At 200 a further notch changes nothing,
	// and backward the train stays at -50. Flag 4 is SF_TRACKTRAIN_FORWARDONLY, which holds the
	// backward notch at 0.
	const Row rows[] = {
		{"forward from rest", "0", "200", 0, 1, 50},
		{"backward from rest", "0", "200", 0, -1, -50},
		{"forward only", "4", "200", 0, -1, 0},
		{"one more notch", "0", "200", 0.5f, 1, 150},
		{"clamped at full", "0", "200", 1, 1, 200},
		{"at most a quarter back", "0", "200", -0.25f, -1, -50},
		{"a top speed under 1", "0", "0.5", 0, 1, 0.125f},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		CFuncTrackTrain* train = Train({{"startspeed", row.top}, {"spawnflags", row.flags}});
		FireFloat(train, "SetSpeedDir", row.start);
		train->Use(m_probe, m_probe, USEMODE_SET, row.use);
		EXPECT_FLOAT_EQ(train->m_flSpeed, row.speed);
		train->Use(m_probe, m_probe, USEMODE_TOGGLE, 1); // only "set" uses drive
		EXPECT_FLOAT_EQ(train->m_flSpeed, row.speed);
		// Removed at once, so that the next row's train does not share the name and the loop with
		// this one.
		UTIL_RemoveImmediate(train);
	}
}

TEST_F(TrackTrainTest, VelocityTypeOneBlendsTheTrackSpeeds)
{
	// The first leg runs at an even 100 because a and b agree. On the second leg the speed goes
	// from 100 at x = 1000 to 300 at x = 2000, so halfway, at x = 1500, it is 100 + 0.5 * 200 =
	// 200.
	Tracks({{"a", Vector(0, 0, 0), "b", "100"}, {"b", Vector(1000, 0, 0), "c", "100"}, {"c", Vector(2000, 0, 0), nullptr, "300"}});
	CFuncTrackTrain* train = Train({{"startspeed", "100"}, {"velocitytype", "1"}});
	FireFloat(train, "SetSpeed", 1);
	float seen = 0;
	// The tick limit ends the test if the train never gets there. The loop stops on the first tick
	// at or past 1500, a little beyond halfway, which is why the speed below is given some
	// tolerance.
	for (int tick = 0; tick < 2000 && train->GetAbsOrigin().x < 1500; ++tick)
		RunTicks(1);
	seen = train->m_flSpeed;
	EXPECT_NEAR(seen, 200.0f, 5.0f);
}

TEST_F(TrackTrainTest, InPassFiresOncePerTrackAroundTheLoop)
{
	Loop();
	CFuncTrackTrain* train = Train({{"startspeed", "400"}});
	EXPECT_EQ(Heard(), std::vector<std::string>{"a:"}); // placed on a
	Heard().clear();
	Fire(train, "StartForward");
	// At 400 units a second the round takes about 4 s; the extra 0.05 s carries the train over a,
	// so that a is heard last.
	RunFor(4.05f); // once round: 1600 units
	// The whole list is compared, so a track told twice, left out or told out of order fails here.
	EXPECT_EQ(Heard(), (std::vector<std::string>{"b:", "c:", "d:", "a:"}));
	// Past a again, heading along +x.
	EXPECT_LT((train->GetAbsOrigin() - Vector(0, 0, 0)).Length(), 200.0f);
	// Normalized first, because a yaw just short of a full turn is close to 0 as well: 350 becomes
	// -10, which is within the 20 allowed.
	EXPECT_NEAR(AngleNormalize(train->GetLocalAngles().y), 0.0f, 20.0f);
}

TEST_F(TrackTrainTest, ADisabledTrackEndsTheRideAtTheLastEnabledOne)
{
	std::vector<CPathTrack*> tracks = Loop();
	// Disabled before the train is made, so the way is already closed beyond b when the ride
	// starts.
	Fire(tracks[2], "DisablePath"); // c
	CFuncTrackTrain* train = Train({{"startspeed", "400"}});
	// Drops the pass of a from placing the train, which would otherwise head the list checked at
	// the end.
	Heard().clear();
	Fire(train, "StartForward");
	// Two seconds at 400 would cover 800 units, twice the distance from a to b, so a train found
	// near b was stopped by the track and not by the clock.
	RunFor(2.0f);
	EXPECT_EQ(train->m_flSpeed, 0.0f);
	EXPECT_LT((train->GetAbsOrigin() - Vector(400, 0, 0)).Length(), 40.0f);
	// b fires once when passed and once more at the dead end.
	EXPECT_EQ(Heard(), (std::vector<std::string>{"b:", "b:"}));
}

TEST_F(TrackTrainTest, ADeadEndOnALoopOfEnabledTracksEnds)
{
	Loop();
	CFuncTrackTrain* train = Train({{"startspeed", "100"}});
	Heard().clear();
	// This loop has no end for the train to run into, so the test sets a forward speed and calls
	// DeadEnd itself. A walk that only looked for a missing next track would go round for ever
	// here; it has to stop at d, whose next track is the start.
	train->m_oldSpeed = 100;
	train->DeadEnd();
	RunTicks(1);
	// Walked round to the track before the start, and no further.
	EXPECT_EQ(Heard(), std::vector<std::string>{"d:"});
}

TEST_F(TrackTrainTest, ABlockedUnblockableTrainLetsTheObjectItPushesHardestPass)
{
	Loop();
	// 512 is SF_TRACKTRAIN_UNBLOCKABLE_BY_PLAYER (0x200). The damage of 5 is taken on each call of
	// Blocked, hence 95 and later 90 from a health of 100.
	CFuncTrackTrain* train = Train({{"startspeed", "100"}, {"spawnflags", "512"}, {"dmg", "5"}});
	Fire(train, "StartForward");
	RunTicks(2);
	// The contacts below are chosen for a train that moves along +x; with another heading "ahead"
	// and "behind" would mean nothing.
	ASSERT_GT(train->GetAbsVelocity().x, 0.0f) << "heading along +x";
	// The host's own physics object is needed, since AddContact is how the test feeds in contacts
	// without a real collision.
	auto* trainObject = dynamic_cast<CHostPhysicsObject*>(train->VPhysicsGetObject());
	ASSERT_NE(trainObject, nullptr);

	// A crate in front that the train presses, one behind it, and the blocker itself.
	CBaseEntity* blocker = CreateTestEntity("blocker");
	CBaseEntity* ahead = CreateTestEntity("ahead");
	CBaseEntity* behind = CreateTestEntity("behind");
	float away = -500.0f; // well off the loop: only the contacts below join them to the train
	for (CBaseEntity* crate : {blocker, ahead, behind})
	{
		// The distance drops by 100 before each use, so the crates stand at y = -600, -700 and
		// -800 and do not touch one another.
		crate->SetAbsOrigin(Vector(0, away -= 100.0f, 0));
		crate->SetSolid(SHAPE_BBOX);
		crate->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 16));
		crate->SetMoveType(MOVETYPE_VPHYSICS);
		crate->SetCollisionGroup(0);
		crate->SetHealth(100);
		crate->SetTakeDamage(DAMAGEABLE_YES);
		ASSERT_NE(crate->VPhysicsInitShadow(true, false), nullptr);
	}
	// What counts is the force along the heading. Along +x these three contacts give 50, -80 and
	// 0, so the first crate wins although its force is the smallest of the three.
	trainObject->AddContact({ahead->VPhysicsGetObject(), Vector(40, 0, 0), Vector(1, 0, 0), 50.0f});
	trainObject->AddContact({behind->VPhysicsGetObject(), Vector(-40, 0, 0), Vector(-1, 0, 0), 80.0f});
	trainObject->AddContact({blocker->VPhysicsGetObject(), Vector(0, 40, 0), Vector(0, 1, 0), 500.0f});

	train->Blocked(blocker);
	EXPECT_EQ(ahead->GetCollisionGroup(), 1) << "the pressed crate passes as debris";
	EXPECT_EQ(behind->GetCollisionGroup(), 0);
	EXPECT_EQ(blocker->GetCollisionGroup(), 0) << "pressed sideways only";
	EXPECT_EQ(blocker->GetHealth(), 95) << "the blocker still takes its crush damage";
	EXPECT_TRUE(gEntList.FindEntityByClassname(nullptr, "physics_entity_solver"));
	RunFor(4.2f);
	EXPECT_EQ(ahead->GetCollisionGroup(), 0) << "the solver is done after 4 s";

	// Without the flag the train only pushes and damages.
	train->m_spawnflags &= ~512;
	train->Blocked(blocker);
	// The solver of the first call has ended by now, so one found here would have been made by the
	// second call.
	EXPECT_FALSE(gEntList.FindEntityByClassname(nullptr, "physics_entity_solver"));
	EXPECT_EQ(blocker->GetHealth(), 90);
}

// --- tank trains -----------------------------------------------------------------------------------------------

TEST_F(TrackTrainTest, OnlyBlastsHurtATankTrainAndItsDeathIsTold)
{
	Loop();
	// "!activator" stands for whoever dealt the fatal damage. The probe is the attacker below, so
	// the output comes back to it and is heard under the train's name.
	auto* tank = static_cast<CFuncTankTrain*>(
		Train({{"health", "100"}, {"dmg", "10"}, {"OnDeath", "!activator,Hear,,0"}}, "func_tanktrain"));
	ASSERT_NE(tank, nullptr);
	Heard().clear();
	// The last type is 0, damage with no type bit at all, which must be refused like bullets and
	// crushing.
	for (int type : {static_cast<int>(DMG_BULLET), static_cast<int>(DMG_CRUSH), 0})
	{
		EXPECT_EQ(tank->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 40, type)), 0) << type;
		EXPECT_EQ(tank->GetHealth(), 100) << type;
	}
	tank->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 40, DMG_BLAST));
	EXPECT_EQ(tank->GetHealth(), 60);
	EXPECT_TRUE(Heard().empty());
	Heard().clear();
	// Mixed damage counts as soon as the blast bit is among its types. 80 is more than the 60
	// left, so this hit kills.
	tank->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 80, DMG_BLAST | DMG_BULLET));
	RunTicks(1);
	EXPECT_EQ(tank->GetLifeState(), LIFESTATE_DEAD);
	EXPECT_EQ(tank->GetTakeDamage(), DAMAGEABLE_NO);
	EXPECT_EQ(Heard(), std::vector<std::string>{"train:"}) << "the attacker hears it from the train";

	// Blocking neither pushes nor hurts.
	CBaseEntity* blocker = CreateTestEntity("blocker");
	// The tank carries a "dmg" of 10, so a block that did hurt would show as a health below 50.
	blocker->SetHealth(50);
	blocker->SetTakeDamage(DAMAGEABLE_YES);
	tank->Blocked(blocker);
	EXPECT_EQ(blocker->GetHealth(), 50);
	EXPECT_EQ(blocker->GetAbsVelocity(), vec3_origin);
}

TEST_F(TrackTrainTest, TheTankPathDirectionTable)
{
	// The square loop a (0,0) b (400,0) c (400,400) d (0,400), and an open line p -> q -> r.
	std::vector<CPathTrack*> loop = Loop();
	std::vector<CPathTrack*> line = Tracks({{"p", Vector(0, -1000, 0), "q", nullptr},
											{"q", Vector(400, -1000, 0), "r", nullptr},
											{"r", Vector(800, -1000, 0), nullptr, nullptr}});
	// The target is matched to its nearest track and the shorter way there decides. (420,-20) lies
	// by b, one step ahead of a and three behind: 1. (-20,420) lies by d, one step back: -1.
	// (30,30) lies by a itself: 0. A train at (405,0) is 5 units from b, the track it was to
	// reach: 0.
	struct Row
	{
		const char* what;
		CPathTrack* start;
		Vector train, target;
		int direction;
	} rows[] = {
		{"next along the loop", loop[0], Vector(0, 0, 0), Vector(420, -20, 0), 1},
		{"the one before, backward", loop[0], Vector(0, 0, 0), Vector(-20, 420, 0), -1},
		{"the start is the nearest", loop[0], Vector(0, 0, 0), Vector(30, 30, 0), 0},
		{"the train has arrived", loop[0], Vector(405, 0, 0), Vector(420, -20, 0), 0},
		{"no start track", nullptr, Vector(0, 0, 0), Vector(420, -20, 0), 0},
		{"ahead on an open line", line[1], Vector(400, -1000, 0), Vector(900, -1000, 0), 1},
		{"behind on an open line", line[1], Vector(400, -1000, 0), Vector(-100, -1000, 0), -1},
	};
	for (const Row& row : rows)
		EXPECT_EQ(TankTrainPathDirection(row.start, row.train, row.target), row.direction) << row.what;

	// A chain that runs into a loop behind its start never comes back to it: the walk gives up.
	std::vector<CPathTrack*> lasso = Tracks({{"s", Vector(0, 2000, 0), "t", nullptr},
											 {"t", Vector(400, 2000, 0), "u", nullptr},
											 {"u", Vector(800, 2000, 0), "t", nullptr}});
	// The target is 20 units from u, which is two steps ahead of s, so the answer is forward even
	// though the walk can never close its circle at s.
	EXPECT_EQ(TankTrainPathDirection(lasso[0], Vector(0, 2000, 0), Vector(820, 2000, 0)), 1);
}

TEST_F(TrackTrainTest, TheTankControllerDrivesToItsTargetAndCleansUpAfterTheTank)
{
	Loop();
	auto* tank = static_cast<CFuncTankTrain*>(Train({{"startspeed", "200"}, {"health", "10"}}, "func_tanktrain"));
	Make("info_target", "goal")->SetAbsOrigin(Vector(400, 420, 0)); // by c
	auto* ai = static_cast<CTankTrainAI*>(
		Make("tanktrain_ai", "driver", {{"target", "train"}, {"enginesound", "tank.engine"}, {"movementsound", "tank.treads"}}));
	// Using this entity hands "goal" to the driver as its new target; until then the driver has
	// none.
	CBaseEntity* changer = Make("tanktrain_aitarget", "changer", {{"target", "driver"}, {"newtarget", "goal"}});
	ASSERT_TRUE(tank && ai && changer);
	EXPECT_EQ(ai->GetTrain(), tank);
	RunFor(1.0f);
	EXPECT_EQ(tank->m_flSpeed, 0.0f) << "no target: it stays";

	ClearEffectLines();
	// The controller names its two sounds by script entry, so the entries are added before the
	// drive that plays them begins.
	for (const char* name : {"tank.treads", "tank.engine"})
	{
		HostSoundEntry loop;
		loop.name = name;
		loop.waves = {std::string("qvsfx/vehicles/") + name + ".wav"};
		TestHost().SoundEmitter().AddScriptEntry(loop);
	}
	// Emptied just before the order is given, so the tread sound found below comes from this
	// drive.
	TestHost().EngineSound().m_log.clear();
	changer->Use(m_probe, m_probe, USEMODE_ON, 0);
	RunTicks(2);
	EXPECT_FLOAT_EQ(tank->m_flSpeed, 200.0f) << "c is nearer going forward: top speed ahead";
	EXPECT_TRUE(ai->SoundPlaying());
	bool treads = false;
	for (const std::string& line : TestHost().EngineSound().m_log)
		treads |= line.find("tank.treads") != std::string::npos;
	EXPECT_TRUE(treads);

	// From a to c is 800 units, 4 s at 200 a second; the rest is time to arrive and stop.
	RunFor(6.0f);
	EXPECT_EQ(tank->m_flSpeed, 0.0f) << "arrived: it stops";
	EXPECT_FALSE(ai->SoundPlaying());
	EXPECT_LT((tank->GetAbsOrigin() - Vector(400, 400, 0)).Length(), 120.0f);

	// A dead tank is taken away with its controller.
	EHANDLE tankHandle = tank, aiHandle = ai;
	tank->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 50, DMG_BLAST));
	RunFor(1.2f);
	EXPECT_FALSE(tankHandle.Get());
	EXPECT_FALSE(aiHandle.Get());
}

TEST_F(TrackTrainTest, DebugOverlaysShowTheLookAheadTheTrainAndTheTracks)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	std::vector<CPathTrack*> tracks = Loop();
	CFuncTrackTrain* train = Train({{"startspeed", "200"}, {"wheels", "40"}});
	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	// Counts the log lines that begin with the given text. The log is captured by reference, so
	// each call sees it as it stands at that moment.
	auto count = [&log](const std::string& start) {
		int n = 0;
		for (const std::string& line : log)
			n += line.compare(0, start.size(), start) == 0;
		return n;
	};
	Fire(train, "StartForward");
	log.clear();
	RunTicks(2);
	EXPECT_TRUE(log.empty()) << "nothing without the bits";

	// 0x5 joins the text bit 0x1 and the box bit 0x4.
	train->m_debugOverlays = 0x5;
	RunTicks(1);
	EXPECT_GE(count("line"), 2) << "to the next track and the one after";
	EXPECT_GE(count("box"), 2);
	log.clear();
	log.clear();
	EXPECT_EQ(train->DrawDebugTextOverlays(), 6) << "three lines after the base's name and model";
	ASSERT_EQ(count("entitytext"), 5);
	EXPECT_NE(log[4].find("max speed: 200"), std::string::npos) << log[4];
	log.clear();
	train->DrawDebugGeometryOverlays();
	EXPECT_EQ(count("entitytext"), 5) << "the base's drawing writes the text lines too";
	// Three ticks at speed 200 have brought the origin to x = 9. The front wheel is drawn the
	// "wheels" distance of 40 ahead of it, at 49.
	EXPECT_EQ(count("box (9 0 0) (-4 -4 -4)") + count("box (49 0 0) (-4 -4 -4)"), 2) << "the origin and the front wheel";

	log.clear();
	tracks[0]->DrawDebugGeometryOverlays();
	EXPECT_TRUE(log.empty());
	tracks[0]->m_debugOverlays = 0x20;
	tracks[0]->DrawDebugGeometryOverlays();
	ASSERT_EQ(log.size(), 2u) << "the base's box, then the track's line";
	EXPECT_NE(log[1].find("(400"), std::string::npos) << "a line to b: " << log[1];

	// A corner with no target, to see that the text shows a dash in its place.
	auto* corner = static_cast<CPathCorner*>(Make("path_corner", "lone"));
	corner->m_debugOverlays = 0x1;
	log.clear();
	EXPECT_EQ(corner->DrawDebugTextOverlays(), 4);
	ASSERT_EQ(log.size(), 3u);
	EXPECT_NE(log[2].find("Target:   -  "), std::string::npos) << log[2];
}

TEST_F(TrackTrainTest, TheTanksSampleComesBackFromASaveAndPlaysOn)
{
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel("tanks_demo")) << TestHost().LastError();
	}
	// Looks an entity up by name at the time of the call, as pointers taken before a load do not
	// lead to the entities that exist after it.
	auto named = [](const char* name) { return gEntList.FindEntityByName(nullptr, name); };
	// Without a client the camera holds no view and never ends: the orders start by hand.
	variant_t none;
	named("orders")->AcceptInput("Enable", nullptr, nullptr, none, 0); // the probe left with the old level
	RunFor(9.0f); // the first orders are out
	auto* tank = dynamic_cast<CFuncTankTrain*>(named("tank"));
	ASSERT_NE(tank, nullptr);
	// Checked against 0 and not for more than 0, because a tank that drives backward has a
	// negative speed.
	ASSERT_NE(tank->m_flSpeed, 0.0f) << "driving to its first goal";
	ASSERT_TRUE(dynamic_cast<CTankTrainAI*>(named("driver"))->SoundPlaying());
	const Vector savedOrigin = tank->GetAbsOrigin();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("tanks_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("tanks_roundtrip")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// Fetched again: the old pointer belongs to the tank from before the load. The origin compared
	// below was copied out earlier for the same reason.
	tank = dynamic_cast<CFuncTankTrain*>(named("tank"));
	auto* driver = dynamic_cast<CTankTrainAI*>(named("driver"));
	auto* ropeA = dynamic_cast<CRopeKeyframe*>(named("rope_a"));
	ASSERT_TRUE(tank && driver && ropeA);
	EXPECT_EQ(tank->GetAbsOrigin(), savedOrigin);
	EXPECT_NE(tank->GetPath(), nullptr);
	EXPECT_EQ(driver->GetTrain(), tank);
	// The engine and the treads go on sounding as they did when the game was saved.
	EXPECT_TRUE(driver->SoundPlaying());
	CSoundEnvelopeController& sounds = CSoundEnvelopeController::GetController();
	ASSERT_TRUE(driver->m_soundEngine && driver->m_soundTreads);
	// The playing state alone would also hold for a sound restored at volume 0, so the volumes are
	// checked too.
	EXPECT_GT(sounds.GetVolume(driver->m_soundEngine), 0.0f);
	EXPECT_GT(sounds.GetVolume(driver->m_soundTreads), 0.0f);
	EXPECT_EQ(ropeA->m_hEndPoint.Get(), named("rope_b"));
	EXPECT_EQ(ropeA->m_fLockedPoints, ROPE_LOCK_START | ROPE_LOCK_END);

	// Played on: the second beat breaks the rope in the middle, the third ends the tank.
	EHANDLE tankHandle = tank;
	RunFor(16.0f);
	EXPECT_EQ(ropeA->m_fLockedPoints, ROPE_LOCK_START) << "rope_b let go of a's end";
	EXPECT_FALSE(tankHandle.Get()) << "blasted and taken away";
	EXPECT_EQ(named("driver"), nullptr);
}

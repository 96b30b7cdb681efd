// Track changers under the host: judging the train at the aligned end, the
// ride that disables both tracks and re-attaches a train on board, the turn
// without travel, the auto changer's target end and the missing names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/world/logic_test_util.h"
#include "server/world/pathtrack.h"
#include "server/world/trackchange.h"
#include "server/world/tracktrain.h"

namespace
{
// The changer's top end crosses it along x at z 0; its bottom end along y at z -100.
class TrackChangeTest : public LogicTest
{
protected:
	// The base fixture's SetUp has to run first. By the end, six tracks are active and the train
	// stands at t1: startspeed only fills its top speed, so Find places it there and leaves it
	// without a think.
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/trackchange.world",
										   "*1 -32 -32 0 32 32 16 1\n*2 -8 -8 -8 8 8 8 1\n");
		struct Layout
		{
			const char* name;
			Vector origin;
			const char* target;
		};
		const Layout layouts[] = {
			{"t1", Vector(-500, 0, 0), "t2"},   {"t2", Vector(0, 0, 0), "t3"},   {"t3", Vector(500, 0, 0), nullptr},
			{"b1", Vector(0, -500, -100), "b2"}, {"b2", Vector(0, 0, -100), "b3"}, {"b3", Vector(0, 500, -100), nullptr},
		};
		for (const Layout& layout : layouts)
		{
			auto* track = static_cast<CPathTrack*>(CreateEntityByName("path_track"));
			track->KeyValue("targetname", layout.name);
			if (layout.target)
				track->KeyValue("target", layout.target);
			// All six tracks are created and named before the loop further down activates any. t1
			// targets t2, which comes later in the list, so activating inside this loop would run
			// while that target doesn't exist yet.
			DispatchSpawn(track);
			track->SetLocalOrigin(layout.origin);
			m_tracks[layout.name] = track;
		}
		for (auto& entry : m_tracks)
			entry.second->Activate();
		m_train = static_cast<CFuncTrackTrain*>(
			Make("func_tracktrain", "train", {{"model", "*2"}, {"target", "t1"}, {"wheels", "100"}, {"startspeed", "200"}}));
		RunTicks(3);
	}
	// The keys are taken by value because the shared ones are appended here. Callers give only
	// what differs: the two track names, the train and, in one test, the spawnflags.
	CFuncTrackChange* Changer(const char* className, KeyList keys)
	{
		keys.push_back({"model", "*1"});
		keys.push_back({"height", "100"});
		keys.push_back({"speed", "100"});
		keys.push_back({"rotation", "90"});
		auto* changer = static_cast<CFuncTrackChange*>(Make(className, "changer", keys));
		RunFor(2.1f); // finds its tracks and train
		return changer;
	}
	CFuncTrackChange* Changer(const char* className = "func_trackchange")
	{
		return Changer(className, {{"toptrack", "t2"}, {"bottomtrack", "b2"}, {"train", "train"}});
	}
	// The train stopped on that track, that far along x from the changer's top position.
	void PlaceTrain(const char* track, float x, float speed = 0)
	{
		// The three values are written straight into the train, so no InPass fires and no other
		// track's state changes on the way.
		m_train->m_ppath = m_tracks[track];
		m_train->SetLocalOrigin(Vector(x, 0, 0));
		// SetTrainSpeed would run Next and set the train moving. Written directly, the speed is
		// just something for the changer to read, and the train stays where it was put.
		m_train->m_flSpeed = speed;
	}
	// The name must be one from SetUp: operator[] on a map adds a null entry for an unknown key,
	// and that null would be dereferenced here.
	bool Enabled(const char* track) { return m_tracks[track]->IsEnabled(); }

	std::map<std::string, CPathTrack*> m_tracks;
	CFuncTrackTrain* m_train = nullptr;
};
} // namespace

TEST_F(TrackChangeTest, TheTrainIsJudgedAtTheAlignedEnd)
{
	CFuncTrackChange* changer = Changer();
	ASSERT_EQ(changer->m_trackTop, m_tracks["t2"]);
	ASSERT_EQ(changer->m_trackBottom, m_tracks["b2"]);
	ASSERT_EQ(changer->m_train, m_train);
	struct Row
	{
		const char* track;
		float x;
		float speed;
		int code;
	};
	// A stopped train on the top chain is on board at 10 and at -99, in the way at 200 and 249,
	// and out of reach at 251, so the outer limit lies between 249 and 251. A moving one on t2
	// blocks even at 400. Trains on the bottom chain don't matter while the top is judged, moving
	// or not.
	const Row rows[] = {
		{"t2", 10, 0, CFuncTrackChange::TRAIN_FOLLOWING},  {"t1", 10, 0, CFuncTrackChange::TRAIN_FOLLOWING},
		{"t3", -99, 0, CFuncTrackChange::TRAIN_FOLLOWING}, {"t2", 200, 0, CFuncTrackChange::TRAIN_BLOCKING},
		{"t2", 249, 0, CFuncTrackChange::TRAIN_BLOCKING},  {"t2", 251, 0, CFuncTrackChange::TRAIN_SAFE},
		{"t2", 10, 50, CFuncTrackChange::TRAIN_BLOCKING},  {"t2", 400, 50, CFuncTrackChange::TRAIN_BLOCKING},
		{"b2", 10, 0, CFuncTrackChange::TRAIN_SAFE},       {"b1", 10, 50, CFuncTrackChange::TRAIN_SAFE},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(std::string(row.track) + " at " + std::to_string(row.x));
		PlaceTrain(row.track, row.x, row.speed);
		EXPECT_EQ(changer->EvaluateTrain(changer->CurrentTrack()), row.code);
	}
	// Height does not count.
	PlaceTrain("t2", 10);
	// PlaceTrain puts the train at z 0, so the raised origin has to be set after it.
	m_train->SetLocalOrigin(Vector(10, 0, 500));
	EXPECT_EQ(changer->EvaluateTrain(m_tracks["t2"]), CFuncTrackChange::TRAIN_FOLLOWING);
	EXPECT_EQ(changer->EvaluateTrain(nullptr), CFuncTrackChange::TRAIN_SAFE);
}

TEST_F(TrackChangeTest, ARideDisablesBothTracksAndReattachesTheTrainOnBoard)
{
	CFuncTrackChange* changer = Changer();
	EXPECT_EQ(changer->m_toggle_state, TS_AT_TOP);
	EXPECT_EQ(changer->GetLocalAngles(), changer->m_end);
	EXPECT_TRUE(Enabled("t2"));
	EXPECT_FALSE(Enabled("b2"));

	PlaceTrain("t2", 10);
	changer->Use(m_probe, m_probe, USEMODE_TOGGLE, 0);
	EXPECT_EQ(changer->m_code, CFuncTrackChange::TRAIN_FOLLOWING);
	EXPECT_EQ(changer->m_toggle_state, TS_GOING_DOWN);
	EXPECT_EQ(changer->m_use, 0);
	// During the ride neither end may lead a train onto the changer, so both tracks are off until
	// it arrives.
	EXPECT_FALSE(Enabled("t2"));
	EXPECT_FALSE(Enabled("b2"));
	// With no track of its own, the train can't walk the chain while the changer carries it.
	EXPECT_EQ(m_train->m_ppath, nullptr);
	EXPECT_LT(m_train->GetAbsVelocity().z, -50.0f); // carried down with the changer
	EXPECT_NE(m_train->GetLocalAngularVelocity(), vec3_angle);

	changer->Use(m_probe, m_probe, USEMODE_TOGGLE, 0); // moving: ignored
	EXPECT_EQ(changer->m_toggle_state, TS_GOING_DOWN);

	// A height of 100 at speed 100 makes a ride of one second; the other 0.2 leaves time for the
	// arrival to be handled.
	RunFor(1.2f);
	EXPECT_EQ(changer->m_toggle_state, TS_AT_BOTTOM);
	EXPECT_EQ(changer->GetLocalOrigin(), Vector(0, 0, -100));
	EXPECT_EQ(changer->GetLocalAngles(), changer->m_start);
	EXPECT_EQ(changer->m_use, 1);
	EXPECT_FALSE(Enabled("t2"));
	EXPECT_TRUE(Enabled("b2"));
	EXPECT_EQ(m_train->m_ppath, m_tracks["b2"]);
}

TEST_F(TrackChangeTest, AMovingTrainBlocksTheChange)
{
	CFuncTrackChange* changer = Changer();
	// At -150 a train with speed 50 is in reach and moving, so the use is refused: the state,
	// m_use and the top track stay as they were, and the next use can be judged afresh.
	PlaceTrain("t1", -150, 50);
	changer->Use(m_probe, m_probe, USEMODE_TOGGLE, 0);
	EXPECT_EQ(changer->m_code, CFuncTrackChange::TRAIN_BLOCKING);
	EXPECT_EQ(changer->m_toggle_state, TS_AT_TOP);
	EXPECT_EQ(changer->m_use, 1);
	EXPECT_TRUE(Enabled("t2"));
	// Out of reach it is safe, and the changer goes without it.
	PlaceTrain("t1", -400);
	changer->Use(m_probe, m_probe, USEMODE_TOGGLE, 0);
	EXPECT_EQ(changer->m_code, CFuncTrackChange::TRAIN_SAFE);
	EXPECT_EQ(changer->m_toggle_state, TS_GOING_DOWN);
	// A train that was not on board keeps its own track; only one that rides gives it up.
	EXPECT_EQ(m_train->m_ppath, m_tracks["t1"]);
}

TEST_F(TrackChangeTest, RotateOnlyTurnsInPlace)
{
	// Apart from spawnflags these are the default changer's keys, so the different start and
	// movement checked below come from the flags.
	CFuncTrackChange* changer =
		Changer("func_trackchange", {{"toptrack", "t2"}, {"bottomtrack", "b2"}, {"train", "train"}, {"spawnflags", "24"}});
	// Starts at the bottom, which for a changer that only turns is where it stands.
	EXPECT_EQ(changer->m_toggle_state, TS_AT_BOTTOM);
	EXPECT_EQ(changer->m_targetState, TS_AT_TOP);
	EXPECT_EQ(changer->GetLocalAngles(), changer->m_start);
	EXPECT_TRUE(Enabled("b2"));
	EXPECT_FALSE(Enabled("t2"));
	changer->Use(m_probe, m_probe, USEMODE_TOGGLE, 0);
	EXPECT_EQ(changer->m_toggle_state, TS_GOING_UP);
	EXPECT_EQ(changer->m_movementType, 2);
	// The height of 100 is still given, but a turn without travel must not use it: no velocity
	// now, and the same origin after arrival.
	EXPECT_EQ(changer->GetLocalVelocity(), vec3_origin);
	RunFor(1.5f);
	EXPECT_EQ(changer->m_toggle_state, TS_AT_TOP);
	EXPECT_EQ(changer->GetLocalOrigin(), Vector(0, 0, 0));
	EXPECT_EQ(changer->GetLocalAngles(), changer->m_end);
	EXPECT_TRUE(Enabled("t2"));
	EXPECT_FALSE(Enabled("b2"));
}

TEST_F(TrackChangeTest, AnAutoChangerFlipsItsTargetAndFollowsATrainOnBoard)
{
	auto* changer = static_cast<CFuncTrackAuto*>(Changer("func_trackautochange"));
	// The changer stands at the top and has the other end as its target, so the first trigger
	// flips the target back to the end it is already at.
	ASSERT_EQ(changer->m_targetState, TS_AT_BOTTOM);
	struct Row
	{
		int target;
		bool t3;
		bool b3;
	};
	// t3 and b3 are the tracks after t2 and b2. The one beyond the chosen end is on and the other
	// off, so the choice shows in the chain before anything moves.
	const Row rows[] = {{TS_AT_TOP, true, false}, {TS_AT_BOTTOM, false, true}};
	for (const Row& row : rows)
	{
		Fire(changer, "Trigger");
		EXPECT_EQ(changer->m_targetState, row.target);
		EXPECT_EQ(Enabled("t3"), row.t3);
		EXPECT_EQ(Enabled("b3"), row.b3);
		EXPECT_EQ(changer->m_toggle_state, TS_AT_TOP); // a button only chooses
	}
	// "on" leaves a target that is already on alone.
	changer->Use(m_probe, m_probe, USEMODE_ON, 0);
	EXPECT_EQ(changer->m_targetState, TS_AT_BOTTOM);
	// The train's own use, while on board and not at the target, takes it there.
	PlaceTrain("t2", 10);
	// The same toggle from m_probe would only flip the target, as the triggers above do. With the
	// train as activator it starts the ride.
	changer->Use(m_train, m_train, USEMODE_TOGGLE, 0);
	EXPECT_EQ(changer->m_toggle_state, TS_GOING_DOWN);
	RunFor(1.2f);
	EXPECT_EQ(changer->m_toggle_state, TS_AT_BOTTOM);
	EXPECT_EQ(m_train->m_ppath, m_tracks["b2"]);
	EXPECT_TRUE(Enabled("b3"));
	EXPECT_FALSE(Enabled("t3"));
}

TEST_F(TrackChangeTest, MissingOrWrongNamesLeaveTheChangerWithoutTracks)
{
	struct Row
	{
		const char* top;
		const char* bottom;
		const char* train;
		const char* warning;
	};
	// Each row spoils one name: one that doesn't exist, one that belongs to a train where a track
	// is wanted, and one that belongs to a track where the train is wanted.
	const Row rows[] = {
		{"nowhere", "b2", "train", "Can't find top track for track change! nowhere"},
		{"t2", "train", "train", "Can't find bottom track for track change! train"},
		{"t2", "b2", "t1", "Can't find train for track change! t1"},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.warning);
		// The capture has to exist before the changer, since the warnings come while Changer runs
		// its 2.1 seconds.
		qv::LogCapture log;
		CFuncTrackChange* changer =
			Changer("func_trackchange", {{"toptrack", row.top}, {"bottomtrack", row.bottom}, {"train", row.train}});
		EXPECT_TRUE(log.Contains(row.warning));
		// A train moving at 10 on t2 blocks a complete changer, so a result of TRAIN_SAFE shows
		// that the train was not examined.
		PlaceTrain("t2", 10, 50);
		changer->Use(m_probe, m_probe, USEMODE_TOGGLE, 0);
		EXPECT_EQ(changer->m_code, CFuncTrackChange::TRAIN_SAFE); // nothing to examine
		EXPECT_EQ(changer->m_toggle_state, TS_GOING_DOWN);
		// The next row makes another changer with the same name and place, so this one goes at
		// once.
		UTIL_RemoveImmediate(changer);
	}
}

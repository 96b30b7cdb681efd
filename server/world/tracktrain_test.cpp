// Track trains under the host: the speed inputs, the player's notches, the
// speed blend between tracks, "InPass" along a loop and the dead end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/world/logic_test_util.h"
#include "server/world/pathtrack.h"
#include "server/world/tracktrain.h"

namespace
{
struct TrackSpec
{
	const char* name;
	Vector origin;
	const char* target;
	const char* speed;
};

class TrackTrainTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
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
			track->KeyValue("OnPass", "probe,Hear,,0");
			DispatchSpawn(track);
			track->SetLocalOrigin(layout.origin);
			tracks.push_back(track);
		}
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
	CFuncTrackTrain* Train(KeyList keys)
	{
		keys.push_back({"model", "*1"});
		keys.push_back({"target", "a"});
		auto* train = static_cast<CFuncTrackTrain*>(Make("func_tracktrain", "train", keys));
		RunTicks(3); // finds its first track
		return train;
	}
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
	const Row rows[] = {
		{"SetSpeed", 1.5f, 200},      {"SetSpeed", -0.5f, 0},        {"SetSpeed", 0.25f, 50},
		{"SetSpeedDir", -0.5f, -100}, {"SetSpeedDir", 2.0f, 200},    {"SetSpeedReal", 500, 200},
		{"SetSpeedReal", 120, 120},   {"SetSpeedReal", -3, 0},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(std::string(row.input) + " " + std::to_string(row.value));
		FireFloat(train, row.input, row.value);
		EXPECT_FLOAT_EQ(train->m_flSpeed, row.speed);
	}
	// Not a float: "SetSpeed" stops.
	FireFloat(train, "SetSpeed", 1);
	Fire(train, "SetSpeed", "fast");
	EXPECT_FLOAT_EQ(train->m_flSpeed, 0);
	// "Reverse" while stopped changes only the direction.
	Fire(train, "Reverse");
	EXPECT_FALSE(train->IsTravellingForward());
	EXPECT_FLOAT_EQ(train->m_flSpeed, 0);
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
		train->Use(m_probe, m_probe, USE_SET, row.use);
		EXPECT_FLOAT_EQ(train->m_flSpeed, row.speed);
		train->Use(m_probe, m_probe, USE_TOGGLE, 1); // only "set" uses drive
		EXPECT_FLOAT_EQ(train->m_flSpeed, row.speed);
		UTIL_RemoveImmediate(train);
	}
}

TEST_F(TrackTrainTest, VelocityTypeOneBlendsTheTrackSpeeds)
{
	Tracks({{"a", Vector(0, 0, 0), "b", "100"}, {"b", Vector(1000, 0, 0), "c", "100"}, {"c", Vector(2000, 0, 0), nullptr, "300"}});
	CFuncTrackTrain* train = Train({{"startspeed", "100"}, {"velocitytype", "1"}});
	FireFloat(train, "SetSpeed", 1);
	float seen = 0;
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
	RunFor(4.05f); // once round: 1600 units
	EXPECT_EQ(Heard(), (std::vector<std::string>{"b:", "c:", "d:", "a:"}));
	// Past a again, heading along +x.
	EXPECT_LT((train->GetAbsOrigin() - Vector(0, 0, 0)).Length(), 200.0f);
	EXPECT_NEAR(AngleNormalize(train->GetLocalAngles().y), 0.0f, 20.0f);
}

TEST_F(TrackTrainTest, ADisabledTrackEndsTheRideAtTheLastEnabledOne)
{
	std::vector<CPathTrack*> tracks = Loop();
	Fire(tracks[2], "DisablePath"); // c
	CFuncTrackTrain* train = Train({{"startspeed", "400"}});
	Heard().clear();
	Fire(train, "StartForward");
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
	train->m_oldSpeed = 100;
	train->DeadEnd();
	RunTicks(1);
	// Walked round to the track before the start, and no further.
	EXPECT_EQ(Heard(), std::vector<std::string>{"d:"});
}

// The track pather under the in-process host, flown by a test flyer that goes
// straight for its desired position: joining chains, scripted flights, the
// choice of a destination near a target, passing tracks, pausing, patrols,
// leading, and a save mid-chain.
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_trackpather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/vehicles/prop_vehicle.h"
#include "server/world/pathtrack.h"
#include "server/world/world.h"

namespace
{
// Records the inputs it is sent as "INPUT:VALUE", in order.
class CPatherLog : public CBaseEntity
{
public:
	QV_CLASS(CPatherLog, CBaseEntity);
	bool AcceptInput(const char* inputName, CBaseEntity*, CBaseEntity*, variant_t value, int) override
	{
		Lines().push_back(std::string(inputName) + ":" + value.String());
		return true;
	}
	static std::vector<std::string>& Lines()
	{
		static std::vector<std::string> lines;
		return lines;
	}
};
QV_ENTITY_FACTORY(test_pather_log, CPatherLog);

// A flyer that goes straight for its desired position at a fixed speed and
// chases (or leads) the entity the test names; tracks the test marks as blind
// see nothing but the world.
class CTestTrackFlyer : public CAI_TrackPather
{
public:
	QV_CLASS(CTestTrackFlyer, CAI_TrackPather);
	static constexpr float kSpeed = 600.0f;

	void Spawn() override
	{
		PrecacheModel("models/npc_sample.mdl");
		SetModel("models/npc_sample.mdl");
		UTIL_SetSize(this, Vector(-16, -16, -16), Vector(16, 16, 16));
		SetSolid(SHAPE_BBOX);
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetMoveType(MOVETYPE_FLY);
		SetHealth(100);
		CapabilitiesAdd(bits_CAP_MOVE_FLY);
		InitializeNPC();
		SetupTrackPathing(32.0f, 64.0f, 0.0f);
	}
	int Classify() override { return 0; }
	void PrescheduleThink() override
	{
		UpdateTrackFollowing();
		const float step = kSpeed * 0.1f;
		Vector origin = GetAbsOrigin();
		const Vector delta = m_vecDesiredPosition - origin;
		const float length = delta.Length();
		origin = length <= step ? m_vecDesiredPosition : origin + delta * (step / length);
		SetAbsOrigin(origin);
	}
	bool GetPatherTargetPoint(Vector* point) override
	{
		CBaseEntity* target = m_hTarget.Get();
		if (!target)
			return false;
		*point = target->GetAbsOrigin();
		return true;
	}
	CBaseEntity* GetPatherTargetEntity() override { return m_hTarget.Get(); }
	CBaseEntity* FindTrackBlocker(const Vector& start, const Vector& end) override
	{
		for (const Vector& blind : m_blindFrom)
			if (blind == start)
				return m_hBlocker.Get() ? m_hBlocker.Get() : static_cast<CBaseEntity*>(GetWorldEntity());
		return BaseClass::FindTrackBlocker(start, end);
	}
	bool AllowsLoopPatrol() override { return m_bLoopPatrol; }

	EHANDLE m_hTarget;
	EHANDLE m_hBlocker;
	std::vector<Vector> m_blindFrom;
	bool m_bLoopPatrol = false;
};
QV_ENTITY_FACTORY(test_track_flyer, CTestTrackFlyer);

class TrackPatherTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		static bool added = false;
		if (!added)
		{
			TestHost();
			HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/ai_navigation/testdata/game").c_str(),
										   "GAME", true);
			added = true;
		}
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("tests/pather_chains")) << TestHost().LastError();
		CPatherLog::Lines().clear();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
	static CTestTrackFlyer* MakeFlyer(const Vector& origin, const char* name = "flyer")
	{
		auto* flyer = static_cast<CTestTrackFlyer*>(CreateEntityByName("test_track_flyer"));
		flyer->KeyValue("targetname", name);
		flyer->SetAbsOrigin(origin);
		qv::LogCapture quiet;
		DispatchSpawn(flyer);
		flyer->Activate();
		return flyer;
	}
	static CPathTrack* Track(const char* name)
	{
		return CPathTrack::Instance(gEntList.FindEntityByName(nullptr, name));
	}
	static void Send(CBaseEntity* target, const char* input, const char* text = nullptr)
	{
		variant_t value;
		if (text)
			value.SetString(AllocPooledString(text));
		target->AcceptInput(input, nullptr, nullptr, value, 0);
	}
	static std::vector<std::string> Passes()
	{
		std::vector<std::string> passes;
		for (const std::string& line : CPatherLog::Lines())
			if (line.rfind("Pass:", 0) == 0)
				passes.push_back(line.substr(5));
		return passes;
	}
	template <typename Done> bool RunUntil(Done done, int limit)
	{
		for (int i = 0; i < limit; ++i)
		{
			if (done())
				return true;
			TestHost().RunTicks(1);
		}
		return done();
	}
};

// Chain A runs along y 0, chain B along y 1500.
TEST_F(TrackPatherTest, SetTrackJoinsOnlyAnotherChain)
{
	CTestTrackFlyer* flyer = MakeFlyer(Vector(900, 100, 512));
	Send(flyer, "FlyToPathTrack", "a3");
	EXPECT_EQ(flyer->GetCurrentPathTarget(), Track("a2")) << "the nearest track of the chain first";
	EXPECT_EQ(flyer->GetDestPathTarget(), Track("a3"));
	EXPECT_TRUE(flyer->IsForcedMove());

	Send(flyer, "SetTrack", "a1");
	EXPECT_EQ(flyer->GetCurrentPathTarget(), Track("a2")) << "the chain being flown: nothing happens";
	EXPECT_EQ(flyer->GetDestPathTarget(), Track("a3"));

	flyer->SetAbsOrigin(Vector(1900, 1000, 512));
	Send(flyer, "SetTrack", "b1");
	EXPECT_EQ(flyer->GetCurrentPathTarget(), Track("b3")) << "joined at the track nearest to the flyer";
	EXPECT_EQ(flyer->GetDestPathTarget(), Track("b3"));
	EXPECT_TRUE(flyer->IsMovingForward());
	EXPECT_EQ(flyer->GetDesiredPosition(), Track("b3")->GetAbsOrigin());
}

// Names that are no track warn (at developer level) and change nothing.
TEST_F(TrackPatherTest, FlyingToSomethingElseWarnsAndChangesNothing)
{
	CTestTrackFlyer* flyer = MakeFlyer(Vector(0, 100, 512));
	Send(flyer, "FlyToPathTrack", "a2");
	const struct
	{
		const char* input;
		const char* name;
		const char* warning;
	} cases[] = {
		{"FlyToPathTrack", "notatrack", "test_track_flyer: Specified entity 'notatrack' must be a path_track!\n"},
		{"FlyToSpecificTrackViaPath", "nowhere", "test_track_flyer: Could not find path_track 'nowhere'!\n"},
		{"SetTrack", "notatrack", "info_target: Specified entity 'notatrack' must be a path_track!\n"},
		{"SetTrack", "", "test_track_flyer: Could not find path_track ''!\n"},
	};
	const int previous = GetDeveloperLevel();
	SetDeveloperLevel(1);
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::string(c.input) + " " + c.name);
		qv::LogCapture log;
		Send(flyer, c.input, c.name);
		EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
		EXPECT_EQ(flyer->GetCurrentPathTarget(), Track("a1"));
		EXPECT_EQ(flyer->GetDestPathTarget(), Track("a2"));
	}
	SetDeveloperLevel(previous);
}

// Chain C has tracks at x 0, 200, 400, 600 and 1000; the target hovers over x 0.
TEST_F(TrackPatherTest, DestinationChoiceKeepsTheAvoidDistance)
{
	CTestTrackFlyer* flyer = MakeFlyer(Vector(0, -1400, 512));
	CBaseEntity* target = CreateEntityByName("info_target");
	target->SetAbsOrigin(Vector(0, -1500, 600));
	DispatchSpawn(target);
	flyer->m_hTarget = target;
	const struct
	{
		bool farthest;
		float avoid;
		const char* chosen; // null: none
	} cases[] = {
		{false, 0.0f, "c1"},	{false, 300.0f, "c3"}, {false, 150.0f, "c2"}, {false, 1000.0f, nullptr},
		{true, 0.0f, "c5"},		{true, 300.0f, "c5"},  {false, 999.0f, "c5"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::string(c.farthest ? "farthest" : "nearest") + " avoid " + std::to_string(c.avoid));
		CPathTrack* chosen = flyer->ChooseTrackNearTarget(Track("c4"), target->GetAbsOrigin(), c.avoid, false,
														  c.farthest);
		EXPECT_EQ(chosen, c.chosen ? Track(c.chosen) : nullptr);
		if (!c.farthest && c.avoid >= 300.0f)
		{
			EXPECT_NE(chosen, Track("c2")) << "a track 200 from the target is inside the avoid distance";
		}
	}
}

// A track whose view of the target player is blocked only by the player's own
// car still counts, except during a forced move; anything else blocks.
TEST_F(TrackPatherTest, OnlyTheTargetsOwnVehicleMayBlock)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Driver"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	auto* car = static_cast<CPropVehicleDriveable*>(CreateEntityByName("prop_vehicle_driveable"));
	car->KeyValue("model", "models/test_car.mdl");
	car->KeyValue("VehicleScript", "scripts/vehicles/test_car.txt");
	car->SetAbsOrigin(Vector(0, -1800, 0));
	{
		qv::LogCapture quiet;
		DispatchSpawn(car);
	}
	ASSERT_TRUE(player->GetInVehicle(car->GetServerVehicle(), VEHICLE_ROLE_DRIVER));
	ASSERT_EQ(player->GetVehicleEntity(), car);

	CTestTrackFlyer* flyer = MakeFlyer(Vector(0, -1400, 512));
	flyer->m_hTarget = player;
	flyer->m_hBlocker = car;
	for (const char* name : {"c1", "c2", "c3", "c4", "c5"})
		flyer->m_blindFrom.push_back(Track(name)->GetAbsOrigin());
	const Vector at(0, -1500, 600);
	EXPECT_EQ(flyer->ChooseTrackNearTarget(Track("c1"), at, 0.0f, true, false), Track("c1"));
	Send(flyer, "FlyToPathTrack", "c5");
	ASSERT_TRUE(flyer->IsForcedMove());
	EXPECT_EQ(flyer->ChooseTrackNearTarget(Track("c1"), at, 0.0f, true, false), nullptr);

	// The flyer's own sweep: a wall between track and target blocks, open air does not.
	flyer->m_hBlocker = nullptr;
	flyer->m_blindFrom.clear();
	TestHost().EngineTrace().AddWorldBox(Vector(-2000, -1700, 0), Vector(2000, -1600, 2000), 1);
	EXPECT_NE(flyer->FindTrackBlocker(Track("c1")->GetAbsOrigin(), Vector(0, -1800, 512)), nullptr);
	EXPECT_EQ(flyer->FindTrackBlocker(Track("c1")->GetAbsOrigin(), Track("c5")->GetAbsOrigin()), nullptr);
}

// Each track hears "InPass" once, however long the flyer hovers at it.
TEST_F(TrackPatherTest, PassingIsReportedOncePerTrack)
{
	CTestTrackFlyer* flyer = MakeFlyer(Vector(-100, 0, 512));
	Send(flyer, "FlyToPathTrack", "a2");
	ASSERT_TRUE(RunUntil([&]() { return Passes().size() >= 2; }, 400));
	TestHost().RunTicks(200);
	EXPECT_EQ(Passes(), (std::vector<std::string>{"a1", "a2"}));
	EXPECT_FALSE(flyer->IsForcedMove()) << "the scripted flight ends at its track";
	EXPECT_LT((flyer->GetAbsOrigin() - Track("a2")->GetAbsOrigin()).Length(), 1.0f);
}

// With pause state 2 the flyer stops at the first track it reaches that sees the target.
TEST_F(TrackPatherTest, PausesAtTheFirstTrackThatSeesTheTarget)
{
	CTestTrackFlyer* flyer = MakeFlyer(Vector(-100, 1500, 512));
	CBaseEntity* target = CreateEntityByName("info_target");
	target->SetAbsOrigin(Vector(1000, 2500, 512));
	DispatchSpawn(target);
	flyer->m_hTarget = target;
	flyer->m_blindFrom.push_back(Track("b1")->GetAbsOrigin());
	Send(flyer, "FlyToPathTrack", "b3");
	flyer->SetPauseState(CAI_TrackPather::PAUSE_AT_NEXT_LOS_TRACK);
	ASSERT_TRUE(RunUntil([&]() { return flyer->GetPauseState() == CAI_TrackPather::PAUSE_HERE; }, 600));
	TestHost().RunTicks(200);
	EXPECT_EQ(Passes(), (std::vector<std::string>{"b1", "b2"}));
	EXPECT_EQ(flyer->GetCurrentPathTarget(), Track("b2"));
	EXPECT_LT((flyer->GetAbsOrigin() - Track("b2")->GetAbsOrigin()).Length(), 1.0f);
}

// A patrol on A-B-C runs to the end, back to the start and out again; a loop
// patrol of a flyer that may not loop is cut with the warning; a lone track
// keeps its destination.
TEST_F(TrackPatherTest, PatrolsBounceBetweenTheEnds)
{
	CTestTrackFlyer* flyer = MakeFlyer(Vector(-100, 0, 512));
	Send(flyer, "FlyToPathTrack", "a3");
	Send(flyer, "StartPatrol");
	ASSERT_TRUE(RunUntil([&]() { return Passes().size() >= 7; }, 2000));
	const std::vector<std::string> passes = Passes();
	EXPECT_EQ(std::vector<std::string>(passes.begin(), passes.begin() + 7),
			  (std::vector<std::string>{"a1", "a2", "a3", "a2", "a1", "a2", "a3"}));

	CTestTrackFlyer* looper = MakeFlyer(Vector(0, -3100, 512), "looper");
	Send(looper, "SetTrack", "l1");
	Send(looper, "StartPatrol");
	const int previous = GetDeveloperLevel();
	SetDeveloperLevel(1);
	{
		qv::LogCapture log;
		TestHost().RunTicks(40);
		EXPECT_TRUE(log.Contains("WARNING: Looping path for looper\n")) << log.Text();
	}
	SetDeveloperLevel(previous);

	CTestTrackFlyer* lone = MakeFlyer(Vector(-1400, 0, 512), "lone");
	Send(lone, "SetTrack", "s1");
	Send(lone, "StartPatrol");
	TestHost().RunTicks(40);
	EXPECT_EQ(lone->GetDestPathTarget(), Track("s1")) << "no track either way: the destination stays";
	EXPECT_TRUE(lone->IsPatrolling());
}

// One that may patrol a loop runs round the ring and back, with no looping warning: from l1 against the
// chain's direction to l2, then with it round to l1 again.
TEST_F(TrackPatherTest, ALoopPatrolRunsRoundTheRingAndBack)
{
	CTestTrackFlyer* ringer = MakeFlyer(Vector(0, -3100, 512), "ringer");
	ringer->m_bLoopPatrol = true;
	Send(ringer, "SetTrack", "l1");
	Send(ringer, "StartPatrol");
	const int previous = GetDeveloperLevel();
	SetDeveloperLevel(1);
	{
		qv::LogCapture log;
		EXPECT_TRUE(RunUntil([&]() { return Passes().size() >= 7; }, 3000));
		EXPECT_FALSE(log.Contains("WARNING: Looping path for ringer\n")) << log.Text();
	}
	SetDeveloperLevel(previous);
	const std::vector<std::string> ring = Passes();
	ASSERT_GE(ring.size(), 7u);
	EXPECT_EQ(std::vector<std::string>(ring.begin(), ring.begin() + 7),
			  (std::vector<std::string>{"l1", "l3", "l2", "l3", "l1", "l3", "l2"}));
}

// Leading 500 puts the desired position 500 along the chain ahead of the
// target's point on it; a text parameter leads by 0.
TEST_F(TrackPatherTest, LeadingFliesAheadOfTheTarget)
{
	CTestTrackFlyer* flyer = MakeFlyer(Vector(0, 100, 512));
	CBaseEntity* target = CreateEntityByName("info_target");
	target->SetAbsOrigin(Vector(300, 120, 500));
	DispatchSpawn(target);
	flyer->m_hTarget = target;
	Send(flyer, "SetTrack", "a1");
	Send(flyer, "StartPatrol");

	variant_t lead;
	lead.SetInt(500);
	flyer->AcceptInput("InputStartLeading", nullptr, nullptr, lead, 0);
	EXPECT_TRUE(flyer->IsLeading());
	EXPECT_FALSE(flyer->IsPatrolling());
	flyer->UpdateTrackFollowing();
	EXPECT_NEAR(flyer->GetDesiredPosition().x, 800.0f, 0.5f);
	EXPECT_NEAR(flyer->GetDesiredPosition().y, 0.0f, 0.5f);
	EXPECT_EQ(flyer->GetTargetNearestPath(), Track("a2"));
	EXPECT_NEAR(flyer->TargetChainDirection().x, 1.0f, 1e-4f);

	Send(flyer, "InputStartLeading", "far ahead");
	EXPECT_EQ(flyer->GetLeadOffset(), 0.0f);
	flyer->UpdateTrackFollowing();
	EXPECT_NEAR(flyer->GetDesiredPosition().x, 300.0f, 0.5f);
	Send(flyer, "InputStopLeading");
	EXPECT_FALSE(flyer->IsLeading());
}

// After a save the four tracks come back by their names and the flight goes on.
TEST_F(TrackPatherTest, ASaveMidChainFindsItsTracksByName)
{
	CTestTrackFlyer* flyer = MakeFlyer(Vector(-100, 0, 512));
	Send(flyer, "FlyToPathTrack", "a3");
	ASSERT_TRUE(RunUntil([&]() { return Passes().size() >= 2; }, 400));
	ASSERT_EQ(flyer->GetCurrentPathTarget(), Track("a3"));

	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	SwitchTheAIBackOnAfterTheLoad();
	auto* restored = dynamic_cast<CTestTrackFlyer*>(gEntList.FindEntityByName(nullptr, "flyer"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->GetCurrentPathTarget(), Track("a3"));
	EXPECT_EQ(restored->GetDestPathTarget(), Track("a3"));
	EXPECT_EQ(restored->GetLastPathTarget(), Track("a2"));
	EXPECT_TRUE(restored->IsForcedMove());
	CPatherLog::Lines().clear();
	EXPECT_TRUE(RunUntil([&]() { return !Passes().empty(); }, 400));
	EXPECT_EQ(Passes(), (std::vector<std::string>{"a3"}));
}
} // namespace

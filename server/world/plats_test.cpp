// Lifts and corner trains under the host: the plat's ride, return and
// reversal, its touch volume, and a train's walk over its corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/server_game.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/world/logic_test_util.h"
#include "server/world/plats.h"

namespace
{
// Stands in for a player where only "is it a living player" matters.
class CTestWalker : public CBaseEntity
{
public:
	QV_CLASS(CTestWalker, CBaseEntity);
	bool IsPlayer() const override { return m_player; }
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		m_damage.push_back(info.GetDamage());
		m_damageTypes |= info.GetDamageType();
		return 1;
	}
	bool m_player = true;
	std::vector<float> m_damage;
	int m_damageTypes = 0;
};
QV_ENTITY_FACTORY(test_walker, CTestWalker);

// A 64-wide plat, a 32-wide one and a 32-unit train, far from anything else.
const char* kPlatsWorld = "*1 -32 -32 0   32 32 16   1\n"
					 "*2 -16 -16 0   16 16 16   1\n"
					 "*3 -16 -16 -16 16 16 16   1\n";

class PlatTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/plats.world", kPlatsWorld);
	}
	CFuncPlat* Plat(const char* name, KeyList keys)
	{
		keys.push_back({"model", "*1"});
		return static_cast<CFuncPlat*>(Make("func_plat", name, keys));
	}
	CTestWalker* Walker()
	{
		auto* walker = static_cast<CTestWalker*>(CBaseEntity::Create("test_walker", Vector(5000, 0, 0), vec3_angle));
		walker->m_takedamage = 2;
		return walker;
	}
};
} // namespace

TEST_F(PlatTest, APlatRisesStaysWhileTouchedAndReturnsAfterThreeSeconds)
{
	CFuncPlat* plat = Plat(nullptr, {{"height", "100"}, {"speed", "200"}});
	ASSERT_NE(plat, nullptr);
	EXPECT_EQ(plat->m_toggle_state, TS_AT_BOTTOM);
	EXPECT_EQ(plat->GetAbsOrigin(), Vector(0, 0, -100));
	auto* trigger = gEntList.FindEntityByClassname(nullptr, "plat_trigger");
	ASSERT_NE(trigger, nullptr);

	CTestWalker* walker = Walker();
	walker->m_player = false;
	trigger->Touch(walker); // not a player: nothing
	EXPECT_EQ(plat->m_toggle_state, TS_AT_BOTTOM);
	walker->m_player = true;
	walker->m_lifeState = 1;
	trigger->Touch(walker); // a dead player: nothing
	EXPECT_EQ(plat->m_toggle_state, TS_AT_BOTTOM);
	walker->m_lifeState = 0;
	trigger->Touch(walker);
	EXPECT_EQ(plat->m_toggle_state, TS_GOING_UP);
	RunFor(0.6f);
	EXPECT_EQ(plat->m_toggle_state, TS_AT_TOP);
	EXPECT_EQ(plat->GetAbsOrigin(), Vector(0, 0, 0));

	// Touched every half second, it stays up; left alone, it goes down within a second.
	for (int i = 0; i < 8; ++i)
	{
		trigger->Touch(walker);
		RunFor(0.5f);
	}
	EXPECT_EQ(plat->m_toggle_state, TS_AT_TOP);
	RunFor(0.6f);
	EXPECT_EQ(plat->m_toggle_state, TS_GOING_DOWN);
	RunFor(0.6f);
	EXPECT_EQ(plat->m_toggle_state, TS_AT_BOTTOM);

	// Untouched, the three seconds run out.
	Fire(plat, "GoUp");
	RunFor(0.6f);
	EXPECT_EQ(plat->m_toggle_state, TS_AT_TOP);
	RunFor(2.8f);
	EXPECT_EQ(plat->m_toggle_state, TS_AT_TOP);
	RunFor(0.3f);
	EXPECT_EQ(plat->m_toggle_state, TS_GOING_DOWN);
}

TEST_F(PlatTest, ABlockedPlatReversesWithOneCrushDamage)
{
	CFuncPlat* plat = Plat(nullptr, {{"height", "100"}});
	CTestWalker* walker = Walker();
	Fire(plat, "GoUp");
	RunFor(0.2f);
	plat->Blocked(walker);
	EXPECT_EQ(plat->m_toggle_state, TS_GOING_DOWN);
	EXPECT_EQ(walker->m_damage, std::vector<float>{1.0f});
	EXPECT_EQ(walker->m_damageTypes, DMG_CRUSH);
	plat->Blocked(walker);
	EXPECT_EQ(plat->m_toggle_state, TS_GOING_UP);
}

TEST_F(PlatTest, TogglePlatsHaveNoVolumeAndStayUntilUsed)
{
	CFuncPlat* plat = Plat("lift", {{"height", "100"}, {"spawnflags", "1"}});
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "plat_trigger"), nullptr);
	// A named plat starts at the top.
	EXPECT_EQ(plat->m_toggle_state, TS_AT_TOP);
	Fire(plat, "Toggle");
	RunFor(1.0f);
	EXPECT_EQ(plat->m_toggle_state, TS_AT_BOTTOM);
	Fire(plat, "Toggle");
	RunFor(1.0f);
	EXPECT_EQ(plat->m_toggle_state, TS_AT_TOP);
	RunFor(5.0f);
	EXPECT_EQ(plat->m_toggle_state, TS_AT_TOP);
	// An "on" use acts only off the bottom, an "off" use only at the bottom.
	plat->Use(m_probe, m_probe, USEMODE_OFF, 0);
	EXPECT_EQ(plat->m_toggle_state, TS_AT_TOP);
	plat->Use(m_probe, m_probe, USEMODE_ON, 0);
	EXPECT_EQ(plat->m_toggle_state, TS_GOING_DOWN);
}

TEST_F(PlatTest, TheTouchVolumeCoversTheTravelAndNarrowsOnNarrowAxes)
{
	Plat(nullptr, {{"height", "100"}});
	CBaseEntity* wide = gEntList.FindEntityByClassname(nullptr, "plat_trigger");
	EXPECT_EQ(wide->CollisionProp()->OBBMins(), Vector(-7, -7, -84));
	EXPECT_EQ(wide->CollisionProp()->OBBMaxs(), Vector(57, 57, 24));
	CBaseEntity* narrowPlat = Make("func_plat", nullptr, {{"model", "*2"}, {"height", "40"}});
	CBaseEntity* narrow = gEntList.FindEntityByClassname(wide, "plat_trigger");
	ASSERT_NE(narrow, nullptr);
	EXPECT_EQ(narrow->CollisionProp()->OBBMins(), Vector(0, 0, -24));
	EXPECT_EQ(narrow->CollisionProp()->OBBMaxs(), Vector(1, 1, 24));
	// The plat takes its volume with it; a volume without its plat does nothing.
	EHANDLE handle = narrow;
	UTIL_RemoveImmediate(narrowPlat);
	RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(PlatTest, PlatRotTurnsWithTheRide)
{
	auto* plat = static_cast<CFuncPlatRot*>(
		Make("func_platrot", nullptr, {{"model", "*1"}, {"height", "100"}, {"speed", "100"}, {"rotation", "90"}}));
	EXPECT_EQ(plat->m_end, QAngle(0, 90, 0));
	Fire(plat, "GoUp");
	RunFor(0.5f);
	EXPECT_NEAR(plat->GetLocalAngles().y, 45.0f, 2.0f);
	RunFor(0.6f);
	EXPECT_EQ(plat->m_toggle_state, TS_AT_TOP);
	EXPECT_EQ(plat->GetLocalAngles(), QAngle(0, 90, 0));
}

namespace
{
class TrainTest : public PlatTest
{
protected:
	// c1 (0,0,0) -> c2 (200,0,0) -> c3 (200,200,0) -> c4 (teleport, 0,0,500)
	void Corners()
	{
		Make("path_corner", "c1", {{"target", "c2"}, {"origin", "0 0 0"}, {"speed", "50"}});
		Make("path_corner", "c2",
			 {{"target", "c3"}, {"origin", "200 0 0"}, {"OnPass", "probe,Hear,,0"}});
		Make("path_corner", "c3", {{"target", "c4"}, {"origin", "200 200 0"}, {"wait", "1"}});
		Make("path_corner", "c4", {{"origin", "0 0 500"}, {"spawnflags", "2"}, {"OnPass", "probe,Hear,,0"}});
	}
	CBaseEntity* Train(const char* name)
	{
		return Make("func_train", name, {{"model", "*3"}, {"target", "c1"}, {"speed", "100"}});
	}
};
} // namespace

TEST_F(TrainTest, ATrainTakesTheLeavingCornersSpeedWaitsAndTeleports)
{
	Corners();
	CBaseEntity* train = Train(nullptr);
	EXPECT_EQ(train->WorldSpaceCenter(), Vector(0, 0, 0));
	// Unnamed: it starts by itself; c1's speed 50 carries it to c2 in 4 s.
	RunFor(0.1f + 3.9f);
	EXPECT_LT(train->GetAbsOrigin().x, 200.0f);
	RunFor(0.2f);
	EXPECT_EQ(Heard(), std::vector<std::string>{"c2:"});
	EXPECT_FLOAT_EQ(train->m_flSpeed, 50.0f);
	// c2 has no speed: the 200 units to c3 take 4 s more, then 1 s of wait, then the teleport.
	RunFor(4.0f);
	EXPECT_EQ(train->GetAbsOrigin(), Vector(200, 200, 0));
	EXPECT_EQ(Heard().size(), 1u);
	RunFor(1.1f);
	EXPECT_EQ(train->GetAbsOrigin(), Vector(0, 0, 500));
	EXPECT_EQ(Heard(), (std::vector<std::string>{"c2:", "c4:"}));
}

TEST_F(TrainTest, ANamedTrainWaitsAndResumesTowardsTheSameCornerAfterStop)
{
	Corners();
	CBaseEntity* train = Train("t");
	RunFor(1.0f);
	EXPECT_EQ(train->GetAbsOrigin(), Vector(0, 0, 0));
	Fire(train, "Start");
	RunFor(1.0f);
	Fire(train, "Stop");
	const Vector stopped = train->GetAbsOrigin();
	EXPECT_NEAR(stopped.x, 50.0f, 2.0f);
	RunFor(2.0f);
	EXPECT_EQ(train->GetAbsOrigin(), stopped);
	Fire(train, "Toggle");
	RunFor(3.1f);
	EXPECT_EQ(Heard(), std::vector<std::string>{"c2:"});
	EXPECT_NEAR(train->GetAbsOrigin().y, 5.0f, 1.0f);
}

TEST_F(TrainTest, MissingTargetsWarn)
{
	qv::LogCapture log;
	Make("func_train", "lost", {{"model", "*3"}});
	EXPECT_TRUE(log.Contains("FuncTrain with no target"));
	Make("func_train", "lost2", {{"model", "*3"}, {"target", "nowhere"}});
	EXPECT_TRUE(log.Contains("Can't find target of train nowhere"));
}

TEST_F(PlatTest, APlayerSteppingOntoTheVolumeSendsThePlatUp)
{
	CFuncPlat* plat = Plat(nullptr, {{"height", "100"}, {"speed", "200"}});
	RunTicks(2);
	CTestWalker* walker = Walker();
	walker->SetSolid(SHAPE_BBOX);
	UTIL_SetSize(walker, Vector(-8, -8, 0), Vector(8, 8, 32));
	UTIL_SetOrigin(walker, Vector(30, 30, 0), true);
	RunTicks(2);
	EXPECT_EQ(plat->m_toggle_state, TS_GOING_UP);
}

// The moving sound is a looping sound kept with the train: a game saved mid-leg
// comes back with it playing, and the arrival stops it.
TEST_F(TrainTest, TheSamplesTrainComesBackFromASaveWithItsMovingSound)
{
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel("trains_demo")) << TestHost().LastError();
	}
	CBaseEntity* train = gEntList.FindEntityByClassname(nullptr, "func_train");
	ASSERT_NE(train, nullptr);
	RunFor(0.5f); // on its way to the first corner
	ASSERT_NE(train->GetAbsVelocity(), vec3_origin);
	std::vector<std::string>& log = TestHost().EngineSound().m_log;
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("train_roundtrip")) << TestHost().LastError();
		log.clear();
		ASSERT_TRUE(TestHost().LoadGame("train_roundtrip")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	train = gEntList.FindEntityByClassname(nullptr, "func_train");
	ASSERT_NE(train, nullptr);
	const std::string index = std::to_string(train->entindex());
	RunFor(3.2f); // at the corner
	// The old level's train stops its loop as it goes; the restored one plays it again and stops it on arrival.
	const std::string play = index + " 6 qvsfx/plats/default_move.wav Plat.DefaultMoving";
	const std::string stop = "stop " + index + " 6 qvsfx/plats/default_move.wav";
	auto played = std::find(log.begin(), log.end(), play);
	ASSERT_NE(played, log.end()) << "the loop plays again after the load";
	EXPECT_EQ(std::count(played, log.end(), stop), 1);
	EXPECT_EQ(std::count(log.begin(), log.end(), play), 1);
}

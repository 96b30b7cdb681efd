// Gunfire and tracer emitters under the host: the rhythm of their shots on the
// host clock, and where each tracer the clients receive starts and ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/entity/entitylist.h"

namespace
{
// Reads the guns' work from what connected clients receive: the effect lines of each tick become
// Shots with a start, an end and a time. The lines are cleared after the viewers connect, so
// nothing from before a test is counted.
class GunfireTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		ConnectViewers();
		ClearEffectLines();
	}
	struct Shot
	{
		float time;
		Vector start, end;
		std::string line;
	};
	// The tracers client 1 receives over that many ticks, with the time each arrived.
	std::vector<Shot> Shots(int ticks, const char* name = "effect Tracer")
	{
		std::vector<Shot> shots;
		for (int i = 0; i < ticks; ++i)
		{
			// Cleared before each tick, so a line found afterwards belongs to that tick and gets
			// its time.
			ClearEffectLines();
			RunTicks(1);
			for (const std::string& line : Lines(name))
			{
				// A line names the client it went to, so following one client counts a tracer
				// once; the space after the 1 keeps out client 10 and up.
				if (line.find("to=1 ") == std::string::npos)
					continue;
				// The effect carries the muzzle in m_vStart and the far end in m_vOrigin.
				Shot shot{Now(), Vec(line, "m_EffectData.m_vStart"), Vec(line, "m_EffectData.m_vOrigin"), line};
				shots.push_back(shot);
			}
		}
		return shots;
	}
	static Vector Vec(const std::string& line, const char* path)
	{
		const std::string p(path);
		return Vector(TempEntValue(line, p + "[0]"), TempEntValue(line, p + "[1]"), TempEntValue(line, p + "[2]"));
	}
	static void ExpectNear(const Vector& a, const Vector& b, const std::string& what)
	{
		EXPECT_LT((a - b).Length(), 0.5f) << what << ": " << a.x << " " << a.y << " " << a.z << " vs " << b.x << " "
										  << b.y << " " << b.z;
	}
	CBaseEntity* Target(const char* origin) { return MakeVisible("mark", ToVector(origin)); }
	static Vector ToVector(const char* text)
	{
		Vector v;
		std::sscanf(text, "%f %f %f", &v.x, &v.y, &v.z);
		return v;
	}
};
} // namespace

// The count goes from 0 to -1 with the first shot and so misses the 0 that ends a burst; if it did
// not, the 5 s delay would show as a long gap.
TEST_F(GunfireTest, ABurstRangeOfNothingFiresEveryIntervalWithoutPausing)
{
	CBaseEntity* target = Target("200 0 40");
	const Vector centre = target->WorldSpaceCenter();
	Make("env_gunfire", "gun",
		 {{"origin", "0 0 40"}, {"target", "mark"}, {"rateoffire", "4"}, {"minburstsize", "0"},
		  {"maxburstsize", "0"}, {"spread", "3"}, {"minburstdelay", "5"}, {"maxburstdelay", "5"}});
	// At 4 a second, 2 s holds about 8 shots; asking for 7 allows for ticks that fall late.
	std::vector<Shot> shots = Shots(static_cast<int>(2.0f / g_engineGlobals->interval_per_tick));
	ASSERT_GE(shots.size(), 7u) << "one shot each quarter second, never a pause";
	for (size_t i = 0; i < shots.size(); ++i)
	{
		ExpectNear(shots[i].start, Vector(0, 0, 40), "start");
		ExpectNear(shots[i].end, centre, "\"spread\" 3 is no spread");
		EXPECT_EQ(TempEntValue(shots[i].line, "m_EffectData.m_flScale"), 5000.0f) << shots[i].line;
		EXPECT_EQ(TempEntValue(shots[i].line, "m_EffectData.m_fFlags"), 1.0f) << "with the whiz";
		if (i > 0)
		{
			// A shot comes on the first tick at or after its time, so a gap can run up to one tick
			// over 0.25 s but not under it.
			const float gap = shots[i].time - shots[i - 1].time;
			EXPECT_GE(gap, 0.25f - 1e-4f);
			EXPECT_LT(gap, 0.25f + g_engineGlobals->interval_per_tick);
		}
	}
}

TEST_F(GunfireTest, BurstsPauseAndAMovingTargetIsAimedAtAgain)
{
	CBaseEntity* target = Target("0 200 40");
	Make("env_gunfire", "gun",
		 {{"origin", "0 0 40"}, {"target", "mark"}, {"rateoffire", "10"}, {"minburstsize", "3"},
		  {"maxburstsize", "3"}, {"minburstdelay", "1"}, {"maxburstdelay", "1"}, {"tracertype", "GunTracer"}});
	// Shots fall at about 0, 0.1 and 0.2 s, then the pause of 1 s puts the fourth near 1.2 s,
	// inside the window of 1.5 s.
	std::vector<Shot> shots = Shots(static_cast<int>(1.5f / g_engineGlobals->interval_per_tick), "effect GunTracer");
	ASSERT_GE(shots.size(), 4u);
	EXPECT_LT(shots[2].time - shots[0].time, 0.25f) << "three shots a tenth apart";
	EXPECT_GE(shots[3].time - shots[2].time, 1.0f - 1e-4f) << "then the pause between bursts";

	// Each shot looks where the target is now.
	target->SetAbsOrigin(Vector(100, 300, 40));
	const Vector moved = target->WorldSpaceCenter();
	// The window is longer than the 1 s pause, so at least one shot falls in it wherever the burst
	// stands.
	shots = Shots(static_cast<int>(1.2f / g_engineGlobals->interval_per_tick), "effect GunTracer");
	ASSERT_FALSE(shots.empty());
	ExpectNear(shots.back().end, moved, "re-aimed");

	// When the target goes, one last shot goes where it was, and no more.
	UTIL_Remove(target);
	shots = Shots(static_cast<int>(3.0f / g_engineGlobals->interval_per_tick), "effect GunTracer");
	ASSERT_EQ(shots.size(), 1u);
	ExpectNear(shots[0].end, moved, "the last known position");
}

TEST_F(GunfireTest, GunsWithoutARateOrATargetAndDisabledGuns)
{
	// A rate of 0 has no interval between shots: the gun stays silent and says why.
	qv::LogCapture log;
	// DevWarning prints only when the developer level is at least 1.
	DeveloperLevel developer(1);
	Make("env_gunfire", "silent", {{"origin", "0 0 40"}, {"rateoffire", "0"}, {"minburstsize", "1"}, {"maxburstsize", "1"}});
	EXPECT_TRUE(log.Contains("env_gunfire silent has a rate of fire of 0")) << log.Text();
	EXPECT_TRUE(Shots(60).empty());

	// Without a target, one shot towards the stored position, then nothing.
	CBaseEntity* lone = Make("env_gunfire", "lone",
							 {{"origin", "0 0 40"}, {"rateoffire", "4"}, {"minburstsize", "5"}, {"maxburstsize", "5"}});
	EXPECT_EQ(Shots(60).size(), 1u);
	UTIL_Remove(lone);

	Target("200 0 40");
	CBaseEntity* gun = Make("env_gunfire", "gun",
							{{"origin", "0 0 40"}, {"target", "mark"}, {"rateoffire", "4"}, {"startdisabled", "1"},
							 {"minburstsize", "1"}, {"maxburstsize", "1"}});
	// Spawn has still turned the rate into an interval, so Enable has what it needs to start a
	// burst.
	EXPECT_TRUE(Shots(40).empty());
	Fire(gun, "Enable");
	EXPECT_FALSE(Shots(40).empty());
	Fire(gun, "Disable");
	EXPECT_TRUE(Shots(80).empty());
}

TEST_F(GunfireTest, CollidingShotsEndWhereTheyHit)
{
	// The office floor lies at height 0: a shot aimed down stops there.
	Target("0 0 -100");
	// The aim point lies under the floor, so the trace stops after 40 units, at height 0, instead
	// of going on to the target.
	Make("env_gunfire", "gun",
		 {{"origin", "0 0 40"}, {"target", "mark"}, {"rateoffire", "4"}, {"minburstsize", "0"},
		  {"maxburstsize", "0"}, {"collisions", "1"}});
	std::vector<Shot> shots = Shots(20);
	ASSERT_FALSE(shots.empty());
	EXPECT_NEAR(shots[0].end.z, 0.0f, 0.5f);
	EXPECT_NEAR(shots[0].end.x, 0.0f, 0.5f);
}

TEST_F(GunfireTest, TracersDrawToWhereTheirTargetStoodAtTheStart)
{
	qv::LogCapture log;
	Make("env_tracer", "lost", {{"origin", "0 0 40"}, {"target", "nobody"}, {"delay", "0.2"}});
	EXPECT_TRUE(log.Contains("env_tracer: unknown entity \"nobody\"")) << log.Text();
	EXPECT_TRUE(Shots(40).empty());

	CBaseEntity* target = Target("0 200 40");
	const Vector start = target->GetAbsOrigin();
	Make("env_tracer", "tracer", {{"origin", "0 0 40"}, {"target", "mark"}, {"delay", "0.5"}});
	// Make has already activated the tracer, so this move comes too late to change its end.
	target->SetAbsOrigin(Vector(300, 300, 40));
	std::vector<Shot> shots = Shots(static_cast<int>(1.6f / g_engineGlobals->interval_per_tick));
	// Draws are due at about 0.5, 1 and 1.5 s, and a fourth would come at 2 s. Unlike the gun, the
	// tracer waits one delay before it first draws.
	ASSERT_EQ(shots.size(), 3u);
	for (const Shot& shot : shots)
	{
		ExpectNear(shot.end, start, "the end taken at activation");
		EXPECT_EQ(TempEntValue(shot.line, "m_EffectData.m_fFlags"), 0.0f) << "no whiz";
	}
	EXPECT_NEAR(shots[1].time - shots[0].time, 0.5f, g_engineGlobals->interval_per_tick);
}

// The player animation state with a small player class of the test's own:
// feet that lag the eyes and catch up, the ground speed, the main sequence and
// the aim layers it builds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "brodel1/convar/convar.h"
#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseanimatingoverlay.h"
#include "client/animation/c_baseplayeranimstate.h"
#include "platform/testing/qv_testing.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/studio_queries.h"

extern ConVar mp_facefronttime;

extern ConVar cl_showanimstate;
extern ConVar cl_showanimstate_log;

namespace
{
// The poses are all the same; the names, activities and ranges are what matter. The aim sequences
// have no activity, so the tests reach them by name, and the Pose calls have to repeat the ranges
// given here.
const char* const kPlayerModel = R"(
bone root -1 0 0 0 0 0 0
poseparam body_yaw -90 90
poseparam body_pitch -90 90
poseparam move_yaw -180 180
poseparam move_x -1 1
poseparam move_y -1 1
animation still
sequence idle loop activity ACT_IDLE 1
anim still
sequence walk loop activity ACT_WALK 1
anim still
sequence crouch loop activity ACT_CROUCHIDLE 1
anim still
sequence aim_idle loop
anim still
sequence aim_run loop
anim still
)";

// Answers the pure virtuals from plain fields, so a test sets activity, aim and ground speed
// directly. They are independent of the velocity: a player at rest can still be told to walk.
class CTestAnimState final : public CBasePlayerAnimState
{
public:
	int ChooseMainActivity() override { return activity; }
	int ChooseAimSequence(float&, float& aimWeight, bool forceIdle) override
	{
		aimWeight = weight;
		return forceIdle ? idleAim : runAim;
	}
	float GetMaxGroundSpeed() override { return maxSpeed; }
	int activity = ACT_IDLE;
	int idleAim = -1, runAim = -1;
	float weight = 1.0f;
	float maxSpeed = 100.0f;
};

class PlayerAnimState : public ClientModelTest
{
protected:
	void SetUp() override
	{
		ClientModelTest::SetUp();
		// The list is emptied first so that entries from an earlier test do not carry over, and
		// filled before the model text, which names activities.
		ActivityList_Free();
		ActivityList_RegisterSharedActivities();
		UseModel(kPlayerModel);
		PlaceModel(&m_player, Vector(0, 0, 0));
		// Well past mp_facefronttime, so the zero turn time left by the first frame counts as long
		// ago, and the first ground speed sample is due at once.
		m_globals.curtime = 10.0f;
		m_globals.frametime = 0.015f;
	}
	void Start(LegAnimType_t legs, float maxBodyYaw = 45.0f, bool aim = false)
	{
		AnimStateConfig config;
		config.m_flMaxBodyYawDegrees = maxBodyYaw;
		config.m_LegAnimType = legs;
		config.m_bUseAimSequences = aim;
		m_state.Init(&m_player, config);
	}
	// One frame later, with the eyes at the yaw.
	void Frame(float eyeYaw, float eyePitch = 0.0f)
	{
		m_globals.curtime += m_globals.frametime;
		m_state.Update(eyeYaw, eyePitch);
	}
	// A pose parameter in its own units (the entity keeps it as 0 to 1 of its range).
	float Pose(const char* name, float start, float end)
	{
		// For body_yaw a stored 0.75 reads as -90 + 0.75 * 180 = 45.
		return start + m_player.GetPoseParameter(m_player.LookupPoseParameter(name)) * (end - start);
	}
	int Sequence(const char* name) { return StudioHdr_LookupSequence(Header(), name); }

	C_BaseAnimatingOverlay m_player;
	CTestAnimState m_state;
};

TEST(TurnTowards, StepsByTheRateSlowingNearTheGoalAndNeverLagsPastTheLimit)
{
	// At the rate of 720 passed below, 0.01 s allows 7.2 degrees at full scale. The arriving case
	// gets a whole second: a scale of 1/45 gives a step of 16, more than the 1 degree left, so it
	// lands on the goal.
	struct Case
	{
		const char* name;
		float goal, current, maxLag, dt;
		float after;
		int result;
	};
	const Case cases[] = {
		{"far: the full rate", 100, 0, 180, 0.01f, 7.2f, 1},
		{"within 45: in proportion", 30, 0, 180, 0.01f, 7.2f * 30 / 45, 1},
		{"close: no slower than a hundredth", 0.1f, 0, 180, 0.01f, 0.072f, 1},
		{"down", -100, 0, 180, 0.01f, -7.2f, 2},
		{"arrives", 1, 0, 180, 1.0f, 1, 0},
		{"a lag past the limit closes to it at once", 60, 0, 45, 0.01f, 15, 1},
		{"the short way round", -170, 170, 180, 0.01f, 170 + 7.2f * 20 / 45, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		float current = c.current;
		EXPECT_EQ(CBasePlayerAnimState::TurnTowards(c.goal, 720.0f, c.maxLag, c.dt, current), c.result);
		EXPECT_NEAR(current, c.after, 1e-3f);
	}
}

TEST_F(PlayerAnimState, StandingFeetFollowTheEyesPastTheBodyLimitAndFaceFrontInTheEnd)
{
	Start(LEGS_MOVE_XY, 45.0f);
	Frame(0.0f);
	EXPECT_EQ(m_state.CurrentFeetYaw(), 0.0f);
	// Cleared long ago: the first standing frame turns the feet to the eyes.
	for (int i = 0; i < 200 && m_state.CurrentFeetYaw() != 10.0f; ++i)
		Frame(10.0f);
	ASSERT_EQ(m_state.CurrentFeetYaw(), 10.0f) << "slower near the goal, but there in the end";
	// The eyes are 60 from the old goal of 10, over the limit of 45, so the goal moves to 55. The
	// feet are then exactly 45 behind, which is not over the lag limit, so the normal step of 10.8
	// applies.
	Frame(70.0f);
	EXPECT_EQ(m_state.GoalFeetYaw(), 55.0f) << "one body-yaw step toward the eyes";
	EXPECT_NEAR(m_state.CurrentFeetYaw(), 10.0f + 720.0f * 0.015f, 1e-3f) << "at most the feet yaw rate";
	EXPECT_NEAR(Pose("body_yaw", -90, 90), 70.0f - m_state.CurrentFeetYaw(), 1e-3f);
	EXPECT_EQ(m_state.GetRenderAngles()[1], m_state.CurrentFeetYaw());
	for (int i = 0; i < 200 && m_state.CurrentFeetYaw() != 55.0f; ++i)
		Frame(70.0f);
	ASSERT_EQ(m_state.CurrentFeetYaw(), 55.0f) << "settled on the goal";
	// The frame that arrived was the last to store a turn time, so the wait is measured from here.
	const float settled = m_globals.curtime;
	while (m_globals.curtime < settled + mp_facefronttime.GetFloat() - 0.1f)
		Frame(70.0f);
	EXPECT_EQ(m_state.GoalFeetYaw(), 55.0f) << "not yet";
	while (m_globals.curtime < settled + mp_facefronttime.GetFloat() + 0.1f)
		Frame(70.0f);
	EXPECT_EQ(m_state.GoalFeetYaw(), 70.0f) << "standing aimed aside long enough, the feet face the eyes";

	// A dead player starts again from the eyes.
	m_player.m_lifeState = 2;
	// The dead frame only clears the state; the next one, alive again, takes the eye yaw without
	// turning.
	Frame(-90.0f);
	m_player.m_lifeState = 0;
	Frame(-90.0f);
	EXPECT_EQ(m_state.CurrentFeetYaw(), -90.0f);
}

TEST_F(PlayerAnimState, GaitFacesTheFeetAlongTheMotionOrAwayFromIt)
{
	// A wrapped difference cannot exceed a limit of 360, so the lag rule stays out of this test.
	Start(LEGS_GAIT, 360.0f);
	Frame(0.0f);
	m_player.SetAbsVelocity(Vector(0, 100, 0));
	Frame(0.0f);
	EXPECT_EQ(m_state.GoalFeetYaw(), 90.0f);
	m_player.SetAbsVelocity(Vector(-100, 0, 0));
	Frame(0.0f);
	EXPECT_EQ(m_state.GoalFeetYaw(), 0.0f) << "backwards: 180 from the motion";
	EXPECT_NEAR(m_player.GetPlaybackRate(), 1.0f, 1e-4f) << "moving at the ground speed";
	m_player.SetAbsVelocity(Vector(0.5f, 0, 0));
	Frame(0.0f);
	EXPECT_EQ(m_player.GetPlaybackRate(), 1.0f) << "0.5 a second is standing";
}

TEST_F(PlayerAnimState, PlaybackRateIsSpeedOverTheGroundSpeed)
{
	Start(LEGS_MOVE_XY);
	struct Case
	{
		float speed, maxSpeed, rate;
		bool valid;
	};
	// In the third row a ground speed under 0.001 gives 0.01 without dividing. The last two hit
	// the clamp: 5000 / 100 is 50, cut to 10, and 0.51 / 100 is 0.0051, raised to 0.01.
	const Case cases[] = {
		{0.5f, 100, 1.0f, false}, {50, 100, 0.5f, true}, {50, 0.0005f, 0.01f, true},
		{5000, 100, 10.0f, true}, {0.51f, 100, 0.01f, true},
	};
	for (const Case& c : cases)
	{
		m_player.SetAbsVelocity(Vector(c.speed, 0, 0));
		m_state.maxSpeed = c.maxSpeed;
		// Two passes, because the speed is read 0.1 s back, between samples 1 s apart. After a
		// single pass a tenth of the previous case's ground speed would still be mixed in.
		for (int i = 0; i < 2; ++i)
		{
			m_globals.curtime += 1.0f; // fresh samples, so the smoothed speed is this one
			m_state.Update(0, 0);
		}
		bool valid;
		EXPECT_NEAR(m_state.GetMovePlaybackRate(valid), c.rate, 1e-4f) << c.speed << " " << c.maxSpeed;
		EXPECT_EQ(valid, c.valid) << c.speed;
	}
	// Moving along x with the eyes along y: move_x 0, move_y toward the right.
	m_state.maxSpeed = 100.0f;
	m_player.SetAbsVelocity(Vector(100, 0, 0));
	Frame(90.0f);
	EXPECT_NEAR(Pose("move_x", -1, 1), 0.0f, 1e-3f);
	EXPECT_NEAR(Pose("move_y", -1, 1), 1.0f, 1e-3f);
}

TEST_F(PlayerAnimState, TheMainSequenceChangesOnlyWithItsActivityAndAStartIsNotSmoothed)
{
	// With these legs Update does not set the playback rate itself, so the 0.3 set below survives
	// unless the sequence is reset.
	Start(LEGS_MOVE_XY);
	m_state.maxSpeed = 10.0f;
	Frame(0.0f);
	EXPECT_EQ(m_player.GetSequence(), Sequence("idle"));
	m_player.SetPlaybackRate(0.3f);
	m_state.maxSpeed = 200.0f;
	// Only 0.01 s passes, so the next ground speed sample is not due and the 10 stays in force.
	m_globals.curtime += 0.01f;
	m_state.Update(0, 0);
	EXPECT_EQ(m_player.GetPlaybackRate(), 0.3f) << "the same activity is not restarted";
	EXPECT_LT(m_state.CurrentMaxGroundSpeed(), 200.0f) << "standing, the speed is smoothed";

	m_state.activity = ACT_WALK;
	m_globals.curtime += 0.01f;
	m_state.Update(0, 0);
	EXPECT_EQ(m_player.GetSequence(), Sequence("walk"));
	EXPECT_EQ(m_player.GetPlaybackRate(), 1.0f);
	EXPECT_EQ(m_state.CurrentMaxGroundSpeed(), 200.0f) << "a start from standing takes the walk's speed at once";
}

TEST_F(PlayerAnimState, AimLayersAreFilledAndAFullMovingAimHidesTheStandingOnes)
{
	Start(LEGS_MOVE_YAW, 45.0f, true);
	m_state.idleAim = Sequence("aim_idle");
	m_state.runAim = Sequence("aim_run");
	// Differs from 1 so that the aim weight shows in the layer, and stays below the 0.99 at which
	// a layer hides those under it.
	m_state.weight = 0.8f;
	Frame(0.0f);
	ASSERT_EQ(m_player.GetNumAnimOverlays(), kAnimStateLayers);
	const C_AnimationLayer& standing = *m_player.GetAnimOverlay(1);
	EXPECT_EQ(standing.m_nSequence, Sequence("aim_idle"));
	EXPECT_EQ(standing.m_nOrder, 1);
	EXPECT_NEAR(standing.m_flWeight, 0.8f, 1e-5f) << "one entry: full weight times the aim weight";
	EXPECT_EQ(m_player.GetAnimOverlay(2)->m_nOrder, 15) << "its pair stays out of use";
	EXPECT_EQ(m_player.GetAnimOverlay(3)->m_nOrder, 15) << "standing: no moving aim";
	const C_AnimationLayer& idle = *m_player.GetAnimOverlay(0);
	EXPECT_EQ(idle.m_nSequence, Sequence("idle"));
	EXPECT_EQ(idle.m_flWeight, 1.0f);
	EXPECT_EQ(idle.m_nOrder, 0);

	m_state.activity = ACT_WALK;
	m_state.weight = 1.0f;
	// The speed equals the ground speed, so the rate is 1. The moving layer ends at full weight,
	// which hides the standing pair, and the idle layer gets 1 - 1 = 0.
	m_player.SetAbsVelocity(Vector(100, 0, 0));
	Frame(0.0f);
	const C_AnimationLayer& moving = *m_player.GetAnimOverlay(3);
	EXPECT_EQ(moving.m_nSequence, Sequence("aim_run"));
	EXPECT_GT(moving.m_flWeight, 0.99f);
	EXPECT_EQ(m_player.GetAnimOverlay(1)->m_nOrder, 15) << "hidden under the moving aim";
	EXPECT_NEAR(m_player.GetAnimOverlay(0)->m_flWeight, 0.0f, 1e-4f) << "the idle layer fades with the speed";
}

TEST_F(PlayerAnimState, TheWatchedPlayersStateIsLoggedLineByLineEachFrame)
{
	Start(LEGS_MOVE_XY);
	// The display watches one entity by its index. Both variables are put back right after the
	// frame, so later tests in the same process do not log.
	cl_showanimstate.SetValueInt(m_player.entindex());
	cl_showanimstate_log.SetValueInt(1);
	qv::LogCapture log;
	Frame(0.0f);
	cl_showanimstate.SetValueInt(-1);
	cl_showanimstate_log.SetValueInt(0);
	const std::string text = log.Text();
	const size_t frame = text.find("----------------- frame ");
	const size_t main = text.find("main: ");
	const size_t speed = text.find("vel: ");
	const size_t yaw = text.find("ent yaw: ");
	const size_t end = text.find("--------------------------------------------\n\n");
	// The comparisons below also catch a missing main, speed or yaw line: its position would be
	// npos, the largest value, which is not less than the next one.
	ASSERT_NE(frame, std::string::npos) << text;
	EXPECT_LT(frame, main);
	EXPECT_LT(main, speed);
	EXPECT_LT(speed, yaw);
	EXPECT_LT(yaw, end);
	EXPECT_NE(text.find(", move_x: "), std::string::npos) << "the move-xy form of the yaw line";
	EXPECT_NE(text.find(", cycle: 0.00\n\n"), std::string::npos) << "the main line keeps its own line end";
}

TEST_F(PlayerAnimState, AMissingSequenceNameWarnsOnce)
{
	Start(LEGS_MOVE_XY);
	qv::LogCapture log;
	EXPECT_EQ(m_state.CalcSequenceIndex("aim_%s", "idle"), Sequence("aim_idle"));
	// Reported names are kept for the life of the process, so this name must not have been looked
	// up before this point. The second call returns 0 again but adds no warning.
	EXPECT_EQ(m_state.CalcSequenceIndex("wave_%d", 2), 0);
	EXPECT_EQ(m_state.CalcSequenceIndex("wave_%d", 2), 0);
	EXPECT_EQ(log.Warnings(), "CalcSequenceIndex: can't find 'wave_2'.\n");
}
} // namespace

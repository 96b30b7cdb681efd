// The movement schemes over frames of scripted key states, with a fake camera
// and view: each row presses, holds and releases keys frame by frame and
// checks the view's yaw and the command's movement after every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/input.h"
#include "client/player/qv_inputschemes.h"
#include "platform/engine/convar_registry.h"
#include "shared/entry/usercmd.h"

namespace
{
// The engine's console as the states see it: the library's own variables by
// name, with the names asked for kept.
class FakeConsole final : public IConVarRegistry
{
public:
	void RegisterConCommandBase(ConCommandBase*) override {}
	const char* GetCommandLineValue(const char*) override { return nullptr; }
	ConVar* FindVar(const char* name) override
	{
		// Kept before the lookup, so a name that finds nothing is recorded too, as are repeats and
		// the order of asking.
		asked.push_back(name);
		ConCommandBase* base = ConCommandBase::FindByName(name);
		return base && !base->IsCommand() ? static_cast<ConVar*>(base) : nullptr;
	}
	void ConVarChanged(ConVar*) override {}
	std::vector<std::string> asked;
};

// Three different values, so a wrong variable shows up in the sums: first-person forward and back
// together must give 100, not 0.
const char* const kSpeeds[][2] = {{"cl_forwardspeed", "400"}, {"cl_backspeed", "300"}, {"cl_sidespeed", "200"}};

// Stands in for the camera, view, player and cursor, with yaw left free of clamping. RotateSpeed
// is not overridden, so the rotate scheme still reads the real qv_rotatespeed.
class FakeServices final : public CQVSchemeServices
{
public:
	kbutton* FindKey(const char* name) override
	{
		// Same order as Frame's key columns and the scheme's enum, so keys[0] to keys[3] are
		// forward, back, right and left throughout the tests.
		static const char* const kNames[] = {"in_forward", "in_back", "in_moveright", "in_moveleft"};
		for (int i = 0; i < 4; ++i)
			if (!strcmp(name, kNames[i]))
				return &keys[i];
		return nullptr;
	}
	// Goes to the real input code, so the fractional read of a fresh press and the using up of its
	// bits are part of what is tested.
	float KeyState(kbutton* key) override { return input->KeyState(key); }
	float GetAngleSpeed(float frameTime) override { return frameTime; }
	void AdjustPitch(float, QAngle&) override {}
	void ClampAngles(QAngle&) override {}
	QAngle GetCameraAngles() override { return camera; }
	void GetViewAngles(QAngle& angles) override { angles = view; }
	void SetViewAngles(const QAngle& angles) override { view = angles; }
	float FrameTime() override { return frameTime; }
	bool GetLocalPlayerOrigin(Vector& out) override
	{
		// Written even when hasPlayer is false, so a scheme that ignored the answer would walk
		// from this origin and be caught.
		out = origin;
		return hasPlayer;
	}
	Vector GetCursorWorldPoint() override { return worldPoint; }

	kbutton keys[4] = {};
	QAngle camera;
	QAngle view;
	float frameTime = 0.01f;
	bool hasPlayer = true;
	Vector origin;
	Vector worldPoint;
};

// A key's state word for a frame: pressed this frame, held from before, released, up.
enum Key
{
	U, // up
	P, // went down this frame
	H, // held
	R, // went up this frame
};
// A press is 3, the held value 1 with 2 added for the change. A release is 4, without the held
// bit, so it does not read as held.
int StateOf(Key key) { return key == P ? 3 : key == H ? 1 : key == R ? 4 : 0; }

struct Frame
{
	Key forward, back, right, left;
	float cameraYaw;
	float expectYaw;
	float expectForward;
	float cameraPitch = 0.0f;
};

// Holds a factory rather than a scheme, because a scheme looks its keys up when it is built and so
// must be made after the fake services are installed.
struct Row
{
	const char* what;
	std::function<std::unique_ptr<CQVInputState>()> make;
	float startYaw;
	std::vector<Frame> frames;
	float frameTime = 0.01f;
};

class SchemeTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		CQVSchemeServices::Install(&fake);
		m_pOldConsole = cvar;
		cvar = &console;
		// These lookups go into console.asked too; a test that compares the list has to clear it
		// first.
		for (const auto& speed : kSpeeds)
			console.FindVar(speed[0])->SetValueString(speed[1]);
	}
	void TearDown() override
	{
		for (const auto& speed : kSpeeds)
			console.FindVar(speed[0])->ResetToDefault();
		cvar = m_pOldConsole;
		// Install keeps a bare pointer and the fake dies with the fixture, so the default has to
		// go back here.
		CQVSchemeServices::Install(nullptr);
	}

	// One input frame as the input system runs it: view first, then the command.
	CUserCmd RunFrame(CQVInputState& scheme, float frameTime)
	{
		// AdjustView reads a new key first and gets 0.5; the command's read then gets 1.0.
		// Swapping the calls would change both the latching and the movement the rows expect.
		scheme.AdjustView(frameTime);
		QAngle angles = fake.view;
		CUserCmd cmd;
		scheme.AddMoveFromKeys(&cmd, angles);
		// AddMoveFromKeys may turn the angles itself (quick turn, click-to-walk), so they are
		// written back for the checks and the next frame.
		fake.view = angles;
		return cmd;
	}

	FakeServices fake;
	FakeConsole console;
	IConVarRegistry* m_pOldConsole = nullptr;
};

template <class T> std::function<std::unique_ptr<CQVInputState>()> Make()
{
	return [] { return std::unique_ptr<CQVInputState>(new T); };
}

// Brings a yaw into one turn, from 0 up to 360, so that headings a full turn apart compare equal:
// -90 and 270 both give 270.
float Wrap(float yaw) { return std::fmod(std::fmod(yaw, 360.0f) + 360.0f, 360.0f); }

TEST_F(SchemeTest, KeysTurnAndMoveAsEachSchemeSays)
{
	// The weights behind the analog rows: at 0.05 a frame the first weight squared is 0.0025,
	// under FaceSum's 0.01, so the view waits for the second frame and then faces the latched 90
	// although the camera is at 180. At 0.25 a frame, forward reaches 0.5 and falls to 0.25 on
	// release while right rises to 0.25; +Y and +X in equal parts give 45. In the quick turn row,
	// five frames of 0.01 stay well inside the half-second window.
	const Row rows[] = {
		{"camera-relative: a camera cut under a held key keeps the walk's world direction",
		 Make<CQVNormalInput>(),
		 45.0f,
		 {
			 // The first read of a new key is 0.5: nothing latches, but the command moves.
			 {P, U, U, U, 0.0f, 45.0f, 400.0f},
			 {H, U, U, U, 0.0f, 0.0f, 400.0f},
			 {H, U, U, U, 180.0f, 0.0f, 400.0f},
			 {R, U, U, U, 180.0f, 0.0f, 0.0f},
			 {P, U, U, U, 180.0f, 0.0f, 400.0f},
			 {H, U, U, U, 180.0f, 180.0f, 400.0f},
		 }},
		{"camera-relative: forward and back cancel the turn, not the speed",
		 Make<CQVNormalInput>(),
		 37.0f,
		 {{H, H, U, U, 90.0f, 37.0f, 800.0f}, {H, H, U, U, 90.0f, 37.0f, 800.0f}}},
		{"camera-relative: move right walks along the camera's right",
		 Make<CQVNormalInput>(),
		 0.0f,
		 {{U, U, H, U, 90.0f, 0.0f, 400.0f}}},
		{"cardinal at a camera yaw of 100: forward is +Y, move right is +X",
		 Make<CQVCardinalInput>(),
		 0.0f,
		 {{H, U, U, U, 100.0f, 90.0f, 400.0f},
		  {R, U, U, U, 100.0f, 90.0f, 0.0f},
		  {U, U, H, U, 100.0f, 0.0f, 400.0f},
		  {U, U, U, H, 100.0f, 180.0f, 400.0f}}},
		{"cardinal with the camera looking straight down: the axis nearest what rounding leaves of its "
		 "forward (a hair behind the camera's yaw)",
		 Make<CQVCardinalInput>(),
		 200.0f,
		 {{H, U, U, U, 0.0f, 180.0f, 400.0f, 90.0f}, {H, U, U, U, 77.0f, 180.0f, 400.0f, 90.0f}}},
		{"analog: a key pressed and released at once never latches, but moves once",
		 Make<CQVAnalogInput>(),
		 30.0f,
		 {{P, U, U, U, 0.0f, 30.0f, 400.0f}, {R, U, U, U, 0.0f, 30.0f, 0.0f}, {U, U, U, U, 0.0f, 30.0f, 0.0f}}},
		{"analog: a held key turns the view once its weight tells, and keeps its direction",
		 Make<CQVAnalogInput>(),
		 30.0f,
		 {{H, U, U, U, 90.0f, 30.0f, 400.0f}, {H, U, U, U, 180.0f, 90.0f, 400.0f}},
		 0.05f},
		{"analog: a quarter second a frame turns at once; a released key fades along its way",
		 Make<CQVAnalogInput>(),
		 30.0f,
		 {{H, U, U, U, 90.0f, 90.0f, 400.0f},
		  {H, U, U, U, 90.0f, 90.0f, 400.0f},
		  {R, U, H, U, 90.0f, 45.0f, 400.0f}},
		 0.25f},
		{"rotate: move left turns 3 degrees a frame, forward walks, back backs up",
		 Make<CQVRotateInput>(),
		 10.0f,
		 {{U, U, U, H, 0.0f, 13.0f, 0.0f},
		  {H, U, U, H, 0.0f, 16.0f, 400.0f},
		  {U, U, H, U, 0.0f, 13.0f, 0.0f},
		  {U, H, U, U, 0.0f, 13.0f, -400.0f}}},
		{"rotate: back released and pressed again within the window turns round and stands",
		 Make<CQVRotateInput>(),
		 0.0f,
		 {{U, H, U, U, 0.0f, 0.0f, -400.0f},
		  {U, R, U, U, 0.0f, 0.0f, 0.0f},
		  {U, H, U, U, 0.0f, 180.0f, 0.0f},
		  {U, H, U, U, 0.0f, 180.0f, 0.0f},
		  {U, R, U, U, 0.0f, 180.0f, 0.0f}}},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		fake = FakeServices();
		CQVSchemeServices::Install(&fake);
		std::unique_ptr<CQVInputState> scheme = row.make();
		fake.view = QAngle(0, row.startYaw, 0);
		int n = 0;
		for (const Frame& frame : row.frames)
		{
			SCOPED_TRACE("frame " + std::to_string(n++));
			const Key keys[4] = {frame.forward, frame.back, frame.right, frame.left};
			// Rewritten in each frame, because a read uses up the press and release bits.
			for (int i = 0; i < 4; ++i)
				fake.keys[i].state = StateOf(keys[i]);
			fake.camera = QAngle(frame.cameraPitch, frame.cameraYaw, 0);
			fake.frameTime = row.frameTime;
			CUserCmd cmd = RunFrame(*scheme, row.frameTime);
			EXPECT_NEAR(Wrap(fake.view.y), Wrap(frame.expectYaw), 0.01f);
			EXPECT_FLOAT_EQ(cmd.forwardMove, frame.expectForward);
		}
	}
}

TEST_F(SchemeTest, EveryStateFindsTheInputSettingsInTheConsoleAndReadsItsValues)
{
	console.asked.clear();
	CQVFPSInput fps;
	const std::vector<std::string> names = {"cl_anglespeedkey", "cl_yawspeed", "cl_pitchspeed", "cl_pitchdown",
											 "cl_pitchup",		 "cl_sidespeed", "cl_upspeed",	  "cl_forwardspeed",
											 "cl_backspeed",	 "lookspring",	 "lookstrafe",	  "joystick",
											 "m_yaw",			 "m_pitch"};
	EXPECT_EQ(console.asked, names);

	// The console's value at the time of the command counts, not one kept from before.
	fake.keys[0].state = 1;
	console.FindVar("cl_forwardspeed")->SetValueString("250");
	EXPECT_FLOAT_EQ(RunFrame(fps, 0.01f).forwardMove, 250.0f);

	// A console without the variables moves nobody, and nothing breaks.
	cvar = nullptr;
	// Built while there is no console, since the variables are looked up in the constructor; a
	// scheme built earlier would still hold them.
	CQVNormalInput lost;
	EXPECT_FLOAT_EQ(RunFrame(lost, 0.01f).forwardMove, 0.0f);
	cvar = &console;
}

TEST_F(SchemeTest, RotationIsPerFrameWhateverTheFrameRate)
{
	// At 0.2 a frame the ten frames also pass the half-second window three times, which must not
	// affect the turning.
	for (float frameTime : {0.001f, 0.015f, 0.2f})
	{
		CQVRotateInput rotate;
		EXPECT_EQ(CQVSchemeServices::Get().RotateSpeed(), 3.0f) << "the scheme sets qv_rotatespeed";
		fake.view = QAngle(0, 0, 0);
		fake.frameTime = frameTime;
		fake.keys[3].state = 1;
		for (int i = 0; i < 10; ++i)
			RunFrame(rotate, frameTime);
		EXPECT_NEAR(fake.view.y, 30.0f, 0.001f) << frameTime;
	}
}

TEST_F(SchemeTest, ClickToWalkWalksToTheClickedPointAndStopsWithinFiveUnits)
{
	CQVMouseClickInput walk;
	fake.keys[0].state = 1;
	EXPECT_FLOAT_EQ(RunFrame(walk, 0.01f).forwardMove, 0.0f) << "keys do not walk";

	fake.worldPoint = Vector(0, 100, 0);
	walk.OnMousePressed(0);
	CUserCmd cmd = RunFrame(walk, 0.01f);
	EXPECT_FLOAT_EQ(cmd.forwardMove, 400.0f);
	EXPECT_NEAR(fake.view.y, 90.0f, 0.01f);
	EXPECT_TRUE(walk.IsWalking());

	// Four units off but a floor higher: close enough, the walk ends at once.
	fake.worldPoint = Vector(4, 0, 100);
	walk.OnMousePressed(0);
	// The distance ignores height: with it the target would be about 100 units off and the walk
	// would go on.
	EXPECT_FLOAT_EQ(RunFrame(walk, 0.01f).forwardMove, 0.0f);
	EXPECT_FALSE(walk.IsWalking());

	// Without a local player nobody walks, and the walk waits.
	fake.hasPlayer = false;
	fake.worldPoint = Vector(500, 0, 0);
	walk.OnMousePressed(0);
	QAngle before = fake.view;
	EXPECT_FLOAT_EQ(RunFrame(walk, 0.01f).forwardMove, 0.0f);
	EXPECT_EQ(fake.view.y, before.y);
	EXPECT_TRUE(walk.IsWalking());
}

TEST_F(SchemeTest, FirstPersonKeysStrafeAndWalkAtTheirOwnSpeeds)
{
	CQVFPSInput fps;
	for (int i = 0; i < 4; ++i)
		fake.keys[i].state = 1;
	CUserCmd cmd = RunFrame(fps, 0.01f);
	EXPECT_FLOAT_EQ(cmd.forwardMove, 100.0f);
	EXPECT_FLOAT_EQ(cmd.sideMove, 0.0f);
	fake.keys[1].state = fake.keys[3].state = 0;
	cmd = RunFrame(fps, 0.01f);
	EXPECT_FLOAT_EQ(cmd.forwardMove, 400.0f);
	EXPECT_FLOAT_EQ(cmd.sideMove, 200.0f);
}

TEST(CardinalAxis, TheClosestAxisWinsAndAnOutOfRangeDotIsClamped)
{
	// Without the clamp, (-5, -0.1, 0) would take acos of -5 at the first axis, a NaN that no
	// later angle compares below, and axis 0 would win in place of 2.
	const struct
	{
		Vector forward;
		int axis;
	} rows[] = {
		{Vector(1, 0, 0), 0},  {Vector(0, 1, 0), 1},  {Vector(-1, 0, 0), 2}, {Vector(0, -1, 0), 3},
		{Vector(1, 1, 0), 0},  // a tie: the earlier axis
		{Vector(0, 0, 0), 0},  // no horizontal forward: everything ties
		{Vector(0, -4e-8f, 0), 3}, // a camera straight down: what rounding leaves still points
		{Vector(-3e-8f, 1e-8f, 0), 2},
		{Vector(3, 0.5f, 0), 0}, // longer than a unit: the dot leaves [-1, 1]
		{Vector(-5, -0.1f, 0), 2},
	};
	for (const auto& row : rows)
		EXPECT_EQ(CQVCardinalInput::ClosestAxis(row.forward), row.axis)
			<< row.forward.x << " " << row.forward.y;
}
} // namespace

namespace
{
class CountingState final : public CQVInputState
{
public:
	void Enter() override { ++entered; }
	void Exit() override { ++exited; }
	void AddMoveFromKeys(CUserCmd*, QAngle&) override {}
	void AdjustView(float) override {}
	int entered = 0, exited = 0;
};

TEST(InputStateRegistry, TheFirstRegistrationStaysAndAnUnknownNameChangesNothing)
{
	QVInputStateManager registry;
	CountingState a, b;
	EXPECT_EQ(registry.GetCurrentState(), nullptr);
	EXPECT_TRUE(registry.RegisterState("one", &a));
	EXPECT_FALSE(registry.RegisterState("one", &b));
	EXPECT_TRUE(registry.RegisterState("two", &b));
	EXPECT_FALSE(registry.SetState("ONE")) << "names are exact";
	EXPECT_EQ(a.entered, 0);

	EXPECT_TRUE(registry.SetState("one"));
	EXPECT_EQ(registry.GetCurrentState(), &a);
	EXPECT_FALSE(registry.SetState("nosuchstate"));
	EXPECT_EQ(registry.GetCurrentState(), &a);
	EXPECT_EQ(a.exited, 0) << "an unknown name leaves the current state alone";

	EXPECT_TRUE(registry.SetState("two"));
	// Counts of exactly one show that the refused switches before this neither entered nor left a
	// state.
	EXPECT_EQ(a.entered, 1);
	EXPECT_EQ(a.exited, 1);
	EXPECT_EQ(b.entered, 1);
	EXPECT_EQ(registry.GetCurrentName(), "two");

	// b is the current state here, so unregistering must clear the current pointer as well as the
	// name, or it would dangle once b is gone.
	registry.UnregisterState(&b);
	EXPECT_EQ(registry.GetCurrentState(), nullptr);
	EXPECT_FALSE(registry.SetState("two"));
}
} // namespace

namespace
{
TEST(PickRay, TheFieldOfViewIsMeantForFourByThreeAndNoLensPicksNothing)
{
	// NaN fails every ordered comparison, so a check that only refused fov at or below 0 or at or
	// above 180 would let it through.
	const float nan = std::nanf("");
	const struct
	{
		// Half the width spans tan(fov / 2), which is 1 at 90 degrees, so 100 pixels of 512 give a
		// slope of 100/512. At 1280x800 the aspect of 1.6 over 4/3 gives the 1.2. Screen y grows
		// downward, so a dy of -50 points up.
		int wide, tall;
		float fov;
		int dx, dy; // from the middle
		bool picks;
		float sideOverForward, upOverForward;
	} rows[] = {
		{1024, 768, 90.0f, 100, 0, true, 100.0f / 512.0f, 0.0f},
		{1280, 800, 90.0f, 100, 0, true, 1.2f * 100.0f / 640.0f, 0.0f}, // 16:10 scales by 1.2
		{1280, 800, 90.0f, 0, -50, true, 0.0f, 1.2f * 50.0f / 640.0f},
		{1024, 768, 0.0f, 0, 0, false, 0, 0},
		{1024, 768, 180.0f, 0, 0, false, 0, 0},
		{1024, 768, -10.0f, 0, 0, false, 0, 0},
		{1024, 768, nan, 0, 0, false, 0, 0},
		{0, 768, 75.0f, 0, 0, false, 0, 0},
		{1024, 0, 75.0f, 0, 0, false, 0, 0},
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(std::to_string(row.wide) + "x" + std::to_string(row.tall) + " fov " + std::to_string(row.fov));
		// Starts non-zero but under 4 units long, so a pick that never wrote it would fail the
		// length check.
		Vector direction(1, 2, 3);
		ASSERT_EQ(CInput::PickRay(QAngle(0, 0, 0), row.fov, row.wide, row.tall, row.wide / 2 + row.dx,
								  row.tall / 2 + row.dy, direction),
				  row.picks);
		if (!row.picks)
			continue;
		EXPECT_NEAR(direction.Length(), 10000.0f, 0.5f);
		// Yaw 0 looks along +X with its right along -Y.
		EXPECT_NEAR(-direction.y / direction.x, row.sideOverForward, 1e-4f);
		EXPECT_NEAR(direction.z / direction.x, row.upOverForward, 1e-4f);
	}
}
} // namespace

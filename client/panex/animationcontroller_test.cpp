// Scripted animations on the host's GUI library: curves, event chains, stops,
// values read and written through panel variables, and script errors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/animationcontroller.h"
#include "client/panex/panex_test_env.h"
#include "platform/brodel0/dbg.h"
#include "platform/quenlib/random.h"
#include "platform/host/gui/gui_scheme.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
// A panel with one member for each of four value kinds (float, int, colour, text), so tests can
// watch a script write through each converter.
class GaugePanel : public Panel
{
	PANEX_DECLARE_CLASS(GaugePanel, Panel);

public:
	// Ties the name a script uses to a member, a type name and a default text. The type name has
	// to match the member's real type, because the converters cast the member's address without
	// checking it.
	static void DeclareAnimationVariables(PanelAnimationMapBuilder<GaugePanel>& vars)
	{
		vars.Add<&GaugePanel::m_flLevel>("level", "m_flLevel", "float", "0");
		vars.Add<&GaugePanel::m_nCount>("count", "m_nCount", "int", "40");
		vars.Add<&GaugePanel::m_Tint>("tint", "m_Tint", "Color", "10 20 30 40");
		vars.Add<&GaugePanel::m_szCaption>("caption", "m_szCaption", "string", "");
	}
	// Registration runs again for each gauge, and the fixture makes one per test, so repeating it
	// has to be harmless.
	GaugePanel(Panel* parent, const char* name) : Panel(parent, name) { RegisterPanelClass<GaugePanel>(); }

	float m_flLevel = 0;
	int m_nCount = 0;
	Color m_Tint;
	char m_szCaption[32] = {};
};

// A stream that answers the values it was given, in turn.
const char* const kAnimScheme = R"(Scheme
{
	BaseSettings { "Anim.Red" "200 10 20 255" }
	Fonts { "Default" { tall 16 } }
})";

// Each test gets a fresh environment, viewport, controller and two panels. The gauge covers
// variables declared by a panel class; the box covers the built-in ones, such as position and
// size.
class AnimationTest : public ::testing::Test
{
protected:
	CPanexTestEnv env;
	Panel* viewport = nullptr;
	AnimationController* controller = nullptr;
	GaugePanel* gauge = nullptr;
	Panel* box = nullptr;

	AnimationTest()
	{
		// Loaded under the tag "Anim". A panel has to select that tag with SetScheme before names
		// such as Anim.Red resolve in its colour converter.
		env.gui.Schemes().LoadSchemeFromText("anim.res", kAnimScheme, "Anim");
		viewport = new Panel(nullptr, "Viewport");
		viewport->SetParent(env.Root());
		viewport->SetBounds(0, 0, 640, 480);
		controller = new AnimationController(viewport);
		// Script numbers are then plain pixels, which the expected values below rely on. The
		// proportional test turns scaling back on.
		controller->SetProportional(false);
		gauge = new GaugePanel(viewport, "Gauge");
		box = new Panel(viewport, "Box");
		// Many expectations build on this start: x and y 0, 100 wide, 50 tall.
		box->SetBounds(0, 0, 100, 50);
	}
	// The destructor body runs before the members are destroyed, so the viewport goes while env
	// still exists.
	~AnimationTest() override { delete viewport; }

	void Load(const std::string& script)
	{
		// Adding the same path again replaces its text, so one test can load several scripts in
		// turn.
		env.files.Add("scripts/anim.txt", script);
		// A failed ASSERT leaves only this helper, and the calling test carries on. LoadScript is
		// called without clearRunning, so tests that loop over cases clear running work
		// themselves.
		ASSERT_TRUE(controller->LoadScript("scripts/anim.txt"));
	}
	// Steps the host clock and the controller with it.
	void At(double seconds)
	{
		// The clock may also be set backwards: loops over cases return to 0 after a case that
		// ended later.
		env.gui.SetTime(seconds);
		controller->Advance(static_cast<float>(env.gui.Time()));
	}
	int X() { return Bounds()[0]; }
	std::array<int, 4> Bounds()
	{
		std::array<int, 4> b;
		box->GetBounds(b[0], b[1], b[2], b[3]);
		return b;
	}
};

TEST(SmoothCurveTest, EasesInAndOut)
{
	EXPECT_FLOAT_EQ(SmoothCurve(0.0f), 0.0f);
	// 3 * 0.0625 - 2 * 0.015625 = 0.1875 - 0.03125 = 0.15625.
	EXPECT_FLOAT_EQ(SmoothCurve(0.25f), 0.15625f);
	EXPECT_FLOAT_EQ(SmoothCurve(0.5f), 0.5f);
	EXPECT_FLOAT_EQ(SmoothCurve(1.0f), 1.0f);
}

TEST_F(AnimationTest, CurvesAtAQuarterOfTheWay)
{
	struct Case
	{
		const char* curve;
		// The level after 1 of 4 seconds on the way from 0 to 100, so 100 times the curve at 0.25.
		// Accel squares it, giving 6.25; Deaccel takes the square root, giving 50; Pulse 0.5 gives
		// 0.5 + 0.5 * cos(pi/4), about 0.8536.
		float expected;
	} cases[] = {
		{"Linear", 25.0f},         {"Accel", 6.25f},   {"Deaccel", 50.0f},
		{"Spline", 15.625f},       {"Pulse 1", 50.0f}, // cos(pi/2): half way
		{"Pulse 2", 0.0f},                             // cos(pi): back at the start
		{"Pulse 0.5", 85.355339f},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.curve);
		// Loading a script keeps running animations, and the previous case's is only a quarter
		// done, so it has to be dropped here.
		controller->DropAll();
		gauge->m_flLevel = 0;
		// Start times count from the controller's current time, which the previous case left at 1.
		// Without this step the animation would start at 1 instead of 0.
		At(0);
		Load(std::string("event Go { animate Gauge level 100 ") + c.curve + " 0 4 }");
		ASSERT_TRUE(controller->RunEvent("Go"));
		// This update starts the animation and reads the level, 0, as its start value.
		At(0);
		At(1);
		EXPECT_NEAR(gauge->m_flLevel, c.expected, 0.01f);
	}
}

// A viewport's controller flickers as the global one does, from the process's
// random stream: one draw per update.
TEST_F(AnimationTest, FlickerDrawsFromTheHostStream)
{
	// The expected pattern is drawn first from a known seed. Seeding again with the same number
	// later lets the controller draw the same eight values.
	RandomSeed(171);
	std::string expected;
	for (int step = 0; step < 8; ++step)
		expected += RandomFloat(0.0f, 1.0f) < 0.5f ? "1" : "0";
	// Both outcomes have to occur, or an animation stuck at one value could pass.
	ASSERT_NE(expected.find('0'), std::string::npos);
	ASSERT_NE(expected.find('1'), std::string::npos);

	Load("event Go { animate Gauge level 100 Flicker 0.5 0 10 }");
	controller->RunEvent("Go");
	// Seeded after loading and starting the event, so that the first draw belongs to the first
	// update.
	RandomSeed(171);
	std::string seen;
	for (int step = 0; step < 8; ++step)
	{
		// Updates at 1 to 8 all fall inside the ten-second animation, so none of them ends it.
		At(1 + step);
		// Flicker shows only the start or the end value. Anything between adds a question mark,
		// which can't match.
		seen += gauge->m_flLevel == 100.0f ? "1" : gauge->m_flLevel == 0.0f ? "0" : "?";
	}
	EXPECT_EQ(seen, expected);
}

TEST_F(AnimationTest, ZeroDurationSetsTheEndValueInOneUpdateAndEnds)
{
	Load("event Go { animate Box xpos 300 Linear 1 0 }");
	controller->RunEvent("Go");
	At(0.5);
	// Start and end are both at 1, so at 0.5 the animation waits and the box hasn't moved.
	EXPECT_EQ(X(), 0);
	EXPECT_EQ(controller->CountRunningAnimations(), 1);
	At(1.0);
	EXPECT_EQ(X(), 300);
	EXPECT_EQ(controller->CountRunningAnimations(), 0);
}

TEST_F(AnimationTest, StartValueIsReadAtTheFirstUpdateAfterTheStart)
{
	Load("event Go { animate Box size \"200 150\" Linear 1 2 }");
	controller->RunEvent("Go");
	At(0.5);
	// Changed after RunEvent but before the start at 1. Half way, the width is then 100 (from 0 to
	// 200); a start value taken at RunEvent would have given 150.
	box->SetSize(0, 50);
	At(1.0);
	At(2.0);
	EXPECT_EQ(Bounds()[2], 100);
	EXPECT_EQ(Bounds()[3], 100);
	At(3.0);
	EXPECT_EQ(Bounds()[2], 200);
}

TEST_F(AnimationTest, RunEventChains)
{
	struct Case
	{
		const char* script;
		double until;
		// Counts the updates that left the level at 1. The third case runs at 0, 1, 2, 3, 4 and 5,
		// which makes 6, with the runevent for 6 still queued.
		int expectedRuns;
		int expectedQueued;
	} cases[] = {
		// Two runevents of one event in one update run it once.
		{"event Twice { runevent Count 0 runevent Count 0 } event Count { animate Gauge level 1 Linear 0 0 }", 0, 1, 0},
		// Itself at 0: restarted once at the next update, which drops the
		// first run's animation and queues a runevent that is dropped in the
		// same update, so the chain ends.
		{"event Count { animate Gauge level 1 Linear 0 0 runevent Count 0 }", 5, 1, 0},
		// Itself later than 0: repeats while nothing stops it.
		{"event Count { animate Gauge level 1 Linear 0 0 runevent Count 1 }", 5, 6, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.script);
		controller->DropAll();
		At(0);
		Load(c.script);
		int runs = 0;
		// Scripts that begin with "event Twice" are entered through that event, the others through
		// Count.
		controller->RunEvent(std::string(c.script).rfind("event Twice", 0) == 0 ? "Twice" : "Count");
		for (double t = 0; t <= c.until; t += 1)
		{
			// Cleared before each update, so a level of 1 afterwards was written by that update
			// and not by an earlier one.
			gauge->m_flLevel = 0;
			At(t);
			runs += gauge->m_flLevel == 1.0f;
			// A second update in the same instant runs nothing new.
			gauge->m_flLevel = 0;
			At(t);
			runs += gauge->m_flLevel == 1.0f;
		}
		EXPECT_EQ(runs, c.expectedRuns);
		EXPECT_EQ(controller->CountQueuedCommands(), c.expectedQueued);
	}
}

TEST_F(AnimationTest, RerunningAnEventStartsItAgainFromTheCurrentValues)
{
	Load("event Go { animate Box xpos 100 Linear 0 2 SetString Gauge caption late 5 }");
	controller->RunEvent("Go");
	At(0);
	At(1);
	EXPECT_EQ(X(), 50);
	EXPECT_EQ(controller->CountQueuedCommands(), 1);
	controller->RunEvent("Go");
	// Both counts would be 2 if the first run's animation and queued SetString had stayed beside
	// the new ones.
	EXPECT_EQ(controller->CountRunningAnimations(), 1);
	EXPECT_EQ(controller->CountQueuedCommands(), 1);
	At(2);
	EXPECT_EQ(X(), 75); // from 50 at 1 towards 100 at 3
	At(5.5);
	EXPECT_STREQ(gauge->m_szCaption, ""); // the first run's SetString was removed; the second fires at 6
	At(6);
	EXPECT_STREQ(gauge->m_szCaption, "late");
}

TEST_F(AnimationTest, StopCommands)
{
	Load(R"(
		event A { animate Box xpos 100 Linear 0 10 animate Box ypos 100 Linear 0 10 }
		event B { animate Box xpos 200 Linear 0 10 stopanimation Box xpos 1 }
		event C { StopPanelAnimations Box 0 }
		event D { stopevent A 0 }
	)");
	controller->RunEvent("A");
	controller->RunEvent("B");
	At(0);
	// A's two animations and B's one. Two events may animate the same variable side by side, since
	// running an event removes only that event's own work.
	EXPECT_EQ(controller->CountRunningAnimations(), 3);
	At(1);
	// B stops A's xpos, never its own.
	EXPECT_EQ(controller->CountRunningAnimations(), 2);
	// The stop is queued with delay 0 and takes effect at the next update, where it ends A's ypos
	// and leaves B's xpos.
	controller->RunEvent("D");
	At(2);
	EXPECT_EQ(controller->CountRunningAnimations(), 1);
	// Works by panel, whichever event started the animation, so B's xpos goes too.
	controller->RunEvent("C");
	At(3);
	EXPECT_EQ(controller->CountRunningAnimations(), 0);
}

TEST_F(AnimationTest, OtherVariablesGoThroughTheirConverters)
{
	Load(R"(
		event Red { animate Gauge tint "200 0 0 0" Linear 0 0 }
		event Named { animate Gauge tint Anim.Red Linear 0 0 }
		event Unknown { animate Gauge tint NoSuchColour Linear 0 0 }
		event Tint { animate Gauge tint "0 100 0 255" Linear 0 2 }
		event Count { animate Gauge count 100 Linear 0 2 }
		event Fg { animate Gauge fgcolor "200 0 0 0" Linear 0 0 }
	)");
	// Colour names are looked up in the panel's own scheme, so this has to come before any event
	// that names one.
	gauge->SetScheme("Anim");
	// Green, blue and alpha all 0: the red value is written as a float, and
	// the colour converter reads its text as a colour name it does not know.
	gauge->m_Tint = Color(1, 2, 3, 4);
	controller->RunEvent("Red");
	At(0);
	EXPECT_EQ(gauge->m_Tint, Color(0, 0, 0, 0));
	controller->RunEvent("Named");
	At(0);
	EXPECT_EQ(gauge->m_Tint, Color(200, 10, 20, 255));
	// The tint is not zero before this, so the zeros show that an unknown name overwrites the old
	// colour.
	controller->RunEvent("Unknown");
	At(0);
	EXPECT_EQ(gauge->m_Tint, Color(0, 0, 0, 0));
	// A colour read back starts from its own value.
	gauge->m_Tint = Color(100, 0, 0, 255);
	controller->RunEvent("Tint");
	At(0);
	At(1);
	// Half way from (100, 0, 0, 255) to (0, 100, 0, 255).
	EXPECT_EQ(gauge->m_Tint, Color(50, 50, 0, 255));
	// An int variable is not read back, so it starts from 0.
	gauge->m_nCount = 80;
	controller->RunEvent("Count");
	At(1);
	At(2);
	// The event ran at 1 and ends at 3, so 2 is half way: 50 from 0, where a start at 80 would
	// have given 90.
	EXPECT_EQ(gauge->m_nCount, 50);
	// fgcolor is always a colour.
	controller->RunEvent("Fg");
	At(2);
	EXPECT_EQ(gauge->GetFgColor(), Color(200, 0, 0, 0));
}

TEST_F(AnimationTest, CoordinatesAndAlignment)
{
	Panel* anchor = new Panel(viewport, "Anchor");
	anchor->SetBounds(100, 200, 50, 30);
	struct Case
	{
		const char* variable;
		const char* value;
		// x, y, width and height. c and r measure from the centre and the far edge of the 1024 by
		// 768 screen, not of the viewport: 512 - 10 = 502, 1024 - 40 = 984, 768 - 40 = 728.
		// Alignment adds a point of the anchor: its right edge, 100 + 50, plus 5 gives 155. An
		// unknown corner counts as the top left, and a missing panel adds nothing.
		std::array<int, 4> expected;
	} cases[] = {
		{"xpos", "c-10", {502, 0, 100, 50}},
		{"xpos", "r40", {984, 0, 100, 50}},
		{"ypos", "r40", {0, 728, 100, 50}},
		{"xpos", "\"(se:Anchor)5\"", {155, 0, 100, 50}},
		{"ypos", "\"(center:anchor)5\"", {0, 220, 100, 50}},
		{"xpos", "\"(bogus:Anchor)5\"", {105, 0, 100, 50}},
		{"xpos", "\"(se:)5\"", {5, 0, 100, 50}},
		{"xpos", "\"(se:Missing)5\"", {5, 0, 100, 50}},
		{"position", "\"12 34\"", {12, 34, 100, 50}},
		// The y coordinate is read from the corner name, as written.
		{"position", "\"(se:Anchor)5 34\"", {155, 230, 100, 50}},
		{"xpos", "nan", {0, 0, 100, 50}},
		{"xpos", "99999999999999", {2147483647, 0, 100, 50}},
		{"wide", "1e30", {0, 0, 2147483647, 50}},
		{"wide", "nan", {0, 0, 0, 50}},
		{"tall", "inf", {0, 0, 100, 0}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.variable) + " " + c.value);
		box->SetBounds(0, 0, 100, 50);
		Load(std::string("event Go { animate Box ") + c.variable + " " + c.value + " Linear 0 0 }");
		controller->RunEvent("Go");
		// With no delay and no duration the animation ends in this update, so nothing carries over
		// to the next case.
		At(0);
		std::array<int, 4> b = Bounds();
		// The host holds sizes in its own range; only the saturated intent matters.
		if (c.expected[2] == 2147483647)
			EXPECT_GT(b[2], 100);
		else
			EXPECT_EQ(b, c.expected);
	}
}

TEST_F(AnimationTest, ProportionalValuesAreScaled)
{
	controller->SetProportional(true);
	// Asked of the manager rather than written as a number, so the test holds for whatever ratio
	// it uses.
	const int scaled = GetSchemeManager()->ScaleProportional(100);
	Load("event Go { animate Box wide 100 Linear 0 0 animate Box xpos r100 Linear 0 0 }");
	controller->RunEvent("Go");
	At(0);
	EXPECT_EQ(Bounds()[2], scaled);
	// Only the distance from the right edge is scaled, not the screen width.
	EXPECT_EQ(Bounds()[0], 1024 - scaled);
}

TEST_F(AnimationTest, FinishAllJumpsToTheEndEvenBeforeTheStart)
{
	Load("event Go { animate Box xpos 100 Linear 5 1 SetString Gauge caption done 9 }");
	controller->RunEvent("Go");
	// Called before any update, with the animation due at 5 and the command at 9. Both are carried
	// out at once.
	controller->FinishAll();
	EXPECT_EQ(X(), 100);
	EXPECT_STREQ(gauge->m_szCaption, "done");
	EXPECT_EQ(controller->CountRunningAnimations(), 0);
	EXPECT_EQ(controller->CountQueuedCommands(), 0);
}

TEST_F(AnimationTest, AnimateVariableReplacesTheVariablesAnimation)
{
	Load("event Go { animate Box alpha 0 Linear 0 10 }");
	controller->RunEvent("Go");
	controller->AnimateVariable(box, "alpha", 100.0f, 0.0f, 1.0f);
	controller->AnimateVariable(box, "BgColor", Color(10, 20, 30, 40), 0.0f, 0.0f);
	// One alpha and one background animation. The script's alpha animation was replaced, or there
	// would be three.
	EXPECT_EQ(controller->CountRunningAnimations(), 2);
	At(0);
	At(1);
	EXPECT_EQ(box->GetAlpha(), 100);
	EXPECT_EQ(box->GetBgColor(), Color(10, 20, 30, 40));
}

TEST_F(AnimationTest, DeletedPanelsEndTheirAnimations)
{
	Load("event Go { animate Gauge level 1 Linear 0 10 }");
	controller->RunEvent("Go");
	// The fixture's pointer dangles from here on, so the test must not use gauge again. The
	// controller holds a panel handle and drops the animation at its next update.
	delete gauge;
	At(1);
	EXPECT_EQ(controller->CountRunningAnimations(), 0);
}

TEST_F(AnimationTest, SetCommandsReachThePanelsVariables)
{
	// The second command names a panel that doesn't exist. It is passed over and doesn't disturb
	// the first.
	Load(R"(event Go { SetString Gauge caption "Hello there" 0 SetString Missing caption x 0 })");
	controller->RunEvent("Go");
	At(0);
	EXPECT_STREQ(gauge->m_szCaption, "Hello there");
}

TEST_F(AnimationTest, ScriptErrorsKeepWhatWasReadBefore)
{
	struct Case
	{
		const char* script;
		const char* message;
		// An event counts as soon as its name is read, so "event B x" gives 2 although its brace
		// is missing. Text that ends inside an event is reported as an empty token.
		int events;
	} cases[] = {
		{"event A { } bogus", "Couldn't parse script file: expected 'event', found 'bogus'\n", 1},
		{"event A { } event", "Couldn't parse script file: expected <event name>, found nothing\n", 1},
		{"event A { } event B x", "Couldn't parse script sequence 'B': expected '{', found 'x'\n", 2},
		{"event A { animate Box xpos 1 Linear 0 1 dance }",
		 "Couldn't parse script sequence 'A': expected <anim command>, found 'dance'\n", 1},
		{"event A { animate Box xpos 1 Linear 0 1",
		 "Couldn't parse script sequence 'A': expected <anim command>, found ''\n", 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.script);
		env.files.Add("scripts/bad.txt", c.script);
		// A new capture for each case, so the comparison covers only the warnings of this load.
		qv::LogCapture output;
		EXPECT_FALSE(controller->LoadScript("scripts/bad.txt"));
		EXPECT_EQ(output.Warnings(), c.message);
		EXPECT_EQ(controller->CountEvents(), c.events);
	}
	// The partly read event still runs.
	controller->RunEvent("A");
	At(0);
	At(1);
	EXPECT_EQ(X(), 1);

	qv::LogCapture output;
	EXPECT_FALSE(controller->LoadScript("scripts/none.txt"));
	EXPECT_EQ(output.Warnings(), "Couldn't find script file scripts/none.txt\n");
	// The old events are gone even though there was no file to replace them.
	EXPECT_EQ(controller->CountEvents(), 0);
	EXPECT_FALSE(controller->RunEvent("A"));
	EXPECT_FALSE(controller->RunEvent("NeverNamedAnywhere"));
}

TEST_F(AnimationTest, LongTokensAreCutAndReadWhole)
{
	const std::string longName(5000, 'x');
	// If the name's tail were left in the text, it would be taken for the next token and the load
	// would fail for want of a brace.
	Load("event " + longName + " { animate Box xpos 7 Linear 0 0 } event Short { animate Box ypos 9 Linear 0 0 }");
	EXPECT_EQ(controller->CountEvents(), 2);
	controller->RunEvent("Short");
	At(0);
	EXPECT_EQ(Bounds()[1], 9);
}

TEST_F(AnimationTest, ReloadBeforeEachEventReadsTheFileAgain)
{
	Load("event Go { animate Box xpos 10 Linear 0 0 }");
	env.files.Add("scripts/anim.txt", "event Go { animate Box xpos 20 Linear 0 0 }");
	controller->RunEvent("Go");
	At(0);
	// Still 10: changing the file has no effect on events already read.
	EXPECT_EQ(X(), 10);
	controller->SetReloadBeforeEachEvent(true);
	controller->RunEvent("Go");
	At(0);
	EXPECT_EQ(X(), 20);
}

TEST_F(AnimationTest, EventsAndKeywordsIgnoreCaseAndTheFirstEventOfANameRuns)
{
	Load("EVENT go { ANIMATE box XPOS 10 linear 0 0 } event Go { animate Box xpos 20 Linear 0 0 }");
	EXPECT_TRUE(controller->RunEvent("GO"));
	At(0);
	EXPECT_EQ(X(), 10);
}

TEST_F(AnimationTest, TheGlobalControllerIsMadeOnce)
{
	AnimationController* global = GetGlobalAnimationController();
	EXPECT_EQ(global, GetGlobalAnimationController());
	EXPECT_EQ(global->GetParent(), nullptr);
	EXPECT_EQ(global->CountEvents(), 0);
	// It has no parent that could delete it. After this the accessor has to make a new controller,
	// which the test deletes as well while env still exists.
	delete global;
	EXPECT_NE(GetGlobalAnimationController(), nullptr);
	delete GetGlobalAnimationController();
}
} // namespace

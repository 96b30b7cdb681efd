/*
 * Checks the scene text reader and writer by parsing fixtures and short inline texts, then looking
 * at the resulting scene, the logged warnings and the text written back. Most tests go through the
 * shared Parse and Write helpers; those about malformed or cut-off input drive a tokenizer
 * directly, so that they control the exact buffer and can look at the token where reading stopped.
 * The expected numbers are those left after the scene has been reconciled, so an event's times may
 * differ from the ones in its text. Warnings are part of the result: well-formed input has to stay
 * quiet, and broken input has to name its problem.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "platform/testing/qv_testing.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreochannel.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/flexanimationtrack.h"
#include "server/scenes/scenes_test_util.h"

namespace
{

using scenetest::Parse;
using scenetest::Write;

// Reads in binary so that line ends reach the parser exactly as stored. A file that cannot be
// opened gives an empty string.
std::string ReadFixture(const char* name)
{
	std::ifstream in(qv::SourceDir() + "/server/scenes/testdata/" + name, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

const char* const kFixtures[] = {"office_greeting.vcd", "gestures.vcd", "flex.vcd", "loops_sections.vcd"};

// Returns the first event in scene order whose name matches exactly, case included, or null when
// there is none.
CChoreoEvent* FindEvent(CChoreoScene& scene, const char* name)
{
	for (int i = 0; i < scene.GetNumEvents(); ++i)
		if (!strcmp(scene.GetEvent(i)->GetName(), name))
			return scene.GetEvent(i);
	return nullptr;
}

// Compares the first writing with the writing of its own re-read, so a fixture may use any spacing
// or property order the reader takes.
TEST(SceneText, FixturesSurviveWriteAndReadByteForByte)
{
	for (const char* name : kFixtures)
	{
		SCOPED_TRACE(name);
		const std::string text = ReadFixture(name);
		// A fixture that could not be read would give an empty scene and let the rest of the loop
		// pass without testing anything.
		ASSERT_FALSE(text.empty());
		qv::LogCapture log;
		bool complete = false;
		auto first = Parse(text, &complete);
		ASSERT_TRUE(first);
		EXPECT_TRUE(complete);
		EXPECT_EQ("", log.Warnings());

		const std::string written = Write(*first);
		auto second = Parse(written, &complete);
		ASSERT_TRUE(second);
		EXPECT_TRUE(complete);
		EXPECT_EQ(written, Write(*second));

		// An item lost in the first writing would be missing from both texts and leave them equal;
		// the counts against the first scene reveal it.
		EXPECT_EQ(first->GetNumActors(), second->GetNumActors());
		EXPECT_EQ(first->GetNumChannels(), second->GetNumChannels());
		EXPECT_EQ(first->GetNumEvents(), second->GetNumEvents());
	}
}

TEST(SceneText, CarriageReturnLineEndsReadLikeLineFeedsWhereEveryLineGivesItsValues)
{
	// A carriage return leaves a token available: a line that gives every value it may take reads
	// the same, one that stops short takes the next line's first word. These two give all theirs.
	for (const char* name : {"office_greeting.vcd", "flex.vcd"})
	{
		SCOPED_TRACE(name);
		const std::string lf = ReadFixture(name);
		std::string crlf;
		for (char c : lf)
		{
			// Turns each "\n" into "\r\n", so both scenes come from the same words and differ only
			// in line ends.
			if (c == '\n')
				crlf += '\r';
			crlf += c;
		}
		auto a = Parse(lf);
		auto b = Parse(crlf);
		ASSERT_TRUE(a && b);
		EXPECT_EQ(Write(*a), Write(*b));
	}
	// After 0.5 the carriage return counts as an available token, so "param" is taken as the end
	// time. "p" is then an unknown property and is skipped, which leaves the parameters empty.
	auto shortLine = Parse("event generic e {\r\n time 0.5\r\n param \"p\"\r\n}\r\n");
	ASSERT_TRUE(shortLine);
	EXPECT_STREQ("", shortLine->GetEvent(0)->GetParameters()) << "\"param\" was read as the end time";
}

// Covers captions, actor and channel settings, and the scene-wide values that follow them in one
// speech scene.
TEST(SceneText, SpeechFixtureReadsCaptionsAndSettings)
{
	// The scene is given a file name under scenes/office; the combined sound name expected further
	// down lies under sound/combined/office.
	auto scene = Parse(ReadFixture("office_greeting.vcd"), nullptr, nullptr, "scenes/office/lobby_greet.vcd");
	ASSERT_TRUE(scene);
	CChoreoEvent* h1 = FindEvent(*scene, "hello_1");
	CChoreoEvent* h2 = FindEvent(*scene, "hello_2");
	CChoreoEvent* h3 = FindEvent(*scene, "hello_3");
	CChoreoEvent* aside = FindEvent(*scene, "aside");
	ASSERT_TRUE(h1 && h2 && h3 && aside);

	EXPECT_EQ(CChoreoEvent::CC_MASTER, h1->GetCloseCaptionType());
	// The master's slave count and last end time are filled in by the reconcile pass at the end of
	// reading, not taken from a property of the event.
	EXPECT_EQ(2, h1->GetNumSlaves());
	EXPECT_FLOAT_EQ(5.25f, h1->GetLastSlaveEndTime());
	EXPECT_EQ(CChoreoEvent::CC_SLAVE, h2->GetCloseCaptionType());
	EXPECT_TRUE(h2->IsUsingCombinedFile());
	EXPECT_TRUE(h2->IsSuppressingCaptionAttenuation());
	EXPECT_TRUE(h1->IsCombinedUsingGenderToken());
	char token[64];
	EXPECT_FALSE(h3->GetPlaybackCloseCaptionToken(token, sizeof(token)));
	EXPECT_FALSE(aside->IsUsingCombinedFile());
	char combined[256];
	ASSERT_TRUE(h1->ComputeCombinedBaseFileName(combined, sizeof(combined), true));
	EXPECT_STREQ("sound/combined/office/kendra_greeting_$gender.wav", combined);

	CChoreoEvent* look = FindEvent(*scene, "player");
	// A negative angle shows that the sign survives the integer read.
	EXPECT_EQ(-10, look->GetPitch());
	EXPECT_EQ(15, look->GetYaw());

	CChoreoActor* kendra = scene->FindActor("kendra");
	ASSERT_TRUE(kendra);
	EXPECT_STREQ("models/office/kendra.mdl", kendra->GetMienwrightModelName());
	EXPECT_STREQ("look at", kendra->GetChannel(1)->GetName());
	CChoreoActor* visitor = scene->FindActor("Visitor");
	// Actor and channel each have their own "active" entry, so both are checked.
	EXPECT_FALSE(visitor->GetActive());
	EXPECT_FALSE(visitor->GetChannel(0)->GetActive());

	EXPECT_STREQ("maps/office_lobby.bsp", scene->GetMapname());
	EXPECT_EQ(30, scene->GetSceneFPS());
	EXPECT_TRUE(scene->IsUsingFrameSnap());
	EXPECT_EQ(4, scene->GetSceneRampCount());
	EXPECT_EQ(90, scene->GetScaleSetting("cchoreoview"));
	// 100 is also what a name without a stored setting gives, as "View" does in the writer test
	// below.
	EXPECT_EQ(100, scene->GetScaleSetting("SceneRampTool"));
	EXPECT_EQ(100, scene->GetScaleSetting("ExpressionTool"));
}

// Covers events whose times depend on other events or tags, along with the tag lists and both
// kinds of ramp.
TEST(SceneText, GestureFixtureReadsTagsAndTiming)
{
	auto scene = Parse(ReadFixture("gestures.vcd"));
	ASSERT_TRUE(scene);
	CChoreoEvent* wave = FindEvent(*scene, "wave");
	ASSERT_TRUE(wave);
	EXPECT_FLOAT_EQ(0.0f, wave->GetStartTime()); // the first gesture begins with the scene
	EXPECT_EQ(2, wave->GetNumAbsoluteTags(CChoreoEvent::PLAYBACK));
	EXPECT_FLOAT_EQ(0.7f, wave->GetAbsoluteTag(CChoreoEvent::SHIFTED, 1)->GetPercentage());
	float seqdur = 0.0f;
	// The duration comes back through the reference, and the return value tells whether the event
	// has one.
	EXPECT_TRUE(wave->GetGestureSequenceDuration(seqdur));
	EXPECT_NEAR(1.333333f, seqdur, 1e-6);

	CChoreoEvent* point = FindEvent(*scene, "point");
	EXPECT_FLOAT_EQ(2.0f, point->GetStartTime()); // at the speech's "point_up" tag
	EXPECT_FLOAT_EQ(3.0f, point->GetEndTime());
	CChoreoEvent* smirk = FindEvent(*scene, "smirk");
	EXPECT_FLOAT_EQ(4.0f, smirk->GetStartTime());
	EXPECT_EQ(2, smirk->GetRampCount());

	CChoreoEvent* walk = FindEvent(*scene, "to_desk");
	EXPECT_STREQ("Walk", walk->GetParameters2());
	EXPECT_FLOAT_EQ(48.5f, walk->GetDistanceToTarget());
	EXPECT_TRUE(walk->IsResumeCondition());

	CChoreoEvent* face = FindEvent(*scene, "face_player");
	EXPECT_TRUE(face->IsLockBodyFacing());
	ASSERT_EQ(3, face->GetRampCount()); // legacy ramp expanded over 1.5 seconds
	// With values 0.8 0.9 1 the reader gives 1.5 * (1 - 0.8) = 0.3 for the first sample and 1.5 *
	// 1 = 1.5 for the last, with the middle one halfway at 0.9.
	EXPECT_NEAR(0.3f, face->GetRamp(0)->flTime, 1e-5);
	EXPECT_NEAR(0.9f, face->GetRamp(1)->flTime, 1e-5);
	EXPECT_NEAR(1.5f, face->GetRamp(2)->flTime, 1e-5);
	// All three samples of an expanded ramp carry its middle value, which here happens to equal
	// the middle time.
	EXPECT_FLOAT_EQ(0.9f, face->GetRamp(1)->flValue);
}

// Covers track options, combo tracks with two sample lists, and both ways of giving sample times.
TEST(SceneText, FlexFixtureReadsTracks)
{
	auto scene = Parse(ReadFixture("flex.vcd"));
	ASSERT_TRUE(scene);
	CChoreoEvent* worried = FindEvent(*scene, "worried");
	ASSERT_TRUE(worried);
	ASSERT_EQ(3, worried->GetNumFlexAnimationTracks()); // the empty disabled track is dropped
	EXPECT_EQ(nullptr, worried->FindFlexAnimationTrack("smile"));

	CFlexAnimationTrack* raiser = worried->FindFlexAnimationTrack("INNER_RAISER");
	ASSERT_TRUE(raiser);
	EXPECT_TRUE(raiser->IsComboType());
	EXPECT_TRUE(raiser->IsTrackActive());
	EXPECT_FLOAT_EQ(-1.0f, raiser->GetMin(0));
	ASSERT_EQ(3, raiser->GetNumSamples(0));
	EXPECT_FLOAT_EQ(1.0f, raiser->GetSample(1, 0)->flTime); // fraction 0.5 of 2 seconds
	// The second argument of these calls picks the list: 0 for the first block of a combo track, 1
	// for the second.
	ASSERT_EQ(1, raiser->GetNumSamples(1));
	EXPECT_FLOAT_EQ(0.75f, raiser->GetSample(0, 1)->flValue);
	EXPECT_NEAR(1.0f * 0.25f * 2.0f, raiser->GetFlexControllerValue(2.0f, 0), 1e-5);

	CFlexAnimationTrack* lip = worried->FindFlexAnimationTrack("lip_bite");
	ASSERT_TRUE(lip);
	// A disabled track survives only if its first list has samples, which sets this one apart from
	// the dropped "smile".
	EXPECT_FALSE(lip->IsTrackActive());

	ASSERT_EQ(2, worried->GetNumTimingTags());
	EXPECT_STREQ("frown", worried->GetTimingTag(0)->GetName());
	// The lock flag is the third item of a timing tag, and any nonzero number sets it.
	EXPECT_TRUE(worried->GetTimingTag(1)->GetLocked());

	CChoreoEvent* relief = FindEvent(*scene, "relief");
	CFlexAnimationTrack* blink = relief->GetFlexAnimationTrack(0);
	EXPECT_FLOAT_EQ(0.2f, blink->GetSample(1)->flTime); // seconds as written
	EXPECT_FLOAT_EQ(2.0f, blink->GetMax(0));
	EXPECT_NEAR(2.0f, blink->GetFracIntensity(3.7f, 0), 1e-5);
}

TEST(SceneText, LoopAndSectionFixture)
{
	auto scene = Parse(ReadFixture("loops_sections.vcd"));
	ASSERT_TRUE(scene);
	// 240 is also the highest rate the reader lets through.
	EXPECT_EQ(240, scene->GetSceneFPS());
	EXPECT_TRUE(scene->IsUsingFrameSnap());
	CChoreoEvent* loop = FindEvent(*scene, "repeat_intro");
	EXPECT_EQ(3, loop->GetLoopCount());
	CChoreoEvent* pause = FindEvent(*scene, "wait_for_player");
	EXPECT_STREQ("automate Resume 1.5", pause->GetParameters2());
	// An end time of -1 in the text stands for an event without an end.
	EXPECT_FALSE(pause->HasEndTime());
	CChoreoEvent* mystery = FindEvent(*scene, "mystery");
	// An unknown type name does not lose the event: it is kept as unspecified, and its properties
	// are read as usual.
	EXPECT_EQ(CChoreoEvent::UNSPECIFIED, mystery->GetType());
	EXPECT_STREQ("whatever", mystery->GetParameters());
	EXPECT_FLOAT_EQ(2.0f, mystery->GetEndTime()); // read after the unknown tokens were skipped
	CChoreoEvent* custom = FindEvent(*scene, "custom");
	EXPECT_FLOAT_EQ(1.5f, custom->GetEndTime());
	EXPECT_STREQ("AI_GameText", custom->GetParameters());
	CChoreoEvent* sub = FindEvent(*scene, "reprimand");
	EXPECT_TRUE(sub->IsFixedLength());
	EXPECT_STREQ("scenes/office/guard_reprimand.vcd", sub->GetParameters());
	// The writer gives such an event the type name "unspecified", so the original word is not
	// preserved.
	EXPECT_NE(std::string::npos, Write(*scene).find("event unspecified \"mystery\""));
}

// ---- reader value rules -------------------------------------------------------------

struct ValueCase
{
	const char* label;
	// Has to be readable to its end without a warning, because the loop over the cases demands
	// both.
	const char* text;
	// Runs on the scene after reading and reconciling. std::function lets entries with and without
	// a capture share one table.
	std::function<void(CChoreoScene&)> check;
};

// Each entry pins down one rule for odd but accepted values: defaults, limits, repeated entries
// and unknown names. None of these may cause a warning, which separates them from the malformed
// texts further down.
TEST(SceneText, ReaderValueRules)
{
	// Shorthand for the first event of a scene. The entries capture it by reference, which holds
	// because they run before this function returns.
	auto event = [](CChoreoScene& s) { return s.GetEvent(0); };
	const ValueCase cases[] = {
		{"single time beyond default end", "event generic e {\n time 2.5\n}",
		 [&](CChoreoScene& s)
		 {
			 // The reader passes the default end of 1.0, which lies before the start; the event
			 // must come out with zero length and not end before it begins.
			 EXPECT_FLOAT_EQ(2.5f, event(s)->GetStartTime());
			 EXPECT_FLOAT_EQ(2.5f, event(s)->GetEndTime());
		 }},
		{"single time before default end", "event generic e { time 0.5\n }",
		 [&](CChoreoScene& s) { EXPECT_FLOAT_EQ(1.0f, event(s)->GetEndTime()); }},
		// Nothing after the value is skipped: a blank before the line end (or before a comment) leaves a
		// token available, so the next line's first word is read as the end time.
		{"single time then trailing blanks", "event generic e {\n time 0.5   \n param \"p\" }",
		 [&](CChoreoScene& s) { EXPECT_STREQ("", event(s)->GetParameters()); }},
		{"single time then comment", "event generic e {\n time 0.5 // half\n param \"p\" }",
		 [&](CChoreoScene& s) { EXPECT_STREQ("", event(s)->GetParameters()); }},
		{"point event", "event generic e { time 2 -1 }",
		 [&](CChoreoScene& s) { EXPECT_FALSE(event(s)->HasEndTime()); }},
		{"fps below range", "fps 5", [](CChoreoScene& s) { EXPECT_EQ(10, s.GetSceneFPS()); }},
		{"fps above range", "fps 500", [](CChoreoScene& s) { EXPECT_EQ(240, s.GetSceneFPS()); }},
		{"fps not a number", "fps many", [](CChoreoScene& s) { EXPECT_EQ(10, s.GetSceneFPS()); }},
		{"snap other than on", "snap on snap yes", [](CChoreoScene& s) { EXPECT_FALSE(s.IsUsingFrameSnap()); }},
		{"last mapname wins", "mapname a mapname \"b c\"",
		 [](CChoreoScene& s) { EXPECT_STREQ("b c", s.GetMapname()); }},
		{"scale settings below 1", "scalesettings { \"a\" \"0\" \"b\" \"-3\" \"c\" \"1\" \"A\" \"7\" }",
		 [](CChoreoScene& s)
		 {
			 // Four entries make three settings, since "a" and "A" are the same name. Its 0 first
			 // became 100 and was then replaced by 7.
			 EXPECT_EQ(3, s.GetNumScaleSettings());
			 EXPECT_EQ(7, s.GetScaleSetting("a"));
			 EXPECT_EQ(100, s.GetScaleSetting("b"));
			 EXPECT_EQ(1, s.GetScaleSetting("c"));
		 }},
		{"legacy ramp of ones", "event generic e { time 0 2 ramp 1 1 1 }",
		 [&](CChoreoScene& s) { EXPECT_EQ(0, event(s)->GetRampCount()); }},
		{"legacy ramp", "event generic e { time 0 2\n ramp 0.5 0.8 0.5\n }",
		 [&](CChoreoScene& s)
		 {
			 // Over 2 seconds, "ramp 0.5 0.8 0.5" puts the first sample at 2 * (1 - 0.5) = 1 and
			 // the last at 2 * 0.5 = 1, so the midpoint is 1 too. All three are kept although
			 // their times coincide.
			 ASSERT_EQ(3, event(s)->GetRampCount());
			 for (int i = 0; i < 3; ++i)
			 {
				 EXPECT_FLOAT_EQ(1.0f, event(s)->GetRamp(i)->flTime);
				 EXPECT_FLOAT_EQ(0.8f, event(s)->GetRamp(i)->flValue);
			 }
		 }},
		{"legacy ramp with missing values", "event generic e {\n time 0 2\n ramp 0.5\n }",
		 [&](CChoreoScene& s)
		 {
			 // The two missing values count as 1, so the first sample is at 2 * (1 - 0.5) = 1 and
			 // the last at 2 * 1 = 2.
			 ASSERT_EQ(3, event(s)->GetRampCount());
			 EXPECT_FLOAT_EQ(1.0f, event(s)->GetRamp(0)->flTime);
			 EXPECT_FLOAT_EQ(2.0f, event(s)->GetRamp(2)->flTime);
		 }},
		{"legacy ramp loses to event_ramp", "event generic e { time 0 2 event_ramp { 1 0.5 } ramp 0.5 0.8 0.5 }",
		 [&](CChoreoScene& s) { EXPECT_EQ(1, event(s)->GetRampCount()); }},
		{"unknown type", "event Juggle e { }",
		 [&](CChoreoScene& s) { EXPECT_EQ(CChoreoEvent::UNSPECIFIED, event(s)->GetType()); }},
		{"unknown property skipped", "event speak e { wobble 3 4 param \"snd\" cctoken tok }",
		 [&](CChoreoScene& s)
		 {
			 // "wobble", "3" and "4" are each passed over as an unknown property, so reading is
			 // back in step at "param".
			 EXPECT_STREQ("snd", event(s)->GetParameters());
			 EXPECT_STREQ("tok", event(s)->GetCloseCaptionToken());
		 }},
		{"unknown cctype", "event speak e { cctype \"cc_loud\" }",
		 [&](CChoreoScene& s) { EXPECT_EQ(CChoreoEvent::CC_MASTER, event(s)->GetCloseCaptionType()); }},
		{"negative loop count", "event loop e { loopcount \"-4\" }",
		 [&](CChoreoScene& s) { EXPECT_EQ(-1, event(s)->GetLoopCount()); }},
		{"repeated flexanimations replace tracks",
		 "event flexanimation e { time 0 1 flexanimations { a { 0 1 } } flexanimations { b { 0 1 } } }",
		 [&](CChoreoScene& s)
		 {
			 // The second block starts by clearing the tracks, so only "b" is left.
			 ASSERT_EQ(1, event(s)->GetNumFlexAnimationTracks());
			 EXPECT_STREQ("b", event(s)->GetFlexAnimationTrack(0)->GetFlexControllerName());
		 }},
		// Read before the event has its end, a fraction scales by a negative length: the sample falls before
		// the event's start and is dropped.
		{"flex fractions need the time first", "event flexanimation e { flexanimations { a { 0.5 1 } } time 0 2 }",
		 [&](CChoreoScene& s)
		 {
			 ASSERT_EQ(1, event(s)->GetNumFlexAnimationTracks());
			 EXPECT_EQ(0, event(s)->GetFlexAnimationTrack(0)->GetNumSamples(0));
		 }},
		{"long names are cut",
		 "event generic "
		 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
		 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa { }",
		 [&](CChoreoScene& s) { EXPECT_EQ(127u, strlen(event(s)->GetName())); }},
	};
	for (const ValueCase& c : cases)
	{
		SCOPED_TRACE(c.label);
		// A new capture for each case keeps one case's warnings from counting against the next.
		qv::LogCapture log;
		bool complete = false;
		auto scene = Parse(c.text, &complete);
		ASSERT_TRUE(scene);
		// Reading must have reached the end of the text, not stopped at an unknown top-level
		// token.
		EXPECT_TRUE(complete);
		EXPECT_EQ("", log.Warnings());
		c.check(*scene);
	}
}

// ---- malformed text ----------------------------------------------------------------

TEST(SceneText, MalformedFilesAreReportedAndNeverOverrun)
{
	// An empty message means that no warning at all may appear. "complete" is false only where an
	// unknown token at the top level stops the reader; a block cut off by the end of data still
	// counts as fully read.
	struct
	{
		const char* label;
		const char* text;
		const char* message; // expected in the warnings
		bool complete;       // the whole text was read
	} cases[] = {
		{"empty", "", "", true},
		{"comment only", "// Choreo version 1\n", "", true},
		{"unknown top-level keyword first", "scenery { }", "unexpected token scenery\n", false},
		{"unknown keyword after an actor", "actor a { channel c { event speak s { time 0 1 } } }\nbogus\nactor b { }",
		 "unexpected token bogus\n", false},
		{"event without brace", "event speak s time 0 1 }", "expecting {\n", true},
		{"actor without brace", "actor a channel c { } }", "expecting channel got c\n", false},
		{"actor with stray token", "actor a { hat channel c { } }", "expecting channel got hat\n", true},
		{"channel with stray token", "actor a { channel c { shoe } }", "expecting event got shoe\n", true},
		{"truncated event", "actor a { channel c { event speak s { time 0 1", "expecting more tokens!", true},
		{"truncated event after keyword", "event speak s { param", "expecting more tokens!", true},
		{"truncated event header", "event", "expecting more tokens!", true},
		{"truncated actor", "actor a { channel c {", "", true},
		{"truncated tags", "event speak s { time 0 1 tags { t 0.5", "expecting relative tag\n", true},
		{"truncated timing tags", "event flexanimation s { flextimingtags { t 0.5 1", "expecting relative tag\n",
		 true},
		{"bad absolute tag base", "event gesture g { absolutetags cycle_time { a 0.5 b 0.6 } param \"x\" }",
		 "expecting valid tag type!!!", true},
		{"truncated absolute tags", "event gesture g { absolutetags playback_time { a 0.5", "expecting relative tag\n",
		 true},
		{"truncated flex block", "event flexanimation f { time 0 1 flexanimations {", "expecting flex animation data\n",
		 true},
		{"truncated flex samples", "event flexanimation f { time 0 1 flexanimations { jaw combo { 0 1 } { 0.5",
		 "expecting flex animation data\n", true},
		{"flex list without brace", "event flexanimation f { time 0 1 flexanimations { jaw 0 1 } } }", "expecting {\n",
		 true},
		{"truncated event ramp", "event generic e { time 0 1 event_ramp { 0.5 1", "expecting ramp data\n", true},
		{"truncated scene ramp", "scene_ramp { 0.5", "expecting ramp data\n", true},
		{"truncated scale settings", "scalesettings { \"a\"", "expecting scalesettings data\n", true},
		{"ramp without brace", "scene_ramp 0 1 }", "expecting ramp data\n", true},
		{"unterminated quote", "actor \"a { channel", "expecting {", true},
		{"binary junk", "actor \x01\x02\xff\xfe { \x7f event \x80", "expecting channel got ", true},
	};
	// Bad input can set off several messages. In "actor a channel c { } }" "channel" is taken as
	// the missing brace, "c" and "{" are reported as entries, the first "}" closes the actor, and
	// the second is an unknown top-level token that ends reading.
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.label);
		qv::LogCapture log;
		// A heap copy without a terminator: the reader must stop at the length.
		std::vector<char> text(c.text, c.text + strlen(c.text));
		// The tokenizer is declared before the scene, which keeps a pointer to it, and so outlives
		// it.
		CSceneTokenProcessor tokenizer;
		tokenizer.SetBuffer(scenetest::TextEngine(), text.data(), text.size());
		std::unique_ptr<CChoreoScene> scene(ChoreoLoadScene("scenes/bad.vcd", nullptr, &tokenizer, nullptr));
		ASSERT_NE(scene, nullptr) << "reading never fails as a whole";
		// Reading stops early only at an unknown token, which stays current.
		EXPECT_EQ(c.complete, tokenizer.CurrentToken()[0] == '\0');
		// The message only has to occur somewhere in the log, because one mistake often leads to
		// further reports.
		if (c.message[0])
			EXPECT_NE(std::string::npos, log.Warnings().find(c.message)) << log.Warnings();
		else
			EXPECT_EQ("", log.Warnings());
	}
}

// A stop in the middle must not throw away earlier actors or leave their events unreconciled.
TEST(SceneText, StoppingEarlyKeepsAndReconcilesWhatWasRead)
{
	qv::LogCapture log;
	bool complete = true;
	// "@@@" is no top-level keyword, so actor "b" after it is never reached.
	auto scene = Parse(R"(
actor "a" { channel "c" {
  event speak "one" { time 0 1 param "s1" cctoken "t" }
  event speak "two" { time 1 2 param "s2" cctoken "T" }
} }
@@@
actor "b" { }
)",
					   &complete);
	ASSERT_TRUE(scene);
	EXPECT_FALSE(complete);
	EXPECT_EQ(nullptr, scene->FindActor("b"));
	// The caption tokens "t" and "T" differ only in case and still form one group, with "two" as
	// the slave of "one". That grouping is made after reading, so it proves that reconciling ran.
	EXPECT_EQ(1, FindEvent(*scene, "one")->GetNumSlaves());

	CChoreoScene direct(nullptr);
	CSceneTokenProcessor tokenizer;
	// The frame rate is stored as soon as it is read, before "oops" stops the reader.
	tokenizer.SetBuffer(scenetest::TextEngine(), "fps 30 oops");
	EXPECT_TRUE(direct.ParseFromBuffer("x.vcd", &tokenizer)) << "what was read stays; the answer is always true";
	EXPECT_EQ(30, direct.GetSceneFPS());
	// The same scene and tokenizer are used again, this time with no text at all.
	tokenizer.SetBuffer(scenetest::TextEngine(), "");
	EXPECT_TRUE(direct.ParseFromBuffer("x.vcd", &tokenizer));
}

// Cuts a valid file at many points, so that the end of data falls inside names, numbers, quotes
// and nested blocks.
TEST(SceneText, EveryTruncationOfAFixtureLoadsWithoutOverrun)
{
	const std::string text = ReadFixture("gestures.vcd");
	qv::LogCapture log; // keeps the expected warnings off the console
	// Lengths go up in steps of three, from the empty text upwards, which keeps the number of
	// parses down.
	for (size_t len = 0; len <= text.size(); len += 3)
	{
		// The vector holds just the prefix, with no terminator after it, so the reader has only
		// the given length to go by.
		std::vector<char> prefix(text.begin(), text.begin() + len);
		CSceneTokenProcessor tokenizer;
		tokenizer.SetBuffer(scenetest::TextEngine(), prefix.data(), prefix.size());
		std::unique_ptr<CChoreoScene> scene(ChoreoLoadScene("t.vcd", nullptr, &tokenizer, nullptr));
		ASSERT_NE(scene, nullptr);
		std::string written;
		// Writing the half-read scene as well shows that events and tracks left incomplete can
		// still be walked. Even the empty prefix must give some text.
		scene->WriteToText(written);
		EXPECT_FALSE(written.empty());
	}
}

// ---- writer ------------------------------------------------------------------

TEST(SceneText, WriterLayout)
{
	// The input is deliberately compact and out of order, because the writer has its own order:
	// scene-level events come before actors, and playback tags before shifted ones. "nod" is
	// written with 0 to 0.5 but hangs on tag "a" at half of "line", so it moves to 0.5 + 0.5 * 1.5
	// = 1.25 and keeps its length.
	auto scene = Parse(R"(
event section "pause" { time 1 -1 param "noaction" }
actor "mira"
{
  channel "audio"
  {
    event speak "line"
    {
      time 0.5 2
      param "mira.hi"
      tags { "a" 0.5 }
      cctoken "hi"
      cc_noattenuate
    }
    event gesture "g"
    {
      time 0 1
      param "wave"
      param2 "fast"
      pitch 5 yaw -3 resumecondition lockbodyfacing distancetotarget 12.345 fixedlength
      event_ramp { 0.25 0.5 }
      flextimingtags { "blink" 0.5 1 }
      absolutetags shifted_time { "x" 0.2 }
      absolutetags playback_time { "x" 0.1 }
      sequenceduration 0.75
      flexanimations samples_use_time { "jaw" disabled combo { 0.5 1 } { } "lip" { } }
    }
    event expression "nod" { time 0 0.5 param "yes" relativetag "a" "mira.hi" }
    active 0
  }
}
event loop "again" { time 3 -1 loopcount 2 }
)");
	ASSERT_TRUE(scene);
	// Asking for a setting that does not exist creates it with 100, which is why "View" appears in
	// the expected text.
	scene->GetScaleSetting("View");
	// Some lines here have no counterpart in the input: "fixedlength" and "cctype" on the speak
	// event, the empty param of the loop, and the closing fps and snap values. The distance 12.345
	// comes out with two decimals as 12.35.
	const char* expected = R"(// Choreo version 1
event section "pause"
{
  time 1.000000 -1.000000
  param "noaction"
}
event loop "again"
{
  time 3.000000 -1.000000
  param ""
  loopcount "2"
}
actor "mira"
{
  channel "audio"
  {
    event speak "line"
    {
      time 0.500000 2.000000
      param "mira.hi"
      fixedlength
      tags
      {
        "a" 0.500000
      }
      cctype "cc_master"
      cctoken "hi"
      cc_noattenuate
    }
    event gesture "g"
    {
      time 0.000000 1.000000
      param "wave"
      param2 "fast"
      event_ramp
      {
        0.2500 0.5000
      }
      pitch "5"
      yaw "-3"
      resumecondition
      lockbodyfacing
      distancetotarget 12.35
      fixedlength
      flextimingtags
      {
        "blink" 0.500000 1
      }
      absolutetags playback_time
      {
        "x" 0.100000
      }
      absolutetags shifted_time
      {
        "x" 0.200000
      }
      sequenceduration 0.750000
      flexanimations samples_use_time
      {
        "jaw" disabled combo
        {
          0.5000 1.0000
        }
        {
        }
        "lip"
        {
        }
      }
    }
    event expression "nod"
    {
      time 1.250000 1.750000
      param "yes"
      relativetag "a" "mira.hi"
    }
    active "0"
  }
}

scalesettings
{
  "View" "100"
}
fps 60
snap off
)";
	// The whole text is compared, so a change in order, indentation or number of decimals shows up
	// here.
	EXPECT_EQ(expected, Write(*scene));
}

// Covers saving a whole scene and exporting a marked part of it, using a file system held in
// memory.
TEST(SceneText, FilesGoThroughTheFileSystem)
{
	auto scene = Parse(ReadFixture("office_greeting.vcd"));
	ASSERT_TRUE(scene);
	scenetest::MemoryFileSystem fs;
	ASSERT_TRUE(scene->SaveToFile(&fs, "scenes/out.vcd"));
	// The file is opened in text mode for writing.
	EXPECT_EQ("wt", fs.lastMode);
	EXPECT_EQ(Write(*scene), fs.files["scenes/out.vcd"]);

	// A file that cannot be written and a null file system must both be answered with false.
	fs.readOnly["scenes/locked.vcd"] = true;
	EXPECT_FALSE(scene->SaveToFile(&fs, "scenes/locked.vcd"));
	EXPECT_FALSE(scene->SaveToFile(nullptr, "scenes/out.vcd"));

	// Export only what is marked, without the trailing settings.
	scene->MarkForSaveAll(false);
	// Marks are cleared everywhere first, so this actor and what it contains are all that is
	// exported.
	scene->FindActor("Visitor")->MarkForSaveAll(true);
	ASSERT_TRUE(scene->ExportMarkedToFile(&fs, "scenes/visitor.vcd"));
	const std::string exported = fs.files["scenes/visitor.vcd"];
	// Position 0 means that the header is followed directly by the actor, with no scene-level
	// event in between.
	EXPECT_EQ(0u, exported.find("// Choreo version 1\nactor \"Visitor\""));
	EXPECT_EQ(std::string::npos, exported.find("Kendra"));
	EXPECT_EQ(std::string::npos, exported.find("fps"));
	// An export has to be a readable scene text in its own right, even without the trailing
	// settings.
	auto visitorOnly = Parse(exported);
	ASSERT_TRUE(visitorOnly);
	EXPECT_EQ(1, visitorOnly->GetNumEvents());
}

// Takes events out of one scene as text and reads them into a channel of another, then checks what
// an import keeps when it fails partway.
TEST(SceneText, ExportedEventsImportIntoAChannel)
{
	auto scene = Parse(R"(
event section "pause" { time 1 -1 }
actor "a" { channel "c" {
  event speak "one" { time 0 1 param "s1" }
  event speak "two" { time 1 2 param "s2" tags { "mid" 0.5 } }
  event speak "three" { time 2 3 param "s3" }
} }
)");
	ASSERT_TRUE(scene);
	scene->MarkForSaveAll(true);
	// Clearing one mark after setting all of them makes "three" the only unmarked event in the
	// list used below.
	FindEvent(*scene, "three")->SetMarkedForSave(false);
	const std::vector<CChoreoEvent*> list = {FindEvent(*scene, "pause"), FindEvent(*scene, "one"),
											 FindEvent(*scene, "two"), FindEvent(*scene, "three")};
	std::string text;
	scene->ExportEventsToText(text, {list[0], list[1], list[2]});
	// The header counts the events passed in, not those written: "pause" belongs to no channel and
	// is left out, yet it is part of the 3.
	EXPECT_EQ(0u, text.find("// Choreo version 1:  <3> Exported Events\nevent speak \"one\""));
	EXPECT_EQ(std::string::npos, text.find("pause"));

	scenetest::MemoryFileSystem fs;
	scene->ExportEvents(&fs, "none.txt", {});
	// An empty list must not leave even an empty file behind.
	EXPECT_TRUE(fs.files.empty());
	scene->ExportEvents(&fs, "ev.txt", list);
	// The unmarked "three" and the scene-level "pause" are both included in the count of 4.
	EXPECT_EQ(0u, fs.files["ev.txt"].find("// Choreo version 1:  <4> Exported Events"));

	CChoreoScene target(nullptr);
	CChoreoActor* actor = target.AllocActor();
	actor->SetName("b");
	CChoreoChannel* channel = target.AllocChannel();
	// Actor and channel are linked in both directions by hand, as ParseChannel does when it reads
	// them from text.
	channel->SetActor(actor);
	actor->AddChannel(channel);
	CSceneTokenProcessor tokenizer;
	tokenizer.SetBuffer(scenetest::TextEngine(), text.data(), text.size());
	EXPECT_TRUE(target.ImportEvents(&tokenizer, actor, channel));
	// Only "one" and "two" were written to the text, so two events arrive.
	ASSERT_EQ(2, channel->GetNumEvents());
	EXPECT_EQ(actor, channel->GetEvent(1)->GetActor());
	// The tag "mid" has travelled with its event "two" through the export and back.
	EXPECT_EQ(1, channel->GetEvent(1)->GetNumRelativeTags());

	qv::LogCapture log;
	tokenizer.SetBuffer(scenetest::TextEngine(), "event generic x { } actor y");
	EXPECT_FALSE(target.ImportEvents(&tokenizer, actor, channel));
	EXPECT_TRUE(log.Contains("unexpected token actor\n"));
	// "x" was added before the reader met "actor", and the failed import does not take it back, so
	// the channel goes from two events to three.
	EXPECT_EQ(3, channel->GetNumEvents());
}

} // namespace

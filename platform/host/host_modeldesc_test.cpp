// The host's model descriptions: what reads, what is skipped with its line,
// and the descriptions refused whole because the game could not trust them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/studio.h"
#include "platform/host/host_modeldesc.h"
#include "platform/host/host_services.h"
#include "platform/host/host_studiomodel.h"
#include "platform/testing/qv_testing.h"

namespace
{
const std::string kBase = "bone root -1 0 0 0 0 0 0\nbone arm root 10 0 0 0 0 0\n";

// Joins count copies of the format, putting the copy's number, from 0, in place of each '#'.
// Repeat("poseparam p# 0 1\n", 25) makes 25 lines naming p0 to p24, so a limit can be passed
// without two records sharing a name.
std::string Repeat(const std::string& format, int count)
{
	std::string out;
	for (int i = 0; i < count; ++i)
	{
		std::string line = format;
		size_t at;
		// The search starts over after each replacement and ends because the digits put in never
		// contain a '#'.
		while ((at = line.find('#')) != std::string::npos)
			line.replace(at, 1, std::to_string(i));
		out += line;
	}
	return out;
}

// One description uses the record kinds together, so records that name others are tested with
// those others present. The test asserts that no warning was logged as well as that parsing
// succeeded, since a skipped line alone would not make the parse return false.
TEST(ModelDescription, ReadsEveryRecord)
{
	CHostStudioModelBuilder model("models/full.mdl");
	qv::LogCapture log;
	ASSERT_TRUE(HostModelDesc_Parse("full.mdesc", R"(
// everything once
eyeposition 0 0 64
mass 75.5
surfaceprop "metal box"
bone pelvis -1 0 0 36 0 0 0 physicsbone 1
bone "left thigh" pelvis 0 4 0 80 0 0 flags 0x300 contents 3
bone calf "left thigh" 18 0 0 20 0 0
bone foot calf 18 0 0 -10 0 0
bone extra pelvis 0 0 0 0 0 0
procaxis extra pelvis 2 0 0 0 0 0 0  0 0 0 0 0 0  0 0 0 0 0 0  0 0 0 0 0 0  0 0 0 0 0 0  0 0 0 0 0 0
controller pelvis zr -90 90 0
attachment eye pelvis 0 0 28 0 0 0 worldalign
poseparam aim -90 90
poseparam spin -180 180 loop 360
bodygroup head 2
hitboxset hits
hitbox pelvis 3 -6 -6 -6 6 6 6 belly
flexdesc jaw
flexcontroller mouth jaw_open 0 1
flexrule jaw controller jaw_open const 0.5 mul desc jaw add
ikchain leg "left thigh" calf foot knee 0 0 1
ikautolock leg 1 0
node up
node down
transition up down down
animation idle fps 20 frames 5
key pelvis 0 0 0 36 0 0 0
key pelvis 4 0 0 40 0 45 0
movement 4 0 10 0 1 0 0 5 0 0
ikrule 3 leg 0 0 0.2 0.8 1 height 12 radius 2 compressed
ikerror 0 0 0 0 0 0 0
ikerror 1 0 0 1 0 0 0
animation other delta
sequence idle loop activity ACT_IDLE 2 fadeout 0.3
anim idle
event 0.5 AE_NPC_LEFTFOOT client "some options"
bbox -16 -16 0 16 16 72
weight calf 0.5
nodes up down reverse
keyvalues { "note" "a tale of two words" }
sequence blended
blend 2 1 idle other
blendparam 0 aim -90 90
posekeys 0 -90 90
autolayer idle 0 0.1 0.9 1 spline xfade
iklock leg 1 0.5
)",
									model))
		<< log.Text();
	EXPECT_EQ(log.Warnings(), "");
	// Bones are numbered in the order they are defined: pelvis 0, left thigh 1, calf 2, foot 3,
	// extra 4. The parent, procedural bone and ik link checks below rely on these numbers.
	EXPECT_EQ(model.m_bones.size(), 5u);
	EXPECT_EQ(model.m_bones[1].name, "left thigh");
	EXPECT_EQ(model.m_bones[2].parent, 1);
	EXPECT_EQ(model.m_bones[1].flags, 0x300);
	EXPECT_EQ(model.m_bones[4].procType, 1);
	EXPECT_EQ(model.m_surfaceProp, "metal box");
	EXPECT_EQ(model.m_controllers[0].type, 0x20);
	EXPECT_EQ(model.m_attachments[0].flags, studio::kAttachmentWorldAlign);
	EXPECT_EQ(model.m_poseParameters[1].loop, 360.0f);
	ASSERT_EQ(model.m_flexRules.size(), 1u);
	// The rule is written in postfix order, one op for each step: push the controller, push 0.5,
	// multiply, push the descriptor, add. That is jaw_open * 0.5 + jaw. An operand belongs to its
	// step's op, so eight words after the descriptor's name make five ops.
	const std::vector<CHostStudioModelBuilder::FlexOp>& ops = model.m_flexRules[0].ops;
	ASSERT_EQ(ops.size(), 5u);
	EXPECT_EQ(ops[0].op, 2); // controller 0
	EXPECT_EQ(ops[1].op, 1);
	EXPECT_EQ(ops[1].value, 0.5f);
	EXPECT_EQ(ops[2].op, 6);
	EXPECT_EQ(ops[3].op, 3); // descriptor 0
	EXPECT_EQ(ops[4].op, 4);
	EXPECT_EQ(model.m_ikChains[0].links[2].bone, 3);
	// The table has a row for each node left and a column for each node sought, here 2 by 2. Row
	// 0, column 1 is the way from up to down. Its value counts nodes from 1, so 2 is down, while
	// rows and columns count from 0.
	EXPECT_EQ(model.m_transitions[0 * 2 + 1], 2);
	// Only pelvis has keys, so there is a single track although the model has five bones.
	ASSERT_EQ(model.m_animations[0].tracks.size(), 1u);
	// The keys put z at 36 on frame 0 and at 40 on frame 4, so frame 2 lies halfway: 36 + 4 * 2 /
	// 4 = 38.
	EXPECT_EQ(model.m_animations[0].tracks[0].positions[2].z, 38.0f) << "frames between keys move evenly";
	EXPECT_EQ(model.m_animations[0].ikRules[0].errors.size(), 2u);
	EXPECT_TRUE(model.m_animations[0].ikRules[0].compressed);
	EXPECT_EQ(model.m_animations[1].flags, studio::kAnimDelta);
	const CHostStudioModelBuilder::Sequence& idle = model.m_sequences[0];
	EXPECT_EQ(idle.flags, studio::kSeqLooping);
	EXPECT_EQ(idle.activityName, "ACT_IDLE");
	// An event given by name instead of by number is marked as named, and the word client adds its
	// own flag to that.
	EXPECT_EQ(idle.events[0].type, studio::kEventNamed | studio::kEventClient);
	EXPECT_EQ(idle.events[0].options, "some options");
	// The rest of the line is kept as written, quotes included, unlike the event options above,
	// whose quotes only hold the words together.
	EXPECT_EQ(idle.keyValues, "{ \"note\" \"a tale of two words\" }");
	// Nodes are numbered from 1 in sequences too: up is 1 and down is 2.
	EXPECT_EQ(idle.entryNode, 1);
	EXPECT_EQ(idle.exitNode, 2);
	// The blend grid holds animation numbers. Its second cell names "other", the second animation
	// defined, hence 1.
	EXPECT_EQ(model.m_sequences[1].blend[1], 1);
	EXPECT_EQ(model.m_sequences[1].autoLayers[0].flags, 0xC0);
	EXPECT_FALSE(model.Build().empty());
}

// A line that does not read costs only itself: parsing still returns true, and the warning gives
// the file, the line and what was expected there.
TEST(ModelDescription, BadLinesAreSkippedWithTheirLine)
{
	struct Case
	{
		std::string line;
		std::string warning;
	};
	const Case cases[] = {
		{"bone legless root 1 2 three 0 0 0", "x.mdesc:3: expected bone NAME PARENT"},
		{"wobble 1 2 3", "x.mdesc:3: unknown record"},
		{"mass heavy", "x.mdesc:3: expected its value"},
		{"poseparam aim -90 nan", "x.mdesc:3: expected poseparam"},
		{"key arm 0 0 0 0 0 0 0", "x.mdesc:3: an animation record before any animation"},
		{"event 0.5 3", "x.mdesc:3: a sequence record before any sequence"},
		{"animation walk frames 0", "x.mdesc:3: bad animation option"},
		{"animation walk frames 100000", "x.mdesc:3: bad animation option"},
		{"attachment tip arm 1 2", "x.mdesc:3: expected attachment"},
		{"bone child root 0 0 0 0 0 0 flags", "x.mdesc:3: an option without its value"},
		{"flexrule jaw", "x.mdesc:3: expected flexrule DESC OP"},
		{"flexdesc jaw\nflexrule jaw const", "x.mdesc:4: a flexrule step lacks its operand"},
		{"flexdesc jaw\nflexrule jaw const loud", "x.mdesc:4: expected const NUMBER"},
		{"flexdesc jaw\nflexrule jaw pow 2", "x.mdesc:4: unknown flexrule step"},
	};
	for (const Case& c : cases)
	{
		CHostStudioModelBuilder model("models/x.mdl");
		qv::LogCapture log;
		EXPECT_TRUE(HostModelDesc_Parse("x.mdesc", (kBase + c.line + "\n").c_str(), model)) << c.line;
		EXPECT_NE(log.Warnings().find(c.warning), std::string::npos) << c.line << "\n" << log.Text();
		EXPECT_NE(log.Warnings().find("line skipped"), std::string::npos) << c.line;
		// Still just root and arm: the bone lines that fail partway, at a bad number or a missing
		// option value, must not leave a half-read bone behind.
		EXPECT_EQ(model.m_bones.size(), 2u) << c.line;
	}
	CHostStudioModelBuilder model("models/x.mdl");
	qv::LogCapture log;
	// Three frames are numbered 0 to 2, so a key on frame 5 does not read. This text has no bones,
	// and an unknown bone name would refuse the whole description, so the result also shows that
	// the frame is reported before the name matters.
	EXPECT_TRUE(HostModelDesc_Parse("x.mdesc", "animation a frames 3\nkey root 5 0 0 0 0 0 0\n", model));
	EXPECT_NE(log.Warnings().find("x.mdesc:2: expected key BONE FRAME"), std::string::npos) << log.Text();
}

// These lines are well formed but break a rule between records. The parse must return false and
// empty the builder, even of the good bones read before the fault.
TEST(ModelDescription, InconsistentDescriptionsAreRefused)
{
	struct Case
	{
		std::string text;
		std::string warning;
	};
	const Case cases[] = {
		{"bone child parent 0 0 0 0 0 0\nbone parent -1 0 0 0 0 0 0\n",
		 "m.mdesc:1: parent \"parent\" is not a bone defined before \"child\""},
		{"bone b0 -1 0 0 0 0 0 0\n" + Repeat("bone b#x b0 0 0 0 0 0 0\n", 128), "m.mdesc:129: more than 128 bones"},
		{kBase + Repeat("poseparam p# 0 1\n", 25), "m.mdesc:27: more than 24 pose parameters"},
		{kBase + Repeat("controller arm x 0 1 0\n", 5), "m.mdesc:7: more than 4 bone controllers"},
		{kBase + Repeat("flexcontroller t f# 0 1\n", 65), "m.mdesc:67: more than 64 flex controllers"},
		{kBase + "hitbox leg 0 0 0 0 1 1 1\n", "m.mdesc:3: no bone named \"leg\""},
		{kBase + "bone root -1 0 0 0 0 0 0\n", "m.mdesc:3: a second bone named \"root\""},
		{kBase + "sequence s\nanim walk\n", "m.mdesc:4: no animation named \"walk\""},
		{kBase + "animation a\nsequence s\nanim a\nautolayer t 0 0 0 0\n", "m.mdesc:6: no sequence named \"t\""},
		{kBase + "animation a\nikrule 3 leg 0 0 0 1 1\n", "m.mdesc:4: no ik chain named \"leg\""},
		{kBase + "animation a\nsequence s\nanim a\nblendparam 0 aim 0 1\n", "m.mdesc:6: no pose parameter named"},
		{kBase + "node a\ntransition a b a\n", "m.mdesc:4: no node named \"b\""},
		{kBase + "flexrule jaw const 1\n", "m.mdesc:3: no flexdesc named \"jaw\""},
		{kBase + "flexdesc jaw\nflexrule jaw controller lips\n", "m.mdesc:4: no flexcontroller named \"lips\""},
		{kBase + "flexdesc jaw\nflexrule jaw desc lips\n", "m.mdesc:4: no flexdesc named \"lips\""},
	};
	for (const Case& c : cases)
	{
		CHostStudioModelBuilder model("models/m.mdl");
		qv::LogCapture log;
		EXPECT_FALSE(HostModelDesc_Parse("m.mdesc", c.text.c_str(), model)) << c.warning;
		EXPECT_NE(log.Warnings().find(c.warning + ""), std::string::npos) << c.warning << "\n" << log.Text();
		EXPECT_NE(log.Warnings().find("the model is not loaded"), std::string::npos);
		EXPECT_TRUE(model.m_bones.empty()) << "a refused description leaves no model";
	}
}
} // namespace

namespace
{
// The first byte of the header a model index finds, or -1 for none.
int HeaderMark(CHostModelInfo& info, int index)
{
	const StudioHdr* header = info.GetStudiomodel(info.GetModel(index));
	// Read as an unsigned char the byte is 0 to 255, so -1 cannot be mistaken for a mark.
	return header ? *reinterpret_cast<const unsigned char*>(header) : -1;
}
} // namespace

// A model index keeps finding its header quickly, yet a replaced header, or a
// level that gives the index to another model, is found afresh.
TEST(ModelHeaders, AnIndexFindsTheHeaderOfTheModelItNamesNow)
{
	CHostEngineServer engine;
	CHostModelInfo info(engine);
	// The buffers are filled with one value each, and that value serves as the mark telling which
	// header was found.
	info.SetStudioModel("models/first.mdl", std::vector<unsigned char>(64, 1));
	info.SetStudioModel("models/second.mdl", std::vector<unsigned char>(64, 2));
	// The engine's level was not reset, so the first model gets index 0. The capital letter in the
	// name checks that the header is found whatever the case.
	ASSERT_EQ(engine.PrecacheModel("models/First.mdl", false), 0);
	EXPECT_EQ(HeaderMark(info, 0), 1);
	EXPECT_EQ(HeaderMark(info, 0), 1) << "asked again";
	info.SetStudioModel("models/first.mdl", std::vector<unsigned char>(64, 3));
	EXPECT_EQ(HeaderMark(info, 0), 3) << "the header was replaced";
	// Emptying the table makes the next precache hand out index 0 again. An answer remembered by
	// index alone would still give the first model's header.
	engine.m_models.Clear(); // the next level
	ASSERT_EQ(engine.PrecacheModel("models/second.mdl", false), 0);
	EXPECT_EQ(HeaderMark(info, 0), 2) << "the index names another model";
	engine.m_models.Clear();
	ASSERT_EQ(engine.PrecacheModel("sprites/glow.vmt", false), 0);
	EXPECT_EQ(HeaderMark(info, 0), -1) << "not a studio model";
}

// A model index answers the same model every time, a model keeps its place while later ones are
// precached, and a new level numbers its models afresh.
TEST(ModelHeaders, AModelIndexAnswersItsModelUntilTheLevelEnds)
{
	CHostEngineServer engine;
	CHostModelInfo info(engine);
	// After a reset index 0 stands for no model, so real models start above it, unlike in the test
	// before, which skips the reset.
	engine.ResetLevel();
	const int first = engine.PrecacheModel("models/first.mdl", false);
	ASSERT_GT(first, 0);
	// The pointer is held while hundreds of models are added and then compared by address, so
	// storage that moves its records as it grows would fail here.
	const model_t* model = info.GetModel(first);
	ASSERT_NE(model, nullptr);
	EXPECT_EQ(model->index, first);
	// Enough models that the storage grows many times over.
	for (int i = 0; i < 600; ++i)
		engine.PrecacheModel(("models/m" + std::to_string(i) + ".mdl").c_str(), false);
	EXPECT_EQ(info.GetModel(first), model) << "the same model, where it was";
	const int last = engine.PrecacheModel("models/m599.mdl", false);
	ASSERT_NE(info.GetModel(last), nullptr);
	EXPECT_EQ(info.GetModel(last)->index, last);
	// Below the range, just past the last model, and far past it: all must answer null instead of
	// reading outside the storage.
	for (int index : {-1, last + 1, 1 << 20})
		EXPECT_EQ(info.GetModel(index), nullptr) << index;
	EXPECT_EQ(info.GetModel(0)->index, 0) << "index 0: no model, still a model record";

	engine.ResetLevel();
	// The old index is looked up before anything is precached, since the next model could be given
	// the same number.
	EXPECT_EQ(info.GetModel(first), nullptr) << "the new level has no models beyond none";
	const int again = engine.PrecacheModel("models/second.mdl", false);
	ASSERT_NE(info.GetModel(again), nullptr);
	EXPECT_EQ(info.GetModel(again)->index, again);
	EXPECT_EQ(info.GetModelName(info.GetModel(again)), std::string("models/second.mdl"));
}

namespace
{
// A model of one bone whose sequences are autoplay where the mask's bit is set.
std::vector<unsigned char> AutoplayModel(const char* name, std::initializer_list<bool> autoplay)
{
	CHostStudioModelBuilder builder(name);
	builder.m_bones.emplace_back();
	builder.m_bones.back().name = "root";
	builder.m_animations.emplace_back();
	for (bool plays : autoplay)
	{
		builder.m_sequences.emplace_back();
		// The size already counts the sequence just added, so labels start at s1 while sequence
		// indices start at 0: {true, false, true} sets autoplay on s1 and s3, which are indices 0
		// and 2.
		builder.m_sequences.back().label = "s" + std::to_string(builder.m_sequences.size());
		builder.m_sequences.back().flags = plays ? studio::kSeqAutoplay : 0;
	}
	return builder.Build();
}

std::vector<uint16_t> AutoplayOf(CHostModelInfo& info, int index)
{
	const uint16_t* list = nullptr;
	const int count = info.GetAutoplayList(info.GetStudiomodel(info.GetModel(index)), &list);
	// The list pointer must be null exactly when the count is 0, so a caller may test either one.
	EXPECT_EQ(list == nullptr, count == 0);
	// The numbers are copied out, so the result does not depend on how long the model info keeps
	// its list.
	return count > 0 ? std::vector<uint16_t>(list, list + count) : std::vector<uint16_t>();
}
} // namespace

// Each model's autoplay sequences, asked in any order, and again after its header is replaced.
TEST(ModelHeaders, EachModelAnswersItsOwnAutoplayListInAnyOrder)
{
	CHostEngineServer engine;
	CHostModelInfo info(engine);
	info.SetStudioModel("models/a.mdl", AutoplayModel("models/a.mdl", {true, false, true}));
	info.SetStudioModel("models/b.mdl", AutoplayModel("models/b.mdl", {false, true}));
	info.SetStudioModel("models/c.mdl", AutoplayModel("models/c.mdl", {false}));
	const int a = engine.PrecacheModel("models/a.mdl", false);
	const int b = engine.PrecacheModel("models/b.mdl", false);
	const int c = engine.PrecacheModel("models/c.mdl", false);
	using List = std::vector<uint16_t>;
	// The order mixes repeats of one model, returns to an earlier one after another was asked, and
	// a model with no autoplay sequences asked twice. A list remembered for the last model asked
	// must therefore neither leak into the next answer nor be lost.
	const struct
	{
		int index;
		List list;
	} asks[] = {{a, {0, 2}}, {a, {0, 2}}, {b, {1}}, {a, {0, 2}}, {c, {}}, {c, {}}, {b, {1}}, {b, {1}}};
	for (const auto& ask : asks)
		EXPECT_EQ(AutoplayOf(info, ask.index), ask.list) << ask.index;

	// The index and name stay the same while the header changes, so a list kept for either would
	// still answer {0, 2}. The second ask checks the repeated answer, and b shows that replacing
	// one model leaves the others alone.
	info.SetStudioModel("models/a.mdl", AutoplayModel("models/a.mdl", {false, false, false, true}));
	EXPECT_EQ(AutoplayOf(info, a), List{3}) << "the replaced header's own";
	EXPECT_EQ(AutoplayOf(info, a), List{3});
	EXPECT_EQ(AutoplayOf(info, b), List{1});
}

// The client's faces on a small test model: controllers through the registry,
// the blink, the model's flex rules, the eyes held within their cone, the
// visemes of a sentence and the smoothing handed to the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseflex.h"
#include "client/animation/c_clientragdoll.h"
#include "client/animation/c_flexscenefile.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/ifilesystem.h"
#include "platform/testing/qv_testing.h"
#include "shared/animation/flexsettings_test_util.h"
#include "shared/sound/sentence.h"

// Checks the steps of C_BaseFlex one by one on a model with four descriptors, without a running
// host. The fixture puts CFaceRender and an in-memory file system in place of the global
// interfaces, and CTestFace sets the networked fields directly. A test sets weights, time or
// files, calls ComputeFlexWeights or one of its steps, and reads the result from the global
// controller registry or from what the renderer was handed. The registry outlives a test, so tests
// that add visemes directly clear its weights first.
extern ConVar phonemesnap, flex_rules, blink_duration, flex_smooth;

namespace
{
// The order of the lines matters. Descriptors are numbered as the constants below, SetWeight
// counts the controllers from blink at 0, and the mouth is the second attachment. The rule for
// double_jaw has to follow the one for jaw, whose result it reads.
const char* const kFace = R"(
model face
bone root -1 0 0 0 0 0 0
attachment eyes root 0 0 60 0 0 0
attachment mouth root 2 0 55 0 0 0
flexcontroller eyes blink 0 1
flexcontroller mouth jaw_drop 0 1
flexcontroller mouth smile -1 1
flexdesc blink
flexdesc jaw
flexdesc smile
flexdesc double_jaw
flexrule blink controller blink
flexrule jaw controller jaw_drop
flexrule smile controller smile
flexrule double_jaw desc jaw const 2 mul
animation still
sequence idle loop
anim still
)";
constexpr int kBlinkDesc = 0, kJawDesc = 1, kSmileDesc = 2, kDoubleJawDesc = 3;

// What the renderer is handed while a face is computed.
class CFaceRender final : public IModelRender
{
public:
	int DrawModel(const ModelDrawInfo&) override { return 1; }
	unsigned char ComputeViewScreenFade(const Vector&, float, float) override { return 255; }
	unsigned char ComputeLevelScreenFade(const Vector&, float, float) override { return 255; }
	unsigned short CreateInstance(IClientRenderable*) override { return 0xFFFF; }
	void DestroyInstance(unsigned short) override {}
	bool ChangeInstance(unsigned short, IClientRenderable*) override { return false; }
	void AddDecal(unsigned short, const Ray&, const Vector&, int, int) override {}
	void RemoveAllDecals(unsigned short) override {}
	// Copies both arrays, so a test can read them after the call has returned. Null for delayed
	// means unsmoothed and is kept as an empty vector.
	void SetFlexWeights(int count, const float* weights, const float* delayed) override
	{
		values.assign(weights, weights + count);
		smoothed = delayed ? std::vector<float>(delayed, delayed + count) : std::vector<float>();
	}
	void SetViewTarget(const Vector& target) override
	{
		// Appended and not overwritten, so a test can tell one call from none.
		viewTargets.push_back(target);
	}
	std::vector<float> values, smoothed;
	std::vector<Vector> viewTargets;
};

class CTestFace final : public C_BaseFlex
{
public:
	CTestFace() { InitializeAsClientEntity(nullptr, 0); }
	// Takes the weight as it is networked, 0 to 1, before the controller's own range is applied.
	void SetWeight(int i, float w) { m_flexWeight[i] = w; }
	// The blink is asked for by the change of the number, not by its value.
	void ToggleBlink() { ++m_blinktoggle; }
	void LookAt(const Vector& target) { m_viewtarget = target; }
};

// Gives null for a name outside this list, and CVarScope uses the pointer at once. A further
// variable has to be added both here and to the extern line.
ConVar* Var(const char* name)
{
	for (ConVar* var : {&phonemesnap, &flex_rules, &blink_duration, &flex_smooth})
		if (strcmp(var->GetName(), name) == 0)
			return var;
	return nullptr;
}

// Sets a console variable for the test's length.
class CVarScope
{
public:
	CVarScope(const char* name, const char* value) : m_var(Var(name))
	{
		m_saved = m_var->GetString();
		m_var->SetValueString(value);
	}
	// Also runs when an ASSERT leaves the test early, so the setting doesn't leak into the next
	// test.
	~CVarScope() { m_var->SetValueString(m_saved.c_str()); }

private:
	ConVar* m_var;
	std::string m_saved;
};

// The lookup adds a name the registry doesn't hold yet, so even asking for a weight can take up a
// place.
float Global(const char* name) { return GlobalFlexWeight(FindOrAddGlobalFlexController(name)); }
} // namespace

class ClientFaces : public ClientModelTest
{
protected:
	void SetUp() override
	{
		ClientModelTest::SetUp();
		m_savedRender = modelrender;
		m_savedFiles = filesystem;
		modelrender = &m_render;
		filesystem = &m_files;
		// With no frame time the smoothed values stand still; the smoothing test sets its own.
		m_globals.frametime = 0.0f;
		// The names every test here weighs hold registry places with a weight slot, whatever runs first.
		for (const char* name : {"blink", "jaw_drop", "smile", "eyes_updown", "eyes_rightleft"})
			FindOrAddGlobalFlexController(name);
		UseModel(kFace);
	}
	void TearDown() override
	{
		// The manager is shared by the tests and holds on to the phoneme files it has loaded.
		// Without this a later test could be answered from the files of an earlier one.
		ClientFlexSceneFileManager().Shutdown();
		modelrender = m_savedRender;
		filesystem = m_savedFiles;
		ClientModelTest::TearDown();
	}
	CTestFace* NewFace()
	{
		auto* face = new CTestFace;
		PlaceModel(face, Vector());
		return face;
	}
	// A phoneme file: phoneme code 1 opens the jaw fully, code 2 smiles.
	void WritePhonemes(const char* name, float jaw)
	{
		CFlexSettingsWriter phonemes;
		phonemes.controllers = {"jaw_drop", "smile"};
		phonemes.settings.push_back({"aa", 0, {{0, jaw}}, {}});
		phonemes.settings.push_back({"ee", 0, {{1, 1.0f}}, {}});
		// Indexed by phoneme code: code 0 has no setting, code 1 takes setting 0 ("aa") and code 2
		// takes setting 1 ("ee").
		phonemes.phonemeKeys = {-1, 0, 1};
		m_files.files[std::string("expressions/") + name + ".vfe"] = phonemes.Write();
	}

	CFaceRender m_render;
	CMemoryFiles m_files;
	IModelRender* m_savedRender = nullptr;
	IFileSystem* m_savedFiles = nullptr;
};

TEST_F(ClientFaces, AClientRagdollShowsNoExpressionAndLooksFarAlongItsEyes)
{
	auto* ragdoll = new C_ClientRagdoll(false);
	ASSERT_TRUE(ragdoll->InitializeAsClientEntity(nullptr, 0));
	PlaceModel(ragdoll, Vector());
	// Filled with ones beforehand, so the zeros expected below can only come from the call.
	m_render.values.assign(4, 1.0f);
	ragdoll->ComputeFlexWeights();
	EXPECT_EQ(m_render.values, std::vector<float>(4, 0.0f)) << "every descriptor at rest";
	ASSERT_EQ(m_render.viewTargets.size(), 1u);
	EXPECT_TRUE(Near(m_render.viewTargets[0], Vector(1000, 0, 60))) << "1000 units along the eyes' forward axis";
	ragdoll->Release();
}

TEST_F(ClientFaces, ControllersReachTheirDescriptorsThroughTheirRangesAndTheModelsRules)
{
	CTestFace* face = NewFace();
	face->SetWeight(1, 0.5f); // jaw_drop 0..1
	// The range maps the weight as -1 + 0.25 * 2 = -0.5, so a weight of 0.5 would be a straight
	// mouth.
	face->SetWeight(2, 0.25f); // smile -1..1
	face->ComputeFlexWeights();
	EXPECT_FLOAT_EQ(Global("jaw_drop"), 0.5f);
	EXPECT_FLOAT_EQ(Global("SMILE"), -0.5f) << "the registry matches names in any case";
	ASSERT_EQ(m_render.values.size(), 4u);
	EXPECT_FLOAT_EQ(m_render.values[kJawDesc], 0.5f);
	EXPECT_FLOAT_EQ(m_render.values[kSmileDesc], -0.5f);
	EXPECT_FLOAT_EQ(m_render.values[kDoubleJawDesc], 1.0f) << "a rule reads a descriptor computed before it";
	// Attachments count from 1 here, and the mouth stands second in the model.
	EXPECT_EQ(face->GetMouthAttachment(), 2);

	// A second face on the same model reads the links the first one wrote.
	CTestFace* other = NewFace();
	other->SetWeight(1, 1.0f);
	other->ComputeFlexWeights();
	EXPECT_FLOAT_EQ(m_render.values[kJawDesc], 1.0f);
}

TEST_F(ClientFaces, ABlinkClosesAndOpensTheLidOverTheBlinkDuration)
{
	struct Case
	{
		const char* duration;
		bool blinks;
	};
	for (const Case& c : {Case{"0.2", true}, Case{"0.5", true}, Case{"0", false}, Case{"-1", false}})
	{
		SCOPED_TRACE(c.duration);
		CVarScope duration("blink_duration", c.duration);
		CTestFace* face = NewFace();
		m_globals.curtime = 10.0f;
		face->ComputeFlexWeights();
		EXPECT_EQ(Global("blink"), 0.0f) << "no toggle, no blink";
		face->ToggleBlink();
		const float length = std::max(std::stof(c.duration), 0.0f);
		float peak = 0.0f, peakAt = -1.0f, last = 0.0f;
		for (int step = 0; step <= 100; ++step)
		{
			// Sweeps 1.2 blink lengths in 100 steps: for 0.2 s that is 0.0024 s a step, ending at
			// 0.24 s, after the blink. Lengths of 0 and below sweep as if they were 0.2 s, so
			// there is still time in which a wrong blink would show.
			m_globals.curtime = 10.0f + 0.01f * static_cast<float>(step) * std::max(length, 0.2f) * 1.2f;
			face->ComputeFlexWeights();
			const float weight = Global("blink");
			EXPECT_GE(weight, 0.0f);
			EXPECT_LE(weight, 1.0f);
			if (weight > peak)
			{
				peak = weight;
				peakAt = m_globals.curtime - 10.0f;
			}
			last = weight;
		}
		if (c.blinks)
		{
			// The samples are 1.2 percent of the blink apart and may miss the exact top, hence the
			// tolerance.
			EXPECT_NEAR(peak, 1.0f, 0.03f) << "the lid closes";
			EXPECT_GT(peakAt, 0.0f);
			EXPECT_LT(peakAt, length);
			EXPECT_EQ(last, 0.0f) << "and is open again after the blink";
		}
		else
			EXPECT_EQ(peak, 0.0f) << "a blink of no length does not happen";
	}
}

TEST_F(ClientFaces, FlexRulesOffLeaveTheDescriptorsAsTheyWere)
{
	CTestFace* face = NewFace();
	face->SetWeight(1, 0.5f);
	ClearGlobalFlexWeights();
	face->ComputeFlexWeights();
	float values[C_BaseFlex::kMaxFlexDescriptors];
	// No rule of this model gives 7 here, so a place that still holds it was not written.
	std::fill(values, values + C_BaseFlex::kMaxFlexDescriptors, 7.0f);
	{
		CVarScope off("flex_rules", "0");
		face->EvaluateFlexRules(values);
		EXPECT_EQ(values[kJawDesc], 7.0f);
		EXPECT_EQ(values[kBlinkDesc], 7.0f);
		face->SetWeight(1, 1.0f);
		face->ComputeFlexWeights();
		EXPECT_FLOAT_EQ(m_render.values[kJawDesc], 0.5f) << "the renderer keeps the last face";
	}
	// Gives the new jaw of 1 without another ComputeFlexWeights: the call made while the rules
	// were off had still taken the controllers to the registry, and only the descriptors were left
	// alone.
	face->EvaluateFlexRules(values);
	EXPECT_FLOAT_EQ(values[kJawDesc], 1.0f);
	EXPECT_EQ(values[kBlinkDesc], 0.0f);
	EXPECT_EQ(values[4], 7.0f) << "nothing past the model's descriptors is written";
}

TEST_F(ClientFaces, RulesThatBreakOrReachOutsideTheModelGiveZero)
{
	using Op = CHostStudioModelBuilder::FlexOp;
	auto constant = [](float v) { return Op{1, 0, v}; };
	// The first number of a step is its kind: 1 pushes a constant, 2 a controller, 3 a descriptor;
	// 4 adds, 5 subtracts and 7 divides. The second is the index for kinds 2 and 3, the third the
	// constant.
	const Op add{4, 0, 0}, div{7, 0, 0};
	struct Case
	{
		const char* what;
		std::vector<Op> ops;
		float expected;
	};
	std::vector<Op> deep(33, constant(1.0f));
	std::vector<Op> full(32, constant(1.0f));
	// Each addition takes two values and leaves one, so 31 of them bring the 32 ones down to a
	// single 32.
	for (int i = 0; i < 31; ++i)
		full.push_back(add);
	// Two outcomes are kept apart. A rule that breaks, by a tiny divisor or a stack that runs over
	// or empty, gives 0 as a whole. A source outside the model only reads as 0 and the rule goes
	// on, so 0 + 1 gives 1.
	const Case cases[] = {
		{"dividing by 0.00005", {constant(3.0f), constant(0.00005f), div}, 0.0f},
		{"dividing by 0.5", {constant(3.0f), constant(0.5f), div}, 6.0f},
		{"subtracting keeps the order", {constant(3.0f), constant(1.0f), Op{5, 0, 0}}, 2.0f},
		{"32 values fit the stack", full, 32.0f},
		{"a 33rd value does not", deep, 0.0f},
		{"a pop of an empty stack", {constant(3.0f), add}, 0.0f},
		{"no steps at all", {}, 0.0f},
		{"a controller outside the model", {Op{2, 3, 0}, constant(1.0f), add}, 1.0f},
		{"a negative controller", {Op{2, -1, 0}}, 0.0f},
		{"a descriptor outside the model", {Op{3, 99, 0}, constant(2.0f), add}, 2.0f},
		{"an unknown step is passed over", {constant(4.0f), Op{42, 0, 0}}, 4.0f},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		// The second rule aims at descriptor 99, which the model lacks but the array of 128 has,
		// so a stray write would land where the last check looks.
		builder.m_flexRules = {CHostStudioModelBuilder::FlexRule{kBlinkDesc, c.ops},
							   CHostStudioModelBuilder::FlexRule{99, {constant(5.0f)}}};
		Rebuild();
		CTestFace* face = NewFace();
		float values[C_BaseFlex::kMaxFlexDescriptors];
		std::fill(values, values + C_BaseFlex::kMaxFlexDescriptors, 7.0f);
		face->EvaluateFlexRules(values);
		EXPECT_FLOAT_EQ(values[kBlinkDesc], c.expected);
		EXPECT_EQ(values[99], 7.0f) << "a rule's target outside the model writes nothing";
	}
}

TEST_F(ClientFaces, RegistryPositionsWithoutAWeightSlotReadZero)
{
	// Push the registry past its weight table, then give the model a controller named there.
	for (int i = 0;; ++i)
	{
		const int at = FindOrAddGlobalFlexController(("filler_" + std::to_string(i)).c_str());
		// The loop has no fixed count: it ends at the first place beyond the weight table, or at a
		// negative one, when no place is given.
		if (at < 0 || at >= kGlobalFlexWeights)
			break;
	}
	// Becomes controller 3, after the three of the text model. The rule below reads it by that
	// index (kind 2, index 3), and SetWeight uses the same number.
	builder.m_flexControllers.push_back({"mouth", "far_controller", 0.0f, 1.0f});
	builder.m_flexRules = {CHostStudioModelBuilder::FlexRule{kBlinkDesc, {{2, 3, 0.0f}}}};
	Rebuild();
	CTestFace* face = NewFace();
	face->SetWeight(3, 1.0f);
	face->ComputeFlexWeights();
	EXPECT_GE(FindOrAddGlobalFlexController("far_controller"), kGlobalFlexWeights);
	EXPECT_EQ(m_render.values[kBlinkDesc], 0.0f);
	EXPECT_EQ(Global("far_controller"), 0.0f);
}

TEST_F(ClientFaces, EyesLookAtTheTargetWithinThirtyDegreesOfTheirAxis)
{
	struct Case
	{
		const char* what;
		Vector target;
		Vector expected;
	};
	const Vector eyes(0, 0, 60);
	// Being held to the cone changes the direction but keeps the distance: a target 100 units to
	// the side moves to 100 * cos 30 = 86.6 ahead and 100 * sin 30 = 50 across. A target straight
	// behind has no side to lean to and ends up straight ahead.
	const Case cases[] = {
		{"straight ahead", eyes + Vector(100, 0, 0), eyes + Vector(100, 0, 0)},
		{"within the cone", eyes + Vector(100, 20, 0), eyes + Vector(100, 20, 0)},
		{"to the side", eyes + Vector(0, 100, 0), eyes + Vector(86.6f, 50.0f, 0)},
		{"behind", eyes + Vector(-100, 0, 0), eyes + Vector(100, 0, 0)},
		{"2 units ahead: 4 along the third axis, then held", eyes + Vector(2, 0, 0),
		 eyes + Vector(0.866f * 4.0f, 0, 0.50004f * 4.0f)},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		CTestFace* face = NewFace();
		face->LookAt(c.target);
		// Emptied so that the count of one below belongs to this case alone.
		m_render.viewTargets.clear();
		face->ComputeFlexWeights();
		ASSERT_EQ(m_render.viewTargets.size(), 1u);
		EXPECT_TRUE(Near(m_render.viewTargets[0], c.expected, 0.05f));
	}

	// Without an eye attachment the renderer is told nothing.
	builder.m_attachments.erase(builder.m_attachments.begin());
	Rebuild();
	CTestFace* blind = NewFace();
	m_render.viewTargets.clear();
	blind->ComputeFlexWeights();
	EXPECT_TRUE(m_render.viewTargets.empty());
}

TEST_F(ClientFaces, EmphasisSplitsBetweenThePhonemeClasses)
{
	struct Case
	{
		float emphasis;
		bool weak, strong;
		float expectWeak, expectNormal, expectStrong;
	};
	// From 0.4 to 0.6 the normal class gets twice the emphasis. At 0.8, halfway from 0.6 to 1, the
	// strong class gets 0.5 and the normal one half of 1.2; without a valid strong class the
	// normal one keeps the full 1.2. The weak side mirrors this below 0.4.
	const Case cases[] = {
		{0.6f, true, true, 0.0f, 1.2f, 0.0f},	{0.4f, true, true, 0.0f, 0.8f, 0.0f},
		{0.5f, true, true, 0.0f, 1.0f, 0.0f},	{0.8f, true, true, 0.0f, 0.6f, 0.5f},
		{0.8f, false, false, 0.0f, 1.2f, 0.0f}, {0.2f, true, true, 0.5f, 0.4f, 0.0f},
		{0.2f, false, false, 0.0f, 0.8f, 0.0f}, {1.0f, true, true, 0.0f, 0.0f, 1.0f},
	};
	CTestFace* face = NewFace();
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.emphasis);
		C_BaseFlex::EmphasisClass* classes = face->PhonemeClasses();
		// The classes belong to the face and carry over from case to case, so old amounts are
		// wiped first.
		for (int k = 0; k < C_BaseFlex::NUM_PHONEME_CLASSES; ++k)
			classes[k].amount = 0.0f;
		classes[C_BaseFlex::PHONEME_CLASS_WEAK].valid = c.weak;
		classes[C_BaseFlex::PHONEME_CLASS_STRONG].valid = c.strong;
		face->SplitEmphasis(classes, c.emphasis);
		EXPECT_NEAR(classes[C_BaseFlex::PHONEME_CLASS_WEAK].amount, c.expectWeak, 1e-5f);
		EXPECT_NEAR(classes[C_BaseFlex::PHONEME_CLASS_NORMAL].amount, c.expectNormal, 1e-5f);
		EXPECT_NEAR(classes[C_BaseFlex::PHONEME_CLASS_STRONG].amount, c.expectStrong, 1e-5f);
	}
}

TEST_F(ClientFaces, APhonemeWeighsTheShareOfTheFilterWindowItCovers)
{
	WritePhonemes("phonemes", 1.0f);
	// Each phoneme is given as start, end and code, and the two meet at 1.10 s.
	CSentenceData sentence;
	sentence.AddRunTimePhoneme({1.00f, 1.10f, 1});
	sentence.AddRunTimePhoneme({1.10f, 1.30f, 2});
	struct Case
	{
		const char* snap;
		float t, width;
		float jaw, smile;
	};
	// The window [1.05, 1.13] has 0.05 of its 0.08 s in the first phoneme, 0.625, and 0.03 in the
	// second, 0.375. Without snapping it grows to the first phoneme's 0.10 s, [1.05, 1.15], and
	// each phoneme covers half.
	const Case cases[] = {
		{"1", 1.05f, 0.08f, 0.625f, 0.375f}, // the window [1.05, 1.13]
		{"0", 1.05f, 0.08f, 0.5f, 0.5f},	 // widened to the phoneme's own length
		{"1", 0.90f, 0.08f, 0.0f, 0.0f},	 // before the sentence
		{"1", 1.20f, 0.08f, 0.0f, 1.0f},	 // inside the second phoneme alone
		{"1", 1.05f, 0.001f, 1.0f, 0.0f},	 // the narrowest window
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string("snap ") + c.snap + " t " + std::to_string(c.t));
		CVarScope snap("phonemesnap", c.snap);
		CTestFace* face = NewFace();
		ClearGlobalFlexWeights();
		// An emphasis of 0.5 gives the normal class an amount of exactly 1 and the other two
		// nothing, so the weights read below are the bare shares.
		face->AddSentenceVisemes(face->PhonemeClasses(), 0.5f, &sentence, c.t, c.width, false);
		EXPECT_NEAR(Global("jaw_drop"), c.jaw, 1e-4f);
		EXPECT_NEAR(Global("smile"), c.smile, 1e-4f);
	}
}

TEST_F(ClientFaces, TheModelsOwnPhonemeFileOverridesTheSharedOneAndTheStrongClassJoinsIn)
{
	WritePhonemes("phonemes", 1.0f);
	WritePhonemes("phonemes_strong", 0.5f);
	CFlexSettingsWriter own;
	own.controllers = {"jaw_drop"};
	// Spelt "AA" where the shared file has "aa", and the file has no phoneme keys: the code leads
	// to a setting of the shared file, whose name then finds this one in any case.
	own.settings.push_back({"AA", 0, {{0, 0.25f}}, {}});
	m_files.files["expressions/anim/phonemes.vfe"] = own.Write();
	CTestFace* face = NewFace();
	CSentenceData sentence;
	sentence.AddRunTimePhoneme({0.0f, 1.0f, 1});
	ClearGlobalFlexWeights();
	// Emphasis 0.8: normal 0.6 of the model's "aa" (0.25), strong 0.5 of the strong file's (0.5).
	face->AddSentenceVisemes(face->PhonemeClasses(), 0.8f, &sentence, 0.5f, 0.08f, false);
	// Comes to 0.15 + 0.25 = 0.4. With the shared file's jaw of 1 in place of the model's own it
	// would be 0.85.
	EXPECT_NEAR(Global("jaw_drop"), 0.6f * 0.25f + 0.5f * 0.5f, 1e-5f);

	// Without the required class nothing is added.
	ClientFlexSceneFileManager().Shutdown();
	m_files.files.erase("expressions/phonemes.vfe");
	// A new face is needed, since a face notes in its classes which files it has looked for and
	// found. The strong file and the model's own are still there, yet they add nothing by
	// themselves.
	CTestFace* mute = NewFace();
	ClearGlobalFlexWeights();
	mute->AddSentenceVisemes(mute->PhonemeClasses(), 0.8f, &sentence, 0.5f, 0.08f, false);
	EXPECT_EQ(Global("jaw_drop"), 0.0f);
}

TEST_F(ClientFaces, SmoothingFollowsTheFrameTimeAndHoldsStillWithoutOne)
{
	CTestFace* face = NewFace();
	face->SetWeight(1, 1.0f);
	struct Step
	{
		float frameTime;
		float expected;
	};
	// 0.8 to the power of (frame time x 30.30303) of the old value stays.
	const Step steps[] = {{0.0f, 0.0f}, {0.033f, 0.2f}, {0.0f, 0.2f}, {0.066f, 0.2f + 0.8f * 0.36f}};
	// The same face goes through all steps, so each starts from the value the last one left. At
	// 0.066 s, 0.8 * 0.8 = 0.64 of the old 0.2 stays and 0.36 of the target 1 is added: 0.128 +
	// 0.36 = 0.488.
	for (const Step& s : steps)
	{
		m_globals.frametime = s.frameTime;
		face->ComputeFlexWeights();
		ASSERT_EQ(m_render.smoothed.size(), 4u);
		EXPECT_NEAR(m_render.smoothed[kJawDesc], s.expected, 1e-3f) << s.frameTime;
		// Smoothing touches only the second array; the plain values reach 1 on the first frame.
		EXPECT_FLOAT_EQ(m_render.values[kJawDesc], 1.0f);
	}
	CVarScope off("flex_smooth", "0");
	face->ComputeFlexWeights();
	EXPECT_TRUE(m_render.smoothed.empty()) << "unsmoothed, the renderer gets the values alone";
}

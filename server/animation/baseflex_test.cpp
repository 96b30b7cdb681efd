// The flex actor on the face model, in-process under the host: weights in each
// controller's range, and scenes played on it as the scene entity would play
// them (scenes/face_test.vcd), with expressions from flex-settings files the
// tests write into a game folder of their own.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_savefile.h"
#include "platform/host/host_services.h"
#include "platform/host/host_soundscripts.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/animation/animation_test_util.h"
#include "server/animation/baseflex.h"
#include "server/animation/flex_cycler.h"
#include "server/animation/flexscenefile.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/flexanimationtrack.h"
#include "server/scenes/scenes_test_util.h"
#include "shared/animation/flexsettings_test_util.h"

namespace
{
// Plays scene events on an actor and checks the flex weights, layers and messages that result.
// Host() writes the expression files on its first call and gives them to the test host's file
// system. FlexTest makes one actor and parses one scene for each test; its Frame moves the clock
// and the scene time, then runs ProcessSceneEvents, after which the tests read the actor directly.
// CyclerTest instead uses an entity placed in the level, steers it through console variables and
// mostly runs host ticks. Records must be cleared from the actor before their scene is freed, so
// tests that parse a second scene clear it themselves.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	std::ofstream(path, std::ios::binary)
		.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// "expressions/face_test.vfe" and the face model's override "expressions/face/face_test.vfe".
void WriteExpressionFiles(const std::string& game)
{
	// Weights name controllers by their place in this table. In "smile", 3 is a name the face
	// model lacks and 9 lies beyond the table; both must drive nothing, by different paths.
	CFlexSettingsWriter main;
	main.controllers = {"jaw_drop", "right_lid_raiser", "brow_tilt", "not_on_the_face"};
	main.settings.push_back({"smile", 0, {{0, 0.5f}, {1, 0.4f}, {3, 1.0f}, {9, 1.0f}}, {}});
	main.settings.push_back({"frown", 0, {{2, 0.5f}}, {}});
	main.settings.push_back({"mood", 1, {}, {{0, 0}, {1, 0}}});  // all weights 0: the last choice
	main.settings.push_back({"circle", 1, {}, {{3, 1}}});        // chooses itself
	main.settings.push_back({"bias", 1, {}, {{0, -5}, {1, 3}}}); // a negative weight counts as 0
	WriteBytes(game + "/expressions/face_test.vfe", main.Write());
	// The override holds only "smile", and only for the jaw. That lets a test tell a replaced
	// setting from a merged one, and see "frown" fall back to the main file.
	CFlexSettingsWriter face;
	face.controllers = {"jaw_drop"};
	face.settings.push_back({"smile", 0, {{0, 0.2f}}, {}});
	WriteBytes(game + "/expressions/face/face_test.vfe", face.Write());
	// Half the bytes keep the beginning of the file but cut off tables that it refers to.
	std::vector<uint8_t> broken = main.Write();
	broken.resize(broken.size() / 2);
	WriteBytes(game + "/expressions/broken.vfe", broken);
}

// The static flag makes the files and the search path a one-time step, though each test calls this
// several times. The host itself is the one AnimationTestHost returns.
CQvHost& Host()
{
	static bool searched = false;
	if (!searched)
	{
		searched = true;
		AnimationTestHost();
		std::string written = qv::BinaryDir() + "/testdata/flex_game";
		WriteExpressionFiles(written);
		HostFileSystem().AddSearchPath(written.c_str(), "GAME");
	}
	return AnimationTestHost();
}

// Collects what the scene prints. It is global because the print function is a plain function with
// no test object to write to; SetUp clears it so that one test's messages do not reach the next.
std::string g_sink;
void Sink(const char* fmt, ...)
{
	char text[1024];
	va_list args;
	va_start(args, fmt);
	vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	g_sink += text;
}

// One actor and one scene, made new for each test. The actor is created by class name and never
// goes through DispatchSpawn, so SetUp gives it the name, model and animation time that the tests
// rely on.
class FlexTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		qv::LogCapture log;
		ASSERT_TRUE(Host().StartLevel("faces")) << Host().LastError();
		CBaseEntity::PrecacheModel("models/tests/face.mdl");
		m_actor = dynamic_cast<CBaseFlex*>(CreateEntityByName("funCBaseFlex"));
		ASSERT_NE(m_actor, nullptr);
		m_actor->SetName(AllocPooledString("dana"));
		m_actor->SetModel("models/tests/face.mdl");
		g_engineGlobals->curtime += 10.0f; // well past the level's start
		// Set after the clock jump, so the first Frame animates a tenth of a second and not the
		// ten seconds before it.
		m_actor->m_flAnimTime = g_engineGlobals->curtime;
		m_scene = scenetest::Parse(qv::ReadSourceFile("server/animation/testdata/game/scenes/face_test.vcd"), nullptr,
								   nullptr, "scenes/face_test.vcd");
		ASSERT_NE(m_scene, nullptr);
		m_scene->SetPrintFunc(Sink);
		g_sink.clear();
	}
	void TearDown() override
	{
		// The scene's owner lets the actor go of the scene before it frees it.
		if (m_actor && m_scene)
			m_actor->ClearSceneEvents(m_scene.get(), false);
		m_scene.reset();
		qv::LogCapture quiet;
		Host().EndLevel();
	}
	// Finds the first event with exactly this name. A miss marks the test as failed but does not
	// stop it, so the caller goes on with null.
	CChoreoEvent* Event(const char* name)
	{
		for (int i = 0; i < m_scene->GetNumEvents(); ++i)
			if (strcmp(m_scene->GetEvent(i)->GetName(), name) == 0)
				return m_scene->GetEvent(i);
		ADD_FAILURE() << "no event " << name;
		return nullptr;
	}
	int Flex(const char* name) { return m_actor->FindFlexController(name); }
	// An unknown name becomes index -1, which reads as 0. A mistyped controller would therefore
	// pass a test for 0 unnoticed.
	float Weight(const char* name) { return m_actor->GetFlexWeight(Flex(name)); }
	// One think of the actor at that scene time, a tenth of a second after the last.
	void Frame(float sceneTime)
	{
		g_engineGlobals->curtime += 0.1f;
		m_actor->StudioFrameAdvance();
		m_scene->SetTime(sceneTime);
		m_actor->ProcessSceneEvents();
	}

	CBaseFlex* m_actor = nullptr;
	std::unique_ptr<CChoreoScene> m_scene;
};

// Weights are stored as a fraction of the controller's range but set and read in the range itself.
// For the -1..1 brow, -0.5 is stored as (-0.5 + 1) / 2 = 0.25. The "locked" controller takes
// values as given, with no scaling or clamping.
TEST_F(FlexTest, WeightsLiveInEachControllersRange)
{
	EXPECT_EQ(Flex("JAW_DROP"), 2) << "names match without regard to case";
	EXPECT_EQ(Flex("nose"), -1);
	EXPECT_FLOAT_EQ(m_actor->m_flexWeight[Flex("brow_tilt")], 0.5f) << "a -1..1 controller rests at 0";
	struct Case
	{
		const char* controller;
		float set, stored, read;
	} cases[] = {
		{"jaw_drop", 0.25f, 0.25f, 0.25f},  {"jaw_drop", 3.0f, 1.0f, 1.0f},  {"jaw_drop", -3.0f, 0.0f, 0.0f},
		{"brow_tilt", -0.5f, 0.25f, -0.5f}, {"brow_tilt", 2.0f, 1.0f, 1.0f}, {"locked", 5.0f, 5.0f, 5.0f},
		{"locked", -7.5f, -7.5f, -7.5f},    {"ah", 0.75f, 0.75f, 0.75f},
	};
	for (const Case& c : cases)
	{
		m_actor->SetFlexWeight(Flex(c.controller), c.set);
		EXPECT_FLOAT_EQ(m_actor->m_flexWeight[Flex(c.controller)], c.stored) << c.controller << " " << c.set;
		EXPECT_FLOAT_EQ(Weight(c.controller), c.read) << c.controller << " " << c.set;
	}
	// A bad index must be ignored when setting and read as 0, below the range as well as above it.
	for (int bad : {-1, 6, 64, 1000})
	{
		m_actor->SetFlexWeight(bad, 1.0f);
		EXPECT_EQ(m_actor->GetFlexWeight(bad), 0.0f);
	}
}

TEST_F(FlexTest, ControllersBeyondSixtyFourAreNeverDriven)
{
	// The host refuses such a description; the test lays the model out itself.
	CTestModel wide("model wide\nbone root -1 0 0 0 0 0 0\nanimation still frames 2\nsequence idle\nanim still\n");
	// Seventy is six more than the actor holds weights for, so the loops over the model's
	// controllers have something to overrun.
	for (int i = 0; i < 70; ++i)
		wide.builder.m_flexControllers.push_back({"eyes", "c" + std::to_string(i), 0.0f, 1.0f});
	wide.Rebuild();
	Host().ModelInfo().SetStudioModel("models/tests/wide.mdl", wide.Image());
	CBaseEntity::PrecacheModel("models/tests/wide.mdl");
	m_actor->SetModel("models/tests/wide.mdl");
	ASSERT_EQ(m_actor->GetNumFlexControllers(), 70);
	EXPECT_EQ(Flex("c69"), 69) << "found, but never driven";
	// 63 is the last index that is held and 64 the first that is not.
	m_actor->SetFlexWeight(63, 0.5f);
	m_actor->SetFlexWeight(64, 0.5f);
	m_actor->SetFlexWeight(69, 0.5f);
	EXPECT_FLOAT_EQ(m_actor->GetFlexWeight(63), 0.5f);
	EXPECT_EQ(m_actor->GetFlexWeight(64), 0.0f);
	EXPECT_EQ(m_actor->GetFlexWeight(69), 0.0f);
	m_actor->ProcessSceneEvents(); // decays the 64 weights it holds and reads none past them
}

TEST_F(FlexTest, WeightsAndTheViewTargetAreSavedAndSent)
{
	m_actor->SetFlexWeight(Flex("brow_tilt"), -0.5f);
	m_actor->SetViewtarget(Vector(1, 2, 3));
	m_actor->SetPermitResponse(g_engineGlobals->curtime + 5.0f);
	// Loading replaces the entity, so the index is kept to find the restored actor; the old
	// pointer must not be used after the load.
	int index = m_actor->entindex();
	{
		qv::LogCapture log;
		HostSaveFile save;
		ASSERT_TRUE(Host().CaptureSave(save)) << Host().LastError();
		ASSERT_TRUE(Host().LoadGameFrom(WriteHostSaveFile(save), "faces")) << Host().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	m_actor = dynamic_cast<CBaseFlex*>(CBaseEntity::FromEdictIndex(index));
	ASSERT_NE(m_actor, nullptr);
	EXPECT_FLOAT_EQ(Weight("brow_tilt"), -0.5f);
	EXPECT_EQ(m_actor->GetViewtarget(), Vector(1, 2, 3));
	// The window was opened for 5 s before the save, so asking for 4 leaves a second of room for
	// time that passes in the load.
	EXPECT_TRUE(m_actor->PermitResponses(4.0f));
	// With the scene gone, TearDown skips clearing its records.
	m_scene.reset(); // nothing of it was on the restored actor

	ServerClass* flex = FindServerClass("CBaseFlex");
	ASSERT_NE(flex, nullptr);
	SendTable* table = flex->m_pTable;
	EXPECT_STREQ(table->GetName(), "DT_BaseFlex");
	const char* names[] = {"baseclass",          "m_flexWeight",       "m_blinktoggle",     "m_viewtarget",
						   "m_vecViewOffset[0]", "m_vecViewOffset[1]", "m_vecViewOffset[2]"};
	// The properties are compared by position, so adding, removing or reordering one in the table
	// must be matched here.
	ASSERT_EQ(table->GetNumProps(), 7);
	for (int i = 0; i < 7; ++i)
		EXPECT_STREQ(table->GetProp(i)->GetName(), names[i]);
	EXPECT_EQ(table->GetProp(1)->m_pDataTable->GetNumProps(), 64);
	EXPECT_EQ(table->GetProp(1)->m_pDataTable->GetProp(63)->m_nBits, 12);
}

TEST_F(FlexTest, FlexAnimationSplitsStereoTracksByBalance)
{
	// Set to 1 so that pure decay can be seen on a controller that this event does not drive.
	m_actor->SetFlexWeight(Flex("brow_tilt"), 1.0f);
	m_actor->AddSceneEvent(m_scene.get(), Event("lids"));
	ASSERT_EQ(m_actor->GetSceneEventCount(), 1);
	Frame(1.0f);
	const CFlexAnimationTrack* lids = Event("lids")->GetFlexAnimationTrack(0);
	// Sample 0 is the track's value and sample 1 its balance. Above 0.5 the balance takes from the
	// right side only: at 0.75 the right gets value * 2 * 0.25, half the value, and the left gets
	// all of it.
	float value = lids->GetFracIntensity(1.0f, 0), balance = lids->GetFracIntensity(1.0f, 1);
	ASSERT_GT(balance, 0.5f);
	EXPECT_NEAR(Weight("right_lid_raiser"), value * 2.0f * (1.0f - balance), 1e-5f) << "the right side yields";
	EXPECT_NEAR(Weight("left_lid_raiser"), value, 1e-5f);
	EXPECT_NEAR(Weight("jaw_drop"), Event("lids")->GetFlexAnimationTrack(1)->GetFracIntensity(1.0f, 0), 1e-5f);
	EXPECT_NEAR(Weight("brow_tilt"), 0.95f, 1e-4f) << "every weight decays by 0.95 first, in its own range";
	EXPECT_TRUE(m_actor->GetSceneEvent(0).m_bStarted);
	EXPECT_EQ(Weight("ah"), 0.0f) << "the track for a controller the model lacks drives nothing";
}

TEST_F(FlexTest, AForegroundSceneFadesABackgroundSceneOut)
{
	std::unique_ptr<CChoreoScene> ambient =
		scenetest::Parse(qv::ReadSourceFile("server/animation/testdata/game/scenes/face_test.vcd"), nullptr, nullptr,
						 "scenes/ambient.vcd");
	// Both scenes come from the same file, so the background flag is the only difference that can
	// decide which one yields.
	ambient->SetBackground(true);
	CChoreoEvent* ambientLids = nullptr;
	for (int i = 0; i < ambient->GetNumEvents(); ++i)
		if (strcmp(ambient->GetEvent(i)->GetName(), "lids") == 0)
			ambientLids = ambient->GetEvent(i);
	m_actor->AddSceneEvent(ambient.get(), ambientLids);
	// Frame sets the time of the fixture's scene and not of the ambient one, which is set by hand
	// on the next line.
	Frame(1.0f);
	ambient->SetTime(1.0f);
	EXPECT_FLOAT_EQ(m_actor->GetSceneEvent(0).SceneEventWeight, 1.0f);

	// The ambient record stays at index 0 and runs first on each think. It is therefore suppressed
	// by the stamp of the previous think, or at first by the one that InitWeight leaves here.
	m_actor->AddSceneEvent(m_scene.get(), Event("lids"));
	std::vector<float> weights;
	for (int i = 0; i < 6; ++i)
	{
		Frame(1.0f);
		weights.push_back(m_actor->GetSceneEvent(0).SceneEventWeight);
	}
	EXPECT_NEAR(weights[0], 0.8f, 1e-5f);
	EXPECT_NEAR(weights[3], 0.2f, 1e-5f);
	EXPECT_NEAR(weights[4], 0.0f, 1e-6f) << "five float steps of 0.2 leave a crumb above 0";
	EXPECT_EQ(weights[5], 0.0f) << "the sixth clamps it to 0";

	// Removing the foreground event ends the stamps. The next think still falls within the window,
	// so the weight starts to rise only on the one after it.
	m_actor->RemoveSceneEvent(m_scene.get(), Event("lids"), false);
	weights.clear();
	for (int i = 0; i < 12; ++i)
	{
		Frame(1.0f);
		weights.push_back(m_actor->GetSceneEvent(0).SceneEventWeight);
	}
	EXPECT_EQ(weights[0], 0.0f) << "the foreground animated within the last 1.5 frames";
	EXPECT_NEAR(weights[1], 0.1f, 1e-5f);
	EXPECT_NEAR(weights[5], 0.5f, 1e-5f);
	// Ten steps of 0.1 end close to 1; the one after them is clamped to exactly 1, which allows an
	// exact comparison.
	EXPECT_EQ(weights[11], 1.0f);
	// The local scene is freed when the test body ends, before TearDown runs, and TearDown clears
	// only the fixture's scene.
	m_actor->ClearSceneEvents(ambient.get(), false);
}

TEST_F(FlexTest, AGesturesLoopTagsMapLinearlyInBothTimeBases)
{
	// The model names no loop tags of its own, so "loop" and "end" are the ones.
	CChoreoEvent* wave = Event("wave");
	// Tags are added to both lists because activation marks them as linear in each list
	// separately.
	for (CChoreoEvent::AbsTagType type : {CChoreoEvent::PLAYBACK, CChoreoEvent::SHIFTED})
	{
		wave->AddAbsoluteTag(type, "loop", 0.1f);
		wave->AddAbsoluteTag(type, "end", 0.9f);
	}
	m_actor->AddSceneEvent(m_scene.get(), wave);
	qv::LogCapture quiet;
	Frame(0.5f);
	for (CChoreoEvent::AbsTagType type : {CChoreoEvent::PLAYBACK, CChoreoEvent::SHIFTED})
	{
		for (const char* name : {"loop", "end"})
		{
			CChoreoAbsoluteTag* tag = wave->FindAbsoluteTag(type, name);
			ASSERT_NE(tag, nullptr) << name;
			EXPECT_TRUE(tag->IsLinear()) << name << " in list " << type;
		}
		// The "apex" tag is the control: the model places it, but it is no loop tag and so must
		// stay curved.
		EXPECT_FALSE(wave->FindAbsoluteTag(type, "apex")->IsLinear());
	}
	// A fast kill removes the layer at once, leaving no fade behind.
	m_actor->RemoveSceneEvent(m_scene.get(), wave, true);
}

TEST_F(FlexTest, AGestureTakesItsTagsFromTheModel)
{
	CChoreoEvent* wave = Event("wave");
	m_actor->AddSceneEvent(m_scene.get(), wave);
	ASSERT_EQ(m_actor->GetSceneEventCount(), 1);
	EXPECT_EQ(m_actor->GetSceneEvent(0).m_iLayer, -2) << "the layer comes with the first frame";
	qv::LogCapture log;
	// The message about moved tags is a developer warning, so the level is raised for this one
	// frame and then put back.
	SetDeveloperLevel(1);
	Frame(0.5f);
	SetDeveloperLevel(0);
	EXPECT_TRUE(log.Contains("scenes/face_test.vcd repositioned tag: apex : 0.300 -> 0.789 "
							 "(scenes/face_test.vcd:Dana:wave)\n"))
		<< log.Text();
	// The scene's tag at 0.3 is well over 0.05 away from the model's 15 / 19, so it is moved.
	EXPECT_NEAR(wave->FindAbsoluteTag(CChoreoEvent::SHIFTED, "apex")->GetPercentage(), 15.0f / 19.0f, 1e-5f);
	int layer = m_actor->GetSceneEvent(0).m_iLayer;
	ASSERT_GE(layer, 0);
	const CAnimationLayer& record = m_actor->m_AnimOverlay[layer];
	EXPECT_TRUE(record.m_fFlags & CAnimationLayer::STUDIO_LAYER_DONTRESTORE);
	EXPECT_EQ(record.m_flPlaybackRate, 0.0f) << "the scene drives the cycle";
	// The event runs from 0 to 2 s: scene time 0.5 is a quarter of it, and 1.0 in the later check
	// is half. Comparing with GetShiftedFraction shows that the cycle passes through the tags and
	// is not the plain fraction.
	EXPECT_FLOAT_EQ(record.m_flCycle, wave->GetShiftedFraction(0.25f));
	EXPECT_GT(record.m_flCycle, 0.5f) << "a quarter of the event is well past the moved tag's first half";
	EXPECT_FLOAT_EQ(record.m_flWeight, 1.0f);
	Frame(1.0f);
	EXPECT_FLOAT_EQ(m_actor->m_AnimOverlay[layer].m_flCycle, wave->GetShiftedFraction(0.5f));

	// Ended: the layer fades over 0.1 s (0.5 s when canceled), or goes at once on a fast kill.
	m_actor->RemoveSceneEvent(m_scene.get(), wave, false);
	EXPECT_EQ(m_actor->GetSceneEventCount(), 0);
	EXPECT_TRUE(m_actor->m_AnimOverlay[layer].IsKillMe());
	// The kill rate is one over the fade time: 1 / 0.1 = 10.
	EXPECT_FLOAT_EQ(m_actor->m_AnimOverlay[layer].m_flKillRate, 10.0f);
}

TEST_F(FlexTest, APostureFadesWhileTheActorWalks)
{
	m_actor->AddSceneEvent(m_scene.get(), Event("slouch"));
	Frame(0.1f);
	// Refers into the actor's own list, so no event may be added or removed while it is in use.
	const ActorSceneEvent_t& record = m_actor->GetSceneEvent(0);
	ASSERT_TRUE(record.m_bIsPosture) << "its key values say so";
	EXPECT_EQ(record.SceneEventWeight, 1.0f);
	// The velocity is what makes IsMoving true; the test does not walk the actor along a route.
	m_actor->SetLocalVelocity(Vector(50, 0, 0));
	std::vector<float> weights;
	for (int i = 0; i < 6; ++i)
	{
		Frame(0.2f + 0.1f * i);
		weights.push_back(m_actor->GetLayerWeight(record.m_iLayer));
	}
	// The record's weight goes 0.8, 0.6, 0.4, 0.2, about 0 and then exactly 0. The layer shows the
	// smoothed value, so the first step reads 3 * 0.64 - 2 * 0.512 = 0.896.
	EXPECT_NEAR(weights[0], 0.896f, 1e-3f) << "smoothstep of 0.8";
	EXPECT_NEAR(weights[4], 0.0f, 1e-6f);
	EXPECT_EQ(weights[5], 0.0f);
	m_actor->SetLocalVelocity(Vector(0, 0, 0));
	Frame(1.0f);
	EXPECT_NEAR(m_actor->GetLayerWeight(record.m_iLayer), 0.104f, 1e-3f) << "back in at 0.2 a frame";
}

// Tags out of order are reported whether or not the gesture's model says anything of its tags.
TEST_F(FlexTest, AGestureWithoutModelTagsStillReportsTagsOutOfOrder)
{
	// "first" comes before "second" in the playback list and after it in the shifted one. This
	// disagreement is what VerifyTagOrder has to find.
	CChoreoEvent* nod = Event("nod");
	nod->AddAbsoluteTag(CChoreoEvent::PLAYBACK, "first", 0.2f);
	nod->AddAbsoluteTag(CChoreoEvent::PLAYBACK, "second", 0.6f);
	nod->AddAbsoluteTag(CChoreoEvent::SHIFTED, "second", 0.3f);
	nod->AddAbsoluteTag(CChoreoEvent::SHIFTED, "first", 0.5f);
	m_actor->AddSceneEvent(m_scene.get(), nod);
	qv::LogCapture log;
	SetDeveloperLevel(1);
	Frame(0.2f);
	SetDeveloperLevel(0);
	EXPECT_TRUE(log.Contains("out of order tags : scenes/face_test.vcd : (Dana:nod:nodding)\n")) << log.Text();
	m_actor->RemoveSceneEvent(m_scene.get(), nod, true);
}

TEST_F(FlexTest, GestureProblemsAreReportedOnce)
{
	qv::LogCapture log;
	SetDeveloperLevel(1);
	m_actor->AddSceneEvent(m_scene.get(), Event("shrug"));
	m_actor->AddSceneEvent(m_scene.get(), Event("nod"));
	// Two frames, so that a report made again on each think would show up twice and break the
	// exact comparison.
	Frame(0.2f);
	Frame(0.3f);
	SetDeveloperLevel(0);
	// The missing gesture is refused when it starts, so it never gets a record and its warning is
	// not repeated.
	EXPECT_EQ(log.Warnings(), "CSceneEntity dana :\"Dana\" unable to find gesture \"g_shrug\"\n");
	EXPECT_EQ(g_sink, "CBaseFlex::AddSceneEvent:  event failed\n");
	ASSERT_EQ(m_actor->GetSceneEventCount(), 1) << "only the nod plays";
	EXPECT_TRUE(
		log.Contains("vcd error, gesture nodding of model models/tests/face.mdl is marked as STUDIO_LOOPING!\n"));
	int layer = m_actor->GetSceneEvent(0).m_iLayer;
	EXPECT_FALSE(m_actor->m_AnimOverlay[layer].m_bLooping) << "played once";

	// Null scenes and events, and events the actor cannot play, start nothing.
	log.Clear();
	m_actor->AddSceneEvent(nullptr, Event("nod"));
	m_actor->AddSceneEvent(m_scene.get(), nullptr);
	EXPECT_EQ(log.Text(), "CBaseFlex::AddSceneEvent:  scene or event was NULL!!!\n"
						  "CBaseFlex::AddSceneEvent:  scene or event was NULL!!!\n");
	g_sink.clear();
	// The actor is passed as the target, so the refusal must come from its not being an NPC and
	// not from a missing target.
	m_actor->AddSceneEvent(m_scene.get(), Event("to desk"), m_actor);
	EXPECT_EQ(g_sink, "CBaseFlex::AddSceneEvent:  event failed\n") << "a move-to needs an NPC";
	EXPECT_EQ(m_actor->GetSceneEventCount(), 1);
}

TEST_F(FlexTest, ASequenceEventPlaysOnlyOnAnNPCTheSceneTakesOverAndHoldsItsLastFrame)
{
	// An actor that is no NPC is never taken over by a scene: its sequence event makes no layer.
	m_actor->AddSceneEvent(m_scene.get(), Event("sit down"));
	Frame(0.5f);
	Frame(1.0f);
	EXPECT_EQ(m_actor->GetSceneEvent(0).m_iLayer, -1);
	for (int i = 0; i < m_actor->m_AnimOverlay.Count(); ++i)
		EXPECT_FALSE(m_actor->m_AnimOverlay[i].IsActive()) << "layer " << i;
	// Cleared before m_actor is pointed at the NPC, because TearDown clears only the actor that it
	// finds there.
	m_actor->ClearSceneEvents(m_scene.get(), false);

	// An NPC is switched to the scene's own schedule and plays it.
	auto* npc = dynamic_cast<CAI_BaseNPC*>(CreateEntityByName("generic_actor"));
	ASSERT_NE(npc, nullptr);
	npc->KeyValue("model", "models/tests/face.mdl");
	ASSERT_EQ(DispatchSpawn(npc), 0);
	// As in SetUp, this makes the next Frame advance from now and not from an older animation
	// time.
	npc->m_flAnimTime = g_engineGlobals->curtime;
	m_actor = npc;
	m_actor->AddSceneEvent(m_scene.get(), Event("sit down"));
	Frame(0.5f);
	EXPECT_TRUE(npc->IsCurSchedule(SCHED_SCENE_GENERIC));
	int layer = m_actor->GetSceneEvent(0).m_iLayer;
	ASSERT_GE(layer, 0);
	EXPECT_EQ(m_actor->m_AnimOverlay[layer].m_flWeight, 0.0f) << "at intensity 0 in its first frame";
	EXPECT_FLOAT_EQ(m_actor->m_AnimOverlay[layer].m_flCycle, 0.25f) << "half a second into a 2 s sequence";
	Frame(1.0f);
	EXPECT_FLOAT_EQ(m_actor->m_AnimOverlay[layer].m_flWeight, 1.0f);
	EXPECT_FLOAT_EQ(m_actor->m_AnimOverlay[layer].m_flCycle, 0.5f);
	// Both times lie past the 2 s sequence, so the cycle must stay at 1 and not wrap.
	Frame(3.0f);
	Frame(4.5f);
	EXPECT_FLOAT_EQ(m_actor->m_AnimOverlay[layer].m_flCycle, 1.0f);
	m_actor->ClearSceneEvents(m_scene.get(), true);
	// The clear is a cancel, yet a sequence keeps its fade of 0.3 s; only a gesture's fade depends
	// on it.
	EXPECT_FLOAT_EQ(m_actor->m_AnimOverlay[layer].m_flKillRate, 1.0f / 0.3f);
}

TEST_F(FlexTest, ExpressionsComeFromTheFileAndTheModelsOverride)
{
	m_actor->AddSceneEvent(m_scene.get(), Event("smile"));
	m_actor->AddSceneEvent(m_scene.get(), Event("frown"));
	Frame(1.0f);
	EXPECT_NEAR(Weight("jaw_drop"), 0.2f, 1e-5f) << "the face model's own smile replaces the file's";
	EXPECT_EQ(Weight("right_lid_raiser"), 0.0f) << "the whole setting is replaced";
	EXPECT_NEAR(Weight("brow_tilt"), 0.5f, 1e-5f) << "a setting the override lacks comes from the file";
	// The second think gives 0.2 * 0.95 + 0.2 = 0.39 on the jaw.
	Frame(1.1f);
	EXPECT_NEAR(Weight("jaw_drop"), 0.2f * 0.95f + 0.2f, 1e-5f) << "settings add to what decay left";

	cvar->FindVar("scene_allowoverrides")->SetValueString("0");
	// The jaw still holds what the override drove into it, so it is put to 0 to leave only the
	// file's 0.5. The lid was never driven and needs no reset.
	m_actor->SetFlexWeight(Flex("jaw_drop"), 0.0f);
	Frame(1.2f);
	EXPECT_NEAR(Weight("jaw_drop"), 0.5f, 1e-5f);
	EXPECT_NEAR(Weight("right_lid_raiser"), 0.4f, 1e-5f);
	// Console variables outlive the test, so the default is put back for the tests that follow.
	cvar->FindVar("scene_allowoverrides")->SetValueString("1");
}

TEST_F(FlexTest, FilesAreCachedAndDamagedOnesRefusedOnce)
{
	const CFlexSettingsImage* image = m_actor->FindSceneFile("face_test");
	ASSERT_NE(image, nullptr);
	// Comparing pointers shows that the same image came back and that the file was not read into a
	// second one.
	EXPECT_EQ(m_actor->FindSceneFile("FACE_TEST"), image) << "the cache ignores case";
	EXPECT_EQ(m_actor->FlexControllerLocalToGlobal(image, 0), Flex("jaw_drop"));
	EXPECT_EQ(m_actor->FlexControllerLocalToGlobal(image, 3), -1) << "a name the model lacks";
	EXPECT_EQ(m_actor->FindSceneFile("nothing_here"), nullptr);
	qv::LogCapture log;
	// Asked for twice so that the single warning shows the refusal is remembered.
	EXPECT_EQ(m_actor->FindSceneFile("broken"), nullptr);
	EXPECT_EQ(m_actor->FindSceneFile("broken"), nullptr);
	EXPECT_EQ(log.Warnings(), "expressions/broken.vfe: its settings table lies outside the file; not used\n");

	// Random settings through the actor: all-zero weights play the last choice; a loop plays nothing.
	m_actor->AddFlexSetting("mood", 1.0f, image, nullptr, true);
	EXPECT_NEAR(Weight("brow_tilt"), 0.5f, 1e-5f);
	m_actor->AddFlexSetting("circle", 1.0f, image, nullptr, true);
	// "bias" can only choose "frown", which adds another 0.5; the jaw staying at 0 shows that
	// neither it nor "mood" reached "smile".
	m_actor->AddFlexSetting("bias", 1.0f, image, nullptr, true);
	EXPECT_NEAR(Weight("brow_tilt"), 1.0f, 1e-5f) << "the negative weight never wins";
	EXPECT_EQ(Weight("jaw_drop"), 0.0f);
}

TEST_F(FlexTest, ACanceledSpeakEventStopsItsSound)
{
	HostSoundEntry hello;
	hello.name = "Dana.Hello";
	hello.params.SetChannel("CHAN_VOICE");
	hello.waves = {"vo/dana/hello.wav"};
	Host().SoundEmitter().AddScriptEntry(hello);
	std::vector<std::string>& sounds = Host().EngineSound().m_log;
	sounds.clear();
	m_actor->AddSceneEvent(m_scene.get(), Event("hello"));
	Frame(0.5f);
	// This ends the event as completed, the path on which the sound must not be touched.
	m_actor->RemoveSceneEvent(m_scene.get(), Event("hello"), false);
	EXPECT_TRUE(sounds.empty()) << "an event that ends on time leaves the sound to finish";
	m_actor->AddSceneEvent(m_scene.get(), Event("hello"));
	// "smile" has no sound, so clearing both events as canceled must still log a single stop.
	m_actor->AddSceneEvent(m_scene.get(), Event("smile"));
	m_actor->ClearSceneEvents(m_scene.get(), true);
	EXPECT_EQ(sounds, std::vector<std::string>{"stop " + std::to_string(m_actor->entindex()) + " 2 vo/dana/hello.wav"});
	EXPECT_EQ(m_actor->GetSceneEventCount(), 0);
	EXPECT_TRUE(m_actor->CheckSceneEvent(0.0f, m_scene.get(), Event("hello"))) << "nothing holds a scene back";
}

TEST_F(FlexTest, LaterScenesLayerAboveEarlierOnes)
{
	std::unique_ptr<CChoreoScene> first =
		scenetest::Parse(qv::ReadSourceFile("server/animation/testdata/game/scenes/face_test.vcd"), nullptr, nullptr,
						 "scenes/first.vcd");
	m_actor->AddChoreoScene(first.get());
	m_actor->AddChoreoScene(m_scene.get());
	// Adding a scene that is already listed neither moves nor repeats it, so it keeps its place at
	// the front.
	m_actor->AddChoreoScene(first.get());
	EXPECT_EQ(m_actor->GetScenePriority(first.get()), 0);
	EXPECT_EQ(m_actor->GetScenePriority(m_scene.get()), 1) << "one actor in the scene ahead";
	m_actor->AddSceneEvent(m_scene.get(), Event("wave"));
	Frame(0.5f);
	int layer = m_actor->GetSceneEvent(0).m_iLayer;
	EXPECT_EQ(m_actor->m_AnimOverlay[layer].m_nPriority, 1 + 1) << "scene priority and the gestures channel";
	// Removing the earlier scene only sets the update flag. The layer keeps priority 2 until the
	// next think works it out again as 0 + 1.
	m_actor->RemoveChoreoScene(first.get());
	EXPECT_EQ(m_actor->m_AnimOverlay[layer].m_nPriority, 2) << "re-sorted on the next frame";
	Frame(0.6f);
	EXPECT_EQ(m_actor->m_AnimOverlay[layer].m_nPriority, 1);
	Frame(0.7f);

	// The window closes in 2 s, so a delay of 1.5 fits and 2.5 does not.
	m_actor->SetPermitResponse(g_engineGlobals->curtime + 2.0f);
	EXPECT_TRUE(m_actor->PermitResponses(1.5f));
	EXPECT_FALSE(m_actor->PermitResponses(2.5f));
	m_actor->SetPermitResponse(0.0f);
	// An end time of 0 means no permission at all, even for a delay that would put the moment in
	// the past.
	EXPECT_FALSE(m_actor->PermitResponses(-100.0f));
}

TEST_F(FlexTest, TheOwnerClearsEveryRecordBeforeFreeingItsScene)
{
	auto scene = scenetest::Parse(qv::ReadSourceFile("server/animation/testdata/game/scenes/face_test.vcd"), nullptr,
								  nullptr, "scenes/short.vcd");
	// The events are of different types, so each takes its own way through starting, processing
	// and clearing.
	for (const char* name : {"wave", "sit down", "lids", "smile", "hello"})
		for (int i = 0; i < scene->GetNumEvents(); ++i)
			if (strcmp(scene->GetEvent(i)->GetName(), name) == 0)
				m_actor->AddSceneEvent(scene.get(), scene->GetEvent(i));
	m_actor->AddChoreoScene(scene.get());
	// One think before clearing, so that the records have been through their handlers and the
	// gesture has made its layer.
	Frame(0.5f);
	EXPECT_EQ(m_actor->GetSceneEventCount(), 5);
	m_actor->ClearSceneEvents(scene.get(), false);
	m_actor->RemoveChoreoScene(scene.get());
	scene.reset();
	EXPECT_EQ(m_actor->GetSceneEventCount(), 0);
	// The gesture's layer may still be fading here, and it has to do so without its scene.
	Frame(0.6f); // reads nothing of the freed scene (the sanitizer build would see it)
	Frame(0.7f);
}
} // namespace

namespace
{
// Uses a cycler that the level itself spawns, so its warnings appear while the level starts and
// have to be caught in SetUp. The cycler reads its orders from console variables, which are shared
// by the whole host.
class CyclerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		qv::LogCapture log;
		ASSERT_TRUE(Host().StartLevel("faces")) << Host().LastError();
		m_startWarnings = log.Warnings();
		m_cycler = dynamic_cast<CFlexCycler*>(gEntList.FindEntityByName(nullptr, "cycler"));
		ASSERT_NE(m_cycler, nullptr);
		Host().RunTicks(70); // past the first think, a second after spawning
	}
	// The variables are reset before the level ends, or the next test's cyclers would begin with
	// this test's orders.
	void TearDown() override
	{
		Set("flex_expression", "-");
		Set("flex_talk", "0");
		qv::LogCapture quiet;
		Host().EndLevel();
	}
	void Set(const char* name, const char* value) { cvar->FindVar(name)->SetValueString(value); }
	// One think of the cyclers.
	void Think() { Host().RunTicks(7); }
	// Indexes the array directly, so it takes only names that the cycler's model has.
	float Target(const char* name) { return m_cycler->m_flextarget[m_cycler->FindFlexController(name)]; }

	CFlexCycler* m_cycler = nullptr;
	std::string m_startWarnings;
};

TEST_F(CyclerTest, PresetsSetTheControllersTheModelHas)
{
	struct Case
	{
		const char* expression;
		float jaw, lid;
	} cases[] = {
		{"+3", 0.3f, 0.0f},                        // the preset's jaw; its brow and mouth the model lacks
		{"+0", 0.0f, 0.7f},                        //
		{"+9", 0.0f, 0.0f},                        // no such preset: every target 0, none set
		{"+x", 0.0f, 0.7f},                        // not a number: preset 0
		{"jaw_drop+right_lid_raiser", 1.0f, 1.0f}, // named controllers
		{"-", 0.0f, 0.0f},
	};
	// The cases run on one cycler in this order, so each also checks that the one before it was
	// undone: after "+3" the jaw must be back at 0 for "+0".
	for (const Case& c : cases)
	{
		Set("flex_expression", c.expression);
		Think();
		EXPECT_FLOAT_EQ(Target("jaw_drop"), c.jaw) << c.expression;
		EXPECT_FLOAT_EQ(Target("right_lid_raiser"), c.lid) << c.expression;
		EXPECT_EQ(Target("brow_tilt"), 0.0f) << c.expression;
	}
	Set("flex_expression", "jaw_drop");
	Think();
	// The target jumps at once but the weight follows over several thinks, so two readings one
	// think apart must differ.
	float before = m_cycler->GetFlexWeight(m_cycler->FindFlexController("jaw_drop"));
	Think();
	EXPECT_GT(m_cycler->GetFlexWeight(m_cycler->FindFlexController("jaw_drop")), before) << "moving toward 1";

	// A word of more than 31 characters is cut, and then names nothing.
	Set("flex_expression", "-");
	Think();
	Set("flex_expression", "jaw_drop_and_a_great_deal_more_than_anyone_would_type");
	Think();
	EXPECT_EQ(Target("jaw_drop"), 0.0f);
}

TEST_F(CyclerTest, AQuestionMarkListsTheNamesOnce)
{
	qv::LogCapture log;
	Set("flex_expression", "?");
	// The second think finds the variable already emptied, so the list must not be printed again.
	Think();
	Think();
	std::string names = "\"right_lid_raiser\" \"left_lid_raiser\" \"jaw_drop\" \"brow_tilt\" \"locked\" \"ah\" \n";
	EXPECT_NE(log.Text().find(names), std::string::npos) << log.Text();
	EXPECT_EQ(log.Text().find(names), log.Text().rfind(names)) << "once";
	EXPECT_STREQ(cvar->FindVar("flex_expression")->GetString(), "");
}

TEST_F(CyclerTest, NumberedSentencesCountUpAndStartOver)
{
	std::vector<std::string>& sounds = Host().EngineSound().m_log;
	sounds.clear();
	qv::LogCapture log;
	// Each sentence uses up the request, so "-1" is set anew every time. Four rounds give 0, 1, 0,
	// 1, which passes the missing FACE_2 twice.
	for (int i = 0; i < 4; ++i)
	{
		Set("flex_talk", "-1");
		Think();
		EXPECT_STREQ(cvar->FindVar("flex_talk")->GetString(), "0");
	}
	// A sentence asked for by name gives index 2 in the log below, apart from the numbered ones.
	Set("flex_talk", "DANA_SIGH");
	Think();
	// Compares two positions: the run of three lines must begin where the first "0 : FACE_0" line
	// is.
	EXPECT_EQ(log.Text().find("0 : FACE_0\n1 : FACE_1\n0 : FACE_0\n"), log.Text().find("0 : FACE_0\n")) << log.Text();
	std::string entity = std::to_string(m_cycler->entindex());
	std::vector<std::string> sentences;
	for (const std::string& line : sounds)
		if (line.compare(0, 9, "sentence ") == 0)
			sentences.push_back(line);
	EXPECT_EQ(sentences, (std::vector<std::string>{"sentence " + entity + " 2 0", "sentence " + entity + " 2 1",
												   "sentence " + entity + " 2 0", "sentence " + entity + " 2 2"}))
		<< "FACE_2 is missing: the count starts over";
	EXPECT_EQ(m_cycler->m_istalking, 1);
}

TEST_F(CyclerTest, AMovingPlayerAnywhereInFrontDrawsTheEyes)
{
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(Host().Clients().Connect(1, "Player"));
	}
	CBasePlayer* player = UTIL_GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	struct Case
	{
		float degrees; // from the cycler's forward direction
		bool moving, looks;
	} cases[] = {
		{20, true, true},
		{75, true, true}, // well off to the side, still in front
		{120, true, false},
		{20, false, false},
	};
	for (const Case& c : cases)
	{
		const float radians = c.degrees * 3.14159265f / 180.0f;
		// Places the eyes 100 units away at the given angle, with the cycler's forward taken as
		// +x. The view offset is then subtracted, since it is the player's origin that is set.
		const Vector eyes = m_cycler->EyePosition() + Vector(cosf(radians), sinf(radians), 0) * 100.0f;
		player->SetAbsOrigin(eyes - player->GetViewOffset());
		player->SetAbsVelocity(c.moving ? Vector(50, 0, 0) : vec3_origin);
		m_cycler->m_looktime = g_engineGlobals->curtime + 100.0f; // no glance of its own is due
		// A point that no case uses, so a target that was left alone can be told from one that was
		// set.
		m_cycler->m_lookTarget = Vector(0, 0, -999);
		// Calls Think directly and not through host ticks, so the player cannot move between being
		// placed and being looked at.
		m_cycler->Think();
		EXPECT_EQ(m_cycler->m_lookTarget == player->EyePosition(), c.looks) << c.degrees << " " << c.moving;
	}
}

TEST_F(CyclerTest, AFaceWithTooFewControllersIsLeftAlone)
{
	EXPECT_NE(m_startWarnings.find("cycler_flex used on model models/walker.mdl without enough flexes.\n"),
			  std::string::npos)
		<< m_startWarnings;
	auto* plain = dynamic_cast<CFlexCycler*>(gEntList.FindEntityByName(nullptr, "plain"));
	ASSERT_NE(plain, nullptr);
	// The same order that drives the jaw of the other cycler must leave this one's targets at 0.
	Set("flex_expression", "+3");
	float cycle = plain->GetCycle();
	Think();
	EXPECT_NE(plain->GetCycle(), cycle) << "it still animates";
	EXPECT_EQ(plain->m_flextarget[0], 0.0f);
	// The damage is refused with 0, yet the call still has an effect: it moves the entity to the
	// next sequence.
	EXPECT_EQ(plain->OnTakeDamage(CTakeDamageInfo()), 0);
	EXPECT_EQ(plain->GetSequence(), 1) << "damage steps to the next sequence";
}
} // namespace

// Scene entities under the host, in-process: scene files the tests write into
// a game folder of their own, played on actors that record what the scene
// asks of them, with the map's outputs heard by the logic probe.
#include "server/entry/server_clock.h"
#include "server/scenes/sceneentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/checksum/checksum_crc.h"
#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/animation/baseflex.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/scenemanager.h"
#include "server/world/logic_test_util.h"

namespace
{
using Lines = std::vector<std::string>;

Lines g_actorLog;

// An actor that plays nothing and writes down each scene event it is given:
// "NAME start TYPE [target]" and "NAME end TYPE fast|slow".
class CRecordingActor : public CBaseFlex
{
public:
	QV_CLASS(CRecordingActor, CBaseFlex);

	bool StartSceneEvent(ActorSceneEvent_t*, CChoreoScene*, CChoreoEvent* event, CChoreoActor*,
						 CBaseEntity* target) override
	{
		std::string line = std::string(STRING(GetEntityName())) + " start " + CChoreoEvent::NameForType(event->GetType()) +
						   " " + event->GetName();
		if (target)
			line += std::string(" @") + (target->GetEntityName() != STRING_NONE ? STRING(target->GetEntityName()) : "?");
		g_actorLog.push_back(line);
		return true;
	}
	bool ClearSceneEvent(ActorSceneEvent_t* info, bool fastKill, bool) override
	{
		g_actorLog.push_back(std::string(STRING(GetEntityName())) + " end " + info->m_pEvent->GetName() +
							 (fastKill ? " fast" : " slow"));
		return true;
	}
	bool CheckSceneEventCompletion(ActorSceneEvent_t*, float, CChoreoScene*, CChoreoEvent*) override
	{
		return m_complete;
	}

	bool m_complete = true;
};
QV_ENTITY_FACTORY(test_scene_actor, CRecordingActor);

// The scenes, written once into the tests' own game folder.
const std::map<std::string, std::string>& SceneFiles()
{
	static const std::map<std::string, std::string> files = {
		{"plain", "actor \"!target1\" { channel \"c\" { event gesture \"wave\" { time 0.0 1.0 param \"wave\" } } }\n"},
		{"stop", "event stoppoint \"halt\" { time 0.5 -1.0 }\n"
				 "actor \"!target1\" { channel \"c\" { event gesture \"wave\" { time 0.0 1.0 param \"wave\" } } }\n"},
		// A section that waits on a gesture the actor may hold up.
		{"auto_resume", "event section \"hold\" { time 0.5 -1.0 param \"automate Resume 2\" }\n"
						"actor \"!target1\" { channel \"c\" {\n"
						"  event gesture \"busy\" { time 0.2 3.0 param \"busy\" resumecondition }\n"
						"  event gesture \"after\" { time 0.8 1.0 param \"after\" } } }\n"},
		{"auto_cancel", "event section \"hold\" { time 0.5 -1.0 param \"automate Cancel 0\" }\n"
						"actor \"!target1\" { channel \"c\" {\n"
						"  event gesture \"busy\" { time 0.2 3.0 param \"busy\" resumecondition }\n"
						"  event gesture \"after\" { time 0.8 1.0 param \"after\" } } }\n"},
		{"bare_section", "event section \"hold\" { time 0.5 -1.0 }\n"
						 "actor \"!target1\" { channel \"c\" {\n"
						 "  event gesture \"busy\" { time 0.2 3.0 param \"busy\" resumecondition }\n"
						 "  event gesture \"after\" { time 0.8 1.0 param \"after\" } } }\n"},
		{"window", "event interrupt \"open\" { time 0.2 1.2 }\n"
				   "actor \"!target1\" { channel \"c\" { event gesture \"long\" { time 0.0 3.0 param \"long\" } } }\n"},
		{"short", "actor \"!target1\" { channel \"c\" { event gesture \"brief\" { time 0.0 0.5 param \"brief\" } } }\n"},
		{"names", "actor \"!target1\" { channel \"c\" { event lookat \"see\" { time 0.0 0.5 param \"!target2\" } } }\n"
				  "actor \"!target2\" { channel \"c\" { event gesture \"nod\" { time 0.0 0.5 param \"nod\" } } }\n"},
		{"dispatch",
		 "event firetrigger \"t3\" { time 0.1 -1.0 param \"3\" }\n"
		 "event firetrigger \"t9\" { time 0.1 -1.0 param \"9\" }\n"
		 "event generic \"note\" { time 0.2 -1.0 param \"debugtext Hello desk\" }\n"
		 "event generic \"tiny\" { time 0.2 -1.0 param \"debugtext\" }\n"
		 "event generic \"blank\" { time 0.2 -1.0 param \"debugtext \" }\n"
		 "actor \"!target1\" { channel \"c\" {\n"
		 "  event expression \"smile\" { time 0.0 0.4 param \"exp\" param2 \"smile\" }\n"
		 "  event flexanimation \"face\" { time 0.0 0.4 }\n"
		 "  event sequence \"sit\" { time 0.0 0.4 param \"sit\" }\n"
		 "  event lookat \"look\" { time 0.0 0.4 param \"!target2\" }\n"
		 "  event face \"turn\" { time 0.0 0.4 param \"!target2\" }\n"
		 "  event moveto \"walk\" { time 0.0 -1.0 param \"!target2\" }\n"
		 "  event generic \"misc\" { time 0.0 0.4 param \"anything\" }\n"
		 "  event firetrigger \"fromactor\" { time 0.1 -1.0 param \"3\" }\n"
		 "  event speak \"loud\" { time 0.0 0.4 param \"qvsfx/vo/loud.wav\" param2 \"95\" }\n"
		 "  event speak \"soft\" { time 0.0 0.4 param \"qvsfx/vo/soft.wav\" } } }\n"
		 "actor \"!target2\" { }\n"},
		{"loop", "event loop \"again\" { time 0.5 -1.0 param \"0.1\" loopcount \"2\" }\n"
				 "actor \"!target1\" { channel \"c\" { event gesture \"g\" { time 0.2 0.3 param \"g\" } } }\n"},
		{"captions",
		 "actor \"!target1\" { channel \"c\" {\n"
		 "  event speak \"first\" { time 0.0 1.0 param \"Clerk.Greeting\" cctype \"cc_master\" cctoken \"Clerk.Combined\" }\n"
		 "  event speak \"second\" { time 1.0 2.5 param \"Clerk.Question\" cctype \"cc_slave\" cctoken \"Clerk.Combined\" } } }\n"},
		{"parent", "actor \"!target1\" { channel \"c\" {\n"
				   "  event subscene \"inner\" { time 0.5 1.5 param \"scenes/tests/sub.vcd\" } } }\n"},
		{"sub", "actor \"!target1\" { channel \"c\" { event gesture \"nested\" { time 0.2 0.4 param \"n\" } } }\n"},
		{"apart", "actor \"!target1\" { channel \"c\" {\n"
				  "  event generic \"apart\" { time 0.0 1.0 param \"AI_IGNORECOLLISION\" param2 \"clerk2\" }\n"
				  "  event generic \"nobody\" { time 0.0 1.0 param \"AI_IGNORECOLLISION\" param2 \"nobody_here\" }\n"
				  "  event face \"turn\" { time 0.0 1.0 param \"clerk2\" }\n"
				  "  event lookat \"see\" { time 0.0 1.0 param \"clerk2\" } } }\n"},
		{"permit", "actor \"!target1\" { channel \"c\" {\n"
				   "  event permitresponses \"open\" { time 0.0 3.0 }\n"
				   "  event gesture \"hold\" { time 0.0 4.0 param \"hold\" } } }\n"},
		{"restore", "event firetrigger \"early\" { time 0.1 -1.0 param \"1\" }\n"
					"actor \"!target1\" { channel \"c\" {\n"
					"  event speak \"long\" { time 0.0 6.0 param \"qvsfx/vo/long_line.wav\" } } }\n"},
		{"instanced", "actor \"whoever\" { channel \"c\" {\n"
					  "  event gesture \"wave\" { time 0.0 0.5 param \"wave\" }\n"
					  "  event sequence \"sit\" { time 0.0 0.5 param \"sit\" }\n"
					  "  event moveto \"walk\" { time 0.0 0.5 param \"!player\" } } }\n"
					  "event section \"hold\" { time 0.2 -1.0 }\n"},
	};
	return files;
}

void WriteSceneFiles()
{
	static bool written = false;
	if (written)
		return;
	written = true;
	const std::string root = qv::BinaryDir() + "/testdata/scene_entity_game";
	std::filesystem::create_directories(root + "/scenes/tests");
	for (const auto& file : SceneFiles())
		std::ofstream(root + "/scenes/tests/" + file.first + ".vcd") << file.second;
	HostFileSystem().AddSearchPath(root.c_str(), "GAME");
}

std::string ScenePath(const char* name) { return std::string("scenes/tests/") + name + ".vcd"; }

class SceneEntityTest : public LogicTest
{
protected:
	void SetUp() override
	{
		TestHost();
		WriteSceneFiles();
		LogicTest::SetUp();
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Listener"));
		ASSERT_NE(UTIL_GetLocalPlayer(), nullptr);
		g_actorLog.clear();
		const Vector at = UTIL_GetLocalPlayer()->GetAbsOrigin();
		m_alice = MakeActor("alice", at + Vector(100, 0, 0));
		m_bob = MakeActor("bob", at + Vector(164, 0, 0));
	}

	CRecordingActor* MakeActor(const char* name, const Vector& origin)
	{
		auto* actor = static_cast<CRecordingActor*>(CreateEntityByName("test_scene_actor"));
		actor->SetName(AllocPooledString(name));
		actor->SetAbsOrigin(origin);
		DispatchSpawn(actor);
		actor->Activate();
		return actor;
	}

	CSceneEntity* MakeScene(const char* name, const char* file, const KeyList& more = {})
	{
		KeyList keys = {{"SceneFile", nullptr}, {"target1", "alice"}, {"target2", "bob"}};
		std::string path = ScenePath(file);
		keys[0].second = path.c_str();
		for (const auto& key : more)
			keys.push_back(key);
		return static_cast<CSceneEntity*>(Make("logic_choreographed_scene", name, keys));
	}

	static void Console(const char* text)
	{
		HostConsole().AddText(text);
		HostConsole().Execute();
	}

	// The actor log's lines that start with prefix, sorted: events of one moment come in
	// the scene's own order, which these tests do not hold it to.
	static Lines Log(const std::string& prefix = "")
	{
		Lines lines;
		for (const std::string& line : g_actorLog)
			if (line.compare(0, prefix.size(), prefix) == 0)
				lines.push_back(line);
		std::sort(lines.begin(), lines.end());
		return lines;
	}
	static Lines Sorted(Lines lines)
	{
		std::sort(lines.begin(), lines.end());
		return lines;
	}

	CRecordingActor* m_alice = nullptr;
	CRecordingActor* m_bob = nullptr;
};


// The widths of the flat arrows among the overlay's lines: six white lines drawn through walls, each
// starting where the one before ends, the first start and the last end a width apart.
std::vector<float> ArrowWidths(const std::vector<std::string>& overlays)
{
	struct Segment
	{
		Vector a, b;
	};
	std::vector<Segment> white;
	for (const std::string& line : overlays)
	{
		Segment s;
		int end = 0;
		if (sscanf(line.c_str(), "line (%f %f %f) (%f %f %f) rgb 255 255 255 nodepth%n", &s.a.x, &s.a.y, &s.a.z,
				   &s.b.x, &s.b.y, &s.b.z, &end) == 6 &&
			end > 0)
			white.push_back(s);
	}
	std::vector<float> widths;
	for (size_t i = 0; i + 6 <= white.size(); ++i)
	{
		bool chained = true;
		for (size_t j = i + 1; j < i + 6 && chained; ++j)
			chained = (white[j].a - white[j - 1].b).Length() < 0.01f;
		if (!chained)
			continue;
		widths.push_back((white[i + 5].b - white[i].a).Length());
		i += 5;
	}
	return widths;
}
} // namespace

TEST_F(SceneEntityTest, InputsDriveTheStatesAndOutputs)
{
	CSceneEntity* scene =
		MakeScene("play", "plain", {{"OnStart", "probe,Hear,start"}, {"OnCompletion", "probe,Hear,done"},
									{"OnCanceled", "probe,Hear,canceled"}});
	ASSERT_NE(scene->GetScene(), nullptr);

	Fire(scene, "Start");
	EXPECT_TRUE(scene->IsPlayingBack());
	RunFor(0.3f);
	Fire(scene, "Start"); // ignored while playing: no second "start"
	RunFor(1.2f);
	EXPECT_FALSE(scene->IsPlayingBack());
	EXPECT_EQ(Heard(), (Lines{"play:start", "play:done"}));
	EXPECT_EQ(Log("alice"), Sorted({"alice start gesture wave", "alice end wave slow"}));

	// Started again it plays from 0 and says so again; cancelled, it never completes.
	Heard().clear();
	g_actorLog.clear();
	Fire(scene, "Start");
	RunFor(0.3f);
	EXPECT_NEAR(scene->GetCurrentTime(), 0.3f, 0.05f);
	Fire(scene, "Cancel");
	RunFor(1.5f);
	EXPECT_EQ(Heard(), (Lines{"play:start", "play:canceled"}));
	EXPECT_FALSE(scene->IsPlayingBack());
	EXPECT_EQ(Log("alice start"), (Lines{"alice start gesture wave"}));

	// A stop point completes the scene early, and the end does not complete it twice.
	CSceneEntity* stop = MakeScene("stop", "stop", {{"OnCompletion", "probe,Hear,done"}});
	Heard().clear();
	Fire(stop, "Start");
	RunFor(0.7f);
	EXPECT_EQ(Heard(), (Lines{"stop:done"}));
	EXPECT_TRUE(stop->IsPlayingBack());
	RunFor(1.0f);
	EXPECT_EQ(Heard(), (Lines{"stop:done"}));
	EXPECT_FALSE(stop->IsPlayingBack());
}

TEST_F(SceneEntityTest, SectionsPauseAndAutomationEndsThem)
{
	struct Case
	{
		const char* file;
		bool completeAt1s; // the awaited gesture reports itself complete one second into the pause
		bool expectPlaying; // after the pause ends
		float resumedBy;    // seconds after the pause began by which "after" must have started
	};
	const Case cases[] = {
		{"auto_resume", false, true, 2.2f}, // the delay runs out
		{"auto_resume", true, true, 1.2f},  // the awaited event completes first
		{"auto_cancel", true, false, 1.2f}, // cancelled once it completes
		{"bare_section", true, true, 1.2f}, // resumes once it completes
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.file) + (c.completeAt1s ? " completing" : " busy"));
		CSceneEntity* scene = MakeScene("s", c.file, {{"OnCanceled", "probe,Hear,canceled"}});
		Heard().clear();
		g_actorLog.clear();
		m_alice->m_complete = false;
		Fire(scene, "Start");
		RunFor(0.6f);
		ASSERT_TRUE(scene->IsPaused());
		const float pausedAt = Now();
		while (Now() - pausedAt < 3.0f && scene->IsPaused())
		{
			if (c.completeAt1s && Now() - pausedAt >= 1.0f)
				m_alice->m_complete = true;
			RunFor(0.05f);
		}
		const float waited = Now() - pausedAt;
		EXPECT_LE(waited, c.resumedBy);
		EXPECT_GE(waited, c.resumedBy - 0.3f);
		EXPECT_EQ(scene->IsPlayingBack(), c.expectPlaying);
		EXPECT_EQ(Heard().empty(), c.expectPlaying);
		Fire(scene, "Cancel");
		UTIL_Remove(scene);
		RunFor(0.1f);
	}

	// "Pause" during a section pause holds it until "Resume", whatever the events do.
	CSceneEntity* scene = MakeScene("held", "auto_resume");
	m_alice->m_complete = false;
	Fire(scene, "Start");
	RunFor(0.6f);
	Fire(scene, "Pause");
	m_alice->m_complete = true;
	RunFor(3.0f);
	EXPECT_TRUE(scene->IsPaused());
	Fire(scene, "Resume");
	RunFor(0.1f);
	EXPECT_FALSE(scene->IsPaused());
}

TEST_F(SceneEntityTest, AnotherSceneInterruptsOnlyInsideAWindow)
{
	CSceneEntity* main = MakeScene("main", "window");
	CSceneEntity* other = MakeScene("other", "short");
	Fire(main, "Start");
	RunFor(0.1f);
	EXPECT_FALSE(main->InterruptPlayback(other)); // the window opens at 0.2 s
	RunFor(0.3f);
	Fire(other, "Start");
	ASSERT_TRUE(main->InterruptPlayback(other));
	EXPECT_FALSE(main->InterruptPlayback(other)); // already interrupted
	const float held = main->GetCurrentTime();
	RunFor(0.3f);
	EXPECT_TRUE(main->IsPaused());
	EXPECT_FLOAT_EQ(main->GetCurrentTime(), held);
	RunFor(0.5f); // the other scene ends at 0.5 s: the first plays on
	EXPECT_FALSE(other->IsPlayingBack());
	EXPECT_FALSE(main->IsPaused());
	EXPECT_GT(main->GetCurrentTime(), held);

	// An interrupting scene that goes away also lets it play on.
	CSceneEntity* third = MakeScene("third", "short");
	ASSERT_TRUE(main->InterruptPlayback(third));
	RunFor(0.1f);
	EXPECT_TRUE(main->IsPaused());
	UTIL_Remove(third);
	RunFor(0.1f);
	EXPECT_FALSE(main->IsPaused());
}

TEST_F(SceneEntityTest, NamesResolveToTargetsActivatorsAndPlayers)
{
	// "!activator" follows the activator of each "Start".
	CSceneEntity* scene = static_cast<CSceneEntity*>(
		Make("logic_choreographed_scene", "names",
			 {{"SceneFile", "scenes/tests/names.vcd"}, {"target1", "!activator"}, {"target2", "bob"}}));
	variant_t none;
	scene->AcceptInput("Start", m_alice, m_probe, none, 0);
	RunFor(0.6f);
	EXPECT_EQ(Log(), Sorted({"alice start lookat see @bob", "bob start gesture nod", "alice end see slow",
							 "bob end nod slow"}));
	g_actorLog.clear();
	scene->AcceptInput("Start", m_bob, m_probe, none, 0);
	RunFor(0.1f);
	EXPECT_EQ(Log("bob start"), Sorted({"bob start lookat see @bob", "bob start gesture nod"}));

	// For an actor that is no NPC the actor is the searching entity of a name: "!self" is the actor itself,
	// and "!activator", with no activator given, names nobody.
	EXPECT_EQ(scene->FindNamedEntity("!self", m_alice), m_alice);
	EXPECT_EQ(scene->FindNamedEntity("!activator", m_alice), nullptr);
	EXPECT_EQ(scene->FindNamedEntity("bob", m_alice), m_bob);

	// The player answers to "!player" only in a game of one player slot.
	CBaseEntity* player = UTIL_PlayerByIndex(1);
	ASSERT_NE(player, nullptr);
	EXPECT_EQ(scene->FindNamedEntity("!player"), player);
	const int slots = g_engineGlobals->maxClients;
	g_engineGlobals->maxClients = 2;
	EXPECT_EQ(scene->FindNamedEntity("!PLAYER"), nullptr);
	g_engineGlobals->maxClients = slots;

	// An actor index past the list is reported.
	qv::LogCapture log;
	Console("developer 1\n");
	EXPECT_EQ(scene->FindActorByIndex(5), nullptr);
	Console("developer 0\n");
	EXPECT_TRUE(log.Contains("Scene scenes/tests/names.vcd has 2 actors, but scene entity only has 2 actors\n"))
		<< log.Text();
}

TEST_F(SceneEntityTest, EachEventTypeReachesTheActorOrTheScene)
{
	CSceneEntity* scene = MakeScene("d", "dispatch",
									{{"OnTrigger3", "probe,Hear,three"}, {"OnTrigger9", "probe,Hear,nine"}});
	ASSERT_NE(scene->GetScene(), nullptr);
	TestHost().Clients().Messages().clear();
	CHostEngineSound& sound = TestHost().EngineSound();
	sound.m_plays.clear();
	Fire(scene, "Start");
	RunFor(0.05f);
	EXPECT_EQ(Log("alice start"),
			  Sorted({"alice start expression smile", "alice start flexanimation face", "alice start sequence sit",
					 "alice start lookat look @bob", "alice start face turn @bob", "alice start moveto walk @bob",
					 "alice start generic misc", "alice start speak loud", "alice start speak soft"}));
	// A move without an end lasts one second.
	CChoreoEvent* walk = nullptr;
	for (int i = 0; i < scene->GetScene()->GetNumEvents(); ++i)
		if (!strcmp(scene->GetScene()->GetEvent(i)->GetName(), "walk"))
			walk = scene->GetScene()->GetEvent(i);
	ASSERT_NE(walk, nullptr);
	EXPECT_FLOAT_EQ(walk->GetEndTime(), 1.0f);

	// Speech levels: the second parameter, 80 without one; on the voice channel at full volume.
	std::map<std::string, int> levels;
	for (const auto& play : sound.m_plays)
	{
		levels[play.wave] = play.soundLevel;
		EXPECT_EQ(play.channel, 2);
		EXPECT_FLOAT_EQ(play.volume, 1.0f);
	}
	EXPECT_EQ(levels, (std::map<std::string, int>{{"qvsfx/vo/loud.wav", 95}, {"qvsfx/vo/soft.wav", 80}}));

	RunFor(0.5f);
	// Trigger 3 fires from the scene with the actor's event and from the global one; trigger 9 nothing.
	EXPECT_EQ(Heard(), (Lines{"d:three", "d:three"}));
	EXPECT_EQ(Log("alice end"), Sorted({"alice end smile slow", "alice end face slow", "alice end sit slow",
									   "alice end look slow", "alice end turn slow", "alice end misc slow",
									   "alice end loud slow", "alice end soft slow"}));

	// "debugtext" shows its text centred in orange for 3.1 s; one with only its blank an empty text (which
	// replaces what channel 1 showed), a bare one nothing.
	std::vector<std::string> shown;
	for (const HostUserMessage& message : TestHost().Clients().Messages())
	{
		if (message.name != "HudMsg")
			continue;
		CBitBufferReader reader(message.bytes.data(), static_cast<int32_t>(message.bytes.size()));
		EXPECT_EQ(reader.ReadByte(), 1);
		EXPECT_FLOAT_EQ(reader.ReadFloat(), -1.0f);
		EXPECT_FLOAT_EQ(reader.ReadFloat(), 0.65f);
		EXPECT_EQ(reader.ReadByte(), 255);
		EXPECT_EQ(reader.ReadByte(), 170);
		EXPECT_EQ(reader.ReadByte(), 0);
		for (int i = 0; i < 5; ++i)
			reader.ReadByte();
		EXPECT_EQ(reader.ReadByte(), 0); // effect
		reader.ReadFloat();
		reader.ReadFloat();
		EXPECT_FLOAT_EQ(reader.ReadFloat(), 3.1f);
		reader.ReadFloat();
		char text[64];
		reader.ReadString(text, sizeof(text));
		shown.push_back(text);
	}
	std::sort(shown.begin(), shown.end());
	EXPECT_EQ(shown, (std::vector<std::string>{"", "Hello desk"}));
}

TEST_F(SceneEntityTest, ALoopJumpsBackAsOftenAsItsCount)
{
	CSceneEntity* scene = MakeScene("l", "loop");
	Fire(scene, "Start");
	RunFor(2.0f);
	// The gesture at 0.2 s plays once, then twice more after each jump back to 0.1 s.
	EXPECT_EQ(Log("alice start"), (Lines{"alice start gesture g", "alice start gesture g", "alice start gesture g"}));
	EXPECT_FALSE(scene->IsPlayingBack());
}

TEST_F(SceneEntityTest, ASubSceneKeepsStepWithItsParent)
{
	// The sub-scene's clock starts with its event at 0.5 s: its gesture, 0.2 to 0.4 s on
	// that clock, ends 0.9 s into the parent.
	CSceneEntity* scene = MakeScene("p", "parent");
	Fire(scene, "Start");
	float ended = -1.0f;
	for (int tick = 0; tick < 200 && ended < 0.0f; ++tick)
	{
		RunTicks(1);
		if (!Log("alice end").empty())
			ended = scene->GetCurrentTime();
	}
	EXPECT_EQ(Log("alice start"), (Lines{"alice start gesture nested"}));
	EXPECT_EQ(Log("alice end"), (Lines{"alice end nested slow"}));
	EXPECT_NEAR(ended, 0.9f, 0.05f);
}

TEST_F(SceneEntityTest, CaptionsGoByLanguageSettingAndDistance)
{
	CBaseEntity* player = UTIL_PlayerByIndex(1);
	ASSERT_NE(player, nullptr);
	CHostClients& clients = TestHost().Clients();
	ConVar* radius = cvar->FindVar("scene_maxcaptionradius");
	ASSERT_NE(radius, nullptr);
	ConVar* combined = cvar->FindVar("scene_forcecombined");
	ASSERT_NE(combined, nullptr);
	CrcValue crc;
	Crc32_Begin(&crc);
	Crc32_Update(&crc, "clerk.combined", 14);
	Crc32_Finish(&crc);

	struct Case
	{
		const char* english;
		const char* closecaption;
		float distance;
		const char* radius;
		const char* forceCombined;
		Lines waves;  // what the player hears
		int captions; // "CloseCaption" messages to client 1
	};
	const Case cases[] = {
		{"1", "1", 100, "1200", "0", {"qvsfx/vo/clerk_greeting.wav", "qvsfx/vo/clerk_question.wav"}, 1},
		{"0", "1", 100, "1200", "0", {"qvsfx/vo/clerk_combined.wav"}, 1},
		{"1", "1", 100, "1200", "1", {"qvsfx/vo/clerk_combined.wav"}, 1},
		{"1", "0", 100, "1200", "0", {"qvsfx/vo/clerk_greeting.wav", "qvsfx/vo/clerk_question.wav"}, 0},
		{"1", "1", 1500, "1200", "0", {"qvsfx/vo/clerk_greeting.wav", "qvsfx/vo/clerk_question.wav"}, 0},
		{"1", "1", 1500, "0", "0", {"qvsfx/vo/clerk_greeting.wav", "qvsfx/vo/clerk_question.wav"}, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string("english ") + c.english + " closecaption " + c.closecaption + " at " +
					 std::to_string(c.distance) + " radius " + c.radius + " combined " + c.forceCombined);
		clients.SetConVar(1, "english", c.english);
		clients.SetConVar(1, "closecaption", c.closecaption);
		radius->SetValueString(c.radius);
		combined->SetValueString(c.forceCombined);
		m_alice->SetAbsOrigin(player->GetAbsOrigin() + Vector(c.distance, 0, 0));
		CSceneEntity* scene = MakeScene("cc", "captions");
		clients.Messages().clear();
		TestHost().EngineSound().m_plays.clear();
		Fire(scene, "Start");
		RunFor(0.5f);
		EXPECT_TRUE(IsRunningScriptedSceneWithSpeech(m_alice, true)); // the second line is still to come
		RunFor(1.0f);
		EXPECT_FALSE(IsRunningScriptedSceneWithSpeech(m_alice, true));
		EXPECT_TRUE(IsRunningScriptedScene(m_alice, true));
		RunFor(1.5f);
		Lines waves;
		for (const auto& play : TestHost().EngineSound().m_plays)
			if (play.entity == m_alice->entindex())
				waves.push_back(play.wave);
		EXPECT_EQ(waves, c.waves);
		int captions = 0;
		for (const HostUserMessage& message : clients.Messages())
		{
			if (message.name != "CloseCaption")
				continue;
			++captions;
			ASSERT_EQ(message.bytes.size(), 6u);
			CBitBufferReader reader(message.bytes.data(), 6);
			EXPECT_EQ(static_cast<uint32_t>(reader.ReadLong()), crc);
			EXPECT_EQ(reader.ReadByte(), 25); // to the end of the slave line
			EXPECT_EQ(reader.ReadByte(), 1);
		}
		EXPECT_EQ(captions, c.captions);
		UTIL_Remove(scene);
	}
	clients.SetConVar(1, "english", "1");
	clients.SetConVar(1, "closecaption", "1");
	radius->SetValueString("1200");
	combined->SetValueString("0");
}

TEST_F(SceneEntityTest, TheManagerStepsEveryScenePerTickUnlessAIIsDisabled)
{
	CSceneManager* manager = GetSceneManager();
	ASSERT_NE(manager, nullptr);
	EXPECT_EQ(ExistingSceneManager(), manager);
	CSceneEntity* scene = MakeScene("m", "window");
	Fire(scene, "Start");
	RunFor(0.5f);
	const float before = scene->GetCurrentTime();
	EXPECT_NEAR(before, 0.5f, 0.05f);
	Console("ai_disable\n");
	RunFor(0.5f);
	EXPECT_FLOAT_EQ(scene->GetCurrentTime(), before);
	Console("ai_disable\n");
	RunTicks(1);
	// The first step after the pause is at most 0.1 s.
	EXPECT_LE(scene->GetCurrentTime() - before, 0.1f + 1e-4f);
	EXPECT_GT(scene->GetCurrentTime(), before);
}

TEST_F(SceneEntityTest, InstancedScenesPlayOnceAndGo)
{
	// Without an owner the scene's actors are found by name; an unknown file answers 0.
	{
		qv::LogCapture log;
		EHANDLE handle;
		EXPECT_EQ(InstancedScriptedScene(nullptr, "scenes/tests/nothing_here.vcd", &handle), 0.0f);
		EXPECT_EQ(handle.Get(), nullptr);
		EXPECT_TRUE(log.Contains("Unknown scene specified: \"scenes/tests/nothing_here.vcd\"\n")) << log.Text();
		// The name a request gives is the scene's own: asking for ever new names never grows the level's pool.
		EXPECT_EQ(FindPooledString("scenes/tests/nothing_here.vcd"), STRING_NONE);
	}
	EHANDLE handle;
	{
		// "!target1" means nothing without a map's keys: nobody plays, and the scene still goes.
		qv::LogCapture log;
		EXPECT_FLOAT_EQ(InstancedScriptedScene(nullptr, "scenes/tests/short.vcd", &handle), 0.5f);
		ASSERT_NE(handle.Get(), nullptr);
		RunFor(1.0f);
		EXPECT_EQ(handle.Get(), nullptr);
		// An instanced scene has no entity name: the warning names nobody.
		EXPECT_TRUE(log.Contains("CSceneEntity  unable to find actor named \"!target1\"\n")) << log.Text();
	}

	// An auto-generated scene lasts its sound, and its file name says what it wraps.
	EHANDLE generated;
	EXPECT_FLOAT_EQ(InstancedAutoGeneratedSoundScene(m_alice, "Clerk.Greeting", &generated), 1.5f);
	ASSERT_NE(generated.Get(), nullptr);
	EXPECT_STREQ(static_cast<CSceneEntity*>(generated.Get())->GetSceneFile(), "AutoGenerated(Clerk.Greeting)");
	// Its owner gone, it removes itself at its next step.
	UTIL_Remove(m_alice);
	RunTicks(2);
	EXPECT_EQ(generated.Get(), nullptr);
	{
		qv::LogCapture log;
		EXPECT_EQ(InstancedAutoGeneratedSoundScene(nullptr, "Clerk.Greeting"), 0.0f);
		EXPECT_TRUE(log.Contains("InstancedAutoGeneratedSoundScene:  Expecting non-NULL pActor for sound Clerk.Greeting\n"));
	}

	// A placed scene counts as running while paused; instanced-only removal leaves it alone.
	CSceneEntity* placed = MakeScene("p", "bare_section", {{"target1", "bob"}});
	m_bob->m_complete = false;
	Fire(placed, "Start");
	RunFor(0.6f);
	ASSERT_TRUE(placed->IsPaused());
	EXPECT_TRUE(IsRunningScriptedScene(m_bob, true));
	RemoveActorFromScriptedScenes(m_bob, true);
	EXPECT_TRUE(placed->IsPlayingBack());
	RemoveActorFromScriptedScenes(m_bob, false);
	EXPECT_FALSE(placed->IsPlayingBack());
}

TEST_F(SceneEntityTest, ASaveMidLineComesBackWithTheLineQueuedFromWhereItWas)
{
	CSceneEntity* scene = MakeScene("r", "restore", {{"OnTrigger1", "probe,Hear,early"}});
	Fire(scene, "Start");
	RunFor(4.0f);
	Fire(scene, "Pause");
	EXPECT_EQ(Heard(), (Lines{"r:early"}));
	Heard().clear();
	TestHost().EngineSound().m_plays.clear();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("scene_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("scene_roundtrip")) << TestHost().LastError();
		// The client comes back: the restore finishes and the cut-off line is replayed.
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Listener"));
	}
	scene = dynamic_cast<CSceneEntity*>(gEntList.FindEntityByName(nullptr, "r"));
	ASSERT_NE(scene, nullptr);
	EXPECT_TRUE(scene->IsPlayingBack());
	EXPECT_TRUE(scene->IsPaused());
	EXPECT_NEAR(scene->GetCurrentTime(), 4.0f, 0.05f);
	RunTicks(2);
	// The line was heard again from 4 s in, once the client came back; the trigger did not fire again.
	int replayed = 0;
	for (const auto& play : TestHost().EngineSound().m_plays)
	{
		if (play.wave != "qvsfx/vo/long_line.wav")
			continue;
		++replayed;
		EXPECT_NEAR(Now() - play.soundTime, 4.0f, 0.2f);
	}
	EXPECT_EQ(replayed, 1);
	RunFor(0.5f);
	EXPECT_TRUE(Heard().empty());
	CSceneManager* manager = ExistingSceneManager();
	ASSERT_NE(manager, nullptr);
	EXPECT_EQ(manager->QueuedSoundCount(), 0);

	// Lines more than 10 s in, or of an actor that is gone, are dropped; the queue empties either way.
	CBaseEntity* bob = gEntList.FindEntityByName(nullptr, "bob"); // the one the load made
	ASSERT_NE(bob, nullptr);
	TestHost().EngineSound().m_plays.clear();
	manager->QueueRestoredSound(bob, "qvsfx/vo/three.wav", 75, 3.0f);
	manager->QueueRestoredSound(bob, "qvsfx/vo/twelve.wav", 75, 12.0f);
	manager->QueueRestoredSound(nullptr, "qvsfx/vo/nobody.wav", 75, 1.0f);
	ReplayRestoredSceneSounds(UTIL_GetLocalPlayer());
	Lines waves;
	for (const auto& play : TestHost().EngineSound().m_plays)
		waves.push_back(play.wave);
	EXPECT_EQ(waves, (Lines{"qvsfx/vo/three.wav"}));
	EXPECT_EQ(manager->QueuedSoundCount(), 0);
}

TEST_F(SceneEntityTest, NPCActorsDeferDropOrOwnTheirScenes)
{
	auto* clerk = dynamic_cast<CAI_BaseNPC*>(
		Make("generic_actor", "clerk", {{"model", "models/npc_sample.mdl"}, {"origin", "0 0 0"}}));
	ASSERT_NE(clerk, nullptr);
	clerk->SetAbsOrigin(UTIL_GetLocalPlayer()->GetAbsOrigin() + Vector(120, 40, 0));
	RunFor(0.2f);
	ASSERT_NE(clerk->GetExpresser(), nullptr);

	// A busy actor that is speaking holds the start back until it stops.
	CSceneEntity* busy =
		MakeScene("busy", "plain", {{"target1", "clerk"}, {"busyactor", "1"}, {"OnStart", "probe,Hear,start"}});
	clerk->GetExpresser()->NoteSpeaking(1.0f);
	Fire(busy, "Start");
	EXPECT_TRUE(busy->IsWaitingForActor());
	EXPECT_FALSE(busy->IsPlayingBack());
	RunFor(0.5f);
	EXPECT_TRUE(Heard().empty());
	RunFor(2.0f);
	EXPECT_EQ(Heard(), (Lines{"busy:start"}));
	EXPECT_FALSE(busy->IsWaitingForActor());

	// "StopWaitingForActor" drops the deferred start.
	Heard().clear();
	clerk->GetExpresser()->NoteSpeaking(1.0f);
	Fire(busy, "Start");
	ASSERT_TRUE(busy->IsWaitingForActor());
	Fire(busy, "StopWaitingForActor");
	RunFor(2.5f);
	EXPECT_TRUE(Heard().empty());

	// An instanced scene on the NPC plays every actor's events on it, and is only instanced.
	EHANDLE handle;
	EXPECT_FLOAT_EQ(InstancedScriptedScene(clerk, "scenes/tests/instanced.vcd", &handle), 0.5f);
	auto* instanced = dynamic_cast<CInstancedSceneEntity*>(handle.Get());
	ASSERT_NE(instanced, nullptr);
	RunTicks(1);
	EXPECT_TRUE(instanced->InvolvesActor(clerk));
	EXPECT_TRUE(IsRunningScriptedScene(clerk, false));
	EXPECT_FALSE(IsRunningScriptedScene(clerk, true));
	EXPECT_FALSE(instanced->IsPaused()) << "sections do not pause instanced scenes";

	// Moves and turns reach it only in the scene schedule (or one idle talk may interrupt).
	CChoreoScene* scene = instanced->GetScene();
	CChoreoEvent* walk = nullptr;
	for (int i = 0; i < scene->GetNumEvents(); ++i)
		if (scene->GetEvent(i)->GetType() == CChoreoEvent::MOVETO)
			walk = scene->GetEvent(i);
	ASSERT_NE(walk, nullptr);
	clerk->RemoveSceneEvent(scene, walk, true);
	const int before = clerk->GetSceneEventCount();
	{
		Console("scene_print 1\n");
		qv::LogCapture log;
		clerk->ClearSchedule();
		instanced->DispatchStartMoveTo(scene, clerk, UTIL_GetLocalPlayer(), walk);
		EXPECT_TRUE(log.Contains("scenes/tests/instanced.vcd : event suppressed\n")) << log.Text();
		EXPECT_EQ(clerk->GetSceneEventCount(), before);
		Console("scene_print 0\n");
	}
	ASSERT_TRUE(clerk->SetSchedule(SCHED_SCENE_GENERIC));
	instanced->DispatchStartMoveTo(scene, clerk, UTIL_GetLocalPlayer(), walk);
	EXPECT_EQ(clerk->GetSceneEventCount(), before + 1);

	// Cancelled by its owner's request, it goes at its next step.
	CancelInstancedScenesOwnedBy(clerk);
	RunTicks(2);
	EXPECT_EQ(handle.Get(), nullptr);

	// A dead NPC drops a start without a word.
	CSceneEntity* late = MakeScene("late", "plain", {{"target1", "clerk"}, {"OnStart", "probe,Hear,start"}});
	Heard().clear();
	clerk->SetLifeState(LIFESTATE_DEAD);
	Fire(late, "Start");
	EXPECT_FALSE(late->IsPlayingBack());
	EXPECT_FALSE(late->IsWaitingForActor());
	EXPECT_TRUE(Heard().empty());
	clerk->SetLifeState(LIFESTATE_ALIVE);
}

TEST_F(SceneEntityTest, ActorsKeepApartAndShowWhereTheyFace)
{
	auto* clerk = dynamic_cast<CAI_BaseNPC*>(Make("generic_actor", "clerk", {{"model", "models/npc_sample.mdl"}}));
	auto* other = dynamic_cast<CAI_BaseNPC*>(Make("generic_actor", "clerk2", {{"model", "models/npc_sample.mdl"}}));
	ASSERT_NE(clerk, nullptr);
	ASSERT_NE(other, nullptr);
	clerk->SetAbsOrigin(UTIL_GetLocalPlayer()->GetAbsOrigin() + Vector(120, 40, 0));
	other->SetAbsOrigin(UTIL_GetLocalPlayer()->GetAbsOrigin() + Vector(120, -40, 0));
	CSceneEntity* scene = MakeScene("apart", "apart", {{"target1", "clerk"}});
	Console("scene_showfaceto 1\n");
	Console("scene_showlook 1\n");
	std::vector<std::string>& overlays = TestHost().DebugOverlay().m_log;
	overlays.clear();
	{
		qv::LogCapture log;
		Fire(scene, "Start");
		RunFor(0.3f);
		EXPECT_TRUE(log.Contains("CSceneEntity scenes\\tests\\apart.vcd unable to find actor named \"nobody_here\"\n"))
			<< log.Text();
	}
	EXPECT_TRUE(PhysEntityCollisionsAreDisabled(clerk, other));
	clerk->UpdateHeadControl(0.1f); // the actor's own step plays the face event
	const std::vector<float> widths = ArrowWidths(overlays);
	auto drawn = [&](float width)
	{ return std::any_of(widths.begin(), widths.end(), [&](float w) { return std::fabs(w - width) < 0.01f; }); };
	EXPECT_TRUE(drawn(8.0f)) << "the face event's arrow, 8 units wide";
	EXPECT_TRUE(drawn(4.0f)) << "the look event's arrow, 4 units wide";
	Console("scene_showfaceto 0\n");
	Console("scene_showlook 0\n");
	RunFor(1.0f);
	EXPECT_FALSE(scene->IsPlayingBack());
	EXPECT_FALSE(PhysEntityCollisionsAreDisabled(clerk, other));
}

TEST_F(SceneEntityTest, AnActorAnswersAnInterjectionOnlyInsideItsPermitWindow)
{
	auto* clerk = dynamic_cast<CAI_BaseNPC*>(Make("generic_actor", "clerk", {{"model", "models/npc_sample.mdl"}}));
	ASSERT_NE(clerk, nullptr);
	clerk->SetAbsOrigin(UTIL_GetLocalPlayer()->GetAbsOrigin() + Vector(100, 0, 0));
	CAI_Expresser* expresser = clerk->GetExpresser();
	ASSERT_NE(expresser, nullptr);
	CSceneEntity* scene = MakeScene("chat", "permit", {{"target1", "clerk"}});
	Console("developer 1\n"); // the clerk's lines are "print" lines, spoken with developer on

	Fire(scene, "InterjectResponse", "TLK_HELLO"); // not playing: nobody answers
	EXPECT_FALSE(expresser->HasSpokenConcept("TLK_HELLO"));
	Fire(scene, "Start");
	RunFor(3.5f); // the window has closed
	Fire(scene, "InterjectResponse", "TLK_HELLO");
	EXPECT_FALSE(expresser->HasSpokenConcept("TLK_HELLO"));

	// Inside the window the clerk answers.
	Fire(scene, "Cancel");
	Fire(scene, "Start");
	RunFor(0.5f);
	Fire(scene, "InterjectResponse", "TLK_HELLO");
	EXPECT_TRUE(expresser->HasSpokenConcept("TLK_HELLO"));
	Console("developer 0\n");
}

TEST_F(SceneEntityTest, AScenePlayingOutDoesNotMakeTheManagerSkipTheNext)
{
	EHANDLE first;
	{
		qv::LogCapture quiet;
		ASSERT_GT(InstancedScriptedScene(nullptr, "scenes/tests/short.vcd", &first), 0.0f);
	}
	CSceneEntity* placed = MakeScene("after", "window"); // registered after the instanced scene
	Fire(placed, "Start");
	RunTicks(1);
	const float tick = g_engineGlobals->interval_per_tick;
	float last = placed->GetCurrentTime();
	bool removedSeen = false;
	for (int i = 0; i < 60; ++i)
	{
		const bool before = first.Get() != nullptr;
		{
			qv::LogCapture quiet;
			RunTicks(1);
		}
		removedSeen |= before && !first.Get();
		EXPECT_NEAR(placed->GetCurrentTime() - last, tick, 1e-4f) << "tick " << i;
		last = placed->GetCurrentTime();
	}
	EXPECT_TRUE(removedSeen);
}

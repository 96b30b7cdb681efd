// Sounds through the host: the emitter's roads, captions, precaching and the
// reslist, looping patches on the host's clock and through a saved game,
// soundscapes taking two players, and microphones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_console.h"
#include "platform/host/host_savefile.h"
#include "platform/host/host_services.h"
#include "platform/host/host_soundscripts.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/commandline.h"
#include "platform/brodel0/dbg.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/soundent.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/player/player.h"
#include "server/sound/env_microphone.h"
#include "server/sound/soundemittersystem.h"
#include "server/sound/soundscape.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/sound/soundenvelope.h"

// An entity holding two looping sounds through a saved game.
class CSoundPatchHolder : public CPointEntity
{
public:
	QV_CLASS(CSoundPatchHolder, CPointEntity);
	DATA_DECLARE();
	CSoundPatch* m_playing = nullptr;
	CSoundPatch* m_stopped = nullptr;
};

DATA_BEGIN(CSoundPatchHolder)
DATA_CUSTOM_FIELD(m_playing, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_stopped, GetSoundSaveRestoreOps())
DATA_END()

QV_ENTITY_FACTORY(test_soundpatch_holder, CSoundPatchHolder);

namespace
{
CQvHost& Host() { return ClientsTestHost(); }
CHostEngineSound& Engine() { return Host().EngineSound(); }
float Now() { return g_engineGlobals->curtime; }

void AddSound(const char* name, const char* channel, const char* wave, float duration = 0.0f,
			  const char* volume = nullptr, int delay = 0)
{
	HostSoundEntry entry;
	entry.name = name;
	entry.params.SetChannel(channel);
	entry.params.SetSoundLevel("SNDLVL_80dB");
	if (volume)
		entry.params.SetVolume(volume);
	entry.params.delayMsec = delay;
	if (wave)
		entry.waves = {wave};
	entry.duration = duration;
	Host().SoundEmitter().AddScriptEntry(entry);
}

void RunConsole(const std::string& line)
{
	HostConsole().AddText((line + "\n").c_str());
	HostConsole().Execute();
}

class SoundTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		AddSound("Test.Script", "CHAN_ITEM", "qvsfx/test/script.wav", 30.0f, "0.7");
		AddSound("Test.Delay", "CHAN_BODY", "qvsfx/test/delay.wav", 0.0f, nullptr, 250);
		AddSound("Test.Voice", "CHAN_WEAPON", "VO/test/line.wav");
		AddSound("Test.NoWave", "CHAN_AUTO", nullptr);
		m_player = Connect(1);
		ASSERT_NE(m_player, nullptr);
		m_player->SetAbsOrigin(Vector(0, 0, 0));
		m_source = CreateEntityByName("info_target");
		DispatchSpawn(m_source);
		m_source->SetAbsOrigin(Vector(100, 0, 0));
		Engine().m_plays.clear();
		Engine().m_log.clear();
	}
	void TearDown() override
	{
		g_engineGlobals->maxClients = kSlots;
		ClientsLevelTest::TearDown();
	}
	// The captions sent since the last clear: duration byte, flags byte, CRC and recipients.
	struct Caption
	{
		uint32_t crc;
		int tenths;
		int flags;
		std::vector<int> to;
	};
	std::vector<Caption> Captions()
	{
		std::vector<Caption> captions;
		for (const HostUserMessage& message : Clients().Messages())
		{
			if (message.name != "CloseCaption" || message.bytes.size() < 6)
				continue;
			uint32_t crc = message.bytes[0] | (message.bytes[1] << 8) | (message.bytes[2] << 16) |
						   (static_cast<uint32_t>(message.bytes[3]) << 24);
			captions.push_back({crc, message.bytes[4], message.bytes[5], message.recipients});
		}
		return captions;
	}
	void Emit(const EmitSoundParams& params)
	{
		CPASAttenuationFilter filter(m_source, params.m_pSoundName);
		CBaseEntity::EmitSound(filter, m_source->entindex(), params);
	}
	CBasePlayer* m_player = nullptr;
	CBaseEntity* m_source = nullptr;
};
} // namespace

TEST_F(SoundTest, EachNameTakesItsRoadAndOnlyPitchAndVolumeComeFromTheCaller)
{
	g_engineGlobals->maxClients = 1; // captions need a single-player game
	SetDeveloperLevel(1);
	struct Case
	{
		const char* name;
		int flags;
		int pitch;
		float soundTime; // -1: now + 0.25
		const char* wave; // null: nothing plays
		int channel, level, playedPitch;
		float volume, playedTime;
		bool caption;
		const char* message;
	};
	const Case cases[] = {
		{"qvsfx/Raw.WAV", 0, 100, 0, "qvsfx/Raw.WAV", 0, 0, 100, 1.0f, 0, false, ""},
		{"music/Theme.MP3", 0, 100, 0, "music/Theme.MP3", 0, 0, 100, 1.0f, 0, false, ""},
		{"!DOOR_SENTENCE", 0, 100, 0, "!DOOR_SENTENCE", 0, 0, 100, 1.0f, 0, false, ""},
		{"Test.Script", 2, 150, 0, "qvsfx/test/script.wav", 3, 80, 150, 0.7f, 0, false, ""},
		{"Test.Script", 0, 150, 0, "qvsfx/test/script.wav", 3, 80, 100, 0.7f, 0, true, ""},
		{"Test.Delay", 0, 100, -1, "qvsfx/test/delay.wav", 4, 80, 100, 1.0f, -1, true, ""},
		{"Test.Delay", 0, 100, 5.0f, "qvsfx/test/delay.wav", 4, 80, 100, 1.0f, 5.0f, true, ""},
		{"Test.Voice", 0, 100, 0, "VO/test/line.wav", 1, 80, 100, 1.0f, 0, true,
		 "EmitSound:  Voice wave file VO/test/line.wav doesn't specify CHAN_VOICE or CHAN_STREAM for sound "
		 "Test.Voice\n"},
		{"Test.NoWave", 0, 100, 0, nullptr, 0, 0, 0, 0, 0, false, ""},
		{"Test.Nobody", 0, 100, 0, nullptr, 0, 0, 0, 0, 0, false, ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Engine().m_plays.clear();
		Clients().Messages().clear();
		EmitSoundParams params;
		params.m_pSoundName = c.name;
		params.m_nFlags = c.flags;
		params.m_nPitch = c.pitch;
		params.m_flSoundTime = c.soundTime < 0 ? 0.0f : c.soundTime;
		qv::LogCapture log;
		Emit(params);
		EXPECT_EQ(log.Text(), c.message);
		if (!c.wave)
		{
			EXPECT_TRUE(Engine().m_plays.empty());
			continue;
		}
		ASSERT_EQ(Engine().m_plays.size(), 1u);
		const CHostEngineSound::Play& play = Engine().m_plays[0];
		EXPECT_EQ(play.wave, c.wave);
		EXPECT_EQ(play.channel, c.channel);
		EXPECT_EQ(play.soundLevel, c.level);
		EXPECT_EQ(play.pitch, c.playedPitch);
		EXPECT_FLOAT_EQ(play.volume, c.volume);
		EXPECT_FLOAT_EQ(play.soundTime, c.playedTime < 0 ? Now() + 0.25f : c.playedTime);
		EXPECT_EQ(Captions().size(), c.caption ? 1u : 0u);
	}
	SetDeveloperLevel(0);
}

TEST_F(SoundTest, CaptionsCarryTheirLengthAndReachOnlyPlayersNearTheSound)
{
	g_engineGlobals->maxClients = 1;
	ConVar* radius = cvar->FindVar("scene_maxcaptionradius");
	ASSERT_NE(radius, nullptr);
	CReliableBroadcastRecipientFilter everyone;
	struct Case
	{
		const char* name;
		float duration;
		float originX; // the sound's only origin; the player stands at 0
		int radius;
		int maxClients;
		int tenths; // -1: no caption
	};
	const Case cases[] = {
		{"Test.Script", 30.0f, 100, 1200, 1, 255}, {"Test.Script", 1.25f, 100, 1200, 1, 12},
		{"Test.NoWave", -1.0f, 100, 1200, 1, 20},  {"Test.Script", 3.0f, 1300, 1200, 1, -1},
		{"Test.Script", 3.0f, 1300, 0, 1, 30},	   {"Test.Script", 3.0f, 100, 1200, 4, -1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.originX));
		Clients().Messages().clear();
		radius->SetValueInt(c.radius);
		g_engineGlobals->maxClients = c.maxClients;
		CUtlVector<Vector> origins;
		origins.AddToTail(Vector(c.originX, 0, 0));
		EmitCloseCaptionMessage(everyone, m_source->entindex(), false, c.name, origins, c.duration, true);
		std::vector<Caption> captions = Captions();
		if (c.tenths < 0)
		{
			EXPECT_TRUE(captions.empty());
			continue;
		}
		ASSERT_EQ(captions.size(), 1u);
		EXPECT_EQ(captions[0].tenths, c.tenths);
		EXPECT_EQ(captions[0].flags, 1);
		EXPECT_EQ(captions[0].to, std::vector<int>{1});
	}
	radius->SetValueInt(1200);
	g_engineGlobals->maxClients = 1;

	// A client that turned captions off gets none; an empty setting keeps them.
	CUtlVector<Vector> none;
	Clients().SetConVar(1, "closecaption", "0");
	Clients().Messages().clear();
	EmitCloseCaptionMessage(everyone, m_player->entindex(), true, "Test.Script", none, 1.0f, false);
	EXPECT_TRUE(Captions().empty());
	Clients().SetConVar(1, "closecaption", "");
	EmitCloseCaptionMessage(everyone, m_player->entindex(), true, "Test.Script", none, 1.0f, false);
	ASSERT_EQ(Captions().size(), 1u);
	EXPECT_EQ(Captions()[0].flags, 2) << "from a player, no warning";
}

TEST_F(SoundTest, NamesDifferingInCaseShareACaptionTokenThatIsLookedUpOnce)
{
	g_engineGlobals->maxClients = 1;
	CReliableBroadcastRecipientFilter everyone;
	CUtlVector<Vector> none;
	EmitCloseCaptionMessage(everyone, 0, false, "Test.CaseToken", none, 1.0f, false);
	EmitCloseCaptionMessage(everyone, 0, false, "TEST.casetoken", none, 1.0f, false);
	std::vector<Caption> captions = Captions();
	ASSERT_EQ(captions.size(), 2u);
	EXPECT_EQ(captions[0].crc, captions[1].crc);
	EXPECT_EQ(captions[0].crc, 0x181c72ffu) << "the standard CRC-32 of the lower-case name";

	std::string lookup = "cc_lookup_crc " + std::to_string(static_cast<int32_t>(captions[0].crc));
	qv::LogCapture log;
	RunConsole(lookup);
	EXPECT_EQ(log.Text(), "Missing Close Caption Token test.casetoken\n");
	log.Clear();
	RunConsole(lookup);
	RunConsole("cc_lookup_crc 12345");
	EXPECT_EQ(log.Text(), "") << "each token once; unknown tokens say nothing";
}

TEST_F(SoundTest, PrecachingReportsMissingEntriesOnceAndTheReslistKeepsPlainMapNamesOnly)
{
	SetDeveloperLevel(1);
	{
		qv::LogCapture log;
		CBaseEntity::PrecacheScriptSound("music/Only.MP3");
		CBaseEntity::PrecacheScriptSound("music/Only.MP3");
		EXPECT_EQ(log.Text(), "PrecacheScriptSound 'music/Only.MP3' failed, no such sound script entry\n");
		EXPECT_FALSE(Engine().IsSoundPrecached("music/Only.MP3"));
		CBaseEntity::PrecacheScriptSound("music/only.mp3");
		CBaseEntity::PrecacheScriptSound("qvsfx/Any.WAV");
		EXPECT_TRUE(Engine().IsSoundPrecached("music/only.mp3"));
		EXPECT_TRUE(Engine().IsSoundPrecached("qvsfx/Any.WAV"));
	}
	SetDeveloperLevel(0);

	// With -makereslists each script sound precached by name is listed once.
	const std::string saved = CommandLine()->GetCmdLine();
	CommandLine()->CreateCmdLine("qvhost -makereslists");
	const std::string file = qv::BinaryDir() + "/bin/mod/reslists/net_demo.snd";
	std::remove(file.c_str());
	{
		qv::LogCapture quiet;
		RunConsole("sv_soundemitter_flush");
	}
	// The flush read the scripts again: the test's own sounds come back.
	AddSound("Test.Script", "CHAN_ITEM", "qvsfx/test/script.wav");
	AddSound("Test.Delay", "CHAN_BODY", "qvsfx/test/delay.wav");
	CBaseEntity::PrecacheScriptSound("Test.Script");
	CBaseEntity::PrecacheScriptSound("Test.Script");
	CBaseEntity::PrecacheScriptSound("Test.Delay");
	Host().EndLevel();
	std::ifstream written(file);
	std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
	EXPECT_EQ(text, "\"Test.Script\"\n\"Test.Delay\"\n");

	// A map name that could leave the reslist folder writes nothing.
	ASSERT_TRUE(Host().StartLevel("net_demo"));
	const char* mapName = g_engineGlobals->mapname;
	g_engineGlobals->mapname = "../escape";
	{
		qv::LogCapture log;
		RunConsole("sv_soundemitter_flush");
		EXPECT_TRUE(log.Contains("Disabling precache logging: map name '../escape' is not a plain name"));
	}
	AddSound("Test.Script", "CHAN_ITEM", "qvsfx/test/script.wav");
	CBaseEntity::PrecacheScriptSound("Test.Script");
	EXPECT_FALSE(std::ifstream(qv::BinaryDir() + "/bin/mod/escape.snd").good());
	g_engineGlobals->mapname = mapName;
	CommandLine()->CreateCmdLine(saved.c_str());
	qv::LogCapture quiet;
	RunConsole("sv_soundemitter_flush");
}

// --- looping sound patches ----------------------------------------------------------------------

namespace
{
class SoundPatchTest : public SoundTest
{
protected:
	CSoundEnvelopeController& Controller() { return CSoundEnvelopeController::GetController(); }
	CSoundPatch* Make(const char* name = "qvsfx/test/loop.wav", float attenuation = 0.8f)
	{
		CReliableBroadcastRecipientFilter everyone;
		return Controller().CreatePatch(everyone, m_source->entindex(), 6, name, attenuation);
	}
	// Runs whole ticks until the game clock has moved by seconds.
	void RunFor(float seconds)
	{
		float until = Now() + seconds - 0.001f;
		while (Now() < until)
			RunTicks(1);
	}
	std::vector<CHostEngineSound::Play> PlaysOf(const char* wave) const
	{
		std::vector<CHostEngineSound::Play> plays;
		for (const CHostEngineSound::Play& play : ClientsTestHost().EngineSound().m_plays)
		{
			if (play.wave == wave)
				plays.push_back(play);
		}
		return plays;
	}
};
} // namespace

TEST_F(SoundPatchTest, AttenuationGivesTheSoundLevelAndAScriptNameItsWaveAndVolume)
{
	struct Case
	{
		const char* name;
		float attenuation;
		int level;
		const char* wave;
		float volume;
	};
	for (const Case& c : {Case{"qvsfx/test/loop.wav", 0.8f, 75, "qvsfx/test/loop.wav", 1.0f},
						  Case{"qvsfx/test/loop.wav", 0.0f, 0, "qvsfx/test/loop.wav", 1.0f},
						  Case{"Test.Script", 0.0f, 80, "qvsfx/test/script.wav", 0.7f}})
	{
		SCOPED_TRACE(c.name);
		Engine().m_plays.clear();
		CSoundPatch* patch = Make(c.name, c.attenuation);
		EXPECT_STREQ(STRING(Controller().GetPatchName(patch)), c.wave);
		Controller().Play(patch, 1.0f, 100.0f);
		std::vector<CHostEngineSound::Play> plays = PlaysOf(c.wave);
		ASSERT_EQ(plays.size(), 1u);
		EXPECT_EQ(plays[0].soundLevel, c.level);
		EXPECT_FLOAT_EQ(plays[0].volume, c.volume);
		EXPECT_EQ(plays[0].flags, 1) << "a patch starts with the change-volume flag";
		EXPECT_EQ(plays[0].channel, 6);
		Controller().DestroyPatch(patch);
	}
}

TEST_F(SoundPatchTest, VolumeAndPitchSlideOnTheClockAtTheirRatesAndJumpWhenTheyCannotMove)
{
	CSoundPatch* patch = Make();
	Controller().Play(patch, 0.0f, 100.0f);
	Controller().ChangeVolume(patch, 0.5f, 2.0f);
	Controller().ChangePitch(patch, 100.05f, 10.0f);
	RunFor(0.3f);
	float volume = Controller().GetVolume(patch);
	EXPECT_NEAR(volume, 0.25f * 0.3f, 0.02f) << "0.25 a second";
	EXPECT_NEAR(Controller().GetPitch(patch), 100.0f + 0.1f * 0.3f, 0.005f) << "at least 0.1 a second";
	RunFor(2.0f);
	EXPECT_FLOAT_EQ(Controller().GetVolume(patch), 0.5f);
	EXPECT_FLOAT_EQ(Controller().GetPitch(patch), 100.05f);

	// Over the top the target is 1.0; from 1.0 it has nowhere to slide.
	Controller().ChangeVolume(patch, 1.02f, 0.0f);
	EXPECT_FLOAT_EQ(Controller().GetVolume(patch), 1.0f);
	RunTicks(1); // the jump is sent once
	Engine().m_plays.clear();
	Controller().ChangeVolume(patch, 1.02f, 0.1f);
	EXPECT_FLOAT_EQ(Controller().GetVolume(patch), 1.0f);
	RunTicks(2);
	EXPECT_TRUE(PlaysOf("qvsfx/test/loop.wav").empty()) << "nothing moved, nothing is sent";

	// Moving patches are sent with the change flags each frame they move.
	Controller().ChangeVolume(patch, 0.0f, 1.0f);
	RunTicks(2);
	std::vector<CHostEngineSound::Play> plays = PlaysOf("qvsfx/test/loop.wav");
	ASSERT_FALSE(plays.empty());
	EXPECT_EQ(plays.back().flags & 3, 1);
	Controller().DestroyPatch(patch);
}

TEST_F(SoundPatchTest, FadingOutDestroysAtOnceOrStopsWhenTheTimeIsUp)
{
	const int before = SoundPatchCount();
	CSoundPatch* gone = Make();
	Controller().Play(gone, 1.0f, 100.0f);
	EXPECT_EQ(SoundPatchCount(), before + 1);
	Controller().FadeOut(gone, 0.0f, true);
	EXPECT_EQ(SoundPatchCount(), before);

	CSoundPatch* fading = Make("qvsfx/test/fade.wav");
	Controller().Play(fading, 1.0f, 100.0f);
	Controller().FadeOut(fading, 2.0f, false);
	Engine().m_log.clear();
	RunFor(1.9f);
	EXPECT_EQ(std::count(Engine().m_log.begin(), Engine().m_log.end(),
						 "stop " + std::to_string(m_source->entindex()) + " 6 qvsfx/test/fade.wav"),
			  0);
	RunFor(0.2f);
	EXPECT_EQ(std::count(Engine().m_log.begin(), Engine().m_log.end(),
						 "stop " + std::to_string(m_source->entindex()) + " 6 qvsfx/test/fade.wav"),
			  1);
	EXPECT_EQ(SoundPatchCount(), before + 1) << "kept by its owner";
	Engine().m_plays.clear();
	RunTicks(3);
	EXPECT_TRUE(PlaysOf("qvsfx/test/fade.wav").empty()) << "out of the active list";

	qv::LogCapture log;
	RunConsole("report_soundpatch");
	EXPECT_EQ(log.Text(), "Current sound patches: " + std::to_string(before + 1) + "\n");
	Controller().DestroyPatch(fading);
}

TEST_F(SoundPatchTest, AnEnvelopeQueuesItsPointsAfterEachOtherAndAnswersItsLength)
{
	CSoundPatch* patch = Make();
	Controller().Play(patch, 0.0f, 100.0f);
	EnvelopePoint_t points[] = {{0.2f, 0.2f, 1.0f, 1.0f}, {0.6f, 0.6f, 2.0f, 2.0f}, {1.0f, 1.0f, 3.0f, 3.0f}};
	EXPECT_FLOAT_EQ(Controller().PlayEnvelope(patch, SOUNDCTRL_CHANGE_VOLUME, points, 3), 6.0f);
	RunFor(1.0f);
	EXPECT_NEAR(Controller().GetVolume(patch), 0.2f, 0.01f) << "the first point at 0, over 1 s";
	RunFor(2.0f);
	EXPECT_NEAR(Controller().GetVolume(patch), 0.6f, 0.01f) << "the second at 1, over 2 s";
	RunFor(3.0f);
	EXPECT_NEAR(Controller().GetVolume(patch), 1.0f, 0.01f) << "the third at 3, over 3 s";

	// -1 pairs on the first point are reported and keep 0.
	EnvelopePoint_t bad[] = {{-1.0f, -1.0f, -1.0f, -1.0f}};
	qv::LogCapture log;
	EXPECT_EQ(Controller().PlayEnvelope(patch, SOUNDCTRL_CHANGE_VOLUME, bad, 1), 0.0f);
	EXPECT_EQ(log.Text(), "Invalid starting amplitude value in envelope!  (Cannot be -1)\n"
						  "Invalid starting duration value in envelope! (Cannot be -1)\n");
	Controller().DestroyPatch(patch);
}

TEST_F(SoundPatchTest, ASavedGameResumesItsPlayingPatchAndKeepsTheStoppedOneIdle)
{
	auto* holder = static_cast<CSoundPatchHolder*>(CreateEntityByName("test_soundpatch_holder"));
	ASSERT_NE(holder, nullptr);
	holder->SetName(AllocPooledString("holder"));
	DispatchSpawn(holder);
	CReliableBroadcastRecipientFilter everyone;
	holder->m_playing = Controller().CreatePatch(everyone, holder->entindex(), 6, "qvsfx/test/hum.wav", 0.8f);
	holder->m_stopped = Controller().CreatePatch(everyone, holder->entindex(), 6, "qvsfx/test/idle.wav", 0.8f);
	Controller().Play(holder->m_playing, 0.5f, 90.0f);
	Controller().QueueCommand(holder->m_playing, 1.0f, SOUNDCTRL_CHANGE_VOLUME, 0.5f, 1.0f);

	HostSaveFile save;
	ASSERT_TRUE(Host().CaptureSave(save)) << Host().LastError();
	Engine().m_plays.clear();
	ASSERT_TRUE(Host().LoadGameFrom(WriteHostSaveFile(save), "net_demo")) << Host().LastError();
	RunTicks(1); // the client comes back and the restored game ends its restore
	auto* restored = static_cast<CSoundPatchHolder*>(gEntList.FindEntityByName(nullptr, "holder"));
	ASSERT_NE(restored, nullptr);
	ASSERT_NE(restored->m_playing, nullptr);
	ASSERT_NE(restored->m_stopped, nullptr);
	std::vector<CHostEngineSound::Play> hum = PlaysOf("qvsfx/test/hum.wav");
	ASSERT_FALSE(hum.empty());
	EXPECT_EQ(hum[0].flags, 3) << "resumed with both change flags";
	EXPECT_FLOAT_EQ(hum[0].volume, 0.5f);
	EXPECT_EQ(hum[0].pitch, 90);
	EXPECT_TRUE(PlaysOf("qvsfx/test/idle.wav").empty());

	RunFor(1.6f);
	EXPECT_NEAR(Controller().GetVolume(restored->m_playing), 1.0f, 0.01f) << "its queued command came back";
	Controller().ChangeVolume(restored->m_stopped, 1.0f, 0.0f);
	RunTicks(2);
	EXPECT_TRUE(PlaysOf("qvsfx/test/idle.wav").empty()) << "outside the active list";
	Controller().DestroyPatch(restored->m_playing);
	Controller().DestroyPatch(restored->m_stopped);
}

TEST_F(SoundPatchTest, ACommandCountTheSavedBlockCannotHoldRestoresThePatchWithoutCommands)
{
	CSoundPatch* patch = Make();
	Controller().Play(patch, 1.0f, 100.0f);
	Controller().QueueCommand(patch, 5.0f, SOUNDCTRL_STOP, 0.0f, 0.0f);
	fielddesc_t field{};
	field.fieldSize = 1;
	SaveRestoreFieldInfo_t info{&patch, nullptr, &field};
	CTestSaveRecord record;
	{
		CSave save(record.Get());
		GetSoundSaveRestoreOps()->Save(info, &save);
		int sentinel = 4242;
		save.WriteInt(&sentinel);
	}
	const std::vector<uint8_t> written = record.Written();
	// The patch's block, then the commands' block: its header, then the count.
	const size_t patchBlock = 4 + static_cast<uint16_t>(written[0] | (written[1] << 8));
	const size_t countAt = patchBlock + 4;
	for (int32_t bad : {-1, 1000})
	{
		SCOPED_TRACE(bad);
		std::vector<uint8_t> damaged = written;
		memcpy(&damaged[countAt], &bad, sizeof(bad));
		CTestSaveRecord reading;
		reading.Load(damaged);
		reading.CopySymbolsFrom(record);
		CRestore restore(reading.Get());
		CSoundPatch* back = nullptr;
		SaveRestoreFieldInfo_t into{&back, nullptr, &field};
		qv::LogCapture log;
		GetSoundSaveRestoreOps()->Restore(into, &restore);
		EXPECT_NE(back, nullptr);
		EXPECT_TRUE(log.Contains("queued commands cannot be read")) << log.Text();
		EXPECT_EQ(restore.ReadInt(), 4242) << "the rest of the save reads on";
		Controller().StopPatch(back);
		Controller().DestroyPatch(back);
	}
	Controller().DestroyPatch(patch);
}

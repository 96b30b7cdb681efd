// Sounds through the host: the emitter's roads, captions, precaching and the
// reslist, looping patches on the host's clock and through a saved game,
// soundscapes taking two players, and microphones.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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
#include "platform/testing/qv_program.h"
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
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/sound/env_microphone.h"
#include "server/sound/soundemittersystem.h"
#include "server/sound/soundscape.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/sound/soundemitter_core.h"
#include "shared/sound/soundenvelope.h"
#include "shared/effects/env_wind_shared.h"
#include "shared/sound/soundenvelope_test_util.h"
#include "shared/sound/soundscape_reader.h"

// An entity holding two looping sounds through a saved game.
class CSoundPatchHolder : public CPointEntity
{
public:
	QV_CLASS(CSoundPatchHolder, CPointEntity);
	DATA_DECLARE();
	// An entity owns its patches: they go with it, as when a load ends the level.
	void StopLoopingSounds() override
	{
		// Each pointer is cleared once its patch is destroyed, so no dangling pointer is left for
		// a later call or a save.
		for (CSoundPatch** patch : {&m_playing, &m_stopped})
		{
			CSoundEnvelopeController::GetController().DestroyPatch(*patch);
			*patch = nullptr;
		}
		BaseClass::StopLoopingSounds();
	}
	CSoundPatch* m_playing = nullptr;
	CSoundPatch* m_stopped = nullptr;
};

// A raw patch pointer means nothing in another session, so both fields go through the patch
// operations, which write out the patch itself and build a new one on restore.
DATA_BEGIN(CSoundPatchHolder)
DATA_CUSTOM_FIELD(m_playing, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_stopped, GetSoundSaveRestoreOps())
DATA_END()

QV_ENTITY_FACTORY(test_soundpatch_holder, CSoundPatchHolder);

// An entity that lets its loop fade out over a second when it goes, leaving the patch to the
// controller to destroy (as a vehicle does when its level ends).
class CSoundPatchFader : public CPointEntity
{
public:
	QV_CLASS(CSoundPatchFader, CPointEntity);
	void StopLoopingSounds() override
	{
		// The last argument asks the controller to destroy the patch when the second is over. The
		// entity drops its pointer at once, because from here on the patch can vanish without
		// notice.
		CSoundEnvelopeController::GetController().FadeOut(m_loop, 1.0f, true);
		m_loop = nullptr;
		BaseClass::StopLoopingSounds();
	}
	CSoundPatch* m_loop = nullptr;
};
QV_ENTITY_FACTORY(test_soundpatch_fader, CSoundPatchFader);

namespace
{
CQvHost& Host() { return ClientsTestHost(); }
CHostEngineSound& Engine() { return Host().EngineSound(); }

// Adds a script entry at a fixed level of 80 dB. A null volume leaves the entry's default, which
// plays at 1.0; a null wave leaves the wave list empty, so the name is known but has nothing to
// play. The delay is in milliseconds.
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
	// The newline ends the command, and executing at once makes its output land in the log capture
	// that the caller holds open.
	HostConsole().AddText((line + "\n").c_str());
	HostConsole().Execute();
}

class SoundTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		// The entries differ in what the tests look for: a volume and a length of its own, a start
		// delay of 250 ms, a voice wave on a channel that is not a voice channel, and an entry
		// without a wave.
		AddSound("Test.Script", "CHAN_ITEM", "qvsfx/test/script.wav", 30.0f, "0.7");
		AddSound("Test.Delay", "CHAN_BODY", "qvsfx/test/delay.wav", 0.0f, nullptr, 250);
		AddSound("Test.Voice", "CHAN_WEAPON", "VO/test/line.wav");
		AddSound("Test.NoWave", "CHAN_AUTO", nullptr);
		m_player = Connect(1);
		ASSERT_NE(m_player, nullptr);
		m_player->SetAbsOrigin(Vector(0, 0, 0));
		m_source = CreateEntityByName("info_target");
		DispatchSpawn(m_source);
		// The source stands 100 units from the player, well inside the caption radius of 1200 that
		// the caption test works with.
		m_source->SetAbsOrigin(Vector(100, 0, 0));
		// Connecting and spawning may have played something; each test counts from empty lists.
		Engine().m_plays.clear();
		Engine().m_log.clear();
	}
	void TearDown() override
	{
		// Tests change the client count to 1 or 4, and the globals outlive the test, so the slots
		// are put back before the level is taken down.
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
	// Decodes the caption messages: bytes 0 to 3 hold the CRC with the lowest byte first, byte 4
	// the length in tenths of a second, byte 5 the flags. Messages of another name or shorter than
	// six bytes are passed over.
	std::vector<Caption> Captions()
	{
		std::vector<Caption> captions;
		for (const HostUserMessage& message : Clients().Messages())
		{
			if (message.name != "CloseCaption" || message.bytes.size() < 6)
				continue;
			// The top byte is widened to unsigned before its shift; as an int, a byte of 0x80 or
			// more would be shifted into the sign bit.
			uint32_t crc = message.bytes[0] | (message.bytes[1] << 8) | (message.bytes[2] << 16) |
						   (static_cast<uint32_t>(message.bytes[3]) << 24);
			captions.push_back({crc, message.bytes[4], message.bytes[5], message.recipients});
		}
		return captions;
	}
	// Builds the audience from the source and the name, as the entity's own EmitSound does, but
	// lets the test fill in the rest of the parameters.
	void Emit(const EmitSoundParams& params)
	{
		CPASAttenuationFilter filter(m_source, params.m_pSoundName);
		CBaseEntity::EmitSound(filter, m_source->entindex(), params);
	}
	CBasePlayer* m_player = nullptr;
	CBaseEntity* m_source = nullptr;
};
} // namespace

// The form of a name picks its road: a wave suffix or a leading '!' plays as it stands, anything
// else is looked up as a script entry. For a script sound the channel, level and volume expected
// here are the entry's, not the caller's, and only script sounds that play can bring a caption.
TEST_F(SoundTest, EachNameTakesItsRoadAndOnlyPitchAndVolumeComeFromTheCaller)
{
	g_engineGlobals->maxClients = 1; // captions need a single-player game
	// The voice wave message in the table is expected at developer level 1. The level is set back
	// to 0 at the end because it outlives the test.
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
	// The two Test.Script rows ask for pitch 150. With flags 2 it plays at 150 and sends no
	// caption; with flags 0 the entry's pitch of 100 wins and a caption goes out. The two
	// Test.Delay rows show that an explicit time of 5.0 replaces the entry's delay instead of
	// adding to it.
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
		// The -1 is a mark of this table and is not passed on. Emission gets 0, which lets the
		// entry's 250 ms delay apply: at clock 10 the sound is due at 10.25.
		params.m_flSoundTime = c.soundTime < 0 ? 0.0f : c.soundTime;
		qv::LogCapture log;
		Emit(params);
		EXPECT_EQ(log.Text(), c.message);
		// A known entry without a wave and an unknown name behave alike: nothing plays and, at
		// this developer level, nothing is printed.
		if (!c.wave)
		{
			EXPECT_TRUE(Engine().m_plays.empty());
			continue;
		}
		// A fatal check, since the next line reads the first play and would run past an empty
		// list.
		ASSERT_EQ(Engine().m_plays.size(), 1u);
		const CHostEngineSound::Play& play = Engine().m_plays[0];
		EXPECT_EQ(play.wave, c.wave);
		EXPECT_EQ(play.channel, c.channel);
		EXPECT_EQ(play.soundLevel, c.level);
		EXPECT_EQ(play.pitch, c.playedPitch);
		EXPECT_FLOAT_EQ(play.volume, c.volume);
		// Compared with the clock as it is now, which holds because no tick has run since the
		// sound was emitted.
		EXPECT_FLOAT_EQ(play.soundTime, c.playedTime < 0 ? Now() + 0.25f : c.playedTime);
		EXPECT_EQ(Captions().size(), c.caption ? 1u : 0u);
	}
	SetDeveloperLevel(0);
}

// Checks that stopping and ambient playing sort names just as emission does. The engine's log
// holds one text line for each request, so the exact line also proves that nothing else was asked
// for.
TEST_F(SoundTest, StopsAndAmbientSoundsTakeTheSameRoadsBySentenceIndexAndScript)
{
	const std::string source = std::to_string(m_source->entindex());
	struct StopCase
	{
		int channel;
		const char* name;
		const char* stopped; // null: nothing
	};
	// Raw waves and sentences stop on the channel the caller gives. A script name stops on its
	// entry's channel with its entry's wave: asked with channel 6, Test.Script stops on 3. An
	// unknown or null name stops nothing.
	for (const StopCase& c : {StopCase{1, "qvsfx/Raw.WAV", " 1 qvsfx/Raw.WAV"},
							  StopCase{5, "music/Theme.MP3", " 5 music/Theme.MP3"},
							  StopCase{2, "!DOOR_SENTENCE", " 2 !DOOR_SENTENCE"},
							  StopCase{6, "Test.Script", " 3 qvsfx/test/script.wav"}, StopCase{6, "Test.Nobody", nullptr},
							  StopCase{6, nullptr, nullptr}})
	{
		SCOPED_TRACE(c.name ? c.name : "(none)");
		Engine().m_log.clear();
		CBaseEntity::StopSoundOnEntity(m_source->entindex(), c.channel, c.name);
		if (c.stopped)
			EXPECT_EQ(Engine().m_log, std::vector<std::string>{"stop " + source + c.stopped});
		else
			EXPECT_TRUE(Engine().m_log.empty());
	}

	// Pins the index that the first ambient row depends on: the name after '!' is turned into its
	// number, so "!VUX_DET0" reaches the engine as "!12". A sentence that does not exist is
	// dropped.
	ASSERT_EQ(engine->SentenceIndexFromName("VUX_DET0"), 12);
	struct AmbientCase
	{
		const char* name;
		int flags;
		const char* played; // null: nothing
	};
	for (const AmbientCase& c : {AmbientCase{"!VUX_DET0", 0, "ambient 0 !12"}, AmbientCase{"!NO_SUCH_LINE", 0, nullptr},
								 AmbientCase{"qvsfx/Wind.Wav", 0, "ambient 0 qvsfx/Wind.Wav"},
								 AmbientCase{"Test.Script", 0, "ambient 0 qvsfx/test/script.wav"},
								 AmbientCase{"Test.Nobody", 0, nullptr}})
	{
		SCOPED_TRACE(c.name);
		Engine().m_log.clear();
		UTIL_EmitAmbientSound(0, Vector(0, 0, 0), c.name, 1.0f, 75, c.flags, 100);
		if (c.played)
			EXPECT_EQ(Engine().m_log, std::vector<std::string>{c.played});
		else
			EXPECT_TRUE(Engine().m_log.empty());
	}
}

TEST_F(SoundTest, TheConsoleFindsWavesCountsMissingFilesAndTracesEmissions)
{
	SetDeveloperLevel(1);
	struct Case
	{
		const char* command;
		const char* printed; // a line the output holds
	};
	// The search takes part of a wave's path in any case, so DENYSELECT finds denyselect.wav, and
	// each hit names the script file and entry that refer to it. For the file check only the
	// heading is compared, as the count depends on the files at hand.
	for (const Case& c : {Case{"sv_findsoundname DENYSELECT",
							   "Referenced by 'scripts/game_sounds_suit.txt:KR2Player.UseDeny' -- qvsfx/common/denyselect.wav\n"},
						  Case{"sv_findsoundname test/script.wav", "Referenced by 'test:Test.Script' -- qvsfx/test/script.wav\n"},
						  Case{"sv_soundemitter_filecheck", "---------------------------\nTotal missing files "}})
	{
		SCOPED_TRACE(c.command);
		qv::LogCapture log;
		RunConsole(c.command);
		EXPECT_TRUE(log.Contains(c.printed)) << log.Text();
	}
	{
		qv::LogCapture log;
		RunConsole("sv_findsoundname");
		EXPECT_EQ(log.Text(), "") << "one argument only";
	}
	// Trace lines tell the two roads apart: a script sound is shown with its name and the wave it
	// became, a raw wave with its path alone. The trace is switched off again before the checks so
	// that a failing one cannot leave it on.
	RunConsole("sv_soundemitter_trace 1");
	qv::LogCapture log;
	m_source->EmitSound("Test.Script");
	CBaseEntity::StopSoundOnEntity(m_source->entindex(), 0, "qvsfx/Raw.wav");
	RunConsole("sv_soundemitter_trace 0");
	const std::string source = std::to_string(m_source->entindex());
	EXPECT_TRUE(log.Contains("(sv) EmitSound:  'Test.Script' emitted as 'qvsfx/test/script.wav' (ent " + source + ")\n"));
	EXPECT_TRUE(log.Contains("(sv) StopSound:  Raw wave stopped 'qvsfx/Raw.wav' (ent " + source + ")\n"));
	SetDeveloperLevel(0);
}

// A caption has to pass several gates before it is sent: a single-player game, a player within the
// radius, and a client that has not switched captions off. The rows move one of these at a time,
// then the length.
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
	// The length is one byte of tenths: 30 s would be 300 and is held at 255, 1.25 s is cut to 12,
	// and an unknown length of -1 becomes 20, two seconds. At 1300 units the player is outside
	// 1200, but a radius of 0 lifts the limit. With four client slots nothing is sent.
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
		InternalEmitCloseCaption(everyone, m_source->entindex(), false, c.name, origins, c.duration, true);
		std::vector<Caption> captions = Captions();
		if (c.tenths < 0)
		{
			EXPECT_TRUE(captions.empty());
			continue;
		}
		ASSERT_EQ(captions.size(), 1u);
		EXPECT_EQ(captions[0].tenths, c.tenths);
		// Asking for the warning sets bit 1, and the source is no player. The last check of this
		// test has the opposite case, a player without the warning, which gives 2.
		EXPECT_EQ(captions[0].flags, 1);
		EXPECT_EQ(captions[0].to, std::vector<int>{1});
	}
	// The console variable outlives the test, so it goes back to the radius that the others count
	// on.
	radius->SetValueInt(1200);
	g_engineGlobals->maxClients = 1;

	// A client that turned captions off gets none; an empty setting keeps them.
	CUtlVector<Vector> none;
	Clients().SetConVar(1, "closecaption", "0");
	Clients().Messages().clear();
	InternalEmitCloseCaption(everyone, m_player->entindex(), true, "Test.Script", none, 1.0f, false);
	EXPECT_TRUE(Captions().empty());
	Clients().SetConVar(1, "closecaption", "");
	InternalEmitCloseCaption(everyone, m_player->entindex(), true, "Test.Script", none, 1.0f, false);
	ASSERT_EQ(Captions().size(), 1u);
	EXPECT_EQ(Captions()[0].flags, 2) << "from a player, no warning";
}

// The CRC is taken from the lower-case name, so both spellings send the same token. The server
// also remembers the name behind each token it sent, which lets the lookup command turn a number
// back into text.
TEST_F(SoundTest, NamesDifferingInCaseShareACaptionTokenThatIsLookedUpOnce)
{
	g_engineGlobals->maxClients = 1;
	CReliableBroadcastRecipientFilter everyone;
	CUtlVector<Vector> none;
	InternalEmitCloseCaption(everyone, 0, false, "Test.CaseToken", none, 1.0f, false);
	InternalEmitCloseCaption(everyone, 0, false, "TEST.casetoken", none, 1.0f, false);
	std::vector<Caption> captions = Captions();
	ASSERT_EQ(captions.size(), 2u);
	EXPECT_EQ(captions[0].crc, captions[1].crc);
	EXPECT_EQ(captions[0].crc, 0x181c72ffu) << "the standard CRC-32 of the lower-case name";

	// The command takes the token as a signed decimal number. This one is 404517631; a CRC of
	// 0x80000000 or more would be written as a negative number.
	std::string lookup = "cc_lookup_crc " + std::to_string(static_cast<int32_t>(captions[0].crc));
	qv::LogCapture log;
	RunConsole(lookup);
	EXPECT_EQ(log.Text(), "Missing Close Caption Token test.casetoken\n");
	// Emptied between the two lookups, so that the final check sees only what the repeated and the
	// unknown token print.
	log.Clear();
	RunConsole(lookup);
	RunConsole("cc_lookup_crc 12345");
	EXPECT_EQ(log.Text(), "") << "each token once; unknown tokens say nothing";
}

// The first half covers names that are not script entries, the second the list of precached script
// sounds that is written for a map. That logging depends on the command line and on the map's
// name.
TEST_F(SoundTest, PrecachingReportsMissingEntriesOnceAndTheReslistKeepsPlainMapNamesOnly)
{
	SetDeveloperLevel(1);
	{
		qv::LogCapture log;
		// For precaching, ".MP3" in capitals does not count as a raw wave: the name is looked up
		// as a script entry, fails, and is reported on the first try but not on the second.
		// Lower-case ".mp3" and upper-case ".WAV" are both precached directly below.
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
	// The command line belongs to the whole process, so the old text is kept and put back at the
	// end.
	CommandLine()->CreateCmdLine("qvhost -makereslists");
	const std::string file = qv::OwnBinDir() + "/mod/reslists/net_demo.snd";
	// A list left by an earlier run would let the comparison below pass without anything having
	// been written.
	std::remove(file.c_str());
	{
		qv::LogCapture quiet;
		// The flush is where the emitter decides whether to log precaches, so it has to follow the
		// change of the command line.
		RunConsole("sv_soundemitter_flush");
	}
	// The flush read the scripts again: the test's own sounds come back.
	AddSound("Test.Script", "CHAN_ITEM", "qvsfx/test/script.wav");
	AddSound("Test.Delay", "CHAN_BODY", "qvsfx/test/delay.wav");
	// The repeated name must appear once, and the order in the file is that of the first precache.
	CBaseEntity::PrecacheScriptSound("Test.Script");
	CBaseEntity::PrecacheScriptSound("Test.Script");
	CBaseEntity::PrecacheScriptSound("Test.Delay");
	// The file is read after the level has ended, by which time the list must be on disk.
	Host().EndLevel();
	std::ifstream written(file);
	std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
	EXPECT_EQ(text, "\"Test.Script\"\n\"Test.Delay\"\n");

	// A map name that could leave the reslist folder writes nothing.
	ASSERT_TRUE(Host().StartLevel("net_demo"));
	// The pointer itself is kept and put back below, so that later code finds the host's own map
	// name again.
	const char* mapName = g_engineGlobals->mapname;
	g_engineGlobals->mapname = "../escape";
	{
		qv::LogCapture log;
		RunConsole("sv_soundemitter_flush");
		EXPECT_TRUE(log.Contains("Disabling precache logging: map name '../escape' is not a plain name"));
	}
	// The second flush dropped the test's entries like the first. The sound is added and precached
	// again, so that there is something that could have been written.
	AddSound("Test.Script", "CHAN_ITEM", "qvsfx/test/script.wav");
	CBaseEntity::PrecacheScriptSound("Test.Script");
	// From the reslists folder, "../escape" would lead to escape.snd one level up, so that is
	// where a stray file would show.
	EXPECT_FALSE(std::ifstream(qv::OwnBinDir() + "/mod/escape.snd").good());
	g_engineGlobals->mapname = mapName;
	CommandLine()->CreateCmdLine(saved.c_str());
	qv::LogCapture quiet;
	// A last flush after the old command line is back, so that the logging state matches it for
	// the tests that follow.
	RunConsole("sv_soundemitter_flush");
}

// --- looping sound patches ----------------------------------------------------------------------

namespace
{
// Adds helpers for patches played on channel 6 of the source. The patches are driven by the game
// clock, so the tests move time with whole ticks and read the engine's plays afterwards.
class SoundPatchTest : public SoundTest
{
protected:
	CSoundEnvelopeController& Controller() { return CSoundEnvelopeController::GetController(); }
	// The caller owns the patch and must destroy it or hand it to a fade that does. The default
	// attenuation of 0.8 stands for sound level 75.
	CSoundPatch* Make(const char* name = "qvsfx/test/loop.wav", float attenuation = 0.8f)
	{
		CReliableBroadcastRecipientFilter everyone;
		return Controller().CreatePatch(everyone, m_source->entindex(), 6, name, attenuation);
	}
	// Runs whole ticks until the game clock has moved by seconds.
	void RunFor(float seconds)
	{
		// The millisecond of slack absorbs rounding in the summed float clock; without it, a clock
		// a hair short of the target would cost one more tick.
		float until = Now() + seconds - 0.001f;
		while (Now() < until)
			RunTicks(1);
	}
	// Returns copies, so the result stays valid when the engine's list is cleared or grows.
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

// The level's end stops every patch and empties the queue: a patch let go to fade out and be destroyed
// goes with it. One let go by an entity the level's end removes waits in the queue for its destroy command.
TEST_F(SoundPatchTest, PatchesLeftToFadeOutAreDestroyedWithTheLevelOrByTheirCommand)
{
	// The count covers every patch alive, including those of other entities, so the checks compare
	// with this start value.
	const int before = SoundPatchCount();
	// One let go while the level runs, one by an entity the level's end removes.
	CSoundPatch* early = Make();
	Controller().Play(early, 1.0f, 100.0f);
	Controller().FadeOut(early, 5.0f, true);
	auto* fader = static_cast<CSoundPatchFader*>(CreateEntityByName("test_soundpatch_fader"));
	ASSERT_NE(fader, nullptr);
	DispatchSpawn(fader);
	CReliableBroadcastRecipientFilter everyone;
	// The patch plays on the fader, whose StopLoopingSounds runs as the level's end removes it.
	// That is later than the controller's reset, so its destroy command enters a queue that has
	// already been emptied.
	fader->m_loop = Controller().CreatePatch(everyone, fader->entindex(), 6, "qvsfx/test/hum.wav", 0.8f);
	Controller().Play(fader->m_loop, 1.0f, 100.0f);
	RunTicks(1);
	// Both are still alive: the early one has most of its five seconds to go, and the fader has
	// not let go yet.
	EXPECT_EQ(SoundPatchCount(), before + 2);
	{
		qv::LogCapture quiet;
		ClientsTestHost().EndLevel();
	}
	EXPECT_EQ(SoundPatchCount(), before + 1) << "the one let go after the reset waits for its command";
	// The ended level took its entities along, so the fixture is set up again to get a new level,
	// player and source. The call after the last check does the same, leaving TearDown a running
	// level to end.
	SoundTest::SetUp();
	{
		qv::LogCapture quiet;
		ClientsTestHost().EndLevel();
	}
	EXPECT_EQ(SoundPatchCount(), before) << "which the next level's end takes with the queue at the latest";
	SoundTest::SetUp();
}

// For a raw wave the level follows from the attenuation: 20 / 0.8 + 50 = 75, and 0 for no
// attenuation. A script name ignores the attenuation and brings its own level of 80 and volume
// 0.7. Unlike in plain emission the channel stays the caller's 6, though the entry names
// CHAN_ITEM.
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
		// Destroyed before the next row, as two rows share the same wave and PlaysOf picks plays
		// by wave alone.
		Controller().DestroyPatch(patch);
	}
}

TEST_F(SoundPatchTest, VolumeAndPitchSlideOnTheClockAtTheirRatesAndJumpWhenTheyCannotMove)
{
	CSoundPatch* patch = Make();
	Controller().Play(patch, 0.0f, 100.0f);
	// From 0 to 0.5 in 2 s is 0.25 a second, so 0.3 s bring about 0.075. The pitch would need just
	// 0.005 a second for its 0.05 in 10 s; the least rate of 0.1 takes over, giving about 100.03
	// after 0.3 s and the target after half a second.
	Controller().ChangeVolume(patch, 0.5f, 2.0f);
	Controller().ChangePitch(patch, 100.05f, 10.0f);
	RunFor(0.3f);
	float volume = Controller().GetVolume(patch);
	EXPECT_NEAR(volume, 0.25f * 0.3f, 0.02f) << "0.25 a second";
	EXPECT_NEAR(Controller().GetPitch(patch), 100.0f + 0.1f * 0.3f, 0.005f) << "at least 0.1 a second";
	// After 2.3 s both slides are over, and the values must be the targets exactly, without
	// overshooting or a rounding rest.
	RunFor(2.0f);
	EXPECT_FLOAT_EQ(Controller().GetVolume(patch), 0.5f);
	EXPECT_FLOAT_EQ(Controller().GetPitch(patch), 100.05f);

	// Over the top the target is 1.0; from 1.0 it has nowhere to slide.
	Controller().ChangeVolume(patch, 1.02f, 0.0f);
	EXPECT_FLOAT_EQ(Controller().GetVolume(patch), 1.0f);
	RunTicks(1); // the jump is sent once
	Engine().m_plays.clear();
	// The target of 1.02 is again held at 1.0, where the volume already is. With no distance to
	// cover there is no rate to work out, and the patch must not count as moving.
	Controller().ChangeVolume(patch, 1.02f, 0.1f);
	EXPECT_FLOAT_EQ(Controller().GetVolume(patch), 1.0f);
	RunTicks(2);
	EXPECT_TRUE(PlaysOf("qvsfx/test/loop.wav").empty()) << "nothing moved, nothing is sent";

	// Moving patches are sent with the change flags each frame they move.
	Controller().ChangeVolume(patch, 0.0f, 1.0f);
	RunTicks(2);
	std::vector<CHostEngineSound::Play> plays = PlaysOf("qvsfx/test/loop.wav");
	ASSERT_FALSE(plays.empty());
	// Of the two change bits only the one for volume may be set, since the pitch is at rest.
	EXPECT_EQ(plays.back().flags & 3, 1);
	Controller().DestroyPatch(patch);
}

// On the server a wind's patch is created and kept, but adjusting the wind leaves its pitch alone.
// The inner block ends the wind's life, so the final count shows that its destructor destroys the
// patch.
TEST_F(SoundPatchTest, TheServersWindMakesNoSound)
{
	const int before = SoundPatchCount();
	{
		CEnvWindShared wind;
		wind.m_pWindSoundPatch = Make();
		Controller().Play(wind.m_pWindSoundPatch, 0.7f, 100.0f);
		wind.AdjustWindSound(150.0f);
		// Long enough for a slide to show in the pitch, had the wind at 150 started one.
		RunFor(2.5f);
		EXPECT_FLOAT_EQ(Controller().GetPitch(wind.m_pWindSoundPatch), 100.0f);
	}
	EXPECT_EQ(SoundPatchCount(), before) << "the patch goes with its wind";
}

TEST_F(SoundPatchTest, FadingOutDestroysAtOnceOrStopsWhenTheTimeIsUp)
{
	const int before = SoundPatchCount();
	CSoundPatch* gone = Make();
	Controller().Play(gone, 1.0f, 100.0f);
	EXPECT_EQ(SoundPatchCount(), before + 1);
	// With no time to fade and destruction asked for, the patch is gone when the call returns,
	// without waiting for a tick. The pointer must not be used after this.
	Controller().FadeOut(gone, 0.0f, true);
	EXPECT_EQ(SoundPatchCount(), before);

	CSoundPatch* fading = Make("qvsfx/test/fade.wav");
	Controller().Play(fading, 1.0f, 100.0f);
	// Here the last argument is false: when the two seconds are up the patch is stopped but not
	// destroyed, and the test still owns it.
	Controller().FadeOut(fading, 2.0f, false);
	Engine().m_log.clear();
	// The stop is bracketed between 1.9 s and 2.1 s. The first count shows that it does not come
	// early, the second that it comes exactly once.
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
	// The report counts patches that exist, not those that play, so the stopped one is included.
	RunConsole("report_soundpatch");
	EXPECT_EQ(log.Text(), "Current sound patches: " + std::to_string(before + 1) + "\n");
	Controller().DestroyPatch(fading);
}

// PlayEnvelope turns the points into queued volume changes, each starting when the one before it
// has ended, and returns the summed length.
TEST_F(SoundPatchTest, AnEnvelopeQueuesItsPointsAfterEachOtherAndAnswersItsLength)
{
	CSoundPatch* patch = Make();
	Controller().Play(patch, 0.0f, 100.0f);
	// Each point holds the least and greatest amplitude, then the least and greatest duration.
	// Equal pairs leave nothing to chance, so the length is exactly 1 + 2 + 3 = 6 s.
	EnvelopePoint points[] = {{0.2f, 0.2f, 1.0f, 1.0f}, {0.6f, 0.6f, 2.0f, 2.0f}, {1.0f, 1.0f, 3.0f, 3.0f}};
	EXPECT_FLOAT_EQ(Controller().PlayEnvelope(patch, SOUNDCTRL_CHANGE_VOLUME, points, 3), 6.0f);
	// The samples are taken at 1, 3 and 6 s, where one slide has just ended and the next has
	// barely begun; the tolerance of 0.01 covers that one tick.
	RunFor(1.0f);
	EXPECT_NEAR(Controller().GetVolume(patch), 0.2f, 0.01f) << "the first point at 0, over 1 s";
	RunFor(2.0f);
	EXPECT_NEAR(Controller().GetVolume(patch), 0.6f, 0.01f) << "the second at 1, over 2 s";
	RunFor(3.0f);
	EXPECT_NEAR(Controller().GetVolume(patch), 1.0f, 0.01f) << "the third at 3, over 3 s";

	// -1 pairs on the first point are reported and keep 0.
	EnvelopePoint bad[] = {{-1.0f, -1.0f, -1.0f, -1.0f}};
	qv::LogCapture log;
	EXPECT_EQ(Controller().PlayEnvelope(patch, SOUNDCTRL_CHANGE_VOLUME, bad, 1), 0.0f);
	EXPECT_EQ(log.Text(), "Invalid starting amplitude value in envelope!  (Cannot be -1)\n"
						  "Invalid starting duration value in envelope! (Cannot be -1)\n");
	Controller().DestroyPatch(patch);
}

TEST_F(SoundPatchTest, APlayerWhoJoinsHearsThePlayingPatchesOnce)
{
	CRecipientFilter nobody;
	// Created for an empty audience, so the patch plays without reaching anyone and the player
	// really is new to it.
	CSoundPatch* patch = Controller().CreatePatch(nobody, m_source->entindex(), 6, "qvsfx/test/join.wav", 0.8f);
	Controller().Play(patch, 0.5f, 100.0f);
	Engine().m_plays.clear();
	Controller().AddPlayerToPatches(m_player);
	// The first call puts the player into the patch's audience and sends the sound to him alone;
	// the second finds him there and sends nothing.
	Controller().AddPlayerToPatches(m_player);
	std::vector<CHostEngineSound::Play> plays = PlaysOf("qvsfx/test/join.wav");
	ASSERT_EQ(plays.size(), 1u) << "a player already hearing it is not sent it again";
	EXPECT_EQ(plays[0].recipients, std::vector<int>{1});
	EXPECT_EQ(plays[0].flags, 1);
	Controller().DestroyPatch(patch);
}

// Saves one playing and one idle patch through the holder's two fields, loads the game and
// compares. The playing patch must sound again with its volume, pitch and pending command; the
// idle one must exist but stay silent.
TEST_F(SoundPatchTest, ASavedGameResumesItsPlayingPatchAndKeepsTheStoppedOneIdle)
{
	auto* holder = static_cast<CSoundPatchHolder*>(CreateEntityByName("test_soundpatch_holder"));
	ASSERT_NE(holder, nullptr);
	// The load replaces all entities, so the holder pointer is dead afterwards and the name is the
	// way to find the restored one.
	holder->SetName(AllocPooledString("holder"));
	DispatchSpawn(holder);
	CReliableBroadcastRecipientFilter everyone;
	holder->m_playing = Controller().CreatePatch(everyone, holder->entindex(), 6, "qvsfx/test/hum.wav", 0.8f);
	holder->m_stopped = Controller().CreatePatch(everyone, holder->entindex(), 6, "qvsfx/test/idle.wav", 0.8f);
	Controller().Play(holder->m_playing, 0.5f, 90.0f);
	Controller().QueueCommand(holder->m_playing, 1.0f, SOUNDCTRL_CHANGE_VOLUME, 0.5f, 1.0f);
	// The stopped patch's queued change is not saved with it on the server.
	Controller().ChangePitch(holder->m_stopped, 100.0f, 0.0f);
	Controller().QueueCommand(holder->m_stopped, 1.0f, SOUNDCTRL_CHANGE_PITCH, 0.0f, 150.0f);

	HostSaveFile save;
	ASSERT_TRUE(Host().CaptureSave(save)) << Host().LastError();
	// Cleared before the load, so that the first play of the hum is the one that resumed it.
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

	// The volume command is due 1 s after it was queued and slides for 0.5 s, from 0.5 to 1.0. At
	// 1.6 s it is over. By then the stopped patch's pitch would have become 150 had its command
	// been kept.
	RunFor(1.6f);
	EXPECT_NEAR(Controller().GetVolume(restored->m_playing), 1.0f, 0.01f) << "its queued command came back";
	EXPECT_FLOAT_EQ(Controller().GetPitch(restored->m_stopped), 100.0f) << "the stopped one's did not";
	// A change is still accepted by a patch outside the active list, but nothing is sent for it.
	Controller().ChangeVolume(restored->m_stopped, 1.0f, 0.0f);
	RunTicks(2);
	EXPECT_TRUE(PlaysOf("qvsfx/test/idle.wav").empty()) << "outside the active list";
	// Destroys both restored patches and clears their fields, so neither is left to the tests that
	// follow.
	restored->StopLoopingSounds();
}

namespace
{
// The shared controller's cases through the server's binding, on its ticks.
class CServerPatchDriver final : public CPatchDriver
{
public:
	// The source is borrowed and must outlive the driver, which owns neither entity nor patch: the
	// shared cases destroy what they make.
	explicit CServerPatchDriver(CBaseEntity* source) : m_source(source) {}
	CSoundPatch* Make(const char* wave) override { return MakeOn(m_source, wave); }
	// Makes the patch on an entity of its own, so that Doom can take the entity away and leave the
	// source in place. A second call replaces the remembered entity.
	CSoundPatch* MakeOnDoomedEntity(const char* wave) override
	{
		m_doomed = CreateEntityByName("info_target");
		DispatchSpawn(m_doomed);
		return MakeOn(m_doomed, wave);
	}
	void Doom() override
	{
		UTIL_Remove(m_doomed);
		Host().RunTicks(1); // the removal is carried out at the frame's end
	}
	void RunFor(float seconds) override
	{
		const float until = Now() + seconds - 0.0001f;
		// Runs at least one tick even for 0 seconds, so that a case can ask for the next update
		// without knowing the tick's length.
		do
			Host().RunTicks(1);
		while (Now() < until);
	}
	int Plays(const char* wave) override { return static_cast<int>(Of(wave).size()); }
	// The level of the latest play, or -1 when the wave has not played since the last Forget.
	int LastLevel(const char* wave) override { return Of(wave).empty() ? -1 : Of(wave).back().soundLevel; }
	int Stops(const char* wave) override
	{
		// Counts the log lines that begin with "stop " and end with the wave, whatever entity and
		// channel stand between. The length is checked before the subtraction, which is unsigned
		// and would wrap round for a line shorter than the wave.
		return static_cast<int>(std::count_if(Engine().m_log.begin(), Engine().m_log.end(), [wave](const std::string& line) {
			return line.rfind("stop ", 0) == 0 && line.size() >= strlen(wave) &&
				   line.compare(line.size() - strlen(wave), std::string::npos, wave) == 0;
		}));
	}
	void Forget() override
	{
		Engine().m_plays.clear();
		Engine().m_log.clear();
	}
	// Goes through the console, as a user would set it, and takes effect before the call returns.
	void SetDeveloper(int level) override { RunConsole("developer " + std::to_string(level)); }
	// Tells the shared cases which behaviour to expect where the bindings may differ: here a fade
	// with a negative time is over at once.
	bool NegativeFadeEndsAtOnce() override { return true; }

private:
	static CSoundPatch* MakeOn(CBaseEntity* entity, const char* wave)
	{
		CReliableBroadcastRecipientFilter everyone;
		return CSoundEnvelopeController::GetController().CreatePatch(everyone, entity->entindex(), 6, wave, 0.8f);
	}
	static std::vector<CHostEngineSound::Play> Of(const char* wave)
	{
		std::vector<CHostEngineSound::Play> plays;
		for (const CHostEngineSound::Play& play : Engine().m_plays)
			if (play.wave == wave)
				plays.push_back(play);
		return plays;
	}
	CBaseEntity* m_source;
	CBaseEntity* m_doomed = nullptr;
};
} // namespace

// The cases themselves are shared; the driver supplies the server's entities, ticks and engine
// log, so a failure here points at the binding or at the clock.
TEST_F(SoundPatchTest, TheSharedControllerCasesHoldOnTheServersTicks)
{
	CServerPatchDriver driver(m_source);
	RunSharedPatchCases(driver);
}

// Damages one number in a saved patch and shows that the harm stays local: the patch comes back,
// its commands are dropped with a message, and whatever follows in the save is still read
// correctly.
TEST_F(SoundPatchTest, ACommandCountTheSavedBlockCannotHoldRestoresThePatchWithoutCommands)
{
	CSoundPatch* patch = Make();
	Controller().Play(patch, 1.0f, 100.0f);
	// One queued command, far enough ahead not to run, gives the commands' block a real entry
	// behind its count.
	Controller().QueueCommand(patch, 5.0f, SOUNDCTRL_STOP, 0.0f, 0.0f);
	// The operations are called by hand, without an entity, so the field is described here: a
	// single element whose value is the patch pointer.
	fielddesc_t field{};
	field.fieldSize = 1;
	SaveRestoreFieldInfo_t info{&patch, nullptr, &field};
	CTestSaveRecord record;
	{
		CSave save(record.Get());
		GetSoundSaveRestoreOps()->Save(info, &save);
		// Written straight behind the patch. Reading it back later proves that the reader stopped
		// at the right place despite the damage.
		int sentinel = 4242;
		save.WriteInt(&sentinel);
	}
	const std::vector<uint8_t> written = record.Written();
	// The patch's block, then the commands' block: its header, then the count.
	const size_t patchBlock = 4 + static_cast<uint16_t>(written[0] | (written[1] << 8));
	// A block opens with a four-byte header whose first two bytes give the size of its data, low
	// byte first. With 60 bytes of patch data the commands' block would start at 64, and its count
	// would lie behind its own header at 68.
	const size_t countAt = patchBlock + 4;
	// One count below zero and one far above what the block has room for; both must be refused
	// before they drive a loop or an allocation.
	for (int32_t bad : {-1, 1000})
	{
		SCOPED_TRACE(bad);
		std::vector<uint8_t> damaged = written;
		memcpy(&damaged[countAt], &bad, sizeof(bad));
		CTestSaveRecord reading;
		reading.Load(damaged);
		// Field names are stored as symbols, so the second record needs the first one's table to
		// make sense of the headers.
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
	// The original was saved but not consumed, so it is destroyed apart from the two restored
	// copies.
	Controller().DestroyPatch(patch);
}

// --- soundscapes ------------------------------------------------------------------------------

namespace
{
// Puts a second player 2000 units from the first, so that a soundscape can have one of them in
// range without the other. Make places a soundscape of a given class, and Update gives one its
// turn by hand instead of waiting for the system.
class SoundscapeTest : public SoundTest
{
protected:
	void SetUp() override
	{
		SoundTest::SetUp();
		m_second = Connect(2, "Second");
		ASSERT_NE(m_second, nullptr);
		m_player->SetAbsOrigin(Vector(0, 0, 0));
		m_second->SetAbsOrigin(Vector(0, 2000, 0));
		// Indices follow the order of the script files, and names are compared without regard to
		// case. The tests below rely on Lobby being 0 and Archive 1.
		ASSERT_EQ(SoundscapeIndexOf("Office.Lobby"), 0);
		ASSERT_EQ(SoundscapeIndexOf("office.archive"), 1);
	}
	CEnvSoundscape* Make(const char* className, const char* soundscape, float radius, const Vector& at)
	{
		auto* entity = static_cast<CEnvSoundscape*>(CreateEntityByName(className));
		// Keys are set before the spawn, as a map would deliver them; the position follows
		// afterwards.
		entity->KeyValue("soundscape", soundscape);
		entity->KeyValue("radius", std::to_string(radius).c_str());
		DispatchSpawn(entity);
		entity->SetAbsOrigin(at);
		return entity;
	}
	// One soundscape's turn, its visible set due now.
	void Update(CEnvSoundscape* soundscape)
	{
		// A due time of 0 has already passed, so the set of players in view is worked out afresh
		// instead of being reused from an earlier turn.
		soundscape->m_flNextUpdatePlayersInPVS = 0.0f;
		soundscape->Update();
	}
	static CBaseEntity* Current(CBasePlayer* player) { return player->m_Local.m_audio.ent.Get(); }
	static int Index(CBasePlayer* player) { return player->m_Local.m_audio.soundscapeIndex; }
	CBasePlayer* m_second = nullptr;
};
} // namespace

// The system takes two soundscapes a frame and goes on where it stopped. With three of them the
// turns run 1 and 2, then 0 and 1, then 2 and 0. The radius of 10 at 5000 units and more keeps
// them away from the players.
TEST_F(SoundscapeTest, TwoSoundscapesAreUpdatedAFrameInTurn)
{
	std::vector<CEnvSoundscape*> all;
	for (int i = 0; i < 3; ++i)
		all.push_back(Make("env_soundscape", "Office.Lobby", 10.0f, Vector(5000.0f * float(i + 1), 0, 0)));
	// An update moves the due time forward, so a value above 0 marks a soundscape that had its
	// turn. Each is set back to 0 while reading, so the next call reports just the frame in
	// between.
	auto updated = [&]()
	{
		std::vector<int> which;
		for (int i = 0; i < 3; ++i)
		{
			if (all[i]->m_flNextUpdatePlayersInPVS > 0.0f)
				which.push_back(i);
			all[i]->m_flNextUpdatePlayersInPVS = 0.0f;
		}
		return which;
	};
	RunTicks(1);
	EXPECT_EQ(updated(), (std::vector<int>{1, 2}));
	RunTicks(1);
	EXPECT_EQ(updated(), (std::vector<int>{0, 1}));
	RunTicks(1);
	EXPECT_EQ(updated(), (std::vector<int>{0, 2}));
}

TEST_F(SoundscapeTest, PlayersAreTakenInRangeAndTheNearerOneWinsButATieKeepsTheCurrent)
{
	// Distances are measured from the ear and not from the player's feet, so the soundscapes are
	// placed relative to it to make 499 and 500 exact.
	const Vector ear = m_player->EarPosition();
	// Radius -1 reaches both players; a radius is a strict limit.
	CEnvSoundscape* anywhere = Make("env_soundscape", "Office.Archive", -1.0f, ear + Vector(0, 1000, 0));
	Update(anywhere);
	EXPECT_EQ(Current(m_player), anywhere);
	EXPECT_EQ(Current(m_second), anywhere);
	EXPECT_EQ(Index(m_second), 1);

	CEnvSoundscape* edge = Make("env_soundscape", "Office.Lobby", 500.0f, ear + Vector(500, 0, 0));
	Update(edge);
	EXPECT_EQ(Current(m_player), anywhere) << "500 units is not within 500";
	edge->SetAbsOrigin(ear + Vector(499, 0, 0));
	Update(edge);
	EXPECT_EQ(Current(m_player), edge) << "nearer than the current one";
	EXPECT_EQ(Index(m_player), 0);
	EXPECT_EQ(Current(m_second), anywhere) << "out of the edge's range";

	// On the opposite side at the same 499 units: an equal distance is not nearer, so two
	// soundscapes cannot pass a player back and forth.
	CEnvSoundscape* twin = Make("env_soundscape", "Office.Archive", 500.0f, ear - Vector(499, 0, 0));
	Update(twin);
	EXPECT_EQ(Current(m_player), edge) << "a tie keeps the current soundscape";

	// A disabled current soundscape lets the next one in range take the player.
	variant_t none;
	edge->AcceptInput("Disable", nullptr, nullptr, none, 0);
	// Same distance and same soundscape as before; what has changed is that the current one is
	// disabled and no longer defends its player.
	Update(twin);
	EXPECT_EQ(Current(m_player), twin);
	EXPECT_EQ(Index(m_player), 1);
	Update(edge);
	EXPECT_EQ(Current(m_player), twin) << "a disabled soundscape takes nobody";
}

TEST_F(SoundscapeTest, PositionsThatNameNothingLeaveTheirBitsAndPlacesAlone)
{
	CBaseEntity* speaker = CreateEntityByName("info_target");
	speaker->SetName(AllocPooledString("lobby_speaker"));
	DispatchSpawn(speaker);
	speaker->SetAbsOrigin(Vector(10, 20, 30));
	// A mark in slot 1, to show later that a position which finds no entity leaves the slot as it
	// was.
	m_player->m_Local.m_audio.localSound[1] = Vector(7, 7, 7);
	CEnvSoundscape* soundscape = Make("env_soundscape", "Office.Lobby", -1.0f, Vector(0, 100, 64));
	soundscape->KeyValue("position0", "lobby_speaker");
	soundscape->KeyValue("position1", "nobody_here");
	soundscape->WriteAudioParamsTo(m_player);
	// Bit 0 stands for position 0, whose speaker was found. Bit 1 stays clear, which tells the
	// client to ignore the old vector still lying in slot 1.
	EXPECT_EQ(m_player->m_Local.m_audio.localBits, 1);
	EXPECT_EQ(m_player->m_Local.m_audio.localSound[0], Vector(10, 20, 30));
	EXPECT_EQ(m_player->m_Local.m_audio.localSound[1], Vector(7, 7, 7));
}

TEST_F(SoundscapeTest, AProxyPlaysItsMainSoundscapeFromItsOwnPlaceOrWarnsWithoutOne)
{
	// The main soundscape lies 9000 units away with a radius of 10 and could not reach the player
	// itself. Whatever he hears must therefore come through the proxy.
	CEnvSoundscape* main = Make("env_soundscape", "Office.Archive", 10.0f, Vector(9000, 0, 0));
	main->SetName(AllocPooledString("archive_main"));
	main->KeyValue("position2", "archive_fan");
	auto* proxy = static_cast<CEnvSoundscapeProxy*>(CreateEntityByName("env_soundscape_proxy"));
	proxy->KeyValue("MainSoundscapeName", "archive_main");
	proxy->KeyValue("radius", "-1");
	DispatchSpawn(proxy);
	proxy->SetAbsOrigin(m_player->EarPosition() + Vector(0, 50, 0));
	// The main soundscape is looked up by name on activation, so it must exist by then. The proxy
	// takes over its index and position names, but keeps its own place and radius.
	proxy->Activate();
	EXPECT_EQ(proxy->SoundscapeIndex(), 1);
	EXPECT_EQ(proxy->m_positionNames[2], main->m_positionNames[2]);
	Update(proxy);
	EXPECT_EQ(Current(m_player), proxy) << "its own place and radius";
	EXPECT_EQ(Index(m_player), 1);

	auto* lost = static_cast<CEnvSoundscapeProxy*>(CreateEntityByName("env_soundscape_proxy"));
	lost->KeyValue("MainSoundscapeName", "nowhere");
	DispatchSpawn(lost);
	qv::LogCapture log;
	lost->Activate();
	EXPECT_EQ(log.Text(), "env_soundscape_proxy can't find target soundscape: 'nowhere'\n");
	// Without a main soundscape the index stays -1, which names no soundscape.
	EXPECT_EQ(lost->SoundscapeIndex(), -1);
}

// Triggerable soundscapes go by touch and not by distance, so radius 0 and a shared place do no
// harm. A player can be inside several: the latest one entered wins, and leaving it hands him back
// to the one he is still in.
TEST_F(SoundscapeTest, LeavingTheLastTriggerFallsBackToTheOtherAndLeavingBothForgetsTheSoundscape)
{
	auto* lobby = static_cast<CEnvSoundscapeTriggerable*>(
		Make("env_soundscape_triggerable", "Office.Lobby", 0.0f, Vector(0, 0, 0)));
	auto* archive = static_cast<CEnvSoundscapeTriggerable*>(
		Make("env_soundscape_triggerable", "Office.Archive", 0.0f, Vector(0, 0, 0)));
	lobby->DelegateStartTouch(m_player);
	archive->DelegateStartTouch(m_player);
	EXPECT_EQ(Current(m_player), archive);
	archive->DelegateEndTouch(m_player);
	EXPECT_EQ(Current(m_player), lobby);
	EXPECT_EQ(Index(m_player), 0);
	lobby->DelegateEndTouch(m_player);
	EXPECT_EQ(Current(m_player), nullptr);
	// The entity is forgotten but the index is left alone. It was 0 while the lobby held the
	// player, and it stays so.
	EXPECT_EQ(Index(m_player), 0) << "the client keeps hearing the last one";
	// The source is no player, so its touch must change nobody's soundscape.
	archive->DelegateStartTouch(m_source);
	EXPECT_EQ(Current(m_player), nullptr) << "only players";
}

TEST_F(SoundscapeTest, TheMapsOwnFileComesLastAndOnlyWhenItExists)
{
	const std::string scripts = qv::OwnBinDir() + "/mod/scripts";
	// The result is not looked at: the folder may well exist already, and a real failure shows in
	// the lookup below.
	mkdir(scripts.c_str(), 0755);
	const std::string mapFile = scripts + "/soundscapes_net_demo.txt";
	// The unnamed stream closes at the end of this statement, so the file is complete before the
	// flush reads it. The first entry is a proper block; the second is a bare key with a value,
	// which must be left out.
	std::ofstream(mapFile) << "\"Demo.Extra\"\n{\n\t\"dsp\"\t\"2\"\n}\n\"Bare\" \"value\"\n";
	{
		qv::LogCapture quiet;
		RunConsole("soundscape_flush");
	}
	// The map's file is read after the listed ones, so its entry gets 2, behind Lobby and Archive,
	// and theirs do not shift.
	EXPECT_EQ(SoundscapeIndexOf("Demo.Extra"), 2);
	EXPECT_EQ(SoundscapeIndexOf("Bare"), -1) << "a key without a block is no soundscape";
	// Removed before the second flush, which must then find two soundscapes again and print
	// nothing but the list's usual lines for them.
	std::remove(mapFile.c_str());
	qv::LogCapture log;
	RunConsole("soundscape_flush");
	RunConsole("sv_soundscape_printdebuginfo");
	EXPECT_EQ(SoundscapeIndexOf("Demo.Extra"), -1);
	EXPECT_TRUE(log.Contains("------- SERVER SOUNDSCAPES -------\n- 0: Office.Lobby\n- 1: Office.Archive\n")) << log.Text();
}

// Calls the reader's functions on text in memory, so it needs neither a host nor a level.
TEST(SoundscapeReader, ManifestKeysOtherThanFileWarnAndBracesInNamesAreReported)
{
	std::vector<std::string> files;
	{
		qv::LogCapture log;
		// The key is compared in any case, so "FILE" counts. A strange key is reported and skipped
		// without ending the manifest, which is why c.txt after it is still found.
		EXPECT_TRUE(SoundscapeManifestFiles("m.txt", "\"m\"\n{\n\"file\" \"a.txt\"\n\"image\" \"b.txt\"\n\"FILE\" \"c.txt\"\n}\n",
											files));
		EXPECT_EQ(log.Text(), "CSoundscapeSystem::Init:  Manifest 'm.txt' with bogus file type 'image', expecting 'file'\n");
	}
	EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "c.txt"}));
	std::vector<std::string> names;
	qv::LogCapture log;
	// A brace inside a name hints at a lost quote. The message gives the last name read before it,
	// One, as the place to look, while the odd name is kept and reading goes on.
	SoundscapeFileNames("s.txt", "\"One\"\n{\n\"dsp\" \"1\"\n}\n\"Two{\"\n{\n\"dsp\" \"1\"\n}\n", true, names);
	EXPECT_EQ(names, (std::vector<std::string>{"One", "Two{"}));
	EXPECT_EQ(log.Text(), "Error parsing soundscape file s.txt after One\n");
}

// --- microphones ------------------------------------------------------------------------------

namespace
{
class MicrophoneTest : public SoundTest
{
protected:
	// Keys go in before the spawn, and activation follows once the microphone has its name and
	// place.
	CEnvMicrophone* Make(const char* name, const Vector& at, std::vector<std::pair<const char*, const char*>> keys)
	{
		auto* microphone = static_cast<CEnvMicrophone*>(CreateEntityByName("env_microphone"));
		microphone->SetName(AllocPooledString(name));
		for (const auto& key : keys)
			microphone->KeyValue(key.first, key.second);
		DispatchSpawn(microphone);
		microphone->SetAbsOrigin(at);
		microphone->Activate();
		return microphone;
	}
	CBaseEntity* Speaker(const char* name, const Vector& at)
	{
		CBaseEntity* speaker = CreateEntityByName("info_target");
		speaker->SetName(AllocPooledString(name));
		DispatchSpawn(speaker);
		speaker->SetAbsOrigin(at);
		return speaker;
	}
};
} // namespace

// The volume comes out as 1 - distance / reach, where reach is the sound's volume times the
// sensitivity. The caller's volume is written on both answers, except when the maximum range has
// already ruled the sound out.
TEST_F(MicrophoneTest, ReachIsTheSoundsVolumeTimesTheClampedSensitivityUpToTheMaximumRange)
{
	struct Case
	{
		const char* sensitivity;
		const char* maxRange;
		int soundVolume;
		float distance;
		bool heard;
		float volume;
	};
	// Volume 500 at sensitivity 2 reaches 1000: 500 units give 0.5, 1000 still counts as heard at
	// 0.0, 1001 does not. Sensitivity 0 acts as 1, so 250 of 500 gives 0.5; 25 acts as 10, so 500
	// of 1000 gives 0.5. A maximum range of 0 sets no limit, while 300 turns away a sound at 400.
	const Case cases[] = {
		{"2", "0", 500, 500.0f, true, 0.5f},   {"2", "0", 500, 1000.0f, true, 0.0f}, {"2", "0", 500, 1001.0f, false, 0.0f},
		{"0", "0", 500, 250.0f, true, 0.5f},   {"25", "0", 100, 500.0f, true, 0.5f}, {"2", "300", 500, 400.0f, false, -1.0f},
		{"2", "0", 10, 0.0f, true, 1.0f},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.sensitivity) + " at " + std::to_string(c.distance));
		CEnvMicrophone* microphone =
			Make("mic", Vector(0, 0, 0), {{"Sensitivity", c.sensitivity}, {"MaxRange", c.maxRange}});
		CSound sound;
		sound.m_iVolume = c.soundVolume;
		sound.m_vecOrigin = Vector(c.distance, 0, 0);
		// A start value that no calculation here yields, so a row can tell that the volume was
		// left untouched.
		float volume = -1.0f;
		EXPECT_EQ(microphone->HearsAISound(&sound, volume), c.heard);
		EXPECT_NEAR(volume, c.volume, 1e-5f);
		UTIL_Remove(microphone);
	}
}

// Each step mixes the old level with the new sound by the smoothing factor. Such a mix only creeps
// towards zero, so reaching exactly 0 shows that the last small rest is cut off.
TEST_F(MicrophoneTest, TheLevelRisesWithAHeardSoundAndSettlesAtExactlyZero)
{
	CEnvMicrophone* microphone =
		Make("mic", Vector(0, 0, 0), {{"SmoothFactor", "1.5"}, {"SoundMask", "1"}, {"Sensitivity", "1"}});
	CSoundEnt::InsertSound(1, Vector(100, 0, 0), 400, 0.2f);
	// The microphone listens on its own schedule, so the loop waits for the first step that hears
	// the sound. It stops right there, because a second step would already raise the level
	// further.
	for (int i = 0; i < 10 && microphone->SoundLevel() == 0.0f; ++i)
		RunTicks(1);
	// Heard at 1 - 100 / 400; a smoothing of 1.5 acts as 0.9, keeping nine tenths of the old 0.
	EXPECT_NEAR(microphone->SoundLevel(), 0.75f * 0.1f, 1e-4f);
	// Lets the level climb well above the first 0.075, so that there is something to fall from.
	RunTicks(40);
	// The sound falls silent.
	for (int i = CSoundEnt::ActiveList(); i != SOUNDLIST_EMPTY; i = CSoundEnt::SoundPointerForIndex(i)->m_iNext)
	{
		// The active sounds form a chain of indices. The test's own is told by its place and made
		// silent, and the others are left alone.
		CSound* sound = CSoundEnt::SoundPointerForIndex(i);
		if (sound->GetSoundOrigin() == Vector(100, 0, 0))
			sound->m_iVolume = 0;
	}
	float last = microphone->SoundLevel();
	// Bounded, so that a level which never settles fails the final check instead of hanging the
	// test.
	for (int i = 0; i < 600 && microphone->SoundLevel() != 0.0f; ++i)
	{
		RunTicks(1);
		EXPECT_LE(microphone->SoundLevel(), last);
		last = microphone->SoundLevel();
	}
	EXPECT_EQ(microphone->SoundLevel(), 0.0f);
}

// Without a guard the sound would go round: mic_a replays it at speaker_b, mic_b hears that and
// replays it at speaker_a, next to mic_a. The exact number of plays proves that a replay is not
// picked up again.
TEST_F(MicrophoneTest, ARoutedSoundIsReplayedOnceByTheSpeakerAndNeverRoutedAgain)
{
	// Two microphones, each replaying what it hears through a speaker beside the other.
	Speaker("speaker_a", Vector(0, 0, 0));
	Speaker("speaker_b", Vector(3000, 0, 0));
	Make("mic_a", Vector(0, 0, 0), {{"SpeakerName", "speaker_b"}});
	Make("mic_b", Vector(3000, 0, 0), {{"SpeakerName", "speaker_a"}});
	struct Case
	{
		int spawnFlags;
		size_t plays;
	};
	// With spawn flags 0 the replay and the source both sound, two plays. With 0x10 on mic_a the
	// source is kept silent, and just the replay is left.
	for (const Case& c : {Case{0, 2}, Case{0x10, 1}})
	{
		SCOPED_TRACE(c.spawnFlags);
		auto* a = static_cast<CEnvMicrophone*>(gEntList.FindEntityByName(nullptr, "mic_a"));
		a->m_spawnflags = c.spawnFlags;
		Engine().m_plays.clear();
		EmitSoundParams params;
		params.m_pSoundName = "Test.Script";
		// The parameters hold a pointer to this vector, so it must live until the sound is
		// emitted. At 10 units it is close to mic_a and far from mic_b.
		Vector at(10, 0, 0);
		params.m_pOrigin = &at;
		CReliableBroadcastRecipientFilter everyone;
		CBaseEntity::EmitSound(everyone, m_source->entindex(), params);
		ASSERT_EQ(Engine().m_plays.size(), c.plays);
		// The replay comes first in the list: the microphones are served before the source itself
		// plays.
		const CHostEngineSound::Play& replay = Engine().m_plays[0];
		EXPECT_EQ(replay.channel, 6);
		EXPECT_EQ(replay.flags & 0x40, 0x40);
		// The replay is heard from speaker_b, but the speaking entity is still the one that made
		// the sound.
		EXPECT_EQ(replay.speaker, m_source->entindex());
		EXPECT_EQ(replay.entity, gEntList.FindEntityByName(nullptr, "speaker_b")->entindex());
		if (c.plays == 2)
		{
			EXPECT_EQ(Engine().m_plays[1].flags & 0x40, 0) << "the source plays too";
		}
	}
}

TEST_F(MicrophoneTest, ASpeakerNameThatNamesNothingWarnsOnceAndLeavesTheList)
{
	// Nothing is said at activation: the name is tried when a sound arrives, and the microphone
	// that fails is dropped from the list. The second sound below is therefore silent in the log.
	Make("lonely", Vector(0, 0, 0), {{"SpeakerName", "nobody"}});
	EmitSoundParams params;
	params.m_pSoundName = "Test.Script";
	Vector at(10, 0, 0);
	params.m_pOrigin = &at;
	CReliableBroadcastRecipientFilter everyone;
	qv::LogCapture log;
	CBaseEntity::EmitSound(everyone, m_source->entindex(), params);
	CBaseEntity::EmitSound(everyone, m_source->entindex(), params);
	EXPECT_EQ(log.Text(), "EnvMicrophone lonely specifies a non-existent speaker name: nobody\n");

	// A listed microphone whose name is taken away says so too, once, at its next sound.
	CEnvMicrophone* blank = Make("blank", Vector(0, 0, 0), {{"SpeakerName", "nobody_yet"}});
	variant_t nothing;
	nothing.SetString(AllocPooledString(""));
	// The name is emptied through the input while the microphone is listed, so the next sound
	// finds it without a speaker. The other microphone left the list above and adds no line of its
	// own.
	blank->AcceptInput("SetSpeakerName", nullptr, nullptr, nothing, 0);
	qv::LogCapture blankLog;
	CBaseEntity::EmitSound(everyone, m_source->entindex(), params);
	CBaseEntity::EmitSound(everyone, m_source->entindex(), params);
	EXPECT_EQ(blankLog.Text(), "EnvMicrophone blank specifies a non-existent speaker name: \n");
}

// The mark is ".wav" or ".mp3" in any case, and it may stand anywhere: "a.Wav.backup" counts, and
// so does "..wav", where the first dot leads nowhere. Names that break off inside the mark, such
// as ".wa", do not. A sentence is raw by its '!' without being a wave.
TEST(SoundEmitterNames, ARawWaveIsMarkedBySuffixInAnyCaseOrBySentence)
{
	struct Case
	{
		const char* name;
		bool wave;
		bool raw;
	};
	for (const Case& c : {Case{"doors/creak.wav", true, true}, Case{"music/THEME.MP3", true, true},
						  Case{"a.Wav.backup", true, true}, Case{"..wav", true, true}, Case{".wa", false, false},
						  Case{"x.w", false, false}, Case{"wav", false, false}, Case{"Doors.Creak", false, false},
						  Case{"mp3.", false, false}, Case{"!GUARD_HELLO", false, true}, Case{"", false, false}})
	{
		EXPECT_EQ(HasRawWaveMark(c.name), c.wave) << c.name;
		EXPECT_EQ(IsRawSoundName(c.name), c.raw) << c.name;
	}
	// Null is answered with false by both, so callers may ask before they check the name.
	EXPECT_FALSE(HasRawWaveMark(nullptr));
	EXPECT_FALSE(IsRawSoundName(nullptr));
}

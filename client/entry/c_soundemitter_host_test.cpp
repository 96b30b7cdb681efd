// The client's sound emitter under the host: which road a name takes to the
// engine's client sound service, what reaches the caption element, stops, and
// the console's "playgamesound".
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/effects/c_recipientfilter.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/gamesystems.h"
#include "client/hud/hud.h"
#include "client/hud/hud_closecaption.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ilocalize.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/host_soundscripts.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundenvelope.h"
#include "shared/effects/env_wind_shared.h"
#include "shared/sound/soundenvelope_test_util.h"

namespace
{
// The variable must exist, as the lookup's result is used unchecked.
void SetSoundVar(const char* name, const char* value) { cvar->FindVar(name)->SetValueString(value); }

// Script entries of the test's own, beside the game's.
void AddTestEntries()
{
	// The emitter belongs to the host that all tests share, so the entries are added by the first
	// test's setup and stay for the later ones.
	static bool added = false;
	if (added)
		return;
	added = true;
	CHostSoundEmitter& emitter = ClientTestHost().SoundEmitter();
	HostSoundEntry late;
	late.name = "Test.LateBell";
	late.params.SetChannel("CHAN_ITEM");
	// The road test expects this delay as a start time 0.25 s after the current time.
	late.params.delayMsec = 250;
	late.waves = {"test/late_bell.wav"};
	// This length is what the caption tests read back as the caption's duration.
	late.duration = 1.5f;
	emitter.AddScriptEntry(late);
	HostSoundEntry pair;
	pair.name = "Test.TwoTones";
	pair.params.SetChannel("CHAN_WEAPON");
	// Two waves let the stop test see one stop for each. No duration is set, so a caption that
	// asks for the wave's length has to fall back on 2 s.
	pair.waves = {"test/tone_a.wav", "test/tone_b.wav"};
	emitter.AddScriptEntry(pair);
	// The footstep test expects these two names: a running step, and the step used when an event
	// has no options.
	for (const char* name : {"Walker.RunFootstepLeft", "NPC_CombineS.FootstepRight"})
	{
		HostSoundEntry step;
		step.name = name;
		step.params.SetChannel("CHAN_BODY");
		step.waves = {std::string("test/") + name + ".wav"};
		emitter.AddScriptEntry(step);
	}
}

// Every test gets a fresh level and local player, empty sound logs, captions switched on and an
// empty caption element. The host and its script entries outlive the single test.
class ClientSoundEmitter : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		AddTestEntries();
		m_level.reset(new ClientLevel("gamelayer_bridges"));
		// Only a loaded level has a local player, so this has to follow the load.
		m_player = C_BasePlayer::GetLocalPlayer();
		ASSERT_NE(m_player, nullptr);
		// Cleared after the load, so that sounds the level itself started aren't counted by a
		// test.
		Sound().m_plays.clear();
		Sound().m_log.clear();
		SetSoundVar("closecaption", "1");
		// Each test token's caption text is its own name, so an item tells which caption it is.
		for (const char16_t* token : {u"test.latebell", u"test.twotones"})
		{
			// Narrowing each character is enough, because the tokens are plain ASCII.
			std::string name(token, token + std::char_traits<char16_t>::length(token));
			panex::GetLocalize()->AddString(name.c_str(), token, "test");
		}
		Captions().clear();
	}
	void TearDown() override
	{
		// The setting belongs to the shared host and would otherwise stay on for tests outside
		// this fixture.
		SetSoundVar("closecaption", "0");
		m_level.reset();
	}
	static CHostEngineSound& Sound() { return ClientTestHost().ClientEngineSound(); }
	// The captions the caption element holds: token (its text), duration and whether from the player.
	struct Caption
	{
		std::string token;
		float duration;
		bool fromPlayer;
	};
	// Holds nothing itself: each call reads the caption element anew, so a list taken before an
	// emit also shows what came after it.
	struct CaptionList
	{
		std::vector<Caption> Read() const
		{
			std::vector<Caption> out;
			CHudCloseCaption* element = GetCloseCaption();
			for (const auto& item : element->m_Items)
			{
				std::string text;
				for (const char16_t* c = item->m_text; *c; ++c)
					text += static_cast<char>(*c);
				// The element keeps an item one second longer than its sound, so a 1.5 s sound is
				// stored as 2.5 and read back as 1.5.
				out.push_back({text, item->m_flInitialLifeSpan - 1.0f, item->m_bFromPlayer});
			}
			return out;
		}
		size_t size() const { return Read().size(); }
		bool empty() const { return Read().empty(); }
		// A missing index throws instead of reading past the end, and the caption returned is a
		// copy.
		Caption operator[](size_t i) const { return Read().at(i); }
		// Forgets the items and when each token last showed.
		void clear()
		{
			// The tests emit the same token several times at nearly the same game time; with the
			// repeats forgotten, each emit counts as a first showing.
			GetCloseCaption()->ClearRepeats();
			GetCloseCaption()->Reset();
		}
	};
	static CaptionList Captions() { return CaptionList(); }

	std::unique_ptr<ClientLevel> m_level;
	// Not owned: it is valid only while the level is loaded, and each setup fetches it anew.
	C_BasePlayer* m_player = nullptr;
};

TEST_F(ClientSoundEmitter, EachNameTakesItsRoadToTheEngine)
{
	// Read once for all cases, which works because the loop runs no ticks and the clock stands
	// still.
	const float now = g_engineGlobals->curtime;
	struct Case
	{
		const char* what;
		const char* name;
		int flags;
		float volume;
		const char* wave;  // what the engine plays
		int channel;       // on which channel
		float playVolume;  // at which volume
		float soundTime;   // when
		bool captioned;
	} cases[] = {
		{"a raw wave in capitals", "test/RAW_BEEP.WAV", 0, 0.5f, "test/RAW_BEEP.WAV", 0, 0.5f, 0.0f, false},
		{"a sentence", "!QV_HELLO0", 0, 1.0f, "!QV_HELLO0", 0, 1.0f, 0.0f, false},
		{"a script sound with its delay", "Test.LateBell", 0, 0.3f, "test/late_bell.wav", 3, 1.0f, now + 0.25f, true},
		{"a volume change", "Test.LateBell", SND_CHANGE_VOL, 0.3f, "test/late_bell.wav", 3, 0.3f, now + 0.25f,
		 false},
		{"a pitch change", "Test.LateBell", SND_CHANGE_PITCH, 0.3f, "test/late_bell.wav", 3, 1.0f, now + 0.25f,
		 false},
	};
	// The script cases pass a volume of 0.3, but it is heard only with the volume change flag;
	// otherwise the script's 1.0 plays. Both change cases keep the script's channel and delay and
	// show no caption.
	for (const Case& c : cases)
	{
		Sound().m_plays.clear();
		Captions().clear();
		CLocalPlayerFilter filter;
		EmitSoundParams params;
		params.m_pSoundName = c.name;
		params.m_nFlags = c.flags;
		params.m_flVolume = c.volume;
		// Starts below any real length, so a value of 0 or more proves that the emitter wrote it.
		float duration = -1.0f;
		params.m_pflSoundDuration = &duration;
		C_BaseEntity::EmitSound(filter, m_player->entindex(), params);
		// Has to stop the test on failure, since the first play is read next.
		ASSERT_EQ(Sound().m_plays.size(), 1u) << c.what;
		const CHostEngineSound::Play& play = Sound().m_plays[0];
		EXPECT_EQ(play.wave, c.wave) << c.what;
		EXPECT_EQ(play.entity, m_player->entindex()) << c.what;
		EXPECT_EQ(play.channel, c.channel) << c.what;
		EXPECT_FLOAT_EQ(play.volume, c.playVolume) << c.what;
		EXPECT_NEAR(play.soundTime, c.soundTime, 1e-4f) << c.what;
		EXPECT_GE(duration, 0.0f) << c.what << ": the duration is written";
		EXPECT_EQ(Captions().size(), c.captioned ? 1u : 0u) << c.what;
	}
}

TEST_F(ClientSoundEmitter, ADirectWaveIsReportedOnce)
{
	// The report is a developer message, so the level is raised for the two emits and put back
	// before any check can end the test early.
	SetSoundVar("developer", "1");
	qv::LogCapture log;
	m_player->EmitSound("test/once_only.wav");
	m_player->EmitSound("test/once_only.wav");
	SetSoundVar("developer", "0");
	const std::string line = "directly referenced wave test/once_only.wav";
	const size_t first = log.Text().find(line);
	// The second search starts one past this position, so it only means something once a first
	// line was found.
	ASSERT_NE(first, std::string::npos) << log.Text();
	EXPECT_EQ(log.Text().find(line, first + 1), std::string::npos);
	// Only the report is held back the second time; the wave plays both times.
	EXPECT_EQ(Sound().m_plays.size(), 2u);
}

TEST_F(ClientSoundEmitter, CaptionsNeedTheSettingAndAListener)
{
	m_player->EmitSound("Test.LateBell");
	ASSERT_EQ(Captions().size(), 1u);
	EXPECT_EQ(Captions()[0].token, "test.latebell");
	EXPECT_FLOAT_EQ(Captions()[0].duration, 1.5f);
	// The sound comes from the player's own index, so the walk up the parents succeeds at its
	// first step.
	EXPECT_TRUE(Captions()[0].fromPlayer);

	Captions().clear();
	SetSoundVar("closecaption", "0");
	m_player->EmitSound("Test.LateBell");
	EXPECT_TRUE(Captions().empty()) << "captions off";
	// The plays weren't cleared, so the count covers both emits.
	EXPECT_EQ(Sound().m_plays.size(), 2u) << "the sound still plays";

	// A looping sound's caption with no duration of its own takes its wave's, else 2 s.
	SetSoundVar("closecaption", "1");
	CUtlVector<Vector> origins;
	CLocalPlayerFilter filter;
	// Entity 0 and a duration of -1 make the emitter look the length up: the first entry has 1.5
	// s, and the second has none and gets the default.
	C_BaseEntity::EmitCloseCaption(filter, 0, "Test.LateBell", origins, -1.0f);
	C_BaseEntity::EmitCloseCaption(filter, 0, "Test.TwoTones", origins, -1.0f);
	ASSERT_EQ(Captions().size(), 2u);
	EXPECT_FLOAT_EQ(Captions()[0].duration, 1.5f);
	EXPECT_FLOAT_EQ(Captions()[1].duration, 2.0f);
	EXPECT_FALSE(Captions()[0].fromPlayer) << "the world is no player";
}

TEST_F(ClientSoundEmitter, StoppingAScriptSoundStopsEachOfItsWavesOnItsChannel)
{
	// Channel 0 is passed, but the log shows 1, the channel of the entry's script. The raw wave
	// keeps the 4 it was given, and the unknown name leaves no line at all.
	C_BaseEntity::StopSound(7, 0, "Test.TwoTones");
	C_BaseEntity::StopSound(7, 4, "test/raw_stop.wav");
	C_BaseEntity::StopSound(7, 4, "No.Such.Sound");
	EXPECT_EQ(Sound().m_log, (std::vector<std::string>{"stop 7 1 test/tone_a.wav", "stop 7 1 test/tone_b.wav",
													   "stop 7 4 test/raw_stop.wav"}));
}

TEST_F(ClientSoundEmitter, PlayGameSoundPlaysFromTheLocalPlayerAndCompletesNames)
{
	// With no distance given, the sound comes from the player on the script's channel.
	HostConsole().ExecuteLine("playgamesound Test.TwoTones");
	ASSERT_EQ(Sound().m_plays.size(), 1u);
	EXPECT_EQ(Sound().m_plays[0].entity, m_player->entindex());
	EXPECT_EQ(Sound().m_plays[0].channel, 1);

	auto* command = static_cast<ConCommand*>(HostCvar().FindCommandBase("playgamesound"));
	ASSERT_NE(command, nullptr);
	char suggestions[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
	// The bare command has no prefix and so matches every name. The result equals the table's size
	// only because the scripts hold at least that many sounds.
	EXPECT_EQ(command->AutoCompleteSuggest("playgamesound", suggestions), COMMAND_COMPLETION_MAXITEMS)
		<< "every name, at most the table's size";
	// The lower-case prefix finds "Test.TwoTones", as the match ignores case while the suggestion
	// keeps the script's spelling.
	const int found = command->AutoCompleteSuggest("playgamesound test.t", suggestions);
	ASSERT_EQ(found, 1);
	EXPECT_STREQ(suggestions[0], "playgamesound Test.TwoTones");
}

TEST_F(ClientSoundEmitter, AmbientSoundsPlayWhereTheListenerIs)
{
	const struct
	{
		const char* what;
		const char* name;
		int flags;
		const char* played; // the engine's log line, or null for nothing
		bool captioned;
	} cases[] = {
		{"a sentence plays by its index", "!FACE_1", 0, "ambient !1", false},
		{"a sentence the list lacks", "!NO_SUCH_SENTENCE", 0, nullptr, false},
		{"a raw wave", "test/Room_Tone.WAV", 0, "ambient test/Room_Tone.WAV", false},
		{"a script sound, captioned", "Test.LateBell", 0, "ambient test/late_bell.wav", true},
		{"a script sound's volume change", "Test.LateBell", SND_CHANGE_VOL, "ambient test/late_bell.wav", false},
		{"a stop", "Test.LateBell", SND_STOP, "ambient test/late_bell.wav", false},
		{"a name no script defines", "No.Such.Sound", 0, nullptr, false},
	};
	// The sound level of 75 and the zero position never show in the results, since ambient sounds
	// use neither. The stop case still reaches the engine, but without a caption.
	for (const auto& c : cases)
	{
		Sound().m_log.clear();
		Captions().clear();
		float duration = -1.0f;
		UTIL_EmitAmbientSound(0, Vector(), c.name, 0.5f, 75, c.flags, 100, 0.0f, &duration);
		EXPECT_EQ(Sound().m_log, c.played ? std::vector<std::string>{c.played} : std::vector<std::string>())
			<< c.what;
		EXPECT_EQ(Captions().size(), c.captioned ? 1u : 0u) << c.what;
		// The second condition keeps a failed count from turning into an exception when the first
		// caption is read.
		if (c.captioned && !Captions().empty())
		{
			EXPECT_EQ(Captions()[0].token, "test.latebell");
			EXPECT_FLOAT_EQ(Captions()[0].duration, 1.5f);
			EXPECT_FALSE(Captions()[0].fromPlayer);
			EXPECT_FLOAT_EQ(duration, 1.5f);
		}
	}
	// The trace names the client's side and each road.
	SetSoundVar("sv_soundemitter_trace", "1");
	{
		qv::LogCapture log;
		UTIL_EmitAmbientSound(0, Vector(), "!FACE_1", 0.5f, 75, 0, 100);
		UTIL_EmitAmbientSound(0, Vector(), "Test.LateBell", 0.5f, 75, 0, 100);
		m_player->EmitSound("Test.TwoTones");
		EXPECT_TRUE(log.Contains("(cl) UTIL_EmitAmbientSound:  Sentence emitted '!1' (ent 0)\n")) << log.Text();
		EXPECT_TRUE(log.Contains("(cl) EmitAmbientSound:  'Test.LateBell' emitted as 'test/late_bell.wav' (ent 0)\n"));
		// The entry has two waves and either may be picked, so only the part they share is
		// checked.
		EXPECT_TRUE(log.Contains("(cl) EmitSound:  'Test.TwoTones' emitted as 'test/tone_"));
	}
	SetSoundVar("sv_soundemitter_trace", "0");
	// The std::string on the right makes this compare the text and not two pointers.
	EXPECT_EQ(UTIL_TranslateSoundName("Test.LateBell", 0), std::string("test/late_bell.wav"));
	EXPECT_EQ(UTIL_TranslateSoundName("test/as_named.mp3", 0), std::string("test/as_named.mp3"));
}

TEST_F(ClientSoundEmitter, ADirectPrecacheWarnsAndIsLateUnlessTheEntitiesMayPrecache)
{
	// The late warning depends on this switch, so the test makes sure of its starting value.
	ASSERT_FALSE(C_BaseEntity::IsPrecacheAllowed()) << "the entity base's switch is off from the load on";
	qv::LogCapture log;
	PrecacheSound("test/late_hum.wav");
	EXPECT_TRUE(log.Contains("Direct precache of test/late_hum.wav")) << log.Text();
	EXPECT_TRUE(log.Contains("Late precache of test/late_hum.wav"));
	EXPECT_TRUE(Sound().IsSoundPrecached("test/late_hum.wav"));

	// A new capture, because the first one already holds the late warning that must not appear
	// again.
	qv::LogCapture again;
	PrecacheSound("test/late_hum.wav");
	EXPECT_FALSE(again.Contains("Late precache")) << "the engine has it already";

	// Switched back before the checks, so that later tests find it off. The wave is a new one: a
	// wave the engine already had would give no late warning whatever the switch said.
	C_BaseEntity::SetAllowPrecache(true);
	qv::LogCapture early;
	PrecacheSound("test/early_hum.wav");
	C_BaseEntity::SetAllowPrecache(false);
	EXPECT_TRUE(early.Contains("Direct precache of test/early_hum.wav"));
	EXPECT_FALSE(early.Contains("Late precache")) << "while the switch allows it";
}

// Uses no fixture, so no level is loaded and the command finds no local player. The check on the
// player guards against a level left over from another test.
TEST(ClientSoundEmitterWithoutAGame, PlayGameSoundSaysAGameMustStart)
{
	ClientTestHost();
	ASSERT_EQ(C_BasePlayer::GetLocalPlayer(), nullptr);
	qv::LogCapture log;
	HostConsole().ExecuteLine("playgamesound Test.TwoTones");
	EXPECT_TRUE(log.Contains("Can't play until a game is started.")) << log.Text();
}
} // namespace

// The shared looping-sound controller as the client links it: patches play through the
// client's sound service, move each client frame, and a fade-out destroys its patch at
// once only at exactly no time.
namespace
{
// Adds nothing to the setup; it only gives the patch tests a suite name of their own.
class ClientSoundPatches : public ClientSoundEmitter
{
};

TEST_F(ClientSoundPatches, TheWindSoundBendsWithTheWindAndGoesWithItsOwner)
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	// Patches are counted against this number, as the level may have some of its own.
	const int before = SoundPatchCount();
	CLocalPlayerFilter filter;
	auto wind = std::make_unique<CEnvWindShared>();
	wind->m_pWindSoundPatch = controller.CreatePatch(filter, m_player->entindex(), 6, "test/hum.wav", 75);
	ASSERT_NE(wind->m_pWindSoundPatch, nullptr);
	controller.Play(wind->m_pWindSoundPatch, 0.7f, 100.0f);
	// Volume starts from 0.7 and pitch from 100. Wind of 150 reaches the full 1.0 and 220, and 600
	// goes no further. At 75 the share is 0.3, so the pitch is 100 + 0.3 * 120 = 136 and the
	// volume 0.7 + 0.3 * 0.3 = 0.79.
	const struct
	{
		float speed, pitch, volume;
	} cases[] = {{150.0f, 220.0f, 1.0f}, {0.0f, 100.0f, 0.7f}, {600.0f, 220.0f, 1.0f},
				 {75.0f, 136.0f, 0.79f}}; // half speed is 0.3 of the way: the bias
	for (const auto& c : cases)
	{
		wind->AdjustWindSound(c.speed);
		// About 2.1 s of ticks, enough for pitch and volume to finish moving before they are read.
		ClientTestHost().RunTicks(static_cast<int>(2.1f / 0.015f));
		EXPECT_NEAR(controller.GetPitch(wind->m_pWindSoundPatch), c.pitch, 0.5f) << c.speed;
		EXPECT_NEAR(controller.GetVolume(wind->m_pWindSoundPatch), c.volume, 0.005f) << c.speed;
	}
	// Destroying the owner is the only thing done here, so the count can fall back only if the
	// owner frees its patch.
	wind.reset();
	EXPECT_EQ(SoundPatchCount(), before) << "the patch goes with its wind";
	CEnvWindShared still;
	still.AdjustWindSound(100.0f); // no patch: nothing
}

TEST_F(ClientSoundPatches, PlayThroughTheClientsSoundAndFadeOutToDestroyOnlyAtZero)
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	const int before = SoundPatchCount();
	CLocalPlayerFilter filter;
	CSoundPatch* patch = controller.CreatePatch(filter, m_player->entindex(), 6, "test/hum.wav", 75);
	ASSERT_NE(patch, nullptr);
	EXPECT_EQ(SoundPatchCount(), before + 1);
	controller.Play(patch, 1.0f, 100.0f);
	// A play is logged as entity, channel and wave, which is the form a patch's start must take.
	const std::string played = std::to_string(m_player->entindex()) + " 6 test/hum.wav";
	ASSERT_FALSE(Sound().m_log.empty());
	EXPECT_EQ(Sound().m_log.back(), played);
	// The server's log may be empty, and back() on an empty vector is undefined, so that is asked
	// first.
	EXPECT_TRUE(ClientTestHost().EngineSound().m_log.empty() ||
				ClientTestHost().EngineSound().m_log.back() != played)
		<< "the server's sound service hears nothing of it";

	// Moving patches are sent again each client frame with the change flag.
	controller.ChangeVolume(patch, 0.5f, 0.2f);
	// Cleared after the change is asked for, so whatever is found next was sent by the frames
	// themselves.
	Sound().m_plays.clear();
	ClientTestHost().RunTicks(2);
	ASSERT_FALSE(Sound().m_plays.empty()) << "moved on the client's frames";
	// Only the lower of the two bits is set, because the volume moves while the pitch stays.
	EXPECT_EQ(Sound().m_plays.back().flags & 3, 1);

	// Less than no time is no "exactly 0" on the client: the destroy is queued and runs next frame.
	controller.FadeOut(patch, -1.0f, true);
	// The patch still counts right after the call and is gone one tick later, which tells a queued
	// destroy from an immediate one.
	EXPECT_EQ(SoundPatchCount(), before + 1);
	ClientTestHost().RunTicks(1);
	EXPECT_EQ(SoundPatchCount(), before);

	CSoundPatch* second = controller.CreatePatch(filter, m_player->entindex(), 6, "test/hum.wav", 75);
	controller.Play(second, 1.0f, 100.0f);
	controller.FadeOut(second, 0.0f, true);
	// No tick runs between the fade and this check, so the patch must have been freed inside the
	// call.
	EXPECT_EQ(SoundPatchCount(), before) << "exactly 0 frees at once";
}
} // namespace

// The shared controller's cases through the client's binding, on its drawn frames.
namespace
{
// Lets the shared patch cases run against the client: it makes patches, moves time on by host
// ticks and answers questions from the client sound service's play list and log.
class CClientPatchDriver final : public CPatchDriver
{
public:
	explicit CClientPatchDriver(C_BasePlayer* player) : m_player(player) {}
	CSoundPatch* Make(const char* wave) override { return MakeOn(m_player->entindex(), wave); }
	CSoundPatch* MakeOnDoomedEntity(const char* wave) override
	{
		// A slot the server never fills.
		m_doomed = new C_BaseEntity;
		// The entity is made by hand at an index of its own, so the case can remove it without
		// touching the level's entities.
		m_doomed->Init(kDoomedIndex, 1);
		return MakeOn(kDoomedIndex, wave);
	}
	// Must follow MakeOnDoomedEntity, which sets the pointer. Clearing it afterwards keeps a
	// released entity from being used.
	void Doom() override
	{
		m_doomed->Release();
		m_doomed = nullptr;
	}
	void RunFor(float seconds) override
	{
		CQvHost& host = ClientTestHost();
		// The small slack absorbs rounding in the clock. Without it, a clock that ends a hair
		// short of the target would run one tick too many.
		const float until = host.ClientGlobalsRecord().curtime + seconds - 0.0001f;
		do
			host.RunTicks(1);
		while (host.ClientGlobalsRecord().curtime < until);
	}
	int Plays(const char* wave) override { return static_cast<int>(Of(wave).size()); }
	// Gives -1 when the wave hasn't played since the last Forget.
	int LastLevel(const char* wave) override { return Of(wave).empty() ? -1 : Of(wave).back().soundLevel; }
	int Stops(const char* wave) override
	{
		int stops = 0;
		for (const std::string& line : Sound().m_log)
			stops += line.rfind("stop ", 0) == 0 && line.find(wave) != std::string::npos;
		return stops;
	}
	void Forget() override
	{
		Sound().m_plays.clear();
		Sound().m_log.clear();
	}
	void SetDeveloper(int level) override { SetSoundVar("developer", std::to_string(level).c_str()); }
	// On the client, a fade time below 0 queues the destroy for the next frame instead of ending
	// the patch inside the call, so the shared cases must expect that.
	bool NegativeFadeEndsAtOnce() override { return false; }

private:
	static constexpr int kDoomedIndex = 1500;
	static CHostEngineSound& Sound() { return ClientTestHost().ClientEngineSound(); }
	static CSoundPatch* MakeOn(int entityIndex, const char* wave)
	{
		CLocalPlayerFilter filter;
		return CSoundEnvelopeController::GetController().CreatePatch(filter, entityIndex, 6, wave, 0.8f);
	}
	// Returns copies in the order played, so the last element is the latest play.
	static std::vector<CHostEngineSound::Play> Of(const char* wave)
	{
		std::vector<CHostEngineSound::Play> plays;
		for (const CHostEngineSound::Play& play : Sound().m_plays)
			if (play.wave == wave)
				plays.push_back(play);
		return plays;
	}
	C_BasePlayer* m_player;
	C_BaseEntity* m_doomed = nullptr;
};

TEST_F(ClientSoundPatches, TheSharedControllerCasesHoldOnTheClientsFrames)
{
	CClientPatchDriver driver(m_player);
	RunSharedPatchCases(driver);
}
} // namespace

// Footstep events name their sound after the options (a default without), walking or running
// by the pace the origin's history shows: the server sends no velocity for an NPC.
namespace
{
// Derived so that the test can write the origin's history directly, in place of updates from a
// server.
class CStepper final : public C_BaseAnimating
{
public:
	// The origin as four updates a tick apart delivered it, the last one now, at a steady pace.
	void Received(float speed)
	{
		// One stepper serves all the cases, so the previous case's pace has to be wiped first.
		m_iv_vecOrigin.ClearHistory();
		m_iv_vecOrigin.SetDelay(0.015f);
		const float now = ClientCurTime();
		// Goes from the oldest update to the newest, since each is added at the head. At 100 units
		// a second the origins are 0, 1.5, 3 and 4.5, stamped from 0.045 s ago up to now.
		for (int i = 3; i >= 0; --i)
		{
			const Vector at(speed * 0.015f * static_cast<float>(3 - i), 0, 0);
			m_iv_vecOrigin.AddToHead(now - 0.015f * static_cast<float>(i), &at, true);
		}
	}
};

TEST_F(ClientSoundEmitter, FootstepEventsPlayTheWalkOrRunStepOfTheirOptions)
{
	// Moves the clock on by 0.075 s, more than the 0.045 s that the made-up history reaches back.
	ClientTestHost().RunTicks(5);
	const struct
	{
		int event;
		const char* options;
		float pace;	   // along x, as the history shows it
		float velocity; // the entity's own velocity field, along x
		// Event 6004 is the left foot and 6005 the right. A pace of 145 still walks and 155 runs,
		// so the change lies between them. The cases with a velocity of 400 would run if that
		// field were used.
		const char* entry;
	} cases[] = {
		{6004, "Walker", 100.0f, 0.0f, "Walker.FootstepLeft"},
		{6005, "Walker", 145.0f, 0.0f, "Walker.FootstepRight"},
		{6004, "Walker", 155.0f, 0.0f, "Walker.RunFootstepLeft"},
		{6004, "Walker", 100.0f, 400.0f, "Walker.FootstepLeft"}, // the field is not the pace
		{6004, "Walker", 0.0f, 400.0f, "Walker.FootstepLeft"},
		{6005, "", 0.0f, 0.0f, "NPC_CombineS.FootstepRight"},
	};
	CStepper stepper;
	for (const auto& c : cases)
	{
		Sound().m_log.clear();
		stepper.Received(c.pace);
		stepper.SetAbsVelocity(Vector(c.velocity, 0, 0));
		stepper.FireEvent(Vector(), QAngle(), c.event, c.options);
		ASSERT_EQ(Sound().m_log.size(), 1u) << c.entry;
		const std::string& line = Sound().m_log[0];
		const std::string entry = std::string(" ") + c.entry;
		// Checks that the log line ends with the entry's name. The leading blank makes it match as
		// a whole word, and the minimum keeps the start from going below 0 when the line is
		// shorter than the name.
		EXPECT_EQ(line.compare(line.size() - std::min(line.size(), entry.size()), std::string::npos, entry), 0)
			<< line;
	}
}
} // namespace

// The client's soundscapes under the host, on the tests' own scripts: loops
// that cross-fade between soundscapes, nesting, random sounds, room effects and
// the server's choice.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entities/c_soundscape.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Fixture for the tests below. Each test gets its own "office1" level with the ambience silenced
// and the recorded sounds emptied, then drives the system by hand through Start and Frame. What
// outlives a test, such as the globals, the developer level and the fade time, is put back in
// TearDown.
class ClientSoundscapes : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		ClientTestHost();
		// The flag is static because the suite can be set up more than once in one process, as
		// with a repeated run, and the search path should be added a single time.
		static bool added = false;
		if (!added)
		{
			HostFileSystem().AddSearchPath((qv::SourceDir() + "/client/entities/testdata/world").c_str(), "GAME",
										   true);
			added = true;
		}
	}
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		// Saved after the level has started and restored before it is destroyed, so the level ends
		// on the clock and frame count it began with, whatever a test did to them.
		m_saved = *g_engineGlobals;
		m_developer = GetDeveloperLevel();
		SetDeveloperLevel(1);
		Sounds().m_ambients.clear();
		Sounds().m_log.clear();
		// The level's own reload read these scripts; start each test from silence.
		soundscapes().StartNewSoundscape(nullptr);
		// Stopping takes effect on loops at the next update, so a frame of zero length removes
		// them without moving the clock. The stops it records are then cleared as well.
		Frame(0.0f);
		Sounds().m_ambients.clear();
		Sounds().m_log.clear();
	}
	void TearDown() override
	{
		soundscapes().StartNewSoundscape(nullptr);
		Frame(0.0f);
		// The console variable outlives the level, and one test sets it to 0. Without this line
		// the fades of later tests would run at another rate.
		cvar->FindVar("soundscape_fadetime")->SetValueString("3.0");
		SetDeveloperLevel(m_developer);
		*g_engineGlobals = m_saved;
		m_level.reset();
	}
	static C_SoundscapeSystem& soundscapes() { return *ClientSoundscapeSystem(); }
	static CHostEngineSound& Sounds() { return ClientTestHost().ClientEngineSound(); }
	// Moves the global clock and the update by the same amount. Random sounds are timed against
	// the clock and loops fade by the frame time, so moving just one of the two would pull them
	// apart.
	void Frame(float seconds)
	{
		g_engineGlobals->curtime += seconds;
		soundscapes().Update(seconds);
	}
	// A failed ASSERT here leaves this helper and not the calling test, which then goes on with
	// the soundscape it had.
	void Start(const char* name)
	{
		KeyValues* soundscape = soundscapes().FindSoundscapeByName(name);
		ASSERT_NE(soundscape, nullptr) << name;
		soundscapes().StartNewSoundscape(soundscape);
	}
	// Finds the first loop by the text of its wave, null if there is none. The pointer leads into
	// the system's own vector, so look the loop up again after a Start or a Frame instead of
	// keeping it.
	const SoundscapeLoop* Loop(const char* wave) const
	{
		for (const SoundscapeLoop& loop : soundscapes().Loops())
			if (std::string(loop.wave) == wave)
				return &loop;
		return nullptr;
	}
	// The flags must match exactly: the tests count starts with 0 and stops with 4, and a record
	// with other flags counts as neither.
	int AmbientPlays(const char* wave, int flags) const
	{
		int count = 0;
		for (const CHostEngineSound::Ambient& play : Sounds().m_ambients)
			count += play.wave == wave && play.flags == flags ? 1 : 0;
		return count;
	}
	// Compares whole entries, so "dsp room 5" would not match "dsp room 50".
	int LogLines(const std::string& line) const
	{
		int count = 0;
		for (const std::string& entry : Sounds().m_log)
			count += entry == line ? 1 : 0;
		return count;
	}

	std::unique_ptr<ClientLevel> m_level;
	ClientGlobals m_saved;
	int m_developer = 0;
};
} // namespace

TEST_F(ClientSoundscapes, TheScriptsLoadInManifestOrderWithTheMapsFileOnce)
{
	std::vector<std::string> names;
	// A soundscape's index is its place in load order, and the server chooses by that index. The
	// order is therefore checked along with the names.
	for (int i = 0; i < soundscapes().SoundscapeCount(); ++i)
		names.push_back(soundscapes().SoundscapeName(i));
	EXPECT_EQ(names, (std::vector<std::string>{"Test.RoomA", "Test.RoomB", "Test.Mirror", "Test.Random",
											   "Test.Nested", "Test.Office1"}))
		<< "the missing file is skipped, the map's file named in the manifest loads once";
	// Six names take the indices 0 to 5, so 6 is the first one out of range.
	EXPECT_EQ(soundscapes().SoundscapeName(6), nullptr);

	qv::LogCapture log;
	// Reading the scripts again under the capture brings the manifest's message into the log. The
	// count of 6 afterwards also shows that Shutdown dropped the old list; kept, it would have
	// grown to 12.
	soundscapes().Shutdown();
	soundscapes().Init();
	EXPECT_TRUE(log.Contains("C_SoundscapeSystem::Init:  Manifest 'scripts/soundscapes_manifest.txt' with bogus file "
							 "type 'script', expecting 'file'"))
		<< log.Text();
	EXPECT_EQ(soundscapes().SoundscapeCount(), 6);
}

TEST_F(ClientSoundscapes, ASharedLoopFadesToItsNewVolumeWhileTheOthersFadeOut)
{
	qv::LogCapture log;
	Start("Test.RoomA");
	EXPECT_TRUE(log.Contains("Soundscape Test.RoomA:Unknown command colour")) << log.Text();
	ASSERT_EQ(soundscapes().Loops().size(), 2u) << "no volume or no wave: no loop";
	EXPECT_EQ(LogLines("dsp room 5"), 1);
	EXPECT_EQ(AmbientPlays("test/hum.wav", 0), 1) << "started silent";
	// With a fade time of 3 s a volume moves 1/3 a second. 31 frames make 3.1 s, a little more
	// than the full way from 0 to 1, so rounding cannot leave the loop short, and the volume must
	// stop at its target.
	for (int i = 0; i < 31; ++i)
		Frame(0.1f);
	EXPECT_FLOAT_EQ(Loop("test/hum.wav")->currentVolume, 1.0f) << "up over the 3 s fade time";
	EXPECT_FLOAT_EQ(Loop("test/only_a.wav")->currentVolume, 0.5f);

	Start("Test.RoomB");
	EXPECT_EQ(AmbientPlays("test/hum.wav", 0), 1) << "the shared loop is not started again";
	EXPECT_EQ(AmbientPlays("test/only_b.wav", 0), 1);
	// 0.75 s at 1/3 a second is a step of 0.25: the shared loop goes from 1 to 0.75, the old one
	// from 0.5 to 0.25 and the new one from 0 to 0.25.
	Frame(0.75f);
	EXPECT_FLOAT_EQ(Loop("test/hum.wav")->currentVolume, 0.75f) << "down by a third a second";
	ASSERT_NE(Loop("test/only_a.wav"), nullptr);
	EXPECT_FLOAT_EQ(Loop("test/only_a.wav")->currentVolume, 0.25f);
	EXPECT_FLOAT_EQ(Loop("test/only_b.wav")->currentVolume, 0.25f);
	Frame(0.75f);
	EXPECT_FLOAT_EQ(Loop("test/hum.wav")->currentVolume, 0.5f);
	EXPECT_EQ(Loop("test/only_a.wav"), nullptr) << "silent and gone";
	EXPECT_EQ(AmbientPlays("test/only_a.wav", 4), 1) << "stopped once";
	// The step would be 0.5, but the loop has just 0.1 to go from 0.5 to its new target of 0.4 and
	// must not pass it.
	Frame(1.5f);
	EXPECT_FLOAT_EQ(Loop("test/hum.wav")->currentVolume, 0.4f);

	// A fade time of 0 fades one unit a second.
	cvar->FindVar("soundscape_fadetime")->SetValueString("0");
	Start("Test.RoomA");
	// From 0.4, 0.3 s at one unit a second gives 0.7.
	Frame(0.3f);
	EXPECT_NEAR(Loop("test/hum.wav")->currentVolume, 0.7f, 1e-5f);

	// Stopping silences every loop at the next update.
	soundscapes().StartNewSoundscape(nullptr);
	// A fade would take off 0.01 at most in this frame. The empty list shows that stopping does
	// not fade.
	Frame(0.01f);
	EXPECT_TRUE(soundscapes().Loops().empty());
	EXPECT_TRUE(soundscapes().RandomSounds().empty());
}

TEST_F(ClientSoundscapes, NestingStopsAfterEightLevels)
{
	qv::LogCapture log;
	Start("Test.Mirror");
	EXPECT_TRUE(log.Contains("Error!  Soundscape recursion overrun!")) << log.Text();
	// Recursion levels 0 to 8 make nine loops; the next level down is refused with the message.
	EXPECT_EQ(soundscapes().Loops().size(), 9u) << "the top and eight levels under it each add their loop";

	// Nested soundscapes set no room effect; the top level does.
	Sounds().m_log.clear();
	Start("Test.Random");
	EXPECT_EQ(LogLines("dsp room 2"), 1);
	EXPECT_EQ(LogLines("dsp room 9"), 0);
	// The nested loop proves that the nested soundscape did run, so the absence of its room effect
	// is not for want of starting it.
	EXPECT_NE(Loop("test/nested.wav"), nullptr);
}

TEST_F(ClientSoundscapes, RandomSoundsPlayWithWhatTheyDrawAndCircleTheListener)
{
	// The view being drawn, not the player's main view.
	SetMainViewOrigin(Vector(-500, 0, 0));
	BeginCurrentView(VIEW_ID_MAIN, Vector(100, 200, 50), QAngle(0, 0, 0));
	Start("Test.Random");
	ASSERT_EQ(soundscapes().RandomSounds().size(), 2u);
	// Each first plays half a time interval after the start.
	Sounds().m_ambients.clear();
	// SetUp does not clear this list, so the test compares with the count before the frame.
	const size_t playsBefore = Sounds().m_plays.size();
	Frame(0.6f);
	ASSERT_EQ(AmbientPlays("test/drip.wav", 0), 1);
	for (const CHostEngineSound::Ambient& play : Sounds().m_ambients)
	{
		if (play.wave != "test/drip.wav")
			continue;
		EXPECT_EQ(play.volume, 0.0f) << "no volume key: 0";
		EXPECT_EQ(play.pitch, 0);
	}
	ASSERT_GT(Sounds().m_plays.size(), playsBefore);
	const CHostEngineSound::Play& bird = Sounds().m_plays.back();
	EXPECT_EQ(bird.wave, "test/bird.wav");
	EXPECT_EQ(bird.channel, 6);
	EXPECT_EQ(bird.soundLevel, 60);
	EXPECT_FLOAT_EQ(bird.volume, 0.5f);
	// The listener is the camera of the local player, else the view being drawn.
	const Vector listener = C_BasePlayer::GetLocalPlayer() ? input->GetCameraOrigin() : Vector(100, 200, 50);
	// A sound with a random position is placed 36 units from the listener, in a direction that is
	// drawn, so the test can check the distance alone.
	EXPECT_NEAR((soundscapes().RandomSounds()[1].position - listener).Length(), 36.0f, 1e-3f);
	EXPECT_TRUE(soundscapes().RandomSounds()[1].randomPosition);
	// The view state is global and would carry over into later tests.
	EndCurrentView();
	SetMainViewOrigin(Vector(0, 0, 0));
}

TEST_F(ClientSoundscapes, TheServersChoiceStartsASoundscapeAndABadIndexChangesNothing)
{
	auto* marker = new C_BaseEntity;
	marker->InitializeAsClientEntity(nullptr, 0);
	audioparams_t params;
	params.ent = marker->GetRefEHandle();
	params.soundscapeIndex = 0;
	soundscapes().UpdateSoundscapeFromAudioParams(params);
	EXPECT_EQ(soundscapes().Params().soundscapeIndex, 0);
	EXPECT_NE(Loop("test/hum.wav"), nullptr);

	qv::LogCapture log;
	// Well past the six soundscapes that are loaded.
	params.soundscapeIndex = 40;
	soundscapes().UpdateSoundscapeFromAudioParams(params);
	EXPECT_TRUE(log.Contains("Error: Bad soundscape!")) << log.Text();
	EXPECT_NE(Loop("test/hum.wav"), nullptr) << "what plays goes on";
	// A loop still in the list could already be fading out; a target of 1 shows that it is not.
	EXPECT_EQ(Loop("test/hum.wav")->targetVolume, 1.0f);

	// The same choice again does nothing at all.
	const int generation = soundscapes().GenerationId();
	soundscapes().UpdateSoundscapeFromAudioParams(params);
	EXPECT_EQ(soundscapes().GenerationId(), generation);
	marker->Release();
}

TEST_F(ClientSoundscapes, AForcedSoundscapePlaysAroundTheListenerAndTheCommandCompletesNames)
{
	qv::LogCapture log;
	soundscapes().ForceSoundscape("Test.Nowhere", 50.0f);
	EXPECT_TRUE(log.Contains("Can't find soundscape Test.Nowhere")) << log.Text();
	soundscapes().ForceSoundscape("Test.RoomB", 50.0f);
	EXPECT_NE(Loop("test/only_b.wav"), nullptr);
	// Four sources stand around the player's camera, 50 along each diagonal.
	ASSERT_NE(C_BasePlayer::GetLocalPlayer(), nullptr);
	Frame(0.01f);
	EXPECT_EQ(soundscapes().Params().localBits, 0xF);
	// An offset of 50 on each of two axes gives sqrt(2500 + 2500), about 70.7 from the camera.
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR((soundscapes().Params().localSound[i] - input->GetCameraOrigin()).Length(), 50.0f * sqrtf(2.0f),
					1e-2f)
			<< i;

	std::vector<std::string> suggestions;
	// The text after the command name is matched as a prefix without regard to case. Matches come
	// in load order with the command in front, ready to run.
	EXPECT_EQ(soundscapes().CompleteSoundscapeName("playsoundscape test.r", suggestions), 3);
	EXPECT_EQ(suggestions, (std::vector<std::string>{"playsoundscape Test.RoomA", "playsoundscape Test.RoomB",
													 "playsoundscape Test.Random"}));
	suggestions.clear();
	EXPECT_EQ(soundscapes().CompleteSoundscapeName("playsoundscape", suggestions), soundscapes().SoundscapeCount())
		<< "no prefix: every name";

	// The server's next choice ends the forcing.
	auto* marker = new C_BaseEntity;
	marker->InitializeAsClientEntity(nullptr, 0);
	audioparams_t params;
	params.ent = marker->GetRefEHandle();
	params.soundscapeIndex = 0;
	soundscapes().UpdateSoundscapeFromAudioParams(params);
	EXPECT_NE(Loop("test/hum.wav"), nullptr);
	marker->Release();
}

TEST_F(ClientSoundscapes, SoundsMarkedSoAreNotStartedInTheFrameOfARestore)
{
	// The frame count is set by hand because the system tells a restore by the frame it happened
	// in.
	g_engineGlobals->framecount = 40;
	Start("Test.Office1");
	EXPECT_NE(Loop("test/fresh_only.wav"), nullptr) << "a fresh start plays it";
	soundscapes().StartNewSoundscape(nullptr);
	// Lets the first start's loops go, so that the lookups below see what the second start brings.
	Frame(0.01f);
	soundscapes().OnRestore();
	Start("Test.Office1");
	EXPECT_EQ(Loop("test/fresh_only.wav"), nullptr) << "not in the frame of the restore";
	EXPECT_NE(Loop("test/office1.wav"), nullptr);
	g_engineGlobals->framecount = 41;
	soundscapes().StartNewSoundscape(nullptr);
	Frame(0.01f);
	Start("Test.Office1");
	EXPECT_NE(Loop("test/fresh_only.wav"), nullptr) << "a frame later it plays again";
}

// Screen shakes and fades: the shake list and its limit, the fades' timing and
// combination, the intro's fade, the two messages, the saved block, and the
// fixed camera shaken by the view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/saverestore.h"
#include "client/entry/usermessages.h"
#include "client/player/input.h"
#include "client/view/scriptintro.h"
#include "client/view/view_effects.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/saverestoredata.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/qvhost.h"
#include "brodel1/convar/convar.h"
#include "platform/testing/qv_testing.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"

namespace
{
// Drives the effects through their public calls and checks the lists they keep and the view and
// colour they give. The cases built on EffectsTest replace the engine's clock with one they set by
// hand, so end times and fade alphas can be worked out exactly. Many use a CViewEffects of their
// own; those that go through messages, the console command or the block handler act on the one
// shared instance and empty it with LevelInit before and after, since it outlives the test.
// EffectsSave adds a save record to write to and read back. The two cases at the end run a real
// level and let the host's ticks move the clock.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A client clock of the test's own: the effects read the current and frame time from it.
class EffectsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_saved = g_engineGlobals;
		// The globals pointer must be put back in TearDown: m_clock is a member of the fixture and
		// dies with it, while the pointer lives on.
		g_engineGlobals = &m_clock;
		m_clock.curtime = 10.0f;
		m_clock.frametime = 0.015f;
	}
	void TearDown() override
	{
		g_engineGlobals = m_saved;
		// A test may have pointed this at an intro on its own stack, which is gone by now; left
		// set, it would be read by the next GetFadeParams.
		g_pScriptIntroData = nullptr;
	}
	void At(float time) { m_clock.curtime = time; }

	ScreenShake_t Shake(int command, float amplitude, float frequency, float duration)
	{
		ScreenShake_t shake;
		shake.command = command;
		shake.amplitude = amplitude;
		shake.frequency = frequency;
		shake.duration = duration;
		return shake;
	}
	// Both times are raw units of 1/512 second, so 512 is one second and 5120 is ten. They are cut
	// to 16 bits, as in the message.
	static ScreenFade_t Fade(int seconds512, int hold512, int flags, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
	{
		ScreenFade_t fade;
		fade.duration = static_cast<uint16_t>(seconds512);
		fade.holdTime = static_cast<uint16_t>(hold512);
		fade.fadeFlags = static_cast<int16_t>(flags);
		fade.r = r;
		fade.g = g;
		fade.b = b;
		fade.a = a;
		return fade;
	}
	struct Params
	{
		int r, g, b, a;
		bool modulate;
	};
	// GetFadeParams recalculates the fades and so drops the expired ones: a fade count taken after
	// Read can be lower than one taken before. The bytes are widened to int, since gtest would
	// print a uint8_t as a character.
	static Params Read(CViewEffects& effects)
	{
		uint8_t r, g, b, a;
		bool modulate;
		effects.GetFadeParams(0, &r, &g, &b, &a, &modulate);
		return {r, g, b, a, modulate};
	}

	ClientGlobals m_clock;
	ClientGlobals* m_saved = nullptr;
	CViewEffects m_effects;
};

TEST_F(EffectsTest, ShakesKeepTheirLimitEndQuietlyAndChangesGoToTheLongest)
{
	// 32 at once; the 33rd is dropped.
	for (int i = 0; i < 33; ++i)
		m_effects.Shake(Shake(SHAKE_START, 4.0f, 10.0f, 1.0f + i * 0.01f));
	// The durations run from 1.00 to 1.32, so the dropped shake is also the longest: a full list
	// takes no newcomer, whatever its length.
	EXPECT_EQ(m_effects.GetShakeCount(), CViewEffects::kMaxShakes);
	m_effects.Shake(Shake(SHAKE_STOP, 0, 0, 0));
	EXPECT_EQ(m_effects.GetShakeCount(), 0);

	// Changing with no shake running changes nothing and makes none.
	m_effects.Shake(Shake(SHAKE_AMPLITUDE, 9.0f, 0, 0));
	m_effects.Shake(Shake(SHAKE_FREQUENCY, 0, 9.0f, 0));
	EXPECT_EQ(m_effects.GetShakeCount(), 0);

	// The longest shake takes the change, not the newest; on a tie the first.
	m_effects.Shake(Shake(SHAKE_START, 1.0f, 5.0f, 2.0f));
	m_effects.Shake(Shake(SHAKE_START, 1.0f, 5.0f, 8.0f));
	m_effects.Shake(Shake(SHAKE_START, 1.0f, 5.0f, 8.0f));
	m_effects.Shake(Shake(SHAKE_START, 1.0f, 5.0f, 3.0f));
	// The durations are 2, 8, 8 and 3. FindLongestShake replaces its choice only for a strictly
	// greater duration, so index 1 keeps its place against index 2. Changing the amplitude leaves
	// the durations alone, so the frequency order that follows finds the same shake.
	m_effects.Shake(Shake(SHAKE_AMPLITUDE, 6.0f, 0, 0));
	m_effects.Shake(Shake(SHAKE_FREQUENCY, 0, 40.0f, 0));
	// An index still means the order of starting here, because CalcShake has not run; it fills the
	// gap of an ended shake with the last one.
	EXPECT_EQ(m_effects.ShakeAt(1).amplitude, 6.0f);
	EXPECT_EQ(m_effects.ShakeAt(1).frequency, 40.0f);
	for (int i : {0, 2, 3})
	{
		EXPECT_EQ(m_effects.ShakeAt(i).amplitude, 1.0f) << i;
		EXPECT_EQ(m_effects.ShakeAt(i).frequency, 5.0f) << i;
	}

	// A value that is not a number is no order at all.
	const std::vector<ScreenShake_t> poisoned = {Shake(SHAKE_START, kNaN, 5, 1), Shake(SHAKE_START, 1, kNaN, 1),
												 Shake(SHAKE_START, 1, 5, INFINITY),
												 Shake(SHAKE_AMPLITUDE, kNaN, 0, 0)};
	for (const ScreenShake_t& shake : poisoned)
		m_effects.Shake(shake);
	EXPECT_EQ(m_effects.GetShakeCount(), 4);
	EXPECT_EQ(m_effects.ShakeAt(1).amplitude, 6.0f);

	// shake_stop removes them all.
	m_effects.Shake(Shake(SHAKE_STOP, 0, 0, 0));
	EXPECT_EQ(m_effects.GetShakeCount(), 0);
}

TEST_F(EffectsTest, ADurationOfZeroGoesAtTheNextCalculationWithoutMovingTheView)
{
	// Shake accepts a duration of 0 and gives it an end time of 10, the current time. As 10 is not
	// past 10, it is the test for a duration of 0 or less that removes it in CalcShake, before the
	// division by the duration.
	m_effects.Shake(Shake(SHAKE_START, 10.0f, 20.0f, 0.0f));
	ASSERT_EQ(m_effects.GetShakeCount(), 1);
	m_effects.CalcShake();
	EXPECT_EQ(m_effects.GetShakeCount(), 0);
	Vector origin(1, 2, 3);
	QAngle angles(4, 5, 6);
	// CalcShake clears the applied offset and roll before it walks the list, so with the shake
	// removed ApplyShake adds zeros.
	m_effects.ApplyShake(origin, angles, 1.0f);
	EXPECT_EQ(origin, Vector(1, 2, 3));
	EXPECT_EQ(angles, QAngle(4, 5, 6));
}

TEST_F(EffectsTest, TheViewModelTakesATenthOfWhatTheEyeTakesAndTheShakeDecaysToItsEnd)
{
	m_effects.Shake(Shake(SHAKE_START, 8.0f, 30.0f, 2.0f));
	// The time is picked so that the sine is not near 0. The shake ends at 12, so the fraction
	// left is 1.8 / 2 = 0.9, the phase is 10.2 * 30 / 0.9 = 340, and the random offset is scaled
	// by 0.81 * sin(340), about 0.53.
	At(10.2f);
	m_effects.CalcShake();
	Vector eye, model;
	QAngle eyeAngles, modelAngles;
	// ApplyShake only reads what CalcShake left, so both calls use the same random offset and
	// differ by their factor alone. A second CalcShake between them could change the values.
	m_effects.ApplyShake(eye, eyeAngles, 1.0f);
	m_effects.ApplyShake(model, modelAngles, 0.1f);
	ASSERT_GT(eye.Length(), 0.0f) << "a running shake moves the eye";
	EXPECT_NEAR((model * 10.0f - eye).Length(), 0.0f, 1e-4f);
	EXPECT_NEAR(modelAngles.z * 10.0f, eyeAngles.z, 1e-4f);
	// One frame takes 8 * 0.015 / (30 * 2) = 0.002 from the amplitude, leaving about 7.998.
	EXPECT_LT(m_effects.ShakeAt(0).amplitude, 8.0f) << "the amplitude decays each frame";
	// Past its end it goes.
	At(12.5f);
	m_effects.CalcShake();
	EXPECT_EQ(m_effects.GetShakeCount(), 0);
}

TEST_F(EffectsTest, FadesOnTheClock)
{
	struct Row
	{
		const char* what;
		std::vector<ScreenFade_t> fades;
		// The clock when the colour is read; the fades are ordered at 10.
		float at;
		Params expected;
		// Fades still in the list once the read has dropped the expired ones.
		int remaining;
	};
	// Colours are averaged in whole numbers, so red and blue give 255 / 2 = 127 each, while the
	// alpha is the largest of the fades, not their average. A fade in with a one-second hold and a
	// one-second duration ends at 12; at 10.5 its ramp is 1.5 * 200 = 300, cut to its own 200,
	// which is what holds the colour steady.
	const Row rows[] = {
		// 512 raw units are one second: half way through a fade out is half the alpha.
		{"a fade out half way", {Fade(512, 0, FFADE_OUT, 0, 0, 0, 200)}, 10.5f, {0, 0, 0, 100, false}, 1},
		{"a fade out at its end", {Fade(512, 512, FFADE_OUT, 0, 0, 0, 200)}, 11.0f, {0, 0, 0, 200, false}, 1},
		{"a fade out after its hold", {Fade(512, 512, FFADE_OUT, 0, 0, 0, 200)}, 12.01f, {0, 0, 0, 0, false}, 0},
		// A fade in holds its colour, then clears over its duration.
		{"a fade in while held", {Fade(512, 512, FFADE_IN, 0, 0, 0, 200)}, 10.5f, {0, 0, 0, 200, false}, 1},
		{"a fade in half way", {Fade(512, 512, FFADE_IN, 0, 0, 0, 200)}, 11.5f, {0, 0, 0, 100, false}, 1},
		{"red and blue",
		 {Fade(512, 512, FFADE_OUT, 255, 0, 0, 100), Fade(512, 512, FFADE_OUT, 0, 0, 255, 220)},
		 11.0f,
		 {127, 0, 127, 220, false},
		 2},
		{"a modulating fade", {Fade(512, 0, FFADE_OUT | FFADE_MODULATE, 9, 9, 9, 50)}, 11.0f, {9, 9, 9, 50, true}, 1},
		// Duration 0: a stay-out fade out shows its alpha at once and keeps it; a fade in shows none.
		{"stay out, out, duration 0", {Fade(0, 0, FFADE_OUT | FFADE_STAYOUT, 1, 2, 3, 180)}, 500.0f,
		 {1, 2, 3, 180, false}, 1},
		{"stay out, in, duration 0", {Fade(0, 0, FFADE_IN | FFADE_STAYOUT, 1, 2, 3, 180)}, 500.0f,
		 {1, 2, 3, 0, false}, 1},
		{"duration 0 without stay out", {Fade(0, 0, FFADE_OUT, 1, 2, 3, 180)}, 10.01f, {0, 0, 0, 0, false}, 0},
		// No fade at all gives no colour.
		{"none", {}, 10.0f, {0, 0, 0, 0, false}, 0},
		{"purge", {Fade(512, 512, FFADE_OUT, 255, 0, 0, 90), Fade(512, 512, FFADE_OUT | FFADE_PURGE, 0, 80, 0, 60)},
		 11.0f, {0, 80, 0, 60, false}, 1},
	};
	for (const Row& row : rows)
	{
		CViewEffects effects;
		// The clock has to be back at 10 before the fades are ordered, because Fade stamps their
		// end times from it; the row before has moved it on.
		At(10.0f);
		for (const ScreenFade_t& fade : row.fades)
			effects.Fade(fade);
		At(row.at);
		const Params got = Read(effects);
		EXPECT_EQ(got.r, row.expected.r) << row.what;
		EXPECT_EQ(got.g, row.expected.g) << row.what;
		EXPECT_EQ(got.b, row.expected.b) << row.what;
		// The ramp is a float product cut to a whole number, so a tiny rounding error can cost a
		// full step of alpha. The colours have no such step and are compared exactly.
		EXPECT_NEAR(got.a, row.expected.a, 1) << row.what;
		EXPECT_EQ(got.modulate, row.expected.modulate) << row.what;
		EXPECT_EQ(effects.GetFadeCount(), row.remaining) << row.what;
	}
}

TEST_F(EffectsTest, PermanentFadesStayUntilClearedAndTheIntroFadeWins)
{
	m_effects.Fade(Fade(512, 0, FFADE_OUT | FFADE_STAYOUT, 0, 0, 0, 255));
	m_effects.Fade(Fade(512, 5120, FFADE_OUT | FFADE_MODULATE, 255, 255, 255, 40));
	// The second fade ends at 11 and its hold at 21, so it is dropped. The stay-out fade has its
	// Reset moved to now + 0.1 on each calculation and never falls behind. Its ramp is (11 - 1000)
	// * -255 + 255, far above a byte, and is cut to 255.
	At(1000.0f);
	EXPECT_EQ(Read(m_effects).a, 255) << "a stay-out fade never expires";
	EXPECT_EQ(m_effects.GetFadeCount(), 1);
	// The clock goes back so that the new fade is stamped from 10.5; it ends at 11.5 and holds
	// until 21.5, and is thus alive for the reads below.
	At(10.5f);
	m_effects.Fade(Fade(512, 5120, FFADE_OUT | FFADE_MODULATE, 255, 255, 255, 40));
	m_effects.ClearPermanentFades();
	EXPECT_EQ(m_effects.GetFadeCount(), 1) << "only the stay-out fade goes";

	// An intro with a fade under way takes over, without modulating.
	ScriptIntroData intro;
	intro.m_flCurrentFadeColor[0] = 10.0f;
	intro.m_flCurrentFadeColor[1] = 20.0f;
	intro.m_flCurrentFadeColor[2] = 300.0f;
	// The fraction is cut off, not rounded, so 128.6 reads as 128; the blue of 300 above is held
	// at 255.
	intro.m_flCurrentFadeAlpha = 128.6f;
	g_pScriptIntroData = &intro;
	Params got = Read(m_effects);
	EXPECT_EQ(got.r, 10);
	EXPECT_EQ(got.g, 20);
	EXPECT_EQ(got.b, 255);
	EXPECT_EQ(got.a, 128);
	EXPECT_FALSE(got.modulate);
	// An alpha of exactly 0 is what tells GetFadeParams that the intro has no fade, even with its
	// colour still set.
	intro.m_flCurrentFadeAlpha = 0.0f;
	got = Read(m_effects);
	// The colour is checked rather than the alpha: the white fade was ordered at this very time,
	// so its alpha is still 0 while its colour already counts.
	EXPECT_EQ(got.r, 255) << "an intro without fade leaves the fades";
	EXPECT_TRUE(got.modulate);
	m_effects.ClearAllFades();
	EXPECT_EQ(m_effects.GetFadeCount(), 0);
}

// The two messages as the server writes them, through the client's dispatch.
TEST_F(EffectsTest, TheShakeAndFadeMessagesReachTheLibrarysEffects)
{
	CViewEffects& effects = ViewEffects();
	// The shared instance may still hold effects from an earlier test, which would spoil the
	// counts below.
	effects.LevelInit();
	auto send = [](const char* name, const std::vector<uint8_t>& bytes)
	{
		CBitBufferReader reader(bytes.data(), static_cast<int>(bytes.size()));
		return usermessages->DispatchUserMessage(usermessages->FindMessageIndex(name), reader);
	};
	std::vector<uint8_t> shake(64);
	CBitBufferWriter writer(shake.data(), static_cast<int>(shake.size()));
	writer.WriteByte(SHAKE_START);
	for (float value : {5.0f, 12.0f, 2.5f})
		writer.WriteFloat(value);
	// The reader must see just the message, not the spare room: one command byte and three 4-byte
	// floats, 13 bytes.
	shake.resize(static_cast<size_t>(writer.GetNumBytesWritten()));
	ASSERT_TRUE(send("Shake", shake));
	ASSERT_EQ(effects.GetShakeCount(), 1);
	EXPECT_EQ(effects.ShakeAt(0).duration, 2.5f);
	EXPECT_EQ(effects.ShakeAt(0).endtime, 12.5f);

	std::vector<uint8_t> fade(64);
	CBitBufferWriter fadeWriter(fade.data(), static_cast<int>(fade.size()));
	// The times are 1024 / 512 = 2 seconds of fading and 256 / 512 = 0.5 of holding. From a clock
	// at 10 the fade ends at 12 and its hold at 12.5, and the alpha of 200 over 2 seconds gives a
	// speed of -100.
	fadeWriter.WriteShort(1024);
	fadeWriter.WriteShort(256);
	fadeWriter.WriteShort(FFADE_OUT);
	for (int value : {10, 20, 30, 200})
		fadeWriter.WriteByte(value);
	fade.resize(static_cast<size_t>(fadeWriter.GetNumBytesWritten()));
	ASSERT_TRUE(send("Fade", fade));
	ASSERT_EQ(effects.GetFadeCount(), 1);
	EXPECT_FLOAT_EQ(effects.FadeAt(0).End, 12.0f);
	EXPECT_FLOAT_EQ(effects.FadeAt(0).Reset, 12.5f);
	EXPECT_FLOAT_EQ(effects.FadeAt(0).Speed, -100.0f);

	auto* stop = dynamic_cast<ConCommand*>(HostCvar().FindCommandBase("shake_stop"));
	ASSERT_NE(stop, nullptr);
	// The command clears the shakes alone; the fade stays until the LevelInit below.
	stop->Dispatch();
	EXPECT_EQ(effects.GetShakeCount(), 0);
	effects.LevelInit();
	EXPECT_EQ(effects.GetFadeCount(), 0);
}

// What arrives in a "Shake" message is checked as it is read: a value that is not a
// number orders nothing, and the largest finite ones still give a view of numbers.
TEST_F(EffectsTest, AShakeMessageOfNoNumberOrdersNothingAndHugeOnesStayInTheirRange)
{
	CViewEffects& effects = ViewEffects();
	effects.LevelInit();
	auto send = [](int command, uint32_t amplitude, uint32_t frequency, uint32_t duration)
	{
		std::vector<uint8_t> bytes(13);
		CBitBufferWriter writer(bytes.data(), static_cast<int>(bytes.size()));
		writer.WriteByte(command);
		// The values go in as raw bits, so the reader meets exactly the pattern under test, with
		// no float conversion on the way.
		for (uint32_t bits : {amplitude, frequency, duration})
			writer.WriteUBitLong(bits, 32);
		CBitBufferReader reader("Shake", bytes.data(), static_cast<int>(bytes.size()));
		usermessages->DispatchUserMessage(usermessages->FindMessageIndex("Shake"), reader);
	};
	const uint32_t one = 0x3F800000u, nan = 0x7FC00000u, inf = 0x7F800000u, largest = 0x7F7FFFFFu;
	send(SHAKE_START, 0x40800000u, 0x41200000u, one); // 4, 10, 1
	ASSERT_EQ(effects.GetShakeCount(), 1);

	const int level = GetDeveloperLevel();
	// The developer level outlasts this test, so it is saved, raised just while the two refused
	// orders are sent, and put back.
	SetDeveloperLevel(1);
	qv::LogCapture log;
	send(SHAKE_START, nan, one, one);
	// The frequency and duration are finite here, but one refused value is enough to drop the
	// whole order, even a value the command would not use.
	send(SHAKE_AMPLITUDE, inf, 0, 0);
	SetDeveloperLevel(level);
	EXPECT_EQ(effects.GetShakeCount(), 1);
	EXPECT_EQ(effects.ShakeAt(0).amplitude, 4.0f) << "the running shake keeps its amplitude";
	EXPECT_TRUE(log.Contains("Shake: amplitude is not a finite number; ignored")) << log.Text();

	// A map's fast, long shake keeps its frequency and duration as sent.
	effects.LevelInit();
	send(SHAKE_START, 0x40800000u, 0x44BB8000u, 0x47A8C000u); // 4, 1500, 86400 s
	ASSERT_EQ(effects.GetShakeCount(), 1);
	EXPECT_EQ(effects.ShakeAt(0).frequency, 1500.0f);
	EXPECT_EQ(effects.ShakeAt(0).duration, 86400.0f);

	// The largest floats: a shake no wider than the world, the rest as sent; 32 of them still
	// sum to numbers.
	effects.LevelInit();
	for (int i = 0; i < CViewEffects::kMaxShakes; ++i)
		send(SHAKE_START, largest, largest, largest);
	ASSERT_EQ(effects.GetShakeCount(), CViewEffects::kMaxShakes);
	// The amplitude is cut to kMaxCoordMagnitude when the message is read. With 32 shakes an axis
	// can then sum to at most 32 * 16384 = 524288, where uncut amplitudes could add up to
	// infinity.
	EXPECT_EQ(effects.ShakeAt(0).amplitude, 16384.0f);
	EXPECT_EQ(effects.ShakeAt(0).frequency, 3.40282347e38f);
	EXPECT_EQ(effects.ShakeAt(0).duration, 3.40282347e38f);
	// At each of these times, time * frequency overflows to infinity, and the sine of infinity is
	// not a number. CalcShake tests the phase first and gives the shake a factor of 0, so the sums
	// stay finite.
	for (float at : {10.0f, 13.2f, 500.0f, 86409.9f})
	{
		At(at);
		effects.CalcShake();
		Vector origin(0, 0, 0);
		QAngle angles(0, 0, 0);
		effects.ApplyShake(origin, angles, 1.0f);
		EXPECT_TRUE(std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z)) << at;
		EXPECT_TRUE(std::isfinite(angles.z)) << at;
	}
	effects.LevelInit();
}

class EffectsSave : public EffectsTest
{
protected:
	// The block's body as the block set would write it (the field names go to the record's symbols).
	std::vector<uint8_t> SaveBody(CViewEffects& effects)
	{
		// The record is kept after the save because its symbols hold the field names that
		// RestoreBody needs to read the bytes. Each call replaces it, so bytes must be restored
		// before another SaveBody.
		m_written.reset(new CTestSaveRecord);
		CSave save(m_written->Get());
		effects.Save(&save);
		return m_written->Written();
	}
	void RestoreBody(CViewEffects& effects, const std::vector<uint8_t>& bytes, bool landmark = false)
	{
		CTestSaveRecord record;
		// SaveBody must have run before this: until then m_written is null.
		record.CopySymbolsFrom(*m_written);
		record.Load(bytes);
		record->useLandmark = landmark ? 1 : 0;
		CRestore restore(record.Get());
		effects.Restore(&restore);
		// Copied out because the record ends with this function.
		m_damaged = (record->m_nFailed & SAVE_FAILED_DAMAGED) != 0;
	}
	std::unique_ptr<CTestSaveRecord> m_written;
	bool m_damaged = false;
};

TEST_F(EffectsSave, TwoFadesAndThreeShakesComeBackAndALandmarkKeepsTheCurrentOnes)
{
	m_effects.Fade(Fade(512, 256, FFADE_OUT | FFADE_MODULATE, 1, 2, 3, 200));
	m_effects.Fade(Fade(0, 0, FFADE_IN | FFADE_STAYOUT, 4, 5, 6, 70));
	for (float duration : {1.0f, 2.0f, 3.0f})
		m_effects.Shake(Shake(SHAKE_START, duration * 2.0f, 10.0f, duration));
	const std::vector<uint8_t> body = SaveBody(m_effects);

	CViewEffects restored;
	// This shake tells replacing from adding: if Restore appended to the list, the count below
	// would be 4.
	restored.Shake(Shake(SHAKE_START, 1, 1, 50));
	RestoreBody(restored, body);
	EXPECT_FALSE(m_damaged);
	ASSERT_EQ(restored.GetFadeCount(), 2);
	ASSERT_EQ(restored.GetShakeCount(), 3) << "the restored list replaces the current one";
	for (int i = 0; i < 2; ++i)
	{
		const screenfade_t &a = m_effects.FadeAt(i), &b = restored.FadeAt(i);
		EXPECT_EQ(a.Speed, b.Speed) << i;
		EXPECT_FLOAT_EQ(a.End, b.End) << i;
		EXPECT_FLOAT_EQ(a.Reset, b.Reset) << i;
		// Compares r, g, b and alpha in one go, which relies on the four bytes being declared side
		// by side in screenfade_t.
		EXPECT_EQ(std::memcmp(&a.r, &b.r, 4), 0) << i;
		EXPECT_EQ(a.Flags, b.Flags) << i;
	}
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(restored.ShakeAt(i).duration, m_effects.ShakeAt(i).duration) << i;
		EXPECT_EQ(restored.ShakeAt(i).amplitude, m_effects.ShakeAt(i).amplitude) << i;
		EXPECT_FLOAT_EQ(restored.ShakeAt(i).endtime, m_effects.ShakeAt(i).endtime) << i;
	}

	// Across a level change the level's own effects stay.
	CViewEffects entered;
	entered.Fade(Fade(512, 0, FFADE_OUT, 9, 9, 9, 9));
	// Restore leaves on the landmark before it reads the first count, so the three saved shakes
	// are not added either.
	RestoreBody(entered, body, true);
	EXPECT_EQ(entered.GetFadeCount(), 1);
	EXPECT_EQ(entered.GetShakeCount(), 0);
}

TEST_F(EffectsSave, ADamagedCountIsRefusedAndExtraShakesAreDropped)
{
	m_effects.Fade(Fade(512, 0, FFADE_OUT, 1, 1, 1, 1));
	const std::vector<uint8_t> good = SaveBody(m_effects);
	for (int32_t bad : {-1, 1000000, 0x7FFFFFFF})
	{
		std::vector<uint8_t> damaged = good;
		// The fade count is the first thing Save writes, so it fills the first 4 bytes of the
		// body. The largest of the bad counts, at 4 bytes an element, would need more bytes than a
		// 32-bit int can count.
		std::memcpy(damaged.data(), &bad, 4);
		CViewEffects current;
		current.Shake(Shake(SHAKE_START, 1, 1, 9));
		qv::LogCapture log;
		RestoreBody(current, damaged);
		EXPECT_TRUE(m_damaged) << bad;
		// Restore fills lists of its own and hands them over at the very end, so a refused count
		// leaves the running shake untouched.
		EXPECT_EQ(current.GetShakeCount(), 1) << "the current effects stay: " << bad;
		EXPECT_EQ(current.GetFadeCount(), 0) << bad;
	}

	// A block holding more shakes than the list may keep: the first 32 come back.
	CViewEffects many;
	for (int i = 0; i < CViewEffects::kMaxShakes; ++i)
		many.Shake(Shake(SHAKE_START, 1, 1, 1.0f + i));
	std::vector<uint8_t> body = SaveBody(many);
	// The shake count sits after the fade count (0, no fades); write 34 and append two more blocks.
	const std::vector<uint8_t> firstBlock(body.begin() + 8, body.begin() + 8 + (body.size() - 8) / 32);
	const int32_t count = 34;
	// The count has to match the blocks that really follow, 32 and the two appended; a count the
	// data could not hold would be refused as a whole and test something else.
	std::memcpy(body.data() + 4, &count, 4);
	// The block was copied out beforehand because a vector may not insert a range of its own
	// elements.
	body.insert(body.end(), firstBlock.begin(), firstBlock.end());
	body.insert(body.end(), firstBlock.begin(), firstBlock.end());
	CViewEffects restored;
	RestoreBody(restored, body);
	EXPECT_FALSE(m_damaged);
	EXPECT_EQ(restored.GetShakeCount(), CViewEffects::kMaxShakes);
	// The saved durations run from 1 to 32, so 32 at the last index shows that the first 32 were
	// kept in order; the appended copies have a duration of 1.
	EXPECT_EQ(restored.ShakeAt(31).duration, 32.0f);
}

TEST_F(EffectsSave, TheBlockReadsOnlyItsOwnVersion)
{
	ISaveRestoreBlockHandler* handler = GetViewEffectsRestoreBlockHandler();
	EXPECT_STREQ(handler->GetBlockName(), "ViewEffects");
	CViewEffects& effects = ViewEffects();
	effects.LevelInit();
	effects.Fade(Fade(512, 0, FFADE_OUT, 1, 1, 1, 1));
	CTestSaveRecord record;
	{
		CSave save(record.Get());
		handler->Save(&save);
		handler->WriteSaveHeaders(&save);
	}
	std::vector<uint8_t> bytes = record.Written();
	// The header was written after the body and is a single 16-bit version, so it takes the last 2
	// bytes of the record.
	const size_t headerAt = bytes.size() - 2;
	int16_t version = 0;
	std::memcpy(&version, bytes.data() + headerAt, 2);
	EXPECT_EQ(version, 2);
	for (int16_t written : {int16_t(2), int16_t(3)})
	{
		std::memcpy(bytes.data() + headerAt, &written, 2);
		// Emptied on each pass, so that a fade found afterwards can have come from the restore
		// alone.
		effects.LevelInit();
		CTestSaveRecord reading;
		reading.CopySymbolsFrom(record);
		reading.Load(bytes);
		CRestore restore(reading.Get());
		// The headers must be read before the body, because ReadRestoreHeaders decides whether
		// Restore loads at all. It sets that decision anew each time, so the good version of the
		// first pass does not carry over to the second. The record is moved by hand since the
		// header lies behind the body here.
		reading->MoveTo(static_cast<int>(headerAt));
		handler->ReadRestoreHeaders(&restore);
		reading->MoveTo(0);
		handler->Restore(&restore, true);
		EXPECT_EQ(effects.GetFadeCount(), written == 2 ? 1 : 0) << written;
	}
	effects.LevelInit();
}
} // namespace

// The game's fixed camera shakes about where it stood and is let go when the shake ends.
TEST(ViewEffectsCamera, TheFixedCameraShakesFromItsSavedPoseAndIsReleased)
{
	ClientLevel level("view_demo");
	ASSERT_TRUE(level.Started());
	CQvHost& host = ClientTestHost();
	host.RunTicks(2);
	ASSERT_NE(input, nullptr);
	const Vector before = input->GetCameraOrigin();
	// The command is left at its default, and the test relies on that default starting a shake.
	ScreenShake_t shake;
	shake.amplitude = 6.0f;
	shake.frequency = 40.0f;
	shake.duration = 0.5f;
	vieweffects->Shake(shake);
	float moved = 0.0f;
	for (int i = 0; i < 10; ++i)
	{
		host.RunTicks(1);
		// The largest distance of several ticks is kept because the sine may bring a single tick
		// close to no offset at all.
		moved = std::fmax(moved, (input->GetCameraOrigin() - before).Length());
		// Each axis moves by at most the amplitude, so the camera stays within 6 * sqrt(3), about
		// 10.39, of its pose. Offsets added on top of the last shaken position instead of the
		// saved one could drift past that.
		EXPECT_LE((input->GetCameraOrigin() - before).Length(), 6.0f * std::sqrt(3.0f) + 0.01f)
			<< "it shakes about the pose it had";
	}
	EXPECT_GT(moved, 0.0f);
	// These ticks have to take the clock past the half second of the shake, and CalcShake must run
	// once more after that, as it is what removes an ended shake.
	host.RunTicks(60);
	EXPECT_EQ(vieweffects->GetShakeCount(), 0);
	EXPECT_FALSE(input->GetCameraInfo().IsOverridden()) << "released once the shake ended";
}

// A saved game keeps the fades and shakes running when it was saved.
TEST(ViewEffectsSaveGame, FadesAndShakesComeBackWithTheGame)
{
	CQvHost& host = ClientTestHost();
	{
		ClientLevel level("view_demo");
		ASSERT_TRUE(level.Started());
		host.RunTicks(2);
		ScreenFade_t fade;
		// Stay-out keeps the fade from expiring at the first calculation. With no duration given
		// its speed is 0, so a fade out shows its whole alpha of 120 at once, whatever the clock
		// reads after loading.
		fade.fadeFlags = FFADE_OUT | FFADE_STAYOUT;
		fade.r = 200;
		fade.a = 120;
		vieweffects->Fade(fade);
		ScreenShake_t shake;
		shake.amplitude = 2.0f;
		shake.frequency = 10.0f;
		// Long enough for the shake to be still running when the game is saved and after it is
		// loaded.
		shake.duration = 100.0f;
		vieweffects->Shake(shake);
		host.RunTicks(2);
		qv::LogCapture log;
		ASSERT_TRUE(host.SaveGame("view_effects_test")) << host.LastError();
	}
	// Empties the shared instance, so that the effects counted after the load come from the saved
	// game and not from the level that ran before.
	ViewEffects().LevelInit();
	qv::LogCapture log;
	ASSERT_TRUE(host.LoadGame("view_effects_test")) << host.LastError();
	EXPECT_EQ(ViewEffects().GetFadeCount(), 1);
	EXPECT_EQ(vieweffects->GetShakeCount(), 1);
	uint8_t r, g, b, a;
	bool modulate;
	vieweffects->GetFadeParams(0, &r, &g, &b, &a, &modulate);
	EXPECT_EQ(r, 200);
	EXPECT_EQ(a, 120);
	host.EndLevel();
	// The stay-out fade would otherwise remain in the shared instance for whatever test runs next.
	ViewEffects().LevelInit();
	std::remove(host.SavePath("view_effects_test").c_str());
}

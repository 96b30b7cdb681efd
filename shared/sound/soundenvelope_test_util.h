#pragma once
// The looping-sound controller's cases, written once and run by each library's
// tests through its own binding: the server's on its ticks, the client's on its
// drawn frames. A driver gives the library's way to make a patch, move the
// clock and read what its sound service played.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/qv_testing.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundenvelope.h"

class CPatchDriver
{
public:
	virtual ~CPatchDriver() = default;
	// A patch on a live entity's channel 6 with attenuation 0.8, not yet playing.
	virtual CSoundPatch* Make(const char* wave) = 0;
	// A patch whose entity Doom() then removes.
	virtual CSoundPatch* MakeOnDoomedEntity(const char* wave) = 0;
	virtual void Doom() = 0;
	// Whole updates (ticks or frames) until the clock has moved by seconds, at least one.
	virtual void RunFor(float seconds) = 0;
	// The plays of a wave the library's sound service has had since the last Forget.
	virtual int Plays(const char* wave) = 0;
	virtual int LastLevel(const char* wave) = 0;
	virtual int Stops(const char* wave) = 0;
	virtual void Forget() = 0;
	virtual void SetDeveloper(int level) = 0;
	// Whether a fade-out that destroys ends at once at less than no time.
	virtual bool NegativeFadeEndsAtOnce() = 0;
};

inline void RunSharedPatchCases(CPatchDriver& driver)
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	const int before = SoundPatchCount();
	// The controller measures each update from its last one, which may lie in an earlier level.
	driver.RunFor(0.001f);

	// Attenuation 0.8 is level 75; a volume over 1 aims at 1; 0.05 over a second moves at the
	// least rate, 0.1 a second, and is there after half a second.
	CSoundPatch* patch = driver.Make("qvsfx/test/shared_loop.wav");
	driver.Forget();
	controller.Play(patch, 0.5f, 100.0f);
	EXPECT_EQ(driver.Plays("qvsfx/test/shared_loop.wav"), 1);
	EXPECT_EQ(driver.LastLevel("qvsfx/test/shared_loop.wav"), 75);
	controller.ChangeVolume(patch, 2.0f, 0.0f);
	EXPECT_FLOAT_EQ(controller.GetVolume(patch), 1.0f);
	controller.ChangeVolume(patch, 0.5f, 0.0f);
	controller.ChangeVolume(patch, 0.55f, 1.0f);
	driver.RunFor(0.25f);
	EXPECT_NEAR(controller.GetVolume(patch), 0.525f, 0.008f) << "0.1 a second, give or take an update";
	driver.RunFor(0.3f);
	EXPECT_FLOAT_EQ(controller.GetVolume(patch), 0.55f);

	// Play on a playing patch drops its queued commands and sends nothing new.
	controller.QueueCommand(patch, 0.1f, SOUNDCTRL_STOP, 0.0f, 0.0f);
	driver.RunFor(0.02f);
	driver.Forget();
	controller.Play(patch, 0.55f, 100.0f);
	EXPECT_EQ(driver.Plays("qvsfx/test/shared_loop.wav"), 0);
	driver.RunFor(0.2f);
	EXPECT_EQ(driver.Stops("qvsfx/test/shared_loop.wav"), 0) << "the stop went with the second Play";

	// A command already due runs on the next update, not at once; two for one time both run then.
	controller.QueueCommand(patch, -1.0f, SOUNDCTRL_CHANGE_PITCH, 0.0f, 80.0f);
	EXPECT_FLOAT_EQ(controller.GetPitch(patch), 100.0f);
	driver.RunFor(0.001f);
	EXPECT_FLOAT_EQ(controller.GetPitch(patch), 80.0f);
	controller.QueueCommand(patch, 0.05f, SOUNDCTRL_CHANGE_PITCH, 0.0f, 90.0f);
	controller.QueueCommand(patch, 0.05f, SOUNDCTRL_CHANGE_VOLUME, 0.0f, 0.25f);
	driver.RunFor(0.06f);
	EXPECT_FLOAT_EQ(controller.GetPitch(patch), 90.0f);
	EXPECT_FLOAT_EQ(controller.GetVolume(patch), 0.25f);

	// An envelope of (1, 1, 0.5, 0.5) then (-1, -1, 1, 1): value 1 at 0 over half a second, then
	// value 1 again at 0.5 over a second; 1.5 seconds in all.
	EnvelopePoint points[] = {{1.0f, 1.0f, 0.5f, 0.5f}, {-1.0f, -1.0f, 1.0f, 1.0f}};
	EXPECT_FLOAT_EQ(controller.PlayEnvelope(patch, SOUNDCTRL_CHANGE_VOLUME, points, 2), 1.5f);
	driver.RunFor(0.2f);
	EXPECT_GT(controller.GetVolume(patch), 0.25f) << "the first point runs at once";
	EXPECT_LT(controller.GetVolume(patch), 1.0f) << "over half a second";
	driver.RunFor(0.4f);
	EXPECT_FLOAT_EQ(controller.GetVolume(patch), 1.0f);

	// A patch whose entity is gone leaves the playing list with a warning, still allocated.
	CSoundPatch* orphan = driver.MakeOnDoomedEntity("qvsfx/test/shared_orphan.wav");
	controller.Play(orphan, 1.0f, 100.0f);
	{
		driver.SetDeveloper(1);
		qv::LogCapture log;
		driver.Doom();
		driver.RunFor(0.001f);
		driver.SetDeveloper(0);
		EXPECT_TRUE(log.Contains("CSoundPatch::Update:  Removing CSoundPatch (qvsfx/test/shared_orphan.wav) with "
								 "NULL EHandle"))
			<< log.Text();
	}
	driver.Forget();
	controller.ChangeVolume(orphan, 0.2f, 0.0f);
	driver.RunFor(0.05f);
	EXPECT_EQ(driver.Plays("qvsfx/test/shared_orphan.wav"), 0) << "out of the list";
	EXPECT_EQ(SoundPatchCount(), before + 2);
	controller.DestroyPatch(orphan);

	// A destroying fade-out at less than no time: where each library's binding decides.
	controller.FadeOut(patch, -0.5f, true);
	EXPECT_EQ(SoundPatchCount(), driver.NegativeFadeEndsAtOnce() ? before : before + 1);
	driver.RunFor(0.001f);
	EXPECT_EQ(SoundPatchCount(), before) << "by the next update in every library";

	// A patch let go to a fade that destroys it, when the level ends before the fade does: the
	// controller's reset destroys it, for no one else holds it.
	CSoundPatch* fading = driver.Make("qvsfx/test/shared_loop.wav");
	controller.Play(fading, 1.0f, 100.0f);
	controller.FadeOut(fading, 5.0f, true);
	EXPECT_EQ(SoundPatchCount(), before + 1);
	controller.ResetAll();
	EXPECT_EQ(SoundPatchCount(), before) << "nothing is lost with the level's end";
}

/*
 * Checks flex tracks and event ramps through real events, with expected numbers that can be worked
 * out by hand. The track tests cover zero values, the spline, the left/right split, controller
 * indices, names and trimming. Several of them go through CChoreoEvent, because its start and end
 * times decide which samples survive and where a curve is defined. The last test turns to ramps
 * and multiplies in a scene ramp.
 */
#include "server/scenes/flexanimationtrack.h"

#include <gtest/gtest.h>

#include <string>

#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"

namespace
{

TEST(FlexAnimationTrack, ZeroValues)
{
	struct
	{
		// The 2..2 row covers the equal limits that would otherwise divide by zero; -1..3 puts 0 a
		// quarter of the way up.
		float min, max, zero;
	} cases[] = {{-1.0f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 0.0f}, {-1.0f, 3.0f, 0.25f}};
	for (const auto& c : cases)
	{
		CFlexAnimationTrack track(nullptr);
		track.SetMin(c.min);
		track.SetMax(c.max);
		EXPECT_FLOAT_EQ(c.zero, track.GetZeroValue(0));
		EXPECT_FLOAT_EQ(0.5f, track.GetZeroValue(1));
		EXPECT_FLOAT_EQ(0.0f, track.GetMin(1));
		EXPECT_FLOAT_EQ(1.0f, track.GetMax(1));
	}
}

TEST(FlexAnimationTrack, CurveThroughSamplesAndBoundaries)
{
	CChoreoEvent e(nullptr, CChoreoEvent::FLEXANIMATION, "flex");
	e.SetStartTime(2.0f);
	e.SetEndTime(3.0f);
	CFlexAnimationTrack* track = e.AddFlexAnimationTrack("jaw");
	track->SetMin(0.0f);
	track->SetMax(1.0f);
	// Added in reverse order so that the check after Resort proves the sort.
	track->AddSample(1.0f, 1.0f);
	track->AddSample(0.0f, 0.0f);
	track->Resort(0);
	ASSERT_FLOAT_EQ(0.0f, track->GetSample(0)->flTime);

	// Halfway between values 0 and 1, with a virtual 0 on either side, the spline gives (9 x 0 + 9
	// x 1 - 0 - 0) / 16 = 0.5625.
	EXPECT_FLOAT_EQ(0.5625f, track->GetIntensityInternal(0.5f, 0));
	struct
	{
		// The last two times lie just outside the event, where the curve falls back to its zero
		// value; both end points count as inside.
		float scenetime, value;
	} cases[] = {{2.0f, 0.0f}, {2.5f, 0.5625f}, {3.0f, 1.0f}, {1.9f, 0.0f}, {3.1f, 0.0f}};
	for (const auto& c : cases)
		EXPECT_NEAR(c.value, track->GetFracIntensity(c.scenetime, 0), 1e-6) << c.scenetime;

	// Scaled into the controller's range.
	track->SetMax(2.0f);
	EXPECT_NEAR(0.5625f * 2.0f, track->GetFracIntensity(2.5f, 0), 1e-5);
	// A range around 0 moves the curve's end points to the normalised zero.
	track->SetMin(-2.0f);
	// With -2..2 the virtual ends move to 0.5, so the midpoint is (9 - 0.5 - 0.5) / 16 = 0.5,
	// which scales to -2 + 0.5 x 4 = 0.
	EXPECT_NEAR(0.0f, track->GetFracIntensity(2.5f, 0), 1e-5);
	EXPECT_NEAR(2.0f, track->GetFracIntensity(3.0f, 0), 1e-5);

	// Without samples, or on a point event, a curve reads its zero value.
	CFlexAnimationTrack* empty = e.AddFlexAnimationTrack("smile");
	empty->SetMin(-1.0f);
	empty->SetMax(1.0f);
	EXPECT_FLOAT_EQ(0.5f, empty->GetIntensityInternal(0.5f, 0));
	// An end time of -1 turns this into a point event. The zero value is 0.5 here because the
	// track's range is still -2..2.
	e.SetEndTime(-1.0f);
	EXPECT_FLOAT_EQ(0.5f, track->GetIntensityInternal(0.5f, 0));
}

TEST(FlexAnimationTrack, ComboBalanceSplitsSides)
{
	CChoreoEvent e(nullptr, CChoreoEvent::FLEXANIMATION, "flex");
	e.SetStartTime(0.0f);
	e.SetEndTime(1.0f);
	CFlexAnimationTrack* track = e.AddFlexAnimationTrack("brow");
	track->SetMin(0.0f);
	track->SetMax(1.0f);
	track->SetComboType(true);

	struct
	{
		// Balance 0.75 weakens side 0 to 0.8 x 0.25 x 2 = 0.4, 0.25 does the same to side 1, and
		// 0.5 weakens neither.
		float balance, side0, side1;
	} cases[] = {{0.75f, 0.4f, 0.8f}, {0.25f, 0.8f, 0.4f}, {0.5f, 0.8f, 0.8f}};
	for (const auto& c : cases)
	{
		track->Clear();
		// The middle sample sits exactly at the time read below, so the curve passes through it
		// and the virtual end points have no effect.
		for (float t : {0.0f, 0.5f, 1.0f})
		{
			track->AddSample(t, 0.8f, 0);
			track->AddSample(t, c.balance, 1);
		}
		EXPECT_NEAR(c.side0, track->GetFlexControllerValue(0.5f, 0), 1e-5) << c.balance;
		EXPECT_NEAR(c.side1, track->GetFlexControllerValue(0.5f, 1), 1e-5) << c.balance;
	}

	// The balance samples are still stored, but a plain track ignores them and both sides read the
	// full value.
	track->SetComboType(false);
	EXPECT_NEAR(0.8f, track->GetFlexControllerValue(0.5f, 0), 1e-5);
	EXPECT_NEAR(0.8f, track->GetFlexControllerValue(0.5f, 1), 1e-5);
}

TEST(FlexAnimationTrack, ControllerIndicesPerSide)
{
	CFlexAnimationTrack track(nullptr);
	EXPECT_EQ(-1, track.GetFlexControllerIndex(1));
	track.SetFlexControllerIndex(7, 0);
	track.SetFlexControllerIndex(9, 1);
	// Side 1 was set to 9, yet it reads slot 0 until the track becomes a combo.
	EXPECT_EQ(7, track.GetFlexControllerIndex(1));
	track.SetComboType(true);
	EXPECT_EQ(9, track.GetFlexControllerIndex(1));
	track.SetFlexControllerIndex(3, 2); // no such side: ignored
	EXPECT_EQ(7, track.GetFlexControllerIndex(0));
	EXPECT_EQ(nullptr, track.GetSample(0, 2));
}

TEST(FlexAnimationTrack, ControllerNamesAreKeptWholeAndFoundInAnyCase)
{
	CChoreoEvent e(nullptr, CChoreoEvent::FLEXANIMATION, "flex");
	// Longer than the 128-byte buffers of the tag classes, to show that a track name is not cut.
	const std::string longName(200, 'j');
	CFlexAnimationTrack* track = e.AddFlexAnimationTrack(longName.c_str());
	EXPECT_EQ(longName, track->GetFlexControllerName());
	EXPECT_EQ(track, e.FindFlexAnimationTrack(std::string(200, 'J').c_str()));
	EXPECT_STREQ("", CFlexAnimationTrack(nullptr).GetFlexControllerName());
	CFlexAnimationTrack copy(*track);
	EXPECT_EQ(longName, copy.GetFlexControllerName());
}

TEST(FlexAnimationTrack, SortingTrimsToTheEventLength)
{
	CChoreoEvent e(nullptr, CChoreoEvent::FLEXANIMATION, "flex");
	e.SetStartTime(0.0f);
	e.SetEndTime(1.0f);
	CFlexAnimationTrack* track = e.AddFlexAnimationTrack("jaw");
	// Of these, 1.005 and -0.1 fall outside the event and go, while 1.0 lies on the limit and
	// stays.
	for (float t : {1.005f, 0.5f, -0.1f, 0.25f, 1.0f})
		track->AddSample(t, 0.5f, 0);
	track->AddSample(1.5f, 0.5f, 1);
	track->AddSample(0.5f, 0.5f, 1);
	track->Resort(0);
	ASSERT_EQ(3, track->GetNumSamples(0));
	EXPECT_FLOAT_EQ(0.25f, track->GetSample(0)->flTime);
	EXPECT_FLOAT_EQ(1.0f, track->GetSample(2)->flTime);
	EXPECT_EQ(1, track->GetNumSamples(1)); // both lists are trimmed

	// The event ramp is less strict than the tracks: 1.005 survives just past the end, while 1.02
	// and -0.01 are removed.
	for (float t : {1.005f, 1.02f, 0.5f, -0.01f})
		e.AddRamp(t, 0.5f);
	e.ResortRamp();
	ASSERT_EQ(2, e.GetRampCount());
	EXPECT_FLOAT_EQ(0.5f, e.GetRamp(0)->flTime);
	EXPECT_FLOAT_EQ(1.005f, e.GetRamp(1)->flTime);
	EXPECT_EQ(nullptr, e.GetRamp(2));
	// An index past the end is ignored, so the count stays the same.
	e.DeleteRamp(5);
	EXPECT_EQ(2, e.GetRampCount());
}

TEST(FlexAnimationTrack, ShorteningTheEventTrimsTrackSamples)
{
	CChoreoEvent e(nullptr, CChoreoEvent::FLEXANIMATION, "flex");
	e.SetStartTime(0.0f);
	e.SetEndTime(2.0f);
	CFlexAnimationTrack* track = e.AddFlexAnimationTrack("jaw");
	for (float t : {0.5f, 1.0f, 1.75f, 2.0f})
		track->AddSample(t, 1.0f);
	// Changing the end trims the tracks at once, without a call to Resort here: 1.75 and 2.0 go.
	e.SetEndTime(1.5f);
	EXPECT_EQ(2, track->GetNumSamples());
	track->AddSample(1.6f, 1.0f); // unsorted append; the same end again does not re-sort
	e.SetEndTime(1.5f);
	// The sample at 1.6 lies past the end but stays, since setting an unchanged end time trims
	// nothing.
	EXPECT_EQ(3, track->GetNumSamples());
}

TEST(ChoreoEventRamp, IntensityCombinesSceneAndEventRamps)
{
	CChoreoEvent e(nullptr, CChoreoEvent::EXPRESSION, "smile");
	e.SetStartTime(1.0f);
	e.SetEndTime(2.0f);
	// An event without ramp samples has full intensity.
	EXPECT_FLOAT_EQ(1.0f, e.GetRampIntensity(1.5f));
	EXPECT_FLOAT_EQ(1.0f, e.GetIntensity(1.5f));

	// Ramp times count from the event's start, so 0.5 is scene time 1.5.
	e.AddRamp(0.5f, 1.0f);
	e.ResortRamp();
	// Zero at both ends of the event, full at the sample.
	EXPECT_NEAR(0.0f, e.GetRampIntensity(1.0f), 1e-6);
	EXPECT_NEAR(1.0f, e.GetRampIntensity(1.5f), 1e-6);
	EXPECT_NEAR(0.0f, e.GetRampIntensity(2.0f), 1e-6);
	const float quarter = e.GetRampIntensity(1.25f);
	EXPECT_GT(quarter, 0.0f);
	EXPECT_LT(quarter, 1.0f);

	CChoreoEvent point(nullptr, CChoreoEvent::EXPRESSION, "p");
	point.AddRamp(0.0f, 1.0f);
	// A point event has no length to ramp over and reads 0, even with a sample of full value.
	EXPECT_FLOAT_EQ(0.0f, point.GetRampIntensity(0.0f));

	CChoreoScene scene(nullptr);
	CChoreoEvent* owned = scene.AllocEvent();
	owned->SetStartTime(0.0f);
	owned->SetEndTime(4.0f);
	// AddSceneRamp takes the value first and then the time, the reverse of AddRamp.
	for (float t : {0.0f, 2.0f, 4.0f})
		scene.AddSceneRamp(0.5f, t);
	EXPECT_NEAR(0.5f, scene.GetSceneRampIntensity(2.0f), 1e-5);
	// The event has no ramp of its own, which counts as 1, so the scene ramp's 0.5 comes through
	// unchanged.
	EXPECT_NEAR(0.5f, owned->GetIntensity(2.0f), 1e-5);
}

} // namespace

// The minigames' shared rules without any panel: the aim's limits and wrap, the
// charge meter's turns, the throw force and the opponent's score.
#include "client/game_layer/qv_minigamerules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/quenlib/random.h"

TEST(MinigameRules, AimPinsOffsetsWrapsYawAndLeavesRoll)
{
	// Each row applies the same delta `moves` times. Pitch is never wrapped while yaw is: five
	// moves of 100 leave pitch at 500 but yaw at 500 - 360 = 140.
	const struct
	{
		const char* name;
		QAngle start;
		float yawRange, pitchRange;
		float yawDelta, pitchDelta;
		int moves;
		QAngle expect;
	} rows[] = {
		{"inside the range follows the mouse", {0, 90, 5}, 90, 360, 10, 5, 1, {5, 100, 5}},
		{"yaw pinned at +range", {0, 90, 5}, 30, 360, 10, 0, 5, {0, 120, 5}},
		{"yaw pinned at -range", {0, 90, 5}, 30, 360, -10, 0, 5, {0, 60, 5}},
		{"pitch pinned at -range", {10, 0, 0}, 360, 20, 0, -15, 3, {-10, 0, 0}},
		{"360 or more never pins", {0, 0, 0}, 360, 360, 100, 100, 5, {500, 140, 0}},
		{"yaw wraps below 0", {0, 10, 0}, 360, 360, -20, 0, 1, {0, 350, 0}},
		{"yaw wraps at 360", {0, 350, 0}, 360, 360, 10, 0, 1, {0, 0, 0}},
		{"pinned yaw wraps too", {0, 350, 0}, 30, 360, 40, 0, 1, {0, 20, 0}},
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.name);
		QVMinigameAim aim;
		aim.view = row.start;
		aim.m_flYawRange = row.yawRange;
		aim.m_flPitchRange = row.pitchRange;
		// Start copies the view into the base and zeroes the offsets, so the view must be set
		// first: a pinned angle is base plus or minus the range.
		aim.Start();
		for (int i = 0; i < row.moves; ++i)
			aim.Move(row.yawDelta, row.pitchDelta);
		EXPECT_NEAR(aim.view.x, row.expect.x, 1e-3f);
		EXPECT_NEAR(aim.view.y, row.expect.y, 1e-3f);
		EXPECT_EQ(aim.view.z, row.expect.z);
		// The tolerance above would let a yaw just below 0 pass for 0, so the half-open range is
		// checked on its own.
		EXPECT_GE(aim.view.y, 0.0f);
		EXPECT_LT(aim.view.y, 360.0f);
	}
}

TEST(MinigameRules, AimComesBackFromThePinWithTheMouse)
{
	QVMinigameAim aim;
	aim.view = QAngle(0, 90, 0);
	aim.m_flYawRange = 30;
	aim.Start();
	// The moves add up to 100, but the stored offset stops at 30. Had it run on to 100, seven
	// moves back would pass before the view left 120.
	for (int i = 0; i < 10; ++i)
		aim.Move(10, 0); // far past the limit
	EXPECT_FLOAT_EQ(aim.view.y, 120.0f);
	aim.Move(-10, 0); // the offset was pinned, so one step back leaves the limit
	EXPECT_FLOAT_EQ(aim.view.y, 110.0f);
}

TEST(MinigameRules, ChargeRisesFallsAndTurnsAtTheEnds)
{
	// Overshoot is dropped, not reflected: 0.9 + 0.7 * 0.5 = 1.25 becomes 1, and 0.1 - 0.8 * 0.5 =
	// -0.3 becomes 0.
	const struct
	{
		const char* name;
		float start;
		bool rising;
		float seconds;
		float expect;
		bool expectRising;
	} rows[] = {
		{"rises 0.7 a second", 0.0f, true, 1.0f, 0.7f, true},
		{"turns at 1", 0.9f, true, 0.5f, 1.0f, false},
		{"falls 0.8 a second", 1.0f, false, 0.5f, 0.6f, false},
		{"turns at 0", 0.1f, false, 0.5f, 0.0f, true},
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.name);
		QVChargeMeter meter;
		// The fields are set directly because Begin would zero the charge a row starts from.
		meter.m_bCharging = true;
		meter.m_flCharge = row.start;
		meter.m_bChargeRising = row.rising;
		meter.Step(row.seconds);
		EXPECT_NEAR(meter.m_flCharge, row.expect, 1e-5f);
		EXPECT_EQ(meter.m_bChargeRising, row.expectRising);
	}
	QVChargeMeter idle;
	idle.Step(1.0f);
	EXPECT_EQ(idle.m_flCharge, 0.0f) << "the meter moves only while the button is held";
}

TEST(MinigameRules, ThrowForceAndMeterColour)
{
	// The exponent is 0.25 * 5 + 6 = 7.25 at no charge and 5 + 6 = 11 at full charge.
	EXPECT_FLOAT_EQ(QVThrowForce(0.0f), std::pow(2.0f, 7.25f));
	EXPECT_FLOAT_EQ(QVThrowForce(1.0f), 2048.0f);
	EXPECT_LT(QVThrowForce(0.4f), QVThrowForce(0.6f));

	const struct
	{
		float charge;
		int red, green;
	} rows[] = {{0.0f, 0, 255}, {0.25f, 128, 255}, {0.5f, 255, 255}, {0.75f, 255, 128}, {1.0f, 255, 0}};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.charge);
		int red, green;
		QVChargeColour(row.charge, red, green);
		EXPECT_EQ(red, row.red);
		EXPECT_EQ(green, row.green);
	}
}

TEST(MinigameRules, OpponentScoreStaysInItsRangeAndRepeatsAfterASeed)
{
	// The first three rows have a span below 1 and give the minimum without a draw; 3..4 can only
	// give 3, since r % 1 is 0.
	const struct
	{
		int minimum, maximum;
	} rows[] = {{0, 0}, {5, 5}, {7, 3}, {3, 4}, {10, 20}, {INT_MIN, INT_MAX}, {-5, 5}};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(testing::Message() << row.minimum << ".." << row.maximum);
		RandomSeed(11);
		for (int i = 0; i < 200; ++i)
		{
			const int score = QVOpponentScore(row.minimum, row.maximum);
			// Widened first, because INT_MAX - INT_MIN overflows an int.
			if (static_cast<long long>(row.maximum) - row.minimum < 1)
				ASSERT_EQ(score, row.minimum);
			else
			{
				ASSERT_GE(score, row.minimum);
				ASSERT_LT(score, row.maximum);
			}
		}
	}
	RandomSeed(42);
	// A braced list is evaluated left to right, so the array holds the draws in order.
	const int first[3] = {QVOpponentScore(0, 1000), QVOpponentScore(0, 1000), QVOpponentScore(0, 1000)};
	RandomSeed(42);
	for (int expected : first)
		EXPECT_EQ(QVOpponentScore(0, 1000), expected);
}

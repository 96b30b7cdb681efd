// Interpolated variables: the history, the bracketing samples, extrapolation
// and the delay an entity's variables run behind the server.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/interpolatedvar.h"
#include "platform/testing/qv_testing.h"

namespace
{
class InterpolatedVarTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		var.Setup(&value, LATCH_SIMULATION_VAR);
		InterpolationContext::s_flCurTime = 0.0f;
		InterpolationContext::s_flLastTimeStamp = 0.0f;
		InterpolationContext::s_flExtrapolateAmount = 0.25f;
	}
	void Sample(float time, float x)
	{
		value = Vector(x, 0, 0);
		InterpolationContext::s_flLastTimeStamp = time;
		var.RecordSample(time);
	}
	float At(float now)
	{
		var.Interpolate(now);
		return value.x;
	}

	Vector value;
	CInterpolatedVar<Vector> var{"m_iv_vecOrigin"};
};

struct ScopedVar
{
	ScopedVar(ConVar& var, const char* value) : var(var), old(var.GetString()) { var.SetValueString(value); }
	~ScopedVar() { var.SetValueString(old.c_str()); }
	ConVar& var;
	std::string old;
};

class CNPC final : public C_BaseEntity
{
public:
	bool IsNPC() const override { return true; }
};
} // namespace

TEST_F(InterpolatedVarTest, ASampleAtTheSameTimeReplacesTheLast)
{
	Sample(1.0f, 10);
	Sample(2.0f, 20);
	Sample(2.0f, 30);
	EXPECT_EQ(var.HistoryCount(), 2);
	EXPECT_EQ(var.SampleValues(0)->x, 30);
	// An earlier update drops every newer sample first.
	Sample(1.5f, 15);
	EXPECT_EQ(var.HistoryCount(), 2);
	EXPECT_FLOAT_EQ(var.SampleTime(0), 1.5f);
	EXPECT_FLOAT_EQ(var.SampleTime(1), 1.0f);
}

TEST_F(InterpolatedVarTest, LinearBetweenTwoSamplesAndTheFractionStopsAtTwo)
{
	var.Setup(&value, LATCH_SIMULATION_VAR | INTERPOLATE_LINEAR_ONLY);
	var.SetDelay(0.1f);
	Sample(1.0f, 0);
	Sample(2.0f, 100);
	const struct
	{
		float now, expected;
	} cases[] = {{1.6f, 50}, {1.1f, 0}, {2.1f, 100}};
	for (const auto& c : cases)
		EXPECT_NEAR(At(c.now), c.expected, 1e-3) << c.now;

	CInterpolationInfo info;
	ASSERT_TRUE(var.FindBracketingSamples(1.1f, 0.1f, info));
	EXPECT_EQ(info.older, 1) << "a target on a sample takes it as the older with fraction 0";
	EXPECT_FLOAT_EQ(info.frac, 0.0f);
	// Three samples with the newest far behind: the fraction is limited to 2.
	Sample(2.01f, 101);
	ASSERT_TRUE(var.FindBracketingSamples(50.0f, 0.0f, info));
	EXPECT_EQ(info.older, info.newer);
	CInterpolatedVar<Vector> other;
	other.Setup(&value, LATCH_SIMULATION_VAR);
	value = Vector(0, 0, 0);
	other.AddToHead(1.0f, &value, true);
	value = Vector(1, 0, 0);
	other.AddToHead(2.0f, &value, true);
	value = Vector(2, 0, 0);
	other.AddToHead(10.0f, &value, true);
	ASSERT_TRUE(other.FindBracketingSamples(9.0f, 0.0f, info));
	EXPECT_LE(info.frac, 2.0f);
	ASSERT_TRUE(other.FindBracketingSamples(5.0f, 0.0f, info));
	EXPECT_NEAR(info.frac, 3.0f / 8.0f, 1e-5);
}

TEST_F(InterpolatedVarTest, RateOfChangeFollowsTheSegmentsAroundTheTarget)
{
	var.SetDelay(0.0f);
	Sample(1.0f, 0);
	Sample(2.0f, 100);
	Sample(3.0f, 300);
	Vector rate(-1, -1, -1);
	// On the Hermite curve between 2 and 3: from the slope of the older segment towards the newer.
	var.GetRateOfChange(2.5f, &rate);
	EXPECT_NEAR(rate.x, 150.0f, 1e-3f);
	var.Setup(&value, LATCH_SIMULATION_VAR | INTERPOLATE_LINEAR_ONLY);
	var.GetRateOfChange(1.5f, &rate);
	EXPECT_NEAR(rate.x, 100.0f, 1e-3f);
}

TEST_F(InterpolatedVarTest, TheDumpListsTheHistoryNewestFirstWithSpeeds)
{
	Sample(1.0f, 0);
	Sample(2.0f, 30);
	qv::LogCapture log;
	var.DebugDump();
	const std::string dashes(50, '-');
	EXPECT_EQ(log.Text(), dashes +
							  "\n2.000000: (30.00 0.00 0.00), vel: 0.00\n1.000000: (0.00 0.00 0.00), vel: 30.00\n" +
							  dashes + "\n");
}

TEST_F(InterpolatedVarTest, ExtrapolationRunsOnAlongTheLastSegmentUpToItsLimit)
{
	var.SetDelay(0.1f);
	Sample(1.0f, 0);
	Sample(2.0f, 100);
	// Allowed, latched from the latest packet (threshold 2.0).
	PushExtrapolationState(true, 2.0f);
	EXPECT_NEAR(At(2.2f), 110, 1e-2) << "0.1 s past the newest sample";
	EXPECT_NEAR(At(9.0f), 125, 1e-2) << "at most cl_extrapolate_amount (0.25 s) on";
	PopExtrapolationState();
	// Not allowed ("cl_extrapolate" 0): the newest value holds.
	PushExtrapolationState(false, 2.0f);
	EXPECT_NEAR(At(9.0f), 100, 1e-3);
	PopExtrapolationState();
	// A variable not latched from the latest packet does not run on.
	PushExtrapolationState(true, 3.0f);
	EXPECT_NEAR(At(9.0f), 100, 1e-3);
	PopExtrapolationState();
}

TEST_F(InterpolatedVarTest, ResetFillsThreeAndInterpolationTrimsOldSamples)
{
	value = Vector(5, 0, 0);
	InterpolationContext::s_flCurTime = 3.0f;
	var.Reset();
	EXPECT_EQ(var.HistoryCount(), 3);
	for (int i = 0; i < 10; ++i)
		Sample(4.0f + i, static_cast<float>(i));
	var.SetDelay(0.1f);
	At(20.0f);
	EXPECT_EQ(var.HistoryCount(), 3) << "beyond the cut-off only three stay";
	value = Vector(-1, 0, 0);
	var.RevertToNetworked();
	EXPECT_EQ(value.x, 9);
}

TEST_F(InterpolatedVarTest, ResetFromAnyLengthLeavesThreeCopiesOfTheValueNowAndGrowsAfter)
{
	// Reset writes over the entries a history already has: whatever it held before (nothing,
	// fewer than three, or more than the entries kept beside the variable), it holds three
	// copies of the value now, the last networked value is it, and new samples go on top.
	for (const int before : {0, 1, 2, 3, 5, 12})
	{
		var.ClearHistory();
		for (int i = 0; i < before; ++i)
			Sample(1.0f + i, 100.0f + i);
		value = Vector(7, 8, 9);
		InterpolationContext::s_flCurTime = 50.0f;
		var.Reset();
		ASSERT_EQ(var.HistoryCount(), 3) << before;
		for (int at = 0; at < 3; ++at)
		{
			EXPECT_EQ(var.SampleTime(at), 50.0f) << before;
			EXPECT_EQ(*var.SampleValues(at), Vector(7, 8, 9)) << before;
		}
		EXPECT_EQ(var.SampleValues(3), nullptr) << before;
		value = Vector(0, 0, 0);
		var.RevertToNetworked();
		EXPECT_EQ(value, Vector(7, 8, 9)) << before;
		InterpolationContext::s_flCurTime = 51.0f;
		for (int i = 0; i < 10; ++i)
			Sample(51.0f + i, static_cast<float>(i));
		ASSERT_EQ(var.HistoryCount(), 13) << before;
		for (int at = 0; at < 10; ++at)
			EXPECT_EQ(var.SampleValues(at)->x, static_cast<float>(9 - at)) << before << " position " << at;
		EXPECT_EQ(var.SampleTime(10), 50.0f) << before;
		EXPECT_EQ(var.SampleTime(12), 50.0f) << before;
	}
}

TEST_F(InterpolatedVarTest, AnglesBlendTheShortWayRound)
{
	QAngle angles;
	CInterpolatedVar<QAngle> turn("m_iv_angRotation");
	turn.Setup(&angles, LATCH_SIMULATION_VAR | INTERPOLATE_LINEAR_ONLY);
	angles = QAngle(0, 170, 0);
	turn.AddToHead(1.0f, &angles, true);
	angles = QAngle(0, -170, 0);
	turn.AddToHead(2.0f, &angles, true);
	turn.Interpolate(1.5f);
	EXPECT_NEAR(std::fabs(angles.y), 180.0f, 0.01f);
}

TEST(InterpolationAmount, ClInterpRoundsToTicksAndNpcParentsTakeTheirOwn)
{
	C_BaseEntity plain;
	EXPECT_NEAR(plain.GetInterpolationAmount(LATCH_SIMULATION_VAR), 0.12f, 1e-6) << "0.015 x (1 + 7)";

	CNPC npc;
	C_BaseEntity rider;
	npc.InitializeAsClientEntity(nullptr, 0);
	rider.InitializeAsClientEntity(nullptr, 0);
	rider.SetParent(&npc);
	{
		ScopedVar npcs(cl_interp_npcs, "0.2");
		EXPECT_NEAR(rider.GetInterpolationAmount(LATCH_SIMULATION_VAR), 0.21f, 1e-6) << "0.015 x (13 + 1)";
		EXPECT_NEAR(plain.GetInterpolationAmount(LATCH_SIMULATION_VAR), 0.12f, 1e-6);
	}
	rider.SetParent(nullptr);

	// Values that are not numbers read as 0; huge ones saturate rather than overflow.
	for (const char* text : {"nan", "inf", "-5", "1e30"})
	{
		ScopedVar interp(cl_interp, text);
		const float amount = plain.GetInterpolationAmount(LATCH_SIMULATION_VAR);
		EXPECT_TRUE(std::isfinite(amount)) << text;
		EXPECT_GE(amount, 0.015f) << text;
	}
	plain.m_bSimulatedEveryTick = 1;
	EXPECT_NEAR(plain.GetInterpolationAmount(LATCH_SIMULATION_VAR), 0.015f, 1e-6);
}

TEST_F(InterpolatedVarTest, PruningKeepsTheNewestSamplesWhicheverWayTheyCameIn)
{
	// Times newest first after each step; a copy carries its history and prunes the same.
	const float times[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
	for (float t : times)
	{
		Vector v(t, 0, 0);
		var.AddToHead(t, &v, true);
	}
	Vector late(2.5f, 0, 0);
	var.AddToHead(2.5f, &late, false);
	ASSERT_EQ(var.HistoryCount(), 7);
	EXPECT_EQ(var.SampleTime(4), 2.5f) << "an older sample goes into its place";

	CInterpolatedVar<Vector> copy;
	copy.Copy(&var);
	struct
	{
		CInterpolatedVar<Vector>* var;
		bool old;
		float cutoff;
		std::vector<float> kept;
	} steps[] = {
		{&var, true, 4.5f, {6, 5, 4, 3, 2.5f}},	 // the three newest older than the cut-off stay
		{&var, false, 5.5f, {6, 5, 4}},			 // at least three stay
		{&var, false, 0.0f, {6, 5, 4}},			 //
		{&copy, false, 2.6f, {6, 5, 4, 3}},		 //
		{&copy, true, 10.0f, {6, 5, 4}},		 //
	};
	for (const auto& step : steps)
	{
		if (step.old)
			step.var->RemoveOldEntries(step.cutoff);
		else
			step.var->RemoveEntriesPreviousTo(step.cutoff);
		std::vector<float> kept;
		for (int i = 0; i < step.var->HistoryCount(); ++i)
			kept.push_back(step.var->SampleTime(i));
		EXPECT_EQ(kept, step.kept) << "cut-off " << step.cutoff;
	}
	Vector next(7.0f, 0, 0);
	copy.AddToHead(7.0f, &next, true);
	copy.RemoveEntriesPreviousTo(100.0f);
	EXPECT_EQ(copy.SampleTime(2), 5.0f) << "the pruned history still takes samples at its head";
}

TEST(InterpolatedLoops, FlaggedElementsBlendTheShortWayRoundTheUnitInterval)
{
	InterpolationContext::s_flCurTime = 0.0f;
	float values[24] = {};
	CInterpolatedVarArray<float, 24> var;
	var.Setup(values, LATCH_ANIMATION_VAR);
	var.ElementFlags()[0] = 1;
	const struct
	{
		float at0, at1;
		float looped, plain;
	} cases[] = {
		{0.9f, 0.1f, 0.0f, 0.5f},  // across the end: through 1 (which is 0)
		{0.2f, 0.4f, 0.3f, 0.3f},  // near each other: the same either way
		{0.05f, 0.75f, 0.9f, 0.4f}, // the other way round
	};
	for (const auto& c : cases)
	{
		var.ClearHistory();
		values[0] = values[1] = c.at0;
		var.AddToHead(1.0f, values, true);
		values[0] = values[1] = c.at1;
		var.AddToHead(2.0f, values, true);
		var.SetDelay(0.0f);
		var.Interpolate(1.5f);
		EXPECT_NEAR(values[0], c.looped, 1e-4f) << c.at0 << " to " << c.at1;
		EXPECT_NEAR(values[1], c.plain, 1e-4f) << c.at0 << " to " << c.at1;
	}
	// Over three samples, only neighbours more than half a unit apart come together: 0.25 and
	// 0.75 stay as they are and the curve runs on up, 0.9 and 0.1 meet across the end.
	const struct
	{
		float p0, p1, p2, out;
	} curves[] = {
		{0.0f, 0.25f, 0.75f, 0.46875f},
		{0.7f, 0.9f, 0.1f, 0.0f},
	};
	for (const auto& c : curves)
	{
		var.ClearHistory();
		for (float v : {c.p0, c.p1, c.p2})
		{
			values[0] = v;
			var.AddToHead(var.HistoryCount() + 1.0f, values, true);
		}
		var.SetDelay(0.0f);
		var.Interpolate(2.5f);
		EXPECT_NEAR(values[0], c.out, 1e-4f) << c.p0 << " " << c.p1 << " " << c.p2;
	}
	EXPECT_TRUE(var.SetMaxCount(5));
	EXPECT_FALSE(var.SetMaxCount(5));
	var.SetMaxCount(99);
	EXPECT_EQ(var.GetMaxCount(), 24);
}

TEST(InterpolatedLoops, AFlaggedVectorElementBlendsStraightAndIsNeverWrapped)
{
	// Only a looping float wraps round the unit interval; a flagged vector element takes the
	// weighted mean of its two samples, whatever their size.
	InterpolationContext::s_flCurTime = 0.0f;
	Vector value;
	CInterpolatedVar<Vector> var;
	var.Setup(&value, LATCH_SIMULATION_VAR);
	var.ElementFlags()[0] = 1;
	const struct
	{
		float at0, at1, mid;
	} cases[] = {
		{0.9f, 0.1f, 0.5f},
		{0.9f, 3.1f, 2.0f},
		{-0.75f, -0.25f, -0.5f},
	};
	for (const auto& c : cases)
	{
		var.ClearHistory();
		value = Vector(c.at0, c.at0, 0);
		var.AddToHead(1.0f, &value, true);
		value = Vector(c.at1, c.at1, 0);
		var.AddToHead(2.0f, &value, true);
		var.SetDelay(0.0f);
		var.Interpolate(1.5f);
		EXPECT_NEAR(value.x, c.mid, 1e-4f) << c.at0 << " to " << c.at1 << ", flagged";
		EXPECT_NEAR(value.y, c.mid, 1e-4f) << c.at0 << " to " << c.at1;
	}
}

TEST_F(InterpolatedVarTest, ALongHistoryKeepsEverySampleAsItGrowsShrinksAndGrowsAgain)
{
	// Past the first few entries a history continues in the shared pool; two variables filled
	// in turn, pruned and filled again must each keep exactly their own samples in order.
	CInterpolatedVar<Vector> other{"m_iv_other"};
	float t = 0.0f;
	for (int round = 0; round < 4; ++round)
	{
		const int count = round % 2 == 0 ? 20 : 5;
		for (int i = 0; i < count; ++i)
		{
			t += 1.0f;
			const Vector mine(t, 0, 0), theirs(-t, 0, 0);
			var.AddToHead(t, &mine, true);
			other.AddToHead(t, &theirs, true);
		}
		for (const auto* v : {&var, &other})
		{
			std::vector<float> times;
			for (int i = 0; i < v->HistoryCount(); ++i)
				times.push_back(v->SampleTime(i));
			ASSERT_FALSE(times.empty());
			EXPECT_EQ(times.front(), t) << "round " << round;
			for (size_t i = 1; i < times.size(); ++i)
				EXPECT_EQ(times[i], times[i - 1] - 1.0f) << "round " << round << " position " << i;
			const float sign = v == &var ? 1.0f : -1.0f;
			for (int i = 0; i < v->HistoryCount(); ++i)
				EXPECT_EQ(v->SampleValues(i)->x, sign * v->SampleTime(i));
		}
		var.RemoveEntriesPreviousTo(t - 1.5f);
		other.RemoveOldEntries(t - 2.5f);
	}
	var.ClearHistory();
	EXPECT_EQ(var.HistoryCount(), 0);
	const Vector again(100.0f, 0, 0);
	var.AddToHead(100.0f, &again, true);
	ASSERT_EQ(var.HistoryCount(), 1);
	EXPECT_EQ(var.SampleValues(0)->x, 100.0f);
}

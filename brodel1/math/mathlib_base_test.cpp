/*
 * Tests which math forms get installed and how closely each form matches the default one. The
 * MathSetup tests change the global function table through SelectForms or InitMathLibrary, so they
 * hold a RestoreMathLibrary object that sets the library up again on exit. The MathForms tests
 * call the form sets directly and leave the global table alone. Slots that a set leaves null are
 * skipped or the set is left out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brodel1/math/math_forms.h"
#include "brodel1/math/math_test_util.h"
#include "platform/brodel0/platform.h"

using namespace mathforms;

namespace
{
// Puts the library back the way the server sets it up.
struct RestoreMathLibrary
{
	// Runs in the destructor so that the shared table is put back even when a test returns early.
	~RestoreMathLibrary() { InitMathLibrary(2.2f, 2.2f, 0.0f, 2); }
};

// Both arguments share one type F, so comparing slots with different signatures does not compile.
template <typename F> bool SlotIs(F installed, F expected) { return installed == expected; }
} // namespace

TEST(MathSetup, SelectionFollowsProcessorAndAllowances)
{
	RestoreMathLibrary restore;
	struct Case
	{
		// In the processor lists below, the third value is 3DNow! and the fourth is MMX. "sse2
		// disallowed" has an SSE2 processor with allowSSE2 false, so SSE2 is expected off while
		// SSE stays on.
		const char* name;
		ProcessorFeatures cpu;
		bool allow3DNow, allowSSE, allowSSE2, allowMMX;
		bool expect3DNow, expectSSE, expectSSE2, expectMMX;
	};
	const Case cases[] = {
		{"plain", {false, false, false, false}, true, true, true, true, false, false, false, false},
		{"3dnow", {false, false, true, true}, true, true, true, true, true, false, false, true},
		{"3dnow disallowed", {false, false, true, true}, false, true, true, false, false, false, false, false},
		{"sse+sse2", {true, true, false, true}, true, true, true, true, false, true, true, true},
		{"sse2 disallowed", {true, true, false, false}, true, true, false, true, false, true, false, false},
		{"everything", {true, true, true, true}, true, true, true, true, true, true, true, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Made-up processor features are passed straight in, so each combination is tested
		// whatever machine runs the test. Only the table is inspected; no form is called.
		SelectForms(c.cpu, c.allow3DNow, c.allowSSE, c.allowSSE2, c.allowMMX);
		EXPECT_EQ(c.expect3DNow, Is3DNowEnabled());
		EXPECT_EQ(c.expectSSE, IsSSEEnabled());
		EXPECT_EQ(c.expectSSE2, IsSSE2Enabled());
		EXPECT_EQ(c.expectMMX, IsMMXEnabled());

		const MathFunctionTable& t = g_MathFunctionTable;
		// SSE overrides 3DNow! slot by slot, and keeps the default NormalizeVector.
		const MathFunctionTable& sqrtSet = c.expectSSE ? kSSE : (c.expect3DNow ? k3DNow : kDefault);
		EXPECT_TRUE(SlotIs(t.SquareRoot, sqrtSet.SquareRoot));
		EXPECT_TRUE(SlotIs(t.ReciprocalSquareRoot, sqrtSet.ReciprocalSquareRoot));
		EXPECT_TRUE(SlotIs(t.ReciprocalSquareRootFast, sqrtSet.ReciprocalSquareRootFast));
		EXPECT_TRUE(SlotIs(t.NormalizeVectorFast, sqrtSet.NormalizeVectorFast));
		EXPECT_TRUE(SlotIs(t.InverseLengthSquared, sqrtSet.InverseLengthSquared));
		EXPECT_TRUE(SlotIs(t.NormalizeVector,
						   (c.expect3DNow && !c.expectSSE) ? k3DNow.NormalizeVector : kDefault.NormalizeVector));
		// 3DNow! has no place in this choice because its set has no trigonometric forms, so such a
		// processor keeps the default ones.
		const MathFunctionTable& trig = c.expectSSE2 ? kSSE2 : (c.expectSSE ? kSSE : kDefault);
		EXPECT_TRUE(SlotIs(t.SineCosine, trig.SineCosine));
		EXPECT_TRUE(SlotIs(t.Cosine, trig.Cosine));
	}
}

TEST(MathSetup, InitReadsProcessorAndFillsSineTable)
{
	RestoreMathLibrary restore;
	InitMathLibrary(2.2f, 2.2f, 0.0f, 2);
	const CpuInfo& cpu = GetCPUInformation();
	EXPECT_TRUE(IsMathLibraryInitialized());
	// Holds only because the call above leaves the allowances at their defaults; the flags then
	// equal what the processor reports.
	EXPECT_EQ(bool(cpu.m_bSSE), IsSSEEnabled());
	EXPECT_EQ(bool(cpu.m_bSSE2), IsSSE2Enabled());
	EXPECT_EQ(bool(cpu.m_b3DNow), Is3DNowEnabled());

	for (int i = 0; i < 256; ++i)
		EXPECT_NEAR(std::sin(2.0 * mtest::kPi * i / 256.0), SineTable[i], 1e-7) << i;
	EXPECT_EQ(0.0f, SineTable[0]);
	EXPECT_FLOAT_EQ(1.0f, SineTable[64]);

	// The second call disallows everything, which checks that forms installed by the first call
	// are removed again and not merely left in place.
	InitMathLibrary(2.2f, 2.2f, 0.0f, 2, false, false, false, false);
	EXPECT_FALSE(IsSSEEnabled());
	EXPECT_TRUE(SlotIs(g_MathFunctionTable.SquareRoot, kDefault.SquareRoot));
}

// Every processor form against the default form on the same inputs. The
// tolerances reflect the hardware estimates (12 bits) and the sine polynomial.
TEST(MathForms, AgreeWithDefaultForms)
{
	const MathFunctionTable* sets[] = {&k3DNow, &kSSE, &kSSE2};
	const char* names[] = {"3DNow", "SSE", "SSE2"};
	mtest::Random rng;
	for (int s = 0; s < 3; ++s)
	{
		SCOPED_TRACE(names[s]);
		const MathFunctionTable& f = *sets[s];
		for (int i = 0; i < 500; ++i)
		{
			// Starts above 0 because the tolerances are relative; zero has its own test below.
			float x = rng.Uniform(1e-3f, 1e4f);
			double relEstimate = 1e-3; // one unrefined estimate
			double relRefined = 1e-5;  // after one Newton step
			if (f.SquareRoot)
			{
				// Scaled by the root to make the tolerance relative. At x = 10000 an estimate may
				// be off by 0.1, while the SSE form, which uses the real square root instruction,
				// may be off by only 1e-5.
				double tol = (f.SquareRoot == kSSE.SquareRoot ? 1e-7 : relEstimate) * std::sqrt(x);
				EXPECT_NEAR(kDefault.SquareRoot(x), f.SquareRoot(x), tol) << x;
			}
			if (f.ReciprocalSquareRoot)
			{
				// Only the SSE form refines its estimate; the 3DNow! one divides by an unrefined
				// root and gets the wider tolerance.
				double rel = f.ReciprocalSquareRoot == kSSE.ReciprocalSquareRoot ? relRefined : relEstimate;
				EXPECT_NEAR(kDefault.ReciprocalSquareRoot(x), f.ReciprocalSquareRoot(x), rel / std::sqrt(x)) << x;
			}
			if (f.ReciprocalSquareRootFast)
			{
				EXPECT_NEAR(kDefault.ReciprocalSquareRoot(x), f.ReciprocalSquareRootFast(x),
							relEstimate / std::sqrt(x));
			}

			Vector v = rng.InBox(-100.0f, 100.0f);
			if (f.NormalizeVector)
			{
				// The forms normalise in place, so each needs its own copy of the input.
				Vector a = v, b = v;
				float la = kDefault.NormalizeVector(a), lb = f.NormalizeVector(b);
				EXPECT_NEAR(la, lb, relEstimate * la);
				EXPECT_VEC_NEAR(a, b, relEstimate);
			}
			if (f.NormalizeVectorFast)
			{
				Vector a = v, b = v;
				kDefault.NormalizeVector(a);
				f.NormalizeVectorFast(b);
				EXPECT_VEC_NEAR(a, b, f.NormalizeVectorFast == kSSE.NormalizeVectorFast ? relRefined : relEstimate);
			}
			if (f.InverseLengthSquared)
			{
				float expected = kDefault.InverseLengthSquared(v);
				EXPECT_NEAR(expected, f.InverseLengthSquared(v), relEstimate * expected);
				// Its squared length is 0.14, so an unclamped form would return about 7.1 instead
				// of 1.
				Vector small(0.1f, 0.2f, 0.3f);
				EXPECT_NEAR(1.0f, f.InverseLengthSquared(small), relEstimate);
			}
			if (f.SineCosine)
			{
				// The polynomial is within 2e-4 of the exact values at any angle up to 100 radians.
				float r = rng.Uniform(-100.0f, 100.0f);
				float s1, c1, s2, c2;
				kDefault.SineCosine(r, &s1, &c1);
				f.SineCosine(r, &s2, &c2);
				EXPECT_NEAR(s1, s2, 2e-4) << r;
				EXPECT_NEAR(c1, c2, 2e-4) << r;
				EXPECT_NEAR(kDefault.Cosine(r), f.Cosine(r), 2e-4) << r;
			}
		}
	}
}

TEST(MathForms, PolynomialSineCosineQuadrantsAndNonFinite)
{
	// Covers all four quadrants (0.5, 2, 4 and 5.5 radians), their negatives for the sign rule,
	// and the boundaries at 0, pi/2, pi and 2 pi, where the quadrant count changes.
	const float angles[] = {0.0f,       0.5f, -0.5f, 1.5707964f, 2.0f,  -2.0f,
							3.1415927f, 4.0f, -4.0f, 5.5f,       -5.5f, 6.2831855f};
	for (float a : angles)
	{
		float s, c;
		kSSE.SineCosine(a, &s, &c);
		EXPECT_NEAR(std::sin(a), s, 2e-4) << a;
		EXPECT_NEAR(std::cos(a), c, 2e-4) << a;
		EXPECT_NEAR(std::cos(a), kSSE.Cosine(a), 2e-4) << a;
	}
	float s, c;
	// Infinity fails the range check in SplitQuadrants, so the call falls back to the library sine
	// and cosine, which return NaN for it.
	kSSE.SineCosine(std::numeric_limits<float>::infinity(), &s, &c);
	EXPECT_TRUE(std::isnan(s) && std::isnan(c)); // as the exact form gives, and no undefined conversion
	EXPECT_TRUE(std::isnan(kSSE.Cosine(std::numeric_limits<float>::quiet_NaN())));
}

TEST(MathForms, DegenerateInputIsDefinedInEveryForm)
{
	// kSSE2 is left out because its square root and normalise slots are null and are called here
	// without a check.
	const MathFunctionTable* sets[] = {&kDefault, &k3DNow, &kSSE};
	for (const MathFunctionTable* f : sets)
	{
		EXPECT_EQ(0.0f, f->SquareRoot(0.0f));
		// The forms get there differently: the default and 3DNow! ones divide 1 by 0, and the SSE
		// one returns its infinite estimate before the refinement can turn it into NaN.
		EXPECT_TRUE(std::isinf(f->ReciprocalSquareRoot(0.0f)));
		EXPECT_TRUE(std::isinf(f->ReciprocalSquareRootFast(0.0f)));
		Vector zero;
		// The SSE set has no NormalizeVector.
		if (f->NormalizeVector)
		{
			EXPECT_EQ(0.0f, f->NormalizeVector(zero));
			EXPECT_EQ(Vector(0, 0, 0), zero);
		}
		f->NormalizeVectorFast(zero);
		EXPECT_EQ(Vector(0, 0, 0), zero);
		EXPECT_EQ(1.0f, kDefault.InverseLengthSquared(zero));
		// Needs a tolerance because the processor forms estimate the reciprocal of 1 and may miss
		// it slightly.
		EXPECT_NEAR(1.0f, f->InverseLengthSquared(zero), 1e-3);
	}
}

TEST(MathForms, DefaultFormValues)
{
	EXPECT_EQ(1.0f, kDefault.InverseLengthSquared(Vector(0.5f, 0.5f, 0.5f)));
	EXPECT_EQ(0.25f, kDefault.InverseLengthSquared(Vector(2, 0, 0)));
	Vector v(3, 4, 0);
	EXPECT_FLOAT_EQ(5.0f, kDefault.NormalizeVector(v));
	// The length above is returned without the epsilon, but the components are scaled with it,
	// hence a tolerance here.
	EXPECT_VEC_NEAR(Vector(0.6f, 0.8f, 0.0f), v, 1e-6);
}

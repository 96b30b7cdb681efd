/*
 * Provides the scalar and vector math routines in several interchangeable forms and installs one
 * set in g_MathFunctionTable. The table starts out holding the default forms, so calls through it
 * work before any setup. InitMathLibrary reads the processor features, has SelectForms overwrite
 * slots in the order 3DNow!, SSE, SSE2, then fills SineTable and builds the colour tables. The
 * faster forms trade accuracy for speed, so results differ slightly between processors. The s_b
 * flags record what the last selection enabled.
 */
#include <cmath>
#include <cstdint>

#include "brodel1/math/math_forms.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/platform.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QV_HAVE_SSE_ESTIMATES 1
#endif

const Vector vec3_origin(0.0f, 0.0f, 0.0f);
const QAngle vec3_angle(0.0f, 0.0f, 0.0f);

// One full turn of sine in 256 steps; it holds zeros until InitMathLibrary fills it.
float SineTable[256];

namespace
{
bool s_bInitialized = false;
bool s_b3DNowEnabled = false;
bool s_bMMXEnabled = false;
bool s_bSSEEnabled = false;
bool s_bSSE2Enabled = false;

// The hardware approximations (about 12 bits). Where the instructions do not
// exist the exact values stand in, which only makes those forms more accurate.
inline float EstimateRsqrt(float x)
{
#ifdef QV_HAVE_SSE_ESTIMATES
	return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
	return 1.0f / std::sqrt(x);
#endif
}

inline float EstimateReciprocal(float x)
{
#ifdef QV_HAVE_SSE_ESTIMATES
	return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
#else
	return 1.0f / x;
#endif
}

inline float LengthSquared(const Vector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// --- default forms ---------------------------------------------------------

float Default_SquareRoot(float x) { return std::sqrt(x); }
float Default_ReciprocalSquareRoot(float x) { return 1.0f / std::sqrt(x); }

float Default_NormalizeVector(Vector& v)
{
	float length = std::sqrt(LengthSquared(v));
	// The epsilon keeps the division finite for a zero vector, which stays zero and returns 0. The
	// length handed back is the one from before the epsilon was added.
	float scale = 1.0f / (length + MATH_FLT_EPSILON);
	v.x *= scale;
	v.y *= scale;
	v.z *= scale;
	return length;
}

void Default_NormalizeVectorFast(Vector& v) { Default_NormalizeVector(v); }

// Squared lengths below 1 count as 1, so the result never exceeds 1 and a zero vector gives 1.
// (0.5, 0.5, 0.5) has squared length 0.75 and gives 1; (2, 0, 0) gives 0.25.
float Default_InverseLengthSquared(const Vector& v)
{
	float lengthSq = LengthSquared(v);
	return lengthSq < 1.0f ? 1.0f : 1.0f / lengthSq;
}

void Default_SineCosine(float radians, float* sine, float* cosine)
{
	*sine = static_cast<float>(std::sin(static_cast<double>(radians)));
	*cosine = static_cast<float>(std::cos(static_cast<double>(radians)));
}

float Default_Cosine(float radians) { return static_cast<float>(std::cos(static_cast<double>(radians))); }

// --- 3DNow! forms ----------------------------------------------------------

float AMD_SquareRoot(float x)
{
	// The estimate of 1/sqrt(0) is infinite; the product must still be 0.
	if (x == 0.0f)
		return 0.0f;
	// x times 1/sqrt(x) is sqrt(x), so one estimate replaces a real square root: 9 times about
	// 0.3333 is about 3.
	return x * EstimateRsqrt(x);
}

// Relies on AMD_SquareRoot returning exactly 0 for 0, which makes this infinite there like the
// default form.
float AMD_ReciprocalSquareRoot(float x) { return 1.0f / AMD_SquareRoot(x); }

float AMD_NormalizeVector(Vector& v)
{
	// Without this exit the estimate would be infinite and 0 times infinity would leave NaN in the
	// vector.
	if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
		return 0.0f;
	float lengthSq = LengthSquared(v);
	float r = EstimateRsqrt(lengthSq);
	v.x *= r;
	v.y *= r;
	v.z *= r;
	// Squared length times the reciprocal length is the length, so no second root is needed. It
	// carries the same estimate error as the components.
	return lengthSq * r;
}

void AMD_NormalizeVectorFast(Vector& v) { AMD_NormalizeVector(v); }

float AMD_InverseLengthSquared(const Vector& v)
{
	float lengthSq = LengthSquared(v);
	// Clamping before the estimate avoids dividing by zero, but the result for short vectors is
	// only close to 1, not exactly 1 as in the default form.
	return EstimateReciprocal(lengthSq > 1.0f ? lengthSq : 1.0f);
}

// --- SSE forms -------------------------------------------------------------

float SSE_SquareRoot(float x)
{
#ifdef QV_HAVE_SSE_ESTIMATES
	return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x)));
#else
	return std::sqrt(x);
#endif
}

float SSE_ReciprocalSquareRoot(float x)
{
	float r = EstimateRsqrt(x);
	// The refinement turns the infinite estimate for 0 into NaN; keep it infinite
	// as the exact form gives.
	if (x == 0.0f)
		return r;
	// One Newton step, which roughly doubles the number of correct bits. For x = 4 and an estimate
	// of 0.499, x * r * r is 0.996004 and the result is 0.499997.
	return 0.5f * r * (3.0f - x * r * r);
}

float SSE_ReciprocalSquareRootFast(float x) { return EstimateRsqrt(x); }

void SSE_NormalizeVectorFast(Vector& v)
{
	// The epsilon goes in before the root, so a zero vector gets a finite factor and stays zero.
	float r = SSE_ReciprocalSquareRoot(LengthSquared(v) + MATH_FLT_EPSILON);
	v.x *= r;
	v.y *= r;
	v.z *= r;
}

float SSE_InverseLengthSquared(const Vector& v)
{
	float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
	return EstimateReciprocal(lengthSq > 1.0f ? lengthSq : 1.0f);
}

// An odd polynomial close to sin(pi/2 * u) on 0..1.
inline float QuarterSine(float u)
{
	float u2 = u * u;
	// At u = 1 the sum is about 0.99984, not 1, so the cosine of 0 from these forms is slightly
	// short of 1.
	return u * (1.5707964f + u2 * (-0.6459641f + u2 * (0.07969262f + u2 * (-0.004681754f))));
}

// Splits t >= 0 into a quadrant count and a fraction. Returns false for values
// the quadrant count cannot hold (huge or not finite).
inline bool SplitQuadrants(float t, int64_t& q, float& f)
{
	// Written as a negated comparison so that NaN is rejected too. The limit lies just under 2^63,
	// about 9.22e18, which keeps the conversion to int64_t defined.
	if (!(t < 9.0e18f))
		return false;
	q = static_cast<int64_t>(t);
	f = t - static_cast<float>(q);
	if (f > 1.0f)
		f = 1.0f;
	return true;
}

void Poly_SineCosine(float x, float* sine, float* cosine)
{
	// 0.63661975 is 2/pi, so t counts quarter turns. For x = 2, t is about 1.273: q = 1 and f =
	// 0.273, the sine argument is 0.727, the cosine argument is 0.273, and only the cosine comes
	// out negative.
	float t = std::fabs(x) * 0.63661975f;
	int64_t q;
	float f;
	if (!SplitQuadrants(t, q, f))
	{
		Default_SineCosine(x, sine, cosine);
		return;
	}
	float sineArg = (q & 1) ? 1.0f - f : f;
	float cosineArg = (q & 1) ? f : 1.0f - f;
	float s = QuarterSine(sineArg);
	bool negative = std::signbit(x);
	// Sine is odd and also negative in quadrants 2 and 3, so the sign flips only when exactly one
	// of the two applies. For x = -4 both do (q = 2), and the result stays positive.
	if (negative != ((q & 2) != 0))
		s = -s;
	float c = QuarterSine(cosineArg);
	// Cosine is negative in quadrants 1 and 2, where q + 1 has bit 1 set. The sign of x does not
	// matter because cosine is even.
	if ((q + 1) & 2)
		c = -c;
	*sine = s;
	*cosine = c;
}

float Poly_Cosine(float x)
{
	// Uses cos(x) = sin(|x| + pi/2), so a single polynomial evaluation is enough.
	float t = (std::fabs(x) + 1.5707964f) * 0.63661975f;
	int64_t q;
	float f;
	if (!SplitQuadrants(t, q, f))
		return Default_Cosine(x);
	float c = QuarterSine((q & 1) ? 1.0f - f : f);
	return (q & 2) ? -c : c;
}

void SSE_SineCosine(float x, float* sine, float* cosine) { Poly_SineCosine(x, sine, cosine); }
float SSE_Cosine(float x) { return Poly_Cosine(x); }
void SSE2_SineCosine(float x, float* sine, float* cosine) { Poly_SineCosine(x, sine, cosine); }
float SSE2_Cosine(float x) { return Poly_Cosine(x); }
} // namespace

namespace mathforms
{
const MathFunctionTable kDefault = {
	Default_SquareRoot,          Default_ReciprocalSquareRoot, Default_ReciprocalSquareRoot, Default_NormalizeVector,
	Default_NormalizeVectorFast, Default_InverseLengthSquared, Default_SineCosine,           Default_Cosine,
};
// The null trigonometric slots mean this set has no form of its own; SelectForms must not copy
// them, or calls through the table would jump to null.
const MathFunctionTable k3DNow = {
	AMD_SquareRoot,
	AMD_ReciprocalSquareRoot,
	AMD_ReciprocalSquareRoot,
	AMD_NormalizeVector,
	AMD_NormalizeVectorFast,
	AMD_InverseLengthSquared,
	nullptr,
	nullptr,
};
// NormalizeVector is null here because SSE processors use the default form for it.
const MathFunctionTable kSSE = {
	SSE_SquareRoot,
	SSE_ReciprocalSquareRoot,
	SSE_ReciprocalSquareRootFast,
	nullptr,
	SSE_NormalizeVectorFast,
	SSE_InverseLengthSquared,
	SSE_SineCosine,
	SSE_Cosine,
};
const MathFunctionTable kSSE2 = {
	nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, SSE2_SineCosine, SSE2_Cosine,
};

void SelectForms(const ProcessorFeatures& cpu, bool allow3DNow, bool allowSSE, bool allowSSE2, bool allowMMX)
{
	MathFunctionTable& t = g_MathFunctionTable;
	// Starting again from the defaults lets a later call switch forms off as well as on.
	t = kDefault;

	// Only recorded for IsMMXEnabled; no table slot depends on it.
	s_bMMXEnabled = allowMMX && cpu.mmx;

	s_b3DNowEnabled = allow3DNow && cpu.amd3DNow;
	if (s_b3DNowEnabled)
	{
		t.NormalizeVector = k3DNow.NormalizeVector;
		t.NormalizeVectorFast = k3DNow.NormalizeVectorFast;
		t.InverseLengthSquared = k3DNow.InverseLengthSquared;
		t.SquareRoot = k3DNow.SquareRoot;
		t.ReciprocalSquareRoot = k3DNow.ReciprocalSquareRoot;
		t.ReciprocalSquareRootFast = k3DNow.ReciprocalSquareRootFast;
	}

	// Must come after the 3DNow! block: on a processor with both, these assignments replace the
	// six slots set there.
	s_bSSEEnabled = allowSSE && cpu.sse;
	if (s_bSSEEnabled)
	{
		// An SSE processor never keeps the 3DNow! normalisation.
		t.NormalizeVector = kDefault.NormalizeVector;
		t.NormalizeVectorFast = kSSE.NormalizeVectorFast;
		t.InverseLengthSquared = kSSE.InverseLengthSquared;
		t.SquareRoot = kSSE.SquareRoot;
		t.ReciprocalSquareRoot = kSSE.ReciprocalSquareRoot;
		t.ReciprocalSquareRootFast = kSSE.ReciprocalSquareRootFast;
		t.SineCosine = kSSE.SineCosine;
		t.Cosine = kSSE.Cosine;
	}

	// Tested independently of SSE, so SSE2 trigonometry can be installed over default square
	// roots. Both sets share the same polynomial code, so with SSE on this step changes no
	// results.
	s_bSSE2Enabled = allowSSE2 && cpu.sse2;
	if (s_bSSE2Enabled)
	{
		t.SineCosine = kSSE2.SineCosine;
		t.Cosine = kSSE2.Cosine;
	}
}
} // namespace mathforms

// Listed out rather than copied from kDefault so the table is constant-initialised
// and usable by other objects' static initialisers.
MathFunctionTable g_MathFunctionTable = {
	Default_SquareRoot,          Default_ReciprocalSquareRoot, Default_ReciprocalSquareRoot, Default_NormalizeVector,
	Default_NormalizeVectorFast, Default_InverseLengthSquared, Default_SineCosine,           Default_Cosine,
};

void InitMathLibrary(float gamma, float textureGamma, float brightness, int overbright, bool allow3DNow, bool allowSSE,
					 bool allowSSE2, bool allowMMX)
{
	const CpuInfo& info = GetCPUInformation();
	mathforms::ProcessorFeatures cpu;
	cpu.sse = info.m_bSSE;
	cpu.sse2 = info.m_bSSE2;
	cpu.amd3DNow = info.m_b3DNow;
	cpu.mmx = info.m_bMMX;
	mathforms::SelectForms(cpu, allow3DNow, allowSSE, allowSSE2, allowMMX);

	s_bInitialized = true;

	// The step is 2 pi / 256, so entry 64 is a quarter turn and holds 1.
	for (int i = 0; i < 256; ++i)
		SineTable[i] = static_cast<float>(std::sin(i * 0.02454369260617026));

	mathforms::BuildColorTables(gamma, textureGamma, brightness, overbright);
}

bool IsMathLibraryInitialized() { return s_bInitialized; }
bool Is3DNowEnabled() { return s_b3DNowEnabled; }
bool IsMMXEnabled() { return s_bMMXEnabled; }
bool IsSSEEnabled() { return s_bSSEEnabled; }
bool IsSSE2Enabled() { return s_bSSE2Enabled; }

/*
 * Fills the global gamma, brightness and exponent tables from four settings, then answers colour
 * conversions by clamping an input and indexing them. BuildColorTables has to run before the table
 * lookups mean anything, since the arrays start out as zeros, and calling it again overwrites them
 * in place. Shared-exponent colours are packed with exact powers of two computed on the spot and
 * unpacked through ExponentScaleTable.
 */
#include <cmath>

#include "brodel1/math/math_forms.h"
#include "brodel1/math/mathlib.h"

uint8_t TextureGammaTable[256];
int LinearToScreenTable[1024];
float TextureToLinearTable[256];
float LinearToGamma22Table[256];
float Gamma22ToLinearTable[256];
int LinearToTextureTable[1024];
float ExponentScaleTable[256];
float OverbrightLinearTable[4096];
uint8_t OverbrightScreenTable[4096];

namespace
{
const float kInv255 = 1.0f / 255.0f;           // 0.003921569
const double kInv1023 = 0.0009775171065493646; // 1/1023 in double precision

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Truncation toward zero that stays defined for values an int cannot hold.
int TruncateClamped(double v, int lo, int hi)
{
	// Written as a negated comparison so that NaN also lands on the lower limit.
	if (!(v > lo))
		return lo;
	if (v >= hi)
		return hi;
	return static_cast<int>(v);
}

// Index for the 1024-entry tables: trunc(f * 1023) clamped to 0..1023.
int Index1023(float f)
{
	float s = f * 1023.0f;
	if (!(s > 0.0f))
		return 0;
	if (s >= 1023.0f)
		return 1023;
	return static_cast<int>(s);
}

// Nearest integer with ties to even (the default rounding mode).
int Nearest(float v) { return static_cast<int>(std::nearbyint(v)); }
} // namespace

namespace mathforms
{
void BuildColorTables(float gamma, float textureGamma, float brightness, int overbright)
{
	// The cap of 3 applies to the texture and screen curves; the overbright tables below use the
	// raw gamma.
	float gammaClamped = gamma > 3.0f ? 3.0f : gamma;

	float textureExponent = textureGamma * (1.0f / gammaClamped);
	for (int i = 0; i < 256; ++i)
	{
		double v = 255.0 * std::pow(static_cast<double>(i * kInv255), textureExponent);
		TextureGammaTable[i] = static_cast<uint8_t>(TruncateClamped(v, 0, 255));
	}

	// darkShift is the linear level that gets lifted to 0.125. Brightness 0 gives 0.125, which
	// changes nothing; 0.5 gives 0.10625; 1 gives 0.05.
	double darkShift;
	if (brightness <= 0.0f)
		darkShift = 0.125;
	else if (brightness > 1.0f)
		darkShift = 0.05;
	else
		darkShift = 0.125 - static_cast<double>(brightness) * brightness * 0.075;
	for (int i = 0; i < 1024; ++i)
	{
		double f = i * kInv1023;
		if (brightness > 1.0f)
			f *= brightness;
		double shifted;
		// Two straight pieces that meet at 0.125. With brightness above 1, f can pass 1, and the
		// truncation further down caps the result at 255.
		if (f <= darkShift)
			shifted = 0.125 * f / darkShift;
		else
			shifted = 0.125 + 0.875 * (f - darkShift) / (1.0 - darkShift);
		float shiftedF = static_cast<float>(shifted);
		double v = 255.0 * std::pow(static_cast<double>(shiftedF), 1.0 / gammaClamped);
		LinearToScreenTable[i] = TruncateClamped(v, 0, 255);
	}

	for (int i = 0; i < 256; ++i)
	{
		double x = i * kInv255;
		TextureToLinearTable[i] = static_cast<float>(std::pow(x, static_cast<double>(textureGamma)));
		LinearToGamma22Table[i] = static_cast<float>(std::pow(x, static_cast<double>(1.0f / 2.2f)));
		Gamma22ToLinearTable[i] = static_cast<float>(std::pow(x, static_cast<double>(2.2f)));
	}

	double inverseTextureGamma = 1.0 / textureGamma;
	for (int i = 0; i < 1024; ++i)
	{
		double v = 255.0 * std::pow(i * kInv1023, inverseTextureGamma);
		// The wide limits only keep the conversion defined; with a positive textureGamma the base
		// never exceeds 1, so entries stay within 0..255.
		LinearToTextureTable[i] = TruncateClamped(v, -2147483647, 2147483647);
	}

	for (int i = 0; i < 256; ++i)
		ExponentScaleTable[i] = static_cast<float>(std::ldexp(static_cast<double>(kInv255), i - 128));

	// The 4096 entries cover linear 0 to just under 4, with 1.0 at index 1024. k scales the curve
	// down to leave headroom: 1.0 is stored as 0.5 for overbright 2.
	double k = overbright == 2 ? 0.5 : (overbright == 4 ? 0.25 : 1.0);
	double inverseGamma = 1.0 / gamma;
	for (int i = 0; i < 4096; ++i)
	{
		double v = std::pow(i / 1024.0, inverseGamma) * k;
		OverbrightLinearTable[i] = static_cast<float>(v < 1.0 ? v : 1.0);
		float scaled = static_cast<float>(255.0 * v);
		int nearest = std::isfinite(scaled) ? (scaled > 255.0f ? 255 : Nearest(scaled)) : 255;
		OverbrightScreenTable[i] = static_cast<uint8_t>(ClampInt(nearest, 0, 255));
	}
}
} // namespace mathforms

float GammaToLinear(float x)
{
	if (!(x >= 0.0f))
		return 0.0f;
	// From 0.95 up the answer is exactly 1, although the entry just below that point, 242, holds
	// only about 0.89 on the 2.2 curve.
	if (x >= 0.95f)
		return 1.0f;
	return Gamma22ToLinearTable[Nearest(255.0f * x)];
}

float LinearToGamma(float x)
{
	if (!(x >= 0.0f))
		return 0.0f;
	if (x > 1.0f)
		return 1.0f;
	return LinearToGamma22Table[Nearest(255.0f * x)];
}

float TextureByteToLinear(int c)
{
	if (c < 0)
		return 0.0f;
	if (c > 255)
		return 1.0f;
	return TextureToLinearTable[c];
}

int LinearToTextureByte(float f) { return LinearToTextureTable[Index1023(f)]; }

int LinearToScreenByte(float f) { return LinearToScreenTable[Index1023(f)]; }

float ScaleByExponent(int c, int e) { return c * ExponentScaleTable[ClampInt(e, -128, 127) + 128]; }

void ColorExponentToVector(const SharedExpColor& rgbe, Vector& out)
{
	// The exponent is a signed byte, so adding 128 gives a valid index of 0..255. The factor 255
	// cancels the 1/255 inside the table: byte 150 with exponent 1 gives 300.
	float scale = ExponentScaleTable[rgbe.exponent + 128];
	out.x = rgbe.r * scale * 255.0f;
	out.y = rgbe.g * scale * 255.0f;
	out.z = rgbe.b * scale * 255.0f;
}

// Halves or doubles x until it lies in 127..255 and counts the steps: 300 becomes 150 with
// exponent 1, and 1 becomes 128 with exponent -7. NaN fails both loop tests and gives 0.
int ColorExponentFor(float x)
{
	if (x == 0.0f)
		return 0;
	// Every finite positive float settles within these bounds; they also end the
	// loops for infinite and negative input, which the callers clamp anyway.
	const int kLimit = 160;
	int e = 0;
	while (x > 255.0f && e < kLimit)
	{
		x *= 0.5f;
		++e;
	}
	while (x < 127.0f && e > -kLimit)
	{
		x *= 2.0f;
		--e;
	}
	return e;
}

void VectorToColorExponent(const Vector& v, SharedExpColor& rgbe)
{
	float m = v.x;
	if (v.y > m)
		m = v.y;
	if (v.z > m)
		m = v.z;
	int e = ClampInt(ColorExponentFor(m), -128, 127);
	// 2^-e is exact; in double it cannot overflow at e = -128 as a float would.
	double s = std::ldexp(1.0, -e);

	// Negative components would wrap around in the byte; they store as 0.
	auto toByte = [s](float c) -> uint8_t
	{
		double scaled = c * s;
		if (!(scaled > 0.0))
			return 0;
		// Reached when the exponent was clamped at 127 or the component is infinite; without the
		// cap the byte conversion would be undefined.
		if (scaled > 255.0)
			scaled = 255.0;
		return static_cast<uint8_t>(scaled);
	};
	rgbe.r = toByte(v.x);
	rgbe.g = toByte(v.y);
	rgbe.b = toByte(v.z);
	rgbe.exponent = static_cast<int8_t>(e);
}

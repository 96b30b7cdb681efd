/*
 * Checks the colour tables and their accessors against the formulas, at the clamping limits and
 * with NaN and infinite input. The tables are globals that InitMathLibrary rewrites, so tests that
 * compare two settings copy the first result before initialising again. The fixture puts the same
 * baseline settings back around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "brodel1/math/mathlib.h"

namespace
{
// Initialises before each test so that none depends on what ran earlier, and again afterwards so
// that tests outside this fixture don't inherit altered tables.
class ColorTables : public ::testing::Test
{
protected:
	void SetUp() override { InitMathLibrary(2.2f, 2.2f, 0.0f, 2); }
	void TearDown() override { InitMathLibrary(2.2f, 2.2f, 0.0f, 2); }
};
} // namespace

TEST_F(ColorTables, OverbrightEntries)
{
	// Index 1024 stands for linear 1.0, where the power is 1 whatever the gamma, so the entry
	// shows the overbright factor alone.
	EXPECT_FLOAT_EQ(0.5f, OverbrightLinearTable[1024]);
	EXPECT_EQ(128, OverbrightScreenTable[1024]); // 127.5 rounds to the even 128
	EXPECT_EQ(0.0f, OverbrightLinearTable[0]);
	EXPECT_EQ(0, OverbrightScreenTable[0]);

	// With factor 1 nothing is scaled down, so entries from linear 1.0 upward all saturate.
	InitMathLibrary(2.2f, 2.2f, 0.0f, 1);
	for (int i = 1024; i < 4096; ++i)
	{
		ASSERT_EQ(1.0f, OverbrightLinearTable[i]) << i;
		ASSERT_EQ(255, OverbrightScreenTable[i]) << i;
	}
	InitMathLibrary(2.2f, 2.2f, 0.0f, 4);
	EXPECT_FLOAT_EQ(0.25f, OverbrightLinearTable[1024]);
	// Even the brightest input, just under 4, stays below half scale with the factor of 0.25.
	EXPECT_LT(OverbrightLinearTable[4095], 0.5f);
	EXPECT_EQ(120, OverbrightScreenTable[4095]); // 255 * 0.4690 = 119.6
}

TEST_F(ColorTables, GammaAboveThreeIsClampedOnlyOutsideOverbright)
{
	InitMathLibrary(3.0f, 2.2f, 0.0f, 2);
	uint8_t textureGamma3[256];
	int screen3[1024];
	float overbright3[4096];
	std::memcpy(textureGamma3, TextureGammaTable, sizeof(textureGamma3));
	std::memcpy(screen3, LinearToScreenTable, sizeof(screen3));
	std::memcpy(overbright3, OverbrightLinearTable, sizeof(overbright3));

	InitMathLibrary(5.0f, 2.2f, 0.0f, 2);
	// Gamma 3 and gamma 5 both reach these tables as 3, so the bytes must match exactly; the
	// overbright table sees the real 5 and must differ.
	EXPECT_EQ(0, std::memcmp(textureGamma3, TextureGammaTable, sizeof(textureGamma3)));
	EXPECT_EQ(0, std::memcmp(screen3, LinearToScreenTable, sizeof(screen3)));
	EXPECT_NE(0, std::memcmp(overbright3, OverbrightLinearTable, sizeof(overbright3)));
	// Index 512 is linear 0.5, so the exponent 1/5 shows up directly in the value.
	EXPECT_FLOAT_EQ(static_cast<float>(std::pow(512 / 1024.0, 1 / 5.0) * 0.5), OverbrightLinearTable[512]);
}

TEST_F(ColorTables, CurvesMatchTheirFormulas)
{
	// Texture gamma equal to gamma is the identity up to the truncation.
	for (int i = 0; i < 256; ++i)
		EXPECT_NEAR(i, TextureGammaTable[i], 1) << i;
	EXPECT_EQ(255, TextureGammaTable[255]);

	// Brightness 0: a plain 1/gamma curve.
	for (int i : {0, 1, 100, 512, 1000, 1023})
		EXPECT_EQ(static_cast<int>(255.0 * std::pow(i / 1023.0, 1 / 2.2)), LinearToScreenTable[i]) << i;

	for (int i : {0, 17, 128, 255})
	{
		double x = i / 255.0;
		EXPECT_NEAR(std::pow(x, 2.2), TextureToLinearTable[i], 1e-6);
		EXPECT_NEAR(std::pow(x, 1 / 2.2), LinearToGamma22Table[i], 1e-6);
		EXPECT_NEAR(std::pow(x, 2.2), Gamma22ToLinearTable[i], 1e-6);
	}
	EXPECT_EQ(255, LinearToTextureTable[1023]);
	EXPECT_EQ(0, LinearToTextureTable[0]);
	// Index 128 is exponent 0; each step up or down doubles or halves the entry.
	EXPECT_FLOAT_EQ(1.0f / 255.0f, ExponentScaleTable[128]);
	EXPECT_FLOAT_EQ(2.0f / 255.0f, ExponentScaleTable[129]);
	EXPECT_FLOAT_EQ(0.5f / 255.0f, ExponentScaleTable[127]);

	// Brightening lifts the dark end and never darkens any entry.
	int plain[1024];
	std::memcpy(plain, LinearToScreenTable, sizeof(plain));
	for (float brightness : {0.5f, 1.0f, 2.0f})
	{
		InitMathLibrary(2.2f, 2.2f, brightness, 2);
		for (int i = 0; i < 1024; ++i)
			ASSERT_GE(LinearToScreenTable[i], plain[i]) << brightness << " " << i;
		// The loop allows equality because bright entries may already sit at 255. Entry 40, about
		// 0.039 linear, lies in the lifted dark part for each brightness tried: at 1.0 it is
		// raised to about 0.098 before the gamma curve.
		EXPECT_GT(LinearToScreenTable[40], plain[40]) << brightness;
	}
}

TEST_F(ColorTables, AccessorsClampTheirInput)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	EXPECT_EQ(1.0f, GammaToLinear(0.95f));
	EXPECT_EQ(0.0f, GammaToLinear(-0.1f));
	EXPECT_EQ(0.0f, GammaToLinear(nan));
	EXPECT_EQ(Gamma22ToLinearTable[128], GammaToLinear(128.0f / 255.0f));
	EXPECT_EQ(1.0f, LinearToGamma(1.5f));
	EXPECT_EQ(0.0f, LinearToGamma(-1.0f));
	EXPECT_EQ(0.0f, LinearToGamma(nan));
	// Exactly 1.0 is not above the limit, so it goes through the last table entry and not the
	// early return.
	EXPECT_EQ(LinearToGamma22Table[255], LinearToGamma(1.0f));

	EXPECT_EQ(0.0f, TextureByteToLinear(-5));
	EXPECT_EQ(1.0f, TextureByteToLinear(300));
	EXPECT_EQ(TextureToLinearTable[77], TextureByteToLinear(77));

	EXPECT_EQ(LinearToTextureTable[0], LinearToTextureByte(-1.0f));
	EXPECT_EQ(LinearToTextureTable[1023], LinearToTextureByte(2.0f));
	EXPECT_EQ(LinearToTextureTable[0], LinearToTextureByte(nan));
	EXPECT_EQ(LinearToTextureTable[511], LinearToTextureByte(0.5f)); // 511.5 truncated
	EXPECT_EQ(LinearToScreenTable[1023], LinearToScreenByte(1e30f));

	EXPECT_FLOAT_EQ(8.0f / 255.0f * 3.0f, ScaleByExponent(3, 3));
	EXPECT_FLOAT_EQ(ScaleByExponent(3, 127), ScaleByExponent(3, 500)); // exponent kept in the table
}

TEST_F(ColorTables, SharedExponentColours)
{
	SharedExpColor rgbe;
	VectorToColorExponent(Vector(300, 10, 10), rgbe);
	// 300 needs one halving to fit a byte, and the other components share that exponent: 10
	// becomes 5. No fraction is cut off, so the way back is exact.
	EXPECT_EQ(150, rgbe.r);
	EXPECT_EQ(5, rgbe.g);
	EXPECT_EQ(5, rgbe.b);
	EXPECT_EQ(1, rgbe.exponent);
	Vector back;
	ColorExponentToVector(rgbe, back);
	EXPECT_FLOAT_EQ(300.0f, back.x);
	EXPECT_FLOAT_EQ(10.0f, back.y);
	EXPECT_FLOAT_EQ(10.0f, back.z);

	struct Case
	{
		float x;
		int e;
	};
	// 200 already fits, 256 is halved once to 128, 1 is doubled seven times to 128, and 1024 is
	// halved three times.
	for (Case c : {Case{0.0f, 0}, Case{200.0f, 0}, Case{256.0f, 1}, Case{1.0f, -7}, Case{1024.0f, 3}})
		EXPECT_EQ(c.e, ColorExponentFor(c.x)) << c.x;

	// Only a strictly larger component replaces the maximum; small colours get negative exponents.
	VectorToColorExponent(Vector(0.5f, 0.25f, 0.5f), rgbe);
	// 0.5 and 0.25 are multiplied by 2^8, giving 128 and 64.
	EXPECT_EQ(-8, rgbe.exponent);
	EXPECT_EQ(128, rgbe.r);
	EXPECT_EQ(64, rgbe.g);
}

TEST_F(ColorTables, SharedExponentBadInputIsBounded)
{
	const float inf = std::numeric_limits<float>::infinity();
	// These would loop for ever without a bound.
	EXPECT_GE(ColorExponentFor(inf), 127);
	EXPECT_LE(ColorExponentFor(-5.0f), -128);
	// NaN compares false with both loop limits, so neither loop runs.
	EXPECT_EQ(0, ColorExponentFor(std::numeric_limits<float>::quiet_NaN()));

	SharedExpColor rgbe;
	VectorToColorExponent(Vector(-3.0f, 200.0f, 1.0f), rgbe);
	EXPECT_EQ(0, rgbe.r); // a negative component does not wrap around to a large byte
	EXPECT_EQ(200, rgbe.g);

	VectorToColorExponent(Vector(inf, 1.0f, 1.0f), rgbe);
	// The search stops at its own bound, the exponent is then clamped to 127, and the still
	// infinite component is capped at 255.
	EXPECT_EQ(127, rgbe.exponent);
	EXPECT_EQ(255, rgbe.r);

	// The exponent clamps at -128; the scale then needs 2^128, which a float cannot hold.
	VectorToColorExponent(Vector(1e-37f, 0.0f, 0.0f), rgbe);
	EXPECT_EQ(-128, rgbe.exponent);
	// 1e-37 would need exponent -130 to reach the usual 127..255; held at -128 it is stored as
	// only 34.
	EXPECT_EQ(static_cast<int>(std::ldexp(1e-37, 128)), rgbe.r);
}

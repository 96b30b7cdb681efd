#include "client/image/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

ResampleInfo Request(const Bytes& src, Bytes& dst, int sw, int sh, int dw, int dh, uint32_t flags = 0)
{
	ResampleInfo info;
	InitResampleRequest(&info);
	info.source = src.data();
	info.destination = dst.data();
	info.sourceWidth = sw;
	info.sourceHeight = sh;
	info.destinationWidth = dw;
	info.destinationHeight = dh;
	info.flags = flags;
	return info;
}

int GammaMean(std::initializer_list<int> values)
{
	double sum = 0;
	for (int v : values)
		sum += std::pow(v / 255.0, 2.2);
	return int(std::pow(sum / double(values.size()), 1 / 2.2) * 255 + 0.5);
}
} // namespace

TEST(Resample, BoxFilterIsTheGammaCorrectMean)
{
	// 4x4 -> 2x2: each output channel is the gamma-correct mean of its 2x2 block.
	Bytes src(4 * 4 * 4), dst(2 * 2 * 4, 0);
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 4; ++x)
		{
			uint8_t* p = &src[(y * 4 + x) * 4];
			p[0] = uint8_t(x * 60 + y * 5), p[1] = uint8_t((x + y) % 2 ? 255 : 0), p[2] = 17, p[3] = uint8_t(x * 50);
		}
	ResampleInfo info = Request(src, dst, 4, 4, 2, 2);
	ASSERT_TRUE(ResampleImage(&info));
	for (int i = 0; i < 2; ++i)
		for (int j = 0; j < 2; ++j)
		{
			auto at = [&](int y, int x, int c) { return int(src[((2 * i + y) * 4 + 2 * j + x) * 4 + c]); };
			const uint8_t* out = &dst[(i * 2 + j) * 4];
			for (int c = 0; c < 3; ++c)
				EXPECT_NEAR(GammaMean({at(0, 0, c), at(0, 1, c), at(1, 0, c), at(1, 1, c)}), out[c], 1)
					<< i << "," << j << " c" << c;
			EXPECT_EQ((at(0, 0, 3) + at(0, 1, 3) + at(1, 0, 3) + at(1, 1, 3) + 2) / 4, out[3]);
		}
	EXPECT_EQ(17, dst[2]);
	EXPECT_EQ(GammaMean({0, 255, 255, 0}), dst[1]);
}

TEST(Resample, EqualSizesRemapGammaAndOtherSizesAreRefused)
{
	const Bytes src = {0, 64, 128, 77, 255, 200, 10, 5};
	Bytes dst(8, 0);
	ResampleInfo info = Request(src, dst, 2, 1, 2, 1);
	ASSERT_TRUE(ResampleImage(&info));
	EXPECT_EQ(src, dst);
	info.sourceGamma = 1.0f;
	ASSERT_TRUE(ResampleImage(&info));
	for (int i = 0; i < 8; ++i)
	{
		const int expect = (i % 4 == 3) ? src[i] : int(std::pow(src[i] / 255.0, 1 / 2.2) * 255 + 0.5);
		EXPECT_NEAR(expect, dst[i], 1) << i;
	}
	EXPECT_EQ(77, dst[3]);

	Bytes big(100 * 100 * 4, 1), out(64 * 64 * 4, 0x5A);
	ResampleInfo npot = Request(big, out, 100, 100, 50, 50);
	EXPECT_FALSE(ResampleImage(&npot));
	ResampleInfo grow = Request(big, out, 4, 4, 8, 4);
	EXPECT_FALSE(ResampleImage(&grow));
	EXPECT_EQ(Bytes(out.size(), 0x5A), out);
}

TEST(Resample, LanczosKeepsFlatImagesFlat)
{
	// 256x128 -> 64x64: ratios 4 and 2, so a temporary 24 x 12 kernel.
	Bytes src(256 * 128 * 4), dst(64 * 64 * 4, 0);
	for (size_t i = 0; i < src.size(); i += 4)
		src[i] = 90, src[i + 1] = 180, src[i + 2] = 30, src[i + 3] = 222;
	ResampleInfo info = Request(src, dst, 256, 128, 64, 64, RSF_LANCZOS);
	ASSERT_TRUE(ResampleImage(&info));
	for (size_t i = 0; i < dst.size(); i += 4)
	{
		ASSERT_NEAR(90, dst[i], 1) << i;
		ASSERT_NEAR(180, dst[i + 1], 1);
		ASSERT_NEAR(30, dst[i + 2], 1);
		ASSERT_NEAR(222, dst[i + 3], 1);
	}
	std::vector<float> w(24 * 12), a(24 * 12);
	BuildLanczosKernel(4, 2, 6, w.data(), a.data());
	double sum = 0;
	for (float v : w)
		sum += v;
	EXPECT_NEAR(1.0, sum, 1e-5);
	EXPECT_NEAR(w[5 * 24 + 11] * 8, a[5 * 24 + 11], 1e-6);
	EXPECT_EQ(0.0f, w[0]); // corners lie outside the radius

	// A sharp edge: Lanczos keeps more contrast next to it than the box does.
	Bytes edge(16 * 16 * 4), box(8 * 8 * 4), lanczos(8 * 8 * 4);
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 16; ++x)
			for (int c = 0; c < 4; ++c)
				edge[(y * 16 + x) * 4 + c] = x < 8 ? 40 : 200;
	ResampleInfo b = Request(edge, box, 16, 16, 8, 8, RSF_CLAMP_X | RSF_CLAMP_Y);
	ResampleInfo l = Request(edge, lanczos, 16, 16, 8, 8, RSF_LANCZOS | RSF_CLAMP_X | RSF_CLAMP_Y);
	ASSERT_TRUE(ResampleImage(&b));
	ASSERT_TRUE(ResampleImage(&l));
	EXPECT_EQ(40, box[(4 * 8 + 3) * 4 + 3]);
	EXPECT_LT(lanczos[(4 * 8 + 3) * 4 + 3], 40); // ringing undershoot in alpha
	EXPECT_NEAR(40, lanczos[(4 * 8 + 0) * 4 + 3], 1);
}

TEST(Resample, AlphaCoverageAndNormalVariants)
{
	// Two 2x2 blocks side by side: alphas 255,255,0,0 and 255,0,0,0.
	Bytes src(4 * 2 * 4, 100), dst(2 * 4, 0);
	const uint8_t alphas[8] = {255, 255, 255, 0, 0, 0, 0, 0};
	for (int i = 0; i < 8; ++i)
		src[i * 4 + 3] = alphas[i];
	ResampleInfo info = Request(src, dst, 4, 2, 2, 1, RSF_ALPHA_COVERAGE);
	ASSERT_TRUE(ResampleImage(&info));
	EXPECT_EQ(255, dst[3]); // coverage 127.5
	EXPECT_EQ(0, dst[7]);   // coverage 63.75, mean error 63.75
	EXPECT_EQ(100, dst[0]);

	// Normal vectors: linear averages around 127, clamped instead of wrapping.
	Bytes n(2 * 2 * 4);
	for (int i = 0; i < 4; ++i)
		n[i * 4] = uint8_t(i < 2 ? 255 : 127), n[i * 4 + 1] = 0, n[i * 4 + 2] = 200, n[i * 4 + 3] = 50;
	Bytes one(4, 0);
	ResampleInfo nv = Request(n, one, 2, 2, 1, 1, RSF_NORMAL_VECTORS);
	nv.colorScale = 2.0f;
	ASSERT_TRUE(ResampleImage(&nv));
	EXPECT_EQ((Bytes{255, 0, 255, 50}), one);
}

TEST(Resample, MipChains)
{
	// 4x2 with level count 0: 4x2, 2x1, 1x1; with level count 2 only the first two.
	Bytes src(4 * 2 * 4, 0);
	for (int i = 0; i < 8; ++i)
		src[i * 4] = uint8_t(i < 4 ? 0 : 255), src[i * 4 + 3] = 255;
	const size_t all = size_t(ImageByteSize(4, 2, IMAGE_FORMAT_RGBA8888, true));
	Bytes chain(all + 4, 0xEE);
	ASSERT_TRUE(BuildMipChain(src.data(), chain.data(), 4, 2, IMAGE_FORMAT_RGBA8888, 2.2f, 2.2f, 0));
	EXPECT_EQ(Bytes(src), Bytes(chain.begin(), chain.begin() + 32));
	EXPECT_EQ(GammaMean({0, 255}), chain[32]);
	EXPECT_EQ(GammaMean({0, 255}), chain[40]);
	EXPECT_EQ(0xEE, chain[all]);
	Bytes two(all, 0xEE);
	ASSERT_TRUE(BuildMipChain(src.data(), two.data(), 4, 2, IMAGE_FORMAT_RGBA8888, 2.2f, 2.2f, 2));
	EXPECT_EQ(0xEE, two[40]);
	// A count below 0 is the first level alone.
	Bytes first(all, 0xEE);
	ASSERT_TRUE(BuildMipChain(src.data(), first.data(), 4, 2, IMAGE_FORMAT_RGBA8888, 2.2f, 2.2f, -3));
	EXPECT_EQ(Bytes(src), Bytes(first.begin(), first.begin() + 32));
	EXPECT_EQ(0xEE, first[32]);

	// Sizes that are not powers of two are filtered by area, not left as scratch.
	Bytes npot(6 * 3 * 4);
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 6; ++x)
		{
			uint8_t* p = &npot[(y * 6 + x) * 4];
			p[0] = uint8_t(x < 3 ? 0 : 255), p[1] = 77, p[2] = 0, p[3] = 255;
		}
	const size_t npotSize = size_t(ImageByteSize(6, 3, IMAGE_FORMAT_RGB888, true));
	ASSERT_EQ(size_t(54 + 9 + 3), npotSize);
	Bytes out(npotSize, 0xEE);
	ASSERT_TRUE(BuildMipChain(npot.data(), out.data(), 6, 3, IMAGE_FORMAT_RGB888, 2.2f, 2.2f, 0));
	const uint8_t mid = uint8_t(GammaMean({0, 255}));
	EXPECT_EQ((Bytes{0, 77, 0, mid, 77, 0, 255, 77, 0}), Bytes(out.begin() + 54, out.begin() + 63));
	EXPECT_EQ((Bytes{mid, 77, 0}), Bytes(out.begin() + 63, out.end()));

	// A DXT1 chain of a 6x3 image: whole blocks at every level.
	Bytes dxt(size_t(ImageByteSize(6, 3, IMAGE_FORMAT_DXT1, true)) + 8, 0xEE);
	EXPECT_EQ(16 + 8 + 8, ImageByteSize(6, 3, IMAGE_FORMAT_DXT1, true));
	ASSERT_TRUE(BuildMipChain(npot.data(), dxt.data(), 6, 3, IMAGE_FORMAT_DXT1, 2.2f, 2.2f, 0));
	EXPECT_EQ(Bytes(8, 0xEE), Bytes(dxt.end() - 8, dxt.end()));

	Bytes wide(64);
	EXPECT_FALSE(BuildMipChain(src.data(), wide.data(), 4, 2, IMAGE_FORMAT_P8, 2.2f, 2.2f, 1));
}

// A gamma a caller gives as 0 or less (or not a number) counts as 1, on either side,
// in the filters, the area reduction of other sizes and the same-size remap.
TEST(Resample, GammaAtMostZeroCountsAsOne)
{
	Bytes src(8 * 4 * 4);
	for (size_t i = 0; i < src.size(); ++i)
		src[i] = uint8_t(i * 37 + 11);
	for (float bad : {0.0f, -2.2f, NAN})
	{
		for (int side = 0; side < 2; ++side)
		{
			const float sourceGamma = side == 0 ? bad : 1.0f, destinationGamma = side == 1 ? bad : 1.0f;
			Bytes expected(4 * 2 * 4, 0), got(4 * 2 * 4, 0);
			ResampleInfo one = Request(src, expected, 8, 4, 4, 2);
			one.sourceGamma = one.destinationGamma = 1.0f;
			ASSERT_TRUE(ResampleImage(&one));
			ResampleInfo info = Request(src, got, 8, 4, 4, 2);
			info.sourceGamma = sourceGamma;
			info.destinationGamma = destinationGamma;
			ASSERT_TRUE(ResampleImage(&info));
			EXPECT_EQ(expected, got) << "gamma " << bad << " on side " << side;

			// 6x4 down to 1x1: the 1x1 level is an area reduction.
			Bytes chainOne(6 * 4 * 4 + 3 * 2 * 4 + 4, 0), chain(chainOne.size(), 0);
			ASSERT_TRUE(BuildMipChain(src.data(), chainOne.data(), 6, 4, IMAGE_FORMAT_RGBA8888, 1.0f, 1.0f, 0));
			ASSERT_TRUE(
				BuildMipChain(src.data(), chain.data(), 6, 4, IMAGE_FORMAT_RGBA8888, sourceGamma, destinationGamma, 0));
			EXPECT_EQ(chainOne, chain) << "gamma " << bad << " on side " << side;

			Bytes remapped(src.size());
			ApplyGammaRemap(src.data(), remapped.data(), 8, 4, sourceGamma, destinationGamma);
			EXPECT_EQ(src, remapped) << "gamma " << bad << " on side " << side;
		}
	}
}

#include "client/image/dxtcompress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "client/image/imageformat.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

const int kGuard = 64;

struct Image
{
	const char* name;
	int w, h;
	Bytes rgba;
};

uint8_t Clamp(double v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v + 0.5)); }

// Smooth gradients, a textured "photo" with noise, and hard-edged stripes that
// do not line up with the blocks; 37 x 19 has partial blocks on two edges.
std::vector<Image> TestImages()
{
	std::vector<Image> images;
	Image gradient{"gradient", 32, 32, {}};
	Image photo{"photo", 37, 19, {}};
	Image stripes{"stripes", 24, 20, {}};
	uint32_t seed = 12345;
	auto noise = [&]()
	{
		seed = seed * 1664525u + 1013904223u;
		return double(seed >> 24) / 255.0 - 0.5;
	};
	for (int y = 0; y < 32; ++y)
		for (int x = 0; x < 32; ++x)
			gradient.rgba.insert(gradient.rgba.end(),
								 {Clamp(x * 8), Clamp(y * 8), Clamp(255 - (x + y) * 4), Clamp(x * 4 + y * 4)});
	for (int y = 0; y < photo.h; ++y)
		for (int x = 0; x < photo.w; ++x)
		{
			const double base = 128 + 60 * std::sin(x * 0.3) * std::cos(y * 0.2);
			photo.rgba.insert(photo.rgba.end(),
							  {Clamp(base + 20 * noise()), Clamp(base * 0.8 + 30 + 20 * noise()),
							   Clamp(200 - base * 0.5 + 20 * noise()), Clamp(128 + 100 * std::sin(x * 0.5 + y * 0.1))});
		}
	// Two colours a block at most, split along diagonals.
	for (int y = 0; y < stripes.h; ++y)
		for (int x = 0; x < stripes.w; ++x)
		{
			const bool on = ((x + y) / 3) % 2 != 0;
			const uint8_t a = uint8_t(((x / 3) % 2) ? 255 : 0);
			if (on)
				stripes.rgba.insert(stripes.rgba.end(), {240, 120, 20, a});
			else
				stripes.rgba.insert(stripes.rgba.end(), {20, 30, 90, a});
		}
	images.push_back(gradient);
	images.push_back(photo);
	images.push_back(stripes);
	return images;
}

// Compresses through ConvertPixelFormat, checking the output stays inside its size.
Bytes Compress(const Bytes& rgba, int w, int h, ImageFormat format)
{
	const size_t size = size_t(ImageByteSize(w, h, format));
	Bytes out(size + kGuard, 0xCC);
	EXPECT_TRUE(ConvertPixelFormat(rgba.data(), IMAGE_FORMAT_RGBA8888, out.data(), format, w, h));
	for (int i = 0; i < kGuard; ++i)
		EXPECT_EQ(0xCC, out[size + i]) << "written past the blocks";
	out.resize(size);
	return out;
}

// Decodes with DecompressBlocks and returns RGBA8888. DXT1 writes no alpha:
// the destination's alpha bytes, filled with 0xCC, must be left alone, and
// read back as opaque.
Bytes Decompress(const Bytes& blocks, int w, int h, ImageFormat format)
{
	DxtSurfaceDesc in, out;
	memset(&in, 0, sizeof(in));
	memset(&out, 0, sizeof(out));
	in.width = uint32_t(w);
	in.height = uint32_t(h);
	in.surface = const_cast<uint8_t*>(blocks.data());
	in.pixelFormat.fourCC = DXT_BLOCK_FOURCC;
	in.pixelFormat.rgbBitCount = GetBlockEncoderOptions(format);
	Bytes bgra(size_t(w) * h * 4 + kGuard, 0xCC);
	EXPECT_TRUE(DecompressBlocks(&in, &out, bgra.data()));
	EXPECT_EQ(w * 4, out.pitch);
	for (int i = 0; i < kGuard; ++i)
		EXPECT_EQ(0xCC, bgra[size_t(w) * h * 4 + i]);
	if (format == IMAGE_FORMAT_DXT1)
		for (int i = 0; i < w * h; ++i)
		{
			EXPECT_EQ(0xCC, bgra[size_t(i) * 4 + 3]) << "alpha written at pixel " << i;
			bgra[size_t(i) * 4 + 3] = 255;
		}
	Bytes rgba(size_t(w) * h * 4);
	ConvertPixelFormat(bgra.data(), IMAGE_FORMAT_BGRA8888, rgba.data(), IMAGE_FORMAT_RGBA8888, w, h);
	return rgba;
}

// Weighted squared colour error, with the weights the format converter uses.
double WeightedError(const Bytes& a, const Bytes& b)
{
	const double w[3] = {0.3086, 0.6094, 0.082};
	double sum = 0;
	for (size_t i = 0; i < a.size(); i += 4)
		for (int c = 0; c < 3; ++c)
			sum += w[c] * w[c] * (double(a[i + c]) - b[i + c]) * (double(a[i + c]) - b[i + c]);
	return sum;
}

// A plain DXT1 encoder for comparison: the corners of each block's bounding
// box as endpoints, each pixel on the nearest of the four colours.
Bytes NaiveDxt1(const Bytes& rgba, int w, int h)
{
	Bytes out;
	for (int by = 0; by < h; by += 4)
		for (int bx = 0; bx < w; bx += 4)
		{
			int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
			for (int p = 0; p < 16; ++p)
			{
				const int x = bx + p % 4, y = by + p / 4;
				if (x >= w || y >= h)
					continue;
				for (int c = 0; c < 3; ++c)
				{
					const int v = rgba[(size_t(y) * w + x) * 4 + c];
					lo[c] = v < lo[c] ? v : lo[c];
					hi[c] = v > hi[c] ? v : hi[c];
				}
			}
			auto pack = [](const int* v) {
				return uint16_t(((v[0] * 31 + 127) / 255) << 11 | ((v[1] * 63 + 127) / 255) << 5 |
								(v[2] * 31 + 127) / 255);
			};
			uint16_t c0 = pack(hi), c1 = pack(lo);
			if (c0 == c1)
				c1 = c0 ? uint16_t(c0 - 1) : 1;
			if (c0 < c1)
				std::swap(c0, c1);
			Bytes block = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), 0, 0, 0, 0};
			Bytes pal(16 * 4);
			ConvertPixelFormat(block.data(), IMAGE_FORMAT_DXT1, pal.data(), IMAGE_FORMAT_RGBA8888, 4, 4);
			block[4] = 0x00, block[5] = 0x55, block[6] = 0xAA, block[7] = 0xFF;
			ConvertPixelFormat(block.data(), IMAGE_FORMAT_DXT1, pal.data(), IMAGE_FORMAT_RGBA8888, 4, 4);
			for (int p = 0; p < 16; ++p)
			{
				const int x = bx + p % 4, y = by + p / 4;
				int best = 0;
				double bestErr = 1e30;
				for (int k = 0; k < 4 && x < w && y < h; ++k)
				{
					const Bytes one(pal.begin() + k * 16, pal.begin() + k * 16 + 4);
					const Bytes src(rgba.begin() + (size_t(y) * w + x) * 4, rgba.begin() + (size_t(y) * w + x) * 4 + 4);
					const double e = WeightedError(one, src);
					if (e < bestErr)
						bestErr = e, best = k;
				}
				block[4 + p / 4] = uint8_t((block[4 + p / 4] & ~(3 << (2 * (p % 4)))) | (best << (2 * (p % 4))));
			}
			out.insert(out.end(), block.begin(), block.end());
		}
	return out;
}

double Rms(const Bytes& a, const Bytes& b, int channel)
{
	double sum = 0;
	for (size_t i = channel; i < a.size(); i += 4)
		sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
	return std::sqrt(sum / double(a.size() / 4));
}
} // namespace

TEST(DxtCompress, RoundTripErrorStaysBounded)
{
	// Bounds per channel on the 0..255 scale: colour for every format, alpha
	// for the two alpha formats (DXT3 stores 4 bits, so its bound is wider).
	struct Format
	{
		ImageFormat f;
		double colorBound;
		double alphaBound;
	} formats[] = {
		{IMAGE_FORMAT_DXT1, 12.0, -1},
		{IMAGE_FORMAT_DXT3, 12.0, 6.0},
		{IMAGE_FORMAT_DXT5, 12.0, 5.0},
	};
	for (const Image& img : TestImages())
	{
		for (const Format& fmt : formats)
		{
			SCOPED_TRACE(std::string(img.name) + " " + GetPixelFormatDesc(fmt.f).m_pName);
			const Bytes blocks = Compress(img.rgba, img.w, img.h, fmt.f);
			const Bytes back = Decompress(blocks, img.w, img.h, fmt.f);
			for (int c = 0; c < 3; ++c)
				EXPECT_LT(Rms(img.rgba, back, c), fmt.colorBound) << "channel " << c;
			if (fmt.alphaBound > 0)
			{
				EXPECT_LT(Rms(img.rgba, back, 3), fmt.alphaBound);
			}
			// The search must do better than plain bounding-box endpoints.
			const Bytes naive = Decompress(NaiveDxt1(img.rgba, img.w, img.h), img.w, img.h, IMAGE_FORMAT_DXT1);
			EXPECT_LT(WeightedError(img.rgba, back), WeightedError(img.rgba, naive));
			// The format converter reads the same palette entries, only expanded by shifting and blended
			// truncating: never above the decoder's value, and at most 8 below it.
			if (fmt.f != IMAGE_FORMAT_DXT3)
			{
				Bytes viaConvert(img.rgba.size());
				ASSERT_TRUE(
					ConvertPixelFormat(blocks.data(), fmt.f, viaConvert.data(), IMAGE_FORMAT_RGBA8888, img.w, img.h));
				int outside = 0;
				for (size_t i = 0; i < back.size(); ++i)
					outside += viaConvert[i] > back[i] || back[i] - viaConvert[i] > 8;
				EXPECT_EQ(outside, 0);
			}
		}
	}
}

TEST(DxtCompress, SolidColourBlocksAreExact)
{
	const uint8_t colors[][3] = {{255, 0, 0}, {255, 255, 255}, {0, 0, 0}, {13, 200, 77}, {132, 127, 129}, {3, 254, 3}};
	for (const auto& c : colors)
	{
		for (ImageFormat f : {IMAGE_FORMAT_DXT1, IMAGE_FORMAT_DXT3, IMAGE_FORMAT_DXT5})
		{
			SCOPED_TRACE(testing::Message()
						 << int(c[0]) << "," << int(c[1]) << "," << int(c[2]) << " " << GetPixelFormatDesc(f).m_pName);
			Bytes rgba;
			for (int i = 0; i < 16; ++i)
				rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
			EXPECT_EQ(rgba, Decompress(Compress(rgba, 4, 4, f), 4, 4, f));
		}
	}
	// Not every level is reachable from two 5-bit endpoints (128 is not); those land on a neighbour.
	for (int v = 0; v < 256; ++v)
	{
		Bytes grey;
		for (int i = 0; i < 16; ++i)
			grey.insert(grey.end(), {uint8_t(v), uint8_t(v), uint8_t(v), 255});
		const Bytes back = Decompress(Compress(grey, 4, 4, IMAGE_FORMAT_DXT5), 4, 4, IMAGE_FORMAT_DXT5);
		for (int c = 0; c < 3; ++c)
			ASSERT_NEAR(v, back[c], 1) << v;
		ASSERT_EQ(Bytes(back.begin(), back.begin() + 4), Bytes(back.end() - 4, back.end()));
	}
	// Pure red goes through the endpoint rule: 0xF800 and 0xF801, three-colour mode, every index 0.
	Bytes red;
	for (int i = 0; i < 16; ++i)
		red.insert(red.end(), {255, 0, 0, 255});
	EXPECT_EQ((Bytes{0x00, 0xF8, 0x01, 0xF8, 0, 0, 0, 0}), Compress(red, 4, 4, IMAGE_FORMAT_DXT1));
	// Pure white the same: 0xFFFF and 0xFFFF + 1, which is written as 0; four-colour mode then, index 0 white.
	Bytes white(16 * 4, 255);
	const Bytes whiteBlock = Compress(white, 4, 4, IMAGE_FORMAT_DXT1);
	EXPECT_EQ((Bytes{0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0}), whiteBlock);
	EXPECT_EQ(white, Decompress(whiteBlock, 4, 4, IMAGE_FORMAT_DXT1));
}

TEST(DxtCompress, PartialBlocksMarkMissingPixels)
{
	// 2x2 of one colour: four samples, and the twelve positions outside the
	// image take index 3 whatever order the endpoints end up in.
	for (const Bytes& colour : {Bytes{10, 20, 30, 255}, Bytes{200, 100, 50, 255}, Bytes{255, 0, 0, 255}})
	{
		Bytes rgba;
		for (int i = 0; i < 4; ++i)
			rgba.insert(rgba.end(), colour.begin(), colour.end());
		const Bytes block = Compress(rgba, 2, 2, IMAGE_FORMAT_DXT1);
		ASSERT_EQ(8u, block.size());
		EXPECT_EQ(0xF0, block[4] & 0xF0);
		EXPECT_EQ(0xF0, block[5] & 0xF0);
		EXPECT_EQ(0xFF, block[6]);
		EXPECT_EQ(0xFF, block[7]);
		EXPECT_EQ(block[4] & 0x0F, block[5] & 0x0F);
		const Bytes back = Decompress(block, 2, 2, IMAGE_FORMAT_DXT1);
		for (int i = 0; i < 16; ++i)
			EXPECT_NEAR(rgba[i], back[i], 1) << i;
	}
}

TEST(DxtCompress, InterpolatedAlphaEdgeCases)
{
	Bytes rgba(16 * 4, 90);
	// Only 0 and 255: exact, eight-value mode with a0 = 255, a1 = 0.
	for (int i = 0; i < 16; ++i)
		rgba[i * 4 + 3] = (i % 3) ? 255 : 0;
	Bytes blocks = Compress(rgba, 4, 4, IMAGE_FORMAT_DXT5);
	EXPECT_EQ(255, blocks[0]);
	EXPECT_EQ(0, blocks[1]);
	EXPECT_EQ(rgba, Decompress(blocks, 4, 4, IMAGE_FORMAT_DXT5));

	// Constant 128: endpoints 128 and 129 in six-value mode, every index 0.
	for (int i = 0; i < 16; ++i)
		rgba[i * 4 + 3] = 128;
	blocks = Compress(rgba, 4, 4, IMAGE_FORMAT_DXT5);
	EXPECT_EQ((Bytes{128, 129, 0, 0, 0, 0, 0, 0}), Bytes(blocks.begin(), blocks.begin() + 8));

	// Constant 255: its second end, 256, is written as 0, every index 0; read in the eight-value
	// mode that gives, index 0 is still 255.
	for (int i = 0; i < 16; ++i)
		rgba[i * 4 + 3] = 255;
	blocks = Compress(rgba, 4, 4, IMAGE_FORMAT_DXT5);
	EXPECT_EQ((Bytes{255, 0, 0, 0, 0, 0, 0, 0}), Bytes(blocks.begin(), blocks.begin() + 8));
	EXPECT_EQ(rgba, Decompress(blocks, 4, 4, IMAGE_FORMAT_DXT5));

	// Eight evenly spaced levels fit the eight-value ramp exactly.
	const uint8_t ramp[8] = {0, 36, 73, 109, 146, 182, 219, 255};
	for (int i = 0; i < 16; ++i)
		rgba[i * 4 + 3] = ramp[i % 8];
	EXPECT_EQ(rgba, Decompress(Compress(rgba, 4, 4, IMAGE_FORMAT_DXT5), 4, 4, IMAGE_FORMAT_DXT5));
}

TEST(DxtCompress, SourceLayoutsCompressAlike)
{
	// RGB888 is read three bytes a pixel; BGRA and BGRX give what RGBA gives.
	const Image img = TestImages()[1];
	Bytes opaque = img.rgba;
	for (size_t i = 3; i < opaque.size(); i += 4)
		opaque[i] = 255;
	const int w = img.w, h = img.h;
	Bytes rgb(size_t(w) * h * 3), bgra(opaque.size()), bgrx(opaque.size());
	ASSERT_TRUE(ConvertPixelFormat(opaque.data(), IMAGE_FORMAT_RGBA8888, rgb.data(), IMAGE_FORMAT_RGB888, w, h));
	ASSERT_TRUE(ConvertPixelFormat(img.rgba.data(), IMAGE_FORMAT_RGBA8888, bgra.data(), IMAGE_FORMAT_BGRA8888, w, h));
	ASSERT_TRUE(ConvertPixelFormat(img.rgba.data(), IMAGE_FORMAT_RGBA8888, bgrx.data(), IMAGE_FORMAT_BGRA8888, w, h));
	const int64_t size = ImageByteSize(w, h, IMAGE_FORMAT_DXT5);
	for (ImageFormat f : {IMAGE_FORMAT_DXT1, IMAGE_FORMAT_DXT5})
	{
		const Bytes expect = Compress(opaque, w, h, f);
		Bytes fromRgb(size_t(size) + kGuard, 0xCC), fromBgrx(size_t(size), 0);
		ASSERT_TRUE(ConvertPixelFormat(rgb.data(), IMAGE_FORMAT_RGB888, fromRgb.data(), f, w, h));
		EXPECT_EQ(expect, Bytes(fromRgb.begin(), fromRgb.begin() + int64_t(expect.size())));
		EXPECT_EQ(0xCC, fromRgb[size_t(size)]);
		// BGRX ignores the fourth byte: the result is the opaque one.
		ASSERT_TRUE(ConvertPixelFormat(bgrx.data(), IMAGE_FORMAT_BGRX8888, fromBgrx.data(), f, w, h));
		EXPECT_EQ(expect, Bytes(fromBgrx.begin(), fromBgrx.begin() + int64_t(expect.size())));
		Bytes fromBgra(expect.size());
		ASSERT_TRUE(ConvertPixelFormat(bgra.data(), IMAGE_FORMAT_BGRA8888, fromBgra.data(), f, w, h));
		EXPECT_EQ(Compress(img.rgba, w, h, f), fromBgra);
	}
}

TEST(DxtCompress, AlphaReferenceLeavesPixelsOut)
{
	// Flag 2: pixels whose alpha is not above the reference become transparent (index 3, three-colour mode).
	Bytes rgba;
	for (int i = 0; i < 16; ++i)
		rgba.insert(rgba.end(), {200, 100, 50, uint8_t(i < 8 ? 100 : 255)});
	DxtSurfaceDesc in, out;
	memset(&in, 0, sizeof(in));
	memset(&out, 0, sizeof(out));
	in.width = in.height = 4;
	in.pitch = 16;
	in.surface = rgba.data();
	in.pixelFormat.flags = DXTPF_RGB | DXTPF_ALPHAPIXELS;
	in.pixelFormat.rgbBitCount = 32;
	in.pixelFormat.redMask = 0xFF, in.pixelFormat.greenMask = 0xFF00, in.pixelFormat.blueMask = 0xFF0000;
	in.pixelFormat.alphaMask = 0xFF000000;
	const float weights[3] = {1, 1, 1};
	uint8_t block[8];
	SetAlphaReference(128);
	ASSERT_TRUE(CompressBlocks(&in, nullptr, &out, block, DXT_ENCODE_ALPHA_REFERENCE, weights));
	SetAlphaReference(0);
	EXPECT_EQ(DXT_BLOCK_FOURCC, out.pixelFormat.fourCC);
	EXPECT_EQ(uint32_t(DXT_ENCODE_ALPHA_REFERENCE), out.pixelFormat.rgbBitCount) << "the encoder flags, whole";
	EXPECT_EQ(4u, out.width);
	EXPECT_LE(block[0] | (block[1] << 8), block[2] | (block[3] << 8));
	EXPECT_EQ((Bytes{0xFF, 0xFF}), Bytes(block + 4, block + 6));
	EXPECT_NE(0xFF, block[6]);

	// A descriptor it cannot read is refused.
	in.pixelFormat.rgbBitCount = 12;
	EXPECT_FALSE(CompressBlocks(&in, nullptr, &out, block, 0, weights));
}

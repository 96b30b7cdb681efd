#include "client/image/imageformat.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;
}

TEST(ImageFormat, ByteSizes)
{
	struct Case
	{
		int w, h;
		ImageFormat f;
		bool mips;
		int64_t bytes;
	} cases[] = {
		{1, 1, IMAGE_FORMAT_DXT1, false, 8},
		{2, 8, IMAGE_FORMAT_DXT5, false, 32},
		{4, 4, IMAGE_FORMAT_RGBA8888, true, 64 + 16 + 4},
		// Edges that are not a multiple of 4 still take whole blocks.
		{5, 5, IMAGE_FORMAT_DXT1, false, 4 * 8},
		{6, 1, IMAGE_FORMAT_DXT3, false, 2 * 16},
		{8, 8, IMAGE_FORMAT_DXT1, true, 32 + 8 + 8 + 8},
		{4, 2, IMAGE_FORMAT_RGB888, true, 24 + 6 + 3},
		{16, 16, IMAGE_FORMAT_DXT1_ONEBITALPHA, false, 0},
		{65535, 65535, IMAGE_FORMAT_RGBA16161616, false, int64_t(65535) * 65535 * 8},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.bytes, ImageByteSize(c.w, c.h, c.f, c.mips)) << c.w << "x" << c.h << " " << int(c.f);
	EXPECT_EQ(64 + 16 + 4, UncompressedChainSize(4, 4, IMAGE_FORMAT_RGBA8888, 10));
	EXPECT_EQ(64 + 16, UncompressedChainSize(4, 4, IMAGE_FORMAT_RGBA8888, 2));
	EXPECT_EQ(0, UncompressedChainSize(4, 4, IMAGE_FORMAT_RGBA8888, 0));
	EXPECT_STREQ("IMAGE_FORMAT_UVLX8888", GetPixelFormatDesc(IMAGE_FORMAT_UVLX8888).m_pName);
	EXPECT_STREQ("BGRA5551", GetPixelFormatDesc(IMAGE_FORMAT_BGRA5551).m_pName);
}

TEST(ImageFormat, RowEncodersAndDecoders)
{
	// One RGBA8888 pixel encoded, then decoded back.
	struct Case
	{
		ImageFormat f;
		Bytes rgba;
		Bytes encoded;
		Bytes decoded;
	} cases[] = {
		{IMAGE_FORMAT_ABGR8888, {1, 2, 3, 4}, {4, 3, 2, 1}, {1, 2, 3, 4}},
		{IMAGE_FORMAT_ARGB8888, {1, 2, 3, 4}, {4, 1, 2, 3}, {1, 2, 3, 4}},
		{IMAGE_FORMAT_BGRA8888, {1, 2, 3, 4}, {3, 2, 1, 4}, {1, 2, 3, 4}},
		{IMAGE_FORMAT_BGR888, {1, 2, 3, 4}, {3, 2, 1}, {1, 2, 3, 255}},
		{IMAGE_FORMAT_RGB888, {1, 2, 3, 4}, {1, 2, 3}, {1, 2, 3, 255}},
		{IMAGE_FORMAT_I8, {100, 100, 100, 9}, {100}, {100, 100, 100, 255}},
		{IMAGE_FORMAT_I8, {255, 255, 255, 9}, {255}, {255, 255, 255, 255}},
		{IMAGE_FORMAT_IA88, {0, 255, 0, 9}, {149, 9}, {149, 149, 149, 9}},
		{IMAGE_FORMAT_A8, {1, 2, 3, 77}, {77}, {255, 255, 255, 77}},
		{IMAGE_FORMAT_UV88, {10, 20, 30, 40}, {10, 20}, {10, 20, 0, 0}},
		{IMAGE_FORMAT_UVWQ8888, {10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}},
		{IMAGE_FORMAT_RGB888_BLUESCREEN, {10, 20, 30, 0}, {0, 0, 255}, {0, 0, 0, 0}},
		{IMAGE_FORMAT_RGB888_BLUESCREEN, {10, 20, 30, 1}, {10, 20, 30}, {10, 20, 30, 255}},
		{IMAGE_FORMAT_BGR888_BLUESCREEN, {10, 20, 30, 0}, {255, 0, 0}, {0, 0, 0, 0}},
		// 5- and 6-bit fields widen by repeating their top bits.
		{IMAGE_FORMAT_BGR565, {255, 255, 255, 0}, {0xFF, 0xFF}, {255, 255, 255, 255}},
		{IMAGE_FORMAT_BGR565, {0x84, 0x82, 0x08, 0}, {0x01, 0x84}, {0x84, 0x82, 0x08, 255}},
		{IMAGE_FORMAT_BGRX5551, {255, 0, 8, 255}, {0x01, 0x7C}, {255, 0, 8, 255}},
		{IMAGE_FORMAT_BGRA5551, {255, 0, 8, 127}, {0x01, 0x7C}, {255, 0, 8, 0}},
		{IMAGE_FORMAT_BGRA5551, {255, 0, 8, 128}, {0x01, 0xFC}, {255, 0, 8, 255}},
		// Four-bit fields widen without filling the low bits.
		{IMAGE_FORMAT_BGRA4444, {0xFF, 0x10, 0x20, 0x30}, {0x12, 0x3F}, {0xF0, 0x10, 0x20, 0x30}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(GetPixelFormatDesc(c.f).m_pName);
		ImageRowConverterFn enc = RowEncoderFor(c.f), dec = RowDecoderFor(c.f);
		ASSERT_TRUE(enc && dec);
		Bytes encoded(c.encoded.size());
		enc(c.rgba.data(), encoded.data(), 1);
		EXPECT_EQ(c.encoded, encoded);
		Bytes decoded(4);
		dec(encoded.data(), decoded.data(), 1);
		EXPECT_EQ(c.decoded, decoded);
	}
	for (ImageFormat f : {IMAGE_FORMAT_RGB565, IMAGE_FORMAT_P8, IMAGE_FORMAT_DXT1, IMAGE_FORMAT_RGBA16161616F})
		EXPECT_TRUE(!RowEncoderFor(f) && !RowDecoderFor(f)) << int(f);
}

TEST(ImageFormat, ConvertRowsStridesAndWideImages)
{
	// BGRX8888 leaves the fourth byte of every destination pixel as it was.
	const Bytes rgb = {1, 2, 3, 4, 5, 6};
	Bytes bgrx(8, 0xEE);
	ASSERT_TRUE(ConvertPixelFormat(rgb.data(), IMAGE_FORMAT_RGB888, bgrx.data(), IMAGE_FORMAT_BGRX8888, 2, 1));
	EXPECT_EQ((Bytes{3, 2, 1, 0xEE, 6, 5, 4, 0xEE}), bgrx);

	// Intensity is the weighted sum with single-precision weights, truncated: grey 37 sums to
	// 36.99999 and comes out 36, grey 38 stays 38; IA88 keeps the alpha beside it.
	const Bytes greys = {37, 37, 37, 255, 38, 38, 38, 200, 255, 0, 0, 9};
	Bytes i8(3), ia(6), back(12);
	ASSERT_TRUE(ConvertPixelFormat(greys.data(), IMAGE_FORMAT_RGBA8888, i8.data(), IMAGE_FORMAT_I8, 3, 1));
	ASSERT_TRUE(ConvertPixelFormat(greys.data(), IMAGE_FORMAT_RGBA8888, ia.data(), IMAGE_FORMAT_IA88, 3, 1));
	EXPECT_EQ((Bytes{36, 38, 76}), i8);
	EXPECT_EQ((Bytes{36, 255, 38, 200, 76, 9}), ia);
	ASSERT_TRUE(ConvertPixelFormat(i8.data(), IMAGE_FORMAT_I8, back.data(), IMAGE_FORMAT_RGBA8888, 3, 1));
	EXPECT_EQ((Bytes{36, 36, 36, 255, 38, 38, 38, 255, 76, 76, 76, 255}), back);

	// Strides: two rows of one pixel with padding on both sides.
	const Bytes src = {1, 2, 3, 4, 9, 9, 5, 6, 7, 8, 9, 9};
	Bytes dst(10, 0);
	ASSERT_TRUE(ConvertPixelFormat(src.data(), IMAGE_FORMAT_RGBA8888, dst.data(), IMAGE_FORMAT_BGR888, 1, 2, 6, 5));
	EXPECT_EQ((Bytes{3, 2, 1, 0, 0, 7, 6, 5, 0, 0}), dst);

	// Rows wider than the scratch row convert whole.
	const int wide = 5000;
	Bytes row(size_t(wide) * 3);
	for (int i = 0; i < wide; ++i)
		row[i * 3] = uint8_t(i), row[i * 3 + 1] = uint8_t(i >> 8), row[i * 3 + 2] = 7;
	Bytes out(size_t(wide) * 4 + 4, 0xAA);
	ASSERT_TRUE(ConvertPixelFormat(row.data(), IMAGE_FORMAT_RGB888, out.data(), IMAGE_FORMAT_ARGB8888, wide, 1));
	for (int i = 0; i < wide; i += 997)
		EXPECT_EQ((Bytes{255, uint8_t(i), uint8_t(i >> 8), 7}), Bytes(&out[i * 4], &out[i * 4 + 4])) << i;
	EXPECT_EQ((Bytes{255, uint8_t(4999), uint8_t(4999 >> 8), 7}), Bytes(&out[4999 * 4], &out[5000 * 4]));
	EXPECT_EQ(0xAA, out[wide * 4]);
}

TEST(ImageFormat, ConvertRefusesPairingsWithoutAPath)
{
	Bytes src(64, 0x11), dst(64, 0x22);
	struct Case
	{
		ImageFormat from, to;
		int srcStride;
	} refused[] = {
		{IMAGE_FORMAT_RGB565, IMAGE_FORMAT_RGBA8888, 0},
		{IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_P8, 0},
		{IMAGE_FORMAT_RGBA16161616F, IMAGE_FORMAT_RGBA8888, 0},
		{IMAGE_FORMAT_DXT3, IMAGE_FORMAT_RGBA8888, 0},
		{IMAGE_FORMAT_DXT1, IMAGE_FORMAT_DXT5, 0},
		{IMAGE_FORMAT_DXT1, IMAGE_FORMAT_I8, 0},
		{IMAGE_FORMAT_I8, IMAGE_FORMAT_DXT1, 0},
		{IMAGE_FORMAT_DXT1_ONEBITALPHA, IMAGE_FORMAT_RGBA8888, 0},
		{IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_DXT1_ONEBITALPHA, 0},
		{IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_DXT1, 16},
		{IMAGE_FORMAT_DXT1, IMAGE_FORMAT_RGBA8888, 16},
	};
	for (const Case& c : refused)
	{
		EXPECT_FALSE(ConvertPixelFormat(src.data(), c.from, dst.data(), c.to, 4, 4, c.srcStride, 0))
			<< int(c.from) << " -> " << int(c.to);
		EXPECT_EQ(Bytes(64, 0x22), dst);
	}
	// Same-format copies: DXT1_ONEBITALPHA has no size, so nothing moves.
	EXPECT_TRUE(
		ConvertPixelFormat(src.data(), IMAGE_FORMAT_DXT1_ONEBITALPHA, dst.data(), IMAGE_FORMAT_DXT1_ONEBITALPHA, 4, 4));
	EXPECT_EQ(Bytes(64, 0x22), dst);
	EXPECT_TRUE(ConvertPixelFormat(src.data(), IMAGE_FORMAT_RGB565, dst.data(), IMAGE_FORMAT_RGB565, 4, 4));
	EXPECT_EQ(Bytes(32, 0x11), Bytes(dst.begin(), dst.begin() + 32));
	EXPECT_EQ(0x22, dst[32]);
}

TEST(ImageFormat, DecodesDxtBlocksIntoEveryLayout)
{
	// c0 == c1 (pure red): three-colour mode. Row 0 uses indices 0, 1, 2, 3.
	const Bytes block = {0x00, 0xF8, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};
	Bytes rgba(16 * 4, 0);
	ASSERT_TRUE(ConvertPixelFormat(block.data(), IMAGE_FORMAT_DXT1, rgba.data(), IMAGE_FORMAT_RGBA8888, 4, 4));
	// The converter expands by shifting only: red 31 is 248.
	EXPECT_EQ((Bytes{248, 0, 0, 255, 248, 0, 0, 255, 248, 0, 0, 255, 0, 255, 255, 0}),
			  Bytes(rgba.begin(), rgba.begin() + 16));

	Bytes rgb(16 * 3);
	ASSERT_TRUE(ConvertPixelFormat(block.data(), IMAGE_FORMAT_DXT1, rgb.data(), IMAGE_FORMAT_RGB888, 4, 4));
	EXPECT_EQ((Bytes{248, 0, 0, 0, 255, 255}), Bytes(rgb.begin() + 6, rgb.begin() + 12));

	Bytes p565(16 * 2);
	ASSERT_TRUE(ConvertPixelFormat(block.data(), IMAGE_FORMAT_DXT1, p565.data(), IMAGE_FORMAT_BGR565, 4, 4));
	EXPECT_EQ((Bytes{0x00, 0xF8}), Bytes(p565.begin(), p565.begin() + 2));

	// DXT5 with alpha endpoints 255 and 0 (eight-value mode); first pixel index 1 -> 0.
	const Bytes dxt5 = {255, 0, 0x01, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
	Bytes bgra(16 * 4);
	ASSERT_TRUE(ConvertPixelFormat(dxt5.data(), IMAGE_FORMAT_DXT5, bgra.data(), IMAGE_FORMAT_BGRA8888, 4, 4));
	EXPECT_EQ((Bytes{248, 252, 248, 0, 248, 252, 248, 255}), Bytes(bgra.begin(), bgra.begin() + 8));
	Bytes p4444(16 * 2);
	ASSERT_TRUE(ConvertPixelFormat(dxt5.data(), IMAGE_FORMAT_DXT5, p4444.data(), IMAGE_FORMAT_BGRA4444, 4, 4));
	EXPECT_EQ((Bytes{0xFF, 0x0F, 0xFF, 0xFF}), Bytes(p4444.begin(), p4444.begin() + 4));

	// A 2x2 texture writes exactly its four pixels; a 5x5 one reads its four blocks.
	Bytes small(4 * 4 + 4, 0xAB);
	ASSERT_TRUE(ConvertPixelFormat(block.data(), IMAGE_FORMAT_DXT1, small.data(), IMAGE_FORMAT_RGBA8888, 2, 2));
	EXPECT_EQ((Bytes{248, 0, 0, 255}), Bytes(small.begin() + 8, small.begin() + 12));
	EXPECT_EQ(Bytes(4, 0xAB), Bytes(small.begin() + 16, small.end()));
	Bytes four(32, 0);
	for (int b = 0; b < 4; ++b)
		four[b * 8 + 1] = four[b * 8 + 3] = uint8_t(0x10 * (b + 1)); // distinct colour per block, index 0
	Bytes five(25 * 4 + 4, 0xAB);
	ASSERT_TRUE(ConvertPixelFormat(four.data(), IMAGE_FORMAT_DXT1, five.data(), IMAGE_FORMAT_RGBA8888, 5, 5));
	EXPECT_EQ(0x10, five[0]);               // first block: red 2
	EXPECT_EQ(0x20, five[(0 * 5 + 4) * 4]); // top-right pixel from the second block: red 4
	EXPECT_EQ(0x40, five[(4 * 5 + 4) * 4]); // bottom-right pixel from the fourth block: red 8
	EXPECT_EQ(Bytes(4, 0xAB), Bytes(five.end() - 4, five.end()));
}

TEST(ImageFormat, MipChainLevelsAndSizes)
{
	const struct
	{
		int w, h, levels;
	} counts[] = {{256, 64, 9}, {1, 1, 1}, {3, 1, 2}, {0, 5, 0}, {5, -1, 0}, {1, 1024, 11}};
	for (const auto& c : counts)
		EXPECT_EQ(CountMipLevels(c.w, c.h), c.levels) << c.w << "x" << c.h;

	const struct
	{
		int w, h, level, outW, outH;
	} shrinks[] = {{256, 64, 3, 32, 8}, {4, 1, 5, 1, 1}, {256, 64, 0, 256, 64}, {256, 64, -2, 256, 64}, {7, 3, 1, 3, 1}};
	for (const auto& c : shrinks)
	{
		int w = c.w, h = c.h;
		ShrinkToMipLevel(w, h, c.level);
		EXPECT_EQ(w, c.outW) << c.w << "x" << c.h << " level " << c.level;
		EXPECT_EQ(h, c.outH) << c.w << "x" << c.h << " level " << c.level;
	}
}

TEST(ImageFormat, PixelStoresKeepTopBitsAndAlphaStoresKeepTheRest)
{
	const DecodedColor colour{0xFF, 0x80, 0x01, 0x7F};
	auto word = [](const uint8_t* p) { return p[0] | (p[1] << 8); };
	uint8_t p[4] = {};
	const struct
	{
		ImageFormat format;
		int bits;
	} words[] = {{IMAGE_FORMAT_BGR565, 0x041F}, {IMAGE_FORMAT_BGRA5551, 0x021F}, {IMAGE_FORMAT_BGRA4444, 0x708F}};
	for (const auto& c : words)
	{
		StoreColor(c.format, p, colour);
		EXPECT_EQ(word(p), c.bits) << c.format;
	}
	StoreColor(IMAGE_FORMAT_RGBA8888, p, colour);
	EXPECT_EQ((Bytes{0x01, 0x80, 0xFF, 0x7F}), Bytes(p, p + 4));

	// Alpha alone: the colour bits stay.
	const struct
	{
		ImageFormat format;
		int before, alpha, after;
	} alphas[] = {
		{IMAGE_FORMAT_BGRA5551, 0x7FFF, 0x80, 0xFFFF},
		{IMAGE_FORMAT_BGRA5551, 0x7FFF, 0x7F, 0x7FFF},
		{IMAGE_FORMAT_BGRX5551, 0x1234, 0xFF, 0x9234},
		{IMAGE_FORMAT_BGRA4444, 0xF123, 0x5F, 0x5123},
		{IMAGE_FORMAT_BGR565, 0xABCD, 0x00, 0xABCD},
	};
	for (const auto& c : alphas)
	{
		p[0] = uint8_t(c.before), p[1] = uint8_t(c.before >> 8);
		StoreAlpha(c.format, p, DecodedColor{0, 0, 0, uint8_t(c.alpha)});
		EXPECT_EQ(word(p), c.after) << c.format << " alpha " << c.alpha;
	}
	uint8_t bgra[4] = {1, 2, 3, 4};
	StoreAlpha(IMAGE_FORMAT_BGRA8888, bgra, DecodedColor{9, 9, 9, 200});
	EXPECT_EQ((Bytes{1, 2, 3, 200}), Bytes(bgra, bgra + 4));
}

TEST(ImageFormat, HalvingChecksSizesAndFormats)
{
	// 4x2 RGBA -> 2x1: each output averages a 2x2 square.
	Bytes src(4 * 2 * 4);
	for (size_t i = 0; i < src.size(); ++i)
		src[i] = uint8_t(i * 4);
	Bytes dst(2 * 4, 0);
	ASSERT_TRUE(HalveImage(src.data(), dst.data(), IMAGE_FORMAT_RGBA8888, 4, 2, 2, 1));
	EXPECT_EQ((Bytes{40, 44, 48, 52, 72, 76, 80, 84}), dst);

	// A single column and a 1x1 image stay inside the source.
	const Bytes column = {10, 20, 30, 41};
	Bytes half(2, 0);
	ASSERT_TRUE(HalveImage(column.data(), half.data(), IMAGE_FORMAT_I8, 1, 4, 1, 2));
	EXPECT_EQ((Bytes{15, 35}), half);
	Bytes one(1, 0);
	ASSERT_TRUE(HalveImage(column.data(), one.data(), IMAGE_FORMAT_I8, 1, 1, 1, 1));
	EXPECT_EQ(10, one[0]);
	// An empty size has nothing to halve: done, nothing written.
	EXPECT_TRUE(HalveImage(column.data(), one.data(), IMAGE_FORMAT_I8, 0, 4, 1, 2));
	EXPECT_TRUE(HalveImage(column.data(), one.data(), IMAGE_FORMAT_I8, 1, 4, 1, -1));
	EXPECT_EQ(10, one[0]);

	// Odd sizes: 5x3 RGB888 -> 2x1 drops the last column and row.
	Bytes odd(5 * 3 * 3, 100);
	Bytes oddOut(2 * 3, 0);
	ASSERT_TRUE(HalveImage(odd.data(), oddOut.data(), IMAGE_FORMAT_RGB888, 5, 3, 2, 1));
	EXPECT_EQ(Bytes(6, 100), oddOut);

	// Other sizes (4-byte and 1-byte formats): each output averages the 2x2 square whose corner is
	// at the scaled place, (int)(4 / 3 x i) here; a square at the edge repeats the last row or column.
	Bytes grid(16);
	for (int i = 0; i < 16; ++i)
		grid[i] = uint8_t(10 * i);
	Bytes scaled(9, 0);
	ASSERT_TRUE(HalveImage(grid.data(), scaled.data(), IMAGE_FORMAT_I8, 4, 4, 3, 3));
	EXPECT_EQ((Bytes{25, 35, 45, 65, 75, 85, 105, 115, 125}), scaled);
	// A row of one pixel: each output is the mean of the two at twice its place (the edge repeating).
	const Bytes pair = {10, 30};
	Bytes wider(3, 0);
	ASSERT_TRUE(HalveImage(pair.data(), wider.data(), IMAGE_FORMAT_I8, 2, 1, 3, 1));
	EXPECT_EQ((Bytes{20, 30, 30}), wider);

	// The 3-byte halving takes the square at twice the place at any size.
	const Bytes rgbRow = {0, 0, 0, 20, 20, 20, 40, 40, 40, 60, 60, 60, 80, 80, 80, 100, 100, 100};
	Bytes rgbOut(2 * 3, 0);
	ASSERT_TRUE(HalveImage(rgbRow.data(), rgbOut.data(), IMAGE_FORMAT_RGB888, 3, 2, 2, 1));
	EXPECT_EQ((Bytes{40, 40, 40, 70, 70, 70}), rgbOut);

	// Formats whose halving does nothing report success and leave the destination; the others fail.
	for (ImageFormat format : {IMAGE_FORMAT_ABGR8888, IMAGE_FORMAT_BGR888, IMAGE_FORMAT_BGR888_BLUESCREEN,
							   IMAGE_FORMAT_RGB565, IMAGE_FORMAT_IA88, IMAGE_FORMAT_A8, IMAGE_FORMAT_BGR565,
							   IMAGE_FORMAT_BGRX5551, IMAGE_FORMAT_BGRA4444, IMAGE_FORMAT_BGRA5551})
	{
		Bytes untouched(64, 0x33);
		EXPECT_TRUE(HalveImage(src.data(), untouched.data(), format, 4, 2, 2, 1)) << int(format);
		EXPECT_EQ(Bytes(64, 0x33), untouched) << int(format);
	}
	for (ImageFormat format : {IMAGE_FORMAT_DXT1, IMAGE_FORMAT_P8, IMAGE_FORMAT_RGBA16161616F})
	{
		Bytes untouched(64, 0x33);
		EXPECT_FALSE(HalveImage(src.data(), untouched.data(), format, 4, 4, 2, 2)) << int(format);
		EXPECT_EQ(Bytes(64, 0x33), untouched) << int(format);
	}
}

TEST(ImageFormat, RotationsAndFlipsOfSquares)
{
	for (int size : {3, 4})
	{
		SCOPED_TRACE(size);
		Bytes img(size_t(size * size) * 2);
		for (int i = 0; i < size * size; ++i)
			img[i * 2] = uint8_t(i), img[i * 2 + 1] = uint8_t(100 + i);
		auto px = [&](const Bytes& b, int r, int c)
		{ return Bytes(&b[(r * size + c) * 2], &b[(r * size + c) * 2 + 2]); };

		Bytes left(img.size()), inPlace = img;
		ASSERT_TRUE(RotateSquareLeft(img.data(), left.data(), size, IMAGE_FORMAT_IA88));
		ASSERT_TRUE(RotateSquareLeft(inPlace.data(), inPlace.data(), size, IMAGE_FORMAT_IA88));
		EXPECT_EQ(left, inPlace);
		Bytes half(img.size());
		ASSERT_TRUE(RotateSquareHalfTurn(img.data(), half.data(), size, IMAGE_FORMAT_IA88));
		Bytes flipped = img, mirrored = img, transposed = img;
		ASSERT_TRUE(FlipSquareVertical(flipped.data(), flipped.data(), size, IMAGE_FORMAT_IA88));
		ASSERT_TRUE(MirrorSquareHorizontal(mirrored.data(), mirrored.data(), size, IMAGE_FORMAT_IA88));
		ASSERT_TRUE(TransposeSquare(transposed.data(), size, IMAGE_FORMAT_IA88));
		for (int r = 0; r < size; ++r)
			for (int c = 0; c < size; ++c)
			{
				EXPECT_EQ(px(img, c, size - 1 - r), px(left, r, c)) << r << "," << c;
				EXPECT_EQ(px(img, size - 1 - r, size - 1 - c), px(half, r, c));
				EXPECT_EQ(px(img, size - 1 - r, c), px(flipped, r, c));
				EXPECT_EQ(px(img, r, size - 1 - c), px(mirrored, r, c));
				EXPECT_EQ(px(img, c, r), px(transposed, r, c));
			}
	}
	Bytes block(16);
	EXPECT_FALSE(RotateSquareLeft(block.data(), block.data(), 4, IMAGE_FORMAT_DXT1));
	EXPECT_FALSE(TransposeSquare(block.data(), 4, IMAGE_FORMAT_DXT5));
	// Eight-byte pixels fit the rotation's temporary.
	Bytes wide(2 * 2 * 8);
	for (size_t i = 0; i < wide.size(); ++i)
		wide[i] = uint8_t(i);
	Bytes wideOut(wide.size());
	ASSERT_TRUE(RotateSquareLeft(wide.data(), wideOut.data(), 2, IMAGE_FORMAT_RGBA16161616));
	EXPECT_EQ(Bytes(wide.begin() + 8, wide.begin() + 16), Bytes(wideOut.begin(), wideOut.begin() + 8));
}

TEST(ImageFormat, NormalMaps)
{
	// Signed encodings: 255 stays positive instead of wrapping to -128.
	const Bytes rgba = {255, 0, 127, 200, 128, 254, 1, 9};
	Bytes uv(4), uvlx(8), uvwq(8);
	NormalToSignedUV(rgba.data(), uv.data(), 2, 1);
	NormalToSignedUVLX(rgba.data(), uvlx.data(), 2, 1);
	NormalToSignedUVWQ(rgba.data(), uvwq.data(), 2, 1);
	EXPECT_EQ((Bytes{127, uint8_t(-127), 1, 127}), uv);
	EXPECT_EQ((Bytes{127, uint8_t(-127), 200, 255, 1, 127, 9, 255}), uvlx);
	EXPECT_EQ((Bytes{127, uint8_t(-127), 0, 73, 1, 127, uint8_t(-126), uint8_t(-118)}), uvwq);

	// A flat height field points straight up; a ramp rising to the right tilts the normal left.
	Bytes flat(4 * 4 * 2, 50), normals(4 * 4 * 4);
	for (int i = 0; i < 16; ++i)
		flat[i * 2 + 1] = uint8_t(i);
	HeightToNormalMap(flat.data(), 4, 4, normals.data(), 1.0f);
	EXPECT_EQ((Bytes{128, 128, 254, 5}), Bytes(normals.begin() + 20, normals.begin() + 24));
	Bytes ramp(4 * 4 * 2, 0);
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			ramp[(r * 4 + c) * 2] = uint8_t(c * 60);
	HeightToNormalMap(ramp.data(), 4, 4, normals.data(), 4.0f);
	EXPECT_LT(normals[0], 128);
	EXPECT_EQ(128, normals[1]);

	Bytes n = {228, 128, 228, 7};
	RenormalizeNormalMap(n.data(), 1);
	EXPECT_EQ((Bytes{217, 128, 217, 7}), n);
}

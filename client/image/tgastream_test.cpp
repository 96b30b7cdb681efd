/*
 * Feeds raw RGBA pixels to ReadTgaStreamRow and checks the packed bytes that come back. Row does
 * the set-up for the layout test: two known pixels in, one encoded row out, with filler bytes
 * behind it. The other tests fill their own buffers, to cover greys whose weighted sum rounds down
 * and the inputs that must be refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "client/image/tga.h"

namespace
{
// Two pixels: an opaque grey and a half-transparent orange.
const uint8_t kPixels[8] = {100, 100, 100, 255, 200, 100, 50, 128};

std::vector<uint8_t> Row(ImageFormat target, bool* ok)
{
	CByteBuffer buffer;
	buffer.Put(kPixels, sizeof(kPixels));
	// The widest target needs 8 bytes for two pixels, so at least half of the 0xEE filler must
	// survive.
	std::vector<uint8_t> out(16, 0xEE);
	*ok = ReadTgaStreamRow(buffer, out.data(), 2, target);
	return out;
}
} // namespace

TEST(TgaStreamRow, WritesEachTargetLayout)
{
	// 59.8 + 58.7 + 5.7 = 124.2, cut to 124. The unequal channels take the weighted sum, not the
	// grey shortcut.
	const int orangeI = static_cast<int>(0.299f * 200 + 0.587f * 100 + 0.114f * 50);
	struct Case
	{
		ImageFormat target;
		std::vector<uint8_t> expected;
	} cases[] = {
		{IMAGE_FORMAT_RGBA8888, {100, 100, 100, 255, 200, 100, 50, 128}},
		{IMAGE_FORMAT_ABGR8888, {255, 100, 100, 100, 128, 50, 100, 200}},
		{IMAGE_FORMAT_RGB888, {100, 100, 100, 200, 100, 50}},
		{IMAGE_FORMAT_BGR888, {100, 100, 100, 50, 100, 200}},
		{IMAGE_FORMAT_I8, {100, static_cast<uint8_t>(orangeI)}},
		{IMAGE_FORMAT_IA88, {100, 255, static_cast<uint8_t>(orangeI), 128}},
		{IMAGE_FORMAT_A8, {255, 128}},
		{IMAGE_FORMAT_RGB888_BLUESCREEN, {99, 99, 99, (200 * 128) >> 8, (100 * 128) >> 8, ((50 * 128) >> 8) + 127}},
		{IMAGE_FORMAT_BGR888_BLUESCREEN, {99, 99, 99, ((50 * 128) >> 8) + 127, (100 * 128) >> 8, (200 * 128) >> 8}},
		{IMAGE_FORMAT_ARGB8888, {255, 100, 100, 100, 128, 200, 100, 50}},
		{IMAGE_FORMAT_BGRA8888, {100, 100, 100, 255, 50, 100, 200, 128}},
		{IMAGE_FORMAT_BGRX8888, {100, 100, 100, 255, 50, 100, 200, 255}},
		{IMAGE_FORMAT_BGR565, {0x2C, 0x63, 0x26, 0xCB}},
		{IMAGE_FORMAT_BGRA5551, {0x8C, 0xB1, 0x86, 0xE5}},
	};
	for (const Case& c : cases)
	{
		bool ok = false;
		std::vector<uint8_t> out = Row(c.target, &ok);
		ASSERT_TRUE(ok) << c.target;
		EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(c.expected.size())), c.expected)
			<< c.target;
		// The first filler byte after the row shows an encoder that steps too far.
		EXPECT_EQ(out[c.expected.size()], 0xEE) << "wrote past the row for " << c.target;
	}
}

TEST(TgaStreamRow, GreysKeepTheirIntensity)
{
	// The weighted sum of some greys falls a hair under the grey itself, in
	// single or double precision.
	for (ImageFormat target : {IMAGE_FORMAT_I8, IMAGE_FORMAT_IA88})
		for (int v : {16, 37, 61, 254})
		{
			CByteBuffer buffer;
			const uint8_t grey[4] = {uint8_t(v), uint8_t(v), uint8_t(v), 9};
			buffer.Put(grey, 4);
			uint8_t out[2] = {};
			ASSERT_TRUE(ReadTgaStreamRow(buffer, out, 1, target));
			EXPECT_EQ(v, out[0]) << target;
		}
}

TEST(TgaStreamRow, RefusesShortDataAndUnknownTargets)
{
	CByteBuffer buffer;
	buffer.Put(kPixels, 6);
	uint8_t out[8] = {};
	EXPECT_FALSE(ReadTgaStreamRow(buffer, out, 2, IMAGE_FORMAT_RGBA8888));
	// 6 / 4 gives one whole pixel where two are asked for, so the row is refused before anything
	// is read.
	EXPECT_EQ(buffer.GetBytesRemaining(), 6);
	// One pixel is available now, so only the target can cause the refusal.
	EXPECT_FALSE(ReadTgaStreamRow(buffer, out, 1, IMAGE_FORMAT_DXT1));
	EXPECT_FALSE(ReadTgaStreamRow(buffer, out, 0, IMAGE_FORMAT_RGBA8888));
}

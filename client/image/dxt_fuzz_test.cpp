// Arbitrary DXT blocks through both block decoders, at every edge size, into
// every destination format. Blocks sit in memory of exactly their size and the
// destinations have guard bytes; both decoders must agree on every alpha.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/image/dxtcompress.h"
#include "client/image/imageformat.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

namespace
{
bool GuardIntact(const std::vector<uint8_t>& bytes, size_t used)
{
	for (size_t i = used; i < bytes.size(); ++i)
		if (bytes[i] != 0xA5)
			return false;
	return true;
}

TEST(DxtFuzz, ArbitraryBlocksDecodeInsideTheirDestinations)
{
	std::vector<std::string> seeds = {
		// Four-colour, three-colour and equal-endpoint colour halves; DXT5 alpha in both modes.
		std::string("\x00\xF8\xE0\x07\x1B\x6C\xB1\xE4\x1F\x00\x1F\x00\xFF\x00\xAA\x55", 16),
		std::string("\xFF\x00\x10\x92\x24\x49\x92\x24\x00\xF8\x1F\x00\xE4\xE4\xE4\xE4", 16),
		std::string("\x10\xF0\xFF\xFF\xFF\xFF\xFF\xFF\x34\x12\x34\x12\xFF\x00\xFF\x00", 16),
	};
	seeds.push_back(seeds[0] + seeds[1] + seeds[2] + seeds[1]);
	const ImageFormat sources[] = {IMAGE_FORMAT_DXT1, IMAGE_FORMAT_DXT3, IMAGE_FORMAT_DXT5};
	qvfuzz::Campaign campaign(seeds);
	int inputs =
		campaign.Run(qvfuzz::Iterations(3000),
					 [&](const std::string& input, qvfuzz::Rng& rng)
					 {
						 qv::LogCapture quiet;
						 const ImageFormat source = sources[rng.Below(3)];
						 const int width = 1 + static_cast<int>(rng.Below(13));
						 const int height = 1 + static_cast<int>(rng.Below(13));
						 const size_t blockBytes = static_cast<size_t>(ImageByteSize(width, height, source));
						 std::unique_ptr<uint8_t[]> blocks(new uint8_t[blockBytes]);
						 for (size_t i = 0; i < blockBytes; ++i)
							 blocks[i] = input.empty() ? 0 : static_cast<uint8_t>(input[i % input.size()]);

						 const ImageFormat destination = static_cast<ImageFormat>(rng.Below(NUM_IMAGE_FORMATS));
						 const size_t room = static_cast<size_t>(ImageByteSize(width, height, destination));
						 std::vector<uint8_t> converted(room + 16, 0xA5);
						 bool ok =
							 ConvertPixelFormat(blocks.get(), source, converted.data(), destination, width, height);
						 ASSERT_TRUE(GuardIntact(converted, room))
							 << "to format " << destination << " at " << width << "x" << height;

						 DxtSurfaceDesc in;
						 memset(&in, 0, sizeof(in));
						 in.width = uint32_t(width);
						 in.height = uint32_t(height);
						 in.surface = blocks.get();
						 in.pixelFormat.fourCC = DXT_BLOCK_FOURCC;
						 in.pixelFormat.rgbBitCount = GetBlockEncoderOptions(source);
						 DxtSurfaceDesc out;
						 memset(&out, 0, sizeof(out));
						 const size_t pixelBytes = static_cast<size_t>(UncompressedImageSize(&in));
						 std::vector<uint8_t> decoded(pixelBytes + 16, 0xA5);
						 ASSERT_TRUE(DecompressBlocks(&in, &out, decoded.data()));
						 ASSERT_TRUE(GuardIntact(decoded, pixelBytes)) << width << "x" << height;

						 if (ok && destination == IMAGE_FORMAT_BGRA8888)
						 {
							 // DXT1 blocks carry no alpha, and the block decoder leaves the destination's; a DXT5
							 // alpha the converter truncates where the decoder rounds, at most 1 below it.
							 for (size_t p = 0; p < size_t(width) * size_t(height); ++p)
							 {
								 const int alpha = decoded[p * 4 + 3];
								 if (source == IMAGE_FORMAT_DXT1)
									 ASSERT_EQ(0xA5, alpha) << "alpha of pixel " << p;
								 else
									 ASSERT_TRUE(converted[p * 4 + 3] <= alpha && alpha - converted[p * 4 + 3] <= 1)
										 << "alpha of pixel " << p;
							 }
						 }
					 });
	EXPECT_GT(inputs, qvfuzz::Iterations(3000));
}
} // namespace

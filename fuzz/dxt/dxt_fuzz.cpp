// Compressed texture blocks as a texture file holds them. The first bytes choose
// the block format (DXT1, DXT3, DXT5), the size (1 to 13 each way) and the format
// converted to; the rest are the blocks, repeated to fill the size. Decoding and
// converting stay inside their destinations, and both ways give the same alpha up
// to the converter's truncation (at most 1 below the decoder's rounding; the block
// decoder leaves the destination's alpha for DXT1).
#include <cstring>
#include <memory>
#include <vector>

#include "client/image/dxtcompress.h"
#include "client/image/imageformat.h"
#include "fuzz/fuzz_support.h"

namespace
{
bool Untouched(const std::vector<uint8_t>& bytes, size_t used)
{
	for (size_t i = used; i < bytes.size(); ++i)
		if (bytes[i] != 0xA5)
			return false;
	return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	qvfuzz::Choices choose(data, size);
	const ImageFormat sources[] = {IMAGE_FORMAT_DXT1, IMAGE_FORMAT_DXT3, IMAGE_FORMAT_DXT5};
	const ImageFormat source = sources[choose.Below(3)];
	const int width = 1 + static_cast<int>(choose.Below(13));
	const int height = 1 + static_cast<int>(choose.Below(13));
	const auto destination = static_cast<ImageFormat>(choose.Below(NUM_IMAGE_FORMATS));

	const size_t blockBytes = static_cast<size_t>(ImageByteSize(width, height, source));
	std::unique_ptr<uint8_t[]> blocks(new uint8_t[blockBytes]);
	for (size_t i = 0; i < blockBytes; ++i)
		blocks[i] = choose.Size() ? choose.Data()[i % choose.Size()] : 0;

	const size_t room = static_cast<size_t>(ImageByteSize(width, height, destination));
	std::vector<uint8_t> converted(room + 16, 0xA5);
	const bool ok = ConvertPixelFormat(blocks.get(), source, converted.data(), destination, width, height);
	QV_FUZZ_CHECK(Untouched(converted, room));

	DxtSurfaceDesc in;
	std::memset(&in, 0, sizeof(in));
	in.width = uint32_t(width);
	in.height = uint32_t(height);
	in.surface = blocks.get();
	in.pixelFormat.fourCC = DXT_BLOCK_FOURCC;
	in.pixelFormat.rgbBitCount = GetBlockEncoderOptions(source);
	DxtSurfaceDesc out;
	std::memset(&out, 0, sizeof(out));
	const size_t pixelBytes = static_cast<size_t>(UncompressedImageSize(&in));
	std::vector<uint8_t> decoded(pixelBytes + 16, 0xA5);
	QV_FUZZ_CHECK(DecompressBlocks(&in, &out, decoded.data()));
	QV_FUZZ_CHECK(Untouched(decoded, pixelBytes));
	if (ok && destination == IMAGE_FORMAT_BGRA8888)
	{
		for (size_t p = 0; p < size_t(width) * size_t(height); ++p)
		{
			const int alpha = decoded[p * 4 + 3];
			if (source == IMAGE_FORMAT_DXT1)
				QV_FUZZ_CHECK(alpha == 0xA5);
			else
				QV_FUZZ_CHECK(converted[p * 4 + 3] <= alpha && alpha - converted[p * 4 + 3] <= 1);
		}
	}
	return 0;
}

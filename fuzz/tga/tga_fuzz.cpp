// A TGA file as the image library reads it: decoded whole within the size it
// declares (missing bytes read as zeros), or refused with nothing read. What decodes writes back as a TGA file
// that reads the same pixels.
#include <cstring>
#include <memory>
#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/containers/utlmemory.h"
#include "client/image/imageformat.h"
#include "client/image/tga.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
	std::memcpy(copy.get(), data, size);
	CByteBuffer buffer(copy.get(), static_cast<int>(size), false, static_cast<int>(size));
	CUtlMemory<uint8_t> pixels;
	int width = -1, height = -1;
	if (!ReadTgaPixels(buffer, pixels, &width, &height))
	{
		QV_FUZZ_CHECK(buffer.TellGet() == 0);
		return 0;
	}
	QV_FUZZ_CHECK(width >= 0 && height >= 0);
	const size_t bytes = size_t(width) * size_t(height) * 4;
	QV_FUZZ_CHECK(size_t(pixels.NumAllocated()) >= bytes);
	QV_FUZZ_CHECK(buffer.TellGet() <= static_cast<int>(size));
	// The round trip is the same code at any size; above a million pixels it only took the time
	// of other inputs (a header of a few bytes may declare sixteen million).
	if (bytes == 0 || size_t(width) * size_t(height) > (size_t(1) << 20))
		return 0;

	CByteBuffer out;
	QV_FUZZ_CHECK(WriteTgaToBuffer(pixels.Base(), out, width, height, IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_RGBA8888));
	CUtlMemory<uint8_t> again;
	int width2 = 0, height2 = 0;
	QV_FUZZ_CHECK(ReadTgaPixels(out, again, &width2, &height2));
	QV_FUZZ_CHECK(width2 == width && height2 == height && std::memcmp(again.Base(), pixels.Base(), bytes) == 0);
	return 0;
}

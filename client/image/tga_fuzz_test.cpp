// Mutated TGA files through both readers, with random size limits, formats and
// mipmap choices. The data sits in memory of exactly its size and every
// destination has guard bytes after it. What decodes is written as RGBA8888
// and must read back to the same pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/containers/utlmemory.h"
#include "client/image/imageformat.h"
#include "client/image/tga.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

namespace
{
std::string Fixture(const char* name)
{
	std::ifstream in(qv::SourceDir() + "/client/image/testdata/" + name, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Seeds()
{
	std::vector<std::string> seeds;
	for (const char* name : {"type1.tga", "type2_24.tga", "type2_32.tga", "type3.tga", "type9.tga", "type10_24.tga",
							 "type10_32_topdown.tga", "type11.tga"})
	{
		seeds.push_back(Fixture(name));
		EXPECT_FALSE(seeds.back().empty()) << name;
	}
	// A larger run-length image whose runs cross rows.
	std::string tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 3, 0, 24, 0};
	tga += std::string("\x88\x10\x20\x30\x03\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x8D\x40\x50\x60", 21);
	seeds.push_back(tga);
	return seeds;
}

struct Guarded
{
	explicit Guarded(size_t size) : bytes(size + 16, 0xA5), size(size) {}
	bool Intact() const
	{
		for (size_t i = size; i < bytes.size(); ++i)
			if (bytes[i] != 0xA5)
				return false;
		return true;
	}
	std::vector<uint8_t> bytes;
	size_t size;
};

TEST(TgaFuzz, MutatedFilesDecodeWithinTheirLimitsOrAreRefused)
{
	qvfuzz::Campaign campaign(Seeds());
	int decoded = 0, converted = 0;
	int inputs = campaign.Run(
		qvfuzz::Iterations(3000),
		[&](const std::string& input, qvfuzz::Rng& rng)
		{
			qv::LogCapture quiet;
			const int size = static_cast<int>(input.size());
			std::unique_ptr<uint8_t[]> data(new uint8_t[input.size() ? input.size() : 1]);
			memcpy(data.get(), input.data(), input.size());

			// The RGBA reader, then the pixels written back and read again.
			{
				CByteBuffer buffer(data.get(), size, false, size);
				CUtlMemory<uint8_t> pixels;
				int w = -1, h = -1;
				if (ReadTgaPixels(buffer, pixels, &w, &h))
				{
					++decoded;
					ASSERT_GE(w, 0);
					ASSERT_GE(h, 0);
					const size_t bytes = size_t(w) * size_t(h) * 4;
					ASSERT_GE(size_t(pixels.NumAllocated()), bytes);
					ASSERT_LE(buffer.TellGet(), size);
					if (bytes)
					{
						CByteBuffer out;
						ASSERT_TRUE(WriteTgaToBuffer(pixels.Base(), out, w, h, IMAGE_FORMAT_RGBA8888,
													 IMAGE_FORMAT_RGBA8888));
						CUtlMemory<uint8_t> again;
						int w2 = 0, h2 = 0;
						ASSERT_TRUE(ReadTgaPixels(out, again, &w2, &h2));
						ASSERT_EQ(w2, w);
						ASSERT_EQ(h2, h);
						ASSERT_EQ(0, memcmp(again.Base(), pixels.Base(), bytes));
					}
				}
				else
				{
					ASSERT_EQ(buffer.TellGet(), 0);
				}
			}

			// The converting reader, into a destination sized for random limits.
			const int maxWidth = static_cast<int>(rng.Below(14)) - 1;
			const int maxHeight = static_cast<int>(rng.Below(10)) - 1;
			const ImageFormat format = static_cast<ImageFormat>(static_cast<int>(rng.Below(NUM_IMAGE_FORMATS + 2)) - 1);
			const bool mipmaps = rng.OneIn(3);
			size_t room = 0;
			if (format >= 0 && format < NUM_IMAGE_FORMATS && maxWidth > 0 && maxHeight > 0)
				room = static_cast<size_t>(ImageByteSize(maxWidth, maxHeight, format, mipmaps));
			Guarded destination(room);
			CByteBuffer buffer(data.get(), size, false, size);
			bool ok = ReadTgaFromBuffer(destination.bytes.data(), buffer, maxWidth, maxHeight, format, 2.2f, mipmaps);
			ASSERT_TRUE(destination.Intact()) << "format " << format << " limits " << maxWidth << "x" << maxHeight;
			ASSERT_LE(buffer.TellGet(), size);
			if (ok)
				++converted;
			else
			{
				ASSERT_EQ(buffer.TellGet(), 0);
			}
		});
	EXPECT_GT(inputs, qvfuzz::Iterations(3000));
	// Most mutations break a file, but enough must still decode for the checks above to mean something.
	EXPECT_GT(decoded, inputs / 20);
	EXPECT_GT(converted, inputs / 50);
}
} // namespace

#include "client/image/tga.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/containers/utlmemory.h"
#include "platform/engine/ibasefilesystem.h"
#include "platform/testing/qv_testing.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

const char* const kFixtureDir = "/client/image/testdata/";

// The pixels the fixtures were made from (top row first).
const uint8_t kRgb[15][3] = {{255, 0, 0},     {255, 0, 0},     {255, 0, 0},    {0, 255, 0},    {0, 0, 255},
							 {255, 255, 255}, {255, 255, 255}, {0, 0, 0},      {0, 0, 0},      {10, 20, 30},
							 {200, 100, 50},  {200, 100, 50},  {200, 100, 50}, {200, 100, 50}, {200, 100, 50}};
const uint8_t kAlpha[15] = {255, 255, 128, 0, 64, 255, 255, 10, 10, 200, 7, 7, 7, 7, 7};
const uint8_t kGrey[15] = {0, 0, 0, 50, 100, 150, 150, 150, 150, 200, 255, 255, 1, 2, 3};

enum Kind
{
	KIND_RGB,
	KIND_RGBA,
	KIND_GREY
};

Bytes Expected(Kind kind)
{
	Bytes out;
	for (int i = 0; i < 15; ++i)
	{
		if (kind == KIND_GREY)
			out.insert(out.end(), {kGrey[i], kGrey[i], kGrey[i], 255});
		else
			out.insert(out.end(), {kRgb[i][0], kRgb[i][1], kRgb[i][2], kind == KIND_RGBA ? kAlpha[i] : uint8_t(255)});
	}
	return out;
}

// The most memory this process has held so far.
long PeakResidentKb()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_maxrss;
}

Bytes LoadFixture(const std::string& name)
{
	std::ifstream in(qv::SourceDir() + kFixtureDir + name, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes MakeTga(int type, int width, int height, int depth, int descriptor, const Bytes& payload, int mapLength = 0,
			  int mapBits = 0, int idLength = 0)
{
	Bytes t = {uint8_t(idLength),
			   uint8_t(mapLength ? 1 : 0),
			   uint8_t(type),
			   0,
			   0,
			   uint8_t(mapLength),
			   uint8_t(mapLength >> 8),
			   uint8_t(mapBits),
			   0,
			   0,
			   0,
			   0,
			   uint8_t(width),
			   uint8_t(width >> 8),
			   uint8_t(height),
			   uint8_t(height >> 8),
			   uint8_t(depth),
			   uint8_t(descriptor)};
	t.insert(t.end(), payload.begin(), payload.end());
	return t;
}

// The decoded image, copied out of the reader's block.
bool DecodePixels(const Bytes& file, Bytes& pixels, int& w, int& h)
{
	Bytes copy = file;
	CByteBuffer buf(copy.data(), int(copy.size()), false, int(copy.size()));
	CUtlMemory<uint8_t> block;
	if (!ReadTgaPixels(buf, block, &w, &h))
		return false;
	pixels.assign(block.Base(), block.Base() + size_t(w) * size_t(h) * 4);
	return true;
}

// A base file system over the real one, rooted in a scratch folder; writes can be made to fall short.
class CTestFileSystem : public IBaseFileSystem
{
public:
	std::string root;
	bool shortWrites = false;

	int Read(void* output, int size, FileRef file) override
	{
		return int(fread(output, 1, size_t(size), static_cast<FILE*>(file)));
	}
	int Write(const void* input, int size, FileRef file) override
	{
		if (shortWrites)
			size = size / 2;
		return int(fwrite(input, 1, size_t(size), static_cast<FILE*>(file)));
	}
	FileRef Open(const char* fileName, const char* options, const char*) override
	{
		return fopen((root + "/" + fileName).c_str(), options);
	}
	void Close(FileRef file) override { fclose(static_cast<FILE*>(file)); }
	void Seek(FileRef file, int position, FileSystemSeek_t seekType) override
	{
		fseek(static_cast<FILE*>(file), position, seekType == FILESYSTEM_SEEK_HEAD ? SEEK_SET : SEEK_END);
	}
	unsigned int Size(FileRef file) override
	{
		FILE* f = static_cast<FILE*>(file);
		long at = ftell(f);
		fseek(f, 0, SEEK_END);
		long size = ftell(f);
		fseek(f, at, SEEK_SET);
		return unsigned(size);
	}
};

CTestFileSystem g_TestFileSystem;

void* TestFactory(const char* name, int* returnCode)
{
	return std::string(name) == QV_VERSION_BASE_FILE_SYSTEM ? static_cast<IBaseFileSystem*>(&g_TestFileSystem)
																 : nullptr;
}
void* EmptyFactory(const char*, int*) { return nullptr; }

struct Fixture
{
	const char* file;
	Kind kind;
	ImageFormat writeAs;
};

const Fixture kFixtures[] = {
	{"type1.tga", KIND_RGB, IMAGE_FORMAT_RGB888},
	{"type9.tga", KIND_RGB, IMAGE_FORMAT_RGB888},
	{"type2_24.tga", KIND_RGB, IMAGE_FORMAT_RGB888},
	{"type10_24.tga", KIND_RGB, IMAGE_FORMAT_RGB888},
	{"type2_32.tga", KIND_RGBA, IMAGE_FORMAT_RGBA8888},
	{"type10_32.tga", KIND_RGBA, IMAGE_FORMAT_RGBA8888},
	{"type10_32_topdown.tga", KIND_RGBA, IMAGE_FORMAT_RGBA8888},
	{"type3.tga", KIND_GREY, IMAGE_FORMAT_I8},
};
} // namespace

TEST(TgaReader, ReadsEveryFixtureAndWritesItBack)
{
	for (const Fixture& f : kFixtures)
	{
		SCOPED_TRACE(f.file);
		Bytes file = LoadFixture(f.file);
		ASSERT_FALSE(file.empty());
		Bytes pixels;
		int w = 0, h = 0;
		ASSERT_TRUE(DecodePixels(file, pixels, w, h));
		EXPECT_EQ(5, w);
		EXPECT_EQ(3, h);
		EXPECT_EQ(Expected(f.kind), pixels);

		Bytes native(size_t(w * h * BytesPerPixelOf(f.writeAs)));
		ASSERT_TRUE(ConvertPixelFormat(pixels.data(), IMAGE_FORMAT_RGBA8888, native.data(), f.writeAs, w, h));
		if (f.writeAs == IMAGE_FORMAT_I8)
			for (int i = 0; i < w * h; ++i)
				native[i] = pixels[i * 4];
		CByteBuffer out;
		ASSERT_TRUE(WriteTgaToBuffer(native.data(), out, w, h, f.writeAs, f.writeAs));
		EXPECT_EQ(18 + w * h * BytesPerPixelOf(f.writeAs), out.TellPut());
		Bytes again;
		int w2 = 0, h2 = 0;
		Bytes written(out.Base(), out.Base() + out.TellPut());
		ASSERT_TRUE(DecodePixels(written, again, w2, h2));
		EXPECT_EQ(pixels, again);
	}
}

TEST(TgaReader, RunLengthPacketsCarryAcrossRows)
{
	// Width 4, top-down grey: a raw packet of 2, then a run of 5 that ends two
	// rows' worth of pixels: 2 at the end of row 0 and 3 at the start of row 1.
	const Bytes payload = {0x01, 10, 20, 0x84, 99, 0x00, 7};
	Bytes pixels;
	int w, h;
	ASSERT_TRUE(DecodePixels(MakeTga(9, 4, 2, 8, 0x20, payload), pixels, w, h));
	const uint8_t expect[8] = {10, 20, 99, 99, 99, 99, 99, 7};
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(expect[i], pixels[i * 4]) << i;
}

TEST(TgaReader, BottomUpRowsAreFlipped)
{
	// Stored rows (blue, green) then (red, white).
	const Bytes payload = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
	Bytes pixels;
	int w, h;
	ASSERT_TRUE(DecodePixels(MakeTga(2, 2, 2, 24, 0, payload), pixels, w, h));
	const Bytes expect = {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255};
	EXPECT_EQ(expect, pixels);
}

TEST(TgaReader, ColorMapOf1024BytesIsTheLimit)
{
	Bytes map(256 * 4, 0);
	map[4 * 3 + 0] = 1, map[4 * 3 + 1] = 2, map[4 * 3 + 2] = 3, map[4 * 3 + 3] = 4;
	Bytes payload = map;
	payload.push_back(3);
	Bytes pixels;
	int w, h;
	ASSERT_TRUE(DecodePixels(MakeTga(1, 1, 1, 8, 0, payload, 256, 32), pixels, w, h));
	EXPECT_EQ((Bytes{3, 2, 1, 4}), pixels);

	Bytes big(257 * 4 + 1, 0);
	EXPECT_FALSE(DecodePixels(MakeTga(1, 1, 1, 8, 0, big, 257, 32), pixels, w, h));
}

TEST(TgaReader, UnreadableFilesAreRefusedQuietly)
{
	struct Case
	{
		const char* name;
		Bytes file;
	} cases[] = {
		{"header cut short", Bytes(10, 0)},
		{"huge dimensions", MakeTga(2, 65535, 65535, 32, 0, Bytes(64, 1))},
		{"huge RLE dimensions", MakeTga(10, 65535, 65535, 32, 0, {0x80, 1, 2, 3, 4})},
		{"RLE raw packet past the end", MakeTga(10, 4, 1, 24, 0, {0x03, 1, 2, 3})},
		{"RLE data ends before a packet", MakeTga(10, 8, 8, 24, 0, {0x83, 1, 2, 3})},
		{"colour map too big", MakeTga(1, 2, 2, 8, 0, Bytes(2000, 0), 300, 32)},
		{"16-bit true colour", MakeTga(2, 1, 1, 16, 0, {0, 0})},
		{"run-length true colour with a colour map", MakeTga(10, 1, 1, 24, 0, {0x80, 1, 2, 3, 4, 5, 6}, 1, 24)},
		{"run-length grey (type 11)", LoadFixture("type11.tga")},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		qv::LogCapture log;
		Bytes copy = c.file;
		CByteBuffer pixelsBuf(copy.data(), int(copy.size()), false, int(copy.size()));
		CUtlMemory<uint8_t> block;
		int w = -1, h = -1;
		EXPECT_FALSE(ReadTgaPixels(pixelsBuf, block, &w, &h));
		EXPECT_EQ(0, block.NumAllocated());
		EXPECT_EQ(0, pixelsBuf.TellGet());

		Bytes dest(64, 0xAB);
		CByteBuffer buf(copy.data(), int(copy.size()), false, int(copy.size()));
		EXPECT_FALSE(ReadTgaFromBuffer(dest.data(), buf, 4, 4, IMAGE_FORMAT_RGBA8888, 2.2f, false));
		EXPECT_EQ(Bytes(64, 0xAB), dest);
		EXPECT_EQ(0, buf.TellGet());
		EXPECT_EQ("", log.Text());
	}
}

TEST(TgaReader, MissingBytesReadAsZeros)
{
	const Bytes black = {0, 0, 0, 255};
	const Bytes grey1 = {1, 1, 1, 255};
	struct Case
	{
		const char* name;
		Bytes file;
		Bytes expected;
	} cases[] = {
		// Bottom-up: the 20 bytes there are fill the last row and most of the one above.
		{"pixels cut short", MakeTga(2, 4, 2, 24, 0, Bytes(20, 1)), {}},
		{"run value cut short", MakeTga(10, 2, 1, 32, 0x20, {0x00, 1, 2, 3, 4, 0x80, 1, 2}),
		 {3, 2, 1, 4, 0, 2, 1, 0}},
		{"colour map cut short", MakeTga(1, 1, 1, 8, 0, {}, 16, 24), black},
		{"index past the colour map", MakeTga(1, 1, 1, 8, 0, {9, 9, 9, 5}, 1, 24), black},
		{"ID field past the end", MakeTga(2, 1, 1, 24, 0, {1, 2}, 0, 0, 200), black},
		{"16-bit palette entries leave the pixel unwritten", MakeTga(1, 1, 1, 8, 0, {7, 7, 0}, 1, 16),
		 {0, 0, 0, 0}},
		{"a 16-bit grey reads one byte a pixel", MakeTga(3, 2, 1, 16, 0, {1, 1}), {1, 1, 1, 255, 1, 1, 1, 255}},
		// Whole rows past the end, top-down and bottom-up: every one reads as zero bytes give it.
		{"grey rows past the end", MakeTga(3, 3, 4, 8, 0x20, {5, 5, 5, 6}),
		 {5, 5, 5, 255, 5, 5, 5, 255, 5, 5, 5, 255, 6, 6, 6, 255, 0, 0, 0, 255, 0, 0, 0, 255,
		  0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}},
		{"32-bit rows past the end", MakeTga(2, 2, 3, 32, 0, {1, 2, 3, 4}),
		 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 1, 4, 0, 0, 0, 0}},
		{"16-bit palette rows past the end stay unwritten", MakeTga(1, 2, 3, 8, 0, {7, 7, 0}, 1, 16),
		 Bytes(24, 0)},
	};
	cases[0].expected = Bytes{};
	for (int i = 0; i < 2; ++i) // top row: two pixels of ones, one of (0, 1, 1), one black
		cases[0].expected.insert(cases[0].expected.end(), grey1.begin(), grey1.end());
	cases[0].expected.insert(cases[0].expected.end(), {0, 1, 1, 255});
	cases[0].expected.insert(cases[0].expected.end(), black.begin(), black.end());
	for (int i = 0; i < 4; ++i)
		cases[0].expected.insert(cases[0].expected.end(), grey1.begin(), grey1.end());
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		qv::LogCapture log;
		Bytes pixels;
		int w = -1, h = -1;
		ASSERT_TRUE(DecodePixels(c.file, pixels, w, h));
		EXPECT_EQ(c.expected, pixels);
		EXPECT_EQ("", log.Text());
	}
}

TEST(TgaReader, TheCallersBlockGrowsButIsNeverOverrun)
{
	const Bytes file = MakeTga(3, 2, 2, 8, 0x20, {1, 2, 3, 4});
	int w = 0, h = 0;
	{
		// A larger owned block keeps its size; the image fills its start.
		CUtlMemory<uint8_t> block(0, 64);
		Bytes copy = file;
		CByteBuffer buf(copy.data(), int(copy.size()), false, int(copy.size()));
		ASSERT_TRUE(ReadTgaPixels(buf, block, &w, &h));
		EXPECT_EQ(64, block.NumAllocated());
		EXPECT_EQ(3, block[8]);
	}
	{
		// A lent block too small for the image is left alone.
		uint8_t lent[8];
		memset(lent, 0xEE, sizeof(lent));
		CUtlMemory<uint8_t> block(lent, int(sizeof(lent)));
		Bytes copy = file;
		CByteBuffer buf(copy.data(), int(copy.size()), false, int(copy.size()));
		EXPECT_FALSE(ReadTgaPixels(buf, block, &w, &h));
		EXPECT_EQ(0xEE, lent[0]);
		EXPECT_EQ(0xEE, lent[7]);
	}
	{
		// An empty image reads as 0 x 0 but cannot become a texture.
		const Bytes empty = MakeTga(2, 0, 5, 24, 0, {});
		CUtlMemory<uint8_t> block;
		Bytes copy = empty;
		CByteBuffer buf(copy.data(), int(copy.size()), false, int(copy.size()));
		ASSERT_TRUE(ReadTgaPixels(buf, block, &w, &h));
		EXPECT_EQ(0, w);
		Bytes dest(16, 0);
		CByteBuffer again(copy.data(), int(copy.size()), false, int(copy.size()));
		EXPECT_FALSE(ReadTgaFromBuffer(dest.data(), again, 4, 4, IMAGE_FORMAT_RGBA8888, 2.2f, false));
	}
}

TEST(TgaReader, CallerLimitIsCheckedInPixelsAndBytes)
{
	// 128 x 32 has the pixel count of 64 x 64 and fits its storage.
	Bytes file = MakeTga(3, 128, 32, 8, 0, Bytes(128 * 32, 77));
	Bytes dest(64 * 64 + 1, 0);
	CByteBuffer buf(file.data(), int(file.size()), false, int(file.size()));
	ASSERT_TRUE(ReadTgaFromBuffer(dest.data(), buf, 64, 64, IMAGE_FORMAT_I8, 2.2f, false));
	EXPECT_EQ(77, dest[0]);
	EXPECT_EQ(77, dest[128 * 32 - 1]);
	EXPECT_EQ(0, dest[128 * 32]);
	EXPECT_EQ(int(file.size()), buf.TellGet());

	// Same pixel count, but a 1x16 DXT1 image needs four blocks where 4x4 has one.
	Bytes tall = MakeTga(3, 1, 16, 8, 0, Bytes(16, 1));
	Bytes small(8, 0xCD);
	CByteBuffer tallBuf(tall.data(), int(tall.size()), false, int(tall.size()));
	EXPECT_FALSE(ReadTgaFromBuffer(small.data(), tallBuf, 4, 4, IMAGE_FORMAT_DXT1, 2.2f, false));
	EXPECT_EQ(Bytes(8, 0xCD), small);

	// A 256x1 chain is larger than a 16x16 chain of the same pixel count.
	Bytes wide = MakeTga(3, 256, 1, 8, 0, Bytes(256, 1));
	Bytes chain(size_t(ImageByteSize(16, 16, IMAGE_FORMAT_I8, true)), 0xCD);
	CByteBuffer wideBuf(wide.data(), int(wide.size()), false, int(wide.size()));
	EXPECT_FALSE(ReadTgaFromBuffer(chain.data(), wideBuf, 16, 16, IMAGE_FORMAT_I8, 2.2f, true));

	// A format of no whole bytes a pixel sizes any image at 0 bytes: the pixel count still
	// refuses an image larger than the caller's, before its pixels are decoded (a header of
	// 32896 x 32896 in a few bytes once took gigabytes here).
	for (const int side : {64, 32896})
	{
		Bytes huge = MakeTga(3, side, side, 8, 0, Bytes(16, 1));
		Bytes room(64, 0xCD);
		CByteBuffer hugeBuf(huge.data(), int(huge.size()), false, int(huge.size()));
		const long peakBefore = PeakResidentKb();
		EXPECT_FALSE(ReadTgaFromBuffer(room.data(), hugeBuf, 12, 8, IMAGE_FORMAT_DXT1_ONEBITALPHA, 2.2f, false))
			<< side;
		EXPECT_LT(PeakResidentKb() - peakBefore, 256 * 1024) << side;
		EXPECT_EQ(Bytes(64, 0xCD), room) << side;
		EXPECT_EQ(0, hugeBuf.TellGet()) << side;
	}
}

TEST(TgaReader, BuildsMipChainInTheRequestedFormat)
{
	// 4x2 RGB image to BGRA8888 with mipmaps: 4x2, 2x1, 1x1 levels.
	Bytes payload;
	for (int i = 0; i < 8; ++i)
		payload.insert(payload.end(), {0, 0, uint8_t(i * 30)}); // B, G, R
	Bytes file = MakeTga(2, 4, 2, 24, 0x20, payload);
	Bytes dest(size_t(ImageByteSize(4, 2, IMAGE_FORMAT_BGRA8888, true)) + 4, 0xEE);
	CByteBuffer buf(file.data(), int(file.size()), false, int(file.size()));
	ASSERT_TRUE(ReadTgaFromBuffer(dest.data(), buf, 4, 2, IMAGE_FORMAT_BGRA8888, 2.2f, true));
	// Level 0 is the image itself at equal gammas; 32 + 8 + 4 bytes in all.
	EXPECT_EQ((Bytes{0, 0, 0, 255}), Bytes(dest.begin(), dest.begin() + 4));
	EXPECT_EQ((Bytes{0, 0, 210, 255}), Bytes(dest.begin() + 28, dest.begin() + 32));
	EXPECT_EQ(255, dest[43]); // the 1x1 level's alpha
	EXPECT_EQ(0xEE, dest[44]);

	// A format the chain cannot be stored in fails.
	CByteBuffer again(file.data(), int(file.size()), false, int(file.size()));
	qv::LogCapture log;
	Bytes wide(64, 0);
	EXPECT_FALSE(ReadTgaFromBuffer(wide.data(), again, 4, 2, IMAGE_FORMAT_RGBA16161616, 2.2f, false));
}

TEST(TgaWriter, RejectsWhatItCannotWriteWhole)
{
	const Bytes rgba(16 * 4, 9);
	CByteBuffer owned;
	EXPECT_FALSE(WriteTgaToBuffer(rgba.data(), owned, 4, 4, IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_RGB888));
	EXPECT_FALSE(WriteTgaToBuffer(rgba.data(), owned, 4, 4, IMAGE_FORMAT_BGRA8888, IMAGE_FORMAT_BGRA8888));
	EXPECT_FALSE(WriteTgaToBuffer(rgba.data(), owned, 70000, 1, IMAGE_FORMAT_I8, IMAGE_FORMAT_I8));
	EXPECT_EQ(0, owned.TellPut());
	// An image of no pixels is its header alone.
	EXPECT_TRUE(WriteTgaToBuffer(rgba.data(), owned, 0, 4, IMAGE_FORMAT_I8, IMAGE_FORMAT_I8));
	EXPECT_EQ(18, owned.TellPut());
	owned.Clear();

	// An external buffer one byte short takes nothing and reports failure.
	Bytes memory(18 + 16 * 4 - 1);
	CByteBuffer full(memory.data(), int(memory.size()));
	EXPECT_FALSE(WriteTgaToBuffer(rgba.data(), full, 4, 4, IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_RGBA8888));
	EXPECT_EQ(0, full.TellPut());

	// The view snapshot: 180 x 100 RGB888 into 73024 bytes.
	Bytes snapshot(180 * 100 * 3, 1);
	Bytes snapMemory(73024);
	CByteBuffer snapBuf(snapMemory.data(), int(snapMemory.size()));
	EXPECT_TRUE(WriteTgaToBuffer(snapshot.data(), snapBuf, 180, 100, IMAGE_FORMAT_RGB888, IMAGE_FORMAT_RGB888));
}

TEST(TgaFiles, ThroughTheBaseFileSystem)
{
	char dirTemplate[] = "/tmp/qv_tga_XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(dirTemplate));
	g_TestFileSystem.root = dirTemplate;
	g_TestFileSystem.shortWrites = false;

	// Nothing bound: every file entry point fails.
	BindTgaReaderFileSystem(EmptyFactory);
	BindTgaWriterFileSystem(EmptyFactory);
	Bytes grey(kGrey, kGrey + 15);
	EXPECT_FALSE(WriteTgaFile(grey.data(), "grey.tga", 5, 3, IMAGE_FORMAT_I8, IMAGE_FORMAT_I8));
	int w = 0, h = 0;
	EXPECT_FALSE(ReadTgaInfo("grey.tga", &w, &h, nullptr, nullptr));

	ASSERT_TRUE(BindTgaReaderFileSystem(TestFactory));
	ASSERT_TRUE(BindTgaWriterFileSystem(TestFactory));
	ASSERT_TRUE(WriteTgaFile(grey.data(), "grey.tga", 5, 3, IMAGE_FORMAT_I8, IMAGE_FORMAT_I8));

	ImageFormat format = IMAGE_FORMAT_UNKNOWN;
	float gamma = 0;
	ASSERT_TRUE(ReadTgaInfo("grey.tga", &w, &h, &format, &gamma));
	EXPECT_EQ(5, w);
	EXPECT_EQ(3, h);
	EXPECT_EQ(IMAGE_FORMAT_I8, format);
	EXPECT_FLOAT_EQ(2.2f, gamma);

	// One I8 level at the reported gamma is the pixels exactly, and no more.
	Bytes dest(15 + 3, 0x5A);
	ASSERT_TRUE(ReadTgaFile(dest.data(), "grey.tga", 5, 3, IMAGE_FORMAT_I8, 2.2f, false));
	EXPECT_EQ(grey, Bytes(dest.begin(), dest.begin() + 15));
	EXPECT_EQ((Bytes{0x5A, 0x5A, 0x5A}), Bytes(dest.begin() + 15, dest.end()));

	Bytes rgba = Expected(KIND_RGBA);
	ASSERT_TRUE(WriteTgaFile(rgba.data(), "rgba.tga", 5, 3, IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_RGBA8888));
	ASSERT_TRUE(ReadTgaInfo("rgba.tga", &w, &h, &format, &gamma));
	EXPECT_EQ(IMAGE_FORMAT_ABGR8888, format);
	CUtlMemory<uint8_t> pixels;
	ASSERT_TRUE(ReadTgaPixels("rgba.tga", pixels, &w, &h));
	EXPECT_EQ(rgba, Bytes(pixels.Base(), pixels.Base() + rgba.size()));

	EXPECT_FALSE(ReadTgaFile(dest.data(), "missing.tga", 5, 3, IMAGE_FORMAT_I8, 2.2f, false));

	// The header alone decides what is reported.
	struct Info
	{
		Bytes file;
		bool ok;
		ImageFormat format;
	} infos[] = {
		{MakeTga(9, 3, 2, 16, 0, {}), true, IMAGE_FORMAT_I8},
		{MakeTga(10, 3, 2, 24, 0, {}, 1, 24), true, IMAGE_FORMAT_BGR888},
		{MakeTga(2, 3, 2, 16, 0, {}), false, IMAGE_FORMAT_UNKNOWN},
		{MakeTga(11, 3, 2, 8, 0, {}), false, IMAGE_FORMAT_UNKNOWN},
		{Bytes(17, 2), false, IMAGE_FORMAT_UNKNOWN},
	};
	for (const Info& info : infos)
	{
		{
			std::ofstream out(std::string(dirTemplate) + "/info.tga", std::ios::binary);
			out.write(reinterpret_cast<const char*>(info.file.data()), std::streamsize(info.file.size()));
		}
		format = IMAGE_FORMAT_UNKNOWN;
		w = h = 0;
		EXPECT_EQ(info.ok, ReadTgaInfo("info.tga", &w, &h, &format, &gamma));
		EXPECT_EQ(info.format, format);
		if (info.ok)
		{
			EXPECT_EQ(3 * 2, w * h);
		}
	}

	// A write that falls short is a failure, and the writer says nothing of it.
	g_TestFileSystem.shortWrites = true;
	{
		qv::LogCapture log;
		EXPECT_FALSE(WriteTgaFile(rgba.data(), "short.tga", 5, 3, IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_RGBA8888));
		EXPECT_FALSE(log.Contains("could not be written"));
	}
	g_TestFileSystem.shortWrites = false;

	for (const char* name : {"grey.tga", "rgba.tga", "short.tga", "info.tga"})
		remove((std::string(dirTemplate) + "/" + name).c_str());
	rmdir(dirTemplate);
	BindTgaReaderFileSystem(EmptyFactory);
	BindTgaWriterFileSystem(EmptyFactory);
}

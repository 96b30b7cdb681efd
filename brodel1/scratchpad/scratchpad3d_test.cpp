/*
 * Checks the pad against a file system held in memory, so the tests can read the exact bytes a
 * flush leaves or plant damaged ones. The fixture's pad starts with auto flush on; tests that look
 * at queued commands switch it off first, because a flush empties the queue. The rest covers the
 * wait for a held file and the arrow and graph helpers drawn through the same pad.
 */
#include "brodel1/scratchpad/scratchpad3d.h"
#include "brodel1/scratchpad/scratchpad_plots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ifilesystem.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The cast is unchecked, so the caller must already know the command's type from its position or
// its type field.
template <class T> const T& As(const std::unique_ptr<CScratchPad3D::CBaseCommand>& command)
{
	return static_cast<const T&>(*command);
}

// Files in memory; a held file cannot be opened, as when the viewer has it.
class MemoryFileSystem final : public IFileSystem
{
public:
	struct Handle
	{
		// Points into the files map, whose elements stay in place when others are added, so a
		// handle survives the opening of further files.
		std::vector<uint8_t>* bytes;
		size_t pos;
	};
	FileRef Open(const char* fileName, const char* options, const char*) override
	{
		if (held)
			return nullptr;
		const std::string mode = options;
		auto found = files.find(fileName);
		if (mode[0] == 'r' && found == files.end())
			return nullptr;
		std::vector<uint8_t>& bytes = files[fileName];
		if (mode[0] == 'w')
			bytes.clear();
		handles.push_back(std::make_unique<Handle>(Handle{&bytes, mode[0] == 'a' ? bytes.size() : 0}));
		return handles.back().get();
	}
	// Handles stay in the handles vector until the file system goes, so closing has nothing to
	// free.
	void Close(FileRef) override {}
	int Read(void* output, int size, FileRef file) override
	{
		auto* h = static_cast<Handle*>(file);
		const size_t count = std::min(static_cast<size_t>(size), h->bytes->size() - h->pos);
		memcpy(output, h->bytes->data() + h->pos, count);
		h->pos += count;
		return static_cast<int>(count);
	}
	int Write(const void* input, int size, FileRef file) override
	{
		auto* h = static_cast<Handle*>(file);
		const auto* p = static_cast<const uint8_t*>(input);
		// Writes go to the end whatever the position, which suits both "wb", emptied on opening,
		// and "ab+".
		h->bytes->insert(h->bytes->end(), p, p + size);
		return size;
	}
	unsigned int Size(FileRef file) override
	{
		return static_cast<unsigned int>(static_cast<Handle*>(file)->bytes->size());
	}
	bool FileExists(const char* fileName, const char*) override { return files.count(fileName) != 0; }

	std::map<std::string, std::vector<uint8_t>> files;
	std::vector<std::unique_ptr<Handle>> handles;
	bool held = false;
};

float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
	float f;
	memcpy(&f, bytes.data() + offset, 4);
	return f;
}

class ScratchPadTest : public ::testing::Test
{
protected:
	// The pad's constructor already opens the file, so fs has to be declared before pad to be
	// ready by then.
	ScratchPadTest() : pad(new CScratchPad3D("pad.txt", &fs, true)) {}
	// Deletes without Release, so nothing is flushed; this body runs before fs is destroyed.
	~ScratchPadTest() override { delete pad; }
	std::vector<uint8_t>& File() { return fs.files["pad.txt"]; }
	MemoryFileSystem fs;
	CScratchPad3D* pad;
};

TEST_F(ScratchPadTest, EachCommandIsAppendedAsItsRecord)
{
	ASSERT_TRUE(File().empty()) << "a new pad clears its file";
	// One type byte and two vertices of 28 bytes make 57. Alpha is the seventh float of a vertex,
	// hence offsets 25 and 53.
	pad->PlotLine(ScratchPadVertex(Vector(1, 2, 3), Vector(1, 0, 0)), ScratchPadVertex(Vector(4, 5, 6), Vector(0, 1, 0), 0.5f));
	ASSERT_EQ(File().size(), 57u);
	EXPECT_EQ(File()[0], 1);
	EXPECT_EQ(FloatAt(File(), 1), 1.0f);
	EXPECT_EQ(FloatAt(File(), 1 + 6 * 4), 1.0f) << "alpha 1 unless given";
	EXPECT_EQ(FloatAt(File(), 1 + 13 * 4), 0.5f);

	File().clear();
	ScratchPadTextParams params;
	params.letterSize = 2.0f;
	pad->PlotText("hi", params);
	const std::vector<uint8_t>& text = File();
	// Type, count, the two letters with their zero, then the parameters, which therefore start at
	// offset 8.
	ASSERT_EQ(text.size(), 1u + 4u + 3u + 56u);
	EXPECT_EQ(text[0], 5);
	EXPECT_EQ(text[1], 3);
	EXPECT_EQ(std::string(text.begin() + 5, text.begin() + 8), std::string("hi\0", 3));
	// Colour and alpha, the two flags and their padding, the position, a flag, the angles, a flag, the size.
	EXPECT_EQ(FloatAt(text, 8 + 12), 1.0f);
	EXPECT_EQ(std::vector<uint8_t>(text.begin() + 24, text.begin() + 28), (std::vector<uint8_t>{1, 1, 0, 0}));
	// Within the parameters, centered follows 12 + 4 + 4 + 12 = 32 bytes and letterSize follows
	// 52.
	EXPECT_EQ(text[8 + 32], 1);
	EXPECT_EQ(FloatAt(text, 8 + 52), 2.0f);

	// A render state waits for the next flush.
	File().clear();
	pad->SetRenderState(1, 1);
	EXPECT_TRUE(File().empty());
	pad->FlushToFile();
	EXPECT_EQ(File(), (std::vector<uint8_t>{4, 1, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(ScratchPadTest, AFileReadsBackIntoTheSameCommands)
{
	pad->SetAutoFlush(false);
	pad->SetAxisMapping(Vector(0, 0, 0), Vector(10, 10, 5), Vector(0, 0, 0), Vector(100, 100, 100));
	pad->PlotPoint(ScratchPadVertex(Vector(1, 1, 1), Vector(0, 0, 1)), 4.0f);
	const float low[2] = {0, 0}, high[2] = {2, 3};
	pad->PlotRectY(7.0f, low, high, Vector(0, 1, 0));
	pad->PlotBoxOutline(Vector(0, 0, 0), Vector(1, 1, 1), Vector(1, 1, 0));
	pad->PlotText("label", ScratchPadTextParams());
	const CScratchPad3D::CommandList& queued = pad->Commands();
	// The matrix, point, rectangle and text make four; the box adds its twelve edges.
	ASSERT_EQ(queued.size(), 4u + 12u);
	EXPECT_EQ(As<CScratchPad3D::CCommand_Matrix>(queued[0]).matrix[0], 10.0f);
	EXPECT_EQ(As<CScratchPad3D::CCommand_Matrix>(queued[0]).matrix[10], 20.0f);
	EXPECT_EQ(As<CScratchPad3D::CCommand_Matrix>(queued[0]).matrix[3], 0.0f);
	// The rectangle in the plane y = 7, taking (x, z).
	EXPECT_EQ(As<CScratchPad3D::CCommand_Polygon>(queued[2]).vertices[1].pos, Vector(0, 7, 3));
	EXPECT_EQ(As<CScratchPad3D::CCommand_Polygon>(queued[2]).vertices[3].pos, Vector(2, 7, 0));
	// The bytes are kept because flushing destroys the commands, and queued and read both refer to
	// the pad's one list.
	std::vector<std::vector<uint8_t>> written;
	for (const auto& command : queued)
	{
		written.emplace_back();
		CScratchPad3D::WriteCommand(*command, written.back());
	}
	pad->FlushToFile();

	ASSERT_TRUE(pad->LoadFromFile());
	const CScratchPad3D::CommandList& read = pad->Commands();
	ASSERT_EQ(read.size(), written.size());
	for (size_t i = 0; i < read.size(); ++i)
	{
		std::vector<uint8_t> b;
		CScratchPad3D::WriteCommand(*read[i], b);
		EXPECT_EQ(written[i], b) << "command " << i;
	}
	EXPECT_STREQ(As<CScratchPad3D::CCommand_Text>(read.back()).Text(), "label");
}

TEST_F(ScratchPadTest, AFlatInputAxisIsTakenAsAThousandthWide)
{
	pad->SetAutoFlush(false);
	pad->SetAxisMapping(Vector(0, 5, 0), Vector(10, 5, 10), Vector(0, 0, 0), Vector(100, 1, 100));
	const float* m = As<CScratchPad3D::CCommand_Matrix>(pad->Commands()[0]).matrix;
	// The span of 0 becomes 0.001, so the scale is 1 / 0.001 = 1000 and the offset 0 - 5 * 1000 =
	// -5000.
	EXPECT_FLOAT_EQ(m[5], 1000.0f);
	EXPECT_FLOAT_EQ(m[7], -5000.0f);
	EXPECT_EQ(m[15], 1.0f);
}

TEST_F(ScratchPadTest, AnImageIsOneCellAPixelWithGridAndOutlineAfter)
{
	pad->SetAutoFlush(false);
	const uint8_t pixels[2 * 2 * 4] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0};
	pad->PlotColorImage(pixels, 2, 2, 8, true, true, nullptr);
	std::string kinds;
	for (const auto& c : pad->Commands())
		kinds += c->type == CScratchPad3D::COMMAND_RENDERSTATE
					 ? ('s' + std::to_string(As<CScratchPad3D::CCommand_RenderState>(c).value))
					 : std::string("p");
	// One state, four coloured cells, another state, four grid cells, a third state and the
	// outline: twelve commands, so index 6 is the first grid cell.
	EXPECT_EQ(kinds, "s1pppps0pppps0p");
	const auto& first = As<CScratchPad3D::CCommand_Polygon>(pad->Commands()[1]);
	EXPECT_NEAR(first.vertices[0].colour.x, 0.9996f, 1e-3f);
	EXPECT_EQ(first.vertices[0].pos, Vector(-100, 100, 0)) << "the first row starts at corner 1";
	EXPECT_EQ(As<CScratchPad3D::CCommand_Polygon>(pad->Commands()[6]).vertices[0].colour, Vector(1, 1, 1))
		<< "the grid is white";
}

TEST_F(ScratchPadTest, DamagedFilesAnswerFalse)
{
	struct Case
	{
		const char* what;
		std::vector<uint8_t> bytes;
	};
	// The counts are little-endian: 0x7fffffff and -1 for the polygons, and 200 characters where
	// two bytes remain. The last case holds its one character but none of the 56 parameter bytes.
	const Case cases[] = {
		{"an unknown type", {9}},
		{"a line cut short", {1, 0, 0}},
		{"a polygon counting past the end", {2, 0xff, 0xff, 0xff, 0x7f}},
		{"a negative polygon count", {2, 0xff, 0xff, 0xff, 0xff}},
		{"a text counting past the end", {5, 200, 0, 0, 0, 'a', 0}},
		{"a text without its parameters", {5, 1, 0, 0, 0, 0}},
	};
	for (const Case& c : cases)
	{
		File() = c.bytes;
		EXPECT_FALSE(pad->LoadFromFile()) << c.what;
	}
	File().clear();
	// A missing file would answer false; this one exists with no bytes, so the parse ends before
	// it starts.
	EXPECT_TRUE(pad->LoadFromFile()) << "an empty file is an empty pad";
	EXPECT_TRUE(pad->Commands().empty());
}

TEST_F(ScratchPadTest, AFileTheViewerNeverLetsGoIsGivenUpAfterASecond)
{
	// Set only now, since holding the file during construction would make the constructor wait
	// too.
	fs.held = true;
	qv::LogCapture log;
	const auto start = std::chrono::steady_clock::now();
	pad->PlotPoint(ScratchPadVertex(), 1.0f);
	const auto waited = std::chrono::steady_clock::now() - start;
	EXPECT_GE(waited, std::chrono::milliseconds(900));
	EXPECT_LT(waited, std::chrono::seconds(3));
	EXPECT_NE(log.Warnings().find("could not open pad.txt"), std::string::npos) << log.Warnings();
	EXPECT_TRUE(pad->Commands().empty()) << "the queue is dropped";
	fs.held = false;
	EXPECT_EQ(OpenScratchPad3D("pad.txt"), nullptr) << "no host runs to lend its file system";
}
} // namespace

namespace
{
TEST_F(ScratchPadTest, ArrowsAreLitShaftsAndHeads)
{
	pad->SetAutoFlush(false);
	ScratchPad_PlotSimpleArrow(pad, Vector(0, 0, 0), Vector(0, 0, 30), Vector(1, 0, 0), 30.0f);
	const CScratchPad3D::CommandList& commands = pad->Commands();
	// Two render states, four shaft quads and two caps, four head faces and a base.
	ASSERT_EQ(commands.size(), 2u + 4u + 2u + 4u + 1u);
	EXPECT_EQ(commands[0]->type, CScratchPad3D::COMMAND_RENDERSTATE);
	EXPECT_EQ(As<CScratchPad3D::CCommand_RenderState>(commands[1]).state, 1);
	// Two null entries stand for the render states, so an index means the same in c and in
	// commands; the loops over c start at 2 to pass them.
	std::vector<const CScratchPad3D::CCommand_Polygon*> c(2, nullptr);
	for (size_t i = 2; i < commands.size(); ++i)
		c.push_back(&As<CScratchPad3D::CCommand_Polygon>(commands[i]));
	EXPECT_EQ(c[2]->vertices.size(), 4u);
	// A length of 30 gives a radius of 30 / 15 = 2 and a head starting at 30 * 0.7 = 21.
	EXPECT_NEAR((c[2]->vertices[0].pos - Vector(0, 0, 0)).Length(), 2.0f, 1e-4f) << "shaft radius a fifteenth";
	EXPECT_NEAR(c[2]->vertices[2].pos.z, 21.0f, 1e-4f) << "the head is the last 0.3";
	EXPECT_EQ(c[8]->vertices.size(), 3u);
	EXPECT_EQ(c[8]->vertices[2].pos, Vector(0, 0, 30));
	// Every face lies between a quarter of the colour and the colour, by how it faces the light.
	for (size_t i = 2; i < c.size(); ++i)
	{
		EXPECT_GE(c[i]->vertices[0].colour.x, 0.25f - 1e-5f);
		EXPECT_LE(c[i]->vertices[0].colour.x, 1.0f + 1e-5f);
		EXPECT_EQ(c[i]->vertices[0].colour.y, 0.0f);
	}
	// The base, facing down against a light from above, is darker than the top cap of the shaft.
	EXPECT_LT(c[12]->vertices[0].colour.x, c[7]->vertices[0].colour.x);
}

TEST_F(ScratchPadTest, GraphsDrawSegmentsBetweenSamplesAndTickTheTime)
{
	pad->SetAutoFlush(false);
	CScratchPadPlot2D plot(pad, Vector(1, 0, 0), Vector(0, 0, 1), 0.0f, 0.0f, 10.0f, 1.0f, 1.0f);
	const int line = plot.AddLine(Vector(0, 1, 0));
	plot.AddSample(line, 0.0f, 0.0f);
	EXPECT_TRUE(pad->Commands().empty()) << "the first sample only records";
	plot.AddSample(line, 2.5f, 4.0f);
	std::vector<std::string> texts;
	int green = 0;
	for (const auto& c : pad->Commands())
	{
		if (c->type == CScratchPad3D::COMMAND_TEXT)
			texts.push_back(As<CScratchPad3D::CCommand_Text>(c).Text());
		if (c->type == CScratchPad3D::COMMAND_LINE &&
			As<CScratchPad3D::CCommand_Line>(c).vertices[0].colour == Vector(0, 1, 0))
		{
			++green;
			// Time 2.5 at 10 units each lies at x 25, and the value 4 at z 4.
			EXPECT_EQ(As<CScratchPad3D::CCommand_Line>(c).vertices[1].pos, Vector(25, 0, 4));
		}
	}
	// Ticks fall on the whole times up to 2.5, so there is none at 3.
	EXPECT_EQ(texts, (std::vector<std::string>{"time: 1.00", "time: 2.00"}));
	EXPECT_EQ(green, 1);
	// No check follows; the test passes if the call returns without a crash.
	plot.AddSample(7, 1.0f, 1.0f); // no such line: nothing
}
} // namespace

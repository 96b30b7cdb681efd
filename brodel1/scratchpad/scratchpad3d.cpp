/*
 * Queues drawing commands in memory and appends them to a file as binary records: a type byte and
 * a payload, with no length field. The plot calls build a command and pass it to Add, which
 * flushes at once while auto flush is on; box outlines and images suspend that so their many
 * commands go out together. FlushToFile turns the queue into bytes and empties it, even when the
 * file could not be opened. LoadFromFile parses the file back into the same queue, so a command's
 * Read and Write must agree field by field.
 */
#include "brodel1/scratchpad/scratchpad3d.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "brodel1/interface/modules.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"

// Reads little-endian fields, refusing to pass the end.
class CScratchPad3D::CFileReader
{
public:
	CFileReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
	bool AtEnd() const { return m_pos == m_size; }
	// m_pos never passes m_size, because the reading methods compare their count with Left()
	// before they advance; that keeps this unsigned subtraction from wrapping.
	size_t Left() const { return m_size - m_pos; }
	bool Byte(uint8_t& out)
	{
		if (Left() < 1)
			return false;
		out = m_data[m_pos++];
		return true;
	}
	// Builds the value byte by byte, so the result does not depend on the machine's byte order: 01
	// 02 00 00 gives 0x0201, or 513. On failure neither the position nor out changes.
	bool U32(uint32_t& out)
	{
		if (Left() < 4)
			return false;
		out = 0;
		for (int i = 0; i < 4; ++i)
			out |= static_cast<uint32_t>(m_data[m_pos + i]) << (8 * i);
		m_pos += 4;
		return true;
	}
	bool Int(int32_t& out)
	{
		uint32_t v;
		if (!U32(v))
			return false;
		out = static_cast<int32_t>(v);
		return true;
	}
	bool Float(float& out)
	{
		uint32_t v;
		if (!U32(v))
			return false;
		// The four bytes are the float's bit pattern, so they are copied, not converted:
		// 0x3f800000 has to become 1.0.
		memcpy(&out, &v, 4);
		return true;
	}
	bool Vec(Vector& v) { return Float(v.x) && Float(v.y) && Float(v.z); }
	bool Vertex(ScratchPadVertex& v) { return Vec(v.pos) && Vec(v.colour) && Float(v.alpha); }
	bool Bytes(void* out, size_t count)
	{
		if (Left() < count)
			return false;
		memcpy(out, m_data + m_pos, count);
		m_pos += count;
		return true;
	}

private:
	const uint8_t* m_data;
	size_t m_size;
	size_t m_pos = 0;
};


namespace
{
constexpr size_t kVertexBytes = 7 * 4;
// Colour 12, alpha 4, flags with padding 4, position 12, centered 4, angles 12, twoSided 4 and
// letterSize 4. It has to change together with ReadTextParams and CCommand_Text::Write.
constexpr size_t kTextParamsBytes = 56;
// A viewer holding the file is waited for this long, then the queued drawing is dropped.
constexpr int kOpenRetryMs = 5;
constexpr int kOpenGiveUpMs = 1000;

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
	for (int i = 0; i < 4; ++i)
		out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutInt(std::vector<uint8_t>& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }
void PutFloat(std::vector<uint8_t>& out, float f)
{
	uint32_t v;
	memcpy(&v, &f, 4);
	PutU32(out, v);
}
void PutVector(std::vector<uint8_t>& out, const Vector& v)
{
	PutFloat(out, v.x);
	PutFloat(out, v.y);
	PutFloat(out, v.z);
}
void PutVertex(std::vector<uint8_t>& out, const ScratchPadVertex& v)
{
	PutVector(out, v.pos);
	PutVector(out, v.colour);
	PutFloat(out, v.alpha);
}

// Takes the fields in the order CCommand_Text::Write puts them. Of the four flag bytes the first
// two become bools, non-zero counting as true, and the last two are ignored padding.
bool ReadTextParams(CScratchPad3D::CFileReader& in, ScratchPadTextParams& p)
{
	uint8_t flags[4];
	QAngle& a = p.angles;
	if (!in.Vec(p.colour) || !in.Float(p.alpha) || !in.Bytes(flags, 4) || !in.Vec(p.pos) || !in.Int(p.centered) ||
		!in.Float(a.x) || !in.Float(a.y) || !in.Float(a.z) || !in.Int(p.twoSided) || !in.Float(p.letterSize))
		return false;
	p.solidBackground = flags[0] != 0;
	p.outline = flags[1] != 0;
	return true;
}
} // namespace

CScratchPad3D::CScratchPad3D(const char* fileName, IFileSystem* fileSystem, bool clearFile)
	: m_fileSystem(fileSystem), m_fileName(fileName ? fileName : "")
{
	if (clearFile)
		ClearFile();
}

// Does not flush: deleting a pad directly discards what is still queued, while Release writes it
// first.
CScratchPad3D::~CScratchPad3D() = default;

void CScratchPad3D::Release()
{
	FlushToFile();
	delete this;
}

// Takes ownership. The command is queued before the flush, which writes the whole queue, including
// render states that were waiting.
void CScratchPad3D::Add(std::unique_ptr<CBaseCommand> command)
{
	m_commands.push_back(std::move(command));
	if (m_autoFlush)
		FlushToFile();
}

// Builds a scale and translation matrix with the scale on the diagonal and the offset in the
// fourth column. An input range of 10 to 20 mapped to 0 to 100 gives scale 10 and offset 0 - 10 *
// 10 = -100, so 15 lands on 50.
void CScratchPad3D::SetAxisMapping(const Vector& inMin, const Vector& inMax, const Vector& outMin,
								   const Vector& outMax)
{
	auto command = std::make_unique<CCommand_Matrix>();
	for (int axis = 0; axis < 3; ++axis)
	{
		float span = inMax[axis] - inMin[axis];
		// A flat input axis would divide by zero, so a span this close to zero, on either side,
		// becomes 0.001.
		if (span > -0.0001f && span < 0.0001f)
			span = 0.001f;
		const float scale = (outMax[axis] - outMin[axis]) / span;
		command->matrix[axis * 4 + axis] = scale;
		command->matrix[axis * 4 + 3] = outMin[axis] - inMin[axis] * scale;
	}
	command->matrix[15] = 1.0f;
	Add(std::move(command));
}

void CScratchPad3D::PlotPoint(const ScratchPadVertex& v, float size)
{
	auto command = std::make_unique<CCommand_Point>();
	command->size = size;
	command->vertex = v;
	Add(std::move(command));
}

void CScratchPad3D::PlotLine(const ScratchPadVertex& a, const ScratchPadVertex& b)
{
	auto command = std::make_unique<CCommand_Line>();
	command->vertices[0] = a;
	command->vertices[1] = b;
	Add(std::move(command));
}

void CScratchPad3D::PlotPolygon(const std::vector<ScratchPadVertex>& vertices)
{
	auto command = std::make_unique<CCommand_Polygon>();
	command->vertices = vertices;
	Add(std::move(command));
}

void CScratchPad3D::PlotRect(int fixedAxis, float coordinate, const float* min2D, const float* max2D,
							 const Vector& colour)
{
	// The two free axes in order: x fixed takes (y, z), y fixed (x, z), z fixed (x, y).
	const int first = fixedAxis == 0 ? 1 : 0;
	const int second = fixedAxis == 2 ? 1 : 2;
	// The corners go round the perimeter, changing one coordinate at a time, so the polygon does
	// not cross itself.
	const float corners[4][2] = {
		{min2D[0], min2D[1]}, {min2D[0], max2D[1]}, {max2D[0], max2D[1]}, {max2D[0], min2D[1]}};
	std::vector<ScratchPadVertex> polygon;
	for (const auto& corner : corners)
	{
		Vector pos;
		pos[fixedAxis] = coordinate;
		pos[first] = corner[0];
		pos[second] = corner[1];
		polygon.emplace_back(pos, colour);
	}
	PlotPolygon(polygon);
}

void CScratchPad3D::PlotRectX(float x, const float* min2D, const float* max2D, const Vector& colour)
{
	PlotRect(0, x, min2D, max2D, colour);
}
void CScratchPad3D::PlotRectY(float y, const float* min2D, const float* max2D, const Vector& colour)
{
	PlotRect(1, y, min2D, max2D, colour);
}
void CScratchPad3D::PlotRectZ(float z, const float* min2D, const float* max2D, const Vector& colour)
{
	PlotRect(2, z, min2D, max2D, colour);
}

void CScratchPad3D::PlotBoxOutline(const Vector& mins, const Vector& maxs, const Vector& colour)
{
	const bool wasAuto = m_autoFlush;
	m_autoFlush = false;
	// Each bit of the index picks the maximum on one axis: 5 is binary 101 and gives (maxs.x,
	// mins.y, maxs.z). An edge starts only from the corner whose bit is clear, so the 12 edges are
	// drawn once each.
	auto corner = [&](int bits)
	{ return Vector(bits & 1 ? maxs.x : mins.x, bits & 2 ? maxs.y : mins.y, bits & 4 ? maxs.z : mins.z); };
	// Every pair of corners that differ in exactly one axis is an edge.
	for (int a = 0; a < 8; ++a)
		for (int axis = 0; axis < 3; ++axis)
			if (!(a & (1 << axis)))
				PlotLine(ScratchPadVertex(corner(a), colour), ScratchPadVertex(corner(a | (1 << axis)), colour));
	m_autoFlush = wasAuto;
	if (m_autoFlush)
		FlushToFile();
}

void CScratchPad3D::PlotText(const char* text, const ScratchPadTextParams& params)
{
	auto command = std::make_unique<CCommand_Text>();
	const char* from = text ? text : "";
	// The terminating zero is stored with the text, so even a null or empty string yields one
	// byte, and CCommand_Text::Read can insist on a count of at least 1.
	command->chars.assign(from, from + strlen(from) + 1);
	command->params = params;
	Add(std::move(command));
}

void CScratchPad3D::SetRenderState(int32_t state, int32_t value)
{
	auto command = std::make_unique<CCommand_RenderState>();
	command->state = state;
	command->value = value;
	// Queued directly instead of through Add, so a state change does not open the file by itself.
	m_commands.push_back(std::move(command));
}

// Tries at least once, then keeps trying until the deadline, blocking the calling thread. Without
// a file system it returns null at once and prints no warning.
void* CScratchPad3D::OpenWithRetry(const char* mode)
{
	if (!m_fileSystem)
		return nullptr;
	// The second is counted on the clock, not in retries: on a busy machine each short sleep runs
	// long, and counting them would hold the game for many seconds.
	const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenGiveUpMs);
	for (;;)
	{
		if (FileRef file = m_fileSystem->Open(m_fileName.c_str(), mode))
			return file;
		if (std::chrono::steady_clock::now() >= giveUp)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(kOpenRetryMs));
	}
	Warning("Scratch pad: could not open %s for a second; its queued drawing is dropped\n", m_fileName.c_str());
	return nullptr;
}

void CScratchPad3D::ClearFile()
{
	if (void* file = OpenWithRetry("wb"))
		m_fileSystem->Close(file);
	m_commands.clear();
}

void CScratchPad3D::FlushToFile()
{
	// Append mode keeps the records of earlier flushes. The file is opened even for an empty
	// queue; only the write is skipped then.
	void* file = OpenWithRetry("ab+");
	if (file)
	{
		std::vector<uint8_t> bytes;
		for (const std::unique_ptr<CBaseCommand>& command : m_commands)
			WriteCommand(*command, bytes);
		if (!bytes.empty())
			m_fileSystem->Write(bytes.data(), static_cast<int>(bytes.size()), file);
		m_fileSystem->Close(file);
	}
	m_commands.clear();
}

bool CScratchPad3D::CCommand_Point::Read(CFileReader& in) { return in.Float(size) && in.Vertex(vertex); }
void CScratchPad3D::CCommand_Point::Write(std::vector<uint8_t>& out) const
{
	PutFloat(out, size);
	PutVertex(out, vertex);
}

bool CScratchPad3D::CCommand_Line::Read(CFileReader& in) { return in.Vertex(vertices[0]) && in.Vertex(vertices[1]); }
void CScratchPad3D::CCommand_Line::Write(std::vector<uint8_t>& out) const
{
	PutVertex(out, vertices[0]);
	PutVertex(out, vertices[1]);
}

bool CScratchPad3D::CCommand_Polygon::Read(CFileReader& in)
{
	// The check divides the bytes left rather than multiplying the count, which cannot overflow:
	// with 60 bytes left 60 / 28 = 2 vertices fit, so a count of 3 is refused.
	int32_t count = 0;
	// A count the rest of the file cannot hold is a damaged record, not an allocation.
	if (!in.Int(count) || count < 0 || static_cast<size_t>(count) > in.Left() / kVertexBytes)
		return false;
	vertices.resize(static_cast<size_t>(count));
	for (ScratchPadVertex& v : vertices)
		if (!in.Vertex(v))
			return false;
	return true;
}
void CScratchPad3D::CCommand_Polygon::Write(std::vector<uint8_t>& out) const
{
	PutInt(out, static_cast<int32_t>(vertices.size()));
	for (const ScratchPadVertex& v : vertices)
		PutVertex(out, v);
}

bool CScratchPad3D::CCommand_Matrix::Read(CFileReader& in)
{
	for (float& f : matrix)
		if (!in.Float(f))
			return false;
	return true;
}
void CScratchPad3D::CCommand_Matrix::Write(std::vector<uint8_t>& out) const
{
	for (float f : matrix)
		PutFloat(out, f);
}

bool CScratchPad3D::CCommand_RenderState::Read(CFileReader& in) { return in.Int(state) && in.Int(value); }
void CScratchPad3D::CCommand_RenderState::Write(std::vector<uint8_t>& out) const
{
	PutInt(out, state);
	PutInt(out, value);
}

bool CScratchPad3D::CCommand_Text::Read(CFileReader& in)
{
	int32_t count = 0;
	if (!in.Int(count) || count < 1 || static_cast<size_t>(count) > in.Left())
		return false;
	chars.resize(static_cast<size_t>(count));
	in.Bytes(chars.data(), chars.size());
	chars.back() = 0; // the viewer's text always ends
	return in.Left() >= kTextParamsBytes && ReadTextParams(in, params);
}
void CScratchPad3D::CCommand_Text::Write(std::vector<uint8_t>& out) const
{
	PutInt(out, static_cast<int32_t>(chars.size()));
	out.insert(out.end(), chars.begin(), chars.end());
	const ScratchPadTextParams& p = params;
	PutVector(out, p.colour);
	PutFloat(out, p.alpha);
	out.push_back(p.solidBackground ? 1 : 0);
	out.push_back(p.outline ? 1 : 0);
	out.push_back(0);
	out.push_back(0);
	PutVector(out, p.pos);
	PutInt(out, p.centered);
	PutFloat(out, p.angles.x);
	PutFloat(out, p.angles.y);
	PutFloat(out, p.angles.z);
	PutInt(out, p.twoSided);
	PutFloat(out, p.letterSize);
}

void CScratchPad3D::WriteCommand(const CBaseCommand& command, std::vector<uint8_t>& out)
{
	out.push_back(command.type);
	command.Write(out);
}

namespace
{
// Maps a type byte to an empty command ready for Read. A new command type needs a case here, or
// loading stops at its first record.
std::unique_ptr<CScratchPad3D::CBaseCommand> MakeCommand(uint8_t type)
{
	switch (type)
	{
	case CScratchPad3D::COMMAND_POINT:
		return std::make_unique<CScratchPad3D::CCommand_Point>();
	case CScratchPad3D::COMMAND_LINE:
		return std::make_unique<CScratchPad3D::CCommand_Line>();
	case CScratchPad3D::COMMAND_POLYGON:
		return std::make_unique<CScratchPad3D::CCommand_Polygon>();
	case CScratchPad3D::COMMAND_MATRIX:
		return std::make_unique<CScratchPad3D::CCommand_Matrix>();
	case CScratchPad3D::COMMAND_RENDERSTATE:
		return std::make_unique<CScratchPad3D::CCommand_RenderState>();
	case CScratchPad3D::COMMAND_TEXT:
		return std::make_unique<CScratchPad3D::CCommand_Text>();
	default:
		return nullptr;
	}
}
} // namespace

// Appends to out without clearing it. Since a record carries no length, an unknown type cannot be
// skipped and ends the parse; a record that fails in Read is discarded, not added half filled.
bool CScratchPad3D::ReadCommands(const uint8_t* data, size_t size, CommandList& out)
{
	CFileReader in(data, size);
	while (!in.AtEnd())
	{
		uint8_t type = 0;
		in.Byte(type);
		std::unique_ptr<CBaseCommand> command = MakeCommand(type);
		if (!command || !command->Read(in))
			return false;
		out.push_back(std::move(command));
	}
	return true;
}

bool CScratchPad3D::LoadFromFile()
{
	// The old queue goes first, so a failed load leaves it empty or holding the records before the
	// bad one. Unlike a flush, this tries the open once and does not wait.
	m_commands.clear();
	if (!m_fileSystem)
		return false;
	FileRef file = m_fileSystem->Open(m_fileName.c_str(), "rb");
	if (!file)
		return false;
	std::vector<uint8_t> bytes(m_fileSystem->Size(file));
	const int read = bytes.empty() ? 0 : m_fileSystem->Read(bytes.data(), static_cast<int>(bytes.size()), file);
	m_fileSystem->Close(file);
	if (read != static_cast<int>(bytes.size()))
		return false;
	return ReadCommands(bytes.data(), bytes.size(), m_commands);
}

void CScratchPad3D::PlotGrayImage(const uint8_t* bytes, int width, int height, int pitch, bool grid, bool outline,
								  const Vector* corners)
{
	if (!bytes || width <= 0 || height <= 0)
		return;
	// Widens the image to four bytes a pixel in tightly packed rows, so the call below passes
	// width * 4 and not the source pitch.
	std::vector<uint8_t> colour(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			const uint8_t g = bytes[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)];
			uint8_t* out = &colour[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
			out[0] = out[1] = out[2] = g;
			out[3] = 255;
		}
	PlotColorImage(colour.data(), width, height, width * 4, grid, outline, corners);
}

void CScratchPad3D::PlotColorImage(const uint8_t* bytes, int width, int height, int pitch, bool grid, bool outline,
								   const Vector* corners)
{
	if (!bytes || width <= 0 || height <= 0)
		return;
	static const Vector kDefaultCorners[4] = {Vector(-100, -100, 0), Vector(-100, 100, 0), Vector(100, 100, 0),
											  Vector(100, -100, 0)};
	const Vector* c = corners ? corners : kDefaultCorners;
	const bool wasAuto = m_autoFlush;
	m_autoFlush = false;
	// Rows run from the corner 1 - corner 2 edge toward corner 0 - corner 3, cells across from the 1/0 side.
	auto at = [&](float u, float v)
	{
		// Blends along two opposite edges, then between them. With the default corners, (0, 0) is
		// (-100, 100, 0), (1, 0) is (100, 100, 0) and (0.5, 0.5) is the origin.
		const Vector top = c[1] + (c[2] - c[1]) * u;
		const Vector bottom = c[0] + (c[3] - c[0]) * u;
		return top + (bottom - top) * v;
	};
	// Queues one quad a pixel, row by row, in the image's colour or in white for the grid, so a
	// grid doubles the cell count. A byte of 255 scales to about 0.9996.
	auto cells = [&](bool white)
	{
		for (int y = 0; y < height; ++y)
			for (int x = 0; x < width; ++x)
			{
				const uint8_t* p = bytes + static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x) * 4;
				const Vector colour = white ? Vector(1, 1, 1)
											: Vector(p[0] * 0.0039200312f, p[1] * 0.0039200312f, p[2] * 0.0039200312f);
				const float u0 = static_cast<float>(x) / width, u1 = static_cast<float>(x + 1) / width;
				const float v0 = static_cast<float>(y) / height, v1 = static_cast<float>(y + 1) / height;
				PlotPolygon({ScratchPadVertex(at(u0, v0), colour), ScratchPadVertex(at(u1, v0), colour),
							 ScratchPadVertex(at(u1, v1), colour), ScratchPadVertex(at(u0, v1), colour)});
			}
	};
	// The place of the states in the queue matters: state 0 is 1 ahead of the coloured cells and 0
	// ahead of the white grid and outline.
	SetRenderState(0, 1);
	cells(false);
	if (grid)
	{
		SetRenderState(0, 0);
		cells(true);
	}
	if (outline)
	{
		SetRenderState(0, 0);
		PlotPolygon({ScratchPadVertex(c[0], Vector(1, 1, 1)), ScratchPadVertex(c[1], Vector(1, 1, 1)),
					 ScratchPadVertex(c[2], Vector(1, 1, 1)), ScratchPadVertex(c[3], Vector(1, 1, 1))});
	}
	m_autoFlush = wasAuto;
	if (m_autoFlush)
		FlushToFile();
}

IFileSystem* LoadHostFileSystem()
{
	ModuleHandle* module = nullptr;
	void* fileSystem = nullptr;
	if (!LoadInterfaceFromModule("strovafs", "VFileSystem012", &module, &fileSystem))
		return nullptr;
	return static_cast<IFileSystem*>(fileSystem);
}

// The file's former contents are cleared. The caller owns the pad and ends with Release, which
// also writes what is still queued.
IScratchPad3D* OpenScratchPad3D(const char* fileName)
{
	IFileSystem* fileSystem = LoadHostFileSystem();
	return fileSystem ? new CScratchPad3D(fileName, fileSystem, true) : nullptr;
}

#include "brodel1/scratchpad/scratchpad3d.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "brodel1/interface/modules.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"

namespace
{
constexpr size_t kVertexBytes = 7 * 4;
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

// Reads little-endian fields, refusing to pass the end.
class Reader
{
public:
	Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
	bool AtEnd() const { return m_pos == m_size; }
	size_t Left() const { return m_size - m_pos; }
	bool Byte(uint8_t& out)
	{
		if (Left() < 1)
			return false;
		out = m_data[m_pos++];
		return true;
	}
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

bool ReadTextParams(Reader& in, ScratchPadTextParams& p)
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

CScratchPad3D::~CScratchPad3D() = default;

void CScratchPad3D::Release()
{
	FlushToFile();
	delete this;
}

void CScratchPad3D::Add(CBaseCommand&& command)
{
	m_commands.push_back(std::move(command));
	if (m_autoFlush)
		FlushToFile();
}

void CScratchPad3D::SetAxisMapping(const Vector& inMin, const Vector& inMax, const Vector& outMin,
								   const Vector& outMax)
{
	CBaseCommand command;
	command.type = COMMAND_MATRIX;
	for (int axis = 0; axis < 3; ++axis)
	{
		float span = inMax[axis] - inMin[axis];
		if (span > -0.0001f && span < 0.0001f)
			span = 0.001f;
		const float scale = (outMax[axis] - outMin[axis]) / span;
		command.matrix[axis * 4 + axis] = scale;
		command.matrix[axis * 4 + 3] = outMin[axis] - inMin[axis] * scale;
	}
	command.matrix[15] = 1.0f;
	Add(std::move(command));
}

void CScratchPad3D::PlotPoint(const ScratchPadVertex& v, float size)
{
	CBaseCommand command;
	command.type = COMMAND_POINT;
	command.size = size;
	command.vertices.push_back(v);
	Add(std::move(command));
}

void CScratchPad3D::PlotLine(const ScratchPadVertex& a, const ScratchPadVertex& b)
{
	CBaseCommand command;
	command.type = COMMAND_LINE;
	command.vertices = {a, b};
	Add(std::move(command));
}

void CScratchPad3D::PlotPolygon(const std::vector<ScratchPadVertex>& vertices)
{
	CBaseCommand command;
	command.type = COMMAND_POLYGON;
	command.vertices = vertices;
	Add(std::move(command));
}

void CScratchPad3D::PlotRect(int fixedAxis, float coordinate, const float* min2D, const float* max2D,
							 const Vector& colour)
{
	// The two free axes in order: x fixed takes (y, z), y fixed (x, z), z fixed (x, y).
	const int first = fixedAxis == 0 ? 1 : 0;
	const int second = fixedAxis == 2 ? 1 : 2;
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
	CBaseCommand command;
	command.type = COMMAND_TEXT;
	command.text = text ? text : "";
	command.params = params;
	Add(std::move(command));
}

void CScratchPad3D::SetRenderState(int32_t state, int32_t value)
{
	CBaseCommand command;
	command.type = COMMAND_RENDERSTATE;
	command.state = state;
	command.value = value;
	m_commands.push_back(std::move(command));
}

void* CScratchPad3D::OpenWithRetry(const char* mode)
{
	if (!m_fileSystem)
		return nullptr;
	for (int waited = 0;; waited += kOpenRetryMs)
	{
		if (FileRef file = m_fileSystem->Open(m_fileName.c_str(), mode))
			return file;
		if (waited >= kOpenGiveUpMs)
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
	void* file = OpenWithRetry("ab+");
	if (file)
	{
		std::vector<uint8_t> bytes;
		for (const CBaseCommand& command : m_commands)
			WriteCommand(command, bytes);
		if (!bytes.empty())
			m_fileSystem->Write(bytes.data(), static_cast<int>(bytes.size()), file);
		m_fileSystem->Close(file);
	}
	m_commands.clear();
}

void CScratchPad3D::WriteCommand(const CBaseCommand& command, std::vector<uint8_t>& out)
{
	out.push_back(command.type);
	switch (command.type)
	{
	case COMMAND_POINT:
		PutFloat(out, command.size);
		PutVertex(out, command.vertices.empty() ? ScratchPadVertex() : command.vertices[0]);
		break;
	case COMMAND_LINE:
		for (size_t i = 0; i < 2; ++i)
			PutVertex(out, i < command.vertices.size() ? command.vertices[i] : ScratchPadVertex());
		break;
	case COMMAND_POLYGON:
		PutInt(out, static_cast<int32_t>(command.vertices.size()));
		for (const ScratchPadVertex& v : command.vertices)
			PutVertex(out, v);
		break;
	case COMMAND_MATRIX:
		for (float f : command.matrix)
			PutFloat(out, f);
		break;
	case COMMAND_RENDERSTATE:
		PutInt(out, command.state);
		PutInt(out, command.value);
		break;
	case COMMAND_TEXT:
	{
		PutInt(out, static_cast<int32_t>(command.text.size() + 1));
		out.insert(out.end(), command.text.begin(), command.text.end());
		out.push_back(0);
		const ScratchPadTextParams& p = command.params;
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
		break;
	}
	}
}

bool CScratchPad3D::ReadCommands(const uint8_t* data, size_t size, std::vector<CBaseCommand>& out)
{
	Reader in(data, size);
	while (!in.AtEnd())
	{
		uint8_t type;
		in.Byte(type);
		CBaseCommand command;
		command.type = static_cast<CommandType>(type);
		bool read = false;
		switch (type)
		{
		case COMMAND_POINT:
			command.vertices.resize(1);
			read = in.Float(command.size) && in.Vertex(command.vertices[0]);
			break;
		case COMMAND_LINE:
			command.vertices.resize(2);
			read = in.Vertex(command.vertices[0]) && in.Vertex(command.vertices[1]);
			break;
		case COMMAND_POLYGON:
		{
			int32_t count = 0;
			// A count the rest of the file cannot hold is a damaged record, not an allocation.
			read = in.Int(count) && count >= 0 && static_cast<size_t>(count) <= in.Left() / kVertexBytes;
			if (read)
			{
				command.vertices.resize(static_cast<size_t>(count));
				for (ScratchPadVertex& v : command.vertices)
					read = read && in.Vertex(v);
			}
			break;
		}
		case COMMAND_MATRIX:
			read = true;
			for (float& f : command.matrix)
				read = read && in.Float(f);
			break;
		case COMMAND_RENDERSTATE:
			read = in.Int(command.state) && in.Int(command.value);
			break;
		case COMMAND_TEXT:
		{
			int32_t count = 0;
			read = in.Int(count) && count >= 1 && static_cast<size_t>(count) <= in.Left();
			if (read)
			{
				std::string text(static_cast<size_t>(count), '\0');
				in.Bytes(&text[0], text.size());
				command.text = text.c_str();
				read = in.Left() >= kTextParamsBytes && ReadTextParams(in, command.params);
			}
			break;
		}
		default:
			break;
		}
		if (!read)
			return false;
		out.push_back(std::move(command));
	}
	return true;
}

bool CScratchPad3D::LoadFromFile()
{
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
		const Vector top = c[1] + (c[2] - c[1]) * u;
		const Vector bottom = c[0] + (c[3] - c[0]) * u;
		return top + (bottom - top) * v;
	};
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

IScratchPad3D* OpenScratchPad3D(const char* fileName)
{
	ModuleHandle* module = nullptr;
	void* fileSystem = nullptr;
	if (!LoadInterfaceFromModule("strovafs", "VFileSystem012", &module, &fileSystem) || !fileSystem)
		return nullptr;
	return new CScratchPad3D(fileName, static_cast<IFileSystem*>(fileSystem), true);
}

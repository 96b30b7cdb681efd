#pragma once
// A 3-D debug drawing channel to an outside viewer: points, lines, polygons,
// boxes, text, images, transforms and render states queued on a pad and
// appended to a file in a small binary command format the viewer reads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"

class IFileSystem;

struct ScratchPadVertex
{
	ScratchPadVertex() = default;
	ScratchPadVertex(const Vector& position, const Vector& colour, float alpha = 1.0f)
		: pos(position), colour(colour), alpha(alpha)
	{
	}
	Vector pos;
	Vector colour{1, 1, 1};
	float alpha = 1.0f;
};

// Written field by field as 56 bytes.
struct ScratchPadTextParams
{
	Vector colour{1, 1, 1};
	float alpha = 1.0f;
	bool solidBackground = true;
	bool outline = true;
	Vector pos;
	int32_t centered = 1;
	QAngle angles;
	int32_t twoSided = 1;
	float letterSize = 3.0f;
};

class IScratchPad3D
{
public:
	virtual ~IScratchPad3D() = default;
	// Flushes and deletes the pad.
	virtual void Release() = 0;
	virtual void SetAxisMapping(const Vector& inMin, const Vector& inMax, const Vector& outMin,
								const Vector& outMax) = 0;
	virtual void SetAutoFlush(bool autoFlush) = 0;
	virtual void PlotPoint(const ScratchPadVertex& v, float size) = 0;
	virtual void PlotLine(const ScratchPadVertex& a, const ScratchPadVertex& b) = 0;
	virtual void PlotPolygon(const std::vector<ScratchPadVertex>& vertices) = 0;
	// A rectangle in the plane x (y, z), y (x, z) or z (x, y) = the plane coordinate.
	virtual void PlotRectX(float x, const float* min2D, const float* max2D, const Vector& colour) = 0;
	virtual void PlotRectY(float y, const float* min2D, const float* max2D, const Vector& colour) = 0;
	virtual void PlotRectZ(float z, const float* min2D, const float* max2D, const Vector& colour) = 0;
	virtual void PlotBoxOutline(const Vector& mins, const Vector& maxs, const Vector& colour) = 0;
	virtual void PlotText(const char* text, const ScratchPadTextParams& params) = 0;
	// Never flushes by itself.
	virtual void SetRenderState(int32_t state, int32_t value) = 0;
	virtual void ClearFile() = 0;
	virtual void FlushToFile() = 0;
	// One byte a pixel; corners null for the default square of side 200 around the origin.
	virtual void PlotGrayImage(const uint8_t* bytes, int width, int height, int pitch, bool grid, bool outline,
							   const Vector* corners) = 0;
	// Four bytes a pixel (red, green, blue, unused).
	virtual void PlotColorImage(const uint8_t* bytes, int width, int height, int pitch, bool grid, bool outline,
								const Vector* corners) = 0;
};

class CScratchPad3D final : public IScratchPad3D
{
public:
	enum CommandType : uint8_t
	{
		COMMAND_POINT = 0,
		COMMAND_LINE,
		COMMAND_POLYGON,
		COMMAND_MATRIX,
		COMMAND_RENDERSTATE,
		COMMAND_TEXT,
	};

	class CFileReader;

	// One queued record. Each type reads and writes its own payload; a cache
	// object a viewer may hang on a command is owned and freed with it.
	class ICachedData
	{
	public:
		virtual ~ICachedData() = default;
	};
	class CBaseCommand
	{
	public:
		explicit CBaseCommand(CommandType commandType) : type(commandType) {}
		virtual ~CBaseCommand() = default;
		// The payload after the type byte; false when the data ends inside it.
		virtual bool Read(CFileReader& in) = 0;
		virtual void Write(std::vector<uint8_t>& out) const = 0;

		CommandType type;
		std::unique_ptr<ICachedData> cache;
	};
	class CCommand_Point final : public CBaseCommand
	{
	public:
		CCommand_Point() : CBaseCommand(COMMAND_POINT) {}
		bool Read(CFileReader& in) override;
		void Write(std::vector<uint8_t>& out) const override;
		float size = 0.0f;
		ScratchPadVertex vertex;
	};
	class CCommand_Line final : public CBaseCommand
	{
	public:
		CCommand_Line() : CBaseCommand(COMMAND_LINE) {}
		bool Read(CFileReader& in) override;
		void Write(std::vector<uint8_t>& out) const override;
		ScratchPadVertex vertices[2];
	};
	class CCommand_Polygon final : public CBaseCommand
	{
	public:
		CCommand_Polygon() : CBaseCommand(COMMAND_POLYGON) {}
		bool Read(CFileReader& in) override;
		void Write(std::vector<uint8_t>& out) const override;
		std::vector<ScratchPadVertex> vertices;
	};
	class CCommand_Matrix final : public CBaseCommand
	{
	public:
		CCommand_Matrix() : CBaseCommand(COMMAND_MATRIX) {}
		bool Read(CFileReader& in) override;
		void Write(std::vector<uint8_t>& out) const override;
		float matrix[16] = {}; // row by row
	};
	class CCommand_RenderState final : public CBaseCommand
	{
	public:
		CCommand_RenderState() : CBaseCommand(COMMAND_RENDERSTATE) {}
		bool Read(CFileReader& in) override;
		void Write(std::vector<uint8_t>& out) const override;
		int32_t state = 0, value = 0;
	};
	class CCommand_Text final : public CBaseCommand
	{
	public:
		CCommand_Text() : CBaseCommand(COMMAND_TEXT) {}
		bool Read(CFileReader& in) override;
		void Write(std::vector<uint8_t>& out) const override;
		const char* Text() const { return chars.empty() ? "" : chars.data(); }
		std::vector<char> chars{0}; // the terminating zero included
		ScratchPadTextParams params;
	};
	typedef std::vector<std::unique_ptr<CBaseCommand>> CommandList;

	// A pad writing through that file system; the file is cleared at once when asked.
	CScratchPad3D(const char* fileName, IFileSystem* fileSystem, bool clearFile);
	~CScratchPad3D() override;

	void Release() override;
	void SetAxisMapping(const Vector& inMin, const Vector& inMax, const Vector& outMin, const Vector& outMax) override;
	void SetAutoFlush(bool autoFlush) override { m_autoFlush = autoFlush; }
	void PlotPoint(const ScratchPadVertex& v, float size) override;
	void PlotLine(const ScratchPadVertex& a, const ScratchPadVertex& b) override;
	void PlotPolygon(const std::vector<ScratchPadVertex>& vertices) override;
	void PlotRectX(float x, const float* min2D, const float* max2D, const Vector& colour) override;
	void PlotRectY(float y, const float* min2D, const float* max2D, const Vector& colour) override;
	void PlotRectZ(float z, const float* min2D, const float* max2D, const Vector& colour) override;
	void PlotBoxOutline(const Vector& mins, const Vector& maxs, const Vector& colour) override;
	void PlotText(const char* text, const ScratchPadTextParams& params) override;
	void SetRenderState(int32_t state, int32_t value) override;
	void ClearFile() override;
	void FlushToFile() override;
	void PlotGrayImage(const uint8_t* bytes, int width, int height, int pitch, bool grid, bool outline,
					   const Vector* corners) override;
	void PlotColorImage(const uint8_t* bytes, int width, int height, int pitch, bool grid, bool outline,
						const Vector* corners) override;

	// Reads the file back into queued commands; false for a file that cannot be opened, an
	// unknown record type, or a record whose counts run past the file's end.
	bool LoadFromFile();
	const CommandList& Commands() const { return m_commands; }

	// The bytes of one record as the file holds them.
	static void WriteCommand(const CBaseCommand& command, std::vector<uint8_t>& out);
	// Parses a whole file's bytes; false (commands so far kept) at the first bad record.
	static bool ReadCommands(const uint8_t* data, size_t size, CommandList& out);

private:
	void Add(std::unique_ptr<CBaseCommand> command);
	void PlotRect(int fixedAxis, float coordinate, const float* min2D, const float* max2D, const Vector& colour);
	// Opens the file, waiting for a viewer that holds it, but not for ever.
	void* OpenWithRetry(const char* mode);

	IFileSystem* m_fileSystem;
	std::string m_fileName;
	CommandList m_commands;
	bool m_autoFlush = true;
};

// The host's file system, through its own module ("strovafs"); null without it.
IFileSystem* LoadHostFileSystem();
// A pad on that file through the host's file-system module; null without the module.
IScratchPad3D* OpenScratchPad3D(const char* fileName);

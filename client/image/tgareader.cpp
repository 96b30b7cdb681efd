#include <climits>
#include <cstring>

#include "brodel1/buffer/bytebuffer.h"
#include "client/image/resample.h"
#include "client/image/tga.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ibasefilesystem.h"

namespace
{
IBaseFileSystem* g_pReaderFileSystem = nullptr;

const char* const kBufferName = "(buffer)";
const int kHeaderBytes = 18;
const int kColorMapMaxBytes = 1024;

enum PixelRoutine
{
	ROUTINE_NONE,
	ROUTINE_PALETTE,
	ROUTINE_GREY,
	ROUTINE_24,
	ROUTINE_32,
};

struct TgaHeader
{
	int idLength;
	int imageType;
	int colorMapLength;
	int colorMapEntryBits;
	int width;
	int height;
	int depth;
	int descriptor;
};

void ParseHeader(const uint8_t* h, TgaHeader& out)
{
	out.idLength = h[0];
	out.imageType = h[2];
	out.colorMapLength = h[5] | (h[6] << 8);
	out.colorMapEntryBits = h[7];
	out.width = h[12] | (h[13] << 8);
	out.height = h[14] | (h[15] << 8);
	out.depth = h[16];
	out.descriptor = h[17];
}

// The pixel routine of an image, or ROUTINE_NONE with a warning naming what is not supported.
PixelRoutine RoutineFor(const TgaHeader& h, const char* name)
{
	const bool mapped = h.colorMapLength != 0;
	PixelRoutine routine = ROUTINE_NONE;
	switch (h.imageType)
	{
	case 1:
	case 3:
	case 9:
		routine = mapped ? ROUTINE_PALETTE : ROUTINE_GREY;
		if (h.depth != 8)
		{
			Warning("TGA %s: %d bits a pixel is not supported for image type %d\n", name, h.depth, h.imageType);
			return ROUTINE_NONE;
		}
		break;
	case 2:
	case 10:
		if (h.imageType == 10 && mapped)
		{
			Warning("TGA %s: run-length true-colour image with a colour map is not supported\n", name);
			return ROUTINE_NONE;
		}
		if (h.depth == 24)
			routine = ROUTINE_24;
		else if (h.depth == 32)
			routine = ROUTINE_32;
		else
		{
			Warning("TGA %s: %d bits a pixel is not supported for image type %d\n", name, h.depth, h.imageType);
			return ROUTINE_NONE;
		}
		break;
	default:
		Warning("TGA %s: image type %d is not supported\n", name, h.imageType);
		return ROUTINE_NONE;
	}
	if (routine == ROUTINE_PALETTE && h.colorMapEntryBits != 8 && h.colorMapEntryBits != 24 &&
		h.colorMapEntryBits != 32)
	{
		Warning("TGA %s: colour-map entries of %d bits are not supported\n", name, h.colorMapEntryBits);
		return ROUTINE_NONE;
	}
	if (h.width == 0 || h.height == 0)
	{
		Warning("TGA %s: empty image (%d x %d)\n", name, h.width, h.height);
		return ROUTINE_NONE;
	}
	return routine;
}

class CTgaDecoder
{
public:
	CTgaDecoder(const uint8_t* data, size_t size, const char* name) : m_data(data), m_size(size), m_name(name) {}

	// Reads and checks the header, the ID field and the colour map.
	bool ReadHeader()
	{
		if (m_size < size_t(kHeaderBytes))
			return Fail("truncated header");
		ParseHeader(m_data, m_header);
		m_pos = kHeaderBytes;
		m_routine = RoutineFor(m_header, m_name);
		if (m_routine == ROUTINE_NONE)
			return false;
		if (Remaining() < size_t(m_header.idLength))
			return Fail("truncated image ID field");
		m_pos += size_t(m_header.idLength);
		if (m_header.colorMapLength)
		{
			const size_t bytes = size_t(m_header.colorMapLength) * size_t((m_header.colorMapEntryBits + 7) / 8);
			if (bytes > size_t(kColorMapMaxBytes))
				return Fail("colour map is larger than 1024 bytes");
			if (Remaining() < bytes)
				return Fail("truncated colour map");
			memcpy(m_colorMap, m_data + m_pos, bytes);
			m_pos += bytes;
		}
		m_pixelBytes = m_header.depth / 8;
		m_rle = m_header.imageType >= 9;
		// The pixel data must be able to hold the image before anything is allocated.
		const uint64_t pixels = uint64_t(m_header.width) * uint64_t(m_header.height);
		if (!m_rle && Remaining() < pixels * uint64_t(m_pixelBytes))
			return Fail("truncated pixel data");
		// A run-length packet of at most 128 pixels takes 1 + pixel-size bytes.
		if (m_rle && pixels > uint64_t(Remaining()) / uint64_t(1 + m_pixelBytes) * 128)
			return Fail("run-length data too short for the image size");
		return true;
	}

	const TgaHeader& Header() const { return m_header; }
	size_t Consumed() const { return m_pos; }

	bool DecodePixels(std::vector<uint8_t>& pixels)
	{
		const int w = m_header.width, h = m_header.height;
		pixels.resize(size_t(w) * size_t(h) * 4);
		std::vector<uint8_t> rowScratch;
		if (m_rle)
			rowScratch.resize(size_t(w) * size_t(m_pixelBytes));
		m_packetLeft = 0;
		const bool topDown = (m_header.descriptor & 0x20) != 0;
		for (int y = 0; y < h; ++y)
		{
			const uint8_t* row;
			if (m_rle)
			{
				if (!ExpandRow(rowScratch.data(), w))
					return false;
				row = rowScratch.data();
			}
			else
			{
				row = m_data + m_pos;
				m_pos += size_t(w) * size_t(m_pixelBytes);
			}
			uint8_t* out = pixels.data() + size_t(topDown ? y : h - 1 - y) * size_t(w) * 4;
			if (!DecodeRow(row, out, w))
				return false;
		}
		return true;
	}

private:
	size_t Remaining() const { return m_size - m_pos; }

	bool Fail(const char* what)
	{
		Warning("TGA %s: %s\n", m_name, what);
		return false;
	}

	bool ExpandRow(uint8_t* out, int width)
	{
		const int p = m_pixelBytes;
		int filled = 0;
		while (filled < width)
		{
			if (m_packetLeft == 0)
			{
				if (Remaining() < 1)
					return Fail("run-length data ends early");
				const uint8_t h = m_data[m_pos++];
				m_packetLeft = (h & 0x7F) + 1;
				m_packetIsRun = (h & 0x80) != 0;
				if (m_packetIsRun)
				{
					if (Remaining() < size_t(p))
						return Fail("run-length data ends early");
					memcpy(m_runValue, m_data + m_pos, size_t(p));
					m_pos += size_t(p);
				}
			}
			const int c = m_packetLeft < width - filled ? m_packetLeft : width - filled;
			uint8_t* dst = out + size_t(filled) * size_t(p);
			if (m_packetIsRun)
			{
				for (int i = 0; i < c; ++i)
					memcpy(dst + i * p, m_runValue, size_t(p));
			}
			else
			{
				const size_t bytes = size_t(c) * size_t(p);
				if (Remaining() < bytes)
					return Fail("raw packet runs past the end of the data");
				memcpy(dst, m_data + m_pos, bytes);
				m_pos += bytes;
			}
			m_packetLeft -= c;
			filled += c;
		}
		return true;
	}

	bool DecodeRow(const uint8_t* s, uint8_t* d, int width)
	{
		switch (m_routine)
		{
		case ROUTINE_PALETTE:
		{
			const int entryBytes = m_header.colorMapEntryBits / 8;
			for (int i = 0; i < width; ++i, d += 4)
			{
				const int index = s[i];
				if (index >= m_header.colorMapLength)
					return Fail("colour index outside the colour map");
				const uint8_t* e = m_colorMap + index * entryBytes;
				if (entryBytes == 1)
					d[0] = d[1] = d[2] = e[0], d[3] = 255;
				else
					d[0] = e[2], d[1] = e[1], d[2] = e[0], d[3] = entryBytes == 4 ? e[3] : 255;
			}
			return true;
		}
		case ROUTINE_GREY:
			for (int i = 0; i < width; ++i, d += 4)
				d[0] = d[1] = d[2] = s[i], d[3] = 255;
			return true;
		case ROUTINE_24:
			for (int i = 0; i < width; ++i, s += 3, d += 4)
				d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
			return true;
		case ROUTINE_32:
			for (int i = 0; i < width; ++i, s += 4, d += 4)
				d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
			return true;
		default:
			return false;
		}
	}

	const uint8_t* m_data;
	size_t m_size;
	const char* m_name;
	size_t m_pos = 0;
	TgaHeader m_header = {};
	PixelRoutine m_routine = ROUTINE_NONE;
	int m_pixelBytes = 0;
	bool m_rle = false;
	uint8_t m_colorMap[kColorMapMaxBytes];
	int m_packetLeft = 0;
	bool m_packetIsRun = false;
	uint8_t m_runValue[4] = {0, 0, 0, 0};
};

bool DecodeFromMemory(uint8_t* destination, const uint8_t* data, size_t size, const char* name, int maxWidth,
					  int maxHeight, ImageFormat format, float destinationGamma, bool withMipmaps, size_t* consumed)
{
	if (!destination || format < 0 || format >= NUM_IMAGE_FORMATS)
		return false;
	CTgaDecoder decoder(data, size, name);
	if (!decoder.ReadHeader())
		return false;
	const TgaHeader& h = decoder.Header();
	// Compared in bytes: a chain or a block format can need more than the
	// pixel count suggests.
	if (maxWidth <= 0 || maxHeight <= 0 ||
		ImageByteSize(h.width, h.height, format, withMipmaps) > ImageByteSize(maxWidth, maxHeight, format, withMipmaps))
		return false;
	std::vector<uint8_t> pixels;
	if (!decoder.DecodePixels(pixels))
		return false;
	if (!BuildMipChain(pixels.data(), destination, h.width, h.height, format, 2.2f, destinationGamma,
					   withMipmaps ? 0 : 1))
	{
		Warning("TGA %s: cannot store the image as %s\n", name, ImageFormatInfoOf(format).m_pName);
		return false;
	}
	if (consumed)
		*consumed = decoder.Consumed();
	return true;
}

bool LoadFile(const char* fileName, std::vector<uint8_t>& data)
{
	if (!g_pReaderFileSystem || !fileName)
		return false;
	FileRef file = g_pReaderFileSystem->Open(fileName, "rb");
	if (!file)
		return false;
	const unsigned int size = g_pReaderFileSystem->Size(file);
	bool ok = size <= unsigned(INT_MAX);
	if (ok)
	{
		data.resize(size);
		g_pReaderFileSystem->Seek(file, 0, FILESYSTEM_SEEK_HEAD);
		ok = g_pReaderFileSystem->Read(data.data(), int(size), file) == int(size);
	}
	g_pReaderFileSystem->Close(file);
	if (!ok)
		Warning("TGA %s: cannot read the file\n", fileName);
	return ok;
}

inline const uint8_t* BufferData(CByteBuffer& buffer) { return buffer.Base() + buffer.TellGet(); }
inline size_t BufferBytes(CByteBuffer& buffer)
{
	return buffer.IsValid() && buffer.GetBytesRemaining() > 0 ? size_t(buffer.GetBytesRemaining()) : 0;
}
} // namespace

bool BindTgaReaderFileSystem(InterfaceFactoryFn factory)
{
	g_pReaderFileSystem =
		factory ? static_cast<IBaseFileSystem*>(factory(QV_VERSION_BASE_FILE_SYSTEM, nullptr)) : nullptr;
	return g_pReaderFileSystem != nullptr;
}

bool ReadTgaInfo(const char* fileName, int* width, int* height, ImageFormat* format, float* sourceGamma)
{
	if (!g_pReaderFileSystem || !fileName)
		return false;
	FileRef file = g_pReaderFileSystem->Open(fileName, "rb");
	if (!file)
		return false;
	uint8_t bytes[kHeaderBytes];
	const int got = g_pReaderFileSystem->Read(bytes, kHeaderBytes, file);
	g_pReaderFileSystem->Close(file);
	if (got != kHeaderBytes)
	{
		Warning("TGA %s: truncated header\n", fileName);
		return false;
	}
	TgaHeader h;
	ParseHeader(bytes, h);
	const PixelRoutine routine = RoutineFor(h, fileName);
	if (routine == ROUTINE_NONE)
		return false;
	if (width)
		*width = h.width;
	if (height)
		*height = h.height;
	if (format)
		*format = routine == ROUTINE_24 ? IMAGE_FORMAT_BGR888
										: (routine == ROUTINE_32 ? IMAGE_FORMAT_ABGR8888 : IMAGE_FORMAT_I8);
	if (sourceGamma)
		*sourceGamma = 2.2f;
	return true;
}

bool ReadTgaFile(uint8_t* destination, const char* fileName, int maxWidth, int maxHeight, ImageFormat format,
				 float destinationGamma, bool withMipmaps)
{
	std::vector<uint8_t> data;
	if (!LoadFile(fileName, data))
		return false;
	return DecodeFromMemory(destination, data.data(), data.size(), fileName, maxWidth, maxHeight, format,
							destinationGamma, withMipmaps, nullptr);
}

bool ReadTgaFromBuffer(uint8_t* destination, CByteBuffer& buffer, int maxWidth, int maxHeight, ImageFormat format,
					   float destinationGamma, bool withMipmaps)
{
	size_t consumed = 0;
	if (!DecodeFromMemory(destination, BufferData(buffer), BufferBytes(buffer), kBufferName, maxWidth, maxHeight,
						  format, destinationGamma, withMipmaps, &consumed))
		return false;
	buffer.SeekGet(CByteBuffer::SEEK_CURRENT, int(consumed));
	return true;
}

bool ReadTgaPixels(CByteBuffer& buffer, std::vector<uint8_t>& pixels, int* width, int* height)
{
	CTgaDecoder decoder(BufferData(buffer), BufferBytes(buffer), kBufferName);
	std::vector<uint8_t> decoded;
	if (!decoder.ReadHeader() || !decoder.DecodePixels(decoded))
		return false;
	pixels.swap(decoded);
	buffer.SeekGet(CByteBuffer::SEEK_CURRENT, int(decoder.Consumed()));
	if (width)
		*width = decoder.Header().width;
	if (height)
		*height = decoder.Header().height;
	return true;
}

bool ReadTgaPixels(const char* fileName, std::vector<uint8_t>& pixels, int* width, int* height)
{
	std::vector<uint8_t> data;
	if (!LoadFile(fileName, data))
		return false;
	CByteBuffer buffer(data.data(), int(data.size()), false, int(data.size()));
	return ReadTgaPixels(buffer, pixels, width, height);
}

#include <climits>
#include <cstring>
#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/containers/utlmemory.h"
#include "client/image/resample.h"
#include "client/image/tga.h"
#include "platform/engine/ibasefilesystem.h"

// The readers answer false and say nothing: a caller that wants a message
// knows better than the decoder what the file was for.
namespace
{
IBaseFileSystem* g_pReaderFileSystem = nullptr;

const int kHeaderBytes = 18;
const int kColorMapMaxBytes = 1024;
// An image read without a caller's limit is refused above this many pixels
// (4096 x 4096): a file of a few bytes can declare 65535 x 65535, which would
// take 16 GB.
const uint64_t kMaxUnboundedPixels = uint64_t(1) << 24;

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

// Reads bytes from memory. A single-byte read past the end answers 0, so a file
// that ends early decodes its missing pixels from zeros; a bulk read past the
// end fails.
class CTgaBytes
{
public:
	CTgaBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

	uint8_t Get() { return m_pos < m_size ? m_data[m_pos++] : 0; }
	bool AtEnd() const { return m_pos >= m_size; }
	bool GetBulk(uint8_t* out, size_t bytes)
	{
		if (m_size - m_pos < bytes)
			return false;
		if (bytes == 0)
			return true;
		memcpy(out, m_data + m_pos, bytes);
		m_pos += bytes;
		return true;
	}
	void Skip(size_t bytes) { m_pos = bytes < m_size - m_pos ? m_pos + bytes : m_size; }
	size_t Position() const { return m_pos; }
	size_t Remaining() const { return m_size - m_pos; }

private:
	const uint8_t* m_data;
	size_t m_size;
	size_t m_pos = 0;
};

TgaHeader ParseHeader(CTgaBytes& in)
{
	uint8_t h[kHeaderBytes];
	for (uint8_t& b : h)
		b = in.Get();
	TgaHeader out;
	out.idLength = h[0];
	out.imageType = h[2];
	out.colorMapLength = h[5] | (h[6] << 8);
	out.colorMapEntryBits = h[7];
	out.width = h[12] | (h[13] << 8);
	out.height = h[14] | (h[15] << 8);
	out.depth = h[16];
	out.descriptor = h[17];
	return out;
}

PixelRoutine RoutineFor(const TgaHeader& h)
{
	const bool mapped = h.colorMapLength != 0;
	switch (h.imageType)
	{
	case 1:
	case 3:
	case 9:
		return mapped ? ROUTINE_PALETTE : ROUTINE_GREY;
	case 2:
	case 10:
		if (h.imageType == 10 && mapped)
			return ROUTINE_NONE;
		return h.depth == 24 ? ROUTINE_24 : (h.depth == 32 ? ROUTINE_32 : ROUTINE_NONE);
	default:
		return ROUTINE_NONE;
	}
}

class CTgaDecoder
{
public:
	CTgaDecoder(const uint8_t* data, size_t size) : m_in(data, size) {}

	// The header, the ID field and the colour map.
	bool ReadHeader()
	{
		m_header = ParseHeader(m_in);
		m_routine = RoutineFor(m_header);
		if (m_routine == ROUTINE_NONE)
			return false;
		m_in.Skip(size_t(m_header.idLength));
		// Each image's own table: an index past this file's entries reads black, not an earlier image's colour.
		memset(m_colorMap, 0, sizeof(m_colorMap));
		if (m_header.colorMapLength)
		{
			const size_t bytes = size_t(m_header.colorMapLength) * size_t(m_header.colorMapEntryBits / 8);
			if (bytes > size_t(kColorMapMaxBytes))
				return false;
			for (size_t i = 0; i < bytes; ++i)
				m_colorMap[i] = m_in.Get();
		}
		m_rle = m_header.imageType >= 9;
		m_pixelBytes = m_header.depth / 8 < 4 ? m_header.depth / 8 : 4;
		// Refused before anything is allocated: even at 128 pixels a packet, the
		// run-length data cannot hold the image.
		const uint64_t pixels = PixelCount();
		if (m_rle && pixels > uint64_t(m_in.Remaining()) / uint64_t(1 + m_pixelBytes) * 128)
			return false;
		return true;
	}

	const TgaHeader& Header() const { return m_header; }
	uint64_t PixelCount() const { return uint64_t(m_header.width) * uint64_t(m_header.height); }
	size_t Consumed() const { return m_in.Position(); }

	// Top-down RGBA8888 into `pixels`, which holds the image and starts zeroed.
	bool DecodePixels(uint8_t* pixels)
	{
		const int w = m_header.width, h = m_header.height;
		// One byte more than a row needs, so that a depth under 8 bits (no bytes
		// a pixel) still has somewhere to point.
		const size_t rowBytes = size_t(w) * size_t(m_pixelBytes);
		std::vector<uint8_t> scratch;
		if (m_rle)
			scratch.resize(rowBytes + 1);
		m_packetLeft = 0;
		const bool topDown = (m_header.descriptor & 0x20) != 0;
		// A row that starts past the end of the data decodes wholly from zero bytes, and every row
		// after it the same: copied, a file of a few bytes that declares 4096 x 4096 costs a fill
		// of its pixels, not sixteen million reads of nothing.
		const uint8_t* fromZeros = nullptr;
		for (int y = 0; y < h; ++y)
		{
			uint8_t* out = pixels + size_t(topDown ? y : h - 1 - y) * size_t(w) * 4;
			if (m_rle)
			{
				if (!ExpandRow(scratch.data(), w))
					return false;
				CTgaBytes row(scratch.data(), rowBytes);
				DecodeRow(row, out, w);
			}
			else if (fromZeros)
				memcpy(out, fromZeros, size_t(w) * 4);
			else
			{
				const bool pastTheEnd = m_in.AtEnd();
				DecodeRow(m_in, out, w);
				if (pastTheEnd)
					fromZeros = out;
			}
		}
		return true;
	}

private:
	// One row of run-length data into `out` (p bytes a pixel). A packet left
	// over carries into the next row. A packet whose header or raw pixels lie
	// past the end of the data is refused.
	bool ExpandRow(uint8_t* out, int width)
	{
		const int p = m_pixelBytes;
		int filled = 0;
		while (filled < width)
		{
			if (m_packetLeft == 0)
			{
				if (m_in.AtEnd())
					return false;
				const uint8_t h = m_in.Get();
				m_packetLeft = (h & 0x7F) + 1;
				m_packetIsRun = (h & 0x80) != 0;
				if (m_packetIsRun)
					for (int i = 0; i < p; ++i)
						m_runValue[i] = m_in.Get();
			}
			const int c = m_packetLeft < width - filled ? m_packetLeft : width - filled;
			uint8_t* dst = out + size_t(filled) * size_t(p);
			if (m_packetIsRun)
			{
				for (int i = 0; i < c; ++i)
					memcpy(dst + i * p, m_runValue, size_t(p));
			}
			else if (!m_in.GetBulk(dst, size_t(c) * size_t(p)))
				return false;
			m_packetLeft -= c;
			filled += c;
		}
		return true;
	}

	void DecodeRow(CTgaBytes& in, uint8_t* d, int width)
	{
		switch (m_routine)
		{
		case ROUTINE_PALETTE:
		{
			// Indices count from the table's start; the first-index field is not applied.
			const int entryBits = m_header.colorMapEntryBits;
			for (int i = 0; i < width; ++i, d += 4)
			{
				const int index = in.Get();
				if (entryBits == 8)
					d[0] = d[1] = d[2] = m_colorMap[index], d[3] = 255;
				else if (entryBits == 24)
				{
					const uint8_t* e = m_colorMap + index * 3;
					d[0] = e[2], d[1] = e[1], d[2] = e[0], d[3] = 255;
				}
				else if (entryBits == 32)
				{
					const uint8_t* e = m_colorMap + index * 4;
					d[0] = e[2], d[1] = e[1], d[2] = e[0], d[3] = e[3];
				}
				// Entries of any other size leave the pixel as it was.
			}
			return;
		}
		case ROUTINE_GREY:
			for (int i = 0; i < width; ++i, d += 4)
				d[0] = d[1] = d[2] = in.Get(), d[3] = 255;
			return;
		case ROUTINE_24:
			for (int i = 0; i < width; ++i, d += 4)
			{
				const uint8_t b = in.Get(), g = in.Get(), r = in.Get();
				d[0] = r, d[1] = g, d[2] = b, d[3] = 255;
			}
			return;
		case ROUTINE_32:
			for (int i = 0; i < width; ++i, d += 4)
			{
				const uint8_t b = in.Get(), g = in.Get(), r = in.Get(), a = in.Get();
				d[0] = r, d[1] = g, d[2] = b, d[3] = a;
			}
			return;
		default:
			return;
		}
	}

	CTgaBytes m_in;
	TgaHeader m_header = {};
	PixelRoutine m_routine = ROUTINE_NONE;
	int m_pixelBytes = 0;
	bool m_rle = false;
	// Zeroed for each image, so an index past the map reads black, never an
	// earlier image's colours.
	uint8_t m_colorMap[kColorMapMaxBytes];
	int m_packetLeft = 0;
	bool m_packetIsRun = false;
	uint8_t m_runValue[4] = {0, 0, 0, 0};
};

bool DecodeFromMemory(uint8_t* destination, const uint8_t* data, size_t size, int maxWidth, int maxHeight,
					  ImageFormat format, float destinationGamma, bool withMipmaps, size_t* consumed)
{
	if (!destination || format < 0 || format >= NUM_IMAGE_FORMATS)
		return false;
	CTgaDecoder decoder(data, size);
	if (!decoder.ReadHeader())
		return false;
	const TgaHeader& h = decoder.Header();
	// Compared in pixels and then in bytes as well: a mipmap chain or a block format can need
	// more room than an image of the same pixel count at the caller's size. Bytes alone
	// are not enough, since a format of no whole bytes a pixel sizes every image at 0.
	if (maxWidth <= 0 || maxHeight <= 0 || decoder.PixelCount() > uint64_t(maxWidth) * uint64_t(maxHeight) ||
		ImageByteSize(h.width, h.height, format, withMipmaps) > ImageByteSize(maxWidth, maxHeight, format, withMipmaps))
		return false;
	std::vector<uint8_t> pixels(size_t(decoder.PixelCount()) * 4);
	if (!decoder.DecodePixels(pixels.data()))
		return false;
	// A chain that could not be built left the destination unwritten: that is no image read.
	if (!BuildMipChain(pixels.data(), destination, h.width, h.height, format, 2.2f, destinationGamma,
					   withMipmaps ? 0 : 1))
		return false;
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
		return false;
	CTgaBytes in(bytes, sizeof(bytes));
	const TgaHeader h = ParseHeader(in);
	ImageFormat native;
	switch (h.imageType)
	{
	case 1:
	case 3:
	case 9:
		native = IMAGE_FORMAT_I8;
		break;
	case 2:
	case 10:
		if (h.depth == 32)
			native = IMAGE_FORMAT_ABGR8888;
		else if (h.depth == 24)
			native = IMAGE_FORMAT_BGR888;
		else
			return false;
		break;
	default:
		return false;
	}
	if (width)
		*width = h.width;
	if (height)
		*height = h.height;
	if (format)
		*format = native;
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
	return DecodeFromMemory(destination, data.data(), data.size(), maxWidth, maxHeight, format, destinationGamma,
							withMipmaps, nullptr);
}

bool ReadTgaFromBuffer(uint8_t* destination, CByteBuffer& buffer, int maxWidth, int maxHeight, ImageFormat format,
					   float destinationGamma, bool withMipmaps)
{
	size_t consumed = 0;
	if (!DecodeFromMemory(destination, BufferData(buffer), BufferBytes(buffer), maxWidth, maxHeight, format,
						  destinationGamma, withMipmaps, &consumed))
		return false;
	buffer.SeekGet(CByteBuffer::SEEK_CURRENT, int(consumed));
	return true;
}

bool ReadTgaPixels(CByteBuffer& buffer, CUtlMemory<uint8_t>& pixels, int* width, int* height)
{
	CTgaDecoder decoder(BufferData(buffer), BufferBytes(buffer));
	if (!decoder.ReadHeader() || decoder.PixelCount() > kMaxUnboundedPixels)
		return false;
	const int bytes = int(decoder.PixelCount() * 4);
	// A block the caller lent cannot grow, and one too small for the image is refused.
	if (pixels.IsExternallyAllocated() && pixels.NumAllocated() < bytes)
		return false;
	if (decoder.Header().imageType >= 9)
	{
		// Run-length data can end in a packet that is not there: decoded aside, so that a
		// refused file leaves the caller's block as it was.
		std::vector<uint8_t> decoded(static_cast<size_t>(bytes));
		if (!decoder.DecodePixels(decoded.data()))
			return false;
		pixels.GrowToAtLeast(bytes);
		if (bytes)
			memcpy(pixels.Base(), decoded.data(), size_t(bytes));
	}
	else
	{
		// Uncompressed rows always decode (missing bytes read as zeros), so straight into
		// the block: an image at the size limit takes its 64 MB once, not twice.
		pixels.GrowToAtLeast(bytes);
		if (bytes)
		{
			memset(pixels.Base(), 0, size_t(bytes));
			decoder.DecodePixels(pixels.Base());
		}
	}
	buffer.SeekGet(CByteBuffer::SEEK_CURRENT, int(decoder.Consumed()));
	if (width)
		*width = decoder.Header().width;
	if (height)
		*height = decoder.Header().height;
	return true;
}

bool ReadTgaPixels(const char* fileName, CUtlMemory<uint8_t>& pixels, int* width, int* height)
{
	std::vector<uint8_t> data;
	if (!LoadFile(fileName, data))
		return false;
	CByteBuffer buffer(data.data(), int(data.size()), false, int(data.size()));
	return ReadTgaPixels(buffer, pixels, width, height);
}

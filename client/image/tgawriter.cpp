/*
 * Encodes pixels as an uncompressed TGA image, into a byte buffer or through the bound file system
 * to a file. WriteTgaFile needs BindTgaWriterFileSystem to have succeeded first; it then lets
 * WriteTgaToBuffer build the whole image in memory and writes that out in one call. Source and
 * destination formats must be equal, as no conversion is done beyond the byte order of the
 * channels.
 */
#include <cstddef>
#include <cstdint>
#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "client/image/tga.h"
#include "platform/engine/ibasefilesystem.h"

namespace
{
IBaseFileSystem* g_pWriterFileSystem = nullptr;
}

bool BindTgaWriterFileSystem(InterfaceFactoryFn factory)
{
	// A null factory, or one that returns null, clears an earlier binding, and WriteTgaFile then
	// fails.
	g_pWriterFileSystem =
		factory ? static_cast<IBaseFileSystem*>(factory(QV_VERSION_BASE_FILE_SYSTEM, nullptr)) : nullptr;
	return g_pWriterFileSystem != nullptr;
}

// Low byte first whatever the host order: 0x1234 goes out as 0x34, 0x12.
void PutLittleEndianShort(uint16_t value, CByteBuffer& buffer)
{
	buffer.PutUnsignedChar(uint8_t(value & 0xFF));
	buffer.PutUnsignedChar(uint8_t(value >> 8));
}

bool WriteTgaToBuffer(const uint8_t* pixels, CByteBuffer& buffer, int width, int height, ImageFormat sourceFormat,
					  ImageFormat destinationFormat)
{
	if (!pixels || sourceFormat != destinationFormat)
		return false;
	int depth, imageType;
	switch (sourceFormat)
	{
	case IMAGE_FORMAT_RGBA8888:
		depth = 32, imageType = 2;
		break;
	case IMAGE_FORMAT_RGB888:
		depth = 24, imageType = 2;
		break;
	case IMAGE_FORMAT_I8:
		depth = 8, imageType = 1;
		break;
	default:
		return false;
	}
	// The header holds 16-bit sizes; a negative one has no rows to write.
	if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF)
		return false;
	const int bpp = depth / 8;
	// Summed in 64 bits, because 65535 x 65535 x 4 is far beyond an int. The check below makes the
	// later casts to int exact.
	const int64_t total = 18 + int64_t(width) * height * bpp;
	if (total > INT32_MAX)
		return false;
	// Room for the whole file first, so that a full buffer takes nothing.
	const int startPut = buffer.TellPut();
	if (!buffer.CheckPut(int(total)))
		return false;

	// Sizes are split low byte first: a width of 300 gives 0x2C, 0x01.
	const uint8_t header[18] = {0,
								0,
								uint8_t(imageType),
								0,
								0,
								0,
								0,
								0,
								0,
								0,
								0,
								0,
								uint8_t(width),
								uint8_t(width >> 8),
								uint8_t(height),
								uint8_t(height >> 8),
								uint8_t(depth),
								0};
	buffer.Put(header, 18);
	const size_t srcRow = size_t(width) * size_t(bpp);
	std::vector<uint8_t> row(size_t(width) * 4);
	// The zero in the last header byte puts the origin at the bottom left, so the last source row
	// goes out first.
	for (int y = height - 1; y >= 0; --y)
	{
		const uint8_t* s = pixels + size_t(y) * srcRow;
		if (sourceFormat == IMAGE_FORMAT_I8)
		{
			buffer.Put(s, int(srcRow));
			continue;
		}
		uint8_t* d = row.data();
		for (int x = 0; x < width; ++x, s += bpp, d += bpp)
		{
			// TGA stores blue first, so red and blue change places; alpha stays last.
			d[0] = s[2], d[1] = s[1], d[2] = s[0];
			if (bpp == 4)
				d[3] = s[3];
		}
		buffer.Put(row.data(), int(srcRow));
	}
	return buffer.IsValid() && buffer.TellPut() - startPut == total;
}

bool WriteTgaFile(const uint8_t* pixels, const char* fileName, int width, int height, ImageFormat sourceFormat,
				  ImageFormat destinationFormat)
{
	if (!g_pWriterFileSystem || !fileName)
		return false;
	FileRef file = g_pWriterFileSystem->Open(fileName, "wb");
	if (!file)
		return false;
	// Four bytes a pixel plus 20 covers the largest supported format and the 18-byte header.
	const int64_t capacity = int64_t(width) * height * 4 + 20;
	CByteBuffer buffer(0, capacity > 0 && capacity < INT32_MAX ? int(capacity) : 0);
	bool ok = WriteTgaToBuffer(pixels, buffer, width, height, sourceFormat, destinationFormat);
	// A short write is no success.
	if (ok)
		ok = g_pWriterFileSystem->Write(buffer.Base(), buffer.TellPut(), file) == buffer.TellPut();
	// Reached on failure too, so the handle is closed on both paths.
	g_pWriterFileSystem->Close(file);
	return ok;
}

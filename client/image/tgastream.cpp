#include <cstddef>
#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "client/image/tga.h"

namespace
{
// The colour blended over pure blue by its alpha.
void BlueScreen(const uint8_t* p, uint8_t rgb[3])
{
	rgb[0] = static_cast<uint8_t>((p[0] * p[3]) >> 8);
	rgb[1] = static_cast<uint8_t>((p[1] * p[3]) >> 8);
	rgb[2] = static_cast<uint8_t>(((p[2] * p[3]) >> 8) + 255 - p[3]);
}

// Greys stay exact here, where the ordinary encoder's single-precision sum
// drops some of them by one.
uint8_t StreamIntensity(const uint8_t* p)
{
	if (p[0] == p[1] && p[1] == p[2])
		return p[0];
	return static_cast<uint8_t>(static_cast<int>(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
}

// The stream rows differ from the ordinary row encoders only here: intensity
// keeps greys exact, blue screens blend instead of keying, X is written as 255,
// and 5551 is always opaque.
bool EncodeStreamRow(const uint8_t* row, uint8_t* d, int width, ImageFormat target)
{
	uint8_t blue[3];
	for (int i = 0; i < width; ++i)
	{
		const uint8_t* p = row + static_cast<size_t>(i) * 4;
		switch (target)
		{
		case IMAGE_FORMAT_I8:
			*d++ = StreamIntensity(p);
			break;
		case IMAGE_FORMAT_IA88:
			d[0] = StreamIntensity(p), d[1] = p[3], d += 2;
			break;
		case IMAGE_FORMAT_RGB888_BLUESCREEN:
			BlueScreen(p, blue);
			d[0] = blue[0], d[1] = blue[1], d[2] = blue[2], d += 3;
			break;
		case IMAGE_FORMAT_BGR888_BLUESCREEN:
			BlueScreen(p, blue);
			d[0] = blue[2], d[1] = blue[1], d[2] = blue[0], d += 3;
			break;
		case IMAGE_FORMAT_BGRX8888:
			d[0] = p[2], d[1] = p[1], d[2] = p[0], d[3] = 255, d += 4;
			break;
		case IMAGE_FORMAT_BGRA5551:
		{
			unsigned v = 0x8000u | ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3);
			d[0] = static_cast<uint8_t>(v & 0xFF), d[1] = static_cast<uint8_t>(v >> 8), d += 2;
			break;
		}
		default:
			return false;
		}
	}
	return true;
}

bool IsStreamTarget(ImageFormat target)
{
	switch (target)
	{
	case IMAGE_FORMAT_RGBA8888:
	case IMAGE_FORMAT_ABGR8888:
	case IMAGE_FORMAT_RGB888:
	case IMAGE_FORMAT_BGR888:
	case IMAGE_FORMAT_I8:
	case IMAGE_FORMAT_IA88:
	case IMAGE_FORMAT_A8:
	case IMAGE_FORMAT_RGB888_BLUESCREEN:
	case IMAGE_FORMAT_BGR888_BLUESCREEN:
	case IMAGE_FORMAT_ARGB8888:
	case IMAGE_FORMAT_BGRA8888:
	case IMAGE_FORMAT_BGRX8888:
	case IMAGE_FORMAT_BGR565:
	case IMAGE_FORMAT_BGRA5551:
		return true;
	default:
		return false;
	}
}
} // namespace

bool ReadTgaStreamRow(CByteBuffer& buffer, uint8_t* destination, int width, ImageFormat target)
{
	if (width <= 0 || !IsStreamTarget(target) || buffer.GetBytesRemaining() / 4 < width)
		return false;
	std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
	if (!buffer.Get(row.data(), static_cast<int>(row.size())))
		return false;
	if (EncodeStreamRow(row.data(), destination, width, target))
		return true;
	// Every other target packs exactly as the ordinary RGBA8888 row encoder does.
	RowEncoderFor(target)(row.data(), destination, width);
	return true;
}

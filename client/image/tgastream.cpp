#include <cstddef>
#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "client/image/tga.h"

namespace
{
uint8_t Intensity(const uint8_t* p)
{
	if (p[0] == p[1] && p[1] == p[2])
		return p[0];
	return static_cast<uint8_t>(static_cast<int>(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]));
}

void Store16(uint8_t* d, unsigned value)
{
	d[0] = static_cast<uint8_t>(value & 0xFF);
	d[1] = static_cast<uint8_t>(value >> 8);
}

// The colour blended over pure blue by its alpha.
void BlueScreen(const uint8_t* p, uint8_t rgb[3])
{
	rgb[0] = static_cast<uint8_t>((p[0] * p[3]) >> 8);
	rgb[1] = static_cast<uint8_t>((p[1] * p[3]) >> 8);
	rgb[2] = static_cast<uint8_t>(((p[2] * p[3]) >> 8) + 255 - p[3]);
}

// Writes one pixel; answers the bytes written, 0 for a target it does not produce.
int PutPixel(const uint8_t* p, uint8_t* d, ImageFormat target)
{
	uint8_t blue[3];
	switch (target)
	{
	case IMAGE_FORMAT_RGBA8888:
		d[0] = p[0], d[1] = p[1], d[2] = p[2], d[3] = p[3];
		return 4;
	case IMAGE_FORMAT_ABGR8888:
		d[0] = p[3], d[1] = p[2], d[2] = p[1], d[3] = p[0];
		return 4;
	case IMAGE_FORMAT_RGB888:
		d[0] = p[0], d[1] = p[1], d[2] = p[2];
		return 3;
	case IMAGE_FORMAT_BGR888:
		d[0] = p[2], d[1] = p[1], d[2] = p[0];
		return 3;
	case IMAGE_FORMAT_I8:
		d[0] = Intensity(p);
		return 1;
	case IMAGE_FORMAT_IA88:
		d[0] = Intensity(p), d[1] = p[3];
		return 2;
	case IMAGE_FORMAT_A8:
		d[0] = p[3];
		return 1;
	case IMAGE_FORMAT_RGB888_BLUESCREEN:
		BlueScreen(p, blue);
		d[0] = blue[0], d[1] = blue[1], d[2] = blue[2];
		return 3;
	case IMAGE_FORMAT_BGR888_BLUESCREEN:
		BlueScreen(p, blue);
		d[0] = blue[2], d[1] = blue[1], d[2] = blue[0];
		return 3;
	case IMAGE_FORMAT_ARGB8888:
		d[0] = p[3], d[1] = p[0], d[2] = p[1], d[3] = p[2];
		return 4;
	case IMAGE_FORMAT_BGRA8888:
		d[0] = p[2], d[1] = p[1], d[2] = p[0], d[3] = p[3];
		return 4;
	case IMAGE_FORMAT_BGRX8888:
		d[0] = p[2], d[1] = p[1], d[2] = p[0], d[3] = 255;
		return 4;
	case IMAGE_FORMAT_BGR565:
		Store16(d, ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
		return 2;
	case IMAGE_FORMAT_BGRA5551:
		Store16(d, 0x8000u | ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3));
		return 2;
	default:
		return 0;
	}
}
} // namespace

bool ReadTgaStreamRow(CByteBuffer& buffer, uint8_t* destination, int width, ImageFormat target)
{
	static const uint8_t probe[4] = {0, 0, 0, 0};
	uint8_t scratch[4];
	if (width <= 0 || PutPixel(probe, scratch, target) == 0 || buffer.GetBytesRemaining() / 4 < width)
		return false;
	std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
	if (!buffer.Get(row.data(), static_cast<int>(row.size())))
		return false;
	for (int i = 0; i < width; ++i)
		destination += PutPixel(&row[static_cast<size_t>(i) * 4], destination, target);
	return true;
}

// Halving, square rotations and flips, and normal-map helpers.
#include <cmath>
#include <cstring>

#include "client/image/imageformat.h"

#include "brodel1/math/mathlib.h"

namespace
{
// The halving a format gets: averaging channel by channel with pixels of 1 to 4 bytes, one that
// leaves the destination as it is (and reports success), or none.
enum HalvingKind
{
	kNoHalving = -1,
	kHalvingDoesNothing = 0,
};

int HalvingBytesOf(ImageFormat format)
{
	switch (format)
	{
	case IMAGE_FORMAT_RGBA8888:
	case IMAGE_FORMAT_ARGB8888:
	case IMAGE_FORMAT_BGRA8888:
	case IMAGE_FORMAT_BGRX8888:
	case IMAGE_FORMAT_UVWQ8888:
	case IMAGE_FORMAT_UVLX8888:
		return 4;
	case IMAGE_FORMAT_RGB888:
	case IMAGE_FORMAT_RGB888_BLUESCREEN:
		return 3;
	case IMAGE_FORMAT_UV88:
		return 2;
	case IMAGE_FORMAT_I8:
		return 1;
	case IMAGE_FORMAT_ABGR8888:
	case IMAGE_FORMAT_BGR888:
	case IMAGE_FORMAT_BGR888_BLUESCREEN:
	case IMAGE_FORMAT_RGB565:
	case IMAGE_FORMAT_IA88:
	case IMAGE_FORMAT_A8:
	case IMAGE_FORMAT_BGR565:
	case IMAGE_FORMAT_BGRX5551:
	case IMAGE_FORMAT_BGRA4444:
	case IMAGE_FORMAT_BGRA5551:
		return kHalvingDoesNothing;
	default:
		// Palettes, blocks and 16-bit channels.
		return kNoHalving;
	}
}

inline int HalfOf(int v) { return v > 1 ? v / 2 : 1; }

// Normalised with the math library's vector normalisation, as every other unit vector.
void NormalizeInPlace(float v[3])
{
	Vector n(v[0], v[1], v[2]);
	NormalizeVector(n);
	v[0] = n.x, v[1] = n.y, v[2] = n.z;
}

inline uint8_t UnitToByte(float c)
{
	int v = int(c * 127.0f + 128.0f);
	return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// A byte of a normal (0..255, 127 as zero) as a signed byte; 255 would
// otherwise wrap to -128.
inline uint8_t SignedFromNormalByte(uint8_t v)
{
	const int s = int(v) - 127;
	return uint8_t(int8_t(s > 127 ? 127 : s));
}

inline bool SquareArgsOk(const void* a, const void* b, int size, ImageFormat format)
{
	return a && b && size >= 0 && format >= 0 && format < NUM_IMAGE_FORMATS && !IsCompressedFormat(format);
}
} // namespace

bool HalveImage(const uint8_t* src, uint8_t* dst, ImageFormat format, int srcWidth, int srcHeight, int dstWidth,
				int dstHeight)
{
	if (format < 0 || format >= NUM_IMAGE_FORMATS)
		return false;
	const int bpp = HalvingBytesOf(format);
	if (bpp == kNoHalving)
		return false;
	if (bpp == kHalvingDoesNothing)
		return true;
	// An empty image halves to nothing, and that is done.
	if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
		return true;
	// Every read stays inside the source: a pixel past an edge (an odd size, or a destination more
	// than half the source) repeats the edge's.
	auto clampTo = [](int v, int size) { return v < size ? v : size - 1; };
	auto pixel = [&](int x, int y)
	{ return src + (int64_t(clampTo(y, srcHeight)) * srcWidth + clampTo(x, srcWidth)) * bpp; };
	// A column or a row of one pixel: each output is the mean of two.
	if ((srcWidth == 1 && dstWidth == 1) || (srcHeight == 1 && dstHeight == 1))
	{
		const bool column = srcWidth == 1 && dstWidth == 1;
		const int count = column ? dstHeight : dstWidth;
		for (int i = 0; i < count; ++i)
		{
			const uint8_t* a = column ? pixel(0, 2 * i) : pixel(2 * i, 0);
			const uint8_t* b = column ? pixel(0, 2 * i + 1) : pixel(2 * i + 1, 0);
			for (int c = 0; c < bpp; ++c)
				dst[int64_t(i) * bpp + c] = uint8_t((a[c] + b[c]) >> 1);
		}
		return true;
	}
	// The exact half takes the 2x2 square at twice the place; so do the 3-byte and 2-byte halvings
	// at any size. The others take the square whose corner is at the scaled place.
	const bool exactHalf = dstWidth == HalfOf(srcWidth) && dstHeight == HalfOf(srcHeight);
	const bool scaled = !exactHalf && (bpp == 4 || bpp == 1);
	const float stepY = float(srcHeight) / float(dstHeight), stepX = float(srcWidth) / float(dstWidth);
	for (int i = 0; i < dstHeight; ++i)
	{
		const int y0 = scaled ? int(stepY * float(i)) : 2 * i;
		uint8_t* out = dst + int64_t(i) * dstWidth * bpp;
		for (int j = 0; j < dstWidth; ++j)
		{
			const int x0 = scaled ? int(stepX * float(j)) : 2 * j;
			const uint8_t* p00 = pixel(x0, y0);
			const uint8_t* p01 = pixel(x0 + 1, y0);
			const uint8_t* p10 = pixel(x0, y0 + 1);
			const uint8_t* p11 = pixel(x0 + 1, y0 + 1);
			for (int c = 0; c < bpp; ++c)
				out[j * bpp + c] = uint8_t((p00[c] + p01[c] + p10[c] + p11[c]) >> 2);
		}
	}
	return true;
}

bool RotateSquareLeft(const uint8_t* src, uint8_t* dst, int size, ImageFormat format)
{
	if (!SquareArgsOk(src, dst, size, format))
		return false;
	const int bpp = BytesPerPixelOf(format);
	if (src != dst)
		memcpy(dst, src, size_t(size) * size * bpp);
	auto at = [&](int r, int c) { return dst + (int64_t(r) * size + c) * bpp; };
	uint8_t tmp[8];
	const int n = size - 1;
	// Four-pixel cycles over one quadrant; for odd sizes the quadrant takes
	// the middle column so only the centre pixel stays put.
	for (int r = 0; r < size / 2; ++r)
	{
		for (int c = 0; c < (size + 1) / 2; ++c)
		{
			uint8_t* p0 = at(r, c);
			uint8_t* p1 = at(c, n - r);
			uint8_t* p2 = at(n - r, n - c);
			uint8_t* p3 = at(n - c, r);
			memcpy(tmp, p0, bpp);
			memcpy(p0, p1, bpp);
			memcpy(p1, p2, bpp);
			memcpy(p2, p3, bpp);
			memcpy(p3, tmp, bpp);
		}
	}
	return true;
}

bool RotateSquareHalfTurn(const uint8_t* src, uint8_t* dst, int size, ImageFormat format)
{
	return RotateSquareLeft(src, dst, size, format) && RotateSquareLeft(dst, dst, size, format);
}

bool FlipSquareVertical(uint8_t* image, const uint8_t* src, int size, ImageFormat format)
{
	if (!SquareArgsOk(image, src, size, format))
		return false;
	const int bpp = BytesPerPixelOf(format);
	const size_t rowBytes = size_t(size) * bpp;
	if (src != image)
		memcpy(image, src, rowBytes * size);
	uint8_t tmp[8];
	for (int r = 0; r < size / 2; ++r)
	{
		uint8_t* a = image + r * rowBytes;
		uint8_t* b = image + (size - 1 - r) * rowBytes;
		for (size_t i = 0; i < rowBytes; i += bpp)
		{
			memcpy(tmp, a + i, bpp);
			memcpy(a + i, b + i, bpp);
			memcpy(b + i, tmp, bpp);
		}
	}
	return true;
}

bool MirrorSquareHorizontal(uint8_t* image, const uint8_t* src, int size, ImageFormat format)
{
	if (!SquareArgsOk(image, src, size, format))
		return false;
	const int bpp = BytesPerPixelOf(format);
	if (src != image)
		memcpy(image, src, size_t(size) * size * bpp);
	uint8_t tmp[8];
	for (int r = 0; r < size; ++r)
	{
		uint8_t* row = image + int64_t(r) * size * bpp;
		for (int c = 0; c < size / 2; ++c)
		{
			uint8_t* a = row + c * bpp;
			uint8_t* b = row + (size - 1 - c) * bpp;
			memcpy(tmp, a, bpp);
			memcpy(a, b, bpp);
			memcpy(b, tmp, bpp);
		}
	}
	return true;
}

bool TransposeSquare(uint8_t* image, int size, ImageFormat format)
{
	if (!SquareArgsOk(image, image, size, format))
		return false;
	const int bpp = BytesPerPixelOf(format);
	uint8_t tmp[8];
	for (int i = 0; i < size; ++i)
	{
		for (int j = 0; j < i; ++j)
		{
			uint8_t* a = image + (int64_t(i) * size + j) * bpp;
			uint8_t* b = image + (int64_t(j) * size + i) * bpp;
			memcpy(tmp, a, bpp);
			memcpy(a, b, bpp);
			memcpy(b, tmp, bpp);
		}
	}
	return true;
}

void HeightToNormalMap(const uint8_t* src, int width, int height, uint8_t* dst, float bumpScale)
{
	if (width <= 0 || height <= 0)
		return;
	const float s = bumpScale / 255.0f;
	const float b = 1.0f / float(width > height ? width : height);
	for (int row = 0; row < height; ++row)
	{
		const int below = (row + 1) % height;
		for (int col = 0; col < width; ++col)
		{
			const int right = (col + 1) % width;
			const float h = src[(int64_t(row) * width + col) * 2];
			const float dx = s * (src[(int64_t(row) * width + right) * 2] - h);
			const float dy = s * (src[(int64_t(below) * width + col) * 2] - h);
			float n[3] = {-dx * b, -dy * b, b * b};
			NormalizeInPlace(n);
			uint8_t* out = dst + (int64_t(row) * width + col) * 4;
			out[0] = UnitToByte(n[0]);
			out[1] = UnitToByte(n[1]);
			out[2] = UnitToByte(n[2]);
			out[3] = src[(int64_t(row) * width + col) * 2 + 1];
		}
	}
}

void NormalToSignedUVWQ(const uint8_t* src, uint8_t* dst, int width, int height)
{
	const int64_t bytes = int64_t(width) * height * 4;
	for (int64_t i = 0; i < bytes; ++i)
		dst[i] = SignedFromNormalByte(src[i]);
}

void NormalToSignedUVLX(const uint8_t* src, uint8_t* dst, int width, int height)
{
	const int64_t count = int64_t(width) * height;
	for (int64_t i = 0; i < count; ++i, src += 4, dst += 4)
	{
		dst[0] = SignedFromNormalByte(src[0]);
		dst[1] = SignedFromNormalByte(src[1]);
		dst[2] = src[3];
		dst[3] = 255;
	}
}

void NormalToSignedUV(const uint8_t* src, uint8_t* dst, int width, int height)
{
	const int64_t count = int64_t(width) * height;
	for (int64_t i = 0; i < count; ++i, src += 4, dst += 2)
	{
		dst[0] = SignedFromNormalByte(src[0]);
		dst[1] = SignedFromNormalByte(src[1]);
	}
}

void RenormalizeNormalMap(uint8_t* image, int pixelCount)
{
	for (int i = 0; i < pixelCount; ++i, image += 4)
	{
		float n[3] = {(image[0] - 128) / 127.0f, (image[1] - 128) / 127.0f, (image[2] - 128) / 127.0f};
		NormalizeInPlace(n);
		image[0] = UnitToByte(n[0]);
		image[1] = UnitToByte(n[1]);
		image[2] = UnitToByte(n[2]);
	}
}

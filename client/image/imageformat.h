#pragma once
// Pixel formats of the image library and the conversions between them. All
// pixel memory belongs to the caller; success is the boolean result.
#include <cstdint>

enum ImageFormat
{
	IMAGE_FORMAT_UNKNOWN = -1,
	IMAGE_FORMAT_RGBA8888 = 0,
	IMAGE_FORMAT_ABGR8888,
	IMAGE_FORMAT_RGB888,
	IMAGE_FORMAT_BGR888,
	IMAGE_FORMAT_RGB565,
	IMAGE_FORMAT_I8,
	IMAGE_FORMAT_IA88,
	IMAGE_FORMAT_P8,
	IMAGE_FORMAT_A8,
	IMAGE_FORMAT_RGB888_BLUESCREEN,
	IMAGE_FORMAT_BGR888_BLUESCREEN,
	IMAGE_FORMAT_ARGB8888,
	IMAGE_FORMAT_BGRA8888,
	IMAGE_FORMAT_DXT1,
	IMAGE_FORMAT_DXT3,
	IMAGE_FORMAT_DXT5,
	IMAGE_FORMAT_BGRX8888,
	IMAGE_FORMAT_BGR565,
	IMAGE_FORMAT_BGRX5551,
	IMAGE_FORMAT_BGRA4444,
	IMAGE_FORMAT_DXT1_ONEBITALPHA,
	IMAGE_FORMAT_BGRA5551,
	IMAGE_FORMAT_UV88,
	IMAGE_FORMAT_UVWQ8888,
	IMAGE_FORMAT_RGBA16161616F,
	IMAGE_FORMAT_RGBA16161616,
	IMAGE_FORMAT_UVLX8888,

	NUM_IMAGE_FORMATS
};

struct ImageFormatInfo
{
	const char* m_pName;
	int32_t m_NumBytes;
	int32_t m_NumRedBits;
	int32_t m_NumGreenBits;
	int32_t m_NumBlueBits;
	int32_t m_NumAlphaBits;
	bool m_IsCompressed;
};

// Converts `count` pixels between a format and RGBA8888.
typedef void (*ImageRowConverterFn)(const uint8_t* src, uint8_t* dst, int count);

// Rows of the format table; the format must be valid (no range check).
const ImageFormatInfo& GetPixelFormatDesc(ImageFormat format);
int BytesPerPixelOf(ImageFormat format);
bool IsCompressedFormat(ImageFormat format);
bool IsBlockFormat(ImageFormat format); // DXT1, DXT3, DXT5
// Encoder flags of the block compressor for a destination format.
uint32_t GetBlockEncoderOptions(ImageFormat format);

// Levels of an image's full mipmap chain (1 for 1x1); 0 when a side is below 1.
int CountMipLevels(int width, int height);
// The sizes of mipmap level `levelCount` of a width x height image: each level halves both sides,
// never below 1, and a 1x1 image stays as it is.
void ShrinkToMipLevel(int& width, int& height, int levelCount);

// One pixel as the block decoder yields it, in the byte order of BGRA8888.
struct DecodedColor
{
	uint8_t b, g, r, a;
};
// The block decoder's writes into a destination pixel: StoreColor writes every bit of it, StoreAlpha
// only the alpha field, keeping the rest. Each channel keeps its top bits. The destination is one the
// block decoder writes (RGBA8888, RGB888, BGR888, BGRA8888, BGRX8888, BGR565, BGRA5551, BGRX5551,
// BGRA4444); formats without alpha take no StoreAlpha.
void StoreColor(ImageFormat format, uint8_t* pixel, const DecodedColor& colour);
void StoreAlpha(ImageFormat format, uint8_t* pixel, const DecodedColor& colour);

// Bytes of an image, or of its whole mipmap chain. Block formats count whole
// 4x4 blocks, so edges that are not a multiple of 4 still have storage.
int64_t ImageByteSize(int width, int height, ImageFormat format, bool withMipmaps = false);
int64_t UncompressedChainSize(int width, int height, ImageFormat format, int levelCount);

ImageRowConverterFn RowDecoderFor(ImageFormat format);
ImageRowConverterFn RowEncoderFor(ImageFormat format);

// Strides are in bytes; 0 means packed. Block paths take packed images only.
bool ConvertPixelFormat(const uint8_t* src, ImageFormat srcFormat, uint8_t* dst, ImageFormat dstFormat, int width,
						int height, int srcStride = 0, int dstStride = 0);

// One mipmap level down: a destination of half the source's size (never below 1)
// averages each 2x2 square; 4-byte and 1-byte formats also take other sizes, each
// pixel from the 2x2 square at its scaled place. Some formats have a halving that
// leaves the destination as it is and reports success; palettes, blocks and
// 16-bit channels have none and fail.
bool HalveImage(const uint8_t* src, uint8_t* dst, ImageFormat format, int srcWidth, int srcHeight, int dstWidth,
				int dstHeight);

// Square images of size x size pixels; false for compressed formats.
bool RotateSquareLeft(const uint8_t* src, uint8_t* dst, int size, ImageFormat format);
bool RotateSquareHalfTurn(const uint8_t* src, uint8_t* dst, int size, ImageFormat format);
bool FlipSquareVertical(uint8_t* image, const uint8_t* src, int size, ImageFormat format);
bool MirrorSquareHorizontal(uint8_t* image, const uint8_t* src, int size, ImageFormat format);
bool TransposeSquare(uint8_t* image, int size, ImageFormat format);

// Normal maps. The height source has two bytes a pixel (height, alpha); the
// destination is RGBA8888.
void HeightToNormalMap(const uint8_t* src, int width, int height, uint8_t* dst, float bumpScale);
void NormalToSignedUVWQ(const uint8_t* src, uint8_t* dst, int width, int height);
void NormalToSignedUVLX(const uint8_t* src, uint8_t* dst, int width, int height);
void NormalToSignedUV(const uint8_t* src, uint8_t* dst, int width, int height);
void RenormalizeNormalMap(uint8_t* image, int pixelCount);

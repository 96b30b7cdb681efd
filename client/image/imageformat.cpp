/*
 * Converts pixel buffers between image formats and answers size and mip-chain questions about
 * them. ConvertPixelFormat is the entry point: it compresses into DXT blocks through
 * CompressBlocks, decodes blocks straight into the destination, or takes plain formats row by row
 * through an RGBA8888 scratch buffer. Because plain formats meet in that one layout, each needs a
 * decoder and an encoder rather than a routine per pair of formats. The converters and the size
 * functions share one constant table indexed by format, and no state is kept between calls.
 */
#include "client/image/imageformat.h"

#include <cstring>

#include "client/image/dxtblock.h"
#include "client/image/dxtcompress.h"

namespace
{
// Indexed directly by the ImageFormat value, so the rows must stay in the order of that
// enumeration. After the name come bytes per pixel, the bits of red, green, blue and alpha, and
// the compressed flag. The DXT rows have 0 bytes per pixel, since a pixel there has no size of its
// own; sizes for them are counted in blocks.
const ImageFormatInfo g_ImageFormatInfo[NUM_IMAGE_FORMATS] = {
	{"RGBA8888", 4, 8, 8, 8, 8, false},
	{"ABGR8888", 4, 8, 8, 8, 8, false},
	{"RGB888", 3, 8, 8, 8, 0, false},
	{"BGR888", 3, 8, 8, 8, 0, false},
	{"RGB565", 2, 5, 6, 5, 0, false},
	{"I8", 1, 0, 0, 0, 0, false},
	{"IA88", 2, 0, 0, 0, 8, false},
	{"P8", 1, 0, 0, 0, 0, false},
	{"A8", 1, 0, 0, 0, 8, false},
	{"RGB888_BLUESCREEN", 3, 8, 8, 8, 0, false},
	{"BGR888_BLUESCREEN", 3, 8, 8, 8, 0, false},
	{"ARGB8888", 4, 8, 8, 8, 8, false},
	{"BGRA8888", 4, 8, 8, 8, 8, false},
	{"DXT1", 0, 0, 0, 0, 0, true},
	{"DXT3", 0, 0, 0, 0, 8, true},
	{"DXT5", 0, 0, 0, 0, 8, true},
	{"BGRX8888", 4, 8, 8, 8, 0, false},
	{"BGR565", 2, 5, 6, 5, 0, false},
	{"BGRX5551", 2, 5, 5, 5, 0, false},
	{"BGRA4444", 2, 4, 4, 4, 4, false},
	{"DXT1_ONEBITALPHA", 0, 0, 0, 0, 0, true},
	{"BGRA5551", 2, 5, 5, 5, 1, false},
	{"UV88", 2, 8, 8, 0, 0, false},
	{"UVWQ8888", 4, 8, 8, 8, 8, false},
	{"RGBA16161616F", 8, 16, 16, 16, 16, false},
	{"RGBA16161616", 8, 16, 16, 16, 16, false},
	{"IMAGE_FORMAT_UVLX8888", 4, 8, 8, 8, 8, false},
};

// Built from single bytes, low byte first, so the result depends on neither the machine's byte
// order nor the alignment of p.
inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Counterpart of Load16: low byte first, and bits above the sixteenth are dropped.
inline void Store16(uint8_t* p, uint32_t v)
{
	p[0] = uint8_t(v);
	p[1] = uint8_t(v >> 8);
}
// Repeats the top bits in the freed low bits so that the full range is reached: 31 gives 248 | 7 =
// 255 and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
inline uint8_t Expand5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
// The same for six bits: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
inline uint8_t Expand6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }

// Decoders: format to RGBA8888.
void DecodeCopy4(const uint8_t* s, uint8_t* d, int n) { memcpy(d, s, size_t(n) * 4); }
void DecodeABGR8888(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 4)
	{
		d[0] = s[3], d[1] = s[2], d[2] = s[1], d[3] = s[0];
	}
}
// A source without alpha decodes as opaque, here and in the other decoders that write a constant
// 255 to d[3].
void DecodeRGB888(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 3, d += 4)
	{
		d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
	}
}
void DecodeBGR888(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 3, d += 4)
	{
		d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
	}
}
void DecodeI8(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, ++s, d += 4)
	{
		d[0] = d[1] = d[2] = s[0];
		d[3] = 255;
	}
}
void DecodeIA88(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 2, d += 4)
	{
		d[0] = d[1] = d[2] = s[0];
		d[3] = s[1];
	}
}
// Alpha alone has no colour to offer, so the pixel becomes white with that alpha.
void DecodeA8(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, ++s, d += 4)
	{
		d[0] = d[1] = d[2] = 255;
		d[3] = s[0];
	}
}
void DecodeRGB888Bluescreen(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 3, d += 4)
	{
		// Exact pure blue is the key for transparent. The whole pixel is cleared, so the blue does
		// not leak into the colour; a near miss such as (0, 0, 254) stays an opaque colour.
		if (s[0] == 0 && s[1] == 0 && s[2] == 255)
			d[0] = d[1] = d[2] = d[3] = 0;
		else
			d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
	}
}
void DecodeBGR888Bluescreen(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 3, d += 4)
	{
		// The same blue key, with blue first in memory.
		if (s[0] == 255 && s[1] == 0 && s[2] == 0)
			d[0] = d[1] = d[2] = d[3] = 0;
		else
			d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
	}
}
void DecodeARGB8888(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 4)
	{
		d[0] = s[1], d[1] = s[2], d[2] = s[3], d[3] = s[0];
	}
}
void DecodeBGRA8888(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 4)
	{
		d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
	}
}
void DecodeBGRX8888(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 4)
	{
		d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
	}
}
void DecodeBGR565(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 2, d += 4)
	{
		uint32_t v = Load16(s);
		d[0] = Expand5((v >> 11) & 31), d[1] = Expand6((v >> 5) & 63), d[2] = Expand5(v & 31), d[3] = 255;
	}
}
void DecodeBGRX5551(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 2, d += 4)
	{
		uint32_t v = Load16(s);
		d[0] = Expand5((v >> 10) & 31), d[1] = Expand5((v >> 5) & 31), d[2] = Expand5(v & 31), d[3] = 255;
	}
}
void DecodeBGRA5551(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 2, d += 4)
	{
		uint32_t v = Load16(s);
		d[0] = Expand5((v >> 10) & 31), d[1] = Expand5((v >> 5) & 31), d[2] = Expand5(v & 31);
		// The single alpha bit becomes fully opaque or fully transparent.
		d[3] = (v & 0x8000) ? 255 : 0;
	}
}
void DecodeBGRA4444(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 2, d += 4)
	{
		uint32_t v = Load16(s);
		// Unlike the 5- and 6-bit formats, the low bits are left zero: 15 decodes to 240, not 255,
		// and that holds for alpha too.
		d[0] = uint8_t(((v >> 8) & 15) << 4), d[1] = uint8_t(((v >> 4) & 15) << 4), d[2] = uint8_t((v & 15) << 4);
		d[3] = uint8_t(((v >> 12) & 15) << 4);
	}
}
void DecodeUV88(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 2, d += 4)
	{
		// The two stored channels land in red and green; blue and alpha become 0, so a conversion
		// to a format with alpha comes out transparent.
		d[0] = s[0], d[1] = s[1], d[2] = 0, d[3] = 0;
	}
}

// Encoders: RGBA8888 to format.
void EncodeABGR8888(const uint8_t* s, uint8_t* d, int n) { DecodeABGR8888(s, d, n); }
void EncodeRGB888(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 3)
	{
		d[0] = s[0], d[1] = s[1], d[2] = s[2];
	}
}
void EncodeBGR888(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 3)
	{
		d[0] = s[2], d[1] = s[1], d[2] = s[0];
	}
}
// The weighted sum in single precision, truncated: a few grey levels come out one short.
inline uint8_t Intensity(const uint8_t* s)
{
	// For (100, 50, 200) the sum is 29.9 + 29.35 + 22.8 = 82.05, stored as 82.
	return uint8_t(int(0.299f * float(s[0]) + 0.587f * float(s[1]) + 0.114f * float(s[2])));
}
void EncodeI8(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, ++d)
		d[0] = Intensity(s);
}
void EncodeIA88(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 2)
	{
		d[0] = Intensity(s);
		d[1] = s[3];
	}
}
void EncodeA8(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, ++d)
		d[0] = s[3];
}
void EncodeRGB888Bluescreen(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 3)
	{
		// Alpha 0 is written as the blue key, whatever colour the pixel had. Any other alpha is
		// lost and reads back as 255, and a visible pixel that is exactly (0, 0, 255) reads back
		// as transparent.
		if (s[3] == 0)
			d[0] = 0, d[1] = 0, d[2] = 255;
		else
			d[0] = s[0], d[1] = s[1], d[2] = s[2];
	}
}
void EncodeBGR888Bluescreen(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 3)
	{
		if (s[3] == 0)
			d[0] = 255, d[1] = 0, d[2] = 0;
		else
			d[0] = s[2], d[1] = s[1], d[2] = s[0];
	}
}
// Rotates alpha to the front. This is not its own inverse, so the decoder cannot be reused as it
// is for ABGR and BGRA.
void EncodeARGB8888(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 4)
	{
		d[0] = s[3], d[1] = s[0], d[2] = s[1], d[3] = s[2];
	}
}
// Swapping red and blue is its own inverse, so the decoder serves here as well.
void EncodeBGRA8888(const uint8_t* s, uint8_t* d, int n) { DecodeBGRA8888(s, d, n); }
void EncodeBGRX8888(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 4)
	{
		// The fourth byte is not written: the destination keeps what it held there.
		d[0] = s[2], d[1] = s[1], d[2] = s[0];
	}
}
void EncodeBGR565(const uint8_t* s, uint8_t* d, int n)
{
	// Low bits are cut off, not rounded. (255, 128, 0) packs to 31 << 11 | 32 << 5 = 0xFC00, which
	// DecodeBGR565 reads back as (255, 130, 0).
	for (int i = 0; i < n; ++i, s += 4, d += 2)
		Store16(d, ((s[0] >> 3) << 11) | ((s[1] >> 2) << 5) | (s[2] >> 3));
}
void EncodeBGRX5551(const uint8_t* s, uint8_t* d, int n)
{
	// Bit 15 stays 0, whatever the source alpha.
	for (int i = 0; i < n; ++i, s += 4, d += 2)
		Store16(d, ((s[0] >> 3) << 10) | ((s[1] >> 3) << 5) | (s[2] >> 3));
}
void EncodeBGRA5551(const uint8_t* s, uint8_t* d, int n)
{
	// Alpha counts as set from 128 upwards: 127 >> 7 is 0, 128 >> 7 is 1.
	for (int i = 0; i < n; ++i, s += 4, d += 2)
		Store16(d, ((s[3] >> 7) << 15) | ((s[0] >> 3) << 10) | ((s[1] >> 3) << 5) | (s[2] >> 3));
}
void EncodeBGRA4444(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 2)
		Store16(d, ((s[3] >> 4) << 12) | ((s[0] >> 4) << 8) | ((s[1] >> 4) << 4) | (s[2] >> 4));
}
void EncodeUV88(const uint8_t* s, uint8_t* d, int n)
{
	for (int i = 0; i < n; ++i, s += 4, d += 2)
	{
		d[0] = s[0], d[1] = s[1];
	}
}

// Must list the same formats as StoreColor, whose default case writes nothing: a format added here
// alone would report success and leave the destination untouched.
bool IsDecodableDestination(ImageFormat f)
{
	switch (f)
	{
	case IMAGE_FORMAT_RGBA8888:
	case IMAGE_FORMAT_RGB888:
	case IMAGE_FORMAT_BGR888:
	case IMAGE_FORMAT_BGRA8888:
	case IMAGE_FORMAT_BGRX8888:
	case IMAGE_FORMAT_BGR565:
	case IMAGE_FORMAT_BGRX5551:
	case IMAGE_FORMAT_BGRA4444:
	case IMAGE_FORMAT_BGRA5551:
		return true;
	default:
		return false;
	}
}

// Block decoding into any of the destinations above. Edge blocks write only
// the pixels inside the image.
bool DecodeBlocks(const uint8_t* src, ImageFormat srcFormat, uint8_t* dst, ImageFormat dstFormat, int width, int height)
{
	// No decoding of this format is offered; ConvertPixelFormat passes the false on to its caller.
	if (srcFormat == IMAGE_FORMAT_DXT3)
		return false;
	// The four-channel layouts keep the block's alpha; 5551 is written with its alpha bit.
	const uint32_t flags = GetBlockEncoderOptions(srcFormat);
	// With DXT3 gone, DXT5 is the block format left with separate alpha data. DXT1 has flags 0,
	// and its alpha is the one DecodeColors puts in the pixel.
	const bool blockAlpha = (flags & 0x300) != 0;
	const int blockBytes = dxtblock::BlockBytes(flags);
	const int dstBpp = BytesPerPixelOf(dstFormat);
	const int blocksX = dxtblock::BlocksAcross(width), blocksY = dxtblock::BlocksAcross(height);
	static const uint8_t transparent[4] = {0, 255, 255, 0};
	uint8_t pixels[16][4];
	uint8_t alphas[16];
	for (int by = 0; by < blocksY; ++by)
	{
		for (int bx = 0; bx < blocksX; ++bx)
		{
			// Blocks lie row after row with no padding. The 64-bit cast keeps the offset from
			// overflowing on large images.
			const uint8_t* block = src + (int64_t(by) * blocksX + bx) * blockBytes;
			dxtblock::DecodeColors(block, flags, pixels, transparent, dxtblock::kPaletteShifted);
			if (blockAlpha)
				dxtblock::DecodeAlphas(block, flags, alphas, dxtblock::kPaletteShifted);
			// Columns of this block inside the image. At width 37 the tenth block (bx = 9) starts
			// at column 36, so 37 - 36 = 1 column is written; the row loop below stops at the
			// image height in the same way.
			const int cols = width - bx * 4 < 4 ? width - bx * 4 : 4;
			for (int r = 0; r < 4 && by * 4 + r < height; ++r)
			{
				// The destination is tightly packed: at width 37, block column 9, block row 4 and
				// r = 2 give pixel 18 * 37 + 36 = 702.
				uint8_t* out = dst + (int64_t(by * 4 + r) * width + bx * 4) * dstBpp;
				for (int c = 0; c < cols; ++c, out += dstBpp)
				{
					const uint8_t* px = pixels[r * 4 + c];
					DecodedColor colour{px[2], px[1], px[0], px[3]};
					StoreColor(dstFormat, out, colour);
					if (blockAlpha)
					{
						// Alpha goes in second because StoreColor writes the whole pixel, while
						// StoreAlpha changes just the alpha bits. In the other order the block's
						// alpha would be overwritten.
						colour.a = alphas[r * 4 + c];
						StoreAlpha(dstFormat, out, colour);
					}
				}
			}
		}
	}
	return true;
}

// Describes the source as a surface and hands it to CompressBlocks, whose result is returned. The
// source formats in the switch must match those ConvertPixelFormat sends here; any other gives
// false.
bool CompressImage(const uint8_t* src, ImageFormat srcFormat, uint8_t* dst, ImageFormat dstFormat, int width,
				   int height)
{
	DxtSurfaceDesc in;
	DxtSurfaceDesc out;
	memset(&in, 0, sizeof(in));
	memset(&out, 0, sizeof(out));
	in.size = sizeof(DxtSurfaceDesc);
	in.flags = DXTSD_HEIGHT | DXTSD_WIDTH | DXTSD_LPSURFACE | DXTSD_PIXELFORMAT;
	in.height = uint32_t(height);
	in.width = uint32_t(width);
	// Rows are taken as packed, with no alignment: 37 pixels of RGB888 make a pitch of 111 bytes.
	in.pitch = width * BytesPerPixelOf(srcFormat);
	in.surface = const_cast<uint8_t*>(src);
	DxtPixelFormat& pf = in.pixelFormat;
	pf.size = sizeof(DxtPixelFormat);
	switch (srcFormat)
	{
	case IMAGE_FORMAT_RGBA8888:
		pf.flags = DXTPF_RGB | DXTPF_ALPHAPIXELS;
		pf.rgbBitCount = 32;
		// The masks apply to the pixel read as a little-endian number, so the first byte in
		// memory, red here, is the lowest.
		pf.redMask = 0x000000FF, pf.greenMask = 0x0000FF00, pf.blueMask = 0x00FF0000, pf.alphaMask = 0xFF000000;
		break;
	case IMAGE_FORMAT_RGB888:
		// Three bytes a pixel and no alpha to read.
		pf.flags = DXTPF_RGB;
		pf.rgbBitCount = 24;
		pf.redMask = 0x000000FF, pf.greenMask = 0x0000FF00, pf.blueMask = 0x00FF0000, pf.alphaMask = 0;
		break;
	case IMAGE_FORMAT_BGRA8888:
		pf.flags = DXTPF_RGB | DXTPF_ALPHAPIXELS;
		pf.rgbBitCount = 32;
		pf.redMask = 0x00FF0000, pf.greenMask = 0x0000FF00, pf.blueMask = 0x000000FF, pf.alphaMask = 0xFF000000;
		break;
	case IMAGE_FORMAT_BGRX8888:
		// Without DXTPF_ALPHAPIXELS the fourth byte is not declared as alpha, and the image
		// compresses as an opaque one would.
		pf.flags = DXTPF_RGB;
		pf.rgbBitCount = 32;
		pf.redMask = 0x00FF0000, pf.greenMask = 0x0000FF00, pf.blueMask = 0x000000FF, pf.alphaMask = 0xFF000000;
		break;
	default:
		return false;
	}
	out.size = sizeof(DxtSurfaceDesc);
	// Shares of red, green and blue in the colour error; they add up to 1.
	const float weights[3] = {0.3086f, 0.6094f, 0.082f};
	return CompressBlocks(&in, nullptr, &out, dst, GetBlockEncoderOptions(dstFormat), weights);
}
} // namespace

// The index is not checked in these lookups: format must lie in 0 to NUM_IMAGE_FORMATS - 1.
const ImageFormatInfo& GetPixelFormatDesc(ImageFormat format) { return g_ImageFormatInfo[format]; }
int BytesPerPixelOf(ImageFormat format) { return g_ImageFormatInfo[format].m_NumBytes; }
bool IsCompressedFormat(ImageFormat format) { return g_ImageFormatInfo[format].m_IsCompressed; }
// Narrower than IsCompressedFormat: DXT1_ONEBITALPHA is marked compressed in the table but gives
// false here.
bool IsBlockFormat(ImageFormat format)
{
	return format == IMAGE_FORMAT_DXT1 || format == IMAGE_FORMAT_DXT3 || format == IMAGE_FORMAT_DXT5;
}

// The flags serve both directions: CompressImage passes them to the encoder and DecodeBlocks to
// the block reader. DXT1 falls to the default and gets 0.
uint32_t GetBlockEncoderOptions(ImageFormat format)
{
	switch (format)
	{
	case IMAGE_FORMAT_DXT3:
		return DXT_ENCODE_ALPHA_EXPLICIT;
	case IMAGE_FORMAT_DXT5:
		return DXT_ENCODE_ALPHA_INTERPOLATED;
	case IMAGE_FORMAT_DXT1_ONEBITALPHA:
		return DXT_ENCODE_ALPHA_1BIT;
	default:
		return 0;
	}
}

// Counts the full chain down to 1 x 1, the first level included: 37 x 19, 18 x 9, 9 x 4, 4 x 2, 2
// x 1, 1 x 1 makes 6. An empty image has no levels, and the early return also keeps such sizes out
// of the loop.
int CountMipLevels(int width, int height)
{
	if (width < 1 || height < 1)
		return 0;
	int levels = 1;
	while (width != 1 || height != 1)
	{
		ShrinkToMipLevel(width, height, 1);
		++levels;
	}
	return levels;
}

// Changes the caller's width and height in place. Each step halves both, rounding down but never
// below 1, so 5 x 1 becomes 2 x 1 and then 1 x 1. A levelCount of 0 or less changes nothing.
void ShrinkToMipLevel(int& width, int& height, int levelCount)
{
	for (int level = 0; level < levelCount; ++level)
	{
		if (width == 1 && height == 1)
			return;
		width = width >> 1 < 1 ? 1 : width >> 1;
		height = height >> 1 < 1 ? 1 : height >> 1;
	}
}

void StoreColor(ImageFormat format, uint8_t* p, const DecodedColor& c)
{
	switch (format)
	{
	case IMAGE_FORMAT_BGRA8888:
	case IMAGE_FORMAT_BGRX8888:
		p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
		break;
	case IMAGE_FORMAT_RGBA8888:
		p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
		break;
	case IMAGE_FORMAT_RGB888:
		p[0] = c.r, p[1] = c.g, p[2] = c.b;
		break;
	case IMAGE_FORMAT_BGR888:
		p[0] = c.b, p[1] = c.g, p[2] = c.r;
		break;
	case IMAGE_FORMAT_BGR565:
		Store16(p, uint32_t(c.b >> 3) | (uint32_t(c.g >> 2) << 5) | (uint32_t(c.r >> 3) << 11));
		break;
	case IMAGE_FORMAT_BGRA5551:
	case IMAGE_FORMAT_BGRX5551:
		// Both 5551 layouts get bit 15 from alpha here, whereas the row encoder for BGRX5551
		// leaves it 0.
		Store16(p, uint32_t(c.b >> 3) | (uint32_t(c.g >> 3) << 5) | (uint32_t(c.r >> 3) << 10) |
					   (uint32_t(c.a >> 7) << 15));
		break;
	case IMAGE_FORMAT_BGRA4444:
		Store16(p, uint32_t(c.b >> 4) | (uint32_t(c.g >> 4) << 4) | (uint32_t(c.r >> 4) << 8) |
					   (uint32_t(c.a >> 4) << 12));
		break;
	default:
		break;
	}
}

// Replaces the alpha of a pixel StoreColor has already written. Formats without alpha bits are
// left alone.
void StoreAlpha(ImageFormat format, uint8_t* p, const DecodedColor& c)
{
	switch (format)
	{
	case IMAGE_FORMAT_BGRA8888:
	case IMAGE_FORMAT_BGRX8888:
	case IMAGE_FORMAT_RGBA8888:
		p[3] = c.a;
		break;
	case IMAGE_FORMAT_BGRA5551:
	case IMAGE_FORMAT_BGRX5551:
		// Reads the pixel back and keeps its 15 colour bits; an alpha of 200 sets bit 15, as 200
		// >> 7 is 1.
		Store16(p, (Load16(p) & 0x7FFFu) | (uint32_t(c.a >> 7) << 15));
		break;
	case IMAGE_FORMAT_BGRA4444:
		// Keeps the 12 colour bits; an alpha of 200 gives 200 >> 4 = 12, so the top digit becomes
		// 0xC.
		Store16(p, (Load16(p) & 0x0FFFu) | (uint32_t(c.a >> 4) << 12));
		break;
	default:
		break;
	}
}

int64_t ImageByteSize(int width, int height, ImageFormat format, bool withMipmaps)
{
	if (width <= 0 || height <= 0)
		return 0;
	int64_t total = 0;
	for (int level = withMipmaps ? CountMipLevels(width, height) : 1; level > 0; --level)
	{
		if (IsBlockFormat(format))
		{
			// A partial block takes the space of a whole one: 37 x 19 needs 10 * 5 = 50 blocks,
			// 400 bytes in DXT1 and 800 in DXT5. Each mip level is rounded up on its own, so even
			// the smallest costs a block.
			const int64_t blocks = int64_t(dxtblock::BlocksAcross(width)) * dxtblock::BlocksAcross(height);
			total += blocks * (format == IMAGE_FORMAT_DXT1 ? 8 : 16);
		}
		else
		{
			total += int64_t(width) * height * BytesPerPixelOf(format);
		}
		ShrinkToMipLevel(width, height, 1);
	}
	return total;
}

// Adds up levelCount levels at the table's bytes per pixel, so the DXT formats give 0.
int64_t UncompressedChainSize(int width, int height, ImageFormat format, int levelCount)
{
	int64_t total = 0;
	for (int level = 0; level < levelCount && width > 0 && height > 0; ++level)
	{
		total += int64_t(width) * height * BytesPerPixelOf(format);
		// ShrinkToMipLevel leaves 1 x 1 as it is, so without this stop a levelCount beyond the
		// chain would add the last level again and again. RGBA8888 at 4 x 4 gives 64 + 16 + 4 = 84
		// for 3 levels and for 10.
		if (width == 1 && height == 1)
			break;
		ShrinkToMipLevel(width, height, 1);
	}
	return total;
}

// Null means the format has no row decoder: the DXT formats, RGB565, P8 and the two
// 16-bit-per-channel ones.
ImageRowConverterFn RowDecoderFor(ImageFormat format)
{
	switch (format)
	{
	case IMAGE_FORMAT_RGBA8888:
	case IMAGE_FORMAT_UVWQ8888:
	case IMAGE_FORMAT_UVLX8888:
		return DecodeCopy4;
	case IMAGE_FORMAT_ABGR8888:
		return DecodeABGR8888;
	case IMAGE_FORMAT_RGB888:
		return DecodeRGB888;
	case IMAGE_FORMAT_BGR888:
		return DecodeBGR888;
	case IMAGE_FORMAT_I8:
		return DecodeI8;
	case IMAGE_FORMAT_IA88:
		return DecodeIA88;
	case IMAGE_FORMAT_A8:
		return DecodeA8;
	case IMAGE_FORMAT_RGB888_BLUESCREEN:
		return DecodeRGB888Bluescreen;
	case IMAGE_FORMAT_BGR888_BLUESCREEN:
		return DecodeBGR888Bluescreen;
	case IMAGE_FORMAT_ARGB8888:
		return DecodeARGB8888;
	case IMAGE_FORMAT_BGRA8888:
		return DecodeBGRA8888;
	case IMAGE_FORMAT_BGRX8888:
		return DecodeBGRX8888;
	case IMAGE_FORMAT_BGR565:
		return DecodeBGR565;
	case IMAGE_FORMAT_BGRX5551:
		return DecodeBGRX5551;
	case IMAGE_FORMAT_BGRA5551:
		return DecodeBGRA5551;
	case IMAGE_FORMAT_BGRA4444:
		return DecodeBGRA4444;
	case IMAGE_FORMAT_UV88:
		return DecodeUV88;
	default:
		return nullptr;
	}
}

// Covers the same formats as RowDecoderFor. DecodeCopy4 appears in both, since a plain copy has no
// direction.
ImageRowConverterFn RowEncoderFor(ImageFormat format)
{
	switch (format)
	{
	case IMAGE_FORMAT_RGBA8888:
	case IMAGE_FORMAT_UVWQ8888:
	case IMAGE_FORMAT_UVLX8888:
		return DecodeCopy4;
	case IMAGE_FORMAT_ABGR8888:
		return EncodeABGR8888;
	case IMAGE_FORMAT_RGB888:
		return EncodeRGB888;
	case IMAGE_FORMAT_BGR888:
		return EncodeBGR888;
	case IMAGE_FORMAT_I8:
		return EncodeI8;
	case IMAGE_FORMAT_IA88:
		return EncodeIA88;
	case IMAGE_FORMAT_A8:
		return EncodeA8;
	case IMAGE_FORMAT_RGB888_BLUESCREEN:
		return EncodeRGB888Bluescreen;
	case IMAGE_FORMAT_BGR888_BLUESCREEN:
		return EncodeBGR888Bluescreen;
	case IMAGE_FORMAT_ARGB8888:
		return EncodeARGB8888;
	case IMAGE_FORMAT_BGRA8888:
		return EncodeBGRA8888;
	case IMAGE_FORMAT_BGRX8888:
		return EncodeBGRX8888;
	case IMAGE_FORMAT_BGR565:
		return EncodeBGR565;
	case IMAGE_FORMAT_BGRX5551:
		return EncodeBGRX5551;
	case IMAGE_FORMAT_BGRA5551:
		return EncodeBGRA5551;
	case IMAGE_FORMAT_BGRA4444:
		return EncodeBGRA4444;
	case IMAGE_FORMAT_UV88:
		return EncodeUV88;
	default:
		return nullptr;
	}
}

// The cases are tried in order: block copy, compression, block decoding, then plain formats.
// Strides are in bytes, and 0 means packed rows. False means an unsupported pair or bad arguments.
bool ConvertPixelFormat(const uint8_t* src, ImageFormat srcFormat, uint8_t* dst, ImageFormat dstFormat, int width,
						int height, int srcStride, int dstStride)
{
	// Comes first because the table lookups below rely on both formats being in range.
	if (srcFormat < 0 || srcFormat >= NUM_IMAGE_FORMATS || dstFormat < 0 || dstFormat >= NUM_IMAGE_FORMATS ||
		width < 0 || height < 0)
		return false;
	if (IsBlockFormat(dstFormat) && srcFormat == dstFormat)
	{
		memcpy(dst, src, size_t(ImageByteSize(width, height, dstFormat)));
		return true;
	}
	if (IsBlockFormat(dstFormat) && (srcFormat == IMAGE_FORMAT_RGBA8888 || srcFormat == IMAGE_FORMAT_RGB888 ||
									 srcFormat == IMAGE_FORMAT_BGRA8888 || srcFormat == IMAGE_FORMAT_BGRX8888))
	{
		// The block paths compute their own packed offsets, so a caller's stride cannot be
		// honoured and is refused.
		if (srcStride != 0 || dstStride != 0)
			return false;
		return CompressImage(src, srcFormat, dst, dstFormat, width, height);
	}
	if (IsBlockFormat(srcFormat) && IsDecodableDestination(dstFormat))
	{
		if (srcStride != 0 || dstStride != 0)
			return false;
		return DecodeBlocks(src, srcFormat, dst, dstFormat, width, height);
	}
	// Catches the remaining pairs with a block format, such as DXT1 to DXT5 or I8 to DXT1. Past
	// this point both formats have a real pixel size.
	if (IsBlockFormat(srcFormat) || IsBlockFormat(dstFormat))
		return false;

	const int srcBpp = BytesPerPixelOf(srcFormat), dstBpp = BytesPerPixelOf(dstFormat);
	const int64_t srcStep = srcStride ? srcStride : int64_t(srcBpp) * width;
	const int64_t dstStep = dstStride ? dstStride : int64_t(dstBpp) * width;
	// Handled before the converter lookup, so formats without row converters, such as P8 or
	// RGBA16161616, can still be copied.
	if (srcFormat == dstFormat)
	{
		// Pixels alone are copied; padding between the destination's rows is not touched.
		const size_t rowBytes = size_t(srcBpp) * size_t(width);
		for (int y = 0; y < height; ++y)
			memcpy(dst + y * dstStep, src + y * srcStep, rowBytes);
		return true;
	}
	ImageRowConverterFn decode = RowDecoderFor(srcFormat);
	ImageRowConverterFn encode = RowEncoderFor(dstFormat);
	if (!decode || !encode)
		return false;
	// Rows of any width go through the scratch a piece at a time.
	enum
	{
		SCRATCH_PIXELS = 2048
	};
	uint8_t scratch[SCRATCH_PIXELS * 4];
	for (int y = 0; y < height; ++y)
	{
		const uint8_t* s = src + y * srcStep;
		uint8_t* d = dst + y * dstStep;
		for (int x = 0; x < width; x += SCRATCH_PIXELS)
		{
			// A row of 5000 pixels goes in pieces of 2048, 2048 and 904, so the scratch never
			// overflows.
			const int n = width - x < SCRATCH_PIXELS ? width - x : SCRATCH_PIXELS;
			decode(s + int64_t(x) * srcBpp, scratch, n);
			encode(scratch, d + int64_t(x) * dstBpp, n);
		}
	}
	return true;
}

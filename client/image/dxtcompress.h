#pragma once
// Block compression to DXT1, DXT3 and DXT5, and decoding back to 32-bit
// pixels. Not reentrant: the compressor keeps static scratch and tables.
#include <cstdint>

enum
{
	// Surface descriptor flags.
	DXTSD_HEIGHT = 0x2,
	DXTSD_WIDTH = 0x4,
	DXTSD_PITCH = 0x8,
	DXTSD_PIXELFORMAT = 0x1000,
	DXTSD_LPSURFACE = 0x800,
	DXTSD_LINEARSIZE = 0x80000,

	// Pixel-format flags.
	DXTPF_ALPHAPIXELS = 0x1,
	DXTPF_FOURCC = 0x4,
	DXTPF_RGB = 0x40,

	// Encoder flags: low byte chooses which pixels are fitted, second byte the alpha.
	DXT_ENCODE_ALL_PIXELS = 0,
	DXT_ENCODE_COLORKEY = 1,
	DXT_ENCODE_ALPHA_REFERENCE = 2,
	DXT_ENCODE_ALPHA_1BIT = 2,
	DXT_ENCODE_ALPHA_NONE = 0,
	DXT_ENCODE_ALPHA_EXPLICIT = 0x100,
	DXT_ENCODE_ALPHA_INTERPOLATED = 0x200,

	DXT_BLOCK_FOURCC = 0x12345678,
};

struct DxtPixelFormat
{
	uint32_t size;
	uint32_t flags;
	uint32_t fourCC;
	uint32_t rgbBitCount; // for block surfaces: the encoder flags, whole
	uint32_t redMask;
	uint32_t greenMask;
	uint32_t blueMask;
	uint32_t alphaMask;
};

// A surface: size and layout of an image the compressor reads or writes.
struct DxtSurfaceDesc
{
	uint32_t size;
	uint32_t flags;
	uint32_t height;
	uint32_t width;
	int32_t pitch;
	void* surface;
	uint32_t colorKeyLow;
	uint32_t colorKeyHigh;
	DxtPixelFormat pixelFormat;
};

// Stores the alpha reference (0..255) used when pixels are left out by alpha.
void SetAlphaReference(int value);

// Compresses the input surface (8, 16, 24 or 32 bits a pixel; an 8-bit
// surface indexes `palette`, four bytes R, G, B, x an entry) into
// ceil(width/4) x ceil(height/4) blocks at `destination`, and describes the
// result in `output`. `weights` scale red, green and blue in the fit.
// False, writing nothing, for a descriptor it cannot read.
bool CompressBlocks(const DxtSurfaceDesc* input, const uint8_t* palette, DxtSurfaceDesc* output, void* destination,
					uint32_t flags, const float weights[3]);
// The same for a surface without a palette, answering 0 whatever happened.
int CompressBlocks(const DxtSurfaceDesc* input, DxtSurfaceDesc* output, void* destination, uint32_t flags,
				   const float weights[3]);

// Bytes of the 32-bit image a block surface decodes to.
int64_t UncompressedImageSize(const DxtSurfaceDesc* desc);

// Decodes a block surface described as `CompressBlocks` describes its output
// into 32-bit pixels (bytes B, G, R, A), width x 4 bytes a row.
bool DecompressBlocks(const DxtSurfaceDesc* input, DxtSurfaceDesc* output, void* destination);

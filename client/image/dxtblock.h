#pragma once
// Block decoding shared by the format converter and the block decompressor,
// so that both read a block exactly as the compressor meant it.
#include <cstdint>

namespace dxtblock
{
// How a palette is made from its endpoints: the block decompressor replicates the high bits into the
// low ones and rounds its blends; the format converter only shifts and truncates.
enum PaletteMath
{
	kPaletteRounded,
	kPaletteShifted,
};

// 5:6:5 endpoint expanded to 8 bits a channel: by bit replication, or by shifting only.
void Expand565(uint16_t c, uint8_t& r, uint8_t& g, uint8_t& b, PaletteMath math = kPaletteRounded);

// The four colour entries (R, G, B, A) of an 8-byte colour half. In
// three-colour mode entry 3 takes `transparent`.
void ColorPalette(const uint8_t* colorHalf, uint8_t palette[4][4], const uint8_t transparent[4],
				  PaletteMath math = kPaletteRounded);

// Eight alpha entries of a DXT5 alpha half.
void AlphaPalette(uint8_t a0, uint8_t a1, uint8_t palette[8], PaletteMath math = kPaletteRounded);

// Decodes the 16 pixels of a block, in row order, to RGBA8888. `flags`
// picks the layout: 0 DXT1 (8 bytes), 0x100 DXT3, 0x200 DXT5 (16 bytes).
void DecodeBlock(const uint8_t* block, uint32_t flags, uint8_t out[16][4], const uint8_t transparent[4]);

// The two halves of DecodeBlock: the colours of the colour half (alpha from its palette), and the
// 16 alphas of a DXT3 or DXT5 block's alpha half.
void DecodeColors(const uint8_t* block, uint32_t flags, uint8_t out[16][4], const uint8_t transparent[4],
				  PaletteMath math = kPaletteRounded);
void DecodeAlphas(const uint8_t* block, uint32_t flags, uint8_t out[16], PaletteMath math = kPaletteRounded);

inline int BlockBytes(uint32_t flags) { return (flags & 0x300) ? 16 : 8; }
inline int BlocksAcross(int pixels) { return (pixels + 3) / 4; }
} // namespace dxtblock

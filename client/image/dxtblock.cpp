#include "client/image/dxtblock.h"

namespace dxtblock
{
void Expand565(uint16_t c, uint8_t& r, uint8_t& g, uint8_t& b, PaletteMath math)
{
	const uint32_t r5 = (c >> 11) & 31, g6 = (c >> 5) & 63, b5 = c & 31;
	const bool replicate = math == kPaletteRounded;
	r = uint8_t((r5 << 3) | (replicate ? r5 >> 2 : 0));
	g = uint8_t((g6 << 2) | (replicate ? g6 >> 4 : 0));
	b = uint8_t((b5 << 3) | (replicate ? b5 >> 2 : 0));
}

void ColorPalette(const uint8_t* colorHalf, uint8_t palette[4][4], const uint8_t transparent[4], PaletteMath math)
{
	const uint16_t c0 = uint16_t(colorHalf[0] | (colorHalf[1] << 8));
	const uint16_t c1 = uint16_t(colorHalf[2] | (colorHalf[3] << 8));
	Expand565(c0, palette[0][0], palette[0][1], palette[0][2], math);
	Expand565(c1, palette[1][0], palette[1][1], palette[1][2], math);
	palette[0][3] = palette[1][3] = 255;
	const int round = math == kPaletteRounded ? 1 : 0;
	for (int c = 0; c < 3; ++c)
	{
		const int e0 = palette[0][c], e1 = palette[1][c];
		if (c0 > c1)
		{
			palette[2][c] = uint8_t((2 * e0 + e1 + round) / 3);
			palette[3][c] = uint8_t((e0 + 2 * e1 + round) / 3);
		}
		else
		{
			palette[2][c] = uint8_t((e0 + e1) / 2);
			palette[3][c] = transparent[c];
		}
	}
	palette[2][3] = 255;
	palette[3][3] = c0 > c1 ? 255 : transparent[3];
}

void AlphaPalette(uint8_t a0, uint8_t a1, uint8_t palette[8], PaletteMath math)
{
	palette[0] = a0;
	palette[1] = a1;
	const bool round = math == kPaletteRounded;
	if (a0 > a1)
	{
		for (int k = 2; k < 8; ++k)
			palette[k] = uint8_t(((8 - k) * a0 + (k - 1) * a1 + (round ? 3 : 0)) / 7);
	}
	else
	{
		for (int k = 2; k < 6; ++k)
			palette[k] = uint8_t(((6 - k) * a0 + (k - 1) * a1 + (round ? 2 : 0)) / 5);
		palette[6] = 0;
		palette[7] = 255;
	}
}

void DecodeBlock(const uint8_t* block, uint32_t flags, uint8_t out[16][4], const uint8_t transparent[4])
{
	DecodeColors(block, flags, out, transparent);
	if (flags & 0x300)
	{
		uint8_t alphas[16];
		DecodeAlphas(block, flags, alphas);
		for (int p = 0; p < 16; ++p)
			out[p][3] = alphas[p];
	}
}

void DecodeColors(const uint8_t* block, uint32_t flags, uint8_t out[16][4], const uint8_t transparent[4],
				  PaletteMath math)
{
	const bool hasAlpha = (flags & 0x300) != 0;
	const uint8_t* colorHalf = hasAlpha ? block + 8 : block;
	uint8_t palette[4][4];
	ColorPalette(colorHalf, palette, transparent, math);
	for (int row = 0; row < 4; ++row)
	{
		const uint8_t bits = colorHalf[4 + row];
		for (int k = 0; k < 4; ++k)
		{
			const uint8_t* entry = palette[(bits >> (2 * k)) & 3];
			uint8_t* px = out[row * 4 + k];
			px[0] = entry[0], px[1] = entry[1], px[2] = entry[2], px[3] = entry[3];
		}
	}
}

void DecodeAlphas(const uint8_t* block, uint32_t flags, uint8_t out[16], PaletteMath math)
{
	if (flags & 0x200)
	{
		uint8_t alphas[8];
		AlphaPalette(block[0], block[1], alphas, math);
		for (int group = 0; group < 2; ++group)
		{
			const uint8_t* p = block + 2 + group * 3;
			const uint32_t bits = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
			for (int i = 0; i < 8; ++i)
				out[group * 8 + i] = alphas[(bits >> (3 * i)) & 7];
		}
	}
	else if (flags & 0x100)
	{
		for (int row = 0; row < 4; ++row)
		{
			const uint32_t word = uint32_t(block[row * 2]) | (uint32_t(block[row * 2 + 1]) << 8);
			for (int k = 0; k < 4; ++k)
				out[row * 4 + k] = uint8_t(((word >> (4 * k)) & 15) * 17);
		}
	}
}
} // namespace dxtblock

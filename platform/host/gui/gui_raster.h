#pragma once
// Replays a frame's draw log into an RGBA picture: rectangles and lines as
// drawn, textures as tinted quads in the shape the scheme gives them, text
// with DejaVu Sans Mono glyphs fitted to the fixed-metric cells (outlined
// cells, after one warning, when the font file cannot be found), a symbol
// font's letters as the shapes of check and radio marks. For the host
// and its tests; nothing of it goes into the game libraries.
#include <cstdint>
#include <string>
#include <vector>

#include "brodel1/keyvalues/color.h"

class CGuiSurface;
struct CGuiDrawCommand;

class CGuiRaster
{
public:
	CGuiRaster(int wide, int tall, Color background = Color(24, 26, 30, 255));

	// Draws the surface's last frame over the picture.
	void Replay(const CGuiSurface& surface);
	// Copies another picture in with its top left at (x, y); what falls outside is cut.
	void Paste(const CGuiRaster& picture, int x, int y);
	// A square dot of side 2 radius + 1 and a line, cut to the picture; for
	// pictures the host paints under the panels.
	void Dot(int x, int y, int radius, Color color, int alpha);
	void DrawLine(int x0, int y0, int x1, int y1, Color color, int alpha);
	// The pixels whose centres lie inside the triangle, cut to the picture.
	void FillTriangle(const int (&x)[3], const int (&y)[3], Color color, int alpha);
	// Outside the picture: all zero.
	Color Pixel(int x, int y) const;
	// How many pixels of the rectangle [x0, x1) x [y0, y1) (the whole picture without one) lie
	// within tolerance of the colour in each of red, green and blue: what a picture shows.
	int CountNear(Color color, int tolerance, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const;
	int Wide() const { return m_wide; }
	int Tall() const { return m_tall; }
	// False with a warning when the file cannot be written; missing folders are made.
	bool WritePng(const char* path) const;

	// The font file the glyphs come from, "" when there is none.
	static const std::string& GlyphFontPath();

private:
	struct Clip
	{
		int x0, y0, x1, y1;
	};
	void Blend(int x, int y, Color color, int alpha);
	void Fill(int x0, int y0, int x1, int y1, const Clip& clip, Color color, int alpha);
	void Line(int x0, int y0, int x1, int y1, const Clip& clip, Color color, int alpha);
	void Textured(const CGuiDrawCommand& command, const CGuiSurface& surface, const Clip& clip, int alpha);
	void Text(const CGuiDrawCommand& command, const CGuiSurface& surface, const Clip& clip, int alpha);
	// A symbol font's letter in its side x side cell.
	void Symbol(char16_t ch, int x, int y, int side, const Clip& clip, Color color, int alpha);

	int m_wide;
	int m_tall;
	std::vector<uint8_t> m_pixels; // RGBA rows, top first
};

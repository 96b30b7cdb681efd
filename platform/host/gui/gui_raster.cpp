/*
 * Paints a surface's recorded draw commands into an RGBA byte picture in software. Replay takes
 * the log in order and hands the visible commands to a fill, line, texture or text routine; these
 * reach the pixels through Blend, which mixes the new colour over what is there, so later commands
 * end on top. Clip rectangles leave out their right and bottom edges. Texture shapes and symbols
 * scale the alpha by how much of a pixel they cover. The finished picture can be searched by
 * colour, pasted into another or written as a PNG.
 */
#include "platform/host/gui/gui_raster.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/brodel0/dbg.h"
#include "platform/host/gui/gui_glyphs.h"
#include "platform/host/gui/gui_surface.h"

namespace
{
// The colour's own alpha times the command's fade, rounded: alpha 255 at 0.5 gives 127.5, so 128.
// The fade is clamped first, which keeps the product within the colour's alpha.
int EffectiveAlpha(const CGuiDrawCommand& command)
{
	float alpha = command.color.a() * std::clamp(command.alpha, 0.0f, 1.0f);
	return static_cast<int>(std::lround(alpha));
}

// How much of the texel at (u, v) in 0..1 the shape covers.
bool ShapeCovers(CGuiTextureDesc::Shape shape, float u, float v)
{
	// Quarter discs: the round side faces the named corner, the centre is the opposite corner.
	switch (shape)
	{
	case CGuiTextureDesc::kCornerTL:
		return (1 - u) * (1 - u) + (1 - v) * (1 - v) <= 1;
	case CGuiTextureDesc::kCornerTR:
		return u * u + (1 - v) * (1 - v) <= 1;
	case CGuiTextureDesc::kCornerBR:
		return u * u + v * v <= 1;
	case CGuiTextureDesc::kCornerBL:
		return (1 - u) * (1 - u) + v * v <= 1;
	case CGuiTextureDesc::kDisc:
		return (2 * u - 1) * (2 * u - 1) + (2 * v - 1) * (2 * v - 1) <= 1;
	// The tip is at u = 0 and the full height at u = 1; halfway, v from 0.25 to 0.75 is covered.
	case CGuiTextureDesc::kArrowLeft:
		return std::fabs(2 * v - 1) <= u;
	case CGuiTextureDesc::kArrowRight:
		return std::fabs(2 * v - 1) <= 1 - u;
	case CGuiTextureDesc::kPointer:
		// Left edge straight down, a diagonal edge, and a short base between them; a
		// stem runs from the middle of the base to the bottom right.
		if (u <= v && v <= 0.8f - 0.4f * u)
			return true;
		// The stem's middle line runs at 45 degrees from (0.29, 0.69) and reaches v = 1 at u =
		// 0.6; 0.1 is half its height, measured straight up and down.
		return std::fabs((v - 0.69f) - (u - 0.29f)) <= 0.1f && u >= 0.25f && u <= 0.6f;
	default:
		return true;
	}
}

// Makes the folders above the last slash, outermost first because mkdir adds one level at a time:
// "a/b/c.png" makes "a", then "a/b". The search starts at 1 so that a leading slash does not ask
// for a folder with an empty name.
bool MakeFolders(const std::string& path)
{
	for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
	{
		std::string folder = path.substr(0, at);
		// A folder that is already there counts as made.
		if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
			return false;
	}
	return true;
}
} // namespace

CGuiRaster::CGuiRaster(int wide, int tall, Color background)
	: m_wide(std::clamp(wide, 1, 8192)), m_tall(std::clamp(tall, 1, 8192))
{
	// Four bytes a pixel. The clamped sides keep at least one pixel and at most 8192 x 8192 x 4 =
	// 268435456 bytes.
	m_pixels.resize(static_cast<size_t>(m_wide) * m_tall * 4);
	for (size_t i = 0; i < m_pixels.size(); i += 4)
	{
		m_pixels[i] = static_cast<uint8_t>(background.r());
		m_pixels[i + 1] = static_cast<uint8_t>(background.g());
		m_pixels[i + 2] = static_cast<uint8_t>(background.b());
		m_pixels[i + 3] = static_cast<uint8_t>(background.a());
	}
}

// Copies whole runs of bytes, alpha included, without blending: the pasted picture replaces what
// was there.
void CGuiRaster::Paste(const CGuiRaster& picture, int x, int y)
{
	// The columns both pictures share, in this picture's coordinates. With x = -3 the copy starts
	// at column 0 here and at column 3 of the source.
	const int x0 = std::max(x, 0), x1 = std::min(x + picture.m_wide, m_wide);
	// Without this a picture wholly off to one side would give a negative width, which the cast
	// below would turn into a huge count.
	if (x0 >= x1)
		return;
	for (int row = std::max(y, 0); row < std::min(y + picture.m_tall, m_tall); ++row)
	{
		const uint8_t* from = &picture.m_pixels[(static_cast<size_t>(row - y) * picture.m_wide + (x0 - x)) * 4];
		std::copy(from, from + static_cast<size_t>(x1 - x0) * 4,
				  &m_pixels[(static_cast<size_t>(row) * m_wide + x0) * 4]);
	}
}

Color CGuiRaster::Pixel(int x, int y) const
{
	if (x < 0 || y < 0 || x >= m_wide || y >= m_tall)
		return Color();
	const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_wide + x) * 4];
	return Color(p[0], p[1], p[2], p[3]);
}

// Alpha is not compared. The tolerance is inclusive: with 2, a channel of 100 matches 98 to 102.
int CGuiRaster::CountNear(Color color, int tolerance, int x0, int y0, int x1, int y1) const
{
	// A negative right or bottom edge stands for the picture's own, which is how the default
	// arguments cover the whole picture.
	if (x1 < 0)
		x1 = m_wide;
	if (y1 < 0)
		y1 = m_tall;
	int count = 0;
	for (int y = std::max(y0, 0); y < std::min(y1, m_tall); ++y)
		for (int x = std::max(x0, 0); x < std::min(x1, m_wide); ++x)
		{
			const Color p = Pixel(x, y);
			count += std::abs(p.r() - color.r()) <= tolerance && std::abs(p.g() - color.g()) <= tolerance &&
					 std::abs(p.b() - color.b()) <= tolerance;
		}
	return count;
}

// Mixes one pixel over the stored one. Points outside the picture are dropped here, so callers may
// pass coordinates they have not cut.
void CGuiRaster::Blend(int x, int y, Color color, int alpha)
{
	if (alpha <= 0 || x < 0 || y < 0 || x >= m_wide || y >= m_tall)
		return;
	alpha = std::min(alpha, 255);
	uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_wide + x) * 4];
	const int rest = 255 - alpha;
	// Adding 127 rounds the division to the nearest value: white at alpha 128 over black gives
	// 32767 / 255, so 128.
	p[0] = static_cast<uint8_t>((color.r() * alpha + p[0] * rest + 127) / 255);
	p[1] = static_cast<uint8_t>((color.g() * alpha + p[1] * rest + 127) / 255);
	p[2] = static_cast<uint8_t>((color.b() * alpha + p[2] * rest + 127) / 255);
	// An opaque pixel stays opaque, as 128 + 127 = 255, and the sum cannot pass 255 because the
	// old alpha adds at most rest.
	p[3] = static_cast<uint8_t>(alpha + (p[3] * rest + 127) / 255);
}

// Draws the overlap of the rectangle, the clip and the picture, without the right and bottom
// edges. An empty or reversed rectangle draws nothing, so callers need not test for thin shapes.
void CGuiRaster::Fill(int x0, int y0, int x1, int y1, const Clip& clip, Color color, int alpha)
{
	x0 = std::max({x0, clip.x0, 0});
	y0 = std::max({y0, clip.y0, 0});
	x1 = std::min({x1, clip.x1, m_wide});
	y1 = std::min({y1, clip.y1, m_tall});
	for (int y = y0; y < y1; ++y)
		for (int x = x0; x < x1; ++x)
			Blend(x, y, color, alpha);
}

void CGuiRaster::Dot(int x, int y, int radius, Color color, int alpha)
{
	const Clip all{0, 0, m_wide, m_tall};
	// The extra 1 makes up for the edge Fill leaves out: radius 2 at x = 10 covers 8 to 12, and
	// radius 0 a single pixel.
	Fill(x - radius, y - radius, x + radius + 1, y + radius + 1, all, color, alpha);
}

void CGuiRaster::DrawLine(int x0, int y0, int x1, int y1, Color color, int alpha)
{
	Line(x0, y0, x1, y1, Clip{0, 0, m_wide, m_tall}, color, alpha);
}

void CGuiRaster::FillTriangle(const int (&x)[3], const int (&y)[3], Color color, int alpha)
{
	// The bounding box, cut to the picture. Unlike a clip, its right and bottom are the last
	// pixels to visit, hence the - 1 and the <= in the loops.
	const int left = std::max(0, std::min({x[0], x[1], x[2]}));
	const int right = std::min(m_wide - 1, std::max({x[0], x[1], x[2]}));
	const int top = std::max(0, std::min({y[0], y[1], y[2]}));
	const int bottom = std::min(m_tall - 1, std::max({y[0], y[1], y[2]}));
	// Twice the signed area: the sign says which way round the corners go, zero a flat triangle.
	const double area = static_cast<double>(x[1] - x[0]) * (y[2] - y[0]) - static_cast<double>(x[2] - x[0]) * (y[1] - y[0]);
	if (area == 0.0)
		return;
	// Tells by its sign on which side of the line from a to b the point p lies; zero is on the
	// line.
	auto edge = [](double ax, double ay, double bx, double by, double px, double py)
	{ return (bx - ax) * (py - ay) - (by - ay) * (px - ax); };
	for (int py = top; py <= bottom; ++py)
		for (int px = left; px <= right; ++px)
		{
			const double cx = px + 0.5, cy = py + 0.5;
			const double w0 = edge(x[1], y[1], x[2], y[2], cx, cy), w1 = edge(x[2], y[2], x[0], y[0], cx, cy),
						 w2 = edge(x[0], y[0], x[1], y[1], cx, cy);
			// Corners may be given in either turning direction, so the sign to look for follows
			// that of the area. A centre exactly on an edge counts as inside.
			const bool inside = area > 0 ? (w0 >= 0 && w1 >= 0 && w2 >= 0) : (w0 <= 0 && w1 <= 0 && w2 <= 0);
			if (inside)
				Blend(px, py, color, alpha);
		}
}

void CGuiRaster::Line(int x0, int y0, int x1, int y1, const Clip& clip, Color color, int alpha)
{
	// The ends may lie far off the picture: the segment is cut to the clip first
	// (Liang-Barsky), so the walk only covers pixels that can be drawn.
	const double cx0 = std::max(clip.x0, 0), cy0 = std::max(clip.y0, 0);
	// The clip leaves out its far edges, while the line is cut to the last pixels that may be
	// drawn, hence the - 1.
	const double cx1 = std::min(clip.x1, m_wide) - 1.0, cy1 = std::min(clip.y1, m_tall) - 1.0;
	if (cx1 < cx0 || cy1 < cy0)
		return;
	const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
	// The part of the segment still kept, as fractions of the way from the first end to the
	// second.
	double t0 = 0.0, t1 = 1.0;
	// One entry each for the left, right, top and bottom limits: p tells whether the segment heads
	// in or out across it, q how far inside the first end lies.
	const double p[4] = {-dx, dx, -dy, dy};
	const double q[4] = {x0 - cx0, cx1 - x0, y0 - cy0, cy1 - y0};
	for (int i = 0; i < 4; ++i)
	{
		// The segment runs parallel to this limit: it is either wholly beyond it or not cut by it,
		// and dividing by p would fail.
		if (p[i] == 0.0)
		{
			if (q[i] < 0.0)
				return;
			continue;
		}
		// Crossing inwards raises t0, outwards lowers t1. From x = -100 to 100 with pixels 0 to 49
		// allowed, t0 = 100 / 200 = 0.5 and t1 = 149 / 200 = 0.745, so the walk goes from 0 to 49.
		double t = q[i] / p[i];
		if (p[i] < 0.0)
			t0 = std::max(t0, t);
		else
			t1 = std::min(t1, t);
	}
	// The segment leaves by one limit before it enters by another, so it passes the clip by.
	if (t0 > t1)
		return;
	int ax = static_cast<int>(std::lround(x0 + t0 * dx)), ay = static_cast<int>(std::lround(y0 + t0 * dy));
	const int bx = static_cast<int>(std::lround(x0 + t1 * dx)), by = static_cast<int>(std::lround(y0 + t1 * dy));
	const int stepX = ax < bx ? 1 : -1, stepY = ay < by ? 1 : -1;
	// Bresenham's walk: ddy is kept negative, so the one error term decides both steps, and a
	// diagonal move takes both in one round.
	const int ddx = std::abs(bx - ax), ddy = -std::abs(by - ay);
	int err = ddx + ddy;
	for (;;)
	{
		// Tested again for each pixel, so rounding the cut ends cannot put one outside the clip.
		if (ax >= cx0 && ax <= cx1 && ay >= cy0 && ay <= cy1)
			Blend(ax, ay, color, alpha);
		// Tested after drawing: both ends are drawn, and a line of no length still gives one
		// pixel.
		if (ax == bx && ay == by)
			break;
		int e2 = 2 * err;
		if (e2 >= ddy)
		{
			err += ddy;
			ax += stepX;
		}
		if (e2 <= ddx)
		{
			err += ddx;
			ay += stepY;
		}
	}
}

void CGuiRaster::Textured(const CGuiDrawCommand& command, const CGuiSurface& surface, const Clip& clip, int alpha)
{
	// The picture is its shape in its colour over the whole rectangle; which part of
	// the texture was asked for is kept in the draw log, not sampled.
	CGuiTextureDesc desc = surface.TextureDesc(command.texture);
	// Multiplies two channels with 255 as one, so a white texture leaves the command's colour as
	// it is.
	auto tint = [](int a, int b) { return a * b / 255; };
	const Color color(tint(command.color.r(), desc.color.r()), tint(command.color.g(), desc.color.g()),
					  tint(command.color.b(), desc.color.b()), command.color.a());
	alpha = alpha * desc.color.a() / 255;
	if (desc.shape == CGuiTextureDesc::kSolid)
	{
		Fill(command.x0, command.y0, command.x1, command.y1, clip, color, alpha);
		return;
	}
	const int x0 = std::max({command.x0, clip.x0, 0}), x1 = std::min({command.x1, clip.x1, m_wide});
	const int y0 = std::max({command.y0, clip.y0, 0}), y1 = std::min({command.y1, clip.y1, m_tall});
	// The whole rectangle's size, not the cut one: the shape keeps its proportions when part of it
	// is clipped. Converting to float first keeps far apart edges from overflowing int.
	const float w = static_cast<float>(command.x1) - command.x0, h = static_cast<float>(command.y1) - command.y0;
	if (w <= 0 || h <= 0)
		return;
	// Four by four samples a pixel, so curved edges come out smooth.
	for (int y = y0; y < y1; ++y)
		for (int x = x0; x < x1; ++x)
		{
			int covered = 0;
			for (int sy = 0; sy < 4; ++sy)
				for (int sx = 0; sx < 4; ++sx)
				{
					// Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel, here turned into
					// fractions of the rectangle.
					float u = (static_cast<float>(x) - command.x0 + (sx + 0.5f) / 4) / w;
					float v = (static_cast<float>(y) - command.y0 + (sy + 0.5f) / 4) / h;
					covered += ShapeCovers(desc.shape, u, v);
				}
			// With 8 of the 16 samples covered, an alpha of 200 becomes 100.
			Blend(x, y, color, alpha * covered / 16);
		}
}

void CGuiRaster::Text(const CGuiDrawCommand& command, const CGuiSurface& surface, const Clip& clip, int alpha)
{
	const CGuiFontStyle style = surface.FontStyle(command.font);
	const int tall = style.tall;
	// Text wholly above or below the clip is skipped; the sum is made in long long so that a large
	// y0 cannot overflow.
	if (tall <= 0 || command.y0 >= clip.y1 || static_cast<long long>(command.y0) + tall <= clip.y0)
		return;
	if (style.underline)
	{
		// A height of 32 puts the line at row 27, two pixels thick; small fonts still get one
		// pixel.
		const int y = command.y0 + tall - std::max(tall / 8, 1) - 1;
		Fill(command.x0, y, command.x1, y + std::max(tall / 16, 1), clip, command.color, alpha);
	}
	const bool haveGlyphs = GuiGlyphs().Available();
	std::u16string text = surface.TextOf(command);
	long long cellX = command.x0;
	for (size_t i = 0; i < text.size(); ++i)
	{
		const char16_t ch = text[i];
		const int cellWide = surface.CharWide(command.font, ch);
		const long long at = cellX;
		// The position moves on before any character is skipped, so blanks, clipped cells and
		// missing glyphs keep their width.
		cellX += cellWide;
		// Cells run left to right, so nothing after this one can be visible.
		if (at >= clip.x1 || at >= m_wide)
			break;
		if (at + cellWide <= std::max(clip.x0, 0) || ch <= u' ')
			continue;
		const int x = static_cast<int>(at), y = command.y0;
		if (style.symbol)
		{
			Symbol(ch, x, y, tall, clip, command.color, alpha);
			continue;
		}
		if (!haveGlyphs)
		{
			// No font file: the character's cell, outlined.
			Fill(x, y, x + cellWide, y + 1, clip, command.color, alpha);
			// The two upright sides below leave out the corner rows, so a translucent outline does
			// not blend its corners twice.
			Fill(x, y + tall - 1, x + cellWide, y + tall, clip, command.color, alpha);
			Fill(x, y + 1, x + 1, y + tall - 1, clip, command.color, alpha);
			Fill(x + cellWide - 1, y + 1, x + cellWide, y + tall - 1, clip, command.color, alpha);
			continue;
		}
		const CGuiGlyph* glyph = GuiGlyphs().Get(tall, ch);
		if (!glyph)
			continue;
		for (int gy = 0; gy < glyph->tall; ++gy)
			for (int gx = 0; gx < glyph->wide; ++gx)
			{
				// A glyph's left and top are offsets from its cell's top left corner, and its
				// bitmap may reach outside the cell, so the clip is tested pixel by pixel.
				int px = x + glyph->left + gx, py = y + glyph->top + gy;
				if (px < clip.x0 || px >= clip.x1 || py < clip.y0 || py >= clip.y1)
					continue;
				Blend(px, py, command.color, alpha * glyph->coverage[gy * glyph->wide + gx] / 255);
			}
	}
}

namespace
{
// The letters of a symbol font the check and radio marks use, as shapes in a
// square cell with (u, v) from 0 to 1: whether the shape covers the point.
bool SymbolCovers(char16_t ch, float u, float v)
{
	// Boxes leave a one-twelfth margin; circles fill the same square.
	const float lo = 1.0f / 12, hi = 11.0f / 12, line = 1.0f / 12;
	const float du = u - 0.5f, dv = v - 0.5f, r = 0.5f - lo;
	const float d = std::sqrt(du * du + dv * dv);
	const bool inBox = u >= lo && u < hi && v >= lo && v < hi;
	switch (ch)
	{
	case u'g': // box face
		return inBox;
	case u'e': // the box's top and left edges
		return inBox && (u < lo + line || v < lo + line);
	case u'f': // its bottom and right edges
		return inBox && (u >= hi - line || v >= hi - line);
	case u't': // arrows: solid triangles pointing up, down, left and right
		// The tip is at v = 0.3, and the half width grows with v up to 0.4 at the base.
		return v >= 0.3f && v < 0.7f && std::fabs(u - 0.5f) <= (v - 0.3f);
	case u'u':
		return v >= 0.3f && v < 0.7f && std::fabs(u - 0.5f) <= (0.7f - v);
	case u'w':
		return u >= 0.3f && u < 0.7f && std::fabs(v - 0.5f) <= (u - 0.3f);
	case u'4':
		return u >= 0.3f && u < 0.7f && std::fabs(v - 0.5f) <= (0.7f - u);
	case u'a': // the menus' check mark, drawn as the check button's
	case u'b': // check mark: a short stroke down to the right, a long one up to the right
	{
		auto nearSegment = [&](float ax, float ay, float bx, float by)
		{
			const float ex = bx - ax, ey = by - ay;
			// Nearest point of the segment to the sample; the clamp keeps it between the ends,
			// which rounds them off.
			const float t = std::clamp(((u - ax) * ex + (v - ay) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
			const float px = ax + t * ex - u, py = ay + t * ey - v;
			return px * px + py * py <= 0.075f * 0.075f;
		};
		return nearSegment(0.25f, 0.5f, 0.42f, 0.7f) || nearSegment(0.42f, 0.7f, 0.76f, 0.28f);
	}
	case u'n': // circle face
		return d <= r;
	case u'j': // the circle's upper-left rim
		// The sign of du + dv splits the rim along a diagonal, so this letter and the next share
		// no point and together close the ring.
		return d <= r && d > r - line && du + dv <= 0;
	case u'k': // its lower-right rim
		return d <= r && d > r - line && du + dv > 0;
	case u'h': // dot
		return d <= r * 0.45f;
	// The frames' title-bar buttons and sizing corner.
	case u'0': // minimise: a bar along the bottom
		return u >= 0.25f && u < 0.75f && v >= 0.62f && v < 0.75f;
	case u'1': // maximise: a window outline with a thick top
		return u >= 0.2f && u < 0.8f && v >= 0.2f && v < 0.8f && (u < 0.28f || u >= 0.72f || v < 0.34f || v >= 0.72f);
	case u'r': // close: a cross
		return u >= 0.22f && u < 0.78f && v >= 0.22f && v < 0.78f &&
			   (std::fabs(u - v) < 0.07f || std::fabs(u + v - 1) < 0.07f);
	case u'o': // the sizing corner's face, below the diagonal
		return u + v >= 1.0f;
	case u'p': // its grooves
		// A groove starts at each quarter of u + v and is 0.35 / 4 = 0.0875 wide: 1.0 to 1.0875,
		// then from 1.25 on.
		return u + v >= 1.0f && std::fmod((u + v) * 4.0f, 1.0f) < 0.35f;
	default: // a letter without a shape: the cell's outline
		return !(u >= line && u < 1 - line && v >= line && v < 1 - line);
	}
}
} // namespace

// Samples like Textured does, but in a square cell whose side is the font's height, whatever width
// the text advances by.
void CGuiRaster::Symbol(char16_t ch, int x, int y, int side, const Clip& clip, Color color, int alpha)
{
	const int x0 = std::max({x, clip.x0, 0}), x1 = std::min({x + side, clip.x1, m_wide});
	const int y0 = std::max({y, clip.y0, 0}), y1 = std::min({y + side, clip.y1, m_tall});
	for (int py = y0; py < y1; ++py)
		for (int px = x0; px < x1; ++px)
		{
			int covered = 0;
			for (int sy = 0; sy < 4; ++sy)
				for (int sx = 0; sx < 4; ++sx)
					covered += SymbolCovers(ch, (px - x + (sx + 0.5f) / 4) / side, (py - y + (sy + 0.5f) / 4) / side);
			Blend(px, py, color, alpha * covered / 16);
		}
}

void CGuiRaster::Replay(const CGuiSurface& surface)
{
	const std::vector<int>& points = surface.Points();
	for (const CGuiDrawCommand& command : surface.DrawLog())
	{
		const Clip clip{command.clip[0], command.clip[1], command.clip[2], command.clip[3]};
		const int alpha = EffectiveAlpha(command);
		// A command that is fully transparent or has an empty clip cannot change a pixel.
		if (alpha <= 0 || clip.x1 <= clip.x0 || clip.y1 <= clip.y0)
			continue;
		switch (command.kind)
		{
		case CGuiDrawCommand::kFilledRect:
			Fill(command.x0, command.y0, command.x1, command.y1, clip, command.color, alpha);
			break;
		case CGuiDrawCommand::kOutlinedRect:
			// Top and bottom take the full width and the sides the rows between, so corners are
			// blended once.
			Fill(command.x0, command.y0, command.x1, command.y0 + 1, clip, command.color, alpha);
			Fill(command.x0, command.y1 - 1, command.x1, command.y1, clip, command.color, alpha);
			Fill(command.x0, command.y0 + 1, command.x0 + 1, command.y1 - 1, clip, command.color, alpha);
			Fill(command.x1 - 1, command.y0 + 1, command.x1, command.y1 - 1, clip, command.color, alpha);
			break;
		case CGuiDrawCommand::kLine:
			Line(command.x0, command.y0, command.x1, command.y1, clip, command.color, alpha);
			break;
		case CGuiDrawCommand::kPolyLine:
			// dataLength counts points, stored as x, y pairs from dataStart on. Step i joins point
			// i - 1 to point i by reading four numbers in a row; fewer than two points draw
			// nothing.
			for (size_t i = 1; i < command.dataLength; ++i)
			{
				const int* a = &points[command.dataStart + 2 * (i - 1)];
				Line(a[0], a[1], a[2], a[3], clip, command.color, alpha);
			}
			break;
		case CGuiDrawCommand::kTexturedRect:
			Textured(command, surface, clip, alpha);
			break;
		case CGuiDrawCommand::kText:
			Text(command, surface, clip, alpha);
			break;
		}
	}
}

bool CGuiRaster::WritePng(const char* path) const
{
	if (!path || !*path || !MakeFolders(path))
	{
		Warning("GUI: cannot make the folders of %s\n", path ? path : "(none)");
		return false;
	}
	// libpng's simplified interface wants the structure zeroed and the version set before the
	// call.
	png_image image{};
	image.version = PNG_IMAGE_VERSION;
	image.width = static_cast<png_uint_32>(m_wide);
	image.height = static_cast<png_uint_32>(m_tall);
	image.format = PNG_FORMAT_RGBA;
	// m_wide * 4 is the distance between rows in bytes, matching the tightly packed pixels. On
	// failure libpng leaves its reason in image.message.
	if (!png_image_write_to_file(&image, path, 0, m_pixels.data(), m_wide * 4, nullptr))
	{
		Warning("GUI: cannot write %s: %s\n", path, image.message);
		return false;
	}
	return true;
}

const std::string& CGuiRaster::GlyphFontPath() { return GuiGlyphs().FontPath(); }

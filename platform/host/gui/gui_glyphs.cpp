/*
 * Turns characters into small coverage pictures that fit a cell half as wide as it is tall. Get is
 * the way in: it opens the font on first need through Open, then renders each pair of cell height
 * and character once and keeps the result in a map. Failures are kept as well, both for the font
 * and for single glyphs, so neither is tried again.
 */
#include "platform/host/gui/gui_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/brodel0/dbg.h"

namespace
{
// QV_GUI_FONT overrides where Debian's fonts-dejavu-core puts the font.
const char* const kFontCandidates[] = {
	"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
	"/usr/share/fonts/dejavu/DejaVuSansMono.ttf",
};

bool FileExists(const char* path)
{
	struct stat info;
	return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

CGuiGlyphCache::CGuiGlyphCache() = default;

CGuiGlyphCache::~CGuiGlyphCache()
{
	// The face belongs to the library, so it has to go first.
	if (m_face)
		FT_Done_Face(static_cast<FT_Face>(m_face));
	if (m_library)
		FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

bool CGuiGlyphCache::Open()
{
	if (m_tried)
		return m_face != nullptr;
	// Set before the attempt, so a failure is remembered and the warning appears once.
	m_tried = true;
	const char* chosen = nullptr;
	// The override is taken without a check for the file. If it cannot be opened, the usual places
	// are not tried.
	if (const char* env = std::getenv("QV_GUI_FONT"))
		chosen = env;
	for (const char* candidate : kFontCandidates)
		if (!chosen && FileExists(candidate))
			chosen = candidate;
	FT_Library library = nullptr;
	FT_Face face = nullptr;
	// The calls run in order and stop at the first failure. Handles not reached stay null, which
	// tells the cleanup below what to release.
	if (!chosen || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, chosen, 0, &face) != 0 ||
		!FT_IS_SCALABLE(face))
	{
		Warning("GUI: no DejaVu Sans Mono font file (Debian package fonts-dejavu-core, or QV_GUI_FONT); "
				"pictures show text as outlined cells\n");
		if (face)
			FT_Done_Face(face);
		if (library)
			FT_Done_FreeType(library);
		return false;
	}
	m_library = library;
	m_face = face;
	m_path = chosen;
	return true;
}

const CGuiGlyph* CGuiGlyphCache::Get(int cellTall, char16_t ch)
{
	if (cellTall < 2 || !Open())
		return nullptr;
	auto key = std::make_pair(cellTall, ch);
	auto found = m_glyphs.find(key);
	if (found != m_glyphs.end())
		return found->second.coverage.empty() ? nullptr : &found->second;

	// The empty entry goes in before rendering, so each early return below leaves it as the mark
	// for "draws nothing". Map entries do not move, so pointers handed out earlier stay valid.
	CGuiGlyph& glyph = m_glyphs[key];
	FT_Face face = static_cast<FT_Face>(m_face);
	const int cellWide = cellTall / 2;
	// The largest size at which the font's advance fits the cell's width and its
	// ascent and descent fit the cell's height.
	const double units = face->units_per_EM;
	const double advance = std::max<long>(face->max_advance_width, 1);
	const double height = std::max<long>(face->ascender - face->descender, 1);
	const double pixels = std::min(cellWide * units / advance, cellTall * units / height);
	if (pixels < 1.0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0 ||
		FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0)
		return nullptr;
	const FT_GlyphSlot slot = face->glyph;
	const FT_Bitmap& bitmap = slot->bitmap;
	if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
		return nullptr;
	// The size was cut to whole pixels, so the scale is worked out again from the size in use.
	const double scale = static_cast<FT_UInt>(pixels) / units;
	const int ascent = static_cast<int>(face->ascender * scale + 0.5);
	const int usedTall = static_cast<int>((face->ascender - face->descender) * scale + 0.5);
	// The room left over is split above and below the text.
	const int baseline = (cellTall - usedTall) / 2 + ascent;
	// FreeType gives the advance in 1/64 pixel.
	const int advancePixels = static_cast<int>(slot->advance.x >> 6);
	glyph.left = (cellWide - advancePixels) / 2 + slot->bitmap_left;
	glyph.top = baseline - slot->bitmap_top;
	glyph.wide = static_cast<int>(bitmap.width);
	glyph.tall = static_cast<int>(bitmap.rows);
	glyph.coverage.resize(static_cast<size_t>(glyph.wide) * glyph.tall);
	// Source rows lie pitch bytes apart, which may exceed the width; the copy is packed tightly.
	for (int y = 0; y < glyph.tall; ++y)
		for (int x = 0; x < glyph.wide; ++x)
			glyph.coverage[y * glyph.wide + x] = bitmap.buffer[y * bitmap.pitch + x];
	return &glyph;
}

CGuiGlyphCache& GuiGlyphs()
{
	static CGuiGlyphCache cache;
	return cache;
}

#pragma once
// Glyph pictures for the GUI library's raster: DejaVu Sans Mono through
// FreeType, each glyph fitted into the fixed-metric cell (tall / 2 wide).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct CGuiGlyph
{
	int left = 0; // offsets of the coverage inside the cell
	int top = 0;
	int wide = 0;
	int tall = 0;
	std::vector<uint8_t> coverage;
};

class CGuiGlyphCache
{
public:
	CGuiGlyphCache();
	~CGuiGlyphCache();
	CGuiGlyphCache(const CGuiGlyphCache&) = delete;
	CGuiGlyphCache& operator=(const CGuiGlyphCache&) = delete;

	// Whether a font file could be opened (the first call warns when not).
	bool Available() { return Open(); }
	// Null when there is no font file or the character draws nothing.
	const CGuiGlyph* Get(int cellTall, char16_t ch);
	const std::string& FontPath() const { return m_path; }

private:
	bool Open();

	void* m_library = nullptr;
	void* m_face = nullptr;
	bool m_tried = false;
	std::string m_path;
	std::map<std::pair<int, char16_t>, CGuiGlyph> m_glyphs;
};

// One cache per process; the font file is opened on first use.
CGuiGlyphCache& GuiGlyphs();

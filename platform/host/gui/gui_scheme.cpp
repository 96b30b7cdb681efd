/*
 * Turns parsed scheme text into named colours, settings, fonts, borders and images, and answers
 * the toolkit's lookups for them. The manager owns the schemes and gives out handles that are
 * positions counted from 1; Install picks or adds the slot and Load refills it, so a reload keeps
 * its handle. Load takes the sections in a fixed order because borders look up their colours at
 * once. A bad entry is warned about and left out while the rest is kept. Images go to the surface
 * all schemes share, and fonts are made there on request.
 */
#include "platform/host/gui/gui_scheme.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
#include "platform/host/gui/gui_kvtext.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/gui_tree.h"
#include "platform/host/gui/host_gui.h"

namespace
{
constexpr int kDefaultFontTall = 16;
constexpr size_t kMaxColorAnswers = 1024;
// Borders and fonts of a sensible size; larger numbers in a file are cut to these.
constexpr int kMaxInset = 256;
constexpr int kMaxBorderLines = 64;
constexpr int kMaxFontTall = 512;
constexpr int kMaxTextureSide = 4096;

// Whole-number fields of a scheme: digits with an optional sign and nothing else.
bool ParseInt(const std::string& text, int lo, int hi, int& value)
{
	// Numbers out of range are cut, not refused: with 0 to 255, "300" gives 255. strtoll stops at
	// its own limits, so even overlong digits end at lo or hi. "12x" and empty text fail and leave
	// value alone.
	const char* p = text.c_str();
	char* end = nullptr;
	long long v = strtoll(p, &end, 10);
	if (end == p)
		return false;
	while (*end == ' ' || *end == '\t')
		++end;
	if (*end)
		return false;
	value = static_cast<int>(std::clamp<long long>(v, lo, hi));
	return true;
}

// Up to count whole numbers separated by white space.
int ParseInts(const std::string& text, int* out, int count, int lo, int hi)
{
	std::istringstream in(text);
	std::string word;
	int n = 0;
	while (in >> word)
	{
		// The count is tested first, so a surplus word fails before anything is written past the
		// end of out.
		if (n == count || !ParseInt(word, lo, hi, out[n]))
			return -1;
		++n;
	}
	// Too few words are not an error here; callers compare the count with what they need. Empty
	// text gives 0.
	return n;
}

// Warns and nothing more: the caller itself has to skip the entry.
void Complain(const char* fileName, const CGuiKvNode& node, const char* what)
{
	Warning("%s:%d: %s \"%s\" %s; left out\n", fileName, node.line, node.isBlock ? "block" : "entry", node.name.c_str(),
			what);
}

// An unknown name still returns a shape, so callers must look at ok.
CGuiTextureDesc::Shape ParseShape(const std::string& text, bool& ok)
{
	static const struct
	{
		const char* name;
		CGuiTextureDesc::Shape shape;
	} kShapes[] = {{"solid", CGuiTextureDesc::kSolid},        {"corner_tl", CGuiTextureDesc::kCornerTL},
				   {"corner_tr", CGuiTextureDesc::kCornerTR}, {"corner_br", CGuiTextureDesc::kCornerBR},
				   {"corner_bl", CGuiTextureDesc::kCornerBL}, {"disc", CGuiTextureDesc::kDisc},
				   {"arrow_left", CGuiTextureDesc::kArrowLeft}, {"arrow_right", CGuiTextureDesc::kArrowRight},
				   {"pointer", CGuiTextureDesc::kPointer}};
	ok = true;
	for (const auto& s : kShapes)
		if (strcasecmp(text.c_str(), s.name) == 0)
			return s.shape;
	ok = false;
	return CGuiTextureDesc::kSolid;
}
} // namespace

// Names differing only in case count as equal, so a map ordered by this holds one entry for
// "Default" and "DEFAULT".
bool CGuiLessNoCase::operator()(const std::string& a, const std::string& b) const
{
	return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// ---- borders

void CGuiBorder::GetInset(int& left, int& top, int& right, int& bottom)
{
	left = m_inset[0];
	top = m_inset[1];
	right = m_inset[2];
	bottom = m_inset[3];
}

void CGuiBorder::Paint(int wide, int tall) { Paint(0, 0, wide, tall); }

void CGuiBorder::Paint(int x0, int y0, int x1, int y1)
{
	panex::ISurface& surface = m_gui.Surface();
	for (int side = 0; side < 4; ++side)
	{
		for (size_t i = 0; i < m_lines[side].size(); ++i)
		{
			const Line& line = m_lines[side][i];
			const int d = static_cast<int>(i);
			surface.SetDrawColor(line.color);
			// The enumerators must number the sides as kSides in LoadBorders does, since that
			// index chose the list.
			switch (side)
			{
			case kLeft:
				surface.FillRect(x0 + d, y0 + line.offsetStart, x0 + d + 1, y1 - line.offsetEnd);
				break;
			case kRight:
				surface.FillRect(x1 - 1 - d, y0 + line.offsetStart, x1 - d, y1 - line.offsetEnd);
				break;
			case kTop:
				surface.FillRect(x0 + line.offsetStart, y0 + d, x1 - line.offsetEnd, y0 + d + 1);
				break;
			default:
				surface.FillRect(x0 + line.offsetStart, y1 - 1 - d, x1 - line.offsetEnd, y1 - d);
				break;
			}
		}
	}
}

void CGuiBorder::Paint(panex::PanelHandle panel)
{
	int wide, tall;
	m_gui.Tree().GetSize(panel, wide, tall);
	Paint(wide, tall);
}

// ---- one scheme

CGuiScheme::CGuiScheme(CHostGui& gui, const std::string& tag) : m_gui(gui), m_tag(tag)
{
	// Present from the start, so a scheme that has loaded nothing can still answer for "Default".
	m_fonts["Default"].tall = kDefaultFontTall;
}

bool CGuiScheme::ParseColor(const std::string& text, Color& color)
{
	// Alpha is 255 when left out: "255 0 0" is opaque red.
	int c[4] = {0, 0, 0, 255};
	int n = ParseInts(text, c, 4, 0, 255);
	// Two numbers, five numbers or a stray word fail, and color keeps its old value.
	if (n != 3 && n != 4)
		return false;
	color.SetColor(c[0], c[1], c[2], c[3]);
	return true;
}

void CGuiScheme::Load(const char* fileName, const CGuiKvNode& root)
{
	m_fileName = fileName;
	// The answers are keyed by text held in m_colorAnswerNames, so they go before the names do.
	// They must not outlive the colours and settings they were worked out from.
	m_colorAnswers.clear();
	m_colorAnswerNames.clear();
	m_colors.clear();
	m_settings.clear();
	m_fonts.clear();
	m_fonts["Default"].tall = kDefaultFontTall;
	// The scheme owns its borders, so pointers from GetBorder end here and have to be fetched
	// again after a load.
	m_borders.clear();

	// The file's first block is the scheme; its blocks are the sections.
	const CGuiKvNode* scheme = nullptr;
	for (const CGuiKvNode& child : root.children)
		if (child.isBlock)
		{
			scheme = &child;
			break;
		}
	if (!scheme)
	{
		// An empty tree passes without a warning here; the cleared scheme then stands with its
		// default font.
		if (!root.children.empty())
			Warning("%s: no scheme block; the defaults stand\n", fileName);
		return;
	}
	// Sections in a fixed order: borders refer to colours and settings by name.
	static const char* kSections[] = {"Colors", "BaseSettings", "Fonts", "Borders", "Images"};
	for (const CGuiKvNode& section : scheme->children)
	{
		// Unknown sections are reported in a pass of their own, because the loading pass below
		// goes by known names and would not notice them.
		bool known = std::any_of(std::begin(kSections), std::end(kSections),
								 [&](const char* name) { return strcasecmp(section.name.c_str(), name) == 0; });
		if (!section.isBlock || !known)
			Complain(fileName, section, "is not a section (Colors, BaseSettings, Fonts, Borders, Images)");
	}
	for (const char* name : kSections)
	{
		// A section that appears twice is loaded twice, in file order, so a later entry replaces
		// an earlier one of the same name.
		for (const CGuiKvNode& section : scheme->children)
		{
			if (!section.isBlock || strcasecmp(section.name.c_str(), name) != 0)
				continue;
			// Compares addresses, not text, which works because name is taken from kSections
			// itself.
			if (name == kSections[0])
				LoadColors(fileName, section);
			else if (name == kSections[1])
				LoadSettings(fileName, section);
			else if (name == kSections[2])
				LoadFonts(fileName, section);
			else if (name == kSections[3])
				LoadBorders(fileName, section);
			else
				LoadImages(fileName, section);
		}
	}
}

// Settings stay text. What one means is decided on lookup: FindColor, for one, takes a value as a
// colour's name or as numbers.
void CGuiScheme::LoadSettings(const char* fileName, const CGuiKvNode& block)
{
	for (const CGuiKvNode& entry : block.children)
	{
		if (entry.isBlock)
			Complain(fileName, entry, "is a block, not a setting");
		else
			m_settings[entry.name] = entry.value;
	}
}

void CGuiScheme::LoadColors(const char* fileName, const CGuiKvNode& block)
{
	for (const CGuiKvNode& entry : block.children)
	{
		Color color;
		if (entry.isBlock || !ParseColor(entry.value, color))
			Complain(fileName, entry, "is not a colour \"r g b a\"");
		else
			m_colors[entry.name] = color;
	}
}

void CGuiScheme::LoadFonts(const char* fileName, const CGuiKvNode& block)
{
	for (const CGuiKvNode& font : block.children)
	{
		const CGuiKvNode* tall = font.isBlock ? font.Find("tall") : nullptr;
		CGuiFontStyle style;
		// The height is required and cut to 1 to 512, so "0" gives 1.
		bool ok = tall && !tall->isBlock && ParseInt(tall->value, 1, kMaxFontTall, style.tall);
		// Optional switches, 0 or 1.
		const std::pair<const char*, bool*> switches[] = {{"symbol", &style.symbol}, {"underline", &style.underline}};
		for (const auto& [key, flag] : switches)
		{
			// Once something has failed no more keys are looked up, and the font is refused as a
			// whole.
			const CGuiKvNode* node = ok ? font.Find(key) : nullptr;
			int value = 0;
			// Numbers are cut to 0 or 1 as well, so "5" switches the flag on; text that is not a
			// number refuses the font.
			if (node && (node->isBlock || !ParseInt(node->value, 0, 1, value)))
				ok = false;
			*flag = value != 0;
		}
		if (!ok)
			Complain(fileName, font, "is not a font block with a whole-number \"tall\" (and symbol, underline 0 or 1)");
		else
			m_fonts[font.name] = style;
	}
}

void CGuiScheme::LoadBorders(const char* fileName, const CGuiKvNode& block)
{
	static const char* kSides[] = {"Left", "Top", "Right", "Bottom"};
	for (const CGuiKvNode& entry : block.children)
	{
		if (!entry.isBlock)
		{
			Complain(fileName, entry, "is not a border block");
			continue;
		}
		// Built apart and moved into m_borders only when all of it was valid, so a bad block
		// leaves an earlier border of that name standing.
		std::unique_ptr<CGuiBorder> border(new CGuiBorder(m_gui, entry.name));
		bool ok = true;
		// The inset may be missing, but one that is given needs exactly four numbers.
		if (const CGuiKvNode* inset = entry.Find("inset"))
			ok = !inset->isBlock && ParseInts(inset->value, border->m_inset, 4, 0, kMaxInset) == 4;
		if (const CGuiKvNode* type = entry.Find("backgroundtype"); ok && type)
			ok = !type->isBlock && ParseInt(type->value, 0, 2, border->m_backgroundType);
		for (int side = 0; side < 4 && ok; ++side)
		{
			const CGuiKvNode* lines = entry.Find(kSides[side]);
			if (!lines)
				continue;
			ok = lines->isBlock && lines->children.size() <= kMaxBorderLines;
			// Both arms yield a temporary list, so the children are walked as a copy. color and
			// offset point into that copy and must not be kept after the loop.
			for (const CGuiKvNode& line : ok ? lines->children : std::vector<CGuiKvNode>())
			{
				const CGuiKvNode* color = line.isBlock ? line.Find("color") : nullptr;
				const CGuiKvNode* offset = line.isBlock ? line.Find("offset") : nullptr;
				CGuiBorder::Line drawn;
				int offsets[2] = {0, 0};
				// A line needs a colour; without an offset it runs the full length of its side.
				ok = color && !color->isBlock &&
					 (!offset || (!offset->isBlock && ParseInts(offset->value, offsets, 2, 0, kMaxInset) == 2));
				if (!ok)
					break;
				// Looked up now and stored as a value, white when the name is unknown. This is why
				// colours and settings have to be loaded before borders.
				drawn.color = GetColor(color->value.c_str(), Color(255, 255, 255, 255));
				drawn.offsetStart = offsets[0];
				drawn.offsetEnd = offsets[1];
				// The place in the list is the distance from the edge, so lines go from the
				// outside in as the file has them.
				border->m_lines[side].push_back(drawn);
			}
		}
		if (!ok)
			Complain(fileName, entry, "is not a border (inset \"l t r b\", backgroundtype 0-2, sides of lines)");
		else
			m_borders[entry.name] = std::move(border);
	}
}

void CGuiScheme::LoadImages(const char* fileName, const CGuiKvNode& block)
{
	for (const CGuiKvNode& entry : block.children)
	{
		CGuiTextureDesc desc;
		// An empty block is valid and describes an image with the default values; an unknown key
		// refuses the whole image.
		bool ok = entry.isBlock;
		for (const CGuiKvNode& key : ok ? entry.children : std::vector<CGuiKvNode>())
		{
			if (strcasecmp(key.name.c_str(), "wide") == 0)
				ok = ParseInt(key.value, 1, kMaxTextureSide, desc.wide);
			else if (strcasecmp(key.name.c_str(), "tall") == 0)
				ok = ParseInt(key.value, 1, kMaxTextureSide, desc.tall);
			else if (strcasecmp(key.name.c_str(), "shape") == 0)
				desc.shape = ParseShape(key.value, ok);
			else if (strcasecmp(key.name.c_str(), "color") == 0)
				ok = ParseColor(key.value, desc.color);
			else
				ok = false;
			// Also catches a known key written as a block, whatever its value parsed to.
			if (!ok || key.isBlock)
			{
				ok = false;
				break;
			}
		}
		if (!ok)
			Complain(fileName, entry, "is not an image (wide, tall, shape, color)");
		else
			m_gui.Surface().DescribeTexture(entry.name.c_str(), desc);
	}
}

// A missing or null name gives "", not null. The pointer is into the stored setting, so it should
// not be kept over a reload.
const char* CGuiScheme::GetResourceString(const char* name)
{
	auto it = name ? m_settings.find(name) : m_settings.end();
	return it == m_settings.end() ? "" : it->second.c_str();
}

panex::IBorder* CGuiScheme::GetBorder(const char* name)
{
	auto it = name ? m_borders.find(name) : m_borders.end();
	return it == m_borders.end() ? nullptr : it->second.get();
}

panex::HFont CGuiScheme::GetFont(const char* name, bool proportional)
{
	auto it = name ? m_fonts.find(name) : m_fonts.end();
	if (it == m_fonts.end())
		return panex::kInvalidFont;
	CGuiFontStyle style = it->second;
	// Scaled on each request from the stored height, so the answer follows the current screen
	// size.
	if (proportional)
		style.tall = m_gui.Schemes().ScaleProportional(style.tall);
	return m_gui.Surface().CreateFont(it->first.c_str(), style);
}

const char* CGuiScheme::GetFontName(panex::HFont font) { return m_gui.Surface().FontName(font); }

// Keeps the outcome of each lookup, misses included. The default is not stored, so two callers
// asking for the same unknown name each get their own.
Color CGuiScheme::GetColor(const char* name, Color defaultColor)
{
	if (!name)
		return defaultColor;
	auto kept = m_colorAnswers.find(std::string_view(name));
	if (kept == m_colorAnswers.end())
	{
		// Names made up on the fly must not grow it without end.
		if (m_colorAnswers.size() >= kMaxColorAnswers)
		{
			// The answers go first because their keys refer to the names.
			m_colorAnswers.clear();
			m_colorAnswerNames.clear();
		}
		ColorAnswer answer{false, Color()};
		answer.found = FindColor(name, answer.color);
		// The caller's text may be gone later, so the key is taken from this copy. The container
		// must therefore not move its strings as it grows.
		m_colorAnswerNames.emplace_back(name);
		kept = m_colorAnswers.emplace(m_colorAnswerNames.back(), answer).first;
	}
	return kept->second.found ? kept->second.color : defaultColor;
}

// Tries the name as a colour, then as a setting, and last as numbers, so GetColor also accepts
// "255 0 0" in place of a name.
bool CGuiScheme::FindColor(const char* name, Color& found)
{
	auto color = m_colors.find(name);
	if (color != m_colors.end())
	{
		found = color->second;
		return true;
	}
	// A setting may name a colour or spell one out.
	auto setting = m_settings.find(name);
	if (setting != m_settings.end())
	{
		// One step only: a setting that names another setting is not followed.
		color = m_colors.find(setting->second);
		if (color != m_colors.end())
		{
			found = color->second;
			return true;
		}
		if (ParseColor(setting->second, found))
			return true;
	}
	return ParseColor(name, found);
}

// ---- images

CGuiImage::CGuiImage(CHostGui& gui, const char* fileName) : m_gui(gui)
{
	CGuiSurface& surface = gui.Surface();
	// A texture already made for this file is shared; a negative number means there is none yet.
	m_texture = surface.FindTextureForFile(fileName);
	if (m_texture < 0)
	{
		m_texture = surface.CreateTextureId();
		surface.BindTextureFile(m_texture, fileName, 0, false);
	}
	// The image starts at its texture's size. SetSize later changes the drawn size, while
	// GetContentSize goes on giving the texture's.
	surface.GetTextureSize(m_texture, m_wide, m_tall);
}

void CGuiImage::Paint()
{
	CGuiSurface& surface = m_gui.Surface();
	surface.SetDrawColor(m_color);
	surface.SetTexture(m_texture);
	surface.DrawTexturedRect(m_x, m_y, m_x + m_wide, m_y + m_tall);
}

void CGuiImage::SetPos(int x, int y)
{
	m_x = x;
	m_y = y;
}

void CGuiImage::GetContentSize(int& wide, int& tall) { m_gui.Surface().GetTextureSize(m_texture, wide, tall); }

void CGuiImage::GetSize(int& wide, int& tall)
{
	wide = m_wide;
	tall = m_tall;
}

void CGuiImage::SetSize(int wide, int tall)
{
	m_wide = wide;
	m_tall = tall;
}

// ---- the manager

CGuiSchemeManager::CGuiSchemeManager(CHostGui& gui) : m_gui(gui) {}

CGuiSchemeManager::~CGuiSchemeManager() = default;

panex::HScheme CGuiSchemeManager::Install(const char* fileName, const CGuiKvNode& root, const char* tag)
{
	// Without a tag the file name serves as one, so loading the same file again refills the same
	// scheme.
	const char* name = tag && *tag ? tag : fileName;
	panex::HScheme handle = GetScheme(name);
	// The empty scheme that answered before any file was loaded becomes this one.
	if (!handle && m_schemes.size() == 1 && m_schemes[0]->FileName().empty())
	{
		m_schemes[0]->SetTag(name);
		handle = 1;
	}
	if (!handle)
	{
		m_schemes.emplace_back(new CGuiScheme(m_gui, name));
		// The new scheme is last, so the count is its position from 1, leaving 0 free to mean no
		// scheme.
		handle = static_cast<panex::HScheme>(m_schemes.size());
	}
	m_schemes[handle - 1]->Load(fileName, root);
	return handle;
}

panex::HScheme CGuiSchemeManager::LoadSchemeFromFile(const char* fileName, const char* tag)
{
	if (!fileName)
		return 0;
	CGuiKvNode root;
	ReadGuiKvFile(m_gui.FileSystem(), fileName, root);
	// Install runs with whatever the read left in root, so a file name that is not null gets a
	// handle even when the tree is empty.
	return Install(fileName, root, tag);
}

void CGuiSchemeManager::ReloadSchemes()
{
	// Goes up on each call, even when no scheme could be read again.
	++m_reloads;
	IFileSystem* files = m_gui.FileSystem();
	for (std::unique_ptr<CGuiScheme>& scheme : m_schemes)
	{
		// A copy, because Load assigns the scheme's own file name and goes on using the one passed
		// in.
		const std::string fileName = scheme->FileName();
		// Skipped schemes keep what they have; loading an empty tree instead would wipe them.
		if (fileName.empty() || !files || !files->FileExists(fileName.c_str()))
			continue;
		CGuiKvNode root;
		ReadGuiKvFile(files, fileName.c_str(), root);
		scheme->Load(fileName.c_str(), root);
	}
}

panex::HScheme CGuiSchemeManager::LoadSchemeFromText(const char* fileName, const std::string& text, const char* tag)
{
	CGuiKvNode root;
	ReadGuiKvText(fileName, text, root);
	return Install(fileName, root, tag);
}

panex::HScheme CGuiSchemeManager::GetDefaultScheme()
{
	// Until a scheme file is loaded, an empty scheme answers with the defaults.
	if (m_schemes.empty())
		m_schemes.emplace_back(new CGuiScheme(m_gui, "Default"));
	return 1;
}

panex::HScheme CGuiSchemeManager::GetScheme(const char* tag)
{
	if (!tag)
		return 0;
	for (size_t i = 0; i < m_schemes.size(); ++i)
		if (strcasecmp(m_schemes[i]->Tag().c_str(), tag) == 0)
			return static_cast<panex::HScheme>(i + 1);
	return 0;
}

// Handles from 1 to the number of schemes are valid; 0, as GetScheme gives for an unknown tag,
// ends in null.
panex::ISchemeData* CGuiSchemeManager::GetSchemeData(panex::HScheme scheme)
{
	if (scheme < 1 || scheme > static_cast<int>(m_schemes.size()))
		return nullptr;
	return m_schemes[scheme - 1].get();
}

panex::IImage* CGuiSchemeManager::GetImage(const char* imageName, bool hardwareFiltered)
{
	// Only what a scheme's Images describe exists: the toolkit must see a missing picture.
	if (!imageName || !*imageName || !m_gui.Surface().IsTextureDescribed(imageName))
		return nullptr;
	// One image per name, made on first request and owned by the manager. Callers share it, so a
	// position, size or colour set by one shows for the others.
	std::unique_ptr<CGuiImage>& image = m_images[imageName];
	if (!image)
		image.reset(new CGuiImage(m_gui, imageName));
	return image.get();
}

int CGuiSchemeManager::ScaleProportional(int normalizedValue)
{
	int wide, tall;
	m_gui.GetScreenSize(wide, tall);
	// Multiplied in long long before dividing, so large values do not overflow; the division cuts
	// towards zero. On a screen twice the reference height 16 becomes 32.
	long long scaled = static_cast<long long>(normalizedValue) * tall / kReferenceTall;
	return static_cast<int>(std::clamp<long long>(scaled, INT_MIN, INT_MAX));
}

int CGuiSchemeManager::NormalizeProportional(int scaledValue)
{
	int wide, tall;
	m_gui.GetScreenSize(wide, tall);
	// The reverse of ScaleProportional, but both cut fractions: at one and a half times the
	// reference height 5 scales to 7, and 7 comes back as 4. The lower bound of 1 avoids dividing
	// by zero when the screen has no height.
	long long normalized = static_cast<long long>(scaledValue) * kReferenceTall / std::max(tall, 1);
	return static_cast<int>(std::clamp<long long>(normalized, INT_MIN, INT_MAX));
}

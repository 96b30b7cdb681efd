// RichText: its coloured text, limit, lines, scroll bar, drawing, selection,
// copying and settings.
#include "client/panex/richtext.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/menu.h"
#include "client/panex/saturate.h"
#include "client/panex/scrollbar.h"
#include "client/panex/textlines.h"
#include "client/panex/toolkit.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/engine/panex/isystem.h"
#include "platform/quenlib/qstrings.h"

namespace panex
{
namespace
{
// Keeps text, colours and wrapping in three parallel lists: the characters, colour runs that start
// at character indexes, and line breaks that end in a sentinel. Changes to the text, font or size
// mostly just set flags; OnThink then wraps the lines and lays out the scroll bar before they are
// next relied on. The scroll bar's value is the first line shown, and drawing, hit testing and the
// selection all start from it. The selection is an anchor and a moving end, both character
// indexes, so whatever removes text from the front must shift them along with the runs.
constexpr int kDefaultMaxChars = 65536;

// A layout names files inside the game folder: nothing absolute, nothing that climbs out.
bool IsGamePath(const char* name)
{
	if (!*name || Q_IsAbsolutePath(name) || name[0] == '/' || name[0] == '\\' || strchr(name, ':'))
		return false;
	// Checks each part between separators of either kind. Only a part that is exactly ".." is
	// refused: "a/../b" fails, while "a..b/c" passes.
	for (const char* part = name; *part;)
	{
		const size_t length = strcspn(part, "/\\");
		if (length == 2 && part[0] == '.' && part[1] == '.')
			return false;
		part += length + (part[length] ? 1 : 0);
	}
	return true;
}
} // namespace

void RichText::DeclareMessages(PanelMessageMapBuilder<RichText>& map)
{
	map.Add<&RichText::CutSelected>("DoCutSelected");
	map.Add<&RichText::CopySelected>("DoCopySelected");
	// OnSetText has a single signature, whereas SetText is overloaded and its bare name would be
	// ambiguous here.
	map.Add<&RichText::OnSetText>("SetText", "text");
	map.Add<&RichText::OnSliderMoved>("ScrollBarSliderMoved");
}

RichText::RichText(Panel* parent, const char* panelName)
	: Panel(parent, panelName), m_bRecalcLineBreaks(true), m_nRecalculateBreaksIndex(0),
	  m_bInvalidVerticalScrollbarSlider(true), m_nCursorPos(0), m_bMouseSelection(false), m_nSelect{-1, -1},
	  m_nMaxCharCount(kDefaultMaxChars), m_hFont(kInvalidFont), m_nDrawOffsetX(3), m_nDrawOffsetY(1),
	  m_pVertScrollBar(nullptr), m_hEditMenu(kInvalidHPanel)
{
	RegisterPanelClass<RichText>();
	// There is always at least one run and the first starts at index 0; RunAt and
	// InsertColorChange index the list without checking. The all-zero colour marks a run that has
	// no real colour yet, for SetFgColor to replace.
	m_FormatStream.AddToTail(ColorRun{Color(0, 0, 0, 0), 0});
	m_LineBreaks.AddToTail(kLineBreakSentinel);
	m_pVertScrollBar = new ScrollBar(this, "ScrollBar", true);
	m_pVertScrollBar->AddActionSignalTarget(this);
	SetCursor(15);
}

RichText::~RichText()
{
	if (Menu* menu = GetEditMenu())
		menu->MarkForDeletion();
}

// The menu is held as a handle, not a pointer, so it is looked up on each use and a handle that no
// longer resolves gives null.
Menu* RichText::GetEditMenu()
{
	PanelHandle menu = GetCore()->HPanelToPanel(m_hEditMenu);
	return menu ? static_cast<Menu*>(GetPanelInterface()->GetPanel(menu, GetControlsModuleName())) : nullptr;
}

// ---- text and colour

void RichText::ResetLineBreaks()
{
	m_LineBreaks.RemoveAll();
	m_LineBreaks.AddToTail(kLineBreakSentinel);
	m_nRecalculateBreaksIndex = 0;
	m_bRecalcLineBreaks = true;
}

// Null counts as empty text. The cursor, selection and scroll value are reset because they would
// otherwise refer to the old text. The character limit is not applied here; InsertString tests it.
void RichText::SetText(const char16_t* text)
{
	m_FormatStream.RemoveAll();
	m_FormatStream.AddToTail(ColorRun{GetFgColor(), 0});
	m_TextStream.RemoveAll();
	for (const char16_t* p = text; p && *p; ++p)
		m_TextStream.AddToTail(*p);
	m_nCursorPos = 0;
	m_pVertScrollBar->SetValue(0);
	m_nSelect[0] = m_nSelect[1] = -1;
	ResetLineBreaks();
	InvalidateLayout();
	Repaint();
}

void RichText::SetText(const char* text)
{
	if (!text)
		text = "";
	SetText(NarrowTextToWide(text, 1024).c_str());
}

void RichText::DropFront()
{
	// At least one character goes, so a limit of 1 still holds the text down.
	const int drop = std::min(std::max(m_nMaxCharCount / 2, 1), m_TextStream.Count());
	m_TextStream.RemoveMultiple(0, drop);
	// The run in force at the first kept character becomes the new first run. With runs at 0, 30
	// and 70 and a drop of 50, the run at 30 moves to 0 and the one at 70 to 20. The search must
	// come before the renumbering, as it needs the old indexes.
	const int first = RunAt(drop);
	m_FormatStream.RemoveMultiple(0, first);
	m_FormatStream[0].textStreamIndex = 0;
	for (int i = 1; i < m_FormatStream.Count(); ++i)
		m_FormatStream[i].textStreamIndex -= drop;
	m_nCursorPos = std::max(m_nCursorPos - drop, 0);
	// An end inside the dropped text becomes -1, and losing either end clears the whole selection.
	for (int32_t& end : m_nSelect)
		end = end < drop ? -1 : end - drop;
	if (m_nSelect[0] < 0 || m_nSelect[1] < 0)
		m_nSelect[0] = m_nSelect[1] = -1;
	ResetLineBreaks();
	InvalidateLayout();
}

void RichText::InsertString(const char16_t* text)
{
	for (const char16_t* p = text; p && *p; ++p)
	{
		if (*p == u'\r')
			continue;
		// Tested before each append, so the text can stand one character over the limit. With a
		// limit of 100, the append after the 101st character first drops 50 and leaves 51. A limit
		// of 0 or less means none.
		if (m_nMaxCharCount > 0 && m_TextStream.Count() > m_nMaxCharCount)
			DropFront();
		m_TextStream.AddToTail(*p);
		// Appending changes the last line only.
		m_nRecalculateBreaksIndex = m_LineBreaks.Count() - 2;
	}
	InvalidateLayout();
	m_bRecalcLineBreaks = true;
	Repaint();
}

void RichText::InsertString(const char* text)
{
	if (!text)
		return;
	InsertString(NarrowTextToWide(text, 0).c_str());
}

void RichText::InsertColorChange(Color color)
{
	ColorRun& last = m_FormatStream[m_FormatStream.Count() - 1];
	if (last.color == color)
		return;
	// The last run has no characters yet, so it is recoloured in place. This keeps run starts
	// strictly ascending, with no empty runs however often the colour changes between appends.
	if (last.textStreamIndex == m_TextStream.Count())
		last.color = color;
	else
		m_FormatStream.AddToTail(ColorRun{color, m_TextStream.Count()});
}

void RichText::SetFgColor(Color color)
{
	// Only text in a single run that is still unset or in the old foreground colour follows the
	// change; text coloured on purpose keeps its colours. This must come before the base call,
	// after which GetFgColor no longer gives the old colour.
	if (m_FormatStream.Count() == 1 &&
		(m_FormatStream[0].color == Color(0, 0, 0, 0) || m_FormatStream[0].color == GetFgColor()))
		m_FormatStream[0].color = color;
	Panel::SetFgColor(color);
}

// Binary search for the last run that starts at or before the index. With runs at 0, 30 and 70,
// index 45 gives run 1. Run 0 is the answer when nothing matches, which is why the list must not
// be empty.
int RichText::RunAt(int index) const
{
	int run = 0;
	for (int lo = 0, hi = m_FormatStream.Count() - 1; lo <= hi;)
	{
		const int mid = (lo + hi) / 2;
		if (m_FormatStream[mid].textStreamIndex <= index)
		{
			run = mid;
			lo = mid + 1;
		}
		else
			hi = mid - 1;
	}
	return run;
}

Color RichText::GetColorAt(int index) const { return m_FormatStream[RunAt(index)].color; }

void RichText::GetText(int offset, char16_t* buffer, int bufferBytes)
{
	// Fewer than two bytes leave no room for the terminator: nothing is written.
	const int room = bufferBytes / static_cast<int>(sizeof(char16_t)) - 1;
	if (!buffer || room < 0)
		return;
	int copied = 0;
	for (int i = std::max(offset, 0); copied < room && i < m_TextStream.Count(); ++i)
		buffer[copied++] = m_TextStream[i];
	buffer[copied] = 0;
}

bool RichText::RequestInfo(KeyValues* outputData)
{
	if (strcasecmp(outputData->GetNameString(), "GetText") == 0)
	{
		// The reply carries at most the first 511 characters.
		char16_t text[512];
		GetText(0, text, sizeof(text));
		outputData->SetWString("text", text);
		return true;
	}
	return Panel::RequestInfo(outputData);
}

void RichText::SetFont(HFont font)
{
	m_hFont = font;
	InvalidateLayout();
	// Every line was wrapped for the old font.
	m_nRecalculateBreaksIndex = 0;
	m_bRecalcLineBreaks = true;
	Repaint();
}

void RichText::SetVerticalScrollbar(bool state)
{
	if (state == m_pVertScrollBar->IsVisible())
		return;
	m_pVertScrollBar->SetVisible(state);
	InvalidateLayout();
}

// ---- settings and scheme

void RichText::ApplySettings(KeyValues* inResourceData)
{
	Panel::ApplySettings(inResourceData);
	// A layout without "maxchars" lifts the limit altogether, replacing the constructor's default.
	m_nMaxCharCount = inResourceData->GetInt("maxchars", -1);
	const char* text = inResourceData->GetString("text", "");
	// Inline text wins: "textfile" is looked at only when "text" is missing or empty.
	if (*text)
	{
		SetInitialText(text);
		return;
	}
	const char* textFile = inResourceData->GetString("textfile", "");
	if (*textFile)
		ReadTextFile(textFile);
}

void RichText::ReadTextFile(const char* fileName)
{
	IFileSystem* files = GetFileSystem();
	// No file system, a refused path and a failed open all give the invalid handle, and so share
	// the warning below.
	FileRef file = files && IsGamePath(fileName) ? files->Open(fileName, "rt") : FILESYSTEM_INVALID_HANDLE;
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		Warning("RichText: textfile parameter '%s' not found.\n", fileName);
		return;
	}
	std::string contents(files->Size(file), '\0');
	const int read = contents.empty() ? 0 : files->Read(&contents[0], static_cast<int>(contents.size()), file);
	files->Close(file);
	// A text-mode read may return fewer bytes than the file size, so the string is cut to what was
	// read. A negative result counts as nothing read.
	contents.resize(static_cast<size_t>(std::max(read, 0)));
	// The text ends at its first zero byte, as any text does.
	contents.resize(strlen(contents.c_str()));
	SetInitialText(contents.c_str());
}

// The copy is kept so that GetSettings can write the text back, even after the view's own text has
// changed. The argument must not point into the earlier copy, which is freed before the new one is
// filled.
void RichText::SetInitialText(const char* text)
{
	const size_t size = strlen(text) + 1;
	m_pszInitialText.reset(new char[size]);
	memcpy(m_pszInitialText.get(), text, size);
	SetText(m_pszInitialText.get());
}

void RichText::GetSettings(KeyValues* outResourceData)
{
	Panel::GetSettings(outResourceData);
	outResourceData->SetInt("maxchars", m_nMaxCharCount);
	if (m_pszInitialText)
		outResourceData->SetString("text", m_pszInitialText.get());
}

const char* RichText::GetDescription()
{
	static char description[1024];
	snprintf(description, sizeof(description), "%s, string text", Panel::GetDescription());
	return description;
}

void RichText::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	SetFont(scheme->GetFont("Default", IsProportional()));
	// Set before the selection colours, because the selected text colour falls back on the
	// foreground colour.
	SetFgColor(GetSchemeColor("RichText.TextColor", scheme));
	SetBgColor(GetSchemeColor("RichText.BgColor", scheme));
	m_SelectionTextColor = GetSchemeColor("RichText.SelectedTextColor", GetFgColor(), scheme);
	m_SelectionColor = GetSchemeColor("RichText.SelectedBgColor", scheme);
	SetBorder(scheme->GetBorder("ButtonDepressedBorder"));
	const double ratio = IsProportional() ? ProportionalWidthRatio() : 1.0;
	// Scaled and cut to whole pixels: a ratio of 1.5 gives offsets 4 and 1. SetFont above only
	// flagged the wrapping, so the lines are still broken with the new offset.
	m_nDrawOffsetX = static_cast<int>(3.0 * ratio);
	m_nDrawOffsetY = static_cast<int>(ratio);
}

// ---- lines and the scroll bar

int RichText::CharWidth(char16_t ch) { return IsControlChar(ch) ? 0 : GetSurface()->GetCharacterWidth(m_hFont, ch); }

int RichText::LineTall() { return GetSurface()->GetFontTall(m_hFont) + m_nDrawOffsetY; }

void RichText::OnSizeChanged(int newWide, int newTall)
{
	Panel::OnSizeChanged(newWide, newTall);
	ResetLineBreaks();
	m_bInvalidVerticalScrollbarSlider = true;
}

void RichText::OnThink()
{
	// The order matters: wrapping sets the slider flag, so the scroll bar is laid out in the same
	// think with the new line count.
	if (m_bRecalcLineBreaks)
		RecalculateLineBreaks();
	if (m_bInvalidVerticalScrollbarSlider)
		LayoutVerticalScrollBarSlider();
}

void RichText::RecalculateLineBreaks()
{
	m_bRecalcLineBreaks = false;
	// Text wraps short of the scroll bar only while the bar is visible.
	const int available = GetWide() - (m_pVertScrollBar->IsVisible() ? m_pVertScrollBar->GetWide() : 0);
	BreakLines(
		m_TextStream, m_LineBreaks, m_nRecalculateBreaksIndex, m_nDrawOffsetX, available,
		[](void* self, char16_t ch) { return static_cast<RichText*>(self)->CharWidth(ch); }, this);
	m_bInvalidVerticalScrollbarSlider = true;
}

void RichText::LayoutVerticalScrollBarSlider()
{
	m_bInvalidVerticalScrollbarSlider = false;
	if (!m_pVertScrollBar->IsVisible())
		return;
	int left, top, right, bottom;
	GetInset(left, top, right, bottom);
	const int scrollWide = m_pVertScrollBar->GetWide();
	m_pVertScrollBar->SetBounds(SatAdd(GetWide(), -static_cast<long long>(right) - scrollWide), top, scrollWide,
								SatAdd(GetTall(), -static_cast<long long>(top) - bottom));
	// The lower bound of 1 guards the division against a line height of zero.
	const int visible = GetTall() / std::max(LineTall(), 1);
	const int lines = m_LineBreaks.Count();
	int min, max;
	m_pVertScrollBar->GetRange(min, max);
	// Must be read before the range changes below, since it asks whether the view was at the end
	// of the old lines. With range 0 to 20, window 5 and value 15 it was, so growing to 23 lines
	// moves the value to 18. A view scrolled up keeps its place.
	const bool atBottom = max != 0 && m_pVertScrollBar->GetValue() + m_pVertScrollBar->GetRangeWindow() == max;
	// Everything fits, so the bar is disabled at the top. Window and range are then equal, which
	// counts as being at the bottom, so a log that outgrows the view starts following its newest
	// lines.
	if (visible >= lines)
	{
		m_pVertScrollBar->SetEnabled(false);
		m_pVertScrollBar->SetRange(0, lines);
		m_pVertScrollBar->SetRangeWindow(lines);
		m_pVertScrollBar->SetValue(0);
		return;
	}
	m_pVertScrollBar->SetRange(0, lines);
	m_pVertScrollBar->SetRangeWindow(visible);
	m_pVertScrollBar->SetEnabled(true);
	m_pVertScrollBar->SetButtonStep(1);
	if (atBottom)
		m_pVertScrollBar->SetValue(lines - visible);
}

// ---- drawing

int RichText::FirstDrawnIndex(int& firstLine)
{
	// The bar may still hold a value from before the lines were reset, so it is clamped to the
	// lines that exist. Line n starts at break n - 1, so the sentinel is never used as a start.
	firstLine = std::clamp(m_pVertScrollBar->GetValue(), 0, m_LineBreaks.Count() - 1);
	return firstLine == 0 ? 0 : std::min(m_LineBreaks[firstLine - 1], m_TextStream.Count());
}

void RichText::PaintBackground()
{
	ISurface* surface = GetSurface();
	const int wide = GetWide(), tall = GetTall();
	surface->SetDrawColor(GetBgColor());
	surface->FillRect(0, 0, wide, tall);
	surface->SetTextFont(m_hFont);
	int line;
	const int first = FirstDrawnIndex(line);
	int run = RunAt(first);
	int selectStart = 0, selectEnd = 0;
	const bool selection = GetSelectedRange(selectStart, selectEnd);
	const int fontTall = surface->GetFontTall(m_hFont);
	int x = m_nDrawOffsetX, y = m_nDrawOffsetY;
	// The break that opened the first drawn line lies before this entry, so it is not counted
	// again. PixelToCursorSpace makes the same walk over breaks and widths, and a change to one
	// must be made in the other or clicks will miss the drawn text.
	int next = line;
	for (int i = first; i < m_TextStream.Count(); ++i)
	{
		while (run + 1 < m_FormatStream.Count() && m_FormatStream[run + 1].textStreamIndex <= i)
			++run;
		// A loop, not a test, so that several breaks at one index each move down a line. The
		// sentinel is left out.
		for (; next < m_LineBreaks.Count() - 1 && m_LineBreaks[next] == i; ++next)
		{
			x = m_nDrawOffsetX;
			y += LineTall();
		}
		if (y >= tall)
			break;
		const char16_t ch = m_TextStream[i];
		// Skipped only after colour runs and line breaks have been advanced, since either may
		// change at a control character.
		if (IsControlChar(ch))
			continue;
		const int charWide = CharWidth(ch);
		Color color = m_FormatStream[run].color;
		if (selection && i >= selectStart && i < selectEnd)
		{
			surface->SetDrawColor(m_SelectionColor);
			surface->FillRect(x, y, x + charWide, y + fontTall + 1);
			color = m_SelectionTextColor;
		}
		surface->SetTextColor(color);
		surface->SetTextPos(x, y);
		surface->PrintChar(ch);
		x += charWide;
	}
}

// Gives a caret position between characters, not a character. For a character drawn at x 3 and 10
// wide, a point at 7 gives the position before it and one at 8 the position after. Points above
// the text give the first drawn index, and points below it the text length.
int RichText::PixelToCursorSpace(int px, int py)
{
	int line;
	int i = FirstDrawnIndex(line);
	int x = m_nDrawOffsetX, y = m_nDrawOffsetY;
	if (py < y)
		return i;
	const int length = m_TextStream.Count();
	int next = line;
	for (; i < length; ++i)
	{
		for (; next < m_LineBreaks.Count() - 1 && m_LineBreaks[next] == i; ++next)
		{
			if (py < y + LineTall())
				return i; // past the end of the line the point is on
			x = m_nDrawOffsetX;
			y += LineTall();
		}
		const int wide = CharWidth(m_TextStream[i]);
		if (py < y + LineTall() && px < x + wide)
			return px >= x + wide / 2 ? i + 1 : i;
		x += wide;
	}
	return length;
}

int RichText::DrawnLineOf(int index)
{
	int line;
	if (index < FirstDrawnIndex(line))
		return -1;
	const int* begin = m_LineBreaks.Base();
	return static_cast<int>(std::upper_bound(begin, begin + m_LineBreaks.Count(), index) - begin) - line;
}

// ---- selection and copying

bool RichText::GetSelectedRange(int& start, int& end)
{
	// The anchor alone decides whether there is a selection, so clearing it is enough. A backward
	// drag leaves the anchor above the moving end; anchor 9 and caret 4 come out as 4 to 9, with
	// the end not included.
	if (m_nSelect[0] == -1)
		return false;
	start = std::clamp(std::min(m_nSelect[0], m_nSelect[1]), 0, m_TextStream.Count());
	end = std::clamp(std::max(m_nSelect[0], m_nSelect[1]), 0, m_TextStream.Count());
	return true;
}

void RichText::CopySelected()
{
	int start, end;
	if (GetSelectedRange(start, end))
		CopyLinesToClipboard(m_TextStream, start, end);
	RequestFocus();
}

void RichText::CutSelected()
{
	CopySelected();
	RequestFocus();
}

// The run of non-spaces around the point: word left then word right from a
// word's first character would select the word before it.
void RichText::SelectWordAt(int index)
{
	const int length = m_TextStream.Count();
	// Starting among spaces leaves both ends equal, an empty selection that OnMouseReleased then
	// clears.
	int start = std::min(index, length);
	while (start > 0 && !IsSpaceChar(m_TextStream[start - 1]))
		--start;
	int end = std::min(index, length);
	while (end < length && !IsSpaceChar(m_TextStream[end]))
		++end;
	m_nSelect[0] = start;
	m_nSelect[1] = m_nCursorPos = end;
}

// ---- input

void RichText::OnKeyCodeTyped(KeyCode code)
{
	IInput* input = GetInput();
	const bool shift = input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT);
	const bool ctrl = input->IsKeyDown(KEY_LCONTROL) || input->IsKeyDown(KEY_RCONTROL);
	const bool alt = input->IsKeyDown(KEY_LALT) || input->IsKeyDown(KEY_RALT);
	// Alt held together with Ctrl is treated as Ctrl and handled here.
	const bool passOn = (alt && !ctrl) || code == KEY_ENTER || code == KEY_TAB || code == KEY_ESCAPE ||
						code == KEY_LSHIFT || code == KEY_RSHIFT;
	if (passOn)
	{
		Panel::OnKeyCodeTyped(code);
		return;
	}
	int min, max;
	m_pVertScrollBar->GetRange(min, max);
	const bool bar = m_pVertScrollBar->IsVisible();
	switch (code)
	{
	// Ctrl+X copies just as Ctrl+C does, as the text cannot be changed. Without Ctrl these keys
	// are swallowed.
	case KEY_C:
	case KEY_X:
	case KEY_INSERT:
		if (!ctrl)
			return;
		CopySelected();
		break;
	case KEY_DELETE:
		if (ctrl)
		{
			Panel::OnKeyCodeTyped(code);
			return;
		}
		if (!shift)
			return;
		CopySelected();
		break;
	case KEY_PAGEUP:
	case KEY_HOME:
		// With Ctrl held, Page Up falls through to the Home handling; Page Down below does the
		// same for End.
		if (code == KEY_PAGEUP && !ctrl)
		{
			if (bar)
				m_pVertScrollBar->SetValue(m_pVertScrollBar->GetValue() - m_pVertScrollBar->GetRangeWindow() - 1);
			break;
		}
		m_nCursorPos = 0;
		m_pVertScrollBar->SetValue(0);
		break;
	case KEY_PAGEDOWN:
	case KEY_END:
		if (code == KEY_PAGEDOWN && !ctrl)
		{
			if (bar)
				m_pVertScrollBar->SetValue(m_pVertScrollBar->GetValue() + m_pVertScrollBar->GetRangeWindow() + 1);
			break;
		}
		m_nCursorPos = m_TextStream.Count();
		m_pVertScrollBar->SetValue(max);
		break;
	default:
		if (ctrl)
			Panel::OnKeyCodeTyped(code);
		return;
	}
	// Home and End therefore stretch an existing selection from its anchor to the start or end of
	// the text. With the anchor at -1 there is still no selection.
	m_nSelect[1] = m_nCursorPos;
}

void RichText::OnMousePressed(MouseCode code)
{
	if (code == MOUSE_RIGHT)
	{
		if (Menu* old = GetEditMenu())
			old->MarkForDeletion();
		Menu* menu = new Menu(this, "EditMenu");
		m_hEditMenu = GetCore()->PanelToHPanel(menu->GetPanelHandle());
		menu->AddActionSignalTarget(this);
		menu->AddMenuItem("C&opy", new KeyValues("DoCopySelected"), this);
		int start, end;
		// The item is found by its text, which must match the one it was added with.
		menu->SetItemEnabled("C&opy", GetSelectedRange(start, end));
		menu->SetVisible(true);
		menu->InvalidateLayout(true, false);
		int x, y, screenWide, screenTall;
		GetInput()->GetCursorPos(x, y);
		GetSurface()->GetScreenSize(screenWide, screenTall);
		// Opens to the left of the cursor or above it where it would run off the screen: at x 1900
		// on a 1920 wide screen, a menu 100 wide is placed at 1800. The layout call comes first
		// because the position depends on the menu's size.
		menu->SetPos(x + menu->GetWide() > screenWide ? x - menu->GetWide() : x,
					 y + menu->GetTall() > screenTall ? y - menu->GetTall() : y);
		return;
	}
	if (code != MOUSE_LEFT)
		return;
	int x, y;
	GetInput()->GetCursorPos(x, y);
	ScreenToLocal(x, y);
	m_nCursorPos = PixelToCursorSpace(x, y);
	// With the mouse captured, a drag goes on selecting after the cursor leaves the panel.
	// OnMouseReleased gives the capture back.
	GetInput()->SetMouseCapture(GetPanelHandle());
	m_bMouseSelection = true;
	m_nSelect[0] = m_nSelect[1] = m_nCursorPos;
	RequestFocus();
	Repaint();
}

void RichText::OnMouseDoublePressed(MouseCode code)
{
	if (code != MOUSE_LEFT)
		return;
	// The ordinary press sets the caret from the cursor, and the word is then selected around it.
	OnMousePressed(code);
	SelectWordAt(m_nCursorPos);
	Repaint();
}

void RichText::OnCursorMoved(int x, int y)
{
	if (!m_bMouseSelection)
		return;
	const int caret = PixelToCursorSpace(x, y);
	if (caret == m_nCursorPos)
		return;
	m_nCursorPos = m_nSelect[1] = caret;
	Repaint();
}

void RichText::OnMouseReleased(MouseCode code)
{
	if (m_bMouseSelection)
		GetInput()->SetMouseCapture(kNoPanel);
	m_bMouseSelection = false;
	int start, end;
	// A click without a drag leaves an empty range, which is dropped so that it does not count as
	// a selection.
	if (GetSelectedRange(start, end) && start == end)
		m_nSelect[0] = -1;
}

void RichText::OnMouseCaptureLost()
{
	Panel::OnMouseCaptureLost();
	m_bMouseSelection = false;
}

void RichText::OnMouseWheeled(int delta)
{
	if (m_pVertScrollBar->IsVisible())
		m_pVertScrollBar->SetValue(m_pVertScrollBar->GetValue() - 3 * delta);
	Repaint();
}

void RichText::OnKillFocus()
{
	IInput* input = GetInput();
	const bool rightClick =
		input->IsMouseDown(MOUSE_RIGHT) || input->WasMousePressed(MOUSE_RIGHT) || input->WasMouseReleased(MOUSE_RIGHT);
	int start, end;
	if (rightClick && GetSelectedRange(start, end))
	{
		// The edit menu is opening over the selection: it stays for the menu to copy.
		int x, y;
		input->GetCursorPos(x, y);
		ScreenToLocal(x, y);
		const int firstLine = DrawnLineOf(start), lastLine = DrawnLineOf(end);
		const int top = m_nDrawOffsetY + std::max(firstLine, 0) * LineTall();
		const int bottom = m_nDrawOffsetY + (std::max(lastLine, 0) + 1) * LineTall();
		if (y >= top && y < bottom)
			return;
	}
	m_nSelect[0] = -1;
	Repaint();
}
} // namespace panex

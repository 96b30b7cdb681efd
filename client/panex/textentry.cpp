// TextEntry: its text, settings and scheme, the caret's movements, line
// breaking, the vertical scroll bar and the start of drawing.
#include "client/panex/textentry.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/menu.h"
#include "client/panex/saturate.h"
#include "client/panex/scrollbar.h"
#include "client/panex/textlines.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/engine/panex/isystem.h"

namespace panex
{
namespace
{
// The text's left indent in pixels.
constexpr int kTextIndent = 3;
// In milliseconds, as it is added to GetTimeMillis.
constexpr int kBlinkRate = 400;
} // namespace

// Binds message names to methods. Where a second string is given, it names the message key whose
// value becomes the method's argument. ScrollBarSliderMoved comes from the entry's own scroll bar,
// which SetVerticalScrollbar registers it with.
void TextEntry::DeclareMessages(PanelMessageMapBuilder<TextEntry>& map)
{
	map.Add<&TextEntry::CutSelected>("DoCutSelected");
	map.Add<&TextEntry::CopySelected>("DoCopySelected");
	map.Add<&TextEntry::Paste>("DoPaste");
	map.Add<&TextEntry::OnLanguageChanged>("DoLanguageChanged", "handle");
	map.Add<&TextEntry::OnConversionModeChanged>("DoConversionModeChanged", "handle");
	map.Add<&TextEntry::OnSentenceModeChanged>("DoSentenceModeChanged", "handle");
	map.Add<&TextEntry::OnCompositionString>("DoCompositionString", "string");
	map.Add<&TextEntry::ShowIMECandidates>("DoShowIMECandidates");
	map.Add<&TextEntry::HideIMECandidates>("DoHideIMECandidates");
	map.Add<&TextEntry::UpdateIMECandidates>("DoUpdateIMECandidates");
	map.Add<&TextEntry::OnSetText>("SetText", "text");
	map.Add<&TextEntry::OnSliderMoved>("ScrollBarSliderMoved");
	map.Add<&TextEntry::OnSetState>("SetState", "state");
}

TextEntry::TextEntry(Panel* parent, const char* panelName) : Panel(parent, panelName)
{
	RegisterPanelClass<TextEntry>();
	m_nCursorPos = 0;
	m_bCursorAtLineEnd = m_bSavedCursorAtLineEnd = false;
	m_nUndoCursorPos = 0;
	m_bCursorBlink = false;
	m_bHideText = false;
	m_bEditable = true;
	m_bMouseSelection = m_bMouseDragOutside = false;
	m_nBlinkRate = kBlinkRate;
	m_nNextBlinkTime = GetSystem()->GetTimeMillis() + m_nBlinkRate;
	// -1 in the first element means no selection. The second is not consulted in that case.
	m_nSelect[0] = m_nSelect[1] = -1;
	m_nPixelsIndent = 0;
	m_nMaxCharCount = -1;
	m_hFont = m_hSmallFont = kInvalidFont;
	m_bDataChanged = false;
	m_bMultiline = false;
	m_bVerticalScrollbar = false;
	m_pScrollBar = nullptr;
	m_nTopLine = 0;
	m_nCurrentStartIndex = 0;
	m_bHorizontalScrolling = true;
	m_bCatchEnterKey = false;
	m_bDropOldestLines = false;
	m_bSendNewLines = false;
	m_nDrawWidth = GetWide();
	m_pEditMenu = nullptr;
	m_nRecalculateBreaksIndex = 0;
	m_bNumericInputOnly = false;
	m_bAllowNonAsciiCharacters = false;
	m_bAutoProgressOnHittingCharLimit = false;
	m_szComposition[0] = 0;
	m_pIMECandidates = nullptr;
	m_hPreviousIME = GetInput()->GetCurrentIMEHandle();
	m_bDrawLanguageIDAtLeft = false;
	m_nLangInset = 0;
	// The sentinel must be in place before GotoTextEnd below, which looks up the caret's line. The
	// list is never left empty after this, and its count is the number of lines.
	m_LineBreaks.AddToTail(kLineBreakSentinel);
	SetCursor(15);
	GotoTextEnd();
}

// The menus are marked for deletion and not deleted on the spot.
TextEntry::~TextEntry()
{
	if (Menu* menu = GetEditMenu())
		menu->MarkForDeletion();
	if (Menu* menu = GetIMECandidatesMenu())
		menu->MarkForDeletion();
}

Menu* TextEntry::GetEditMenu() { return m_pEditMenu; }
Menu* TextEntry::GetIMECandidatesMenu() { return m_pIMECandidates; }

// ---- text

void TextEntry::SetCharAt(char16_t ch, int index)
{
	if (index < 0)
		return;
	// Writing at Count() appends one character. Writing further out fills the gap with zeros
	// first.
	while (m_TextStream.Count() <= index)
		m_TextStream.AddToTail(0);
	m_TextStream[index] = ch;
	m_bDataChanged = true;
	// A newline or a zero changes the line structure, so the breaks found so far are dropped.
	// Other characters leave them for the next layout.
	if (ch == u'\n' || ch == 0)
		ResetLineBreaks();
}

// Goes back to a single line and makes the next wrap start from the first character.
void TextEntry::ResetLineBreaks()
{
	m_LineBreaks.RemoveAll();
	m_LineBreaks.AddToTail(kLineBreakSentinel);
	m_nRecalculateBreaksIndex = 0;
}

// Null counts as empty text. Carriage returns are dropped, so "a\r\nb" is stored as three
// characters and every index counts without them.
void TextEntry::SetText(const char16_t* text)
{
	if (!text)
		text = u"";
	m_TextStream.RemoveAll();
	for (const char16_t* p = text; *p; ++p)
		if (*p != u'\r')
			SetCharAt(*p, m_TextStream.Count());
	// GotoTextStart may begin a selection if shift is held, so SelectNone has to come after it.
	GotoTextStart();
	SelectNone();
	// SetCharAt raised this flag for each character. Text set through this method does not count
	// as a change.
	m_bDataChanged = false;
	// Needed even after the loop, because SetCharAt resets the breaks only for a newline or a
	// zero.
	ResetLineBreaks();
	InvalidateLayout();
}

void TextEntry::SetText(const char* text)
{
	if (!text)
		text = "";
	SetText(NarrowTextToWide(text, 1024).c_str());
}

// The size counts the terminator: "hello" into a buffer of 4 becomes "hel".
void TextEntry::CopyText(char16_t* buffer, int bufferChars)
{
	if (!buffer || bufferChars < 1)
		return;
	const int count = std::min(m_TextStream.Count(), bufferChars - 1);
	for (int i = 0; i < count; ++i)
		buffer[i] = m_TextStream[i];
	buffer[count] = 0;
}

void TextEntry::GetText(char16_t* buffer, int bufferBytes)
{
	// A buffer of fewer than two bytes has no room for the terminator: nothing is written.
	CopyText(buffer, bufferBytes / static_cast<int>(sizeof(char16_t)));
}

void TextEntry::GetText(char* buffer, int bufferBytes)
{
	if (!buffer || bufferBytes < 1)
		return;
	// The whole text is copied wide first, with one extra place for the terminator, so any cutting
	// is left to the conversion, which knows the size of the narrow buffer.
	CUtlVector<char16_t> text;
	text.SetCount(m_TextStream.Count() + 1);
	CopyText(text.Base(), text.Count());
	GetLocalize()->ConvertWideToNarrow(text.Base(), buffer, bufferBytes);
}

// The state is shown as decimal text, and the "GetState" request below reads it back the same way.
void TextEntry::OnSetState(int state)
{
	char text[64];
	snprintf(text, sizeof(text), "%d", state);
	SetText(text);
}

// Request names are matched without regard to case, and one not handled here goes on to the base
// class.
bool TextEntry::RequestInfo(KeyValues* outputData)
{
	const char* name = outputData->GetNameString();
	if (strcasecmp(name, "GetText") == 0)
	{
		char16_t text[128];
		// The size is in bytes: 255 / 2 gives 127 units, so at most 126 characters and the
		// terminator are returned.
		GetText(text, 255);
		outputData->SetWString("text", text);
		return true;
	}
	if (strcasecmp(name, "GetState") == 0)
	{
		char16_t text[64];
		CopyText(text, 64);
		char narrow[256];
		GetLocalize()->ConvertWideToNarrow(text, narrow, sizeof(narrow));
		// Text that does not start with a number gives 0.
		outputData->SetInt("state", atoi(narrow));
		return true;
	}
	return Panel::RequestInfo(outputData);
}

// ---- settings and scheme

void TextEntry::ApplySettings(KeyValues* inResourceData)
{
	Panel::ApplySettings(inResourceData);
	// Keys missing from the resource take the defaults given here and overwrite what was set
	// before: shown text, editable, maxchars -1.
	SetTextHidden(inResourceData->GetInt("textHidden", 0) != 0);
	SetEditable(inResourceData->GetInt("editable", 1) != 0);
	SetMaximumCharCount(inResourceData->GetInt("maxchars", -1));
	m_bNumericInputOnly = inResourceData->GetInt("NumericInputOnly", 0) != 0;
	m_bAllowNonAsciiCharacters = inResourceData->GetInt("unicode", 0) != 0;
}

void TextEntry::GetSettings(KeyValues* outResourceData)
{
	Panel::GetSettings(outResourceData);
	outResourceData->SetInt("textHidden", m_bHideText ? 1 : 0);
	outResourceData->SetInt("editable", IsEditable() ? 1 : 0);
	outResourceData->SetInt("maxchars", m_nMaxCharCount);
	outResourceData->SetInt("NumericInputOnly", m_bNumericInputOnly ? 1 : 0);
	outResourceData->SetInt("unicode", m_bAllowNonAsciiCharacters ? 1 : 0);
}

// The buffer is static, so a later call overwrites the text an earlier one returned. A description
// too long for it is cut.
const char* TextEntry::GetDescription()
{
	static char description[1024];
	snprintf(description, sizeof(description),
			 "%s, bool textHidden, bool editable, bool unicode, bool NumericInputOnly, int maxchars",
			 Panel::GetDescription());
	return description;
}

void TextEntry::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	SetFgColor(GetSchemeColor("TextEntry.TextColor", scheme));
	SetBgColor(GetSchemeColor("TextEntry.BgColor", scheme));
	m_CursorColor = GetSchemeColor("TextEntry.CursorColor", scheme);
	m_DisabledTextColor = GetSchemeColor("TextEntry.DisabledTextColor", scheme);
	m_DisabledBgColor = GetSchemeColor("TextEntry.DisabledBgColor", scheme);
	// Falls back to the normal text colour, so SetFgColor must have run before this.
	m_SelectionTextColor = GetSchemeColor("TextEntry.SelectedTextColor", GetFgColor(), scheme);
	m_SelectionBgColor = GetSchemeColor("TextEntry.SelectedBgColor", scheme);
	m_OutOfFocusSelectionBgColor = GetSchemeColor("TextEntry.OutOfFocusSelectedBgColor", scheme);
	m_FocusEdgeColor = GetSchemeColor("TextEntry.FocusEdgeColor", Color(0, 0, 0, 0), scheme);
	SetBorder(scheme->GetBorder("ButtonDepressedBorder"));
	SetFont(scheme->GetFont("Default", IsProportional()));
	m_hSmallFont = scheme->GetFont("DefaultVerySmall", IsProportional());
}

void TextEntry::SetFont(HFont font)
{
	m_hFont = font;
	// Every line was wrapped for the old font.
	m_nRecalculateBreaksIndex = 0;
	// The rewrap happens at the next layout. Until then the old breaks stay in the list.
	InvalidateLayout();
	Repaint();
}

void TextEntry::SetTextHidden(bool state)
{
	m_bHideText = state;
	Repaint();
}

bool TextEntry::IsEditable() { return m_bEditable && IsEnabled(); }

// The bar is created on first use and afterwards hidden, not deleted. Its pointer can therefore be
// set while the bar is off, which is why other methods test the flag as well.
void TextEntry::SetVerticalScrollbar(bool state)
{
	m_bVerticalScrollbar = state;
	if (state)
	{
		if (!m_pScrollBar)
		{
			m_pScrollBar = new ScrollBar(this, "ScrollBar", true);
			// Without this the entry would not receive ScrollBarSliderMoved.
			m_pScrollBar->AddActionSignalTarget(this);
		}
		m_pScrollBar->SetVisible(true);
	}
	else if (m_pScrollBar)
		m_pScrollBar->SetVisible(false);
	// The bar changes the width every line wraps at.
	m_nRecalculateBreaksIndex = 0;
	InvalidateLayout();
}

// ---- measuring

int TextEntry::FontTall() { return GetSurface()->GetFontTall(m_hFont); }

// Control characters such as the newline take no room. Hidden text is measured as asterisks, so
// caret positions and clicks match what is shown instead of the real letters.
int TextEntry::CharWidth(char16_t ch)
{
	if (IsControlChar(ch))
		return 0;
	int a, b, c;
	GetSurface()->GetCharABCWidths(m_hFont, m_bHideText ? u'*' : ch, a, b, c);
	return a + b + c;
}

// Returns how many breaks lie at or before the index, which is the line a character there belongs
// to. With breaks at 5 and 9, index 4 gives 0, 5 gives 1 and 9 gives 2. The binary search needs
// the list in ascending order with the sentinel last.
int TextEntry::FirstBreakAbove(int index) const
{
	const int* begin = m_LineBreaks.Base();
	return static_cast<int>(std::upper_bound(begin, begin + m_LineBreaks.Count(), index) - begin);
}

bool TextEntry::IsLineBreakIndex(int index) const
{
	const int* begin = m_LineBreaks.Base();
	const int* end = begin + m_LineBreaks.Count() - 1; // the sentinel is no break
	return std::binary_search(begin, end, index);
}

int TextEntry::GetCursorLine()
{
	int line = FirstBreakAbove(m_nCursorPos);
	if (m_bCursorAtLineEnd && m_nCursorPos != m_TextStream.Count())
		--line;
	return std::clamp(line, 0, m_LineBreaks.Count() - 1);
}

int TextEntry::GetYStart() { return m_bMultiline ? 1 : GetTall() / 2 - FontTall() / 2; }

// The one pixel gap must match the line height used wherever visible lines are counted or a point
// is matched to a line.
void TextEntry::AddAnotherLine(int& cx, int& cy)
{
	cx = m_nPixelsIndent + kTextIndent;
	cy += FontTall() + 1;
}

// ---- where drawing starts

int TextEntry::GetStartDrawIndex(int& firstLine)
{
	// A font 15 tall in an entry 100 tall gives 100 / 16 = 6 lines. The added 1 also keeps the
	// divisor above 0 for a font of height 0.
	const int visible = GetTall() / (FontTall() + 1);
	const int lines = m_LineBreaks.Count();
	const bool bar = m_bVerticalScrollbar && m_pScrollBar;
	// The bar decides the first line, except while a mouse drag is outside the entry, when the
	// view follows the caret below.
	if (bar && !m_bMouseDragOutside)
		firstLine = m_pScrollBar->GetValue();
	else if (visible >= lines)
	{
		firstLine = 0;
		if (!m_bMultiline && m_nCurrentStartIndex < m_nCursorPos)
		{
			long long wide = kTextIndent;
			for (int i = m_nCurrentStartIndex; i < m_nCursorPos && i < m_TextStream.Count(); ++i)
				wide += CharWidth(m_TextStream[i]);
			// One step per call. ScrollRight repeats the call when the caret must come into view
			// at once.
			if (wide >= GetWide())
				++m_nCurrentStartIndex;
		}
	}
	else
	{
		const int caretLine = GetCursorLine();
		if (caretLine < m_nTopLine)
		{
			// With a bar, the view moves three lines at a time and the value is read back from the
			// bar. Without one, it jumps just far enough to show the caret's line.
			if (bar)
				m_pScrollBar->SetValue(m_pScrollBar->GetValue() - 3);
			firstLine = bar ? m_pScrollBar->GetValue() : caretLine;
		}
		else if (caretLine <= m_nTopLine + visible - 1)
			firstLine = m_nTopLine;
		else
		{
			if (bar)
				m_pScrollBar->SetValue(m_pScrollBar->GetValue() + 3);
			firstLine = bar ? m_pScrollBar->GetValue() : caretLine + 1 - visible;
		}
	}
	// Keeps the index into the breaks valid when the bar's value or the caret's line no longer
	// fits the number of lines.
	firstLine = std::clamp(firstLine, 0, lines - 1);
	if (!m_bHorizontalScrolling)
		return 0;
	m_nTopLine = firstLine;
	if (!m_bMultiline)
		return m_nCurrentStartIndex;
	// Line n starts at break n - 1. The breaks may be older than the text, so the index is held to
	// the text's length.
	return firstLine == 0 ? 0 : std::min(m_LineBreaks[firstLine - 1], m_TextStream.Count());
}

void TextEntry::CursorToPixelSpace(int cursorPos, int& cx, int& cy)
{
	int line;
	const int start = GetStartDrawIndex(line);
	cx = m_nPixelsIndent + kTextIndent;
	cy = GetYStart();
	// Starts at the break that ends the first shown line. The one that began it is already behind.
	int next = line;
	const int end = std::min(cursorPos, m_TextStream.Count());
	for (int i = start; i < end; ++i)
	{
		for (; m_bMultiline && next < m_LineBreaks.Count() - 1 && m_LineBreaks[next] == i; ++next)
			AddAnotherLine(cx, cy);
		cx += CharWidth(m_TextStream[i]);
	}
	if (m_bDrawLanguageIDAtLeft)
		cx += m_nLangInset;
}

// Besides returning the index, this sets m_bCursorAtLineEnd, so a caller that uses the result as
// the caret must keep the flag with it.
int TextEntry::PixelToCursorSpace(int cx, int cy)
{
	m_bCursorAtLineEnd = false;
	int line;
	int i = GetStartDrawIndex(line);
	const int tall = FontTall();
	int x = m_nPixelsIndent + kTextIndent;
	int y = GetYStart();
	// A point above the first line counts as on it, at its end.
	bool above = cy < y;
	if (above)
		m_bCursorAtLineEnd = true;
	auto onThisLine = [&]() { return above || (cy >= y && cy < y + tall + 1); };
	int next = line;
	const int length = m_TextStream.Count();
	for (; i < length; ++i)
	{
		for (; m_bMultiline && next < m_LineBreaks.Count() - 1 && m_LineBreaks[next] == i; ++next)
		{
			// The matching line ends before the point.
			if (onThisLine())
			{
				// The point lies right of a wrapped line's last character. With a break at 5 this
				// returns 5 and the flag keeps the caret on the upper line.
				m_bCursorAtLineEnd = true;
				return i;
			}
			AddAnotherLine(x, y);
			above = false;
		}
		const int wide = CharWidth(m_TextStream[i]);
		if (onThisLine())
		{
			if (cx <= GetWide() && (cx < kTextIndent || above))
				return i;
			// The nearer edge wins. A character 8 wide at x 3 gives its own index for 3 to 6 and
			// the next one for 7 to 10.
			if (cx >= x && cx < x + wide)
				return cx >= x + wide / 2 ? i + 1 : i;
		}
		x += wide;
	}
	// Reached for a point below the last line or right of its end.
	return length;
}

// ---- the caret

void TextEntry::SelectCheck()
{
	// Must run before the caret moves, since the anchor is the old position. With shift held, an
	// anchor already set is kept, so repeated moves extend one selection. Without shift, or
	// without focus, the selection ends.
	IInput* input = GetInput();
	if (HasFocus() && (input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT)))
	{
		if (m_nSelect[0] == -1)
			m_nSelect[0] = m_nCursorPos;
	}
	else
		m_nSelect[0] = -1;
}

void TextEntry::SelectNone()
{
	m_nSelect[0] = -1;
	Repaint();
}

// The selection may run backwards: an anchor of 7 and an end of 3 give 3 and 7. Both are held to
// the text's length. When there is no selection, the outputs are left untouched.
bool TextEntry::GetSelectedRange(int& start, int& end)
{
	if (m_nSelect[0] == -1)
		return false;
	start = std::clamp(std::min(m_nSelect[0], m_nSelect[1]), 0, m_TextStream.Count());
	end = std::clamp(std::max(m_nSelect[0], m_nSelect[1]), 0, m_TextStream.Count());
	return true;
}

// Starts a full blink period, so the caret does not blink in the middle of a run of moves.
void TextEntry::ResetCursorBlink()
{
	m_bCursorBlink = false;
	m_nNextBlinkTime = GetSystem()->GetTimeMillis() + m_nBlinkRate;
}

void TextEntry::FinishMove()
{
	LayoutVerticalScrollBarSlider();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::ScrollRight()
{
	if (m_bMultiline || !m_bHorizontalScrolling)
		return;
	for (;;)
	{
		int cx, cy;
		CursorToPixelSpace(m_nCursorPos, cx, cy);
		// Stops once the caret fits. The second test ends the loop in an entry too narrow for even
		// one character.
		if (cx < GetWide() - 1 || m_nCurrentStartIndex >= m_nCursorPos)
			return;
		++m_nCurrentStartIndex;
	}
}

// A caret before the first drawn character makes its own position the first one.
void TextEntry::ScrollLeft()
{
	if (!m_bMultiline && m_bHorizontalScrolling && m_nCursorPos < m_nCurrentStartIndex)
		m_nCurrentStartIndex = m_nCursorPos;
}

void TextEntry::GotoLeft()
{
	SelectCheck();
	// At the start of a wrapped line the first step left keeps the index and changes the side of
	// the break. With a break at 5, the caret goes from 5 on the lower line to 5 on the upper, and
	// the next step reaches 4.
	if (IsLineBreakIndex(m_nCursorPos) && !m_bSavedCursorAtLineEnd)
		m_bCursorAtLineEnd = true;
	else
		m_nCursorPos = std::max(m_nCursorPos - 1, 0);
	if (!m_bMultiline && m_bHorizontalScrolling)
	{
		ScrollLeft();
		LayoutVerticalScrollBarSlider();
	}
	ResetCursorBlink();
	Repaint();
}

void TextEntry::GotoRight()
{
	SelectCheck();
	const int length = m_TextStream.Count();
	if (IsLineBreakIndex(m_nCursorPos))
	{
		if (!m_bSavedCursorAtLineEnd)
			m_nCursorPos = std::min(m_nCursorPos + 1, length);
	}
	else
	{
		m_nCursorPos = std::min(m_nCursorPos + 1, length);
		// Arriving at a break from the left, the caret stays at the end of the line it was on and
		// does not jump to the next.
		if (IsLineBreakIndex(m_nCursorPos) && !m_bSavedCursorAtLineEnd)
			m_bCursorAtLineEnd = true;
	}
	if (m_bHorizontalScrolling)
	{
		ScrollRight();
		LayoutVerticalScrollBarSlider();
	}
	ResetCursorBlink();
	Repaint();
}

void TextEntry::GotoUp()
{
	SelectCheck();
	if (m_bSavedCursorAtLineEnd)
	{
		if (GetCursorLine() == 1)
		{
			m_bCursorAtLineEnd = true;
			return;
		}
		m_nCursorPos = std::max(m_nCursorPos - 1, 0);
	}
	int cx, cy;
	CursorToPixelSpace(m_nCursorPos, cx, cy);
	MoveCursor(GetCursorLine() - 1, cx);
}

void TextEntry::GotoDown()
{
	SelectCheck();
	// A caret at a line's end has the index where the next line begins. One step back puts it
	// inside its own line, so the line below is counted from the right place.
	if (m_bSavedCursorAtLineEnd)
		m_nCursorPos = std::max(m_nCursorPos - 1, 0);
	int cx, cy;
	CursorToPixelSpace(m_nCursorPos, cx, cy);
	MoveCursor(GetCursorLine() + 1, cx);
	// Gives back the step taken above, unless the move already ended at a line's end.
	if (!m_bCursorAtLineEnd && m_bSavedCursorAtLineEnd)
		m_nCursorPos = std::min(m_nCursorPos + 1, m_TextStream.Count());
	LayoutVerticalScrollBarSlider();
}

// Puts the caret before the first character whose middle lies right of pixelsAcross. With letters
// 8 wide from x 3, a target of 12 passes the first (middle 7) and stops at the second (middle 15).
// A line outside the text is clamped to the first or last.
void TextEntry::MoveCursor(int line, int pixelsAcross)
{
	line = std::clamp(line, 0, m_LineBreaks.Count() - 1);
	const int length = m_TextStream.Count();
	// The walk starts at the target line's first character.
	int i = line == 0 ? 0 : std::min(m_LineBreaks[line - 1], length);
	int x = kTextIndent;
	bool placed = false;
	for (; i < length; ++i)
	{
		// The line ends before the target is reached. The flag keeps the caret on this line, as
		// the same index also starts the next one.
		if (m_bMultiline && i == m_LineBreaks[line] && line < m_LineBreaks.Count() - 1)
		{
			m_nCursorPos = i;
			m_bCursorAtLineEnd = true;
			placed = true;
			break;
		}
		const int wide = CharWidth(m_TextStream[i]);
		if (x + wide / 2 > pixelsAcross)
		{
			m_nCursorPos = i;
			placed = true;
			break;
		}
		x += wide;
	}
	// The text ran out, as on a short or empty last line. GotoTextEnd checks the selection again,
	// which does no harm because an anchor already set is kept.
	if (!placed)
		GotoTextEnd();
	FinishMove();
}

void TextEntry::GotoWordRight()
{
	SelectCheck();
	const int length = m_TextStream.Count();
	// In "ab  cd" a move from 0 stops at the first space, 2, skips both and lands on 4. In "ab"
	// the index overshoots to 3 and is cut back to 2.
	int i = m_nCursorPos + 1;
	while (i < length && !IsSpaceChar(m_TextStream[i]))
		++i;
	++i;
	while (i < length && IsSpaceChar(m_TextStream[i]))
		++i;
	m_nCursorPos = std::min(i, length);
	if (m_bHorizontalScrolling)
		ScrollRight();
	FinishMove();
}

void TextEntry::GotoWordLeft()
{
	SelectCheck();
	if (m_nCursorPos == 0)
		return;
	// Looks at the character before the index: in "ab cd" a move from 5 lands on 3, and one from 3
	// first skips the space and lands on 0.
	int i = std::min(m_nCursorPos, m_TextStream.Count());
	while (i > 0 && IsSpaceChar(m_TextStream[i - 1]))
		--i;
	while (i > 0 && !IsSpaceChar(m_TextStream[i - 1]))
		--i;
	m_nCursorPos = i;
	ScrollLeft();
	FinishMove();
}

void TextEntry::GotoFirstOfLine()
{
	SelectCheck();
	// A single line goes to its first visible character, which is not the start of the text when
	// the view is scrolled.
	if (!m_bMultiline)
		m_nCursorPos = m_nCurrentStartIndex;
	else if (IsLineBreakIndex(m_nCursorPos))
	{
		if (m_bSavedCursorAtLineEnd)
		{
			// With breaks at 5 and 9 and the caret at the end of the line, on 9, this is entry 1,
			// and the line starts at entry 0, index 5.
			const int line = FirstBreakAbove(m_nCursorPos) - 1; // the entry at the caret
			m_nCursorPos = line == 0 ? 0 : m_LineBreaks[line - 1];
		}
	}
	else
	{
		const int line = FirstBreakAbove(m_nCursorPos);
		m_nCursorPos = line == 0 ? 0 : m_LineBreaks[line - 1];
	}
	// The new index may be a break, and the flag would show it at the end of the line above.
	m_bCursorAtLineEnd = false;
	m_nCurrentStartIndex = m_nCursorPos;
	FinishMove();
}

void TextEntry::GotoEndOfLine()
{
	SelectCheck();
	const int length = m_TextStream.Count();
	const bool onBreak = IsLineBreakIndex(m_nCursorPos);
	// A caret already at its line's end must stay. With breaks at 5 and 9, searching on from 5
	// would take it to 9, the end of the next line.
	if (!onBreak || !m_bSavedCursorAtLineEnd)
	{
		// The first break after the caret ends its line; the last line ends with the text.
		const int next = FirstBreakAbove(m_nCursorPos);
		m_nCursorPos = next < m_LineBreaks.Count() - 1 ? std::min(m_LineBreaks[next], length) : length;
	}
	m_bCursorAtLineEnd = true;
	if (m_bHorizontalScrolling)
		ScrollRight();
	FinishMove();
}

void TextEntry::GotoTextStart()
{
	SelectCheck();
	m_nCursorPos = 0;
	m_bCursorAtLineEnd = false;
	m_nCurrentStartIndex = 0;
	FinishMove();
}

void TextEntry::GotoTextEnd()
{
	SelectCheck();
	m_nCursorPos = m_TextStream.Count();
	m_bCursorAtLineEnd = true;
	if (m_bHorizontalScrolling)
		ScrollRight();
	FinishMove();
}

// ---- lines and the scroll bar

void TextEntry::RecalculateLineBreaks()
{
	const int length = m_TextStream.Count();
	// Single-line, hidden and empty text count as one line, so the sentinel alone is kept.
	if (!m_bMultiline || m_bHideText || length == 0)
	{
		if (m_LineBreaks.Count() != 1)
			ResetLineBreaks();
		return;
	}
	const int scrollWide = m_bVerticalScrollbar && m_pScrollBar ? m_pScrollBar->GetWide() : 0;
	// The bar's width comes off the wrap width: 200 wide with a bar of 15 leaves 183. The lambda
	// captures nothing and reaches the entry through its self argument.
	BreakLines(
		m_TextStream, m_LineBreaks, m_nRecalculateBreaksIndex, kTextIndent, GetWide() - 2 - scrollWide,
		[](void* self, char16_t ch) { return static_cast<TextEntry*>(self)->CharWidth(ch); }, this);
	m_bInsertedSinceBreaks = false;
	// The number of lines may have changed, and the bar's range depends on it.
	LayoutVerticalScrollBarSlider();
}

void TextEntry::LayoutVerticalScrollBarSlider()
{
	if (!m_bVerticalScrollbar || !m_pScrollBar)
		return;
	int left, top, right, bottom;
	GetInset(left, top, right, bottom);
	const int wide = GetWide();
	const int tall = GetTall();
	const int scrollWide = m_pScrollBar->GetWide();
	// The sums are made in long long and saturated, so extreme sizes or insets cannot overflow.
	m_pScrollBar->SetBounds(SatAdd(wide, -static_cast<long long>(right) - scrollWide), top, scrollWide,
							SatAdd(tall, -static_cast<long long>(top) - bottom));
	const int visible = tall / (FontTall() + 1);
	const int lines = m_LineBreaks.Count();
	// All lines fit: the bar stays visible but disabled, and its value goes back to the top.
	if (visible >= lines)
	{
		m_pScrollBar->SetEnabled(false);
		m_pScrollBar->SetRange(0, lines);
		m_pScrollBar->SetRangeWindow(lines);
		m_pScrollBar->SetValue(0);
		return;
	}
	m_pScrollBar->SetRange(0, lines);
	m_pScrollBar->SetRangeWindow(visible);
	m_pScrollBar->SetEnabled(true);
	m_pScrollBar->SetButtonStep(1);
	const int caretLine = GetCursorLine();
	int value = m_pScrollBar->GetValue();
	if (caretLine < value)
		value = caretLine;
	else if (caretLine >= value + visible)
		value = caretLine - visible + 1;
	m_pScrollBar->SetValue(value);
}

void TextEntry::PerformLayout()
{
	RecalculateLineBreaks();
	// RecalculateLineBreaks returns early for text of one line without placing the bar, so it is
	// placed here as well.
	if (m_bVerticalScrollbar)
		LayoutVerticalScrollBarSlider();
	Repaint();
}

void TextEntry::OnSizeChanged(int newWide, int newTall)
{
	InvalidateLayout();
	ResetLineBreaks();
	if (newWide > m_nDrawWidth)
	{
		// Wider: the view slides back left as far as the caret still fits.
		while (m_nCurrentStartIndex > 0)
		{
			// Tries one character further left and takes the step back if the caret no longer
			// fits. The limit is the same as in ScrollRight, so the two agree on what fits.
			--m_nCurrentStartIndex;
			int cx, cy;
			CursorToPixelSpace(m_nCursorPos, cx, cy);
			if (cx >= newWide - 1)
			{
				++m_nCurrentStartIndex;
				break;
			}
		}
	}
	// Kept so that the next size change can tell growing from shrinking.
	m_nDrawWidth = newWide;
	InvalidateLayout();
}

void TextEntry::SetToFullHeight()
{
	// The line count used below must be up to date, so the layout comes before the resize. With a
	// font 15 tall, 4 lines give 16 * 4 + 3 = 67 pixels.
	InvalidateLayout(true);
	SetSize(GetWide(), Saturate((static_cast<long long>(FontTall()) + 1) * m_LineBreaks.Count() + 3));
	InvalidateLayout(true);
}

void TextEntry::SetToFullWidth()
{
	if (m_bMultiline)
		return;
	InvalidateLayout(true);
	// Summed in long long and saturated at the end, so very long text cannot overflow. Three
	// letters of 8 pixels give 6 + 24 = 30.
	long long wide = 6;
	for (int i = 0; i < m_TextStream.Count(); ++i)
		wide += CharWidth(m_TextStream[i]);
	SetSize(Saturate(wide), FontTall() + 4);
	InvalidateLayout(true);
}
} // namespace panex

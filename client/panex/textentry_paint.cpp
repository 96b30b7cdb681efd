// TextEntry: drawing the text, the selection, the caret, the composition of
// an input method and its language indicator.
#include <algorithm>

#include "client/panex/textentry.h"
#include "client/panex/textlines.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
namespace
{
constexpr int kTextentryPaintTextIndent = 3;
} // namespace

int TextEntry::DrawChar(char16_t ch, HFont font, int index, int x, int y)
{
	if (IsControlChar(ch))
		return 0;
	ISurface* surface = GetSurface();
	const char16_t shown = m_bHideText ? u'*' : ch;
	int a, b, c;
	surface->GetCharABCWidths(font, shown, a, b, c);
	const int wide = a + b + c;
	int start, end;
	const bool selected = GetSelectedRange(start, end) && index >= start && index < end;
	if (selected)
	{
		const PanelHandle focus = GetInput()->GetFocus();
		const bool focused =
			focus && (focus == GetPanelHandle() || GetPanelInterface()->HasParent(focus, GetPanelHandle()));
		surface->SetDrawColor(focused ? m_SelectionBgColor : m_OutOfFocusSelectionBgColor);
		surface->FillRect(x, y, x + wide, y + surface->GetFontTall(font) + 1);
		surface->SetTextColor(m_SelectionTextColor);
		m_bPaintedSelection = true;
	}
	else
	{
		// Past the selection's end the text goes on in the foreground colour.
		if (m_bPaintedSelection)
			m_PaintTextColor = GetFgColor();
		m_bPaintedSelection = false;
		surface->SetTextColor(m_PaintTextColor);
	}
	surface->SetTextFont(font);
	surface->SetTextPos(x, y);
	surface->PrintChar(shown);
	return wide;
}

bool TextEntry::DrawCursor(int x, int y)
{
	if (m_bCursorBlink)
		return false;
	int cx, cy;
	CursorToPixelSpace(m_nCursorPos, cx, cy);
	ISurface* surface = GetSurface();
	surface->SetDrawColor(m_CursorColor);
	surface->FillRect(cx, cy, cx + 1, cy + surface->GetFontTall(m_hFont));
	return true;
}

void TextEntry::PaintBackground()
{
	ISurface* surface = GetSurface();
	const int wide = GetWide();
	const int tall = GetTall();
	const bool enabled = IsEnabled();
	surface->SetDrawColor(enabled ? GetBgColor() : m_DisabledBgColor);
	surface->FillRect(0, 0, wide, tall);
	surface->SetTextFont(m_hFont);

	int x = m_nPixelsIndent + kTextentryPaintTextIndent;
	int y = GetYStart();
	IInput* input = GetInput();

	// The input method's language, unless it is English.
	char16_t code[11] = {0};
	m_nLangInset = 0;
	if (m_bAllowNonAsciiCharacters)
	{
		input->GetIMELanguageShortCode(code, sizeof(code));
		if (code[0] && !(code[0] == u'E' && code[1] == u'N' && code[2] == 0))
		{
			int codeWide = 0;
			for (const char16_t* p = code; *p; ++p)
				codeWide += surface->GetCharacterWidth(m_hSmallFont, *p);
			m_nLangInset = codeWide + 4;
			if (m_bDrawLanguageIDAtLeft)
				x += m_nLangInset;
		}
		else
			code[0] = 0;
	}
	const Color textColor = enabled ? GetFgColor() : m_DisabledTextColor;
	m_PaintTextColor = textColor;
	m_bPaintedSelection = false;

	// A composition in progress is drawn in the text at the caret for this paint only.
	int compositionLength = 0;
	while (m_bAllowNonAsciiCharacters && compositionLength < 255 && m_szComposition[compositionLength])
		++compositionLength;
	const int savedCursor = m_nCursorPos;
	const int compositionStart = std::min(m_nCursorPos, m_TextStream.Count());
	bool invert = false;
	if (compositionLength > 0)
	{
		m_TextStream.InsertCountBefore(compositionStart, compositionLength, m_szComposition);
		m_nCursorPos = compositionStart + compositionLength;
		invert = input->GetShouldInvertCompositionString();
	}

	int firstLine;
	const int start = GetStartDrawIndex(firstLine);
	const int length = m_TextStream.Count();

	// Text that does not fit, without scrolling and not being edited, ends in three dots.
	int drawEnd = length;
	bool dots = false;
	if (!m_bMultiline && !m_bHorizontalScrolling && !(HasFocus() && IsEditable()))
	{
		// The language indicator takes its width from the text's.
		const long long drawWidth = static_cast<long long>(m_nDrawWidth) - m_nLangInset;
		long long pen = kTextentryPaintTextIndent;
		int overflow = -1;
		for (int i = 0; i < length && overflow < 0; ++i)
		{
			const int charWide = CharWidth(m_TextStream[i]);
			if (pen + charWide > drawWidth)
				overflow = i;
			pen += charWide;
		}
		if (overflow >= 0)
		{
			const long long dotsWide = 3LL * CharWidth(u'.');
			long long shown = kTextentryPaintTextIndent;
			for (int i = 0; i < overflow; ++i)
				shown += CharWidth(m_TextStream[i]);
			drawEnd = overflow;
			while (drawEnd > 0 && shown + dotsWide > drawWidth)
				shown -= CharWidth(m_TextStream[--drawEnd]);
			if (length - drawEnd < 3)
				drawEnd = std::max(length - 3, 0);
			dots = true;
		}
	}

	int next = firstLine;
	int i = start;
	for (; i < drawEnd; ++i)
	{
		for (; m_bMultiline && next < m_LineBreaks.Count() - 1 && m_LineBreaks[next] == i; ++next)
			AddAnotherLine(x, y);
		// Lines below the panel would be cut away.
		if (y >= tall)
			break;
		const char16_t ch = m_TextStream[i];
		const bool composing =
			compositionLength > 0 && i >= compositionStart && i < compositionStart + compositionLength;
		if (!composing)
		{
			x += DrawChar(ch, m_hFont, i, x, y);
			continue;
		}
		const int charWide = CharWidth(ch);
		if (invert)
		{
			surface->SetDrawColor(textColor);
			surface->FillRect(x, 0, x + charWide, tall);
		}
		const Color ink = invert ? GetBgColor() : textColor;
		surface->SetTextColor(ink);
		surface->SetTextPos(x, y);
		surface->PrintChar(ch);
		surface->SetDrawColor(ink);
		surface->FillRect(x, tall - 2, x + charWide, tall - 1);
		x += charWide;
	}
	if (dots)
	{
		for (int dot = 0; dot < 3; ++dot)
			x += DrawChar(u'.', m_hFont, -1, x, y);
	}

	if (enabled && IsEditable() && HasFocus())
		DrawCursor(x, y);
	if (compositionLength > 0)
	{
		int screenX = x, screenY = y;
		LocalToScreen(screenX, screenY);
		input->SetCandidateWindowPos(screenX, screenY);
		m_TextStream.RemoveMultiple(compositionStart, compositionLength);
		m_nCursorPos = savedCursor;
	}
	if (code[0] && HasFocus())
		DrawLanguageIndicator(code, m_nLangInset);
}

void TextEntry::DrawLanguageIndicator(const char16_t* code, int codeWide)
{
	ISurface* surface = GetSurface();
	const int x = m_bDrawLanguageIDAtLeft ? 0 : GetWide() - m_nLangInset;
	const Color textColor = IsEnabled() ? GetFgColor() : m_DisabledTextColor;
	surface->SetDrawColor(textColor);
	surface->FillRect(x, 2, x + codeWide - 2, GetTall() - 2);
	m_PaintTextColor = GetBgColor();
	m_PaintTextColor[3] = 255;
	m_bPaintedSelection = false;
	const int y = GetYStart();
	int pen = x + 1;
	for (const char16_t* p = code; *p; ++p)
		pen += DrawChar(*p, m_hSmallFont, -1, pen, y);
}
} // namespace panex

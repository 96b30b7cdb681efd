// TextImage: the text, its word wrap, its measures and its painting.
#include <cwctype>

#include <algorithm>
#include <cstring>

#include "client/panex/image.h"
#include "client/panex/saturate.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
namespace
{
constexpr int kDefaultDrawWidth = 5000;
// Line measures stop here, so no sum of widths can overflow.
constexpr int kMaxLineWidth = 32768;

bool IsSpace(char16_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }
bool IsControl(char16_t c) { return std::iswcntrl(static_cast<wint_t>(c)) != 0; }

// The width of the line that starts at p, up to the next recorded break,
// '\n' or the end; colour codes take no room and the sum stops at 32768.
int MeasureLine(ISurface* surface, HFont font, const char16_t* p, const char16_t* nextBreak)
{
	int width = 0;
	for (; *p && *p != u'\n' && p != nextBreak && width < kMaxLineWidth; ++p)
	{
		if (*p == u'%')
		{
			if (!*++p)
				break;
			continue;
		}
		width = std::min(width + std::max(surface->GetCharacterWidth(font, *p), 0), kMaxLineWidth);
	}
	return width;
}
} // namespace

TextImage::TextImage(const char* text)
{
	Init();
	SetText(text);
}

TextImage::TextImage(const char16_t* text)
{
	Init();
	SetText(text);
}

void TextImage::Init()
{
	m_pText = nullptr;
	m_nBufferSize = 0;
	m_nTextLength = 0;
	m_hFont = kInvalidFont;
	m_nDrawWidth = 0;
	m_nTokenIndex = kInvalidLocalizeStringIndex;
	m_bWrap = false;
	m_nHAlign = kAlignLeft;
	m_nVAlign = kAlignTop;
	m_bDrawBox = false;
}

TextImage::~TextImage() { delete[] m_pText; }

void TextImage::SetText(const char16_t* text)
{
	if (!text)
		text = u"";
	size_t length = 0;
	while (text[length])
		++length;
	// Lengths past 32-bit range cannot be held; such a text is cut.
	length = std::min<size_t>(length, 0x7FFFFFFE);
	const int32_t newLength = static_cast<int32_t>(length);
	if (newLength >= m_nBufferSize)
	{
		char16_t* buffer = new char16_t[newLength + 1];
		memcpy(buffer, text, length * sizeof(char16_t));
		delete[] m_pText;
		m_pText = buffer;
		m_nBufferSize = newLength + 1;
	}
	else
		memmove(m_pText, text, length * sizeof(char16_t));
	m_pText[length] = 0;
	m_nTextLength = newLength;
	m_LineBreaks.RemoveAll();
	RecalculateNewLinePositions();
}

void TextImage::SetText(const char* text)
{
	if (!text)
		text = "";
	ILocalize* localize = GetLocalize();
	if (text[0] == '#')
	{
		m_nTokenIndex = localize->FindIndex(text + 1);
		if (m_nTokenIndex != kInvalidLocalizeStringIndex)
		{
			SetText(localize->GetValueByIndex(m_nTokenIndex));
			return;
		}
	}
	char16_t wide[1024];
	localize->ConvertNarrowToWide(text, wide, sizeof(wide));
	SetText(wide);
}

void TextImage::GetText(char16_t* buffer, int bufferBytes)
{
	const int units = bufferBytes / static_cast<int>(sizeof(char16_t));
	if (!buffer || units < 1)
		return;
	const int n = std::min(m_nTextLength, units - 1);
	memcpy(buffer, m_pText, static_cast<size_t>(n) * sizeof(char16_t));
	buffer[n] = 0;
}

void TextImage::GetText(char* buffer, int bufferBytes)
{
	GetLocalize()->ConvertWideToNarrow(m_pText, buffer, bufferBytes);
}

void TextImage::GetUnlocalizedText(char* buffer, int bufferBytes)
{
	if (m_nTokenIndex == kInvalidLocalizeStringIndex)
	{
		GetText(buffer, bufferBytes);
		return;
	}
	if (!buffer || bufferBytes < 1)
		return;
	const char* name = GetLocalize()->GetNameByIndex(m_nTokenIndex);
	buffer[0] = '#';
	int n = 1;
	for (; n < bufferBytes - 1 && name && name[n - 1]; ++n)
		buffer[n] = name[n - 1];
	buffer[std::min(n, bufferBytes - 1)] = 0;
}

void TextImage::SetSize(int wide, int tall)
{
	Image::SetSize(wide, tall);
	m_nDrawWidth = wide;
	RecalculateNewLinePositions();
}

void TextImage::SetDrawWidth(int width)
{
	m_nDrawWidth = width;
	RecalculateNewLinePositions();
}

void TextImage::RecalculateNewLinePositions()
{
	m_LineBreaks.RemoveAll();
	if (!m_hFont || !m_pText)
		return;
	ISurface* surface = GetSurface();
	const long long limit = m_nDrawWidth ? m_nDrawWidth : kDefaultDrawWidth;
	long long lineWidth = 0;
	char16_t* wordStart = m_pText;
	char16_t* lineStart = m_pText;
	bool inWord = false;
	bool blankLine = true;
	bool wordBeganBlank = true;

	char16_t* p = m_pText;
	// A leading line break does not start the text with an empty line.
	if (*p == u'\r' || *p == u'\n')
		++p;
	for (; *p; ++p)
	{
		char16_t c = *p;
		if (c == u'%')
		{
			// The code letter: r, g, b and y take no room; any other is measured.
			++p;
			if (!*p)
				break;
			c = *p;
			if (c == u'r' || c == u'g' || c == u'b' || c == u'y')
				continue;
		}
		// Hotkey markers take no room ("&&" one '&'s): labels are sized to their
		// content, which leaves the marker out, and would otherwise push their
		// last character onto a line of its own.
		if (c == u'&')
		{
			if (p[1] != u'&')
				continue;
			++p;
		}
		if (!IsSpace(c) && !inWord)
		{
			wordStart = p;
			inWord = true;
			wordBeganBlank = blankLine;
		}
		else if (IsSpace(c))
			inWord = false;

		const int w = surface->GetCharacterWidth(m_hFont, c);
		if (!IsControl(c))
			blankLine = false;
		if (lineWidth + w <= limit && c != u'\r' && c != u'\n')
		{
			lineWidth += w;
			continue;
		}

		inWord = false;
		blankLine = true;
		lineWidth = 0;
		if (c == u'\r' || c == u'\n')
			continue;
		// A word longer than a line breaks inside itself, any other moves whole to
		// the next line. A word that began before this line (only white space
		// followed it onto the line, and that space does not fit) breaks where it
		// is, or the scan would go back to it for ever.
		if (wordBeganBlank || wordStart <= lineStart)
			m_LineBreaks.AddToTail(p);
		else
		{
			m_LineBreaks.AddToTail(wordStart);
			p = wordStart;
		}
		// Scanning goes on after the break character, which this line's width leaves out.
		lineStart = p;
	}
}

void TextImage::GetTextSize(int& wide, int& tall)
{
	wide = tall = 0;
	if (!m_hFont)
		return;
	if (m_bWrap)
		RecalculateNewLinePositions();
	ISurface* surface = GetSurface();
	const int lineTall = surface->GetFontTall(m_hFont);
	long long textTall = lineTall;
	int lineWidth = 0;
	int widest = 0;
	int next = 0;
	auto endLine = [&]
	{
		textTall += lineTall;
		widest = std::max(widest, lineWidth);
		lineWidth = 0;
	};
	const char16_t* end = m_pText + m_nTextLength;
	for (const char16_t* p = m_pText; p < end; ++p)
	{
		// The hotkey marker is left out and the character it marks measured.
		if (*p == u'&' && p + 1 < end)
			++p;
		int a, b, c;
		surface->GetCharABCWidths(m_hFont, *p, a, b, c);
		lineWidth = std::min(lineWidth + std::max(a + b + c, 0), kMaxLineWidth);
		if (*p == u'\n')
			endLine();
		if (m_bWrap)
		{
			while (next < m_LineBreaks.Count() && m_LineBreaks[next] < p)
				++next;
			if (next < m_LineBreaks.Count() && m_LineBreaks[next] == p)
				endLine();
		}
	}
	wide = std::max(widest, lineWidth);
	tall = Saturate(textTall);
}

bool TextImage::CodeColor(char16_t code, Color& color) const
{
	static const struct
	{
		char16_t code;
		Color color;
	} kCodes[] = {{u'r', Color(255, 0, 0, 255)},
				  {u'g', Color(0, 255, 0, 255)},
				  {u'b', Color(0, 0, 255, 255)},
				  {u'y', Color(255, 255, 0, 255)}};
	for (const auto& entry : kCodes)
		if (entry.code == code)
		{
			color = entry.color;
			return true;
		}
	if (code != u'0')
		return false;
	color = m_Color;
	color[3] = 255;
	return true;
}

void TextImage::Paint()
{
	RecalculateNewLinePositions();
	ISurface* surface = GetSurface();
	int wide, tall, screenWide, screenTall;
	GetSize(wide, tall);
	surface->GetScreenSize(screenWide, screenTall);
	wide = std::min(wide, screenWide);
	tall = std::min(tall, screenTall);
	if (!m_pText || !m_pText[0] || !m_hFont)
		return;

	Color color = m_Color;
	color[3] = 255;
	SetTextColor(color);
	SetTextFont(m_hFont);
	const int lineTall = surface->GetFontTall(m_hFont);
	const int margin = lineTall / 4;

	// The lines, the first line's width and the widest: colour codes take no
	// room, nor a space at a break or just before one.
	const int breakCount = m_LineBreaks.Count();
	long long lines = 1 + breakCount;
	int firstWide = 0, widest = 0, lineWidth = 0;
	bool firstLine = true;
	auto endLine = [&]
	{
		if (firstLine)
			firstWide = lineWidth;
		firstLine = false;
		widest = std::max(widest, lineWidth);
		lineWidth = 0;
	};
	{
		int next = 0;
		for (const char16_t* p = m_pText; *p; ++p)
		{
			if (next < breakCount && m_LineBreaks[next] <= p)
			{
				++next;
				endLine();
			}
			if (*p == u'%')
			{
				if (!*++p)
					break;
				continue;
			}
			if (*p == u'\n')
			{
				++lines;
				endLine();
				continue;
			}
			const bool atBreak = next > 0 && m_LineBreaks[next - 1] == p;
			const bool beforeBreak = next < breakCount && m_LineBreaks[next] == p + 1;
			if (*p == u' ' && (atBreak || beforeBreak))
				continue;
			lineWidth = std::min(lineWidth + std::max(surface->GetCharacterWidth(m_hFont, *p), 0), kMaxLineWidth);
		}
	}
	endLine();

	// Widths are at most the screen's and a line's at most 32768: no sum overflows.
	auto alignX = [&](int lineWide)
	{
		switch (m_nHAlign)
		{
		case kAlignCenter:
			return (wide - lineWide) / 2;
		case kAlignRight:
			return wide - lineWide;
		default:
			return 0;
		}
	};
	const long long textTall = lines * lineTall;
	int y = 0;
	if (m_nVAlign == kAlignCenter)
		y = Saturate((tall - textTall) / 2);
	else if (m_nVAlign == kAlignBottom)
		y = Saturate(tall - textTall);

	if (m_bDrawBox)
	{
		const int boxX = alignX(widest);
		SetDrawColor(0, 0, 0, 140);
		FillRect(boxX - margin, SatAdd(y, -margin), boxX + widest + margin, Saturate(y + textTall + margin));
	}

	// A new line is aligned on the width of what follows its first character.
	int next = 0;
	auto nextBreak = [&] { return next < breakCount ? m_LineBreaks[next] : nullptr; };
	int x = alignX(firstWide);
	bool code = false;
	for (const char16_t* p = m_pText; *p; ++p)
	{
		char16_t c = *p;
		if (code)
		{
			code = false;
			Color codeColor;
			if (CodeColor(c, codeColor))
				SetTextColor(codeColor);
			continue;
		}
		if (c == u'\r')
			continue;
		if (c == u'\n')
		{
			y = SatAdd(y, lineTall);
			x = alignX(MeasureLine(surface, m_hFont, p + 1, nextBreak()));
			continue;
		}
		if (c == u'%')
		{
			code = true;
			continue;
		}
		// A single '&' marks the hotkey; "&&" is one '&'.
		if (c == u'&')
		{
			if (p[1] != u'&')
				continue;
			++p;
		}
		// "<=": a break recorded on a skipped character takes effect at the next one.
		if (next < breakCount && m_LineBreaks[next] <= p)
		{
			y = SatAdd(y, lineTall);
			++next;
			x = alignX(MeasureLine(surface, m_hFont, p + 1, nextBreak()));
		}
		if (c != u' ')
			PrintChar(x, y, c);
		x = SatAdd(x, surface->GetCharacterWidth(m_hFont, c));
	}
}
} // namespace panex

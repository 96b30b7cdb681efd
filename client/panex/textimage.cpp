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

// One walk over the text as it is drawn, shared by painting and measuring so
// that what is measured is what is drawn: the visitor hears each character
// that takes room (Char), each colour code letter (Code) and each line start
// after the first (NewLine). Colour codes and single '&' markers take no room;
// a space that begins a wrapped line, or ends one, neither.
template <class Visitor> void WalkText(const char16_t* text, char16_t* const* breaks, int breakCount, Visitor& visitor)
{
	int next = 0;
	bool code = false;
	for (const char16_t* p = text; *p; ++p)
	{
		char16_t c = *p;
		if (code)
		{
			code = false;
			visitor.Code(c);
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
		if (next < breakCount && breaks[next] <= p)
		{
			++next;
			visitor.NewLine();
			if (c == u' ')
				continue;
		}
		switch (c)
		{
		case u'%':
			code = true;
			continue;
		case u'\r':
			continue;
		case u'\n':
			visitor.NewLine();
			continue;
		case u' ':
			if (next < breakCount && breaks[next] == p + 1)
				continue;
			break;
		default:
			break;
		}
		visitor.Char(c);
	}
}

// Widths of the lines, first to last.
struct LineMeasure
{
	ISurface* surface;
	HFont font;
	bool abc;
	CUtlVector<int>& widths;
	int width = 0;

	void Char(char16_t c)
	{
		int w;
		if (abc)
		{
			int a, b, cw;
			surface->GetCharABCWidths(font, c, a, b, cw);
			w = a + b + cw;
		}
		else
			w = surface->GetCharacterWidth(font, c);
		width = std::min(width + std::max(w, 0), kMaxLineWidth);
	}
	void Code(char16_t) {}
	void NewLine()
	{
		widths.AddToTail(width);
		width = 0;
	}
	void Finish() { NewLine(); }
};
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
		// Hotkey markers take no room; "&&" is one '&'.
		if (c == u'&')
		{
			if (p[1] != u'&')
				continue;
			++p;
		}
		const bool space = IsSpace(c);
		if (!space && !inWord)
		{
			wordStart = p;
			inWord = true;
			wordBeganBlank = blankLine;
		}
		else if (space)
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
		if (c == u'\r' || c == u'\n')
		{
			lineWidth = 0;
			continue;
		}
		// A word longer than a line breaks inside itself, a space that does not
		// fit breaks where it is, any other word moves whole to the next line.
		char16_t* breakAt = (wordBeganBlank || space) ? p : wordStart;
		m_LineBreaks.AddToTail(breakAt);
		p = breakAt;
		// The character that begins the new line counts in it, unless it is the
		// space the line broke at, which is not drawn.
		lineWidth = IsSpace(*p) ? 0 : surface->GetCharacterWidth(m_hFont, *p);
		if (*p != u' ')
			blankLine = false;
		if (!IsSpace(*p))
		{
			wordStart = p;
			inWord = true;
			wordBeganBlank = true;
		}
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
	m_LineWidths.RemoveAll();
	LineMeasure measure{surface, m_hFont, true, m_LineWidths};
	WalkText(m_pText, m_bWrap ? m_LineBreaks.Base() : nullptr, m_bWrap ? m_LineBreaks.Count() : 0, measure);
	measure.Finish();
	for (int i = 0; i < m_LineWidths.Count(); ++i)
		wide = std::max(wide, m_LineWidths[i]);
	tall = Saturate(static_cast<long long>(surface->GetFontTall(m_hFont)) * m_LineWidths.Count());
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

	m_LineWidths.RemoveAll();
	LineMeasure measure{surface, m_hFont, false, m_LineWidths};
	WalkText(m_pText, m_LineBreaks.Base(), m_LineBreaks.Count(), measure);
	measure.Finish();
	const int lines = m_LineWidths.Count();
	int widest = 0;
	for (int i = 0; i < lines; ++i)
		widest = std::max(widest, m_LineWidths[i]);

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
	const long long textTall = static_cast<long long>(lines) * lineTall;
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

	struct Draw
	{
		TextImage& image;
		ISurface* surface;
		const CUtlVector<int>& widths;
		decltype(alignX)& align;
		int lineTall;
		int line = 0;
		int x;
		int y;

		void Char(char16_t c)
		{
			if (c != u' ')
				image.PrintChar(x, y, c);
			x = SatAdd(x, surface->GetCharacterWidth(image.m_hFont, c));
		}
		void Code(char16_t c)
		{
			Color codeColor;
			if (image.CodeColor(c, codeColor))
				image.SetTextColor(codeColor);
		}
		void NewLine()
		{
			y = SatAdd(y, lineTall);
			++line;
			x = align(line < widths.Count() ? widths[line] : 0);
		}
	} draw{*this, surface, m_LineWidths, alignX, lineTall, 0, alignX(m_LineWidths[0]), y};
	WalkText(m_pText, m_LineBreaks.Base(), m_LineBreaks.Count(), draw);
}
} // namespace panex

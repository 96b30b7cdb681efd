#pragma once
// Drawables that are not panels: Image, the base that offsets every drawing
// operation by the image's position, and TextImage, one line or block of text
// with word wrap, alignment, colour codes, hotkey markers and localisation.
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "platform/engine/panex/iimage.h"

namespace panex
{
class Image : public IImage
{
public:
	Image();

	void Paint() override = 0;
	void SetPos(int x, int y) override;
	void GetContentSize(int& wide, int& tall) override { GetSize(wide, tall); }
	void GetSize(int& wide, int& tall) override;
	void SetSize(int wide, int tall) override;
	void SetColor(Color color) override;
	~Image() override = default;

	virtual void GetPos(int& x, int& y);
	// Sets the drawing colour only; nothing is stored.
	virtual void SetBkColor(Color color) { SetDrawColor(color); }
	virtual Color GetColor() { return m_Color; }

	// The surface's drawing operations, every coordinate offset by the position.
	virtual void SetDrawColor(int r, int g, int b, int a);
	virtual void SetDrawColor(Color color);
	virtual void FillRect(int x0, int y0, int x1, int y1);
	virtual void OutlineRect(int x0, int y0, int x1, int y1);
	virtual void DrawLine(int x0, int y0, int x1, int y1);
	// Offsets the caller's arrays in place, then draws.
	virtual void DrawPolyLine(int* xs, int* ys, int count);
	virtual void SetTextFont(HFont font);
	virtual void SetTextColor(int r, int g, int b, int a);
	virtual void SetTextColor(Color color);
	virtual void SetTextPos(int x, int y);
	virtual void PrintText(int x, int y, const char16_t* text, int length);
	virtual void PrintText(const char16_t* text, int length);
	virtual void PrintChar(int x, int y, char16_t ch);
	virtual void PrintChar(char16_t ch);
	virtual void SetTexture(int id);
	// Not offset: the coordinates go to the surface as they are.
	virtual void DrawTexturedRect(int x0, int y0, int x1, int y1);

protected:
	int32_t m_nPosX;
	int32_t m_nPosY;
	int32_t m_nWide;
	int32_t m_nTall;
	Color m_Color;
};

// Markup: '&' marks the next character as the hotkey ("&&" shows one '&');
// '%r', '%g', '%b', '%y' switch to red, green, blue, yellow and '%0' back to
// the image's colour; '\n' breaks the line. A narrow text beginning with '#'
// is a localisation token.
class TextImage : public Image
{
public:
	enum
	{
		kAlignLeft = 0,
		kAlignCenter = 1,
		kAlignRight = 2,
		kAlignTop = 0,
		kAlignBottom = 2,
	};

	explicit TextImage(const char* text);
	explicit TextImage(const char16_t* text);
	~TextImage() override;

	void Paint() override;
	void GetContentSize(int& wide, int& tall) override { GetTextSize(wide, tall); }
	void SetSize(int wide, int tall) override;

	virtual void SetText(const char16_t* text);
	virtual void SetText(const char* text);
	// Both always terminate inside the buffer; sizes are in bytes.
	virtual void GetText(char16_t* buffer, int bufferBytes);
	virtual void GetText(char* buffer, int bufferBytes);
	// '#' and the token name when the text came from a token, else the text.
	virtual void GetUnlocalizedText(char* buffer, int bufferBytes);
	virtual int32_t GetUnlocalizedTextSymbol() { return m_nTokenIndex; }
	virtual void SetFont(HFont font) { m_hFont = font; }
	virtual HFont GetFont() { return m_hFont; }
	// The size the text needs: the widest line by the lines. A hotkey marker
	// takes no room; colour codes are measured as they are written.
	virtual void GetTextSize(int& wide, int& tall);

	// The width lines wrap at; 0 means 5000 pixels.
	void SetDrawWidth(int width);
	int GetDrawWidth() const { return m_nDrawWidth; }
	// Whether the content size follows the wrapped lines (painting always wraps).
	void SetWrap(bool state) { m_bWrap = state; }
	void SetHorizontalAlignment(int alignment) { m_nHAlign = alignment; }
	void SetVerticalAlignment(int alignment) { m_nVAlign = alignment; }
	// A translucent black box behind the text, a quarter of the font height wider on every side.
	void SetDrawBox(bool state) { m_bDrawBox = state; }
	const char16_t* GetTextPointer() const { return m_pText; }
	int GetTextLength() const { return m_nTextLength; }
	int GetLineBreakCount() const { return m_LineBreaks.Count(); }
	// Index into the text of the character that begins wrapped line i + 1.
	int GetLineBreakOffset(int i) const { return static_cast<int>(m_LineBreaks[i] - m_pText); }
	void RecalculateNewLinePositions();

private:
	TextImage(const TextImage&) = delete;
	TextImage& operator=(const TextImage&) = delete;
	void Init();
	// The colour a code letter after '%' switches to; false for a letter that is no code.
	bool CodeColor(char16_t code, Color& color) const;

	char16_t* m_pText;
	// Capacity in characters, terminator included, and length.
	int32_t m_nBufferSize;
	int32_t m_nTextLength;
	HFont m_hFont;
	int32_t m_nDrawWidth;
	int32_t m_nTokenIndex;
	bool m_bWrap;
	CUtlVector<char16_t*> m_LineBreaks;
	int32_t m_nHAlign;
	int32_t m_nVAlign;
	bool m_bDrawBox;
};
} // namespace panex

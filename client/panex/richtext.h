#pragma once
// A read-only, word-wrapped, scrolling text view whose text carries colour
// changes at any character: fed by appending, it drops its oldest half when
// over its limit, so it serves as a log; a view scrolled to the bottom stays
// there as text arrives. Text can be selected and copied.
#include <cstdint>
#include <memory>
#include <string>

#include "client/panex/panel.h"

namespace panex
{
class Menu;
class ScrollBar;

class RichText : public Panel
{
	PANEX_DECLARE_CLASS(RichText, Panel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<RichText>& map);

	RichText(Panel* parent, const char* panelName);
	~RichText() override;

	void OnSizeChanged(int newWide, int newTall) override;
	bool RequestInfo(KeyValues* outputData) override;
	void SetFgColor(Color color) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void ApplySettings(KeyValues* inResourceData) override;
	void GetSettings(KeyValues* outResourceData) override;
	const char* GetDescription() override;
	void OnMouseCaptureLost() override;
	void OnSetFocus() override { Repaint(); }
	void OnKillFocus() override;
	void OnThink() override;
	void OnCursorMoved(int x, int y) override;
	void OnMousePressed(MouseCode code) override;
	void OnMouseDoublePressed(MouseCode code) override;
	void OnMouseReleased(MouseCode code) override;
	void OnMouseWheeled(int delta) override;
	void OnKeyCodeTyped(KeyCode code) override;
	void OnMouseFocusTicked() override {}
	void PaintBackground() override;
	void PerformLayout() override { Repaint(); }

	// Copies the selection; the text stays (the view is read-only).
	virtual void CutSelected();
	virtual void CopySelected();
	virtual void SetText(const char16_t* text);
	virtual void OnSliderMoved() { Repaint(); }

	void SetText(const char* text);
	// Appends; '\r' is left out.
	void InsertString(const char16_t* text);
	void InsertString(const char* text);
	// Text appended from here on has this colour.
	void InsertColorChange(Color color);
	// Copies from offset and terminates; a buffer too small for a terminator is left alone.
	void GetText(int offset, char16_t* buffer, int bufferBytes);
	void SetFont(HFont font);
	void SetVerticalScrollbar(bool state);
	int GetNumLines() const { return m_LineBreaks.Count(); }

	// For owners and tests.
	int GetTextLength() const { return m_TextStream.Count(); }
	int GetMaximumCharCount() const { return m_nMaxCharCount; }
	void SetMaximumCharCount(int maxChars) { m_nMaxCharCount = maxChars; }
	int GetColorRunCount() const { return m_FormatStream.Count(); }
	// The colour of the character at the index.
	Color GetColorAt(int index) const;
	ScrollBar* GetScrollBar() { return m_pVertScrollBar; }
	bool GetSelectedRange(int& start, int& end);
	Menu* GetEditMenu();

private:
	struct ColorRun
	{
		Color color;
		int32_t textStreamIndex;
	};
	void ResetLineBreaks();
	void RecalculateLineBreaks();
	void LayoutVerticalScrollBarSlider();
	void DropFront();
	int CharWidth(char16_t ch);
	int LineTall();
	// The first character drawn and its line.
	int FirstDrawnIndex(int& firstLine);
	// The character under a point of the panel, as drawn.
	int PixelToCursorSpace(int x, int y);
	// The drawn line a character is on, or -1 when it is not drawn.
	int DrawnLineOf(int index);
	int RunAt(int index) const;
	void SelectWordAt(int index);
	void ReadTextFile(const char* fileName);
	void SetInitialText(const char* text);
	void OnSetText(const char16_t* text) { SetText(text); }

	CUtlVector<char16_t> m_TextStream;
	CUtlVector<int> m_LineBreaks;
	CUtlVector<ColorRun> m_FormatStream;
	bool m_bRecalcLineBreaks;
	int32_t m_nRecalculateBreaksIndex;
	bool m_bInvalidVerticalScrollbarSlider;
	int32_t m_nCursorPos;
	bool m_bMouseSelection;
	int32_t m_nSelect[2];
	int32_t m_nMaxCharCount;
	HFont m_hFont;
	Color m_SelectionColor;
	Color m_SelectionTextColor;
	int32_t m_nDrawOffsetX;
	int32_t m_nDrawOffsetY;
	ScrollBar* m_pVertScrollBar;
	HPanel m_hEditMenu;
	// The text the settings gave ("text", or the contents of "textfile"); none without.
	std::unique_ptr<char[]> m_pszInitialText;
};
} // namespace panex

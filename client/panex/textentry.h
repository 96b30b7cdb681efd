#pragma once
// The editable text field: single- or multi-line, a blinking caret and a
// selection, word wrap of multi-line text and horizontal scrolling of one line,
// an optional vertical scroll bar, hidden (password) text, a character limit,
// numeric-only input, one level of undo, the clipboard, an edit menu on the
// right button, and input-method (IME) composition with a candidate list.
// The text is 16-bit units; carriage returns never enter it.
#include <cstdint>

#include "client/panex/panel.h"
#include "client/panex/panelptr.h"

namespace panex
{
class Menu;
class ScrollBar;

class TextEntry : public Panel
{
	PANEX_DECLARE_CLASS(TextEntry, Panel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<TextEntry>& map);

	TextEntry(Panel* parent, const char* panelName);
	~TextEntry() override;

	void OnSizeChanged(int newWide, int newTall) override;
	bool RequestInfo(KeyValues* outputData) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void ApplySettings(KeyValues* inResourceData) override;
	void GetSettings(KeyValues* outResourceData) override;
	const char* GetDescription() override;
	void OnMouseCaptureLost() override;
	void OnSetFocus() override;
	void OnKillFocus() override;
	void OnCursorMoved(int x, int y) override;
	void OnCursorEntered() override;
	void OnCursorExited() override;
	void OnMousePressed(MouseCode code) override;
	void OnMouseDoublePressed(MouseCode code) override;
	void OnMouseReleased(MouseCode code) override;
	void OnMouseWheeled(int delta) override;
	void OnKeyCodeTyped(KeyCode code) override;
	void OnKeyTyped(char16_t unichar) override;
	void OnKeyFocusTicked() override;
	void OnMouseFocusTicked() override;
	void PaintBackground() override;
	void PerformLayout() override;

	// Sends no "TextChanged"; the caret goes to the start.
	virtual void SetText(const char* text);
	virtual void SetText(const char16_t* text);
	// Both always terminate inside the buffer; a buffer too small for a terminator is left alone.
	virtual void GetText(char16_t* buffer, int bufferBytes);
	virtual void GetText(char* buffer, int bufferBytes);
	virtual void GotoLeft();
	virtual void GotoRight();
	virtual void GotoUp();
	virtual void GotoDown();
	virtual void GotoWordRight();
	virtual void GotoWordLeft();
	virtual void GotoFirstOfLine();
	virtual void GotoEndOfLine();
	virtual void GotoTextStart();
	virtual void GotoTextEnd();
	virtual void InsertChar(char16_t ch);
	virtual void InsertString(const char16_t* text);
	virtual void InsertString(const char* text);
	virtual void Backspace();
	virtual void Delete();
	virtual void SelectNone();
	virtual void OpenEditMenu();
	virtual void CutSelected();
	virtual void CopySelected();
	virtual void Paste();
	virtual void OnLanguageChanged(int handle);
	virtual void OnConversionModeChanged(int handle);
	virtual void OnSentenceModeChanged(int handle);
	virtual void OnCompositionString(const char16_t* compString);
	virtual void ShowIMECandidates();
	virtual void HideIMECandidates();
	virtual void UpdateIMECandidates();
	virtual void DeleteSelected();
	virtual void Undo();
	virtual void SaveUndoState();
	virtual void SetFont(HFont font);
	virtual void SetTextHidden(bool state);
	virtual void SetEditable(bool state) { m_bEditable = state; }
	// Editable and enabled.
	virtual bool IsEditable();
	virtual void MoveCursor(int line, int pixelsAcross);
	virtual void SetDisabledBgColor(Color color) { m_DisabledBgColor = color; }
	virtual void SetMultiline(bool state) { m_bMultiline = state; }
	virtual void SetVerticalScrollbar(bool state);
	virtual void SetCatchEnterKey(bool state) { m_bCatchEnterKey = state; }
	virtual void SendNewLine(bool send) { m_bSendNewLines = send; }
	// -1 for no limit.
	virtual void SetMaximumCharCount(int maxChars) { m_nMaxCharCount = maxChars; }
	virtual int GetMaximumCharCount() { return m_nMaxCharCount; }
	virtual void SetAutoProgressOnHittingCharLimit(bool state) { m_bAutoProgressOnHittingCharLimit = state; }
	virtual void SetDropOldestLines(bool state) { m_bDropOldestLines = state; }
	virtual void RecalculateLineBreaks();
	virtual void LayoutVerticalScrollBarSlider();
	virtual void ResetCursorBlink();
	// Draws one character at (x, y); answers its width.
	virtual int DrawChar(char16_t ch, HFont font, int index, int x, int y);
	virtual bool DrawCursor(int x, int y);
	virtual void SetCharAt(char16_t ch, int index);
	// "TextChanged" to the action-signal targets.
	virtual void FireActionSignal();
	// False without a selection; else start <= end.
	virtual bool GetSelectedRange(int& start, int& end);
	virtual void CursorToPixelSpace(int cursorPos, int& cx, int& cy);
	virtual int PixelToCursorSpace(int cx, int cy);
	virtual void AddAnotherLine(int& cx, int& cy);
	virtual int GetYStart();
	virtual void SelectCheck();
	virtual void OnSetText(const char16_t* text) { SetText(text); }
	virtual void OnSliderMoved() { Repaint(); }
	// The first character drawn, and the first line shown; keeps the caret in view.
	virtual int GetStartDrawIndex(int& lineBreakIndexIndex);
	virtual void OnSetState(int state);

	void SetHorizontalScrolling(bool state) { m_bHorizontalScrolling = state; }
	void SetAllowNonAsciiCharacters(bool state) { m_bAllowNonAsciiCharacters = state; }
	void SetDrawLanguageIDAtLeft(bool state) { m_bDrawLanguageIDAtLeft = state; }
	void SetToFullHeight();
	void SetToFullWidth();
	int GetCursorLine();

	// For owners and tests.
	void SetNumericInputOnly(bool state) { m_bNumericInputOnly = state; }
	int GetTextLength() const { return m_TextStream.Count(); }
	int GetCursorPos() const { return m_nCursorPos; }
	int GetNumLines() const { return m_LineBreaks.Count(); }
	// Index into the text of the character that begins line i + 1 (999999 past the last).
	int GetLineBreak(int i) const { return m_LineBreaks[i]; }
	HFont GetFont() const { return m_hFont; }
	bool IsMultiline() const { return m_bMultiline; }
	bool IsTextHidden() const { return m_bHideText; }
	ScrollBar* GetVerticalScrollBar() { return m_pScrollBar; }
	Menu* GetEditMenu();
	Menu* GetIMECandidatesMenu();
	int GetHorizontalScrollStart() const { return m_nCurrentStartIndex; }

protected:
	// Copies at most bufferChars - 1 units from the text and terminates; nothing below one unit.
	void CopyText(char16_t* buffer, int bufferChars);
	// The whole text selected, the caret at its end; an empty text has no selection.
	void SelectAllText();
	// Where a text too long for the entry is cut when it does not scroll.
	void SetDrawWidth(int width) { m_nDrawWidth = width; }

private:
	// Width of a character as drawn: '*' for hidden text, nothing for control characters.
	int CharWidth(char16_t ch);
	int FontTall();
	// Index of the first line-break entry above the index.
	int FirstBreakAbove(int index) const;
	bool IsLineBreakIndex(int index) const;
	void ResetLineBreaks();
	void ScrollRight();
	void ScrollLeft();
	// The common end of a caret movement.
	void FinishMove();
	void DropOldestLines();
	void RemoveRange(int start, int end);
	void PasteFromClipboard();
	void DrawLanguageIndicator(const char16_t* code, int codeWide);
	void CreateEditMenu();
	// Recomputes the candidate page; false when the page holds nothing.
	bool CandidatePage(int& pageStart, int& pageSize, int& selected);
	void LabelCandidate(int itemID, int pageIndex, int candidate);
	void ToggleEnglish();

	CUtlVector<char16_t> m_TextStream;
	CUtlVector<char16_t> m_UndoTextStream;
	CUtlVector<int> m_LineBreaks;
	int32_t m_nCursorPos;
	bool m_bCursorAtLineEnd;
	bool m_bSavedCursorAtLineEnd;
	int32_t m_nUndoCursorPos;
	bool m_bCursorBlink;
	bool m_bHideText;
	bool m_bEditable;
	bool m_bMouseSelection;
	bool m_bMouseDragOutside;
	int32_t m_nNextBlinkTime;
	int32_t m_nBlinkRate;
	int32_t m_nSelect[2];
	int32_t m_nPixelsIndent;
	int32_t m_nMaxCharCount;
	HFont m_hFont;
	HFont m_hSmallFont;
	bool m_bDataChanged;
	bool m_bMultiline;
	bool m_bVerticalScrollbar;
	ScrollBar* m_pScrollBar;
	Color m_CursorColor;
	Color m_DisabledTextColor;
	// The text colour of the paint under way, and whether a selected character was drawn in it.
	Color m_PaintTextColor;
	bool m_bPaintedSelection = false;
	Color m_DisabledBgColor;
	Color m_SelectionBgColor;
	Color m_SelectionTextColor;
	Color m_OutOfFocusSelectionBgColor;
	Color m_FocusEdgeColor;
	int32_t m_nTopLine;
	int32_t m_nCurrentStartIndex;
	bool m_bHorizontalScrolling;
	bool m_bCatchEnterKey;
	bool m_bDropOldestLines;
	bool m_bSendNewLines;
	int32_t m_nDrawWidth;
	PanelPtr<Menu> m_pEditMenu;
	int32_t m_nRecalculateBreaksIndex;
	// Characters went in since the lines were last computed: the rewrap starts
	// at the first line any of them touched.
	bool m_bInsertedSinceBreaks = false;
	bool m_bNumericInputOnly;
	bool m_bAllowNonAsciiCharacters;
	bool m_bAutoProgressOnHittingCharLimit;
	char16_t m_szComposition[256];
	PanelPtr<Menu> m_pIMECandidates;
	int32_t m_hPreviousIME;
	bool m_bDrawLanguageIDAtLeft;
	int32_t m_nLangInset;
};
} // namespace panex

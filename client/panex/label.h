#pragma once
// A panel that shows text, with other images before or after it, aligned in
// one of nine positions; a hotkey marked with '&'; an associate control that
// takes the focus in its place; and dialog-variable placeholders ('%name%').
#include <cstdint>
#include <string>

#include "client/panex/panel.h"

namespace panex
{
class TextImage;

class Label : public Panel
{
	PANEX_DECLARE_CLASS(Label, Panel);

public:
	// Content alignments; value % 3 is the horizontal part, value / 3 the vertical.
	enum Alignment
	{
		a_northwest = 0,
		a_north,
		a_northeast,
		a_west,
		a_center,
		a_east,
		a_southwest,
		a_south,
		a_southeast,
	};

	static void DeclareMessages(PanelMessageMapBuilder<Label>& map);

	Label(Panel* parent, const char* panelName, const char* text);
	Label(Panel* parent, const char* panelName, const char16_t* text);
	~Label() override;

	bool RequestInfo(KeyValues* outputData) override;
	// Also the text image's colour.
	void SetFgColor(Color color) override;
	Panel* HasHotkey(char16_t key) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void ApplySettings(KeyValues* inResourceData) override;
	void GetSettings(KeyValues* outResourceData) override;
	const char* GetDescription() override;
	void OnMousePressed(MouseCode code) override;
	void Paint() override;
	void PerformLayout() override;
	void OnRequestFocus(PanelHandle subFocus, PanelHandle defaultPanel) override;

	virtual void SetText(const char16_t* text);
	virtual void SetText(const char* text);
	virtual void GetText(char16_t* buffer, int bufferBytes);
	virtual void GetText(char* buffer, int bufferBytes);
	virtual void GetContentSize(int& wide, int& tall);
	virtual void SetContentAlignment(Alignment alignment);
	virtual void SetTextInset(int xInset, int yInset);
	virtual void SetDisabledFgColor1(Color color) { m_DisabledFgColor1 = color; }
	virtual void SetDisabledFgColor2(Color color) { m_DisabledFgColor2 = color; }
	virtual Color GetDisabledFgColor1() { return m_DisabledFgColor1; }
	virtual Color GetDisabledFgColor2() { return m_DisabledFgColor2; }
	// 0 normal, 1 dull, 2 bright; the colour changes at the next scheme application.
	virtual void SetTextColorState(int state);
	virtual void SetFont(HFont font);
	virtual HFont GetFont();
	virtual void SetHotkey(char16_t key) { m_chHotkey = key; }
	virtual void SetAssociatedControl(Panel* control);
	virtual int AddImage(IImage* image, int preOffset);
	virtual void SetImageAtIndex(int index, IImage* image, int preOffset);
	virtual void SetImagePreOffset(int index, int preOffset);
	virtual IImage* GetImageAtIndex(int index);
	virtual int GetImageCount() { return m_Images.Count(); }
	virtual void ClearImages();
	virtual void SetImageBounds(int index, int x, int width);
	virtual TextImage* GetTextImage() { return m_pTextImage; }
	virtual void SetTextImageIndex(int index);
	virtual void SizeToContents();
	virtual void SetSize(int wide, int tall);
	virtual void SetBounds(int x, int y, int wide, int tall);
	virtual char16_t CalculateHotkey(const char16_t* text);
	virtual char16_t CalculateHotkey(const char* text);
	virtual void ComputeAlignment(int& x0, int& y0, int& x1, int& y1);
	virtual void OnSetText(KeyValues* params);
	// Fills rectangles dash long with gap between them, along the longer side.
	virtual void DrawDashedLine(int x0, int y0, int x1, int y1, int dashLength, int gapLength);
	virtual void OnHotkeyPressed();
	virtual void EnsureImageCapacity(int index);
	virtual void OnDialogVariablesChanged(KeyValues* variables);

	Alignment GetContentAlignment() const { return static_cast<Alignment>(m_nContentAlignment); }
	int GetTextColorState() const { return m_nTextColorState; }
	char16_t GetHotkey() const { return m_chHotkey; }
	// The associate when its handle still resolves, else null.
	Panel* GetAssociatedControl();
	bool IsWrapping() const { return m_bWrap; }
	void SetWrap(bool state);
	Color GetSelectedTextColor() const { return m_SelectedTextColor; }
	// The text image's size is left to its owner (layout and scheme leave it alone).
	void SetFixedTextImageSize(bool state) { m_bFixedTextImageSize = state; }

	// Alignment names as the settings key "textAlignment" spells them; -1 for none.
	static int AlignmentFromName(const char* name);
	static const char* AlignmentName(int alignment);

private:
	struct ImageEntry
	{
		IImage* m_pImage;
		int16_t m_nOffset;
		int16_t m_nXPos;
		int16_t m_nWidth;
	};
	void Init(TextImage* textImage);
	void FocusAssociate();
	void SetFontByName(const char* fontName);

	bool m_bFixedTextImageSize;
	int32_t m_nContentAlignment;
	TextImage* m_pTextImage;
	CUtlVector<ImageEntry> m_Images;
	int32_t m_nTextInsetX;
	int32_t m_nTextInsetY;
	Color m_DisabledFgColor1;
	Color m_DisabledFgColor2;
	Color m_SelectedTextColor;
	int32_t m_nTextImageIndex;
	int32_t m_nTextColorState;
	HPanel m_hAssociate;
	// An associate named by the settings, found among the siblings at the next paint.
	std::string m_pszAssociateName;
	// The scheme font named by the settings; empty means "Default".
	std::string m_pszFontName;
	char16_t m_chHotkey;
	bool m_bWrap;
};
} // namespace panex

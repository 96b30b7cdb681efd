#pragma once
// A HUD number in the large digit font with a label beside it, an optional
// glow over the number and an optional smaller second number.
#include "client/panex/panel.h"

class CHudNumericDisplay : public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudNumericDisplay, panex::Panel);

public:
	CHudNumericDisplay(panex::Panel* parent, const char* name);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudNumericDisplay>& vars);

	void SetNumber(int value) { m_iNumber = value; }
	void SetSecondNumber(int value) { m_iSecondNumber = value; }
	void SetShowNumber(bool state) { m_bShowNumber = state; }
	void SetShowSecondNumber(bool state) { m_bShowSecondNumber = state; }
	void SetIndentSmall(bool state) { m_bIndentSmall = state; }
	// Keeps at most 31 characters.
	void SetLabel(const char16_t* text);
	// The localisation of the token, or the fallback (which may be empty) without one.
	void SetLocalizedLabel(const char* token, const char* fallback);

	virtual void Reset() { m_flBlur = 0.0f; }
	virtual void DrawLabel();
	virtual void DrawNumber(panex::HFont font, int x, int y, int value);
	void Paint() override;

	int32_t m_iNumber = 0;
	int32_t m_iSecondNumber = 0;
	char16_t m_wszLabel[32] = {};
	bool m_bShowNumber = true;
	bool m_bShowSecondNumber = false;
	bool m_bIndentSmall = false;

	float m_flBlur = 0.0f;
	Color m_TextColor;
	Color m_Ammo2Color;
	panex::HFont m_hNumberFont = 0;
	panex::HFont m_hNumberGlowFont = 0;
	panex::HFont m_hSmallNumberFont = 0;
	panex::HFont m_hTextFont = 0;
	float text_xpos = 0, text_ypos = 0;
	float digit_xpos = 0, digit_ypos = 0;
	float digit2_xpos = 0, digit2_ypos = 0;

private:
	Color m_currentTextColor;
};

// Prints a text whole with the surface (the default drawing mode).
void HudPrintText(const char16_t* text);
// Prints the localisation of the token whole, or the fixed text without one.
void HudPrintLocalized(const char* token, const char* fallback);
// A narrow text as wide characters, cut to the room.
void HudWiden(const char* text, char16_t* out, int room);
// Widens the panel to the screen and lets it reach the bottom from where it stands.
void HudSpanScreenBelow(panex::Panel* panel);

#pragma once
// Number panels offered to HUD elements: a minutes-and-seconds timer in the
// numeric display's style, and a counter drawn with the "number_N" icons.
#include "client/hud/hud_numericdisplay.h"

struct CHudTexture;

class CHudBaseTimer : public CHudNumericDisplay
{
	PANEX_DECLARE_CLASS(CHudBaseTimer, CHudNumericDisplay);

public:
	CHudBaseTimer(panex::Panel* parent, const char* name);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudBaseTimer>& vars);
	void SetMinutes(int minutes) { m_iMinutes = minutes; }
	void SetSeconds(int seconds) { m_iSeconds = seconds; }
	void SetToPrimaryColor() { SetFgColor(m_TextColor); }
	void SetToSecondaryColor() { SetFgColor(m_FlashColor); }
	void Paint() override;

	int m_iMinutes = 0;
	int m_iSeconds = 0;
	float m_flAlphaOverride = 255.0f;
	Color m_FlashColor;
};

class CHudBitmapNumericDisplay : public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudBitmapNumericDisplay, panex::Panel);

public:
	CHudBitmapNumericDisplay(panex::Panel* parent, const char* name);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudBitmapNumericDisplay>& vars);
	void SetDisplayValue(int value) { m_iValue = value; }
	void SetShouldDisplayValue(bool state) { m_bDisplayValue = state; }
	void Paint() override;
	void PaintBackground() override;
	// Right-aligned at x; values of 100000 or more draw as 99999, negative ones as 0.
	virtual void PaintNumbers(int x, int y, int value, Color color, int minDigits = 1);

	int m_iValue = 0;
	bool m_bDisplayValue = true;
	float m_flAlphaOverride = 255.0f;
	Color m_TextColor;
	float m_flBlur = 0.0f;
	float digit_xpos = 0, digit_ypos = 0;
	float digit_height = 16;

private:
	CHudTexture* m_pNumbers[10] = {};
};

/*
 * Declares three HUD elements that each pair CHudElement with a panel base: two number displays
 * and one bar that paints itself. The health and battery displays call Reset from VidInit, while
 * the power bar calls it from Init and overrides no VidInit here.
 */
#pragma once
// The local player's condition: the health and suit armour numbers and the
// suit's auxiliary power bar with the devices that drain it.
#include "client/hud/hud.h"
#include "client/hud/hud_numericdisplay.h"

class CHudHealth : public CHudElement, public CHudNumericDisplay
{
	PANEX_DECLARE_CLASS(CHudHealth, CHudNumericDisplay);

public:
	explicit CHudHealth(const char* elementName);
	void Init() override;
	void VidInit() override { Reset(); }
	void Reset() override;
	void OnThink() override;
	void MsgFunc_Damage(CBitBufferReader& message);

	int m_iHealth = -1;
	int m_bitsDamage = 0;
};

class CHudBattery : public CHudNumericDisplay, public CHudElement
{
	PANEX_DECLARE_CLASS(CHudBattery, CHudNumericDisplay);

public:
	explicit CHudBattery(const char* elementName);
	void Init() override;
	void VidInit() override { Reset(); }
	void Reset() override;
	void OnThink() override;

	int m_iBat = -1;
	// Starts at 0 while m_iBat starts at -1, so the two differ until code sets them.
	int m_iNewBat = 0;
};

class CHudSuitPower : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudSuitPower, panex::Panel);

public:
	explicit CHudSuitPower(const char* elementName);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudSuitPower>& vars);
	void Init() override { Reset(); }
	void Reset() override;
	void OnThink() override;
	void Paint() override;

	// Starts at -1 rather than 0, as m_nSuitPowerLow does, so a first reading of 0 still compares
	// as a change.
	float m_flSuitPower = -1.0f;
	int m_nSuitPowerLow = -1;
	int m_iActiveSuitDevices = 0;

	Color m_AuxPowerColor;
	int m_iAuxPowerDisabledAlpha = 70;
	float m_flBarInsetX = 0, m_flBarInsetY = 0;
	float m_flBarWidth = 0, m_flBarHeight = 0;
	float m_flBarChunkWidth = 0, m_flBarChunkGap = 0;
	panex::HFont m_hTextFont = 0;
	float text_xpos = 0, text_ypos = 0;
	float text2_xpos = 0, text2_ypos = 0, text2_gap = 0;
};

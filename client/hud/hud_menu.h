#pragma once
// A text menu the server sends: plain lines and numbered items in a box at the
// left edge, vertically centred; the weapon-slot keys choose an item, which the
// server hears as "menuselect N".
#include <vector>

#include "client/hud/hud.h"
#include "client/panex/panel.h"

class CHudMenu : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudMenu, panex::Panel);

public:
	static constexpr int kMaxText = 512;

	explicit CHudMenu(const char* elementName);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudMenu>& vars);

	void Init() override;
	void VidInit() override {}
	void Reset() override;
	bool ShouldDraw() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnThink() override {}
	void Paint() override;

	bool IsMenuOpen() const { return m_bMenuDisplayed && m_bMenuTakesInput; }
	// Nothing for a slot the menu does not offer.
	void SelectMenuItem(int menuSlot);
	void MsgFunc_ShowMenu(CBitBufferReader& message);

	struct ProcessedLine
	{
		int menuitem; // 0 for a plain line
		int startchar;
		int length;
		int pixels;
		int height;
	};
	// Splits the wide text into lines and measures them.
	void ProcessText();

	char m_szMenuString[kMaxText] = {};
	char16_t m_szPrelocalisedMenuString[kMaxText] = {};
	std::vector<ProcessedLine> m_Processed;
	int m_nMaxPixels = 0;
	int m_nHeight = 0;
	bool m_bMenuDisplayed = false;
	bool m_bMenuTakesInput = false;
	int m_bitsValidSlots = 0;
	float m_flShutoffTime = -1.0f;
	bool m_fWaitingForMore = false;
	int m_nSelectedItem = -1;

	float m_flOpenCloseTime = 1.0f;
	float m_flBlur = 0.0f;
	float m_flTextScan = 1.0f;
	float m_flAlphaOverride = 255.0f;
	float m_flSelectionAlphaOverride = 255.0f;
	panex::HFont m_hTextFont = 0;
	panex::HFont m_hItemFont = 0;
	panex::HFont m_hItemFontPulsing = 0;
	Color m_MenuColor;
	Color m_ItemColor;
	Color m_BoxColor;
};

#pragma once
// A short hint from the server: a localised text whose "%command%" pieces name
// the key the player bound to that command, laid out as text left and key right.
#include <vector>

#include "client/hud/hud.h"
#include "client/panex/panel.h"

namespace panex
{
class Label;
}

class CHudHintDisplay : public panex::Panel, public CHudElement
{
	PANEX_DECLARE_CLASS(CHudHintDisplay, panex::Panel);

public:
	explicit CHudHintDisplay(const char* elementName);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudHintDisplay>& vars);

	void Init() override;
	void Reset() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnThink() override;

	void MsgFunc_HintText(CBitBufferReader& message);
	// False, with no labels, when the token has no text.
	bool SetHintText(const char* token);

	std::vector<panex::Label*> m_Labels;
	panex::HFont m_hSmallFont = 0;
	panex::HFont m_hLargeFont = 0;
	char m_szHintText[128] = {};

	float m_iTextX = 8, m_iTextY = 8, m_iTextGapX = 8, m_iTextGapY = 8;
};

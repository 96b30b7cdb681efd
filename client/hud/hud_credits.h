#pragma once
// Credits on the server's request: a title logo fading in and out, intro lines
// appearing in waves of three while the game runs, and outro lines scrolling up
// to a last line held in the middle, after which the server hears "creditsdone".
#include <vector>

#include "client/hud/hud.h"
#include "client/hud/hud_credits_file.h"
#include "client/panex/panel.h"

class CHudCredits : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudCredits, panex::Panel);

public:
	explicit CHudCredits(const char* elementName);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudCredits>& vars);

	void Init() override;
	void Reset() override { Clear(); }
	// Shows while active, whatever the hide bits.
	bool ShouldDraw() override;
	void Paint() override;

	void MsgFunc_CreditsMsg(CBitBufferReader& message);
	void Clear();
	void PrepareCredits(const char* section);
	void PrepareIntroCredits();
	void PrepareOutroCredits();
	void DrawLogo();
	void DrawIntroCredits();
	void DrawOutroCredits();

	std::vector<CreditLine> m_CreditLines;
	CreditsParams m_params; // the file's parameters, kept between files
	float m_flFadeTime = 0.0f;
	bool m_bLastOneInPlace = false;
	int m_iAlpha = 0;
	int m_iCreditsType = 0;
	int m_iLogoState = 3;
	float m_flLogoTime = 0.0f;

	panex::HFont m_hTextFont = 0;
	Color m_TextColor;
};

extern bool g_bCreditsRolling;
extern int g_iOutroCreditsHeight;

#pragma once
// Where the local player is hurt from: red gradients at the screen's edges
// (over half the screen for heavy damage) chosen by the kind of damage and its
// direction, and a note while he is poisoned.
#include "brodel1/math/vector.h"
#include "client/hud/hud.h"
#include "client/panex/panel.h"

class IMaterial;

class CHudDamageIndicator : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudDamageIndicator, panex::Panel);

public:
	explicit CHudDamageIndicator(const char* elementName);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudDamageIndicator>& vars);
	void Init() override;
	void Reset() override;
	bool ShouldDraw() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override;
	void MsgFunc_Damage(CBitBufferReader& message);

	// The sequence a hit starts: its damage bits, direction (0 ahead, 90 left,
	// 180 behind, 270 right) and level (1 low, 2 high).
	static const char* SequenceFor(int damageBits, float angle, int level);
	// The direction of a source from the view, in degrees; at the view's own origin, ahead.
	static float AngleFromView(const Vector& source, const Vector& viewOrigin, const Vector& viewForward);

	float m_flDmgX = 0, m_flDmgY = 0, m_flDmgWide = 0, m_flDmgTall1 = 0, m_flDmgTall2 = 0;
	Color m_DmgColorLeft, m_DmgColorRight, m_DmgHighColorLeft, m_DmgHighColorRight, m_DmgFullscreenColor;

private:
	void DrawQuad(const float (*corners)[2], const float* weights, const float (*coords)[2], Color color);
	IMaterial* m_pMaterial = nullptr;
};

class CHudPoisonDamageIndicator : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudPoisonDamageIndicator, panex::Panel);

public:
	explicit CHudPoisonDamageIndicator(const char* elementName);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudPoisonDamageIndicator>& vars);
	void Reset() override;
	void OnThink() override;
	void Paint() override;

	bool m_bDamageIndicatorVisible = false;
	panex::HFont m_hTextFont = 0;
	Color m_TextColor;
	float text_xpos = 0, text_ypos = 0, text_ygap = 0;
};

#pragma once
// Around the centre of the screen: the crosshair with the health and clip
// gauges beside it, each warning by a blink and a sound when it runs low; and
// the zoom reticle with the darkened corners while the player is zoomed.
#include "client/hud/hud.h"
#include "client/panex/panel.h"

class IMaterial;

class CHUDQuickInfo : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHUDQuickInfo, panex::Panel);

public:
	static constexpr int kLowHealth = 25;
	static constexpr float kLowAmmoRatio = 0.25f;

	explicit CHUDQuickInfo(const char* elementName);
	void Init() override;
	void VidInit() override;
	bool ShouldDraw() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	// Fades out while zoomed; dims after a second without a change.
	void OnThink() override;
	void Paint() override;

	// The empty share of the clip gauge; a weapon without a clip size shows it full.
	static float AmmoGaugeEmptyFraction(int clip, int clipSize);
	// Whether the clip counts as low; never for a clip size of 1 or less.
	static bool IsAmmoLow(int clip, int clipSize);

	int m_iLastAmmo = 0;
	int m_iLastHealth = 100;
	float m_flAmmoWarnTime = 0.0f;
	float m_flHealthWarnTime = 0.0f;
	bool m_bAmmoWarning = false;
	bool m_bHealthWarning = false;
	bool m_bFadedOut = false;
	bool m_bDimmed = false;
	float m_flLastEventTime = 0.0f;

	CHudTexture* m_icon_c = nullptr;
	CHudTexture* m_icon_rbn = nullptr; // small right bracket
	CHudTexture* m_icon_lbn = nullptr;
	CHudTexture* m_icon_rb = nullptr; // full right gauge
	CHudTexture* m_icon_lb = nullptr;
	CHudTexture* m_icon_rbe = nullptr; // empty right gauge
	CHudTexture* m_icon_lbe = nullptr;

private:
	// Switches a warning on (with its blink and sound) as its value runs low, off as it recovers.
	void UpdateWarning(bool low, bool& warning, float& warnTime, const char* sound);
	void DrawGauge(int x, int y, CHudTexture* full, CHudTexture* empty, float emptyFraction, bool warning,
				   float& warnTime);
	void DrawWarning(int x, int y, CHudTexture* icon, float& warnTime);
	void AnimateAlpha(float target, float duration);
};

class CHudZoom : public panex::Panel, public CHudElement
{
	PANEX_DECLARE_CLASS(CHudZoom, panex::Panel);

public:
	explicit CHudZoom(const char* elementName);
	static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudZoom>& vars);
	void Init() override;
	void LevelInit() override { Init(); }
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override;

	bool m_bZoomOn = false;
	float m_flZoomStartTime = -999.0f;
	IMaterial* m_ZoomMaterial = nullptr;
	float m_flCircle1Radius = 0;
	float m_flCircle2Radius = 0;
	float m_flDashGap = 0;
	float m_flDashHeight = 0;

private:
	void DrawCornerQuads(int wide, int tall, unsigned char alpha);
};

// The blink factor (0 to 128) of the warnings at a game time.
int QuickInfoBlink(float gameTime);

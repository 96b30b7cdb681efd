#pragma once
// The crosshair the active weapon chooses each frame, and the two thin elements
// that hand per-frame HUD drawing to whoever knows it: the active weapon (its
// crosshair) and the vehicle the local player sits in (its own HUD items).
#include "brodel1/math/vector.h"
#include "client/hud/hud.h"
#include "client/panex/panel.h"

// Keeps the chosen texture and colour for whoever asks; its panel draws nothing.
class CHudCrosshair : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudCrosshair, panex::Panel);

public:
	explicit CHudCrosshair(const char* elementName);
	// The engine's crosshair offset; this game keeps it at zero.
	virtual void SetCrosshairAngle(const QAngle&) {}
	virtual void SetCrosshair(CHudTexture* texture, const Color& colour);
	// Back to "crosshair_default" in white (still empty before the scheme is applied).
	virtual void ResetCrosshair();
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override {}

	CHudTexture* GetCurrentCrosshair() const { return m_pCrosshair; }
	const Color& GetCrosshairColor() const { return m_clrCrosshair; }

	CHudTexture* m_pCrosshair = nullptr;
	CHudTexture* m_pDefaultCrosshair = nullptr;
	Color m_clrCrosshair{0, 0, 0, 0};
	QAngle m_vecCrossHairOffsetAngle{0, 0, 0};
};

// Lets the local player's active weapon set the crosshair each frame.
class CHudWeapon : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudWeapon, panex::Panel);

public:
	explicit CHudWeapon(const char* elementName);
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override;

	CHudCrosshair* m_pCrosshair = nullptr; // found when the scheme is applied
};

// Lets the vehicle the local player sits in draw its own HUD items.
class CHudVehicle : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudVehicle, panex::Panel);

public:
	explicit CHudVehicle(const char* elementName);
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	bool ShouldDraw() override;
	void Paint() override;
};

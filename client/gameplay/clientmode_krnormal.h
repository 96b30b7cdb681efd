#pragma once
// The game's client mode and its viewport.
#include "client/hud/baseviewport.h"
#include "client/view/clientmode.h"

// The viewport of this game: no viewport panels of its own, and the HUD's
// colours follow its scheme.
class CHudViewport : public CBaseViewport
{
	PANEX_DECLARE_CLASS(CHudViewport, CBaseViewport);

public:
	CHudViewport();
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void CreateDefaultPanels() override {}
};

class ClientModeKRNormal final : public ClientModeShared
{
public:
	// Makes the viewport and starts it.
	ClientModeKRNormal();
	// Also loads the scheme of the game's in-world panels.
	void Init() override;
	// Not while credits roll.
	bool ShouldDrawCrosshair() override;
};

// The scheme of the in-world panels ("CombineScheme"); 0 when it did not load.
extern panex::HScheme g_hCombinePanelScheme;

// Set while logo or outro credits roll (by the credits element).
extern bool g_bCreditsRolling;

/*
 * Sets up the game's one client mode: building it creates and starts the viewport, whose scheme
 * then colours the HUD, and its Init loads the in-world panels' scheme.
 */
#include "client/gameplay/clientmode_krnormal.h"

#include "client/entry/engine_interfaces.h"
#include "client/hud/hud.h"
#include "client/panex/toolkit.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/panex/ischeme.h"

panex::HScheme g_hCombinePanelScheme = 0;

CHudViewport::CHudViewport() { panex::RegisterPanelClass<CHudViewport>(); }

void CHudViewport::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	gHUD.InitColors(scheme);
	SetPaintBackgroundEnabled(false);
}

ClientModeKRNormal::ClientModeKRNormal()
{
	m_pViewport = new CHudViewport();
	m_pViewport->Start(gameuifuncs, gameeventmanager);
}

void ClientModeKRNormal::Init()
{
	ClientModeShared::Init();
	panex::IScheme* schemes = panex::GetSchemeManager();
	// A null scheme manager counts as a failed load: the handle becomes 0 and only a warning
	// follows.
	g_hCombinePanelScheme = schemes ? schemes->LoadSchemeFromFile("resource/CombinePanelScheme.res", "CombineScheme") : 0;
	if (!g_hCombinePanelScheme)
		Warning("Couldn't load combine panel scheme!\n");
}

bool ClientModeKRNormal::ShouldDrawCrosshair() { return !g_bCreditsRolling; }

IClientMode* GetClientModeNormal()
{
	// Built on the first call, which passes gameuifuncs and gameeventmanager on as they stand
	// then.
	static ClientModeKRNormal mode;
	return &mode;
}

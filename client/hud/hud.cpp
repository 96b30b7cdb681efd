#include "client/hud/hud.h"

#include "brodel1/convar/convar.h"
#include "client/view/clientmode.h"
#include "platform/brodel0/dbg.h"

CHud gHUD;

namespace
{
ConVar closecaption("closecaption", "0", 640, "Enable close captioning.");

// What a frame's HUD update clears of the flag word.
constexpr int kPerFrameFlags = 0x300000;
} // namespace

void CHud::UpdateHud(bool active)
{
	m_iFlags &= ~kPerFrameFlags;
	if (g_pClientMode)
		g_pClientMode->Update();
}

CHudElement* CHud::FindElement(const char* name)
{
	DevWarning("Could not find Hud Element: %s\n", name ? name : "");
	return nullptr;
}

bool IsCloseCaptionEnabled() { return closecaption.GetBool(); }

#include "client/hud/hud.h"

#include <strings.h>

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
	if (name && !strcasecmp(name, "CHudCloseCaption"))
		return &CloseCaptionStandIn();
	DevWarning("Could not find Hud Element: %s\n", name ? name : "");
	return nullptr;
}

bool IsCloseCaptionEnabled() { return closecaption.GetBool(); }

CHudCloseCaptionStandIn& CloseCaptionStandIn()
{
	static CHudCloseCaptionStandIn element;
	return element;
}

void CHudCloseCaptionStandIn::ProcessSentenceCaptionStream(const char* tokenStream)
{
	ProcessCaption(tokenStream, 0.0f, false);
}

void CHudCloseCaptionStandIn::ProcessCaption(const char* token, float duration, bool fromPlayer)
{
	DevMsg(2, "CLIENT: caption %s %.2f%s\n", token ? token : "", duration, fromPlayer ? " (player)" : "");
	if (m_captions.size() >= 256)
		m_captions.erase(m_captions.begin());
	m_captions.push_back({token ? token : "", duration, fromPlayer});
}

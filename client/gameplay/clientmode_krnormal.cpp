#include "brodel1/convar/convar.h"
#include "client/view/clientmode.h"

namespace
{
// The game's client mode. A scheme reload lays the viewport out again and
// loads nothing.
// Stand-in: waits for CBaseViewport.
class ClientModeKRNormal final : public ClientModeShared
{
};
ClientModeKRNormal g_ClientModeNormal;

void ReloadHudScheme()
{
	if (g_pClientMode)
		g_pClientMode->Layout();
}
ConCommand hud_reloadscheme("hud_reloadscheme", ReloadHudScheme, "Reloads hud layout and animation scripts.");
} // namespace

IClientMode* GetClientModeNormal() { return &g_ClientModeNormal; }

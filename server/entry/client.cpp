#include "server/entry/client.h"

#include <cstring>

#include "platform/engine/eiface.h"
#include "platform/quenlib/strtools.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"

void HandleClientCommand(CBasePlayer* player)
{
	if (!player || !engine)
		return;
	const char* command = engine->Cmd_Argv(0);
	if (g_pGameRules && g_pGameRules->ClientCommand(command, player))
		return;
	if (strlen(command) > 128)
	{
		UTIL_ClientPrint(player, HUD_PRINTCONSOLE, "Console command too long.\n");
		return;
	}
	char text[256];
	Q_snprintf(text, sizeof(text), "Unknown command: %s\n", command);
	UTIL_ClientPrint(player, HUD_PRINTCONSOLE, text);
}

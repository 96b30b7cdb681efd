// Server utilities that find players and clients, and the console text sent to them.
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/animation/baseanimating.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
// Zero-based client slot, -1 for none. Entity indices start at 1, so slot 0 is entity 1 and -1
// becomes index 0.
int g_CommandClientSlot = -1;
ClientPutInServerOverrideFn g_ClientPutInServerOverride = nullptr;
} // namespace

CBasePlayer* UTIL_PlayerByUserId(int userId)
{
	// Without engine globals the loop body is not entered and the answer is null. A player still
	// in a slot but not connected is passed over, even if the id matches.
	for (int i = 1; g_engineGlobals && i <= g_engineGlobals->maxClients; ++i)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (player && player->IsConnected() && player->GetUserID() == userId)
			return player;
	}
	return nullptr;
}

CBasePlayer* UTIL_GetLocalPlayer()
{
	// Missing globals don't end the search here; the lookup of player 1 then decides.
	if (g_engineGlobals && g_engineGlobals->maxClients > 1)
		return nullptr;
	return ToBasePlayer(UTIL_PlayerByIndex(1));
}

Vector UTIL_PredictedPosition(CBaseEntity* entity, float seconds)
{
	if (!entity)
		return Vector(0, 0, 0);
	Vector velocity = entity->GetSmoothedVelocity();
	// Players are tested first, so one never takes the animation branch; on foot he keeps his own
	// smoothed velocity. With velocity (200, 0, 0) and 0.5 seconds the result lies 100 units along
	// x from the origin.
	if (CBasePlayer* player = ToBasePlayer(entity))
	{
		if (CBaseEntity* vehicle = player->GetVehicleEntity())
			velocity = vehicle->GetSmoothedVelocity();
	}
	else if (CBaseAnimating* animating = entity->GetBaseAnimating())
	{
		// An animated body goes where its animation carries it.
		velocity = animating->GetGroundMotionVelocity();
	}
	return entity->GetAbsOrigin() + velocity * seconds;
}

void SetCommandClientIndex(int slot) { g_CommandClientSlot = slot; }

int UTIL_GetCommandClientIndex() { return g_CommandClientSlot + 1; }

CBasePlayer* UTIL_GetCommandClient()
{
	return g_CommandClientSlot < 0 ? nullptr : ToBasePlayer(UTIL_PlayerByIndex(UTIL_GetCommandClientIndex()));
}

void SetClientPutInServerOverride(ClientPutInServerOverrideFn override) { g_ClientPutInServerOverride = override; }

ClientPutInServerOverrideFn GetClientPutInServerOverride() { return g_ClientPutInServerOverride; }

void UTIL_ClientPrintFilter(IRecipientFilter& filter, int destination, const char* message, const char* param1,
							const char* param2, const char* param3, const char* param4)
{
	UserMessageBegin(filter, "TextMsg");
	WRITE_BYTE(destination);
	WriteString(message);
	// All four strings are written even when not given, so the message has the same number of
	// fields each time.
	for (const char* param : {param1, param2, param3, param4})
		WriteString(param ? param : "");
	MessageEnd();
}

void UTIL_ClientPrintAll(int destination, const char* message, const char* param1, const char* param2,
						 const char* param3, const char* param4)
{
	CReliableBroadcastRecipientFilter filter;
	UTIL_ClientPrintFilter(filter, destination, message, param1, param2, param3, param4);
}

void UTIL_ClientPrint(CBasePlayer* player, int destination, const char* message, const char* param1, const char* param2,
				 const char* param3, const char* param4)
{
	if (!player)
		return;
	CSingleUserRecipientFilter filter(player);
	// Reliability is a property of the filter, so it must be set before the message is begun with
	// it.
	filter.MakeReliable();
	UTIL_ClientPrintFilter(filter, destination, message, param1, param2, param3, param4);
}

// The player's own console commands (spectating and its modes), the cycling of
// observed players, forced observer modes and the viewport-panel message.
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/game_events.h"
#include "platform/engine/krtv.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/krtv_director.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"

namespace
{
constexpr int kTeamSpectator = 1;

int CommandArgc() { return engine ? engine->Cmd_Argc() : 0; }
const char* CommandArgv(int i) { return engine ? engine->Cmd_Argv(i) : ""; }
} // namespace

// The message holds the panel name, a show byte, a count byte and then that many key and value
// strings. The count precedes the pairs, which is why the keys are walked twice. It travels as one
// byte, so data may hold at most 255 keys; null data sends a count of 0.
void CBasePlayer::ShowViewPortPanel(const char* name, bool show, KeyValues* data)
{
	CSingleUserRecipientFilter user(this);
	user.MakeReliable();
	int count = 0;
	for (KeyValues* key = data ? data->GetFirstSubKey() : nullptr; key; key = key->GetNextKey())
		++count;
	UserMessageBegin(user, "PANEXMenu");
	WriteString(name ? name : "");
	WRITE_BYTE(show ? 1 : 0);
	WRITE_BYTE(count);
	for (KeyValues* key = data ? data->GetFirstSubKey() : nullptr; key; key = key->GetNextKey())
	{
		WriteString(key->GetNameString());
		WriteString(key->GetString(nullptr, ""));
	}
	MessageEnd();
}

// Steps through the client indices with wrap-around, beginning beside the current target, or
// beside this player if there is none. With 4 clients and target 3, it tries 4, 1, 2, 3, or in
// reverse 2, 1, 4, 3. The current target can therefore be returned again when nobody else is
// valid, and null means nobody is.
CBaseEntity* CBasePlayer::FindNextObserverTarget(bool reverse)
{
	const int clients = g_engineGlobals ? g_engineGlobals->maxClients : 0;
	if (clients < 1)
		return nullptr;
	CBaseEntity* current = m_hObserverTarget.Get();
	const int start = current ? current->entindex() : entindex();
	const int step = reverse ? -1 : 1;
	int index = start;
	// Every other index first, the starting one last.
	for (int tried = 0; tried < clients; ++tried)
	{
		index += step;
		if (index > clients)
			index = 1;
		else if (index < 1)
			index = clients;
		CBaseEntity* candidate = CBaseEntity::FromEdictIndex(index);
		if (IsValidObserverTarget(candidate))
			return candidate;
	}
	return nullptr;
}

void CBasePlayer::ForceObserverMode(int mode)
{
	// A player already in this mode is left alone, and the forced flag is not set either.
	if (m_iObserverMode == mode)
		return;
	// Taken before SetObserverMode, which may overwrite m_iObserverLastMode. If a mode was already
	// forced, the value is written back below, so a second forced change does not lose the
	// remembered mode.
	const int restore = m_bForcedObserverMode ? m_iObserverLastMode : OBSERVE_ROAMING;
	const bool wasForced = m_bForcedObserverMode;
	SetObserverMode(mode);
	if (wasForced)
		m_iObserverLastMode = restore;
	m_bForcedObserverMode = true;
}

// Only a spectator may film for the broadcast, and only while the relay's director runs; each press toggles.
void CBasePlayer::SetCameramanMode(bool on)
{
	IKRTVDirector* director = KRTVDirector();
	// A false argument is ignored; it does not switch filming off.
	if (!on || !director || !director->HasRelayServer() || GetTeamNumber() != kTeamSpectator)
		return;
	m_bIsCameraman = !m_bIsCameraman;
	if (IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("krtv_cameraman") : nullptr)
	{
		event->SetInt("index", entindex());
		event->SetInt("active", m_bIsCameraman ? 1 : 0);
		gameeventmanager->FireEvent(event);
	}
	UTIL_ClientPrint(this, PRINT_TO_CENTER, m_bIsCameraman ? "Recording...ON" : "Recording...OFF");
}

// True means the command was recognised, even if the player's state made it do nothing; false
// means an unknown command, or vehicleRole with the wrong number of arguments. The arguments come
// from the engine's current command, not from the string passed in.
bool CBasePlayer::ClientCommand(const char* command)
{
	if (!command)
		return false;
	const int argc = CommandArgc();
	if (!strcasecmp(command, "vehicleRole"))
	{
		if (argc != 2)
			return false;
		IServerVehicle* vehicle = GetVehicle();
		const int role = atoi(CommandArgv(1));
		// Changes seats only if the wanted one is free. The vehicle pointer is fetched before
		// LeaveVehicle because it is needed to get back in afterwards.
		if (vehicle && !vehicle->GetPassenger(role))
		{
			LeaveVehicle();
			GetInVehicle(vehicle, role);
		}
		return true;
	}
	if (!strcasecmp(command, "spectate"))
	{
		if (GetTeamNumber() != kTeamSpectator)
		{
			if (GetLifeState() != LIFESTATE_DEAD)
			{
				CommitSuicide();
				IncrementFragCount(1); // the suicide is not held against a player who only wants to watch
			}
			RemoveAllItems(true);
			ChangeTeam(kTeamSpectator);
			StartObserverMode(OBSERVE_ROAMING);
		}
		return true;
	}
	if (!strcasecmp(command, "spec_mode"))
	{
		int mode;
		if (argc >= 2)
		{
			// A number outside the range from OBSERVE_IN_EYE to OBSERVE_ROAMING, or text that atoi
			// reads as such, falls back to OBSERVE_IN_EYE.
			mode = atoi(CommandArgv(1));
			if (mode < OBSERVE_IN_EYE || mode > OBSERVE_ROAMING)
				mode = OBSERVE_IN_EYE;
		}
		else
		{
			// Without an argument the modes cycle: the step after OBSERVE_ROAMING is
			// OBSERVE_IN_EYE again, and a player below the range starts at OBSERVE_ROAMING.
			mode = m_iObserverMode + 1;
			if (mode > OBSERVE_ROAMING)
				mode = OBSERVE_IN_EYE;
			else if (mode < OBSERVE_IN_EYE)
				mode = OBSERVE_ROAMING;
		}
		// Not observing yet: the choice is only remembered and no mode is changed now.
		if (m_iObserverMode < OBSERVE_FIXED)
		{
			m_iObserverLastMode = mode;
			return true;
		}
		if (!SetObserverMode(mode))
		{
			UTIL_ClientPrint(this, PRINT_TO_CONSOLE, "#Spectator_Mode_Unkown");
			return true;
		}
		// Sent only once the mode was accepted, so that the client's cl_spec_mode follows the mode
		// in force.
		if (engine)
		{
			char text[32];
			snprintf(text, sizeof(text), "cl_spec_mode %d", mode);
			engine->ClientCommand(edict(), text);
		}
		return true;
	}
	if (!strcasecmp(command, "spec_next") || !strcasecmp(command, "spec_prev"))
	{
		if (m_iObserverMode >= OBSERVE_IN_EYE)
		{
			// With no valid target the present one is kept.
			if (CBaseEntity* target = FindNextObserverTarget(!strcasecmp(command, "spec_prev")))
				SetObserverTarget(target);
		}
		return true;
	}
	if (!strcasecmp(command, "spec_player"))
	{
		if (m_iObserverMode > OBSERVE_FIXED && argc == 2)
		{
			const char* which = CommandArgv(1);
			CBasePlayer* target = nullptr;
			// A nonzero number is taken as an entity index, so "3" means entity 3. For a word atoi
			// gives 0, which leads to the search by name, ignoring case, among connected players.
			if (const int index = atoi(which))
			{
				target = ToBasePlayer(CBaseEntity::FromEdictIndex(index));
			}
			else
			{
				const int clients = g_engineGlobals ? g_engineGlobals->maxClients : 0;
				for (int i = 1; i <= clients && !target; ++i)
				{
					CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(i));
					if (player && player->IsConnected() && player->GetPlayerName() &&
						!strcasecmp(player->GetPlayerName(), which))
						target = player;
				}
			}
			if (IsValidObserverTarget(target))
				SetObserverTarget(target);
		}
		return true;
	}
	if (!strcasecmp(command, "spec_goto"))
	{
		// Six arguments are the command itself, three coordinates, pitch and yaw; roll stays 0.
		// For example, "spec_goto 100 200 64 10 90" jumps to (100, 200, 64) with pitch 10 and yaw
		// 90. In modes that follow a target the jump is ignored.
		if ((m_iObserverMode == OBSERVE_FIXED || m_iObserverMode == OBSERVE_ROAMING) && argc == 6)
		{
			const Vector origin(static_cast<float>(atof(CommandArgv(1))), static_cast<float>(atof(CommandArgv(2))),
								static_cast<float>(atof(CommandArgv(3))));
			const QAngle angles(static_cast<float>(atof(CommandArgv(4))), static_cast<float>(atof(CommandArgv(5))),
								0.0f);
			JumptoPosition(origin, angles);
		}
		return true;
	}
	return false;
}

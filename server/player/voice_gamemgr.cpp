/*
 * Works out which client slots hear which and passes the result to the voice server and to the
 * clients. Client commands change the per-slot words below, frame updates add up time, and once
 * the interval has passed the masks are built again from those words, sv_alltalk and the helper.
 * Init has to run first, because the slot count stays 0 until then and the loops cover no one.
 */
#include "server/player/voice_gamemgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/ivoicerouting.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
// One bit per slot in a 32-bit word, so a slot must lie in 0 to 31.
const int kMaxVoiceClients = 32;
const double kUpdateInterval = 0.3;

ConVar voice_serverdebug("voice_serverdebug", "0");
ConVar sv_alltalk("sv_alltalk", "0", 0x100, "Players can hear all other players, no team restrictions");

// Bit k of each word stands for client slot k.
uint32_t g_voiceEnabled = 0;
uint32_t g_stateWanted = 0;
uint32_t g_banMasks[kMaxVoiceClients] = {};
// What a slot was last sent, kept so that unchanged masks are not sent again.
uint32_t g_sentRulesMasks[kMaxVoiceClients] = {};
uint32_t g_sentBanMasks[kMaxVoiceClients] = {};

// The unsigned 1 lets slot 31 be shifted without signed overflow.
uint32_t Bit(int slot) { return uint32_t(1) << slot; }

CBasePlayer* PlayerOfSlot(int slot) { return ToBasePlayer(UTIL_PlayerByIndex(slot + 1)); }

const char* Argv(int index) { return engine ? engine->Cmd_Argv(index) : ""; }
} // namespace

void VoiceServerDebug(const char* format, ...)
{
	if (!voice_serverdebug.GetInt())
		return;
	char text[4096];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	// Going through "%s" keeps percent signs in client text from being read as formats.
	Msg("%s", text);
}

bool CVoiceGameMgr::Init(IVoiceGameMgrHelper* helper, int maxClients)
{
	m_pHelper = helper;
	m_nMaxPlayers = maxClients < kMaxVoiceClients ? maxClients : kMaxVoiceClients;
	return true;
}

void CVoiceGameMgr::ClientConnected(EdictSlot* edict)
{
	const int slot = (engine ? engine->IndexOfEdict(edict) : 0) - 1;
	if (slot < 0 || slot >= kMaxVoiceClients)
		return;
	// The request waits here until UpdateMasks finds a player in the slot.
	g_stateWanted |= Bit(slot);
	g_sentRulesMasks[slot] = 0;
	g_sentBanMasks[slot] = 0;
}

bool CVoiceGameMgr::ClientCommand(CBaseEntity* player, const char* command)
{
	const int slot = player->entindex() - 1;
	if (slot < 0 || slot >= m_nMaxPlayers)
	{
		VoiceServerDebug("CVoiceGameMgr::ClientCommand: cmd %s from invalid client (%d)\n", command, slot);
		return true;
	}
	const int argc = engine ? engine->Cmd_Argc() : 0;
	if (strcasecmp(command, "vban") == 0 && argc >= 2)
	{
		for (int i = 1; i < argc; ++i)
		{
			// A word that is no hex number counts as 0 and clears the slot's bans; 5 mutes slots 0
			// and 2.
			unsigned int mask = 0;
			if (sscanf(Argv(i), "%x", &mask) != 1)
				mask = 0;
			if (i == 1)
			{
				VoiceServerDebug("CVoiceGameMgr::ClientCommand: vban (0x%x) from %d\n", mask, slot);
				g_banMasks[slot] = mask;
			}
			else
			{
				VoiceServerDebug("CVoiceGameMgr::ClientCommand: invalid index (%d)\n", i);
			}
		}
		return true;
	}
	if (strcasecmp(command, "VModEnable") == 0 && argc >= 2)
	{
		const bool enabled = atoi(Argv(1)) != 0;
		VoiceServerDebug("CVoiceGameMgr::ClientCommand: VModEnable (%d)\n", enabled ? 1 : 0);
		if (enabled)
			g_voiceEnabled |= Bit(slot);
		else
			g_voiceEnabled &= ~Bit(slot);
		// The client has just told its state, so a request still waiting is dropped.
		g_stateWanted &= ~Bit(slot);
		return true;
	}
	return false;
}

void CVoiceGameMgr::Update(double frameTime)
{
	// Frames of 0.125 s trigger on the third, at 0.375; the 0.075 left over is dropped, since
	// UpdateMasks starts again from 0.
	m_UpdateInterval += frameTime;
	if (m_UpdateInterval >= kUpdateInterval)
		UpdateMasks();
}

void CVoiceGameMgr::UpdateMasks()
{
	m_UpdateInterval = 0.0;
	const bool allTalk = sv_alltalk.GetInt() != 0;
	for (int k = 0; k < m_nMaxPlayers; ++k)
	{
		CBasePlayer* receiver = PlayerOfSlot(k);
		if (!receiver)
			continue;
		CSingleUserRecipientFilter filter(receiver);
		if (g_stateWanted & Bit(k))
		{
			UserMessageBegin(filter, "RequestState");
			MessageEnd();
			g_stateWanted &= ~Bit(k);
		}
		// Stays 0 for a receiver whose voice is off, so he hears no one.
		uint32_t rulesMask = 0;
		if (g_voiceEnabled & Bit(k))
		{
			for (int j = 0; j < m_nMaxPlayers; ++j)
			{
				CBasePlayer* talker = PlayerOfSlot(j);
				// With sv_alltalk on the helper is not asked; with it off and no helper set, no
				// bit is set.
				if (talker && (allTalk || (m_pHelper && m_pHelper->CanPlayerHearPlayer(receiver, talker))))
					rulesMask |= Bit(j);
			}
		}
		if (rulesMask != g_sentRulesMasks[k] || g_banMasks[k] != g_sentBanMasks[k])
		{
			g_sentRulesMasks[k] = rulesMask;
			g_sentBanMasks[k] = g_banMasks[k];
			UserMessageBegin(filter, "VoiceMask");
			WriteLong(static_cast<int>(rulesMask));
			WriteLong(static_cast<int>(g_banMasks[k]));
			WRITE_BYTE((g_voiceEnabled & Bit(k)) ? 1 : 0);
			MessageEnd();
		}
		if (!g_pVoiceServer)
			continue;
		for (int j = 0; j < m_nMaxPlayers; ++j)
		{
			// Rules mask 7 with ban mask 2 leaves slots 0 and 2 audible.
			const bool hears = (rulesMask & Bit(j)) && !(g_banMasks[k] & Bit(j));
			g_pVoiceServer->SetClientListening(k + 1, j + 1, hears);
		}
	}
}

uint32_t CVoiceGameMgr::BanMask(int slot) const { return slot >= 0 && slot < kMaxVoiceClients ? g_banMasks[slot] : 0; }

bool CVoiceGameMgr::VoiceEnabled(int slot) const
{
	return slot >= 0 && slot < kMaxVoiceClients && (g_voiceEnabled & Bit(slot));
}

CVoiceGameMgr* GetVoiceGameMgr()
{
	static CVoiceGameMgr manager;
	return &manager;
}

/*
 * Tracks who is speaking, draws an icon over their heads and keeps the server's ban mask in step
 * with the local mute list. Init loads that list and hooks two user messages, which reach the
 * instance through a global pointer. Incoming messages store the server's view, and
 * UpdateServerState compares it with local state and sends commands where they differ. Frame runs
 * that comparison about once a second, and a mute change runs it at once. The mute list is written
 * back in the destructor.
 */
#include "client/hud/voice_status.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "client/effects/beamdraw.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_game.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"

ConVar voice_modenable("voice_modenable", "1", 0x80, "Enable/disable voice in this mod.");
ConVar voice_clientdebug("voice_clientdebug", "0");

namespace
{
// Owned by GetVoiceStatus and DestroyVoiceStatus; it can be set before Init has run on the
// instance.
CVoiceStatus* g_pVoiceStatus = nullptr;
// The initialised instance, which the two user-message hooks reach.
CVoiceStatus* g_pInternalVoiceStatus = nullptr;

void VoiceDebug(const char* format, ...) QV_PRINTF(1, 2);
void VoiceDebug(const char* format, ...)
{
	if (!voice_clientdebug.GetInt())
		return;
	char text[2400];
	va_list args;
	va_start(args, format);
	// Longer text is cut to fit the buffer, terminator included.
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	// Passed as an argument, not as the format, so a percent sign in the finished text is printed
	// as it is.
	Msg("%s", text);
}

void MsgFunc_VoiceMask(CBitBufferReader& message)
{
	if (g_pInternalVoiceStatus)
		g_pInternalVoiceStatus->HandleVoiceMaskMsg(message);
}

void MsgFunc_RequestState(CBitBufferReader&)
{
	if (g_pInternalVoiceStatus)
		g_pInternalVoiceStatus->HandleReqStateMsg();
}
} // namespace

CVoiceStatus::~CVoiceStatus()
{
	// Gives back the reference taken in Init.
	if (m_pLocalBitmap)
		m_pLocalBitmap->ReleaseReference();
	if (g_pInternalVoiceStatus == this)
		g_pInternalVoiceStatus = nullptr;
	// Saves only after Init has loaded the list; otherwise an empty list would overwrite the saved
	// mutes. Changes made during play stay in memory until this point.
	if (engine && engine->GetGameDirectory() && m_bBanMgrInitialized)
		m_BanMgr.SaveState(filesystem);
	m_BanMgr.Term();
}

void CVoiceStatus::DrawHeadLabels()
{
	// How far above the head the icon floats and half its size, in world units.
	constexpr float kLabelRise = 12.0f;
	constexpr float kLabelHalfSize = 8.0f;
	// With no speaker bit set, this returns before any material or entity work.
	if (!m_SpeakingPlayers || !m_pHelper || !m_pHelper->CanShowSpeakerLabels() || !m_pLocalBitmap ||
		m_pLocalBitmap->IsMissingMaterial() || !materials)
		return;
	static const float kWhite[3] = {1.0f, 1.0f, 1.0f};
	materials->Bind(m_pLocalBitmap, nullptr);
	for (int index = 1; index <= kMaxPlayers; ++index)
	{
		if (!IsPlayerSpeaking(index))
			continue;
		C_BaseEntity* player = PlayerEntityByIndex(index);
		if (!player || player->IsDormant())
			continue;
		Vector mins, maxs;
		player->WorldSpaceAABB(&mins, &maxs);
		const Vector& origin = player->GetAbsOrigin();
		// Centred on the player's origin but raised from the top of the bounding box: a box top at
		// z 72 puts the icon's centre at 84.
		DrawHaloQuad(m_pLocalBitmap, Vector(origin.x, origin.y, maxs.z + kLabelRise), kLabelHalfSize, kWhite);
	}
}

int CVoiceStatus::Init(IVoiceStatusHelper* helper, panex::PanelHandle parentPanel)
{
	if (engine && engine->GetGameDirectory())
	{
		m_BanMgr.Init(filesystem);
		m_bBanMgrInitialized = true;
	}
	// The null check keeps a repeated Init from taking a second reference, since the destructor
	// releases just one.
	if (materials && !m_pLocalBitmap)
	{
		m_pLocalBitmap = materials->LookupMaterial("voice/icntlk_pl", "PANEX textures", false);
		if (m_pLocalBitmap)
			m_pLocalBitmap->AddReference();
	}
	m_bInSquelchMode = false;
	m_pHelper = helper;
	m_parentPanel = parentPanel;
	// Set before the hooks go in, so a message handler finds this instance.
	g_pInternalVoiceStatus = this;
	if (usermessages)
	{
		usermessages->HookMessage("VoiceMask", MsgFunc_VoiceMask);
		usermessages->HookMessage("RequestState", MsgFunc_RequestState);
	}
	return 1;
}

void CVoiceStatus::SetBit(uint32_t& set, int entityIndex, bool on)
{
	// Player indices start at 1 and bits at 0, so index 3 gets bit 2, value 4. The index must be 1
	// to 32, or the shift is undefined.
	const uint32_t bit = 1u << (entityIndex - 1);
	set = on ? (set | bit) : (set & ~bit);
}

// Fills id only on success; on false the caller's value is untouched and must not be used.
bool CVoiceStatus::PlayerIdentity(int entityIndex, CVoiceMuteList::Identity& id)
{
	player_info_t info;
	if (!engine || !engine->QueryPlayerInfo(entityIndex, &info))
		return false;
	id = CVoiceMuteList::FromText(info.guid);
	return true;
}

void CVoiceStatus::Frame(double)
{
	if (ClientCurTime() - m_LastUpdateServerState > 1.0f)
		UpdateServerState(false);
}

// Indices from 1 to kMaxPlayers set speaker bits, -1 drives m_bTalking and -2 drives
// m_bServerAcked; other values are just logged. Nothing is recorded until a parent panel is set.
void CVoiceStatus::UpdateSpeakerStatus(int entityIndex, bool talking)
{
	if (m_parentPanel == panex::kNoPanel)
		return;
	VoiceDebug("CVoiceStatus::UpdateSpeakerStatus: ent %d talking = %d\n", entityIndex, talking ? 1 : 0);
	if (entityIndex >= 1 && entityIndex <= kMaxPlayers)
	{
		SetBit(m_SpeakingPlayers, entityIndex, talking);
		// This bit is set but not cleared here, so it outlasts the end of speech.
		if (talking)
			SetBit(m_TalkedPlayers, entityIndex, true);
	}
	else if (entityIndex == -1)
	{
		// Worked out before m_bTalking is overwritten, so the command goes out once at the start
		// of talking, not on repeated reports.
		const bool started = talking && !m_bTalking;
		m_bTalking = talking;
		if (started && engine)
			engine->ClientCmd("voice_modenable 1");
	}
	else if (entityIndex == -2)
	{
		m_bServerAcked = talking;
	}
}

void CVoiceStatus::HandleVoiceMaskMsg(CBitBufferReader& message)
{
	// The reads must follow the message's layout: audible mask, banned mask, then the enable byte.
	// Each value replaces the previous one, and the next UpdateServerState compares against them.
	m_AudiblePlayers = static_cast<uint32_t>(message.ReadLong());
	m_ServerBannedPlayers = static_cast<uint32_t>(message.ReadLong());
	m_bServerModEnable = message.ReadByte();
	VoiceDebug("CVoiceStatus::HandleVoiceMaskMsg\n");
	VoiceDebug("    - m_AudiblePlayers[%d] = %lu\n", 0, static_cast<unsigned long>(m_AudiblePlayers));
	VoiceDebug("    - m_ServerBannedPlayers[%d] = %lu\n", 0, static_cast<unsigned long>(m_ServerBannedPlayers));
}

void CVoiceStatus::HandleReqStateMsg()
{
	VoiceDebug("CVoiceStatus::HandleReqStateMsg\n");
	UpdateServerState(true);
}

void CVoiceStatus::UpdateServerState(bool forced)
{
	// Returns without touching the timestamp, so Frame tries again on its next call once the
	// interval has passed, not a second later.
	if (!IsLevelInitialized())
	{
		VoiceDebug("CVoiceStatus::UpdateServerState: g_bLevelInitialized\n");
		return;
	}
	const int enable = voice_modenable.GetInt() != 0 ? 1 : 0;
	if (forced || enable != m_bServerModEnable)
	{
		// Remembered as the server's value, so the same setting isn't sent again unless forced or
		// a VoiceMask message reports another.
		m_bServerModEnable = enable;
		char command[32];
		std::snprintf(command, sizeof(command), "VModEnable %d", enable);
		if (engine)
			engine->ServerCmd(command, true);
		VoiceDebug("CVoiceStatus::UpdateServerState: Sending '%s'\n", command);
	}

	// Both masks cover only slots that have an identity now, so a leftover server bit for an empty
	// slot doesn't count as a difference.
	uint32_t banMask = 0;
	uint32_t serverMask = 0;
	for (int index = 1; index <= kMaxPlayers; ++index)
	{
		CVoiceMuteList::Identity id;
		if (!PlayerIdentity(index, id))
			continue;
		if (m_BanMgr.GetPlayerBan(id))
			SetBit(banMask, index, true);
		if (HasBit(m_ServerBannedPlayers, index))
			SetBit(serverMask, index, true);
	}
	// m_ServerBannedPlayers isn't updated here, so a differing mask is sent again on each call
	// until a VoiceMask message reports a match.
	if (forced || banMask != serverMask)
	{
		char command[kMaxCommandLength];
		// The mask is sent in hex: players 1 and 3 muted give bits 1 + 4, so "vban 5".
		std::snprintf(command, sizeof(command), "vban %x", banMask);
		VoiceDebug("CVoiceStatus::UpdateServerState: Sending '%s'\n", command);
		if (engine)
			engine->ServerCmd(command, false);
	}
	else
	{
		VoiceDebug("CVoiceStatus::UpdateServerState: no change\n");
	}
	m_LastUpdateServerState = ClientCurTime();
}

bool CVoiceStatus::IsPlayerBlocked(int entityIndex) const
{
	CVoiceMuteList::Identity id;
	// The identity is looked up first, so an index without player info counts as not blocked and
	// id is never read unset.
	return PlayerIdentity(entityIndex, id) && m_BanMgr.GetPlayerBan(id);
}

void CVoiceStatus::SetPlayerBlockedState(int entityIndex, bool blocked)
{
	VoiceDebug("CVoiceStatus::SetPlayerBlockedState part 1\n");
	CVoiceMuteList::Identity id;
	if (!PlayerIdentity(entityIndex, id))
		return;
	VoiceDebug("CVoiceStatus::SetPlayerBlockedState part 2\n");
	// Muting and unmuting are both ignored for a player who isn't audible.
	if (!IsPlayerAudible(entityIndex))
		return;
	VoiceDebug("CVoiceStatus::SetPlayerBlockedState: setting player %d ban to %d\n", entityIndex, blocked ? 1 : 0);
	m_BanMgr.SetPlayerBan(id, blocked);
	// Unforced, so a command goes out now only if a mask or the enable setting differs; it also
	// restarts Frame's one-second wait.
	UpdateServerState(false);
}

void CVoiceStatus::ClearSquelch()
{
	// Lowered before the helper is called, so the cursor update happens with squelch mode already
	// off.
	m_bInSquelchMode = false;
	if (m_pHelper)
		m_pHelper->UpdateCursorState();
}

// Creates the instance on first use but doesn't initialise it; the caller still has to run Init.
CVoiceStatus* GetVoiceStatus()
{
	if (!g_pVoiceStatus)
		g_pVoiceStatus = new CVoiceStatus;
	return g_pVoiceStatus;
}

// Lets callers check for an instance without creating one, as GetVoiceStatus would.
bool VoiceStatusExists() { return g_pVoiceStatus != nullptr; }

// The destructor saves the mute list, so the engine and file system must still be usable here.
// Pointers from earlier GetVoiceStatus calls become invalid, and a later call builds a new
// instance.
void DestroyVoiceStatus()
{
	delete g_pVoiceStatus;
	g_pVoiceStatus = nullptr;
}

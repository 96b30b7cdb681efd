/*
 * Builds the lists of client indices that a message or sound goes to. Players are added or removed
 * singly, by team, by the engine's visible or audible set, or by distance, and these paths meet in
 * AddRecipient and RemoveRecipient, which handle null players. AddRecipient also refuses
 * duplicates and, under prediction rules, the player whose client already predicts the effect.
 * With a single client the engine's visibility answer is not asked for, and that client counts as
 * reached.
 */
#include "server/entry/recipientfilter.h"

#include <cstdlib>

#include "brodel1/math/vector.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/sound/soundemittersystem.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "shared/effects/predictionsystem.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/player/team.h"

namespace
{
// The filters' own view of who predicts the running command.
IPredictionSystem g_RecipientFilterPredictionSystem;

// Without globals the count is 1, which also selects the single-client shortcuts below.
int MaxClients() { return g_engineGlobals ? g_engineGlobals->maxClients : 1; }

bool IsSuppressedHost(CBaseEntity* player)
{
	// The host reads as null while suppression is pushed off, and then nobody is held back.
	CBaseEntity* host = g_RecipientFilterPredictionSystem.GetSuppressHost();
	return host && host == player;
}

int IndexOfPlayer(CBaseEntity* player) { return engine ? engine->IndexOfEdict(player->edict()) : player->entindex(); }

// The clients that hear (audible) or see the point, as the engine answers.
struct ClientSet
{
	ClientSetBits bits;
};
ClientSet ClientsThatReach(bool audible, const Vector& origin)
{
	ClientSet set = {};
	engine->Message_DetermineMulticastRecipients(audible, origin, set.bits);
	return set;
}

// Calls fn with the player of each set bit. Bit 5 of word 2 is slot 69, which is player index 70,
// because indices start at 1 while slots start at 0. The walk ends before slot 255, so the highest
// index passed is 255. fn has to cope with a null player if the lookup finds none.
template <class Fn> void ForEachSetClient(const ClientSetBits& clients, Fn fn)
{
	for (int word = 0; word < 8; ++word)
	{
		uint32_t bits = clients[word];
		// A word without a bit is skipped whole.
		for (int bit = 0; bits && bit < 32; ++bit)
		{
			int slot = word * 32 + bit;
			if (slot >= 255)
				return;
			if (bits & (1u << bit))
				fn(UTIL_PlayerByIndex(slot + 1));
		}
	}
}
} // namespace

int CRecipientFilter::GetRecipientIndex(int slot) const
{
	// A slot outside the list gives -1, which is no client index.
	return slot >= 0 && slot < m_Recipients.Count() ? m_Recipients[slot] : -1;
}

void CRecipientFilter::Reset()
{
	m_bReliable = m_bInitMessage = false;
	m_bUsingPredictionRules = m_bIgnorePredictionCull = false;
	m_Recipients.RemoveAll();
}

void CRecipientFilter::CopyFrom(const CRecipientFilter& other)
{
	m_bReliable = other.IsReliable();
	m_bInitMessage = other.IsInitMessage();
	m_bUsingPredictionRules = other.IsUsingPredictionRules();
	m_bIgnorePredictionCull = other.IgnorePredictionCull();
	// The flags are overwritten but the recipients are appended, without AddRecipient's duplicate
	// and prediction checks. Call Reset first to get an exact copy.
	for (int i = 0; i < other.GetRecipientCount(); ++i)
		m_Recipients.AddToTail(other.GetRecipientIndex(i));
}

void CRecipientFilter::CopyFrom(const IRecipientFilter& other)
{
	// Only the two flags read here are taken over; the prediction flags keep their values.
	m_bReliable = other.IsReliable();
	m_bInitMessage = other.IsInitMessage();
	for (int i = 0; i < other.GetRecipientCount(); ++i)
		m_Recipients.AddToTail(other.GetRecipientIndex(i));
}

void RemoveRecipientsNotWantingCaptions(CRecipientFilter& filter)
{
	// Runs backwards because a removal shortens the list, and the lower slots still to be visited
	// must stay in place.
	for (int i = filter.GetRecipientCount() - 1; i >= 0; --i)
	{
		int index = filter.GetRecipientIndex(i);
		CBaseEntity* player = UTIL_EntityByIndex(index);
		if (!player || !engine)
			continue;
		const char* setting = engine->GetClientConVarValue(index, "closecaption");
		// An unset or empty setting keeps the player. Text that is not a number reads as 0 in
		// atoi, so "off" removes the player just as "0" does.
		if (setting && setting[0] && atoi(setting) == 0)
			filter.RemoveRecipient(player);
	}
}

void CRecipientFilter::UsePredictionRules()
{
	if (m_bUsingPredictionRules)
		return;
	m_bUsingPredictionRules = true;
	// Later additions are screened by AddRecipient; the host may already be in.
	CBaseEntity* host = g_RecipientFilterPredictionSystem.GetSuppressHost();
	// Without this, a host added before the rules were switched on would still get the event.
	if (m_Recipients.Count() && host && host->IsPlayer())
		RemoveRecipient(host);
}

void CRecipientFilter::AddRecipient(CBaseEntity* player)
{
	if (!player)
		return;
	int index = IndexOfPlayer(player);
	if (m_bUsingPredictionRules && IsSuppressedHost(player))
		return;
	// Find gives -1 when the index is absent, so overlapping additions, say by team and then by
	// PVS, list a player once.
	if (m_Recipients.Find(index) != -1)
		return;
	m_Recipients.AddToTail(index);
}

void CRecipientFilter::RemoveRecipient(CBaseEntity* player)
{
	if (player)
		m_Recipients.FindAndRemove(IndexOfPlayer(player));
}

void CRecipientFilter::AddAllPlayers()
{
	// Replaces the list instead of adding to it; prediction rules still apply to each player added
	// back.
	m_Recipients.RemoveAll();
	for (int i = 1; i <= MaxClients(); ++i)
		AddRecipient(UTIL_PlayerByIndex(i));
}

void CRecipientFilter::AddRecipientsByTeam(int team)
{
	// A team number without a team entity adds nobody.
	CTeam* teamEntity = GetGlobalTeam(team);
	for (int i = 0; teamEntity && i < teamEntity->GetNumPlayers(); ++i)
		AddRecipient(teamEntity->GetPlayer(i));
}

void CRecipientFilter::RemoveRecipientsByTeam(int team)
{
	CTeam* teamEntity = GetGlobalTeam(team);
	for (int i = 0; teamEntity && i < teamEntity->GetNumPlayers(); ++i)
		RemoveRecipient(teamEntity->GetPlayer(i));
}

void CRecipientFilter::AddRecipientsByClientSet(const ClientSetBits& clients)
{
	ForEachSetClient(clients, [this](CBaseEntity* player) { AddRecipient(player); });
}

void CRecipientFilter::RemoveRecipientsByClientSet(const ClientSetBits& clients)
{
	ForEachSetClient(clients, [this](CBaseEntity* player) { RemoveRecipient(player); });
}

void CRecipientFilter::AddRecipientsByPVS(const Vector& origin)
{
	if (MaxClients() == 1)
		AddAllPlayers();
	else
		AddRecipientsByClientSet(ClientsThatReach(false, origin).bits);
}

void CRecipientFilter::RemoveRecipientsByPVS(const Vector& origin)
{
	// The mirror of AddRecipientsByPVS: a lone client counts as seeing every point, so the list is
	// emptied.
	if (MaxClients() == 1)
		m_Recipients.RemoveAll();
	else
		RemoveRecipientsByClientSet(ClientsThatReach(false, origin).bits);
}

void CRecipientFilter::AddRecipientsByPAS(const Vector& origin)
{
	if (MaxClients() == 1)
		AddAllPlayers();
	else
		AddRecipientsByClientSet(ClientsThatReach(true, origin).bits);
}

CTeamRecipientFilter::CTeamRecipientFilter(int team, bool reliable)
{
	if (reliable)
		MakeReliable();
	for (int i = 1; i <= MaxClients(); ++i)
	{
		CBaseEntity* player = UTIL_PlayerByIndex(i);
		// Compares each player's own team number, so no team entity is needed here.
		if (player && player->GetTeamNumber() == team)
			AddRecipient(player);
	}
}

// --- who hears a sound --------------------------------------------------------------------

CPASAttenuationFilter::CPASAttenuationFilter(CBaseEntity* entity, int soundLevel)
	: CPASAttenuationFilter(entity, SoundLevelToAttenuation(soundLevel))
{
}

// The sound level and sound name constructors for an entity end up here. The base filter is built
// from the emission origin, and the distance cut then measures from that same point.
CPASAttenuationFilter::CPASAttenuationFilter(CBaseEntity* entity, float attenuation)
	: CPASFilter(entity->GetSoundEmissionOrigin())
{
	FilterByAttenuation(entity->GetSoundEmissionOrigin(), attenuation);
}

CPASAttenuationFilter::CPASAttenuationFilter(const Vector& origin, float attenuation) : CPASFilter(origin)
{
	FilterByAttenuation(origin, attenuation);
}

CPASAttenuationFilter::CPASAttenuationFilter(CBaseEntity* entity, const char* soundName)
	: CPASAttenuationFilter(entity, SoundLevelToAttenuation(GetSoundLevelForSound(soundName)))
{
}

CPASAttenuationFilter::CPASAttenuationFilter(const Vector& origin, int soundLevel)
	: CPASAttenuationFilter(origin, SoundLevelToAttenuation(soundLevel))
{
}

void CPASAttenuationFilter::FilterByAttenuation(const Vector& origin, float attenuation)
{
	// Attenuation of zero or less means no distance limit, and leaving here also keeps the
	// division below from dividing by zero.
	if (MaxClients() == 1 || attenuation <= 0.0f)
		return;
	// An attenuation of 0.8 gives 2500 units: a listener at exactly 2500 stays, one at 2600 is
	// removed.
	const float maxDistance = 2000.0f / attenuation;
	for (int i = GetRecipientCount() - 1; i >= 0; --i)
	{
		// A slot without an entity stands for the world, which hears everything.
		CBaseEntity* entity = UTIL_EntityByIndex(GetRecipientIndex(i));
		if (!entity || !entity->IsPlayer())
			continue;
		// Distance is measured from the player's ears, not from the entity's origin.
		Vector delta = entity->EarPosition() - origin;
		if (delta.Length() > maxDistance)
			RemoveRecipient(entity);
	}
}

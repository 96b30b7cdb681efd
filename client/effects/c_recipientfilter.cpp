/*
 * Builds the list of entity indices that receive an effect; AddRecipient accepts no index but the
 * local player's. The PVS, PAS and all-players calls ignore where the effect is and share one
 * reset to the local player, while a bit mask only decides whether that player is added. Once
 * UsePredictionRules has set its flag, AddRecipient also asks the prediction system and adds
 * nobody while that system cannot predict.
 */
#include "client/effects/c_recipientfilter.h"

#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/player/prediction.h"
#include "platform/engine/engine_client.h"
#include "shared/effects/predictionsystem.h"

namespace
{
IPredictionSystem g_RecipientFilterPredictionSystem;

bool Suppressing() { return !g_RecipientFilterPredictionSystem.CanPredict(); }

int LocalPlayerIndex() { return engine ? engine->GetLocalPlayer() : 0; }

Vector OriginOf(C_BaseEntity* entity) { return entity ? entity->GetAbsOrigin() : Vector(0.0f, 0.0f, 0.0f); }
} // namespace

int C_RecipientFilter::GetRecipientIndex(int slot) const
{
	return slot >= 0 && slot < m_Recipients.Count() ? m_Recipients[slot] : -1;
}

void C_RecipientFilter::AddRecipient(C_BasePlayer* player)
{
	if (!player || (m_bUsingPredictionRules && Suppressing()))
		return;
	const int index = player->entindex();
	if (m_Recipients.Find(index) != -1)
		return;
	if (index == LocalPlayerIndex())
		m_Recipients.AddToTail(index);
}

void C_RecipientFilter::SetToLocalPlayer()
{
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	if (!local)
		return;
	// Reached only with a local player, so without one the list stays as it was. AddRecipient may
	// still refuse the player under the prediction rules, which leaves the filter empty.
	m_Recipients.RemoveAll();
	AddRecipient(local);
}

void C_RecipientFilter::AddRecipientsByPVS(const Vector&) { SetToLocalPlayer(); }
void C_RecipientFilter::AddRecipientsByPAS(const Vector&) { SetToLocalPlayer(); }
void C_RecipientFilter::AddAllPlayers() { SetToLocalPlayer(); }

void C_RecipientFilter::AddPlayersFromBitMask(const uint32_t* mask)
{
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	const int index = LocalPlayerIndex();
	if (!local || !mask || index < 1)
		return;
	// Slots count from 1 and bits from 0: player 33 is bit 32, the lowest bit of mask[1].
	const int bit = index - 1;
	if (mask[bit / 32] & (1u << (bit % 32)))
		AddRecipient(local);
}

void C_RecipientFilter::UsePredictionRules()
{
	if (m_bUsingPredictionRules || !prediction || !prediction->InPrediction())
		return;
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	if (!local)
		return;
	// The flag turns away later additions; a local player added earlier has to be taken out here.
	m_bUsingPredictionRules = true;
	if (m_Recipients.Count() > 0 && Suppressing())
		m_Recipients.FindAndRemove(local->entindex());
}

void C_RecipientFilter::AddRecipientsOf(const IRecipientFilter& other)
{
	for (int i = 0; i < other.GetRecipientCount(); ++i)
		m_Recipients.AddToTail(other.GetRecipientIndex(i));
}

void C_RecipientFilter::CopyFrom(const C_RecipientFilter& other)
{
	m_bReliable = other.m_bReliable;
	m_bInitMessage = other.m_bInitMessage;
	m_bUsingPredictionRules = other.m_bUsingPredictionRules;
	for (int i = 0; i < other.m_Recipients.Count(); ++i)
		m_Recipients.AddToTail(other.m_Recipients[i]);
}

CLocalPlayerFilter::CLocalPlayerFilter()
{
	if (C_BasePlayer* local = C_BasePlayer::GetLocalPlayer())
		AddRecipient(local);
}

CPASAttenuationFilter::CPASAttenuationFilter(C_BaseEntity* entity, float) : CPASFilter(OriginOf(entity)) {}
CPASAttenuationFilter::CPASAttenuationFilter(C_BaseEntity* entity, const char*) : CPASFilter(OriginOf(entity)) {}

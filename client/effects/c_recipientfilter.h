#pragma once
// The client's recipient filters. On the client every player it knows of is
// the local one, so a filter holds the local player or nobody; with the
// prediction rules it also holds nobody while a predicted command runs again,
// so the effect of that command is not shown twice.
#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"
#include "platform/engine/irecipientfilter.h"

class C_BasePlayer;
class C_BaseEntity;

class C_RecipientFilter : public IRecipientFilter
{
public:
	C_RecipientFilter() = default;
	bool IsReliable() const override { return m_bReliable; }
	bool IsInitMessage() const override { return m_bInitMessage; }
	int GetRecipientCount() const override { return m_Recipients.Count(); }
	int GetRecipientIndex(int slot) const override;

	void MakeReliable() { m_bReliable = true; }
	void AddRecipient(C_BasePlayer* player);
	void AddRecipientsByPVS(const Vector& origin);
	void AddRecipientsByPAS(const Vector& origin);
	void AddAllPlayers();
	// Bit N - 1 of the mask is player slot N.
	void AddPlayersFromBitMask(const uint32_t* mask);
	void UsePredictionRules();
	bool IsUsingPredictionRules() const { return m_bUsingPredictionRules; }
	void CopyFrom(const C_RecipientFilter& other);
	// The recipients of any filter, added to these.
	void AddRecipientsOf(const IRecipientFilter& other);
	void RemoveAllRecipients() { m_Recipients.RemoveAll(); }

private:
	// Empties the filter and adds the local player, when there is one.
	void SetToLocalPlayer();

	bool m_bReliable = false;
	bool m_bInitMessage = false;
	CUtlVector<int> m_Recipients;
	bool m_bUsingPredictionRules = false;
};

class CLocalPlayerFilter : public C_RecipientFilter
{
public:
	CLocalPlayerFilter();
};

class CPVSFilter : public C_RecipientFilter
{
public:
	explicit CPVSFilter(const Vector& origin) { AddRecipientsByPVS(origin); }
};

class CPASFilter : public C_RecipientFilter
{
public:
	explicit CPASFilter(const Vector& origin) { AddRecipientsByPAS(origin); }
};

// The sound level does not narrow it on the client.
class CPASAttenuationFilter : public CPASFilter
{
public:
	CPASAttenuationFilter(C_BaseEntity* entity, float soundLevel);
	// At the entity's absolute origin; the sound's name does not narrow it either.
	CPASAttenuationFilter(C_BaseEntity* entity, const char* soundName);
};

class CSingleUserRecipientFilter : public C_RecipientFilter
{
public:
	explicit CSingleUserRecipientFilter(C_BasePlayer* player) { AddRecipient(player); }
};

class CBroadcastRecipientFilter : public C_RecipientFilter
{
public:
	CBroadcastRecipientFilter() { AddAllPlayers(); }
};

#pragma once
// Who a message, sound or temporary entity goes to: a list of players' entity
// indices with two delivery flags, read by the engine through IRecipientFilter.
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "platform/engine/irecipientfilter.h"

class CBaseEntity;
class CBasePlayer;
struct Vector;

// The engine's set of client slots: 255 bits in eight words; bit i is the player with index i + 1.
typedef uint32_t ClientSetBits[8];

class CRecipientFilter : public IRecipientFilter
{
public:
	CRecipientFilter() = default;
	~CRecipientFilter() override = default;

	bool IsReliable() const override { return m_bReliable; }
	bool IsInitMessage() const override { return m_bInitMessage; }
	int GetRecipientCount() const override { return m_Recipients.Count(); }
	int GetRecipientIndex(int slot) const override;

	void Reset();
	void RemoveAllRecipients() { m_Recipients.RemoveAll(); }
	void MakeReliable() { m_bReliable = true; }
	void MakeInitMessage() { m_bInitMessage = true; }
	// From now on the player whose own client predicts the running command is left out.
	void UsePredictionRules();
	bool IsUsingPredictionRules() const { return m_bUsingPredictionRules; }
	void SetIgnorePredictionCull(bool ignore) { m_bIgnorePredictionCull = ignore; }
	bool IgnorePredictionCull() const { return m_bIgnorePredictionCull; }
	// Takes over the other's flags and appends its recipients as they are.
	void CopyFrom(const CRecipientFilter& other);
	// Any filter's flags and recipients.
	void CopyFrom(const IRecipientFilter& other);

	void AddRecipient(CBaseEntity* player);
	void RemoveRecipient(CBaseEntity* player);
	void AddAllPlayers();
	void AddRecipientsByTeam(int team);
	void RemoveRecipientsByTeam(int team);
	void AddRecipientsByClientSet(const ClientSetBits& clients);
	void RemoveRecipientsByClientSet(const ClientSetBits& clients);
	// The players who can see (PVS) or hear (PAS) the point; in a one-slot game, everyone.
	void AddRecipientsByPVS(const Vector& origin);
	void RemoveRecipientsByPVS(const Vector& origin);
	void AddRecipientsByPAS(const Vector& origin);

private:
	bool m_bReliable = false;
	bool m_bInitMessage = false;
	CUtlVector<int> m_Recipients;
	bool m_bUsingPredictionRules = false;
	bool m_bIgnorePredictionCull = false;
};

class CBroadcastRecipientFilter : public CRecipientFilter
{
public:
	CBroadcastRecipientFilter() { AddAllPlayers(); }
};

class CReliableBroadcastRecipientFilter : public CBroadcastRecipientFilter
{
public:
	CReliableBroadcastRecipientFilter() { MakeReliable(); }
};

class CPASFilter : public CRecipientFilter
{
public:
	CPASFilter() = default;
	explicit CPASFilter(const Vector& origin) { AddRecipientsByPAS(origin); }
};

class CPVSFilter : public CRecipientFilter
{
public:
	explicit CPVSFilter(const Vector& origin) { AddRecipientsByPVS(origin); }
};

class CSingleUserRecipientFilter : public CRecipientFilter
{
public:
	explicit CSingleUserRecipientFilter(CBaseEntity* player) { AddRecipient(player); }
};

class CTeamRecipientFilter : public CRecipientFilter
{
public:
	CTeamRecipientFilter(int team, bool reliable = false);
};

// The players who hear a point: those in its audible set within the distance
// the sound's attenuation carries (2000 / attenuation).
class CPASAttenuationFilter : public CPASFilter
{
public:
	CPASAttenuationFilter(CBaseEntity* entity, int soundLevel);
	CPASAttenuationFilter(CBaseEntity* entity, float attenuation);
	CPASAttenuationFilter(const Vector& origin, float attenuation);
	CPASAttenuationFilter(CBaseEntity* entity, const char* soundName);
	CPASAttenuationFilter(const Vector& origin, int soundLevel);

	void FilterByAttenuation(const Vector& origin, float attenuation);
};

// Drops each recipient whose client's "closecaption" setting is set and reads 0
// (an empty setting keeps the recipient).
void RemoveRecipientsNotWantingCaptions(CRecipientFilter& filter);

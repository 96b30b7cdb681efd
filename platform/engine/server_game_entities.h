#pragma once
// The server library's entity interface as the engine calls it, by slot:
// edict and entity conversions, the touch notices of moved solids and
// triggers, and what each client is sent.
#include <cstdint>

#define QV_VERSION_SERVER_GAME_ENTS "ServerGameEnts001"

class CBaseEntity;
struct EdictSlot;

// One bit per edict.
class CEdictBitSet
{
public:
	static constexpr int kBits = 2048;
	uint32_t m_Words[kBits / 32] = {};

	bool Get(int bit) const { return bit >= 0 && bit < kBits && (m_Words[bit >> 5] & (1u << (bit & 31))) != 0; }
	void Set(int bit)
	{
		if (bit >= 0 && bit < kBits)
			m_Words[bit >> 5] |= 1u << (bit & 31);
	}
	void Clear(int bit)
	{
		if (bit >= 0 && bit < kBits)
			m_Words[bit >> 5] &= ~(1u << (bit & 31));
	}
	void ClearAll()
	{
		for (uint32_t& w : m_Words)
			w = 0;
	}
};

// What the engine hands CheckTransmit for one client and one snapshot.
struct TransmitCheck
{
	static constexpr int kMaxPVSBytes = 65536 / 8;
	static constexpr int kMaxAreas = 8;

	EdictSlot* m_pClientEnt = nullptr;
	uint8_t m_PVS[kMaxPVSBytes];               // the client's visible set of clusters
	int32_t m_nPVSSize = 0;                    // bytes of it in use
	CEdictBitSet* m_pTransmitEdict = nullptr;  // the edicts to send
	CEdictBitSet* m_pTransmitAlways = nullptr; // of those, the ones to send whatever the client sees; may be null
	int32_t m_AreasNetworked = 0;
	int32_t m_Areas[kMaxAreas] = {};
};

class IServerGameEntities
{
public:
	virtual ~IServerGameEntities() = default;
	virtual void SetDebugEdictBase(EdictSlot* base) = 0;
	// The two entities overlap; each refreshes (or makes) its touch link to the other.
	virtual void MarkEntitiesAsTouching(EdictSlot* edict1, EdictSlot* edict2) = 0;
	virtual void FreeContainingEntity(EdictSlot* edict) = 0;
	virtual EdictSlot* BaseEntityToEdict(CBaseEntity* entity) = 0;
	virtual CBaseEntity* EdictToBaseEntity(EdictSlot* edict) = 0;
	// Marks in the info's sets which of the listed edicts go to its client.
	virtual void CheckTransmit(TransmitCheck* info, const uint16_t* edictIndices, int count) = 0;
};

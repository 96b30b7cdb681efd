#pragma once
// "npc_bullseye": an invisible, motionless NPC that other characters shoot at
// through the ordinary enemy system, and the list of every bullseye there is.
#include <vector>

#include "server/ai/ai_basenpc.h"

class CNPC_Bullseye : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_Bullseye, CAI_BaseNPC);
	DATA_DECLARE();

	enum
	{
		SF_BULLSEYE_NONSOLID = 0x10000,
		SF_BULLSEYE_NODAMAGE = 0x20000,
		SF_BULLSEYE_ENEMYDAMAGEONLY = 0x40000,
		SF_BULLSEYE_BLEED = 0x80000,
		SF_BULLSEYE_PERFECTACC = 0x100000,
	};

	CNPC_Bullseye();
	~CNPC_Bullseye() override;
	void PostConstructor(const char* className) override;

	bool TestHitboxes(const Ray&, unsigned int, TraceResult&) override { return false; }
	void Spawn() override;
	void Activate() override;
	int Classify() override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void DecalTrace(TraceResult* trace, const char* decalName) override;
	void ImpactTrace(TraceResult* trace, int damageType, const char* customImpactName = nullptr) override;
	bool CanBecomeRagdoll() override { return false; }
	bool IsLightDamage(const CTakeDamageInfo& info) override;

	void BullseyeThink();
	void SetPainPartner(CBaseEntity* partner) { m_hPainPartner = partner; }
	CBaseEntity* GetPainPartner() const { return m_hPainPartner.Get(); }
	bool UsePerfectAccuracy() const { return m_bPerfectAccuracy; }

	void InputTargeted(InputData& data);
	void InputReleased(InputData& data);

private:
	bool HasSpawnFlag(int flag) const { return (m_spawnflags & flag) != 0; }
	// Whether the hit comes from an NPC whose enemy is this bullseye.
	bool IsTargetedBy(CBaseEntity* attacker);
	// The surface behind the bullseye along the incoming trace.
	void TraceBehind(const TraceResult& incoming, TraceResult* behind);

	EHANDLE m_hPainPartner;
	COutputEvent m_OnTargeted;
	COutputEvent m_OnReleased;
	bool m_bPerfectAccuracy = false;
	// Set while this bullseye hands a damage record to its partner, so a ring of
	// partners ends when the record comes back instead of recursing forever.
	bool m_bPassingDamage = false;
};

// Every bullseye alive, by handle: one the list outlives is skipped, never read.
class CBullseyeList
{
public:
	static CBullseyeList& Get();
	void Add(CNPC_Bullseye* bullseye);
	void Remove(CNPC_Bullseye* bullseye);
	void Clear();
	int Count() const { return static_cast<int>(m_list.size()); }
	// Bullseyes in the cone, newest first, up to capacity; the count written.
	int FindInCone(CNPC_Bullseye** out, int capacity, const Vector& origin, const Vector& axis, float minCosine,
				   float maxDistance);

private:
	std::vector<EHANDLE> m_list;
};

#pragma once
// "npc_combine_s": the soldier that maps place, normal or elite by its model.
#include "server/npc/npc_combine.h"

class CNPC_CombineS : public CNPC_Combine
{
public:
	QV_CLASS(CNPC_CombineS, CNPC_Combine);

	void Spawn() override;
	void Precache() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void HandleAnimEvent(animevent_t* event) override;
	void AddCustomInterruptConditions() override;
	void ProcessHeardSounds() override;
	bool IsSpecialCreature() override { return true; }
	float GetHitgroupDamageMultiplier(int hitGroup, const CTakeDamageInfo& info) override;
	bool IsHeavyDamage(const CTakeDamageInfo& info) override;
	// A grenade chance, once seen, outlives the clearing of the other attack conditions.
	void ClearAttackConditions() override;

	int GetKickDamage() const { return m_nKickDamage; }

private:
	// An item of the class at the centre, a little off, turned at random; null when none was made.
	CBaseEntity* DropNear(const char* className);
	// What a player earns for the kill.
	void DropForPlayer(const CTakeDamageInfo& info);
};

#pragma once
// Every existing weapon in creation order, so NPCs can find weapons lying near
// them without searching all entities.
#include <vector>

#include "brodel1/math/vector.h"
#include "shared/entry/gamesystem.h"

class CBaseEntity;
class CBaseCombatWeapon;

class CWeaponList : public CAutoGameSystem
{
public:
	~CWeaponList() override { m_list.clear(); }
	void LevelShutdownPostEntity() override { m_list.clear(); }

	void Add(CBaseCombatWeapon* weapon) { m_list.push_back(weapon); }
	// Unlinks the first entry of the weapon; one not listed changes nothing.
	void Remove(CBaseCombatWeapon* weapon);
	// Writes every unowned weapon whose origin lies inside the box, up to capacity; answers the count.
	int WeaponsInBox(CBaseEntity** list, int capacity, const Vector& mins, const Vector& maxs) const;
	int Count() const { return static_cast<int>(m_list.size()); }

private:
	std::vector<CBaseCombatWeapon*> m_list;
};

extern CWeaponList g_WeaponList;

/*
 * Keeps plain pointers to weapons and answers box searches by walking them in order; a weapon must
 * be removed before it is destroyed, because the search reads through the pointers.
 */
#include "server/weapons/weapon_list.h"

#include <algorithm>

#include "server/animation/basecombatweapon.h"

CWeaponList g_WeaponList;

void CWeaponList::Remove(CBaseCombatWeapon* weapon)
{
	auto it = std::find(m_list.begin(), m_list.end(), weapon);
	if (it != m_list.end())
		m_list.erase(it);
}

int CWeaponList::WeaponsInBox(CBaseEntity** list, int capacity, const Vector& mins, const Vector& maxs) const
{
	int count = 0;
	for (CBaseCombatWeapon* weapon : m_list)
	{
		if (count >= capacity)
			break;
		if (weapon->m_hOwner.Get())
			continue;
		const Vector& origin = weapon->GetAbsOrigin();
		// Both bounds are inclusive.
		if (origin.x >= mins.x && origin.x <= maxs.x && origin.y >= mins.y && origin.y <= maxs.y &&
			origin.z >= mins.z && origin.z <= maxs.z)
			list[count++] = weapon;
	}
	return count;
}

// "game_weapon_manager": keeps the dropped weapons of one class at or below a
// limit by removing surplus pieces that no player can see.
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entry/server_clock.h"
#include "shared/entity/entity_consts.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/game_weapon_manager.h"

QV_ENTITY_FACTORY(game_weapon_manager, CGameWeaponManager);

DATA_BEGIN(CGameWeaponManager)
DATA_KEYFIELD(m_iszWeaponName, FIELD_STRING, "weaponname")
DATA_KEYFIELD(m_iMaxPieces, FIELD_INTEGER, "maxpieces")
DATA_THINKFUNC(Think)
DATA_INPUTFUNC(FIELD_INTEGER, "SetMaxPieces", InputSetMaxPieces)
DATA_END()

namespace
{
// A piece out of every player's sight may go. With more than one player (no
// single local player) it is in sight while any player's view cone holds it.
bool OutOfSight(CBaseEntity* entity)
{
	if (!UTIL_FindClientInPVS(entity->edict()))
		return true;
	for (int i = 1; i <= g_engineGlobals->maxClients; ++i)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (player && player->FInViewConeEntity(entity))
			return false;
	}
	return true;
}
} // namespace

void CGameWeaponManager::Spawn()
{
	SetThink(&CGameWeaponManager::Think);
	SetNextThink(Now());
}

void CGameWeaponManager::InputSetMaxPieces(InputData& data) { m_iMaxPieces = data.value.Int(); }

void CGameWeaponManager::Think()
{
	SetNextThink(Now() + 2.0f);
	const char* name = STRING(m_iszWeaponName);
	int surplus = -m_iMaxPieces;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, name); e;
		 e = gEntList.FindEntityByClassname(e, name))
	{
		CBaseCombatWeapon* weapon = dynamic_cast<CBaseCombatWeapon*>(e);
		if (weapon && weapon->IsRemoveable())
			++surplus;
	}
	while (surplus > 0)
	{
		// Once one piece is out of sight, the rest of the walk takes visible ones too.
		bool outOfSightSeen = false;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, name); e && surplus > 0;
			 e = gEntList.FindEntityByClassname(e, name))
		{
			CBaseCombatWeapon* weapon = dynamic_cast<CBaseCombatWeapon*>(e);
			if (!weapon || weapon->IsEffectActive(EFFECTF_NODRAW) || !weapon->IsRemoveable())
				continue;
			if (OutOfSight(weapon))
				outOfSightSeen = true;
			else if (!outOfSightSeen)
				continue;
			weapon->AddEffects(EFFECTF_NODRAW);
			UTIL_Remove(weapon);
			DevMsg(2, "Surplus %s removed\n", weapon->GetClassname());
			--surplus;
		}
		if (!outOfSightSeen)
			break;
	}
}

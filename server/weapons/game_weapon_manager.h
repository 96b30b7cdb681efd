#pragma once
// "game_weapon_manager": keeps the number of dropped weapons of one class at or
// below "maxpieces", removing surplus ones out of every player's sight.
#include "server/entity/pointentity.h"

class CGameWeaponManager : public CBaseEntity
{
public:
	QV_CLASS(CGameWeaponManager, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override;
	void Think() override;
	void InputSetMaxPieces(InputData& data);

	string_t m_iszWeaponName = STRING_NONE;
	int32_t m_iMaxPieces = 0;
};

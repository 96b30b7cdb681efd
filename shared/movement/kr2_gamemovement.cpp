#include "shared/movement/kr2_gamemovement.h"

int CKR2GameMovement::GetCheckInterval(int type)
{
	if (type == LADDER)
		return 1;
	return BaseClass::GetCheckInterval(type);
}

IGameMovement* GameMovement()
{
	static CKR2GameMovement s_GameMovement;
	return &s_GameMovement;
}

// The base game's movement object and player-move glue: the shared movement
// with the ladder checked every command, and the sprint flag carried into the
// movement record.
#include "server/player/kr2_gamemovement.h"

#include "server/player/player.h"
#include "server/player/player_move.h"

int CKR2GameMovement::GetCheckInterval(int type)
{
	if (type == LADDER)
		return 1;
	return BaseClass::GetCheckInterval(type);
}

void CKRPlayerMove::SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move)
{
	CPlayerMove::SetupMove(player, command, helper, move);
	move->m_bIsSprinting = player->IsSprinting();
	// A vehicle would set up its own part of the move here; no player rides one yet.
}

void CKRPlayerMove::FinishMove(CBasePlayer* player, CUserCmd* command, PlayerMoveData* move)
{
	CPlayerMove::FinishMove(player, command, move);
}

IGameMovement* GameMovement()
{
	static CKR2GameMovement s_GameMovement;
	return &s_GameMovement;
}

CPlayerMove* GetPlayerMove()
{
	static CKRPlayerMove s_PlayerMove;
	return &s_PlayerMove;
}

// The base game's player-move glue: the sprint flag carried into the movement
// record. Its movement object is shared/movement/kr2_gamemovement.cpp.
#include "server/player/kr2_gamemovement.h"

#include "server/player/player.h"
#include "server/player/player_move.h"

void CKRPlayerMove::SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move)
{
	CPlayerMove::SetupMove(player, command, helper, move);
	move->m_bIsSprinting = player->IsSprinting();
	// A vehicle would set up its own part of the move here.
	// Stand-in: waits for IServerVehicle.
}

void CKRPlayerMove::FinishMove(CBasePlayer* player, CUserCmd* command, PlayerMoveData* move)
{
	CPlayerMove::FinishMove(player, command, move);
}

CPlayerMove* GetPlayerMove()
{
	static CKRPlayerMove s_PlayerMove;
	return &s_PlayerMove;
}

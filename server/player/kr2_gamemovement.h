/*
 * Extends the base player move on the server with the sprint flag and the steps of an occupied
 * vehicle.
 */
#pragma once
#include "server/player/player_move.h"
#include "shared/movement/kr2_gamemovement.h"

// The server's one player-move glue.
class CKRPlayerMove final : public CPlayerMove
{
public:
	void SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move) override;
	void FinishMove(CBasePlayer* player, CUserCmd* command, PlayerMoveData* move) override;
};

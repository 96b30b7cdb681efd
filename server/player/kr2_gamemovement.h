#pragma once
#include "shared/gamemovement.h"
#include "server/player/player_move.h"

// The server's one movement object ("GameMovement001").
class CKR2GameMovement final : public CGameMovement
{
public:
	typedef CGameMovement BaseClass;
	// The ladder is looked for every command.
	int GetCheckInterval(int type) override;
};

// The server's one player-move glue.
class CKRPlayerMove final : public CPlayerMove
{
public:
	void SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move) override;
	void FinishMove(CBasePlayer* player, CUserCmd* command, PlayerMoveData* move) override;
};

#pragma once
// The glue between a player's command and the movement code: it brackets the
// movement with the command's start and end, the thinks, and the copies of the
// player into the movement record and back.
class CBasePlayer;
class CUserCmd;
class IMoveHelper;
class PlayerMoveData;

class CPlayerMove
{
public:
	virtual ~CPlayerMove() = default;
	virtual void SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move);
	virtual void FinishMove(CBasePlayer* player, CUserCmd* command, PlayerMoveData* move);
	virtual void StartCommand(CBasePlayer* player, CUserCmd* command);

	void RunCommand(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper);
	void RunPreThink(CBasePlayer* player);
	void RunPostThink(CBasePlayer* player);
	void FinishCommand(CBasePlayer* player);
	void ApplyConveyorVelocity(CBasePlayer* player, float interval);
	void RunThink(CBasePlayer* player);
};

// The server's one player-move object, and the one movement record every command uses.
CPlayerMove* GetPlayerMove();
extern PlayerMoveData g_PlayerMoveData;

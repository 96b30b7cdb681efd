// The base game's player-move glue: the sprint flag carried into the movement
// record. Its movement object is shared/movement/kr2_gamemovement.cpp.
#include "server/player/kr2_gamemovement.h"

#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/player.h"
#include "server/player/player_move.h"
#include "server/vehicles/vehicle_base.h"

void CKRPlayerMove::SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move)
{
	// The base class fills the record first, so the sprint flag and the vehicle's changes are not
	// overwritten by it.
	CPlayerMove::SetupMove(player, command, helper, move);
	move->m_bIsSprinting = player->IsSprinting();
	if (IServerVehicle* vehicle = player->GetVehicle())
	{
		// A frame of zero length leaves the vehicle out; FinishMove makes the same test, which
		// keeps the vehicle's two calls paired.
		if (g_engineGlobals && g_engineGlobals->frametime != 0.0f)
			vehicle->SetupMove(player, command, helper, move);
	}
}

void CKRPlayerMove::FinishMove(CBasePlayer* player, CUserCmd* command, PlayerMoveData* move)
{
	CPlayerMove::FinishMove(player, command, move);
	if (IServerVehicle* vehicle = player->GetVehicle())
	{
		if (g_engineGlobals && g_engineGlobals->frametime != 0.0f)
			vehicle->FinishMove(player, command, move);
	}
}

CPlayerMove* GetPlayerMove()
{
	// Built on the first call and shared by every caller, who must not delete it.
	static CKRPlayerMove s_PlayerMove;
	return &s_PlayerMove;
}

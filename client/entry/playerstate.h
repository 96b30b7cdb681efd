#pragma once
// The player-state record the client player embeds; the player's table reaches
// it through its data-table property "pl".
#include <cstdint>

#include "client/entry/dt_recv.h"

class CPlayerState
{
public:
	uint8_t deadflag = 0;
};

EXTERN_RECV_TABLE(DT_PlayerState);

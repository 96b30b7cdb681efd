/*
 * Defines the receive table that decodes deadflag into a CPlayerState.
 */
#include "client/entry/playerstate.h"

RECV_TABLE_BEGIN(CPlayerState, DT_PlayerState)
RecvPropInt(RECV_MEMBER(deadflag), 0, nullptr), RECV_TABLE_END()

#include "client/entry/playerstate.h"

BEGIN_RECV_TABLE(CPlayerState, DT_PlayerState)
RecvPropInt(RECVINFO(deadflag), 0, nullptr), END_RECV_TABLE()

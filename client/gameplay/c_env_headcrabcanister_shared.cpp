// The headcrab canister's flight as the client receives it: the record both
// libraries evaluate, filled field by field from "DT_EnvHeadcrabCanisterShared"
// (every float and vector whole, as the server sends them).
#include "client/entry/dt_recv.h"
#include "shared/gameplay/env_headcrabcanister_shared.h"

RECV_TABLE_BEGIN(CEnvHeadcrabCanisterShared, DT_EnvHeadcrabCanisterShared)
RecvPropFloat(RECV_MEMBER(m_flFlightSpeed)), RecvPropFloat(RECV_MEMBER(m_flLaunchTime)),
	RecvPropVector(RECV_MEMBER(m_vecParabolaDirection)), RecvPropFloat(RECV_MEMBER(m_flFlightTime)),
	RecvPropFloat(RECV_MEMBER(m_flWorldEnterTime)), RecvPropFloat(RECV_MEMBER(m_flInitialZSpeed)),
	RecvPropFloat(RECV_MEMBER(m_flZAcceleration)), RecvPropFloat(RECV_MEMBER(m_flHorizSpeed)),
	RecvPropVector(RECV_MEMBER(m_vecStartPosition)), RecvPropVector(RECV_MEMBER(m_vecEnterWorldPosition)),
	RecvPropVector(RECV_MEMBER(m_vecDirection)), RecvPropVector(RECV_MEMBER(m_vecStartAngles)),
	RecvPropVector(RECV_MEMBER(m_vecSkyboxOrigin)), RecvPropFloat(RECV_MEMBER(m_flSkyboxScale)),
	RecvPropInt(RECV_MEMBER(m_bInSkybox)),
RECV_TABLE_END()

#include "client/game_layer/qv_golfball.h"

EXTERN_RECV_TABLE(DT_PhysicsProp);

QV_CLIENT_CLASS_IMPL(CQVGolfBall, DT_QVGolfBall, QVGolfBall);
RECV_TABLE_BEGIN(CQVGolfBall, DT_QVGolfBall)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_PhysicsProp)),
	RecvPropInt(RECV_MEMBER(m_ballIsAsleep)),
RECV_TABLE_END()

#include "client/physics/c_physicsprop.h"

EXTERN_RECV_TABLE(DT_BaseAnimating);

QV_CLIENT_CLASS_IMPL(C_PhysicsProp, DT_PhysicsProp, CPhysicsProp);
RECV_TABLE_BEGIN(C_PhysicsProp, DT_PhysicsProp)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropInt(RECV_MEMBER(m_bAwake)),
RECV_TABLE_END()

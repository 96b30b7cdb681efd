/*
 * Poses the canister by evaluating its flight record at the current time on each think. The
 * creation update starts the thinking, and an update with m_bLanded set ends it, leaving the pose
 * of the last think in place.
 */
#include "client/gameplay/c_env_headcrabcanister.h"

#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"

EXTERN_RECV_TABLE(DT_BaseAnimating);
EXTERN_RECV_TABLE(DT_EnvHeadcrabCanisterShared);

QV_CLIENT_CLASS_IMPL(C_EnvHeadcrabCanister, DT_EnvHeadcrabCanister, CEnvHeadcrabCanister);
RECV_TABLE_BEGIN(C_EnvHeadcrabCanister, DT_EnvHeadcrabCanister)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropDataTable(RECV_MEMBER_TABLE(m_Shared), 0, &REFERENCE_RECV_TABLE(DT_EnvHeadcrabCanisterShared)),
	RecvPropInt(RECV_MEMBER(m_bLanded)),
RECV_TABLE_END()

void C_EnvHeadcrabCanister::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnDataChanged(updateType);
	// Registration comes before the landed test, so a canister created already landed is taken off
	// again in the same call.
	if (updateType == UPDATE_KIND_CREATED)
		SetNextClientThink(CLIENT_THINK_ALWAYS);
	// Landed: the last pose stays, whatever else the update changed.
	if (m_bLanded)
		SetNextClientThink(CLIENT_THINK_REMOVE);
}

void C_EnvHeadcrabCanister::ClientThink()
{
	Vector position;
	QAngle angles;
	m_Shared.GetPositionAtTime(g_engineGlobals ? g_engineGlobals->curtime : 0.0f, position, angles);
	SetAbsOrigin(position);
	SetAbsAngles(angles);
}

/*
 * Replays the level's wind from received parameters. Each data update restarts the shared wind
 * model, and ClientThink then steps it and schedules itself by the delay the model returns. The
 * model is held by value in the entity, so the received fields and the running state live in the
 * same object.
 */
#include "client/effects/c_env_wind.h"

#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

RECV_TABLE_BEGIN(CEnvWindShared, DT_EnvWindShared)
RecvPropFloat(RECV_MEMBER(m_flStartTime)), RecvPropInt(RECV_MEMBER(m_iWindSeed)), RecvPropInt(RECV_MEMBER(m_iMinWind)),
	RecvPropInt(RECV_MEMBER(m_iMaxWind)), RecvPropInt(RECV_MEMBER(m_iMinGust)), RecvPropInt(RECV_MEMBER(m_iMaxGust)),
	RecvPropFloat(RECV_MEMBER(m_flMinGustDelay)), RecvPropFloat(RECV_MEMBER(m_flMaxGustDelay)),
	RecvPropInt(RECV_MEMBER(m_iGustDirChange)), RecvPropInt(RECV_MEMBER(m_iInitialWindDir)),
	RecvPropFloat(RECV_MEMBER(m_flInitialWindSpeed)), RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_EnvWind, DT_EnvWind, CEnvWind);
RECV_TABLE_BEGIN(C_EnvWind, DT_EnvWind)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropDataTable(RECV_MEMBER_TABLE(m_EnvWindShared), 0, &REFERENCE_RECV_TABLE(DT_EnvWindShared)),
	RECV_TABLE_END()

void C_EnvWind::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// Every update starts the gusts again from the received start; the steps catch up to now.
	m_EnvWindShared.Init(entindex(), m_EnvWindShared.m_iWindSeed, m_EnvWindShared.m_flStartTime,
						 m_EnvWindShared.m_iInitialWindDir, m_EnvWindShared.m_flInitialWindSpeed);
	// Thinks at the current time, so the restarted model is stepped without waiting for the delay
	// of an earlier think.
	SetNextClientThink(g_engineGlobals ? g_engineGlobals->curtime : 0.0f);
}

void C_EnvWind::ClientThink()
{
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	// WindThink returns a delay, not a time, hence the addition to now.
	SetNextClientThink(now + m_EnvWindShared.WindThink(now));
}

// "env_wind": owns the level's wind record and keeps the global wind velocity
// current; clients receive only the record's seed, start and limits.
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "shared/effects/env_wind_shared.h"

EXTERN_SEND_TABLE(DT_BaseEntity);

// The map's keys fill the embedded record, Spawn initialises it, and WindThink then steps it for
// as long as the level runs. The table sends the speed limits in 10 unsigned bits and the
// direction change in 9, so they must stay within 0 to 1023 and 0 to 511.
class CEnvWind : public CBaseEntity
{
public:
	QV_CLASS(CEnvWind, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// Until this runs the owner is null, and the check in the record's NetworkStateChanged drops
	// the notice.
	CEnvWind() { m_EnvWindShared.m_pOwner = this; }
	void Spawn() override;
	// Wind concerns the whole level, so the entity goes to every client wherever it stands; having
	// no drawn model must not keep it back.
	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }
	void WindThink();

	// The embedded record tells its owner when a networked limit changes.
	class NetworkVar_m_EnvWindShared : public CEnvWindShared
	{
	public:
		// The record is no entity and cannot mark itself for sending, so it passes the change to
		// the entity that holds it.
		void NetworkStateChanged() override
		{
			if (m_pOwner)
				m_pOwner->NetworkStateChanged();
		}
		CBaseEntity* m_pOwner = nullptr;
	};
	NetworkVar_m_EnvWindShared m_EnvWindShared;
};

DATA_BEGIN(CEnvWind)
DATA_KEYFIELD(m_EnvWindShared.m_iMinWind, FIELD_INTEGER, "minwind")
DATA_KEYFIELD(m_EnvWindShared.m_iMaxWind, FIELD_INTEGER, "maxwind")
DATA_KEYFIELD(m_EnvWindShared.m_iMinGust, FIELD_INTEGER, "mingust")
DATA_KEYFIELD(m_EnvWindShared.m_iMaxGust, FIELD_INTEGER, "maxgust")
DATA_KEYFIELD(m_EnvWindShared.m_flMinGustDelay, FIELD_FLOAT, "mingustdelay")
DATA_KEYFIELD(m_EnvWindShared.m_flMaxGustDelay, FIELD_FLOAT, "maxgustdelay")
DATA_KEYFIELD(m_EnvWindShared.m_iGustDirChange, FIELD_INTEGER, "gustdirchange")
DATA_FIELD(m_EnvWindShared.m_iWindDir, FIELD_INTEGER)
DATA_FIELD(m_EnvWindShared.m_flWindSpeed, FIELD_FLOAT)
DATA_THINKFUNC(WindThink)
DATA_END()

SEND_TABLE_BEGIN(CEnvWindShared, DT_EnvWindShared)
SendPropInt(SEND_MEMBER(m_iMinWind), 10, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_iMaxWind), 10, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_iMinGust), 10, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_iMaxGust), 10, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flMinGustDelay), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flMaxGustDelay), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_iGustDirChange), 9, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_iWindSeed), 32, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_iInitialWindDir), 9, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flInitialWindSpeed), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flStartTime), 0, PROPF_NOSCALE), SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CEnvWind, DT_EnvWind)
SEND_TABLE_BEGIN(CEnvWind, DT_EnvWind)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropDataTable("m_EnvWindShared", static_cast<int>(offsetof(CEnvWind, m_EnvWindShared)),
					  &REFERENCE_SEND_TABLE(DT_EnvWindShared)),
	SEND_TABLE_END()

QV_ENTITY_FACTORY(env_wind, CEnvWind);

// The direction comes from the entity's yaw, cut to whole degrees: 90.7 becomes 90.
void CEnvWind::Spawn()
{
	Precache();
	SetSolid(SHAPE_NONE);
	AddEffects(EFFECTF_NODRAW);
	// The start is the frame's length, near zero, so the first step catches up little.
	m_EnvWindShared.Init(entindex(), 0, g_engineGlobals->frametime, static_cast<int>(GetAbsAngles().y), 0.0f);
	NetworkStateChanged();
	SetThink(&CEnvWind::WindThink);
	SetNextThink(g_engineGlobals->curtime);
}

// The record does the stepping and returns the time of its next step, which goes straight into
// SetNextThink. It must therefore be a time on the level's clock, not a delay.
void CEnvWind::WindThink()
{
	const float now = g_engineGlobals->curtime;
	SetNextThink(m_EnvWindShared.WindThink(now));
}

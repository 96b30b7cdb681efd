/*
 * Holds a few numbers on the server and sends them to clients, for a countdown and for water
 * distances. Inputs and map keys change the fields, mostly through NetworkSet, and the send tables
 * carry them out; both entities are transmitted regardless of where the client is. The countdown
 * does not tick on the server: the time left is m_flTimeRemaining less the time since
 * m_flStartTime while it runs, and m_flTimeRemaining alone while it is paused.
 */
#include "server/world/presentation_markers.h"

#include <strings.h>

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"

EXTERN_SEND_TABLE(DT_BaseEntity);

// --- the teleporter countdown ------------------------------------------------------------------

DATA_BEGIN(CInfoTeleporterCountdown)
DATA_FIELD(m_bCountdownStarted, FIELD_BOOLEAN)
DATA_FIELD(m_bDisabled, FIELD_BOOLEAN)
DATA_FIELD(m_flStartTime, FIELD_TIME)
DATA_FIELD(m_flTimeRemaining, FIELD_FLOAT)
DATA_INPUTFUNC(FIELD_FLOAT, "StartCountdown", InputStartCountdown)
DATA_INPUTFUNC(FIELD_VOID, "StopCountdown", InputStopCountdown)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_END()

QV_SERVER_CLASS_IMPL(CInfoTeleporterCountdown, DT_InfoTeleporterCountdown)
SEND_TABLE_BEGIN(CInfoTeleporterCountdown, DT_InfoTeleporterCountdown)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropInt(SEND_MEMBER(m_bCountdownStarted), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bDisabled), 1, PROPF_UNSIGNED), SendPropTime(SEND_MEMBER(m_flStartTime)),
	SendPropFloat(SEND_MEMBER(m_flTimeRemaining), 32, PROPF_NOSCALE),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(info_teleporter_countdown, CInfoTeleporterCountdown);

void CInfoTeleporterCountdown::PostConstructor(const char* className)
{
	BaseClass::PostConstructor(className);
	// The base's constructor set the plain state; this class is always sent.
	UpdateTransmitState();
}

int CInfoTeleporterCountdown::UpdateTransmitState() { return SetTransmitState(FL_EDICT_ALWAYS); }

void CInfoTeleporterCountdown::InputStartCountdown(InputData& data)
{
	// A paused countdown still counts as started, so a new start is ignored until StopCountdown.
	if (m_bCountdownStarted)
		return;
	NetworkSet(m_bCountdownStarted, true);
	NetworkSet(m_bDisabled, false);
	NetworkSet(m_flStartTime, Now());
	// A value that is no number starts a countdown of no time.
	NetworkSet(m_flTimeRemaining, data.value.Float());
}

// Only the flag is cleared; the start time, the remaining time and the disabled flag keep their
// values.
void CInfoTeleporterCountdown::InputStopCountdown(InputData&) { NetworkSet(m_bCountdownStarted, false); }

void CInfoTeleporterCountdown::InputDisable(InputData&)
{
	// A second Disable would subtract the same elapsed time again.
	if (m_bDisabled)
		return;
	NetworkSet(m_bDisabled, true);
	// Pausing settles the time spent so far: 30 seconds started at 0 and paused at 5 leaves 25. A
	// stopped countdown is left alone, as its start time is stale.
	if (m_bCountdownStarted)
		NetworkSet(m_flTimeRemaining, m_flTimeRemaining - (Now() - m_flStartTime));
}

void CInfoTeleporterCountdown::InputEnable(InputData&)
{
	// Without this check an Enable on a running countdown would move its start to now and give
	// back the time already spent.
	if (!m_bDisabled)
		return;
	NetworkSet(m_bDisabled, false);
	// The time spent before the pause is already taken off, so counting restarts from now: 25
	// left, resumed at 15, gives 20 at time 20.
	if (m_bCountdownStarted)
		NetworkSet(m_flStartTime, Now());
}

// --- the water's level of detail ----------------------------------------------------------------

DATA_BEGIN(CWaterLODControl)
DATA_INPUT(m_flCheapWaterStartDistance, FIELD_FLOAT, "SetCheapWaterStartDistance")
DATA_INPUT(m_flCheapWaterEndDistance, FIELD_FLOAT, "SetCheapWaterEndDistance")
DATA_END()

// Only the two distances go out: the client's water needs no place or model.
QV_SERVER_CLASS_IMPL(CWaterLODControl, DT_WaterLODControl)
SEND_TABLE_BEGIN(CWaterLODControl, DT_WaterLODControl)
SendPropFloat(SEND_MEMBER(m_flCheapWaterStartDistance), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flCheapWaterEndDistance), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(water_lod_control, CWaterLODControl);

void CWaterLODControl::Spawn()
{
	Precache();
	SetSolid(SHAPE_NONE);
}

// The data table knows the two distances only as inputs, so map keys are read here, in any letter
// case. The order of start and end is not checked.
bool CWaterLODControl::KeyValue(const char* keyName, const char* value)
{
	if (!strcasecmp(keyName, "cheapwaterstartdistance"))
	{
		NetworkSet(m_flCheapWaterStartDistance, MapEntity_KeyFloat(keyName, value));
		return true;
	}
	if (!strcasecmp(keyName, "cheapwaterenddistance"))
	{
		NetworkSet(m_flCheapWaterEndDistance, MapEntity_KeyFloat(keyName, value));
		return true;
	}
	return BaseClass::KeyValue(keyName, value);
}

void CWaterLODControl::PostConstructor(const char* className)
{
	BaseClass::PostConstructor(className);
	// The base's constructor set the plain state; this class is always sent.
	UpdateTransmitState();
}

int CWaterLODControl::UpdateTransmitState() { return SetTransmitState(FL_EDICT_ALWAYS); }

#pragma once
// Point entities that only carry numbers for the client to draw from: a
// teleporter countdown and the distances of the water's cheap form.
#include "server/entity/pointentity.h"
#include "server/entity/sendprop.h"

// "info_teleporter_countdown": a countdown a map starts, pauses, resumes and
// stops; the client works out the time left from the four fields.
class CInfoTeleporterCountdown : public CPointEntity
{
public:
	QV_CLASS(CInfoTeleporterCountdown, CPointEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	QV_SEND_TABLE_ACCESS(DT_InfoTeleporterCountdown);

	void PostConstructor(const char* className) override;
	int UpdateTransmitState() override;

	void InputStartCountdown(InputData& data);
	void InputStopCountdown(InputData& data);
	void InputDisable(InputData& data);
	void InputEnable(InputData& data);

	bool IsStarted() const { return m_bCountdownStarted; }
	bool IsDisabled() const { return m_bDisabled; }
	float GetStartTime() const { return m_flStartTime; }
	float GetTimeRemaining() const { return m_flTimeRemaining; }

private:
	bool m_bCountdownStarted = false;
	bool m_bDisabled = false;
	float m_flStartTime = 0.0f;
	float m_flTimeRemaining = 0.0f;
};

// "water_lod_control": the distances over which the client's water changes
// over from its full form to its cheap one.
class CWaterLODControl : public CBaseEntity
{
public:
	QV_CLASS(CWaterLODControl, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	QV_SEND_TABLE_ACCESS(DT_WaterLODControl);

	void Spawn() override;
	bool KeyValue(const char* keyName, const char* value) override;
	void PostConstructor(const char* className) override;
	int UpdateTransmitState() override;
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }

	float GetStartDistance() const { return m_flCheapWaterStartDistance; }
	float GetEndDistance() const { return m_flCheapWaterEndDistance; }

private:
	float m_flCheapWaterStartDistance = 1000.0f;
	float m_flCheapWaterEndDistance = 2000.0f;
};

#pragma once
// Lights the map compiler baked: only named ones with a switchable style (32
// and above) stay, and drive their style from inputs.
#include "server/entity/pointentity.h"

class CLight : public CPointEntity
{
public:
	QV_CLASS(CLight, CPointEntity);
	DATA_DECLARE();

	enum
	{
		SF_LIGHT_START_OFF = 0x1,
	};
	static constexpr int kFirstSwitchableStyle = 32;

	void Spawn() override;
	bool KeyValue(const char* keyName, const char* value) override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;

	void TurnOn();
	void TurnOff();
	void Toggle();
	void FadeThink();

	void InputTurnOn(InputData&) { TurnOn(); }
	void InputTurnOff(InputData&) { TurnOff(); }
	void InputToggle(InputData&) { Toggle(); }
	void InputSetPattern(InputData& data);
	void InputFadeToPattern(InputData& data);

	int m_iStyle = 0;
	int m_iDefaultStyle = 0;
	string_t m_iszPattern;
	char m_iCurrentFade = 0;
	char m_iTargetFade = 0;

private:
	void SetStyle(const char* pattern);
};

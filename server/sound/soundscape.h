#pragma once
// Soundscapes: which named ambient sound set each player hears, decided by
// "env_soundscape" entities in sight and range and by "trigger_soundscape"
// volumes, and told to the client through the player's audio parameters.
#include "server/entity/pointentity.h"
#include "server/world/triggers.h"

class CBasePlayer;
struct audioparams_t;

class CEnvSoundscape : public CPointEntity
{
public:
	QV_CLASS(CEnvSoundscape, CPointEntity);
	DATA_DECLARE();
	CEnvSoundscape();
	~CEnvSoundscape() override;

	bool KeyValue(const char* keyName, const char* value) override;
	void Spawn() override;
	void Precache() override;
	int UpdateTransmitState() override;
	void DrawDebugGeometryOverlays() override;

	bool InRangeOfPlayer(CBasePlayer* player);
	void WriteAudioParamsTo(CBasePlayer* player);
	void UpdatePlayersInPVS();
	void Update();
	bool IsEnabled() const { return !m_bDisabled; }
	int SoundscapeIndex() const { return m_soundscapeIndex; }

	void InputEnable(InputData&) { m_bDisabled = false; }
	void InputDisable(InputData&) { m_bDisabled = true; }
	void InputToggleEnabled(InputData&) { m_bDisabled = !m_bDisabled; }

	float m_flRadius = 0.0f;
	string_t m_soundscapeName = STRING_NONE;
	EHANDLE m_hProxySoundscape;
	string_t m_positionNames[8];
	CUtlVector<EHANDLE> m_hPlayersInPVS;
	float m_flNextUpdatePlayersInPVS = 0.0f;
	bool m_bDisabled = false;
	COutputEvent m_OnPlay;
	int m_soundscapeIndex = -1;
};

class CEnvSoundscapeProxy : public CEnvSoundscape
{
public:
	QV_CLASS(CEnvSoundscapeProxy, CEnvSoundscape);
	DATA_DECLARE();
	void Activate() override;

	string_t m_MainSoundscapeName = STRING_NONE;
};

class CEnvSoundscapeTriggerable : public CEnvSoundscape
{
public:
	QV_CLASS(CEnvSoundscapeTriggerable, CEnvSoundscape);
	void Think() override {}
	// Touch of a trigger that drives it: the player hears it, the latest first.
	void DelegateStartTouch(CBaseEntity* entity);
	void DelegateEndTouch(CBaseEntity* entity);
};

class CTriggerSoundscape : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerSoundscape, CBaseTrigger);
	DATA_DECLARE();
	void Spawn() override;
	void Activate() override;
	void StartTouch(CBaseEntity* other) override;
	void EndTouch(CBaseEntity* other) override;
	void PlayerUpdateThink();

	string_t m_SoundscapeName = STRING_NONE;
	EHANDLE m_hSoundscape;
	CUtlVector<EHANDLE> m_spectators; // players inside but not alive, who get no touches
};

// The soundscape system's index of a name, -1 when no file defines it.
int SoundscapeIndexOf(const char* name);

#pragma once
// "env_microphone": measures the loudest sound NPCs could hear at a point, and
// replays the sounds it hears through a speaker entity.
#include "server/entity/pointentity.h"

class CEnvMicrophone : public CPointEntity
{
public:
	QV_CLASS(CEnvMicrophone, CPointEntity);
	DATA_DECLARE();
	~CEnvMicrophone() override;

	// Offered every sound before it plays; true when a microphone swallowed it.
	static bool NotifySoundPlayed(int sourceEntity, const char* soundName, int soundLevel, float volume, int flags,
								  int pitch, const Vector* origin, float soundTime, CUtlVector<Vector>& origins);

	void Spawn() override;
	void Activate() override;
	void OnRestore() override;
	void Think() override;

	void InputEnable(InputData& data);
	void InputDisable(InputData& data);
	void InputSetSpeakerName(InputData& data);

	// The AI sound's reach at the measure target: heard, and how loud (0..1).
	bool HearsAISound(const class CSound* sound, float& volume);
	bool HearsEmittedSound(int sourceEntity, int soundLevel, float& volume, const Vector* origin);
	float SoundLevel() { return m_SoundLevel.m_Value.Float(); }

private:
	enum RouteResult
	{
		kPlayOn,
		kSwallow,
		kRemoveMe,
	};
	RouteResult RouteSound(int sourceEntity, const char* soundName, int soundLevel, float volume, int flags,
						   int pitch, const Vector* origin, float soundTime, CUtlVector<Vector>& origins);
	void RegisterSpeaker();

	bool m_bDisabled = false;
	EHANDLE m_hMeasureTarget;
	int m_nSoundMask = 0;
	float m_flSensitivity = 1.0f;
	float m_flSmoothFactor = 0.0f;
	string_t m_iszSpeakerName = STRING_NONE;
	string_t m_iszListenFilter = STRING_NONE;
	EHANDLE m_hListenFilter;
	EHANDLE m_hSpeaker;
	int m_iSpeakerDSPPreset = 0;
	float m_flMaxRange = 0.0f;
	char m_szLastSound[256] = "";
	COutputFloat m_SoundLevel;
	COutputEvent m_OnRoutedSound;
	COutputEvent m_OnHeardSound;
	bool m_bRoutingSound = false;
};

#pragma once
// "point_camera": a camera whose view the client renders into a texture for
// monitors. Only an active camera (one some monitor shows) is sent.
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

class CPointCamera : public CBaseEntity
{
public:
	QV_CLASS(CPointCamera, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	enum
	{
		SF_CAMERA_START_OFF = 0x1,
	};

	CPointCamera();
	~CPointCamera() override;
	void Spawn() override;
	int UpdateTransmitState() override;

	// A camera that is off stays inactive whatever is asked.
	void SetActive(bool active);
	bool IsActive() const { return m_bActive; }
	bool IsOn() const { return m_bIsOn; }
	float GetFOV() const { return m_FOV; }

	void ChangeFOVThink();
	void InputChangeFOV(InputData& data);
	void InputSetOnAndTurnOthersOff(InputData&);
	void InputSetOn(InputData&) { m_bIsOn = true; }
	void InputSetOff(InputData&);

	float m_FOV = 90.0f;
	float m_Resolution = 0.0f;
	bool m_bFogEnable = false;
	color32 m_FogColor;
	float m_flFogStart = 0.0f;
	float m_flFogEnd = 0.0f;
	bool m_bUseScreenAspectRatio = false;
	bool m_bActive = false;
	bool m_bIsOn = false;
	float m_TargetFOV = 90.0f;
	float m_DegreesPerSecond = 0.0f;

	CPointCamera* m_pNext = nullptr;
};

// The newest live point camera; the others follow through m_pNext.
CPointCamera* GetPointCameraList();
